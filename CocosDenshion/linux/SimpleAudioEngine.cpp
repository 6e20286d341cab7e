/*
 * Plays music and effects through SDL_mixer, with every public method forwarding to the hidden
 * Impl. The sound device opens lazily on the first load, play or willPlayBackgroundMusic call,
 * trying the default driver and then "dummy"; the outcome is kept in `state`, so it is not retried
 * until close resets it. One music is decoded while it plays from bytes kept in memory, while
 * effects are decoded whole and cached by full path. Each effect play gets a handle recorded both
 * per channel and per handle, and a lookup only succeeds while both agree and the channel still
 * plays.
 */
#include "SimpleAudioEngine.h"

#include "CCEGLView.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using cocos2d::CCFileUtils;
using cocos2d::CCLog;

namespace CocosDenshion
{

namespace
{
// Made by sharedEngine and deleted by end; after end, the next sharedEngine call makes a fresh
// engine.
SimpleAudioEngine* s_pEngine = NULL;

// The starting channel count; playEffect doubles it whenever all are busy: 16, 32, 64.
const int kInitialChannels = 16;

float clampVolume(float volume)
{
    return volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);
}

// Maps 0..1 onto the mixer's 0..MIX_MAX_VOLUME, rounding to the nearest step: 0.5 gives 64.5,
// stored as 64.
int mixerVolume(float volume)
{
    return (int)(clampVolume(volume) * MIX_MAX_VOLUME + 0.5f);
}
} // namespace

struct SimpleAudioEngine::Impl
{
    // 0: not tried yet; 1: open; -1: could not be opened at all.
    int state = 0;
    // True only between a successful SDL_InitSubSystem and its quit, so close quits the audio
    // subsystem only when it is up.
    bool subsystemUp = false;

    Mix_Music* music = NULL;
    // The file's bytes: the music decodes from them while it plays.
    std::vector<unsigned char> musicBytes;
    // The full-path key of the loaded music, compared by loadMusic to skip reloading.
    std::string musicPath;
    float musicVolume = 1.0f;

    std::map<std::string, Mix_Chunk*> effects;
    float effectsVolume = 1.0f;
    // Handles count up from here; 0 is skipped when the counter wraps.
    unsigned int lastHandle = 0;
    // The handle that last started on each channel, and the channel of each live handle.
    std::vector<unsigned int> channelOwner;
    std::map<unsigned int, int> handleChannel;

