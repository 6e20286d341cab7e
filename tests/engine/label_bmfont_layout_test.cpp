// Bitmap fonts without pixels: the .fnt reader and its cache, text measurement (calcFontSize) and
// the label's content size, wrapping and alignment, and description files that are missing or
// broken.
#include "label_bmfont_support.h"

#include <string>

using namespace cocos2d;
using namespace bmfonttest;
using namespace spritetest;

namespace
{

class BMFontLayoutTest : public SpriteTest
{
protected:
    // A copy of the test font (and its page) in the test's folder, with its own cache entry.
    std::string copyFont(const std::string& name, const std::string& fntText)
    {
        std::string page = readFile(fixturePath("bmfont/tiny.png"));
        EXPECT_TRUE(writeText(dir + "tiny.png", page));
        written.push_back(dir + "tiny.png");
        EXPECT_TRUE(writeText(dir + name, fntText));
        return dir + name;
    }

    // The glyph sprites of a label, by character index (NULL for characters without one).
    CCSprite* glyph(CCLabelBMFont* label, int index)
    {
        CCSprite* s = dynamic_cast<CCSprite*>(label->getChildByTag(index));
        return s && s->isVisible() ? s : NULL;
    }

    float leftEdge(CCSprite* s) { return s->getPosition().x - s->getContentSize().width / 2; }
};

TEST_F(BMFontLayoutTest, TheFontFileIsReadIntoGlyphsKerningAndAPage)
{
    CCBMFontConfiguration* config = FNTConfigLoadFile(tinyFont().c_str());
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->m_nCommonHeight, 10);
    EXPECT_EQ(std::string(config->getAtlasName()), fixturePath("bmfont/tiny.png"));
    EXPECT_EQ(*config->getCharacterSet(), (std::set<unsigned int>{32, 65, 66, 87}));

    const ccBMFontDef* w = config->fontDefForCharacter('W');
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->rect.origin.x, 16);
    EXPECT_EQ(w->rect.size.width, 10);
    EXPECT_EQ(w->rect.size.height, 8);
    EXPECT_EQ(w->yOffset, 1);
    EXPECT_EQ(w->xAdvance, 8);
    EXPECT_EQ(config->fontDefForCharacter('x'), nullptr);

    EXPECT_EQ(config->kerningAmountForPair('A', 'B'), -1);
    EXPECT_EQ(config->kerningAmountForPair('B', 'A'), 0);

    // One configuration per file.
    EXPECT_EQ(FNTConfigLoadFile(tinyFont().c_str()), config);
}

TEST_F(BMFontLayoutTest, CalcFontSizeMeasuresAsTheLabelLaysOut)
{
    struct Case
    {
        const char* text;
        float width;
        float height;
    };
    const Case cases[] = {
        {"A", 7, 10},      // one glyph: its advance by the line height
        {"W", 10, 10},     // a glyph wider than its advance counts its width
        {"AB", 13, 10},    // advances plus the pair's kerning
        {"A B", 18, 10},   // a space advances too
        {"B\nBB", 14, 20}, // two lines: as wide as the wider
        {"A\nBB", 13, 20}, // the pair (A, B) kerns across the line break too
        {"A\n", 7, 10},    // a newline at the end adds no line
        {"A\n\nB", 7, 30}, // an empty line adds its height
        {"AB\nW", 15, 20}, // the last glyph's overhang is added to the longest line
        {"AxB", 13, 10},   // a character the font lacks is skipped; the kerning still pairs A and B
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        CCSize size = calcFontSize(c.text, tinyFont());
        EXPECT_FLOAT_EQ(size.width, c.width);
        EXPECT_FLOAT_EQ(size.height, c.height);
    }

    // No text, no size; nor without a font.
    EXPECT_TRUE(calcFontSize("", tinyFont()).equals(CCSizeZero));
    EXPECT_TRUE(CCLabelBMFont::calcFontSize(NULL, tinyFont().c_str()).equals(CCSizeZero));
    EXPECT_TRUE(calcFontSize("A", dir + "missing.fnt").equals(CCSizeZero));
}

