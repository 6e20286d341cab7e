// The rich-text control in a headless GL frame and from Lua: what its quads put on screen (system
// and bitmap fonts, colours, links, images, tables, nodes made by Lua), its content size and
// properties, colour changes without drawing text again, and the lua tag's safety.
#include "CCDirector.h"
#include "CCHtmlCtrl.h"
#include "CCLuaEngine.h"
#include "HtmlLuaNode.h"
#include "HtmlSystem.h"
#include "StringUtil.h"
#include "engine/label_bmfont_support.h"
#include "engine/sprite_support.h"
#include "textures/CCTextureAtlas.h"
#include "tolua_fix.h"

#include <lauxlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace cocos2d;

namespace
{

// Fixture that adds Lua to the sprite test's headless frame. The Lua engine is installed as the
// script engine and a retained root node collects the controls under test. Controls are placed
// through `show` and `place`, which draw one frame, so the pixels read afterwards show only that
// control tree. `lua` and the global readers let tests drive the control from scripts and read the
// results back.
class HtmlCtrlTest : public spritetest::SpriteTest
{
protected:
    void SetUp() override
    {
        spritetest::SpriteTest::SetUp();
        // The engine is registered with the script engine manager before its state is taken, so
        // scripts and the controls they create share this one state.
        engine = CCLuaEngine::defaultEngine();
        CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
        // DIR and TINY give chunks the fixture's scratch directory and the path of the tiny bitmap
        // font.
        lua_pushstring(L, dir.c_str());
        lua_setglobal(L, "DIR");
        lua_pushstring(L, bmfonttest::tinyFont().c_str());
        lua_setglobal(L, "TINY");
        root = CCNode::create();
        // `create` returns an autoreleased node; retaining it keeps the root alive across frames
        // until the matching release in TearDown.
        root->retain();
    }

    void TearDown() override
    {
        // Controls are detached and the root released while the GL view and the engine still
        // exist; the engine is removed only after the base teardown.
        root->removeAllChildren();
        root->release();
        spritetest::SpriteTest::TearDown();
        // Deletes the engine with its state and rich-text system.
        CCScriptEngineManager::sharedManager()->removeScriptEngine();
    }

    // Runs a chunk; "" when it succeeds, else the error message.
    std::string lua(const std::string& code)
    {
        // The stack top is saved so the error message, or anything the chunk leaves, is dropped by
        // the `lua_settop` below; otherwise repeated calls would grow the stack.
        int top = lua_gettop(L);
        std::string message;
        if (luaL_loadstring(L, code.c_str()) != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK)
        {
            // "(no message)" covers an error object that is neither a string nor a number, for
            // which `lua_tostring` gives null.
            message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)";
        }
        lua_settop(L, top);
        return message;
    }

    std::string globalString(const char* name)
    {
        lua_getglobal(L, name);
        // `lua_tostring` turns numbers into text, so numeric globals such as widths come back as
        // "12"; nil or a table gives "".
        std::string value = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return value;
    }

    template <class T> T* global(const char* name)
    {
        lua_getglobal(L, name);
        // Reads the object pointer out of the global's userdata; the caller gets no reference, so
        // the object lives only as long as its other owners keep it.
        T* object = static_cast<T*>(tolua_tousertype(L, -1, NULL));
        lua_pop(L, 1);
        return object;
    }

    // A control with its bottom-left corner at (x, y) of the frame, drawn once.
    CCHtmlCtrl* show(const std::string& markup, float x = 0, float y = 0)
    {
        CCHtmlCtrl* ctrl = CCHtmlCtrl::create(markup.c_str());
        place(ctrl, x, y);
        return ctrl;
    }

    void place(CCHtmlCtrl* ctrl, float x, float y)
    {
        // Anchor (0, 0) makes the position the control's bottom-left corner; a created control's
        // anchor is 0.5, as the first test checks.
        ctrl->setAnchorPoint(CCPoint(0, 0));
        ctrl->setPosition(CCPoint(x, y));
        root->addChild(ctrl);
        frame();
    }

    void frame()
    {
        // Clearing first means a pixel read after `visit` shows only what this draw produced.
        clear();
        root->visit();
    }

    // A pixel counts as drawn when its channels sum past 150: pure red (255, 0, 0) passes, while
    // the cleared black background (0, 0, 0) does not.
    static bool lit(const ccColor4B& p) { return p.r + p.g + p.b > 150; }

