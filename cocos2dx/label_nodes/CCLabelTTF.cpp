/*
 * Draws a text with the platform's text renderer in one of two ways: as quads of glyphs in the
 * shared glyph atlas, or as a texture of its own. Every setter that changes the look ends in
 * updateTexture. updateTexture tries the atlas first and falls back to renderTexture when the
 * label has stroke or shadow, the atlas cannot hold the glyphs, or a texture was handed out. draw
 * sends the atlas quads to the quad batch, one run per page, and places the glyphs again when the
 * atlas has dropped them. Once getTexture or an unbatchable draw needs real pixels, leaveAtlas
 * switches the label to a texture for good. renderTexture keeps a spare texture so that a text
 * changing every frame alternates between two textures and does not draw into the one the previous
 * frame may still read.
 */
#include "label_nodes/CCLabelTTF.h"
#include "CCDirector.h"
#include "ccMacros.h"
#include "label_nodes/CCGlyphAtlas.h"
#include "platform/CCTextGlyphs.h"
#include "shaders/CCGLProgram.h"
#include "shaders/ccQuadBatch.h"
#include "textures/CCTexture2D.h"
#include <algorithm>
#include <cstdio>

NS_CC_BEGIN

CCLabelTTF::CCLabelTTF()
    : m_hAlignment(kCCTextAlignmentCenter), m_vAlignment(kCCVerticalTextAlignmentTop), m_pFontName(NULL),
      m_fFontSize(0.0f), m_string(""), m_shadowEnabled(false), m_shadowOpacity(0.0f), m_shadowBlur(0.0f),
      m_strokeEnabled(false), m_strokeColor(ccWHITE), m_strokeSize(0.0f), m_textFillColor(ccWHITE),
      m_pSpareTexture(NULL), m_bRendered(false), m_uRenderedFrame(0), m_bOwnTexture(false),
      m_bFromAtlas(false), m_uAtlasGeneration(0), m_nImageWidth(0), m_nImageHeight(0)
{
}

// m_pFontName is a heap string owned by the label, and the spare texture is a reference this label
// holds.
CCLabelTTF::~CCLabelTTF()
{
    CC_SAFE_DELETE(m_pFontName);
    CC_SAFE_RELEASE(m_pSpareTexture);
}

CCLabelTTF* CCLabelTTF::create()
{
    CCLabelTTF* pRet = new CCLabelTTF();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->init())
    {
        return pRet;
    }
    // The pool already owns the object and frees it, so the caller only gets NULL.
    return NULL;
}

CCLabelTTF* CCLabelTTF::create(const char* string, const char* fontName, float fontSize)
{
    // Defaults are no dimensions (CCSizeZero), horizontally centred and top-aligned.
    return CCLabelTTF::create(string, fontName, fontSize, CCSizeZero, kCCTextAlignmentCenter,
                              kCCVerticalTextAlignmentTop);
}

CCLabelTTF* CCLabelTTF::create(const char* string, const char* fontName, float fontSize,
                               const CCSize& dimensions, CCTextAlignment hAlignment)
{
    return CCLabelTTF::create(string, fontName, fontSize, dimensions, hAlignment,
                              kCCVerticalTextAlignmentTop);
}

CCLabelTTF* CCLabelTTF::create(const char* string, const char* fontName, float fontSize,
                               const CCSize& dimensions, CCTextAlignment hAlignment,
                               CCVerticalTextAlignment vAlignment)
{
    CCLabelTTF* pRet = new CCLabelTTF();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->initWithString(string, fontName, fontSize, dimensions, hAlignment, vAlignment))
    {
        return pRet;
    }
    return NULL;
}

CCLabelTTF* CCLabelTTF::createWithFontDefinition(const char* string, ccFontDefinition& textDefinition)
{
    CCLabelTTF* pRet = new CCLabelTTF();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->initWithStringAndTextDefinition(string, textDefinition))
    {
        return pRet;
    }
    return NULL;
}

bool CCLabelTTF::init()
{
    return this->initWithString("", "Helvetica", 12);
}

bool CCLabelTTF::initWithString(const char* string, const char* fontName, float fontSize,
                                const CCSize& dimensions, CCTextAlignment hAlignment)
{
    return this->initWithString(string, fontName, fontSize, dimensions, hAlignment,
                                kCCVerticalTextAlignmentTop);
}

