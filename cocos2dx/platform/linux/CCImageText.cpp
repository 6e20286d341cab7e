// Text into images with FreeType, fonts found through the alias table and fontconfig. Drawing
// (CCImage::initWithString) and measuring (CCImage::calculateStringWidth) share one layout, so a
// label's size is what the measurement answers.
#include "CCDirector.h"
#include "CCFileUtils.h"
#include "CCFontAliases.h"
#include "CCImage.h"
#include "CCTextGlyphs.h"
#include "ccMacros.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <fontconfig/fontconfig.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

NS_CC_BEGIN

namespace
{
struct FontFace
{
    FT_Face face;
    // The file's bytes for fonts read through the file utilities (FreeType reads them in place).
    std::vector<unsigned char> data;
};

// Lower case without spaces, for comparing family names.
std::string normalizedName(const std::string& name)
{
    std::string out;
    for (size_t i = 0; i < name.size(); i++)
    {
        if (name[i] != ' ')
        {
            out += (char)tolower((unsigned char)name[i]);
        }
    }
    return out;
}

bool hasFontFileExtension(const std::string& name)
{
    size_t dot = name.rfind('.');
    if (dot == std::string::npos)
    {
        return false;
    }
    std::string ext = normalizedName(name.substr(dot));
    return ext == ".ttf" || ext == ".otf" || ext == ".ttc";
}

// The last path component without its extension: "fonts/Arial.ttf" names the font "Arial".
std::string fontNameFromPath(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
    {
        name = name.substr(0, dot);
    }
    return name;
}

/**
 * Every FreeType face in use, by file, and what each font name resolved to. Faces are kept for
 * the life of the process: games use a handful of fonts. One lock covers everything, since
 * FreeType faces are not safe to share between threads.
 */
class FontLibrary
{
public:
    static FontLibrary& instance()
    {
        // Never destroyed: faces stay valid until the process ends, whatever exits when.
        static FontLibrary* library = new FontLibrary();
        return *library;
    }

    std::mutex& mutex() { return m_mutex; }

    /**
     * The face for a font name: a .ttf/.otf path through the file utilities, else the name (the
     * path's last component without extension) through the alias table and fontconfig. NULL
     * when the font is not known here.
     */
    FontFace* faceForName(const std::string& fontName)
    {
        if (!m_library || fontName.empty())
        {
            return NULL;
        }
        if (hasFontFileExtension(fontName))
        {
            FontFace* face = gameFont(fontName);
            if (face)
            {
                return face;
            }
        }
        std::string name = fontNameFromPath(fontName);
        std::map<std::string, FontFace*>::iterator found = m_byName.find(name);
        if (found != m_byName.end())
        {
            return found->second;
        }
        FontFace* face = systemFont(name);
        m_byName[name] = face;
        return face;
    }

    // The face drawn with when a name is unknown: the default family, else fontconfig's sans.
    FontFace* defaultFace()
    {
        if (!m_library)
        {
            return NULL;
        }
        if (!m_bDefaultLooked)
        {
            m_bDefaultLooked = true;
            m_pDefault = faceForName(ccDefaultFontFamily());
            if (!m_pDefault)
            {
                m_pDefault = matchFont("sans-serif", false, false, NULL, false);
            }
            if (!m_pDefault)
            {
                CCLOG("cocos2d: CCImage: no font at all is installed; text is not drawn");
            }
        }
        return m_pDefault;
    }

    // Logs once per name that drawing falls back to the default font.
    void reportUnknownFont(const std::string& fontName)
    {
        if (m_reported.insert(fontName).second)
        {
            CCLOG("cocos2d: CCImage: unknown font \"%s\", drawing with %s", fontName.c_str(),
                  ccDefaultFontFamily());
        }
    }

    // A face that has the character, for characters the chosen font lacks; NULL when none has it.
    FontFace* fallbackFor(unsigned int codepoint)
    {
        std::unordered_map<unsigned int, FontFace*>::iterator found = m_fallbacks.find(codepoint);
        if (found != m_fallbacks.end())
        {
            return found->second;
        }
        FontFace* face = NULL;
        FontFace* def = defaultFace();
        if (def && FT_Get_Char_Index(def->face, codepoint) != 0)
        {
            face = def;
        }
        else
        {
            face = matchFont("sans-serif", false, false, NULL, false, codepoint);
            if (face && FT_Get_Char_Index(face->face, codepoint) == 0)
            {
                face = NULL;
            }
        }
        if (m_fallbacks.size() > 4096)
        {
            m_fallbacks.clear();
        }
        m_fallbacks[codepoint] = face;
        return face;
    }

    FT_Library freeType() { return m_library; }

    // Hinted advance in 26.6 of a glyph at the face's current size, cached.
    FT_Pos advance(FontFace* face, FT_UInt glyph, int pixelSize)
    {
        AdvanceKey key = {face, pixelSize, glyph};
        std::unordered_map<AdvanceKey, FT_Pos, AdvanceKeyHash>::iterator found = m_advances.find(key);
        if (found != m_advances.end())
        {
            return found->second;
        }
        FT_Pos value = 0;
        if (FT_Load_Glyph(face->face, glyph, FT_LOAD_DEFAULT) == 0)
        {
            value = face->face->glyph->advance.x;
        }
        if (m_advances.size() > 65536)
        {
            m_advances.clear();
        }
        m_advances[key] = value;
        return value;
    }