    CCLuaEngine* engine = NULL;
    lua_State* L = NULL;
    CCNode* root = NULL;
};

TEST_F(HtmlCtrlTest, OneWordSizesTheNodeAndDrawsInsideIt)
{
    GLTEST_REQUIRE_VIEW(view);
    CCHtmlCtrl* ctrl = show("<font size='24'>WW</font>", 4, 4);
    const CCSize& size = ctrl->getContentSize();
    // Two glyphs at size 24 should measure between 20 and 60 wide; the bounds are loose so that
    // any system font passes.
    EXPECT_GT(size.width, 20);
    EXPECT_LT(size.width, 60);
    EXPECT_GE(size.height, 20);
    EXPECT_FLOAT_EQ(0.5f, CCHtmlCtrl::create("x")->getAnchorPoint().x);
    // One atlas holds all the glyph quads of this single-font text.
    EXPECT_EQ(1u, ctrl->getAtlases().size());
    int inside = 0;
    for (int y = 0; y < kViewSize; ++y)
    {
        for (int x = 0; x < kViewSize; ++x)
        {
            if (lit(pixel(x, y)))
            {
                // Every lit pixel must fall inside the content box placed at (4, 4); anything
                // outside would mean quads are drawn off the node.
                EXPECT_TRUE(x >= 4 && x < 4 + size.width && y >= 4 && y < 4 + size.height) << x << "," << y;
                ++inside;
            }
        }
    }
    EXPECT_GT(inside, 20);
}

TEST_F(HtmlCtrlTest, NoTextIsAnEmptyNode)
{
    GLTEST_REQUIRE_VIEW(view);
    CCHtmlCtrl* ctrl = show("");
    EXPECT_EQ(0, ctrl->getContentSize().width);
    // A null text must give the same empty node as "": no size, no atlases and nothing drawn at
    // (1, 1).
    CCHtmlCtrl* none = CCHtmlCtrl::create(NULL);
    place(none, 0, 0);
    EXPECT_EQ(0, none->getContentSize().width);
    EXPECT_EQ(0, none->getContentSize().height);
    EXPECT_TRUE(none->getAtlases().empty());
    EXPECT_FALSE(lit(pixel(1, 1)));
}

TEST_F(HtmlCtrlTest, FontColoursReachThePixels)
{
    GLTEST_REQUIRE_VIEW(view);
    show("<font color='#ff0000' size='30'>WW</font>");
    int red = 0;
    for (int y = 0; y < 40; ++y)
    {
        for (int x = 0; x < 40; ++x)
        {
            ccColor4B p = pixel(x, y);
            // A limit on green over the whole 40 x 40 corner catches white or grey glyph pixels,
            // anti-aliased edges included.
            EXPECT_LT(p.g, 60) << x << "," << y;
            red += p.r > 150;
        }
    }
    EXPECT_GT(red, 20);
}

TEST_F(HtmlCtrlTest, BitmapGlyphsHangFromTheirLineDownward)
{
    GLTEST_REQUIRE_VIEW(view);
    // Two lines: W (10 wide) above A (6 wide); glyphs sit 1 below their line's top, 8 high.
    CCHtmlCtrl* ctrl = show("<font name='" + bmfonttest::tinyFont() + "' color='#ffff00'>W&#10;A</font>");
    ASSERT_EQ(20, ctrl->getContentSize().height);
    // W: layout rows 1..8 -> frame rows 11..18; A: frame rows 1..8.
    EXPECT_TRUE(lit(pixel(8, 14)));
    EXPECT_FALSE(lit(pixel(8, 4)));
    EXPECT_TRUE(lit(pixel(2, 4)));
    // Row 19 lies above W's frame rows 11..18, so it stays dark even though x = 2 is inside W.
    EXPECT_FALSE(lit(pixel(2, 19)));
    // The font's colour tints bitmap glyphs too.
    ccColor4B p = pixel(2, 4);
    EXPECT_GT(p.r, 200);
    EXPECT_GT(p.g, 200);
    EXPECT_LT(p.b, 60);
}

