// SimpleAudioEngine under SDL's dummy driver: music and effects through their lifecycles, driven
// from Lua as a game drives them; two effects at once; stale handles; files that cannot be played;
// the application pausing music in the background.
#include "audio_support.h"
#include "AppDelegate.h"
#include "CCLuaEngine.h"
#include "SimpleAudioEngine.h"
#include "cocos2d.h"

#include <SDL2/SDL_mixer.h>
#include <lauxlib.h>
#include <memory>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>

using CocosDenshion::SimpleAudioEngine;
using audiotest::kDummyDriver;
using audiotest::pollFor;
using audiotest::SoundClock;

namespace
{

// A mono 16-bit WAV file of `ms` milliseconds of a quiet square wave.
std::string wavBytes(int ms)
{
    // At 22050 samples per second, the sample count is rate * ms / 1000 with integer division. For
    // example, 150 ms gives 3307500 / 1000 = 3307 samples, and 3000 ms gives 66150.
    const int rate = 22050;
    int samples = rate * ms / 1000;
    std::string data;
    for (int i = 0; i < samples; i++)
    {
        // The sign flips every 50 samples, so one period is 100 samples. An amplitude of 2000 is
        // far below the 16-bit limit of 32767, which keeps the tone quiet.
        short v = (i / 50) % 2 ? 2000 : -2000;
        // Each sample is stored low byte first, because WAV sample data is little-endian.
        data.push_back((char)(v & 0xFF));
        data.push_back((char)((v >> 8) & 0xFF));
    }
    // Appends the lowest `bytes` bytes of v, least significant first. For example, le(s, 44100, 4)
    // appends 0x44, 0xAC, 0x00, 0x00.
    auto le = [](std::string& s, unsigned int v, int bytes)
    {
        for (int b = 0; b < bytes; b++)
        {
            s.push_back((char)((v >> (8 * b)) & 0xFF));
        }
    };
    std::string f = "RIFF";
    // The RIFF size counts everything after its own 8-byte header. That is 4 bytes for "WAVE", 24
    // for the fmt chunk (8 of header plus 16 of body) and 8 for the data chunk header, hence 36
    // plus the sample bytes.
    le(f, 36 + (unsigned)data.size(), 4);
    f += "WAVEfmt ";
    le(f, 16, 4);
    le(f, 1, 2);        // PCM
    le(f, 1, 2);        // mono
    le(f, rate, 4);     // sample rate
    // Mono 16-bit audio takes 2 bytes per sample, so the byte rate is 22050 * 2 = 44100.
    le(f, rate * 2, 4); // byte rate
    le(f, 2, 2);        // block align
    le(f, 16, 2);       // bits
    f += "data";
    le(f, (unsigned)data.size(), 4);
    return f + data;
}

// Every test gets a fresh temporary directory holding three files, plus the Lua globals `audio`
// and `dir`. TearDown ends the shared engine after each test.
class AudioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal assertion in SetUp makes gtest skip the test body, so no test touches the engine
        // unless kDummyDriver is 0.
        ASSERT_EQ(0, kDummyDriver);
        // mkdtemp overwrites the trailing XXXXXX in place, so afterwards pattern names the created
        // directory. The trailing slash lets file names be appended directly.
        char pattern[] = "/tmp/kestrel-audio-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern) != NULL);
        dir = std::string(pattern) + "/";
        write("short.wav", wavBytes(150));
        write("long.wav", wavBytes(3000));
        // This file begins like a WAV but has no valid structure, so it exists yet cannot be
        // decoded.
        write("noise.wav", "RIFF this is not a sound at all");
        engine = cocos2d::CCLuaEngine::defaultEngine();
        L = engine->getLuaStack()->getLuaState();
        // lua() returns "" only when the chunk runs without error and yields nil. The globals set
        // here stay in the Lua state for every later chunk of the test.
        ASSERT_EQ("", lua("audio = SimpleAudioEngine:sharedEngine(); dir = '" + dir + "'"));
    }

    void TearDown() override { SimpleAudioEngine::end(); }

    // ASSERT_TRUE inside this void helper returns from write only, not from the calling SetUp.
    void write(const std::string& name, const std::string& bytes)
    {
        FILE* f = fopen((dir + name).c_str(), "wb");
        ASSERT_TRUE(f != NULL);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }

    // Runs a chunk; its first result as text, or "error: " and the error text.
    std::string lua(const std::string& code)
    {
        int top = lua_gettop(L);
        std::string out;
        // pcall is asked for exactly one result, so a chunk that returns nothing leaves a nil. A
        // load or run failure leaves the message on top instead.
        if (luaL_loadstring(L, code.c_str()) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK)
        {
            out = std::string("error: ") + lua_tostring(L, -1);
        }
        else if (!lua_isnil(L, -1))
        {
            // luaL_tolstring pushes a string form of the result, such as "true" or "0.5". It is
            // copied into out before the pop, and settop then drops the result pcall left.
            out = luaL_tolstring(L, -1, NULL);
            lua_pop(L, 1);
        }
        lua_settop(L, top);
        return out;
    }

    std::string dir;
    cocos2d::CCLuaEngine* engine = NULL;
    lua_State* L = NULL;
};

