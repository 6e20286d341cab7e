#ifndef KESTREL_TESTS_AUDIO_SUPPORT_H
#define KESTREL_TESTS_AUDIO_SUPPORT_H

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace audiotest
{
// Whatever the machine has, these tests hear nothing.
inline const int kDummyDriver = setenv("SDL_AUDIODRIVER", "dummy", 1);

// Polls every 10 ms until `done` answers true or `ms` milliseconds have passed.
inline bool pollFor(const std::function<bool()>& done, int ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
    {
        if (done())
        {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}
} // namespace audiotest

#endif
