// Scene transitions made from Lua and run by the director headless: the events both scenes get,
// the scene that runs afterwards, what a frame mid-way shows, touches, and the scene stack when a
// transition is replaced, popped or pushed over while it runs.
#include "CCClock.h"
#include "support/lua_scene_fixture.h"

#include "cocos2d.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace cocos2d;

namespace
{

// Run once by SetUp, before any scene exists. Each handler call appends a "scene:event" string
// such as "A:enter". events() later joins these strings with single spaces, and count() splits on
// those spaces.
const char* kTransitionPrelude = R"(
events = {}
-- The scenes stay alive for the test's checks; TearDown releases them.
kept = {}
function watch(node, name)
    node:registerScriptHandler(function(e) table.insert(events, name .. ':' .. e) end)
end
-- A scene of one colour with a white square near its bottom-left corner.
function makeScene(name, r, g, b)
    local s = CCScene:create()
    s:addChild(CCLayerColor:create(ccc4(r, g, b, 255)))
    local square = CCLayerColor:create(ccc4(255, 255, 255, 255), 80, 80)
    square:setPosition(ccp(40, 40))
    s:addChild(square)
    watch(s, name)
    s:retain()
    table.insert(kept, s)
    return s
end
director = CCDirector:sharedDirector()
)";

// The frame's pixels, rows from the bottom.
typedef std::vector<unsigned char> Frame;

// Pixels that differ by more than a little in any channel.
int differingPixels(const Frame& a, const Frame& b)
{
    // Walks both buffers four bytes at a time as RGBA. A pixel counts once if any of red, green or
    // blue differs by more than 8; alpha is never compared. For example, red (200,0,0) against
    // blue (0,0,200) counts as one pixel.
    int n = 0;
    // Stops at the shorter buffer, so only whole pixels present in both frames are compared.
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
    {
        for (int c = 0; c < 3; c++)
        {
            if (std::abs((int)a[i + c] - (int)b[i + c]) > 8)
            {
                n++;
                // Leaves the channel loop after the first differing channel, so a pixel is never
                // counted twice.
                break;
            }
        }
    }
    return n;
}

// How many entries of a space-separated event list equal `event`.
int count(const std::string& events, const std::string& event)
{
    // Splits on single spaces and compares whole entries only. With the list "A:exit
    // A:exitTransitionStart", "A:exit" matches once, because the second entry is longer. An empty
    // list gives 0.
    int n = 0;
    size_t start = 0;
    while (start < events.size())
    {
        size_t end = events.find(' ', start);
        if (end == std::string::npos)
        {
            end = events.size();
        }
        if (events.compare(start, end - start, event) == 0)
        {
            n++;
        }
        // Skips the space; after the last entry, start passes the end and the loop stops.
        start = end + 1;
    }
    return n;
}