TEST_F(BMFontLayoutTest, ALabelIsAsLargeAsCalcFontSizeSays)
{
    GLTEST_REQUIRE_VIEW(view);
    const char* texts[] = {"A", "W", "AB", "A B", "B\nBB", "A\nBB", "A\n", "A\n\nB", "AB\nW", "AxB", ""};
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        CCLabelBMFont* label = CCLabelBMFont::create(text, tinyFont().c_str());
        ASSERT_NE(label, nullptr);
        CCSize expected = calcFontSize(text, tinyFont());
        EXPECT_TRUE(label->getContentSize().equals(expected))
            << label->getContentSize().width << "x" << label->getContentSize().height;
        EXPECT_STREQ(label->getString(), text);
    }
}

TEST_F(BMFontLayoutTest, MissingCharactersAreLoggedWithTheFunctionThatMetThem)
{
    std::string log = captureLog([] { calcFontSize("AxB", tinyFont()); });
    EXPECT_NE(
        log.find("calcFontSize : cocos2d::CCLabelBMFont: Attempted to use character not defined in this "
                 "bitmap: 120"),
        std::string::npos)
        << log;

    // A character in the set whose glyph is gone has a log line of its own.
    std::string font = copyFont("nodef.fnt", readFile(tinyFont()));
    CCBMFontConfiguration* config = FNTConfigLoadFile(font.c_str());
    ASSERT_NE(config, nullptr);
    config->m_tFontDefDictionary.erase('B');
    CCSize size;
    log = captureLog([&] { size = calcFontSize("AB", font); });
    EXPECT_NE(log.find("calcFontSize : cocos2d::CCLabelBMFont: characer not found 66"), std::string::npos)
        << log;
    EXPECT_FLOAT_EQ(size.width, 7);
}

TEST_F(BMFontLayoutTest, GlyphsArePlacedByAdvanceKerningAndOffsets)
{
    GLTEST_REQUIRE_VIEW(view);
    CCLabelBMFont* label = CCLabelBMFont::create("AB\nW", tinyFont().c_str());
    ASSERT_NE(label, nullptr);

    // Index by character: 'A' 0, 'B' 1, the newline has none, 'W' 3.
    ASSERT_NE(glyph(label, 0), nullptr);
    ASSERT_NE(glyph(label, 1), nullptr);
    EXPECT_EQ(glyph(label, 2), nullptr);
    ASSERT_NE(glyph(label, 3), nullptr);

    // The first line sits on top: its glyphs' top edges are one pixel (the y-offset) below 20.
    EXPECT_FLOAT_EQ(leftEdge(glyph(label, 0)), 0);
    EXPECT_FLOAT_EQ(glyph(label, 0)->getPosition().y, 15);
    EXPECT_FLOAT_EQ(leftEdge(glyph(label, 1)), 6); // 7 - 1 of kerning
    EXPECT_FLOAT_EQ(leftEdge(glyph(label, 3)), 0);
    EXPECT_FLOAT_EQ(glyph(label, 3)->getPosition().y, 5);

    // A new text reuses the sprites and hides the rest.
    label->setString("W");
    EXPECT_NE(glyph(label, 0), nullptr);
    EXPECT_EQ(glyph(label, 1), nullptr);
    EXPECT_EQ(glyph(label, 3), nullptr);
    EXPECT_TRUE(label->getContentSize().equals(CCSizeMake(10, 10)));

    // An empty text has no size.
    label->setString("");
    EXPECT_TRUE(label->getContentSize().equals(CCSizeZero));
    EXPECT_EQ(glyph(label, 0), nullptr);
}

