/*
 * Renders laid-out HTML cells into texture atlases owned by the caller and measures text and
 * images for layout. Each image, rectangle or text drawing opens a new HtmlAtlas run that holds
 * one CCTextureAtlas plus the untinted colour of each quad, appended to the shared HtmlAtlasList.
 * htmlRetintAtlases later recomputes quad colours from those stored colours, so a new tint never
 * compounds an old one. Layout coordinates run downward from the owner node's top in points;
 * fillQuad flips them into the node's upward space, applies m_offset and m_z, and tints by
 * m_color. The renderer also records script handler ids named by markup and releases them when it
 * is destroyed.
 */
#include "HtmlWindowRenderer.h"

#include "CCDirector.h"
#include "CCImage.h"
#include "StringUtil.h"
#include "base_nodes/CCNode.h"
#include "label_nodes/CCLabelBMFont.h"
#include "script_support/CCScriptSupport.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"
#include "tolua_fix.h"

#include <algorithm>
#include <cmath>

NS_CC_BEGIN

namespace
{

float contentScale()
{
    // A zero or negative factor is treated as 1, so later divisions by the scale stay defined.
    float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    return scale > 0 ? scale : 1.0f;
}

GLubyte scaleByte(int a, int b)
{
    // Multiplies two 0-255 channels as fractions of 255 and truncates: 128 with 255 gives 128, and
    // 128 with 128 gives 64.
    return static_cast<GLubyte>(a * b / 255);
}

} // namespace

ccColor4B htmlTintColor(const ccColor4B& own, const ccColor4B& tint, bool premultiplied)
{
    // Each channel is own times tint; for premultiplied textures the colour channels are scaled
    // once more by the resulting alpha. Example: own (255,255,255,255) with tint (255,0,0,128),
    // premultiplied, gives (128,0,0,128).
    GLubyte alpha = scaleByte(own.a, tint.a);
    ccColor4B c = ccc4(scaleByte(own.r, tint.r), scaleByte(own.g, tint.g), scaleByte(own.b, tint.b), alpha);
    if (premultiplied)
    {
        c.r = scaleByte(c.r, alpha);
        c.g = scaleByte(c.g, alpha);
        c.b = scaleByte(c.b, alpha);
    }
    return c;
}

void htmlRetintAtlases(HtmlAtlasList& atlases, const ccColor4B& tint)
{
    for (HtmlAtlas& run : atlases)
    {
        ccV3F_C4B_T2F_Quad* quads = run.atlas->getQuads();
        // Only quads that have a stored colour are touched; taking the smaller count covers a run
        // whose quad and colour counts differ.
        unsigned int count = std::min<unsigned int>(run.atlas->getTotalQuads(), run.colors.size());
        for (unsigned int i = 0; i < count; ++i)
        {
            ccColor4B c = htmlTintColor(run.colors[i], tint, run.premultiplied);
            // All four corners share one colour, as fillQuad builds them.
            quads[i].tl.colors = quads[i].tr.colors = quads[i].bl.colors = quads[i].br.colors = c;
        }
        // Marks the atlas dirty so the changed colours are uploaded on its next draw.
        run.atlas->setDirty(true);
    }
}

HtmlWindowRenderer::HtmlWindowRenderer(CCNode* owner, HtmlAtlasList* atlases)
    : m_z(0), m_color(ccc4(255, 255, 255, 255)), m_offset(CCPointZero), m_pOwner(owner), m_underline(true),
      m_linkColor(ccc4(255, 214, 89, 255)), m_pAtlases(atlases), m_pWhite(NULL)
{
}

HtmlWindowRenderer::~HtmlWindowRenderer()
{
    // Only ids that markup may name were recorded; each goes once, whoever else named it too.
    CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    // A handler listed twice is released on its first pass; the second entry is removed again only
    // if toluafix_is_markup_function still reports it after it was forgotten.
    for (int handler : m_luaFunctions)
    {
        if (toluafix_is_markup_function(handler))
        {
            toluafix_forget_markup_function(handler);
            if (engine)
            {
                engine->removeScriptHandler(handler);
            }
        }
    }
    // The cached texture was created with new, so this drops the renderer's reference to it.
    CC_SAFE_RELEASE(m_pWhite);
}

