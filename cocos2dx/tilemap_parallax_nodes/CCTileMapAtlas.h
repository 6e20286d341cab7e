#ifndef __CCTILE_MAP_ATLAS__
#define __CCTILE_MAP_ATLAS__

#include "base_nodes/CCAtlasNode.h"
#include "support/image_support/TGAlib.h"

NS_CC_BEGIN

class CCDictionary;

/**
 * A tile map drawn from a TGA "map" image: each pixel is a cell, and a pixel whose red value is
 * not 0 shows the tile of that index of the tile image (cut into tileWidth x tileHeight items).
 * Cell (0, 0) is the image's bottom-left pixel and is drawn at the node's origin. Only cells that
 * had a tile when the map was loaded can be changed.
 */
class CC_DLL CCTileMapAtlas : public CCAtlasNode
{
public:
    CCTileMapAtlas();
    virtual ~CCTileMapAtlas();

    // NULL (with a log line) when the tile image or the map cannot be loaded.
    static CCTileMapAtlas* create(const char* tile, const char* mapFile, int tileWidth, int tileHeight);
    bool initWithTileFile(const char* tile, const char* mapFile, int tileWidth, int tileHeight);

    // The cell's value (black outside the map or once it is released).
    ccColor3B tileAt(const CCPoint& position);
    // Changes the tile of a cell that has one; a value whose red is 0 is refused.
    void setTile(const ccColor3B& tile, const CCPoint& position);
    // Drops the map image; the tiles already made are still drawn.
    void releaseMap();

    inline tImageTGA* getTGAInfo() { return m_pTGAInfo; }
    inline void setTGAInfo(tImageTGA* var) { m_pTGAInfo = var; }

private:
    bool loadTGAfile(const char* file);
    void calculateItemsToRender();
    void updateAtlasValueAt(const CCPoint& pos, const ccColor3B& value, unsigned int index);
    void updateAtlasValues();
    ccColor3B* cellAt(const CCPoint& pos);

protected:
    // Cell "x,y" -> its quad's index.
    CCDictionary* m_pPosToAtlasIndex;
    int m_nItemsToRender;
    tImageTGA* m_pTGAInfo;
};

NS_CC_END

#endif
