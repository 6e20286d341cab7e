/*
 * Reads BMFont .fnt descriptions into CCBMFontConfiguration objects, which a shared dictionary
 * caches by file name. CCLabelBMFont draws a configuration's page as one sprite per placed
 * character inside its sprite batch node. UTF-8 text becomes UTF-16 and is kept as the initial
 * string. updateLabel places it, wraps it to the width when one is set, places the wrapped text
 * again, and then shifts lines for centre or right alignment. placeGlyphs is the single pen walk
 * behind both the sprites and calcFontSize. Sprites are tagged with their character index and
 * reused: setString hides them all, and placement shows those the text needs.
 */
#include "label_nodes/CCLabelBMFont.h"
#include "CCDirector.h"
#include "CCFileUtils.h"
#include "ccMacros.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "sprite_nodes/CCSprite.h"
#include "support/CCPointExtension.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

NS_CC_BEGIN

namespace
{
// Larger description files are not fonts.
const unsigned long kMaxFntFileSize = 16ul * 1024 * 1024;
// The character that precedes the first one of a text in kerning look-ups.
const unsigned short kNoCharacter = 0xFFFF;

// Created on the first load and released by FNTConfigRemoveCache. It maps the file name, as given,
// to its configuration.
CCDictionary* s_pConfigurations = NULL;

// Logs as the engine's warnings do: the function's name, then the message.
void logWarning(const char* function, const char* format, ...) __attribute__((format(printf, 2, 3)));
void logWarning(const char* function, const char* format, ...)
{
    // vsnprintf cuts messages longer than 511 characters.
    char message[512];
    va_list ap;
    va_start(ap, format);
    vsnprintf(message, sizeof(message), format, ap);
    va_end(ap);
    CCLog("%s : %s", function, message);
}

// -- UTF-8 and UTF-16 ------------------------------------------------------------------------

// Malformed sequences become U+FFFD; characters above U+FFFF become surrogate pairs.
std::u16string utf8ToUtf16(const char* text)
{
    std::u16string out;
    if (!text)
    {
        return out;
    }
    const unsigned char* s = (const unsigned char*)text;
    size_t n = strlen(text);
    // A UTF-8 sequence never yields more UTF-16 units than it has bytes, so the byte count is
    // enough room.
    out.reserve(n);
    size_t i = 0;
    while (i < n)
    {
        unsigned char c = s[i];
        unsigned int cp = 0;
        size_t extra = 0;
        // The lead byte sets how many continuation bytes follow. A stray continuation byte or a
        // byte of 0xF8 or above becomes a single U+FFFD.
        if (c < 0x80)
        {
            cp = c;
        }
        else if ((c & 0xE0) == 0xC0)
        {
            cp = c & 0x1F;
            extra = 1;
        }
        else if ((c & 0xF0) == 0xE0)
        {
            cp = c & 0x0F;
            extra = 2;
        }
        else if ((c & 0xF8) == 0xF0)
        {
            cp = c & 0x07;
            extra = 3;
        }
        else
        {
            out.push_back(0xFFFD);
            i++;
            continue;
        }
        size_t j = 1;
        // Six payload bits come from each continuation byte. E2 82 AC builds 0x2, then 0x82, then
        // 0x20AC.
        for (; j <= extra; j++)
        {
            if (i + j >= n || (s[i + j] & 0xC0) != 0x80)
            {
                break;
            }
            cp = (cp << 6) | (s[i + j] & 0x3F);
        }
        // A cut-short sequence gives one U+FFFD for the lead and its good continuations, and the
        // byte that broke it is read again as a new lead. E2 82 41 gives U+FFFD followed by 'A'.
        if (j <= extra)
        {
            out.push_back(0xFFFD);
            i += j;
            continue;
        }
        i += extra + 1;
        // Overlong forms, surrogate code points and values above 0x10FFFF are refused. For
        // example, C0 80 decodes to 0 with one extra byte and becomes U+FFFD.
        bool overlong =
            (extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000);
        if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        {
            out.push_back(0xFFFD);
        }
        else if (cp >= 0x10000)
        {
            // U+1F600 leaves 0xF600, which splits into 0xD83D and 0xDE00.
            cp -= 0x10000;
            out.push_back((char16_t)(0xD800 + (cp >> 10)));
            out.push_back((char16_t)(0xDC00 + (cp & 0x3FF)));
        }
        else
        {
            out.push_back((char16_t)cp);
        }
    }
    return out;
}

bool isSpaceCharacter(char16_t c)
{
    // The set includes the controls 0x09 to 0x0D, which covers line feed. Callers that must keep
    // line breaks test for '\n' themselves.
    return (c >= 0x0009 && c <= 0x000D) || c == 0x0020 || c == 0x0085 || c == 0x00A0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::u16string trimTrailingSpaces(const std::u16string& s)
{
    size_t end = s.size();
    // Trimming stops at a newline, so a line break is never removed. "ab \n " becomes "ab \n".
    while (end > 0 && isSpaceCharacter(s[end - 1]) && s[end - 1] != u'\n')
    {
        end--;
    }
    return s.substr(0, end);
}

// -- Glyph placement -------------------------------------------------------------------------

struct GlyphPlacement
{
    // The character's position in the text, which is also its sprite's tag.
    unsigned int index;
    const ccBMFontDef* def;
    // The pen position (pixels) before the glyph: x from the line's start, y of the line's bottom.
    double penX;
    double penY;
    // The kerning of the pair formed by the previous placed character and this one. It has already
    // been added to nothing; the callback adds it itself.
    int kerning;
};

/**
 * The one placement of characters shared by the label and calcFontSize: lines of the common
 * height from the top down, each glyph advancing the pen by its x-advance plus the pair's kerning.
 * Answers the text's size in pixels. Characters the font lacks are skipped and, with a function
 * name, logged.
 */
CCSize placeGlyphs(CCBMFontConfiguration* config, const unsigned short* text, size_t length,
                   const char* function, const std::function<void(const GlyphPlacement&)>& onGlyph)
{
    // A null configuration or text, or a length of zero, gives a zero size and no callbacks.
    if (!config || !text || length == 0)
    {
        return CCSizeZero;
    }
    std::set<unsigned int>* charSet = config->getCharacterSet();
    double commonHeight = config->m_nCommonHeight;

    // A newline in the last position starts no line.
    double lines = 1;
    // "ab\ncd\n" counts only the first newline, so the text has 2 lines.
    for (size_t i = 0; i + 1 < length; i++)
    {
        if (text[i] == '\n')
        {
            lines++;
        }
    }
    double totalHeight = commonHeight * lines;
    // With a common height of 30 and 2 lines, the total is 60. The first line's bottom is at y 30
    // and the second's at y 0.
    double y = totalHeight - commonHeight;
    double x = 0;
    double longest = 0;
    unsigned short previous = kNoCharacter;
    const ccBMFontDef* last = NULL;

    for (size_t i = 0; i < length; i++)
    {
        unsigned short c = text[i];
        if (c == '\n')
        {
            x = 0;
            y -= commonHeight;
            continue;
        }
        // Skipped characters neither move the pen nor become the previous character for kerning.
        if (!charSet || charSet->find(c) == charSet->end())
        {
            if (function)
            {
                logWarning(
                    function,
                    "cocos2d::CCLabelBMFont: Attempted to use character not defined in this bitmap: %d", c);
            }
            continue;
        }
        int kerning = config->kerningAmountForPair(previous, c);
        const ccBMFontDef* def = config->fontDefForCharacter(c);
        if (!def)
        {
            if (function)
            {
                logWarning(function, "cocos2d::CCLabelBMFont: characer not found %d", c);
            }
            continue;
        }
        if (onGlyph)
        {
            GlyphPlacement placement = {(unsigned int)i, def, x, y, kerning};
            onGlyph(placement);
        }
        x += def->xAdvance + kerning;
        previous = c;
        // longest is measured after the advance, so the last glyph's advance counts toward the
        // width.
        longest = std::max(longest, x);
        last = def;
    }

    // A last glyph wider than its advance would stick out of the box.
    double width = longest;
    if (last && last->xAdvance < last->rect.size.width)
    {
        // For example, a longest pen of 100 and a last glyph 20 wide with advance 14 give a width
        // of 106.
        width = longest + last->rect.size.width - last->xAdvance;
    }
    return CCSizeMake((float)width, (float)totalHeight);
}

// -- .fnt lines ------------------------------------------------------------------------------

// A line's first word and its key=value pairs (values may be quoted).
struct FntLine
{
    std::string tag;
    std::map<std::string, std::string> values;

    bool has(const char* key) const { return values.find(key) != values.end(); }

    // The leading integer of a value, clamped to [lo, hi]; false when the key is absent or the
    // value does not start with a number.
    bool integer(const char* key, long lo, long hi, long* out) const
    {
        std::map<std::string, std::string>::const_iterator it = values.find(key);
        if (it == values.end())
        {
            return false;
        }
        const char* s = it->second.c_str();
        char* end = NULL;
        errno = 0;
        // strtol reads only a leading number: "12px" reads 12, "1e9" reads 1, and "abc" fails.
        // Out-of-range values saturate and the clamp brings them into range.
        long v = strtol(s, &end, 10);
        if (end == s)
        {
            return false;
        }
        *out = std::min(std::max(v, lo), hi);
        return true;
    }
};

// The tag is the first word. For `page id=0 file="a b.png"`, the tag is "page", id is "0" and file
// is "a b.png". A key given twice keeps its last value.
FntLine splitFntLine(const std::string& line)
{
    FntLine result;
    size_t i = 0;
    size_t n = line.size();
    auto skipSpaces = [&]()
    {
        while (i < n && (line[i] == ' ' || line[i] == '\t'))
        {
            i++;
        }
    };
    skipSpaces();
    size_t tagStart = i;
    while (i < n && line[i] != ' ' && line[i] != '\t')
    {
        i++;
    }
    result.tag = line.substr(tagStart, i - tagStart);
    while (i < n)
    {
        skipSpaces();
        size_t keyStart = i;
        while (i < n && line[i] != '=' && line[i] != ' ' && line[i] != '\t')
        {
            i++;
        }
        std::string key = line.substr(keyStart, i - keyStart);
        // The loop goes on from the space after the word, so a bare word is skipped without losing
        // the pairs after it.
        if (i >= n || line[i] != '=')
        {
            // A bare word: not a pair.
            continue;
        }
        i++; // '='
        std::string value;
        if (i < n && line[i] == '"')
        {
            size_t close = line.find('"', i + 1);
            if (close == std::string::npos)
            {
                // A quote that is never closed takes the rest of the line as its value.
                value = line.substr(i + 1);
                i = n;
            }
            else
            {
                value = line.substr(i + 1, close - i - 1);
                i = close + 1;
            }
        }
        else
        {
            size_t valueStart = i;
            while (i < n && line[i] != ' ' && line[i] != '\t')
            {
                i++;
            }
            value = line.substr(valueStart, i - valueStart);
        }
        // A pair such as "=5" has no key and is dropped.
        if (!key.empty())
        {
            result.values[key] = value;
        }
    }
    return result;
}
} // namespace

// -- Configuration cache ---------------------------------------------------------------------

CCBMFontConfiguration* FNTConfigLoadFile(const char* fntFile)
{
    // A null or empty name returns NULL before the dictionary is created.
    if (!fntFile || !*fntFile)
    {
        return NULL;
    }
    if (!s_pConfigurations)
    {
        s_pConfigurations = new CCDictionary();
    }
    // The key is the name as given, so two spellings of one file load two configurations. Failed
    // loads are not stored and are tried again on each call.
    CCBMFontConfiguration* pRet = (CCBMFontConfiguration*)s_pConfigurations->objectForKey(fntFile);
    if (!pRet)
    {
        pRet = CCBMFontConfiguration::create(fntFile);
        if (pRet)
        {
            // The dictionary retains the configuration. Otherwise only the autorelease pool from
            // create would own it.
            s_pConfigurations->setObject(pRet, fntFile);
        }
    }
    return pRet;
}

void FNTConfigRemoveCache(void)
{
    if (s_pConfigurations)
    {
        s_pConfigurations->removeAllObjects();
        // The next load creates a new dictionary. Labels retain their own configuration, so they
        // keep working.
        CC_SAFE_RELEASE_NULL(s_pConfigurations);
    }
}

// -- CCBMFontConfiguration -------------------------------------------------------------------

CCBMFontConfiguration* CCBMFontConfiguration::create(const char* FNTfile)
{
    CCBMFontConfiguration* pRet = new CCBMFontConfiguration();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->initWithFNTfile(FNTfile))
    {
        return pRet;
    }
    return NULL;
}

