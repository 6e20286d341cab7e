// Interval actions stepped through an action manager with fixed frame times: values along the
// way and at the end, reverses, sequences, repeats, spawns and wrappers.
#include "action_test_support.h"
#include "CCDirector.h"
#include "actions/CCAction.h"
#include "cocoa/CCArray.h"

#include <algorithm>
#include <cfloat>

using namespace cocos2d;
using actiontest::ActionTest;
using actiontest::WatchedNode;

namespace
{

// Checks interval actions by running them on watched nodes through the fixture's action manager
// and advancing time with tick, where tick(dt, n) runs n frames of dt seconds. Small readers turn
// a node's position, scale, rotation, skew, opacity or colour into a vector of floats, and
// expectValues compares two such vectors component by component. Each test builds actions, hands
// them to run, ticks, then checks property values, the log written by logCall actions, and how
// many actions running still counts for the node. Because a run's first frame lands at progress 0,
// elapsed time in every test is counted from the second frame.
typedef std::vector<float> Values;

Values positionOf(WatchedNode* n)
{
    return {n->getPosition().x, n->getPosition().y};
}

Values scaleOf(WatchedNode* n)
{
    return {n->getScaleX(), n->getScaleY()};
}

Values rotationOf(WatchedNode* n)
{
    return {n->getRotation()};
}

Values skewOf(WatchedNode* n)
{
    return {n->getSkewX(), n->getSkewY()};
}

Values opacityOf(WatchedNode* n)
{
    // Opacity is a whole number, so half-way expectations are whole too: FadeIn expects 127 where
    // 255 × 0.5 is 127.5.
    return {(float)n->getOpacity()};
}

Values colorOf(WatchedNode* n)
{
    const ccColor3B& c = n->getColor();
    return {(float)c.r, (float)c.g, (float)c.b};
}

// A size mismatch ends the helper at once, because ASSERT returns from it, so no component past
// the shorter vector is read. Otherwise each component may differ by at most 0.001, and a failure
// names the case and the component index.
void expectValues(const Values& expected, const Values& actual, const std::string& what)
{
    ASSERT_EQ(expected.size(), actual.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NEAR(expected[i], actual[i], 1e-3) << what << " component " << i;
    }
}

// One row of the midpoint table. setUp gives the node its starting values, make builds a fresh
// action for each row, read picks the property to check, and atHalf and atEnd are the readings
// expected after 0.5 s and 1 s of progress.
struct PropertyCase
{
    const char* name;
    std::function<void(WatchedNode*)> setUp;
    std::function<CCFiniteTimeAction*()> make; // every action lasts one second
    std::function<Values(WatchedNode*)> read;
    Values atHalf;
    Values atEnd;
};

// With P0 at the start, the cubic at t = 0.5 weighs the four points 1/8, 3/8, 3/8, 1/8. BezierBy
// from (0,0) gives (50, 75). BezierTo starts from (10,10) yet ends on (100, 0), so its points are
// absolute; taken relative to the start they give (51.25, 76.25).
ccBezierConfig bezier(CCPoint c1, CCPoint c2, CCPoint end)
{
    ccBezierConfig c;
    c.controlPoint_1 = c1;
    c.controlPoint_2 = c2;
    c.endPosition = end;
    return c;
}

TEST_F(ActionTest, IntervalActionsPassTheirMidpointAndStopExactlyAtTheirEnd)
{
    // Every row runs for one second except Place, whose zero length skips the half-way check.
    // RotateTo rows expect the shorter turn: 0 to 270 goes -90 (half -45), and 350 to 90 goes
    // +100, ending at 450. JumpBy's single 50-high jump is at its top half way, giving (50, 50).
    // JumpTo's two jumps have just landed once half way, so only the straight-line part shows,
    // (50, 10). TintBy's blue would reach 260, and the rows hold it at 255.
    const PropertyCase cases[] = {
        {"MoveBy",
         [](WatchedNode* n) { n->setPosition(ccp(10, 10)); },
         [] { return CCMoveBy::create(1, ccp(100, -50)); },
         positionOf,
         {60, -15},
         {110, -40}},
        {"MoveTo",
         [](WatchedNode* n) { n->setPosition(ccp(0, 50)); },
         [] { return CCMoveTo::create(1, ccp(100, 0)); },
         positionOf,
         {50, 25},
         {100, 0}},
        {"ScaleTo",
         [](WatchedNode* n) { n->setScale(1); },
         [] { return CCScaleTo::create(1, 3); },
         scaleOf,
         {2, 2},
         {3, 3}},
        {"ScaleTo xy",
         [](WatchedNode* n) { n->setScale(1); },
         [] { return CCScaleTo::create(1, 3, 0); },
         scaleOf,
         {2, 0.5f},
         {3, 0}},
        {"ScaleBy",
         [](WatchedNode* n) { n->setScale(1.5f); },
         [] { return CCScaleBy::create(1, 2); },
         scaleOf,
         {2.25f, 2.25f},
         {3, 3}},
        {"RotateTo takes the short way backwards",
         [](WatchedNode* n) { n->setRotation(0); },
         [] { return CCRotateTo::create(1, 270); },
         rotationOf,
         {-45},
         {-90}},
        {"RotateTo takes the short way across 360",
         [](WatchedNode* n) { n->setRotation(350); },
         [] { return CCRotateTo::create(1, 90); },
         rotationOf,
         {400},
         {450}},
        {"RotateBy",
         [](WatchedNode* n) { n->setRotation(10); },
         [] { return CCRotateBy::create(1, 720); },
         rotationOf,
         {370},
         {730}},
        {"SkewTo",
         [](WatchedNode*) {},
         [] { return CCSkewTo::create(1, 30, -20); },
         skewOf,
         {15, -10},
         {30, -20}},
        {"SkewBy",
         [](WatchedNode* n)
         {
             // Both skews start at 5, so SkewBy(10, -10) reads (10, 0) half way and (15, -5) at
             // the end.
             n->setSkewX(5);
             n->setSkewY(5);
         },
         [] { return CCSkewBy::create(1, 10, -10); },
         skewOf,
         {10, 0},
         {15, -5}},
        {"JumpBy",
         [](WatchedNode*) {},
         [] { return CCJumpBy::create(1, ccp(100, 0), 50, 1); },
         positionOf,
         {50, 50},
         {100, 0}},
        {"JumpTo",
         [](WatchedNode*) {},
         [] { return CCJumpTo::create(1, ccp(100, 20), 30, 2); },
         positionOf,
         {50, 10},
         {100, 20}},
        {"BezierBy",
         [](WatchedNode*) {},
         [] { return CCBezierBy::create(1, bezier(ccp(0, 100), ccp(100, 100), ccp(100, 0))); },
         positionOf,
         {50, 75},
         {100, 0}},
        {"BezierTo",
         [](WatchedNode* n) { n->setPosition(ccp(10, 10)); },
         [] { return CCBezierTo::create(1, bezier(ccp(0, 100), ccp(100, 100), ccp(100, 0))); },
         positionOf,
         {51.25f, 76.25f},
         {100, 0}},
        {"FadeIn",
         [](WatchedNode* n) { n->setOpacity(0); },
         [] { return CCFadeIn::create(1); },
         opacityOf,
         {127},
         {255}},
        {"FadeOut",
         [](WatchedNode* n) { n->setOpacity(255); },
         [] { return CCFadeOut::create(1); },
         opacityOf,
         {127},
         {0}},
        {"FadeTo",
         [](WatchedNode* n) { n->setOpacity(255); },
         [] { return CCFadeTo::create(1, 55); },
         opacityOf,
         {155},
         {55}},
        {"TintTo",
         [](WatchedNode* n) { n->setColor(ccc3(255, 0, 255)); },
         [] { return CCTintTo::create(1, 0, 100, 255); },
         colorOf,
         {127, 50, 255},
         {0, 100, 255}},
        {"TintBy stays within 0..255",
         [](WatchedNode* n) { n->setColor(ccc3(200, 100, 250)); },
         [] { return CCTintBy::create(1, -100, 50, 10); },
         colorOf,
         {150, 125, 255},
         {100, 150, 255}},
        {"ReverseTime runs its action backwards",
         [](WatchedNode*) {},
         [] { return CCReverseTime::create(CCMoveBy::create(1, ccp(100, 0))); },
         positionOf,
         {50, 0},
         {0, 0}},
        {"Place", [](WatchedNode*) {}, [] { return CCPlace::create(ccp(7, 8)); }, positionOf, {7, 8}, {7, 8}},
    };

    for (const PropertyCase& c : cases)
    {
        // Each row gets a new node, so no earlier row leaves values or actions behind.
        WatchedNode* n = node();
        c.setUp(n);
        CCFiniteTimeAction* action = c.make();
        run(action, n);

        tick(0.5f); // the first step of a run is at progress 0, whatever the frame time
        // Place has zero length, so its single step both starts and ends it. For the others, two
        // more half-second frames reach progress 0.5 and then 1.
        if (action->getDuration() > 0)
        {
            tick(0.5f);
            expectValues(c.atHalf, c.read(n), std::string(c.name) + " at half");
            EXPECT_EQ(1u, running(n)) << c.name;
            tick(0.5f);
        }
        expectValues(c.atEnd, c.read(n), std::string(c.name) + " at the end");
        EXPECT_EQ(0u, running(n)) << c.name << " is removed when done";

        // An extra frame after the end shows that the finished, removed action no longer writes to
        // the node.
        tick(0.5f);
        expectValues(c.atEnd, c.read(n), std::string(c.name) + " after the end");
    }
}

TEST_F(ActionTest, JumpToLandsOnItsEndWhenRunAgainFromAnotherStart)
{
    WatchedNode* n = node();
    n->setPosition(ccp(10, 10));
    // A JumpTo must measure its path from wherever the node is when each run starts. The same
    // object runs again from (-40, 0), a copy runs from (5, 5), and all three runs must land on
    // (100, 20).
    CCJumpTo* jump = CCJumpTo::create(1, ccp(100, 20), 30, 2);
    run(jump, n);
    // Two one-second frames: the first is at progress 0, the second reaches the end.
    tick(1, 2);
    expectValues({100, 20}, positionOf(n), "first run");

    n->setPosition(ccp(-40, 0));
    run(jump, n);
    tick(1, 2);
    expectValues({100, 20}, positionOf(n), "second run");

    n->setPosition(ccp(5, 5));
    CCJumpTo* copy = (CCJumpTo*)jump->copy()->autorelease();
    run(copy, n);
    tick(1, 2);
    expectValues({100, 20}, positionOf(n), "copy");
}

// A named factory. Each loop pass builds a fresh action, so no case reuses one that has already
// stepped.
struct ReverseCase
{
    const char* name;
    std::function<CCFiniteTimeAction*()> make;
};

TEST_F(ActionTest, ReverseOfAByActionBringsTheNodeBack)
{
    // The Spawn row lasts as long as its 1 s move, Sequence lasts 1.5 s and Repeat 0.75 s. Each
    // reverse must match its action's length.
    const ReverseCase cases[] = {
        {"MoveBy", [] { return CCMoveBy::create(1, ccp(30, -70)); }},
        {"RotateBy", [] { return CCRotateBy::create(1, 135); }},
        {"ScaleBy", [] { return CCScaleBy::create(1, 2, 4); }},
        {"SkewBy", [] { return CCSkewBy::create(1, 20, -15); }},
        {"JumpBy", [] { return CCJumpBy::create(1, ccp(40, 10), 25, 3); }},
        {"BezierBy", [] { return CCBezierBy::create(1, bezier(ccp(10, 50), ccp(60, -20), ccp(80, 30))); }},
        {"TintBy", [] { return CCTintBy::create(1, -40, 30, 20); }},
        {"Sequence",
         []
         {
             return CCSequence::create(CCMoveBy::create(0.5f, ccp(10, 0)), CCRotateBy::create(0.5f, 90),
                                       CCScaleBy::create(0.5f, 3), NULL);
         }},
        {"Spawn", []
         { return CCSpawn::create(CCMoveBy::create(1, ccp(10, 5)), CCRotateBy::create(0.25f, -30), NULL); }},
        {"Repeat", [] { return CCRepeat::create(CCMoveBy::create(0.25f, ccp(3, 4)), 3); }},
        {"EaseIn", [] { return CCEaseIn::create(CCMoveBy::create(1, ccp(50, 0)), 2); }},
        {"EaseBounceOut", [] { return CCEaseBounceOut::create(CCRotateBy::create(1, 40)); }},
    };

    for (const ReverseCase& c : cases)
    {
        WatchedNode* n = node();
        // Every property is moved off its default, so whatever a case changes has a distinct start
        // to return to. A colour of 100 leaves room for TintBy's -40 and +30 without leaving
        // 0..255.
        n->setPosition(ccp(5, 6));
        n->setRotation(12);
        n->setScale(1.5f);
        n->setSkewX(3);
        n->setSkewY(4);
        n->setColor(ccc3(100, 100, 100));
        std::vector<Values> start = {positionOf(n), rotationOf(n), scaleOf(n), skewOf(n), colorOf(n)};

        CCFiniteTimeAction* action = c.make();
        CCFiniteTimeAction* back = action->reverse();
        ASSERT_TRUE(back != NULL) << c.name;
        EXPECT_FLOAT_EQ(action->getDuration(), back->getDuration()) << c.name;

        // The action and its reverse run back to back, so the node should end where it started.
        run(CCSequence::create(action, back, NULL), n);
        // Eighty frames of 0.1 s give 8 s, far more than the longest pair: two 1.5 s sequences.
        tick(0.1f, 80);
        ASSERT_EQ(0u, running(n)) << c.name;

        std::vector<Values> end = {positionOf(n), rotationOf(n), scaleOf(n), skewOf(n), colorOf(n)};
        for (size_t i = 0; i < start.size(); ++i)
        {
            expectValues(start[i], end[i], c.name);
        }
    }
}

TEST_F(ActionTest, SequenceFiresEachInstantActionOnceInOrderWhateverTheFrameTime)
{
    // The frame times range from a hundredth of a second up to 25 s, which is longer than the
    // whole 1.75 s sequence. At every frame time, each instant action must fire once and in order.
    const float frameTimes[] = {0.01f, 0.1f, 0.3f, 1.0f, 25.0f};
    for (float dt : frameTimes)
    {
        log.clear();
        WatchedNode* n = node();
        CCSequence* seq = CCSequence::create(logCall("A"), CCMoveBy::create(1, ccp(100, 0)), logCall("B"),
                                             CCDelayTime::create(0.5f), logCall("C"), logCall("D"),
                                             CCMoveBy::create(0.25f, ccp(0, 10)), logCall("E"), NULL);
        run(seq, n);
        // 400 frames cover at least 4 s, even at the smallest frame time.
        tick(dt, 400);
        EXPECT_EQ((std::vector<std::string>{"A", "B", "C", "D", "E"}), log) << "dt " << dt;
        expectValues({100, 10}, positionOf(n), "end position");
        EXPECT_EQ(0u, running(n));
    }
}

TEST_F(ActionTest, SequenceRunsItsSecondActionOnlyAfterTheFirstHasFinished)
{
    WatchedNode* n = node();
    float xWhenCalled = -1;
    run(CCSequence::create(CCMoveBy::create(1, ccp(100, 0)),
                           call([&](CCNode*) { xWhenCalled = n->getPositionX(); }), NULL),
        n);
    // The frames land at progress 0, 0.25, 0.5 and 0.75, so the move has not finished and the call
    // has not run.
    tick(0.25f, 4);
    EXPECT_EQ(-1, xWhenCalled);
    // The fifth frame reaches 1 s, and the call must see the move already at 100.
    tick(0.25f);
    EXPECT_FLOAT_EQ(100, xWhenCalled);
}

TEST_F(ActionTest, SequenceSplitsAtTheBoundaryAndFinishesTheFirstActionWhenAFrameJumpsOverIt)
{
    struct Case
    {
        float dt;
        Values afterSecondFrame;
    } cases[] = {
        {1.0f, {10, 0}}, // exactly on the boundary: first done, second at its start
        {1.5f, {10, 5}}, // past the boundary: first done, second half-way
        {0.5f, {5, 0}},  // before it
        {9.0f, {10, 10}},
    };
    for (const Case& c : cases)
    {
        WatchedNode* n = node();
        run(CCSequence::createWithTwoActions(CCMoveBy::create(1, ccp(10, 0)),
                                             CCMoveBy::create(1, ccp(0, 10))),
            n);
        // The first frame is at progress 0, so the second is dt into the two one-second moves. For
        // example, 9 s finishes both, giving (10, 10).
        tick(c.dt, 2);
        expectValues(c.afterSecondFrame, positionOf(n), "dt " + std::to_string(c.dt));
    }
}

TEST_F(ActionTest, SequenceOfInstantActionsFiresEachOnceWithinTwoSteps)
{
    WatchedNode* n = node();
    run(CCSequence::create(logCall("A"), logCall("B"), NULL), n);
    // One frame fires both instant actions.
    tick(1.0f / 60);
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), log);
    EXPECT_EQ(1u, running(n)) << "an action without length still takes a second step";
    // Three more frames neither fire them again nor keep the sequence.
    tick(1.0f / 60, 3);
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), log);
    EXPECT_EQ(0u, running(n));

    // Longer chains nest: the last action of three comes with the second step.
    log.clear();
    run(CCSequence::create(logCall("A"), logCall("B"), logCall("C"), NULL), n);
    tick(1.0f / 60, 2);
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), log);
    EXPECT_EQ(0u, running(n));
    // Frames after the sequence ends log nothing more.
    tick(1.0f / 60, 2);
    EXPECT_EQ(3u, log.size());
}

