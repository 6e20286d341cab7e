/*
 * Reads the packer's line-based atlas text into pages and regions, loads each page through an
 * optional loader, and then derives texture coordinates. Each page begins with a name line,
 * followed by "key: value" header lines; a line without a colon starts a region, whose key lines
 * follow, and a blank line ends the page. A failure at any step is reported through error and
 * disposes of any page already loaded. m_loaded runs in step with m_pages, so dispose unloads only
 * pages that did load.
 */
#include "SpineAtlas.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace spine
{

namespace
{

// A view into the input text, from begin up to end. It owns nothing and is valid only while that
// text lives.
struct Line
{
    const char* begin;
    const char* end;
    bool empty() const { return begin == end; }
    std::string text() const { return std::string(begin, end); }
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Used on every line and value, so surrounding spaces, tabs and a trailing carriage return never
// reach a comparison.
Line trim(const char* begin, const char* end)
{
    while (begin < end && isBlank(*begin))
    {
        ++begin;
    }
    while (end > begin && isBlank(end[-1]))
    {
        --end;
    }
    return Line{begin, end};
}

// Splits "key: value" at the first colon; false for a line without one.
bool splitKey(const Line& line, std::string& key, Line& value)
{
    // Only the first colon splits, so "a: b:c" gives key "a" and value "b:c".
    const char* colon = static_cast<const char*>(memchr(line.begin, ':', (size_t)(line.end - line.begin)));
    if (!colon)
    {
        return false;
    }
    key = trim(line.begin, colon).text();
    value = trim(colon + 1, line.end);
    return true;
}

// The comma-separated parts of a value, trimmed.
std::vector<std::string> tuple(const Line& value)
{
    // An empty value still yields one empty part, which parseInt then refuses.
    std::vector<std::string> parts;
    const char* p = value.begin;
    while (true)
    {
        const char* comma = static_cast<const char*>(memchr(p, ',', (size_t)(value.end - p)));
        const char* stop = comma ? comma : value.end;
        parts.push_back(trim(p, stop).text());
        // Splitting stops at five parts, enough to tell a four-number value from a longer one.
        // parseInts rejects any count that does not match.
        if (!comma || parts.size() > 4)
        {
            break;
        }
        p = comma + 1;
    }
    return parts;
}

// Requires the whole string to be a base-10 integer in [low, high]. "12x", an empty string and a
// value that overflows long all fail.
bool parseInt(const std::string& text, int low, int high, int& out)
{
    if (text.empty())
    {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    long value = strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high)
    {
        return false;
    }
    out = (int)value;
    return true;
}

// Reads exactly `count` integers in [low, high].
bool parseInts(const Line& value, size_t count, int low, int high, std::vector<int>& out)
{
    // For example, "3, 4" read with count 2 gives 3 and 4, while "3" or "3, 4, 5" fails.
    std::vector<std::string> parts = tuple(value);
    if (parts.size() != count)
    {
        return false;
    }
    out.resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        if (!parseInt(parts[i], low, high, out[i]))
        {
            return false;
        }
    }
    return true;
}

// The position of each name is cast to AtlasFormat, so this array must follow the enum's order.
bool parseFormat(const std::string& text, AtlasFormat& out)
{
    static const char* const names[] = {"Alpha",    "Intensity", "LuminanceAlpha", "RGB565",
                                        "RGBA4444", "RGB888",    "RGBA8888"};
    for (size_t i = 0; i < sizeof(names) / sizeof(names[0]); ++i)
    {
        if (text == names[i])
        {
            out = (AtlasFormat)i;
            return true;
        }
    }
    return false;
}

// The same positional mapping to AtlasFilter; an unknown name makes the filter line fail.
bool parseFilter(const std::string& text, AtlasFilter& out)
{
    static const char* const names[] = {"Nearest",
                                        "Linear",
                                        "MipMap",
                                        "MipMapNearestNearest",
                                        "MipMapLinearNearest",
                                        "MipMapNearestLinear",
                                        "MipMapLinearLinear"};
    for (size_t i = 0; i < sizeof(names) / sizeof(names[0]); ++i)
    {
        if (text == names[i])
        {
            out = (AtlasFilter)i;
            return true;
        }
    }
    return false;
}

// A page image is named relative to the atlas: no absolute names, no way up out of its folder.
bool isPlainRelativeName(const std::string& name)
{
    // Refuses an empty name, a leading slash, a backslash and an embedded NUL. The loop below
    // refuses any ".." segment, so "a/../b" fails while "a..b" passes.
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos ||
        name.find('\0') != std::string::npos)
    {
        return false;
    }
    // The loop condition also lets a trailing slash produce a final empty segment, which is not
    // "..".
    size_t start = 0;
    while (start <= name.size())
    {
        size_t slash = name.find('/', start);
        std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == "..")
        {
            return false;
        }
        if (slash == std::string::npos)
        {
            break;
        }
        start = slash + 1;
    }
    return true;
}

} // namespace