CCBMFontConfiguration::CCBMFontConfiguration() : m_nCommonHeight(0), m_pCharacterSet(NULL)
{
    m_tPadding.left = m_tPadding.top = m_tPadding.right = m_tPadding.bottom = 0;
}

CCBMFontConfiguration::~CCBMFontConfiguration()
{
    CCLOGINFO("cocos2d: deallocing CCBMFontConfiguration");
    purgeFontDefDictionary();
    purgeKerningDictionary();
    m_sAtlasName.clear();
    CC_SAFE_DELETE(m_pCharacterSet);
}

bool CCBMFontConfiguration::initWithFNTfile(const char* FNTfile)
{
    // Parsing fills these maps and inserts into the set, so both must start empty and the set must
    // exist.
    purgeFontDefDictionary();
    purgeKerningDictionary();
    CC_SAFE_DELETE(m_pCharacterSet);
    m_pCharacterSet = new std::set<unsigned int>();
    if (!parseConfigFile(FNTfile))
    {
        // After a failure the set is NULL, and placeGlyphs then skips every character.
        CC_SAFE_DELETE(m_pCharacterSet);
        return false;
    }
    return true;
}

const char* CCBMFontConfiguration::description(void)
{
    char buffer[1024];
    snprintf(buffer, sizeof(buffer), "<CCBMFontConfiguration = %p | Glphys:%d Kernings:%d | Image = %s>",
             this, (int)m_tFontDefDictionary.size(), (int)m_tKerningDictionary.size(), m_sAtlasName.c_str());
    // The text is kept in a member, so the pointer returned stays valid until the next call.
    m_strDescription = buffer;
    return m_strDescription.c_str();
}

