// Where a particle system's texture comes from: the file the property list names (found next to
// the list, and winning even when it cannot be loaded), else the image embedded in the list; the
// texture file name property; and lists that are missing, broken or carry broken image data.
#include "particle_support.h"

#include "CCScheduler.h"

#include <string>

using namespace cocos2d;
using namespace particletest;
using namespace spritetest;

namespace
{

// The text the engine's assertion handler receives when a system gets no texture; in builds
// without debug assertions the tests compare the last recorded assertion's message with it.
const char* const kTextureAssertion = "CCParticleSystem: error loading the texture";

// Each test needs the sprite fixture's view, and every system it makes goes through track(), so
// that TearDown cleans it up and releases it.
class ParticleTextureTest : public ParticleTest
{
protected:
    void SetUp() override
    {
        SpriteTest::SetUp();
        // The file is written only when there is a view, because every test stops at
        // GLTEST_REQUIRE_VIEW without one.
        if (view)
        {
            // A 4x4 blue image beside the test's lists.
            writePng("dot.png", Picture(4, 4, kBlue));
        }
    }

    // A system from the dictionary and a directory; NULL when it is not made.
    CCParticleSystemQuad* fromDictionary(CCDictionary* dict, const std::string& dirname)
    {
        // The system is built by hand so that the directory can be passed to initWithDictionary.
        // On success, track() holds a reference next to the autorelease pool's. On failure nothing
        // else holds the object, so it is deleted at once.
        CCParticleSystemQuad* system = new CCParticleSystemQuad();
        if (system->initWithDictionary(dict, dirname.c_str()))
        {
            system->autorelease();
            return track(system);
        }
        delete system;
        return NULL;
    }
};

TEST_F(ParticleTextureTest, TheEmbeddedImageIsUsedWhenTheListNamesNoFile)
{
    GLTEST_REQUIRE_VIEW(view);
    // The fixture names no texture file, so an 8-pixel-wide texture can only come from its
    // embedded 8x8 image.
    CCParticleSystemQuad* system = track(CCParticleSystemQuad::create(fixturePlist().c_str()));
    ASSERT_NE(system, nullptr);
    ASSERT_NE(system->getTexture(), nullptr);
    EXPECT_EQ(system->getTexture()->getPixelsWide(), 8u);
    EXPECT_EQ(system->getTextureFileName(), "");
    EXPECT_EQ(system->getTotalParticles(), 20u);
    EXPECT_EQ(system->getPlistFile(), fixturePlist());

    // Without the key at all, the same.
    CCDictionary* dict = fixtureDictionary();
    ASSERT_NE(dict, nullptr);
    // Removing the key, not just emptying it, checks that a list with no textureFileName at all
    // takes the same embedded-image path.
    dict->removeObjectForKey("textureFileName");
    CCParticleSystemQuad* noKey = fromDictionary(dict, dir);
    ASSERT_NE(noKey, nullptr);
    ASSERT_NE(noKey->getTexture(), nullptr);
    EXPECT_EQ(noKey->getTexture()->getPixelsWide(), 8u);

    // Two lists' embedded images are two textures, even though neither has a name.
    EXPECT_NE(noKey->getTexture(), system->getTexture());
}

TEST_F(ParticleTextureTest, ANamedFileWinsOverTheEmbeddedImageAndIsFoundNextToTheList)
{
    GLTEST_REQUIRE_VIEW(view);
    // A bare name, a name in another directory, and a name in the list's own directory all mean
    // the file next to the list.
    const std::string names[] = {"dot.png", "elsewhere/sub/dot.png", dir + "dot.png"};
    // All three names end in dot.png, and each is expected to resolve to dir + "dot.png". The
    // expectation holds only if the name's own directory is dropped and the directory given to
    // initWithDictionary is used in its place.
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        CCDictionary* dict = fixtureDictionary();
        ASSERT_NE(dict, nullptr);
        setString(dict, "textureFileName", name);
        CCParticleSystemQuad* system = fromDictionary(dict, dir);
        ASSERT_NE(system, nullptr);
        ASSERT_NE(system->getTexture(), nullptr);
        EXPECT_EQ(system->getTexture()->getPixelsWide(), 4u);
        EXPECT_EQ(system->getTextureFileName(), dir + "dot.png");
        // The texture must be the object cached under the full path, so all three names lead to
        // one cached texture.
        EXPECT_EQ(system->getTexture(), cachedTexture(dir + "dot.png"));
    }
}

