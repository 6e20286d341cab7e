/*
 * Builds a scene node from a TMX map. The file or string is parsed into a CCTMXMapInfo, and this
 * node copies or retains its size, orientation, object groups, properties and tile properties.
 * Each visible layer record is turned into a CCTMXLayer child, with the layer's tileset chosen
 * from the GID of its first non-empty cell. After building, the map looks up layers by name among
 * its children, object groups and properties by name, and tile properties by GID. A failed build
 * leaves no children, and create then returns NULL.
 */
#include "tilemap_parallax_nodes/CCTMXTiledMap.h"
#include "ccMacros.h"
#include "tilemap_parallax_nodes/CCTMXLayer.h"

#include <algorithm>
#include <cstring>

NS_CC_BEGIN

CCTMXTiledMap::CCTMXTiledMap()
    : m_tMapSize(CCSizeZero), m_tTileSize(CCSizeZero), m_nMapOrientation(CCTMXOrientationOrtho),
      m_pObjectGroups(NULL), m_pProperties(NULL), m_pTileProperties(NULL)
{
}

CCTMXTiledMap::~CCTMXTiledMap()
{
    CC_SAFE_RELEASE(m_pProperties);
    CC_SAFE_RELEASE(m_pObjectGroups);
    CC_SAFE_RELEASE(m_pTileProperties);
}

CCTMXTiledMap* CCTMXTiledMap::create(const char* tmxFile)
{
    CCTMXTiledMap* pRet = new CCTMXTiledMap();
    if (pRet->initWithTMXFile(tmxFile))
    {
        pRet->autorelease();
        return pRet;
    }
    // Deleted rather than released because it was never autoreleased; its destructor releases
    // whatever buildWithMapInfo had already retained.
    CC_SAFE_DELETE(pRet);
    return NULL;
}