// A headless 480x320 view, a Lua engine, a manual clock; scene A (red) runs.
class TransitionFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The manual clock is installed before the director runs, so time moves only through
        // frame().
        CCClock::setCurrent(&clock);
        clock.set(100.0);
        // Ending the director and running one loop clears whatever an earlier test left running
        // before this test builds its own view.
        CCDirector::sharedDirector()->end();
        CCDirector::sharedDirector()->mainLoop();

        view = gltest::headlessView(luascene::kWidth, luascene::kHeight);
        GLTEST_REQUIRE_VIEW(view);
        app.reset(new gltest::QuietApp());
        engine = CCLuaEngine::defaultEngine();
        CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
        // lua() returns "" only when the code loads, runs and returns nil, so any Lua error fails
        // here.
        ASSERT_EQ("", lua(kTransitionPrelude));

        // The design size equals the view size, so scene coordinates match the pixels capture()
        // reads.
        view->setDesignResolutionSize(luascene::kWidth, luascene::kHeight, kResolutionShowAll);
        director = CCDirector::sharedDirector();
        director->setOpenGLView(view);

        // runWithScene takes effect inside the director's loop, so frames are stepped before
        // checking that A is the running scene.
        ASSERT_EQ("", lua("A = makeScene('A', 200, 0, 0); director:runWithScene(A)"));
        frame(1.0 / 60);
        frame(1.0 / 60);
        ASSERT_EQ("true", lua("return director:getRunningScene() == A"));
        // Drains A's entry events so every test starts with an empty event list.
        events();
    }

    void TearDown() override
    {
        // SetUp can stop at a failed ASSERT before director is set. In that case there are no
        // scenes or director state to release.
        if (director)
        {
            // Balances the retain in makeScene for each scene the test made.
            lua("for _, s in ipairs(kept) do s:release() end");
            director->end();
            director->mainLoop();
        }
        if (engine)
        {
            CCScriptEngineManager::sharedManager()->removeScriptEngine();
        }
        app.reset();
        CCClock::setCurrent(NULL);
    }

    // Advances the clock before the loop, so this loop's time step is exactly `seconds`.
    void frame(double seconds)
    {
        clock.advance(seconds);
        director->mainLoop();
    }

    Frame capture()
    {
        // Four bytes per pixel over the whole view; readPixels fills it.
        Frame f((size_t)luascene::kWidth * luascene::kHeight * 4);
        EXPECT_TRUE(view->readPixels(0, 0, luascene::kWidth, luascene::kHeight, f.data()));
        return f;
    }

    // Runs a chunk and turns its single result into text. An error becomes "error: " plus the
    // message, and nil or no result becomes "". For example, "return 1 == 1" gives "true".
    std::string lua(const std::string& code)
    {
        int top = lua_gettop(L);
        std::string out;
        // If loading fails, the call is skipped. Either way the error message is on top of the
        // stack.
        if (luaL_loadstring(L, code.c_str()) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK)
        {
            out = std::string("error: ") + lua_tostring(L, -1);
        }
        else if (!lua_isnil(L, -1))
        {
            out = luaL_tolstring(L, -1, NULL);
            lua_pop(L, 1);
        }
        // Restores the stack depth from entry, so repeated calls leave nothing behind on the Lua
        // stack.
        lua_settop(L, top);
        return out;
    }

    // Returns the events recorded so far and empties the list, so each check sees only what
    // happened since the previous call.
    std::string events()
    {
        std::string text = lua("return table.concat(events, ' ')");
        lua("events = {}");
        return text;
    }

    // Used to check that touch dispatch is off while a transition runs and back on after it.
    bool touchesOn() { return director->getTouchDispatcher()->isDispatchEvents(); }

    // Steps past the end of a transition of `duration` seconds and the hand-over after it.
    void runPast(double duration)
    {
        // A single step past the end, for example 1.1 s for runPast(1.0). The four frames of 1/60
        // s that follow give the director loops to hand the scene over.
        frame(duration + 0.1);
        for (int i = 0; i < 4; i++)
        {
            frame(1.0 / 60);
        }
    }

    // Installed as the current clock in SetUp and removed in TearDown. view, engine, L and
    // director are borrowed; only app is owned here.
    CCManualClock clock;
    CCEGLView* view = nullptr;
    std::unique_ptr<gltest::QuietApp> app;
    CCLuaEngine* engine = nullptr;
    lua_State* L = nullptr;
    CCDirector* director = nullptr;
};

struct TransitionCase
{
    // Becomes the suffix of the test name, so it may contain only letters, digits and underscores.
    const char* name;
    // A Lua expression for the transition to scene B over D seconds.
    const char* expression;
    // Whether a frame mid-way shows something else than either scene alone.
    bool animated;
};

