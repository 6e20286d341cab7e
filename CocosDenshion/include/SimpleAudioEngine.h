#ifndef _SIMPLE_AUDIO_ENGINE_H_
#define _SIMPLE_AUDIO_ENGINE_H_

#include <cstddef>

namespace CocosDenshion
{

/**
 * Background music and sound effects. Files are read through the shared file utilities (so the
 * game's package serves them) and decoded from memory: WAV, OGG and MP3 as SDL_mixer reads them.
 *
 * The sound device is opened on the first load or play. Where there is none, and in headless runs,
 * SDL's "dummy" driver stands in: playback runs in real time and every state below behaves the
 * same, only nothing is heard.
 *
 * One music at a time. Effects play on their own channels, each play answering a handle (never 0;
 * 0 when the file cannot be read or decoded) that the effect calls take. A handle whose effect
 * ended is ignored.
 */
class SimpleAudioEngine
{
public:
    SimpleAudioEngine();
    ~SimpleAudioEngine();

    static SimpleAudioEngine* sharedEngine();
    // Stops everything, frees what was loaded and closes the sound device.
    static void end();

    // Loads the music (replacing another one), ready to play.
    void preloadBackgroundMusic(const char* pszFilePath);
    // Plays the music from its start, loading it first unless it is the one loaded.
    void playBackgroundMusic(const char* pszFilePath, bool bLoop = false);
    // bReleaseData also frees the loaded music.
    void stopBackgroundMusic(bool bReleaseData = false);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    // Back to the music's start; a paused music stays paused.
    void rewindBackgroundMusic();
    // True when music can be heard when started: the sound device (or its stand-in) is usable.
    bool willPlayBackgroundMusic();
    // Playing and not paused.
    bool isBackgroundMusicPlaying();

    // Volumes from 0 to 1 (values outside are clamped).
    float getBackgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);
    float getEffectsVolume();
    void setEffectsVolume(float volume);

    unsigned int playEffect(const char* pszFilePath, bool bLoop = false);
    void pauseEffect(unsigned int nSoundId);
    void pauseAllEffects();
    void resumeEffect(unsigned int nSoundId);
    void resumeAllEffects();
    void stopEffect(unsigned int nSoundId);
    void stopAllEffects();
    void preloadEffect(const char* pszFilePath);
    // Stops the effect's plays and frees it.
    void unloadEffect(const char* pszFilePath);

private:
    struct Impl;
    Impl* m_pImpl;
};

} // namespace CocosDenshion

#endif
