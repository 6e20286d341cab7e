/*
 * Serves the process clock: a monotonic system clock read through clock_gettime, or a clock
 * installed through an atomic pointer, which current() prefers whenever it is non-null.
 */
#include "CCClock.h"
#include <atomic>
#include <time.h>

NS_CC_BEGIN

namespace
{
class SystemClock : public CCClock
{
public:
    virtual double now()
    {
        struct timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
    }
};

SystemClock s_systemClock;
std::atomic<CCClock*> s_pCurrent{nullptr};
} // namespace

CCClock* CCClock::current()
{
    CCClock* c = s_pCurrent.load(std::memory_order_acquire);
    return c ? c : &s_systemClock;
}

void CCClock::setCurrent(CCClock* clock)
{
    s_pCurrent.store(clock, std::memory_order_release);
}

NS_CC_END