// The first failure is stored in reason and stops the loop, so every later step is gated on reason
// being empty.
Atlas* Atlas::read(const char* text, size_t size, const std::string& dir, AtlasPageLoader* loader,
                   std::string* error)
{
    std::string reason;
    std::unique_ptr<Atlas> atlas(new Atlas());
    atlas->m_pLoader = loader;
    AtlasPage* page = nullptr;
    AtlasRegion* region = nullptr;
    bool haveXY = false;
    bool haveSize = false;
    bool haveOrig = false;
    unsigned lineNumber = 0;

    // Closes the open region, if any. It fails when xy or size never appeared, and it makes orig
    // default to the size.
    auto finishRegion = [&]() -> bool
    {
        if (!region)
        {
            return true;
        }
        if (!haveXY || !haveSize)
        {
            reason = "region '" + region->name + "' has no xy or size";
            return false;
        }
        if (!haveOrig)
        {
            region->originalWidth = region->width;
            region->originalHeight = region->height;
        }
        region = nullptr;
        return true;
    };

    // On a missing or oversize text, reason is set here and the parse loop never runs.
    if (!text || size > kMaxTextSize)
    {
        reason = "atlas text missing or too large";
    }
    const char* p = text;
    // The guard keeps pointer arithmetic off a null text.
    const char* stop = text ? text + size : text;
    while (reason.empty() && p < stop)
    {
        // Lines end at a newline; the last line may lack one.
        const char* eol = static_cast<const char*>(memchr(p, '\n', (size_t)(stop - p)));
        const char* lineEnd = eol ? eol : stop;
        Line line = trim(p, lineEnd);
        p = eol ? eol + 1 : stop;
        // Counts every line, blank ones included, so the number in an error message is the line's
        // 1-based position in the text.
        ++lineNumber;

        if (line.empty())
        {
            // A blank line closes the page.
            if (!finishRegion())
            {
                break;
            }
            page = nullptr;
            continue;
        }
        // With no page open, any non-blank line is a new page's name. The count of pages is capped
        // before the new one is added.
        if (!page)
        {
            if (atlas->m_pages.size() >= kMaxPages)
            {
                reason = "too many pages";
                break;
            }
            std::string name = line.text();
            // The name is later joined to dir to load the image, so it must stay inside that
            // folder.
            if (!isPlainRelativeName(name))
            {
                reason = "page name '" + name + "' is not a plain relative name";
                break;
            }
            atlas->m_pages.emplace_back(new AtlasPage());
            page = atlas->m_pages.back().get();
            page->name = name;
            continue;
        }

        std::string key;
        Line value;
        // A line without a colon inside a page names a new region. Its fields come from the key
        // lines that follow, until the next name or blank line.
        if (!splitKey(line, key, value))
        {
            // A region name.
            if (!finishRegion())
            {
                break;
            }
            if (atlas->m_regions.size() >= kMaxRegions)
            {
                reason = "too many regions";
                break;
            }
            atlas->m_regions.emplace_back(new AtlasRegion());
            region = atlas->m_regions.back().get();
            region->name = line.text();
            region->page = page;
            haveXY = haveSize = haveOrig = false;
            continue;
        }

        std::vector<int> ints;
        bool ok = true;
        // Key lines before the first region of a page belong to the page header. Unknown header
        // keys are accepted and ignored.
        if (!region)
        {
            // Page header lines.
            if (key == "size")
            {
                ok = parseInts(value, 2, 0, kMaxCoordinate, ints);
                if (ok)
                {
                    page->width = ints[0];
                    page->height = ints[1];
                }
            }
            else if (key == "format")
            {
                ok = parseFormat(value.text(), page->format);
            }
            else if (key == "filter")
            {
                std::vector<std::string> parts = tuple(value);
                // The filter needs exactly two names, minification then magnification.
                ok = parts.size() == 2 && parseFilter(parts[0], page->minFilter) &&
                     parseFilter(parts[1], page->magFilter);
            }
            else if (key == "repeat")
            {
                std::string mode = value.text();
                ok = mode == "none" || mode == "x" || mode == "y" || mode == "xy";
                // "x" repeats only u, "y" only v, "xy" both, and "none" clamps both.
                page->uWrap = mode == "x" || mode == "xy" ? ATLAS_REPEAT : ATLAS_CLAMP_TO_EDGE;
                page->vWrap = mode == "y" || mode == "xy" ? ATLAS_REPEAT : ATLAS_CLAMP_TO_EDGE;
            }
            // Keys of later packers (premultiplied alpha and the like) are skipped.
        }
        else if (key == "rotate")
        {
            std::string mode = value.text();
            ok = mode == "true" || mode == "false" || mode == "90" || mode == "0";
            // "true" and "90" mark a rotated region, while "false" and "0" do not.
            // computeTextureCoordinates swaps its spans.
            region->rotate = mode == "true" || mode == "90";
        }
        else if (key == "xy")
        {
            ok = parseInts(value, 2, 0, kMaxCoordinate, ints);
            if (ok)
            {
                region->x = ints[0];
                region->y = ints[1];
                haveXY = true;
            }
        }
        else if (key == "size")
        {
            ok = parseInts(value, 2, 0, kMaxCoordinate, ints);
            if (ok)
            {
                region->width = ints[0];
                region->height = ints[1];
                haveSize = true;
            }
        }
        else if (key == "split" || key == "pad")
        {
            // split and pad take four values each.
            ok = parseInts(value, 4, 0, kMaxCoordinate, ints);
            (key == "split" ? region->splits : region->pads) = ints;
        }
        else if (key == "orig")
        {
            ok = parseInts(value, 2, 0, kMaxCoordinate, ints);
            if (ok)
            {
                region->originalWidth = ints[0];
                region->originalHeight = ints[1];
                haveOrig = true;
            }
        }
        else if (key == "offset")
        {
            // Offsets alone may be negative, within the same magnitude as the other coordinates.
            ok = parseInts(value, 2, -kMaxCoordinate, kMaxCoordinate, ints);
            if (ok)
            {
                region->offsetX = ints[0];
                region->offsetY = ints[1];
            }
        }
        else if (key == "index")
        {
            ok = parseInts(value, 1, -1, 0x3fffffff, ints);
            if (ok)
            {
                region->index = ints[0];
            }
        }
        if (!ok)
        {
            reason = "bad '" + key + "' on line " + std::to_string(lineNumber);
        }
    }
    // Closes the last region when the text ends without a blank line. If that fails, it sets
    // reason, which the checks below then see.
    if (reason.empty())
    {
        finishRegion();
    }

    // Pages load in order, each from dir followed by the page name, so dir needs its own trailing
    // separator.
    if (reason.empty() && loader)
    {
        for (const std::unique_ptr<AtlasPage>& each : atlas->m_pages)
        {
            bool loaded = loader->load(*each, dir + each->name);
            // The flag is pushed before the check, so a failed page is recorded as not loaded and
            // dispose skips it.
            atlas->m_loaded.push_back(loaded);
            if (!loaded)
            {
                reason = "cannot load page '" + each->name + "'";
                break;
            }
        }
    }
    if (!reason.empty())
    {
        if (error)
        {
            *error = reason;
        }
        // forgetCached true is passed on to the loader's unload for the pages that did load, then
        // the atlas is freed.
        atlas->dispose(true);
        return nullptr;
    }
    atlas->computeTextureCoordinates();
    return atlas.release();
}

