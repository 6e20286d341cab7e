// Text rendered into images and labels: fonts (iOS names, game font files, unknown names),
// sizes, alignment, line breaks and wrapping, measurement against what labels draw, and pixels
// of a label in a headless frame.
#include "CCDirector.h"
#include "CCImage.h"
#include "gl_support.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "label_nodes/CCLabelTTF.h"
#include "node_test_support.h"
#include "platform/CCFileUtils.h"
#include "support/CCPointExtension.h"
#include "textures/CCTexture2D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace cocos2d;

namespace
{
const char* const kLiberationMono = "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf";

// Bounding box of the pixels whose alpha is above a threshold (rows from the top).
struct Box
{
    // The bounds start inverted, so the first lit pixel sets all four; maxX still being -1 is how
    // empty() tells that no pixel was lit.
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    bool empty() const { return maxX < 0; }
};

// Walks every pixel row by row, reading alpha at byte 3 of each 4-byte pixel. The test is strict,
// so threshold 0 counts any nonzero alpha. Example: in a 10-wide image, pixel (2, 1) reads byte (1
// * 10 + 2) * 4 + 3 = 51.
Box litBox(CCImage& image, int threshold = 64)
{
    Box box;
    const unsigned char* p = image.getData();
    for (int y = 0; y < image.getHeight(); y++)
    {
        for (int x = 0; x < image.getWidth(); x++)
        {
            // The cast makes the offset arithmetic size_t before it is multiplied by the width.
            if (p[((size_t)y * image.getWidth() + x) * 4 + 3] > threshold)
            {
                box.minX = std::min(box.minX, x);
                box.maxX = std::max(box.maxX, x);
                box.minY = std::min(box.minY, y);
                box.maxY = std::max(box.maxY, y);
            }
        }
    }
    return box;
}

struct Measure
{
    bool ok;
    int width;
    int height;
};

Measure measure(const char* text, const char* font, int size)
{
    // The -1 outputs show when a call never wrote them. Every measurement here uses centre
    // alignment.
    Measure m = {false, -1, -1};
    m.ok = CCImage::calculateStringWidth(text, m.width, m.height, CCImage::kAlignCenter, font, size);
    return m;
}

// Labels make GL textures, so every test has the headless view (the texture size limit comes
// from it too).
class LabelTTFTest : public nodetest::NodeTest
{
protected:
    void SetUp() override
    {
        m_pView = gltest::headlessView(kViewSize, kViewSize);
        GLTEST_REQUIRE_VIEW(m_pView);
    }

    // The view is 96 pixels square. The pixel tests read back the same square, and the frame test
    // checks that the reference label still fits inside it.
    static constexpr int kViewSize = 96;
    CCEGLView* m_pView = nullptr;
};
} // namespace

