#ifndef KESTREL_TESTS_SUPPORT_WAIT_UNTIL_H
#define KESTREL_TESTS_SUPPORT_WAIT_UNTIL_H

#include <chrono>
#include <thread>

namespace testwait
{
// How long a test waits for another thread's work that is expected to happen. A wait that is met
// returns at once, so only a failing test pays for it: the bound is for a two-core machine running
// the sanitizers with other tests beside it, where a step that takes a millisecond alone can take
// seconds.
const int kPatienceMs = 60000;

// Asks `done` every `stepMs` milliseconds until it answers true or `timeoutMs` milliseconds have
// passed; answers its last answer.
template <class F> bool waitUntil(F done, int timeoutMs = kPatienceMs, int stepMs = 2)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end)
    {
        if (done())
        {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
    }
    return done();
}
} // namespace testwait

#endif
