/*
 * Exercises CCScheduler through its public calls: per-frame updates ordered by priority, selector
 * timers with interval, repeat and delay, time scaling, pausing, and script-engine entries. Each
 * test advances the scheduler only by calling update with chosen deltas. Probe targets count their
 * callbacks and run hooks the test supplies, and those hooks can schedule, unschedule or clear the
 * scheduler from inside a tick. The fixture builds a fresh scheduler per test and collects the
 * probes, so teardown can release them after the scheduler gives its references back. Retain
 * counts check that scheduling holds a target and unscheduling returns it.
 */
#include "CCScheduler.h"
#include "cocoa/CCAutoreleasePool.h"
#include "cocoa/CCSet.h"
#include "script_support/CCScriptSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

USING_NS_CC;

namespace
{

// A target whose callbacks run a test-supplied function; counts its own destruction.
class Probe : public CCObject
{
public:
    // When given, destroyed points at a counter that the destructor increments, so a test can see
    // exactly when the last reference went away; the default NULL turns counting off.
    explicit Probe(std::string name, int* destroyed = NULL) : m_name(std::move(name)), m_pDestroyed(destroyed)
    {
    }
    ~Probe()
    {
        if (m_pDestroyed)
        {
            ++*m_pDestroyed;
        }
    }

    // Called for update entries. It counts the call and stores dt before running the optional
    // hook, so a hook that unschedules sees the counters already advanced.
    virtual void update(float dt)
    {
        ++m_updates;
        m_lastDt = dt;
        if (onUpdate)
        {
            onUpdate(dt);
        }
    }
    // Selector used for timers; m_lastDt receives the elapsed time the timer reports, which can
    // exceed its interval.
    void tick(float dt)
    {
        ++m_ticks;
        m_lastDt = dt;
        if (onTick)
        {
            onTick(dt);
        }
    }
    // A second selector on the same target, used to show that timers of one target run
    // independently; it leaves m_lastDt alone.
    void tock(float dt)
    {
        ++m_tocks;
        if (onTock)
        {
            onTock(dt);
        }
    }

    std::string m_name;
    int* m_pDestroyed;
    int m_updates = 0;
    int m_ticks = 0;
    int m_tocks = 0;
    // -1 means no callback has run yet, since every delta these tests pass is zero or positive.
    float m_lastDt = -1;
    // Optional hooks, run after the counters are updated, that let a test mutate the scheduler
    // from inside a tick.
    std::function<void(float)> onUpdate, onTick, onTock;
};

class SchedulerTest : public ::testing::Test
{
protected:
    // A new scheduler per test, so no entries or timers carry over between tests.
    void SetUp() override { m_pScheduler = new CCScheduler(); }
    // The scheduler is released first so it gives back its references, then each probe drops its
    // creation reference. Popping the pool manager drains objects autoreleased during the test,
    // such as the sets the pause calls return. CC_SAFE_RELEASE tolerates the NULL left by a test
    // that releases the scheduler itself.
    void TearDown() override
    {
        CC_SAFE_RELEASE(m_pScheduler);
        for (Probe* p : m_probes)
        {
            p->release();
        }
        CCPoolManager::sharedPoolManager()->pop();
    }

    // Every probe made here is held by the fixture until teardown, so its retain count starts at 1
    // and anything above that is held by the scheduler.
    Probe* probe(const std::string& name, int* destroyed = NULL)
    {
        Probe* p = new Probe(name, destroyed);
        m_probes.push_back(p);
        return p;
    }