TEST_F(AudioTest, MusicLifecycleFromLua)
{
    EXPECT_EQ("false", lua("return audio:isBackgroundMusicPlaying()"));
    EXPECT_EQ("true", lua("return audio:willPlayBackgroundMusic()"));
    lua("audio:preloadBackgroundMusic(dir .. 'long.wav')");
    EXPECT_EQ("false", lua("return audio:isBackgroundMusicPlaying()"));
    SoundClock clock;
    ASSERT_TRUE(clock.ok());

    lua("audio:playBackgroundMusic(dir .. 'long.wav')");
    EXPECT_EQ("true", lua("return audio:isBackgroundMusicPlaying()"));
    // The mixer is queried directly, so the engine's answer and SDL_mixer's own state are checked
    // against each other.
    EXPECT_EQ(1, Mix_PlayingMusic());
    lua("audio:pauseBackgroundMusic()");
    EXPECT_EQ("false", lua("return audio:isBackgroundMusicPlaying()"));
    EXPECT_EQ(1, Mix_PausedMusic());
    // A paused music stays paused when rewound.
    lua("audio:rewindBackgroundMusic()");
    EXPECT_EQ("false", lua("return audio:isBackgroundMusicPlaying()"));
    lua("audio:resumeBackgroundMusic()");
    EXPECT_EQ("true", lua("return audio:isBackgroundMusicPlaying()"));
    lua("audio:rewindBackgroundMusic()");
    EXPECT_EQ("true", lua("return audio:isBackgroundMusicPlaying()"));
    lua("audio:stopBackgroundMusic()");
    EXPECT_EQ("false", lua("return audio:isBackgroundMusicPlaying()"));

    // Played once, a short music ends by itself; looped, it goes on past its length.
    lua("audio:playBackgroundMusic(dir .. 'short.wav', false)");
    EXPECT_EQ("true", lua("return audio:isBackgroundMusicPlaying()"));
    clock.release();
    EXPECT_TRUE(pollFor([&] { return lua("return audio:isBackgroundMusicPlaying()") == "false"; }));
    clock.hold();
    lua("audio:playBackgroundMusic(dir .. 'short.wav', true)");
    // 3 * 150 is three times the 150 ms length of short.wav, so only a looping play can still be
    // running.
    ASSERT_TRUE(clock.run(3 * 150));
    EXPECT_EQ("true", lua("return audio:isBackgroundMusicPlaying()"));

    // Stopping keeps the music loaded unless asked to release it.
    lua("audio:stopBackgroundMusic(false)");
    // After a stop without release, resume does not restart the music.
    lua("audio:resumeBackgroundMusic()");
    EXPECT_EQ("false", lua("return audio:isBackgroundMusicPlaying()"));
    lua("audio:stopBackgroundMusic(true)");
    EXPECT_EQ("false", lua("return audio:isBackgroundMusicPlaying()"));
    // After the release, playing long.wav by path loads it again.
    lua("audio:playBackgroundMusic(dir .. 'long.wav', true)");
    EXPECT_EQ("true", lua("return audio:isBackgroundMusicPlaying()"));
}

TEST_F(AudioTest, VolumesAreClamped)
{
    struct Case
    {
        float set;
        const char* got;
    };
    // In-range values come back unchanged, 2.0 is clamped to 1 and -1.0 to 0. Each expected text
    // is what lua() prints for the getter's result.
    const Case cases[] = {{0.5f, "0.5"}, {2.0f, "1"}, {-1.0f, "0"}, {0.25f, "0.25"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.set);
        // std::to_string prints six decimals, for example 0.25f becomes "0.250000" and -1.0f
        // becomes "-1.000000"; both are valid Lua numbers.
        std::string v = std::to_string(c.set);
        lua("audio:setBackgroundMusicVolume(" + v + "); audio:setEffectsVolume(" + v + ")");
        EXPECT_EQ(c.got, lua("return audio:getBackgroundMusicVolume()"));
        EXPECT_EQ(c.got, lua("return audio:getEffectsVolume()"));
    }
    lua("audio:playEffect(dir .. 'long.wav')");
    lua("audio:setEffectsVolume(0.5); audio:setBackgroundMusicVolume(0.5)");
    // An effect volume of 0.5 maps to half of MIX_MAX_VOLUME on channel 0, which the playEffect
    // above used. Passing -1 only queries the volume.
    EXPECT_EQ(MIX_MAX_VOLUME / 2, Mix_Volume(0, -1));
    EXPECT_EQ(MIX_MAX_VOLUME / 2, Mix_VolumeMusic(-1));
}