// Each expression reads the Lua globals D and B, which the test sets in the same chunk just before
// evaluating it.
const TransitionCase kTransitions[] = {
    {"Scene", "CCTransitionScene:create(D, B)", false},
    {"SceneOriented", "CCTransitionSceneOriented:create(D, B, kCCTransitionOrientationUpOver)", false},
    {"RotoZoom", "CCTransitionRotoZoom:create(D, B)", true},
    {"JumpZoom", "CCTransitionJumpZoom:create(D, B)", true},
    {"MoveInL", "CCTransitionMoveInL:create(D, B)", true},
    {"MoveInR", "CCTransitionMoveInR:create(D, B)", true},
    {"MoveInT", "CCTransitionMoveInT:create(D, B)", true},
    {"MoveInB", "CCTransitionMoveInB:create(D, B)", true},
    {"SlideInL", "CCTransitionSlideInL:create(D, B)", true},
    {"SlideInR", "CCTransitionSlideInR:create(D, B)", true},
    {"SlideInB", "CCTransitionSlideInB:create(D, B)", true},
    {"SlideInT", "CCTransitionSlideInT:create(D, B)", true},
    {"ShrinkGrow", "CCTransitionShrinkGrow:create(D, B)", true},
    {"FlipX", "CCTransitionFlipX:create(D, B)", true},
    {"FlipXLeftOver", "CCTransitionFlipX:create(D, B, kCCTransitionOrientationLeftOver)", true},
    {"FlipY", "CCTransitionFlipY:create(D, B, kCCTransitionOrientationDownOver)", true},
    {"FlipAngular", "CCTransitionFlipAngular:create(D, B)", true},
    {"ZoomFlipX", "CCTransitionZoomFlipX:create(D, B)", true},
    {"ZoomFlipY", "CCTransitionZoomFlipY:create(D, B)", true},
    {"ZoomFlipAngular", "CCTransitionZoomFlipAngular:create(D, B, kCCTransitionOrientationLeftOver)", true},
    {"Fade", "CCTransitionFade:create(D, B)", true},
    {"FadeWithColour", "CCTransitionFade:create(D, B, ccc3(0, 255, 0))", true},
    {"CrossFade", "CCTransitionCrossFade:create(D, B)", true},
    {"TurnOffTiles", "CCTransitionTurnOffTiles:create(D, B)", true},
    {"SplitCols", "CCTransitionSplitCols:create(D, B)", true},
    {"SplitRows", "CCTransitionSplitRows:create(D, B)", true},
    {"FadeTR", "CCTransitionFadeTR:create(D, B)", true},
    {"FadeBL", "CCTransitionFadeBL:create(D, B)", true},
    {"FadeUp", "CCTransitionFadeUp:create(D, B)", true},
    {"FadeDown", "CCTransitionFadeDown:create(D, B)", true},
    {"PageTurn", "CCTransitionPageTurn:create(D, B, false)", true},
    {"PageTurnBackwards", "CCTransitionPageTurn:create(D, B, true)", true},
    {"Progress", "CCTransitionProgress:create(D, B)", false},
    {"ProgressRadialCCW", "CCTransitionProgressRadialCCW:create(D, B)", true},
    {"ProgressRadialCW", "CCTransitionProgressRadialCW:create(D, B)", true},
    {"ProgressHorizontal", "CCTransitionProgressHorizontal:create(D, B)", true},
    {"ProgressVertical", "CCTransitionProgressVertical:create(D, B)", true},
    {"ProgressInOut", "CCTransitionProgressInOut:create(D, B)", true},
    {"ProgressOutIn", "CCTransitionProgressOutIn:create(D, B)", true},
};

// Joins the fixture with one transition case per instantiated test.
class EveryTransitionTest : public TransitionFixture, public ::testing::WithParamInterface<TransitionCase>
{
};

