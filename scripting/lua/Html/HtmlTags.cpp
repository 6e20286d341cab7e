/*
 * Reads markup attributes into the tag objects declared in HtmlTags.h and expands the class-info
 * macros for each tag class. A set of local readers turns attribute text into typed values: absent
 * or unreadable text gives the default, and lengths, sizes and spans are clamped to kHtmlMaxLength
 * or tighter ranges. Most parseAttributes methods pass a field's current value as its default, so
 * a tag keeps its constructor values for attributes the markup leaves out. TagFont also uses the
 * tag tree and the context: it starts from the nearest enclosing font, or the context's default
 * font, before applying its own attributes.
 */
#include "HtmlTags.h"

#include "ExpatParser.h"
#include "HtmlSystem.h"
#include "StringUtil.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cmath>
#include <cstdlib>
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

// Typed reads straight from the element's attribute list (no copy of the whole set), with the
// XML layer's rules: integers and floats as a formatted stream reads them, booleans "true"/"1" and
// "false"/"0", anything else the default.
std::string getString(const XMLAttributes& a, const char* name, const std::string& def)
{
    const char* value = a.find(name);
    // A present but empty value comes back as an empty string, not as the default.
    return value ? std::string(value) : def;
}

int getInteger(const XMLAttributes& a, const char* name, int def)
{
    const char* value = a.find(name);
    if (!value)
    {
        return def;
    }
    char* end = NULL;
    errno = 0;
    // Reads base 10 only and ignores trailing text: "12px" gives 12 and "abc" gives the default;
    // text outside int range, such as "3000000000", also gives the default rather than a wrapped
    // number.
    long long number = strtoll(value, &end, 10);
    if (end == value || errno == ERANGE || number < INT_MIN || number > INT_MAX)
    {
        return def;
    }
    return static_cast<int>(number);
}

float getFloat(const XMLAttributes& a, const char* name, float def)
{
    const char* value = a.find(name);
    if (!value)
    {
        return def;
    }
    // Plain decimals here; exponents and words go through the stream reader, whose rules differ.
    if (strpbrk(value, "eEiInNxX"))
    {
        return a.getValueAsFloat(name, def);
    }
    char* end = NULL;
    errno = 0;
    // strtof takes a leading number and ignores the rest: "1.5px" gives 1.5, and "px" or an
    // overflowing value gives the default.
    float number = strtof(value, &end);
    return (end == value || errno == ERANGE) ? def : number;
}

bool getBool(const XMLAttributes& a, const char* name, bool def)
{
    const char* value = a.find(name);
    if (!value)
    {
        return def;
    }
    // The matches are exact and case-sensitive: "TRUE", "yes" or " 1" keep the default.
    if (strcmp(value, "false") == 0 || strcmp(value, "0") == 0)
    {
        return false;
    }
    if (strcmp(value, "true") == 0 || strcmp(value, "1") == 0)
    {
        return true;
    }
    return def;
}

int clampLength(long long value, int low = -kHtmlMaxLength)
{
    // Clamps to [low, kHtmlMaxLength]; low defaults to the negative bound so signed lengths
    // survive, and callers pass 0 for sizes that cannot be negative.
    return static_cast<int>(std::max<long long>(low, std::min<long long>(kHtmlMaxLength, value)));
}

// A signed decimal integer read from the start of the text (leading white space, an optional
// sign, digits); 0 when none can be read.
int readLeadingInt(const std::string& text)
{
    const char* start = text.c_str();
    char* end = NULL;
    errno = 0;
    // strtoll saturates on overflow and the clamp then brings the value to the bound, so a
    // 30-digit number gives kHtmlMaxLength. Example: "  -12px" gives -12 and "px" gives 0.
    long long number = strtoll(start, &end, 10);
    return end == start ? 0 : clampLength(number);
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
    // "50%" gives 50 percent, "%" gives 0 percent, and "120" or "120px" give 120 pixels. The
    // attribute counts as present even when no number can be read, so true is returned with a
    // value of 0.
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
    // Unreadable or out-of-range text falls back to def before clamping, so def is clamped as
    // well.
    return clampLength(getInteger(attributes, name, def), low);
}