TEST_F(AudioTest, TwoEffectsAtOnceHaveTheirOwnHandles)
{
    SoundClock clock;
    ASSERT_TRUE(clock.ok());
    ASSERT_EQ("",
              lua("a = audio:playEffect(dir .. 'long.wav'); b = audio:playEffect(dir .. 'long.wav', true)"));
    EXPECT_EQ("true", lua("return a ~= 0 and b ~= 0 and a ~= b"));
    EXPECT_EQ(2, Mix_Playing(-1));

    lua("audio:pauseEffect(a)");
    EXPECT_EQ(1, Mix_Paused(-1));
    EXPECT_EQ(2, Mix_Playing(-1));
    lua("audio:resumeEffect(a)");
    EXPECT_EQ(0, Mix_Paused(-1));
    lua("audio:stopEffect(b)");
    EXPECT_EQ(1, Mix_Playing(-1));
    // Stopping an already stopped handle a second time must change nothing.
    lua("audio:stopEffect(b)");
    EXPECT_EQ(1, Mix_Playing(-1));

    lua("b = audio:playEffect(dir .. 'short.wav', true)");
    lua("audio:pauseAllEffects()");
    EXPECT_EQ(2, Mix_Paused(-1));
    lua("audio:resumeAllEffects()");
    EXPECT_EQ(0, Mix_Paused(-1));
    // A looped effect goes on past its length (the long one, 3 s, is far from its end).
    ASSERT_TRUE(clock.run(3 * 150));
    EXPECT_EQ(2, Mix_Playing(-1));
    lua("audio:stopAllEffects()");
    EXPECT_EQ(0, Mix_Playing(-1));
}

TEST_F(AudioTest, AnEndedHandleNoLongerReachesItsChannel)
{
    SoundClock clock;
    ASSERT_TRUE(clock.ok());
    lua("done = audio:playEffect(dir .. 'short.wav')");
    EXPECT_EQ(1, Mix_Playing(-1));
    clock.release();
    // The short effect has ended by itself once no channel is playing.
    ASSERT_TRUE(pollFor([] { return Mix_Playing(-1) == 0; }));
    clock.hold();
    // The next play takes the freed channel; the old handle must not touch it.
    lua("now = audio:playEffect(dir .. 'long.wav')");
    EXPECT_EQ("true", lua("return now ~= done"));
    // Both calls use the stale handle, so the long effect on the reused channel must stay playing
    // and unpaused.
    lua("audio:pauseEffect(done); audio:stopEffect(done)");
    EXPECT_EQ(1, Mix_Playing(-1));
    EXPECT_EQ(0, Mix_Paused(-1));

    // Unloading an effect stops its plays.
    lua("audio:preloadEffect(dir .. 'short.wav'); other = audio:playEffect(dir .. 'short.wav', true)");
    EXPECT_EQ(2, Mix_Playing(-1));
    // Unloading long.wav stops `now`, leaving only the looped short effect.
    lua("audio:unloadEffect(dir .. 'long.wav')");
    EXPECT_EQ(1, Mix_Playing(-1));
    lua("audio:stopEffect(other)");
    EXPECT_EQ(0, Mix_Playing(-1));
}

TEST_F(AudioTest, FilesThatCannotBePlayedAreLoggedAndTheGameGoesOn)
{
    // The three cases are a missing file, a file that cannot be decoded and an empty path.
    const char* files[] = {"absent.wav", "noise.wav", ""};
    for (const char* name : files)
    {
        SCOPED_TRACE(name);
        // For the empty name the path stays empty, instead of becoming the directory itself.
        std::string path = std::string(*name ? dir : "") + name;
        testing::internal::CaptureStdout();
        // A failed effect play returns the handle 0.
        EXPECT_EQ("0", lua("return audio:playEffect('" + path + "')"));
        lua("audio:playBackgroundMusic('" + path + "', true)");
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string::npos, out.find("SimpleAudioEngine:")) << out;
        EXPECT_EQ("false", lua("return audio:isBackgroundMusicPlaying()"));
        // Handle 0 and unloading a path that never loaded must be harmless before the next file is
        // tried.
        lua("audio:pauseEffect(0); audio:stopEffect(0); audio:unloadEffect('" + path + "')");
    }
    // The engine still plays what it can.
    EXPECT_NE("0", lua("return audio:playEffect(dir .. 'short.wav')"));
}

TEST_F(AudioTest, BackgroundPausesOnlyPlayingMusic)
{
    // The application's background and foreground handlers are called directly, with no running
    // loop.
    std::unique_ptr<AppDelegate> app(new AppDelegate());
    SimpleAudioEngine* audio = SimpleAudioEngine::sharedEngine();
    audio->playBackgroundMusic((dir + "long.wav").c_str(), true);
    app->applicationDidEnterBackground();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(1, Mix_PausedMusic());
    app->applicationWillEnterForeground();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());

    // Music the game paused stays paused after a trip to the background.
    audio->pauseBackgroundMusic();
    app->applicationDidEnterBackground();
    app->applicationWillEnterForeground();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
}
} // namespace