void HtmlWindowRenderer::addLuaFunction(int handler)
{
    // Ids are kept as given, duplicates included; the destructor filters them.
    m_luaFunctions.push_back(handler);
}

bool HtmlWindowRenderer::isBitmapFont(const std::string& name)
{
    size_t dot = name.rfind('.');
    // A case-sensitive suffix test: "a.fnt" is a bitmap font, while "a.FNT" and "fnt" are not.
    return dot != std::string::npos && name.compare(dot, std::string::npos, ".fnt") == 0;
}

void HtmlWindowRenderer::getImageSize(const std::string& name, int& width, int& height)
{
    width = height = 0;
    if (name.empty())
    {
        return;
    }
    // Sprite frames are checked first and give their untrimmed size. Otherwise the name is loaded
    // as an image file, which adds it to the texture cache. On any failure the size stays 0x0.
    if (CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name.c_str()))
    {
        width = static_cast<int>(frame->getOriginalSize().width);
        height = static_cast<int>(frame->getOriginalSize().height);
        return;
    }
    if (CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(name.c_str()))
    {
        width = static_cast<int>(texture->getContentSize().width);
        height = static_cast<int>(texture->getContentSize().height);
    }
}

void HtmlWindowRenderer::getTextExtent(const ccFontDefinition& font, const HtmlString& text, int& width,
                                       int& height)
{
    width = height = 0;
    // Bitmap fonts are measured by CCLabelBMFont and skip the content-scale conversion below.
    if (isBitmapFont(font.m_fontName))
    {
        CCSize size = CCLabelBMFont::calcFontSize(text.c_str(), font.m_fontName.c_str());
        width = static_cast<int>(size.width);
        height = static_cast<int>(size.height);
        return;
    }
    CCAssert(font.m_vertAlignment == kCCVerticalTextAlignmentTop ||
                 font.m_vertAlignment == kCCVerticalTextAlignmentCenter ||
                 font.m_vertAlignment == kCCVerticalTextAlignmentBottom,
             "Not supported alignment format!");
    // Measured in pixels at the size drawing renders, answered in points: measurement and drawing
    // agree at every content scale.
    const float scale = contentScale();
    int pixelsWide = 0;
    int pixelsHigh = 0;
    std::string utf8 = utf16ToUtf8(text);
    // Example: at scale 2, size 20 is measured at 40, and a 120x48 pixel result is reported as
    // 60x24. A failed measurement leaves 0x0.
    if (CCImage::calculateStringWidth(utf8.c_str(), pixelsWide, pixelsHigh, CCImage::kAlignTopLeft,
                                      font.m_fontName.c_str(), static_cast<int>(font.m_fontSize * scale)))
    {
        width = static_cast<int>(pixelsWide / scale);
        height = static_cast<int>(pixelsHigh / scale);
    }
}

void HtmlWindowRenderer::fillQuad(ccV3F_C4B_T2F_Quad& quad, float x, float y, float w, float h,
                                  const ccColor4B& own, bool premultiplied, const ccTex2F corners[4])
{
    // Without an owner, H is 0 and y simply flips sign.
    const float H = m_pOwner ? m_pOwner->getContentSize().height : 0;
    const float minX = x + m_offset.x;
    // Layout y grows downward from the top while GL y grows upward: with H 100, y 10 and h 20, the
    // quad spans 70 to 90.
    const float minY = H - y - h + m_offset.y;
    const float maxX = minX + w;
    const float maxY = minY + h;
    quad.bl.vertices = vertex3(minX, minY, m_z);
    quad.br.vertices = vertex3(maxX, minY, m_z);
    quad.tl.vertices = vertex3(minX, maxY, m_z);
    quad.tr.vertices = vertex3(maxX, maxY, m_z);
    ccColor4B c = htmlTintColor(own, m_color, premultiplied);
    quad.bl.colors = quad.br.colors = quad.tl.colors = quad.tr.colors = c;
    // The corners are ordered top-left, top-right, bottom-left, bottom-right.
    quad.tl.texCoords = corners[0];
    quad.tr.texCoords = corners[1];
    quad.bl.texCoords = corners[2];
    quad.br.texCoords = corners[3];
}