TEST_F(ActionTest, SequenceFactoriesBuildTheSameChain)
{
    // The lengths 0.5 + 0.25 + 0.25 add up to 1 s.
    CCArray* actions = CCArray::create(CCMoveBy::create(0.5f, ccp(10, 0)), CCDelayTime::create(0.25f),
                                       CCMoveBy::create(0.25f, ccp(0, 10)), NULL);
    CCSequence* fromArray = CCSequence::create(actions);
    ASSERT_TRUE(fromArray != NULL);
    EXPECT_FLOAT_EQ(1.0f, fromArray->getDuration());

    // A single action with a NULL terminator, and a one-element array, each yield a sequence as
    // long as that action.
    CCSequence* single = CCSequence::create(CCMoveBy::create(2, ccp(10, 0)), NULL);
    ASSERT_TRUE(single != NULL);
    EXPECT_FLOAT_EQ(2.0f, single->getDuration());
    CCSequence* singleFromArray = CCSequence::create(CCArray::create(CCMoveBy::create(2, ccp(10, 0)), NULL));
    ASSERT_TRUE(singleFromArray != NULL);
    EXPECT_FLOAT_EQ(2.0f, singleFromArray->getDuration());

    // A NULL first action or an empty array yields no sequence at all.
    EXPECT_TRUE(CCSequence::create((CCFiniteTimeAction*)NULL, NULL) == NULL);
    EXPECT_TRUE(CCSequence::create(CCArray::create()) == NULL);

    WatchedNode* a = node();
    WatchedNode* b = node();
    run(fromArray, a);
    run(single, b);
    // Six half-second frames reach 2.5 s past the first step, past the end of both sequences.
    tick(0.5f, 6);
    expectValues({10, 10}, positionOf(a), "array sequence");
    expectValues({10, 0}, positionOf(b), "one-action sequence");
    EXPECT_EQ(0u, running(a));
    EXPECT_EQ(0u, running(b));
}