std::set<unsigned int>* CCBMFontConfiguration::getCharacterSet() const
{
    return m_pCharacterSet;
}

const ccBMFontDef* CCBMFontConfiguration::fontDefForCharacter(unsigned int c) const
{
    std::map<unsigned int, ccBMFontDef>::const_iterator it = m_tFontDefDictionary.find(c);
    return it == m_tFontDefDictionary.end() ? NULL : &it->second;
}

int CCBMFontConfiguration::kerningAmountForPair(unsigned short first, unsigned short second) const
{
    // The first character fills the high 16 bits, as in parseKerningEntry. First 121 and second 44
    // give 7929900.
    unsigned int key = ((unsigned int)first << 16) | (second & 0xffff);
    std::map<unsigned int, int>::const_iterator it = m_tKerningDictionary.find(key);
    return it == m_tKerningDictionary.end() ? 0 : it->second;
}

void CCBMFontConfiguration::purgeKerningDictionary()
{
    m_tKerningDictionary.clear();
}

void CCBMFontConfiguration::purgeFontDefDictionary()
{
    m_tFontDefDictionary.clear();
}

bool CCBMFontConfiguration::parseConfigFile(const char* controlFile)
{
    if (!controlFile || !*controlFile)
    {
        return false;
    }
    std::string fullpath = CCFileUtils::sharedFileUtils()->fullPathForFilename(controlFile);
    unsigned long size = 0;
    unsigned char* data =
        fullpath.empty() ? NULL : CCFileUtils::sharedFileUtils()->getFileData(fullpath.c_str(), "rb", &size);
    // A missing, empty or over-16-MiB file is refused, and any buffer read is freed.
    if (!data || size == 0 || size > kMaxFntFileSize)
    {
        CC_SAFE_DELETE_ARRAY(data);
        CCLOG("cocos2d: Error parsing FNTfile %s", controlFile);
        return false;
    }
    std::string contents((const char*)data, size);
    delete[] data;

    bool hasCommon = false;
    bool hasPage = false;
    size_t pos = 0;
    while (pos < contents.size())
    {
        size_t eol = contents.find('\n', pos);
        if (eol == std::string::npos)
        {
            eol = contents.size();
        }
        std::string line = contents.substr(pos, eol - pos);
        pos = eol + 1;
        // The trailing '\r' is stripped so that files with CRLF line endings parse the same way.
        if (!line.empty() && line[line.size() - 1] == '\r')
        {
            line.erase(line.size() - 1);
        }

        // Prefixes include the space, so "chars count=..." does not match "char " and "kernings
        // count=..." does not match "kerning ".
        if (line.compare(0, 5, "info ") == 0)
        {
            parseInfoArguments(line);
        }
        else if (line.compare(0, 7, "common ") == 0)
        {
            // The parse runs first, so a later valid common line still replaces the height after
            // an earlier success.
            hasCommon = parseCommonArguments(line) || hasCommon;
        }
        else if (line.compare(0, 5, "page ") == 0)
        {
            hasPage = parseImageFileName(line, controlFile) || hasPage;
        }
        else if (line.compare(0, 5, "char ") == 0)
        {
            ccBMFontDef def;
            if (parseCharacterDefinition(line, &def))
            {
                // When a character id appears twice, the later definition wins.
                m_tFontDefDictionary[def.charID] = def;
                m_pCharacterSet->insert(def.charID);
            }
        }
        else if (line.compare(0, 8, "kerning ") == 0)
        {
            parseKerningEntry(line);
        }
    }

    // Without a line height and a page image nothing can be drawn.
    if (!hasCommon || !hasPage)
    {
        CCLOG("cocos2d: Error parsing FNTfile %s", controlFile);
        return false;
    }
    return true;
}