TEST_F(ParticleTextureTest, WithoutADirectoryTheNameIsUsedAsItIs)
{
    GLTEST_REQUIRE_VIEW(view);
    CCDictionary* dict = fixtureDictionary();
    ASSERT_NE(dict, nullptr);
    setString(dict, "textureFileName", dir + "dot.png");
    CCParticleSystemQuad* system = new CCParticleSystemQuad();
    // With no directory argument, the expected file name is exactly the absolute path that was
    // set.
    ASSERT_TRUE(system->initWithDictionary(dict));
    track(system);
    // new gave a count of 1 and track() added one. This release leaves track()'s reference as the
    // only one, which TearDown drops.
    system->release();
    EXPECT_EQ(system->getTextureFileName(), dir + "dot.png");
    ASSERT_NE(system->getTexture(), nullptr);
    EXPECT_EQ(system->getTexture()->getPixelsWide(), 4u);
}

TEST_F(ParticleTextureTest, ANamedFileThatCannotBeLoadedFailsEvenWithAnEmbeddedImage)
{
    GLTEST_REQUIRE_VIEW(view);
    CCDictionary* dict = fixtureDictionary();
    ASSERT_NE(dict, nullptr);
    // The name resolves to no file, and the test expects failure even though the dictionary still
    // carries an embedded image.
    setString(dict, "textureFileName", "missing.png");
    // The fake engine records each assertion as a pair whose second member is the message.
    ScopedFakeEngine scoped;
    // In debug builds the assertion ends the process, so the call runs in a death-test child.
    // Without debug assertions the macro only runs the call, so the block below repeats it and
    // checks the result and the recorded message.
    EXPECT_DEBUG_DEATH(fromDictionary(dict, dir),
                       "handleAssert: CCParticleSystem: error loading the texture");
#ifdef NDEBUG
    EXPECT_EQ(fromDictionary(dict, dir), nullptr);
    ASSERT_FALSE(scoped.engine->asserts.empty());
    EXPECT_EQ(scoped.engine->asserts.back().second, kTextureAssertion);
#endif
}

TEST_F(ParticleTextureTest, NoNameAndNoImageDataFailsTheTextureAssertion)
{
    GLTEST_REQUIRE_VIEW(view);
    CCDictionary* dict = fixtureDictionary();
    ASSERT_NE(dict, nullptr);
    // The fixture's textureFileName is empty, so with the image data gone the list has no texture
    // source.
    dict->removeObjectForKey("textureImageData");
    ScopedFakeEngine scoped;
    EXPECT_DEBUG_DEATH(fromDictionary(dict, dir),
                       "handleAssert: CCParticleSystem: error loading the texture");
#ifdef NDEBUG
    EXPECT_EQ(fromDictionary(dict, dir), nullptr);
    ASSERT_FALSE(scoped.engine->asserts.empty());
    EXPECT_EQ(scoped.engine->asserts.back().second, kTextureAssertion);
#endif
}