    CCScheduler* m_pScheduler = NULL;
    std::vector<Probe*> m_probes;
};

// Expected order: system priority first, then ascending priority, with ties kept in scheduling
// order, e.g. n3 before n3b and z1 before z2.
TEST_F(SchedulerTest, UpdatesRunByPriorityThenInOrderOfScheduling)
{
    std::vector<std::string> order;
    const std::vector<std::pair<std::string, int>> targets = {
        {"p5", 5},   {"n3", -3}, {"z1", 0}, {"n10", -10}, {"z2", 0}, {"p2", 2}, {"sys", kCCPrioritySystem},
        {"n3b", -3}, {"p2b", 2}};
    for (const auto& t : targets)
    {
        Probe* p = probe(t.first);
        p->onUpdate = [&order, p](float) { order.push_back(p->m_name); };
        m_pScheduler->scheduleUpdateForTarget(p, t.second, false);
    }
    m_pScheduler->update(0.5f);
    EXPECT_EQ(order, (std::vector<std::string>{"sys", "n10", "n3", "n3b", "z1", "z2", "p2", "p2b", "p5"}));

    // Scheduling again keeps the first priority.
    order.clear();
    // m_probes[0] is p5; asking again with -100 must not move it, so it still runs last.
    m_pScheduler->scheduleUpdateForTarget(m_probes[0], -100, false);
    m_pScheduler->update(0.5f);
    EXPECT_EQ(order.back(), "p5");
}

TEST_F(SchedulerTest, TargetsAreRetainedWhileScheduled)
{
    Probe* p = probe("p");
    m_pScheduler->scheduleUpdateForTarget(p, 0, false);
    m_pScheduler->scheduleSelector(schedule_selector(Probe::tick), p, 0, false);
    // One reference from the fixture, one for the update entry, one for the timer.
    EXPECT_EQ(p->retainCount(), 3u);
    m_pScheduler->unscheduleSelector(schedule_selector(Probe::tick), p);
    EXPECT_EQ(p->retainCount(), 2u);
    m_pScheduler->unscheduleAllForTarget(p);
    EXPECT_EQ(p->retainCount(), 1u);

    m_pScheduler->scheduleSelector(schedule_selector(Probe::tick), p, 0, false);
    // Releasing the scheduler while a timer is live must give the target back, leaving only the
    // fixture's reference.
    m_pScheduler->release();
    m_pScheduler = NULL;
    EXPECT_EQ(p->retainCount(), 1u);
}

// Timer arithmetic: the first tick after scheduling only starts the timer's clock; a delay comes
// before the first call; repeat counts the calls after the first.
struct TimerCase
{
    // Used only as the test-case name, through PrintTo and the name generator below.
    const char* name;
    float interval;
    unsigned int repeat;
    float delay;
    float dt;
    int ticks;
    std::vector<int> callTicks; // 1-based ticks at which the selector ran
};

// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const TimerCase& c, std::ostream* os)
{
    *os << c.name;
}

class SchedulerTimerTest : public SchedulerTest, public ::testing::WithParamInterface<TimerCase>
{
};

TEST_P(SchedulerTimerTest, CallsAtTheExpectedTicks)
{
    const TimerCase& c = GetParam();
    Probe* p = probe("p");
    std::vector<int> calls;
    int tick = 0;
    // Captures tick by reference, so each call records the 1-based index of the update that fired
    // it.
    p->onTick = [&](float) { calls.push_back(tick); };
    // The overload taking repeat and delay; all three come straight from the case.
    m_pScheduler->scheduleSelector(schedule_selector(Probe::tick), p, c.interval, c.repeat, c.delay, false);
    for (tick = 1; tick <= c.ticks; ++tick)
    {
        m_pScheduler->update(c.dt);
    }
    EXPECT_EQ(calls, c.callTicks);
    // kCCRepeatForever timers never finish, so the retain check applies only to bounded repeats.
    if (c.repeat != kCCRepeatForever)
    {
        // A finished timer is gone and gives its target back.
        EXPECT_EQ(p->retainCount(), 1u);
    }
}

// HalfSecond: tick 1 only starts the clock, and ticks 2 and 3 add 0.25 each, reaching 0.5 at tick
// 3, then every second tick. ThreeTimes: repeat 2 gives three calls. DelayThenInterval: the 1.0 s
// delay is met after four 0.25 s steps (tick 5), the 0.5 s interval at tick 7, and repeat 1 stops
// it after two calls. LargeDelta: a 1.0 s step spans four 0.25 s intervals yet fires once per
// tick.
INSTANTIATE_TEST_SUITE_P(
    Counts, SchedulerTimerTest,
    ::testing::Values(TimerCase{"EveryFrame", 0.0f, kCCRepeatForever, 0.0f, 0.25f, 4, {2, 3, 4}},
                      TimerCase{"HalfSecond", 0.5f, kCCRepeatForever, 0.0f, 0.25f, 9, {3, 5, 7, 9}},
                      TimerCase{"OnceAfterInterval", 0.5f, 0, 0.0f, 0.25f, 10, {3}},
                      TimerCase{"ThreeTimes", 0.25f, 2, 0.0f, 0.25f, 10, {2, 3, 4}},
                      TimerCase{"DelayThenInterval", 0.5f, 1, 1.0f, 0.25f, 12, {5, 7}},
                      TimerCase{"DelayForever", 1.0f, kCCRepeatForever, 0.5f, 0.5f, 8, {2, 4, 6, 8}},
                      TimerCase{
                          "LargeDeltaFiresOncePerTick", 0.25f, kCCRepeatForever, 0.0f, 1.0f, 3, {2, 3}}),
    [](const ::testing::TestParamInfo<TimerCase>& info) { return std::string(info.param.name); });

TEST_F(SchedulerTest, TimerReportsElapsedTimeAndReschedulingOnlyChangesInterval)
{
    Probe* p = probe("p");
    // A 0.5 s interval, repeating forever.
    m_pScheduler->scheduleSelector(schedule_selector(Probe::tick), p, 0.5f, false);
    m_pScheduler->update(0.25f); // starts the clock
    m_pScheduler->update(0.25f);
    // Elapsed reaches 0.25 + 0.5 = 0.75, past the 0.5 interval; the callback gets the full 0.75,
    // not the interval.
    m_pScheduler->update(0.5f);
    EXPECT_EQ(p->m_ticks, 1);
    EXPECT_FLOAT_EQ(p->m_lastDt, 0.75f);

    // Scheduling the same selector again changes the existing timer's interval to 2.0 instead of
    // adding a second timer.
    m_pScheduler->scheduleSelector(schedule_selector(Probe::tick), p, 2.0f, false);
    EXPECT_EQ(p->retainCount(), 2u); // still one timer
    // Elapsed was reset after the last call, so 1.0 stays below 2.0 and the next 1.0 reaches it.
    m_pScheduler->update(1.0f);
    EXPECT_EQ(p->m_ticks, 1);
    m_pScheduler->update(1.0f);
    EXPECT_EQ(p->m_ticks, 2);
}

TEST_F(SchedulerTest, TimeScaleScalesEveryDelta)
{
    Probe* p = probe("p");
    m_pScheduler->scheduleUpdateForTarget(p, 0, false);
    // update receives the scaled delta: 0.5 * 0.5 = 0.25.
    m_pScheduler->setTimeScale(0.5f);
    m_pScheduler->update(0.5f);
    EXPECT_FLOAT_EQ(p->m_lastDt, 0.25f);
    // A zero scale still calls update, now with a delta of 0.
    m_pScheduler->setTimeScale(0.0f);
    m_pScheduler->update(0.5f);
    EXPECT_EQ(p->m_updates, 2);
    EXPECT_FLOAT_EQ(p->m_lastDt, 0.0f);
}

TEST_F(SchedulerTest, PauseAndResumeTargets)
{
    Probe* a = probe("a");
    Probe* b = probe("b");
    Probe* sys = probe("sys");
    Probe* timerOnly = probe("timerOnly");
    // a has both an update entry and a timer, and timerOnly has only a timer, so pausing is seen
    // on each kind.
    m_pScheduler->scheduleUpdateForTarget(a, -5, false);
    m_pScheduler->scheduleUpdateForTarget(b, 3, false);
    m_pScheduler->scheduleUpdateForTarget(sys, kCCPrioritySystem, false);
    m_pScheduler->scheduleSelector(schedule_selector(Probe::tick), a, 0, false);
    m_pScheduler->scheduleSelector(schedule_selector(Probe::tick), timerOnly, 0, false);

    m_pScheduler->pauseTarget(a);
    EXPECT_TRUE(m_pScheduler->isTargetPaused(a));
    EXPECT_FALSE(m_pScheduler->isTargetPaused(b));
    // timerOnly's first tick only starts its clock, hence 1 tick after two updates.
    m_pScheduler->update(0.1f);
    m_pScheduler->update(0.1f);
    EXPECT_EQ(a->m_updates, 0);
    EXPECT_EQ(a->m_ticks, 0);
    EXPECT_EQ(b->m_updates, 2);
    EXPECT_EQ(timerOnly->m_ticks, 1);

    // a's timer was paused from the start, so after resuming, its first tick only starts its
    // clock: two updates give 1 tick.
    m_pScheduler->resumeTarget(a);
    EXPECT_FALSE(m_pScheduler->isTargetPaused(a));
    m_pScheduler->update(0.1f);
    m_pScheduler->update(0.1f);
    EXPECT_EQ(a->m_updates, 2);
    EXPECT_EQ(a->m_ticks, 1);

    // Updates below the minimum priority keep running; every selector target is paused.
    CCSet* paused = m_pScheduler->pauseAllTargetsWithMinPriority(0);
    // b is included by its priority 3 ≥ 0, and a and timerOnly through their timers; sys keeps
    // running.
    EXPECT_EQ(paused->count(), 3);
    EXPECT_TRUE(paused->containsObject(a));
    EXPECT_TRUE(paused->containsObject(b));
    EXPECT_TRUE(paused->containsObject(timerOnly));
    EXPECT_FALSE(paused->containsObject(sys));
    m_pScheduler->update(0.1f);
    EXPECT_EQ(a->m_updates, 3); // priority -5: below the minimum
    EXPECT_EQ(a->m_ticks, 1);   // but its selectors are paused
    // b and timerOnly keep the values they had before this pause.
    EXPECT_EQ(b->m_updates, 4);
    EXPECT_EQ(sys->m_updates, 5);
    EXPECT_EQ(timerOnly->m_ticks, 3);

    // Resumes exactly the set returned above.
    m_pScheduler->resumeTargets(paused);
    m_pScheduler->update(0.1f);
    EXPECT_EQ(a->m_updates, 4);
    EXPECT_EQ(a->m_ticks, 2);
    EXPECT_EQ(b->m_updates, 5);
    EXPECT_EQ(timerOnly->m_ticks, 4);

    // Without a minimum every target is paused, including the system-priority one, so all four are
    // returned.
    CCSet* all = m_pScheduler->pauseAllTargets();
    EXPECT_EQ(all->count(), 4);
    EXPECT_TRUE(m_pScheduler->isTargetPaused(sys));
}

TEST_F(SchedulerTest, UnschedulingOthersAndItselfInsideATickSkipsNoLiveTarget)
{
    int destroyed = 0;
    Probe* a = probe("a");
    Probe* b = probe("b");
    Probe* c = probe("c");
    // Owned by the scheduler alone, so unscheduling itself drops its last reference.
    Probe* self = new Probe("self", &destroyed);
    std::vector<std::string> order;
    for (Probe* p : {a, b, c, self})
    {
        p->onUpdate = [&order, p](float) { order.push_back(p->m_name); };
    }
    // All four share priority 0, so they run in this order: a, self, b, c.
    m_pScheduler->scheduleUpdateForTarget(a, 0, false);
    m_pScheduler->scheduleUpdateForTarget(self, 0, false);
    m_pScheduler->scheduleUpdateForTarget(b, 0, false);
    m_pScheduler->scheduleUpdateForTarget(c, 0, false);
    // From here the update entry is self's only reference; destroyed records when it is freed.
    self->release();

    Probe* late = probe("late");
    late->onUpdate = [&order, late](float) { order.push_back(late->m_name); };
    Probe* early = probe("early");
    early->onUpdate = [&order, early](float) { order.push_back(early->m_name); };
    // b comes after a in this tick, so unscheduling it must stop it from running. late, at
    // priority 1, sorts after the current position and runs this tick; early, at -1, sorts before
    // it and waits.
    a->onUpdate = [&, a](float)
    {
        order.push_back(a->m_name);
        m_pScheduler->unscheduleUpdateForTarget(b);
        m_pScheduler->scheduleUpdateForTarget(late, 1, false);   // behind: runs in this tick
        m_pScheduler->scheduleUpdateForTarget(early, -1, false); // already passed: next tick
    };
    self->onUpdate = [&, self](float)
    {
        // Removing itself mid-callback must not free self while its own callback is running.
        m_pScheduler->unscheduleUpdateForTarget(self);
        // Still alive until the tick ends.
        order.push_back(self->m_name);
        EXPECT_EQ(destroyed, 0);
    };

    // b is skipped, self runs once and is freed when the tick ends, and late is appended.
    m_pScheduler->update(0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "self", "c", "late"}));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(b->retainCount(), 1u);

    order.clear();
    // Second tick: early now leads by priority. a's hook runs again, but b is already gone, and
    // late and early keep the places they already have.
    m_pScheduler->update(0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"early", "a", "c", "late"}));
}