bool CCBMFontConfiguration::parseImageFileName(const std::string& line, const char* fntFile)
{
    // page id=0 file="bitmapFontTest.png"
    FntLine fields = splitFntLine(line);
    long pageId = -1;
    // A page other than 0 returns false, and the || above leaves hasPage as it was.
    if (!fields.integer("id", -1, INT_MAX, &pageId) || pageId != 0)
    {
        // Only the first page is used.
        return false;
    }
    std::map<std::string, std::string>::const_iterator file = fields.values.find("file");
    if (file == fields.values.end() || file->second.empty())
    {
        CCLOG("cocos2d: CCBMFontConfiguration: %s: page 0 names no file", fntFile);
        return false;
    }
    // The page's file name is resolved relative to the .fnt file.
    m_sAtlasName = CCFileUtils::sharedFileUtils()->fullPathFromRelativeFile(file->second.c_str(), fntFile);
    return !m_sAtlasName.empty();
}

void CCBMFontConfiguration::parseInfoArguments(const std::string& line)
{
    // info face="Script" size=32 bold=0 italic=0 charset="" unicode=1 stretchH=100 smooth=1 aa=1
    //      padding=1,1,1,1 spacing=2,2
    FntLine fields = splitFntLine(line);
    std::map<std::string, std::string>::const_iterator padding = fields.values.find("padding");
    if (padding != fields.values.end())
    {
        int l = 0, t = 0, r = 0, b = 0;
        // The file lists padding as top, right, bottom, left. Padding changes only when all four
        // numbers are read.
        if (sscanf(padding->second.c_str(), "%d,%d,%d,%d", &t, &r, &b, &l) == 4)
        {
            m_tPadding.top = t;
            m_tPadding.right = r;
            m_tPadding.bottom = b;
            m_tPadding.left = l;
        }
    }
}

bool CCBMFontConfiguration::parseCommonArguments(const std::string& line)
{
    // common lineHeight=104 base=26 scaleW=1024 scaleH=512 pages=1 packed=0
    FntLine fields = splitFntLine(line);
    long lineHeight = 0;
    // The value is clamped to 0 to SHRT_MAX, so a missing, zero or negative height fails.
    if (!fields.integer("lineHeight", 0, SHRT_MAX, &lineHeight) || lineHeight <= 0)
    {
        CCLOG("cocos2d: CCBMFontConfiguration: the common line has no line height");
        return false;
    }
    m_nCommonHeight = (int)lineHeight;
    long pages = 1;
    // More than one page only logs; glyphs are still read from the first page's image.
    if (fields.integer("pages", 0, INT_MAX, &pages) && pages != 1)
    {
        CCLOG("cocos2d: CCBMFontConfiguration: only one page is supported; using the first of %ld", pages);
    }
    return true;
}

bool CCBMFontConfiguration::parseCharacterDefinition(const std::string& line,
                                                     ccBMFontDef* characterDefinition)
{
    // char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=44 xadvance=14 page=0 chnl=0
    FntLine fields = splitFntLine(line);
    long id = 0, x = 0, y = 0, width = 0, height = 0, xOffset = 0, yOffset = 0, xAdvance = 0;
    // id, x, y, width, height and xadvance are required. A negative width or height clamps to -1
    // and is refused below. Ids above 0xFFFF are stored but never match a UTF-16 unit of the text.
    bool complete = fields.integer("id", 0, 0x10FFFF, &id) && fields.integer("x", 0, INT_MAX, &x) &&
                    fields.integer("y", 0, INT_MAX, &y) && fields.integer("width", -1, SHRT_MAX, &width) &&
                    fields.integer("height", -1, SHRT_MAX, &height) &&
                    fields.integer("xadvance", SHRT_MIN, SHRT_MAX, &xAdvance);
    if (!complete || width < 0 || height < 0)
    {
        CCLOG("cocos2d: CCBMFontConfiguration: skipping a broken character line: %s", line.c_str());
        return false;
    }
    // The offsets are optional and stay 0 when absent.
    fields.integer("xoffset", SHRT_MIN, SHRT_MAX, &xOffset);
    fields.integer("yoffset", SHRT_MIN, SHRT_MAX, &yOffset);

    characterDefinition->charID = (unsigned int)id;
    characterDefinition->rect = CCRectMake((float)x, (float)y, (float)width, (float)height);
    characterDefinition->xOffset = (short)xOffset;
    characterDefinition->yOffset = (short)yOffset;
    characterDefinition->xAdvance = (short)xAdvance;
    return true;
}

void CCBMFontConfiguration::parseKerningEntry(const std::string& line)
{
    // kerning first=121 second=44 amount=-7
    FntLine fields = splitFntLine(line);
    long first = 0, second = 0, amount = 0;
    // Pairs need all three keys. The characters are clamped to 16 bits and the amount to the short
    // range.
    if (!fields.integer("first", 0, 0xFFFF, &first) || !fields.integer("second", 0, 0xFFFF, &second) ||
        !fields.integer("amount", SHRT_MIN, SHRT_MAX, &amount))
    {
        CCLOG("cocos2d: CCBMFontConfiguration: skipping a broken kerning line: %s", line.c_str());
        return;
    }
    unsigned int key = ((unsigned int)first << 16) | ((unsigned int)second & 0xffff);
    m_tKerningDictionary[key] = (int)amount;
}