TEST_F(ActionTest, RepeatRunsItsActionTheGivenNumberOfTimes)
{
    struct Case
    {
        unsigned int times;
        float dt;
    } cases[] = {{1, 0.1f}, {3, 0.1f}, {3, 0.25f}, {3, 1.0f}, {4, 100.0f}, {0, 0.1f}};

    for (const Case& c : cases)
    {
        log.clear();
        WatchedNode* n = node();
        CCRepeat* repeat = CCRepeat::create(
            CCSequence::create(logCall("start"), CCMoveBy::create(0.5f, ccp(10, 0)), logCall("end"), NULL),
            c.times);
        // A zero-count repeat is expected to report FLT_EPSILON rather than 0. Otherwise the
        // length is 0.5 s per run, e.g. 1.5 s for three runs.
        EXPECT_FLOAT_EQ(c.times ? 0.5f * c.times : FLT_EPSILON, repeat->getDuration());
        run(repeat, n);
        // 200 frames cover at least 20 s.
        tick(c.dt, 200);

        // Each run must log start then end, with no run merged or skipped, even when one frame
        // spans several runs.
        std::vector<std::string> expected;
        for (unsigned int i = 0; i < c.times; ++i)
        {
            expected.push_back("start");
            expected.push_back("end");
        }
        std::string what = std::to_string(c.times) + " times, dt " + std::to_string(c.dt);
        EXPECT_EQ(expected, log) << what;
        expectValues({10.0f * c.times, 0}, positionOf(n), what);
        EXPECT_EQ(0u, running(n)) << what;
    }
}