bool CCLabelTTF::initWithString(const char* string, const char* fontName, float fontSize)
{
    // Unlike the three-argument create, which centres the text, this init aligns it left.
    return this->initWithString(string, fontName, fontSize, CCSizeZero, kCCTextAlignmentLeft,
                                kCCVerticalTextAlignmentTop);
}

bool CCLabelTTF::initWithString(const char* string, const char* fontName, float fontSize,
                                const CCSize& dimensions, CCTextAlignment hAlignment,
                                CCVerticalTextAlignment vAlignment)
{
    if (!CCSprite::init())
    {
        return false;
    }
    m_tDimensions = CCSizeMake(dimensions.width, dimensions.height);
    m_hAlignment = hAlignment;
    m_vAlignment = vAlignment;
    CC_SAFE_DELETE(m_pFontName);
    // A null font name is stored as an empty string, so getFontName and _prepareTextDefinition
    // never read NULL.
    m_pFontName = new std::string(fontName ? fontName : "");
    m_fFontSize = fontSize;

    // Renders the texture even when the text is the same as the (empty) initial one.
    m_string = string ? string : "";
    updateTexture();
    return true;
}

bool CCLabelTTF::initWithStringAndTextDefinition(const char* string, ccFontDefinition& textDefinition)
{
    if (!CCSprite::init())
    {
        return false;
    }
    // Font, size, alignments, shadow, stroke and fill are taken from the definition without
    // rendering, so the single render happens once the text is set.
    _updateWithTextDefinition(textDefinition, false);
    m_string = string ? string : "";
    updateTexture();
    return true;
}

void CCLabelTTF::setString(const char* string)
{
    // NULL asserts in debug builds; otherwise it counts as an empty text, which removes the
    // texture.
    CCAssert(string != NULL, "Invalid string");
    if (!string)
    {
        string = "";
    }
    // Only a text that differs is rendered again, so setting the same text twice costs nothing.
    if (m_string.compare(string))
    {
        m_string = string;
        this->updateTexture();
    }
}

const char* CCLabelTTF::getString(void)
{
    return m_string.c_str();
}

const char* CCLabelTTF::description()
{
    char buffer[256];
    // snprintf cuts the text to 255 characters, and the returned pointer stays valid until the
    // next call.
    snprintf(buffer, sizeof(buffer), "<CCLabelTTF | FontName = %s, FontSize = %.1f>",
             m_pFontName ? m_pFontName->c_str() : "", m_fFontSize);
    m_strDescription = buffer;
    return m_strDescription.c_str();
}

CCTextAlignment CCLabelTTF::getHorizontalAlignment()
{
    return m_hAlignment;
}

void CCLabelTTF::setHorizontalAlignment(CCTextAlignment alignment)
{
    if (alignment != m_hAlignment)
    {
        m_hAlignment = alignment;
        // An empty label has no texture, so the new value is only stored; the next non-empty
        // setString renders with it. The other setters below follow the same rule.
        if (m_string.size() > 0)
        {
            this->updateTexture();
        }
    }
}

CCVerticalTextAlignment CCLabelTTF::getVerticalAlignment()
{
    return m_vAlignment;
}

void CCLabelTTF::setVerticalAlignment(CCVerticalTextAlignment verticalAlignment)
{
    if (verticalAlignment != m_vAlignment)
    {
        m_vAlignment = verticalAlignment;
        if (m_string.size() > 0)
        {
            this->updateTexture();
        }
    }
}

CCSize CCLabelTTF::getDimensions()
{
    return m_tDimensions;
}

void CCLabelTTF::setDimensions(const CCSize& dim)
{
    if (dim.width != m_tDimensions.width || dim.height != m_tDimensions.height)
    {
        m_tDimensions = dim;
        if (m_string.size() > 0)
        {
            this->updateTexture();
        }
    }
}

float CCLabelTTF::getFontSize()
{
    return m_fFontSize;
}

void CCLabelTTF::setFontSize(float fontSize)
{
    if (m_fFontSize != fontSize)
    {
        m_fFontSize = fontSize;
        if (m_string.size() > 0)
        {
            this->updateTexture();
        }
    }
}