// Reads up to `count` numbers ("%g") into the fields; a number that cannot be read, or that is not
// finite, leaves its field as it was.
void readFloats(const std::string& text, float* fields, int count)
{
    float values[2] = {0, 0};
    // count is 1 or 2, since values holds two numbers. On empty text sscanf returns EOF (-1) and
    // the loop runs zero times. Example: "3" with count 2 reads one number and changes only
    // fields[0].
    int read = count == 2 ? sscanf(text.c_str(), "%g %g", &values[0], &values[1])
                          : sscanf(text.c_str(), "%g", &values[0]);
    for (int i = 0; i < read && i < count; ++i)
    {
        if (std::isfinite(values[i]))
        {
            // Each finite number is clamped to ±kHtmlMaxLength before it is stored; "inf" or "nan"
            // read by %g are skipped.
            fields[i] = std::max(-float(kHtmlMaxLength), std::min(float(kHtmlMaxLength), values[i]));
        }
    }
}

// Splits "key:value;key:value"; pieces that are not exactly a key and a value are skipped.
template <class F> void forEachListEntry(const std::string& list, F f)
{
    // Example: "offset:2 3;blur:1" calls f("offset", "2 3") and then f("blur", "1"), while "a:b:c"
    // splits into three parts and is skipped.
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
    // Each reader gets the current field as its default, so attributes absent here keep the
    // constructor values.
    m_href = getString(attributes, "href", m_href);
    m_id = getInteger(attributes, "id", m_id);
    m_value = getString(attributes, "value", m_value);
}

