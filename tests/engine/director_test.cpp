#include "CCClock.h"
#include "CCDirector.h"
#include "CCLocationManager.h"
#include "CCScheduler.h"
#include "LocationDelegateWrapper.h"
#include "actions/CCActionInterval.h"
#include "base_nodes/CCNode.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "support/CCPointExtension.h"

#include <gtest/gtest.h>

#include <vector>

USING_NS_CC;

namespace
{

class DeltaProbe : public CCObject
{
public:
    virtual void update(float dt) { deltas.push_back(dt); }
    void tick(float dt) { ++ticks; }
    std::vector<float> deltas;
    int ticks = 0;
};

// Counts the stage events the director sends.
class CountingScene : public CCScene
{
public:
    static CountingScene* create()
    {
        CountingScene* s = new CountingScene();
        s->init();
        s->autorelease();
        return s;
    }
    virtual void onEnter()
    {
        CCScene::onEnter();
        ++enters;
    }
    virtual void onExit()
    {
        CCScene::onExit();
        ++exits;
    }
    virtual void cleanup()
    {
        CCScene::cleanup();
        ++cleanups;
    }
    int enters = 0;
    int exits = 0;
    int cleanups = 0;
};

// A director without an OpenGL view, driven by a manual clock: frames compute deltas, tick the
// scheduler and switch scenes, but draw nothing.
class DirectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CCClock::setCurrent(&m_clock);
        m_clock.set(100.0);
        // A fresh director, whatever an earlier test left behind.
        CCDirector::sharedDirector()->end();
        CCDirector::sharedDirector()->mainLoop();
        m_pDirector = CCDirector::sharedDirector();
        ASSERT_EQ(m_pDirector->getOpenGLView(), nullptr);
        // Starts the delta from the manual clock's time.
        m_pDirector->startAnimation();
        m_pProbe = new DeltaProbe();
        m_pDirector->getScheduler()->scheduleUpdateForTarget(m_pProbe, 0, false);
    }

    void TearDown() override
    {
        // end() takes effect in the next pass of the main loop: everything goes, the director too.
        m_pDirector->end();
        m_pDirector->mainLoop();
        m_pProbe->release();
        CCClock::setCurrent(NULL);
    }

    void frame(double seconds)
    {
        m_clock.advance(seconds);
        m_pDirector->mainLoop();
    }

    CCManualClock m_clock;
    CCDirector* m_pDirector = NULL;
    DeltaProbe* m_pProbe = NULL;
};

TEST_F(DirectorTest, DeltaIsRealTimeScaledBySpeedWithoutUpperClamp)
{
    struct Step
    {
        float speed;
        double seconds;
        float delta;
    };
    const Step steps[] = {
        {1.0f, 0.5, 0.5f}, {2.0f, 0.25, 0.5f}, {0.5f, 1.0, 0.5f}, {1.0f, 10.0, 10.0f}, {0.0f, 3.0, 0.0f}};
    for (const Step& s : steps)
    {
        m_pDirector->setSpeed(s.speed);
        EXPECT_FLOAT_EQ(m_pDirector->getSpeed(), s.speed);
        frame(s.seconds);
        EXPECT_FLOAT_EQ(m_pDirector->getDeltaTime(), s.delta) << "speed " << s.speed;
        ASSERT_FALSE(m_pProbe->deltas.empty());
        EXPECT_FLOAT_EQ(m_pProbe->deltas.back(), s.delta);
    }

    // A clock that went back gives 0, not a negative delta.
    m_pDirector->setSpeed(1.0f);
    m_clock.advance(-2.0);
    m_pDirector->mainLoop();
    EXPECT_FLOAT_EQ(m_pDirector->getDeltaTime(), 0.0f);
}

