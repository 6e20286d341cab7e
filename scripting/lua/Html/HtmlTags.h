/*
 * Declares the tag classes built by the markup parser, each holding the attribute values of one
 * element. Every class gets class-info support through HTML_DECLARE_CLASS, and HtmlTagHandlerTable
 * compares that class info by identity to tell a table, row and cell apart. Most fields are set in
 * parseAttributes and then read through const getters; TagA's link states, TagFont's colour and
 * name, and TagText's text also have setters. The constructor values are the defaults that
 * parseAttributes keeps for absent attributes.
 */
#ifndef __CC_HTML_TAGS_H__
#define __CC_HTML_TAGS_H__

#include "HtmlTagBase.h"

NS_CC_BEGIN

class TagA : public TagBase
{
    HTML_DECLARE_CLASS()

public:
    // m_id starts at 0 and both link states start off until parsing or the setters change them.
    TagA() : m_id(0), m_linkState(false), m_activeLinkState(false) {}
    void parseAttributes(const XMLAttributes& attributes, HtmlParseContext& context) override;

    const std::string& getHref() const { return m_href; }
    const std::string& getValue() const { return m_value; }
    int getId() const { return m_id; }
    // The two link states are only stored here; parseAttributes never touches them.
    void setLinkState(bool on) { m_linkState = on; }
    bool getLinkState() const { return m_linkState; }
    void setActiveLinkState(bool on) { m_activeLinkState = on; }
    bool getActiveLinkState() const { return m_activeLinkState; }

private:
    std::string m_href;
    std::string m_value;
    int m_id;
    bool m_linkState;
    bool m_activeLinkState;
};

class TagBr : public TagBase
{
    HTML_DECLARE_CLASS()
};

class TagDiv : public TagBase
{
    HTML_DECLARE_CLASS()

public:
    TagDiv()
        : m_align(kHAlignLeft), m_valign(kVAlignBottom), m_width(0), m_height(0), m_widthUnit(kHtmlUnitPixel),
          m_hasSize(false)
    {
    }
    void parseAttributes(const XMLAttributes& attributes, HtmlParseContext& context) override;

    HAlign getAlign() const { return m_align; }
    VAlign getVAlign() const { return m_valign; }
    const std::string& getBackground() const { return m_background; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    HtmlUnit getWidthUnit() const { return m_widthUnit; }
    // True once width or height appeared in the markup; m_width and m_height cannot tell this
    // alone, since both start at 0.
    bool hasSize() const { return m_hasSize; }

private:
    HAlign m_align;
    VAlign m_valign;
    std::string m_background;
    int m_width;
    int m_height;
    HtmlUnit m_widthUnit;
    bool m_hasSize;
};

class TagFilter : public TagBase
{
    HTML_DECLARE_CLASS()

public:
    // The mask starts with every bit set.
    TagFilter() : m_align(kHAlignLeft), m_mask(0xFFFFFFFFu) {}
    void parseAttributes(const XMLAttributes& attributes, HtmlParseContext& context) override;

    HAlign getAlign() const { return m_align; }
    unsigned int getMask() const { return m_mask; }

private:
    HAlign m_align;
    unsigned int m_mask;
};

class TagFont : public TagBase
{
    HTML_DECLARE_CLASS()

public:
    TagFont();
    void parseAttributes(const XMLAttributes& attributes, HtmlParseContext& context) override;

    HAlign getAlign() const { return m_align; }
    // The non-const overload gives callers write access to the whole definition, not only the name
    // and colour.
    ccFontDefinition& getFontDefinition() { return m_fontDef; }
    const ccFontDefinition& getFontDefinition() const { return m_fontDef; }
    const ccColor4B& getTextColor() const { return m_textColor; }
    void setTextColor(const ccColor4B& color) { m_textColor = color; }
    void setFontName(const std::string& name) { m_fontDef.m_fontName = name; }

    // The nearest enclosing font tag, not counting this one.
    TagFont* findParentFont() const;

private:
    // Set only from this tag's own align attribute and never inherited; a non-left value makes the
    // font handler open an aligned block.
    HAlign m_align;
    ccFontDefinition m_fontDef;
    // Kept apart from m_fontDef; it is copied from the parent font and replaced by the color
    // attribute.
    ccColor4B m_textColor;
};

class TagImg : public TagBase
{
    HTML_DECLARE_CLASS()

public:
    // 0 means no explicit size, so the image handler keeps the measured image size on that axis.
    TagImg() : m_width(0), m_height(0) {}
    void parseAttributes(const XMLAttributes& attributes, HtmlParseContext& context) override;

