#ifndef __CCGLYPHATLAS_H__
#define __CCGLYPHATLAS_H__

#include "CCGL.h"
#include "ccTypes.h"
#include "platform/CCTextGlyphs.h"

#include <vector>

NS_CC_BEGIN

/**
 * One texture of the glyph atlas. Its glyphs are premultiplied RGBA, each with two transparent
 * texels around it, so that a quad one texel wider than the glyph filters as the glyph's place
 * in a label's own image would. The page grows (its texels keep their places) up to a limit;
 * when it is emptied for other glyphs its epoch changes.
 */
struct CCGlyphAtlasPage
{
    struct Shelf
    {
        int y;
        int height;
        int x; // next free column
    };

    GLuint texture;
    int width;
    int height;
    std::vector<unsigned char> pixels; // rows top first, what the texture is to hold
    std::vector<Shelf> shelves;
    int shelvesBottom;
    int dirtyTop; // rows [dirtyTop, dirtyBottom) wait to be uploaded
    int dirtyBottom;
    bool uploadAll; // the texture needs all pixels (new, grown or emptied)
    unsigned int epoch;
    unsigned int lastUsedFrame;
};

// A glyph in a page: its bitmap's first texel and size, and where the bitmap sits from the pen
// position (pixels, y up from the baseline).
struct CCAtlasGlyph
{
    CCGlyphAtlasPage* page;
    int x;
    int y;
    int width;
    int rows;
    int left;
    int top;
};

/**
 * Glyphs of plain text shared by every label, by face, glyph, pixel size and fill colour: labels
 * that draw from it draw with a few textures instead of one each, so the renderer can draw runs
 * of them with one call. A handful of pages is kept; when all are full, the page drawn from least
 * recently (not in this frame) is emptied for the new glyphs, and the labels that used it place
 * their glyphs again when they are next drawn. Main thread only.
 */
class CC_DLL CCGlyphAtlas
{
public:
    static constexpr int kPadding = 2;
    static constexpr int kFirstPageSize = 256;
    static constexpr int kMaxPageSize = 1024;
    static constexpr unsigned int kMaxPages = 4;
    // Larger glyphs stay in the label's own texture: one would take much of a page.
    static constexpr int kMaxGlyphSize = 256;

    static CCGlyphAtlas* sharedGlyphAtlas();
    // Drops every page and its texture (the GL context is about to end).
    static void purgeSharedGlyphAtlas();

    // The glyph, or NULL when it is not in a page.
    const CCAtlasGlyph* find(const void* font, unsigned int glyph, int pixelSize, const ccColor3B& fill);
    // Puts the glyph in a page; NULL when no page can take it (too large, or all pages full and
    // drawn from in this frame).
    const CCAtlasGlyph* add(const void* font, unsigned int glyph, int pixelSize, const ccColor3B& fill,
                            const CCTextGlyphBitmap& bitmap);

    // The page's texture with every glyph uploaded; what waits to be drawn is drawn first when
    // something must be uploaded.
    GLuint textureForDrawing(CCGlyphAtlasPage* page);

    // Changes whenever glyphs leave the atlas: until it changes, every glyph found stays where it is.
    unsigned int generation() const { return m_uGeneration; }
    unsigned int pageCount() const { return (unsigned int)m_pages.size(); }

private:
    struct Key
    {
        const void* font;
        unsigned int glyph;
        int pixelSize;
        unsigned int fill;
        bool operator==(const Key& o) const
        {
            return font == o.font && glyph == o.glyph && pixelSize == o.pixelSize && fill == o.fill;
        }
    };
    struct KeyHash
    {
        size_t operator()(const Key& k) const;
    };
    struct Entries;

    CCGlyphAtlas();
    ~CCGlyphAtlas();
    static Key makeKey(const void* font, unsigned int glyph, int pixelSize, const ccColor3B& fill);
    // A free place of w x h texels in a page, growing or emptying one as needed; NULL when none.
    CCGlyphAtlasPage* allocate(int w, int h, int* x, int* y);
    void empty(CCGlyphAtlasPage* page);

    std::vector<CCGlyphAtlasPage*> m_pages;
    Entries* m_pEntries;
    unsigned int m_uGeneration;
    // The fill table of the last colour added.
    unsigned int m_uTableFill;
    unsigned char m_table[256][4];
};

NS_CC_END

#endif
