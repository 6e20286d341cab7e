/*
 * Feeds arbitrary bytes to the TMX map reader and to the TGA decoder, and aborts when a property
 * of the result does not hold. The map path parses the bytes as map text. It then reads every
 * layer cell, cuts every tile of each tileset out of a 64 x 64 image and checks each object's
 * keys. The image path reads every decoded pixel byte before freeing the image. Both return 0
 * whatever the input, so only an abort, a crash or a sanitizer report marks an input.
 */
#include "tmx_fuzz_targets.h"

#include "cocoa/CCAutoreleasePool.h"
#include "support/image_support/TGAlib.h"
#include "tilemap_parallax_nodes/CCTMXObjectGroup.h"
#include "tilemap_parallax_nodes/CCTMXXMLParser.h"

#include <cstdlib>
#include <string>

using namespace cocos2d;

namespace
{
// Aborting is what makes the fuzzing driver keep the input as a failure.
void check(bool condition)
{
    if (!condition)
    {
        abort();
    }
}

// Objects the reader autoreleases for one input are freed when the pool pops at the end of
// fuzzTMXReader.
struct PoolScope
{
    PoolScope() { CCPoolManager::sharedPoolManager()->push(); }
    ~PoolScope() { CCPoolManager::sharedPoolManager()->pop(); }
};
} // namespace

int fuzzTMXReader(const uint8_t* data, size_t size)
{
    PoolScope pool;
    // The copy supplies the terminating NUL that c_str needs, so a zero byte inside the input ends
    // the text there.
    std::string text((const char*)data, size);
    CCTMXMapInfo* info = CCTMXMapInfo::formatWithXML(text.c_str(), "/nonexistent-kestrel-fuzz/");
    if (!info)
    {
        return 0;
    }
    CCObject* obj = NULL;
    CCARRAY_FOREACH(info->getLayers(), obj)
    {
        CCTMXLayerInfo* layer = static_cast<CCTMXLayerInfo*>(obj);
        // Computed in double so that a huge width times height is compared with the limit without
        // wrapping.
        double cells = (double)layer->m_tLayerSize.width * layer->m_tLayerSize.height;
        check(cells >= 0 && cells <= kCCTMXMaxTilesPerLayer);
        check(cells == 0 || layer->m_pTiles != NULL);
        // Every cell is readable (the sanitizers see a short array).
        unsigned int sum = 0;
        for (size_t i = 0; i < (size_t)cells; ++i)
        {
            sum += layer->m_pTiles[i];
        }
        check(cells > 0 || sum == 0);
    }
    CCARRAY_FOREACH(info->getTilesets(), obj)
    {
        CCTMXTilesetInfo* tileset = static_cast<CCTMXTilesetInfo*>(obj);
        check(tileset->m_tTileSize.width > 0 && tileset->m_tTileSize.height > 0);
        // Cutting a known image never leaves it.
        tileset->m_tImageSize = CCSizeMake(64, 64);
        unsigned int count = tileset->tileCount();
        for (unsigned int local = 0; local < count; ++local)
        {
            CCRect r = tileset->rectForGID(tileset->m_uFirstGid + local);
            check(r.origin.x >= 0 && r.origin.y >= 0 && r.origin.x + r.size.width <= 64 &&
                  r.origin.y + r.size.height <= 64);
        }
    }
    CCARRAY_FOREACH(info->getObjectGroups(), obj)
    {
        CCTMXObjectGroup* group = static_cast<CCTMXObjectGroup*>(obj);
        CCObject* item = NULL;
        CCARRAY_FOREACH(group->getObjects(), item)
        {
            CCDictionary* dict = dynamic_cast<CCDictionary*>(item);
            check(dict != NULL);
            check(dict->objectForKey("name") && dict->objectForKey("type") && dict->objectForKey("y"));
        }
    }
    return 0;
}

int fuzzTGAReader(const uint8_t* data, size_t size)
{
    tImageTGA* info = tgaLoadBuffer(data, size);
    check(info != NULL);
    if (info->status == TGA_OK)
    {
        check(info->imageData != NULL && info->width > 0 && info->height > 0);
        size_t bytes = (size_t)info->width * info->height * (info->pixelDepth / 8);
        unsigned int sum = 0;
        for (size_t i = 0; i < bytes; ++i)
        {
            sum += info->imageData[i];
        }
        check(bytes > 0 || sum == 0);
    }
    else
    {
        check(info->imageData == NULL);
    }
    tgaDestroy(info);
    return 0;
}