    // A glyph's rendered coverage at one size, as FreeType gave it (rows top first).
    struct RenderedGlyph
    {
        int left;
        int top;
        FT_Bitmap bitmap;
        std::vector<unsigned char> pixels;
    };

    // The rendered glyph, cached: labels that change every frame draw the same few glyphs again
    // and again. NULL when FreeType cannot render it.
    const RenderedGlyph* renderedGlyph(FontFace* face, FT_UInt glyph, int pixelSize)
    {
        AdvanceKey key = {face, pixelSize, glyph};
        std::unordered_map<AdvanceKey, RenderedGlyph, AdvanceKeyHash>::iterator found = m_rendered.find(key);
        if (found != m_rendered.end())
        {
            return &found->second;
        }
        if (FT_Load_Glyph(face->face, glyph, FT_LOAD_DEFAULT) != 0 ||
            FT_Render_Glyph(face->face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        {
            return NULL;
        }
        const FT_GlyphSlot slot = face->face->glyph;
        const FT_Bitmap& from = slot->bitmap;
        size_t rowBytes = (size_t)std::abs(from.pitch);
        if (m_uRenderedBytes > kRenderedGlyphBytes)
        {
            m_rendered.clear();
            m_uRenderedBytes = 0;
        }
        RenderedGlyph& to = m_rendered[key];
        to.left = slot->bitmap_left;
        to.top = slot->bitmap_top;
        to.bitmap = from;
        to.pixels.resize(rowBytes * from.rows);
        for (unsigned int row = 0; row < from.rows; row++)
        {
            memcpy(&to.pixels[row * rowBytes], from.buffer + (long)row * from.pitch, rowBytes);
        }
        to.bitmap.pitch = (int)rowBytes;
        to.bitmap.buffer = to.pixels.empty() ? NULL : to.pixels.data();
        m_uRenderedBytes += to.pixels.size() + sizeof(RenderedGlyph);
        return &to;
    }

private:
    static const size_t kRenderedGlyphBytes = 4 << 20;

    struct AdvanceKey
    {
        FontFace* face;
        int pixelSize;
        FT_UInt glyph;
        bool operator==(const AdvanceKey& o) const
        {
            return face == o.face && pixelSize == o.pixelSize && glyph == o.glyph;
        }
    };
    struct AdvanceKeyHash
    {
        size_t operator()(const AdvanceKey& k) const
        {
            return std::hash<const void*>()(k.face) ^ ((size_t)k.pixelSize * 0x9e3779b97f4a7c15ULL) ^
                   ((size_t)k.glyph << 1);
        }
    };

    FontLibrary() : m_library(NULL), m_bDefaultLooked(false), m_pDefault(NULL)
    {
        if (FT_Init_FreeType(&m_library) != 0)
        {
            m_library = NULL;
            CCLOG("cocos2d: CCImage: FreeType cannot start; text is not drawn");
        }
        if (!FcInit())
        {
            CCLOG("cocos2d: CCImage: fontconfig cannot start; only font files can be used");
        }
    }

    FontFace* loadFace(const std::string& key, const std::string& path, int index,
                       std::vector<unsigned char>* data)
    {
        std::map<std::string, FontFace*>::iterator found = m_byFile.find(key);
        if (found != m_byFile.end())
        {
            return found->second;
        }
        FontFace* face = new FontFace();
        face->face = NULL;
        FT_Error error;
        if (data)
        {
            face->data.swap(*data);
            error = FT_New_Memory_Face(m_library, face->data.data(), (FT_Long)face->data.size(), index,
                                       &face->face);
        }
        else
        {
            error = FT_New_Face(m_library, path.c_str(), index, &face->face);
        }
        if (error != 0 || !face->face || !FT_IS_SCALABLE(face->face))
        {
            CCLOG("cocos2d: CCImage: cannot use the font file %s (FreeType error %d)", path.c_str(),
                  (int)error);
            if (face->face)
            {
                FT_Done_Face(face->face);
            }
            delete face;
            face = NULL;
        }
        m_byFile[key] = face;
        return face;
    }

    // A font file shipped with the game, read through the file utilities (and so from packages).
    FontFace* gameFont(const std::string& path)
    {
        // A missing file is looked for once, not at every label (each look logs).
        if (m_missingFiles.count(path))
        {
            return NULL;
        }
        CCFileUtils* fileUtils = CCFileUtils::sharedFileUtils();
        std::string fullPath = fileUtils->fullPathForFilename(path.c_str());
        std::string key = "file:" + fullPath;
        std::map<std::string, FontFace*>::iterator found = m_byFile.find(key);
        if (found != m_byFile.end())
        {
            return found->second;
        }
        unsigned long size = 0;
        unsigned char* bytes = fileUtils->getFileData(fullPath.c_str(), "rb", &size);
        if (!bytes || size == 0)
        {
            CC_SAFE_DELETE_ARRAY(bytes);
            m_missingFiles.insert(path);
            return NULL;
        }
        std::vector<unsigned char> data(bytes, bytes + size);
        delete[] bytes;
        return loadFace(key, fullPath, 0, &data);
    }

    FontFace* systemFont(const std::string& name)
    {
        const CCFontAlias* alias = ccFontAliasForName(name.c_str());
        if (alias)
        {
            return matchFont(alias->family, alias->bold, alias->italic, alias->family, true);
        }
        FontFace* face = matchFont(name.c_str(), false, false, name.c_str(), true);
        if (!face)
        {
            face = matchPostScriptName(name);
        }
        return face;
    }

    /**
     * fontconfig's best match for a family (and style, and a character when codepoint is not 0).
     * With mustHaveFamily the match counts only when its family is the one asked for, since
     * fontconfig always answers something.
     */
    FontFace* matchFont(const char* family, bool bold, bool italic, const char* mustHaveFamily,
                        bool checkFamily, unsigned int codepoint = 0)
    {
        FcPattern* pattern = FcPatternCreate();
        if (!pattern)
        {
            return NULL;
        }
        FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)family);
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcCharSet* charset = NULL;
        if (codepoint)
        {
            charset = FcCharSetCreate();
            FcCharSetAddChar(charset, codepoint);
            FcPatternAddCharSet(pattern, FC_CHARSET, charset);
        }
        FcConfigSubstitute(NULL, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(NULL, pattern, &result);
        FontFace* face = NULL;
        if (match)
        {
            bool familyOk = !checkFamily;
            FcChar8* value = NULL;
            for (int i = 0; !familyOk && FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch;
                 i++)
            {
                familyOk = normalizedName((const char*)value) == normalizedName(mustHaveFamily);
            }
            FcChar8* file = NULL;
            int index = 0;
            if (familyOk && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
            {
                FcPatternGetInteger(match, FC_INDEX, 0, &index);
                std::string path((const char*)file);
                char suffix[16];
                snprintf(suffix, sizeof(suffix), "#%d", index);
                face = loadFace("system:" + path + suffix, path, index, NULL);
            }
            FcPatternDestroy(match);
        }
        if (charset)
        {
            FcCharSetDestroy(charset);
        }
        FcPatternDestroy(pattern);
        return face;
    }

    // An installed font by its PostScript name ("LiberationSans-Bold").
    FontFace* matchPostScriptName(const std::string& name)
    {
        FcPattern* pattern = FcPatternCreate();
        FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_POSTSCRIPT_NAME, (char*)NULL);
        FontFace* face = NULL;
        if (pattern && objects)
        {
            FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, (const FcChar8*)name.c_str());
            FcFontSet* set = FcFontList(NULL, pattern, objects);
            if (set)
            {
                for (int i = 0; i < set->nfont && !face; i++)
                {
                    FcChar8* file = NULL;
                    int index = 0;
                    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
                    {
                        FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
                        std::string path((const char*)file);
                        char suffix[16];
                        snprintf(suffix, sizeof(suffix), "#%d", index);
                        face = loadFace("system:" + path + suffix, path, index, NULL);
                    }
                }
                FcFontSetDestroy(set);
            }
        }
        if (objects)
        {
            FcObjectSetDestroy(objects);
        }
        if (pattern)
        {
            FcPatternDestroy(pattern);
        }
        return face;
    }