TEST_F(SchedulerTest, TimerRemovingItselfOrItsNeighboursKeepsTheOthersRunning)
{
    Probe* a = probe("a");
    Probe* b = probe("b");
    Probe* c = probe("c");
    Probe* d = probe("d");
    // a holds two timers, so removing one mid-tick shows that the other still runs.
    m_pScheduler->scheduleSelector(schedule_selector(Probe::tick), a, 0, false);
    m_pScheduler->scheduleSelector(schedule_selector(Probe::tock), a, 0, false);
    m_pScheduler->scheduleSelector(schedule_selector(Probe::tick), b, 0, false);
    m_pScheduler->scheduleSelector(schedule_selector(Probe::tick), c, 0, false);
    m_pScheduler->update(0.1f); // starts the clocks

    // On a's next tick this removes its own timer and every entry of b, which has not had its turn
    // yet, then adds a timer for d.
    a->onTick = [&](float)
    {
        m_pScheduler->unscheduleSelector(schedule_selector(Probe::tick), a);
        m_pScheduler->unscheduleAllForTarget(b);
        m_pScheduler->scheduleSelector(schedule_selector(Probe::tick), d, 0, false);
    };
    m_pScheduler->update(0.1f);
    // a's tick ran once before it removed itself; b was removed before its turn.
    EXPECT_EQ(a->m_ticks, 1);
    EXPECT_EQ(a->m_tocks, 1); // the next timer of the same target still runs
    EXPECT_EQ(b->m_ticks, 0);
    EXPECT_EQ(c->m_ticks, 1);
    EXPECT_EQ(d->m_ticks, 0); // visited, but its first tick only starts its clock
    EXPECT_EQ(b->retainCount(), 1u);

    // d's second visit fires; a's tick stays removed while its tock keeps running.
    m_pScheduler->update(0.1f);
    EXPECT_EQ(a->m_ticks, 1);
    EXPECT_EQ(a->m_tocks, 2);
    EXPECT_EQ(c->m_ticks, 2);
    EXPECT_EQ(d->m_ticks, 1);
}

