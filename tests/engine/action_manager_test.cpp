// The action manager: tags, pausing, and a pass over the targets that survives actions adding
// and removing actions and targets dying from inside a step.
#include "action_test_support.h"
#include "CCDirector.h"
#include "CCScheduler.h"
#include "cocoa/CCSet.h"

using namespace cocos2d;
using actiontest::ActionTest;
using actiontest::WatchedNode;

namespace
{

// Checks the action manager on its own: lookup and removal by tag, pausing and resuming, how long
// it keeps targets alive, and frames during which actions add or remove actions, kill other
// targets or call update again. ActionManagerTest adds loose, which makes a node bound to the
// fixture's manager whose only reference comes from new. Tests run actions on such a node, release
// it, and watch its destroyed flag to see when the manager lets go. Time advances with tick, and
// the first frame of each run is at progress 0.
class ActionManagerTest : public ActionTest
{
protected:
    // A node held only by what the test hands it to.
    WatchedNode* loose(bool* pDestroyed)
    {
        // The caller owns this one reference and must release it; after that, only the manager's
        // hold keeps the node alive.
        WatchedNode* n = new WatchedNode(pDestroyed);
        n->init();
        // Binds the node to the manager that tick drives.
        n->setActionManager(manager);
        return n;
    }
};

TEST_F(ActionManagerTest, FindsRemovesAndCountsActionsByTag)
{
    WatchedNode* n = node();
    CCAction* a = CCMoveBy::create(1, ccp(10, 0));
    CCAction* b = CCRotateBy::create(1, 90);
    CCAction* c = CCScaleBy::create(1, 2);
    a->setTag(1);
    b->setTag(2);
    c->setTag(2);
    run(a, n);
    run(b, n);
    // Two actions share tag 2, and b is added first.
    run(c, n);

    EXPECT_EQ(3u, running(n));
    EXPECT_EQ(a, manager->getActionByTag(1, n));
    EXPECT_EQ(b, manager->getActionByTag(2, n)) << "the first action with the tag";
    EXPECT_TRUE(manager->getActionByTag(3, n) == NULL);
    EXPECT_TRUE(manager->getActionByTag(1, node()) == NULL);

    // Only one action with tag 2 goes, the first one, leaving c.
    manager->removeActionByTag(2, n);
    EXPECT_EQ(2u, running(n));
    EXPECT_EQ(c, manager->getActionByTag(2, n));

    manager->removeAction(a);
    EXPECT_EQ(1u, running(n));
    manager->removeAction(a); // not running any more: nothing happens
    EXPECT_EQ(1u, running(n));

    // Frames at 0, 0.5 and 1 s: only c ran, scaling 1 to 2, and it is then removed.
    tick(0.5f, 3);
    EXPECT_FLOAT_EQ(0, n->getPositionX()) << "removed actions never step";
    EXPECT_FLOAT_EQ(2, n->getScale());
    EXPECT_EQ(0u, running(n));
}

TEST_F(ActionManagerTest, PausedTargetsKeepTheirActionsStill)
{
    WatchedNode* a = node();
    WatchedNode* b = node();
    WatchedNode* c = node();
    run(CCMoveBy::create(2, ccp(20, 0)), a);
    run(CCMoveBy::create(2, ccp(20, 0)), b);
    // Passing true adds the action to c already paused.
    manager->addAction(CCMoveBy::create(2, ccp(20, 0)), c, true);
    // A 20 px move over 2 s advances 2.5 px per 0.25 s frame after the first frame.
    tick(0.25f, 2);
    EXPECT_FLOAT_EQ(2.5f, a->getPositionX());
    EXPECT_FLOAT_EQ(0, c->getPositionX()) << "added paused";

    manager->pauseTarget(a);
    tick(0.25f);
    EXPECT_FLOAT_EQ(2.5f, a->getPositionX());
    EXPECT_FLOAT_EQ(5, b->getPositionX());

    // A new action on a paused target waits with the others.
    run(CCRotateBy::create(1, 90), a);
    tick(0.25f);
    EXPECT_FLOAT_EQ(0, a->getRotation());

    manager->resumeTarget(a);
    tick(0.25f);
    EXPECT_FLOAT_EQ(5, a->getPositionX());

    // Only the targets paused by this call are returned.
    CCSet* paused = manager->pauseAllRunningActions();
    EXPECT_EQ(2, paused->count()) << "c was paused already";
    EXPECT_TRUE(paused->containsObject(a));
    EXPECT_TRUE(paused->containsObject(b));
    tick(0.25f);
    EXPECT_FLOAT_EQ(5, a->getPositionX());

    // Resuming the returned set leaves c paused, since c was not in it.
    manager->resumeTargets(paused);
    tick(0.25f);
    EXPECT_FLOAT_EQ(7.5f, a->getPositionX());
    EXPECT_FLOAT_EQ(0, c->getPositionX());
}

TEST_F(ActionManagerTest, AddingARunningActionAgainKeepsOneCopy)
{
    WatchedNode* n = node();
    CCAction* move = CCMoveBy::create(1, ccp(10, 0));
    run(move, n);
    // In debug builds, adding the running action again must trip an assertion. In other builds one
    // entry stays, so the move advances once per frame and reaches 5, not 10.
    EXPECT_DEBUG_DEATH(run(move, n), "");
    EXPECT_EQ(1u, running(n));
    tick(0.5f, 2);
    EXPECT_FLOAT_EQ(5, n->getPositionX());
}

TEST_F(ActionManagerTest, TargetIsHeldWhileItHasActionsAndFreedWhenTheyEnd)
{
    bool destroyed = false;
    WatchedNode* n = loose(&destroyed);
    run(CCMoveBy::create(0.5f, ccp(10, 0)), n);
    // From here on, only the manager holds n.
    n->release();
    // Frames at 0 and 0.25 s: n is still moving and still held.
    tick(0.25f, 2);
    EXPECT_FALSE(destroyed);
    // At 0.5 s the move ends, and the manager letting go destroys n.
    tick(0.25f);
    EXPECT_TRUE(destroyed);

    bool destroyedToo = false;
    WatchedNode* m = loose(&destroyedToo);
    run(CCRepeatForever::create(CCRotateBy::create(1, 10)), m);
    m->release();
    // A RepeatForever never ends, so only removing the action frees m, and it does so at once.
    manager->removeAllActions();
    EXPECT_TRUE(destroyedToo);
}

TEST_F(ActionManagerTest, ActionThatRemovesItselfStopsThereAndTheRestKeepsRunning)
{
    WatchedNode* n = node();
    CCSequence* seq = NULL;
    // The call reads seq by reference when it fires, by which time seq has been assigned.
    seq = CCSequence::create(CCMoveBy::create(0.5f, ccp(10, 0)),
                             call([&](CCNode*) { manager->removeAction(seq); }), CCDelayTime::create(1),
                             logCall("after"), CCMoveBy::create(0.5f, ccp(10, 0)), NULL);
    run(seq, n);
    run(CCRotateBy::create(1, 90), n);
    // At 0.5 s the move finishes and the sequence removes itself, leaving only the rotation.
    tick(0.25f, 4);
    EXPECT_EQ(1u, running(n));
    EXPECT_FLOAT_EQ(10, n->getPositionX());
    // The rotation still finishes, while the delay, the log call and the second move never run.
    tick(0.25f, 8);
    EXPECT_TRUE(log.empty()) << "the sequence stopped where it removed itself";
    EXPECT_FLOAT_EQ(10, n->getPositionX());
    EXPECT_FLOAT_EQ(90, n->getRotation());
}

TEST_F(ActionManagerTest, TargetThatLosesEverythingInsideItsOwnStepDiesAfterTheStep)
{
    bool destroyed = false;
    // Starts true, so a callback that never ran would fail the check.
    bool destroyedDuringStep = true;
    WatchedNode* n = loose(&destroyed);
    run(CCSequence::create(call(
                               [&](CCNode*)
                               {
                                   // Inside n's own step, every action of n is removed and n's
                                   // last reference is released. Even so, n must survive until the
                                   // step returns.
                                   manager->removeAllActionsFromTarget(n);
                                   n->release();
                                   destroyedDuringStep = destroyed;
                               }),
                           CCDelayTime::create(0.1f), logCall("never"), NULL),
        n);
    // A second action on n, so the removal covers more than the action being stepped.
    run(CCMoveBy::create(1, ccp(1, 0)), n);
    WatchedNode* later = node();
    run(CCMoveBy::create(1, ccp(10, 0)), later);

    tick(0.5f);
    EXPECT_FALSE(destroyedDuringStep);
    EXPECT_TRUE(destroyed);
    tick(0.5f);
    EXPECT_FLOAT_EQ(5, later->getPositionX()) << "targets after it are still stepped";
    EXPECT_TRUE(log.empty());
}

TEST_F(ActionManagerTest, KillingOtherTargetsFromInsideAStepNeitherCrashesNorSkipsTheLiveOnes)
{
    // The killer runs in the middle of five targets and kills one before it and one after it.
    const int victimsBefore[] = {0, 1};
    for (int before : victimsBefore)
    {
        bool destroyed[5] = {false, false, false, false, false};
        WatchedNode* targets[5];
        for (int i = 0; i < 5; ++i)
        {
            targets[i] = loose(&destroyed[i]);
        }
        const int after = 3;
        for (int i = 0; i < 5; ++i)
        {
            if (i == 2)
            {
                run(CCSequence::create(call(
                                           [&](CCNode*)
                                           {
                                               manager->removeAllActionsFromTarget(targets[before]);
                                               manager->removeAllActionsFromTarget(targets[after]);
                                           }),
                                       CCMoveBy::create(1, ccp(10, 0)), NULL),
                    targets[i]);
            }
            else
            {
                run(CCMoveBy::create(1, ccp(10, 0)), targets[i]);
            }
        }
        for (int i = 0; i < 5; ++i)
        {
            // From here on, only the manager holds the targets.
            targets[i]->release();
        }

        // The killer fires in the first frame and destroys the victims on both sides of it.
        tick(0.5f);
        EXPECT_TRUE(destroyed[before]);
        EXPECT_TRUE(destroyed[after]);
        // The remaining targets, the killer included, must all still get their 0.5 s of progress.
        tick(0.5f);
        for (int i = 0; i < 5; ++i)
        {
            if (i != before && i != after)
            {
                EXPECT_FALSE(destroyed[i]) << i;
                EXPECT_FLOAT_EQ(5, targets[i]->getPositionX()) << i;
            }
        }
        // Removing every action frees the remaining targets too.
        manager->removeAllActions();
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_TRUE(destroyed[i]) << i;
        }
    }
}

