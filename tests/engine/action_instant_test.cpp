// Instant actions: visibility, placement, removal, flips, and the call-function family with
// selectors and with Lua handlers raised through the script engine.
#include "action_test_support.h"
#include "gl_support.h"
#include "script_support/CCScriptSupport.h"
#include "sprite_nodes/CCSprite.h"
#include "support_fake_engine.h"

using namespace cocos2d;
using actiontest::ActionTest;
using actiontest::Callback;
using actiontest::WatchedNode;

namespace
{

// Records the call-function events the actions raise.
class CallFuncEngine : public FakeScriptEngine
{
public:
    // One call-function event: the action, the handler it carried when it fired, and the target
    // that was passed.
    struct Event
    {
        CCCallFunc* action;
        int handler;
        CCObject* target;
    };
    std::vector<Event> events;
    // An optional hook, run after each event is recorded.
    std::function<void(const Event&)> onEvent;

    // Answers the call-function event. The handler is read from the action at call time, and the
    // answer is always 1.
    int executeCallFuncActionEvent(CCCallFunc* pAction, CCObject* pTarget)
    {
        Event e = {pAction, pAction->getScriptHandler(), pTarget};
        events.push_back(e);
        if (onEvent)
        {
            onEvent(e);
        }
        return 1;
    }
};

class InstantActionTest : public ActionTest
{
protected:
    // Stays NULL unless installEngine runs, so tests that never install an engine run without one.
    CallFuncEngine* engine = NULL;

    void installEngine()
    {
        engine = new CallFuncEngine();
        CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
    }

    // The base teardown runs while the engine is still installed, so actions released there can
    // still hand it their handlers. The engine is removed only if one was installed.
    void TearDown() override
    {
        ActionTest::TearDown();
        if (engine)
        {
            CCScriptEngineManager::sharedManager()->removeScriptEngine();
        }
    }