const char* CCLabelTTF::getFontName()
{
    return m_pFontName ? m_pFontName->c_str() : "";
}

void CCLabelTTF::setFontName(const char* fontName)
{
    if (!fontName)
    {
        fontName = "";
    }
    // This is also true when no name was ever stored, so the first call always stores one.
    if (!m_pFontName || m_pFontName->compare(fontName))
    {
        CC_SAFE_DELETE(m_pFontName);
        m_pFontName = new std::string(fontName);
        if (m_string.size() > 0)
        {
            this->updateTexture();
        }
    }
}

namespace
{
float contentScale()
{
    float scale = CC_CONTENT_SCALE_FACTOR();
    // A factor of zero or below counts as 1, which keeps every pixel-to-point division finite.
    return scale > 0.0f ? scale : 1.0f;
}
} // namespace

bool CCLabelTTF::updateTexture()
{
    if (m_string.empty())
    {
        // Nothing to draw: no texture, no size.
        CC_SAFE_RELEASE_NULL(m_pSpareTexture);
        this->setTexture(NULL);
        this->setTextureRect(CCRectZero);
        return true;
    }

    // Sizes are in pixels here (multiplied by the content scale), as the renderer draws them.
    ccFontDefinition definition = _prepareTextDefinition(true);
    // Once a texture has been handed out (getTexture, displayFrame or an unbatchable draw), the
    // atlas is no longer tried.
    if (!m_bOwnTexture)
    {
        // The result is 1 when the glyphs were placed, 0 when the atlas cannot be used and a
        // texture is rendered instead, and -1 when layout failed.
        int placed = placeInAtlas(definition);
        if (placed > 0)
        {
            return true;
        }
        if (placed < 0)
        {
            CCLOG("cocos2d: CCLabelTTF: cannot render the text \"%s\"", m_string.c_str());
            this->setTexture(NULL);
            this->setTextureRect(CCRectZero);
            return false;
        }
    }
    return renderTexture(definition);
}

// Collects the quads of a text's glyphs from the atlas, adding the glyphs it lacks.
class CCLabelTTF::AtlasSink : public CCTextGlyphSink
{
public:
    AtlasSink(CCGlyphAtlas* atlas, const ccFontDefinition& definition, std::vector<AtlasQuad>& quads)
        : m_pAtlas(atlas), m_nSize(definition.m_fontSize), m_tFill(definition.m_fontFillColor),
          m_quads(quads), m_nWidth(0), m_nHeight(0), m_bComplete(true), m_pCurrent(NULL)
    {
        // Cleared at construction, so the label's quads only ever describe the current text.
        m_quads.clear();
    }

    void begin(int width, int height) override
    {
        m_nWidth = width;
        m_nHeight = height;
    }

    bool wantsBitmap(const void* font, unsigned int glyph) override
    {
        // Returns true, asking for the bitmap, only when the atlas lacks this glyph at this size
        // and fill colour. The glyph found is kept for place.
        m_pCurrent = m_pAtlas->find(font, glyph, m_nSize, m_tFill);
        return m_pCurrent == NULL;
    }

    void bitmap(const void* font, unsigned int glyph, const CCTextGlyphBitmap& bitmap) override
    {
        // After one add fails, later glyphs are not added and m_bComplete stays false. The caller
        // then renders a texture, so a half-placed text is never drawn.
        m_pCurrent = m_bComplete ? m_pAtlas->add(font, glyph, m_nSize, m_tFill, bitmap) : NULL;
        m_bComplete = m_pCurrent != NULL;
    }