    // Setting SDL_AUDIODRIVER with overwrite picks the driver for the init that follows; a null
    // driver leaves the environment as it was.
    bool tryOpen(const char* driver)
    {
        if (driver)
        {
            setenv("SDL_AUDIODRIVER", driver, 1);
        }
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        {
            CCLog("SimpleAudioEngine: no audio driver%s%s: %s", driver ? " " : "", driver ? driver : "",
                  SDL_GetError());
            return false;
        }
        subsystemUp = true;
        // 44.1 kHz, default sample format, stereo, 1024-sample buffer.
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0)
        {
            CCLog("SimpleAudioEngine: the sound device cannot be opened: %s", Mix_GetError());
            // The subsystem is released again so that a retry with "dummy" starts from a clean
            // init.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            subsystemUp = false;
            return false;
        }
        // Its answer is not checked: a missing decoder shows up later as a load that fails.
        Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
        Mix_AllocateChannels(kInitialChannels);
        // 0 marks a channel no handle owns, since handles are never 0.
        channelOwner.assign(kInitialChannels, 0);
        // Volumes set before the device opened take effect now.
        Mix_VolumeMusic(mixerVolume(musicVolume));
        Mix_Volume(-1, mixerVolume(effectsVolume));
        return true;
    }

    // Without SDL_AUDIODRIVER forced to "dummy", a failed default driver falls back to it. A
    // forced "dummy" that fails is not tried twice, and headless runs try "dummy" only.
    bool open()
    {
        if (state == 0)
        {
            // Headless runs make no sound; a machine without a device gets the stand-in as well.
            const char* forced = getenv("SDL_AUDIODRIVER");
            bool headless = cocos2d::CCEGLView::getStartupHeadless();
            bool ok = headless ? tryOpen("dummy") : tryOpen(NULL);
            if (!ok && !headless && !(forced && strcmp(forced, "dummy") == 0))
            {
                ok = tryOpen("dummy");
            }
            state = ok ? 1 : -1;
        }
        return state == 1;
    }

    // The file's bytes through the file utilities; empty (with a log line) when it cannot be read.
    bool readFile(const char* path, std::vector<unsigned char>& out)
    {
        // Cleared first, so every failure returns with `out` empty.
        out.clear();
        if (!path || !*path)
        {
            CCLog("SimpleAudioEngine: no file named");
            return false;
        }
        std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(path);
        unsigned long size = 0;
        unsigned char* data = CCFileUtils::sharedFileUtils()->getFileData(fullPath.c_str(), "rb", &size);
        if (!data)
        {
            CCLog("SimpleAudioEngine: cannot read %s", path);
            return false;
        }
        // The file utilities return a new[] buffer, so its bytes are copied out and the buffer
        // freed.
        out.assign(data, data + size);
        delete[] data;
        return true;
    }

    // Keying by full path lets two names for the same file share one entry; a null path resolves
    // as "".
    std::string keyFor(const char* path)
    {
        return CCFileUtils::sharedFileUtils()->fullPathForFilename(path ? path : "");
    }

    // The music is halted and freed before its bytes go, since it decodes from them. Swapping with
    // an empty vector also gives the memory back, which clear would keep.
    void freeMusic()
    {
        if (music)
        {
            Mix_HaltMusic();
            Mix_FreeMusic(music);
            music = NULL;
        }
        std::vector<unsigned char>().swap(musicBytes);
        musicPath.clear();
    }

    bool loadMusic(const char* path)
    {
        if (!open())
        {
            return false;
        }
        std::string key = keyFor(path);
        // The same file is not read again, so replaying the current music restarts it from memory.
        if (music && key == musicPath)
        {
            return true;
        }
        // The old music is freed before the new file is read, so a failed load leaves no music at
        // all.
        freeMusic();
        std::vector<unsigned char> bytes;
        if (!readFile(path, bytes))
        {
            return false;
        }
        // The stream reads the vector's memory in place, and freesrc 1 hands the stream to the
        // loader.
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), (int)bytes.size());
        Mix_Music* loaded = rw ? Mix_LoadMUS_RW(rw, 1) : NULL;
        if (!loaded)
        {
            CCLog("SimpleAudioEngine: %s is not music SDL_mixer can decode: %s", path, Mix_GetError());
            return false;
        }
        music = loaded;
        // A swap keeps the buffer's address, so the stream the music decodes from stays valid.
        musicBytes.swap(bytes);
        musicPath = key;
        return true;
    }

    Mix_Chunk* loadEffect(const char* path)
    {
        if (!open())
        {
            return NULL;
        }
        std::string key = keyFor(path);
        std::map<std::string, Mix_Chunk*>::iterator it = effects.find(key);
        if (it != effects.end())
        {
            return it->second;
        }
        std::vector<unsigned char> bytes;
        if (!readFile(path, bytes))
        {
            return NULL;
        }
        // The whole sound is decoded now: the bytes are not needed afterwards.
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), (int)bytes.size());
        // Failed loads are not cached: a bad file is read and decoded again on each play.
        Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : NULL;
        if (!chunk)
        {
            CCLog("SimpleAudioEngine: %s is not a sound SDL_mixer can decode: %s", path, Mix_GetError());
            return NULL;
        }
        effects[key] = chunk;
        return chunk;
    }

    // The channel a live handle plays on, -1 when its effect ended or was stopped.
    int channelOf(unsigned int handle)
    {
        std::map<unsigned int, int>::iterator it = handleChannel.find(handle);
        if (it == handleChannel.end())
        {
            return -1;
        }
        int channel = it->second;
        // A channel is given to a new play only once the old one ended.
        if (channel < 0 || channel >= (int)channelOwner.size() || channelOwner[channel] != handle ||
            !Mix_Playing(channel))
        {
            // Stale entries are dropped as they are found.
            handleChannel.erase(it);
            return -1;
        }
        return channel;
    }

    // Prunes handles whose channel has ended or passed to another play, so the map does not grow
    // with every play.
    void forgetEndedHandles()
    {
        for (std::map<unsigned int, int>::iterator it = handleChannel.begin(); it != handleChannel.end();)
        {
            int channel = it->second;
            if (channelOwner[channel] != it->first || !Mix_Playing(channel))
            {
                handleChannel.erase(it++);
            }
            else
            {
                ++it;
            }
        }
    }

    // Everything decoded is freed before the device closes. Resetting `state` to 0, even after a
    // failed open, lets the next use try to open again.
    void close()
    {
        if (state == 1)
        {
            Mix_HaltChannel(-1);
            freeMusic();
            for (std::map<std::string, Mix_Chunk*>::iterator it = effects.begin(); it != effects.end(); ++it)
            {
                Mix_FreeChunk(it->second);
            }
            effects.clear();
            Mix_CloseAudio();
            Mix_Quit();
        }
        if (subsystemUp)
        {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            subsystemUp = false;
        }
        state = 0;
    }
};

