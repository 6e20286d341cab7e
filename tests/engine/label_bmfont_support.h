// Shared set-up of the bitmap-font label tests: the tiny test font and text helpers.
//
// tests/fixtures/bmfont/tiny.fnt: line height 10, one 32x16 page (tiny.png) of solid white glyphs:
//   'A' 6x8 at (0, 0), 'B' 6x8 at (8, 0), 'W' 10x8 at (16, 0), all with y-offset 1;
//   advances: ' ' 4, 'A' 7, 'B' 7, 'W' 8 (narrower than its glyph); kerning A then B: -1.
#ifndef KESTREL_TESTS_LABEL_BMFONT_SUPPORT_H
#define KESTREL_TESTS_LABEL_BMFONT_SUPPORT_H

#include "sprite_support.h"
#include "support_temp_dir.h"

#include "label_nodes/CCLabelBMFont.h"

#include <string>
#include <vector>

namespace bmfonttest
{

inline std::string fixturePath(const std::string& name)
{
    return std::string(KESTREL_SOURCE_DIR) + "/tests/fixtures/" + name;
}

inline std::string tinyFont()
{
    return fixturePath("bmfont/tiny.fnt");
}

// A zero-terminated UTF-16 copy of an ASCII text.
inline std::vector<unsigned short> utf16(const std::string& text)
{
    std::vector<unsigned short> out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

inline cocos2d::CCSize calcFontSize(const std::string& text, const std::string& font)
{
    std::vector<unsigned short> units = utf16(text);
    return cocos2d::CCLabelBMFont::calcFontSize(units.data(), font.c_str());
}

// A whole file's bytes; empty when it cannot be read.
using ::readFile;

inline std::string captureLog(const std::function<void()>& fn)
{
    testing::internal::CaptureStdout();
    fn();
    return testing::internal::GetCapturedStdout();
}

} // namespace bmfonttest

#endif