    void place(const void* font, unsigned int glyph, int originX, int baseline) override
    {
        // place uses the glyph that the last wantsBitmap or bitmap call found or added, so it
        // relies on coming after them for the same glyph; a glyph whose add failed is skipped.
        CC_UNUSED_PARAM(font);
        CC_UNUSED_PARAM(glyph);
        const CCAtlasGlyph* g = m_pCurrent;
        if (!g || !g->page)
        {
            return;
        }
        // One texel wider on every side than the glyph (the padding is transparent): with the
        // label between pixels, filtering reaches that far into the glyph's surroundings. Cut to
        // the image, as the image cuts its glyphs.
        AtlasQuad q;
        q.page = g->page;
        q.epoch = g->page->epoch;
        // Example: originX 10, left 2, baseline 20, top 15, width 8, rows 12 and atlas position
        // (100, 50) give x0 11, y0 4, x1 21, y1 18, u0 99 and v0 49.
        q.x0 = (float)(originX + g->left - 1);
        q.y0 = (float)(baseline - g->top - 1);
        q.x1 = q.x0 + g->width + 2;
        q.y1 = q.y0 + g->rows + 2;
        q.u0 = (float)(g->x - 1);
        q.v0 = (float)(g->y - 1);
        // A quad that starts left of the image moves its texture start by the same amount: x0 -1
        // becomes 0 and u0 grows by 1, so image pixels and texels stay matched.
        if (q.x0 < 0)
        {
            q.u0 -= q.x0;
            q.x0 = 0;
        }
        if (q.y0 < 0)
        {
            q.v0 -= q.y0;
            q.y0 = 0;
        }
        // The quad is cut at the right and bottom edges, and u1 and v1 follow from the cut size,
        // which keeps one texel per pixel.
        q.x1 = std::min(q.x1, (float)m_nWidth);
        q.y1 = std::min(q.y1, (float)m_nHeight);
        // A glyph lying wholly outside the image gets no quad.
        if (q.x1 <= q.x0 || q.y1 <= q.y0)
        {
            return;
        }
        q.u1 = q.u0 + (q.x1 - q.x0);
        q.v1 = q.v0 + (q.y1 - q.y0);
        m_quads.push_back(q);
    }

    int width() const { return m_nWidth; }
    int height() const { return m_nHeight; }
    bool complete() const { return m_bComplete; }

private:
    CCGlyphAtlas* m_pAtlas;
    int m_nSize;
    ccColor3B m_tFill;
    std::vector<AtlasQuad>& m_quads;
    int m_nWidth;
    int m_nHeight;
    bool m_bComplete;
    const CCAtlasGlyph* m_pCurrent;
};

int CCLabelTTF::placeInAtlas(ccFontDefinition& definition)
{
    // Stroke and shadow are composed over the whole image, not glyph by glyph.
    if (definition.m_shadow.m_shadowEnabled ||
        (definition.m_stroke.m_strokeEnabled && definition.m_stroke.m_strokeSize > 0))
    {
        // Returning 0 sends updateTexture on to renderTexture.
        return 0;
    }
    CCGlyphAtlas* atlas = CCGlyphAtlas::sharedGlyphAtlas();
    AtlasSink sink(atlas, definition, m_atlasQuads);
    // The dimensions are truncated to whole pixels for the layout.
    if (!ccTextLayoutGlyphs(m_string.c_str(), (int)definition.m_dimensions.width,
                            (int)definition.m_dimensions.height,
                            ccImageTextAlign(definition.m_alignment, definition.m_vertAlignment),
                            definition.m_fontName.c_str(), definition.m_fontSize, sink))
    {
        m_atlasQuads.clear();
        return -1;
    }
    // When the atlas could not hold every glyph, the gathered quads are dropped and a texture is
    // rendered instead.
    if (!sink.complete())
    {
        m_atlasQuads.clear();
        return 0;
    }
    m_nImageWidth = sink.width();
    m_nImageHeight = sink.height();
    // The generation is recorded so that draw can tell when the atlas has since dropped glyphs.
    m_uAtlasGeneration = atlas->generation();

    CC_SAFE_RELEASE_NULL(m_pSpareTexture);
    if (m_pobTexture)
    {
        // This calls CCSprite's setTexture, not this class's, because the override would leave
        // atlas mode and clear the quads just gathered.
        CCSprite::setTexture(NULL);
    }
    if (!m_bFromAtlas)
    {
        m_bFromAtlas = true;
        // Blends as the premultiplied texture would.
        updateBlendFunc();
    }
    const float scale = contentScale();
    // The rectangle is in points: a 200 by 50 pixel image at content scale 2 gives 100 by 25.
    // canDrawFromAtlas later expects exactly this rectangle.
    this->setTextureRect(CCRectMake(0, 0, m_nImageWidth / scale, m_nImageHeight / scale));
    return 1;
}

