/*
 * Builds the statistics digit texture from a table of 5 x 7 dot patterns. ccStatsGlyphDot reads
 * one dot, and ccStatsCreateDigitTexture paints each lit dot as a kCCStatsDotSize square into an
 * RGBA buffer laid out as a single row of glyph cells, then uploads that buffer as a texture.
 */
#include "support/CCStatsFont.h"
#include "textures/CCTexture2D.h"

#include <vector>

NS_CC_BEGIN

namespace
{
// One byte per row, bit 4 the leftmost column.
const unsigned char kGlyphs[kCCStatsGlyphCount][7] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}, // .
    {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10}, // /
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, // 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}, // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}, // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, // 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}, // 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, // 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}, // 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, // 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}, // 9
};
} // namespace

bool ccStatsGlyphDot(char c, int column, int row)
{
    // Characters are indexed from '.': '/' is 1 and '0' is 2. Anything outside the table, or
    // outside the 5 x 7 grid, reads as unlit.
    int index = c - kCCStatsFirstChar;
    if (index < 0 || index >= (int)kCCStatsGlyphCount || column < 0 || column >= 5 || row < 0 || row >= 7)
    {
        return false;
    }
    // Column 0 tests bit 4 and column 4 tests bit 0.
    return (kGlyphs[index][row] >> (4 - column)) & 1;
}

CCTexture2D* ccStatsCreateDigitTexture()
{
    // Twelve cells of 12 pixels make a texture 144 wide and 32 high.
    const unsigned int width = kCCStatsGlyphWidth * kCCStatsGlyphCount;
    const unsigned int height = kCCStatsGlyphHeight;
    // Zero-filled, so every unpainted pixel stays transparent.
    std::vector<unsigned char> pixels((size_t)width * height * 4, 0);
    for (unsigned int g = 0; g < kCCStatsGlyphCount; ++g)
    {
        char c = (char)(kCCStatsFirstChar + g);
        for (int row = 0; row < 7; ++row)
        {
            for (int column = 0; column < 5; ++column)
            {
                if (!ccStatsGlyphDot(c, column, row))
                {
                    continue;
                }
                // Texture rows run from the top: the pattern sits at the cell's bottom.
                unsigned int top = height - 1 - kCCStatsDotSize * 7 + kCCStatsDotSize * row;
                // With a height of 32, pattern row r starts at pixel row 17 + 2r, so rows 17 to 30
                // are painted and row 31 stays empty. Column c starts at x = 12g + 1 + 2c, so
                // glyph '0' (g = 2) covers x 25 to 34.
                unsigned int left = g * kCCStatsGlyphWidth + 1 + kCCStatsDotSize * column;
                for (unsigned int dy = 0; dy < kCCStatsDotSize; ++dy)
                {
                    for (unsigned int dx = 0; dx < kCCStatsDotSize; ++dx)
                    {
                        // Four bytes per pixel; all four are set to 255 for opaque white.
                        unsigned char* p = &pixels[(((size_t)(top + dy)) * width + left + dx) * 4];
                        p[0] = p[1] = p[2] = p[3] = 255;
                    }
                }
            }
        }
    }
    CCTexture2D* texture = new CCTexture2D();
    // On failure the only reference is released and NULL is returned.
    if (!texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, width, height,
                               CCSizeMake((float)width, (float)height)))
    {
        texture->release();
        return NULL;
    }
    return texture;
}

NS_CC_END