    const std::string& getSrc() const { return m_src; }
    float getWidth() const { return m_width; }
    float getHeight() const { return m_height; }

private:
    std::string m_src;
    float m_width;
    float m_height;
};

class TagInput : public TagBase
{
    HTML_DECLARE_CLASS()

public:
    TagInput();
    void parseAttributes(const XMLAttributes& attributes, HtmlParseContext& context) override;

    // These fields are public and read directly; for example, m_type appears in the input
    // handler's fallback message. Each keeps its constructor value when its attribute is absent.
    std::string m_name;
    std::string m_type;
    std::string m_value;
    std::string m_onclick;
    std::string m_text;
    std::string m_color;
    std::string m_txtcolor;
    std::string m_enter;
    std::string m_leave;
    bool m_gray;
    bool m_red;
    bool m_mask;
    bool m_clipText;
    bool m_visible;
    bool m_enabled;
    std::string m_cnt;
    int m_size;
    float m_width;
    float m_height;
    int m_window;
    std::string m_formName;
    bool m_checked;
    int m_id;
    std::string m_tooltipText;
    std::string m_icon;
    bool m_allowsel;
    std::string m_vali;
};

class TagTable : public TagBase
{
    HTML_DECLARE_CLASS()

public:
    TagTable();
    void parseAttributes(const XMLAttributes& attributes, HtmlParseContext& context) override;

    // A pixel count or a percentage, as getWidthUnit says.
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    HtmlUnit getWidthUnit() const { return m_widthUnit; }
    int getBorder() const { return m_border; }
    // Both lie in [0, kHtmlMaxSpacing] after parsing.
    int getCellPadding() const { return m_cellpadding; }
    int getCellSpacing() const { return m_cellspacing; }
    const std::string& getBackground() const { return m_background; }
    const ccColor4B& getBorderColor() const { return m_bordercolor; }
    const ccColor4B& getBgColor() const { return m_bgcolor; }
    HAlign getAlign() const { return m_align; }

private:
    int m_width;
    int m_height;
    HtmlUnit m_widthUnit;
    int m_border;
    int m_cellpadding;
    int m_cellspacing;
    std::string m_background;
    ccColor4B m_bordercolor;
    ccColor4B m_bgcolor;
    HAlign m_align;
};

class TagTr : public TagBase
{
    HTML_DECLARE_CLASS()

public:
    TagTr();
    void parseAttributes(const XMLAttributes& attributes, HtmlParseContext& context) override;

    const std::string& getBackground() const { return m_background; }
    const ccColor4B& getBorderColor() const { return m_bordercolor; }
    const ccColor4B& getBgColor() const { return m_bgcolor; }
    HAlign getAlign() const { return m_align; }
    VAlign getVAlign() const { return m_valign; }

private:
    std::string m_background;
    ccColor4B m_bordercolor;
    ccColor4B m_bgcolor;
    HAlign m_align;
    VAlign m_valign;
};

class TagTd : public TagBase
{
    HTML_DECLARE_CLASS()

public:
    TagTd();
    void parseAttributes(const XMLAttributes& attributes, HtmlParseContext& context) override;

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    HtmlUnit getWidthUnit() const { return m_widthUnit; }
    // Both spans are 1 unless the markup gives one.
    int getColSpan() const { return m_colspan; }
    int getRowSpan() const { return m_rowspan; }
    const std::string& getBackground() const { return m_background; }
    HAlign getAlign() const { return m_align; }
    VAlign getVAlign() const { return m_valign; }
    const ccColor4B& getBorderColor() const { return m_bordercolor; }
    const ccColor4B& getBgColor() const { return m_bgcolor; }
    bool getNoWrap() const { return m_nowrap; }

private:
    int m_width;
    int m_height;
    HtmlUnit m_widthUnit;
    int m_colspan;
    int m_rowspan;
    std::string m_background;
    HAlign m_align;
    VAlign m_valign;
    ccColor4B m_bordercolor;
    ccColor4B m_bgcolor;
    bool m_nowrap;
};

class TagText : public TagBase
{
    HTML_DECLARE_CLASS()

public:
    // No attributes are parsed for text; setText fills it, and the rvalue overload moves the
    // string in.
    const HtmlString& getText() const { return m_text; }
    void setText(const HtmlString& text) { m_text = text; }
    void setText(HtmlString&& text) { m_text = std::move(text); }

private:
    HtmlString m_text;
};

class TagLuaNode : public TagBase
{
    HTML_DECLARE_CLASS()

public:
    TagLuaNode() : m_create(0), m_width(0), m_height(0) {}
    void parseAttributes(const XMLAttributes& attributes, HtmlParseContext& context) override;

    // Read without clamping from the create attribute; width and height are clamped at 0 when
    // parsed.
    int getCreate() const { return m_create; }
    float getWidth() const { return m_width; }
    float getHeight() const { return m_height; }

private:
    int m_create;
    float m_width;
    float m_height;
};

NS_CC_END

#endif