    std::mutex m_mutex;
    FT_Library m_library;
    std::map<std::string, FontFace*> m_byFile;
    std::map<std::string, FontFace*> m_byName;
    std::set<std::string> m_missingFiles;
    std::set<std::string> m_reported;
    std::unordered_map<unsigned int, FontFace*> m_fallbacks;
    std::unordered_map<AdvanceKey, FT_Pos, AdvanceKeyHash> m_advances;
    std::unordered_map<AdvanceKey, RenderedGlyph, AdvanceKeyHash> m_rendered;
    size_t m_uRenderedBytes = 0;
    bool m_bDefaultLooked;
    FontFace* m_pDefault;
};

// UTF-8 to code points (into out, emptied first); a malformed sequence becomes U+FFFD and reading
// goes on.
void decodeUtf8(const char* text, std::vector<unsigned int>& out)
{
    out.clear();
    const unsigned char* p = (const unsigned char*)text;
    while (*p)
    {
        unsigned int c = *p;
        int extra = 0;
        unsigned int minimum = 0;
        if (c < 0x80)
        {
            out.push_back(c);
            p++;
            continue;
        }
        else if ((c & 0xe0) == 0xc0)
        {
            extra = 1;
            c &= 0x1f;
            minimum = 0x80;
        }
        else if ((c & 0xf0) == 0xe0)
        {
            extra = 2;
            c &= 0x0f;
            minimum = 0x800;
        }
        else if ((c & 0xf8) == 0xf0)
        {
            extra = 3;
            c &= 0x07;
            minimum = 0x10000;
        }
        else
        {
            out.push_back(0xfffd);
            p++;
            continue;
        }
        p++;
        int i = 0;
        for (; i < extra && (*p & 0xc0) == 0x80; i++, p++)
        {
            c = (c << 6) | (*p & 0x3f);
        }
        if (i < extra || c < minimum || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
        {
            c = 0xfffd;
        }
        out.push_back(c);
    }
}

// Characters a line may break before and after without a space (CJK ideographs, kana, Hangul,
// full-width forms).
bool breaksAnywhere(unsigned int c)
{
    return (c >= 0x2e80 && c <= 0x9fff) || (c >= 0xac00 && c <= 0xd7af) || (c >= 0xf900 && c <= 0xfaff) ||
           (c >= 0xff00 && c <= 0xffef) || (c >= 0x20000 && c <= 0x3ffff);
}

struct Glyph
{
    unsigned int codepoint;
    FontFace* face;
    FT_UInt index;
    FT_Pos advance; // 26.6
    FT_Pos kerning; // 26.6, to the previous glyph
    FT_Pos x;       // 26.6 from the line's start, set when the line is made
};

// A line is the run [begin, end) of its layout's glyphs.
struct Line
{
    size_t begin;
    size_t end;
    int width; // pixels
};

// Kept between texts (see TextScratch): its vectors keep their capacity.
struct TextLayout
{
    std::vector<Glyph> glyphs; // every line's glyphs, positioned in their line
    std::vector<Line> lines;
    std::vector<unsigned int> codepoints;
    std::vector<Glyph> paragraph;
    int ascent;
    int lineHeight;
    int width;
    int height;
};

bool setPixelSize(FontFace* face, int pixelSize)
{
    // Setting a size runs the font's hinting set-up: skipped when the size is already right.
    FT_Size size = face->face->size;
    if (size && size->metrics.x_ppem == pixelSize && size->metrics.y_ppem == pixelSize)
    {
        return true;
    }
    return FT_Set_Char_Size(face->face, 0, (FT_F26Dot6)pixelSize * 64, 72, 72) == 0;
}

int ceil26(FT_Pos v)
{
    return (int)((v + 63) >> 6);
}

void emitLine(const std::vector<Glyph>& glyphs, size_t begin, size_t end, bool trimTrailingSpaces,
              TextLayout& layout)
{
    if (trimTrailingSpaces)
    {
        while (end > begin && glyphs[end - 1].codepoint == ' ')
        {
            end--;
        }
    }
    Line line;
    line.begin = layout.glyphs.size();
    FT_Pos pen = 0;
    for (size_t i = begin; i < end; i++)
    {
        Glyph g = glyphs[i];
        if (i > begin)
        {
            pen += g.kerning;
        }
        g.x = pen;
        pen += g.advance;
        layout.glyphs.push_back(g);
    }
    line.end = layout.glyphs.size();
    line.width = ceil26(std::max<FT_Pos>(pen, 0));
    layout.lines.push_back(line);
}

/**
 * Lays the text out in the primary face at pixelSize: lines break at "\n", and, with maxWidth
 * above 0, wrap at spaces (or anywhere in CJK text, or inside a word too long for a line).
 * Characters the face lacks come from a fallback face on the same baseline. Called under the
 * library's lock.
 */
bool layoutText(FontLibrary& library, FontFace* primary, int pixelSize, const char* text, int maxWidth,
                TextLayout& layout)
{
    if (!setPixelSize(primary, pixelSize))
    {
        CCLOG("cocos2d: CCImage: font size %d cannot be used", pixelSize);
        return false;
    }
    const FT_Size_Metrics& metrics = primary->face->size->metrics;
    layout.ascent = ceil26(metrics.ascender);
    layout.lineHeight = layout.ascent + ceil26(-metrics.descender);
    layout.lines.clear();
    layout.glyphs.clear();

    std::vector<unsigned int>& codepoints = layout.codepoints;
    decodeUtf8(text, codepoints);
    std::vector<Glyph>& glyphs = layout.paragraph;
    size_t pos = 0;
    while (true)
    {
        // One paragraph: up to the next "\n".
        glyphs.clear();
        FontFace* previousFace = NULL;
        FT_UInt previousIndex = 0;
        for (; pos < codepoints.size() && codepoints[pos] != '\n'; pos++)
        {
            unsigned int c = codepoints[pos];
            if (c == '\r')
            {
                continue;
            }
            if (c == '\t')
            {
                c = ' ';
            }
            Glyph g;
            g.codepoint = c;
            g.face = primary;
            g.index = FT_Get_Char_Index(primary->face, c);
            if (g.index == 0)
            {
                FontFace* other = library.fallbackFor(c);
                if (other && setPixelSize(other, pixelSize))
                {
                    g.face = other;
                    g.index = FT_Get_Char_Index(other->face, c);
                }
            }
            g.advance = library.advance(g.face, g.index, pixelSize);
            g.kerning = 0;
            if (previousFace == g.face && FT_HAS_KERNING(g.face->face))
            {
                FT_Vector delta;
                if (FT_Get_Kerning(g.face->face, previousIndex, g.index, FT_KERNING_DEFAULT, &delta) == 0)
                {
                    g.kerning = delta.x;
                }
            }
            g.x = 0;
            previousFace = g.face;
            previousIndex = g.index;
            glyphs.push_back(g);
        }

        if (maxWidth <= 0 || glyphs.empty())
        {
            emitLine(glyphs, 0, glyphs.size(), false, layout);
        }
        else
        {
            FT_Pos limit = (FT_Pos)maxWidth * 64;
            size_t start = 0;
            while (start < glyphs.size())
            {
                FT_Pos pen = 0;
                size_t breakAt = start;
                size_t i = start;
                bool wrapped = false; // the line ends because the next glyph does not fit
                for (; i < glyphs.size(); i++)
                {
                    const Glyph& g = glyphs[i];
                    bool space = g.codepoint == ' ';
                    if (i > start && breaksAnywhere(g.codepoint))
                    {
                        breakAt = i;
                    }
                    FT_Pos next = pen + (i > start ? g.kerning : 0) + g.advance;
                    // Spaces may hang past the edge; anything else starts a new line.
                    if (!space && next > limit && i > start)
                    {
                        wrapped = true;
                        if (breakAt > start)
                        {
                            i = breakAt;
                        }
                        break;
                    }
                    pen = next;
                    if (space || breaksAnywhere(g.codepoint))
                    {
                        breakAt = i + 1;
                    }
                }
                emitLine(glyphs, start, i, true, layout);
                start = i;
                if (wrapped)
                {
                    while (start < glyphs.size() && glyphs[start].codepoint == ' ')
                    {
                        start++;
                    }
                }
            }
        }

        if (pos >= codepoints.size())
        {
            break;
        }
        pos++; // past the "\n"
    }

    layout.width = 0;
    for (size_t i = 0; i < layout.lines.size(); i++)
    {
        layout.width = std::max(layout.width, layout.lines[i].width);
    }
    layout.height = (int)layout.lines.size() * layout.lineHeight;
    return true;
}

// Coverage of one channel (fill or stroke) over the whole image.
struct Coverage
{
    int width;
    int height;
    std::vector<unsigned char> values;

    Coverage() : width(0), height(0) {}

    // w x h of nothing covered; the storage is kept from earlier texts.
    void reset(int w, int h)
    {
        width = w;
        height = h;
        values.assign((size_t)w * h, 0);
    }

    void blit(const FT_Bitmap& bitmap, int left, int top)
    {
        // The glyph's columns inside the image.
        int firstCol = std::max(0, -left);
        int endCol = std::min((int)bitmap.width, width - left);
        if (firstCol >= endCol)
        {
            return;
        }
        bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
        for (unsigned int row = 0; row < bitmap.rows; row++)
        {
            int y = top + (int)row;
            if (y < 0 || y >= height)
            {
                continue;
            }
            const unsigned char* src = bitmap.buffer + (long)row * bitmap.pitch;
            unsigned char* dst = values.data() + (size_t)y * width;
            if (mono)
            {
                for (int col = firstCol; col < endCol; col++)
                {
                    unsigned char v = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
                    dst[left + col] = std::max(dst[left + col], v);
                }
            }
            else
            {
                for (int col = firstCol; col < endCol; col++)
                {
                    dst[left + col] = std::max(dst[left + col], src[col]);
                }
            }
        }
    }
};

/**
 * The buffers of one text's layout and coverage, kept from text to text (labels whose text
 * changes every frame would otherwise allocate them each time). Used under the library's lock.
 */
struct TextScratch
{
    TextLayout layout;
    Coverage fill;
    Coverage stroke;

    static TextScratch& instance()
    {
        // Never destroyed, like the library it goes with.
        static TextScratch* scratch = new TextScratch();
        return *scratch;
    }

    // Gives back the storage of a large text, so that one big label does not keep it for good.
    void trim()
    {
        const size_t kKeepBytes = 256 << 10;
        if (fill.values.capacity() > kKeepBytes)
        {
            std::vector<unsigned char>().swap(fill.values);
        }
        if (stroke.values.capacity() > kKeepBytes)
        {
            std::vector<unsigned char>().swap(stroke.values);
        }
        if (layout.glyphs.capacity() > 4096)
        {
            std::vector<Glyph>().swap(layout.glyphs);
            std::vector<Glyph>().swap(layout.paragraph);
            std::vector<unsigned int>().swap(layout.codepoints);
            std::vector<Line>().swap(layout.lines);
        }
    }
};

struct TextStyle
{
    float fill[3];
    bool shadow;
    float shadowOffsetX;
    float shadowOffsetY;
    float shadowOpacity;
    bool stroke;
    float strokeColor[3];
    float strokeSize;
};

void renderGlyph(FontLibrary& library, FontFace* face, int pixelSize, FT_UInt index, int originX,
                 int baseline, Coverage& fill, Coverage* stroke, FT_Stroker stroker)
{
    if (!setPixelSize(face, pixelSize))
    {
        return;
    }
    if (!stroke)
    {
        const FontLibrary::RenderedGlyph* rendered = library.renderedGlyph(face, index, pixelSize);
        if (rendered)
        {
            fill.blit(rendered->bitmap, originX + rendered->left, baseline - rendered->top);
        }
        return;
    }
    if (FT_Load_Glyph(face->face, index, FT_LOAD_DEFAULT) != 0)
    {
        return;
    }
    FT_GlyphSlot slot = face->face->glyph;
    if (stroke && stroker && slot->format == FT_GLYPH_FORMAT_OUTLINE)
    {
        FT_Glyph glyph = NULL;
        if (FT_Get_Glyph(slot, &glyph) == 0)
        {
            if (FT_Glyph_Stroke(&glyph, stroker, 1) == 0 &&
                FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, NULL, 1) == 0)
            {
                FT_BitmapGlyph bitmapGlyph = (FT_BitmapGlyph)glyph;
                stroke->blit(bitmapGlyph->bitmap, originX + bitmapGlyph->left, baseline - bitmapGlyph->top);
            }
            FT_Done_Glyph(glyph);
        }
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0)
    {
        fill.blit(slot->bitmap, originX + slot->bitmap_left, baseline - slot->bitmap_top);
    }
}

// Premultiplied "over": src on top of dst, both RGBA in 0..1.
void over(float* dst, float r, float g, float b, float a)
{
    dst[0] = r + dst[0] * (1 - a);
    dst[1] = g + dst[1] * (1 - a);
    dst[2] = b + dst[2] * (1 - a);
    dst[3] = a + dst[3] * (1 - a);
}

unsigned char toByte(float v)
{
    return (unsigned char)std::min(255.0f, std::max(0.0f, v * 255.0f + 0.5f));
}

// The pixel of plain text in a fill colour at each coverage; true when every entry is its coverage
// in all four bytes (white text).
bool fillTable(const float fill[3], unsigned char table[256][4])
{
    bool isCoverage = true;
    for (int c = 0; c < 256; c++)
    {
        float a = c / 255.0f;
        float px[4] = {0, 0, 0, 0};
        over(px, fill[0] * a, fill[1] * a, fill[2] * a, a);
        for (int k = 0; k < 4; k++)
        {
            table[c][k] = toByte(px[k]);
            isCoverage = isCoverage && table[c][k] == c;
        }
    }
    return isCoverage;
}

/**
 * Lays text out into an image of width x height pixels when given, else the text's size, and
 * calls place(face, glyph, originX, baseline) for each glyph (rows from the top). The block of
 * lines sits in the image by the alignment code (high nibble vertical: 1 top, 2 bottom, 3 centre;
 * low nibble horizontal: 1 left, 2 right, 3 centre), each line aligned on its own. begin(w, h)
 * comes first. Called under the library's lock.
 */
template <typename Begin, typename Place>
bool layOutText(FontLibrary& library, const char* text, int width, int height, int align,
                const char* fontName, int pixelSize, Begin begin, Place place)
{
    std::string name = fontName ? fontName : "";
    FontFace* face = name.empty() ? NULL : library.faceForName(name);
    if (!face)
    {
        if (!name.empty())
        {
            library.reportUnknownFont(name);
        }
        face = library.defaultFace();
    }
    if (!face)
    {
        return false;
    }

    TextLayout& layout = TextScratch::instance().layout;
    if (!layoutText(library, face, pixelSize, text, width, layout))
    {
        return false;
    }
    int w = width > 0 ? width : layout.width;
    int h = height > 0 ? height : layout.height;
    if (w <= 0 || h <= 0 || !CCImage::isImageSizeAllowed((unsigned int)w, (unsigned int)h))
    {
        if (w > 0 && h > 0)
        {
            CCLOG("cocos2d: CCImage: text image of %d x %d pixels is too large", w, h);
        }
        return false;
    }
    begin(w, h);

    int vertical = (align >> 4) & 0x0f;
    int horizontal = align & 0x0f;
    int top = 0;
    if (vertical == 2)
    {
        top = h - layout.height;
    }
    else if (vertical == 3)
    {
        top = (h - layout.height) / 2;
    }
    for (size_t l = 0; l < layout.lines.size(); l++)
    {
        const Line& line = layout.lines[l];
        int left = 0;
        if (horizontal == 2)
        {
            left = w - line.width;
        }
        else if (horizontal == 3)
        {
            left = (w - line.width) / 2;
        }
        int baseline = top + (int)l * layout.lineHeight + layout.ascent;
        for (size_t i = line.begin; i < line.end; i++)
        {
            const Glyph& g = layout.glyphs[i];
            place(g.face, g.index, left + (int)((g.x + 32) >> 6), baseline);
        }
    }
    return true;
}

// Runs before the library's lock is let go.
struct TrimOnExit
{
    ~TrimOnExit() { TextScratch::instance().trim(); }
};

/**
 * Renders text into RGBA premultiplied pixels (malloc'ed, rows from the top), laid out by
 * layOutText.
 */
bool renderText(const char* text, int width, int height, int align, const char* fontName, int pixelSize,
                const TextStyle& style, unsigned char** pixels, int* outWidth, int* outHeight)
{
    FontLibrary& library = FontLibrary::instance();
    std::lock_guard<std::mutex> lock(library.mutex());
    TrimOnExit trimOnExit;
    TextScratch& scratch = TextScratch::instance();

    int w = 0, h = 0;
    Coverage& fill = scratch.fill;
    Coverage* stroke = NULL;
    FT_Stroker stroker = NULL;
    auto begin = [&](int imageWidth, int imageHeight)
    {
        w = imageWidth;
        h = imageHeight;
        fill.reset(w, h);
        if (style.stroke && style.strokeSize > 0)
        {
            stroke = &scratch.stroke;
            stroke->reset(w, h);
            // The stroke is centred on the outline, as wide as its size; the fill covers its inner
            // half.
            if (FT_Stroker_New(library.freeType(), &stroker) == 0)
            {
                FT_Stroker_Set(stroker, (FT_Fixed)(style.strokeSize * 32.0f), FT_STROKER_LINECAP_ROUND,
                               FT_STROKER_LINEJOIN_ROUND, 0);
            }
            else
            {
                stroker = NULL;
            }
        }
    };
    auto place = [&](FontFace* face, FT_UInt index, int originX, int baseline)
    { renderGlyph(library, face, pixelSize, index, originX, baseline, fill, stroke, stroker); };
    bool laidOut = layOutText(library, text, width, height, align, fontName, pixelSize, begin, place);
    if (stroker)
    {
        FT_Stroker_Done(stroker);
    }
    if (!laidOut)
    {
        return false;
    }

    unsigned char* out = (unsigned char*)malloc((size_t)w * h * 4);
    if (!out)
    {
        CCLOG("cocos2d: CCImage: out of memory for a text image of %d x %d pixels", w, h);
        return false;
    }
    // The shadow is the text's silhouette moved by the offset (y up), at the shadow's opacity;
    // it is not blurred.
    int dx = (int)lroundf(style.shadowOffsetX);
    int dy = -(int)lroundf(style.shadowOffsetY);
    if (!style.shadow && !stroke)
    {
        // Plain text: each pixel is the fill colour at its coverage, the same sums as below
        // taken once per coverage value. The table of the last colour is kept (under the
        // library's lock): labels changing every frame mostly share one colour.
        static float tableFill[3] = {-1.0f, -1.0f, -1.0f};
        static unsigned char table[256][4];
        // True when every entry is its coverage in all four bytes (white text): each pixel is then
        // its coverage repeated, which needs no table.
        static bool tableIsCoverage = false;
        if (memcmp(tableFill, style.fill, sizeof(tableFill)) != 0)
        {
            tableIsCoverage = fillTable(style.fill, table);
            memcpy(tableFill, style.fill, sizeof(tableFill));
        }
        const unsigned char* cov = fill.values.data();
        size_t count = (size_t)w * h;
        if (tableIsCoverage)
        {
            size_t at = 0;
#ifdef __SSE2__
            // Sixteen pixels a step: each coverage byte widened to four.
            for (; at + 16 <= count; at += 16)
            {
                __m128i c = _mm_loadu_si128((const __m128i*)(cov + at));
                __m128i lo = _mm_unpacklo_epi8(c, c);
                __m128i hi = _mm_unpackhi_epi8(c, c);
                __m128i* dst = (__m128i*)(out + at * 4);
                _mm_storeu_si128(dst + 0, _mm_unpacklo_epi16(lo, lo));
                _mm_storeu_si128(dst + 1, _mm_unpackhi_epi16(lo, lo));
                _mm_storeu_si128(dst + 2, _mm_unpacklo_epi16(hi, hi));
                _mm_storeu_si128(dst + 3, _mm_unpackhi_epi16(hi, hi));
            }
#endif
            for (; at < count; at++)
            {
                uint32_t v = cov[at] * 0x01010101u;
                memcpy(out + at * 4, &v, 4);
            }
        }
        else
        {
            for (size_t at = 0; at < count; at++)
            {
                memcpy(out + at * 4, table[cov[at]], 4);
            }
        }
        *pixels = out;
        *outWidth = w;
        *outHeight = h;
        return true;
    }
    for (int y = 0; y < h; y++)
    {
        for (int x = 0; x < w; x++)
        {
            size_t at = (size_t)y * w + x;
            float px[4] = {0, 0, 0, 0};
            if (style.shadow)
            {
                int sx = x - dx, sy = y - dy;
                if (sx >= 0 && sx < w && sy >= 0 && sy < h)
                {
                    size_t from = (size_t)sy * w + sx;
                    unsigned char cov = fill.values[from];
                    if (stroke)
                    {
                        cov = std::max(cov, stroke->values[from]);
                    }
                    over(px, 0, 0, 0, cov / 255.0f * std::min(1.0f, std::max(0.0f, style.shadowOpacity)));
                }
            }
            if (stroke)
            {
                float a = stroke->values[at] / 255.0f;
                over(px, style.strokeColor[0] * a, style.strokeColor[1] * a, style.strokeColor[2] * a, a);
            }
            float a = fill.values[at] / 255.0f;
            over(px, style.fill[0] * a, style.fill[1] * a, style.fill[2] * a, a);
            unsigned char* dst = out + at * 4;
            dst[0] = toByte(px[0]);
            dst[1] = toByte(px[1]);
            dst[2] = toByte(px[2]);
            dst[3] = toByte(px[3]);
        }
    }
    *pixels = out;
    *outWidth = w;
    *outHeight = h;
    return true;
}

float clamp01(float v)
{
    return std::min(1.0f, std::max(0.0f, v));
}
} // namespace