// Also fills the name map used by findRegion. Example: x 10, width 20 on a page 100 wide gives u
// 0.1 and u2 0.3.
void Atlas::computeTextureCoordinates()
{
    for (const std::unique_ptr<AtlasRegion>& region : m_regions)
    {
        // The first region of a name wins.
        m_byName.emplace(region->name, region.get());
        float pageWidth = (float)region->page->width;
        float pageHeight = (float)region->page->height;
        if (pageWidth <= 0 || pageHeight <= 0)
        {
            continue;
        }
        // A rotated region covers height x width pixels of its page.
        int spanX = region->rotate ? region->height : region->width;
        int spanY = region->rotate ? region->width : region->height;
        // Regions on a page of zero size were skipped above, so this division never has a zero
        // divisor.
        region->u = region->x / pageWidth;
        region->v = region->y / pageHeight;
        region->u2 = (region->x + spanX) / pageWidth;
        region->v2 = (region->y + spanY) / pageHeight;
    }
}

// Unloads only pages whose load succeeded, then drops the loader, so a second call does nothing.
void Atlas::dispose(bool forgetCached)
{
    if (m_pLoader)
    {
        for (size_t i = 0; i < m_loaded.size(); ++i)
        {
            if (m_loaded[i])
            {
                m_pLoader->unload(*m_pages[i], forgetCached);
            }
        }
    }
    m_loaded.clear();
    m_pLoader = nullptr;
}

// A normal destruction passes forgetCached false to the loader.
Atlas::~Atlas()
{
    dispose(false);
}

// Returns the first region read under that name, or null. The map is filled only once the read has
// succeeded.
const AtlasRegion* Atlas::findRegion(const std::string& name) const
{
    std::unordered_map<std::string, AtlasRegion*>::const_iterator it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : it->second;
}

} // namespace spine
