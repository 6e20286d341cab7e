// Touches down the node tree: top-most first, the pre-dispatch hook, swallowing, what the
// dispatcher's own handlers take first, and nodes changing the tree while a touch walks it.
#include "touch_support.h"

#include "base_nodes/NodeVisitor.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"

using namespace cocos2d;
using namespace touchtest;

namespace
{

// The entries of a log that end with `what`, e.g. ":began".
std::string only(const Log& log, const std::string& what)
{
    Log picked;
    for (const std::string& s : log)
    {
        if (s.size() >= what.size() && s.compare(s.size() - what.size(), what.size(), what) == 0)
            picked.push_back(s);
    }
    return joined(picked);
}

class DeclineVisitor : public NodeVisitor
{
public:
    explicit DeclineVisitor(CCNode* declined) : m_declined(declined) {}
    bool visit(CCNode* node) override { return node != m_declined; }

private:
    CCNode* m_declined;
};

class NodeTouchTest : public DirectorFixture
{
protected:
    void SetUp() override
    {
        DirectorFixture::SetUp();
        scene = runScene();
    }

    Probe* add(CCNode* parent, const char* name, int z = 0)
    {
        Probe* p = Probe::make(name, &log);
        parent->addChild(p, z);
        return p;
    }

    void tap(CCTouch* t)
    {
        dispatch(setOf({t}), CCTOUCHBEGAN);
        dispatch(setOf({t}), CCTOUCHENDED);
    }