// Only the bookkeeping is made here; the device waits for first use.
SimpleAudioEngine::SimpleAudioEngine() : m_pImpl(new Impl()) {}

SimpleAudioEngine::~SimpleAudioEngine()
{
    m_pImpl->close();
    delete m_pImpl;
}

SimpleAudioEngine* SimpleAudioEngine::sharedEngine()
{
    if (!s_pEngine)
    {
        s_pEngine = new SimpleAudioEngine();
    }
    return s_pEngine;
}

void SimpleAudioEngine::end()
{
    // Deleting runs the destructor, which closes the device and frees every sound.
    delete s_pEngine;
    s_pEngine = NULL;
}

// -- Music ------------------------------------------------------------------------------------------

void SimpleAudioEngine::preloadBackgroundMusic(const char* pszFilePath)
{
    m_pImpl->loadMusic(pszFilePath);
}

void SimpleAudioEngine::playBackgroundMusic(const char* pszFilePath, bool bLoop)
{
    // With no device, or with a file that cannot be read or decoded, play does nothing.
    if (!m_pImpl->loadMusic(pszFilePath))
    {
        return;
    }
    // Halting first makes a play of the current music start from the beginning.
    Mix_HaltMusic();
    if (Mix_PlayMusic(m_pImpl->music, bLoop ? -1 : 1) != 0)
    {
        CCLog("SimpleAudioEngine: cannot play %s: %s", pszFilePath, Mix_GetError());
    }
}

void SimpleAudioEngine::stopBackgroundMusic(bool bReleaseData)
{
    if (m_pImpl->state != 1)
    {
        return;
    }
    Mix_HaltMusic();
    if (bReleaseData)
    {
        m_pImpl->freeMusic();
    }
}

void SimpleAudioEngine::pauseBackgroundMusic()
{
    if (m_pImpl->state == 1)
    {
        Mix_PauseMusic();
    }
}

void SimpleAudioEngine::resumeBackgroundMusic()
{
    if (m_pImpl->state == 1)
    {
        Mix_ResumeMusic();
    }
}

void SimpleAudioEngine::rewindBackgroundMusic()
{
    // SDL_mixer counts paused music as playing, so paused music is rewound and stays paused.
    if (m_pImpl->state == 1 && Mix_PlayingMusic())
    {
        Mix_RewindMusic();
    }
}

bool SimpleAudioEngine::willPlayBackgroundMusic()
{
    // Asking opens the device when that has not been tried yet.
    return m_pImpl->open();
}

bool SimpleAudioEngine::isBackgroundMusicPlaying()
{
    // The paused check is needed because paused music still counts as playing.
    return m_pImpl->state == 1 && Mix_PlayingMusic() && !Mix_PausedMusic();
}

float SimpleAudioEngine::getBackgroundMusicVolume()
{
    return m_pImpl->musicVolume;
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume)
{
    // Stored clamped even without a device, for tryOpen to apply later.
    m_pImpl->musicVolume = clampVolume(volume);
    if (m_pImpl->state == 1)
    {
        Mix_VolumeMusic(mixerVolume(m_pImpl->musicVolume));
    }
}

// -- Effects ----------------------------------------------------------------------------------------

float SimpleAudioEngine::getEffectsVolume()
{
    return m_pImpl->effectsVolume;
}

