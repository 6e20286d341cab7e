// The touch dispatcher on its own: handler order, claiming and swallowing, the excluded delegate,
// and changes to its lists made while it dispatches, nested dispatch included.
#include "touch_support.h"

using namespace cocos2d;
using namespace touchtest;

namespace
{

class TouchDispatcherTest : public DirectorFixture
{
protected:
    Probe* probe(const char* name, bool claims = true)
    {
        Probe* p = Probe::make(name, &log);
        p->claims = claims;
        return p;
    }

    CCTargetedTouchHandler* targeted(CCTouchDelegate* d)
    {
        return dynamic_cast<CCTargetedTouchHandler*>(dispatcher->findHandler(d));
    }

    // Empties the autorelease pool: from then on the dispatcher's handlers hold the only references.
    void drain() { director->mainLoop(); }
};

TEST_F(TouchDispatcherTest, TargetedHandlersRunByPriorityLastAddedFirstAmongEquals)
{
    dispatcher->addTargetedDelegate(probe("b", false), 5, false);
    dispatcher->addTargetedDelegate(probe("a", false), -5, false);
    dispatcher->addTargetedDelegate(probe("c", false), 5, false);
    Probe* d = probe("d", false);
    dispatcher->addTargetedDelegate(d, 10, false);

    dispatch(setOf({makeTouch(1)}), CCTOUCHBEGAN);
    EXPECT_EQ("a:began c:began b:began d:began", joined(log));

    log.clear();
    dispatcher->setPriority(-10, d);
    EXPECT_EQ(-10, dispatcher->findHandler(d)->getPriority());
    dispatch(setOf({makeTouch(2)}), CCTOUCHBEGAN);
    EXPECT_EQ("d:began a:began c:began b:began", joined(log));
}

TEST_F(TouchDispatcherTest, ClaimedTouchesFollowTheirHandlerAndSwallowingStopsTheRest)
{
    Probe* first = probe("first", false);
    Probe* swallower = probe("swallower");
    Probe* last = probe("last");
    dispatcher->addTargetedDelegate(first, 0, false);
    dispatcher->addTargetedDelegate(swallower, 1, true);
    dispatcher->addTargetedDelegate(last, 2, false);
    dispatcher->addStandardDelegate(probe("multi"), 0);

    CCTouch* t1 = makeTouch(1);
    dispatch(setOf({t1}), CCTOUCHBEGAN);
    // Swallowed: neither the later targeted handler nor the standard one sees it.
    EXPECT_EQ("first:began swallower:began", joined(log));
    EXPECT_TRUE(targeted(swallower)->getClaimedTouches()->containsObject(t1));

    log.clear();
    dispatch(setOf({t1}), CCTOUCHMOVED);
    dispatch(setOf({t1}), CCTOUCHENDED);
    // Only the claiming handler gets the later phases; the end drops the claim.
    EXPECT_EQ("swallower:moved swallower:ended", joined(log));
    EXPECT_EQ(0, targeted(swallower)->getClaimedTouches()->count());

    // Claimed by nobody any more, it is no longer swallowed.
    log.clear();
    dispatch(setOf({t1}), CCTOUCHMOVED);
    EXPECT_EQ("multi:touches1:1", joined(log));

    // Not claimed by the swallower: every handler is offered it, the standard one too.
    log.clear();
    swallower->claims = false;
    dispatch(setOf({makeTouch(2)}), CCTOUCHBEGAN);
    EXPECT_EQ("first:began swallower:began last:began multi:touches0:1", joined(log));
}

TEST_F(TouchDispatcherTest, StandardHandlersGetOnlyTheTouchesNotSwallowed)
{
    Probe* swallower = probe("swallower");
    dispatcher->addTargetedDelegate(swallower, 0, true);
    dispatcher->addStandardDelegate(probe("multi"), 0);
    // Claims (and swallows) the first touch it is offered only.
    int offered = 0;
    swallower->onPhase = [&](CCTouch*, int) { swallower->claims = ++offered == 1; };
    dispatch(setOf({makeTouch(1), makeTouch(2)}), CCTOUCHBEGAN);
    EXPECT_EQ("swallower:began swallower:began multi:touches0:1", joined(log));
}

TEST_F(TouchDispatcherTest, ExcludedDelegateIsSkippedInBothPasses)
{
    Probe* a = probe("a");
    Probe* b = probe("b");
    Probe* multi = probe("multi");
    dispatcher->addTargetedDelegate(a, 0, false);
    dispatcher->addTargetedDelegate(b, 1, false);
    dispatcher->addStandardDelegate(multi, 0);
    CCTouch* t = makeTouch(1);
    dispatch(setOf({t}), CCTOUCHBEGAN);
    log.clear();

    dispatch(setOf({t}), CCTOUCHCANCELLED, a);
    EXPECT_EQ("b:cancelled multi:touches3:1", joined(log));
    // The excluded handler keeps its claim and gets the touch's next phase.
    EXPECT_TRUE(targeted(a)->getClaimedTouches()->containsObject(t));
    log.clear();
    dispatch(setOf({t}), CCTOUCHENDED, multi);
    EXPECT_EQ("a:ended", joined(log));
}

TEST_F(TouchDispatcherTest, DisabledDispatcherDeliversNothingFromTheView)
{
    dispatcher->addTargetedDelegate(probe("a"), 0, false);
    dispatcher->setDispatchEvents(false);
    dispatcher->touchesBegan(setOf({makeTouch(1)}), nullptr);
    EXPECT_TRUE(log.empty());
    dispatcher->setDispatchEvents(true);
    dispatcher->touchesBegan(setOf({makeTouch(1)}), nullptr);
    EXPECT_EQ("a:began", joined(log));
}

TEST_F(TouchDispatcherTest, HandlersHoldTheirDelegatesUntilRemoved)
{
    bool destroyed = false;
    Probe* a = probe("a");
    a->destroyed = &destroyed;
    dispatcher->addTargetedDelegate(a, 0, false);
    drain();
    EXPECT_FALSE(destroyed);
    dispatcher->removeDelegate(a);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(nullptr, dispatcher->findHandler(a));
}

TEST_F(TouchDispatcherTest, ChangesDuringDispatchWaitForItsEnd)
{
    Probe* a = probe("a", false);
    Probe* b = probe("b", false);
    dispatcher->addTargetedDelegate(a, 0, false);
    dispatcher->addTargetedDelegate(b, 1, false);
    drain();
    Probe* late = probe("late", false);
    bool bDestroyed = false;
    b->destroyed = &bDestroyed;

    // a removes b and adds a handler in front of everybody while the touch is being offered.
    a->onPhase = [&](CCTouch*, int)
    {
        dispatcher->removeDelegate(b);
        dispatcher->addTargetedDelegate(late, -1, false);
        EXPECT_TRUE(dispatcher->isDispatching());
        EXPECT_NE(nullptr, dispatcher->findHandler(b));
        EXPECT_EQ(nullptr, dispatcher->findHandler(late));
    };
    dispatch(setOf({makeTouch(1)}), CCTOUCHBEGAN);
    // b was still in the list for this touch (alive), the newcomer was not.
    EXPECT_EQ("a:began b:began", joined(log));
    EXPECT_FALSE(dispatcher->isDispatching());
    EXPECT_TRUE(bDestroyed);
    EXPECT_EQ(nullptr, dispatcher->findHandler(b));

    log.clear();
    a->onPhase = nullptr;
    dispatch(setOf({makeTouch(2)}), CCTOUCHBEGAN);
    EXPECT_EQ("late:began a:began", joined(log));
}

TEST_F(TouchDispatcherTest, DeferredChangesApplyInTheOrderAsked)
{
    Probe* a = probe("a", false);
    Probe* b = probe("b", false);
    Probe* c = probe("c", false);
    dispatcher->addTargetedDelegate(a, 0, false);
    dispatcher->addTargetedDelegate(b, 1, false);

    a->onPhase = [&](CCTouch*, int)
    {
        // A re-registration with a new priority, and everything cleared before c arrives.
        dispatcher->removeDelegate(b);
        dispatcher->addStandardDelegate(b, 7);
        dispatcher->setPriority(5, a);
        dispatcher->removeAllDelegates();
        dispatcher->addTargetedDelegate(c, 3, true);
        dispatcher->addTargetedDelegate(a, 4, false);
    };
    dispatch(setOf({makeTouch(1)}), CCTOUCHBEGAN);
    EXPECT_EQ(nullptr, dispatcher->findHandler(b));
    ASSERT_NE(nullptr, targeted(c));
    EXPECT_TRUE(targeted(c)->isSwallowsTouches());
    ASSERT_NE(nullptr, targeted(a));
    EXPECT_EQ(4, targeted(a)->getPriority());

    // Without the clearing, the re-registration stands with its new list and priority.
    a->onPhase = [&](CCTouch*, int)
    {
        dispatcher->removeDelegate(c);
        dispatcher->addStandardDelegate(c, 9);
    };
    dispatch(setOf({makeTouch(2)}), CCTOUCHBEGAN);
    ASSERT_NE(nullptr, dispatcher->findHandler(c));
    EXPECT_EQ(nullptr, targeted(c));
    EXPECT_EQ(9, dispatcher->findHandler(c)->getPriority());
}

// A delegate that, like a scroll view starting to drag, cancels the touch for everybody else from
// inside the dispatch of its move.
TEST_F(TouchDispatcherTest, NestedCancelNeitherEndsTheDeferralNorFreesHandlersInUse)
{
    Probe* scroller = probe("scroller");
    Probe* button = probe("button");
    Probe* other = probe("other");
    dispatcher->addTargetedDelegate(scroller, 0, false);
    dispatcher->addTargetedDelegate(button, 1, false);
    dispatcher->addTargetedDelegate(other, 2, false);
    CCTouch* t = new CCTouch();
    t->setTouchInfo(1, 0, 0);
    dispatch(setOf({t}), CCTOUCHBEGAN);
    drain();
    Probe* newcomer = probe("newcomer", false);
    bool buttonDestroyed = false;
    button->destroyed = &buttonDestroyed;

    // The button gives up on a cancel: it leaves the dispatcher (its handler held its last
    // reference) and registers another delegate.
    button->onPhase = [&](CCTouch*, int phase)
    {
        if (phase == CCTOUCHCANCELLED)
        {
            dispatcher->removeDelegate(button);
            dispatcher->addTargetedDelegate(newcomer, -1, false);
        }
    };
    scroller->onPhase = [&](CCTouch* touch, int phase)
    {
        if (phase != CCTOUCHMOVED)
            return;
        dispatcher->touches(setOf({touch}), nullptr, CCTOUCHCANCELLED, scroller);
        // Still inside the outer dispatch: nothing applied, nothing freed.
        EXPECT_TRUE(dispatcher->isDispatching());
        EXPECT_NE(nullptr, dispatcher->findHandler(button));
        EXPECT_EQ(nullptr, dispatcher->findHandler(newcomer));
        EXPECT_FALSE(buttonDestroyed);
    };
    log.clear();
    dispatch(setOf({t}), CCTOUCHMOVED);
    // The cancelled handlers lost their claims, so the outer move reaches nobody else.
    EXPECT_EQ("scroller:moved button:cancelled other:cancelled", joined(log));
    EXPECT_TRUE(buttonDestroyed);
    EXPECT_EQ(nullptr, dispatcher->findHandler(button));
    EXPECT_NE(nullptr, dispatcher->findHandler(newcomer));

    log.clear();
    scroller->onPhase = nullptr;
    dispatch(setOf({t}), CCTOUCHENDED);
    EXPECT_EQ("scroller:ended", joined(log));
    t->release();
}

TEST_F(TouchDispatcherTest, ReplacingTheDispatcherDuringADispatchIsSafe)
{
    Probe* a = probe("a", false);
    Probe* b = probe("b", false);
    dispatcher->addTargetedDelegate(a, 0, false);
    dispatcher->addTargetedDelegate(b, 1, false);
    drain();
    a->onPhase = [&](CCTouch*, int)
    {
        CCTouchDispatcher* fresh = new CCTouchDispatcher();
        fresh->init();
        director->setTouchDispatcher(fresh);
        fresh->release();
    };
    CCTouchDispatcher* old = dispatcher;
    old->retain();
    old->touches(setOf({makeTouch(1)}), nullptr, CCTOUCHBEGAN);
    EXPECT_EQ("a:began b:began", joined(log));
    EXPECT_NE(old, director->getTouchDispatcher());
    old->release();
    dispatcher = director->getTouchDispatcher();
}

} // namespace
