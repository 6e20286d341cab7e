// Compressed sounds under SDL's dummy driver: OGG and MP3 fixtures (0.4 s of a 440 Hz tone) played
// as music and as effects through their states, and read from the game's package, scrambled in the
// bundle or as a downloaded copy.
#include "audio_support.h"
#include "SimpleAudioEngine.h"
#include "luahost/package_support.h"

#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

using CocosDenshion::SimpleAudioEngine;
using audiotest::kDummyDriver;
using audiotest::pollFor;
using audiotest::SoundClock;

namespace
{

const std::filesystem::path kFixtures = std::filesystem::path(KESTREL_SOURCE_DIR) / "tests/fixtures/audio";

struct Format
{
    const char* file;
    Mix_MusicType type;
};

const Format kFormats[] = {{"tone.ogg", MUS_OGG}, {"tone.mp3", MUS_MP3}};

// The fixtures' length.
const int kToneMs = 400;

// A lifecycle as music and as an effect side by side: the file's own length decides when a single
// play ends; a looped play goes on past it.
void playThroughTheirStates(SimpleAudioEngine* audio, const std::string& path, Mix_MusicType type)
{
    SoundClock clock;
    ASSERT_TRUE(clock.ok());
    audio->preloadBackgroundMusic(path.c_str());
    audio->preloadEffect(path.c_str());
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->playBackgroundMusic(path.c_str(), false);
    ASSERT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(type, Mix_GetMusicType(NULL));
    unsigned int once = audio->playEffect(path.c_str());
    EXPECT_NE(0u, once);
    EXPECT_EQ(1, Mix_Playing(-1));
    clock.release();
    EXPECT_TRUE(pollFor([&] { return !audio->isBackgroundMusicPlaying() && Mix_Playing(-1) == 0; }));
    clock.hold();

    audio->playBackgroundMusic(path.c_str(), true);
    unsigned int looped = audio->playEffect(path.c_str(), true);
    EXPECT_NE(0u, looped);
    ASSERT_TRUE(clock.run(2 * kToneMs));
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(1, Mix_Playing(-1));

    audio->pauseBackgroundMusic();
    audio->pauseEffect(looped);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(1, Mix_PausedMusic());
    EXPECT_EQ(1, Mix_Paused(-1));
    audio->resumeBackgroundMusic();
    audio->resumeEffect(looped);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(0, Mix_Paused(-1));

    audio->stopBackgroundMusic(true);
    audio->stopEffect(looped);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(0, Mix_PlayingMusic());
    EXPECT_EQ(0, Mix_Playing(-1));
}

class AudioFormatsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(0, kDummyDriver); }
    void TearDown() override { SimpleAudioEngine::end(); }
};

TEST_F(AudioFormatsTest, OggAndMp3PlayAsMusicAndEffects)
{
    for (const Format& f : kFormats)
    {
        SCOPED_TRACE(f.file);
        playThroughTheirStates(SimpleAudioEngine::sharedEngine(), (kFixtures / f.file).string(), f.type);
        SimpleAudioEngine::end();
    }
}

class PackedAudioTest : public packagetest::PackageTest
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, kDummyDriver);
        packagetest::PackageTest::SetUp();
    }
    void TearDown() override
    {
        SimpleAudioEngine::end();
        packagetest::PackageTest::TearDown();
    }
};

// The OGG in the bundle and the MP3 as a downloaded copy, both scrambled under their digests: the
// stored bytes decode as nothing, what the package reads plays.
TEST_F(PackedAudioTest, ScrambledPackageFilesPlay)
{
    std::string ogg = packagetest::readFile(kFixtures / "tone.ogg");
    std::string mp3 = packagetest::readFile(kFixtures / "tone.mp3");
    ASSERT_FALSE(ogg.empty());
    ASSERT_FALSE(mp3.empty());
    std::string oggMd5 = putContent(m_bundle, ogg);
    std::string mp3Md5 = putContent(m_writable, mp3);
    putManifest(m_bundle, "<p>" + entry(oggMd5, "sound/tone.ogg", "tone.ogg") +
                              entry(mp3Md5, "sound/tone.mp3", "tone.mp3") + "</p>");
    reload();
    ASSERT_TRUE(m_package->findFileInfo("tone.ogg") != nullptr);
    ASSERT_TRUE(m_package->findFileInfo("tone.mp3") != nullptr);
    EXPECT_FALSE(m_package->findFileInfo("tone.mp3")->isRom);

    for (const std::filesystem::path& stored : {m_bundle / oggMd5, m_writable / mp3Md5})
    {
        Mix_Chunk* chunk = Mix_LoadWAV(stored.string().c_str());
        EXPECT_EQ(nullptr, chunk) << stored;
        if (chunk)
        {
            Mix_FreeChunk(chunk);
        }
    }

    SimpleAudioEngine* audio = SimpleAudioEngine::sharedEngine();
    SoundClock clock;
    ASSERT_TRUE(clock.ok());
    for (const Format& f : kFormats)
    {
        SCOPED_TRACE(f.file);
        clock.hold();
        audio->playBackgroundMusic(f.file, false);
        EXPECT_TRUE(audio->isBackgroundMusicPlaying());
        EXPECT_EQ(f.type, Mix_GetMusicType(NULL));
        unsigned int handle = audio->playEffect(f.file);
        EXPECT_NE(0u, handle);
        EXPECT_EQ(1, Mix_Playing(-1));
        // Both end with the sound's own length.
        clock.release();
        EXPECT_TRUE(pollFor([&] { return !audio->isBackgroundMusicPlaying() && Mix_Playing(-1) == 0; }));
    }

    // A name the package does not hold: nothing plays, the game goes on.
    testing::internal::CaptureStdout();
    EXPECT_EQ(0u, SimpleAudioEngine::sharedEngine()->playEffect("absent.ogg"));
    SimpleAudioEngine::sharedEngine()->playBackgroundMusic("absent.mp3");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("SimpleAudioEngine: cannot read absent.ogg")) << out;
    EXPECT_FALSE(SimpleAudioEngine::sharedEngine()->isBackgroundMusicPlaying());
}
} // namespace
