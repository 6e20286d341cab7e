#ifndef KESTREL_TESTS_AUDIO_SUPPORT_H
#define KESTREL_TESTS_AUDIO_SUPPORT_H

#include "SimpleAudioEngine.h"
#include "wait_until.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>

namespace audiotest
{
// Whatever the machine has, these tests hear nothing.
inline const int kDummyDriver = setenv("SDL_AUDIODRIVER", "dummy", 1);

// Polls every 10 ms until `done` answers true or `ms` milliseconds have passed.
inline bool pollFor(const std::function<bool()>& done, int ms = testwait::kPatienceMs)
{
    return testwait::waitUntil(done, ms, 10);
}

// An entry point of SDL2_mixer beyond those the engine forwards; the engine opened the library.
template <class F> F mixerEntry(const char* name)
{
    void* library = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    F entry = library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
    if (library)
    {
        dlclose(library);
    }
    return entry;
}

// The sound device's time, in the test's hands. SDL's dummy driver mixes in real time on its own
// thread, so on a slow machine a short sound can end between two steps of a test, and a fixed
// sleep says nothing about how much has been played. While held, the device mixes nothing (no
// sound moves on, ends or loops); `run` lets it play a measured amount of sound and holds it
// again; `release` lets it play freely, for waits on a sound's own end.
class SoundClock
{
public:
    // Opens the engine's device (it opens on first use) and holds it.
    SoundClock()
    {
        if (!CocosDenshion::SimpleAudioEngine::sharedEngine()->willPlayBackgroundMusic())
        {
            return;
        }
        // The mixer does not tell its device; it is the one device open.
        for (SDL_AudioDeviceID id = 1; id < 64 && !m_device; ++id)
        {
            if (SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED)
            {
                m_device = id;
            }
        }
        auto querySpec = mixerEntry<decltype(&Mix_QuerySpec)>("Mix_QuerySpec");
        m_setPostMix = mixerEntry<decltype(&Mix_SetPostMix)>("Mix_SetPostMix");
        int frequency = 0, channels = 0;
        Uint16 format = 0;
        if (!m_device || !querySpec || !m_setPostMix || !querySpec(&frequency, &format, &channels))
        {
            m_device = 0;
            return;
        }
        m_bytesPerMs = frequency / 1000.0 * channels * (SDL_AUDIO_BITSIZE(format) / 8);
        hold();
        m_setPostMix(&SoundClock::mixed, this);
    }
    ~SoundClock()
    {
        if (m_device)
        {
            m_setPostMix(NULL, NULL);
            SDL_PauseAudioDevice(m_device, 0);
        }
    }
    SoundClock(const SoundClock&) = delete;
    SoundClock& operator=(const SoundClock&) = delete;

    bool ok() const { return m_device != 0; }

    // Once it returns, nothing is being mixed and nothing will be until the next run or release.
    void hold()
    {
        m_stopAt = -1;
        SDL_PauseAudioDevice(m_device, 1);
    }
    void release()
    {
        m_stopAt = -1;
        SDL_PauseAudioDevice(m_device, 0);
    }

    // Plays at least `ms` milliseconds of sound (at most one device buffer more), then holds;
    // false when the device did not play them within the patience bound.
    bool run(int ms)
    {
        m_stopAt = m_bytes + (long)(ms * m_bytesPerMs);
        SDL_PauseAudioDevice(m_device, 0);
        return testwait::waitUntil([this] { return SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_PAUSED; });
    }

private:
    // On the device's thread, inside its lock, after each buffer is mixed.
    static void mixed(void* self, Uint8*, int len)
    {
        SoundClock* clock = static_cast<SoundClock*>(self);
        clock->m_bytes += len;
        if (clock->m_stopAt >= 0 && clock->m_bytes >= clock->m_stopAt)
        {
            // The device's lock is held by this thread and may be taken again.
            SDL_PauseAudioDevice(clock->m_device, 1);
        }
    }

    SDL_AudioDeviceID m_device = 0;
    decltype(&Mix_SetPostMix) m_setPostMix = nullptr;
    double m_bytesPerMs = 0;
    std::atomic<long> m_bytes{0};
    std::atomic<long> m_stopAt{-1};
};
} // namespace audiotest

#endif
