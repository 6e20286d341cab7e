/*
 * Draws a node from a texture atlas whose texture is cut into equal tiles. initWithTileFile loads
 * the image through the texture cache and passes it to initWithTexture. That builds a
 * CCTextureAtlas with room for the requested number of quads, takes the blend function and opacity
 * mode from whether the texture has premultiplied alpha, and counts how many tiles fit per row and
 * per column. Subclasses fill the quads. draw sends the displayed colour and opacity to the
 * shader's u_color uniform and draws m_uQuadsToDraw quads. The colour setters keep the colour as
 * set apart from the one CCNodeRGBA holds, into which the opacity is folded for premultiplied
 * textures.
 */
#include "base_nodes/CCAtlasNode.h"
#include "CCDirector.h"
#include "ccMacros.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"

NS_CC_BEGIN

CCAtlasNode::CCAtlasNode()
    : m_uItemsPerRow(0), m_uItemsPerColumn(0), m_uItemWidth(0), m_uItemHeight(0), m_tColorUnmodified(ccWHITE),
      m_pTextureAtlas(NULL), m_bIsOpacityModifyRGB(false), m_uQuadsToDraw(0), m_nUniformColor(-1),
      m_bIgnoreContentScaleFactor(false)
{
    m_tBlendFunc.src = CC_BLEND_SRC;
    m_tBlendFunc.dst = CC_BLEND_DST;
}

CCAtlasNode::~CCAtlasNode()
{
    CC_SAFE_RELEASE(m_pTextureAtlas);
}

CCAtlasNode* CCAtlasNode::create(const char* tile, unsigned int tileWidth, unsigned int tileHeight,
                                 unsigned int itemsToRender)
{
    CCAtlasNode* pRet = new CCAtlasNode();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->initWithTileFile(tile, tileWidth, tileHeight, itemsToRender))
    {
        return pRet;
    }
    return NULL;
}

bool CCAtlasNode::initWithTileFile(const char* tile, unsigned int tileWidth, unsigned int tileHeight,
                                   unsigned int itemsToRender)
{
    // A null file name is reported and refused without asking the texture cache.
    CCTexture2D* texture = tile ? CCTextureCache::sharedTextureCache()->addImage(tile) : NULL;
    if (!texture)
    {
        CCLOG("cocos2d: CCAtlasNode: can not load %s", tile ? tile : "(null)");
        return false;
    }
    return initWithTexture(texture, tileWidth, tileHeight, itemsToRender);
}

bool CCAtlasNode::initWithTexture(CCTexture2D* texture, unsigned int tileWidth, unsigned int tileHeight,
                                  unsigned int itemsToRender)
{
    if (!texture || tileWidth == 0 || tileHeight == 0)
    {
        CCLOG("cocos2d: Could not initialize CCAtlasNode. Invalid Texture.");
        return false;
    }
    if (!CCNodeRGBA::init())
    {
        return false;
    }

    m_uItemWidth = tileWidth;
    m_uItemHeight = tileHeight;

    m_tColorUnmodified = ccWHITE;
    m_bIsOpacityModifyRGB = true;

    m_tBlendFunc.src = CC_BLEND_SRC;
    m_tBlendFunc.dst = CC_BLEND_DST;

    // The atlas starts with one reference. setTextureAtlas adds the node's own, and the release
    // below leaves the node as its only holder. The atlas is made with room for itemsToRender
    // quads.
    CCTextureAtlas* atlas = new CCTextureAtlas();
    if (!atlas->initWithTexture(texture, itemsToRender))
    {
        atlas->release();
        CCLOG("cocos2d: Could not initialize CCAtlasNode. Invalid Texture.");
        return false;
    }
    setTextureAtlas(atlas);
    atlas->release();

    updateBlendFunc();
    updateOpacityModifyRGB();
    // This needs the atlas set above, because it reads the texture through m_pTextureAtlas.
    calculateMaxItems();
    if (m_uItemsPerRow == 0 || m_uItemsPerColumn == 0)
    {
        // Not even one tile fits: nothing could be drawn, and items would be looked up by
        // dividing by zero.
        CCLOG("cocos2d: CCAtlasNode: the texture is smaller than a tile of %u x %u", tileWidth, tileHeight);
        return false;
    }

    // Every quad the atlas was made for is drawn until setQuadsToDraw says otherwise.
    m_uQuadsToDraw = itemsToRender;

    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture_uColor));
    CCGLProgram* program = getShaderProgram();
    // This is -1 when no program was found; draw then returns early because getShaderProgram is
    // null.
    m_nUniformColor = program ? glGetUniformLocation(program->getProgram(), "u_color") : -1;
    return true;
}

void CCAtlasNode::calculateMaxItems()
{
    CCTexture2D* texture = m_pTextureAtlas ? m_pTextureAtlas->getTexture() : NULL;
    if (!texture || m_uItemWidth == 0 || m_uItemHeight == 0)
    {
        m_uItemsPerRow = m_uItemsPerColumn = 0;
        return;
    }
    CCSize s = m_bIgnoreContentScaleFactor ? texture->getContentSizeInPixels() : texture->getContentSize();
    // Only whole tiles count: a 256 x 128 texture with 48 x 32 tiles gives 5 per row (256 / 48 =
    // 5.33) and 4 per column.
    m_uItemsPerColumn = (unsigned int)(s.height / m_uItemHeight);
    m_uItemsPerRow = (unsigned int)(s.width / m_uItemWidth);
}

