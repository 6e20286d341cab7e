// The container's line layout and the text cell's splitting, on cells of known sizes.
#include "FixedMetricsRenderer.h"

#include <gtest/gtest.h>

using namespace cocos2d;

namespace
{

// A leaf of a given size.
struct BoxCell : HtmlCell
{
    // A leaf with no tag whose size and descent are set directly, so layout results can be worked
    // out by hand; with the default descent of 0 the cell sits wholly above the baseline.
    BoxCell(int w, int h, int descent = 0)
    {
        m_width = w;
        m_height = h;
        m_descent = descent;
    }
    TagBase* getTag() override { return nullptr; }
};

// Keeps the added cells in insertion order beside the container, so tests can name them as
// cells[0], cells[1] and so on after layout.
struct LaidOut
{
    HtmlContainerCell box;
    std::vector<HtmlCell*> cells;

    HtmlCell* add(HtmlCell* cell)
    {
        box.insertCell(cell);
        cells.push_back(cell);
        return cell;
    }
};

TEST(ContainerLayout, WidthFromValueAndUnit)
{
    // A percent takes that share of the given width, and a negative value takes that much off it:
    // -10% of 300 leaves 270, and -20 pixels leaves 280. A positive pixel value is kept even above
    // the given width (150 in 40), and a given width of 0 or below gives 0.
    struct Case
    {
        int value;
        HtmlUnit unit;
        int given;
        int width;
    } cases[] = {{100, kHtmlUnitPercent, 300, 300}, {-10, kHtmlUnitPercent, 300, 270},
                 {-20, kHtmlUnitPixel, 300, 280},   {150, kHtmlUnitPixel, 300, 150},
                 {150, kHtmlUnitPixel, 40, 150},    {50, kHtmlUnitPercent, 0, 0},
                 {50, kHtmlUnitPercent, -5, 0}};
    for (const Case& c : cases)
    {
        HtmlContainerCell box;
        box.setWidthFloat(c.value, c.unit);
        box.layout(c.given, true, -1);
        EXPECT_EQ(c.width, box.getWidth()) << c.value << " of " << c.given;
    }
}

TEST(ContainerLayout, ZeroWidthLaysChildrenOutAtZero)
{
    LaidOut l;
    HtmlContainerCell* inner = new HtmlContainerCell();
    inner->insertCell(new BoxCell(30, 10));
    l.add(inner);
    // Laying out at width 0 reaches the nested container too, which then reports width 0 despite
    // its 30-wide child.
    l.box.layout(0, true, -1);
    EXPECT_EQ(0, l.box.getWidth());
    EXPECT_EQ(0, inner->getWidth());
}

TEST(ContainerLayout, PercentIndents)
{
    LaidOut l;
    // The true makes the indent a percent, so 10% of 200 puts the cell at 20.
    l.box.setIndent(10, true);
    HtmlCell* c = l.add(new BoxCell(30, 10));
    l.box.layout(200, true, -1);
    EXPECT_EQ(20, c->getPosX());
    EXPECT_EQ(200, l.box.getWidth());
    // The right indent too: right-aligned, the cell ends 20 before the edge.
    l.box.setHAlign(kHAlignRight);
    l.box.invalidateLayout();
    l.box.layout(200, true, -1);
    // 200 less the 20 right indent less the 30 cell width gives 150.
    EXPECT_EQ(150, c->getPosX());
}

// A cell no line may break before.
struct GlueCell : BoxCell
{
    GlueCell(int w, int h) : BoxCell(w, h) {}
    // Layout may not break a line before this cell, so it and the cell before it wrap together.
    bool isLinebreakAllowed() override { return false; }
};

TEST(ContainerLayout, LinesBreakBetweenCellsAndUnbreakableRunsWrapAsOne)
{
    LaidOut l;
    l.add(new BoxCell(40, 10));
    l.add(new BoxCell(40, 10));
    l.add(new BoxCell(10, 20));
    l.add(new GlueCell(15, 20));
    l.box.layout(100, false, -1);
    EXPECT_EQ(0, l.cells[0]->getPosX());
    EXPECT_EQ(40, l.cells[1]->getPosX());
    // 80 + 10 would fit, but the 15 glued to it would not: both go down as one word.
    EXPECT_EQ(0, l.cells[2]->getPosX());
    EXPECT_EQ(10, l.cells[2]->getPosY());
    EXPECT_EQ(10, l.cells[3]->getPosX());
    EXPECT_EQ(10, l.cells[3]->getPosY());
    // The first line's 10 plus the second line's 20.
    EXPECT_EQ(30, l.box.getHeight());
}

TEST(ContainerLayout, HorizontalAlignments)
{
    struct Case
    {
        HAlign align;
        // The two cells take 30 of 100, so right alignment starts at 70 and centring at 35;
        // justify places this single line as left does.
        int firstX;
    } cases[] = {{kHAlignLeft, 0}, {kHAlignRight, 70}, {kHAlignCenter, 35}, {kHAlignJustify, 0}};
    for (const Case& c : cases)
    {
        LaidOut l;
        l.box.setHAlign(c.align);
        l.add(new BoxCell(20, 10));
        l.add(new BoxCell(10, 10));
        l.box.layout(100, true, -1);
        EXPECT_EQ(c.firstX, l.cells[0]->getPosX()) << c.align;
        EXPECT_EQ(c.firstX + 20, l.cells[1]->getPosX()) << c.align;
    }
}

TEST(ContainerLayout, UnbreakableWordWidensTheContainer)
{
    LaidOut l;
    l.box.setIndent(5, false);
    l.add(new BoxCell(150, 10));
    l.box.layout(100, true, -1);
    // The indent of 5 applies on both sides, so the 150-wide word makes 5 + 150 + 5 = 160, wider
    // than the 100 given.
    EXPECT_EQ(160, l.box.getWidth());
    EXPECT_EQ(5, l.cells[0]->getPosX());
}

TEST(ContainerLayout, MinimumHeightAlignment)
{
    struct Case
    {
        VAlign align;
        int y;
    } cases[] = {{kVAlignTop, 0}, {kVAlignMiddle, 20}, {kVAlignBottom, 40}};
    for (const Case& c : cases)
    {
        LaidOut l;
        // With a minimum height of 50 the 10-high cell has 40 spare: middle puts it at 20 and
        // bottom at 40.
        l.box.setMinHeight(50, c.align);
        l.add(new BoxCell(10, 10));
        l.box.layout(100, true, -1);
        EXPECT_EQ(50, l.box.getHeight());
        EXPECT_EQ(c.y, l.cells[0]->getPosY()) << c.align;
    }
}

TEST(ContainerLayout, DescentAndLineAlignment)
{
    LaidOut l;
    l.add(new BoxCell(10, 20));
    // An image set on the middle reaches half its height below the baseline.
    HtmlImgCell* img = new HtmlImgCell(nullptr);
    img->setSize(10, 30, kVAlignMiddle);
    l.add(img);
    // The box stands 20 above the baseline and the image 15 above and 15 below it, so the baseline
    // is at 20, the image top at 20 - 15 = 5 and the height 20 + 15 = 35.
    l.box.layout(100, true, -1);
    EXPECT_EQ(0, l.cells[0]->getPosY());
    EXPECT_EQ(5, img->getPosY());
    EXPECT_EQ(35, l.box.getHeight());
}

TEST(ContainerLayout, CachedByWidthUntilMadeStale)
{
    LaidOut l;
    l.add(new BoxCell(10, 10));
    l.box.layout(100, true, -1);
    l.cells[0]->setPos(77, 77);
    // Same width as before, so layout is skipped and the hand-set position survives; only after
    // invalidateLayout does the next call place the cell again.
    l.box.layout(100, true, -1);
    EXPECT_EQ(77, l.cells[0]->getPosX());
    l.box.invalidateLayout();
    l.box.layout(100, true, -1);
    EXPECT_EQ(0, l.cells[0]->getPosX());
}

TEST(ContainerLayout, FindCellByPos)
{
    LaidOut l;
    l.add(new BoxCell(20, 10));
    l.add(new BoxCell(0, 0));
    l.add(new BoxCell(20, 10));
    // At width 30, cells[2] wraps because 20 + 20 exceeds 30.
    l.box.layout(30, true, -1);
    // Second box is on the second line, at 0,10.
    EXPECT_EQ(l.cells[0], l.box.findCellByPos(5, 5, 1));
    EXPECT_EQ(l.cells[2], l.box.findCellByPos(5, 15, 1));
    // The point (25,5) lies right of cells[0] in no cell, so the third argument 1 finds nothing.
    // With 4 the result is the next cell in order, cells[2], passing the empty cells[1]; with 2 it
    // is the one before, cells[0], and below all lines it is the last cell.
    EXPECT_EQ(nullptr, l.box.findCellByPos(25, 5, 1));
    EXPECT_EQ(l.cells[2], l.box.findCellByPos(25, 5, 4));
    EXPECT_EQ(l.cells[0], l.box.findCellByPos(25, 5, 2));
    EXPECT_EQ(l.cells[2], l.box.findCellByPos(25, 50, 2));
    l.cells[2]->setEnable(false);
    // A disabled cell is not found even where it lies.
    EXPECT_EQ(nullptr, l.box.findCellByPos(5, 15, 1));
}

TEST(FilterCell, DisabledByMaskTakesNoRoom)
{
    htmltest::TestDocument doc;
    doc.load("a<filter mask='2'>hidden</filter><filter mask='3'>shown</filter>", 300);
    EXPECT_TRUE(doc.cell(2)->isEnabled());
    // Mask 4 shares no bit with 2 or 3, so both filters and their children are disabled and only
    // the line holding a is left, 20 high.
    doc.document.setFilterMask(4);
    doc.document.layout(true);
    EXPECT_FALSE(doc.cell(1)->isEnabled());
    EXPECT_FALSE(doc.cell(1)->getFirstChild()->isEnabled());
    EXPECT_FALSE(doc.cell(2)->isEnabled());
    EXPECT_EQ(20, doc.document.getHeight());
    // Mask 2 shares a bit with both 2 and 3, so both filters come back and the height grows to 60.
    doc.document.setFilterMask(2);
    doc.document.layout(true);
    EXPECT_TRUE(doc.cell(1)->isEnabled());
    EXPECT_TRUE(doc.cell(2)->isEnabled());
    EXPECT_EQ(60, doc.document.getHeight());
}

// Heights that depend on the text, so that a split's effect on them shows.
struct TallRenderer : htmltest::FixedMetricsRenderer
{
    // Width is 10 per UTF-16 unit and height equals the unit count, so a cell's height shows which
    // text was measured.
    void getTextExtent(const ccFontDefinition& font, const HtmlString& text, int& width, int& height) override
    {
        width = 10 * static_cast<int>(text.size());
        height = static_cast<int>(text.size());
    }
};

TEST(TextCell, SplitKeepsTheHeadsHeightAndTheRestFollows)
{
    TallRenderer renderer;
    HtmlContainerCell box;
    HtmlCellText* text = new HtmlCellText(nullptr);
    box.insertCell(text);
    text->setRenderInterface(&renderer);
    text->setText(utf8ToUtf16("abcdefghij"), 100, 10, 3);
    // Four units of 10 fit in 40, so the head keeps abcd and the height of 10 it was given. The
    // tail is measured anew: its 6 units give width 60 and height 6, and the descent of 3 carries
    // over.
    ASSERT_TRUE(text->fitWidth(40));
    EXPECT_EQ("abcd", utf16ToUtf8(text->getText()));
    EXPECT_EQ(40, text->getWidth());
    EXPECT_EQ(10, text->getHeight());
    HtmlCellText* tail = dynamic_cast<HtmlCellText*>(text->getNext());
    ASSERT_NE(nullptr, tail);
    EXPECT_EQ("efghij", utf16ToUtf8(tail->getText()));
    EXPECT_EQ(60, tail->getWidth());
    EXPECT_EQ(6, tail->getHeight());
    EXPECT_EQ(3, tail->getDescent());
    // The tail is linked right after the head, here as the container's last child.
    EXPECT_EQ(tail, box.getLastChild());
    // Even one unit, 10 wide, does not fit in 5, so no split is made.
    EXPECT_FALSE(text->fitWidth(5));
}

TEST(RenderInterface, FitCountBisection)
{
    htmltest::FixedMetricsRenderer renderer;
    ccFontDefinition font; // 10 per unit
    // A text that fits whole reports one less than its length: a gives 0, and ten units in 100
    // give 9. Otherwise the count is the units that fit: five in 50 and in 55, none in 5, and
    // empty text gives 0.
    struct Case
    {
        const char* text;
        int maxWidth;
        int count;
    } cases[] = {{"a", 100, 0},        {"ab", 100, 1}, {"abcdefghij", 50, 5}, {"abcdefghij", 55, 5},
                 {"abcdefghij", 5, 0}, {"", 100, 0},   {"abcdefghij", 100, 9}};
    for (const Case& c : cases)
    {
        int count = -1;
        renderer.getFitCount(font, utf8ToUtf16(c.text), c.maxWidth, count);
        EXPECT_EQ(c.count, count) << c.text << " in " << c.maxWidth;
    }
}

} // namespace