TEST_F(ParticleTextureTest, BrokenImageDataIsLoggedAndFailsTheTextureAssertion)
{
    GLTEST_REQUIRE_VIEW(view);
    std::string png;
    {
        std::string path = dir + "red.png";
        // A real PNG is written and read back, so each case damages a genuine stream at a single
        // stage.
        ASSERT_TRUE(Picture(8, 8, kRed).savePng(path));
        png = readFile(path);
    }
    std::string gz = gzipped(png);
    ASSERT_FALSE(gz.empty());
    struct Case
    {
        const char* name;
        std::string data;
        const char* logged;
    };
    // Each case breaks one stage of the decoding: Base64, then gzip, then the image. The expected
    // log line names the stage that stopped. For example, "image cut short" drops the PNG's last
    // 20 bytes before gzipping, so Base64 and gzip both succeed and only the image fails.
    const Case cases[] = {
        {"not Base64", "this is not base64!", "error decoding textureImageData"},
        {"not gzip", base64(png), "error ungzipping textureImageData"},
        {"gzip cut short", base64(gz.substr(0, gz.size() / 2)), "error ungzipping textureImageData"},
        {"not an image", base64(gzipped("just some text, no picture")), "error init image with Data"},
        {"image cut short", base64(gzipped(png.substr(0, png.size() - 20))), "error init image with Data"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CCDictionary* dict = fixtureDictionary();
        ASSERT_NE(dict, nullptr);
        setString(dict, "textureImageData", c.data);
        ScopedFakeEngine scoped;
        EXPECT_DEBUG_DEATH(fromDictionary(dict, dir),
                           "handleAssert: CCParticleSystem: error loading the texture");
#ifdef NDEBUG
        // The start value is not null, so the null check shows that the lambda ran and stored a
        // null result.
        CCParticleSystemQuad* system = (CCParticleSystemQuad*)1;
        std::string log = captureStdout([&] { system = fromDictionary(dict, dir); });
        EXPECT_EQ(system, nullptr);
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        ASSERT_FALSE(scoped.engine->asserts.empty());
        EXPECT_EQ(scoped.engine->asserts.back().second, kTextureAssertion);
#endif
    }
}

TEST_F(ParticleTextureTest, SettingAFileNameThatCannotBeLoadedChangesNothing)
{
    GLTEST_REQUIRE_VIEW(view);
    CCParticleSystemQuad* system = track(CCParticleSystemQuad::create(fixturePlist().c_str()));
    ASSERT_NE(system, nullptr);
    CCTexture2D* embedded = system->getTexture();
    ASSERT_NE(embedded, nullptr);

    // Pop-up notification is switched on first, so the test can see that a failed load leaves it
    // as it was.
    CCFileUtils::sharedFileUtils()->setPopupNotify(true);
    system->setTextureFileName(dir + "missing.png");
    EXPECT_EQ(system->getTexture(), embedded);
    // The embedded image had no name, and a failed load keeps it empty.
    EXPECT_EQ(system->getTextureFileName(), "");
    // The pop-up setting is back as it was.
    EXPECT_TRUE(CCFileUtils::sharedFileUtils()->isPopupNotify());

    system->setTextureFileName(dir + "dot.png");
    EXPECT_EQ(system->getTextureFileName(), dir + "dot.png");
    ASSERT_NE(system->getTexture(), nullptr);
    EXPECT_EQ(system->getTexture()->getPixelsWide(), 4u);

    CCTexture2D* dot = system->getTexture();
    // After a name that loaded, a failing name leaves both the dot texture and its name in place.
    system->setTextureFileName(dir + "missing.png");
    EXPECT_EQ(system->getTexture(), dot);
    EXPECT_EQ(system->getTextureFileName(), dir + "dot.png");
}

TEST_F(ParticleTextureTest, ListsThatCannotDescribeASystemMakeNone)
{
    GLTEST_REQUIRE_VIEW(view);
    // Missing and unreadable lists.
    std::string log = captureStdout(
        [&] { EXPECT_EQ(CCParticleSystemQuad::create((dir + "none.plist").c_str()), nullptr); });
    EXPECT_NE(log.find("Particles: file not found"), std::string::npos) << log;
    // The list stops inside a key, so it is not a readable document and create returns null.
    ASSERT_TRUE(writeText(dir + "broken.plist", "<?xml version=\"1.0\"?><plist><dict><key>maxPart"));
    EXPECT_EQ(CCParticleSystemQuad::create((dir + "broken.plist").c_str()), nullptr);

    // Particle counts that are no counts, and an unknown emitter type.
    struct Case
    {
        const char* key;
        const char* value;
        const char* logged;
    };
    // The values are set as strings, as a list holds them. 0 and -5 are not counts, 2000000000 is
    // read but refused as too many, and emitter type 7 matches no mode.
    const Case cases[] = {
        {"maxParticles", "0", "maxParticles 0"},
        {"maxParticles", "-5", "maxParticles -5"},
        {"maxParticles", "2000000000", "2000000000 particles are not accepted"},
        {"emitterType", "7", "Invalid emitterType in config file: 7"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        CCDictionary* dict = fixtureDictionary();
        ASSERT_NE(dict, nullptr);
        setString(dict, c.key, c.value);
        CCParticleSystemQuad* system = (CCParticleSystemQuad*)1;
        log = captureStdout([&] { system = fromDictionary(dict, dir); });
        EXPECT_EQ(system, nullptr);
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
}

TEST_F(ParticleTextureTest, ASystemThatIsNotMadeLeavesNothingScheduled)
{
    GLTEST_REQUIRE_VIEW(view);
    // The system is sized (and schedules its update) before its texture fails.
    CCDictionary* dict = fixtureDictionary();
    ASSERT_NE(dict, nullptr);
    setString(dict, "emitterType", "7");
    // A scheduler of the test's own, so that it can be ticked after the system is gone without
    // touching the shared one.
    CCScheduler* scheduler = new CCScheduler();
    CCParticleSystemQuad* system = new CCParticleSystemQuad();
    // The scheduler is set before init, so the update that initWithDictionary schedules goes to
    // this scheduler.
    system->setScheduler(scheduler);
    EXPECT_FALSE(system->initWithDictionary(dict, dir.c_str()));
    // A count of 1 means the failed init left no reference held by the scheduler.
    EXPECT_EQ(system->retainCount(), 1u);
    delete system;
    // A tick reaches no freed system.
    scheduler->update(0.1f);
    scheduler->release();
}

} // namespace