HtmlAtlas* HtmlWindowRenderer::newAtlas(CCTexture2D* texture, unsigned int capacity)
{
    CCTextureAtlas* atlas = new CCTextureAtlas();
    // The atlas starts with the one reference from new and, on success, lives in the run;
    // initWithTexture retains the texture.
    if (!atlas->initWithTexture(texture, capacity))
    {
        atlas->release();
        return NULL;
    }
    HtmlAtlas run;
    run.atlas = atlas;
    run.premultiplied = texture->hasPremultipliedAlpha();
    m_pAtlases->push_back(run);
    return &m_pAtlases->back();
}

void HtmlWindowRenderer::addQuad(HtmlAtlas* run, float x, float y, float w, float h, const ccColor4B& own,
                                 const ccTex2F corners[4])
{
    ccV3F_C4B_T2F_Quad quad;
    fillQuad(quad, x, y, w, h, own, run->premultiplied, corners);
    // Appending at index getTotalQuads keeps quads in draw order, so index i matches colors[i]
    // when retinting.
    run->atlas->updateQuad(&quad, run->atlas->getTotalQuads());
    // The untinted colour is kept so that htmlRetintAtlases can apply a later tint from scratch.
    run->colors.push_back(own);
}

void HtmlWindowRenderer::drawImage(const std::string& name, int x, int y, int width, int height, float, float,
                                   float, float)
{
    // Without an atlas list there is nowhere to put quads, so nothing is drawn.
    if (name.empty() || !m_pAtlases)
    {
        return;
    }
    const ccColor4B white = ccc4(255, 255, 255, 255);
    if (CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name.c_str()))
    {
        // A frame whose sheet is gone is skipped, not asserted on.
        const std::string& file = frame->getTextureFilename();
        // A frame with no file name uses its texture as is; for a frame with a file name, that
        // file must load, otherwise texture stays null and a message is logged.
        CCTexture2D* texture = file.empty() || CCTextureCache::sharedTextureCache()->addImage(file.c_str())
                                   ? frame->getTexture()
                                   : NULL;
        if (!texture)
        {
            CCLog("HtmlWindowRenderer: the texture of sprite frame '%s' is missing", name.c_str());
            return;
        }
        const CCRect& r = frame->getRectInPixels();
        const float W = static_cast<float>(texture->getPixelsWide());
        const float H = static_cast<float>(texture->getPixelsHigh());
        const bool rotated = frame->isRotated();
        const float left = r.origin.x / W;
        const float top = r.origin.y / H;
        // A rotated frame is stored turned in the sheet, so its pixel rectangle has width and
        // height swapped; the corner order below turns it back.
        const float right = (r.origin.x + (rotated ? r.size.height : r.size.width)) / W;
        const float bottom = (r.origin.y + (rotated ? r.size.width : r.size.height)) / H;
        ccTex2F corners[4];
        if (rotated)
        {
            corners[0] = tex2(right, top);
            corners[1] = tex2(right, bottom);
            corners[2] = tex2(left, top);
            corners[3] = tex2(left, bottom);
        }
        else
        {
            corners[0] = tex2(left, top);
            corners[1] = tex2(right, top);
            corners[2] = tex2(left, bottom);
            corners[3] = tex2(right, bottom);
        }
        // The trimmed picture at its own size and place inside the untrimmed one, scaled with the
        // cell: never stretched over the trimmed margin.
        const CCSize& original = frame->getOriginalSize();
        const CCRect& rect = frame->getRect();
        const CCPoint& offset = frame->getOffset();
        // Example: original 100x100, trimmed rect 60x80, offset (5,-3) and a 200x200 cell give sx
        // = sy = 2, ox = (20+5)*2 = 50, oy = (10+3)*2 = 26, and a drawn size of 120x160.
        const float sx = original.width > 0 ? width / original.width : 1.0f;
        const float sy = original.height > 0 ? height / original.height : 1.0f;
        const float ox = ((original.width - rect.size.width) / 2 + offset.x) * sx;
        const float oy = ((original.height - rect.size.height) / 2 - offset.y) * sy;
        if (HtmlAtlas* run = newAtlas(texture, 1))
        {
            addQuad(run, x + ox, y + oy, rect.size.width * sx, rect.size.height * sy, white, corners);
        }
        return;
    }
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(name.c_str());
    if (!texture)
    {
        return;
    }
    // Whole-image texture coordinates run up to getMaxS and getMaxT, which may be below 1 when the
    // texture is padded.
    const ccTex2F corners[4] = {tex2(0, 0), tex2(texture->getMaxS(), 0), tex2(0, texture->getMaxT()),
                                tex2(texture->getMaxS(), texture->getMaxT())};
    if (HtmlAtlas* run = newAtlas(texture, 1))
    {
        addQuad(run, x, y, width, height, white, corners);
    }
}