TEST_F(LabelTTFTest, IOSFontNamesMapToMetricCompatibleFreeFonts)
{
    // Liberation Sans has Arial's advance widths: "Hello" is 4667/2048 em wide, so 45.6 pixels
    // at 20 (each advance rounded to whole pixels by hinting); DejaVu Sans is about 5 wider.
    Measure arial = measure("Hello", "Arial", 20);
    ASSERT_TRUE(arial.ok);
    // The 2.5 pixel tolerance covers hinting that rounds each glyph advance. For example, 4667 /
    // 2048 * 20 = 45.58.
    EXPECT_NEAR(arial.width, 45.6, 2.5);
    // Ascender 0.905 em and descender 0.212 em, each rounded up: 19 + 5.
    EXPECT_EQ(24, arial.height);

    struct Alias
    {
        const char* name;
        const char* free;
    };
    // Each name must measure exactly like its free font at size 17, in both width and height.
    const Alias aliases[] = {
        {"Arial", "Liberation Sans"},
        {"Helvetica", "Liberation Sans"},
        {"helvetica neue", "Liberation Sans"},
        {"Arial-BoldMT", "LiberationSans-Bold"},
        {"Times New Roman", "Liberation Serif"},
        {"TimesNewRomanPSMT", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
        {"Marker Felt", "DejaVu Sans"},
        {"fonts/Arial.ttf", "Liberation Sans"}, // not shipped by the game: the name counts
    };
    const char* text = "Wide text, 123!";
    for (const Alias& a : aliases)
    {
        SCOPED_TRACE(a.name);
        Measure alias = measure(text, a.name, 17);
        Measure free = measure(text, a.free, 17);
        ASSERT_TRUE(alias.ok);
        ASSERT_TRUE(free.ok);
        EXPECT_EQ(free.width, alias.width);
        EXPECT_EQ(free.height, alias.height);
    }
    // These two checks keep the table above from passing trivially. If every name resolved to one
    // font, every pair would be equal.
    EXPECT_GT(measure("Hello", "DejaVu Sans", 20).width, arial.width + 2);
    EXPECT_GT(measure(text, "Arial-BoldMT", 17).width, measure(text, "Arial", 17).width);
}

TEST_F(LabelTTFTest, UnknownFontIsNotMeasuredButIsDrawnInTheDefaultFont)
{
    // The sentinels 7 and 9 must survive every failing call below. A failure never writes the
    // outputs.
    int width = 7, height = 9;
    EXPECT_FALSE(CCImage::calculateStringWidth("Hello", width, height, CCImage::kAlignCenter,
                                               "NoSuchFontAnywhere", 20));
    EXPECT_EQ(7, width);
    EXPECT_EQ(9, height);
    // Without a font name (the Lua call's default), a null text or a size below 1.
    EXPECT_FALSE(CCImage::calculateStringWidth("Hello", width, height, CCImage::kAlignCenter, NULL, 20));
    EXPECT_FALSE(CCImage::calculateStringWidth(NULL, width, height, CCImage::kAlignCenter, "Arial", 20));
    EXPECT_FALSE(CCImage::calculateStringWidth("Hello", width, height, CCImage::kAlignCenter, "Arial", 0));
    EXPECT_EQ(7, width);
    EXPECT_EQ(9, height);

    // Two labels are made with the same unknown name while stdout is captured. The log is then
    // checked for a single mention.
    testing::internal::CaptureStdout();
    CCLabelTTF* label = CCLabelTTF::create("Hello", "NoSuchFontAnywhere", 20);
    CCLabelTTF::create("Hello again", "NoSuchFontAnywhere", 20);
    std::string log = testing::internal::GetCapturedStdout();
    ASSERT_NE(nullptr, label);
    ASSERT_NE(nullptr, label->getTexture());
    // The label's content size equals the measurement of the fallback font, DejaVu Sans, at the
    // same size.
    Measure fallback = measure("Hello", "DejaVu Sans", 20);
    EXPECT_EQ(fallback.width, (int)label->getContentSize().width);
    EXPECT_EQ(fallback.height, (int)label->getContentSize().height);
    // One log line per unknown name, not one per label.
    size_t first = log.find("NoSuchFontAnywhere");
    ASSERT_NE(std::string::npos, first) << log;
    // A second match after the first one would mean the unknown name was logged once per label.
    EXPECT_EQ(std::string::npos, log.find("NoSuchFontAnywhere", first + 1)) << log;
}

TEST_F(LabelTTFTest, MeasurementEqualsTheContentSizeOfTheLabel)
{
    struct Case
    {
        const char* text;
        const char* font;
        int size;
    };
    // The cases cover a newline, an empty line, a trailing newline, trailing spaces, accented
    // letters, a tab, a large size, and a font name outside the alias table that must still
    // measure.
    const Case cases[] = {
        {"Hello", "Arial", 20},
        {"Score: 12,345", "Helvetica", 14},
        {"two\nlines", "Arial", 24},
        {"a\n\nb", "Times New Roman", 18},
        {"trailing newline\n", "Courier New", 12},
        {"spaces   inside  ", "Marker Felt", 30},
        {"Ünïcödé ÀÉÎ", "Arial", 16},
        {"Tab\tand more", "Liberation Serif", 11},
        {"x", "DejaVu Sans", 64},
        {"Wide W and narrow i\nsecond, longer line of text", "Georgia", 22},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        SCOPED_TRACE(c.font);
        Measure m = measure(c.text, c.font, c.size);
        ASSERT_TRUE(m.ok);
        CCLabelTTF* label = CCLabelTTF::create(c.text, c.font, (float)c.size);
        ASSERT_NE(nullptr, label);
        // Content sizes are floats cast to int here. Equality therefore needs the label to come
        // out in the same whole pixels as the measurement.
        EXPECT_EQ(m.width, (int)label->getContentSize().width);
        EXPECT_EQ(m.height, (int)label->getContentSize().height);
        EXPECT_GT(m.width, 0);
    }
}

TEST_F(LabelTTFTest, LineBreaksStackLinesOfOneHeight)
{
    Measure one = measure("Line", "Arial", 20);
    Measure two = measure("Line\nLonger line", "Arial", 20);
    Measure longer = measure("Longer line", "Arial", 20);
    Measure gap = measure("Line\n\nLonger line", "Arial", 20);
    Measure trailing = measure("Line\n", "Arial", 20);
    ASSERT_TRUE(one.ok && two.ok && longer.ok && gap.ok && trailing.ok);
    // Lines stack at a single height. With Arial 20 at 24 pixels (see the first test), two lines
    // are 48, and the gap case with an empty line is 72. The width is that of the widest line.
    EXPECT_EQ(2 * one.height, two.height);
    EXPECT_EQ(longer.width, two.width);
    // An empty line between two lines adds its height; so does a newline at the end.
    EXPECT_EQ(3 * one.height, gap.height);
    EXPECT_EQ(2 * one.height, trailing.height);
    EXPECT_EQ(one.width, trailing.width);

    CCImage image;
    // Zero dimensions size the image to the text, as the next two checks confirm.
    ASSERT_TRUE(image.initWithString("Line\nLonger line", 0, 0, CCImage::kAlignTopLeft, "Arial", 20));
    EXPECT_EQ(two.width, image.getWidth());
    EXPECT_EQ(two.height, image.getHeight());
    // Ink in both halves.
    Box box = litBox(image);
    // Rows count from the top. Ink must start above the boundary between the lines (row 24 at this
    // size) and end below it.
    EXPECT_LT(box.minY, one.height);
    EXPECT_GT(box.maxY, one.height);
}

TEST_F(LabelTTFTest, AlignmentPlacesTheTextInsideTheDimensions)
{
    const int W = 120, H = 60;
    struct Case
    {
        CCImage::ETextAlign align;
        int horizontal; // 0 left, 1 centre, 2 right
        int vertical;   // 0 top, 1 centre, 2 bottom
    };
    const Case cases[] = {
        {CCImage::kAlignTopLeft, 0, 0},    {CCImage::kAlignTop, 1, 0},    {CCImage::kAlignTopRight, 2, 0},
        {CCImage::kAlignLeft, 0, 1},       {CCImage::kAlignCenter, 1, 1}, {CCImage::kAlignRight, 2, 1},
        {CCImage::kAlignBottomLeft, 0, 2}, {CCImage::kAlignBottom, 1, 2}, {CCImage::kAlignBottomRight, 2, 2},
    };
    Measure text = measure("Hi", "Arial", 20);
    ASSERT_TRUE(text.ok);
    for (const Case& c : cases)
    {
        SCOPED_TRACE((int)c.align);
        CCImage image;
        ASSERT_TRUE(image.initWithString("Hi", W, H, c.align, "Arial", 20));
        ASSERT_EQ(W, image.getWidth());
        ASSERT_EQ(H, image.getHeight());
        Box box = litBox(image);
        ASSERT_FALSE(box.empty());
        // This is the horizontal midpoint of the ink, used only for the centred cases.
        int centreX = (box.minX + box.maxX) / 2;
        if (c.horizontal == 0)
        {
            // Three pixels of slack cover the glyph's side bearing at the left edge.
            EXPECT_LE(box.minX, 3);
        }
        else if (c.horizontal == 2)
        {
            EXPECT_GE(box.maxX, W - 4);
        }
        else
        {
            // For W = 120, the ink's midpoint must lie within 3 of column 60.
            EXPECT_NEAR(centreX, W / 2, 3);
        }
        // The line box (text.height high) starts at the top, the middle or the bottom.
        int lineTop = c.vertical == 0 ? 0 : c.vertical == 1 ? (H - text.height) / 2 : H - text.height;
        EXPECT_GE(box.minY, lineTop);
        EXPECT_LE(box.maxY, lineTop + text.height);
        EXPECT_LE(box.minY, lineTop + text.height / 2);
    }
}

TEST_F(LabelTTFTest, WidthWrapsAtSpacesOrInsideOverlongWords)
{
    Measure word = measure("alpha", "Arial", 20);
    Measure two = measure("alpha beta", "Arial", 20);
    ASSERT_TRUE(word.ok && two.ok);

    // Room for one word only ("gamma" is the widest): one word per line.
    CCImage wrapped;
    // Four pixels of slack over the widest word. The next assert makes sure two words cannot share
    // a line at this width.
    int width = measure("gamma", "Arial", 20).width + 4;
    ASSERT_LT(width, two.width);
    ASSERT_TRUE(wrapped.initWithString("alpha beta gamma", width, 0, CCImage::kAlignTopLeft, "Arial", 20));
    EXPECT_EQ(width, wrapped.getWidth());
    // Three words make three lines, each as high as a single measured line.
    EXPECT_EQ(3 * word.height, wrapped.getHeight());
    // Threshold 0 counts the faintest ink. A maximum column below the width means nothing was
    // drawn past the right edge.
    Box box = litBox(wrapped, 0);
    EXPECT_LT(box.maxX, width);

    // Room for both words: one line.
    CCImage unwrapped;
    ASSERT_TRUE(
        unwrapped.initWithString("alpha beta", two.width + 1, 0, CCImage::kAlignTopLeft, "Arial", 20));
    EXPECT_EQ(word.height, unwrapped.getHeight());

    // A word longer than the width is cut between characters; no ink leaves the image.
    CCImage cut;
    ASSERT_TRUE(cut.initWithString("abcdefghijklmnopqrstuvwxyz", 60, 0, CCImage::kAlignTopLeft, "Arial", 20));
    EXPECT_EQ(60, cut.getWidth());
    // Twenty-six letters in 60 pixels need at least four lines. The height must also be a whole
    // number of line heights.
    EXPECT_GE(cut.getHeight(), 4 * word.height);
    EXPECT_EQ(0, cut.getHeight() % word.height);

    // Chinese text breaks between any two characters (drawn with whatever font has them).
    CCImage cjk;
    ASSERT_TRUE(cjk.initWithString("中文中文中文中文中文", 45, 0, CCImage::kAlignTopLeft, "Arial", 20));
    EXPECT_GE(cjk.getHeight(), 2 * word.height);

    // A fixed height clips: the image keeps the asked size.
    CCImage clipped;
    // Thirty rows is less than the 72 that three lines of 24 would need, yet the image keeps 30.
    ASSERT_TRUE(clipped.initWithString("alpha beta gamma", width, 30, CCImage::kAlignTopLeft, "Arial", 20));
    EXPECT_EQ(30, clipped.getHeight());
}

TEST_F(LabelTTFTest, GameFontFilesAreReadThroughTheFileUtilities)
{
    std::ifstream in(kLiberationMono, std::ios::binary);
    // Everything below needs this font's bytes to build the game's own font file.
    KESTREL_REQUIRE_INSTALLED(in.good(), kLiberationMono, "fonts-liberation");
    std::vector<char> font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string dir = gltest::tempDir();
    // A fonts folder is made under the temporary directory. GameMono.ttf gets a copy of the system
    // font's bytes, and Broken.ttf gets plain text.
    ASSERT_EQ(0, system(("mkdir -p " + dir + "fonts").c_str()));
    std::ofstream(dir + "fonts/GameMono.ttf", std::ios::binary).write(font.data(), font.size());
    std::ofstream(dir + "fonts/Broken.ttf", std::ios::binary) << "not a font file at all";

    CCFileUtils* fileUtils = CCFileUtils::sharedFileUtils();
    // The search paths are saved so the temporary directory can be removed from them at the end.
    std::vector<std::string> saved = fileUtils->getSearchPaths();
    fileUtils->addSearchPath(dir.c_str());

    // A monospaced font from the game's own file: every character is as wide.
    Measure narrow = measure("iiii", "fonts/GameMono.ttf", 20);
    Measure wide = measure("MMMM", "fonts/GameMono.ttf", 20);
    ASSERT_TRUE(narrow.ok);
    EXPECT_EQ(narrow.width, wide.width);
    // The file holds the same bytes as the installed font, so measuring by family name must give
    // the same width.
    EXPECT_EQ(measure("iiii", "Liberation Mono", 20).width, narrow.width);
    CCLabelTTF* label = CCLabelTTF::create("iiii", "fonts/GameMono.ttf", 20);
    ASSERT_NE(nullptr, label);
    EXPECT_EQ(narrow.width, (int)label->getContentSize().width);

    // A corrupt file is logged; its name ("Broken") is no font either.
    testing::internal::CaptureStdout();
    Measure broken = measure("iiii", "fonts/Broken.ttf", 20);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(broken.ok);
    EXPECT_NE(std::string::npos, log.find("Broken.ttf")) << log;

    // The saved list is restored so later tests do not resolve names against the temporary
    // directory.
    fileUtils->setSearchPaths(saved);
}

TEST_F(LabelTTFTest, LabelSettersRenderAgain)
{
    CCLabelTTF* label = CCLabelTTF::create("Hi", "Arial", 20);
    ASSERT_NE(nullptr, label);
    CCSize small = label->getContentSize();
    EXPECT_STREQ("Hi", label->getString());
    EXPECT_STREQ("Arial", label->getFontName());
    EXPECT_TRUE(label->getTexture()->hasPremultipliedAlpha());

    label->setString("Hi there");
    EXPECT_GT(label->getContentSize().width, small.width);
    label->setString("Hi");
    // Setting the text back gives exactly the first width, so each setter renders the label again
    // from scratch.
    EXPECT_EQ(small.width, label->getContentSize().width);

    label->setFontSize(40);
    // Doubling the size must grow the height by more than 1.8 times, which allows for rounding.
    EXPECT_GT(label->getContentSize().height, small.height * 1.8f);
    // The size and then the font are set back, so each later check compares against measurements
    // at Arial 20.
    label->setFontSize(20);

    label->setFontName("Courier New");
    EXPECT_EQ(measure("Hi", "Courier New", 20).width, (int)label->getContentSize().width);
    label->setFontName("Arial");

    // Dimensions fix the content size at 100 by 50, whatever the text needs.
    label->setDimensions(CCSizeMake(100, 50));
    EXPECT_EQ(100, label->getContentSize().width);
    EXPECT_EQ(50, label->getContentSize().height);
    EXPECT_EQ(100, label->getDimensions().width);
    label->setHorizontalAlignment(kCCTextAlignmentRight);
    label->setVerticalAlignment(kCCVerticalTextAlignmentBottom);
    EXPECT_EQ(kCCTextAlignmentRight, label->getHorizontalAlignment());
    EXPECT_EQ(kCCVerticalTextAlignmentBottom, label->getVerticalAlignment());
    // Alignment changes keep the fixed dimensions.
    EXPECT_EQ(100, label->getContentSize().width);

    // An empty text has nothing to draw.
    label->setString("");
    // An empty text leaves the label with no texture and a zero content size.
    EXPECT_EQ(nullptr, label->getTexture());
    EXPECT_EQ(0, label->getContentSize().width);
    EXPECT_EQ(0, label->getContentSize().height);

    CCLabelTTF* empty = CCLabelTTF::create();
    ASSERT_NE(nullptr, empty);
    // A label made without arguments has font Helvetica, size 12, and nothing to draw.
    EXPECT_STREQ("Helvetica", empty->getFontName());
    EXPECT_EQ(12, empty->getFontSize());
    EXPECT_EQ(0, empty->getContentSize().width);
}

TEST_F(LabelTTFTest, TexturesFromStringsAndFontDefinitions)
{
    Measure m = measure("Text", "Arial", 20);
    // Each texture is made with new and released by hand once its checks are done.
    CCTexture2D* plain = new CCTexture2D();
    ASSERT_TRUE(plain->initWithString("Text", "Arial", 20));
    EXPECT_EQ((unsigned)m.width, plain->getPixelsWide());
    EXPECT_EQ((unsigned)m.height, plain->getPixelsHigh());
    EXPECT_TRUE(plain->hasPremultipliedAlpha());
    plain->release();

    CCTexture2D* boxed = new CCTexture2D();
    // Explicit dimensions, not the text, set the texture's pixel size.
    ASSERT_TRUE(boxed->initWithString("Text", "Arial", 20, CCSizeMake(80, 40), kCCTextAlignmentRight,
                                      kCCVerticalTextAlignmentCenter));
    EXPECT_EQ(80u, boxed->getPixelsWide());
    EXPECT_EQ(40u, boxed->getPixelsHigh());
    boxed->release();

    CCTexture2D* none = new CCTexture2D();
    // An empty text and a zero size both fail, the same as the measurement call.
    EXPECT_FALSE(none->initWithString("", "Arial", 20));
    EXPECT_FALSE(none->initWithString("Text", "Arial", 0));
    none->release();

    // Only the name, the size and the fill colour are set. The width still matches the plain
    // string, so the fill colour does not change layout.
    ccFontDefinition def;
    def.m_fontName = "Arial";
    def.m_fontSize = 20;
    def.m_fontFillColor = ccc3(255, 0, 0);
    CCTexture2D* red = new CCTexture2D();
    ASSERT_TRUE(red->initWithString("Text", &def));
    EXPECT_EQ((unsigned)m.width, red->getPixelsWide());
    red->release();
}

TEST_F(LabelTTFTest, FillColourStrokeAndShadowColourThePixels)
{
    CCImage plain;
    // The three values after the size are the fill colour's red, green and blue, from 0 to 1; here
    // the fill is pure red.
    ASSERT_TRUE(plain.initWithStringShadowStroke("O", 0, 0, CCImage::kAlignCenter, "Arial", 40, 1, 0, 0));
    const unsigned char* p = plain.getData();
    int lit = 0;
    for (int i = 0; i < plain.getWidth() * plain.getHeight(); i++)
    {
        // Every fully opaque pixel must be pure red, with 255 in red and 0 in green.
        if (p[i * 4 + 3] == 255)
        {
            lit++;
            EXPECT_EQ(255, p[i * 4]);
            EXPECT_EQ(0, p[i * 4 + 1]);
        }
        // Premultiplied: no component above alpha.
        EXPECT_LE(p[i * 4], p[i * 4 + 3]);
    }
    EXPECT_GT(lit, 20);

    // A green stroke adds ink around the red glyph, in green.
    CCImage stroked;
    ASSERT_TRUE(stroked.initWithStringShadowStroke("O", 0, 0, CCImage::kAlignCenter, "Arial", 40, 1, 0, 0,
                                                   false, 0, 0, 0, 0, true, 0, 1, 0, 4));
    ASSERT_EQ(plain.getWidth(), stroked.getWidth());
    const unsigned char* s = stroked.getData();
    int strokeLit = 0, green = 0;
    for (int i = 0; i < stroked.getWidth() * stroked.getHeight(); i++)
    {
        if (s[i * 4 + 3] == 255)
        {
            strokeLit++;
            if (s[i * 4 + 1] == 255 && s[i * 4] == 0)
            {
                green++;
            }
        }
    }
    // The stroke must add more than 20 opaque pixels beyond the plain glyph.
    EXPECT_GT(strokeLit, lit + 20);
    EXPECT_GT(green, 20);

    // A shadow down and to the right: ink where the plain text has none, in black.
    CCImage shadowed;
    ASSERT_TRUE(shadowed.initWithStringShadowStroke("O", 60, 60, CCImage::kAlignCenter, "Arial", 40, 1, 1, 1,
                                                    true, 4, -4, 1.0f));
    CCImage unshadowed;
    ASSERT_TRUE(unshadowed.initWithString("O", 60, 60, CCImage::kAlignCenter, "Arial", 40));
    Box a = litBox(unshadowed);
    Box b = litBox(shadowed);
    EXPECT_EQ(a.maxX + 4, b.maxX);
    EXPECT_EQ(a.maxY + 4, b.maxY);
    // Below the glyph's lowest row the shadow has that row's coverage, in black.
    int x0 = a.minX;
    for (int x = a.minX; x <= a.maxX; x++)
    {
        if (unshadowed.getData()[((size_t)a.maxY * 60 + x) * 4 + 3] >
            unshadowed.getData()[((size_t)a.maxY * 60 + x0) * 4 + 3])
        {
            x0 = x;
        }
    }
    // The shadow pixel lies 4 right and 4 down from that column. The row stride is the image
    // width, 60.
    const unsigned char* sh = shadowed.getData() + ((size_t)(a.maxY + 4) * 60 + x0 + 4) * 4;
    // With opacity 1.0 the shadow copies that coverage within 1. Its red byte must be 0, so the
    // shadow is black.
    EXPECT_NEAR(unshadowed.getData()[((size_t)a.maxY * 60 + x0) * 4 + 3], sh[3], 1);
    EXPECT_EQ(0, sh[0]);
}

TEST_F(LabelTTFTest, WhiteLabelOnBlackLightsOnlyItsBox)
{
    const int kSize = kViewSize;
    CCEGLView* view = m_pView;
    // After this call, node positions are read as pixel coordinates, which the box check below
    // relies on.
    gltest::pixelProjection(kSize, kSize);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    CCLabelTTF* label = CCLabelTTF::create("Hello", "Arial", 20);
    ASSERT_NE(nullptr, label);
    label->setAnchorPoint(ccp(0, 0));
    label->setPosition(ccp(10, 30));
    label->visit();

    CCSize size = label->getContentSize();
    std::vector<unsigned char> pixels((size_t)kSize * kSize * 4);
    ASSERT_TRUE(view->readPixels(0, 0, kSize, kSize, pixels.data()));
    int inside = 0, outside = 0;
    for (int y = 0; y < kSize; y++)
    {
        for (int x = 0; x < kSize; x++)
        {
            const unsigned char* px = &pixels[((size_t)y * kSize + x) * 4];
            // A pixel counts as lit when its red byte is above 40.
            bool lit = px[0] > 40;
            // The content rectangle sits with its anchor (0, 0) at position (10, 30).
            bool inBox = x >= 10 && x < 10 + size.width && y >= 30 && y < 30 + size.height;
            if (lit)
            {
                (inBox ? inside : outside)++;
                // White text: grey levels only.
                EXPECT_EQ(px[0], px[1]);
                EXPECT_EQ(px[1], px[2]);
            }
        }
    }
    EXPECT_GT(inside, 60);
    // No lit pixel may fall outside the label's rectangle.
    EXPECT_EQ(0, outside);

    // Tinted by the node's colour.
    glClear(GL_COLOR_BUFFER_BIT);
    // A green node colour must leave no pixel with red above 40.
    label->setColor(ccc3(0, 255, 0));
    label->visit();
    ASSERT_TRUE(view->readPixels(0, 0, kSize, kSize, pixels.data()));
    int red = 0, green = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        red += pixels[i] > 40;
        green += pixels[i + 1] > 40;
    }
    EXPECT_EQ(0, red);
    EXPECT_GT(green, 60);
}

