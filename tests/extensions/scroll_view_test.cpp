// The scroll view in a running scene with a real Lua engine: drags through the platform view that
// cancel the content's touch, deceleration with the tuning values, the move threshold, tracked
// touches and pinches, cancelled touches, culling of content outside the view, and the Lua
// accessors.
#include "scroll_support.h"

#include "CCScrollView.h"
#include "actions/CCActionTiledGrid.h"
#include "effects/CCGrid.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "support/CCPointExtension.h"
#include "touch_dispatcher/CCTouch.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace cocos2d;
using namespace cocos2d::extension;

namespace
{

// Exposes what the scroll view keeps to itself.
class OpenScrollView : public CCScrollView
{
public:
    static OpenScrollView* create(float w, float h)
    {
        OpenScrollView* p = new OpenScrollView();
        p->initWithViewSize(CCSizeMake(w, h));
        p->autorelease();
        return p;
    }
    CCPoint maxInset() const { return m_fMaxInset; }
    CCPoint minInset() const { return m_fMinInset; }
    unsigned int trackedTouches() const { return m_pTouches->count(); }
};

class ScrollViewTest : public exttest::LuaSceneTest
{
protected:
    // A vertical 200 x 200 view at (100, 60) over 200 x 600 of content, scrolled to y = -200, with
    // a swallowing button layer at (0, 250) in the content (the world's y 110..210) whose Lua
    // handler logs "B,<event>" and claims. The view shows the content's y 200..400.
    OpenScrollView* makeScrollView()
    {
        OpenScrollView* sv = OpenScrollView::create(200, 200);
        sv->setPosition(ccp(100, 60));
        sv->setDirection(kCCScrollViewDirectionVertical);
        sv->setContentSize(CCSizeMake(200, 600));
        sv->setContentOffset(ccp(0, -200));
        scene->addChild(sv);
        setGlobal(sv, "CCScrollView", "sv");
        EXPECT_EQ("", lua("button = CCLayer:create()"
                          " button:setContentSize(CCSizeMake(200, 100))"
                          " button:setPosition(0, 250)"
                          " button:registerScriptTouchHandler(function(e) log('B', e) return true end,"
                          "   false, 0, true)"
                          " button:setTouchEnabled(true)"
                          " sv:addChild(button)"));
        return sv;
    }