// -- CCLabelBMFont ---------------------------------------------------------------------------

void CCLabelBMFont::purgeCachedData()
{
    // Releases the whole cache, including the dictionary.
    FNTConfigRemoveCache();
}

void CCLabelBMFont::clearCachedConfigurations()
{
    if (s_pConfigurations)
    {
        // Empties the cache but keeps the dictionary for later loads.
        s_pConfigurations->removeAllObjects();
    }
}

CCSize CCLabelBMFont::calcFontSize(const unsigned short* text, const char* fntFile)
{
    size_t length = 0;
    if (text)
    {
        // The text ends at the first zero unit.
        while (text[length] != 0)
        {
            length++;
        }
    }
    if (length == 0)
    {
        return CCSizeZero;
    }
    CCBMFontConfiguration* config = FNTConfigLoadFile(fntFile);
    if (!config)
    {
        return CCSizeZero;
    }
    // No callback is given, so only the size is computed, in pixels. At a content scale of 2, 200
    // by 60 pixels becomes 100 by 30 points.
    CCSize size = placeGlyphs(config, text, length, "calcFontSize", nullptr);
    float scale = CC_CONTENT_SCALE_FACTOR();
    return CCSizeMake(size.width / scale, size.height / scale);
}

CCLabelBMFont* CCLabelBMFont::create()
{
    CCLabelBMFont* pRet = new CCLabelBMFont();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->init())
    {
        return pRet;
    }
    return NULL;
}

CCLabelBMFont* CCLabelBMFont::create(const char* str, const char* fntFile, float width,
                                     CCTextAlignment alignment, CCPoint imageOffset)
{
    CCLabelBMFont* pRet = new CCLabelBMFont();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->initWithString(str, fntFile, width, alignment, imageOffset))
    {
        return pRet;
    }
    return NULL;
}

CCLabelBMFont* CCLabelBMFont::create(const char* str, const char* fntFile, float width,
                                     CCTextAlignment alignment)
{
    return create(str, fntFile, width, alignment, CCPointZero);
}

CCLabelBMFont* CCLabelBMFont::create(const char* str, const char* fntFile, float width)
{
    return create(str, fntFile, width, kCCTextAlignmentLeft, CCPointZero);
}

CCLabelBMFont* CCLabelBMFont::create(const char* str, const char* fntFile)
{
    return create(str, fntFile, kCCLabelAutomaticWidth, kCCTextAlignmentLeft, CCPointZero);
}

bool CCLabelBMFont::init()
{
    // Without a font this builds a label that draws nothing until setFntFile is called.
    return initWithString(NULL, NULL, kCCLabelAutomaticWidth, kCCTextAlignmentLeft, CCPointZero);
}

CCLabelBMFont::CCLabelBMFont()
    : m_pAlignment(kCCTextAlignmentCenter), m_fWidth(-1.0f), m_pConfiguration(NULL),
      m_bLineBreakWithoutSpaces(false), m_tImageOffset(CCPointZero), m_cDisplayedOpacity(255),
      m_cRealOpacity(255), m_tDisplayedColor(ccWHITE), m_tRealColor(ccWHITE), m_bCascadeColorEnabled(true),
      m_bCascadeOpacityEnabled(true), m_bIsOpacityModifyRGB(false)
{
}

CCLabelBMFont::~CCLabelBMFont()
{
    CC_SAFE_RELEASE(m_pConfiguration);
}

bool CCLabelBMFont::initWithString(const char* theString, const char* fntFile, float width,
                                   CCTextAlignment alignment, CCPoint imageOffset)
{
    // Debug builds assert here. Release builds refuse a second init and return false.
    CCAssert(!m_pConfiguration, "re-init is no longer supported");
    if (m_pConfiguration)
    {
        return false;
    }

    CCTexture2D* texture = NULL;
    if (fntFile)
    {
        CCBMFontConfiguration* newConf = FNTConfigLoadFile(fntFile);
        if (!newConf)
        {
            CCLOG("cocos2d: WARNING. CCLabelBMFont: Impossible to create font. Please check file: '%s'",
                  fntFile);
            return false;
        }
        // The configuration is retained only after its image loads, so a failure leaves the label
        // with no configuration.
        texture = CCTextureCache::sharedTextureCache()->addImage(newConf->getAtlasName());
        if (!texture)
        {
            CCLOG("cocos2d: WARNING. CCLabelBMFont: Impossible to load the image of font '%s': %s", fntFile,
                  newConf->getAtlasName());
            return false;
        }
        newConf->retain();
        m_pConfiguration = newConf;
        m_sFntFile = fntFile;
    }
    else
    {
        // With no font, an empty texture lets the batch node initialise. createFontChars then
        // places nothing because there is no configuration.
        texture = new CCTexture2D();
        texture->autorelease();
    }

    if (!theString)
    {
        theString = "";
    }

    // The starting capacity is the UTF-8 byte count, which is never smaller than the number of
    // UTF-16 units.
    if (!CCSpriteBatchNode::initWithTexture(texture, (unsigned int)strlen(theString)))
    {
        return false;
    }

    m_fWidth = width;
    m_pAlignment = alignment;

    m_cDisplayedOpacity = m_cRealOpacity = 255;
    m_tDisplayedColor = m_tRealColor = ccWHITE;
    m_bCascadeOpacityEnabled = true;
    m_bCascadeColorEnabled = true;

    m_obContentSize = CCSizeZero;

    // With premultiplied alpha, sprites multiply opacity into their RGB.
    m_bIsOpacityModifyRGB = m_pobTextureAtlas->getTexture()->hasPremultipliedAlpha();
    m_obAnchorPoint = ccp(0.5f, 0.5f);

    m_tImageOffset = imageOffset;

    // true stores the text as the initial string and runs updateLabel.
    setString(theString, true);
    return true;
}