TEST_F(LabelTTFTest, MalformedUtf8IsDrawnWithReplacementCharacters)
{
    const char bad[] = {'a', (char)0xff, (char)0xc3, 'b', (char)0xe2, (char)0x82, 0};
    Measure m = measure(bad, "Arial", 20);
    ASSERT_TRUE(m.ok);
    // The malformed bytes must add width beyond the two plain letters, so they are drawn rather
    // than dropped.
    EXPECT_GT(m.width, measure("ab", "Arial", 20).width);
    CCImage image;
    EXPECT_TRUE(image.initWithString(bad, 0, 0, CCImage::kAlignCenter, "Arial", 20));
    EXPECT_EQ(m.width, image.getWidth());
}

namespace
{
// Pixels brighter than a threshold after drawing something on black (the whole view).
template <typename Draw> int litPixels(CCEGLView* view, int size, Draw draw)
{
    // This helper clears to opaque black, runs the drawing, reads back the whole square, and
    // counts pixels with red above 40. It returns -1 when the read-back fails.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    draw();
    std::vector<unsigned char> pixels((size_t)size * size * 4);
    if (!view->readPixels(0, 0, size, size, pixels.data()))
    {
        return -1;
    }
    int lit = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        lit += pixels[i] > 40;
    }
    return lit;
}
} // namespace

