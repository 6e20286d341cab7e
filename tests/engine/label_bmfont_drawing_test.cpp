// What bitmap-font and character-map labels put on screen: glyphs in their boxes, line breaks,
// alignment, colour and opacity, and a visitor that cannot skip a label's glyphs.
#include "label_bmfont_support.h"

#include "base_nodes/NodeVisitor.h"
#include "label_nodes/CCLabelAtlas.h"

#include <string>
#include <vector>

using namespace cocos2d;
using namespace bmfonttest;
using namespace spritetest;

namespace
{

struct Rect
{
    int x0, y0, x1, y1; // half-open, in view pixels, origin bottom left
    bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

class BMFontDrawingTest : public SpriteTest
{
protected:
    std::vector<unsigned char> frame()
    {
        std::vector<unsigned char> pixels(kViewSize * kViewSize * 4);
        view->readPixels(0, 0, kViewSize, kViewSize, pixels.data());
        return pixels;
    }

    // Every lit pixel lies in one of the boxes, and every box is lit all over.
    void expectLitExactly(const std::vector<Rect>& boxes)
    {
        std::vector<unsigned char> pixels = frame();
        int outside = 0, unlitInside = 0;
        for (int y = 0; y < kViewSize; y++)
        {
            for (int x = 0; x < kViewSize; x++)
            {
                bool lit = pixels[((size_t)y * kViewSize + x) * 4] > 128;
                bool inside = false;
                for (const Rect& r : boxes)
                {
                    inside = inside || r.contains(x, y);
                }
                if (lit && !inside)
                {
                    outside++;
                    ADD_FAILURE() << "lit outside the glyphs at " << x << "," << y;
                }
                if (!lit && inside)
                {
                    unlitInside++;
                }
            }
        }
        EXPECT_EQ(outside, 0);
        EXPECT_EQ(unlitInside, 0);
    }

