/*
 * Keeps one process-wide queue behind one mutex: post appends under the lock, while drain swaps
 * the whole queue into a local deque under the lock and runs it unlocked, so a task posted during
 * a drain waits for the next one.
 */
#include "CCMainThreadQueue.h"

#include <deque>
#include <mutex>
#include <thread>

NS_CC_BEGIN

namespace
{
// Static initialisation runs on the thread that starts the program.
const std::thread::id s_mainThread = std::this_thread::get_id();

std::mutex& queueMutex()
{
    static std::mutex* s_mutex = new std::mutex();
    return *s_mutex;
}

// Never destroyed: services may still post while the process exits.
std::deque<std::function<void()>>& queue()
{
    static std::deque<std::function<void()>>* s_queue = new std::deque<std::function<void()>>();
    return *s_queue;
}
} // namespace

void CCMainThreadQueue::post(std::function<void()> task)
{
    // Empty functions are dropped so drain never calls one, which would throw
    // std::bad_function_call.
    if (!task)
    {
        return;
    }
    std::lock_guard<std::mutex> lock(queueMutex());
    queue().push_back(std::move(task));
}

int CCMainThreadQueue::drain()
{
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> lock(queueMutex());
        tasks.swap(queue());
    }
    int ran = 0;
    for (auto& task : tasks)
    {
        task();
        ++ran;
    }
    return ran;
}

void CCMainThreadQueue::clear()
{
    // Declared before the lock, so the lock is released first and the dropped tasks are destroyed
    // unlocked.
    std::deque<std::function<void()>> dropped;
    std::lock_guard<std::mutex> lock(queueMutex());
    dropped.swap(queue());
}

int CCMainThreadQueue::pendingCount()
{
    std::lock_guard<std::mutex> lock(queueMutex());
    return (int)queue().size();
}

bool CCMainThreadQueue::isMainThread()
{
    return std::this_thread::get_id() == s_mainThread;
}

NS_CC_END