TEST_F(HtmlCtrlTest, ImagesFromFilesAndTrimmedSpriteFrames)
{
    GLTEST_REQUIRE_VIEW(view);
    std::string png = writePng("green.png", spritetest::Picture(8, 8, spritetest::kGreen));
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(writeSheet().c_str());
    // trim.png: 16 x 16 untrimmed, an 8 x 8 picture 2 right of and 2 below its centre.
    CCHtmlCtrl* ctrl = show("<img src='trim.png'/><img src='" + png + "'/>");
    // Width 24 is the untrimmed 16 of trim.png plus the 8 of green.png; the height of 16 comes
    // from the taller image.
    ASSERT_EQ(24, ctrl->getContentSize().width);
    ASSERT_EQ(16, ctrl->getContentSize().height);
    // Placing the trimmed picture 2 right of and 2 below the frame centre (8, 8) puts it at x
    // 6..13 and y 2..9 in this y-up frame. (7, 3) and (13, 9) fall inside it; (5, 3), (14, 3) and
    // (7, 10) fall just outside.
    EXPECT_PIXEL_NEAR(pixel(7, 3), 255, 0, 255, 255, 8);
    EXPECT_PIXEL_NEAR(pixel(13, 9), 255, 0, 255, 255, 8);
    EXPECT_FALSE(lit(pixel(5, 3)));
    EXPECT_FALSE(lit(pixel(14, 3)));
    EXPECT_FALSE(lit(pixel(7, 10)));
    // green.png follows at x 16..23, so (20, 4) lies inside it.
    EXPECT_PIXEL_NEAR(pixel(20, 4), 0, 255, 0, 255, 8);
}

TEST_F(HtmlCtrlTest, SpriteFrameWithoutItsTextureIsSkippedWithOneLine)
{
    GLTEST_REQUIRE_VIEW(view);
    std::string plist = dir + "lost.plist";
    // The plist refers to lost.png, which is never written, so the frame's texture cannot be
    // loaded.
    ASSERT_TRUE(spritetest::writeText(plist, spritetest::sheetPlist("lost.png")));
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(plist.c_str());
    testing::internal::CaptureStdout();
    CCHtmlCtrl* ctrl = show("<img src='red.png'/>x");
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(16, ctrl->getDocument()->getRootCell()->getFirstChild()->getHeight());
    size_t first = log.find("the texture of sprite frame 'red.png' is missing");
    EXPECT_NE(std::string::npos, first) << log;
    // The warning must appear exactly once: a second search, started just past the first hit, must
    // find nothing.
    EXPECT_EQ(std::string::npos, log.find("the texture of sprite frame", first + 1));
    // The single atlas holds the glyphs of "x"; the image with no texture adds none.
    EXPECT_EQ(1u, ctrl->getAtlases().size());
}

TEST_F(HtmlCtrlTest, TableBackgroundsAndLinkUnderlinesAreDrawn)
{
    GLTEST_REQUIRE_VIEW(view);
    show("<table bgcolor='#0000ff' cellpadding='4'><tr><td>.</td></tr></table>");
    // Padding 4 makes the blue background reach the corner pixel (1, 1), outside the one glyph.
    EXPECT_PIXEL_NEAR(pixel(1, 1), 0, 0, 255, 255, 8);

    // The underline sits one unit below the text's cell, in the text's colour.
    CCHtmlCtrl* ctrl = show("<a href='go'><font color='#00ff00'>__</font></a>", 0, 20);
    // The control's bottom is at frame row 20, and the underline is read two rows below it, at row
    // 18.
    int row = 20 - 2;
    int green = 0;
    for (int x = 0; x < ctrl->getContentSize().width; ++x)
    {
        green += pixel(x, row).g > 200;
    }
    EXPECT_GT(green, 5);
}