    CCLabelBMFont* labelAt(const char* text, int x, int y, float width = kCCLabelAutomaticWidth,
                           CCTextAlignment alignment = kCCTextAlignmentLeft)
    {
        CCLabelBMFont* label = CCLabelBMFont::create(text, tinyFont().c_str(), width, alignment);
        if (label)
        {
            label->setAnchorPoint(CCPointZero);
            label->setPosition(ccp((float)x, (float)y));
        }
        return label;
    }
};

TEST_F(BMFontDrawingTest, GlyphsOfTwoLinesLightTheirBoxesOnly)
{
    GLTEST_REQUIRE_VIEW(view);
    CCLabelBMFont* label = labelAt("AB\nW", 4, 4);
    ASSERT_NE(label, nullptr);
    clear();
    label->visit();

    // First line (top): 'A' at x 0..6, 'B' kerned to 6..12, rows 11..19 of the 20-high box;
    // second line: 'W' at 0..10, rows 1..9.
    expectLitExactly({{4, 15, 10, 23}, {10, 15, 16, 23}, {4, 5, 14, 13}});
}

TEST_F(BMFontDrawingTest, AlignedLinesMoveWithinTheWidestLine)
{
    GLTEST_REQUIRE_VIEW(view);
    struct Case
    {
        CCTextAlignment alignment;
        int firstLineLeft;
    };
    const Case cases[] = {{kCCTextAlignmentLeft, 0}, {kCCTextAlignmentCenter, 4}, {kCCTextAlignmentRight, 8}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.alignment);
        // "B\nBB": the second line, 14 wide, sets the box; 'B' (6 wide) moves within it.
        CCLabelBMFont* label = labelAt("B\nBB", 10, 10, kCCLabelAutomaticWidth, c.alignment);
        ASSERT_NE(label, nullptr);
        clear();
        label->visit();
        int left = 10 + c.firstLineLeft;
        EXPECT_PIXEL_NEAR(pixel(left, 25), 255, 255, 255, 255, 0);
        EXPECT_PIXEL_NEAR(pixel(left + 5, 25), 255, 255, 255, 255, 0);
        EXPECT_PIXEL_NEAR(pixel(left - 1, 25), 0, 0, 0, 255, 0);
        EXPECT_PIXEL_NEAR(pixel(left + 6, 25), 0, 0, 0, 255, 0);
    }
}

TEST_F(BMFontDrawingTest, AWrappedLineBreaksAtTheSpace)
{
    GLTEST_REQUIRE_VIEW(view);
    CCLabelBMFont* label = labelAt("AB AB", 4, 4, 15);
    ASSERT_NE(label, nullptr);
    clear();
    label->visit();
    expectLitExactly({{4, 15, 10, 23}, {10, 15, 16, 23}, {4, 5, 10, 13}, {10, 5, 16, 13}});
}

TEST_F(BMFontDrawingTest, ColourAndOpacityTintTheGlyphs)
{
    GLTEST_REQUIRE_VIEW(view);
    CCLabelBMFont* label = labelAt("W", 4, 4);
    ASSERT_NE(label, nullptr);

    label->setColor(ccc3(255, 0, 0));
    clear();
    label->visit();
    EXPECT_PIXEL_NEAR(pixel(9, 9), 255, 0, 0, 255, 1);

    // Half opacity over black: half the colour.
    label->setOpacity(128);
    clear();
    label->visit();
    EXPECT_PIXEL_NEAR(pixel(9, 9), 128, 0, 0, 255, 2);
}

// Declines everything it is asked about.
class DeclineAll : public NodeVisitor
{
public:
    int asked = 0;
    bool visit(CCNode*)
    {
        asked++;
        return false;
    }
};

TEST_F(BMFontDrawingTest, AVisitorIsNotAskedAboutTheLabelOrItsGlyphs)
{
    GLTEST_REQUIRE_VIEW(view);
    CCLabelBMFont* label = labelAt("W", 4, 4);
    ASSERT_NE(label, nullptr);
    DeclineAll visitor;
    clear();
    label->visit(&visitor);
    EXPECT_EQ(visitor.asked, 0);
    EXPECT_PIXEL_NEAR(pixel(9, 9), 255, 255, 255, 255, 0);
}

TEST_F(BMFontDrawingTest, ACharacterMapLabelDrawsOneTilePerCharacter)
{
    GLTEST_REQUIRE_VIEW(view);
    // Tiles of 4x4: '0' red, '1' green, '2' blue, '3' white, two to a row.
    Picture map(8, 8);
    map.fill(0, 0, 4, 4, kRed);
    map.fill(4, 0, 4, 4, kGreen);
    map.fill(0, 4, 4, 4, kBlue);
    map.fill(4, 4, 4, 4, kWhite);
    std::string png = writePng("digits.png", map);
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(png.c_str());
    ASSERT_NE(texture, nullptr);
    texture->setAliasTexParameters();

    CCLabelAtlas* label = CCLabelAtlas::create("3120", png.c_str(), 4, 4, '0');
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->getContentSize().equals(CCSizeMake(16, 4)));
    EXPECT_STREQ(label->getString(), "3120");
    label->setPosition(ccp(8, 8));
    clear();
    label->visit();
    EXPECT_PIXEL_NEAR(pixel(9, 9), 255, 255, 255, 255, 1);
    EXPECT_PIXEL_NEAR(pixel(13, 9), 0, 255, 0, 255, 1);
    EXPECT_PIXEL_NEAR(pixel(17, 9), 0, 0, 255, 255, 1);
    EXPECT_PIXEL_NEAR(pixel(21, 9), 255, 0, 0, 255, 1);
    EXPECT_PIXEL_NEAR(pixel(25, 9), 0, 0, 0, 255, 0);

    // A longer text grows the atlas; the label's colour tints every tile.
    label->setString("333333");
    label->setColor(ccc3(0, 255, 0));
    EXPECT_TRUE(label->getContentSize().equals(CCSizeMake(24, 4)));
    clear();
    label->visit();
    EXPECT_PIXEL_NEAR(pixel(30, 9), 0, 255, 0, 255, 1);

    // The property-list form names the same map.
    std::string plist = dir + "digits.plist";
    ASSERT_TRUE(writeText(plist, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                 "<key>version</key><integer>1</integer>"
                                 "<key>textureFilename</key><string>digits.png</string>"
                                 "<key>itemWidth</key><integer>4</integer>"
                                 "<key>itemHeight</key><integer>4</integer>"
                                 "<key>firstChar</key><integer>48</integer></dict></plist>\n"));
    CCLabelAtlas* fromList = CCLabelAtlas::create("1", plist.c_str());
    ASSERT_NE(fromList, nullptr);
    fromList->setPosition(ccp(40, 40));
    clear();
    fromList->visit();
    EXPECT_PIXEL_NEAR(pixel(41, 41), 0, 255, 0, 255, 1);

    // A map smaller than one tile, or a list without a size, makes no label.
    EXPECT_EQ(CCLabelAtlas::create("1", png.c_str(), 16, 16, '0'), nullptr);
    ASSERT_TRUE(writeText(plist, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                 "<key>version</key><integer>1</integer>"
                                 "<key>textureFilename</key><string>digits.png</string></dict></plist>\n"));
    EXPECT_EQ(CCLabelAtlas::create("1", plist.c_str()), nullptr);
    EXPECT_EQ(CCLabelAtlas::create("1", (dir + "none.plist").c_str()), nullptr);
}

} // namespace