    float offsetY(CCScrollView* sv) { return sv->getContentOffset().y; }
};

TEST_F(ScrollViewTest, TuningValuesHaveTheirDefaultsAndScriptsSetThem)
{
    OpenScrollView* sv = makeScrollView();
    EXPECT_FLOAT_EQ(0.95f, sv->getScroolDeaccelRate());
    EXPECT_FLOAT_EQ(1.0f, sv->getScroolDeaccelDist());
    EXPECT_FLOAT_EQ(0.15f, sv->getBouncdDuration());
    EXPECT_FLOAT_EQ(0.2f, sv->getInsetRatio());
    EXPECT_FLOAT_EQ(0.04375f, sv->getMoveInch());

    // Insets reach a fifth of the view beyond the container offsets.
    EXPECT_FLOAT_EQ(40, sv->maxInset().y);
    EXPECT_FLOAT_EQ(-440, sv->minInset().y);

    EXPECT_EQ("0.5 2 0.25 0 0.125",
              lua("sv:setScroolDeaccelRate(0.5) sv:setScroolDeaccelDist(2) sv:setBouncdDuration(0.25)"
                  " sv:setInsetRatio(0) sv:setMoveInch(0.125) sv:updateInset()"
                  " return table.concat({sv:getScroolDeaccelRate(), sv:getScroolDeaccelDist(),"
                  "   sv:getBouncdDuration(), sv:getInsetRatio(), sv:getMoveInch()}, ' ')"));
    // With no ratio the insets are the container offset limits.
    EXPECT_TRUE(sv->maxInset().equals(sv->maxContainerOffset()));
    EXPECT_TRUE(sv->minInset().equals(sv->minContainerOffset()));

    EXPECT_NE(
        std::string::npos,
        lua("return select(2, pcall(sv.setMoveInch, sv, 'far'))").find("error in function 'setMoveInch'"));
    EXPECT_NE(std::string::npos,
              lua("return select(2, pcall(sv.endScrolling, 7))").find("error in function 'endScrolling'"));
}

TEST_F(ScrollViewTest, DragCancelsTheContentsTouchAndDeceleratesWithTheTuning)
{
    OpenScrollView* sv = makeScrollView();
    sv->setScroolDeaccelRate(0.5f);
    sv->setScroolDeaccelDist(2);

    // The finger lands on the button (the engine's (150, 150)).
    mouse(SDL_MOUSEBUTTONDOWN, 150, 170);
    EXPECT_EQ("B,prebegin B,began", events());
    EXPECT_TRUE(sv->isDragging());

    // 4 points is under the threshold (7 points at 160 dpi): no scroll, the button keeps the touch.
    mouse(SDL_MOUSEMOTION, 150, 166);
    EXPECT_EQ("B,premove B,moved", events());
    EXPECT_FLOAT_EQ(-200, offsetY(sv));
    EXPECT_FALSE(sv->isTouchMoved());

    // 10 points from where the touch began: the drag starts, the button hears a cancel, and the
    // content moves by twice the travel since the touch began (20 points).
    mouse(SDL_MOUSEMOTION, 150, 160);
    EXPECT_EQ("B,precancel B,cancelled B,premove", events());
    EXPECT_FLOAT_EQ(-180, offsetY(sv));
    EXPECT_TRUE(sv->isTouchMoved());

    // Later moves follow the finger's travel since the previous move. Each one cancels the touch
    // for the others again; the button, without a claim, only sees the pre-touch events.
    mouse(SDL_MOUSEMOTION, 150, 150);
    EXPECT_FLOAT_EQ(-170, offsetY(sv));
    mouse(SDL_MOUSEBUTTONUP, 150, 150);
    EXPECT_EQ("B,precancel B,premove B,preend", events());
    EXPECT_FALSE(sv->isDragging());

    // The fling, from the frame after the one that scheduled it: each frame moves by the scroll
    // distance, which halves, until it is within 2.
    std::vector<float> ys;
    for (int i = 0; i < 6; ++i)
    {
        step();
        ys.push_back(offsetY(sv));
    }
    EXPECT_EQ((std::vector<float>{-170, -160, -155, -152.5f, -152.5f, -152.5f}), ys);
}

TEST_F(ScrollViewTest, MoveThresholdDecidesBetweenScrollAndTap)
{
    struct Case
    {
        float moveInch;
        int travel;
        bool scrolls;
        const char* button;
    };
    const Case cases[] = {
        // No threshold: the first point of travel scrolls (twice over, as every first step), and
        // the button's touch is cancelled.
        {0, 1, true, "B,prebegin B,began B,precancel B,cancelled B,premove B,preend"},
        // Far beyond the travel: the content never scrolls and the button gets its tap.
        {10, 40, false, "B,prebegin B,began B,premove B,moved B,preend B,ended"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.moveInch);
        scene->removeAllChildren();
        OpenScrollView* sv = makeScrollView();
        sv->setMoveInch(c.moveInch);
        mouse(SDL_MOUSEBUTTONDOWN, 150, 170);
        mouse(SDL_MOUSEMOTION, 150, 170 - c.travel);
        mouse(SDL_MOUSEBUTTONUP, 150, 170 - c.travel);
        EXPECT_EQ(c.button, events());
        EXPECT_FLOAT_EQ(c.scrolls ? -200.0f + 2 * c.travel : -200.0f, offsetY(sv));
    }
}

TEST_F(ScrollViewTest, DraggingOutOfTheViewKeepsScrollingAndTouchesOutsideAreNotTracked)
{
    OpenScrollView* sv = makeScrollView();
    mouse(SDL_MOUSEBUTTONDOWN, 150, 170);
    mouse(SDL_MOUSEMOTION, 150, 160); // the first step: twice the 10 points
    EXPECT_FLOAT_EQ(-180, offsetY(sv));
    mouse(SDL_MOUSEMOTION, 150, 40); // the engine's y 280, above the view's top at 260
    EXPECT_FLOAT_EQ(-60, offsetY(sv));
    mouse(SDL_MOUSEBUTTONUP, 150, 40);
    events();

    // A touch that begins outside the view, even on content that reaches there, is neither
    // tracked nor offered to the content; its end only passes the content's pre-touch hook.
    sv->unschedule(schedule_selector(CCScrollView::deaccelerateScrolling));
    sv->setContentOffset(ccp(0, -200));
    EXPECT_EQ("", lua("button:setContentSize(CCSizeMake(400, 100))"));
    click(350, 170);
    EXPECT_EQ("B,preend", events());
    EXPECT_EQ(0u, sv->trackedTouches());
}

TEST_F(ScrollViewTest, AtMostTwoTouchesAreTrackedAndPinchesStartingOnOneSpotZoom)
{
    OpenScrollView* sv = makeScrollView();
    sv->setMinScale(0.5f);
    sv->setMaxScale(4);

    int ids[3] = {1, 2, 3};
    float xs[3] = {150, 150, 160};
    float ys[3] = {170, 170, 175};
    for (int i = 0; i < 3; ++i)
    {
        view->handleTouchesBegin(1, &ids[i], &xs[i], &ys[i]);
    }
    // The third finger is neither tracked nor shown to the content.
    EXPECT_EQ(2u, sv->trackedTouches());
    EXPECT_EQ("B,prebegin B,began B,prebegin B,began", events());

    // Both fingers began on one spot: the first spread only sets the pinch's measure, the next one
    // zooms by the ratio.
    float x2 = 170;
    view->handleTouchesMove(1, &ids[1], &x2, &ys[1]);
    EXPECT_FLOAT_EQ(1, sv->getZoomScale());
    x2 = 190;
    view->handleTouchesMove(1, &ids[1], &x2, &ys[1]);
    EXPECT_FLOAT_EQ(2, sv->getZoomScale());
    EXPECT_TRUE(std::isfinite(offsetY(sv)));
    view->handleTouchesEnd(3, ids, xs, ys);
    EXPECT_EQ(0u, sv->trackedTouches());
}

TEST_F(ScrollViewTest, AnEnclosingScrollViewsDragStopsTheInnerOne)
{
    // A horizontal scroll view inside the vertical one's content, over the button.
    OpenScrollView* outer = makeScrollView();
    OpenScrollView* inner = OpenScrollView::create(200, 100);
    inner->setDirection(kCCScrollViewDirectionHorizontal);
    inner->setContentSize(CCSizeMake(600, 100));
    inner->setPosition(ccp(0, 250));
    outer->addChild(inner);
    events();

    mouse(SDL_MOUSEBUTTONDOWN, 150, 170);
    EXPECT_TRUE(inner->isDragging());
    EXPECT_TRUE(outer->isDragging());

    // A vertical drag: the outer view takes it (its pre-dispatch runs first) and cancels the touch
    // for everyone else; the inner one lets go of it and stays where it was.
    mouse(SDL_MOUSEMOTION, 150, 150);
    EXPECT_TRUE(outer->isTouchMoved());
    EXPECT_FALSE(inner->isDragging());
    EXPECT_EQ(0u, inner->trackedTouches());
    mouse(SDL_MOUSEMOTION, 130, 140);
    EXPECT_FLOAT_EQ(0, inner->getContentOffset().x);
    EXPECT_FLOAT_EQ(-150, offsetY(outer)); // 2 x 20, then 10
    mouse(SDL_MOUSEBUTTONUP, 130, 140);

    // The inner view (now at the world's y 160..260) takes the next touch on its own again.
    mouse(SDL_MOUSEBUTTONDOWN, 150, 120);
    EXPECT_EQ(1u, inner->trackedTouches());
    mouse(SDL_MOUSEBUTTONUP, 150, 120);
}

TEST_F(ScrollViewTest, HandlersTakenAwayDuringTheCancelStayUsableUntilTheDispatchEnds)
{
    OpenScrollView* sv = makeScrollView();
    // A multi-touch layer in the dispatcher's standard list that leaves it when its touch is
    // cancelled, and a button that takes itself out of the tree on its cancel.
    EXPECT_EQ("", lua("multi = CCLayer:create()"
                      " multi:registerScriptTouchHandler(function(e)"
                      "   log('M', e)"
                      "   if e == 'cancelled' then multi:setTouchEnabled(false) end"
                      " end, true)"
                      " multi:setTouchEnabled(true)"
                      " scene:addChild(multi)"
                      " button:registerScriptTouchHandler(function(e)"
                      "   log('B', e)"
                      "   if e == 'cancelled' then button:removeFromParentAndCleanup(true) button = nil end"
                      "   return true"
                      " end, false, 0, true)"));
    CCLayer* multi = static_cast<CCLayer*>(scene->getChildren()->lastObject());
    ASSERT_NE(nullptr, dispatcher->findHandler(multi));

    mouse(SDL_MOUSEBUTTONDOWN, 150, 170);
    // The scroll view's cancel runs inside the dispatch of this move: the multi-touch layer still
    // gets the move of the outer dispatch, and leaves the list only once that dispatch is over.
    mouse(SDL_MOUSEMOTION, 150, 150);
    EXPECT_EQ("B,prebegin B,began M,began B,precancel B,cancelled M,cancelled M,moved", events());
    EXPECT_EQ(nullptr, dispatcher->findHandler(multi));
    EXPECT_FALSE(dispatcher->isDispatching());
    lua("collectgarbage()");

    mouse(SDL_MOUSEMOTION, 150, 140);
    mouse(SDL_MOUSEBUTTONUP, 150, 140);
    EXPECT_EQ("", events());
    EXPECT_FLOAT_EQ(-150, offsetY(sv));
}

TEST_F(ScrollViewTest, EndScrollingSettlesTheContentInsideItsBounds)
{
    OpenScrollView* sv = makeScrollView();
    sv->setContentOffset(ccp(0, 30)); // past the top bound (0) into the bounce inset
    EXPECT_EQ("", lua("sv:endScrolling()"));
    step();
    float first = offsetY(sv);
    EXPECT_LE(first, 30);
    EXPECT_GT(first, 0);
    for (int i = 0; i < 20; ++i)
    {
        step();
    }
    EXPECT_FLOAT_EQ(0, offsetY(sv));
}

TEST_F(ScrollViewTest, DrawingIsClippedToTheViewAndTheScissorRestored)
{
    // Red content far larger than the view at (100, 60) .. (300, 260).
    CCScrollView* sv = CCScrollView::create(CCSizeMake(200, 200));
    sv->setPosition(ccp(100, 60));
    CCLayerColor* red = CCLayerColor::create(ccc4(255, 0, 0, 255), 400, 400);
    red->setPosition(ccp(-100, -100));
    sv->addChild(red);
    sv->setContentOffset(ccp(-50, -50));
    scene->addChild(sv);

    director->drawScene();
    auto pixel = [](int x, int y)
    {
        unsigned char p[4] = {0, 0, 0, 0};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return std::vector<int>{p[0], p[1], p[2]};
    };
    const std::vector<int> kRed = {255, 0, 0};
    const std::vector<int> kBlack = {0, 0, 0};
    EXPECT_EQ(kRed, pixel(101, 61));
    EXPECT_EQ(kRed, pixel(298, 258));
    EXPECT_EQ(kBlack, pixel(98, 150));
    EXPECT_EQ(kBlack, pixel(200, 262));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));

    // Inside a clipped parent, only the overlap of both rectangles shows, and the parent's
    // rectangle is back afterwards.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    view->setScissorInPoints(0, 0, 150, 320);
    glEnable(GL_SCISSOR_TEST);
    scene->visit();
    EXPECT_EQ(kRed, pixel(148, 150));
    EXPECT_EQ(kBlack, pixel(152, 150));
    EXPECT_FLOAT_EQ(150, view->getScissorRect().size.width);
    glDisable(GL_SCISSOR_TEST);
}

