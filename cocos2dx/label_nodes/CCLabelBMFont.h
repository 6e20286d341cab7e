#ifndef __CCBITMAP_FONT_ATLAS_H__
#define __CCBITMAP_FONT_ATLAS_H__

#include "sprite_nodes/CCSpriteBatchNode.h"
#include "CCProtocols.h"
#include "cocoa/CCObject.h"
#include "ccTypes.h"

#include <map>
#include <set>
#include <string>

NS_CC_BEGIN

enum
{
    kCCLabelAutomaticWidth = -1,
};

// One glyph of a bitmap font: its rectangle in the page image and its placement, in pixels.
typedef struct _BMFontDef
{
    unsigned int charID;
    CCRect rect;
    // From the pen position to the glyph's top-left corner.
    short xOffset;
    short yOffset;
    // How far the pen moves after the glyph.
    short xAdvance;
} ccBMFontDef;

typedef struct _BMFontPadding
{
    int left;
    int top;
    int right;
    int bottom;
} ccBMFontPadding;

/**
 * A bitmap-font description read from a text .fnt file (the format of the common bitmap-font
 * generators): the "info" line's padding, the "common" line's line height, the image of page 0
 * (named relative to the .fnt file), the "char" lines' glyphs and the "kerning" lines' pairs.
 * Only one page is used. Configurations are shared through a cache (FNTConfigLoadFile).
 */
class CC_DLL CCBMFontConfiguration : public CCObject
{
public:
    CCBMFontConfiguration();
    virtual ~CCBMFontConfiguration();

    const char* description();

    // NULL (with a log line) when the file cannot be read or is not a usable description.
    static CCBMFontConfiguration* create(const char* FNTfile);
    bool initWithFNTfile(const char* FNTfile);

    inline const char* getAtlasName() { return m_sAtlasName.c_str(); }
    inline void setAtlasName(const char* atlasName) { m_sAtlasName = atlasName; }

    // The characters the font defines.
    std::set<unsigned int>* getCharacterSet() const;

    // The glyph of a character, NULL when the font has none.
    const ccBMFontDef* fontDefForCharacter(unsigned int c) const;
    // The kerning of a pair of characters (0 when the font names none).
    int kerningAmountForPair(unsigned short first, unsigned short second) const;

    // Glyphs by character.
    std::map<unsigned int, ccBMFontDef> m_tFontDefDictionary;
    // The height of a line, in pixels.
    int m_nCommonHeight;
    ccBMFontPadding m_tPadding;
    // Full path of the page image.
    std::string m_sAtlasName;
    // Kerning amounts by pair: the first character in the high 16 bits, the second in the low ones.
    std::map<unsigned int, int> m_tKerningDictionary;
    std::set<unsigned int>* m_pCharacterSet;

private:
    bool parseConfigFile(const char* controlFile);
    bool parseCharacterDefinition(const std::string& line, ccBMFontDef* characterDefinition);
    void parseInfoArguments(const std::string& line);
    bool parseCommonArguments(const std::string& line);
    bool parseImageFileName(const std::string& line, const char* fntFile);
    void parseKerningEntry(const std::string& line);
    void purgeKerningDictionary();
    void purgeFontDefDictionary();

    std::string m_strDescription;
};

/**
 * A label drawn from a bitmap font: every character is a sprite of the font's page, batched in
 * the label (a CCSpriteBatchNode), so each character can also be moved, tinted or animated on its
 * own (getChildByTag with the character's index). Lines break at "\n"; with a width, the text is
 * wrapped at spaces (or anywhere, with setLineBreakWithoutSpace) so that no line is wider; lines
 * are aligned left, centred or right within the widest line.
 *
 * The text is UTF-8, kept as UTF-16 internally; characters the font lacks are skipped with a log
 * line. The content size is that of the laid-out text (calcFontSize gives the same for a text
 * without building a label). Colour and opacity apply to every character and are taken from the
 * parent when cascading is on (the default).
 *
 * The label draws as the batch node does: a visitor handed to its visit goes to its draw and is
 * never asked about the label or its characters.
 */
class CC_DLL CCLabelBMFont : public CCSpriteBatchNode, public CCLabelProtocol, public CCRGBAProtocol
{
public:
    CCLabelBMFont();
    virtual ~CCLabelBMFont();

    // Drops the configuration cache.
    static void purgeCachedData();
    // Empties the configuration cache, keeping it: the next label reads its .fnt file again.
    static void clearCachedConfigurations();

    /**
     * The size in points a label of the text (UTF-16, zero-terminated) and font would take, without
     * making one; (0, 0) for a null or empty text or a font that cannot be loaded.
     */
    static CCSize calcFontSize(const unsigned short* text, const char* fntFile);

