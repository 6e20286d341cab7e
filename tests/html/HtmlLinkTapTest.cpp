// Taps on a rich-text control reaching Lua: real mouse events go through the view, the touch
// dispatcher and a layer's Lua touch handler, which turns the touch into the control's node space
// and asks the control for the link there. The tap points are found in the drawn frame (each link
// in its own colour), so what is asked for is where the link is seen.
#include "CCHtmlCtrl.h"
#include "lua_scene_fixture.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "textures/CCTexture2D.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

using namespace cocos2d;

namespace
{

using luascene::kHeight;
using luascene::kWidth;

// The layer's handler records, per ended touch, "href|value|id" or "nil".
const char* kPrelude = R"(
events = {}
function onTouch(event, x, y)
  if event == 'began' then
    return true
  end
  if event == 'ended' then
    local p = ctrl:convertToNodeSpace(CCPoint(x, y))
    local href, value, id = ctrl:getLinkAt(p.x, p.y)
    if href == nil then
      events[#events + 1] = 'nil'
    else
      events[#events + 1] = href .. '|' .. value .. '|' .. type(id) .. ' ' .. id
    end
  end
end
)";

// Red and green links (the green one long enough to wrap), white text outside any link, a blue
// picture inside a link and a yellow link with no href.
const char* kMarkup =
    "<font size='20'><font color='#ff0000'><a href='first' value='one' id='1'>Red</a></font> plain words "
    "<a href='wrap' value='two' id='2'><font color='#00ff00'>green link that wraps over lines</font></a>"
    "<br/><a href='img' value='pic' id='5'><img src='linktap_blue.png'/></a> "
    "<a value='only' id='9'><font color='#ffff00'>Yel</font></a></font>";

// A part of the frame in one colour: its bounding box, in frame pixels (y upward).
struct Region
{
    int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
    int count = 0;
    void add(int x, int y)
    {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        ++count;
    }
    int midX() const { return (minX + maxX) / 2; }
    int midY() const { return (minY + maxY) / 2; }
};

class HtmlLinkTapTest : public luascene::LuaSceneFixture
{
protected:
    HtmlLinkTapTest() : luascene::LuaSceneFixture(kPrelude) {}

    void TearDown() override
    {
        CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrameByName("linktap_blue.png");
        if (director)
        {
            director->setContentScaleFactor(1);
        }
        luascene::LuaSceneFixture::TearDown();
    }

    // A plain blue picture of 32x32 pixels as a sprite frame (in points at the current scale).
    void addBlueFrame()
    {
        std::vector<unsigned char> pixels(32 * 32 * 4);
        for (size_t i = 0; i < pixels.size(); i += 4)
        {
            pixels[i + 2] = 255;
            pixels[i + 3] = 255;
        }
        CCTexture2D* texture = new CCTexture2D();
        ASSERT_TRUE(
            texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 32, 32, CCSize(32, 32)));
        CCSpriteFrame* frame = CCSpriteFrame::createWithTexture(
            texture, CCRect(0, 0, texture->getContentSize().width, texture->getContentSize().height));
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(frame, "linktap_blue.png");
        texture->release();
    }

    // The control `ctrl` in a touch-enabled layer of the running scene: laid out at 220 points wide,
    // its box 140 high, placed by `placement` (Lua), then drawn.
    void showControl(const std::string& placement)
    {
        addBlueFrame();
        setGlobal(scene, "CCScene", "scene");
        lua_pushstring(L, kMarkup);
        lua_setglobal(L, "markup");
        ASSERT_EQ("", lua("layer = CCLayer:create() scene:addChild(layer)"
                          " layer:registerScriptTouchHandler(onTouch) layer:setTouchEnabled(true)"
                          " ctrl = CCHtmlCtrl:create('') ctrl:setContentSize(CCSize(220, 140))"
                          " ctrl.Text = markup layer:addChild(ctrl) " +
                          placement));
        director->mainLoop();
        frame.resize((size_t)kWidth * kHeight * 4);
        ASSERT_TRUE(view->readPixels(0, 0, kWidth, kHeight, frame.data()));
    }

    // Pixels matching a colour test, split into bands of rows with no matching row between them;
    // bands under four rows high (underlines) are left out.
    std::vector<Region> lines(const std::function<bool(int, int, int)>& match)
    {
        std::vector<Region> bands;
        bool open = false;
        for (int y = kHeight - 1; y >= 0; --y)
        {
            bool any = false;
            for (int x = 0; x < kWidth; ++x)
            {
                const unsigned char* p = &frame[((size_t)y * kWidth + x) * 4];
                if (match(p[0], p[1], p[2]))
                {
                    if (!open)
                    {
                        bands.push_back(Region());
                        open = true;
                    }
                    bands.back().add(x, y);
                    any = true;
                }
            }
            open = open && any;
        }
        bands.erase(
            std::remove_if(bands.begin(), bands.end(), [](const Region& r) { return r.maxY - r.minY < 3; }),
            bands.end());
        return bands;
    }

    // A whole tap at a point of the frame (pixels, y upward); what the handler recorded.
    std::string tap(int x, int y)
    {
        click(x, kHeight - y);
        return events();
    }

    // Taps the middle of every line of each coloured part and checks the answers; then a few
    // places that hold no link.
    void checkTaps()
    {
        auto red = [](int r, int g, int b) { return r > 180 && g < 90 && b < 90; };
        auto green = [](int r, int g, int b) { return g > 180 && r < 90 && b < 90; };
        auto blue = [](int r, int g, int b) { return b > 180 && r < 90 && g < 90; };
        auto yellow = [](int r, int g, int b) { return r > 180 && g > 180 && b < 90; };
        auto white = [](int r, int g, int b) { return r > 180 && g > 180 && b > 180; };
        const struct
        {
            std::function<bool(int, int, int)> match;
            const char* answer;
            size_t minLines;
        } parts[] = {
            {red, "first|one|number 1", 1},
            {green, "wrap|two|number 2", 2},
            {blue, "img|pic|number 5", 1},
            {yellow, "|only|number 9", 1},
            {white, "nil", 1},
        };
        for (const auto& part : parts)
        {
            std::vector<Region> found = lines(part.match);
            ASSERT_GE(found.size(), part.minLines) << part.answer;
            for (const Region& line : found)
            {
                EXPECT_EQ(part.answer, tap(line.midX(), line.midY()))
                    << part.answer << " at " << line.midX() << "," << line.midY();
            }
        }
        // Outside the control, and inside its box below the last line.
        EXPECT_EQ("nil", tap(2, 2));
        EXPECT_EQ("nil", tap(kWidth - 2, kHeight - 2));
        CCHtmlCtrl* ctrl = global();
        ASSERT_NE(nullptr, ctrl);
        CCPoint bottom = ctrl->convertToWorldSpace(CCPoint(ctrl->getContentSize().width / 2, 2));
        EXPECT_EQ("nil", tap((int)bottom.x, (int)bottom.y));
    }

    CCHtmlCtrl* global()
    {
        lua_getglobal(L, "ctrl");
        CCHtmlCtrl* ctrl = static_cast<CCHtmlCtrl*>(tolua_tousertype(L, -1, NULL));
        lua_pop(L, 1);
        return ctrl;
    }

    std::vector<unsigned char> frame;
};

TEST_F(HtmlLinkTapTest, TapsFindTheLinksWhereTheyAreDrawn)
{
    showControl("ctrl:setPosition(CCPoint(240, 160))");
    checkTaps();
}

TEST_F(HtmlLinkTapTest, TapsFollowTheControlsScaleAndPlace)
{
    showControl("ctrl:setAnchorPoint(CCPoint(0, 0)) ctrl:setPosition(CCPoint(60, 30))"
                " ctrl:setScaleX(1.6) ctrl:setScaleY(1.3)");
    checkTaps();
}

TEST_F(HtmlLinkTapTest, TapsAgreeWithTheDrawingAtContentScaleTwo)
{
    director->setContentScaleFactor(2);
    showControl("ctrl:setPosition(CCPoint(240, 160))");
    checkTaps();
}

TEST_F(HtmlLinkTapTest, LinkQueryFromLua)
{
    ASSERT_EQ("", lua("ctrl = CCHtmlCtrl:create(\"<a href='h' value='v' id='3'>WWWW</a>\")"
                      " local h, v, id = ctrl:getLinkAt(2, ctrl:getContentSize().height - 2)"
                      " hit = h .. v .. id"
                      " miss = select('#', ctrl:getLinkAt(-5, -5)) .. tostring(ctrl:getLinkAt(-5, -5))"
                      " below = tostring(ctrl:getLinkAt(2, -2))"
                      " far = tostring(ctrl:getLinkAt(1e300, 0/0))"
                      " local e = CCHtmlCtrl:new() empty = tostring(e:getLinkAt(0, 0)) e:delete()"));
    EXPECT_EQ("hv3", lua("return hit"));
    EXPECT_EQ("1nil", lua("return miss"));
    EXPECT_EQ("nil", lua("return below"));
    EXPECT_EQ("nil", lua("return far"));
    EXPECT_EQ("nil", lua("return empty"));
    EXPECT_NE(std::string::npos, lua("ctrl:getLinkAt('x', 1)").find("error in function 'getLinkAt'."));
    EXPECT_NE(std::string::npos, lua("ctrl:getLinkAt(1)").find("error in function 'getLinkAt'."));
    EXPECT_NE(std::string::npos, lua("CCHtmlCtrl.getLinkAt(nil, 1, 1)").find("getLinkAt"));
}

} // namespace