CCTexture2D* HtmlWindowRenderer::whiteTexture()
{
    if (!m_pWhite)
    {
        // Pixel data for the 2x2 RGBA texture built below; it is created once per renderer and
        // kept in m_pWhite until the destructor.
        static const unsigned char s_pixels[4 * 4] = {255, 255, 255, 255, 255, 255, 255, 255,
                                                      255, 255, 255, 255, 255, 255, 255, 255};
        m_pWhite = new CCTexture2D();
        if (!m_pWhite->initWithData(s_pixels, kCCTexture2DPixelFormat_RGBA8888, 2, 2, CCSize(2, 2)))
        {
            m_pWhite->release();
            m_pWhite = NULL;
        }
    }
    return m_pWhite;
}

void HtmlWindowRenderer::fillRect(int x, int y, int width, int height, const ccColor4B& color)
{
    CCTexture2D* white = m_pAtlases ? whiteTexture() : NULL;
    // An empty or negative rectangle draws nothing.
    if (!white || width <= 0 || height <= 0)
    {
        return;
    }
    // The middle of the white texture: no filtering against its edge.
    const ccTex2F corners[4] = {tex2(0.25f, 0.25f), tex2(0.75f, 0.25f), tex2(0.25f, 0.75f),
                                tex2(0.75f, 0.75f)};
    if (HtmlAtlas* run = newAtlas(white, 1))
    {
        addQuad(run, x, y, width, height, color, corners);
    }
}

void HtmlWindowRenderer::drawLine(int x1, int y1, int x2, int y2, const ccColor4B& color)
{
    // Borders and underlines are horizontal or vertical: a rectangle one unit thick.
    int x = std::min(x1, x2);
    int y = std::min(y1, y2);
    int w = std::max(1, std::abs(x2 - x1));
    // Example: (5,10)-(5,20) gives a 1x11 rectangle at (5,10), and (0,5)-(8,5) gives an 8x1
    // rectangle at (0,5).
    int h = std::max(1, std::abs(y2 - y1) + (x1 == x2 ? 1 : 0));
    if (y1 == y2)
    {
        h = 1;
    }
    fillRect(x, y, w, h, color);
}