TEST_F(LabelTTFTest, ChangedTextOfTheSameSizeIsDrawnAndTexturesHeldElsewhereKeepTheirPixels)
{
    gltest::pixelProjection(kViewSize, kViewSize);
    // A fixed-pitch font: both texts make images of one size.
    CCLabelTTF* label = CCLabelTTF::create("MMMM", "Courier New", 20);
    ASSERT_NE(nullptr, label);
    label->setAnchorPoint(ccp(0, 0));
    label->setPosition(ccp(4, 30));
    // The lambda captures the label by reference, so each call draws the label's current text and
    // texture.
    auto drawLabel = [&] { label->visit(); };
    int full = litPixels(m_pView, kViewSize, drawLabel);
    CCTexture2D* first = label->getTexture();
    ASSERT_NE(nullptr, first);
    CCSize size = label->getContentSize();

    label->setString("....");
    ASSERT_EQ(size.width, label->getContentSize().width);
    ASSERT_EQ(size.height, label->getContentSize().height);
    // Only the label held its texture: drawn into again, not replaced.
    EXPECT_EQ(first, label->getTexture());
    int dots = litPixels(m_pView, kViewSize, drawLabel);
    EXPECT_GT(dots, 0);
    // Dots light less than a third as many pixels as the four M's.
    EXPECT_LT(dots * 3, full);

    // Held by someone else (a script that retained it, another sprite): that texture keeps the
    // dots, the label draws its new text with a texture of its own.
    first->retain();
    label->setString("MMMM");
    EXPECT_NE(first, label->getTexture());
    // A retain count of 1 means the label gave up its reference. Only the retain above still holds
    // the old texture.
    EXPECT_EQ(1u, first->retainCount());
    EXPECT_EQ(full, litPixels(m_pView, kViewSize, drawLabel));
    // The old texture, drawn at the label's place, lights exactly as many pixels as the dots did.
    EXPECT_EQ(dots, litPixels(m_pView, kViewSize, [&] { first->drawAtPoint(ccp(4, 30)); }));
    // This drops the last reference to the old texture.
    first->release();

    // A text of another size gets storage of its size.
    label->setString("MMMMMMMM");
    EXPECT_GT(label->getContentSize().width, size.width * 1.8f);
    // Eight M's must light more than one and a half times as many pixels as four.
    EXPECT_GT(litPixels(m_pView, kViewSize, drawLabel), full * 3 / 2);
}