TEST_P(EveryTransitionTest, ReplacesTheSceneWithEachEventOnceAndAnimates)
{
    const TransitionCase& c = GetParam();
    // Captured while A alone is drawn, for comparison with the middle and end frames.
    Frame start = capture();

    // A fresh B is made for each case. The Lua assert raises an error if create returns nil, so
    // lua() returns an "error:" string and the ASSERT stops the test.
    ASSERT_EQ("", lua(std::string("D = 1.0; B = makeScene('B', 0, 0, 200); T = ") + c.expression +
                      "; assert(T, 'no transition'); director:replaceScene(T)"));
    // The replacement happens in the director's loop, so two frames pass before T is checked as
    // the running scene.
    frame(1.0 / 60);
    frame(1.0 / 60);
    EXPECT_EQ("true", lua("return director:getRunningScene() == T"));
    EXPECT_FALSE(touchesOn()) << "touches stay off while a transition runs";

    // Brings the clock to 0.5 s plus one frame after replaceScene, close to the middle of the
    // one-second transition.
    frame(0.5 - 1.0 / 60);
    Frame mid = capture();

    runPast(1.0);
    EXPECT_EQ("true", lua("return director:getRunningScene() == B"));
    EXPECT_TRUE(touchesOn());
    Frame end = capture();

    std::string ev = events();
    // A leaves exactly once, through exitTransitionStart, exit and cleanup, and is never entered
    // again. B enters and finishes its transition once and never exits.
    EXPECT_EQ(1, count(ev, "A:exitTransitionStart")) << ev;
    EXPECT_EQ(1, count(ev, "A:exit")) << ev;
    EXPECT_EQ(1, count(ev, "A:cleanup")) << ev;
    EXPECT_EQ(0, count(ev, "A:enter")) << ev;
    EXPECT_EQ(1, count(ev, "B:enter")) << ev;
    EXPECT_EQ(1, count(ev, "B:enterTransitionFinish")) << ev;
    EXPECT_EQ(0, count(ev, "B:exit") + count(ev, "B:cleanup")) << ev;

    // The end frame is scene B alone, and differs from A's.
    EXPECT_GT(differingPixels(start, end), luascene::kWidth * luascene::kHeight / 2);
    // Cases marked not animated skip the mid-way check, because their middle frame need not differ
    // from both ends.
    if (c.animated)
    {
        // One percent of the view; at 480x320 that is 1536 pixels.
        const int some = luascene::kWidth * luascene::kHeight / 100;
        EXPECT_GT(differingPixels(mid, start), some) << "mid-way looks like the start";
        EXPECT_GT(differingPixels(mid, end), some) << "mid-way looks like the end";
    }
}

// The cases are named by their name field instead of an index.
INSTANTIATE_TEST_SUITE_P(Lua, EveryTransitionTest, ::testing::ValuesIn(kTransitions),
                         [](const ::testing::TestParamInfo<TransitionCase>& info)
                         { return info.param.name; });

// -- Scene stack while a transition runs -----------------------------------------------------

class TransitionStackTest : public TransitionFixture
{
protected:
    // Makes B and a one-second MoveInL transition T, and hands T to the director through `how`
    // (replaceScene or pushScene). The steps of 1/60 + 1/60 + 0.4 s leave T running mid-way.
    void startTransitionTo(const char* how)
    {
        ASSERT_EQ("",
                  lua(std::string("B = makeScene('B', 0, 0, 200); T = CCTransitionMoveInL:create(1.0, B); "
                                  "director:") +
                      how + "(T)"));
        frame(1.0 / 60);
        frame(1.0 / 60);
        frame(0.4);
        ASSERT_EQ("true", lua("return director:getRunningScene() == T"));
    }

    // Reads a Lua global as a scene pointer and pops it, leaving the Lua stack as it was.
    CCScene* global(const char* name)
    {
        lua_getglobal(L, name);
        CCScene* s = (CCScene*)tolua_tousertype(L, -1, 0);
        lua_pop(L, 1);
        return s;
    }
};

// Replacing a running transition with a plain scene must still let A and B each leave exactly
// once. B never gets enterTransitionFinish, and it ends outside the stack and not running.
TEST_F(TransitionStackTest, ReplacedWhileRunningBothScenesLeaveOnce)
{
    startTransitionTo("replaceScene");
    ASSERT_EQ("", lua("C = makeScene('C', 0, 200, 0); director:replaceScene(C)"));
    runPast(1.0);

    EXPECT_EQ("true", lua("return director:getRunningScene() == C"));
    EXPECT_TRUE(touchesOn());
    std::string ev = events();
    for (const char* e : {"A:exitTransitionStart", "A:exit", "A:cleanup", "B:enter", "B:exit", "B:cleanup",
                          "C:enter", "C:enterTransitionFinish"})
    {
        EXPECT_EQ(1, count(ev, e)) << e << " in " << ev;
    }
    EXPECT_EQ(0, count(ev, "B:enterTransitionFinish")) << ev;
    EXPECT_FALSE(director->isSceneInStack(global("B")));
    EXPECT_FALSE(global("B")->isRunning());
}