TEST_F(BMFontLayoutTest, AWidthWrapsAtSpacesOrAnywhere)
{
    GLTEST_REQUIRE_VIEW(view);
    struct Case
    {
        const char* text;
        float width;
        bool breakWithoutSpace;
        const char* laidOutAs;
    };
    const Case cases[] = {
        {"AB AB", 15, false, "AB\nAB"},         {"AB AB", 30, false, "AB AB"}, // fits
        {"AB  AB AB", 15, false, "AB\nAB\nAB"},                                // spaces at a break go
        {"ABABAB AB", 15, false, "ABABAB\nAB"}, // a word wider than the line stays whole
        {"ABABAB", 15, true, "AB\nAB\nAB"},     // or breaks anywhere
        {"A\nAB AB", 15, false, "A\nAB\nAB"},   // newlines stay
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        CCLabelBMFont* label = CCLabelBMFont::create(c.text, tinyFont().c_str(), c.width);
        ASSERT_NE(label, nullptr);
        if (c.breakWithoutSpace)
        {
            label->setLineBreakWithoutSpace(true);
        }
        CCSize expected = calcFontSize(c.laidOutAs, tinyFont());
        EXPECT_TRUE(label->getContentSize().equals(expected))
            << label->getContentSize().width << "x" << label->getContentSize().height << " expected "
            << expected.width << "x" << expected.height;
        // The label's text is the one given.
        EXPECT_STREQ(label->getString(), c.text);
    }

    // The width is compared with the scaled text: at scale 2, "AB AB" no longer fits in 30.
    CCLabelBMFont* label = CCLabelBMFont::create("AB AB", tinyFont().c_str(), 30);
    ASSERT_NE(label, nullptr);
    EXPECT_FLOAT_EQ(label->getContentSize().height, 10);
    label->setScale(2);
    EXPECT_FLOAT_EQ(label->getContentSize().height, 20);
    // And without a width nothing wraps.
    label->setWidth(kCCLabelAutomaticWidth);
    EXPECT_FLOAT_EQ(label->getContentSize().height, 10);
}

TEST_F(BMFontLayoutTest, LinesAlignWithinTheWidestLine)
{
    GLTEST_REQUIRE_VIEW(view);
    // "B\nBB" is 14 wide: 'B' (6 wide) on the first line, "BB" (13 to its last pixel) on the second.
    struct Case
    {
        CCTextAlignment alignment;
        float firstLineLeft;
        float secondLineLeft;
    };
    const Case cases[] = {
        {kCCTextAlignmentLeft, 0, 0},
        {kCCTextAlignmentCenter, 4, 0.5f},
        {kCCTextAlignmentRight, 8, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.alignment);
        CCLabelBMFont* label =
            CCLabelBMFont::create("B\nBB", tinyFont().c_str(), kCCLabelAutomaticWidth, c.alignment);
        ASSERT_NE(label, nullptr);
        ASSERT_NE(glyph(label, 0), nullptr);
        ASSERT_NE(glyph(label, 2), nullptr);
        EXPECT_FLOAT_EQ(leftEdge(glyph(label, 0)), c.firstLineLeft);
        EXPECT_FLOAT_EQ(leftEdge(glyph(label, 2)), c.secondLineLeft);
        EXPECT_FLOAT_EQ(leftEdge(glyph(label, 3)), c.secondLineLeft + 7);
        // Alignment moves glyphs, not the box.
        EXPECT_TRUE(label->getContentSize().equals(CCSizeMake(14, 20)));
    }

    // Changing the alignment lays the text out again.
    CCLabelBMFont* label = CCLabelBMFont::create("B\nBB", tinyFont().c_str());
    ASSERT_NE(label, nullptr);
    label->setAlignment(kCCTextAlignmentRight);
    EXPECT_FLOAT_EQ(leftEdge(glyph(label, 0)), 8);
    label->setAlignment(kCCTextAlignmentLeft);
    EXPECT_FLOAT_EQ(leftEdge(glyph(label, 0)), 0);
}