TEST_F(ActionTest, RepeatOfAnInstantActionFiresItEveryTime)
{
    const unsigned int counts[] = {1, 2, 5};
    for (unsigned int times : counts)
    {
        log.clear();
        WatchedNode* n = node();
        // This repeats an action with no length; within five frames it must fire exactly as many
        // times as the count.
        run(CCRepeat::create(logCall("x"), times), n);
        tick(0.1f, 5);
        EXPECT_EQ(times, log.size());
        EXPECT_EQ(0u, running(n));
    }
}

TEST_F(ActionTest, RepeatEndsOnTheExactEndValueAtEveryRunBoundary)
{
    WatchedNode* n = node();
    run(CCRepeat::create(CCMoveBy::create(1, ccp(10, 0)), 3), n);
    // The first frame is at progress 0. Each later 1 s frame ends one run, so x must land exactly
    // on 10, 20 and 30 with no drift.
    tick(1);
    const float expected[] = {10, 20, 30};
    for (float x : expected)
    {
        tick(1);
        EXPECT_FLOAT_EQ(x, n->getPositionX());
    }
    EXPECT_EQ(0u, running(n));
}

TEST_F(ActionTest, RepeatForeverRestartsItsActionAndCarriesTheOvershoot)
{
    WatchedNode* n = node();
    int calls = 0;
    run(CCRepeatForever::create(
            CCSequence::create(CCMoveBy::create(1, ccp(10, 0)), call([&](CCNode*) { ++calls; }), NULL)),
        n);
    // After the progress-0 frame, each 1 s frame completes one pass of the move and its call.
    tick(1);
    for (int frame = 1; frame <= 5; ++frame)
    {
        tick(1);
        EXPECT_EQ(frame, calls);
        EXPECT_FLOAT_EQ(10.0f * frame, n->getPositionX());
    }
    // RepeatForever never finishes, so it is still counted as running.
    EXPECT_EQ(1u, running(n));

    WatchedNode* m = node();
    run(CCRepeatForever::create(CCMoveBy::create(1, ccp(10, 0))), m);
    tick(0.75f, 4); // progress 0, .75, 1.5, 2.25 seconds
    // At 2.25 s the first pass has ended at 1 s, the second at 2 s, and 0.25 s into the third
    // gives 22.5. This shows that time past each pass's end carries into the next.
    EXPECT_FLOAT_EQ(22.5f, m->getPositionX());
}