TEST_F(SchedulerTest, ClearedFromInsideATickAndRescheduled)
{
    int destroyed = 0;
    Probe* clearer = probe("clearer");
    Probe* sys = probe("sys");
    Probe* after = probe("after");
    Probe* timer = probe("timer");
    Probe* owned = new Probe("owned", &destroyed); // only the scheduler holds it
    // sys runs before clearer each tick and after runs behind it; the timers run after the updates
    // of the same tick.
    m_pScheduler->scheduleUpdateForTarget(sys, kCCPrioritySystem, false);
    m_pScheduler->scheduleUpdateForTarget(clearer, 0, false);
    m_pScheduler->scheduleUpdateForTarget(after, 1, false);
    m_pScheduler->scheduleSelector(schedule_selector(Probe::tick), timer, 0, false);
    m_pScheduler->scheduleSelector(schedule_selector(Probe::tick), owned, 0, false);
    // Now only the timer entry keeps owned alive.
    owned->release();
    // First tick: every update runs once, and both timers only start their clocks.
    m_pScheduler->update(0.1f);
    ASSERT_EQ(after->m_updates, 1);

    // Like the restart step: clear everything, tick once more from inside, re-schedule the system
    // update and one other target.
    bool nested = false;
    bool cleared = false;
    // Everything is removed while the outer tick is still iterating; the nested update must then
    // run nothing.
    clearer->onUpdate = [&](float)
    {
        if (cleared)
        {
            return;
        }
        cleared = true;
        m_pScheduler->unscheduleAll();
        // owned's timer is gone, but its reference is kept until the outer tick ends.
        EXPECT_EQ(destroyed, 0);
        nested = true;
        m_pScheduler->update(0.1f);
        nested = false;
        m_pScheduler->scheduleUpdateForTarget(sys, kCCPrioritySystem, false);
        m_pScheduler->scheduleUpdateForTarget(after, 1, false);
    };
    int sysInNested = 0;
    // Counts only the sys updates that happen during the nested tick; any would mean a removed
    // entry still ran.
    sys->onUpdate = [&](float) { sysInNested += nested ? 1 : 0; };

    // sys ran before the clearer and was not rerun by the nested update.
    m_pScheduler->update(0.1f);
    EXPECT_EQ(sysInNested, 0);
    EXPECT_EQ(sys->m_updates, 2);
    EXPECT_EQ(after->m_updates, 2); // rescheduled behind the clearer: runs in the same tick
    EXPECT_EQ(timer->m_ticks, 0);   // unscheduled before its turn
    EXPECT_EQ(destroyed, 1);        // swept when the outer tick ended
    EXPECT_EQ(clearer->retainCount(), 1u);
    EXPECT_EQ(timer->retainCount(), 1u);

    // Third tick: clearer and timer stay unscheduled, so only sys and after run.
    m_pScheduler->update(0.1f);
    EXPECT_EQ(sys->m_updates, 3);
    EXPECT_EQ(after->m_updates, 3);
    EXPECT_EQ(clearer->m_updates, 2);
    EXPECT_EQ(timer->m_ticks, 0);
}