bool CCLabelTTF::renderTexture(ccFontDefinition& definition)
{
    const unsigned int frame = CCDirector::sharedDirector()->getTotalFrames();
    // True when this frame already rendered the label, so its texture can be drawn into again.
    const bool sameFrame = m_bRendered && m_uRenderedFrame == frame;
    // Changed in one of the two frames before: the previous frame may still be drawing from the
    // current texture.
    const bool frequent = m_bRendered && !sameFrame && frame - m_uRenderedFrame <= 2;
    m_bRendered = true;
    m_uRenderedFrame = frame;

    // A texture anything else retained (a script, another sprite) keeps its pixels: the label
    // gets another one. One only this label holds is drawn into again (its storage is kept when
    // the new text has the same size) unless a frame may still draw from it.
    CCTexture2D* own = m_pobTexture && m_pobTexture->retainCount() == 1 ? m_pobTexture : NULL;
    CCTexture2D* target;
    // Trace: text rendered in frame 10 into own texture T1. It changes in frame 11 (frequent, no
    // spare), so a new T2 is drawn and T1 becomes the spare. It changes in frame 12, so T1 is
    // drawn into and T2 becomes the spare. It changes in frame 20 (not frequent), so the spare T2
    // is used and T1 is let go, leaving one texture.
    if (own && (sameFrame || (!frequent && !m_pSpareTexture)))
    {
        target = own;
    }
    else if (m_pSpareTexture)
    {
        target = m_pSpareTexture;
        m_pSpareTexture = NULL;
    }
    else
    {
        // A new texture starts with the one reference held here.
        target = new CCTexture2D();
    }

    if (!target->initWithString(m_string.c_str(), &definition))
    {
        CCLOG("cocos2d: CCLabelTTF: cannot render the text \"%s\"", m_string.c_str());
        // A spare or new target is released here, so the spare taken above does not survive a
        // failure. An own texture is dropped by setTexture(NULL) below.
        if (target != own)
        {
            target->release();
        }
        this->setTexture(NULL);
        this->setTextureRect(CCRectZero);
        return false;
    }

    if (target != own)
    {
        // The texture drawn so far becomes the spare while the text keeps changing; a label
        // that changes now and then holds one texture.
        if (own && frequent)
        {
            own->retain();
            m_pSpareTexture = own;
        }
        this->setTexture(target);
        // This gives back the reference from new or the one the spare held; the sprite keeps the
        // texture through setTexture.
        target->release();
    }

    CCRect rect = CCRectZero;
    // The rectangle covers the whole rendered texture, at its content size in points.
    rect.size = m_pobTexture->getContentSize();
    this->setTextureRect(rect);
    return true;
}

void CCLabelTTF::leaveAtlas(void)
{
    // Drawing from the texture changes nothing a script set or sees.
    ccBlendFunc blend = m_sBlendFunc;
    bool modifyRGB = m_bOpacityModifyRGB;
    CCRect rect = m_obRect;
    bool rotated = m_bRectRotated;
    CCSize size = m_obContentSize;
    m_bFromAtlas = false;
    m_atlasQuads.clear();
    ccFontDefinition definition = _prepareTextDefinition(true);
    if (renderTexture(definition))
    {
        // The rectangle is restored only on success; on failure the label is left without a
        // texture and with a zero rectangle.
        setTextureRect(rect, rotated, size);
    }
    // Blend and opacity-modify are restored over whatever renderTexture's setTexture chose, on
    // failure too.
    m_sBlendFunc = blend;
    setOpacityModifyRGB(modifyRGB);
}

CCTexture2D* CCLabelTTF::getTexture(void)
{
    if (!m_bOwnTexture)
    {
        // Nothing in this file sets m_bOwnTexture back, so every later text is rendered as a
        // texture too.
        m_bOwnTexture = true;
        if (m_bFromAtlas)
        {
            leaveAtlas();
        }
    }
    return m_pobTexture;
}

void CCLabelTTF::setTexture(CCTexture2D* texture)
{
    if (m_bFromAtlas)
    {
        m_bFromAtlas = false;
        m_atlasQuads.clear();
        // placeInAtlas left the sprite without a texture, so this is the NULL case. m_bFromAtlas
        // is already false here, so updateBlendFunc applies the sprite's rule instead of the atlas
        // blending.
        if (texture == m_pobTexture)
        {
            updateBlendFunc();
        }
    }
    CCSprite::setTexture(texture);
}