void CCAtlasNode::updateAtlasValues()
{
    // Subclasses fill the quads.
}

void CCAtlasNode::draw(NodeVisitor* visitor)
{
    CC_UNUSED_PARAM(visitor);
    CCGLProgram* program = getShaderProgram();
    if (!program || !m_pTextureAtlas || m_uQuadsToDraw == 0)
    {
        return;
    }

    CC_NODE_DRAW_SETUP();

    ccGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);

    // Example: displayed colour (255, 128, 0) at opacity 128 is sent as (1.0, 0.502, 0.0, 0.502).
    GLfloat colors[4] = {_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                         _displayedOpacity / 255.0f};
    program->setUniformLocationWith4fv(m_nUniformColor, colors, 1);

    m_pTextureAtlas->drawNumberOfQuads(m_uQuadsToDraw, 0);
}

// -- Colour ----------------------------------------------------------------------------------

const ccColor3B& CCAtlasNode::getColor()
{
    // When the opacity is folded in, the colour held by CCNodeRGBA is the scaled one, so the
    // colour as set is returned instead.
    if (m_bIsOpacityModifyRGB)
    {
        return m_tColorUnmodified;
    }
    return CCNodeRGBA::getColor();
}

void CCAtlasNode::setColor(const ccColor3B& color3)
{
    ccColor3B tmp = color3;
    m_tColorUnmodified = color3;

    // Premultiplied textures need the opacity in the colour.
    if (m_bIsOpacityModifyRGB)
    {
        // Example: red 200 at opacity 128 becomes 200 * 128 / 255 = 100; the integer division
        // drops the fraction.
        tmp.r = (GLubyte)(tmp.r * _displayedOpacity / 255);
        tmp.g = (GLubyte)(tmp.g * _displayedOpacity / 255);
        tmp.b = (GLubyte)(tmp.b * _displayedOpacity / 255);
    }
    CCNodeRGBA::setColor(tmp);
}

void CCAtlasNode::setOpacity(GLubyte opacity)
{
    CCNodeRGBA::setOpacity(opacity);

    if (m_bIsOpacityModifyRGB)
    {
        // The new displayed opacity is folded into the colour as last set, so an already scaled
        // colour is never scaled a second time.
        setColor(m_tColorUnmodified);
    }
}

void CCAtlasNode::setOpacityModifyRGB(bool bValue)
{
    // The colour is read under the old mode, so the colour as set survives the switch and is
    // scaled, or not, afresh under the new mode.
    ccColor3B oldColor = getColor();
    m_bIsOpacityModifyRGB = bValue;
    setColor(oldColor);
}

bool CCAtlasNode::isOpacityModifyRGB()
{
    return m_bIsOpacityModifyRGB;
}

void CCAtlasNode::updateOpacityModifyRGB()
{
    CCTexture2D* texture = getTexture();
    m_bIsOpacityModifyRGB = texture && texture->hasPremultipliedAlpha();
}

void CCAtlasNode::setIgnoreContentScaleFactor(bool bIgnoreContentScaleFactor)
{
    m_bIgnoreContentScaleFactor = bIgnoreContentScaleFactor;
    // Pixel and point sizes differ under a content scale factor, so the tile counts are worked out
    // again.
    calculateMaxItems();
}

// -- Texture ---------------------------------------------------------------------------------

ccBlendFunc CCAtlasNode::getBlendFunc()
{
    return m_tBlendFunc;
}

void CCAtlasNode::setBlendFunc(ccBlendFunc blendFunc)
{
    m_tBlendFunc = blendFunc;
}

void CCAtlasNode::updateBlendFunc()
{
    CCTexture2D* texture = getTexture();
    // A premultiplied texture keeps whatever blend function is already set.
    if (texture && !texture->hasPremultipliedAlpha())
    {
        m_tBlendFunc.src = GL_SRC_ALPHA;
        m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    }
}

void CCAtlasNode::setTexture(CCTexture2D* texture)
{
    if (!m_pTextureAtlas)
    {
        // Without an atlas the texture has nowhere to go and nothing is recomputed.
        return;
    }
    m_pTextureAtlas->setTexture(texture);
    updateBlendFunc();
    updateOpacityModifyRGB();
    // The tile counts follow the new texture's size.
    calculateMaxItems();
}

CCTexture2D* CCAtlasNode::getTexture()
{
    return m_pTextureAtlas ? m_pTextureAtlas->getTexture() : NULL;
}

void CCAtlasNode::setTextureAtlas(CCTextureAtlas* textureAtlas)
{
    // The new atlas is retained before the old one is released, so setting the atlas already held
    // does not free it.
    CC_SAFE_RETAIN(textureAtlas);
    CC_SAFE_RELEASE(m_pTextureAtlas);
    m_pTextureAtlas = textureAtlas;
}

CCTextureAtlas* CCAtlasNode::getTextureAtlas()
{
    return m_pTextureAtlas;
}

unsigned int CCAtlasNode::getQuadsToDraw()
{
    return m_uQuadsToDraw;
}

void CCAtlasNode::setQuadsToDraw(unsigned int uQuadsToDraw)
{
    m_uQuadsToDraw = uQuadsToDraw;
}

NS_CC_END
