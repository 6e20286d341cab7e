#ifndef __CCTMX_TILE_MAP_H__
#define __CCTMX_TILE_MAP_H__

#include "base_nodes/CCNode.h"
#include "tilemap_parallax_nodes/CCTMXObjectGroup.h"
#include "tilemap_parallax_nodes/CCTMXXMLParser.h"

NS_CC_BEGIN

class CCTMXLayer;
class CCTMXLayerInfo;
class CCTMXTilesetInfo;
class CCTMXMapInfo;

/**
 * A map made with the Tiled editor (TMX): one CCTMXLayer child per visible tile layer (z order and
 * tag: the layer's index among the map's layers), plus the map's object groups and properties.
 * The content size covers every layer.
 */
class CC_DLL CCTMXTiledMap : public CCNode
{
public:
    CCTMXTiledMap();
    virtual ~CCTMXTiledMap();

    // NULL, with a log line, when the map cannot be read or built.
    static CCTMXTiledMap* create(const char* tmxFile);
    // resourcePath: the folder the map's images and tileset files are named relative to.
    static CCTMXTiledMap* createWithXML(const char* tmxString, const char* resourcePath);

    bool initWithTMXFile(const char* tmxFile);
    bool initWithXML(const char* tmxString, const char* resourcePath);

    CCTMXLayer* layerNamed(const char* layerName);
    CCTMXObjectGroup* objectGroupNamed(const char* groupName);
    CCString* propertyNamed(const char* propertyName);
    // The properties of a tile of the tilesets, NULL when it has none.
    CCDictionary* propertiesForGID(int GID);

    const CCSize& getMapSize() { return m_tMapSize; }
    void setMapSize(const CCSize& sz) { m_tMapSize = sz; }
    const CCSize& getTileSize() { return m_tTileSize; }
    void setTileSize(const CCSize& sz) { m_tTileSize = sz; }
    int getMapOrientation() { return m_nMapOrientation; }
    void setMapOrientation(int val) { m_nMapOrientation = val; }
    CCArray* getObjectGroups() { return m_pObjectGroups; }
    void setObjectGroups(CCArray* pval);
    CCDictionary* getProperties() { return m_pProperties; }
    void setProperties(CCDictionary* pval);

private:
    CCTMXLayer* parseLayer(CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo);
    CCTMXTilesetInfo* tilesetForLayer(CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo);
    bool buildWithMapInfo(CCTMXMapInfo* mapInfo);

protected:
    CCSize m_tMapSize;
    CCSize m_tTileSize;
    int m_nMapOrientation;
    CCArray* m_pObjectGroups;
    CCDictionary* m_pProperties;
    CCDictionary* m_pTileProperties;
};

NS_CC_END

#endif