CCTMXTiledMap* CCTMXTiledMap::createWithXML(const char* tmxString, const char* resourcePath)
{
    CCTMXTiledMap* pRet = new CCTMXTiledMap();
    if (pRet->initWithXML(tmxString, resourcePath))
    {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

bool CCTMXTiledMap::initWithTMXFile(const char* tmxFile)
{
    // A NULL or empty name fails at once with a log line; parse failures are logged by the parser
    // itself.
    if (!tmxFile || !*tmxFile)
    {
        CCLog("cocos2d: TMX: no map file named");
        return false;
    }
    // The content size restarts at zero because buildWithMapInfo only grows it to fit each layer.
    setContentSize(CCSizeZero);
    // The map info is autoreleased, so it only has to live until buildWithMapInfo has retained
    // what it keeps.
    CCTMXMapInfo* mapInfo = CCTMXMapInfo::formatWithTMXFile(tmxFile);
    return mapInfo && buildWithMapInfo(mapInfo);
}

bool CCTMXTiledMap::initWithXML(const char* tmxString, const char* resourcePath)
{
    setContentSize(CCSizeZero);
    CCTMXMapInfo* mapInfo = CCTMXMapInfo::formatWithXML(tmxString, resourcePath);
    return mapInfo && buildWithMapInfo(mapInfo);
}

bool CCTMXTiledMap::buildWithMapInfo(CCTMXMapInfo* mapInfo)
{
    m_tMapSize = mapInfo->getMapSize();
    m_tTileSize = mapInfo->getTileSize();
    m_nMapOrientation = mapInfo->getOrientation();

    // The groups and properties are retained from the map info, so they outlive the autoreleased
    // info object.
    setObjectGroups(mapInfo->getObjectGroups());
    setProperties(mapInfo->getProperties());
    // Tile properties have no setter, so the old dictionary is released and the new one retained
    // here.
    CC_SAFE_RELEASE(m_pTileProperties);
    m_pTileProperties = mapInfo->getTileProperties();
    CC_SAFE_RETAIN(m_pTileProperties);

    // idx counts only the layers actually built, so hidden layers leave no gap: for layers A
    // (hidden), B and C, B and C get z order and tag 0 and 1.
    int idx = 0;
    CCArray* layers = mapInfo->getLayers();
    if (layers)
    {
        CCObject* pObj = NULL;
        CCARRAY_FOREACH(layers, pObj)
        {
            CCTMXLayerInfo* layerInfo = static_cast<CCTMXLayerInfo*>(pObj);
            // Hidden layers are skipped and get no child node.
            if (layerInfo && layerInfo->m_bVisible)
            {
                CCTMXLayer* child = parseLayer(layerInfo, mapInfo);
                if (!child)
                {
                    // A map missing a layer would play wrongly: none at all.
                    removeAllChildrenWithCleanup(true);
                    return false;
                }
                addChild(child, idx, idx);

                // The map is as large as its largest layer.
                const CCSize& childSize = child->getContentSize();
                // Example: layers of 320x200 and 640x100 pixels leave the map at 640x200.
                CCSize currentSize = getContentSize();
                currentSize.width = std::max(currentSize.width, childSize.width);
                currentSize.height = std::max(currentSize.height, childSize.height);
                setContentSize(currentSize);
                idx++;
            }
        }
    }
    return true;
}

CCTMXLayer* CCTMXTiledMap::parseLayer(CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo)
{
    CCTMXTilesetInfo* tileset = tilesetForLayer(layerInfo, mapInfo);
    CCTMXLayer* layer = CCTMXLayer::create(tileset, layerInfo, mapInfo);
    if (!layer)
    {
        return NULL;
    }
    layer->setupTiles();
    return layer;
}

CCTMXTilesetInfo* CCTMXTiledMap::tilesetForLayer(CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo)
{
    CCArray* tilesets = mapInfo->getTilesets();
    // The layer's width and height were bounded by the parser, so this product stays small.
    size_t cells = (size_t)layerInfo->m_tLayerSize.width * (size_t)layerInfo->m_tLayerSize.height;
    // The first tile decides: the tileset with the largest first GID at or below its GID.
    for (size_t i = 0; i < cells && layerInfo->m_pTiles; ++i)
    {
        unsigned int gid = layerInfo->m_pTiles[i] & kCCFlippedMask;
        // A zero GID is passed over, so the first non-zero cell in storage order decides.
        if (gid == 0)
        {
            continue;
        }
        CCTMXTilesetInfo* best = NULL;
        CCObject* pObj = NULL;
        CCARRAY_FOREACH(tilesets, pObj)
        {
            CCTMXTilesetInfo* tileset = static_cast<CCTMXTilesetInfo*>(pObj);
            // The >= lets a later tileset win a tie. Example: with first GIDs 1 and 65, GID 70
            // picks the second and GID 40 picks the first.
            if (tileset->m_uFirstGid <= gid && (!best || tileset->m_uFirstGid >= best->m_uFirstGid))
            {
                best = tileset;
            }
        }
        if (!best)
        {
            // No tileset holds it: the layer refuses the GID when it is made.
            CCObject* first = tilesets ? tilesets->objectAtIndex(0) : NULL;
            return first ? static_cast<CCTMXTilesetInfo*>(first) : NULL;
        }
        return best;
    }
    // Reached when every cell is zero or the layer has no tile array; the NULL tileset is then
    // passed on to CCTMXLayer::create.
    CCLOG("cocos2d: Warning: TMX Layer '%s' has no tiles", layerInfo->m_sName.c_str());
    return NULL;
}

CCTMXLayer* CCTMXTiledMap::layerNamed(const char* layerName)
{
    if (!layerName || !m_pChildren)
    {
        return NULL;
    }
    CCObject* pObj = NULL;
    CCARRAY_FOREACH(m_pChildren, pObj)
    {
        // dynamic_cast skips children that are not layers; the first layer with the name wins.
        CCTMXLayer* layer = dynamic_cast<CCTMXLayer*>(pObj);
        if (layer && strcmp(layer->getLayerName(), layerName) == 0)
        {
            return layer;
        }
    }
    return NULL;
}

CCTMXObjectGroup* CCTMXTiledMap::objectGroupNamed(const char* groupName)
{
    if (!groupName || !m_pObjectGroups)
    {
        return NULL;
    }
    CCObject* pObj = NULL;
    CCARRAY_FOREACH(m_pObjectGroups, pObj)
    {
        // The first group in parse order with this name wins.
        CCTMXObjectGroup* objectGroup = static_cast<CCTMXObjectGroup*>(pObj);
        if (objectGroup && strcmp(objectGroup->getGroupName(), groupName) == 0)
        {
            return objectGroup;
        }
    }
    return NULL;
}

CCString* CCTMXTiledMap::propertyNamed(const char* propertyName)
{
    if (!propertyName || !m_pProperties)
    {
        return NULL;
    }
    return dynamic_cast<CCString*>(m_pProperties->objectForKey(propertyName));
}

CCDictionary* CCTMXTiledMap::propertiesForGID(int GID)
{
    if (!m_pTileProperties)
    {
        return NULL;
    }
    // The key is the GID as an integer, the same key the parser stores each tile's dictionary
    // under.
    return dynamic_cast<CCDictionary*>(m_pTileProperties->objectForKey((intptr_t)GID));
}

// Retaining before releasing keeps the array alive when the same one is set again.
void CCTMXTiledMap::setObjectGroups(CCArray* pval)
{
    CC_SAFE_RETAIN(pval);
    CC_SAFE_RELEASE(m_pObjectGroups);
    m_pObjectGroups = pval;
}

void CCTMXTiledMap::setProperties(CCDictionary* pval)
{
    CC_SAFE_RETAIN(pval);
    CC_SAFE_RELEASE(m_pProperties);
    m_pProperties = pval;
}

NS_CC_END