TEST_F(ActionTest, StoppingARepeatForeverStopsTheRunOfItsAction)
{
    WatchedNode* n = node();
    CCRepeatForever* forever = CCRepeatForever::create(CCBlink::create(1, 1));
    // Here the action is started and stepped directly, without the manager.
    forever->startWithTarget(n);
    // At progress 0 the single blink hides the node.
    forever->step(0);
    EXPECT_FALSE(n->isVisible());
    forever->stop();
    EXPECT_TRUE(n->isVisible()) << "the blink put the visibility back";
}

TEST_F(ActionTest, SpawnLastsAsLongAsItsLongestActionAndRunsTheOthersToTheirEnd)
{
    WatchedNode* n = node();
    CCSpawn* spawn =
        CCSpawn::create(CCMoveBy::create(1, ccp(10, 0)), CCRotateBy::create(3, 90), logCall("now"), NULL);
    // The one-second move, the three-second rotation and the instant call give a length of 3 s.
    EXPECT_FLOAT_EQ(3.0f, spawn->getDuration());
    run(spawn, n);

    // Frames at 0, 0.5 and 1 s: the move is done at 10, and the rotation is a third of the way, at
    // 30.
    tick(0.5f, 3);
    EXPECT_FLOAT_EQ(10, n->getPositionX());
    EXPECT_FLOAT_EQ(30, n->getRotation());
    // At 2.5 s the spawn is still running for the rotation.
    tick(0.5f, 3);
    EXPECT_EQ(1u, running(n));
    // The 3 s frame ends the spawn. Across all frames the instant call must have fired only once.
    tick(0.5f);
    EXPECT_FLOAT_EQ(90, n->getRotation());
    EXPECT_EQ(0u, running(n));
    EXPECT_EQ((std::vector<std::string>{"now"}), log);
}

