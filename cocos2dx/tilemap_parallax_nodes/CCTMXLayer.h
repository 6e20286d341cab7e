#ifndef __CCTMX_LAYER_H__
#define __CCTMX_LAYER_H__

#include "sprite_nodes/CCSpriteBatchNode.h"
#include "tilemap_parallax_nodes/CCTMXXMLParser.h"

#include <utility>
#include <vector>

NS_CC_BEGIN

class CCTMXMapInfo;
class CCTMXLayerInfo;
class CCTMXTilesetInfo;

/**
 * One tile layer of a map: a sprite batch whose quads are the layer's tiles, drawn in one call.
 * Tiles have no sprite of their own until tileAt asks for one; that sprite (tagged with the cell's
 * index) then moves, tints or hides its tile. Only one tileset per layer: every tile's GID must lie
 * in it, otherwise the layer is not made.
 *
 * The layer property "cc_vertexz" gives every tile a vertex z: a number for all tiles, or
 * "automatic" for a z that grows towards the viewer (with "cc_alpha_func" as the alpha test's
 * threshold).
 */
class CC_DLL CCTMXLayer : public CCSpriteBatchNode
{
public:
    CCTMXLayer();
    virtual ~CCTMXLayer();

    // NULL (with a log line) when the tileset image cannot be loaded or a GID lies outside the tileset.
    static CCTMXLayer* create(CCTMXTilesetInfo* tilesetInfo, CCTMXLayerInfo* layerInfo,
                              CCTMXMapInfo* mapInfo);
    bool initWithTilesetInfo(CCTMXTilesetInfo* tilesetInfo, CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo);

    // Makes the quads of every tile; called once after the layer is made.
    void setupTiles();
    // Drops the cell values; the layer can no longer answer for or change its tiles.
    void releaseMap();

    // The tile's sprite (made on first use), NULL for an empty cell.
    CCSprite* tileAt(const CCPoint& tileCoordinate);
    // The cell's GID without flip bits (0 when empty); flags, when given, receive the flip bits.
    unsigned int tileGIDAt(const CCPoint& tileCoordinate);
    unsigned int tileGIDAt(const CCPoint& tileCoordinate, ccTMXTileFlags* flags);
    // Sets the cell's GID (0 removes the tile); the GID must lie in the layer's tileset.
    void setTileGID(unsigned int gid, const CCPoint& tileCoordinate);
    void setTileGID(unsigned int gid, const CCPoint& tileCoordinate, ccTMXTileFlags flags);
    void removeTileAt(const CCPoint& tileCoordinate);
    // Bottom-left corner of the cell's tile, in points.
    CCPoint positionAt(const CCPoint& tileCoordinate);
    CCString* propertyNamed(const char* propertyName);

    inline const char* getLayerName() { return m_sLayerName.c_str(); }
    inline void setLayerName(const char* layerName) { m_sLayerName = layerName ? layerName : ""; }

    const CCSize& getLayerSize() { return m_tLayerSize; }
    void setLayerSize(const CCSize& val) { m_tLayerSize = val; }
    const CCSize& getMapTileSize() { return m_tMapTileSize; }
    void setMapTileSize(const CCSize& val) { m_tMapTileSize = val; }
    unsigned int* getTiles() { return m_pTiles; }
    // Takes over a malloc'ed array of layerSize cells.
    void setTiles(unsigned int* val) { m_pTiles = val; }
    CCTMXTilesetInfo* getTileSet() { return m_pTileSet; }
    void setTileSet(CCTMXTilesetInfo* val);
    unsigned int getLayerOrientation() { return m_uLayerOrientation; }
    void setLayerOrientation(unsigned int val) { m_uLayerOrientation = val; }
    CCDictionary* getProperties() { return m_pProperties; }
    void setProperties(CCDictionary* val);

    using CCSpriteBatchNode::addChild;
    using CCSpriteBatchNode::removeChild;
    // Tiles are the layer's own: other children cannot be added.
    virtual void addChild(CCNode* child, int zOrder, int tag);
    // Removes a tile sprite and its tile.
    virtual void removeChild(CCNode* child, bool cleanup);

    // Smallest and largest GID among the tiles setupTiles made.
    unsigned int getMinGID() const { return m_uMinGID; }
    unsigned int getMaxGID() const { return m_uMaxGID; }

private:
    CCPoint positionForIsoAt(const CCPoint& pos);
    CCPoint positionForOrthoAt(const CCPoint& pos);
    CCPoint positionForHexAt(const CCPoint& pos);
    CCPoint calculateLayerOffset(const CCPoint& offset);

    // Writes the quad of every tile in cell order (unturned tiles as their sprite would have them;
    // turned ones are listed for their sprite to write).
    void writeTileQuads(ccV3F_C4B_T2F_Quad* quads, unsigned int minGID, unsigned int maxGID);
    CCSprite* insertTileForGID(unsigned int gid, const CCPoint& pos);
    CCSprite* updateTileForGID(unsigned int gid, const CCPoint& pos);

    void parseInternalProperties();
    void setupTileSprite(CCSprite* sprite, const CCPoint& pos, unsigned int gid);
    CCSprite* reusedTileWithRect(const CCRect& rect);
    int vertexZForPos(const CCPoint& pos);

    // The cell index of every quad (quads follow the non-empty cells in order).
    std::vector<unsigned int>& atlasIndexArray();
    // Atlas index of an existing tile / where a new tile's quad goes, from its cell index.
    unsigned int atlasIndexForExistantZ(unsigned int z);
    unsigned int atlasIndexForNewZ(int z);
    // True when the coordinate names a cell of the layer and the cells are still there.
    bool isValidCoordinate(const CCPoint& pos);
    // True when every non-empty cell's GID lies in the tileset (logs the first that does not).
    bool checkGIDs();

protected:
    std::string m_sLayerName;
    unsigned char m_cOpacity;
    unsigned int m_uMinGID;
    unsigned int m_uMaxGID;
    int m_nVertexZvalue;
    bool m_bUseAutomaticVertexZ;
    CCSprite* m_pReusedTile;
    // Cell index of every quad, in quad order (ascending); made from the cells on first use.
    std::vector<unsigned int> m_vAtlasIndexArray;
    bool m_bAtlasIndexArrayMade;
    // Atlas and cell indices of the turned tiles while setupTiles runs.
    std::vector<std::pair<unsigned int, unsigned int>> m_vTurnedTiles;
    float m_fContentScaleFactor;
    bool m_bTilesSetUp;

    CCSize m_tLayerSize;
    CCSize m_tMapTileSize;
    unsigned int* m_pTiles;
    CCTMXTilesetInfo* m_pTileSet;
    unsigned int m_uLayerOrientation;
    CCDictionary* m_pProperties;
};

NS_CC_END

#endif