TEST_F(HtmlCtrlTest, OpacityRetintsWithoutDrawingTextAgain)
{
    GLTEST_REQUIRE_VIEW(view);
    CCHtmlCtrl* ctrl = show("<font size='30'>WW</font>", 0, 0);
    // The rebuild count and the atlas pointer are kept, so the checks below can show that colour
    // changes reuse the existing quads.
    unsigned int rebuilds = ctrl->getRebuildCount();
    ASSERT_EQ(1u, ctrl->getAtlases().size());
    CCTextureAtlas* atlas = ctrl->getAtlases()[0].atlas;
    ctrl->setOpacity(128);
    frame();
    EXPECT_EQ(rebuilds, ctrl->getRebuildCount());
    EXPECT_EQ(atlas, ctrl->getAtlases()[0].atlas);
    // Opacity 128 goes straight into the quads' vertex alpha.
    EXPECT_EQ(128, atlas->getQuads()[0].tl.colors.a);
    ctrl->setColor(ccc3(255, 0, 0));
    frame();
    EXPECT_EQ(rebuilds, ctrl->getRebuildCount());
    // Tinting red brings the white glyphs' green channel to 0 in the same quads.
    EXPECT_EQ(0, atlas->getQuads()[0].br.colors.g);
    // A new text does draw again.
    ctrl->setText("v");
    frame();
    EXPECT_EQ(rebuilds + 1, ctrl->getRebuildCount());
    // The rebuilt quads keep the opacity set earlier.
    EXPECT_EQ(128, ctrl->getAtlases()[0].atlas->getQuads()[0].tl.colors.a);
}

TEST_F(HtmlCtrlTest, MeasurementFollowsTheContentScale)
{
    GLTEST_REQUIRE_VIEW(view);
    CCDirector* director = CCDirector::sharedDirector();
    float saved = director->getContentScaleFactor();
    CCHtmlCtrl* one = CCHtmlCtrl::create("<font size='20'>Measure me</font>");
    director->setContentScaleFactor(2);
    CCHtmlCtrl* two = CCHtmlCtrl::create("<font size='20'>Measure me</font>");
    // The scale is restored right after the second control is made, before any assertion can end
    // the test early and leave a factor of 2 for later tests.
    director->setContentScaleFactor(saved);
    // Content sizes are in points, so the same text at scale 2 must measure within 3 points of
    // scale 1.
    EXPECT_NEAR(one->getContentSize().width, two->getContentSize().width, 3);
    EXPECT_NEAR(one->getContentSize().height, two->getContentSize().height, 3);
}

TEST_F(HtmlCtrlTest, CentredTextLandsInsideTheContentBox)
{
    CCHtmlCtrl* ctrl = CCHtmlCtrl::create("<font align='center'>middle</font>");
    HtmlContainerCell* block =
        dynamic_cast<HtmlContainerCell*>(ctrl->getDocument()->getRootCell()->getFirstChild());
    ASSERT_NE(nullptr, block);
    HtmlCell* text = block->getFirstChild();
    EXPECT_GE(text->getPosX(), 0);
    // A centred text cell must neither start left of 0 nor end past the content width.
    EXPECT_LE(text->getPosX() + text->getWidth(), ctrl->getContentSize().width);
}

TEST_F(HtmlCtrlTest, LuaClassPropertiesAndErrors)
{
    // `Width`, `Height`, `AutoBreak` and `Text` are properties. Assigning nil to `AutoBreak` reads
    // back as false, and the number 12 is accepted as the text "12". `create()` with no argument
    // gives an empty control of width 0.
    ASSERT_EQ("", lua("c = CCHtmlCtrl:create('word') "
                      "w0 = c.Width h0 = c.Height cw = c:getContentSize().width "
                      "c.AutoBreak = nil ab = tostring(c.AutoBreak) "
                      "c.Text = 12 t = c.Text "
                      "e = CCHtmlCtrl:create() ew = e:getContentSize().width"));
    EXPECT_EQ(globalString("w0"), globalString("cw"));
    EXPECT_EQ("false", globalString("ab"));
    EXPECT_EQ("12", globalString("t"));
    EXPECT_EQ("0", globalString("ew"));

    const char* typeErrors[] = {"c.Text = nil", "c.Text = true", "c.Text = {}", "c.AutoBreak = 1",
                                "c.AutoBreak = 'yes'"};
    for (const char* code : typeErrors)
    {
        // Text accepts numbers but not nil, booleans or tables; AutoBreak accepts nil and booleans
        // but not numbers or strings. Each rejected type raises the binding's assignment error.
        EXPECT_NE(std::string::npos, lua(code).find("invalid type in variable assignment.")) << code;
    }
    EXPECT_NE(std::string::npos, lua("CCHtmlCtrl:create(nil)").find("error in function 'create'."));
    // A nil self is reported with the method's name.
    EXPECT_NE(std::string::npos, lua("CCHtmlCtrl.initWithText(nil, 'x')").find("initWithText"));
}