// -- Text ------------------------------------------------------------------------------------

int CCLabelBMFont::kerningAmountForFirst(unsigned short first, unsigned short second)
{
    return m_pConfiguration ? m_pConfiguration->kerningAmountForPair(first, second) : 0;
}

void CCLabelBMFont::createFontChars()
{
    // With no font, the size becomes zero and the sprites hidden by setString stay hidden.
    if (!m_pConfiguration || !m_pobTextureAtlas)
    {
        setContentSize(CCSizeZero);
        return;
    }

    CCTexture2D* texture = m_pobTextureAtlas->getTexture();
    float scale = CC_CONTENT_SCALE_FACTOR();
    double commonHeight = m_pConfiguration->m_nCommonHeight;

    // Widens the UTF-16 units to the unsigned short form that placeGlyphs and the kerning look-up
    // take.
    std::vector<unsigned short> text(m_sString.begin(), m_sString.end());
    CCSize size =
        placeGlyphs(m_pConfiguration, text.data(), text.size(), "createFontChars",
                    [&](const GlyphPlacement& glyph)
                    {
                        // The rect in the font's image, converted from pixels to points. The image
                        // offset is then added in points.
                        CCRect rect = CC_RECT_PIXELS_TO_POINTS(glyph.def->rect);
                        rect.origin.x += m_tImageOffset.x;
                        rect.origin.y += m_tImageOffset.y;

                        // The sprite of a character is the child tagged with its index, made on first use.
                        CCSprite* fontChar = dynamic_cast<CCSprite*>(getChildByTag((int)glyph.index));
                        // A character keeps the sprite at its index, even when that sprite showed
                        // a different character before.
                        if (fontChar)
                        {
                            fontChar->setVisible(true);
                        }
                        else
                        {
                            fontChar = new CCSprite();
                            fontChar->initWithTexture(texture, rect);
                            // The character index is both the z order and the tag. The parent's
                            // retain replaces the one from new.
                            addChild(fontChar, (int)glyph.index, (int)glyph.index);
                            fontChar->release();

                            // The colour before the opacity: the opacity may be multiplied into it.
                            fontChar->setOpacityModifyRGB(m_bIsOpacityModifyRGB);
                            fontChar->updateDisplayedColor(m_tDisplayedColor);
                            fontChar->updateDisplayedOpacity(m_cDisplayedOpacity);
                        }

                        // This is set every time because a reused sprite may have shown another
                        // character.
                        fontChar->setTextureRect(rect, false, rect.size);

                        // The glyph's centre: offsets count from the line's top, y grows upwards.
                        double yOffset = commonHeight - glyph.def->yOffset;
                        CCPoint fontPos = ccp((float)(glyph.penX + glyph.def->xOffset +
                                                      glyph.def->rect.size.width * 0.5 + glyph.kerning),
                                              (float)(glyph.penY + yOffset - rect.size.height * 0.5 * scale));
                        fontChar->setPosition(CC_POINT_PIXELS_TO_POINTS(fontPos));
                    });

    // placeGlyphs measures in pixels.
    setContentSize(CC_SIZE_PIXELS_TO_POINTS(size));
}

void CCLabelBMFont::setString(const char* newString)
{
    setString(newString, true);
}

void CCLabelBMFont::setCString(const char* label)
{
    setString(label);
}

void CCLabelBMFont::setString(const char* newString, bool needUpdateLabel)
{
    if (!newString)
    {
        newString = "";
    }
    if (needUpdateLabel)
    {
        // Only text set from outside is stored, so getString returns it rather than the wrapped
        // text.
        m_sInitialStringUTF8 = newString;
    }
    setString(utf8ToUtf16(newString), needUpdateLabel);
}

void CCLabelBMFont::setString(const std::u16string& newString, bool needUpdateLabel)
{
    if (needUpdateLabel)
    {
        // With true, m_sString is set later, when updateLabel calls back with false. With false,
        // the text placed may be the wrapped form.
        m_sInitialString = newString;
    }
    else
    {
        m_sString = newString;
    }

    // Sprites are kept for reuse; those the new text needs show again.
    CCObject* child = NULL;
    CCARRAY_FOREACH(m_pChildren, child)
    {
        static_cast<CCNode*>(child)->setVisible(false);
    }

    if (needUpdateLabel)
    {
        updateLabel();
    }
    else
    {
        createFontChars();
    }
}

const char* CCLabelBMFont::getString(void)
{
    return m_sInitialStringUTF8.c_str();
}

// -- Layout ----------------------------------------------------------------------------------

void CCLabelBMFont::updateLabel()
{
    // Places the unwrapped text. When wrapping leaves it unchanged, no second placement is needed.
    setString(m_sInitialString, false);

    // A width of zero or less leaves lines unwrapped.
    if (m_fWidth > 0 && m_pConfiguration)
    {
        std::u16string wrapped = wrapToWidth(m_sInitialString);
        if (wrapped != m_sString)
        {
            setString(wrapped, false);
        }
    }

    // Placement already starts each line at x 0, so left alignment needs no shift.
    if (m_pAlignment != kCCTextAlignmentLeft)
    {
        alignLines();
    }
}

