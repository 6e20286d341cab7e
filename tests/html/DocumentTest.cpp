// Parsing a document: text runs, elements the factory does not know, errors, limits on outside
// input, and the handlers' effect on the cells.
#include "FixedMetricsRenderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

using namespace cocos2d;
using htmltest::TestDocument;

namespace
{

// Walks only the root tag's direct children, so nested tags never appear: text tags are written in
// brackets and every other tag as its class name in angle brackets, giving for example
// "[word]<TagDiv>".
std::string rootTagTexts(HtmlDocument& document)
{
    std::string out;
    for (TagBase* tag = document.getRootTag()->getChildren(); tag; tag = tag->getNextSibling())
    {
        if (TagText* text = dynamic_cast<TagText*>(tag))
        {
            out += "[" + utf16ToUtf8(text->getText()) + "]";
        }
        else
        {
            out += std::string("<") + tag->getClassInfo()->getClassName() + ">";
        }
    }
    return out;
}

TEST(HtmlDocument, PlainTextIsOneTagAndOneCell)
{
    TestDocument doc;
    // Leading and trailing whitespace is dropped but the inner double spaces stay: "a  b  c" is 7
    // UTF-16 units at size 20, so 7 × 10 = 70 wide and 20 high.
    EXPECT_EQ("text 0,0 70x20 d0 \"a  b  c\"\n", doc.load("  a  b  c \t\r\n", 300));
    EXPECT_EQ("[a  b  c]", rootTagTexts(doc.document));
    // A run of nothing but whitespace makes neither a text tag nor a cell, and the empty layout
    // has height 0.
    EXPECT_EQ("", doc.load(" \t\r\n ", 300));
    EXPECT_EQ("", rootTagTexts(doc.document));
    EXPECT_EQ(0, doc.document.getHeight());
}

TEST(HtmlDocument, TextInPiecesIsJoinedUpToTheNextElement)
{
    // expat hands these over cut at the line feed and at each reference.
    struct Case
    {
        // Input handed to a fresh document, laid out at width 300.
        const char* markup;
        // Expected root cells in the loop's notation: [text] for a text cell, <div> plus its first
        // child's text for a container, <img> for anything else.
        const char* cells;
    } cases[] = {
        {"hello\nworld", "[hello\nworld]"},
        {"a &amp; b", "[a & b]"},
        {"x&#65;&lt;y", "[xA<y]"},
        {"<font>x</font> <font>y</font>", "[x][ ][y]"},
        {"<a href='h'>x</a> <img src='icon.png'/>", "[x][ ]<img>"},
        {"<font>x</font>\n<font>y</font>", "[x][y]"},
        {"<div>x</div> <div>y</div>", "<div>[x]<div>[y]"},
        {"a <b>b</b> c", "[a b c]"},
    };
    // Each case gets its own document so no earlier layout leaks in; a single space between inline
    // elements survives as its own cell, while a run holding a line feed between elements is
    // dropped.
    for (const Case& c : cases)
    {
        TestDocument doc;
        doc.load(c.markup, 300);
        std::string cells;
        std::string dump;
        // Only root-level cells are walked; a container contributes just its first child, and only
        // when that child is a text cell.
        for (HtmlCell* cell = doc.document.getRootCell()->getFirstChild(); cell; cell = cell->getNext())
        {
            if (HtmlCellText* text = dynamic_cast<HtmlCellText*>(cell))
            {
                cells += "[" + utf16ToUtf8(text->getText()) + "]";
            }
            else if (HtmlContainerCell* box = dynamic_cast<HtmlContainerCell*>(cell))
            {
                cells += "<div>";
                HtmlCellText* inner = dynamic_cast<HtmlCellText*>(box->getFirstChild());
                cells += inner ? "[" + utf16ToUtf8(inner->getText()) + "]" : "";
            }
            else
            {
                cells += "<img>";
            }
        }
        EXPECT_EQ(c.cells, cells) << c.markup;
    }
}

TEST(HtmlDocument, UnknownElementsAreReadAsIfAbsent)
{
    // The unknown <b> leaves no tag of its own, so its text becomes a plain root text tag beside
    // the div.
    TestDocument doc;
    doc.load("<b>word</b><div>x</div>", 300);
    ASSERT_EQ(2, doc.cellCount());
    EXPECT_NE(nullptr, dynamic_cast<HtmlCellText*>(doc.cell(0)));
    EXPECT_NE(nullptr, dynamic_cast<HtmlDivCell*>(doc.cell(1)));
    EXPECT_EQ("[word]<TagDiv>", rootTagTexts(doc.document));
}

TEST(HtmlDocument, BrokenMarkupLeavesNoCellsAndTheErrorText)
{
    // An element left open makes the reader answer false rather than throw: the same result.
    const char* broken[] = {"<div>never closed", "<div>x</font>", "<font>a", "x<", "\xff\xfe bad bytes"};
    for (const char* markup : broken)
    {
        TestDocument doc;
        // Loading valid markup first shows that a failed parse also throws away the cells of the
        // previous document.
        doc.load("<div>old content</div>", 300);
        doc.load(markup, 300);
        EXPECT_EQ(0, doc.cellCount()) << markup;
        // After any failure the root holds a single text tag reading Exception, yet no cell is
        // made from it.
        EXPECT_EQ("[Exception]", rootTagTexts(doc.document)) << markup;
        EXPECT_EQ(0, doc.document.getHeight()) << markup;
    }
}

TEST(HtmlDocument, NestingIsCapped)
{
    // Builds depth opening tags, an x, then depth closing tags; depth 2 with divs gives
    // "<div><div>x</div></div>".
    auto nested = [](const char* open, const char* close, int depth)
    {
        std::string s;
        for (int i = 0; i < depth; ++i)
            s += open;
        s += "x";
        for (int i = 0; i < depth; ++i)
            s += close;
        return s;
    };
    TestDocument doc;
    // Exactly kMaxDepth levels still parse to one cell; one level more fails like broken markup.
    doc.load(nested("<div>", "</div>", HtmlParser::kMaxDepth), 300);
    EXPECT_EQ(1, doc.cellCount());
    doc.load(nested("<div>", "</div>", HtmlParser::kMaxDepth + 1), 300);
    EXPECT_EQ(0, doc.cellCount());
    EXPECT_EQ("[Exception]", rootTagTexts(doc.document));

    // Tables have their own cap, counted in whole table/row/cell triples rather than single
    // elements.
    doc.load(nested("<table><tr><td>", "</td></tr></table>", HtmlParser::kMaxTableDepth), 300);
    EXPECT_EQ(1, doc.cellCount());
    EXPECT_GT(doc.document.getHeight(), 0);
    doc.load(nested("<table><tr><td>", "</td></tr></table>", HtmlParser::kMaxTableDepth + 1), 300);
    EXPECT_EQ(0, doc.cellCount());
}

TEST(HtmlDocument, SettingTextAgainReplacesEverything)
{
    TestDocument doc;
    // Three lines of 20 each: the div's line, "b", then "c" after the break.
    doc.load("<div>a</div>b<br/>c", 300);
    EXPECT_EQ(60, doc.document.getHeight());
    doc.load("", 300);
    EXPECT_EQ(0, doc.cellCount());
    EXPECT_EQ(nullptr, doc.document.getRootTag()->getChildren());
    // Same width as before: the emptied root must still lay out again.
    EXPECT_EQ(0, doc.document.getHeight());
    EXPECT_EQ("text 0,0 10x20 d0 \"z\"\n", doc.load("z", 300));
}

TEST(HtmlDocument, WidthChangeLaysOutAgain)
{
    TestDocument doc;
    // Ten units of 10 make 100, which fits in 300: one line of 20.
    doc.load("abcdefghij", 300);
    EXPECT_EQ(20, doc.document.getHeight());
    doc.document.setWidth(50);
    doc.document.layout(true);
    // At width 50 the same 100 units wrap into two lines of five letters each, 2 × 20 = 40 high.
    EXPECT_EQ(40, doc.document.getHeight());
    EXPECT_EQ(50, doc.document.getWidth());
}

TEST(HtmlDocument, WidthIsTheWidestLineNotTheSumOfLines)
{
    TestDocument doc;
    // The lines measure 30, 50 and 20, so the document is as wide as "bbbbb" and three lines high.
    doc.load("aaa<br/>bbbbb<br/>cc", 300);
    EXPECT_EQ(50, doc.document.getWidth());
    EXPECT_EQ(60, doc.document.getHeight());
    // The algorithm's own measure, which tables use, is the sum.
    EXPECT_EQ(100, doc.document.getRootCell()->getMaxTotalWidth());

    // Even with 100000 available, the document's width is what its content uses: one letter, 10.
    doc.load("<div>x</div>", 100000);
    EXPECT_EQ(10, doc.document.getWidth());
    doc.load("<table><tr><td>abc</td></tr></table>", 100000);
    // The table reports 60 around only 30 of text.
    EXPECT_EQ(60, doc.document.getWidth());
}

TEST(HtmlDocument, TableColumnsKeepTheMaximumWidthMeasure)
{
    TestDocument doc;
    // The column's maximum is the sum of its lines, 20 + 30 = 50, and its minimum the widest
    // single line, "bbb" at 30.
    doc.load("<table><tr><td>aa<br/>bbb</td></tr></table>", 300);
    HtmlTableCell* table = dynamic_cast<HtmlTableCell*>(doc.cell(0));
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(50, table->getColumn(0).maxWidth);
    EXPECT_EQ(30, table->getColumn(0).minWidth);
}

TEST(HtmlDocument, NestedFontWithoutAlignStaysInItsLine)
{
    TestDocument doc;
    // The outer font has an align and so opens a block; the inner font has none and stays inline
    // within that block.
    doc.load("<font align='center' color='#ff0000'>a<font size='10'>b</font>c</font>", 200);
    HtmlDivCell* block = dynamic_cast<HtmlDivCell*>(doc.cell(0));
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(1, doc.cellCount());
    // All three in one centred line of the one block.
    int n = 0;
    for (HtmlCell* c = block->getFirstChild(); c; c = c->getNext(), ++n)
    {
        ASSERT_NE(nullptr, dynamic_cast<HtmlCellText*>(c));
    }
    EXPECT_EQ(3, n);
    HtmlCellText* b = static_cast<HtmlCellText*>(block->getFirstChild()->getNext());
    // Widths are "a" 10, "b" 5 at size 10, "c" 10, so 25 in all; centred in 200 the line starts at
    // (200 - 25) / 2 = 87.
    EXPECT_EQ((200 - 25) / 2, block->getFirstChild()->getPosX());
    // The inner font inherits the outer red colour but keeps the left alignment of its own.
    EXPECT_EQ(255, b->getFont().m_pFont->getTextColor().r);
    EXPECT_EQ(0, b->getFont().m_pFont->getTextColor().g);
    EXPECT_EQ(kHAlignLeft, b->getFont().m_pFont->getAlign());
}

TEST(HtmlDocument, FontsNestAndUnwind)
{
    TestDocument doc;
    doc.load("<font size='30'>a<font size='10'>b</font>c</font>d", 300);
    // "c" goes back to 30 once the inner font closes, and "d" falls back to the default size 20.
    const int sizes[] = {30, 10, 30, 20};
    for (int i = 0; i < 4; ++i)
    {
        HtmlCellText* text = dynamic_cast<HtmlCellText*>(doc.cell(i));
        ASSERT_NE(nullptr, text);
        EXPECT_EQ(sizes[i], text->getFont().m_pFont->getFontDefinition().m_fontSize) << i;
    }
}

TEST(HtmlDocument, RowsAndCellsOutsideATableAreIgnored)
{
    TestDocument doc;
    doc.load("<tr><td>x</td></tr><td>y</td>", 300);
    // Outside a table, tr and td add nothing: "x" and "y" run inline at x 0 and 10.
    EXPECT_EQ("text 0,0 10x20 d0 \"x\"\ntext 10,0 10x20 d0 \"y\"\n", doc.dump());

    // A td opened inside an open td does not add a column, so the table has one column over its
    // two rows.
    doc.load("<table><tr><td>a<td>b</td>c</td></tr><tr><td>d</td></tr></table><div>after</div>", 300);
    HtmlTableCell* table = dynamic_cast<HtmlTableCell*>(doc.cell(0));
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(1, table->getColumnCount());
    EXPECT_EQ(2, table->getRowCount());
    // The div after the table still lands in the root.
    EXPECT_NE(nullptr, dynamic_cast<HtmlDivCell*>(doc.cell(1)));

    // A font opening a block between the table and its cell: the cell is not the table's.
    doc.load("<table><font align='center'><td>q</td></font></table>", 300);
    table = dynamic_cast<HtmlTableCell*>(doc.cell(0));
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(0, table->getColumnCount());
}

TEST(HtmlDocument, PercentColumnsOverTheWholeAreScaledDown)
{
    TestDocument doc;
    // The percents add to 130, so the 300-wide table is shared in about a 60:70 ratio (60/130 of
    // 300 is about 138), and the columns still sum to exactly 300.
    doc.load("<table width='300'><tr><td width='60%'>a</td><td width='70%'>b</td></tr></table>", 400);
    HtmlTableCell* table = dynamic_cast<HtmlTableCell*>(doc.cell(0));
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(300, table->getWidth());
    EXPECT_EQ(138, table->getColumn(0).finalWidth);
    EXPECT_EQ(162, table->getColumn(1).finalWidth);
    EXPECT_LT(table->getMaxTotalWidth(), 1000);

    // A 100% column does not claim the whole 100000: the table measures only its text, "abcd" at
    // 40.
    doc.load("<table><tr><td width='100%'>abcd</td></tr></table>", 100000);
    table = dynamic_cast<HtmlTableCell*>(doc.cell(0));
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(40, table->getMaxTotalWidth());
    EXPECT_EQ(40, doc.document.getWidth());
}

TEST(HtmlDocument, HugeSpansAndGridsStayBounded)
{
    TestDocument doc;
    // Spans of a billion are clamped, so the grid stops at kMaxColumns by kMaxRows.
    doc.load("<table><tr><td colspan='1000000000' rowspan='1000000000'>x</td><td>y</td></tr></table>", 300);
    HtmlTableCell* table = dynamic_cast<HtmlTableCell*>(doc.cell(0));
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(HtmlTableCell::kMaxColumns, table->getColumnCount());
    EXPECT_EQ(HtmlTableCell::kMaxRows, table->getRowCount());

    std::string wide = "<table><tr>";
    // Ten cells more than the cap: the extra cells add no columns, and the row still lays out with
    // a positive height.
    for (int i = 0; i < HtmlTableCell::kMaxColumns + 10; ++i)
    {
        wide += "<td>c</td>";
    }
    wide += "</tr></table>";
    doc.load(wide, 300);
    table = dynamic_cast<HtmlTableCell*>(doc.cell(0));
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(HtmlTableCell::kMaxColumns, table->getColumnCount());
    EXPECT_GT(doc.document.getHeight(), 0);
}

TEST(HtmlDocument, LinksReachTheirCells)
{
    TestDocument doc;
    // Registering the image's size makes it lay out as 32 × 32.
    doc.renderer.images["icon.png"] = std::make_pair(32, 32);
    doc.load("ab<a href='page' value='v' id='7'>cd<img src='icon.png'/></a>ef", 300);
    std::string href, value;
    int id = 0;
    // The image sits at x 40..72.
    EXPECT_TRUE(doc.document.getLinkAt(50, 5, href, value, id));
    EXPECT_EQ("page", href);
    EXPECT_EQ("v", value);
    EXPECT_EQ(7, id);
    // (5, 20) lies on "ab" before the link, (80, 20) on "ef" after the image ends at 72, and (500,
    // 20) past all content.
    EXPECT_FALSE(doc.document.getLinkAt(5, 20, href, value, id));
    EXPECT_FALSE(doc.document.getLinkAt(80, 20, href, value, id));
    EXPECT_FALSE(doc.document.getLinkAt(500, 20, href, value, id));
    // findAnchor by href answers the link's first cell, the "cd" text.
    EXPECT_EQ(
        "cd",
        utf16ToUtf8(static_cast<HtmlCellText*>(doc.document.getRootCell()->findAnchor("page"))->getText()));
}

TEST(HtmlDocument, MissingImageNameNeverReachesTheRenderer)
{
    TestDocument doc;
    // None of the three images has a name: getImageSize is never asked, nothing is drawn as an
    // image, and the third keeps its explicit width of 5.
    doc.load("<img/><img src=''/><img src='' width='5' height='6'/>x", 300);
    doc.document.draw(0, 1000);
    EXPECT_TRUE(doc.renderer.imageQueries.empty());
    for (const std::string& line : doc.renderer.drawn)
    {
        EXPECT_EQ(std::string::npos, line.find("image")) << line;
    }
    EXPECT_EQ(5, doc.cell(2)->getWidth());
}

// Leaves every out-parameter as it finds it.
struct SilentRenderer : htmltest::FixedMetricsRenderer
{
    // Out-parameters left untouched here mean any size the layout reads must already be zero when
    // it calls in.
    void getTextExtent(const ccFontDefinition&, const HtmlString&, int&, int&) override {}
    void getImageSize(const std::string&, int&, int&) override {}
};

TEST(HtmlDocument, MeasurementsStartFromZero)
{
    htmltest::ensureHtmlSystem();
    SilentRenderer renderer;
    HtmlDocument document;
    document.setRenderInterface(&renderer);
    document.setDefaultFont("Arial", ccc4(255, 255, 255, 255));
    document.setText("text<img src='x.png'/><input type='t'/>");
    document.setWidth(300);
    document.layout(true);
    // The text, the image and the input all come out 0 × 0, so none of them keeps an uninitialised
    // measure.
    for (HtmlCell* c = document.getRootCell()->getFirstChild(); c; c = c->getNext())
    {
        EXPECT_EQ(0, c->getWidth());
        EXPECT_EQ(0, c->getHeight());
    }
}

TEST(HtmlDocument, FontDefinitionFieldsStartDefined)
{
    // Built over garbage: every field must be set by the constructor itself.
    alignas(TagFont) unsigned char storage[sizeof(TagFont)];
    // Any field the constructor does not set would be read back as the 0xAB pattern rather than
    // zero or false.
    memset(storage, 0xAB, sizeof(storage));
    TagFont* font = new (storage) TagFont();
    const ccFontDefinition& def = font->getFontDefinition();
    EXPECT_FLOAT_EQ(0, def.m_shadow.m_shadowBlur);
    EXPECT_FLOAT_EQ(0, def.m_shadow.m_shadowOpacity);
    EXPECT_EQ(0, def.m_stroke.m_strokeColor.r);
    EXPECT_EQ(0, def.m_stroke.m_strokeColor.g);
    EXPECT_EQ(0, def.m_stroke.m_strokeColor.b);
    EXPECT_FLOAT_EQ(0, def.m_stroke.m_strokeSize);
    EXPECT_FALSE(def.m_shadow.m_shadowEnabled);
    EXPECT_FALSE(def.m_stroke.m_strokeEnabled);
    EXPECT_EQ(kHAlignLeft, font->getAlign());
    // Built by placement new, so it is destroyed by hand and never deleted.
    font->~TagFont();
}

TEST(HtmlDocument, InputsShowTheirTypeInTheErrorFont)
{
    TestDocument doc;
    doc.document.setErrorFont("Err", ccc4(1, 2, 3, 4));
    doc.load("<input type='text'/><input/>", 100000);
    ASSERT_EQ(2, doc.cellCount());
    HtmlCellText* first = dynamic_cast<HtmlCellText*>(doc.cell(0));
    HtmlCellText* second = dynamic_cast<HtmlCellText*>(doc.cell(1));
    ASSERT_TRUE(first && second);
    // The message is the fixed text followed by the type attribute, which is empty when the
    // attribute is missing.
    EXPECT_EQ("Not Implement input tag type:text", utf16ToUtf8(first->getText()));
    EXPECT_EQ("Not Implement input tag type:", utf16ToUtf8(second->getText()));
    EXPECT_EQ("Err", first->getFont().m_pFont->getFontDefinition().m_fontName);
    // These message cells belong to no tag and carry no link.
    EXPECT_EQ(nullptr, first->getTag());
    EXPECT_EQ(nullptr, first->getOwnLink().m_pTag);
    // The second message begins where the first ends, since the first starts at x 0.
    EXPECT_EQ(first->getWidth(), second->getPosX());
}

TEST(HtmlLayouter, HandlersByClassAndTheDefault)
{
    htmltest::ensureHtmlSystem();
    HtmlLayouter* layouter = HtmlSystem::getSingleton().getLayouter();
    TagHandler* br = layouter->getHandler(&TagBr::getStaticClassInfo());
    TagHandler other;
    // Registering over a class that already has a handler keeps the one already there.
    layouter->registerHandler(&TagBr::getStaticClassInfo(), &other);
    EXPECT_EQ(br, layouter->getHandler(&TagBr::getStaticClassInfo()));

    // Without a handler a tag shows the default handler's message.
    EXPECT_EQ(br, layouter->unregisterHandler(&TagBr::getStaticClassInfo()));
    EXPECT_NE(nullptr, layouter->getHandler(&TagBr::getStaticClassInfo()));
    EXPECT_EQ(nullptr, layouter->unregisterHandler(&TagBr::getStaticClassInfo()));
    TestDocument doc;
    doc.load("<br/>", 100000);
    HtmlCellText* message = dynamic_cast<HtmlCellText*>(doc.cell(0));
    // The br handler is restored before the ASSERT, so a failure here cannot leave the shared
    // layouter without it for later tests.
    layouter->registerHandler(&TagBr::getStaticClassInfo(), br);
    ASSERT_NE(nullptr, message);
    EXPECT_EQ("Can't find tag handler for tag :TagBr", utf16ToUtf8(message->getText()));
    // The default handler's message is drawn in the red error font.
    EXPECT_EQ(255, message->getFont().m_pFont->getTextColor().r);
}

TEST(HtmlSystem, ShutdownAndInitAgain)
{
    // Three classes share the table handler: shutdown must delete it once (the sanitizer build
    // would see a second delete), and a new init must work as the first did.
    htmltest::ensureHtmlSystem();
    HtmlSystem& system = HtmlSystem::getSingleton();
    system.shutdown();
    // Shutdown removes the tag factory singleton along with the rest of the system.
    EXPECT_EQ(nullptr, HtmlTagFactory::getSingletonPtr());
    system.init();
    TestDocument doc;
    // A table parsing after init shows the handler shared by the table classes was rebuilt.
    doc.load("<table><tr><td>x</td></tr></table>", 300);
    EXPECT_NE(nullptr, dynamic_cast<HtmlTableCell*>(doc.cell(0)));
}

} // namespace