TEST_F(ActionTest, SpawnOfInstantActionsFiresEachOnce)
{
    WatchedNode* n = node();
    run(CCSpawn::create(logCall("a"), logCall("b"), NULL), n);
    // Over four frames, each instant action must fire once, in order.
    tick(0.1f, 4);
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), log);
    EXPECT_EQ(0u, running(n));
}

TEST_F(ActionTest, DelayTimeWaitsItsLength)
{
    WatchedNode* n = node();
    run(CCSequence::create(CCDelayTime::create(1), logCall("after"), NULL), n);
    tick(0.25f, 4); // 0.75 s in
    EXPECT_TRUE(log.empty());
    // The frame at 1 s ends the delay and fires the call.
    tick(0.25f);
    EXPECT_EQ(1u, log.size());
    EXPECT_EQ(0u, running(n));
}

TEST_F(ActionTest, ZeroLengthIntervalActionTakesTwoStepsFromZeroToOne)
{
    WatchedNode* n = node();
    // A zero length is expected to come back as FLT_EPSILON. The probe's last field is read after
    // each frame and must be 0, then 1.
    actiontest::ProbeAction* probe = actiontest::ProbeAction::create(0);
    EXPECT_EQ(FLT_EPSILON, probe->getDuration());
    run(probe, n);
    tick(1);
    EXPECT_EQ(0, probe->last);
    EXPECT_EQ(1u, running(n));
    tick(1);
    EXPECT_EQ(1, probe->last);
    EXPECT_EQ(0u, running(n));
}

