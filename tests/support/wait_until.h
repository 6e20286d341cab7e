#ifndef KESTREL_TESTS_SUPPORT_WAIT_UNTIL_H
#define KESTREL_TESTS_SUPPORT_WAIT_UNTIL_H

#include <chrono>
#include <thread>

namespace testwait
{
// Asks `done` every `stepMs` milliseconds until it answers true or `timeoutMs` milliseconds have
// passed; answers its last answer.
template <class F> bool waitUntil(F done, int timeoutMs = 5000, int stepMs = 2)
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