TEST_F(LabelTTFTest, TextColourFollowsEachRender)
{
    // One text in three colours in turn: each image has its own colour only.
    const float colours[][3] = {{1, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    // Red comes back after blue, so a colour that carried over from an earlier render would show
    // in a later image.
    for (const auto& c : colours)
    {
        CCImage image;
        ASSERT_TRUE(image.initWithStringShadowStroke("O", 0, 0, CCImage::kAlignCenter, "Arial", 30, c[0],
                                                     c[1], c[2]));
        const unsigned char* p = image.getData();
        int solid = 0;
        for (int i = 0; i < image.getWidth() * image.getHeight(); i++)
        {
            if (p[i * 4 + 3] == 255)
            {
                solid++;
                // The float product is exact only for 0 and 1, which are the only values in the
                // table.
                EXPECT_EQ(c[0] * 255, p[i * 4]);
                EXPECT_EQ(c[1] * 255, p[i * 4 + 1]);
                EXPECT_EQ(c[2] * 255, p[i * 4 + 2]);
            }
        }
        EXPECT_GT(solid, 20);
    }
}

namespace
{
// Labels drawn by the director's own frames.
class LabelTTFFrameTest : public LabelTTFTest
{
protected:
    void SetUp() override
    {
        LabelTTFTest::SetUp();
        // Without a view the fixture makes no director.
        if (!m_pView)
        {
            return;
        }
        m_frames.reset(new gltest::ViewDirector(m_pView, kViewSize, kViewSize));
        m_pDirector = m_frames->director();
    }

    void TearDown() override
    {
        // The director's owner is destroyed before the base class tears down.
        m_frames.reset();
        LabelTTFTest::TearDown();
    }

    std::unique_ptr<gltest::ViewDirector> m_frames;
    CCDirector* m_pDirector = nullptr;
};
} // namespace

// Every frame shows the text set last, pixel for pixel as a label made for that text alone:
// texts changed frame after frame, twice in one frame, after a pause, and to another size; drawn
// from the glyph atlas, and from the labels' own textures (asked for), which alternate.
TEST_F(LabelTTFFrameTest, TextChangedFromFrameToFrameIsTheTextDrawn)
{
    // The whole sequence runs twice: once with labels drawn from the glyph atlas, once with their
    // own textures.
    for (bool ownTextures : {false, true})
    {
        SCOPED_TRACE(ownTextures ? "own textures" : "glyph atlas");
        const int kChangingY = 8, kFreshY = 50;
        // When ownTextures is set, calling getTexture asks the label for a texture of its own.
        auto place = [&](CCLabelTTF* label, int y)
        {
            label->setAnchorPoint(ccp(0, 0));
            label->setPosition(ccp(4, y));
            if (ownTextures)
            {
                label->getTexture();
            }
        };
        CCScene* scene = CCScene::create();
        CCLabelTTF* changing = CCLabelTTF::create("MMMM", "Courier New", 20);
        ASSERT_NE(nullptr, changing);
        place(changing, kChangingY);
        scene->addChild(changing);
        // The first pass starts the director on its scene. The second pass replaces that scene.
        if (m_pDirector->getRunningScene())
        {
            m_pDirector->replaceScene(scene);
        }
        else
        {
            m_pDirector->runWithScene(scene);
        }
        // One frame is drawn before any text changes.
        m_pDirector->mainLoop();

        // Each entry lists the texts set before one frame. Empty entries draw frames with no
        // change. The two-text entry sets twice in one frame and ends at "MM", a size other than
        // "MMMM".
        const std::vector<std::vector<const char*>> frames = {
            {"...."}, {"-..-"}, {"MMMM"}, {"...."}, {},       {"-..-"}, {"MMMMMM", "MM"},
            {"...."}, {},       {},       {"MMMM"}, {"-..-"}, {"...."}, {"MMMM"},
        };
        std::vector<unsigned char> pixels((size_t)kViewSize * kViewSize * 4);
        for (size_t i = 0; i < frames.size(); i++)
        {
            for (const char* text : frames[i])
            {
                changing->setString(text);
            }
            SCOPED_TRACE(std::string("frame ") + std::to_string(i) + ", text " + changing->getString());
            // A fresh label with the same text is drawn at y 50 in the same frame, as the
            // reference.
            CCLabelTTF* fresh = CCLabelTTF::create(changing->getString(), "Courier New", 20);
            place(fresh, kFreshY);
            scene->addChild(fresh);
            m_pDirector->mainLoop();
            ASSERT_TRUE(m_pView->readPixels(0, 0, kViewSize, kViewSize, pixels.data()));
            const int w = (int)changing->getContentSize().width, h = (int)changing->getContentSize().height;
            ASSERT_EQ(fresh->getContentSize().width, w);
            // The reference is removed once the frame has been read, so each frame has only its
            // own fresh label.
            fresh->removeFromParent();
            ASSERT_LT(kFreshY + h, kViewSize);
            int lit = 0, differing = 0;
            for (int y = 0; y < h; y++)
            {
                for (int x = 4; x < 4 + w; x++)
                {
                    // Row y of the changing label at height 8 is compared with the same row of the
                    // reference at height 50, over columns 4 to 4 + w.
                    const unsigned char* a = &pixels[((size_t)(kChangingY + y) * kViewSize + x) * 4];
                    const unsigned char* b = &pixels[((size_t)(kFreshY + y) * kViewSize + x) * 4];
                    lit += a[0] > 40;
                    differing += a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
                }
            }
            EXPECT_GT(lit, 4);
            // Not one pixel may differ in any colour channel.
            EXPECT_EQ(0, differing);
        }
    }
}