TEST_F(HtmlCtrlTest, TextWrapsAtTheFirstWidthUntilTheSizeChanges)
{
    ASSERT_EQ(
        "", lua("c = CCHtmlCtrl:create('short') w = c:getContentSize().width h = c.Height "
                "c.Text = 'short short short short' h2 = c.Height w2 = c.Width cw = c:getContentSize().width "
                "c:setContentSize(CCSize(1000, 10)) c.Text = 'short short short short' h3 = c.Height"));
    // The first layout's width, the width of 'short', becomes the wrap width, so the longer text
    // takes more height (h2 > h) without growing wider (w2 <= w).
    EXPECT_GT(std::stoi(globalString("h2")), std::stoi(globalString("h")));
    EXPECT_LE(std::stoi(globalString("w2")), std::stoi(globalString("w")));
    EXPECT_EQ(globalString("w"), globalString("cw"));
    // Once the content size is 1000 wide, the same four words fit on one line again, so h3 equals
    // the one-line height h.
    EXPECT_EQ(globalString("h"), globalString("h3"));
}

TEST_F(HtmlCtrlTest, ControlMadeByNewIsEmpty)
{
    GLTEST_REQUIRE_VIEW(view);
    ASSERT_EQ("", lua("c = CCHtmlCtrl:new() c.Text = 'x' t = c.Text w = c.Width h = c.Height"));
    EXPECT_EQ("x", globalString("t"));
    // A control made by `new` stores the assigned text but lays nothing out: its width stays 0 and
    // drawing it yields no atlases.
    EXPECT_EQ("0", globalString("w"));
    CCHtmlCtrl* ctrl = global<CCHtmlCtrl>("c");
    place(ctrl, 0, 0);
    EXPECT_TRUE(ctrl->getAtlases().empty());
    // `initWithText` is what lays the text out, so the width becomes non-zero.
    ASSERT_EQ("", lua("c:initWithText('now') w = c.Width"));
    EXPECT_NE("0", globalString("w"));
    // What a script made with new is its own to give up.
    ASSERT_EQ("", lua("c:delete() c = nil"));
}

TEST_F(HtmlCtrlTest, DeleteFromLuaReleasesAControlStillInTheScene)
{
    GLTEST_REQUIRE_VIEW(view);
    ASSERT_EQ("", lua("c = CCHtmlCtrl:create('alive')"));
    CCHtmlCtrl* ctrl = global<CCHtmlCtrl>("c");
    place(ctrl, 0, 0);
    ASSERT_EQ("", lua("c:delete() c = nil collectgarbage()"));
    frame();
    // After the script deletes and collects its handle, the scene's hold keeps the control: it is
    // still a child and still has its text.
    EXPECT_EQ(1u, root->getChildrenCount());
    EXPECT_EQ("alive", ctrl->getText());
}

// --- the lua tag ---

TEST_F(HtmlCtrlTest, LuaNodeSitsOnItsCell)
{
    GLTEST_REQUIRE_VIEW(view);
    // `made` counts calls to the node factory; both controls call it once, hence "2" below. `f` is
    // the function's id as text.
    ASSERT_EQ("", lua("made = 0 f = functionToString(function() made = made + 1 "
                      "local n = CCNode:create() n:setContentSize(CCSize(100, 40)) return n end) "
                      "c = CCHtmlCtrl:create('ab<lua create=\"' .. f .. '\"/>') "
                      "g = CCHtmlCtrl:create('<lua create=\"' .. f .. '\" width=\"50\"/>')"));
    CCHtmlCtrl* ctrl = global<CCHtmlCtrl>("c");
    CCHtmlCtrl* narrow = global<CCHtmlCtrl>("g");
    ASSERT_EQ(1u, ctrl->getChildrenCount());
    CCNode* node = static_cast<CCNode*>(ctrl->getChildren()->objectAtIndex(0));
    // The content height of 40 comes from the factory's 40-high node.
    EXPECT_EQ(40, ctrl->getContentSize().height);
    place(ctrl, 0, 0);
    // The cell follows the two letters and stands on the baseline: its bottom-left corner.
    EXPECT_GT(node->getPosition().x, 0);
    EXPECT_FLOAT_EQ(0, node->getPosition().y);
    // The tag's width attribute of 50 sets the cell width in place of the node's own 100.
    EXPECT_EQ(50, narrow->getContentSize().width);
    EXPECT_EQ(40, narrow->getContentSize().height);
    EXPECT_EQ("2", globalString("made"));

    // A new text calls the function again; the first node has left by then.
    ASSERT_EQ("", lua("c.Text = '<lua create=\"' .. f .. '\"/>'"));
    EXPECT_EQ("3", globalString("made"));
    EXPECT_EQ(1u, ctrl->getChildrenCount());
    EXPECT_EQ(nullptr, node->getParent());

    // A second initWithText starts over: the node leaves, the ids the old renderer took go.
    int id = std::stoi(globalString("f"));
    ASSERT_TRUE(toluafix_is_markup_function(id));
    ASSERT_EQ("", lua("c:initWithText('plain')"));
    EXPECT_EQ(0u, ctrl->getChildrenCount());
    EXPECT_FALSE(toluafix_is_markup_function(id));
    EXPECT_TRUE(ctrl->getRenderer()->getLuaFunctions().empty());
}