// A second transition replaces the first one mid-way. Touches stay off during the 0.5 s fade and
// come back once C runs.
TEST_F(TransitionStackTest, ReplacedByAnotherTransitionEndsOnTheLastScene)
{
    startTransitionTo("replaceScene");
    ASSERT_EQ("",
              lua("C = makeScene('C', 0, 200, 0); director:replaceScene(CCTransitionFade:create(0.5, C))"));
    frame(1.0 / 60);
    frame(0.3);
    EXPECT_FALSE(touchesOn());
    runPast(1.0);

    EXPECT_EQ("true", lua("return director:getRunningScene() == C"));
    EXPECT_TRUE(touchesOn());
    std::string ev = events();
    for (const char* e :
         {"A:exit", "A:cleanup", "B:enter", "B:exit", "B:cleanup", "C:enter", "C:enterTransitionFinish"})
    {
        EXPECT_EQ(1, count(ev, e)) << e << " in " << ev;
    }
    EXPECT_FALSE(global("A")->isRunning());
    EXPECT_FALSE(global("B")->isRunning());
}

// Pushing C over a running transition leaves B, not T, in the stack. Popping then returns to B at
// rest.
TEST_F(TransitionStackTest, PushedOverComesBackToTheIncomingScene)
{
    startTransitionTo("replaceScene");
    ASSERT_EQ("", lua("C = makeScene('C', 0, 200, 0); director:pushScene(C)"));
    frame(1.0 / 60);
    EXPECT_EQ("true", lua("return director:getRunningScene() == C"));
    EXPECT_TRUE(touchesOn());
    EXPECT_TRUE(director->isSceneInStack(global("B")));
    EXPECT_FALSE(director->isSceneInStack(global("T")));
    EXPECT_FALSE(global("B")->isRunning());

    // The transition's movement does not come back with the scene.
    ASSERT_EQ("", lua("director:popScene()"));
    runPast(1.0);
    EXPECT_EQ("true", lua("return director:getRunningScene() == B"));
    // MoveInL moves B in from the side; after the pop, B must sit at x = 0 with no action still
    // running.
    EXPECT_EQ(0.0f, global("B")->getPositionX());
    EXPECT_EQ(0u, global("B")->numberOfRunningActions());

    std::string ev = events();
    EXPECT_EQ(1, count(ev, "A:cleanup")) << ev;
    // B enters twice, once through the transition and once on the pop. It exits once for the push
    // and is never cleaned up, while C is cleaned up when popped.
    EXPECT_EQ(2, count(ev, "B:enter")) << ev;
    EXPECT_EQ(1, count(ev, "B:exit")) << ev;
    EXPECT_EQ(0, count(ev, "B:cleanup")) << ev;
    EXPECT_EQ(1, count(ev, "C:cleanup")) << ev;
}

// A transition that was pushed and is popped mid-way returns to A. A stays running, visible and in
// the stack; B is exited and cleaned up once.
TEST_F(TransitionStackTest, PushedTransitionPoppedWhileRunningGoesBackToTheScene)
{
    startTransitionTo("pushScene");
    ASSERT_EQ("", lua("director:popScene()"));
    runPast(1.0);

    EXPECT_EQ("true", lua("return director:getRunningScene() == A"));
    EXPECT_TRUE(touchesOn());
    CCScene* a = global("A");
    EXPECT_TRUE(a->isRunning());
    EXPECT_TRUE(a->isVisible());
    EXPECT_TRUE(director->isSceneInStack(a));
    EXPECT_FALSE(director->isSceneInStack(global("B")));

    std::string ev = events();
    EXPECT_EQ(1, count(ev, "A:exit")) << ev;
    EXPECT_EQ(1, count(ev, "A:enter")) << ev;
    EXPECT_EQ(0, count(ev, "A:cleanup")) << ev;
    EXPECT_EQ(1, count(ev, "B:exit")) << ev;
    EXPECT_EQ(1, count(ev, "B:cleanup")) << ev;
}