TEST_F(ActionTest, SpeedScalesTheFrameTimeOfItsAction)
{
    WatchedNode* n = node();
    CCSpeed* speed = CCSpeed::create(CCMoveBy::create(2, ccp(100, 0)), 2);
    run(speed, n);
    // This is the progress-0 frame.
    tick(0.25f);
    // 0.5 s of frames at speed 2 is 1 s of the 2 s move, so x is 50.
    tick(0.25f, 2);
    EXPECT_FLOAT_EQ(50, n->getPositionX());
    speed->setSpeed(0.5f);
    // 1 s at half speed is 0.5 s of the move, so x is 75.
    tick(1);
    EXPECT_FLOAT_EQ(75, n->getPositionX());
    speed->setSpeed(4);
    // 0.25 s at speed 4 is the last 1 s of the move, so x reaches 100 and the action ends.
    tick(0.25f);
    EXPECT_FLOAT_EQ(100, n->getPositionX());
    EXPECT_EQ(0u, running(n));

    // The reverse keeps speed 4 and wraps the move's reverse. After its progress-0 frame, 0.5 s ×
    // 4 = 2 s runs the whole -100.
    CCSpeed* back = speed->reverse();
    ASSERT_TRUE(back != NULL);
    EXPECT_FLOAT_EQ(4, back->getSpeed());
    run(back, n);
    tick(0.5f, 2);
    EXPECT_FLOAT_EQ(0, n->getPositionX());
}

