#ifndef KESTREL_TESTS_SUPPORT_STEPPED_CLOCK_H
#define KESTREL_TESTS_SUPPORT_STEPPED_CLOCK_H

#include "platform/CCClock.h"

#include <atomic>

namespace testclock
{
// A clock that moves only when told; background threads (reactors, downloaders) read it while the
// test moves it.
class SteppedClock : public cocos2d::CCClock
{
public:
    double now() override { return m_now.load(); }
    void advance(double seconds) { m_now.store(m_now.load() + seconds); }

private:
    std::atomic<double> m_now{1000.0};
};

// Installs a stepped clock for the life of the object.
class ClockScope
{
public:
    ClockScope() { cocos2d::CCClock::setCurrent(&clock); }
    ~ClockScope() { cocos2d::CCClock::setCurrent(NULL); }
    SteppedClock clock;
};
} // namespace testclock

#endif
