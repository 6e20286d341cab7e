/*
 * Draws one tile layer of a TMX map as a sprite batch node, with one quad per non-empty cell in a
 * single texture atlas. initWithTilesetInfo takes over the layer info's array of cells (GIDs with
 * flip bits) and checks them against the layer's one tileset. setupTiles then writes all quads at
 * once, row by row, and hands diagonally flipped tiles to a reused sprite. Quads stay in the order
 * of cell index, and m_vAtlasIndexArray, built on first need, gives the cell of each quad. tileAt,
 * setTileGID and removeTileAt edit cells, quads, that array and the children's atlas indexes
 * together, so they need setupTiles to have run.
 */
#include "tilemap_parallax_nodes/CCTMXLayer.h"
#include "CCDirector.h"
#include "ccMacros.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "sprite_nodes/CCSprite.h"
#include "support/CCPointExtension.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

#include <algorithm>
#include <utility>
#include <climits>
#include <cstdlib>

NS_CC_BEGIN

CCTMXLayer::CCTMXLayer()
    : m_cOpacity(255), m_uMinGID(0), m_uMaxGID(0), m_nVertexZvalue(0), m_bUseAutomaticVertexZ(false),
      m_pReusedTile(NULL), m_bAtlasIndexArrayMade(false), m_fContentScaleFactor(1.0f), m_bTilesSetUp(false),
      m_tLayerSize(CCSizeZero), m_tMapTileSize(CCSizeZero), m_pTiles(NULL), m_pTileSet(NULL),
      m_uLayerOrientation(CCTMXOrientationOrtho), m_pProperties(NULL)
{
}

// The cell array, taken over from the layer info in init, is released with free here and in
// releaseMap.
CCTMXLayer::~CCTMXLayer()
{
    CC_SAFE_RELEASE(m_pTileSet);
    CC_SAFE_RELEASE(m_pReusedTile);
    CC_SAFE_RELEASE(m_pProperties);
    if (m_pTiles)
    {
        free(m_pTiles);
        m_pTiles = NULL;
    }
}

