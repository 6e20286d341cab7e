#ifndef __CC_IDLE_WORK_H__
#define __CC_IDLE_WORK_H__

#include "CCPlatformMacros.h"

NS_CC_BEGIN

// Work that can fill the frame loop's wait for the next frame instead of leaving the main thread
// asleep (downloads taking in data, for one). Main thread only.
class CCIdleWorker
{
public:
    virtual ~CCIdleWorker() {}
    // Works for at most `seconds` of real time; answers false at once when there is nothing to do.
    virtual bool workFor(double seconds) = 0;
};

// The workers the frame loop hands its waits to.
class CCIdleWork
{
public:
    // Neither owned nor retained; a worker removes itself before it goes.
    static void addWorker(CCIdleWorker* worker);
    static void removeWorker(CCIdleWorker* worker);
    // Lets the workers, in the order they were added, use up to `seconds` of real time between
    // them; answers once they have nothing more to do or the time is over. Whatever is left of the
    // wait is the caller's to sleep.
    static void runFor(double seconds);
};

NS_CC_END

#endif
