#include "HtmlTags.h"

#include "ExpatParser.h"
#include "HtmlSystem.h"
#include "StringUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <locale>
#include <sstream>

NS_CC_BEGIN

HTML_IMPLEMENT_CLASS(TagA, TagBase)
HTML_IMPLEMENT_CLASS(TagBr, TagBase)
HTML_IMPLEMENT_CLASS(TagDiv, TagBase)
HTML_IMPLEMENT_CLASS(TagFilter, TagBase)
HTML_IMPLEMENT_CLASS(TagFont, TagBase)
HTML_IMPLEMENT_CLASS(TagImg, TagBase)
HTML_IMPLEMENT_CLASS(TagInput, TagBase)
HTML_IMPLEMENT_CLASS(TagTable, TagBase)
HTML_IMPLEMENT_CLASS(TagTd, TagBase)
HTML_IMPLEMENT_CLASS(TagText, TagBase)
HTML_IMPLEMENT_CLASS(TagTr, TagBase)
HTML_IMPLEMENT_CLASS(TagLuaNode, TagBase)

namespace
{

int clampLength(long long value, int low = -kHtmlMaxLength)
{
    return static_cast<int>(std::max<long long>(low, std::min<long long>(kHtmlMaxLength, value)));
}

// A signed decimal integer read from the start of the text; 0 when none can be read.
int readLeadingInt(const std::string& text)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    long long number = 0;
    in >> number;
    return in.fail() ? 0 : clampLength(number);
}

// An absent length changes nothing; "%" at the end makes a percentage.
bool readLength(const XMLAttributes& attributes, const char* name, int& value, HtmlUnit& unit)
{
    const char* text = attributes.find(name);
    if (!text)
    {
        return false;
    }
    std::string s(text);
    if (!s.empty() && s[s.size() - 1] == '%')
    {
        value = readLeadingInt(s.substr(0, s.size() - 1));
        unit = kHtmlUnitPercent;
    }
    else
    {
        value = readLeadingInt(s);
        unit = kHtmlUnitPixel;
    }
    return true;
}

int readInt(const XMLAttributes& attributes, const char* name, int def, int low = -kHtmlMaxLength)
{
    return clampLength(attributes.getValueAsInteger(name, def), low);
}

// Reads up to `count` numbers ("%g") into the fields; a number that cannot be read, or that is not
// finite, leaves its field as it was.
void readFloats(const std::string& text, float* fields, int count)
{
    float values[2] = {0, 0};
    int read = count == 2 ? sscanf(text.c_str(), "%g %g", &values[0], &values[1])
                          : sscanf(text.c_str(), "%g", &values[0]);
    for (int i = 0; i < read && i < count; ++i)
    {
        if (std::isfinite(values[i]))
        {
            fields[i] = std::max(-float(kHtmlMaxLength), std::min(float(kHtmlMaxLength), values[i]));
        }
    }
}

// Splits "key:value;key:value"; pieces that are not exactly a key and a value are skipped.
template <class F> void forEachListEntry(const std::string& list, F f)
{
    std::vector<std::string> pieces = splitString(list, ";");
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        std::vector<std::string> parts = splitString(pieces[i], ":");
        if (parts.size() == 2)
        {
            f(parts[0], parts[1]);
        }
    }
}

} // namespace

void TagA::parseAttributes(const XMLAttributes& attributes, HtmlParseContext& context)
{
    m_href = attributes.getValueAsString("href", m_href);
    m_id = attributes.getValueAsInteger("id", m_id);
    m_value = attributes.getValueAsString("value", m_value);
}

void TagDiv::parseAttributes(const XMLAttributes& attributes, HtmlParseContext& context)
{
    m_align = readHAlign(attributes, "align", m_align);
    m_valign = readVAlign(attributes, "valign", m_valign);
    m_background = attributes.getValueAsString("background", m_background);
    if (readLength(attributes, "width", m_width, m_widthUnit))
    {
        m_hasSize = true;
    }
    if (const char* height = attributes.find("height"))
    {
        m_height = readLeadingInt(height);
        m_hasSize = true;
    }
}

void TagFilter::parseAttributes(const XMLAttributes& attributes, HtmlParseContext& context)
{
    m_align = readHAlign(attributes, "align", kHAlignLeft);
    m_mask = readUInt(attributes, "mask", 0xFFFFFFFFu);
}

TagFont::TagFont() : m_align(kHAlignLeft), m_textColor(ccc4(255, 255, 255, 255))
{
    // Shadow blur and opacity, stroke colour and size: 0 and black unless the markup gives them.
    m_fontDef.m_shadow.m_shadowBlur = 0;
    m_fontDef.m_shadow.m_shadowOpacity = 0;
    m_fontDef.m_stroke.m_strokeColor = ccBLACK;
    m_fontDef.m_stroke.m_strokeSize = 0;
}