// Every layout case of the corpus, drawn: something shows, and only inside the node's box (an
// underline may reach two units below it).
TEST_F(HtmlCtrlTest, CorpusDrawsInsideTheNode)
{
    GLTEST_REQUIRE_VIEW(view);
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(fs::path(KESTREL_SOURCE_DIR) / "tests/html/golden"))
    {
        if (entry.path().extension() == ".xml")
        {
            files.push_back(entry.path());
        }
    }
    // More than ten files guards against a wrong directory, since an empty listing would pass
    // without checking anything.
    ASSERT_GT(files.size(), 10u);
    const int x0 = 3;
    const int y0 = 3;
    for (const fs::path& file : files)
    {
        std::ifstream in(file);
        std::string markup((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The previous file's control is removed so that each frame shows one control only.
        root->removeAllChildren();
        CCHtmlCtrl* ctrl = CCHtmlCtrl::create(markup.c_str());
        // A quarter scale keeps large layouts inside the view; the box below is scaled by the same
        // 0.25.
        ctrl->setScale(0.25f);
        ctrl->setAnchorPoint(CCPoint(0, 0));
        ctrl->setPosition(CCPoint(x0, y0));
        root->addChild(ctrl);
        frame();
        const float w = ctrl->getContentSize().width * 0.25f;
        const float h = ctrl->getContentSize().height * 0.25f;
        int shown = 0;
        for (int y = 0; y < kViewSize; ++y)
        {
            for (int x = 0; x < kViewSize; ++x)
            {
                if (lit(pixel(x, y)))
                {
                    ++shown;
                    // The box is widened by one pixel on each side and at the top, and by two at
                    // the bottom for underlines.
                    EXPECT_TRUE(x >= x0 - 1 && x <= x0 + w + 1 && y >= y0 - 2 && y <= y0 + h + 1)
                        << file.filename() << " at " << x << "," << y;
                }
            }
        }
        EXPECT_GT(shown, 0) << file.filename();
    }
}

TEST_F(HtmlCtrlTest, LuaTagCallsOnlyMarkupFunctionsAndReleasesItsOwn)
{
    // An id made some other way (a touch or network handler, say) is neither called nor released.
    ASSERT_EQ("", lua("called = 0 other = function() called = called + 1 return CCNode:create() end"));
    lua_getglobal(L, "other");
    // The ref is made directly through `toluafix_ref_function`, not through `functionToString`, so
    // it is not a markup function.
    int otherId = toluafix_ref_function(L, -1, 0);
    lua_pop(L, 1);
    // A factory returning nil produces no node, so the tag only exercises the id bookkeeping.
    ASSERT_EQ("", lua("f = functionToString(function() return nil end)"));
    int markupId = std::stoi(globalString("f"));
    std::string markup =
        "<lua create='" + std::to_string(otherId) + "'/><lua create='" + std::to_string(markupId) + "'/>";
    {
        // `new` leaves the control unmanaged, so the `release` below frees it inside this block,
        // along with the ids its renderer took.
        CCHtmlCtrl* ctrl = new CCHtmlCtrl();
        ctrl->initWithText(markup.c_str());
        EXPECT_EQ("0", globalString("called"));
        EXPECT_TRUE(toluafix_is_markup_function(markupId));
        ctrl->release();
    }
    EXPECT_FALSE(toluafix_is_markup_function(markupId));
    toluafix_get_function_by_refid(L, otherId);
    EXPECT_TRUE(lua_isfunction(L, -1));
    lua_pop(L, 1);
    toluafix_get_function_by_refid(L, markupId);
    // The markup id's ref is gone, while the other id still resolves to its function.
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
}

TEST_F(HtmlCtrlTest, LuaTagErrorIsRaisedAfterTheParse)
{
    ASSERT_EQ("",
              lua("f = functionToString(function() return 'not a node' end) c = CCHtmlCtrl:create('first') "
                  "c:setContentSize(CCSize(1000, 100))"));
    std::string error = lua("c.Text = 'before<lua create=\"' .. f .. '\"/>after'");
    // A factory returning a non-node raises its error from the `Text` assignment, but only after
    // the markup has been read.
    EXPECT_NE(std::string::npos, error.find("error in HtmlTagHandlerLuaNode.")) << error;
    CCHtmlCtrl* ctrl = global<CCHtmlCtrl>("c");
    // The whole markup was read: the text after the tag is there.
    HtmlCellText* last = dynamic_cast<HtmlCellText*>(ctrl->getDocument()->getRootCell()->getLastChild());
    ASSERT_NE(nullptr, last);
    EXPECT_EQ("after", utf16ToUtf8(last->getText()));
    // A function that fails inside is reported by the stack; nothing is raised.
    ASSERT_EQ("", lua("g = functionToString(function() error('inside') end) c.Text = '<lua create=\"' .. g "
                      ".. '\"/>x'"));
    // `create` raises the same error for such a tag.
    EXPECT_NE(std::string::npos,
              lua("d = CCHtmlCtrl:create('<lua create=\"' .. f .. '\"/>')").find("HtmlTagHandlerLuaNode"));
}

TEST_F(HtmlCtrlTest, LuaTagFunctionsCannotResetTheControlOrHandItsAncestors)
{
    // `f` assigns the control's text and creates another control during the parse, then returns
    // the control itself. `g` returns the control's parent.
    ASSERT_EQ("", lua("c = CCHtmlCtrl:create('') parent = CCNode:create() parent:retain() parent:addChild(c) "
                      "f = functionToString(function() c.Text = 'replaced' d = CCHtmlCtrl:create('other') "
                      "return c end) "
                      "g = functionToString(function() return parent end) "
                      "markup = 'a<lua create=\"' .. f .. '\"/><lua create=\"' .. g .. '\"/>b' "
                      "c.Text = markup t = c.Text"));
    CCHtmlCtrl* ctrl = global<CCHtmlCtrl>("c");
    // The text assigned inside the tag function does not replace the markup being parsed.
    EXPECT_EQ(globalString("markup"), globalString("t"));
    // Neither the control nor its parent joined the control; the markup was read to its end.
    EXPECT_EQ(0u, ctrl->getChildrenCount());
    int cells = 0;
    for (HtmlCell* c = ctrl->getDocument()->getRootCell()->getFirstChild(); c; c = c->getNext())
    {
        ++cells;
    }
    // The full markup yields four top-level cells.
    EXPECT_EQ(4, cells);
    // Balances the `retain` made in the script.
    ASSERT_EQ("", lua("parent:release()"));
}

TEST_F(HtmlCtrlTest, ControlDroppedByItsOwnLuaTagLivesUntilTheParseEnds)
{
    ASSERT_EQ("", lua("parent = CCNode:create() parent:retain() c = CCHtmlCtrl:create('') parent:addChild(c) "
                      "f = functionToString(function() c:removeFromParentAndCleanup(true) return nil end)"));
    // Only the parent holds the control now.
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::sharedPoolManager()->push();
    ASSERT_EQ(1u, global<CCNode>("parent")->getChildrenCount());
    // The tag function removes the control from its parent with cleanup in the middle of the
    // parse. The control must survive until the parse ends, after which the script drops both
    // handles.
    ASSERT_EQ("", lua("c.Text = 'x<lua create=\"' .. f .. '\"/>y' c = nil parent:release()"));
    // Collecting afterwards must finish without a Lua error.
    EXPECT_EQ("", lua("collectgarbage()"));
}

} // namespace
