/*
 * Builds a tile map node from a TGA map image. Loading converts every pixel to 24-bit RGB, and the
 * count of pixels whose red value is not 0 sets the atlas capacity. updateAtlasValues then gives
 * each such pixel one quad and records that quad's index under the key "x,y". tileAt and setTile
 * read and write pixels through cellAt, and setTile redraws a cell only when it has a recorded
 * index. releaseMap frees both the image and the index table; the quads already made stay, but
 * cells then read as black and cannot be set.
 */
#include "tilemap_parallax_nodes/CCTileMapAtlas.h"
#include "CCDirector.h"
#include "ccMacros.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"
#include "support/CCPointExtension.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"

#include <cstdlib>

NS_CC_BEGIN

CCTileMapAtlas::CCTileMapAtlas() : m_pPosToAtlasIndex(NULL), m_nItemsToRender(0), m_pTGAInfo(NULL) {}

CCTileMapAtlas::~CCTileMapAtlas()
{
    tgaDestroy(m_pTGAInfo);
    m_pTGAInfo = NULL;
    CC_SAFE_RELEASE(m_pPosToAtlasIndex);
}

CCTileMapAtlas* CCTileMapAtlas::create(const char* tile, const char* mapFile, int tileWidth, int tileHeight)
{
    CCTileMapAtlas* pRet = new CCTileMapAtlas();
    if (pRet->initWithTileFile(tile, mapFile, tileWidth, tileHeight))
    {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

bool CCTileMapAtlas::initWithTileFile(const char* tile, const char* mapFile, int tileWidth, int tileHeight)
{
    // The tile size is checked before anything is loaded, so a non-positive size never reaches the
    // unsigned casts below. The map must load first because its red count sets the atlas capacity.
    if (tileWidth <= 0 || tileHeight <= 0 || !loadTGAfile(mapFile))
    {
        return false;
    }
    calculateItemsToRender();
    if (!CCAtlasNode::initWithTileFile(tile, (unsigned int)tileWidth, (unsigned int)tileHeight,
                                       (unsigned int)m_nItemsToRender))
    {
        CCLog("cocos2d: CCTileMapAtlas: the tile image '%s' cannot be used", tile ? tile : "");
        return false;
    }
    // The index table must exist before updateAtlasValues, which fills it while writing the quads.
    m_pPosToAtlasIndex = new CCDictionary();
    updateAtlasValues();
    // The content size is the map in cells times the tile size; for example, a 32x16 map of 8x8
    // tiles gives 256x128.
    setContentSize(
        CCSizeMake((float)(m_pTGAInfo->width * m_uItemWidth), (float)(m_pTGAInfo->height * m_uItemHeight)));
    return true;
}

bool CCTileMapAtlas::loadTGAfile(const char* file)
{
    tImageTGA* info = tgaLoad(file);
    if (!info || info->status != TGA_OK)
    {
        CCLog("cocos2d: CCTileMapAtlas: the map '%s' is not a readable TGA image", file ? file : "");
        tgaDestroy(info);
        return false;
    }
    // The cells are kept as RGB whatever the file's depth.
    size_t cells = (size_t)info->width * (size_t)info->height;
    // A 1-byte pixel is copied into all three channels. A pixel of 2 or more bytes keeps its first
    // three bytes, and any further byte is dropped.
    int bytes = info->pixelDepth / 8;
    if (bytes != 3)
    {
        unsigned char* rgb = (unsigned char*)malloc(cells * 3);
        if (!rgb)
        {
            tgaDestroy(info);
            return false;
        }
        for (size_t i = 0; i < cells; ++i)
        {
            const unsigned char* in = info->imageData + i * bytes;
            rgb[i * 3] = in[0];
            rgb[i * 3 + 1] = bytes == 1 ? in[0] : in[1];
            rgb[i * 3 + 2] = bytes == 1 ? in[0] : in[2];
        }
        // pixelDepth is set to 24 so the image description matches the ccColor3B stride used
        // everywhere else.
        free(info->imageData);
        info->imageData = rgb;
        info->pixelDepth = 24;
    }
    // A map loaded earlier is freed only after the new one has proved readable.
    tgaDestroy(m_pTGAInfo);
    m_pTGAInfo = info;
    return true;
}

void CCTileMapAtlas::calculateItemsToRender()
{
    // Each pixel with a non-zero red value needs one quad; for example, a 4x4 map with 5 such
    // pixels gives capacity 5.
    m_nItemsToRender = 0;
    ccColor3B* ptr = (ccColor3B*)m_pTGAInfo->imageData;
    size_t cells = (size_t)m_pTGAInfo->width * (size_t)m_pTGAInfo->height;
    for (size_t i = 0; i < cells; ++i)
    {
        if (ptr[i].r)
        {
            ++m_nItemsToRender;
        }
    }
}

ccColor3B* CCTileMapAtlas::cellAt(const CCPoint& pos)
{
    // This rejects positions outside the image and a released map. Fractional positions are
    // truncated, so (2.7, 1.2) reads cell (2, 1).
    if (!m_pTGAInfo || !m_pTGAInfo->imageData || pos.x < 0 || pos.y < 0 || pos.x >= m_pTGAInfo->width ||
        pos.y >= m_pTGAInfo->height)
    {
        return NULL;
    }
    ccColor3B* ptr = (ccColor3B*)m_pTGAInfo->imageData;
    // Cells are row-major; cell (3, 2) on a map 10 wide is pixel 23.
    return &ptr[(int)pos.x + (int)pos.y * m_pTGAInfo->width];
}

ccColor3B CCTileMapAtlas::tileAt(const CCPoint& position)
{
    CCAssert(m_pTGAInfo != NULL, "tgaInfo must not be nil");
    ccColor3B* cell = cellAt(position);
    CCAssert(cell != NULL, "Invalid position");
    // With assertions off, an invalid position returns black.
    return cell ? *cell : ccc3(0, 0, 0);
}

void CCTileMapAtlas::setTile(const ccColor3B& tile, const CCPoint& position)
{
    CCAssert(m_pTGAInfo != NULL, "tgaInfo must not be nil");
    CCAssert(m_pPosToAtlasIndex != NULL, "posToAtlasIndex must not be nil");
    CCAssert(tile.r != 0, "R component must be non 0");
    ccColor3B* cell = cellAt(position);
    // These checks repeat the assertions so the refusal still holds when assertions are compiled
    // out.
    if (!cell || tile.r == 0)
    {
        return;
    }
    // A cell that was empty at load has no quad, so it cannot be given a tile.
    if (cell->r == 0)
    {
        CCLOG("cocos2d: Value.r must be non 0.");
        return;
    }
    *cell = tile;
    // The key must match the "%d,%d" format that updateAtlasValues stores.
    CCString* key = CCString::createWithFormat("%d,%d", (int)position.x, (int)position.y);
    CCInteger* num = dynamic_cast<CCInteger*>(m_pPosToAtlasIndex->objectForKey(key->getCString()));
    if (num)
    {
        // The pixel is already changed above; reusing the quad index from load changes the drawn
        // tile in place.
        updateAtlasValueAt(position, tile, (unsigned int)num->getValue());
    }
}

void CCTileMapAtlas::releaseMap()
{
    tgaDestroy(m_pTGAInfo);
    m_pTGAInfo = NULL;
    CC_SAFE_RELEASE_NULL(m_pPosToAtlasIndex);
}

void CCTileMapAtlas::updateAtlasValueAt(const CCPoint& pos, const ccColor3B& value, unsigned int index)
{
    // Writing is skipped when there is no atlas, the index is beyond its capacity, or items per
    // row is 0, which would divide by zero below.
    if (!m_pTextureAtlas || index >= m_pTextureAtlas->getCapacity() || m_uItemsPerRow == 0)
    {
        return;
    }
    ccV3F_C4B_T2F_Quad quad;
    float x = pos.x;
    float y = pos.y;
    // row holds the item's horizontal position in the tile image and col its vertical one; for
    // example, red 6 with 4 items per row gives row 2, col 1.
    float row = (float)(value.r % m_uItemsPerRow);
    float col = (float)(value.r / m_uItemsPerRow);

    CCTexture2D* texture = m_pTextureAtlas->getTexture();
    float textureWide = (float)texture->getPixelsWide();
    float textureHigh = (float)texture->getPixelsHigh();
    // The item size is scaled to texture pixels so the coordinates land on the right tile when the
    // content scale factor is not 1.
    float itemWidthInPixels = m_uItemWidth * CC_CONTENT_SCALE_FACTOR();
    float itemHeightInPixels = m_uItemHeight * CC_CONTENT_SCALE_FACTOR();

    // Texture coordinates are fractions of the texture. For example, 32-pixel items at row 2 in a
    // 256-pixel texture give left 0.25 and right 0.375.
    float left = (row * itemWidthInPixels) / textureWide;
    float right = left + itemWidthInPixels / textureWide;
    float top = (col * itemHeightInPixels) / textureHigh;
    float bottom = top + itemHeightInPixels / textureHigh;

    quad.tl.texCoords.u = left;
    quad.tl.texCoords.v = top;
    quad.tr.texCoords.u = right;
    quad.tr.texCoords.v = top;
    quad.bl.texCoords.u = left;
    quad.bl.texCoords.v = bottom;
    quad.br.texCoords.u = right;
    quad.br.texCoords.v = bottom;

    // Cell (x, y) is placed at x*itemWidth, y*itemHeight with y growing upward, so cell (0, 0)
    // sits at the node's origin.
    quad.bl.vertices = vertex3(x * m_uItemWidth, y * m_uItemHeight, 0.0f);
    quad.br.vertices = vertex3(x * m_uItemWidth + m_uItemWidth, y * m_uItemHeight, 0.0f);
    quad.tl.vertices = vertex3(x * m_uItemWidth, y * m_uItemHeight + m_uItemHeight, 0.0f);
    quad.tr.vertices = vertex3(x * m_uItemWidth + m_uItemWidth, y * m_uItemHeight + m_uItemHeight, 0.0f);

    // All four corners take the node's displayed color and opacity.
    ccColor4B color = {_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity};
    quad.tr.colors = color;
    quad.tl.colors = color;
    quad.br.colors = color;
    quad.bl.colors = color;

    m_pTextureAtlas->updateQuad(&quad, index);
}

void CCTileMapAtlas::updateAtlasValues()
{
    CCAssert(m_pTGAInfo != NULL, "tgaInfo must be non-nil");
    // total is both the count of quads written and the next quad index. Cells are visited with x
    // outer and y inner, so quads are numbered column by column.
    int total = 0;
    for (int x = 0; x < m_pTGAInfo->width; x++)
    {
        for (int y = 0; y < m_pTGAInfo->height; y++)
        {
            // This keeps every index below the capacity that calculateItemsToRender set.
            if (total < m_nItemsToRender)
            {
                ccColor3B* ptr = (ccColor3B*)m_pTGAInfo->imageData;
                ccColor3B value = ptr[x + y * m_pTGAInfo->width];
                if (value.r != 0)
                {
                    updateAtlasValueAt(ccp((float)x, (float)y), value, (unsigned int)total);
                    CCString* key = CCString::createWithFormat("%d,%d", x, y);
                    CCInteger* num = CCInteger::create(total);
                    m_pPosToAtlasIndex->setObject(num, key->getCString());
                    total++;
                }
            }
        }
    }
    // Only the quads actually filled are drawn.
    setQuadsToDraw((unsigned int)total);
}

NS_CC_END