    // NULL when the font or its image cannot be loaded.
    static CCLabelBMFont* create(const char* str, const char* fntFile, float width, CCTextAlignment alignment,
                                 CCPoint imageOffset);
    static CCLabelBMFont* create(const char* str, const char* fntFile, float width,
                                 CCTextAlignment alignment);
    static CCLabelBMFont* create(const char* str, const char* fntFile, float width);
    static CCLabelBMFont* create(const char* str, const char* fntFile);
    // An empty label without a font.
    static CCLabelBMFont* create();

    bool init();
    // width: the wrapping width in points (kCCLabelAutomaticWidth: none); imageOffset moves every
    // glyph's rectangle in the page.
    bool initWithString(const char* str, const char* fntFile, float width = kCCLabelAutomaticWidth,
                        CCTextAlignment alignment = kCCTextAlignmentLeft, CCPoint imageOffset = CCPointZero);

    // Places a sprite for every character of the laid-out text and sets the content size.
    void createFontChars();
    // Lays the text out again: wrapping to the width, then the alignment of each line.
    virtual void updateLabel();

    // -- CCLabelProtocol ---------------------------------------------------------------------

    virtual void setString(const char* newString);
    // needUpdateLabel false: only the laid-out text changes, not the label's text.
    virtual void setString(const char* newString, bool needUpdateLabel);
    virtual const char* getString(void);
    virtual void setCString(const char* label);

    // -- Layout ------------------------------------------------------------------------------

    virtual void setAnchorPoint(const CCPoint& var);
    virtual void setAlignment(CCTextAlignment alignment);
    virtual void setWidth(float width);
    virtual void setLineBreakWithoutSpace(bool breakWithoutSpace);
    // The width is compared with the scaled text, so scaling lays the text out again.
    virtual void setScale(float scale);
    virtual void setScaleX(float scaleX);
    virtual void setScaleY(float scaleY);

    // Changes the font; the text is laid out again with it.
    void setFntFile(const char* fntFile);
    const char* getFntFile();
    CCBMFontConfiguration* getConfiguration() const { return m_pConfiguration; }

    // -- CCRGBAProtocol ----------------------------------------------------------------------

    virtual bool isOpacityModifyRGB();
    virtual void setOpacityModifyRGB(bool isOpacityModifyRGB);
    virtual GLubyte getOpacity();
    virtual GLubyte getDisplayedOpacity();
    virtual void setOpacity(GLubyte opacity);
    virtual void updateDisplayedOpacity(GLubyte parentOpacity);
    virtual bool isCascadeOpacityEnabled();
    virtual void setCascadeOpacityEnabled(bool cascadeOpacityEnabled);
    virtual const ccColor3B& getColor(void);
    virtual const ccColor3B& getDisplayedColor();
    virtual void setColor(const ccColor3B& color);
    virtual void updateDisplayedColor(const ccColor3B& parentColor);
    virtual bool isCascadeColorEnabled();
    virtual void setCascadeColorEnabled(bool cascadeColorEnabled);

private:
    int kerningAmountForFirst(unsigned short first, unsigned short second);
    // Wraps text to the label's width (in the label's scaled space).
    std::u16string wrapToWidth(const std::u16string& text);
    // Shifts the characters of each line of the laid-out text for the alignment.
    void alignLines();

protected:
    virtual void setString(const std::u16string& newString, bool needUpdateLabel);

    // The label's text as given, in UTF-8 and in UTF-16.
    std::string m_sInitialStringUTF8;
    std::u16string m_sInitialString;
    // The text as laid out: wrapped to the width.
    std::u16string m_sString;

    CCTextAlignment m_pAlignment;
    float m_fWidth;

    CCBMFontConfiguration* m_pConfiguration;

    bool m_bLineBreakWithoutSpaces;
    // Added to every glyph's rectangle in the page, in points.
    CCPoint m_tImageOffset;

    GLubyte m_cDisplayedOpacity;
    GLubyte m_cRealOpacity;
    ccColor3B m_tDisplayedColor;
    ccColor3B m_tRealColor;
    bool m_bCascadeColorEnabled;
    bool m_bCascadeOpacityEnabled;
    bool m_bIsOpacityModifyRGB;

    std::string m_sFntFile;
};

// The shared configuration of a .fnt file, read on first use; NULL when it cannot be loaded.
CC_DLL CCBMFontConfiguration* FNTConfigLoadFile(const char* file);
// Releases the configuration cache.
CC_DLL void FNTConfigRemoveCache(void);

NS_CC_END

#endif
