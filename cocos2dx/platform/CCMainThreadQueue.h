#ifndef __CC_MAIN_THREAD_QUEUE_H__
#define __CC_MAIN_THREAD_QUEUE_H__

#include "CCPlatformMacros.h"

#include <functional>

NS_CC_BEGIN

// Work handed to the main thread from any other thread (platform services reporting results).
// The frame loop runs what is queued at the start of every frame, in the order it was posted; no
// lock is held while a task runs, so a task may post further tasks (they run on the next drain).
class CCMainThreadQueue
{
public:
    // Any thread.
    static void post(std::function<void()> task);
    // Main thread: runs every task queued before the call; answers how many ran.
    static int drain();
    // Drops queued tasks without running them (tests, process exit).
    static void clear();
    static int pendingCount();
    // Whether the caller is the process's main thread (the one that started the program).
    static bool isMainThread();
};

NS_CC_END

#endif