// Each newline-separated paragraph is wrapped on its own, and the existing newlines are kept in
// the output.
std::u16string CCLabelBMFont::wrapToWidth(const std::u16string& text)
{
    // Measures in pixels as the glyphs are placed: the right edge of the rightmost glyph of a line.
    struct LineMeasure
    {
        double penX;
        double right;
        unsigned short previous;
    };
    CCBMFontConfiguration* config = m_pConfiguration;
    std::set<unsigned int>* charSet = config->getCharacterSet();
    // Skips characters with the same tests as placeGlyphs. right tracks the widest drawn edge,
    // which includes xOffset and the glyph's width, not the advance.
    auto extend = [config, charSet](LineMeasure m, char16_t c)
    {
        if (!charSet || charSet->find(c) == charSet->end())
        {
            return m;
        }
        const ccBMFontDef* def = config->fontDefForCharacter(c);
        if (!def)
        {
            return m;
        }
        int kerning = config->kerningAmountForPair(m.previous, c);
        m.right = std::max(m.right, m.penX + kerning + def->xOffset + def->rect.size.width);
        m.penX += def->xAdvance + kerning;
        m.previous = c;
        return m;
    };
    const LineMeasure empty = {0, 0, kNoCharacter};
    // The width is in the label's parent's space: scaled.
    double limit = m_fWidth * CC_CONTENT_SCALE_FACTOR();
    double scaleX = m_fScaleX;
    auto tooWide = [limit, scaleX](const LineMeasure& m) { return m.right * scaleX > limit; };
    auto hasWord = [](const std::u16string& s)
    {
        for (size_t i = 0; i < s.size(); i++)
        {
            if (!isSpaceCharacter(s[i]))
            {
                return true;
            }
        }
        return false;
    };

    std::u16string out;
    size_t start = 0;
    while (true)
    {
        size_t newline = text.find(u'\n', start);
        size_t end = newline == std::u16string::npos ? text.size() : newline;

        std::u16string line;
        LineMeasure measure = empty;
        if (m_bLineBreakWithoutSpaces)
        {
            // Any character that would stick out starts a new line.
            for (size_t i = start; i < end; i++)
            {
                char16_t c = text[i];
                LineMeasure next = extend(measure, c);
                // A break comes only before a non-space and only once the line holds a non-space.
                // A single character wider than the limit therefore stays, and spaces that
                // overflow stay until the next break trims them.
                if (!isSpaceCharacter(c) && hasWord(line) && tooWide(next))
                {
                    out += trimTrailingSpaces(line);
                    out += u'\n';
                    line.assign(1, c);
                    // The new line is measured from scratch, so its first character has no kerning
                    // against the one before the break.
                    measure = extend(empty, c);
                }
                else
                {
                    line += c;
                    measure = next;
                }
            }
        }
        else
        {
            // Whole words move to the next line; a word wider than the line stays whole.
            size_t i = start;
            while (i < end)
            {
                size_t wordStart = i;
                while (wordStart < end && isSpaceCharacter(text[wordStart]))
                {
                    wordStart++;
                }
                size_t wordEnd = wordStart;
                while (wordEnd < end && !isSpaceCharacter(text[wordEnd]))
                {
                    wordEnd++;
                }
                std::u16string spaces = text.substr(i, wordStart - i);
                std::u16string word = text.substr(wordStart, wordEnd - wordStart);
                i = wordEnd;
                // Only spaces were left, so they go on the line untrimmed and the paragraph ends.
                if (word.empty())
                {
                    line += spaces;
                    break;
                }
                LineMeasure next = measure;
                for (size_t k = 0; k < spaces.size(); k++)
                {
                    next = extend(next, spaces[k]);
                }
                for (size_t k = 0; k < word.size(); k++)
                {
                    next = extend(next, word[k]);
                }
                // With limit 100, "hello" at 60 plus " world" at 125 breaks: "hello" is output,
                // and the new line starts with "world". The spaces between them are dropped.
                if (hasWord(line) && tooWide(next))
                {
                    out += trimTrailingSpaces(line);
                    out += u'\n';
                    line = word;
                    measure = empty;
                    for (size_t k = 0; k < word.size(); k++)
                    {
                        measure = extend(measure, word[k]);
                    }
                }
                else
                {
                    line += spaces;
                    line += word;
                    measure = next;
                }
            }
        }
        out += line;

        if (newline == std::u16string::npos)
        {
            break;
        }
        out += u'\n';
        start = newline + 1;
    }
    return out;
}

void CCLabelBMFont::alignLines()
{
    float contentWidth = getContentSize().width;
    size_t lineStart = 0;
    // The pass at i equal to the size handles a last line that has no newline.
    for (size_t i = 0; i <= m_sString.size(); i++)
    {
        if (i < m_sString.size() && m_sString[i] != u'\n')
        {
            continue;
        }

        // The line ends at the right edge of its last glyph.
        CCSprite* lastChar = NULL;
        // Finds the line's last visible sprite by searching tags backwards. Skipped characters and
        // lines without glyphs have none, and such a line is left where it is.
        for (size_t j = i; j > lineStart && !lastChar; j--)
        {
            CCSprite* sprite = dynamic_cast<CCSprite*>(getChildByTag((int)(j - 1)));
            if (sprite && sprite->isVisible())
            {
                lastChar = sprite;
            }
        }
        if (lastChar)
        {
            // The line's right edge in points, measured from x 0. With content width 100 and line
            // width 60, centring shifts the line by 20 and right alignment by 40.
            float lineWidth = lastChar->getPosition().x + lastChar->getContentSize().width / 2.0f;
            float shift = 0;
            switch (m_pAlignment)
            {
            case kCCTextAlignmentCenter:
                shift = contentWidth / 2.0f - lineWidth / 2.0f;
                break;
            case kCCTextAlignmentRight:
                shift = contentWidth - lineWidth;
                break;
            default:
                break;
            }
            if (shift != 0)
            {
                for (size_t j = lineStart; j < i; j++)
                {
                    CCSprite* sprite = dynamic_cast<CCSprite*>(getChildByTag((int)j));
                    if (sprite && sprite->isVisible())
                    {
                        sprite->setPosition(ccpAdd(sprite->getPosition(), ccp(shift, 0.0f)));
                    }
                }
            }
        }
        // The next line starts after this newline.
        lineStart = i + 1;
    }
}

