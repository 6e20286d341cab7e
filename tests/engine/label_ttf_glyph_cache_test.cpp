// Text images drawn from glyphs rendered earlier are the images drawn from fresh glyphs: the
// first rendering of a string at a size no other test uses renders every glyph, the second takes
// them all from the cache, and both must match byte for byte.
#include "CCImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cocos2d;

namespace
{

std::vector<unsigned char> render(const char* text, int size, float r, float g, float b, bool shadow)
{
    CCImage image;
    bool ok = image.initWithStringShadowStroke(text, 0, 0, CCImage::kAlignLeft, "Arial", size, r, g, b,
                                               shadow, 2, -2, 0.5f, 0, false, 0, 0, 0, 0);
    EXPECT_TRUE(ok) << text;
    if (!ok)
    {
        return std::vector<unsigned char>();
    }
    const unsigned char* p = image.getData();
    return std::vector<unsigned char>(p, p + (size_t)image.getWidth() * image.getHeight() * 4);
}

TEST(LabelGlyphCache, TextFromCachedGlyphsMatchesTextFromFreshOnes)
{
    struct Case
    {
        const char* text;
        int size;
        float r, g, b;
        bool shadow;
    };
    // Sizes nobody else renders, so the first call of each case meets an empty cache.
    const Case cases[] = {
        {"Kestrel 0123 gyp", 37, 1, 1, 1, false},
        {"Wavy Text?!", 41, 0.2f, 0.6f, 1.0f, false},
        {"shadowed q", 43, 1, 0.5f, 0, true},
        {"ab ba abba", 29, 1, 1, 1, false},
    };
    for (const Case& c : cases)
    {
        std::vector<unsigned char> fresh = render(c.text, c.size, c.r, c.g, c.b, c.shadow);
        std::vector<unsigned char> cached = render(c.text, c.size, c.r, c.g, c.b, c.shadow);
        ASSERT_FALSE(fresh.empty()) << c.text;
        EXPECT_EQ(fresh, cached) << c.text;
        size_t lit = 0;
        for (size_t i = 3; i < fresh.size(); i += 4)
        {
            lit += fresh[i] > 128;
        }
        EXPECT_GT(lit, fresh.size() / 4 / 50) << c.text << ": the text should cover part of its image";
    }
}

TEST(LabelGlyphCache, PlainTextIsTheFillColourTimesCoverage)
{
    // Premultiplied: every pixel's colour is the fill colour scaled by its own alpha.
    std::vector<unsigned char> px = render("Mixed 42", 31, 0.4f, 0.8f, 0.2f, false);
    ASSERT_FALSE(px.empty());
    bool sawFull = false;
    for (size_t i = 0; i < px.size(); i += 4)
    {
        float a = px[i + 3] / 255.0f;
        EXPECT_NEAR(px[i + 0], 0.4f * a * 255, 1.0f);
        EXPECT_NEAR(px[i + 1], 0.8f * a * 255, 1.0f);
        EXPECT_NEAR(px[i + 2], 0.2f * a * 255, 1.0f);
        sawFull = sawFull || px[i + 3] == 255;
    }
    EXPECT_TRUE(sawFull);
}

TEST(LabelGlyphCache, WhiteTextIsItsCoverageInEveryChannel)
{
    // White plain text takes the short way from coverage to pixels; a coloured text's alpha is
    // the same coverage, so both must agree pixel for pixel (odd widths: the last pixels of the
    // image come after the last full step).
    const char* texts[] = {"Kestrel 42", "i", "W", "wide text, two\nlines of it"};
    for (const char* text : texts)
    {
        std::vector<unsigned char> white = render(text, 23, 1, 1, 1, false);
        std::vector<unsigned char> red = render(text, 23, 1, 0, 0, false);
        ASSERT_FALSE(white.empty()) << text;
        ASSERT_EQ(red.size(), white.size()) << text;
        size_t partial = 0;
        for (size_t i = 0; i < white.size(); i += 4)
        {
            ASSERT_EQ(red[i + 3], white[i + 3]) << text << " at pixel " << i / 4;
            ASSERT_EQ(white[i + 3], white[i + 0]) << text << " at pixel " << i / 4;
            ASSERT_EQ(white[i + 3], white[i + 1]) << text << " at pixel " << i / 4;
            ASSERT_EQ(white[i + 3], white[i + 2]) << text << " at pixel " << i / 4;
            partial += white[i + 3] > 0 && white[i + 3] < 255;
        }
        EXPECT_GT(partial, 0u) << text << ": anti-aliased edges expected";
    }
}

TEST(LabelGlyphCache, GlyphWiderThanItsBoxIsCutAtBothEdges)
{
    // One glyph centred in a box narrower than it (nothing to wrap): it hangs over both edges and
    // is drawn up to them, on the first rendering and on the cached one.
    const int kBoxWidth = 12, kBoxHeight = 48;
    for (int pass = 0; pass < 2; pass++)
    {
        CCImage image;
        ASSERT_TRUE(image.initWithStringShadowStroke("W", kBoxWidth, kBoxHeight, CCImage::kAlignCenter,
                                                     "Arial", 40, 1, 1, 1));
        ASSERT_EQ(kBoxWidth, image.getWidth());
        ASSERT_EQ(kBoxHeight, image.getHeight());
        const unsigned char* p = image.getData();
        int firstColumn = 0, lastColumn = 0;
        for (int y = 0; y < kBoxHeight; y++)
        {
            firstColumn += p[((size_t)y * kBoxWidth) * 4 + 3] > 128;
            lastColumn += p[((size_t)y * kBoxWidth + kBoxWidth - 1) * 4 + 3] > 128;
        }
        EXPECT_GT(firstColumn, 1) << "pass " << pass;
        EXPECT_GT(lastColumn, 1) << "pass " << pass;
    }
}

} // namespace
