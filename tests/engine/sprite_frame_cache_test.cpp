// The sprite-frame cache: property-list formats, lazily loaded sheet textures, unloading of idle
// textures by the engine clock, and property lists that are missing or broken.
#include "sprite_support.h"

#include "sprite_nodes/CCAnimation.h"

#include <string>

using namespace cocos2d;
using namespace spritetest;

namespace
{

// Fixture on top of SpriteTest that adds the shared frame cache, a count of the textures in the
// texture cache, and capture of what the engine prints to stdout, where its log lines land.
class SpriteFrameCacheTest : public SpriteTest
{
protected:
    // Each call returns the same shared cache, so frames stay between cases of a loop unless a
    // case clears them first, as the format and broken-list loops do with removeSpriteFrames.
    CCSpriteFrameCache* cache() { return CCSpriteFrameCache::sharedSpriteFrameCache(); }

    // The snapshot holds the textures until its pool is drained: a pool of its own.
    unsigned int texturesCached()
    {
        CCPoolManager::sharedPoolManager()->push();
        // The count is read while the pushed pool still holds the snapshot array; only the number
        // leaves the function, so nothing outlives the pop.
        unsigned int n = CCTextureCache::sharedTextureCache()->snapshotTextures()->count();
        CCPoolManager::sharedPoolManager()->pop();
        return n;
    }

