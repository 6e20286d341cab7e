// Input through the whole path: platform events handed to the headless view, the view's touch
// table, the touch dispatcher, the scene tree, the layers and their Lua handlers in a real Lua
// engine. Also keys (keypad and text input), the accelerometer, resizing and simulateClick.
#include "CCAccelerometer.h"
#include "keypad_dispatcher/CCKeypadDispatcher.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "lua_scene_fixture.h"
#include "text_input_node/CCIMEDispatcher.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchHandler.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace cocos2d;

namespace
{

using luascene::kHeight;
using luascene::kWidth;

// Handlers made by recorder(name, answer) append "name:arg,arg,..." to `events` (tables as
// {a,b,...}) and answer `answer`, or answer[first argument] when it is a table.
const char* kTouchPrelude = R"(
events = {}
local function fmt(v)
  if type(v) == 'table' then
    local parts = {}
    for i = 1, #v do parts[#parts + 1] = fmt(v[i]) end
    return '{' .. table.concat(parts, ',') .. '}'
  end
  return tostring(v)
end
function recorder(name, answer)
  return function(...)
    local parts = {}
    for i = 1, select('#', ...) do parts[#parts + 1] = fmt((select(i, ...))) end
    events[#events + 1] = name .. ':' .. table.concat(parts, ',')
    if type(answer) == 'table' then return answer[(...)] end
    return answer
  end
end
)";

class TouchPlatformLuaTest : public luascene::LuaSceneFixture
{
protected:
    TouchPlatformLuaTest() : luascene::LuaSceneFixture(kTouchPrelude) {}

    CCLayer* addLayer(CCNode* parent, int z = 0)
    {
        CCLayer* layer = CCLayer::create();
        parent->addChild(layer, z);
        return layer;
    }

    // A layer with a Lua touch handler registered with the given options, touch enabled.
    CCLayer* scriptLayer(CCNode* parent, const std::string& handlerExpr, bool multi = false, int priority = 0,
                         bool swallows = false, bool layerMode = true, int z = 0)
    {
        CCLayer* layer = addLayer(parent, z);
        layer->registerScriptTouchHandler(handler(handlerExpr), multi, priority, swallows, layerMode);
        layer->setTouchEnabled(true);
        return layer;
    }

    // A touch-screen finger at a pixel of the frame.
    void finger(Uint32 type, long long id, float x, float y)
    {
        SDL_Event e;
        memset(&e, 0, sizeof(e));
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x / kWidth;
        e.tfinger.y = y / kHeight;
        send(e);
    }
};

// Mouse at (100, 120) in the 480x320 window is (100, 200) in the engine's coordinates.
TEST_F(TouchPlatformLuaTest, ScriptsRegisterLayerHandlersThroughTheBinding)
{
    CCLayer* layer = addLayer(scene);
    engine->getLuaStack()->pushCCObject(layer, "CCLayer");
    lua_setglobal(L, "layer");

    // The defaults: single touches, priority 0, not swallowing, layer dispatch mode.
    ASSERT_EQ("", lua("layer:registerScriptTouchHandler(recorder('L', true)) layer:setTouchEnabled(true)"));
    CCTouchScriptHandlerEntry* entry = layer->getScriptTouchHandlerEntry();
    ASSERT_NE(nullptr, entry);
    EXPECT_FALSE(entry->isMultiTouches());
    EXPECT_EQ(0, entry->getPriority());
    EXPECT_FALSE(entry->getSwallowsTouches());
    EXPECT_TRUE(entry->getUseLayerDispatchMode());
    ASSERT_NE(nullptr, layer->getNodeTouchHandler());
    click(100, 120);
    EXPECT_EQ("L:prebegin,100,200 L:began,100,200 L:preend,100,200 L:ended,100,200", events());

    ASSERT_EQ("", lua("layer:registerScriptTouchHandler(recorder('M'), true, 3, true, false)"));
    entry = layer->getScriptTouchHandlerEntry();
    EXPECT_TRUE(entry->isMultiTouches());
    EXPECT_EQ(3, entry->getPriority());
    EXPECT_TRUE(entry->getSwallowsTouches());
    EXPECT_FALSE(entry->getUseLayerDispatchMode());

    EXPECT_NE(std::string::npos, lua("return select(2, pcall(layer.registerScriptTouchHandler, layer, 5))")
                                     .find("error in function 'registerScriptTouchHandler'"));
    EXPECT_NE(std::string::npos, lua("return select(2, pcall(layer.registerScriptTouchHandler, 5, print))")
                                     .find("registerScriptTouchHandler"));

    ASSERT_EQ(
        "", lua("layer:registerScriptKeypadHandler(recorder('K')) layer:setKeypadEnabled(true)"
                " layer:registerScriptAccelerateHandler(recorder('A')) layer:setAccelerometerEnabled(true)"));
    key(SDLK_ESCAPE);
    director->getAccelerometer()->update(1, 2, 3, 4);
    EXPECT_EQ("K:backClicked A:1,2,3,4", events());
    EXPECT_EQ("true", lua("return layer:isKeypadEnabled() and layer:isAccelerometerEnabled() and "
                          "layer:isTouchEnabled() and CCDirector:sharedDirector():getTouchDispatcher()"
                          ":isDispatchEvents()"));
}

TEST_F(TouchPlatformLuaTest, TouchesAreReadableFromLua)
{
    CCTouch* touch = new CCTouch();
    touch->setTouchInfo(4, 30, 40);
    touch->setTouchInfo(4, 35, 50);
    engine->getLuaStack()->pushCCObject(touch, "CCTouch");
    lua_setglobal(L, "touch");
    EXPECT_EQ("4 35 270 30 280 5 -10 35 50",
              lua("local l, p, d, v = touch:getLocation(), touch:getStartLocation(), touch:getDelta(),"
                  " touch:getLocationInView()"
                  " return table.concat({touch:getID(), l.x, l.y, p.x, p.y, d.x, d.y, v.x, v.y}, ' ')"));
    lua("touch = nil collectgarbage()");
    touch->release();
}

TEST_F(TouchPlatformLuaTest, ScriptHandlerInLayerDispatchModeGetsANodeHandler)
{
    CCLayer* layer = scriptLayer(scene, "recorder('L', true)", false, 7, true, true);
    ASSERT_NE(nullptr, layer->getNodeTouchHandler());
    EXPECT_EQ(7, layer->getNodeTouchHandler()->getPriority());
    EXPECT_TRUE(layer->getNodeTouchHandler()->isSwallowsTouches());
    EXPECT_EQ(nullptr, dispatcher->findHandler(layer));

    click(100, 120);
    EXPECT_EQ("L:prebegin,100,200 L:began,100,200 L:preend,100,200 L:ended,100,200", events());
}

TEST_F(TouchPlatformLuaTest, ScriptHandlerOutsideLayerDispatchModeUsesTheTargetedList)
{
    CCLayer* layer = scriptLayer(scene, "recorder('L', true)", false, -4, true, false);
    EXPECT_EQ(nullptr, layer->getNodeTouchHandler());
    CCTargetedTouchHandler* h = dynamic_cast<CCTargetedTouchHandler*>(dispatcher->findHandler(layer));
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(-4, h->getPriority());
    EXPECT_TRUE(h->isSwallowsTouches());

    mouse(SDL_MOUSEBUTTONDOWN, 100, 120);
    mouse(SDL_MOUSEMOTION, 110, 120);
    mouse(SDL_MOUSEBUTTONUP, 110, 130);
    EXPECT_EQ("L:began,100,200 L:moved,110,200 L:ended,110,190", events());
}

TEST_F(TouchPlatformLuaTest, MultiTouchScriptHandlerGetsEveryTouchInOneTable)
{
    CCLayer* layer = scriptLayer(scene, "recorder('M')", true, 9, true, true);
    EXPECT_EQ(nullptr, layer->getNodeTouchHandler());
    CCTouchHandler* h = dispatcher->findHandler(layer);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(nullptr, dynamic_cast<CCTargetedTouchHandler*>(h));
    EXPECT_EQ(0, h->getPriority());

    // Two fingers in one platform event; the table follows the set's order, so compare as triples.
    int ids[2] = {11, 12};
    float xs[2] = {10, 20};
    float ys[2] = {300, 280};
    view->handleTouchesBegin(2, ids, xs, ys);
    std::string got = events();
    EXPECT_TRUE(got == "M:began,{10,20,0,20,40,1}" || got == "M:began,{20,40,1,10,20,0}") << got;
    view->handleTouchesEnd(2, ids, xs, ys);
    EXPECT_EQ(0, view->getActiveTouchCount());
}

TEST_F(TouchPlatformLuaTest, LayerWithoutScriptHandlerFollowsItsTouchMode)
{
    CCLayer* oneByOne = addLayer(scene);
    oneByOne->setTouchMode(kCCTouchesOneByOne);
    oneByOne->setTouchPriority(5);
    oneByOne->setTouchEnabled(true);
    ASSERT_NE(nullptr, oneByOne->getNodeTouchHandler());
    EXPECT_EQ(5, oneByOne->getNodeTouchHandler()->getPriority());
    EXPECT_TRUE(oneByOne->getNodeTouchHandler()->isSwallowsTouches());
    EXPECT_EQ(nullptr, dispatcher->findHandler(oneByOne));

    // Lua-driven, with a node handler but no script handler: it takes its touches before its
    // children (its pre-touch answer is 0), and its children never see them.
    scriptLayer(oneByOne, "recorder('child', true)");
    click(100, 120);
    EXPECT_EQ("", events());

    CCLayer* allAtOnce = addLayer(scene);
    allAtOnce->setTouchEnabled(true);
    EXPECT_EQ(nullptr, allAtOnce->getNodeTouchHandler());
    CCTouchHandler* h = dispatcher->findHandler(allAtOnce);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(nullptr, dynamic_cast<CCTargetedTouchHandler*>(h));
    EXPECT_EQ(0, h->getPriority());
}

TEST_F(TouchPlatformLuaTest, TopMostLayerFirstAndSwallowing)
{
    scriptLayer(scene, "recorder('bottom', true)", false, 0, true);
    scriptLayer(scene, "recorder('top', true)", false, 0, true);
    click(100, 120);
    EXPECT_EQ("top:prebegin,100,200 top:began,100,200 top:preend,100,200 top:ended,100,200", events());

    // Non-swallowing layers: both take the touch, the one drawn on top first.
    scene->removeAllChildren();
    scriptLayer(scene, "recorder('high', true)", false, 0, false, true, 2);
    scriptLayer(scene, "recorder('low', true)", false, 0, false, true, 1);
    click(100, 120);
    EXPECT_EQ("high:prebegin,100,200 high:began,100,200 low:prebegin,100,200 low:began,100,200 "
              "high:preend,100,200 high:ended,100,200 low:preend,100,200 low:ended,100,200",
              events());
}

TEST_F(TouchPlatformLuaTest, PreTouchRefusalSkipsTheChildren)
{
    CCLayer* parent =
        scriptLayer(scene, "recorder('parent', {prebegin = false, began = true, ended = true})");
    scriptLayer(parent, "recorder('child', true)", false, 0, true);
    click(100, 120);
    // The parent's pre-touch answer for the end is nil: the child never sees any phase.
    EXPECT_EQ("parent:prebegin,100,200 parent:began,100,200 parent:preend,100,200 parent:ended,100,200",
              events());

    // A parent that lets its children go first loses a touch its swallowing child claims.
    parent->registerScriptTouchHandler(handler("recorder('parent', true)"), false, 0, false, true);
    parent->setTouchEnabled(false);
    parent->setTouchEnabled(true);
    click(100, 120);
    EXPECT_EQ("parent:prebegin,100,200 child:prebegin,100,200 child:began,100,200 "
              "parent:preend,100,200 child:preend,100,200 child:ended,100,200",
              events());
}

TEST_F(TouchPlatformLuaTest, TouchesWhileTheKeyboardIsShown)
{
    scriptLayer(scene, "recorder('L', true)");
    // A touch that begins closes the keyboard and is delivered all the same.
    view->setIMEKeyboardState(true);
    mouse(SDL_MOUSEBUTTONDOWN, 100, 120);
    EXPECT_FALSE(view->isIMEKeyboardShown());
    mouse(SDL_MOUSEBUTTONUP, 100, 120);
    EXPECT_EQ("L:prebegin,100,200 L:began,100,200 L:preend,100,200 L:ended,100,200", events());

    // A finger that went down before the keyboard appeared keeps delivering its moves and end,
    // which leave the keyboard open.
    finger(SDL_FINGERDOWN, 77, 40, 20);
    view->setIMEKeyboardState(true);
    finger(SDL_FINGERMOTION, 77, 50, 20);
    finger(SDL_FINGERUP, 77, 60, 20);
    EXPECT_TRUE(view->isIMEKeyboardShown());
    EXPECT_EQ(
        "L:prebegin,40,300 L:began,40,300 L:premove,50,300 L:moved,50,300 L:preend,60,300 L:ended,60,300",
        events());
}

TEST_F(TouchPlatformLuaTest, UpToTenFingersAtOnce)
{
    scriptLayer(scene, "recorder('M')", true);
    for (int i = 0; i < 11; ++i)
    {
        finger(SDL_FINGERDOWN, 1000 + i, 10.0f * (i + 1), 100);
    }
    EXPECT_EQ(10, view->getActiveTouchCount());
    std::string got = events();
    EXPECT_EQ(10, (int)std::count(got.begin(), got.end(), ':')) << got;
    EXPECT_EQ(std::string::npos, got.find("{110,")) << got;

    // The ignored finger's end is ignored too; the others end one by one, and a freed slot
    // takes a new finger.
    finger(SDL_FINGERUP, 1010, 110, 100);
    EXPECT_EQ("", events());
    finger(SDL_FINGERUP, 1003, 40, 100);
    EXPECT_EQ("M:ended,{40,220,3}", events());
    finger(SDL_FINGERDOWN, 2000, 200, 100);
    EXPECT_EQ("M:began,{200,220,3}", events());
    for (int i = 0; i < 10; ++i)
    {
        finger(SDL_FINGERUP, i == 3 ? 2000 : 1000 + i, 1, 1);
    }
    EXPECT_EQ(0, view->getActiveTouchCount());
}

TEST_F(TouchPlatformLuaTest, KeypadKeysReachTheLayerHandler)
{
    CCLayer* layer = addLayer(scene);
    layer->registerScriptKeypadHandler(handler("recorder('K')"));
    key(SDLK_ESCAPE);
    EXPECT_EQ("", events()); // keypad not enabled
    layer->setKeypadEnabled(true);
    key(SDLK_ESCAPE);
    key(SDLK_MENU);
    EXPECT_EQ("K:backClicked K:menuClicked", events());
    EXPECT_EQ(0, engine->executeLayerKeypadEvent(layer, 3));
    EXPECT_EQ("", events());

    layer->removeFromParent();
    EXPECT_EQ(0u, director->getKeypadDispatcher()->getDelegateCount());
    key(SDLK_ESCAPE);
    EXPECT_EQ("", events());
}

// An input delegate that takes whatever it is given.
class RecordingIME : public CCIMEDelegate
{
public:
    std::vector<std::string> got;

protected:
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void insertText(const char* t, int len) override { got.push_back(std::string(t, len)); }
    void deleteBackward() override { got.push_back("<del>"); }
};

TEST_F(TouchPlatformLuaTest, KeyboardTextGoesToTheAttachedDelegate)
{
    RecordingIME field;
    RecordingIME other;
    text("a");
    ASSERT_TRUE(field.attachWithIME());
    view->setIMEKeyboardState(true);
    text("h\xC3\xA9");
    key(SDLK_BACKSPACE);
    key(SDLK_RETURN);
    // The keyboard closed: nothing typed reaches the delegate.
    view->setIMEKeyboardState(false);
    text("x");
    key(SDLK_BACKSPACE);
    EXPECT_EQ((std::vector<std::string>{"h\xC3\xA9", "<del>", "\n"}), field.got);

    // Another delegate takes over: the first gets nothing more.
    ASSERT_TRUE(other.attachWithIME());
    view->setIMEKeyboardState(true);
    text("b");
    EXPECT_EQ(3u, field.got.size());
    EXPECT_EQ((std::vector<std::string>{"b"}), other.got);
    EXPECT_TRUE(other.detachWithIME());
    text("c");
    EXPECT_EQ(1u, other.got.size());
    EXPECT_FALSE(CCIMEDispatcher::sharedDispatcher()->hasDelegateWithIME());
}

TEST_F(TouchPlatformLuaTest, AccelerometerReadingsReachTheLayerHandler)
{
    CCLayer* layer = addLayer(scene);
    layer->registerScriptAccelerateHandler(handler("recorder('A')"));
    layer->setAccelerometerEnabled(true);
    EXPECT_EQ(static_cast<CCAccelerometerDelegate*>(layer), director->getAccelerometer()->getDelegate());
    director->getAccelerometer()->update(0.5, -0.25, 1.0, 12.5);
    EXPECT_EQ("A:0.5,-0.25,1,12.5", events());
    // Readings pass through single precision: 0.1 arrives as the float nearest to it.
    director->getAccelerometer()->update(0.1, 0, 0, 0);
    EXPECT_EQ("A:0.10000000149012,0,0,0", events());

    layer->removeFromParent();
    EXPECT_EQ(nullptr, director->getAccelerometer()->getDelegate());
}

TEST_F(TouchPlatformLuaTest, WindowResizeRefreshesTheFrameAndKeepsTheDesign)
{
    scriptLayer(scene, "recorder('L', true)");
    ASSERT_TRUE(view->resizeDrawable(2 * kWidth, 2 * kHeight));
    EXPECT_EQ(kWidth, (int)view->getFrameSize().width);
    SDL_Event e;
    memset(&e, 0, sizeof(e));
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    send(e);
    EXPECT_EQ(2 * kWidth, (int)view->getFrameSize().width);
    EXPECT_EQ(2 * kHeight, (int)view->getFrameSize().height);
    EXPECT_EQ(kWidth, (int)view->getDesignResolutionSize().width);
    EXPECT_EQ(kResolutionShowAll, view->getResolutionPolicy());
    EXPECT_FLOAT_EQ(2.0f, view->getScaleX());

    // Touches in the bigger frame land at the same design points.
    click(200, 240);
    EXPECT_EQ("L:prebegin,100,200 L:began,100,200 L:preend,100,200 L:ended,100,200", events());
}

TEST_F(TouchPlatformLuaTest, SimulateClickDeliversAWholeTapInsideTheCall)
{
    scriptLayer(scene, "recorder('M')", true);
    scriptLayer(scene, "recorder('S', true)");
    // Nothing is returned, and every event has happened when the call returns.
    EXPECT_EQ("", lua("return simulateClick(100, 200)"));
    EXPECT_EQ("S:prebegin,100,200 S:began,100,200 M:began,{100,200,2147483647} "
              "S:preend,100,200 S:ended,100,200 M:ended,{100,200,2147483647}",
              events());
    EXPECT_NE(std::string::npos,
              lua("return select(2, pcall(simulateClick, 'x', 1))").find("number expected"));
}

} // namespace