    // Makes an action owned by the test alone (not by an autorelease pool), so that the test
    // decides when it is destroyed.
    template <typename T> T* owned(std::function<T*()> make)
    {
        // A pool of the test's own catches create's autorelease. The count is 1 after create and 2
        // after retain, then back to 1 when the pool is popped, which leaves the test as the only
        // owner.
        CCPoolManager::sharedPoolManager()->push();
        T* p = make();
        p->retain();
        CCPoolManager::sharedPoolManager()->pop();
        return p;
    }
};

TEST_F(InstantActionTest, VisibilityAndPlacementActionsApplyAtOnce)
{
    WatchedNode* n = node();
    run(CCHide::create(), n);
    // tick(0) is enough, because an instant action finishes on its first step.
    tick(0);
    EXPECT_FALSE(n->isVisible());
    EXPECT_EQ(0u, running(n)) << "an instant action is done after its first step";

    run(CCShow::create(), n);
    tick(0);
    EXPECT_TRUE(n->isVisible());

    run(CCToggleVisibility::create(), n);
    tick(0);
    EXPECT_FALSE(n->isVisible());
    run(CCToggleVisibility::create(), n);
    tick(0);
    EXPECT_TRUE(n->isVisible());

    run(CCSequence::create(CCHide::create()->reverse(), CCShow::create()->reverse(),
                           CCPlace::create(ccp(3, 4)), NULL),
        n);
    // Two ticks finish the three instants of the sequence, which leaves the node hidden at (3, 4).
    tick(0.1f, 2);
    EXPECT_FALSE(n->isVisible()) << "the reverse of hide is show, and of show is hide";
    EXPECT_EQ(3, n->getPositionX());
    EXPECT_EQ(4, n->getPositionY());
    EXPECT_EQ(0u, running(n));
}

TEST_F(InstantActionTest, RemoveSelfTakesTheNodeOffItsParentDuringTheUpdate)
{
    const bool cleanups[] = {true, false};
    for (bool cleanup : cleanups)
    {
        WatchedNode* parent = node();
        bool destroyed = false;
        // destroyed is set when the child is deleted, which lets the test see what keeps the child
        // alive.
        WatchedNode* child = new WatchedNode(&destroyed);
        child->init();
        // Using the test's manager lets run and tick drive the child.
        child->setActionManager(manager);
        parent->addChild(child);
        child->release(); // only the parent holds it now

        run(CCRepeatForever::create(CCRotateBy::create(1, 10)), child);
        run(CCSequence::create(CCMoveBy::create(0.5f, ccp(5, 0)), CCRemoveSelf::create(cleanup), NULL),
            child);
        // The first tick starts the sequence at elapsed 0 and the second reaches 0.25. The move is
        // half done and the child is still attached.
        tick(0.25f, 2);
        EXPECT_EQ(1u, parent->getChildrenCount());
        // The third tick reaches 0.5, which ends the move, and RemoveSelf runs in the same update.
        tick(0.25f);

        EXPECT_EQ(0u, parent->getChildrenCount());
        if (cleanup)
        {
            // The clean-up stopped every action: the manager let go and the node is gone.
            EXPECT_TRUE(destroyed);
        }
        else
        {
            // The rotation still runs and keeps the node alive; removing it lets the node go.
            EXPECT_FALSE(destroyed);
            EXPECT_EQ(1u, running(child));
            manager->removeAllActionsFromTarget(child);
            EXPECT_TRUE(destroyed);
        }
    }
}

TEST_F(InstantActionTest, CallFuncFamilyCallsItsSelectorsWithTheirArguments)
{
    WatchedNode* n = node();
    std::vector<CCNode*> nodes;
    Callback* cb = callback([&](CCNode* p) { nodes.push_back(p); });
    // new leaves the payload with one reference, held by the test. CCCallFuncO adds the second.
    CCObject* payload = new CCObject();
    int data = 42;

    run(CCSequence::create(CCCallFunc::create(cb, callfunc_selector(Callback::run)),
                           CCCallFuncN::create(cb, callfuncN_selector(Callback::runWithNode)),
                           CCCallFuncND::create(cb, callfuncND_selector(Callback::runWithNodeAndData), &data),
                           CCCallFuncO::create(cb, callfuncO_selector(Callback::runWithObject), payload),
                           NULL),
        n);
    EXPECT_EQ(2u, payload->retainCount()) << "the action holds its object";
    // After this, only the action keeps the payload alive until it is passed to the callback.
    payload->release();
    tick(0.1f, 3);

    // CCCallFunc and CCCallFuncO pass no node, while the N and ND variants pass the target n.
    EXPECT_EQ((std::vector<CCNode*>{NULL, n, n, NULL}), nodes);
    EXPECT_EQ(&data, cb->lastData);
    EXPECT_EQ(payload, cb->lastObject);
}

TEST_F(InstantActionTest, CallFuncWithoutSelectorOrEngineDoesNothing)
{
    WatchedNode* n = node();
    run(CCCallFunc::create(NULL, NULL), n);
    // Holds handler 5, but with no engine installed it calls nothing.
    run(CCCallFuncN::create(5), n); // a handler but no script engine
    tick(0.1f);
    // Both actions still finish and leave the manager.
    EXPECT_EQ(0u, running(n));
}

TEST_F(InstantActionTest, LuaCallFuncRaisesItsEventWithTheNodeOnlyForTheNodeVariant)
{
    installEngine();
    WatchedNode* n = node();
    // Created from a handler number instead of a selector.
    CCCallFunc* plain = CCCallFunc::create(11);
    CCCallFuncN* withNode = CCCallFuncN::create(12);
    EXPECT_EQ(11, plain->getScriptHandler());
    EXPECT_EQ(12, withNode->getScriptHandler());

    run(CCSequence::create(plain, withNode, NULL), n);
    tick(0.1f, 3);

    ASSERT_EQ(2u, engine->events.size());
    EXPECT_EQ(plain, engine->events[0].action);
    EXPECT_EQ(11, engine->events[0].handler);
    // The plain variant passes no target, and only the N variant hands over the node.
    EXPECT_TRUE(engine->events[0].target == NULL);
    EXPECT_EQ(withNode, engine->events[1].action);
    EXPECT_EQ(12, engine->events[1].handler);
    EXPECT_EQ(n, engine->events[1].target);
}

TEST_F(InstantActionTest, LuaHandlerIsReleasedOnceWhenTheLastCopyIsDestroyed)
{
    installEngine();
    CCCallFunc* original = owned<CCCallFunc>([] { return CCCallFunc::create(21); });
    // The copy carries the same handler, 21.
    CCCallFunc* copy = (CCCallFunc*)original->copy();
    EXPECT_EQ(21, copy->getScriptHandler());

    // Releasing only the original must not release handler 21.
    original->release();
    EXPECT_TRUE(engine->removedHandlers.empty()) << "the copy still calls the handler";

    WatchedNode* n = node();
    run(copy, n);
    tick(0.1f);
    ASSERT_EQ(1u, engine->events.size());
    EXPECT_EQ(21, engine->events[0].handler);

    copy->release();
    // The last holder going away releases handler 21, exactly once.
    EXPECT_EQ((std::vector<int>{21}), engine->removedHandlers);

    CCCallFuncN* withNode = owned<CCCallFuncN>([] { return CCCallFuncN::create(22); });
    CCCallFunc* selectorOnly = owned<CCCallFunc>([] { return CCCallFunc::create(NULL, NULL); });
    withNode->release();
    selectorOnly->release();
    EXPECT_EQ((std::vector<int>{21, 22}), engine->removedHandlers)
        << "an action without handler releases none";
}

TEST_F(InstantActionTest, FlipActionsFlipSpritesAndLeaveOtherNodesAlone)
{
    // CCSprite needs a GL view, so a small headless one is made first.
    CCEGLView* view = gltest::headlessView(16, 16);
    GLTEST_REQUIRE_VIEW(view);

    CCSprite* sprite = CCSprite::create();
    ASSERT_TRUE(sprite != NULL);
    sprite->setActionManager(manager);
    run(CCSequence::create(CCFlipX::create(true), CCFlipY::create(true), NULL), sprite);
    tick(0.1f, 2);
    EXPECT_TRUE(sprite->isFlipX());
    EXPECT_TRUE(sprite->isFlipY());

    // The reverse of a flip to true flips back to false.
    run(CCSequence::create(CCFlipX::create(true)->reverse(), CCFlipY::create(true)->reverse(), NULL), sprite);
    tick(0.1f, 2);
    EXPECT_FALSE(sprite->isFlipX());
    EXPECT_FALSE(sprite->isFlipY());
    // Drops the manager's hold on the sprite, which was not made by node().
    manager->removeAllActionsFromTarget(sprite);

    WatchedNode* n = node();
    // On a node that is not a sprite, the flip still completes but has no effect.
    run(CCFlipX::create(true), n);
    tick(0.1f);
    EXPECT_EQ(0u, running(n));
}

} // namespace
