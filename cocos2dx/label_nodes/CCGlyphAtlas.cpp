/*
 * Caches rendered glyphs as coloured RGBA texels on a few texture pages, keyed by font pointer,
 * glyph, pixel size and fill colour. add colours a bitmap through m_table and places it where
 * allocate finds room. allocate tries a shelf on an existing page, then grows a page by doubling,
 * then opens a new page up to kMaxPages, and last empties the page least recently used before this
 * frame. Emptying drops that page's entries and bumps its epoch and the atlas generation, so
 * holders of old placements can tell. textureForDrawing uploads only the changed band of rows to
 * GL before drawing.
 */
#include "label_nodes/CCGlyphAtlas.h"
#include "CCDirector.h"
#include "shaders/ccGLStateCache.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

NS_CC_BEGIN

struct CCGlyphAtlas::Entries
{
    // find and add return pointers into this map; an entry erased by empty makes such pointers
    // invalid.
    std::unordered_map<Key, CCAtlasGlyph, KeyHash> glyphs;
};

namespace
{
CCGlyphAtlas* s_pSharedGlyphAtlas = NULL;

// The director's frame count serves as the clock for least-recently-used choices.
unsigned int currentFrame()
{
    return CCDirector::sharedDirector()->getTotalFrames();
}

unsigned int packedFill(const ccColor3B& fill)
{
    // Packs the colour into 24 bits as 0xRRGGBB; the value is part of the key and tags which fill
    // m_table was built for.
    return ((unsigned int)fill.r << 16) | ((unsigned int)fill.g << 8) | fill.b;
}
} // namespace

size_t CCGlyphAtlas::KeyHash::operator()(const Key& k) const
{
    return std::hash<const void*>()(k.font) ^ ((size_t)k.glyph * 0x9e3779b97f4a7c15ULL) ^
           ((size_t)k.pixelSize << 20) ^ ((size_t)k.fill << 28);
}

// 0xffffffff has a non-zero top byte that no packed colour can have, so the first glyph with
// pixels always builds the table.
CCGlyphAtlas::CCGlyphAtlas() : m_pEntries(new Entries()), m_uGeneration(0), m_uTableFill(0xffffffffu)
{
    memset(m_table, 0, sizeof(m_table));
}

CCGlyphAtlas::~CCGlyphAtlas()
{
    for (size_t i = 0; i < m_pages.size(); i++)
    {
        if (m_pages[i]->texture)
        {
            ccGLDeleteTexture(m_pages[i]->texture);
        }
        delete m_pages[i];
    }
    delete m_pEntries;
}

CCGlyphAtlas* CCGlyphAtlas::sharedGlyphAtlas()
{
    if (!s_pSharedGlyphAtlas)
    {
        s_pSharedGlyphAtlas = new CCGlyphAtlas();
    }
    return s_pSharedGlyphAtlas;
}

void CCGlyphAtlas::purgeSharedGlyphAtlas()
{
    if (!s_pSharedGlyphAtlas)
    {
        return;
    }
    // The pages stay as objects (labels still point at them) but lose everything else: their
    // epochs tell the labels to place their glyphs again.
    CCGlyphAtlas* atlas = s_pSharedGlyphAtlas;
    for (size_t i = 0; i < atlas->m_pages.size(); i++)
    {
        CCGlyphAtlasPage* page = atlas->m_pages[i];
        atlas->empty(page);
        if (page->texture)
        {
            ccGLDeleteTexture(page->texture);
            page->texture = 0;
        }
        // Swapping with an empty vector frees the memory, which clear would keep.
        std::vector<unsigned char>().swap(page->pixels);
        // Width 0 marks the page as purged; allocate restarts such pages at the first size.
        page->width = 0;
        page->height = 0;
    }
}

CCGlyphAtlas::Key CCGlyphAtlas::makeKey(const void* font, unsigned int glyph, int pixelSize,
                                        const ccColor3B& fill)
{
    Key key = {font, glyph, pixelSize, packedFill(fill)};
    return key;
}

const CCAtlasGlyph* CCGlyphAtlas::find(const void* font, unsigned int glyph, int pixelSize,
                                       const ccColor3B& fill)
{
    std::unordered_map<Key, CCAtlasGlyph, KeyHash>::iterator found =
        m_pEntries->glyphs.find(makeKey(font, glyph, pixelSize, fill));
    if (found == m_pEntries->glyphs.end())
    {
        return NULL;
    }
    // Glyphs without pixels have no page to mark.
    if (found->second.page)
    {
        // Used by a label of this frame: not to be emptied before it is drawn.
        found->second.page->lastUsedFrame = currentFrame();
    }
    return &found->second;
}