CCSpriteFrame* CCLabelTTF::displayFrame(void)
{
    // A sprite frame refers to the texture, so one is rendered first when the label was drawing
    // from the atlas.
    getTexture();
    return CCSprite::displayFrame();
}

void CCLabelTTF::updateBlendFunc(void)
{
    if (!m_bFromAtlas)
    {
        CCSprite::updateBlendFunc();
        return;
    }
    // Atlas glyphs blend with CC_BLEND_SRC/DST and opacity modifying RGB, so opacity scales the
    // colour as well.
    m_sBlendFunc.src = CC_BLEND_SRC;
    m_sBlendFunc.dst = CC_BLEND_DST;
    setOpacityModifyRGB(true);
}

bool CCLabelTTF::canDrawFromAtlas(void)
{
    // Only a shader that the quad batch accepts can draw the glyph quads.
    if (!m_pShaderProgram->isQuadBatchable())
    {
        return false;
    }
    // Around the glyphs the texture is transparent: the quads may leave those pixels out only
    // when a transparent texel leaves the framebuffer as it is.
    GLenum dst = m_sBlendFunc.dst;
    // A premultiplied transparent texel is all zero, and each of these three factors then keeps
    // the destination as it was; GL_ZERO, for one, would clear it.
    if (dst != GL_ONE && dst != GL_ONE_MINUS_SRC_ALPHA && dst != GL_ONE_MINUS_SRC_COLOR)
    {
        return false;
    }
    const float scale = contentScale();
    // The rectangle must still be the whole image set by placeInAtlas. A script that cut, rotated
    // or offset it needs the texture, which the quads cannot reproduce.
    return !m_bRectRotated && m_obRect.origin.x == 0 && m_obRect.origin.y == 0 &&
           m_obRect.size.width == m_nImageWidth / scale && m_obRect.size.height == m_nImageHeight / scale &&
           m_obOffsetPosition.x == 0 && m_obOffsetPosition.y == 0;
}

void CCLabelTTF::draw(NodeVisitor* visitor)
{
    if (!m_bFromAtlas || !m_pShaderProgram)
    {
        CCSprite::draw(visitor);
        return;
    }
    if (!canDrawFromAtlas())
    {
        // Permanent, as in getTexture: the blend or rectangle that ruled out the atlas stays, so
        // later texts render textures.
        m_bOwnTexture = true;
        leaveAtlas();
        CCSprite::draw(visitor);
        return;
    }
    CCGlyphAtlas* atlas = CCGlyphAtlas::sharedGlyphAtlas();
    // The generation changes when the atlas drops glyphs; the page epochs tell whether this
    // label's pages were among them.
    if (m_uAtlasGeneration != atlas->generation())
    {
        // Glyphs left the atlas: those of this label are placed again if they were among them.
        bool stale = false;
        for (size_t i = 0; i < m_atlasQuads.size() && !stale; i++)
        {
            stale = m_atlasQuads[i].page->epoch != m_atlasQuads[i].epoch;
        }
        // It is updated even when nothing was stale, so the scan runs once per change of
        // generation.
        m_uAtlasGeneration = atlas->generation();
        if (stale)
        {
            ccFontDefinition definition = _prepareTextDefinition(true);
            // Placing again can fail too, for example when the atlas is full, and then this frame
            // draws a texture. m_bOwnTexture stays false, so the next text tries the atlas again.
            if (placeInAtlas(definition) <= 0)
            {
                leaveAtlas();
                CCSprite::draw(visitor);
                return;
            }
        }
    }

    const float scale = contentScale();
    const float width = m_nImageWidth / scale, height = m_nImageHeight / scale;
    // Every glyph takes the colour of the sprite's top-left vertex.
    const ccColor4B color = m_sQuad.tl.colors;
    // Reused from label to label: nothing is allocated per frame.
    static std::vector<ccV3F_C4B_T2F_Quad> s_quads;
    const size_t count = m_atlasQuads.size();
    size_t i = 0;
    // Quads are drawn in runs that share a page, one batch call per run, so quads that alternate
    // between pages give one run each.
    while (i < count)
    {
        CCGlyphAtlasPage* page = m_atlasQuads[i].page;
        const GLuint texture = atlas->textureForDrawing(page);
        const float pageWidth = (float)page->width, pageHeight = (float)page->height;
        s_quads.clear();
        for (; i < count && m_atlasQuads[i].page == page; i++)
        {
            const AtlasQuad& q = m_atlasQuads[i];
            // Image rows run from the top, the label's y from the bottom; a flip mirrors the
            // positions in the label's rectangle.
            float left = q.x0 / scale, right = q.x1 / scale;
            // Example: a 50-pixel-high image at scale 2 is 25 points high, so q.y0 4 gives top 23
            // and q.y1 18 gives bottom 16.
            float top = height - q.y0 / scale, bottom = height - q.y1 / scale;
            if (m_bFlipX)
            {
                // The flip mirrors within the image's width, so left may end up right of right;
                // texture coordinates stay with their corners, which mirrors the glyph.
                left = width - left;
                right = width - right;
            }
            if (m_bFlipY)
            {
                top = height - top;
                bottom = height - bottom;
            }
            // Texel positions become 0..1 page coordinates: u0 99 on a 512-wide page is about
            // 0.193.
            const float u0 = q.u0 / pageWidth, u1 = q.u1 / pageWidth;
            const float v0 = q.v0 / pageHeight, v1 = q.v1 / pageHeight;
            ccV3F_C4B_T2F_Quad quad;
            quad.tl.vertices = vertex3(left, top, 0);
            quad.bl.vertices = vertex3(left, bottom, 0);
            quad.tr.vertices = vertex3(right, top, 0);
            quad.br.vertices = vertex3(right, bottom, 0);
            quad.tl.colors = quad.bl.colors = quad.tr.colors = quad.br.colors = color;
            quad.tl.texCoords = tex2(u0, v0);
            quad.bl.texCoords = tex2(u0, v1);
            quad.tr.texCoords = tex2(u1, v0);
            quad.br.texCoords = tex2(u1, v1);
            s_quads.push_back(quad);
        }
        // When the batch refuses the quads, they are drawn at once with the same texture and
        // blending.
        if (!ccQuadBatchAddQuads(m_pShaderProgram, texture, m_sBlendFunc, (int)m_eGLServerState,
                                 s_quads.data(), (unsigned int)s_quads.size()))
        {
            drawQuads(texture, s_quads.data(), (unsigned int)s_quads.size());
        }
    }
}