TEST_F(DirectorTest, PauseStopsTicksAndTheFirstDeltaAfterResumeIsZero)
{
    const double interval = m_pDirector->getAnimationInterval();
    EXPECT_DOUBLE_EQ(interval, 1.0 / 60);
    m_pDirector->setSpeed(3.0f);
    frame(0.1);
    ASSERT_EQ(m_pProbe->deltas.size(), 1u);

    m_pDirector->pause();
    EXPECT_TRUE(m_pDirector->isPaused());
    EXPECT_DOUBLE_EQ(m_pDirector->getAnimationInterval(), 0.25);
    unsigned int frames = m_pDirector->getTotalFrames();
    frame(5.0);
    frame(5.0);
    EXPECT_EQ(m_pProbe->deltas.size(), 1u);
    EXPECT_EQ(m_pDirector->getTotalFrames(), frames + 2);

    m_pDirector->resume();
    EXPECT_FALSE(m_pDirector->isPaused());
    EXPECT_DOUBLE_EQ(m_pDirector->getAnimationInterval(), interval);
    frame(0.25);
    ASSERT_EQ(m_pProbe->deltas.size(), 2u);
    EXPECT_FLOAT_EQ(m_pProbe->deltas.back(), 0.0f);
    frame(0.25);
    EXPECT_FLOAT_EQ(m_pProbe->deltas.back(), 0.75f);
}

TEST_F(DirectorTest, SpeedZeroFreezesTheSchedulerWhileFramesGoOn)
{
    m_pDirector->getScheduler()->scheduleSelector(schedule_selector(DeltaProbe::tick), m_pProbe, 0.1f, false);
    m_pDirector->setSpeed(0.0f);
    unsigned int frames = m_pDirector->getTotalFrames();
    for (int i = 0; i < 10; ++i)
    {
        frame(1.0);
    }
    EXPECT_EQ(m_pDirector->getTotalFrames(), frames + 10);
    EXPECT_EQ(m_pProbe->ticks, 0);
    EXPECT_EQ(m_pProbe->deltas.size(), 10u);

    m_pDirector->setSpeed(1.0f);
    frame(0.2);
    EXPECT_EQ(m_pProbe->ticks, 1);
}