void HtmlWindowRenderer::drawText(const HtmlString& text, int x, int y, int width, int height,
                                  const ccColor4B& color, const ccFontDefinition& font)
{
    if (!m_pAtlases || text.empty())
    {
        return;
    }
    // Bitmap fonts are drawn glyph by glyph from their atlas; width and height are not used for
    // them.
    if (isBitmapFont(font.m_fontName))
    {
        drawBMFontText(text, x, y, color, font);
        return;
    }
    const float scale = contentScale();
    ccFontDefinition def = font;
    // The text texture is rendered at pixel size and then drawn into the point-sized cell
    // rectangle: at scale 2, a 20-point font renders at 40.
    def.m_fontSize = static_cast<int>(font.m_fontSize * scale);
    def.m_dimensions = CCSize(font.m_dimensions.width * scale, font.m_dimensions.height * scale);
    if (def.m_stroke.m_strokeEnabled)
    {
        def.m_stroke.m_strokeSize *= scale;
    }
    if (def.m_shadow.m_shadowEnabled)
    {
        def.m_shadow.m_shadowOffset =
            CCSize(def.m_shadow.m_shadowOffset.width * scale, def.m_shadow.m_shadowOffset.height * scale);
    }
    // Without a stroke the texture is white and the vertices carry the colour; with one the fill
    // has the colour (the outline keeps its own) and the vertices only the alpha.
    ccColor4B own = color;
    if (def.m_stroke.m_strokeEnabled)
    {
        def.m_fontFillColor = ccc3(color.r, color.g, color.b);
        own = ccc4(255, 255, 255, color.a);
    }
    else
    {
        def.m_fontFillColor = ccWHITE;
    }
    std::string utf8 = utf16ToUtf8(text);
    CCTexture2D* texture = new CCTexture2D();
    // Each call renders a fresh texture from the UTF-8 string; if that fails, nothing is drawn.
    if (!texture->initWithString(utf8.c_str(), &def))
    {
        texture->release();
        return;
    }
    const ccTex2F corners[4] = {tex2(0, 0), tex2(texture->getMaxS(), 0), tex2(0, texture->getMaxT()),
                                tex2(texture->getMaxS(), texture->getMaxT())};
    HtmlAtlas* run = newAtlas(texture, 1);
    // The atlas holds the only reference.
    texture->release();
    if (run)
    {
        // The texture is stretched to the cell's width and height.
        addQuad(run, x, y, width, height, own, corners);
    }
}

void HtmlWindowRenderer::drawBMFontText(const HtmlString& text, int x, int y, const ccColor4B& color,
                                        const ccFontDefinition& font)
{
    CCBMFontConfiguration* config = FNTConfigLoadFile(font.m_fontName.c_str());
    if (!config)
    {
        return;
    }
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(config->getAtlasName());
    if (!texture)
    {
        return;
    }
    // Capacity is one quad per UTF-16 unit; newlines and skipped characters leave part of it
    // unused.
    HtmlAtlas* run = newAtlas(texture, static_cast<unsigned int>(text.size()));
    if (!run)
    {
        return;
    }
    // The font's numbers are pixels; the layout is in points.
    const float scale = contentScale();
    const float W = static_cast<float>(texture->getPixelsWide());
    const float H = static_cast<float>(texture->getPixelsHigh());
    int nextX = 0;
    int line = 0;
    unsigned short previous = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        unsigned short c = text[i];
        if (c == '\n')
        {
            nextX = 0;
            ++line;
            // Kerning does not carry across a line break.
            previous = 0;
            continue;
        }
        std::set<unsigned int>* characters = config->getCharacterSet();
        if (!characters || characters->find(c) == characters->end())
        {
            CCLog("%s : %s", "drawBMFontText",
                  CCString::createWithFormat(
                      "cocos2d::CCLabelBMFont: Attempted to use character not defined in this bitmap: %d", c)
                      ->getCString());
            continue;
        }
        // Kerning applies only between two drawn glyphs on the same line.
        int kerning = previous ? config->kerningAmountForPair(previous, c) : 0;
        const ccBMFontDef* def = config->fontDefForCharacter(c);
        if (!def)
        {
            CCLog(
                "%s : %s", "drawBMFontText",
                CCString::createWithFormat("cocos2d::CCLabelBMFont: characer not found %d", c)->getCString());
            continue;
        }
        const CCRect& r = def->rect;
        // Glyphs hang from their line's top by their y offset: lines run downward in layout space.
        const float gx = x + (nextX + def->xOffset + kerning) / scale;
        const float gy = y + (line * config->m_nCommonHeight + def->yOffset) / scale;
        const ccTex2F corners[4] = {tex2(r.origin.x / W, r.origin.y / H),
                                    tex2((r.origin.x + r.size.width) / W, r.origin.y / H),
                                    tex2(r.origin.x / W, (r.origin.y + r.size.height) / H),
                                    tex2((r.origin.x + r.size.width) / W, (r.origin.y + r.size.height) / H)};
        addQuad(run, gx, gy, r.size.width / scale, r.size.height / scale, color, corners);
        // The pen advances in font pixels; the division by the scale happens only when a glyph is
        // placed.
        nextX += def->xAdvance + kerning;
        previous = c;
    }
}

NS_CC_END