TEST_F(ActionManagerTest, RemovingAnEarlierActionDuringAStepDoesNotSkipTheNextOne)
{
    WatchedNode* n = node();
    CCAction* first = CCMoveBy::create(1, ccp(10, 0));
    run(first, n);
    // The call sits between the move and the rotation and removes the move while that target's
    // actions are being stepped.
    run(call([&](CCNode*) { manager->removeAction(first); }), n);
    run(CCRotateBy::create(1, 90), n);
    tick(0.5f);
    tick(0.5f);
    // The rotation must still get its 0.5 s, 45 of 90 degrees, and the removed move never
    // advanced.
    EXPECT_FLOAT_EQ(45, n->getRotation());
    EXPECT_FLOAT_EQ(0, n->getPositionX());
    EXPECT_EQ(1u, running(n));
}

TEST_F(ActionManagerTest, ActionsAddedDuringAStepRunToTheirEnd)
{
    WatchedNode* n = node();
    WatchedNode* fresh = node();
    // The call adds a move to its own target and another to a target that has no actions yet.
    run(call(
            [&](CCNode*)
            {
                run(CCMoveBy::create(1, ccp(10, 0)), n);
                run(CCMoveBy::create(1, ccp(0, 10)), fresh);
            }),
        n);
    // Four 0.5 s frames cover the added moves' progress-0 frame and a full second after it.
    tick(0.5f, 4);
    EXPECT_FLOAT_EQ(10, n->getPositionX());
    EXPECT_FLOAT_EQ(10, fresh->getPositionY());
    EXPECT_EQ(0u, running(n));
    EXPECT_EQ(0u, running(fresh));
}

