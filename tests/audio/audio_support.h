#ifndef KESTREL_TESTS_AUDIO_SUPPORT_H
#define KESTREL_TESTS_AUDIO_SUPPORT_H

#include "wait_until.h"

#include <cstdlib>
#include <functional>

namespace audiotest
{
// Whatever the machine has, these tests hear nothing.
inline const int kDummyDriver = setenv("SDL_AUDIODRIVER", "dummy", 1);

// Polls every 10 ms until `done` answers true or `ms` milliseconds have passed.
inline bool pollFor(const std::function<bool()>& done, int ms)
{
    return testwait::waitUntil(done, ms, 10);
}
} // namespace audiotest

#endif