TEST_F(SchedulerTest, ClearedFromInsideATimer)
{
    Probe* a = probe("a");
    Probe* b = probe("b");
    Probe* u = probe("u");
    m_pScheduler->scheduleUpdateForTarget(u, 0, false);
    m_pScheduler->scheduleSelector(schedule_selector(Probe::tick), a, 0, false);
    m_pScheduler->scheduleSelector(schedule_selector(Probe::tock), a, 0, false);
    m_pScheduler->scheduleSelector(schedule_selector(Probe::tick), b, 0, false);
    // Starts the three timers' clocks; u updates once.
    m_pScheduler->update(0.1f);

    // Clears from inside a's tick, before a's tock and b's timer have their turn, then adds a new
    // timer for b.
    a->onTick = [&](float)
    {
        m_pScheduler->unscheduleAll();
        m_pScheduler->scheduleSelector(schedule_selector(Probe::tick), b, 0, false);
    };
    m_pScheduler->update(0.1f);
    // a's tock was removed before its turn.
    EXPECT_EQ(a->m_tocks, 0);
    EXPECT_EQ(b->m_ticks, 0); // a new timer: its first tick starts its clock
    m_pScheduler->update(0.1f);
    m_pScheduler->update(0.1f);
    // Over the two extra ticks, b's new timer fires both times, while a and u stay removed, so u's
    // count covers only the first two ticks.
    EXPECT_EQ(a->m_ticks, 1);
    EXPECT_EQ(b->m_ticks, 2);
    EXPECT_EQ(u->m_updates, 2);
    EXPECT_EQ(a->retainCount(), 1u);
}