TagFont* TagFont::findParentFont() const
{
    for (TagBase* tag = getParent(); tag; tag = tag->getParent())
    {
        if (tag->isClass(&TagFont::getStaticClassInfo()))
        {
            return static_cast<TagFont*>(tag);
        }
    }
    return NULL;
}

void TagFont::parseAttributes(const XMLAttributes& attributes, HtmlParseContext& context)
{
    TagFont* parent = findParentFont();
    if (!parent)
    {
        parent = context.getDefaultFontTag();
    }
    if (parent)
    {
        m_textColor = parent->m_textColor;
        m_fontDef.m_fontName = parent->m_fontDef.m_fontName;
        m_fontDef.m_fontSize = parent->m_fontDef.m_fontSize;
        m_fontDef.m_shadow = parent->m_fontDef.m_shadow;
        m_fontDef.m_stroke = parent->m_fontDef.m_stroke;
        m_fontDef.m_fontFillColor = parent->m_fontDef.m_fontFillColor;
    }
    // Alignment is the font's own: a nested font without "align" opens no block of its own.
    m_align = readHAlign(attributes, "align", kHAlignLeft);
    m_textColor = readColor4B(attributes, "color", m_textColor);
    m_fontDef.m_fontName = attributes.getValueAsString("name", m_fontDef.m_fontName);
    float size = attributes.getValueAsFloat("size", static_cast<float>(m_fontDef.m_fontSize));
    if (std::isfinite(size))
    {
        m_fontDef.m_fontSize = static_cast<int>(std::max(1.0f, std::min(float(kHtmlMaxFontSize), size)));
    }
    if (const char* shadow = attributes.find("shadow"))
    {
        m_fontDef.m_shadow = ccFontShadow();
        m_fontDef.m_shadow.m_shadowEnabled = true;
        ccFontShadow& s = m_fontDef.m_shadow;
        forEachListEntry(shadow,
                         [&s](const std::string& key, const std::string& value)
                         {
                             if (key == "offset")
                             {
                                 float offset[2] = {s.m_shadowOffset.width, s.m_shadowOffset.height};
                                 readFloats(value, offset, 2);
                                 s.m_shadowOffset = CCSize(offset[0], offset[1]);
                             }
                             else if (key == "blur")
                             {
                                 readFloats(value, &s.m_shadowBlur, 1);
                             }
                             else if (key == "opacity")
                             {
                                 readFloats(value, &s.m_shadowOpacity, 1);
                             }
                         });
    }
    if (const char* stroke = attributes.find("stroke"))
    {
        m_fontDef.m_stroke = ccFontStroke();
        m_fontDef.m_stroke.m_strokeEnabled = true;
        ccFontStroke& s = m_fontDef.m_stroke;
        forEachListEntry(stroke,
                         [&s](const std::string& key, const std::string& value)
                         {
                             if (key == "color")
                             {
                                 s.m_strokeColor = parseColor3B(value);
                             }
                             else if (key == "size")
                             {
                                 readFloats(value, &s.m_strokeSize, 1);
                             }
                         });
    }
}

void TagImg::parseAttributes(const XMLAttributes& attributes, HtmlParseContext& context)
{
    m_src = attributes.getValueAsString("src", m_src);
    m_width = static_cast<float>(readInt(attributes, "width", static_cast<int>(m_width), 0));
    m_height = static_cast<float>(readInt(attributes, "height", static_cast<int>(m_height), 0));
}

TagInput::TagInput()
    : m_color("FFFFFF"), m_txtcolor("FFFFFF"), m_gray(false), m_red(false), m_mask(false), m_clipText(true),
      m_visible(true), m_enabled(true), m_size(20), m_width(0), m_height(0), m_window(0), m_checked(false),
      m_id(0), m_allowsel(true), m_vali(".*")
{
}

