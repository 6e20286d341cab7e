#ifndef __CCLABELTTF_H__
#define __CCLABELTTF_H__

#include "CCProtocols.h"
#include "ccTypes.h"
#include "sprite_nodes/CCSprite.h"
#include <string>
#include <vector>

NS_CC_BEGIN

struct CCGlyphAtlasPage;

/**
 * A sprite showing text rendered with a TrueType font. Sizes are in points; the text is laid out
 * at points times the content scale factor, so the content size is the text's size in points, or
 * the dimensions when they are set. An empty text has no texture and a content size of zero. The
 * font is a .ttf/.otf file or a font name (see CCImage::initWithString); the text is UTF-8.
 *
 * Plain text (no stroke, no shadow) draws its glyphs as quads from the shared glyph atlas, so
 * that consecutive labels draw together. The label's own texture (not cached) is rendered only
 * when something asks for it (getTexture, displayFrame) or draws in a way the glyph quads cannot
 * (a program of its own, a blend function that changes what transparent texels cover, a partial
 * texture rectangle); from then on every change of text, font, size, dimensions, alignment or
 * style renders that texture again, and the label draws from it. Stroked or shadowed text always
 * has its own texture. Where two glyphs' pixels overlap, the quads blend both where the texture
 * holds the larger coverage.
 */
class CC_DLL CCLabelTTF : public CCSprite, public CCLabelProtocol
{
public:
    CCLabelTTF();
    virtual ~CCLabelTTF();
    const char* description();

    static CCLabelTTF* create(const char* string, const char* fontName, float fontSize);
    static CCLabelTTF* create(const char* string, const char* fontName, float fontSize,
                              const CCSize& dimensions, CCTextAlignment hAlignment);
    static CCLabelTTF* create(const char* string, const char* fontName, float fontSize,
                              const CCSize& dimensions, CCTextAlignment hAlignment,
                              CCVerticalTextAlignment vAlignment);
    static CCLabelTTF* createWithFontDefinition(const char* string, ccFontDefinition& textDefinition);
    // An empty label in Helvetica at 12 points.
    static CCLabelTTF* create();

    bool initWithString(const char* string, const char* fontName, float fontSize);
    bool initWithString(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                        CCTextAlignment hAlignment);
    bool initWithString(const char* string, const char* fontName, float fontSize, const CCSize& dimensions,
                        CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment);
    bool initWithStringAndTextDefinition(const char* string, ccFontDefinition& textDefinition);
    virtual bool init();

    // All settings at once, as a definition (sizes in points).
    void setTextDefinition(ccFontDefinition* theDefinition);
    // A new copy of the current settings (sizes in points); the caller deletes it.
    ccFontDefinition* getTextDefinition();

    // A shadow of the text, offset in points (y up), at an opacity of 0..1. The blur is kept but
    // not drawn.
    void enableShadow(const CCSize& shadowOffset, float shadowOpacity, float shadowBlur,
                      bool mustUpdateTexture = true);
    void disableShadow(bool mustUpdateTexture = true);
    // An outline of the given colour and width (points) around every glyph.
    void enableStroke(const ccColor3B& strokeColor, float strokeSize, bool mustUpdateTexture = true);
    void disableStroke(bool mustUpdateTexture = true);
    // The colour the glyphs are rendered in (the node's colour still tints the whole label).
    void setFontFillColor(const ccColor3B& tintColor, bool mustUpdateTexture = true);

    // CCLabelProtocol: a change renders the texture again.
    virtual void setString(const char* label);
    virtual const char* getString(void);

    CCTextAlignment getHorizontalAlignment();
    void setHorizontalAlignment(CCTextAlignment alignment);
    CCVerticalTextAlignment getVerticalAlignment();
    void setVerticalAlignment(CCVerticalTextAlignment verticalAlignment);
    // The fixed size of the label in points; (0, 0) fits the text. A width wraps the text.
    CCSize getDimensions();
    void setDimensions(const CCSize& dim);
    float getFontSize();
    void setFontSize(float fontSize);
    const char* getFontName();
    void setFontName(const char* fontName);

    // The label's own texture, rendered now if the label drew from the glyph atlas so far.
    virtual CCTexture2D* getTexture(void);
    // A texture set from outside is drawn until the text is rendered again.
    virtual void setTexture(CCTexture2D* texture);
    virtual CCSpriteFrame* displayFrame(void);
    virtual void draw(NodeVisitor* visitor = NULL);

private:
    bool updateTexture();
    // Today's texture of the text (definition adjusted for the content scale factor).
    bool renderTexture(ccFontDefinition& definition);
    // Lays the text out into the glyph atlas: 1 placed, 0 the atlas has no room (the texture
    // serves), -1 the text cannot be laid out at all.
    int placeInAtlas(ccFontDefinition& definition);
    // Stops drawing from the atlas and renders the texture, keeping the blend function.
    void leaveAtlas(void);
    // Whether the glyph quads draw what the texture would with the current program, blend
    // function and texture rectangle.
    bool canDrawFromAtlas(void);

protected:
    virtual void updateBlendFunc(void);

protected:
    void _updateWithTextDefinition(ccFontDefinition& textDefinition, bool mustUpdateTexture = true);
    // The settings as a definition; adjusted for the content scale factor for rendering.
    ccFontDefinition _prepareTextDefinition(bool adjustForResolution = false);

    CCSize m_tDimensions;
    CCTextAlignment m_hAlignment;
    CCVerticalTextAlignment m_vAlignment;
    std::string* m_pFontName;
    float m_fFontSize;
    std::string m_string;

    bool m_shadowEnabled;
    CCSize m_shadowOffset;
    float m_shadowOpacity;
    float m_shadowBlur;

    bool m_strokeEnabled;
    ccColor3B m_strokeColor;
    float m_strokeSize;

    ccColor3B m_textFillColor;

private:
    std::string m_strDescription;
    // A label whose text changes frame after frame renders into two textures in turn: the one
    // the previous frame draws from may still be in use by the GL driver, and writing into it
    // would wait until that frame is rendered. This is the other one, or NULL.
    CCTexture2D* m_pSpareTexture;
    bool m_bRendered;
    unsigned int m_uRenderedFrame;

    // One glyph's quad: its rectangle in the text image (pixels, rows from the top), clipped to
    // the image, and the same rectangle in its atlas page (texels).
    struct AtlasQuad
    {
        CCGlyphAtlasPage* page;
        unsigned int epoch;
        float x0, y0, x1, y1;
        float u0, v0, u1, v1;
    };
    class AtlasSink;
    // Set once the texture was asked for: the label then draws from its texture for good.
    bool m_bOwnTexture;
    // The glyph quads are what the label draws (no texture).
    bool m_bFromAtlas;
    std::vector<AtlasQuad> m_atlasQuads;
    unsigned int m_uAtlasGeneration;
    int m_nImageWidth;
    int m_nImageHeight;
};

NS_CC_END

#endif