void CCLabelBMFont::setAnchorPoint(const CCPoint& point)
{
    // Layout is redone only when the anchor actually changes.
    if (!point.equals(m_obAnchorPoint))
    {
        CCSpriteBatchNode::setAnchorPoint(point);
        updateLabel();
    }
}

void CCLabelBMFont::setAlignment(CCTextAlignment alignment)
{
    m_pAlignment = alignment;
    // Each of these setters lays the label out again at once. The scale setters matter because
    // wrapping reads m_fScaleX.
    updateLabel();
}

void CCLabelBMFont::setWidth(float width)
{
    m_fWidth = width;
    updateLabel();
}

void CCLabelBMFont::setLineBreakWithoutSpace(bool breakWithoutSpace)
{
    m_bLineBreakWithoutSpaces = breakWithoutSpace;
    updateLabel();
}

void CCLabelBMFont::setScale(float scale)
{
    CCSpriteBatchNode::setScale(scale);
    updateLabel();
}

void CCLabelBMFont::setScaleX(float scaleX)
{
    CCSpriteBatchNode::setScaleX(scaleX);
    updateLabel();
}

void CCLabelBMFont::setScaleY(float scaleY)
{
    CCSpriteBatchNode::setScaleY(scaleY);
    updateLabel();
}

void CCLabelBMFont::setFntFile(const char* fntFile)
{
    // NULL or the current file changes nothing.
    if (!fntFile || m_sFntFile == fntFile)
    {
        return;
    }
    CCBMFontConfiguration* newConf = FNTConfigLoadFile(fntFile);
    if (!newConf)
    {
        CCLOG("cocos2d: WARNING. CCLabelBMFont: Impossible to create font. Please check file: '%s'", fntFile);
        return;
    }
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(newConf->getAtlasName());
    if (!texture)
    {
        CCLOG("cocos2d: WARNING. CCLabelBMFont: Impossible to load the image of font '%s': %s", fntFile,
              newConf->getAtlasName());
        return;
    }

    m_sFntFile = fntFile;
    // The new configuration is retained before the old one is released, and only after its image
    // has loaded, so a failure leaves the label as it was.
    newConf->retain();
    CC_SAFE_RELEASE(m_pConfiguration);
    m_pConfiguration = newConf;

    // The old glyphs' sprites belong to the old page: they go, and the text is laid out anew.
    removeAllChildrenWithCleanup(true);
    setTexture(texture);
    m_bIsOpacityModifyRGB = texture->hasPremultipliedAlpha();
    updateLabel();
}

const char* CCLabelBMFont::getFntFile()
{
    return m_sFntFile.c_str();
}

// -- Colour and opacity ----------------------------------------------------------------------

const ccColor3B& CCLabelBMFont::getColor()
{
    return m_tRealColor;
}

const ccColor3B& CCLabelBMFont::getDisplayedColor()
{
    return m_tDisplayedColor;
}

void CCLabelBMFont::setColor(const ccColor3B& color)
{
    m_tDisplayedColor = m_tRealColor = color;
    // The glyphs show the label's colour whether or not it takes its parent's.
    updateDisplayedColor(m_bCascadeColorEnabled ? ccParentCascadeColor(m_pParent) : ccWHITE);
}

void CCLabelBMFont::updateDisplayedColor(const ccColor3B& parentColor)
{
    // The result goes to every child, the glyph sprites included.
    m_tDisplayedColor = ccCascadedColor(m_tRealColor, parentColor);
    ccCascadeColorToChildren(m_pChildren, m_tDisplayedColor);
}

GLubyte CCLabelBMFont::getOpacity()
{
    return m_cRealOpacity;
}

GLubyte CCLabelBMFont::getDisplayedOpacity()
{
    return m_cDisplayedOpacity;
}

void CCLabelBMFont::setOpacity(GLubyte opacity)
{
    m_cDisplayedOpacity = m_cRealOpacity = opacity;
    // As with colour, the label's own opacity reaches the glyphs even when it does not take its
    // parent's.
    updateDisplayedOpacity(m_bCascadeOpacityEnabled ? ccParentCascadeOpacity(m_pParent) : 255);
}

void CCLabelBMFont::updateDisplayedOpacity(GLubyte parentOpacity)
{
    m_cDisplayedOpacity = ccCascadedOpacity(m_cRealOpacity, parentOpacity);
    ccCascadeOpacityToChildren(m_pChildren, m_cDisplayedOpacity);
}

bool CCLabelBMFont::isOpacityModifyRGB()
{
    return m_bIsOpacityModifyRGB;
}

void CCLabelBMFont::setOpacityModifyRGB(bool isOpacityModifyRGB)
{
    // Existing sprites are changed here. createFontChars gives new sprites the same setting.
    m_bIsOpacityModifyRGB = isOpacityModifyRGB;
    CCObject* child = NULL;
    CCARRAY_FOREACH(m_pChildren, child)
    {
        CCRGBAProtocol* item = dynamic_cast<CCRGBAProtocol*>(child);
        if (item)
        {
            item->setOpacityModifyRGB(m_bIsOpacityModifyRGB);
        }
    }
}

bool CCLabelBMFont::isCascadeOpacityEnabled()
{
    return m_bCascadeOpacityEnabled;
}

void CCLabelBMFont::setCascadeOpacityEnabled(bool cascadeOpacityEnabled)
{
    // Only the flag is stored. setColor and setOpacity read it the next time they run.
    m_bCascadeOpacityEnabled = cascadeOpacityEnabled;
}

bool CCLabelBMFont::isCascadeColorEnabled()
{
    return m_bCascadeColorEnabled;
}

void CCLabelBMFont::setCascadeColorEnabled(bool cascadeColorEnabled)
{
    m_bCascadeColorEnabled = cascadeColorEnabled;
}

NS_CC_END
