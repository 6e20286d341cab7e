/*
 * Keeps a process-wide list of idle workers and shares one wait among them. addWorker and
 * removeWorker edit the list, and runFor walks a snapshot of it in the order workers were added,
 * handing each worker still on the list whatever time is left before one shared deadline.
 */
#include "CCIdleWork.h"

#include <algorithm>
#include <chrono>
#include <vector>

NS_CC_BEGIN

namespace
{
std::vector<CCIdleWorker*>& workers()
{
    // A function-local static is built on first call, so its lifetime does not depend on the order
    // in which statics in other files are initialised.
    static std::vector<CCIdleWorker*> list;
    return list;
}
} // namespace

void CCIdleWork::addWorker(CCIdleWorker* worker)
{
    std::vector<CCIdleWorker*>& list = workers();
    // Null and already-listed workers are ignored, so each worker is listed once and gets at most
    // one turn per runFor.
    if (worker && std::find(list.begin(), list.end(), worker) == list.end())
    {
        list.push_back(worker);
    }
}

void CCIdleWork::removeWorker(CCIdleWorker* worker)
{
    std::vector<CCIdleWorker*>& list = workers();
    // Erase-remove; removing a worker that is not listed does nothing.
    list.erase(std::remove(list.begin(), list.end(), worker), list.end());
}

void CCIdleWork::runFor(double seconds)
{
    typedef std::chrono::steady_clock Clock;
    // The deadline is fixed once. With runFor(0.004), all workers share the same 4 ms rather than
    // getting 4 ms each.
    Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                               std::chrono::duration<double>(seconds));
    // A worker may remove itself (or another) while it works: go through a copy, skipping the gone.
    std::vector<CCIdleWorker*> turn = workers();
    for (CCIdleWorker* worker : turn)
    {
        double left = std::chrono::duration<double>(end - Clock::now()).count();
        if (left <= 0.0)
        {
            return;
        }
        const std::vector<CCIdleWorker*>& now = workers();
        if (std::find(now.begin(), now.end(), worker) != now.end())
        {
            worker->workFor(left);
        }
    }
}

NS_CC_END