bool CCImage::initWithString(const char* pText, int nWidth, int nHeight, ETextAlign eAlignMask,
                             const char* pFontName, int nSize)
{
    return initWithStringShadowStroke(pText, nWidth, nHeight, eAlignMask, pFontName, nSize);
}

bool CCImage::initWithStringShadowStroke(const char* pText, int nWidth, int nHeight, ETextAlign eAlignMask,
                                         const char* pFontName, int nSize, float textTintR, float textTintG,
                                         float textTintB, bool shadow, float shadowOffsetX,
                                         float shadowOffsetY, float shadowOpacity, float shadowBlur,
                                         bool stroke, float strokeR, float strokeG, float strokeB,
                                         float strokeSize)
{
    if (!pText || !*pText || nSize < 1 || nWidth < 0 || nHeight < 0)
    {
        return false;
    }
    TextStyle style;
    style.fill[0] = clamp01(textTintR);
    style.fill[1] = clamp01(textTintG);
    style.fill[2] = clamp01(textTintB);
    style.shadow = shadow;
    style.shadowOffsetX = shadowOffsetX;
    style.shadowOffsetY = shadowOffsetY;
    style.shadowOpacity = shadowOpacity;
    style.stroke = stroke;
    style.strokeColor[0] = clamp01(strokeR);
    style.strokeColor[1] = clamp01(strokeG);
    style.strokeColor[2] = clamp01(strokeB);
    style.strokeSize = strokeSize;
    CC_UNUSED_PARAM(shadowBlur);

    unsigned char* pixels = NULL;
    int width = 0, height = 0;
    if (!renderText(pText, nWidth, nHeight, (int)eAlignMask, pFontName, nSize, style, &pixels, &width,
                    &height))
    {
        return false;
    }
    freeData();
    m_pData = pixels;
    m_nWidth = (unsigned short)width;
    m_nHeight = (unsigned short)height;
    m_nBitsPerComponent = 8;
    m_bHasAlpha = true;
    m_bPreMulti = true;
    return true;
}