void TagDiv::parseAttributes(const XMLAttributes& attributes, HtmlParseContext& context)
{
    m_align = readHAlign(attributes, "align", m_align);
    m_valign = readVAlign(attributes, "valign", m_valign);
    m_background = getString(attributes, "background", m_background);
    if (readLength(attributes, "width", m_width, m_widthUnit))
    {
        // hasSize becomes true when width or height is present, even if its text holds no number.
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
    // Unlike TagDiv, an absent align resets to left instead of keeping the previous value, and an
    // absent mask resets to all bits set.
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
    // The walk starts at the parent, so the tag itself is never returned; the result is null when
    // no ancestor is a font.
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
    // Inheritance copies only the text colour, name, size, shadow, stroke and fill colour; other
    // ccFontDefinition fields keep the constructor values. With no enclosing font and no context
    // default, the constructor values stand.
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
    if (const char* name = attributes.find("name"))
    {
        m_fontDef.m_fontName = name;
    }
    // The inherited size is the default. "0.5" becomes 1, "18.9" becomes 18, and sizes above
    // kHtmlMaxFontSize are capped; a non-finite result keeps the inherited size.
    float size = getFloat(attributes, "size", static_cast<float>(m_fontDef.m_fontSize));
    if (std::isfinite(size))
    {
        m_fontDef.m_fontSize = static_cast<int>(std::max(1.0f, std::min(float(kHtmlMaxFontSize), size)));
    }
    if (const char* shadow = attributes.find("shadow"))
    {
        // A shadow attribute replaces the inherited shadow as a whole: keys it does not name take
        // ccFontShadow's defaults, not the parent's, and unknown keys are ignored.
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
                                 // "offset:4" changes only the width; the height stays at
                                 // ccFontShadow's default.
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
        // The stroke works the same way: an inherited stroke colour is lost when the attribute
        // gives only a size.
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
    m_src = getString(attributes, "src", m_src);
    // Negative sizes clamp to 0, and the image handler treats 0 as "keep the image's own size".
    // The float default is truncated to int first, so 12.7 becomes 12 even when the attribute is
    // absent.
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
    // Each field keeps its current value when its attribute is absent. None of these values are
    // clamped; width and height go through getFloat without bounds.
    m_name = getString(a, "name", m_name);
    m_type = getString(a, "type", m_type);
    m_value = getString(a, "value", m_value);
    m_onclick = getString(a, "onclick", m_onclick);
    m_text = getString(a, "text", m_text);
    m_color = getString(a, "color", m_color);
    m_txtcolor = getString(a, "txtcolor", m_txtcolor);
    m_enter = getString(a, "enter", m_enter);
    m_leave = getString(a, "leave", m_leave);
    m_gray = getBool(a, "gray", m_gray);
    m_red = getBool(a, "red", m_red);
    m_mask = getBool(a, "mask", m_mask);
    m_clipText = getBool(a, "clipText", m_clipText);
    m_visible = getBool(a, "visible", m_visible);
    m_enabled = getBool(a, "enabled", m_enabled);
    m_cnt = getString(a, "cnt", m_cnt);
    m_size = getInteger(a, "size", m_size);
    m_width = getFloat(a, "width", m_width);
    m_height = getFloat(a, "height", m_height);
    m_window = getInteger(a, "window", m_window);
    m_formName = getString(a, "formName", m_formName);
    m_checked = getBool(a, "checked", m_checked);
    m_id = getInteger(a, "id", m_id);
    m_tooltipText = getString(a, "tooltipText", m_tooltipText);
    m_icon = getString(a, "icon", m_icon);
    m_allowsel = getBool(a, "allowsel", m_allowsel);
    m_vali = getString(a, "vali", m_vali);
}

TagTable::TagTable()
    : m_width(0), m_height(0), m_widthUnit(kHtmlUnitPixel), m_border(0), m_cellpadding(0), m_cellspacing(0),
      m_bordercolor(ccc4(0, 0, 0, 255)), m_bgcolor(ccc4(0, 0, 0, 0)), m_align(kHAlignLeft)
{
}

void TagTable::parseAttributes(const XMLAttributes& attributes, HtmlParseContext& context)
{
    // When width is absent, its value and unit stay as they were; height may be negative down to
    // -kHtmlMaxLength.
    readLength(attributes, "width", m_width, m_widthUnit);
    m_height = readInt(attributes, "height", m_height);
    // Padding and spacing are added once per column and row: kept to sizes a screen can show.
    m_cellpadding = std::min(kHtmlMaxSpacing, readInt(attributes, "cellpadding", m_cellpadding, 0));
    m_cellspacing = std::min(kHtmlMaxSpacing, readInt(attributes, "cellspacing", m_cellspacing, 0));
    // The border is not clamped, unlike padding and spacing.
    m_border = getInteger(attributes, "border", m_border);
    // The background resets to empty on each parse instead of keeping the previous value.
    m_background = getString(attributes, "background", "");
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
    // The background resets to empty here just as it does for the table.
    m_background = getString(attributes, "background", "");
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
    // The height restarts from 0 on every parse and cannot be negative.
    m_height = readInt(attributes, "height", 0, 0);
    // Spans default to 1 when absent or unreadable; values that are read are clamped to
    // ±kHtmlMaxLength.
    m_colspan = readInt(attributes, "colspan", 1);
    m_rowspan = readInt(attributes, "rowspan", 1);
    m_background = getString(attributes, "background", "");
    m_bordercolor = readColor4B(attributes, "bordercolor", m_bordercolor);
    m_bgcolor = readColor4B(attributes, "bgcolor", m_bgcolor);
    m_align = readHAlign(attributes, "align", m_align);
    m_valign = readVAlign(attributes, "valign", m_valign);
    m_nowrap = getBool(attributes, "nowrap", m_nowrap);
}

void TagLuaNode::parseAttributes(const XMLAttributes& attributes, HtmlParseContext& context)
{
    // m_create is read without clamping; width and height follow TagImg's rules, clamped at 0 and
    // truncated.
    m_create = getInteger(attributes, "create", m_create);
    m_width = static_cast<float>(readInt(attributes, "width", static_cast<int>(m_width), 0));
    m_height = static_cast<float>(readInt(attributes, "height", static_cast<int>(m_height), 0));
}

NS_CC_END