void CCLabelTTF::enableShadow(const CCSize& shadowOffset, float shadowOpacity, float shadowBlur,
                              bool updateTexture)
{
    // Each setting is compared first, and the text is rendered once, only when something changed
    // and updateTexture is true. An enabled shadow keeps the label off the atlas.
    bool valueChanged = false;
    if (!m_shadowEnabled)
    {
        m_shadowEnabled = true;
        valueChanged = true;
    }
    if (m_shadowOffset.width != shadowOffset.width || m_shadowOffset.height != shadowOffset.height)
    {
        m_shadowOffset = shadowOffset;
        valueChanged = true;
    }
    if (m_shadowOpacity != shadowOpacity)
    {
        m_shadowOpacity = shadowOpacity;
        valueChanged = true;
    }
    if (m_shadowBlur != shadowBlur)
    {
        m_shadowBlur = shadowBlur;
        valueChanged = true;
    }
    if (valueChanged && updateTexture)
    {
        this->updateTexture();
    }
}

void CCLabelTTF::disableShadow(bool updateTexture)
{
    if (m_shadowEnabled)
    {
        m_shadowEnabled = false;
        if (updateTexture)
        {
            this->updateTexture();
        }
    }
}

void CCLabelTTF::enableStroke(const ccColor3B& strokeColor, float strokeSize, bool updateTexture)
{
    // A stroke of size 0 still lets the label draw from the atlas.
    bool valueChanged = false;
    if (!m_strokeEnabled)
    {
        m_strokeEnabled = true;
        valueChanged = true;
    }
    if (m_strokeColor.r != strokeColor.r || m_strokeColor.g != strokeColor.g ||
        m_strokeColor.b != strokeColor.b)
    {
        m_strokeColor = strokeColor;
        valueChanged = true;
    }
    if (m_strokeSize != strokeSize)
    {
        m_strokeSize = strokeSize;
        valueChanged = true;
    }
    if (valueChanged && updateTexture)
    {
        this->updateTexture();
    }
}