const CCAtlasGlyph* CCGlyphAtlas::add(const void* font, unsigned int glyph, int pixelSize,
                                      const ccColor3B& fill, const CCTextGlyphBitmap& bitmap)
{
    // Oversized glyphs are not cached, so each request for them fails again.
    if (bitmap.width > kMaxGlyphSize || bitmap.rows > kMaxGlyphSize)
    {
        return NULL;
    }
    CCAtlasGlyph entry = {NULL, 0, 0, 0, 0, bitmap.left, bitmap.top};
    if (bitmap.width > 0 && bitmap.rows > 0 && bitmap.buffer)
    {
        int x = 0, y = 0;
        // The glyph gets kPadding of zero texels on every side, so a 10 x 12 bitmap asks for (10 +
        // 2*kPadding) x (12 + 2*kPadding) texels.
        CCGlyphAtlasPage* page = allocate(bitmap.width + 2 * kPadding, bitmap.rows + 2 * kPadding, &x, &y);
        if (!page)
        {
            // With no room anywhere, nothing is cached and the caller gets NULL.
            return NULL;
        }
        unsigned int packed = packedFill(fill);
        // m_table maps each 8-bit coverage value to 4 RGBA bytes for the fill; it is rebuilt only
        // when the fill differs from the last one used.
        if (packed != m_uTableFill)
        {
            ccTextFillTable(fill.r / 255.0f, fill.g / 255.0f, fill.b / 255.0f, m_table);
            m_uTableFill = packed;
        }
        entry.page = page;
        entry.x = x + kPadding;
        entry.y = y + kPadding;
        entry.width = bitmap.width;
        entry.rows = bitmap.rows;
        for (int row = 0; row < bitmap.rows; row++)
        {
            // Rows advance by pitch, which may differ from the width.
            const unsigned char* src = bitmap.buffer + (long)row * bitmap.pitch;
            unsigned char* dst = &page->pixels[((size_t)(entry.y + row) * page->width + entry.x) * 4];
            for (int col = 0; col < bitmap.width; col++)
            {
                // Mono bitmaps pack 8 pixels per byte, most significant bit first, and a set bit
                // means full coverage: column 10 reads byte 1 with mask 0x20.
                unsigned char c = bitmap.mono ? ((src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0) : src[col];
                memcpy(dst + col * 4, m_table[c], 4);
            }
        }
        // The half-open dirty band [dirtyTop, dirtyBottom) widens to take in the new rows.
        page->dirtyTop = std::min(page->dirtyTop, entry.y);
        page->dirtyBottom = std::max(page->dirtyBottom, entry.y + entry.rows);
        page->lastUsedFrame = currentFrame();
    }
    // Glyphs without pixels (spaces) are kept too, so that they are not looked for again.
    return &(m_pEntries->glyphs[makeKey(font, glyph, pixelSize, fill)] = entry);
}

namespace
{
// A place of w x h texels on a shelf of the page, or a new shelf; false when the page is full.
bool placeOnShelf(CCGlyphAtlasPage* page, int w, int h, int* x, int* y)
{
    for (size_t i = 0; i < page->shelves.size(); i++)
    {
        CCGlyphAtlasPage::Shelf& shelf = page->shelves[i];
        // A shelf much taller than the glyph would waste its height.
        if (shelf.height >= h && shelf.height <= h + h / 4 + 2 && shelf.x + w <= page->width)
        {
            *x = shelf.x;
            *y = shelf.y;
            // A shelf is filled left to right; its x is where the next glyph starts.
            shelf.x += w;
            return true;
        }
    }
    // A new shelf goes below the others and needs the full glyph width and room down to the page
    // bottom; shelves never move or shrink.
    if (w > page->width || page->shelvesBottom + h > page->height)
    {
        return false;
    }
    CCGlyphAtlasPage::Shelf shelf = {page->shelvesBottom, h, w};
    page->shelves.push_back(shelf);
    page->shelvesBottom += h;
    *x = 0;
    *y = shelf.y;
    return true;
}

// Doubles the page's size; its texels keep their places. False at the largest size.
bool grow(CCGlyphAtlasPage* page)
{
    // Only the width is checked, since both sides always double together from a square start.
    if (page->width >= CCGlyphAtlas::kMaxPageSize)
    {
        return false;
    }
    int width = page->width * 2, height = page->height * 2;
    std::vector<unsigned char> pixels((size_t)width * height * 4, 0);
    for (int row = 0; row < page->height; row++)
    {
        // Each old row goes to the start of its new, wider row, so existing coordinates stay valid
        // and the new area is zero.
        memcpy(&pixels[(size_t)row * width * 4], &page->pixels[(size_t)row * page->width * 4],
               (size_t)page->width * 4);
    }
    page->pixels.swap(pixels);
    page->width = width;
    page->height = height;
    // A new size needs the whole texture sent again.
    page->uploadAll = true;
    return true;
}

void startPage(CCGlyphAtlasPage* page)
{
    page->width = CCGlyphAtlas::kFirstPageSize;
    page->height = CCGlyphAtlas::kFirstPageSize;
    page->pixels.assign((size_t)page->width * page->height * 4, 0);
    page->shelves.clear();
    page->shelvesBottom = 0;
    // An empty dirty band, top above bottom; uploadAll still forces the first full upload.
    page->dirtyTop = page->height;
    page->dirtyBottom = 0;
    page->uploadAll = true;
}
} // namespace

CCGlyphAtlasPage* CCGlyphAtlas::allocate(int w, int h, int* x, int* y)
{
    // Pages emptied by a purge start again at the first size.
    for (size_t i = 0; i < m_pages.size(); i++)
    {
        if (m_pages[i]->width == 0)
        {
            startPage(m_pages[i]);
        }
    }
    // First fit on existing pages without growing any of them.
    for (size_t i = 0; i < m_pages.size(); i++)
    {
        if (placeOnShelf(m_pages[i], w, h, x, y))
        {
            return m_pages[i];
        }
    }
    // Then each page in turn is doubled until the glyph fits or the page reaches kMaxPageSize.
    for (size_t i = 0; i < m_pages.size(); i++)
    {
        while (grow(m_pages[i]))
        {
            if (placeOnShelf(m_pages[i], w, h, x, y))
            {
                return m_pages[i];
            }
        }
    }
    CCGlyphAtlasPage* page = NULL;
    if (m_pages.size() < kMaxPages)
    {
        page = new CCGlyphAtlasPage();
        page->texture = 0;
        page->shelvesBottom = 0;
        page->epoch = 0;
        page->lastUsedFrame = 0;
        startPage(page);
        m_pages.push_back(page);
    }
    else
    {
        // The page drawn from least recently, if that was before this frame.
        const unsigned int frame = currentFrame();
        // The unsigned difference frame - lastUsedFrame is the page's age even across counter
        // wraparound: at frame 100, a page last used at 97 is chosen over one used at 99. Pages
        // used this frame are skipped because their glyphs may still be drawn.
        for (size_t i = 0; i < m_pages.size(); i++)
        {
            CCGlyphAtlasPage* candidate = m_pages[i];
            if (candidate->lastUsedFrame != frame &&
                (!page || frame - candidate->lastUsedFrame > frame - page->lastUsedFrame))
            {
                page = candidate;
            }
        }
        if (!page)
        {
            // When every page was used this frame, nothing is evicted and the glyph is not placed.
            return NULL;
        }
        empty(page);
    }
    // An emptied page keeps its grown size, and a new one starts at the first size; either grows
    // only as far as the glyph needs.
    while (!placeOnShelf(page, w, h, x, y))
    {
        if (!grow(page))
        {
            return NULL;
        }
    }
    return page;
}

void CCGlyphAtlas::empty(CCGlyphAtlasPage* page)
{
    std::unordered_map<Key, CCAtlasGlyph, KeyHash>& glyphs = m_pEntries->glyphs;
    for (std::unordered_map<Key, CCAtlasGlyph, KeyHash>::iterator it = glyphs.begin(); it != glyphs.end();)
    {
        if (it->second.page == page)
        {
            // erase returns the next iterator, so the loop goes on without touching a removed
            // element.
            it = glyphs.erase(it);
        }
        else
        {
            ++it;
        }
    }
    // The size is kept while pixels and shelves start over.
    std::fill(page->pixels.begin(), page->pixels.end(), 0);
    page->shelves.clear();
    page->shelvesBottom = 0;
    page->dirtyTop = page->height;
    page->dirtyBottom = 0;
    page->uploadAll = true;
    // Both counters tell holders of old placements on this page that those placements are gone.
    page->epoch++;
    m_uGeneration++;
}

GLuint CCGlyphAtlas::textureForDrawing(CCGlyphAtlasPage* page)
{
    page->lastUsedFrame = currentFrame();
    // Nothing changed, so no GL calls and nothing flushed.
    if (!page->uploadAll && page->dirtyTop >= page->dirtyBottom)
    {
        return page->texture;
    }
    // Quads that wait may come from this page as it was.
    ccGLFlushPendingDraws();
    if (!page->texture)
    {
        // A texture is created on first draw and again after a purge has set it to 0, and it
        // always receives a full upload.
        glGenTextures(1, &page->texture);
        ccGLBindTexture2D(page->texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        page->uploadAll = true;
    }
    else
    {
        ccGLBindTexture2D(page->texture);
    }
    // Each row is width*4 bytes, always a multiple of 4, so the 4-byte unpack alignment matches
    // the buffer.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (page->uploadAll)
    {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, page->width, page->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     page->pixels.data());
    }
    else
    {
        // Only full-width rows of the dirty band are sent: glyph rows 20 to 35 on a 256-wide page
        // upload 16 rows starting at byte 20*256*4.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, page->dirtyTop, page->width, page->dirtyBottom - page->dirtyTop,
                        GL_RGBA, GL_UNSIGNED_BYTE, &page->pixels[(size_t)page->dirtyTop * page->width * 4]);
    }
    // The dirty state is reset to an empty band, ready for the next glyphs.
    page->uploadAll = false;
    page->dirtyTop = page->height;
    page->dirtyBottom = 0;
    return page->texture;
}

NS_CC_END
