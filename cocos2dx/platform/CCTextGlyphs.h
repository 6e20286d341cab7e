#ifndef __CC_TEXT_GLYPHS_H__
#define __CC_TEXT_GLYPHS_H__

#include "CCImage.h"
#include "ccTypes.h"

NS_CC_BEGIN

/**
 * Text laid out exactly as CCImage::initWithString draws plain text, reported glyph by glyph
 * instead of drawn: labels that keep their glyphs in a shared texture place them with this. All
 * calls of a sink happen under the font library's lock, on the calling thread; a sink must not
 * lay out text itself.
 */

// A glyph's coverage at one size: rows top first, pitch bytes apart; mono bitmaps have one bit a
// pixel, most significant first.
struct CCTextGlyphBitmap
{
    int left; // from the pen position to the bitmap's first column, pixels
    int top;  // from the baseline up to the bitmap's first row, pixels
    int width;
    int rows;
    int pitch;
    bool mono;
    const unsigned char* buffer;
};

class CC_DLL CCTextGlyphSink
{
public:
    virtual ~CCTextGlyphSink() {}
    // The image's size in pixels, before any glyph.
    virtual void begin(int width, int height) = 0;
    // Whether the bitmap of that glyph is needed; when it is, bitmap() follows before place().
    // font identifies the face for the life of the process.
    virtual bool wantsBitmap(const void* font, unsigned int glyph) = 0;
    virtual void bitmap(const void* font, unsigned int glyph, const CCTextGlyphBitmap& bitmap) = 0;
    // The glyph's pen position in the image (rows from the top).
    virtual void place(const void* font, unsigned int glyph, int originX, int baseline) = 0;
};

// The image's alignment code for a label's alignments: high nibble vertical (1 top, 2 bottom,
// 3 centre), low nibble horizontal (1 left, 2 right, 3 centre).
inline CCImage::ETextAlign ccImageTextAlign(CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment)
{
    unsigned int horizontal = hAlignment == kCCTextAlignmentLeft    ? 1
                              : hAlignment == kCCTextAlignmentRight ? 2
                                                                    : 3;
    unsigned int vertical = vAlignment == kCCVerticalTextAlignmentTop      ? 1
                            : vAlignment == kCCVerticalTextAlignmentBottom ? 2
                                                                           : 3;
    return (CCImage::ETextAlign)((vertical << 4) | horizontal);
}

// Lays the text out as CCImage::initWithString(pText, nWidth, nHeight, eAlignMask, pFontName,
// nSize) would, logging the same; false where that returns false.
bool CC_DLL ccTextLayoutGlyphs(const char* pText, int nWidth, int nHeight, CCImage::ETextAlign eAlignMask,
                               const char* pFontName, int nSize, CCTextGlyphSink& sink);

// The pixel (premultiplied RGBA) plain text in that fill colour (components 0..1) has at each
// coverage value, as CCImage::initWithStringShadowStroke writes it.
void CC_DLL ccTextFillTable(float r, float g, float b, unsigned char table[256][4]);

NS_CC_END

#endif