    CCScene* scene = nullptr;
};

TEST_F(NodeTouchTest, TopMostChildIsOfferedFirst)
{
    Probe* a = add(scene, "a")->withHandler(false, false);
    add(scene, "b", 1)->withHandler(false, false);
    add(scene, "c")->withHandler(false, false);
    Probe* back = add(scene, "back", -1)->withHandler(false, false);
    add(back, "backChild")->withHandler(false, false);

    dispatch(setOf({makeTouch(1)}), CCTOUCHBEGAN);
    // z-order first, then the later arrival; a node's children before the node itself.
    EXPECT_EQ("b:began c:began a:began backChild:began back:began", only(log, ":began"));

    // Reordering puts a node on top of its new equals.
    log.clear();
    scene->reorderChild(a, 1);
    dispatch(setOf({makeTouch(2)}), CCTOUCHBEGAN);
    EXPECT_EQ("a:began b:began c:began backChild:began back:began", only(log, ":began"));
}

TEST_F(NodeTouchTest, SwallowingSiblingHidesTheTouchFromTheOnesBeneath)
{
    Probe* bottom = add(scene, "bottom")->withHandler(true, true);
    Probe* top = add(scene, "top")->withHandler(true, true);
    tap(makeTouch(1));
    EXPECT_EQ("top:pre0 top:began top:pre2 top:ended", joined(log));

    // Without swallowing both get it, the top one first, and each keeps its claim.
    log.clear();
    bottom->withHandler(false, true);
    top->withHandler(false, true);
    CCTouch* t = makeTouch(2);
    dispatch(setOf({t}), CCTOUCHBEGAN);
    dispatch(setOf({t}), CCTOUCHMOVED);
    dispatch(setOf({t}), CCTOUCHENDED);
    EXPECT_EQ("top:began bottom:began", only(log, ":began"));
    EXPECT_EQ("top:moved bottom:moved", only(log, ":moved"));
    EXPECT_EQ("top:ended bottom:ended", only(log, ":ended"));
}

TEST_F(NodeTouchTest, LaterPhasesReachOnlyTheClaimersAndTheEndDropsTheClaim)
{
    Probe* claimer = add(scene, "claimer")->withHandler(false, true);
    Probe* idle = add(scene, "idle", 1)->withHandler(false, false);
    CCTouch* t = makeTouch(1);
    dispatch(setOf({t}), CCTOUCHBEGAN);
    dispatch(setOf({t}), CCTOUCHMOVED);
    dispatch(setOf({t}), CCTOUCHCANCELLED);
    dispatch(setOf({t}), CCTOUCHMOVED);
    EXPECT_EQ("idle:began claimer:began", only(log, ":began"));
    EXPECT_EQ("claimer:moved", only(log, ":moved"));
    EXPECT_EQ("claimer:cancelled", only(log, ":cancelled"));
    EXPECT_EQ(0, claimer->getNodeTouchHandler()->getClaimedTouches()->count());
    EXPECT_EQ(0, idle->getNodeTouchHandler()->getClaimedTouches()->count());
}

TEST_F(NodeTouchTest, PreDispatchDecidesWhetherChildrenComeFirst)
{
    Probe* parent = add(scene, "parent")->withHandler(true, true);
    add(parent, "child")->withHandler(true, true);

    // Children first: the child claims and swallows; the parent's own handler is not called.
    tap(makeTouch(1));
    EXPECT_EQ("parent:pre0 child:pre0 child:began parent:pre2 child:pre2 child:ended", joined(log));

    // Refused: the parent's handler takes the touch and the children never see it, even when the
    // parent does not claim it.
    log.clear();
    parent->childrenFirst = false;
    tap(makeTouch(2));
    EXPECT_EQ("parent:pre0 parent:began parent:pre2 parent:ended", joined(log));
    log.clear();
    parent->claims = false;
    tap(makeTouch(3));
    EXPECT_EQ("parent:pre0 parent:began parent:pre2", joined(log));
}

TEST_F(NodeTouchTest, InvisibleAndDeclinedNodesTakeNothingAndPassNothingOn)
{
    Probe* hidden = add(scene, "hidden", 1)->withHandler(true, true);
    add(hidden, "hiddenChild")->withHandler(true, true);
    Probe* declined = add(scene, "declined")->withHandler(true, true);
    add(declined, "declinedChild")->withHandler(true, true);
    hidden->setVisible(false);

    DeclineVisitor visitor(declined);
    EXPECT_FALSE(scene->dispatchTouch(&visitor, makeTouch(1), nullptr, CCTOUCHBEGAN, nullptr));
    EXPECT_EQ("", joined(log));

    // The same tree without a visitor: only the invisible branch stays silent.
    EXPECT_TRUE(scene->dispatchTouch(nullptr, makeTouch(2), nullptr, CCTOUCHBEGAN, nullptr));
    EXPECT_EQ("declined:pre0 declinedChild:pre0 declinedChild:began", joined(log));
}

TEST_F(NodeTouchTest, ExcludedDelegateIsPassedOverButItsChildrenAreNot)
{
    Probe* parent = add(scene, "parent")->withHandler(false, true);
    Probe* child = add(parent, "child")->withHandler(false, true);
    CCTouch* t = makeTouch(1);
    dispatch(setOf({t}), CCTOUCHBEGAN);
    log.clear();
    dispatch(setOf({t}), CCTOUCHCANCELLED, parent);
    EXPECT_EQ("parent:pre3 child:pre3 child:cancelled", joined(log));
    EXPECT_EQ(1, parent->getNodeTouchHandler()->getClaimedTouches()->count());
    EXPECT_EQ(0, child->getNodeTouchHandler()->getClaimedTouches()->count());
}

TEST_F(NodeTouchTest, ChildRemovedByAnEarlierSiblingIsSkipped)
{
    bool lowerDestroyed = false;
    Probe* lower = add(scene, "lower")->withHandler(false, true);
    lower->destroyed = &lowerDestroyed;
    Probe* upper = add(scene, "upper")->withHandler(false, true);
    // The upper node takes the lower one (and then itself) out of the tree from its handler.
    upper->onPhase = [&](CCTouch*, int)
    {
        lower->removeFromParent();
        upper->removeFromParent();
    };
    director->mainLoop(); // the pool lets go: the tree holds the only references
    dispatch(setOf({makeTouch(1)}), CCTOUCHBEGAN);
    EXPECT_EQ("upper:pre0 upper:began", joined(log));
    EXPECT_TRUE(lowerDestroyed);
    EXPECT_EQ(0u, scene->getChildrenCount());
}

TEST_F(NodeTouchTest, DispatcherHandlersComeBeforeTheTree)
{
    Probe* node = add(scene, "node")->withHandler(true, true);
    Probe* targeted = Probe::make("targeted", &log);
    Probe* multi = Probe::make("multi", &log);
    dispatcher->addTargetedDelegate(targeted, 0, true);
    dispatcher->addStandardDelegate(multi, 0);

    // Claimed and swallowed by the dispatcher's handler: the tree and the standard list see nothing.
    dispatch(setOf({makeTouch(1)}), CCTOUCHBEGAN);
    EXPECT_EQ("targeted:began", joined(log));

    // Not swallowed there: the tree gets it, and a touch the tree claimed still reaches the
    // standard handlers.
    log.clear();
    targeted->claims = false;
    dispatch(setOf({makeTouch(2)}), CCTOUCHBEGAN);
    EXPECT_EQ("targeted:began node:pre0 node:began multi:touches0:1", joined(log));
    (void)node;
}

// A node that, like a scroll view whose drag starts, cancels the touch for everybody else from
// its pre-dispatch hook while the move is being delivered.
TEST_F(NodeTouchTest, NestedCancelFromTheTreeIsSafeWhenTheCancelledNodeLeaves)
{
    Probe* scroller = add(scene, "scroller")->withHandler(false, true);
    Probe* button = add(scroller, "button")->withHandler(true, true);
    bool buttonDestroyed = false;
    button->destroyed = &buttonDestroyed;
    Probe* watcher = Probe::make("watcher", &log);
    dispatcher->addTargetedDelegate(watcher, 0, false);

    scroller->onPre = [&](CCTouch* touch, int phase)
    {
        if (phase == CCTOUCHMOVED)
        {
            dispatcher->touches(setOf({touch}), nullptr, CCTOUCHCANCELLED, scroller);
            EXPECT_TRUE(dispatcher->isDispatching());
        }
    };
    // The cancelled button leaves the tree and gives up its registration.
    button->onPhase = [&](CCTouch*, int phase)
    {
        if (phase == CCTOUCHCANCELLED)
        {
            button->removeFromParent();
            dispatcher->removeDelegate(watcher);
        }
    };
    director->mainLoop();

    CCTouch* t = new CCTouch();
    t->setTouchInfo(1, 0, 0);
    dispatch(setOf({t}), CCTOUCHBEGAN);
    dispatch(setOf({t}), CCTOUCHMOVED);
    EXPECT_EQ("watcher:began scroller:pre0 button:pre0 button:began "
              "watcher:moved scroller:pre1 watcher:cancelled scroller:pre3 button:pre3 button:cancelled",
              joined(log));
    EXPECT_TRUE(buttonDestroyed);
    EXPECT_EQ(nullptr, dispatcher->findHandler(watcher));

    log.clear();
    dispatch(setOf({t}), CCTOUCHENDED);
    EXPECT_EQ("scroller:pre2", joined(log));
    t->release();
}

// A layer made without a script engine, taking single touches through its own node handler.
class TapLayer : public CCLayer
{
public:
    static TapLayer* make(Log* log, bool* destroyed)
    {
        TapLayer* l = new TapLayer();
        l->init();
        l->m_log = log;
        l->m_destroyed = destroyed;
        l->autorelease();
        return l;
    }
    ~TapLayer() override { *m_destroyed = true; }
    bool ccTouchBegan(CCTouch*, CCEvent*) override
    {
        m_log->push_back("layer:began");
        return true;
    }
    void ccTouchesBegan(CCSet* touches, CCEvent*) override
    {
        m_log->push_back("layer:touches" + std::to_string(touches->count()));
    }

private:
    Log* m_log = nullptr;
    bool* m_destroyed = nullptr;
};

TEST_F(NodeTouchTest, LayerTakesSingleTouchesInTheTreeAndLetsGoOnExit)
{
    bool destroyed = false;
    TapLayer* layer = TapLayer::make(&log, &destroyed);
    scene->addChild(layer);
    layer->setTouchMode(kCCTouchesOneByOne);
    layer->setTouchPriority(-3);
    layer->setTouchEnabled(true);
    ASSERT_NE(nullptr, layer->getNodeTouchHandler());
    EXPECT_EQ(layer, dynamic_cast<CCLayer*>(layer->getNodeTouchHandler()->getDelegate()));
    EXPECT_EQ(-3, layer->getNodeTouchHandler()->getPriority());
    EXPECT_TRUE(layer->getNodeTouchHandler()->isSwallowsTouches());
    EXPECT_EQ(nullptr, dispatcher->findHandler(layer));
    dispatch(setOf({makeTouch(1)}), CCTOUCHBEGAN);
    EXPECT_EQ("layer:began", joined(log));

    // All at once: the dispatcher's standard list, priority 0, and no node handler.
    log.clear();
    layer->setTouchMode(kCCTouchesAllAtOnce);
    EXPECT_EQ(nullptr, layer->getNodeTouchHandler());
    ASSERT_NE(nullptr, dispatcher->findHandler(layer));
    EXPECT_EQ(0, dispatcher->findHandler(layer)->getPriority());
    EXPECT_EQ(nullptr, dynamic_cast<CCTargetedTouchHandler*>(dispatcher->findHandler(layer)));
    dispatch(setOf({makeTouch(2), makeTouch(3)}), CCTOUCHBEGAN);
    EXPECT_EQ("layer:touches2", joined(log));

    // Leaving the stage drops every registration, and with them the last references.
    layer->setTouchMode(kCCTouchesOneByOne);
    director->mainLoop();
    layer->removeFromParent();
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(dispatcher->isDispatching());
}

TEST_F(NodeTouchTest, LayerRegistersOnlyWhileOnStage)
{
    bool destroyed = false;
    TapLayer* layer = TapLayer::make(&log, &destroyed);
    layer->retain();
    layer->setTouchMode(kCCTouchesOneByOne);
    layer->setTouchEnabled(true);
    EXPECT_EQ(nullptr, layer->getNodeTouchHandler());
    scene->addChild(layer);
    EXPECT_NE(nullptr, layer->getNodeTouchHandler());
    layer->setTouchEnabled(false);
    EXPECT_EQ(nullptr, layer->getNodeTouchHandler());
    layer->setTouchEnabled(true);
    layer->removeFromParent();
    EXPECT_EQ(nullptr, layer->getNodeTouchHandler());
    EXPECT_TRUE(layer->isTouchEnabled());
    layer->release();
}

} // namespace
