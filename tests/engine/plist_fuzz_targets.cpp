#include "plist_fuzz_targets.h"

#include "cocoa/CCArray.h"
#include "cocoa/CCAutoreleasePool.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/CCPlistParser.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace cocos2d;

namespace
{
// The reader refuses documents nested deeper than this many containers.
const unsigned kMaxContainerDepth = 512;

void check(bool condition)
{
    if (!condition)
    {
        abort();
    }
}

// Every autoreleased object of one input goes with the input.
class PoolScope
{
public:
    PoolScope() { CCPoolManager::sharedPoolManager()->push(); }
    ~PoolScope() { CCPoolManager::sharedPoolManager()->pop(); }
};

bool isContainer(CCObject* object)
{
    return dynamic_cast<CCDictionary*>(object) || dynamic_cast<CCArray*>(object);
}

void checkValue(CCObject* object, unsigned depth);

void checkLeaf(CCObject* object)
{
    CCString* text = dynamic_cast<CCString*>(object);
    check(text != NULL);
    // What the engine's readers make of a value: none of these may trip over odd text.
    volatile int i = text->intValue();
    volatile float f = text->floatValue();
    volatile bool b = text->boolValue();
    (void)i;
    (void)f;
    (void)b;
}

void checkValue(CCObject* object, unsigned depth)
{
    if (!isContainer(object))
    {
        checkLeaf(object);
        return;
    }
    check(depth < kMaxContainerDepth);
    if (CCDictionary* dict = dynamic_cast<CCDictionary*>(object))
    {
        check(dict->count() == 0 || dict->m_eDictType == CCDictionary::kCCDictStr);
        CCDictElement* element = NULL;
        CCDICT_FOREACH(dict, element)
        {
            check(element->getStrKey()[0] != '\0');
            checkValue(element->getObject(), depth + 1);
        }
        return;
    }
    CCObject* child = NULL;
    CCARRAY_FOREACH((CCArray*)object, child)
    {
        check(child != NULL);
        checkValue(child, depth + 1);
    }
}

bool sameValue(CCObject* a, CCObject* b)
{
    CCDictionary* dictA = dynamic_cast<CCDictionary*>(a);
    CCDictionary* dictB = dynamic_cast<CCDictionary*>(b);
    if (dictA || dictB)
    {
        if (!dictA || !dictB || dictA->count() != dictB->count())
        {
            return false;
        }
        CCDictElement* element = NULL;
        CCDICT_FOREACH(dictA, element)
        {
            CCObject* other = dictB->objectForKey(std::string(element->getStrKey()));
            if (!other || !sameValue(element->getObject(), other))
            {
                return false;
            }
        }
        return true;
    }
    CCArray* arrayA = dynamic_cast<CCArray*>(a);
    CCArray* arrayB = dynamic_cast<CCArray*>(b);
    if (arrayA || arrayB)
    {
        if (!arrayA || !arrayB || arrayA->count() != arrayB->count())
        {
            return false;
        }
        for (unsigned int i = 0; i < arrayA->count(); ++i)
        {
            if (!sameValue(arrayA->objectAtIndex(i), arrayB->objectAtIndex(i)))
            {
                return false;
            }
        }
        return true;
    }
    CCString* textA = dynamic_cast<CCString*>(a);
    CCString* textB = dynamic_cast<CCString*>(b);
    return textA && textB && textA->m_sString == textB->m_sString;
}

// A cache of its own per input, so inputs do not see each other's frames.
class SheetCache : public CCSpriteFrameCache
{
public:
    SheetCache() { init(); }
    unsigned int frameCount() { return m_pSpriteFrames->count(); }
    bool hasFrame(const std::string& name) { return m_pSpriteFrames->objectForKey(name) != NULL; }
    CCDictionary* aliases() { return m_pSpriteFramesAliases; }
};

const char* const kSheetTexture = "fuzz-sheet.png";
} // namespace