void CCLabelTTF::disableStroke(bool updateTexture)
{
    if (m_strokeEnabled)
    {
        m_strokeEnabled = false;
        if (updateTexture)
        {
            this->updateTexture();
        }
    }
}

void CCLabelTTF::setFontFillColor(const ccColor3B& tintColor, bool updateTexture)
{
    // The fill colour is part of the atlas lookup in find and add, so a new colour may add new
    // glyphs on the next render.
    if (m_textFillColor.r != tintColor.r || m_textFillColor.g != tintColor.g ||
        m_textFillColor.b != tintColor.b)
    {
        m_textFillColor = tintColor;
        if (updateTexture)
        {
            this->updateTexture();
        }
    }
}

void CCLabelTTF::setTextDefinition(ccFontDefinition* theDefinition)
{
    if (theDefinition)
    {
        _updateWithTextDefinition(*theDefinition, true);
    }
}

ccFontDefinition* CCLabelTTF::getTextDefinition()
{
    // The definition is in points (not scaled for resolution) and allocated with new, so the
    // caller owns it and must delete it.
    return new ccFontDefinition(_prepareTextDefinition(false));
}

void CCLabelTTF::_updateWithTextDefinition(ccFontDefinition& textDefinition, bool mustUpdateTexture)
{
    m_tDimensions = CCSizeMake(textDefinition.m_dimensions.width, textDefinition.m_dimensions.height);
    m_hAlignment = textDefinition.m_alignment;
    m_vAlignment = textDefinition.m_vertAlignment;
    CC_SAFE_DELETE(m_pFontName);
    m_pFontName = new std::string(textDefinition.m_fontName);
    m_fFontSize = (float)textDefinition.m_fontSize;

    // Every change here passes false, so rendering is held back until the single updateTexture at
    // the end.
    if (textDefinition.m_shadow.m_shadowEnabled)
    {
        enableShadow(textDefinition.m_shadow.m_shadowOffset, textDefinition.m_shadow.m_shadowOpacity,
                     textDefinition.m_shadow.m_shadowBlur, false);
    }
    else
    {
        // Assigned directly, which avoids the render in disableShadow; the stroke below is handled
        // the same way.
        m_shadowEnabled = false;
    }
    if (textDefinition.m_stroke.m_strokeEnabled)
    {
        enableStroke(textDefinition.m_stroke.m_strokeColor, textDefinition.m_stroke.m_strokeSize, false);
    }
    else
    {
        m_strokeEnabled = false;
    }
    setFontFillColor(textDefinition.m_fontFillColor, false);

    if (mustUpdateTexture)
    {
        updateTexture();
    }
}

ccFontDefinition CCLabelTTF::_prepareTextDefinition(bool adjustForResolution)
{
    ccFontDefinition texDef;
    float scale = adjustForResolution ? CC_CONTENT_SCALE_FACTOR() : 1.0f;

    // The font size is truncated: 13 points at scale 1.5 is 19.5, rendered as 19 pixels.
    texDef.m_fontSize = (int)(m_fFontSize * scale);
    texDef.m_dimensions = CCSizeMake(m_tDimensions.width * scale, m_tDimensions.height * scale);
    texDef.m_fontName = m_pFontName ? *m_pFontName : std::string();
    texDef.m_alignment = m_hAlignment;
    texDef.m_vertAlignment = m_vAlignment;

    texDef.m_stroke.m_strokeEnabled = m_strokeEnabled;
    if (m_strokeEnabled)
    {
        texDef.m_stroke.m_strokeColor = m_strokeColor;
        texDef.m_stroke.m_strokeSize = m_strokeSize * scale;
    }

    texDef.m_shadow.m_shadowEnabled = m_shadowEnabled;
    if (m_shadowEnabled)
    {
        // Only the shadow offset is scaled; blur and opacity pass through unchanged.
        texDef.m_shadow.m_shadowBlur = m_shadowBlur;
        texDef.m_shadow.m_shadowOpacity = m_shadowOpacity;
        texDef.m_shadow.m_shadowOffset =
            CCSizeMake(m_shadowOffset.width * scale, m_shadowOffset.height * scale);
    }

    texDef.m_fontFillColor = m_textFillColor;
    return texDef;
}

NS_CC_END