TEST_F(ActionManagerTest, RemovingEverythingFromInsideAStepAndStartingAgain)
{
    bool destroyed[3] = {false, false, false};
    WatchedNode* targets[3];
    for (int i = 0; i < 3; ++i)
    {
        targets[i] = loose(&destroyed[i]);
        run(CCMoveBy::create(1, ccp(10, 0)), targets[i]);
    }
    WatchedNode* survivor = node();
    // After 0.5 s, the call on targets[1] removes every action of every target, its own sequence
    // included, then starts a move on survivor.
    run(CCSequence::create(CCDelayTime::create(0.5f),
                           call(
                               [&](CCNode*)
                               {
                                   manager->removeAllActions();
                                   run(CCMoveBy::create(1, ccp(0, 10)), survivor);
                               }),
                           NULL),
        targets[1]);
    for (int i = 0; i < 3; ++i)
    {
        targets[i]->release();
    }

    // Frames at 0 and 0.5 s; the call fires in the second one.
    tick(0.5f, 2);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(destroyed[i]) << i;
    }
    EXPECT_EQ(1u, running(survivor));
    // Survivor's move then needs its progress-0 frame and two more half-second frames to reach 10.
    tick(0.5f, 3);
    EXPECT_FLOAT_EQ(10, survivor->getPositionY());
}