TEST_F(SchedulerTest, UnscheduleAllWithMinPriorityKeepsLowerUpdates)
{
    Probe* sys = probe("sys");
    Probe* neg = probe("neg");
    Probe* zero = probe("zero");
    Probe* pos = probe("pos");
    m_pScheduler->scheduleUpdateForTarget(sys, kCCPrioritySystem, false);
    m_pScheduler->scheduleUpdateForTarget(neg, -1, false);
    m_pScheduler->scheduleUpdateForTarget(zero, 0, false);
    m_pScheduler->scheduleUpdateForTarget(pos, 1, false);
    // Only system-priority updates survive; -1, 0 and 1 are all removed.
    m_pScheduler->unscheduleAllWithMinPriority(kCCPriorityNonSystemMin);
    m_pScheduler->update(0.1f);
    EXPECT_EQ(sys->m_updates, 1);
    EXPECT_EQ(neg->m_updates + zero->m_updates + pos->m_updates, 0);

    // Also removes the system entry and gives back its reference.
    m_pScheduler->unscheduleAll();
    m_pScheduler->update(0.1f);
    EXPECT_EQ(sys->m_updates, 1);
    EXPECT_EQ(sys->retainCount(), 1u);
}

// Records what the scheduler asks of the script engine.
class SchedulerScriptEngine : public CCScriptEngineProtocol
{
public:
    // Each executeSchedule call as (handler, dt), in the order the scheduler made them.
    std::vector<std::pair<int, float>> calls;
    // Handlers passed to removeScriptHandler, showing when the scheduler frees a script entry.
    std::vector<int> removedHandlers;
    // Optional hook run inside executeSchedule, used to change the scheduler from within a script
    // call.
    std::function<void(int)> onSchedule;