    // Uses googletest's internal stdout capture: whatever the engine logs while fn runs comes back
    // as one string, which the tests search with find.
    std::string captureLog(const std::function<void()>& fn)
    {
        testing::internal::CaptureStdout();
        fn();
        return testing::internal::GetCapturedStdout();
    }
};

// The body must be key and value pairs, since they go straight into the root dict; the result is a
// whole property-list document ready for writeText.
std::string plistDocument(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body +
           "</dict></plist>\n";
}

// Adding a list only records the frames and the texture's file name; the image loads on the first
// getTexture, here through sprite creation, and goes into the texture cache once for every frame
// of the sheet.
TEST_F(SpriteFrameCacheTest, LoadingASheetLoadsNoImageAndTheFirstUseLoadsItOnceForAllFrames)
{
    GLTEST_REQUIRE_VIEW(view);
    std::string plist = writeSheet();
    std::string png = dir + "sheet.png";
    // Textures that other tests left in the texture cache are counted here, so the checks below
    // compare against this baseline and not against zero.
    unsigned int before = texturesCached();

    cache()->addSpriteFramesWithFile(plist.c_str());
    CCSpriteFrame* red = cache()->spriteFrameByName("red.png");
    CCSpriteFrame* blue = cache()->spriteFrameByName("blue.png");
    ASSERT_NE(red, nullptr);
    ASSERT_NE(blue, nullptr);
    // Neither a lookup by file nor the count changes after the list is added: no image was read.
    EXPECT_EQ(cachedTexture(png), nullptr);
    EXPECT_EQ(texturesCached(), before);
    // The texture path is resolved next to the property list.
    EXPECT_EQ(red->getTextureFilename(), png);

    // Building the sprite asks the red frame for its texture, which loads sheet.png into the
    // texture cache.
    CCSprite* sprite = CCSprite::createWithSpriteFrameName("red.png");
    ASSERT_NE(sprite, nullptr);
    CCTexture2D* texture = cachedTexture(png);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(sprite->getTexture(), texture);
    EXPECT_EQ(texturesCached(), before + 1);

    // Another frame of the sheet finds the same texture in the cache.
    EXPECT_EQ(blue->getTexture(), texture);
    EXPECT_EQ(texturesCached(), before + 1);
    // Held by the cache, both frames and the sprite.
    EXPECT_EQ(texture->retainCount(), 4u);
}

// unloadUnusedSpriteFrames(seconds) drops the texture of each frame idle for at least that long,
// timed by the engine clock, and skips frames that are still referenced elsewhere.
TEST_F(SpriteFrameCacheTest, IdleTexturesAreUnloadedByAgeAndOnlyFromFramesNobodyElseHolds)
{
    GLTEST_REQUIRE_VIEW(view);
    std::string plist = writeSheet();
    std::string png = dir + "sheet.png";
    cache()->addSpriteFramesWithFile(plist.c_str());
    CCSpriteFrame* red = cache()->spriteFrameByName("red.png");
    CCSpriteFrame* blue = cache()->spriteFrameByName("blue.png");

    // Used at 1000; an animation holds blue.
    ASSERT_NE(red->getTexture(), nullptr);
    ASSERT_NE(blue->getTexture(), nullptr);
    // The pool takes back the autoreleased array and animation, so the explicit retain is the only
    // thing that keeps the animation, and through it blue's frame, alive.
    CCPoolManager::sharedPoolManager()->push();
    CCAnimation* animation = CCAnimation::createWithSpriteFrames(CCArray::create(blue, NULL), 0.1f);
    animation->retain();
    CCPoolManager::sharedPoolManager()->pop();

    // 5.4 seconds after the use at 1000: below the 10-second limit, so no frame is logged and the
    // texture stays cached.
    clock.set(1005.4);
    std::string log = captureLog([&] { cache()->unloadUnusedSpriteFrames(10); });
    EXPECT_EQ(log.find("removing unused frame"), std::string::npos) << log;
    ASSERT_NE(cachedTexture(png), nullptr);

    // Five whole seconds is old enough for 5 ("at least"), and the log names the frame.
    log = captureLog([&] { cache()->unloadUnusedSpriteFrames(5); });
    EXPECT_NE(log.find("cocos2d: CCSpriteFrameCache: removing unused frame: red.png"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("removing unused frame: blue.png"), std::string::npos) << log;
    // The frames stay; the texture stays while blue's frame holds it.
    EXPECT_EQ(cache()->spriteFrameByName("red.png"), red);
    CCTexture2D* texture = cachedTexture(png);
    ASSERT_NE(texture, nullptr);
    // 2 means the texture cache and blue's frame; red's frame has already let go of it.
    EXPECT_EQ(texture->retainCount(), 2u);

    // With the animation gone, blue goes too, and so does the texture from the texture cache.
    animation->release();
    // With no one else holding blue, its frame lets go too, and the texture cache no longer keeps
    // the texture.
    cache()->unloadUnusedSpriteFrames(5);
    EXPECT_EQ(cachedTexture(png), nullptr);

    // The next use loads the image again.
    CCSprite* sprite = CCSprite::createWithSpriteFrame(red);
    ASSERT_NE(sprite, nullptr);
    EXPECT_NE(sprite->getTexture(), nullptr);
    EXPECT_EQ(cachedTexture(png), sprite->getTexture());
}

// An idle time of zero seconds makes every frame that holds a loaded texture a candidate; a sprite
// that already holds the texture keeps it alive.
TEST_F(SpriteFrameCacheTest, ASpriteKeepsItsTextureWhenItsFrameLetsGoAndZeroSecondsUnloadsEveryFrame)
{
    GLTEST_REQUIRE_VIEW(view);
    cache()->addSpriteFramesWithFile(writeSheet().c_str());
    std::string png = dir + "sheet.png";

    CCSprite* sprite = CCSprite::createWithSpriteFrameName("red.png");
    ASSERT_NE(sprite, nullptr);
    // Loads trim's texture so that trim is also among the frames that get unloaded and logged
    // below.
    ASSERT_NE(cache()->spriteFrameByName("trim.png")->getTexture(), nullptr);
    // A frame made from a texture has no file to load it from again: it is never unloaded.
    CCPoolManager::sharedPoolManager()->push();
    CCSpriteFrame* own = CCSpriteFrame::createWithTexture(sprite->getTexture(), CCRectMake(0, 0, 4, 4));
    cache()->addSpriteFrame(own, "own.png");
    CCPoolManager::sharedPoolManager()->pop();
    // The single reference is the frame cache's own, because the pool has taken back the
    // autoreleased one; even so, the frame is not unloaded, since it has no file to reload from.
    ASSERT_EQ(own->retainCount(), 1u);

    // With zero seconds, any idle time at all qualifies.
    std::string log = captureLog([&] { cache()->unloadUnusedSpriteFrames(0); });
    EXPECT_NE(log.find("removing unused frame: red.png"), std::string::npos) << log;
    EXPECT_NE(log.find("removing unused frame: trim.png"), std::string::npos) << log;
    // Frames that never loaded their texture are not logged.
    EXPECT_EQ(log.find("removing unused frame: blue.png"), std::string::npos) << log;
    EXPECT_EQ(log.find("removing unused frame: own.png"), std::string::npos) << log;

    // The sprite's reference keeps the texture in memory and in the texture cache.
    ASSERT_NE(cachedTexture(png), nullptr);
    EXPECT_EQ(cachedTexture(png), sprite->getTexture());
    EXPECT_EQ(own->getTexture(), sprite->getTexture());

    // It still draws.
    sprite->setPosition(ccp(20, 20));
    // The sprite is centred at (20, 20) and shows the red frame, so that pixel must still be red
    // after the frames were unloaded.
    sprite->visit();
    EXPECT_PIXEL_NEAR(pixel(20, 20), 255, 0, 0, 255, 0);
}

TEST_F(SpriteFrameCacheTest, AFrameWhoseImageIsMissingFailsTheTextureAssertion)
{
    GLTEST_REQUIRE_VIEW(view);
    // Only the file name is stored here; the failing load happens in getTexture below.
    CCSpriteFrame* frame = CCSpriteFrame::create((dir + "missing.png").c_str(), CCRectMake(0, 0, 4, 4));
    // The fake engine records each assertion as a pair whose second member is the message; the
    // checks below read the most recent one.
    ScopedFakeEngine scoped;
    std::string expected = "CCSpriteFrame::getTexture: texture load failed:" + dir + "missing.png";
    // In debug builds the assertion ends the child process, whose output must contain the text; in
    // NDEBUG builds the statement just runs, so the block below checks the null result and the
    // recorded message instead.
    EXPECT_DEBUG_DEATH(frame->getTexture(), "handleAssert: CCSpriteFrame::getTexture");
#ifdef NDEBUG
    EXPECT_EQ(frame->getTexture(), nullptr);
    ASSERT_FALSE(scoped.engine->asserts.empty());
    EXPECT_EQ(scoped.engine->asserts.back().second, expected);
#endif
}

// Format 0 gives originalWidth as -10 and still yields a width of 10. Format 3 takes the size from
// spriteSize, so the 99x99 in textureRect does not count, and it lists aliases for the frame.
TEST_F(SpriteFrameCacheTest, EveryPlistFormatGivesTheSameFrameGeometry)
{
    // Each format describes an 8x6 frame at (4, 2) of a 10x8 image, offset (1, -1), rotated
    // where the format can say so.
    struct Case
    {
        const char* name;
        int format;
        const char* frame;
        bool rotated;
    };
    const Case cases[] = {
        {"format 0", 0,
         "<key>x</key><real>4</real><key>y</key><real>2</real><key>width</key><real>8</real>"
         "<key>height</key><real>6</real><key>offsetX</key><real>1</real><key>offsetY</key><real>-1</real>"
         "<key>originalWidth</key><integer>-10</integer><key>originalHeight</key><integer>8</integer>",
         false},
        {"format 1", 1,
         "<key>frame</key><string>{{4,2},{8,6}}</string><key>offset</key><string>{1,-1}</string>"
         "<key>sourceSize</key><string>{10,8}</string>",
         false},
        {"format 2", 2,
         "<key>frame</key><string>{{4,2},{8,6}}</string><key>offset</key><string>{1,-1}</string>"
         "<key>rotated</key><true/><key>sourceSize</key><string>{10,8}</string>",
         true},
        {"format 3", 3,
         "<key>spriteSize</key><string>{8,6}</string><key>spriteOffset</key><string>{1,-1}</string>"
         "<key>spriteSourceSize</key><string>{10,8}</string><key>textureRect</key>"
         "<string>{{4,2},{99,99}}</string><key>textureRotated</key><true/>"
         "<key>aliases</key><array><string>alias_a</string><string>alias_b</string></array>",
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts with no frames, so a frame f left over from an earlier format cannot
        // pass the checks below.
        cache()->removeSpriteFrames();
        std::string path = dir + "format" + std::to_string(c.format) + ".plist";
        ASSERT_TRUE(writeText(
            path, plistDocument("<key>frames</key><dict><key>f</key><dict>" + std::string(c.frame) +
                                "</dict></dict><key>metadata</key><dict><key>format</key><integer>" +
                                std::to_string(c.format) + "</integer></dict>")));
        // Because a texture name is given, the path is not derived from the list, and the frame
        // keeps the name exactly as written.
        cache()->addSpriteFramesWithFile(path.c_str(), "given.png");
        CCSpriteFrame* frame = cache()->spriteFrameByName("f");
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->getRectInPixels().equals(CCRectMake(4, 2, 8, 6)));
        EXPECT_TRUE(frame->getOffsetInPixels().equals(ccp(1, -1)));
        EXPECT_TRUE(frame->getOriginalSizeInPixels().equals(CCSizeMake(10, 8)));
        EXPECT_EQ(frame->isRotated(), c.rotated);
        // The given texture name is used as it is, and nothing is loaded.
        EXPECT_EQ(frame->getTextureFilename(), "given.png");
        // Both aliases lead to the one frame. Removing it through alias_a drops the frame itself,
        // so neither its own name nor that alias finds anything afterwards.
        if (c.format == 3)
        {
            EXPECT_EQ(cache()->spriteFrameByName("alias_b"), frame);
            cache()->removeSpriteFrameByName("alias_a");
            EXPECT_EQ(cache()->spriteFrameByName("f"), nullptr);
            EXPECT_EQ(cache()->spriteFrameByName("alias_a"), nullptr);
        }
    }
}

TEST_F(SpriteFrameCacheTest, ListsLoadOnceFramesAreNotReplacedAndTheTextureDefaultsToThePlistName)
{
    // The sheet written here names no texture, so the cache logs its fallback and uses the list's
    // path with the extension changed to .png.
    std::string plist = writeSheet("noname", false);
    std::string log = captureLog([&] { cache()->addSpriteFramesWithFile(plist.c_str()); });
    EXPECT_NE(log.find("cocos2d: CCSpriteFrameCache: Trying to use file " + dir + "noname.png as texture"),
              std::string::npos)
        << log;
    CCSpriteFrame* red = cache()->spriteFrameByName("red.png");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->getTextureFilename(), dir + "noname.png");

    // A frame of that name added by hand is kept when another list names it too.
    CCSpriteFrame* mine = CCSpriteFrame::create("mine.png", CCRectMake(0, 0, 1, 1));
    cache()->addSpriteFrame(mine, "blue.png");
    // The other sheet names red.png and blue.png as well; frames already in the cache under those
    // names are left as they are.
    cache()->addSpriteFramesWithFile(writeSheet("other").c_str());
    EXPECT_EQ(cache()->spriteFrameByName("blue.png"), mine);
    EXPECT_EQ(cache()->spriteFrameByName("red.png"), red);

    // A list loaded before is skipped until frames are removed.
    cache()->removeSpriteFramesFromFile(plist.c_str());
    EXPECT_EQ(cache()->spriteFrameByName("red.png"), nullptr);
    cache()->addSpriteFramesWithFile(plist.c_str());
    EXPECT_NE(cache()->spriteFrameByName("red.png"), nullptr);
}

TEST_F(SpriteFrameCacheTest, RemovingTheFramesOfATextureLoadsNoOtherSheet)
{
    GLTEST_REQUIRE_VIEW(view);
    cache()->addSpriteFramesWithFile(writeSheet("one").c_str());
    CCSprite* sprite = CCSprite::createWithSpriteFrameName("red.png");
    ASSERT_NE(sprite, nullptr);
    // A second sheet whose texture is never loaded.
    ASSERT_TRUE(
        writeText(dir + "two.plist",
                  plistDocument("<key>frames</key><dict><key>x.png</key><dict><key>frame</key>"
                                "<string>{{0,0},{4,4}}</string></dict></dict><key>metadata</key><dict>"
                                "<key>format</key><integer>1</integer></dict>")));
    cache()->addSpriteFramesWithFile((dir + "two.plist").c_str());

    // Frames are matched by the texture's file name, so frames of the same sheet go even if they
    // never loaded the texture; frames of other sheets stay, and no other image is read to
    // compare.
    cache()->removeSpriteFramesFromTexture(sprite->getTexture());
    EXPECT_EQ(cache()->spriteFrameByName("red.png"), nullptr);
    // blue.png never loaded its texture, but it is the same file: it goes too.
    EXPECT_EQ(cache()->spriteFrameByName("blue.png"), nullptr);
    EXPECT_NE(cache()->spriteFrameByName("x.png"), nullptr);
    EXPECT_EQ(cachedTexture(dir + "two.png"), nullptr);
}

TEST_F(SpriteFrameCacheTest, MissingOrBrokenListsAddNothingAndSayWhy)
{
    // Each case writes its content over broken.plist, or leaves no file at all, and then checks
    // that nothing was added.
    struct Case
    {
        const char* name;
        const char* content; // NULL: no file
    };
    const Case cases[] = {
        {"missing", NULL},
        {"empty", ""},
        {"truncated",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key><dict><key>a</key>"},
        {"not xml", "\x89PNG\r\n\x1a\n garbage"},
        {"array root", "<plist version=\"1.0\"><array><string>x</string></array></plist>"},
        {"frames is a string", "<plist><dict><key>frames</key><string>x</string></dict></plist>"},
        {"frame is an array", "<plist><dict><key>frames</key><dict><key>a</key><array/></dict><key>metadata</"
                              "key><dict><key>format</key>"
                              "<integer>2</integer></dict></dict></plist>"},
        {"metadata is an array",
         "<plist><dict><key>frames</key><dict/><key>metadata</key><array/></dict></plist>"},
        {"unknown format", "<plist><dict><key>frames</key><dict><key>a</key><dict/></dict><key>metadata</"
                           "key><dict><key>format</key>"
                           "<integer>7</integer></dict></dict></plist>"},
        {"aliases of the wrong kind",
         "<plist><dict><key>frames</key><dict><key>b</key><dict><key>aliases</key><array><dict/></array></"
         "dict>"
         "<key>c</key><dict><key>aliases</key><string>c2</string></dict></dict><key>metadata</key><dict>"
         "<key>format</key><integer>3</integer></dict></dict></plist>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        cache()->removeSpriteFrames();
        std::string path = dir + "broken.plist";
        // Clears the file left by the previous case, so the missing case really has no file.
        remove(path.c_str());
        if (c.content)
        {
            ASSERT_TRUE(writeText(path, c.content));
        }
        std::string log = captureLog([&] { cache()->addSpriteFramesWithFile(path.c_str()); });
        EXPECT_EQ(cache()->spriteFrameByName("a"), nullptr);
        EXPECT_EQ(cache()->spriteFrameByName("c2"), nullptr);
        // Only the aliases case is allowed to print nothing; every other case must log a line that
        // starts with the engine's prefix.
        if (std::string(c.name) != "aliases of the wrong kind")
        {
            EXPECT_NE(log.find("cocos2d"), std::string::npos) << log;
        }
        // Removing by a broken list is as safe.
        cache()->removeSpriteFramesFromFile(path.c_str());
    }
}

TEST_F(SpriteFrameCacheTest, ANullTextureAddsNoFrames)
{
    std::string plist = writeSheet();
    ScopedFakeEngine scoped;
    // The overload that takes a texture name asserts on null; in NDEBUG builds the message is
    // recorded, and no frames may be added either way.
    EXPECT_DEBUG_DEATH(cache()->addSpriteFramesWithFile(plist.c_str(), (const char*)NULL),
                       "handleAssert: texture name should not be null");
#ifdef NDEBUG
    EXPECT_EQ(scoped.engine->asserts.back().second, "texture name should not be null");
#endif
    // The overload that takes a texture pointer is given null; afterwards no frame of the sheet is
    // found.
    cache()->addSpriteFramesWithFile(plist.c_str(), (CCTexture2D*)NULL);
    EXPECT_EQ(cache()->spriteFrameByName("red.png"), nullptr);
}

TEST_F(SpriteFrameCacheTest, SpritesFromUnknownFrameNamesAreRefused)
{
    cache()->addSpriteFramesWithFile(writeSheet().c_str());
    ScopedFakeEngine scoped;
    // In NDEBUG builds the refused name gives a null sprite and leaves the assertion message
    // behind in the fake engine.
    EXPECT_DEBUG_DEATH(CCSprite::createWithSpriteFrameName("nope.png"), "Invalid spriteFrameName: nope.png");
#ifdef NDEBUG
    EXPECT_EQ(CCSprite::createWithSpriteFrameName("nope.png"), nullptr);
    EXPECT_EQ(scoped.engine->asserts.back().second, "Invalid spriteFrameName: nope.png");
#endif
    // A null frame gives a null sprite, and no assertion message is checked for it.
    EXPECT_EQ(CCSprite::createWithSpriteFrame(NULL), nullptr);
}

} // namespace
