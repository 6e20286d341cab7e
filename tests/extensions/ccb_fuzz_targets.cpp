/*
 * Feeds one fuzz input to a reader that builds the node graph and to a second reader that only
 * scans it. It aborts when a root is built from data the scan calls malformed. All objects live in
 * a pushed autorelease pool.
 */
#include "ccb_fuzz_targets.h"

#include "CCBReader/CCBReader.h"
#include "CCBReader/CCNodeLoader.h"
#include "CCBReader/CCNodeLoaderLibrary.h"
#include "cocoa/CCAutoreleasePool.h"

#include <cstdlib>

using namespace cocos2d;
using namespace cocos2d::extension;

int fuzzCCBReader(const uint8_t* data, size_t size)
{
    CCPoolManager::sharedPoolManager()->push();
    {
        CCData* bytes = CCData::create(const_cast<unsigned char*>(data), size);
        CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::library();
        for (const char* name : {"CCNode", "CCLayer", "CCLayerColor", "CCSprite", "CCLabelTTF", "CCBFile",
                                 "CCMenu", "CCMenuItemImage", "CCControlButton", "CCScrollView"})
        {
            library->registerCCNodeLoader(name, CCNodeLoader::loader());
        }
        CCBReader* reader = new CCBReader(library);
        CCNode* root = reader->readNodeGraphFromData(bytes, NULL, CCSizeMake(320, 240));
        CCBReader* scanner = new CCBReader(library);
        bool wellFormed = scanner->scanNodeGraphFromData(bytes);
        // The abort makes a disagreement between build and scan a crash that the fuzzer reports.
        if (root && !wellFormed)
        {
            abort();
        }
        reader->release();
        scanner->release();
    }
    // Pops the pool, draining this input's autoreleased objects before the next run.
    CCPoolManager::sharedPoolManager()->pop();
    return 0;
}