    // Every other callback returns 0 (handleAssert returns false); only schedule calls and handler
    // removals are recorded.
    virtual void removeScriptObjectByCCObject(CCObject*) {}
    virtual void removeScriptHandler(int nHandler) { removedHandlers.push_back(nHandler); }
    virtual int executeString(const char*) { return 0; }
    virtual int executeScriptFile(const char*) { return 0; }
    virtual int executeGlobalFunction(const char*) { return 0; }
    virtual int executeMenuItemKeyEvent(CCMenuItem*, bool) { return 0; }
    virtual int executeInputBoxEvent(int, const char*, bool) { return 0; }
    virtual int executeMessageBoxEvent(int, int) { return 0; }
    virtual int executeNodeEvent(CCNode*, int) { return 0; }
    virtual int executeMenuItemEvent(CCMenuItem*) { return 0; }
    virtual int executeMenuItemEnabledEvent(CCMenuItem*) { return 0; }
    virtual int executeNotificationEvent(CCNotificationCenter*, const char*) { return 0; }
    virtual int executeCallFuncActionEvent(CCCallFunc*, CCObject*) { return 0; }
    virtual int executeSchedule(int nHandler, float dt, CCNode*)
    {
        calls.push_back(std::make_pair(nHandler, dt));
        if (onSchedule)
        {
            onSchedule(nHandler);
        }
        return 0;
    }
    virtual int executeLayerTouchesEvent(CCLayer*, int, CCSet*) { return 0; }
    virtual int executeLayerPreTouchEvent(CCLayer*, int, CCTouch*) { return 0; }
    virtual int executeLayerTouchEvent(CCLayer*, int, CCTouch*) { return 0; }
    virtual int executeTextFieldCharEvent(CCTextField*, const char*, int) { return 0; }
    virtual int executeLayerKeypadEvent(CCLayer*, int) { return 0; }
    virtual int executeAccelerometerEvent(CCLayer*, CCAcceleration*) { return 0; }
    virtual int executeEvent(int, const char*, CCObject*, const char*) { return 0; }
    virtual bool handleAssert(bool, const char*) { return false; }
};

// Installs the recording engine as the shared script engine for each test.
class SchedulerScriptTest : public SchedulerTest
{
protected:
    void SetUp() override
    {
        SchedulerTest::SetUp();
        m_pEngine = new SchedulerScriptEngine();
        CCScriptEngineManager::sharedManager()->setScriptEngine(m_pEngine);
    }
    // Base teardown runs first, while the engine is still installed, so any handler removal the
    // scheduler makes on release still reaches it.
    void TearDown() override
    {
        SchedulerTest::TearDown();
        CCScriptEngineManager::sharedManager()->removeScriptEngine();
    }
    // Number of executeSchedule calls made for one handler.
    int callsOf(int handler) const
    {
        int n = 0;
        for (const auto& c : m_pEngine->calls)
        {
            n += c.first == handler ? 1 : 0;
        }
        return n;
    }
    SchedulerScriptEngine* m_pEngine = NULL;
};