TEST_F(BMFontLayoutTest, ClearingTheCacheMakesTheNextLabelReadItsFileAgain)
{
    GLTEST_REQUIRE_VIEW(view);
    std::string original = readFile(tinyFont());
    std::string font = copyFont("cached.fnt", original);
    CCLabelBMFont* before = CCLabelBMFont::create("A", font.c_str());
    ASSERT_NE(before, nullptr);
    EXPECT_FLOAT_EQ(before->getContentSize().height, 10);

    // A taller line in the file: the cache still answers the old one.
    std::string taller = original;
    taller.replace(taller.find("lineHeight=10"), 13, "lineHeight=12");
    ASSERT_TRUE(writeText(font, taller));
    EXPECT_FLOAT_EQ(calcFontSize("A", font).height, 10);

    CCLabelBMFont::clearCachedConfigurations();
    EXPECT_FLOAT_EQ(calcFontSize("A", font).height, 12);
    CCLabelBMFont* after = CCLabelBMFont::create("A", font.c_str());
    ASSERT_NE(after, nullptr);
    EXPECT_FLOAT_EQ(after->getContentSize().height, 12);
    // A label keeps the configuration it was made with.
    before->setString("AA");
    EXPECT_FLOAT_EQ(before->getContentSize().height, 10);

    // Purging drops the cache itself; it comes back on the next use.
    ASSERT_TRUE(writeText(font, original));
    CCLabelBMFont::purgeCachedData();
    EXPECT_FLOAT_EQ(calcFontSize("A", font).height, 10);

    // Clearing when there is no cache at all does nothing; the next label still reads its file.
    CCLabelBMFont::purgeCachedData();
    CCLabelBMFont::clearCachedConfigurations();
    ASSERT_TRUE(writeText(font, taller));
    EXPECT_FLOAT_EQ(calcFontSize("A", font).height, 12);
}