// After a completed push, A stays in the stack without cleanup. A plain pop brings A back within
// one frame and cleans up B.
TEST_F(TransitionStackTest, PushedTransitionKeepsTheSceneBelowForPop)
{
    startTransitionTo("pushScene");
    runPast(1.0);
    EXPECT_EQ("true", lua("return director:getRunningScene() == B"));
    EXPECT_TRUE(director->isSceneInStack(global("A")));
    std::string ev = events();
    EXPECT_EQ(0, count(ev, "A:cleanup")) << ev;
    EXPECT_EQ(1, count(ev, "A:exit")) << ev;

    ASSERT_EQ("", lua("director:popScene()"));
    frame(1.0 / 60);
    EXPECT_EQ("true", lua("return director:getRunningScene() == A"));
    ev = events();
    EXPECT_EQ(1, count(ev, "A:enter")) << ev;
    EXPECT_EQ(1, count(ev, "B:cleanup")) << ev;
}

// The test expects create to return nil when the incoming scene is the running scene A, or when it
// is nil.
TEST_F(TransitionStackTest, TheRunningSceneCannotBeTheIncomingOne)
{
    EXPECT_EQ("true", lua("return CCTransitionFade:create(1, A) == nil"));
    EXPECT_EQ("true", lua("return CCTransitionCrossFade:create(1, nil) == nil"));
}

} // namespace