bool CCImage::calculateStringWidth(const char* pText, int& width, int& height, ETextAlign eAlignMask,
                                   const char* pFontName, int nSize)
{
    CC_UNUSED_PARAM(eAlignMask);
    if (!pText || !pFontName || nSize < 1)
    {
        return false;
    }
    // Measured at the size a label draws in (points times the content scale), answered in points.
    float scale = CC_CONTENT_SCALE_FACTOR();
    if (scale <= 0)
    {
        scale = 1;
    }
    int pixelSize = (int)(nSize * scale);
    if (pixelSize < 1)
    {
        return false;
    }

    FontLibrary& library = FontLibrary::instance();
    std::lock_guard<std::mutex> lock(library.mutex());
    FontFace* face = library.faceForName(pFontName);
    if (!face)
    {
        return false;
    }
    TextLayout& layout = TextScratch::instance().layout;
    if (!layoutText(library, face, pixelSize, pText, 0, layout))
    {
        return false;
    }
    width = (int)(layout.width / scale);
    height = (int)(layout.height / scale);
    TextScratch::instance().trim();
    return true;
}

bool ccTextLayoutGlyphs(const char* pText, int nWidth, int nHeight, CCImage::ETextAlign eAlignMask,
                        const char* pFontName, int nSize, CCTextGlyphSink& sink)
{
    if (!pText || !*pText || nSize < 1 || nWidth < 0 || nHeight < 0)
    {
        return false;
    }
    FontLibrary& library = FontLibrary::instance();
    std::lock_guard<std::mutex> lock(library.mutex());
    TrimOnExit trimOnExit;
    auto begin = [&](int w, int h) { sink.begin(w, h); };
    auto place = [&](FontFace* face, FT_UInt index, int originX, int baseline)
    {
        if (sink.wantsBitmap(face, index))
        {
            CCTextGlyphBitmap out = {0, 0, 0, 0, 0, false, NULL};
            const FontLibrary::RenderedGlyph* rendered =
                setPixelSize(face, nSize) ? library.renderedGlyph(face, index, nSize) : NULL;
            if (rendered)
            {
                out.left = rendered->left;
                out.top = rendered->top;
                out.width = (int)rendered->bitmap.width;
                out.rows = (int)rendered->bitmap.rows;
                out.pitch = rendered->bitmap.pitch;
                out.mono = rendered->bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
                out.buffer = rendered->bitmap.buffer;
            }
            sink.bitmap(face, index, out);
        }
        sink.place(face, index, originX, baseline);
    };
    return layOutText(library, pText, nWidth, nHeight, (int)eAlignMask, pFontName, nSize, begin, place);
}

void ccTextFillTable(float r, float g, float b, unsigned char table[256][4])
{
    const float fill[3] = {clamp01(r), clamp01(g), clamp01(b)};
    fillTable(fill, table);
}

NS_CC_END