TEST_F(ScrollViewTest, AGridActionOnTheScrollViewShows)
{
    // A view over the whole window, filled red; tiles fading out from the bottom-left corner.
    CCScrollView* sv = CCScrollView::create(CCSizeMake(480, 320));
    sv->addChild(CCLayerColor::create(ccc4(255, 0, 0, 255), 480, 320));
    scene->addChild(sv);
    auto red = [](int x, int y)
    {
        unsigned char p[4] = {0, 0, 0, 0};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return p[0] > 200 && p[1] < 50 && p[2] < 50;
    };
    director->drawScene();
    EXPECT_TRUE(red(5, 5));
    EXPECT_TRUE(red(475, 315));

    sv->runAction(CCFadeOutTRTiles::create(1.0f, CCSizeMake(12, 8)));
    step();
    step(0.5f);
    ASSERT_TRUE(sv->getGrid() && sv->getGrid()->isActive());
    director->drawScene();
    // Half way the corner's tile is gone while the far corner's still shows, clipped as before.
    EXPECT_FALSE(red(5, 5));
    EXPECT_TRUE(red(475, 315));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

// A node that records its draws and the began touches its own handler is offered.
class CullProbe : public CCNode, public CCTouchDelegate
{
public:
    static CullProbe* make(const std::string& name, std::vector<std::string>* log, float x, float y)
    {
        CullProbe* p = new CullProbe(name, log);
        p->init();
        p->autorelease();
        p->setContentSize(CCSizeMake(20, 20));
        p->setPosition(ccp(x, y));
        p->registerNodeTouchHandler(p, 0, false);
        return p;
    }
    // A node that is its own touch delegate and its handler hold each other: the probe lets go of
    // its handler when it leaves the scene.
    void onExit() override
    {
        unregisterNodeTouchHandler();
        CCNode::onExit();
    }
    void draw(NodeVisitor*) override { m_log->push_back(m_name + ":draw"); }
    bool ccTouchBegan(CCTouch*, CCEvent*) override
    {
        m_log->push_back(m_name + ":began");
        return false;
    }
    ~CullProbe() override {}

private:
    CullProbe(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
    std::string m_name;
    std::vector<std::string>* m_log;
};

TEST_F(ScrollViewTest, ContentOutsideTheViewIsNeitherDrawnNorTouched)
{
    // A plain view at (100, 60): the container's children at y 10 (inside), 200 (touching the top
    // edge at the world's 260) and 300 (outside); the inside one has a child far outside.
    CCScrollView* sv = CCScrollView::create(CCSizeMake(200, 200));
    sv->setPosition(ccp(100, 60));
    sv->setContentSize(CCSizeMake(200, 600));
    scene->addChild(sv);
    std::vector<std::string> log;
    CullProbe* inside = CullProbe::make("in", &log, 10, 10);
    sv->addChild(inside);
    inside->addChild(CullProbe::make("grandchild", &log, 0, 500));
    sv->addChild(CullProbe::make("edge", &log, 10, 200));
    sv->addChild(CullProbe::make("out", &log, 10, 300));
    scene->visit();
    std::sort(log.begin(), log.end());
    EXPECT_EQ((std::vector<std::string>{"edge:draw", "grandchild:draw", "in:draw"}), log);

    // Scrolled up by 200: the inside one (and with it its child) has left the view, the outer one
    // has come in, the edge one is at the bottom.
    log.clear();
    sv->setContentOffset(ccp(0, -200));
    scene->visit();
    std::sort(log.begin(), log.end());
    EXPECT_EQ((std::vector<std::string>{"edge:draw", "out:draw"}), log);

    // Touches go only to what the view shows, top-most first (the probes claim nothing and do not
    // look where the touch is).
    log.clear();
    CCTouch* touch = new CCTouch();
    touch->setTouchInfo(1, 150, 150);
    sv->dispatchTouchToChildren(NULL, touch, NULL, CCTOUCHBEGAN, NULL);
    EXPECT_EQ((std::vector<std::string>{"out:began", "edge:began"}), log);
    touch->release();
}

} // namespace