void TagInput::parseAttributes(const XMLAttributes& a, HtmlParseContext& context)
{
    m_name = a.getValueAsString("name", m_name);
    m_type = a.getValueAsString("type", m_type);
    m_value = a.getValueAsString("value", m_value);
    m_onclick = a.getValueAsString("onclick", m_onclick);
    m_text = a.getValueAsString("text", m_text);
    m_color = a.getValueAsString("color", m_color);
    m_txtcolor = a.getValueAsString("txtcolor", m_txtcolor);
    m_enter = a.getValueAsString("enter", m_enter);
    m_leave = a.getValueAsString("leave", m_leave);
    m_gray = a.getValueAsBool("gray", m_gray);
    m_red = a.getValueAsBool("red", m_red);
    m_mask = a.getValueAsBool("mask", m_mask);
    m_clipText = a.getValueAsBool("clipText", m_clipText);
    m_visible = a.getValueAsBool("visible", m_visible);
    m_enabled = a.getValueAsBool("enabled", m_enabled);
    m_cnt = a.getValueAsString("cnt", m_cnt);
    m_size = a.getValueAsInteger("size", m_size);
    m_width = a.getValueAsFloat("width", m_width);
    m_height = a.getValueAsFloat("height", m_height);
    m_window = a.getValueAsInteger("window", m_window);
    m_formName = a.getValueAsString("formName", m_formName);
    m_checked = a.getValueAsBool("checked", m_checked);
    m_id = a.getValueAsInteger("id", m_id);
    m_tooltipText = a.getValueAsString("tooltipText", m_tooltipText);
    m_icon = a.getValueAsString("icon", m_icon);
    m_allowsel = a.getValueAsBool("allowsel", m_allowsel);
    m_vali = a.getValueAsString("vali", m_vali);
}

TagTable::TagTable()
    : m_width(0), m_height(0), m_widthUnit(kHtmlUnitPixel), m_border(0), m_cellpadding(0), m_cellspacing(0),
      m_bordercolor(ccc4(0, 0, 0, 255)), m_bgcolor(ccc4(0, 0, 0, 0)), m_align(kHAlignLeft)
{
}

void TagTable::parseAttributes(const XMLAttributes& attributes, HtmlParseContext& context)
{
    readLength(attributes, "width", m_width, m_widthUnit);
    m_height = readInt(attributes, "height", m_height);
    // Padding and spacing are added once per column and row: kept to sizes a screen can show.
    m_cellpadding = std::min(kHtmlMaxSpacing, readInt(attributes, "cellpadding", m_cellpadding, 0));
    m_cellspacing = std::min(kHtmlMaxSpacing, readInt(attributes, "cellspacing", m_cellspacing, 0));
    m_border = attributes.getValueAsInteger("border", m_border);
    m_background = attributes.getValueAsString("background", "");
    m_bordercolor = readColor4B(attributes, "bordercolor", m_bordercolor);
    m_bgcolor = readColor4B(attributes, "bgcolor", m_bgcolor);
    m_align = readHAlign(attributes, "align", m_align);
}

TagTr::TagTr()
    : m_bordercolor(ccc4(0, 0, 0, 255)), m_bgcolor(ccc4(0, 0, 0, 0)), m_align(kHAlignLeft),
      m_valign(kVAlignMiddle)
{
}

void TagTr::parseAttributes(const XMLAttributes& attributes, HtmlParseContext& context)
{
    m_background = attributes.getValueAsString("background", "");
    m_bordercolor = readColor4B(attributes, "bordercolor", m_bordercolor);
    m_bgcolor = readColor4B(attributes, "bgcolor", m_bgcolor);
    m_align = readHAlign(attributes, "align", m_align);
    m_valign = readVAlign(attributes, "valign", m_valign);
}

TagTd::TagTd()
    : m_width(0), m_height(0), m_widthUnit(kHtmlUnitPixel), m_colspan(1), m_rowspan(1), m_align(kHAlignLeft),
      m_valign(kVAlignMiddle), m_bordercolor(ccc4(0, 0, 0, 255)), m_bgcolor(ccc4(0, 0, 0, 0)), m_nowrap(false)
{
}

void TagTd::parseAttributes(const XMLAttributes& attributes, HtmlParseContext& context)
{
    readLength(attributes, "width", m_width, m_widthUnit);
    m_height = readInt(attributes, "height", 0, 0);
    m_colspan = readInt(attributes, "colspan", 1);
    m_rowspan = readInt(attributes, "rowspan", 1);
    m_background = attributes.getValueAsString("background", "");
    m_bordercolor = readColor4B(attributes, "bordercolor", m_bordercolor);
    m_bgcolor = readColor4B(attributes, "bgcolor", m_bgcolor);
    m_align = readHAlign(attributes, "align", m_align);
    m_valign = readVAlign(attributes, "valign", m_valign);
    m_nowrap = attributes.getValueAsBool("nowrap", m_nowrap);
}

void TagLuaNode::parseAttributes(const XMLAttributes& attributes, HtmlParseContext& context)
{
    m_create = attributes.getValueAsInteger("create", m_create);
    m_width = static_cast<float>(readInt(attributes, "width", static_cast<int>(m_width), 0));
    m_height = static_cast<float>(readInt(attributes, "height", static_cast<int>(m_height), 0));
}

NS_CC_END
