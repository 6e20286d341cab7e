#ifndef __SUPPORT_CCSTATSFONT_H__
#define __SUPPORT_CCSTATSFONT_H__

#include "CCPlatformMacros.h"

NS_CC_BEGIN

class CCTexture2D;

// The director's statistics digits: '.', '/' and '0' to '9', each in a cell of kCCStatsGlyphWidth
// x kCCStatsGlyphHeight pixels of one texture made in code (no image is shipped). A glyph is a
// 5 x 7 dot pattern drawn two pixels per dot, one pixel in from the cell's bottom-left corner.
static const unsigned int kCCStatsGlyphWidth = 12;
static const unsigned int kCCStatsGlyphHeight = 32;
static const char kCCStatsFirstChar = '.';
static const unsigned int kCCStatsGlyphCount = 12;
static const unsigned int kCCStatsDotSize = 2;

// Whether the dot at (column, row) of a character's 5 x 7 pattern is lit (row 0 is the top).
bool CC_DLL ccStatsGlyphDot(char c, int column, int row);

// A new texture (retain count 1) of every glyph, white on transparent; NULL without GL.
CCTexture2D* CC_DLL ccStatsCreateDigitTexture();

NS_CC_END

#endif
