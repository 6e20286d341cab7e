#ifndef __CC_CLOCK_H__
#define __CC_CLOCK_H__

#include "CCPlatformMacros.h"

NS_CC_BEGIN

// Source of time for frame deltas and time-outs. Monotonic, so wall-clock jumps never show up as
// huge or negative frame deltas. Tests install their own clock and step it by hand.
class CCClock
{
public:
    virtual ~CCClock() {}
    // Seconds since an arbitrary fixed point.
    virtual double now() = 0;

    // The clock in use; the monotonic system clock unless a test installed another.
    static CCClock* current();
    // Installs a clock (not owned); NULL restores the system clock.
    static void setCurrent(CCClock* clock);
};

// A clock that only moves when told to; for tests and deterministic headless runs.
class CCManualClock : public CCClock
{
public:
    CCManualClock() : m_dNow(0.0) {}
    virtual double now() { return m_dNow; }
    void advance(double seconds) { m_dNow += seconds; }
    void set(double seconds) { m_dNow = seconds; }

private:
    double m_dNow;
};

NS_CC_END

#endif