TEST_F(DirectorTest, HalfSpeedMakesAOneSecondActionTakeTwoSeconds)
{
    CCScene* scene = CCScene::create();
    CCNode* node = CCNode::create();
    scene->addChild(node);
    m_pDirector->runWithScene(scene);
    frame(0.25); // the scene goes on stage
    ASSERT_TRUE(node->isRunning());

    m_pDirector->setSpeed(0.5f);
    node->runAction(CCMoveBy::create(1.0f, ccp(100, 0)));
    frame(0.25); // the action's first step is at progress 0
    for (int i = 0; i < 4; ++i)
    {
        frame(0.25);
    }
    EXPECT_NEAR(node->getPositionX(), 50.0f, 0.01f); // one second of real time
    for (int i = 0; i < 4; ++i)
    {
        frame(0.25);
    }
    EXPECT_NEAR(node->getPositionX(), 100.0f, 0.01f);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(DirectorTest, StoppedAnimationDrawsNoFrames)
{
    m_pDirector->stopAnimation();
    unsigned int frames = m_pDirector->getTotalFrames();
    frame(0.5);
    EXPECT_EQ(m_pDirector->getTotalFrames(), frames);
    EXPECT_TRUE(m_pProbe->deltas.empty());

    // Restarting does not count the stopped time.
    m_pDirector->startAnimation();
    frame(0.5);
    EXPECT_EQ(m_pDirector->getTotalFrames(), frames + 1);
    ASSERT_EQ(m_pProbe->deltas.size(), 1u);
    EXPECT_FLOAT_EQ(m_pProbe->deltas[0], 0.5f);
}

TEST_F(DirectorTest, SceneStackSwitchesScenesBetweenFrames)
{
    CountingScene* a = CountingScene::create();
    CountingScene* b = CountingScene::create();
    CountingScene* c = CountingScene::create();
    for (CCScene* s : {(CCScene*)a, (CCScene*)b, (CCScene*)c})
    {
        s->retain(); // outlive the autorelease pool drained by each frame
    }
    m_pDirector->runWithScene(a);
    EXPECT_EQ(m_pDirector->getRunningScene(), nullptr); // not before the next frame
    frame(0.1);
    EXPECT_EQ(m_pDirector->getRunningScene(), a);
    EXPECT_EQ(a->enters, 1);

    m_pDirector->pushScene(b);
    frame(0.1);
    EXPECT_EQ(m_pDirector->getRunningScene(), b);
    EXPECT_EQ(a->exits, 1);
    EXPECT_EQ(a->cleanups, 0); // pushed over, kept for later

    m_pDirector->replaceScene(c);
    frame(0.1);
    EXPECT_EQ(m_pDirector->getRunningScene(), c);
    EXPECT_EQ(b->cleanups, 1);

    m_pDirector->popScene();
    frame(0.1);
    EXPECT_EQ(m_pDirector->getRunningScene(), a);
    EXPECT_EQ(a->enters, 2);
    EXPECT_EQ(c->exits, 1);
    EXPECT_EQ(c->cleanups, 1);

    m_pDirector->pushScene(b);
    m_pDirector->pushScene(c);
    frame(0.1);
    m_pDirector->popToRootScene();
    frame(0.1);
    EXPECT_EQ(m_pDirector->getRunningScene(), a);
    EXPECT_EQ(c->cleanups, 2);
    EXPECT_EQ(c->exits, 2); // left the stage once, when it was popped
    EXPECT_EQ(b->cleanups, 2);
    for (CCScene* s : {(CCScene*)a, (CCScene*)b, (CCScene*)c})
    {
        s->release();
    }
}

TEST_F(DirectorTest, PopAllScenesOnAnEmptyStackOnlyClearsTheScenes)
{
    m_pDirector->popAllScenes();
    EXPECT_EQ(m_pDirector->getRunningScene(), nullptr);
    frame(0.1);
    EXPECT_EQ(m_pDirector->getRunningScene(), nullptr);
    EXPECT_EQ(m_pProbe->deltas.size(), 1u); // frames go on
}

TEST_F(DirectorTest, PopAllScenesTakesEverySceneOffTheStage)
{
    // Kept alive by the test, so their state can be read after the director let go.
    CountingScene* a = CountingScene::create();
    CountingScene* b = CountingScene::create();
    CountingScene* pending = CountingScene::create();
    for (CCScene* s : {(CCScene*)a, (CCScene*)b, (CCScene*)pending})
    {
        s->retain();
    }
    m_pDirector->runWithScene(a);
    frame(0.1);
    m_pDirector->pushScene(b);
    frame(0.1);
    m_pDirector->pushScene(pending); // not yet running

    m_pDirector->popAllScenes();
    EXPECT_EQ(m_pDirector->getRunningScene(), nullptr);
    EXPECT_FALSE(b->isRunning());
    EXPECT_EQ(b->exits, 1);
    EXPECT_EQ(a->exits, 1); // left the stage when b was pushed; only cleaned up now
    EXPECT_EQ(pending->exits, 0);
    EXPECT_EQ(a->cleanups + b->cleanups + pending->cleanups, 3);
    for (CCScene* s : {(CCScene*)a, (CCScene*)b, (CCScene*)pending})
    {
        EXPECT_EQ(s->retainCount(), 1u); // only ours is left
    }

    frame(0.1); // draws the empty stage; the pending scene never runs
    EXPECT_EQ(m_pDirector->getRunningScene(), nullptr);
    EXPECT_EQ(pending->enters, 0);
    for (CCScene* s : {(CCScene*)a, (CCScene*)b, (CCScene*)pending})
    {
        EXPECT_EQ(s->retainCount(), 1u);
        s->release();
    }
}

TEST_F(DirectorTest, PopAllScenesAlsoEndsARunningSceneAlreadyReplacedOnTheStack)
{
    CountingScene* a = CountingScene::create();
    a->retain();
    m_pDirector->runWithScene(a);
    frame(0.1);
    m_pDirector->replaceScene(CountingScene::create()); // a runs until the next frame, but is off the stack

    m_pDirector->popAllScenes();
    EXPECT_FALSE(a->isRunning());
    EXPECT_EQ(a->exits, 1);
    EXPECT_EQ(a->cleanups, 1);
    frame(0.1);
    EXPECT_EQ(a->retainCount(), 1u);
    a->release();
}

TEST_F(DirectorTest, EndPurgesTheDirectorOnTheNextPass)
{
    CountingScene* a = CountingScene::create();
    a->retain();
    m_pDirector->runWithScene(a);
    m_pDirector->setSpeed(4.0f);
    frame(0.1);
    EXPECT_EQ(m_pProbe->retainCount(), 2u);

    m_pDirector->end();
    frame(0.1); // purges instead of drawing
    EXPECT_EQ(a->exits, 1);
    EXPECT_EQ(a->cleanups, 1);
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_EQ(m_pProbe->retainCount(), 1u); // the scheduler let go
    a->release();

    // A fresh director takes its place.
    m_pDirector = CCDirector::sharedDirector();
    EXPECT_EQ(m_pDirector->getRunningScene(), nullptr);
    EXPECT_EQ(m_pDirector->getTotalFrames(), 0u);
    EXPECT_FLOAT_EQ(m_pDirector->getSpeed(), 1.0f);
}

TEST_F(DirectorTest, BackgroundNameAndReleaseWithoutAView)
{
    EXPECT_STREQ(m_pDirector->getDrawBackground(), "");
    m_pDirector->setDrawBackground("bars.png");
    EXPECT_STREQ(m_pDirector->getDrawBackground(), "bars.png");
    // No view: nothing to draw, and the name stays.
    frame(0.1);
    m_pDirector->releaseBackground();
    EXPECT_STREQ(m_pDirector->getDrawBackground(), "bars.png");
}

TEST_F(DirectorTest, LocationManagerIsOwnedByTheDirector)
{
    CCLocationManager* owned = m_pDirector->getLocationManager();
    ASSERT_NE(owned, nullptr);
    m_pDirector->setLocationManager(owned); // the same object: kept
    EXPECT_EQ(m_pDirector->getLocationManager(), owned);

    CCLocationManager* other = new CCLocationManager();
    m_pDirector->setLocationManager(other); // the old one is deleted (LeakSanitizer, when on, checks it)
    EXPECT_EQ(m_pDirector->getLocationManager(), other);
}

class RecordingDelegate : public CCLocationDelegate
{
public:
    virtual void onLocationUpdate(const CCLocation& location) { fixes.push_back(location); }
    std::vector<CCLocation> fixes;
};

// The wrapper ages fixes against its wall clock. A fixed one keeps each case's age what the case
// says: read from the system clock, the time the machine takes between the cases adds to it.
const double kWallNow = 1700000000.0;
double fixedWallClock()
{
    return kWallNow;
}

struct FixedWallClock
{
    FixedWallClock() { LocationDelegateWrapper::setWallClock(fixedWallClock); }
    ~FixedWallClock() { LocationDelegateWrapper::setWallClock(NULL); }
};

TEST_F(DirectorTest, LocationFixesReachTheDelegateUnlessStale)
{
    RecordingDelegate delegate;
    CCLocationManager* manager = m_pDirector->getLocationManager();
    manager->setDelegate(&delegate);
    manager->start();

    FixedWallClock wallClock;
    const double now = kWallNow;
    struct Case
    {
        double age;
        bool delivered;
    };
    // Ages are truncated to whole seconds before the comparison.
    const Case cases[] = {{0.0, true}, {-119.5, true}, {119.5, true}, {-121.0, false}, {125.0, false}};
    LocationDelegateWrapper* wrapper = LocationDelegateWrapper::sharedInstance();
    for (const Case& c : cases)
    {
        size_t before = delegate.fixes.size();
        CCLocation fix = {10.5, 20.25, 5.0, now + c.age};
        wrapper->didUpdateToLocation(fix);
        EXPECT_EQ(delegate.fixes.size(), before + (c.delivered ? 1 : 0)) << "age " << c.age;
    }
    ASSERT_FALSE(delegate.fixes.empty());
    EXPECT_DOUBLE_EQ(delegate.fixes[0].longitude, 10.5);
    EXPECT_DOUBLE_EQ(delegate.fixes[0].latitude, 20.25);

    manager->stop();
    CCLocation fix = {1, 2, 3, now};
    size_t before = delegate.fixes.size();
    wrapper->didUpdateToLocation(fix);
    EXPECT_EQ(delegate.fixes.size(), before);

    manager->setDelegate(NULL);
    manager->start();
    wrapper->didUpdateToLocation(fix);
    EXPECT_EQ(delegate.fixes.size(), before);
    manager->stop();
}

} // namespace