namespace
{

// Each grid, camera and spline action made from Lua and run on a node of the running scene.
const char* kLuaActions[] = {
    "CCWaves3D:create(0.2, CCSizeMake(8, 6), 2, 10)",
    "CCFlipX3D:create(0.2)",
    "CCFlipY3D:create(0.2)",
    "CCLens3D:create(0.2, CCSizeMake(8, 6), ccp(240, 160), 100)",
    "CCRipple3D:create(0.2, CCSizeMake(8, 6), ccp(240, 160), 100, 2, 10)",
    "CCShaky3D:create(0.2, CCSizeMake(8, 6), 4, true)",
    "CCLiquid:create(0.2, CCSizeMake(8, 6), 2, 10)",
    "CCWaves:create(0.2, CCSizeMake(8, 6), 2, 10, true, false)",
    "CCTwirl:create(0.2, CCSizeMake(8, 6), ccp(240, 160), 2, 1)",
    "CCPageTurn3D:create(0.2, CCSizeMake(8, 6))",
    "CCShakyTiles3D:create(0.2, CCSizeMake(8, 6), 4, false)",
    "CCShatteredTiles3D:create(0.2, CCSizeMake(8, 6), 4, false)",
    "CCShuffleTiles:create(0.2, CCSizeMake(8, 6), 5)",
    "CCFadeOutTRTiles:create(0.2, CCSizeMake(8, 6))",
    "CCFadeOutBLTiles:create(0.2, CCSizeMake(8, 6))",
    "CCFadeOutUpTiles:create(0.2, CCSizeMake(8, 6))",
    "CCFadeOutDownTiles:create(0.2, CCSizeMake(8, 6))",
    "CCTurnOffTiles:create(0.2, CCSizeMake(8, 6))",
    "CCTurnOffTiles:create(0.2, CCSizeMake(8, 6), 9)",
    "CCWavesTiles3D:create(0.2, CCSizeMake(8, 6), 2, 10)",
    "CCJumpTiles3D:create(0.2, CCSizeMake(8, 6), 2, 10)",
    "CCSplitRows:create(0.2, 3)",
    "CCSplitCols:create(0.2, 3)",
    "CCAccelDeccelAmplitude:create(CCWaves3D:create(0.2, CCSizeMake(8, 6), 2, 10), 0.2)",
    "CCAccelAmplitude:create(CCRipple3D:create(0.2, CCSizeMake(8, 6), ccp(0, 0), 50, 2, 10), 0.2)",
    "CCDeccelAmplitude:create(CCLiquid:create(0.2, CCSizeMake(8, 6), 2, 10), 0.2)",
};

TEST_F(TransitionFixture, GridActionsFromLuaRunInSequencesWithStopAndReuse)
{
    // Each action runs on a new yellow 200x100 layer added to A, followed by CCStopGrid. The
    // global `last` lets the checks find that layer.
    for (const char* expression : kLuaActions)
    {
        std::string code = std::string("local node = CCLayerColor:create(ccc4(255, 255, 0, 255), 200, 100); "
                                       "A:addChild(node); last = node; local a = ") +
                           expression +
                           "; assert(a, 'no action'); "
                           "node:runAction(CCSequence:createWithTwoActions(a, CCStopGrid:create()))";
        ASSERT_EQ("", lua(code)) << expression;
        frame(1.0 / 60);
        // About 0.12 s into a 0.2 s action, so the grid must exist.
        frame(0.1);
        EXPECT_EQ("true", lua("return last:getGrid() ~= nil")) << expression;
        // About 0.28 s in total, past the 0.2 s action, so the sequence and its CCStopGrid have
        // finished and no actions remain.
        frame(0.15);
        frame(1.0 / 60);
        EXPECT_EQ("0", lua("return last:numberOfRunningActions()")) << expression;
    }

    // A reused grid carries the first action's vertices into the second.
    ASSERT_EQ("", lua("local n = CCNode:create(); A:addChild(n); reused = n; "
                      "local arr = CCArray:create(); "
                      "arr:addObject(CCWaves3D:create(0.1, CCSizeMake(4, 4), 1, 10)); "
                      "arr:addObject(CCReuseGrid:create(1)); "
                      "arr:addObject(CCWaves3D:create(0.1, CCSizeMake(4, 4), 1, 10)); "
                      "n:runAction(CCSequence:create(arr))"));
    // The first waves run until 0.1 s, so the grid saved at about 0.07 s belongs to the first
    // action.
    frame(1.0 / 60);
    frame(0.05);
    ASSERT_EQ("", lua("firstGrid = reused:getGrid()"));
    // About 0.17 s in, the second waves is running. It is expected to use the same grid object
    // instead of a new one.
    frame(0.1);
    EXPECT_EQ("true", lua("return reused:getGrid() == firstGrid"));
}

TEST_F(TransitionFixture, SplinesAndTheOrbitCameraFromLua)
{
    // points is retained so it outlives the autoreleased objects of the frames in between; it is
    // released at the end.
    ASSERT_EQ("", lua("points = CCPointArray:create(3); points:retain(); "
                      "points:addControlPoint(ccp(0, 0)); points:addControlPoint(ccp(50, 0)); "
                      "points:addControlPoint(ccp(50, 80)); "
                      "mover = CCNode:create(); A:addChild(mover); "
                      "mover:runAction(CCCatmullRomTo:create(0.3, points))"));
    EXPECT_EQ("3", lua("return points:count()"));
    // Index 7 is past the three points; the test expects the last point, whose y is 80.
    EXPECT_EQ("80", lua("return points:getControlPointAtIndex(7).y"));
    frame(1.0 / 60);
    frame(1.0 / 60);
    // About 0.43 s in, past the 0.3 s CatmullRom, so mover stands on the last control point.
    frame(0.4);
    EXPECT_EQ("50 80", lua("local x, y = mover:getPosition(); return x .. ' ' .. y"));
    EXPECT_EQ("true", lua("return CCCardinalSplineBy:create(1, points, 0.2):reverse() ~= nil"));
    EXPECT_EQ("true", lua("return CCCatmullRomBy:create(1, points):getPoints():count() == 3"));

    // Radius in eye distances, zenith and azimuth in radians, read from the node's camera.
    ASSERT_EQ("", lua("orbit = CCOrbitCamera:create(1.0, 1, 0, 0, 90, 0, 0); mover:runAction(orbit)"));
    frame(1.0 / 60);
    frame(0.5);
    // Half of the second has run, so the zenith is 45 degrees, 0.785 radians. Radius and azimuth
    // keep their starting values.
    EXPECT_EQ("1.0 0.785 0.0", lua("local r, z, a = orbit:sphericalRadius(0, 0, 0); "
                                   "return string.format('%.1f %.3f %.1f', r, z, a)"));
    // Balances the retain from the start of the test.
    lua("points:release()");
}

} // namespace