TEST_F(ActionTest, TargetedActionChangesItsOwnNodeAndFiresAnInstantActionOnce)
{
    WatchedNode* runner = node();
    WatchedNode* other = node();
    CCNode* seen = NULL;
    int calls = 0;
    // The spawn runs on runner, but both of its parts are redirected to other.
    run(CCSpawn::create(CCTargetedAction::create(other, CCMoveBy::create(1, ccp(0, 40))),
                        CCTargetedAction::create(other, callN(
                                                            [&](CCNode* n)
                                                            {
                                                                seen = n;
                                                                ++calls;
                                                            })),
                        NULL),
        runner);
    // Frames at 0, 0.5 and 1 s finish the move, and the call must have seen other exactly once.
    tick(0.5f, 3);
    EXPECT_FLOAT_EQ(40, other->getPositionY());
    EXPECT_FLOAT_EQ(0, runner->getPositionY());
    EXPECT_EQ(other, seen);
    EXPECT_EQ(1, calls);
}

TEST_F(ActionTest, BlinkTogglesVisibilityAndRestoresItWhenDone)
{
    const bool starts[] = {true, false};
    for (bool visible : starts)
    {
        WatchedNode* n = node();
        n->setVisible(visible);
        run(CCBlink::create(1, 2), n); // each blink: hidden in the first half of its slice
        std::vector<bool> seen;
        for (int i = 0; i < 4; ++i)
        {
            // The frames fall at 0, 0.3, 0.6 and 0.9 s. Each blink lasts 0.5 s and hides the node
            // until 0.25 s into it, giving hidden, shown, hidden, shown whatever the starting
            // visibility.
            tick(i == 0 ? 0 : 0.3f);
            seen.push_back(n->isVisible());
        }
        EXPECT_EQ((std::vector<bool>{false, true, false, true}), seen);
        // At 1.2 s the blink is over, and it must leave visibility as it was before the run.
        tick(0.3f);
        EXPECT_EQ(0u, running(n));
        EXPECT_EQ(visible, n->isVisible());
    }
}

TEST_F(ActionTest, FollowKeepsTheFollowedNodeCentredWithinItsWorld)
{
    WatchedNode* layer = node();
    WatchedNode* hero = node();
    hero->onEnter(); // the follow ends when the followed node leaves the stage
    hero->setPosition(ccp(30, 150));
    CCSize win = CCDirector::sharedDirector()->getWinSize();
    CCPoint half = ccp(win.width / 2, win.height / 2);

    // Without a boundary, the layer sits at half the window minus the hero's position, which puts
    // the hero on the screen centre.
    run(CCFollow::create(hero), layer);
    tick(0.1f);
    expectValues({half.x - 30, half.y - 150}, positionOf(layer), "no boundary");

    // A world of the screen's size plus 100 each way: the layer may scroll by at most 100.
    WatchedNode* bounded = node();
    run(CCFollow::create(hero, CCRectMake(0, 0, win.width + 100, win.height + 100)), bounded);
    tick(0.1f);
    // With the boundary, each axis of that same offset is clamped to the range -100 to 0.
    float expectedX = std::max(-100.0f, std::min(0.0f, half.x - 30));
    float expectedY = std::max(-100.0f, std::min(0.0f, half.y - 150));
    expectValues({expectedX, expectedY}, positionOf(bounded), "bounded");

    EXPECT_EQ(1u, running(layer));
    // Taking the hero off the stage must end both follows on the next frame.
    hero->onExit();
    tick(0.1f);
    EXPECT_EQ(0u, running(layer));
    EXPECT_EQ(0u, running(bounded));
}

TEST_F(ActionTest, CopiesRunIndependentlyOfTheirOriginal)
{
    CCSequence* original =
        CCSequence::create(CCMoveBy::create(1, ccp(10, 0)), CCRotateBy::create(1, 90), NULL);
    original->setTag(7);
    CCSequence* copy = (CCSequence*)original->copy()->autorelease();
    EXPECT_EQ(7, copy->getTag());
    EXPECT_FLOAT_EQ(original->getDuration(), copy->getDuration());

    WatchedNode* a = node();
    WatchedNode* b = node();
    // The original is already half way through its first move when the copy starts on b, so any
    // progress shared between them would keep b from its end values.
    run(original, a);
    tick(0.5f, 2);
    run(copy, b);
    // Five more frames take a past 3 s and b to 2 s, so both have finished their 2 s sequences at
    // (10, 90).
    tick(0.5f, 5);
    expectValues({10, 90}, {a->getPositionX(), a->getRotation()}, "original");
    expectValues({10, 90}, {b->getPositionX(), b->getRotation()}, "copy");
}

} // namespace