int fuzzPlistReader(const uint8_t* data, size_t size)
{
    if (size > 0x7fffffff)
    {
        return 0;
    }
    PoolScope pool;
    // A copy of exactly the input, so that reading past it is caught.
    std::vector<char> copy(data, data + size);
    CCDictMaker maker;
    CCDictionary* dict = maker.dictionaryWithData(copy.data(), (unsigned int)copy.size());
    CCArray* array = maker.arrayWithData(copy.data(), (unsigned int)copy.size());
    check(!(dict && array));

    if (array)
    {
        // The caller holds the only reference.
        check(array->retainCount() == 1);
        checkValue(array, 0);
        array->release();
    }
    if (dict)
    {
        check(dict->retainCount() == 1);
        checkValue(dict, 0);
        // Whatever was read can be written as a list and reads back the same.
        std::string text;
        check(ccPlistFromDictionary(dict, text));
        CCDictionary* again = maker.dictionaryWithData(text.data(), (unsigned int)text.size());
        check(again != NULL && sameValue(dict, again));
        again->release();
        dict->release();
    }

    // The writer either refuses text or writes it so that it reads back unchanged: the input as
    // a key and as a value. (Keys end at a NUL, which XML cannot hold anyway.)
    if (!copy.empty() && memchr(copy.data(), 0, copy.size()) == NULL)
    {
        std::string text(copy.begin(), copy.end());
        CCDictionary* raw = new CCDictionary();
        raw->setObject(CCString::create(text), text);
        std::string written;
        if (ccPlistFromDictionary(raw, written))
        {
            CCDictionary* back = maker.dictionaryWithData(written.data(), (unsigned int)written.size());
            check(back != NULL && sameValue(raw, back));
            back->release();
        }
        raw->release();
    }
    return 0;
}

int fuzzSpriteFrameLists(const uint8_t* data, size_t size)
{
    if (size > 0x7fffffff)
    {
        return 0;
    }
    PoolScope pool;
    std::vector<char> copy(data, data + size);
    CCDictMaker maker;
    CCDictionary* dict = maker.dictionaryWithData(copy.data(), (unsigned int)copy.size());
    if (!dict)
    {
        return 0;
    }

    SheetCache* cache = new SheetCache();
    cache->addSpriteFramesWithDictionary(dict, kSheetTexture);

    // Which entries the cache should have taken: those of a known format that are dictionaries.
    CCDictionary* metadata = dynamic_cast<CCDictionary*>(dict->objectForKey("metadata"));
    CCDictionary* frames = dynamic_cast<CCDictionary*>(dict->objectForKey("frames"));
    int format = metadata ? metadata->valueForKey("format")->intValue() : 0;
    unsigned int expected = 0;
    if (frames && format >= 0 && format <= 3)
    {
        CCDictElement* element = NULL;
        CCDICT_FOREACH(frames, element)
        {
            if (!dynamic_cast<CCDictionary*>(element->getObject()))
            {
                continue;
            }
            ++expected;
            CCSpriteFrame* frame = cache->spriteFrameByName(element->getStrKey());
            check(frame != NULL);
            // Loading a list loads no image: the frame only names its sheet.
            check(frame->getTextureFilename() == kSheetTexture);
            check(format >= 2 || !frame->isRotated());
        }
    }
    check(cache->frameCount() == expected);

    // Every alias leads to a frame of the cache.
    CCDictionary* aliases = cache->aliases();
    CCDictElement* alias = NULL;
    CCDICT_FOREACH(aliases, alias)
    {
        check(format == 3);
        CCString* target = dynamic_cast<CCString*>(alias->getObject());
        check(target != NULL && cache->hasFrame(target->m_sString));
        check(cache->spriteFrameByName(alias->getStrKey()) != NULL);
    }

    // A list added twice adds nothing the second time.
    cache->addSpriteFramesWithDictionary(dict, kSheetTexture);
    check(cache->frameCount() == expected);

    // Nothing but the cache holds the frames.
    cache->removeUnusedSpriteFrames();
    check(cache->frameCount() == 0);

    cache->release();
    dict->release();
    return 0;
}