void SimpleAudioEngine::setEffectsVolume(float volume)
{
    m_pImpl->effectsVolume = clampVolume(volume);
    if (m_pImpl->state == 1)
    {
        Mix_Volume(-1, mixerVolume(m_pImpl->effectsVolume));
    }
}

unsigned int SimpleAudioEngine::playEffect(const char* pszFilePath, bool bLoop)
{
    Mix_Chunk* chunk = m_pImpl->loadEffect(pszFilePath);
    if (!chunk)
    {
        return 0;
    }
    // Channel -1 asks for the first free channel; loops -1 repeats without end, 0 plays once.
    int channel = Mix_PlayChannel(-1, chunk, bLoop ? -1 : 0);
    if (channel < 0)
    {
        // Every channel is busy: twice as many.
        int count = (int)m_pImpl->channelOwner.size() * 2;
        Mix_AllocateChannels(count);
        m_pImpl->channelOwner.resize(count, 0);
        Mix_Volume(-1, mixerVolume(m_pImpl->effectsVolume));
        channel = Mix_PlayChannel(-1, chunk, bLoop ? -1 : 0);
    }
    // The range check keeps the channelOwner index below in bounds.
    if (channel < 0 || channel >= (int)m_pImpl->channelOwner.size())
    {
        CCLog("SimpleAudioEngine: cannot play %s: %s", pszFilePath, Mix_GetError());
        return 0;
    }
    m_pImpl->forgetEndedHandles();
    unsigned int handle = ++m_pImpl->lastHandle;
    // After 4294967295 the counter wraps to 0, which is skipped to give 1.
    if (handle == 0)
    {
        handle = ++m_pImpl->lastHandle;
    }
    // Taking over the channel makes any older handle on it fail channelOf.
    m_pImpl->channelOwner[channel] = handle;
    m_pImpl->handleChannel[handle] = channel;
    return handle;
}

void SimpleAudioEngine::pauseEffect(unsigned int nSoundId)
{
    // Without an open device every handle counts as ended.
    int channel = m_pImpl->state == 1 ? m_pImpl->channelOf(nSoundId) : -1;
    if (channel >= 0)
    {
        Mix_Pause(channel);
    }
}

void SimpleAudioEngine::pauseAllEffects()
{
    if (m_pImpl->state == 1)
    {
        Mix_Pause(-1);
    }
}

void SimpleAudioEngine::resumeEffect(unsigned int nSoundId)
{
    int channel = m_pImpl->state == 1 ? m_pImpl->channelOf(nSoundId) : -1;
    if (channel >= 0)
    {
        Mix_Resume(channel);
    }
}

void SimpleAudioEngine::resumeAllEffects()
{
    if (m_pImpl->state == 1)
    {
        Mix_Resume(-1);
    }
}

void SimpleAudioEngine::stopEffect(unsigned int nSoundId)
{
    int channel = m_pImpl->state == 1 ? m_pImpl->channelOf(nSoundId) : -1;
    if (channel >= 0)
    {
        Mix_HaltChannel(channel);
        // channelOwner keeps the handle, but the halted channel fails Mix_Playing, so the handle
        // is dead either way.
        m_pImpl->handleChannel.erase(nSoundId);
    }
}

void SimpleAudioEngine::stopAllEffects()
{
    if (m_pImpl->state == 1)
    {
        Mix_HaltChannel(-1);
        // channelOwner entries stay, but no handle maps to them any longer.
        m_pImpl->handleChannel.clear();
    }
}

void SimpleAudioEngine::preloadEffect(const char* pszFilePath)
{
    m_pImpl->loadEffect(pszFilePath);
}

void SimpleAudioEngine::unloadEffect(const char* pszFilePath)
{
    if (m_pImpl->state != 1)
    {
        return;
    }
    std::map<std::string, Mix_Chunk*>::iterator it = m_pImpl->effects.find(m_pImpl->keyFor(pszFilePath));
    if (it == m_pImpl->effects.end())
    {
        return;
    }
    // Freeing a chunk halts the channels that play it.
    Mix_FreeChunk(it->second);
    m_pImpl->effects.erase(it);
    // The handles of the halted plays are dropped here.
    m_pImpl->forgetEndedHandles();
}

} // namespace CocosDenshion