TEST_F(BMFontLayoutTest, BrokenDescriptionFilesMakeNoLabel)
{
    const std::string page = "page id=0 file=\"tiny.png\"\n";
    const std::string common = "common lineHeight=10 base=8 scaleW=32 scaleH=16 pages=1 packed=0\n";
    const std::string glyphA = "char id=65 x=0 y=0 width=6 height=8 xoffset=0 yoffset=1 xadvance=7 page=0\n";
    struct Case
    {
        const char* name;
        std::string text; // empty: no file at all
        const char* logged;
    };
    const Case cases[] = {
        {"missing", "", "Error parsing FNTfile"},
        {"empty", std::string(1, '\0'), "Error parsing FNTfile"},
        {"binary", std::string("BMF\x03\x01\x16\x00\x00\x00\xff\xfe\x00\x80", 13), "Error parsing FNTfile"},
        {"no common line", page + glyphA, "Error parsing FNTfile"},
        {"no page line", common + glyphA, "Error parsing FNTfile"},
        {"zero line height", "common lineHeight=0\n" + page + glyphA, "Error parsing FNTfile"},
        {"cut in the common line", "info face=\"Tiny\"\ncommon lineHei", "Error parsing FNTfile"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string path = dir + std::string(c.name) + ".fnt";
        if (!c.text.empty())
        {
            ASSERT_TRUE(writeText(path, c.text));
        }
        CCLabelBMFont* label = (CCLabelBMFont*)1;
        std::string log = captureLog([&] { label = CCLabelBMFont::create("A", path.c_str()); });
        EXPECT_EQ(label, nullptr);
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_NE(log.find("CCLabelBMFont: Impossible to create font"), std::string::npos) << log;
        EXPECT_TRUE(calcFontSize("A", path).equals(CCSizeZero));
    }
}

TEST_F(BMFontLayoutTest, BrokenLinesAreSkippedAndAMissingPageMakesNoLabel)
{
    // A character line cut short and one with a negative size are dropped; the rest of the font
    // works.
    std::string font =
        copyFont("partial.fnt", "common lineHeight=10\npage id=0 file=\"tiny.png\"\n"
                                "char id=65 x=0 y=0 width=6 height=8 xoffset=0 yoffset=1 xadvance=7\n"
                                "char id=66 x=8 y=0 width=-6 height=8 xadvance=7\n"
                                "kerning first=65 second=\n"
                                "char id=87 x=16 y=0 wid");
    std::string log;
    CCBMFontConfiguration* config = NULL;
    log = captureLog([&] { config = FNTConfigLoadFile(font.c_str()); });
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(*config->getCharacterSet(), (std::set<unsigned int>{65}));
    EXPECT_TRUE(config->m_tKerningDictionary.empty());
    EXPECT_NE(log.find("skipping a broken character line"), std::string::npos) << log;
    EXPECT_FLOAT_EQ(calcFontSize("AB", font).width, 7);

    // A font whose page image is missing measures, but makes no label.
    ASSERT_TRUE(writeText(dir + "nopage.fnt", "common lineHeight=10\npage id=0 file=\"gone.png\"\n"
                                              "char id=65 x=0 y=0 width=6 height=8 xoffset=0 yoffset=1 "
                                              "xadvance=7\n"));
    EXPECT_FLOAT_EQ(calcFontSize("A", dir + "nopage.fnt").width, 7);
    CCLabelBMFont* label = (CCLabelBMFont*)1;
    log = captureLog([&] { label = CCLabelBMFont::create("A", (dir + "nopage.fnt").c_str()); });
    EXPECT_EQ(label, nullptr);
    EXPECT_NE(log.find("gone.png"), std::string::npos) << log;
}

TEST_F(BMFontLayoutTest, ColourAndOpacityReachEveryGlyphThroughTheParent)
{
    GLTEST_REQUIRE_VIEW(view);
    CCNodeRGBA* parent = CCNodeRGBA::create();
    parent->setCascadeColorEnabled(true);
    parent->setCascadeOpacityEnabled(true);
    CCLabelBMFont* label = CCLabelBMFont::create("AB", tinyFont().c_str());
    ASSERT_NE(label, nullptr);
    parent->addChild(label);

    label->setColor(ccc3(255, 255, 0));
    parent->setColor(ccc3(0, 255, 255));
    parent->setOpacity(128);
    EXPECT_EQ(label->getColor().r, 255);
    ccColor3B shown = label->getDisplayedColor();
    EXPECT_EQ(shown.r, 0);
    EXPECT_EQ(shown.g, 255);
    EXPECT_EQ(shown.b, 0);
    EXPECT_EQ(label->getDisplayedOpacity(), 128);
    for (int i = 0; i < 2; i++)
    {
        ASSERT_NE(glyph(label, i), nullptr);
        EXPECT_EQ(glyph(label, i)->getDisplayedColor().r, 0);
        EXPECT_EQ(glyph(label, i)->getDisplayedColor().g, 255);
        EXPECT_EQ(glyph(label, i)->getDisplayedOpacity(), 128);
    }

    // Glyphs made later get the label's colour too.
    label->setString("ABW");
    ASSERT_NE(glyph(label, 2), nullptr);
    EXPECT_EQ(glyph(label, 2)->getDisplayedColor().r, 0);
    EXPECT_EQ(glyph(label, 2)->getDisplayedOpacity(), 128);

    // Without cascading the label shows its own colour.
    label->setCascadeColorEnabled(false);
    label->setColor(ccc3(255, 0, 0));
    EXPECT_EQ(glyph(label, 0)->getDisplayedColor().r, 255);
    EXPECT_EQ(glyph(label, 0)->getDisplayedColor().g, 0);
}

TEST_F(BMFontLayoutTest, ChangingTheFontLaysTheTextOutAgain)
{
    GLTEST_REQUIRE_VIEW(view);
    std::string original = readFile(tinyFont());
    std::string taller = original;
    taller.replace(taller.find("lineHeight=10"), 13, "lineHeight=16");
    std::string font = copyFont("taller.fnt", taller);

    CCLabelBMFont* label = CCLabelBMFont::create("AB", tinyFont().c_str());
    ASSERT_NE(label, nullptr);
    label->setFntFile(font.c_str());
    EXPECT_STREQ(label->getFntFile(), font.c_str());
    EXPECT_TRUE(label->getContentSize().equals(CCSizeMake(13, 16)));
    ASSERT_NE(glyph(label, 1), nullptr);

    // A font that cannot be loaded changes nothing.
    label->setFntFile((dir + "missing.fnt").c_str());
    EXPECT_STREQ(label->getFntFile(), font.c_str());
    EXPECT_TRUE(label->getContentSize().equals(CCSizeMake(13, 16)));

    // A label made without a font shows nothing and measures nothing.
    CCLabelBMFont* bare = CCLabelBMFont::create();
    ASSERT_NE(bare, nullptr);
    bare->setString("AB");
    EXPECT_STREQ(bare->getString(), "AB");
    EXPECT_TRUE(bare->getContentSize().equals(CCSizeZero));
    EXPECT_EQ(bare->getChildrenCount(), 0u);
}

} // namespace