TEST_F(ActionManagerTest, UpdateStartedFromInsideAStepIsIgnored)
{
    WatchedNode* n = node();
    // Each call re-enters update while the manager is stepping, and these nested calls must not
    // advance anything.
    run(CCRepeat::create(call([&](CCNode*) { manager->update(0.5f); }), 3), n);
    run(CCMoveBy::create(1, ccp(10, 0)), n);
    tick(0.5f, 2);
    // Only the two outer frames count, progress 0 and then 0.5 s, which gives 5 px.
    EXPECT_FLOAT_EQ(5, n->getPositionX());
}

TEST_F(ActionManagerTest, DestroyingTheManagerReleasesItsTargets)
{
    // A manager separate from the fixture's, which becomes n's only owner once n is released.
    CCActionManager* own = new CCActionManager();
    bool destroyed = false;
    WatchedNode* n = new WatchedNode(&destroyed);
    n->init();
    own->addAction(CCRepeatForever::create(CCRotateBy::create(1, 1)), n, false);
    n->release();
    EXPECT_FALSE(destroyed);
    // Releasing the manager's last reference must release its targets.
    own->release();
    EXPECT_TRUE(destroyed);
}

TEST_F(ActionManagerTest, DirectorSchedulerDrivesTheDirectorsManager)
{
    CCDirector* director = CCDirector::sharedDirector();
    CCNode* n = CCNode::create();
    // A plain node uses the director's manager by default.
    ASSERT_EQ(director->getActionManager(), n->getActionManager());
    n->onEnter(); // actions of a node that is not running start paused
    n->runAction(CCMoveBy::create(1, ccp(10, 0)));
    // Updating the director's scheduler steps that manager: progress 0 first, then 0.5 s, which
    // gives 5.
    director->getScheduler()->update(0.5f);
    director->getScheduler()->update(0.5f);
    EXPECT_FLOAT_EQ(5, n->getPositionX());
    n->onExit();
    // Takes the move off the shared director's manager, so none of n's actions remain.
    n->stopAllActions();
    EXPECT_EQ(0u, n->numberOfRunningActions());
}

} // namespace
