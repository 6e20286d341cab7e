#ifndef __CCLABELTTF_H__
#define __CCLABELTTF_H__

#include "CCProtocols.h"
#include "ccTypes.h"
#include "sprite_nodes/CCSprite.h"
#include <string>

NS_CC_BEGIN

/**
 * A sprite showing text rendered with a TrueType font into its own texture (not cached). Every
 * change of text, font, size, dimensions, alignment or style renders the texture again. Sizes
 * are in points; the texture is rendered at points times the content scale factor, so the
 * content size is the text's size in points, or the dimensions when they are set. An empty text
 * has no texture and a content size of zero. The font is a .ttf/.otf file or a font name (see
 * CCImage::initWithString); the text is UTF-8.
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

private:
    bool updateTexture();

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
};

NS_CC_END

#endif