TEST_F(SchedulerScriptTest, ScriptEntriesRunNewestFirstUntilUnscheduled)
{
    // 11 runs every frame, 22 every 0.5 s, and 33 is scheduled paused.
    unsigned int id1 = m_pScheduler->scheduleScriptFunc(11, 0.0f, false);
    unsigned int id2 = m_pScheduler->scheduleScriptFunc(22, 0.5f, false);
    unsigned int id3 = m_pScheduler->scheduleScriptFunc(33, 0.0f, true);
    CCPoolManager::sharedPoolManager()->pop(); // the scheduler is the only owner now
    EXPECT_NE(id1, id2);
    EXPECT_NE(id2, id3);

    // Five 0.25 s ticks: tick 1 starts every clock, 11 fires on ticks 2 to 5 (4 calls), and 22
    // reaches 0.5 on ticks 3 and 5 (2 calls).
    for (int i = 0; i < 5; ++i)
    {
        m_pScheduler->update(0.25f);
    }
    EXPECT_EQ(callsOf(11), 4);
    EXPECT_EQ(callsOf(22), 2);
    EXPECT_EQ(callsOf(33), 0); // scheduled paused
    ASSERT_GE(m_pEngine->calls.size(), 2u);
    EXPECT_EQ(m_pEngine->calls[0].first, 11);
    EXPECT_EQ(m_pEngine->calls[1].first, 22); // tick 3: both fire, the newer first
    EXPECT_EQ(m_pEngine->calls[2].first, 11);
    // 22 receives its elapsed time, 0.25 + 0.25 = 0.5.
    EXPECT_FLOAT_EQ(m_pEngine->calls[1].second, 0.5f);

    // Unscheduling only marks the entry; the engine hears removeScriptHandler when the next tick
    // removes it.
    m_pScheduler->unscheduleScriptEntry(id1);
    EXPECT_TRUE(m_pEngine->removedHandlers.empty()); // released with the next tick
    m_pScheduler->update(0.25f);
    EXPECT_EQ(callsOf(11), 4);
    EXPECT_EQ(m_pEngine->removedHandlers, std::vector<int>{11});

    // Clearing removes 22 and 33, bringing the removed handlers to three.
    m_pScheduler->unscheduleAll();
    EXPECT_EQ(m_pEngine->removedHandlers.size(), 3u);
}

TEST_F(SchedulerScriptTest, ScriptHandlerClearingTheSchedulerInsideATick)
{
    Probe* p = probe("p");
    m_pScheduler->scheduleUpdateForTarget(p, 0, false);
    m_pScheduler->scheduleScriptFunc(1, 0.0f, false);
    m_pScheduler->scheduleScriptFunc(2, 0.0f, false);
    m_pScheduler->scheduleScriptFunc(3, 0.0f, false);
    CCPoolManager::sharedPoolManager()->pop();
    // Starts every clock; entries run newest first, so the handler order is 3, 2, 1.
    m_pScheduler->update(0.1f);

    unsigned int added = 0;
    // When handler 2 runs on the next tick it clears everything and adds handler 4; added == 0
    // limits this to once.
    m_pEngine->onSchedule = [&](int handler)
    {
        if (handler == 2 && added == 0)
        {
            m_pScheduler->unscheduleAll();
            added = m_pScheduler->scheduleScriptFunc(4, 0.0f, false);
        }
    };
    m_pScheduler->update(0.1f);
    // 3 ran before the clearing handler, 1 came after it and was gone.
    EXPECT_EQ(callsOf(3), 1);
    EXPECT_EQ(callsOf(2), 1);
    EXPECT_EQ(callsOf(1), 0);
    // Handlers 1, 2 and 3 all reached removeScriptHandler.
    EXPECT_EQ(m_pEngine->removedHandlers.size(), 3u);

    // Over two more ticks handler 4 gets one call, since its first tick only starts its clock; p
    // stopped after its two updates.
    m_pScheduler->update(0.1f);
    m_pScheduler->update(0.1f);
    EXPECT_EQ(callsOf(4), 1);
    EXPECT_EQ(p->m_updates, 2);
    // Leaves the scheduler with no script entries before teardown.
    m_pScheduler->unscheduleScriptEntry(added);
}

} // namespace