// A failed init deletes the layer at once instead of autoreleasing it.
CCTMXLayer* CCTMXLayer::create(CCTMXTilesetInfo* tilesetInfo, CCTMXLayerInfo* layerInfo,
                               CCTMXMapInfo* mapInfo)
{
    CCTMXLayer* pRet = new CCTMXLayer();
    if (pRet->initWithTilesetInfo(tilesetInfo, layerInfo, mapInfo))
    {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

bool CCTMXLayer::initWithTilesetInfo(CCTMXTilesetInfo* tilesetInfo, CCTMXLayerInfo* layerInfo,
                                     CCTMXMapInfo* mapInfo)
{
    if (!layerInfo || !mapInfo)
    {
        return false;
    }
    size_t cells = (size_t)layerInfo->m_tLayerSize.width * (size_t)layerInfo->m_tLayerSize.height;
    // A non-empty layer needs cells the layer info still owns. Once one layer has taken them, a
    // second layer made from the same info fails here; a layer of zero cells skips the check.
    if (cells > 0 && (!layerInfo->m_pTiles || !layerInfo->m_bOwnTiles))
    {
        CCLog("cocos2d: TMX: layer '%s' has no tiles of its own to draw", layerInfo->m_sName.c_str());
        return false;
    }

    bool ok;
    // Without a tileset the layer has no texture, and checkGIDs then requires all cells to be
    // empty.
    if (tilesetInfo)
    {
        CCTexture2D* texture =
            CCTextureCache::sharedTextureCache()->addImage(tilesetInfo->m_sSourceImage.c_str());
        if (!texture)
        {
            CCLog("cocos2d: TMX: the image '%s' of tileset '%s' cannot be loaded",
                  tilesetInfo->m_sSourceImage.c_str(), tilesetInfo->m_sName.c_str());
            return false;
        }
        // A small atlas for now: setupTiles sizes it for the tiles there are, in one step.
        ok = CCSpriteBatchNode::initWithTexture(texture, 0);
    }
    else
    {
        ok = CCSpriteBatchNode::init();
    }
    if (!ok)
    {
        return false;
    }

    m_sLayerName = layerInfo->m_sName;
    m_tLayerSize = layerInfo->m_tLayerSize;
    m_uMinGID = layerInfo->m_uMinGID;
    m_uMaxGID = layerInfo->m_uMaxGID;
    m_cOpacity = layerInfo->m_cOpacity;
    setProperties(CCDictionary::createWithDictionary(layerInfo->getProperties()));
    m_fContentScaleFactor = CCDirector::sharedDirector()->getContentScaleFactor();

    setTileSet(tilesetInfo);
    m_tMapTileSize = mapInfo->getTileSize();
    m_uLayerOrientation = (unsigned int)mapInfo->getOrientation();

    if (m_pTileSet)
    {
        m_pTileSet->m_tImageSize = m_pobTextureAtlas->getTexture()->getContentSizeInPixels();
    }
    // Borrowed until checkGIDs passes. On failure it is cleared, so the destructor does not free
    // cells the layer info still owns.
    m_pTiles = layerInfo->m_pTiles;
    if (!checkGIDs())
    {
        m_pTiles = NULL;
        return false;
    }
    // The layer owns the cells from here on.
    layerInfo->m_bOwnTiles = false;

    CCPoint offset = calculateLayerOffset(layerInfo->m_tOffset);
    setPosition(CC_POINT_PIXELS_TO_POINTS(offset));

    // Cells times map tile size: 20 x 10 cells of 32-pixel tiles give 640 x 320 pixels before
    // conversion to points.
    setContentSize(CC_SIZE_PIXELS_TO_POINTS(
        CCSizeMake(m_tLayerSize.width * m_tMapTileSize.width, m_tLayerSize.height * m_tMapTileSize.height)));

    m_bUseAutomaticVertexZ = false;
    m_nVertexZvalue = 0;
    return true;
}

// Every non-empty cell must lie in [firstGid, firstGid + tileCount) of the one tileset, flips
// ignored. Example: firstGid 1 and 64 tiles allow 1 to 64, while 65 fails with the cell's column
// and row. With no tileset the range is empty, so any non-empty cell fails.
bool CCTMXLayer::checkGIDs()
{
    size_t cells = (size_t)m_tLayerSize.width * (size_t)m_tLayerSize.height;
    unsigned int first = m_pTileSet ? m_pTileSet->m_uFirstGid : 0;
    // Summed in 64 bits, so a large firstGid plus tileCount cannot wrap.
    unsigned long long end = m_pTileSet ? (unsigned long long)first + m_pTileSet->tileCount() : 0;
    for (size_t i = 0; i < cells; ++i)
    {
        unsigned int gid = m_pTiles[i] & kCCFlippedMask;
        if (gid == 0)
        {
            continue;
        }
        if (gid < first || gid >= end)
        {
            CCLog("cocos2d: TMX: layer '%s': tile %u at (%u, %u) is not in the layer's tileset '%s' "
                  "(one tileset per layer)",
                  m_sLayerName.c_str(), gid, (unsigned)(i % (size_t)m_tLayerSize.width),
                  (unsigned)(i / (size_t)m_tLayerSize.width), m_pTileSet ? m_pTileSet->m_sName.c_str() : "");
            return false;
        }
    }
    return true;
}

// Afterwards isValidCoordinate is false everywhere, so the tile getters and editors do nothing.
// Swapping with an empty vector frees its storage, not only its contents.
void CCTMXLayer::releaseMap()
{
    if (m_pTiles)
    {
        free(m_pTiles);
        m_pTiles = NULL;
    }
    std::vector<unsigned int>().swap(m_vAtlasIndexArray);
    m_bAtlasIndexArrayMade = false;
}

void CCTMXLayer::setTileSet(CCTMXTilesetInfo* val)
{
    // Retain before release, so setting the same tileset again does not drop its last reference.
    CC_SAFE_RETAIN(val);
    CC_SAFE_RELEASE(m_pTileSet);
    m_pTileSet = val;
}

void CCTMXLayer::setProperties(CCDictionary* val)
{
    CC_SAFE_RETAIN(val);
    CC_SAFE_RELEASE(m_pProperties);
    m_pProperties = val;
}

void CCTMXLayer::setupTiles()
{
    // A second call would give every tile a second quad.
    if (!m_pTiles || m_bTilesSetUp)
    {
        return;
    }
    m_bTilesSetUp = true;
    if (m_pTileSet)
    {
        m_pTileSet->m_tImageSize = m_pobTextureAtlas->getTexture()->getContentSizeInPixels();
        // Tiles are cut from the texture pixel-exact: no filtering across their edges.
        m_pobTextureAtlas->getTexture()->setAliasTexParameters();
    }

    parseInternalProperties();

    const unsigned int width = (unsigned int)m_tLayerSize.width;
    const unsigned int height = (unsigned int)m_tLayerSize.height;
    const size_t cells = (size_t)width * height;

    // Empty cells take no quad: the atlas holds exactly the tiles there are.
    unsigned int used = 0;
    // The GID range the cells actually use, flips masked off, which sizes the texture rectangle
    // table.
    unsigned int minGID = UINT_MAX;
    unsigned int maxGID = 0;
    for (size_t i = 0; i < cells; ++i)
    {
        unsigned int plain = m_pTiles[i] & kCCFlippedMask;
        if (plain != 0)
        {
            ++used;
            minGID = std::min(plain, minGID);
            maxGID = std::max(plain, maxGID);
        }
    }
    // An empty layer, or one with no tileset, keeps zero quads.
    if (used == 0 || !m_pTileSet)
    {
        return;
    }
    // The layer's range only widens by what the cells hold.
    m_uMinGID = std::min(minGID, m_uMinGID);
    m_uMaxGID = std::max(maxGID, m_uMaxGID);

    // Every quad is written below before it is counted: no need to clear them first.
    if (!m_pobTextureAtlas->resizeCapacityUncleared(used))
    {
        CCLog("cocos2d: TMX: layer '%s': not enough memory for its %u tiles", m_sLayerName.c_str(), used);
        return;
    }
    // The quad count restarts at zero, so the new quads start at index 0.
    m_pobTextureAtlas->removeAllQuads();
    // The cell list of the quads is made when first asked for: many layers are never changed.
    std::vector<unsigned int>().swap(m_vAtlasIndexArray);
    m_bAtlasIndexArrayMade = false;
    writeTileQuads(m_pobTextureAtlas->getQuads(), minGID, maxGID);
    // Raised only after all quads are in the buffer, including the reserved slots of turned tiles.
    m_pobTextureAtlas->increaseTotalQuadsWith(used);

    // Turned tiles: their sprite works out the rotation and writes their quad.
    for (size_t i = 0; i < m_vTurnedTiles.size(); ++i)
    {
        // first is the quad slot reserved by writeTileQuads, second the cell index.
        unsigned int index = m_vTurnedTiles[i].first;
        unsigned int z = m_vTurnedTiles[i].second;
        unsigned int gid = m_pTiles[z];
        // Cell index back to column and row: in a 10-wide layer, z 23 is (3, 2).
        CCPoint pos((float)(z % width), (float)(z / width));
        CCRect rect = CC_RECT_PIXELS_TO_POINTS(m_pTileSet->rectForGID(gid));
        CCSprite* tile = reusedTileWithRect(rect);
        setupTileSprite(tile, pos, gid);
        // The atlas index makes updateTransform write this tile's slot through the batch node; the
        // sprite is never added as a child.
        tile->setAtlasIndex(index);
        tile->setDirty(true);
        tile->updateTransform();
    }
    std::vector<std::pair<unsigned int, unsigned int>>().swap(m_vTurnedTiles);
}

// Quads go out in row-major order of non-empty cells, so quad n belongs to the n-th non-empty
// cell, and atlasIndexArray relies on that order. Example: a row holding 0, 5, 7 in a 3-wide layer
// puts quads 0 and 1 on cells 1 and 2.
void CCTMXLayer::writeTileQuads(ccV3F_C4B_T2F_Quad* quads, unsigned int minGID, unsigned int maxGID)
{
    const unsigned int width = (unsigned int)m_tLayerSize.width;
    const unsigned int height = (unsigned int)m_tLayerSize.height;
    CCTexture2D* texture = m_pobTextureAtlas->getTexture();
    const float atlasWidth = (float)texture->getPixelsWide();
    const float atlasHeight = (float)texture->getPixelsHigh();

    // Texture rectangles once per GID of the tileset that the layer uses (bounded by the number of
    // tiles, so a huge tileset with few tiles used costs nothing).
    struct TexRect
    {
        float left, right, top, bottom;
    };
    const unsigned int firstGID = minGID;
    // Example: GIDs 10 to 12 in use give a table of 3 entries, indexed by GID minus 10.
    const size_t gidRange = (size_t)maxGID - minGID + 1;
    std::vector<TexRect> texRects;
    // The table is made only when the range is at most 4096 or the atlas capacity. Otherwise each
    // tile computes its own rectangle.
    const bool useTable = gidRange <= std::max<size_t>(4096, m_pobTextureAtlas->getCapacity());
    if (useTable)
    {
        texRects.resize(gidRange);
        for (size_t i = 0; i < gidRange; ++i)
        {
            CCRect rect = m_pTileSet->rectForGID(firstGID + (unsigned int)i);
            TexRect& t = texRects[i];
            // Pixel rectangles become texture coordinates: x 32 with width 32 in a 256-pixel-wide
            // texture gives 0.125 to 0.25.
            t.left = rect.origin.x / atlasWidth;
            t.right = (rect.origin.x + rect.size.width) / atlasWidth;
            t.top = rect.origin.y / atlasHeight;
            t.bottom = (rect.origin.y + rect.size.height) / atlasHeight;
        }
    }

    // Every tile of the tileset has its size.
    const float w = m_pTileSet->m_tTileSize.width / m_fContentScaleFactor;
    const float h = m_pTileSet->m_tTileSize.height / m_fContentScaleFactor;
    // Premultiplied textures take the opacity in the colour as well, as sprites do.
    GLubyte c = texture->hasPremultipliedAlpha() ? (GLubyte)(255 * m_cOpacity / 255.0f) : 255;
    const ccColor4B color = {c, c, c, m_cOpacity};

    // Orthogonal cells: x comes from the column, y from the row alone.
    const bool ortho = m_uLayerOrientation == CCTMXOrientationOrtho;
    std::vector<float> columnX;
    if (ortho)
    {
        // Orthogonal x depends only on the column and y only on the row, so positionAt runs width
        // + height times instead of once per cell.
        columnX.resize(width);
        for (unsigned int x = 0; x < width; ++x)
        {
            columnX[x] = positionAt(ccp((float)x, 0)).x;
        }
    }

    ccV3F_C4B_T2F_Quad* quad = quads;
    for (unsigned int y = 0; y < height; ++y)
    {
        const unsigned int* row = m_pTiles + (size_t)y * width;
        const float rowY = ortho ? positionAt(ccp(0, (float)y)).y : 0.0f;
        for (unsigned int x = 0; x < width; ++x)
        {
            const unsigned int gid = row[x];
            if (gid == 0)
            {
                continue;
            }
            if (gid & kCCTMXTileDiagonalFlag)
            {
                // Written by the tile's sprite once every quad is counted.
                m_vTurnedTiles.push_back(std::make_pair((unsigned int)(quad - quads), x + y * width));
                // The slot still counts, so later quads keep their row-major index.
                ++quad;
                continue;
            }

            TexRect t;
            if (useTable)
            {
                // The table is indexed by the GID without its flip bits.
                t = texRects[(gid & kCCFlippedMask) - firstGID];
            }
            else
            {
                CCRect rect = m_pTileSet->rectForGID(gid);
                t.left = rect.origin.x / atlasWidth;
                t.right = (rect.origin.x + rect.size.width) / atlasWidth;
                t.top = rect.origin.y / atlasHeight;
                t.bottom = (rect.origin.y + rect.size.height) / atlasHeight;
            }
            // Flips swap texture coordinates, while the corners stay where they are.
            if (gid & kCCTMXTileHorizontalFlag)
            {
                std::swap(t.left, t.right);
            }
            if (gid & kCCTMXTileVerticalFlag)
            {
                std::swap(t.top, t.bottom);
            }

            float cx, cy;
            if (ortho)
            {
                cx = columnX[x];
                cy = rowY;
            }
            else
            {
                CCPoint corner = positionAt(ccp((float)x, (float)y));
                cx = corner.x;
                cy = corner.y;
            }
            // With automatic vertex z each cell's depth follows its position; otherwise all cells
            // share the layer's value.
            const float z = m_bUseAutomaticVertexZ ? (float)vertexZForPos(ccp((float)x, (float)y))
                                                   : (float)m_nVertexZvalue;

            // The cell's corner is the quad's bottom left, and w and h are the tile size in
            // points.
            quad->bl.vertices = vertex3(cx, cy, z);
            quad->bl.colors = color;
            quad->bl.texCoords.u = t.left;
            quad->bl.texCoords.v = t.bottom;
            quad->br.vertices = vertex3(cx + w, cy, z);
            quad->br.colors = color;
            quad->br.texCoords.u = t.right;
            quad->br.texCoords.v = t.bottom;
            quad->tl.vertices = vertex3(cx, cy + h, z);
            quad->tl.colors = color;
            quad->tl.texCoords.u = t.left;
            quad->tl.texCoords.v = t.top;
            quad->tr.vertices = vertex3(cx + w, cy + h, z);
            quad->tr.colors = color;
            quad->tr.texCoords.u = t.right;
            quad->tr.texCoords.v = t.top;
            ++quad;
        }
    }
}

// Reads cc_vertexz. "automatic" gives per-cell depth and an alpha-test shader whose threshold
// comes from cc_alpha_func (0 when absent); any other value is a fixed integer depth. setupTiles
// calls this before writing quads, so the values reach them.
void CCTMXLayer::parseInternalProperties()
{
    CCString* vertexz = propertyNamed("cc_vertexz");
    if (!vertexz)
    {
        return;
    }
    if (vertexz->m_sString == "automatic")
    {
        m_bUseAutomaticVertexZ = true;
        CCString* alphaFuncVal = propertyNamed("cc_alpha_func");
        float alphaFuncValue = alphaFuncVal ? alphaFuncVal->floatValue() : 0.0f;
        CCGLProgram* program =
            CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColorAlphaTest);
        if (program)
        {
            setShaderProgram(program);
            GLint location = glGetUniformLocation(program->getProgram(), kCCUniformAlphaTestValue);
            // The program is made current before its uniform is set, since glUniform writes to the
            // program in use.
            program->use();
            // The alpha test passes fragments whose alpha is greater than the threshold.
            program->setUniformLocationWith1f(location, alphaFuncValue);
        }
    }
    else
    {
        m_nVertexZvalue = vertexz->intValue();
    }
}

// A property that is not a CCString also gives NULL.
CCString* CCTMXLayer::propertyNamed(const char* propertyName)
{
    if (!propertyName || !m_pProperties)
    {
        return NULL;
    }
    return dynamic_cast<CCString*>(m_pProperties->objectForKey(propertyName));
}

// In a 10 x 5 layer, (9, 4) is valid and (10, 0) is not; after releaseMap nothing is.
bool CCTMXLayer::isValidCoordinate(const CCPoint& pos)
{
    return m_pTiles && pos.x >= 0 && pos.x < m_tLayerSize.width && pos.y >= 0 && pos.y < m_tLayerSize.height;
}

// -- Tiles ---------------------------------------------------------------------------------------------

CCSprite* CCTMXLayer::reusedTileWithRect(const CCRect& rect)
{
    // One sprite is shared by every write of a quad that has no child sprite. It is never a child
    // of the layer, only given the batch node, so that updateTransform writes into the atlas.
    if (!m_pReusedTile)
    {
        m_pReusedTile = new CCSprite();
        m_pReusedTile->initWithTexture(m_pobTextureAtlas->getTexture(), rect, false);
        m_pReusedTile->setBatchNode(this);
    }
    else
    {
        // Out of the batch while its rectangle changes, so no quad is written yet.
        m_pReusedTile->setBatchNode(NULL);
        m_pReusedTile->setTextureRect(rect, false, rect.size);
        m_pReusedTile->setBatchNode(this);
    }
    return m_pReusedTile;
}

// More negative is further back. Iso, 10 x 10 layer: (0, 0) gives -20 and (9, 9) gives -2. Ortho,
// 10 rows: row 0 gives -10 and row 9 gives -1, so lower rows are drawn in front.
int CCTMXLayer::vertexZForPos(const CCPoint& pos)
{
    if (!m_bUseAutomaticVertexZ)
    {
        return m_nVertexZvalue;
    }
    switch (m_uLayerOrientation)
    {
    case CCTMXOrientationIso:
        return -(int)((m_tLayerSize.width + m_tLayerSize.height) - (pos.x + pos.y));
    case CCTMXOrientationOrtho:
        return -(int)(m_tLayerSize.height - pos.y);
    default:
        // Hexagonal maps have no automatic depth.
        return 0;
    }
}

// Sets position, depth, opacity, flips and rotation from the cell and the flag bits; the sprite's
// rectangle must already be the tile's.
void CCTMXLayer::setupTileSprite(CCSprite* sprite, const CCPoint& pos, unsigned int gid)
{
    sprite->setPosition(positionAt(pos));
    sprite->setVertexZ((float)vertexZForPos(pos));
    sprite->setAnchorPoint(CCPointZero);
    sprite->setOpacity(m_cOpacity);

    // A sprite used before may still carry another tile's flips.
    sprite->setFlipX(false);
    sprite->setFlipY(false);
    sprite->setRotation(0.0f);

    if (gid & kCCTMXTileDiagonalFlag)
    {
        // Turned about its centre, so the centre must sit on the cell's centre.
        sprite->setAnchorPoint(ccp(0.5f, 0.5f));
        CCPoint corner = positionAt(pos);
        // A w x h tile turned a quarter takes h x w, so its centre is the corner plus half of each
        // swapped side.
        sprite->setPosition(ccp(corner.x + sprite->getContentSize().height / 2,
                                corner.y + sprite->getContentSize().width / 2));

        // Together with the diagonal flag, the flip bits choose the turn: horizontal alone gives
        // 90 degrees, vertical alone 270, both give 90 with a mirror, and neither gives 270 with a
        // mirror.
        unsigned int flag = gid & (kCCTMXTileHorizontalFlag | kCCTMXTileVerticalFlag);
        if (flag == (unsigned int)kCCTMXTileHorizontalFlag)
        {
            sprite->setRotation(90.0f);
        }
        else if (flag == (unsigned int)kCCTMXTileVerticalFlag)
        {
            sprite->setRotation(270.0f);
        }
        else if (flag == (unsigned int)(kCCTMXTileVerticalFlag | kCCTMXTileHorizontalFlag))
        {
            sprite->setRotation(90.0f);
            sprite->setFlipX(true);
        }
        else
        {
            sprite->setRotation(270.0f);
            sprite->setFlipX(true);
        }
    }
    else
    {
        if (gid & kCCTMXTileHorizontalFlag)
        {
            sprite->setFlipX(true);
        }
        if (gid & kCCTMXTileVerticalFlag)
        {
            sprite->setFlipY(true);
        }
    }
}

// Adds a quad for a cell that was empty. Its index is the count of filled cells before it: with
// cells 2, 5 and 9 filled, cell 7 gets index 2 and the array becomes 2, 5, 7, 9.
CCSprite* CCTMXLayer::insertTileForGID(unsigned int gid, const CCPoint& pos)
{
    CCRect rect = m_pTileSet->rectForGID(gid);
    rect = CC_RECT_PIXELS_TO_POINTS(rect);

    unsigned int z = (unsigned int)(pos.x + pos.y * m_tLayerSize.width);
    CCSprite* tile = reusedTileWithRect(rect);
    setupTileSprite(tile, pos, gid);

    unsigned int indexForZ = atlasIndexForNewZ((int)z);
    insertQuadFromSprite(tile, indexForZ);
    // Keeps the array sorted in cell order, matching the quads.
    m_vAtlasIndexArray.insert(m_vAtlasIndexArray.begin() + indexForZ, z);

    // Tile sprites whose quads come after the new one moved up by one.
    CCObject* pObject = NULL;
    CCARRAY_FOREACH(m_pChildren, pObject)
    {
        CCSprite* child = static_cast<CCSprite*>(pObject);
        unsigned int ai = child->getAtlasIndex();
        if (ai >= indexForZ)
        {
            child->setAtlasIndex(ai + 1);
        }
    }
    // Filled only after the array was looked up (and perhaps built), so the cell is not listed
    // twice.
    m_pTiles[z] = gid;
    return tile;
}

// Rewrites the existing quad of a filled cell in place through the reused sprite, so the quad
// count does not change.
CCSprite* CCTMXLayer::updateTileForGID(unsigned int gid, const CCPoint& pos)
{
    CCRect rect = m_pTileSet->rectForGID(gid);
    rect = CC_RECT_PIXELS_TO_POINTS(rect);

    unsigned int z = (unsigned int)(pos.x + pos.y * m_tLayerSize.width);
    CCSprite* tile = reusedTileWithRect(rect);
    setupTileSprite(tile, pos, gid);

    tile->setAtlasIndex(atlasIndexForExistantZ(z));
    tile->setDirty(true);
    tile->updateTransform();
    m_pTiles[z] = gid;
    return tile;
}

// Built on first use, and only after setupTiles: the cell index of each filled cell in ascending
// order, which is the order of the quads. Before setupTiles it stays empty.
std::vector<unsigned int>& CCTMXLayer::atlasIndexArray()
{
    if (!m_bAtlasIndexArrayMade && m_pTiles && m_bTilesSetUp)
    {
        m_bAtlasIndexArrayMade = true;
        size_t cells = (size_t)m_tLayerSize.width * (size_t)m_tLayerSize.height;
        m_vAtlasIndexArray.reserve(m_pobTextureAtlas->getTotalQuads());
        for (size_t i = 0; i < cells; ++i)
        {
            if (m_pTiles[i] != 0)
            {
                m_vAtlasIndexArray.push_back((unsigned int)i);
            }
        }
    }
    return m_vAtlasIndexArray;
}

// An exact match of a filled cell; lower_bound works because the array is sorted.
unsigned int CCTMXLayer::atlasIndexForExistantZ(unsigned int z)
{
    atlasIndexArray();
    std::vector<unsigned int>::iterator it =
        std::lower_bound(m_vAtlasIndexArray.begin(), m_vAtlasIndexArray.end(), z);
    CCAssert(it != m_vAtlasIndexArray.end() && *it == z, "TMX atlas index not found. Shall not happen");
    return (unsigned int)(it - m_vAtlasIndexArray.begin());
}

// upper_bound counts the listed cells at or before z, which is the slot a new quad for z takes.
unsigned int CCTMXLayer::atlasIndexForNewZ(int z)
{
    atlasIndexArray();
    return (unsigned int)(std::upper_bound(m_vAtlasIndexArray.begin(), m_vAtlasIndexArray.end(),
                                           (unsigned int)z) -
                          m_vAtlasIndexArray.begin());
}

// Gives a sprite for a filled cell, made on the first call as a child tagged with the cell index
// and returned by later calls. Empty cells give NULL.
CCSprite* CCTMXLayer::tileAt(const CCPoint& pos)
{
    CCAssert(isValidCoordinate(pos), "TMXLayer: invalid position");
    if (!isValidCoordinate(pos))
    {
        return NULL;
    }

    unsigned int gid = tileGIDAt(pos);
    if (gid == 0)
    {
        return NULL;
    }
    int z = (int)(pos.x + pos.y * m_tLayerSize.width);
    CCSprite* tile = static_cast<CCSprite*>(getChildByTag(z));
    if (!tile)
    {
        CCRect rect = m_pTileSet->rectForGID(gid);
        rect = CC_RECT_PIXELS_TO_POINTS(rect);

        tile = new CCSprite();
        tile->initWithTexture(m_pobTextureAtlas->getTexture(), rect);
        tile->setBatchNode(this);
        // The sprite takes over the tile's quad, flips included.
        setupTileSprite(tile, pos, m_pTiles[z]);
        unsigned int indexForZ = atlasIndexForExistantZ((unsigned int)z);
        // The sprite takes the quad index already in the atlas instead of adding a new quad.
        addSpriteWithoutQuad(tile, indexForZ, z);
        // Balances the new above.
        tile->release();
    }
    return tile;
}

unsigned int CCTMXLayer::tileGIDAt(const CCPoint& pos)
{
    return tileGIDAt(pos, NULL);
}

// flags receive the flip bits, and the return value is the GID without them.
unsigned int CCTMXLayer::tileGIDAt(const CCPoint& pos, ccTMXTileFlags* flags)
{
    CCAssert(isValidCoordinate(pos), "TMXLayer: invalid position");
    if (!isValidCoordinate(pos))
    {
        if (flags)
        {
            *flags = (ccTMXTileFlags)0;
        }
        return 0;
    }
    int idx = (int)(pos.x + pos.y * m_tLayerSize.width);
    unsigned int tile = m_pTiles[idx];
    if (flags)
    {
        *flags = (ccTMXTileFlags)(tile & kCCFlipedAll);
    }
    return tile & kCCFlippedMask;
}

void CCTMXLayer::setTileGID(unsigned int gid, const CCPoint& pos)
{
    setTileGID(gid, pos, (ccTMXTileFlags)0);
}

// Same GID and flips do nothing. GID 0 empties the cell, and an empty cell gets a new quad. A
// filled cell is rewritten through its child sprite if it has one, else through the reused sprite.
void CCTMXLayer::setTileGID(unsigned int gid, const CCPoint& pos, ccTMXTileFlags flags)
{
    CCAssert(isValidCoordinate(pos), "TMXLayer: invalid position");
    if (!isValidCoordinate(pos))
    {
        return;
    }
    // Flip bits inside gid are dropped; only flags carries them.
    gid &= kCCFlippedMask;
    unsigned int flagBits = (unsigned int)flags & kCCFlipedAll;
    // Same rule as checkGIDs, so cells never hold a GID outside the layer's tileset.
    if (gid != 0 &&
        (!m_pTileSet || gid < m_pTileSet->m_uFirstGid ||
         (unsigned long long)gid >= (unsigned long long)m_pTileSet->m_uFirstGid + m_pTileSet->tileCount()))
    {
        CCLog("cocos2d: TMX: layer '%s': tile %u is not in the layer's tileset", m_sLayerName.c_str(), gid);
        return;
    }

    ccTMXTileFlags currentFlags;
    unsigned int currentGID = tileGIDAt(pos, &currentFlags);
    if (currentGID == gid && (unsigned int)currentFlags == flagBits)
    {
        return;
    }
    unsigned int gidAndFlags = gid | flagBits;

    if (gid == 0)
    {
        removeTileAt(pos);
    }
    else if (currentGID == 0)
    {
        insertTileForGID(gidAndFlags, pos);
    }
    else
    {
        int z = (int)(pos.x + pos.y * m_tLayerSize.width);
        CCSprite* sprite = static_cast<CCSprite*>(getChildByTag(z));
        if (sprite)
        {
            CCRect rect = m_pTileSet->rectForGID(gid);
            rect = CC_RECT_PIXELS_TO_POINTS(rect);
            // The rectangle changes before setupTileSprite, whose turned-tile position uses the
            // content size.
            sprite->setTextureRect(rect, false, rect.size);
            setupTileSprite(sprite, pos, gidAndFlags);
            m_pTiles[z] = gidAndFlags;
        }
        else
        {
            updateTileForGID(gidAndFlags, pos);
        }
    }
}

// The atlas index is found before the cell is cleared, and its array entry is erased, so cells,
// array and quads agree again once the quad is gone.
void CCTMXLayer::removeTileAt(const CCPoint& pos)
{
    CCAssert(isValidCoordinate(pos), "TMXLayer: invalid position");
    if (!isValidCoordinate(pos))
    {
        return;
    }
    unsigned int gid = tileGIDAt(pos);
    if (gid == 0)
    {
        return;
    }
    unsigned int z = (unsigned int)(pos.x + pos.y * m_tLayerSize.width);
    unsigned int atlasIndex = atlasIndexForExistantZ(z);

    m_pTiles[z] = 0;
    m_vAtlasIndexArray.erase(m_vAtlasIndexArray.begin() + atlasIndex);

    CCSprite* sprite = static_cast<CCSprite*>(getChildByTag((int)z));
    if (sprite)
    {
        // The batch node takes its quad out and moves the later sprites down.
        CCSpriteBatchNode::removeChild(sprite, true);
    }
    else
    {
        // A quad with no child sprite is removed directly, and the child sprites behind it move
        // down one index.
        m_pobTextureAtlas->removeQuadAtIndex(atlasIndex);
        CCObject* pObject = NULL;
        CCARRAY_FOREACH(m_pChildren, pObject)
        {
            CCSprite* child = static_cast<CCSprite*>(pObject);
            unsigned int ai = child->getAtlasIndex();
            if (ai >= atlasIndex)
            {
                child->setAtlasIndex(ai - 1);
            }
        }
    }
}

// Refused with a log line: the tile edits treat every child as a tile sprite whose atlas index is
// a tile's quad.
void CCTMXLayer::addChild(CCNode* child, int zOrder, int tag)
{
    CC_UNUSED_PARAM(child);
    CC_UNUSED_PARAM(zOrder);
    CC_UNUSED_PARAM(tag);
    CCLog("cocos2d: TMX: addChild is not supported on a CCTMXLayer; use tileAt or setTileGID");
}

void CCTMXLayer::removeChild(CCNode* node, bool cleanup)
{
    // Only sprites that are children of this layer are handled; anything else is ignored.
    CCSprite* sprite = dynamic_cast<CCSprite*>(node);
    if (!sprite || !m_pChildren || !m_pChildren->containsObject(sprite))
    {
        return;
    }
    unsigned int atlasIndex = sprite->getAtlasIndex();
    // atlasIndexArray() builds the list if needed before the bounds test. The sprite's cell is
    // emptied so the cells match the quads that are left.
    if (m_pTiles && atlasIndex < atlasIndexArray().size())
    {
        m_pTiles[m_vAtlasIndexArray[atlasIndex]] = 0;
        m_vAtlasIndexArray.erase(m_vAtlasIndexArray.begin() + atlasIndex);
    }
    CCSpriteBatchNode::removeChild(sprite, cleanup);
}

// -- Positions -----------------------------------------------------------------------------------------

CCPoint CCTMXLayer::calculateLayerOffset(const CCPoint& pos)
{
    // Layer offset from tiles to pixels. Ortho: (2, 1) with 32 x 32 tiles gives (64, -32), since
    // down is negative.
    CCPoint ret = CCPointZero;
    switch (m_uLayerOrientation)
    {
    case CCTMXOrientationOrtho:
        ret = ccp(pos.x * m_tMapTileSize.width, -pos.y * m_tMapTileSize.height);
        break;
    case CCTMXOrientationIso:
        ret =
            ccp((m_tMapTileSize.width / 2) * (pos.x - pos.y), (m_tMapTileSize.height / 2) * (-pos.x - pos.y));
        break;
    default:
        // Hexagonal layers are always at the map's origin.
        break;
    }
    return ret;
}

// The bottom-left corner of a cell, in points; an unknown orientation gives the origin.
CCPoint CCTMXLayer::positionAt(const CCPoint& pos)
{
    CCPoint ret = CCPointZero;
    switch (m_uLayerOrientation)
    {
    case CCTMXOrientationOrtho:
        ret = positionForOrthoAt(pos);
        break;
    case CCTMXOrientationIso:
        ret = positionForIsoAt(pos);
        break;
    case CCTMXOrientationHex:
        ret = positionForHexAt(pos);
        break;
    }
    return CC_POINT_PIXELS_TO_POINTS(ret);
}

CCPoint CCTMXLayer::positionForOrthoAt(const CCPoint& pos)
{
    // Row 0 is at the top: in a 10-row layer of 32-pixel tiles its y is 9 x 32 = 288.
    return ccp(pos.x * m_tMapTileSize.width, (m_tLayerSize.height - pos.y - 1) * m_tMapTileSize.height);
}

CCPoint CCTMXLayer::positionForIsoAt(const CCPoint& pos)
{
    // Diamond layout: in a 10 x 10 layer of 64 x 32 tiles, cell (0, 0) lies at (288, 288).
    return ccp(m_tMapTileSize.width / 2 * (m_tLayerSize.width + pos.x - pos.y - 1),
               m_tMapTileSize.height / 2 * ((m_tLayerSize.height * 2 - pos.x - pos.y) - 2));
}

CCPoint CCTMXLayer::positionForHexAt(const CCPoint& pos)
{
    // Columns three quarters of a tile apart; odd columns half a tile lower.
    float diffY = ((int)pos.x % 2 == 1) ? -m_tMapTileSize.height / 2 : 0;
    // With 64 x 32 tiles in a 10-row layer, cell (1, 0) is at x 48 and y 288 - 16 = 272.
    return ccp(pos.x * m_tMapTileSize.width * 3 / 4,
               (m_tLayerSize.height - pos.y - 1) * m_tMapTileSize.height + diffY);
}

NS_CC_END
