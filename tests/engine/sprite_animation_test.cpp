// Animations: frames shown by CCAnimate as time passes, loops, restoring the original frame,
// reversing, and the animation cache with its two property-list versions.
#include "sprite_support.h"

#include "actions/CCActionManager.h"
#include "actions/CCAnimate.h"
#include "sprite_nodes/CCAnimation.h"

#include <string>
#include <vector>

using namespace cocos2d;
using namespace spritetest;

namespace
{

// Each test gets its own CCActionManager, four frames cut from one texture, and a sprite that
// first shows a frame unlike all four, so shown() can tell every state apart.
class AnimationTest : public SpriteTest
{
protected:
    void SetUp() override
    {
        SpriteTest::SetUp();
        // Actions advance only when a test calls manager->update.
        manager = new CCActionManager();
        texture = new CCTexture2D();
        // Autoreleased, so the test does not release it itself.
        texture->autorelease();
        // Frames of one texture, told apart by their rectangles.
        for (int i = 0; i < 4; i++)
        {
            // Rectangles at x = 0, 10, 20 and 30, registered in the shared frame cache as f0 to
            // f3, the names the property-list test refers to.
            CCSpriteFrame* frame =
                CCSpriteFrame::createWithTexture(texture, CCRectMake(i * 10.0f, 0, 10, 10));
            frames.push_back(frame);
            CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(frame,
                                                                         ("f" + std::to_string(i)).c_str());
        }
        // Created from frame 0, then switched to original below.
        target = CCSprite::createWithSpriteFrame(frames[0]);
        target->setActionManager(manager);
        // Actions of a node off stage stay paused.
        target->onEnter();
        // A rectangle at x = 100 overlaps none of the four frames, so original is told apart from
        // them.
        original = CCSprite::createWithTexture(texture, CCRectMake(100, 0, 5, 5))->displayFrame();
        target->setDisplayFrame(original);
    }

    // The sprite leaves the stage and its actions are removed before the manager is released, so
    // no action is left registered in it.
    void TearDown() override
    {
        target->onExit();
        manager->removeAllActions();
        manager->release();
        SpriteTest::TearDown();
    }

    // Which of the frames the sprite shows: its index, -1 for the original, -2 for none.
    int shown()
    {
        // Returns the first match; the four rectangles differ, so at most one matches.
        for (size_t i = 0; i < frames.size(); i++)
        {
            if (target->isFrameDisplayed(frames[i]))
            {
                return (int)i;
            }
        }
        return target->isFrameDisplayed(original) ? -1 : -2;
    }

    // Steps the action manager and records the frame shown after each step.
    std::vector<int> run(CCAction* action, const std::vector<float>& steps)
    {
        // Tests start with a step of 0, which starts the action and shows its first frame.
        target->runAction(action);
        std::vector<int> seen;
        for (float dt : steps)
        {
            manager->update(dt);
            seen.push_back(shown());
        }
        return seen;
    }

    // Builds one CCAnimationFrame per unit from frames[i], so units can hold at most four values.
    // The array retains each frame, so the creation reference is dropped.
    CCArray* animationFrames(const std::vector<float>& units)
    {
        CCArray* array = CCArray::create();
        for (size_t i = 0; i < units.size(); i++)
        {
            CCAnimationFrame* frame = new CCAnimationFrame();
            frame->initWithSpriteFrame(frames[i], units[i], NULL);
            array->addObject(frame);
            frame->release();
        }
        return array;
    }

    CCActionManager* manager = NULL;
    CCTexture2D* texture = NULL;
    std::vector<CCSpriteFrame*> frames;
    CCSprite* target = NULL;
    CCSpriteFrame* original = NULL;
};

TEST_F(AnimationTest, FramesFollowTheirDelayUnitsAndTheLastOneStays)
{
    // Units 1, 2, 1 at 0.1 s each: frames start at 0, 0.1 and 0.3 of 0.4 s.
    CCAnimation* animation = CCAnimation::create(animationFrames({1, 2, 1}), 0.1f);
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 4);
    EXPECT_FLOAT_EQ(animation->getDuration(), 0.4f);
    CCAnimate* animate = CCAnimate::create(animation);
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.4f);

    // Elapsed after each step: 0, 0.05, 0.15, 0.25, 0.35, 0.45. Frame 1 starts at 0.1 and frame 2
    // at 0.3, and after 0.4 the last frame stays.
    std::vector<int> seen = run(animate, {0, 0.05f, 0.1f, 0.1f, 0.1f, 0.1f});
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 1, 1, 2, 2}));
    EXPECT_TRUE(animate->isDone());
}

TEST_F(AnimationTest, ALongStepPassesFramesAndLoopsStartOver)
{
    // Four 0.1 s frames looped three times: 3 * 0.4 = 1.2 s.
    CCAnimation* animation = CCAnimation::create(animationFrames({1, 1, 1, 1}), 0.1f, 3);
    EXPECT_FLOAT_EQ(CCAnimate::create(animation)->getDuration(), 1.2f);

    // 0.25 s in: frame 2 directly; the second loop starts over at 0.4 s.
    std::vector<int> seen = run(CCAnimate::create(animation), {0, 0.25f, 0.1f, 0.1f, 0.13f, 0.55f, 0.2f});
    // 0.35 gives frame 3; 0.45 is 0.05 into loop two (frame 0); 0.58 is 0.18 in (frame 1); 1.13 is
    // 0.33 into loop three (frame 3); 1.33 is past the end, so frame 3 stays.
    EXPECT_EQ(seen, (std::vector<int>{0, 2, 3, 0, 1, 3, 3}));
}

TEST_F(AnimationTest, TheOriginalFrameComesBackWhenAsked)
{
    CCAnimation* keep =
        CCAnimation::createWithSpriteFrames(CCArray::create(frames[1], frames[2], NULL), 0.1f);
    // Two 0.1 s frames: elapsed 0, 0.1 and 0.3 show frames 1 and 2, and 2 stays after the end.
    EXPECT_EQ(run(CCAnimate::create(keep), {0, 0.1f, 0.2f}), (std::vector<int>{1, 2, 2}));

    // Puts original back so the restoring run starts from it; once that animation ends, the sprite
    // shows original again.
    target->setDisplayFrame(original);
    CCAnimation* restore =
        CCAnimation::createWithSpriteFrames(CCArray::create(frames[1], frames[2], NULL), 0.1f);
    restore->setRestoreOriginalFrame(true);
    EXPECT_EQ(run(CCAnimate::create(restore), {0, 0.1f, 0.2f}), (std::vector<int>{1, 2, -1}));
}

TEST_F(AnimationTest, ReverseAndCopyKeepTheTimingOfTheFrames)
{
    CCAnimation* animation = CCAnimation::create(animationFrames({1, 3}), 0.1f);
    CCAnimate* animate = CCAnimate::create(animation);
    CCAnimate* reversed = (CCAnimate*)animate->reverse();
    // Frame 1 (3 units) first, then frame 0.
    EXPECT_EQ(run(reversed, {0, 0.2f, 0.15f, 0.1f}), (std::vector<int>{1, 1, 0, 0}));

    // The copy keeps the forward timing: 0.05 is still frame 0, and 0.12 is past its 0.1 s.
    CCAnimate* copy = (CCAnimate*)animate->copy()->autorelease();
    EXPECT_EQ(run(copy, {0, 0.05f, 0.07f}), (std::vector<int>{0, 0, 1}));
}

TEST_F(AnimationTest, AnAnimationWithoutDurationShowsItsLastFrameAtOnce)
{
    // All units are zero and the delay is 0, so the duration is 0 and the first step jumps to the
    // last frame.
    CCAnimation* animation = CCAnimation::create(animationFrames({0, 0, 0}), 0.0f);
    EXPECT_EQ(run(CCAnimate::create(animation), {0, 0.1f}), (std::vector<int>{2, 2}));

    target->setDisplayFrame(original);
    // With no frames at all, the sprite keeps showing original.
    CCAnimation* empty = CCAnimation::create();
    EXPECT_EQ(run(CCAnimate::create(empty), {0, 0.1f}), (std::vector<int>{-1, -1}));
}

TEST_F(AnimationTest, TheCacheReadsBothVersionsAndSkipsWhatItCannotUse)
{
    CCAnimationCache* cache = CCAnimationCache::sharedAnimationCache();
    std::string path = dir + "animations.plist";
    // Version 1 layout, with no properties: walk names one unknown frame, ghost only unknown
    // frames, bare no frames, and junk is not a dictionary.
    std::string v1 = "<plist><dict><key>animations</key><dict>"
                     "<key>walk</key><dict><key>delay</key><real>0.2</real><key>frames</key><array>"
                     "<string>f0</string><string>nope</string><string>f2</string></array></dict>"
                     "<key>ghost</key><dict><key>delay</key><real>0.2</real><key>frames</key><array>"
                     "<string>nope</string></array></dict>"
                     "<key>bare</key><dict><key>delay</key><real>0.2</real></dict>"
                     "<key>junk</key><string>x</string>"
                     "</dict></dict></plist>";
    ASSERT_TRUE(writeText(path, v1));
    cache->addAnimationsWithFile(path.c_str());
    CCAnimation* walk = cache->animationByName("walk");
    ASSERT_NE(walk, nullptr);
    // The unknown name is skipped, leaving f0 and f2.
    EXPECT_EQ(walk->getFrames()->count(), 2u);
    EXPECT_FLOAT_EQ(walk->getDelayPerUnit(), 0.2f);
    EXPECT_EQ(walk->getLoops(), 1u);
    // Animations left without a usable frame, or not given as a dictionary, are not added.
    EXPECT_EQ(cache->animationByName("ghost"), nullptr);
    EXPECT_EQ(cache->animationByName("bare"), nullptr);
    EXPECT_EQ(cache->animationByName("junk"), nullptr);

    // Version 2 layout, chosen by properties/format 2: each frame has spriteframe and delayUnits
    // and may have a notification dictionary; the string entry is not a frame.
    std::string v2 =
        "<plist><dict><key>properties</key><dict><key>format</key><integer>2</integer></dict>"
        "<key>animations</key><dict><key>jump</key><dict>"
        "<key>delayPerUnit</key><real>0.05</real><key>loops</key><integer>4</integer>"
        "<key>restoreOriginalFrame</key><true/><key>frames</key><array>"
        "<dict><key>spriteframe</key><string>f3</string><key>delayUnits</key><real>2</real>"
        "<key>notification</key><dict><key>step</key><string>left</string></dict></dict>"
        "<dict><key>spriteframe</key><string>f1</string><key>delayUnits</key><real>1</real></dict>"
        "<string>not a frame</string>"
        "</array></dict></dict></dict></plist>";
    ASSERT_TRUE(writeText(path, v2));
    cache->addAnimationsWithFile(path.c_str());
    CCAnimation* jump = cache->animationByName("jump");
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(jump->getLoops(), 4u);
    EXPECT_TRUE(jump->getRestoreOriginalFrame());
    // Units 2 + 1 = 3; the string entry adds nothing.
    EXPECT_FLOAT_EQ(jump->getTotalDelayUnits(), 3);
    ASSERT_EQ(jump->getFrames()->count(), 2u);
    // Animations keep copies of the frames they were made from.
    CCAnimationFrame* first = (CCAnimationFrame*)jump->getFrames()->objectAtIndex(0);
    ASSERT_NE(first->getSpriteFrame(), nullptr);
    // Compared by rectangle, because the stored frame is a copy of f3.
    EXPECT_TRUE(first->getSpriteFrame()->getRect().equals(frames[3]->getRect()));
    EXPECT_FLOAT_EQ(first->getDelayUnits(), 2);
    // The notification dictionary becomes the frame's user info.
    ASSERT_NE(first->getUserInfo(), nullptr);
    EXPECT_STREQ(first->getUserInfo()->valueForKey("step")->getCString(), "left");

    // A sprite can show a frame of a cached animation by index.
    target->setDisplayFrameWithAnimationName("jump", 1);
    // Index 1 of jump is the copy of f1, which shown() reports as index 1.
    EXPECT_EQ(shown(), 1);

    // Unknown versions, broken and missing files add nothing.
    const char* broken[] = {
        "<plist><dict><key>properties</key><dict><key>format</key><integer>9</integer></dict>"
        "<key>animations</key><dict><key>x</key><dict/></dict></dict></plist>",
        "<plist><dict><key>animations</key><string>x</string></dict></plist>", "<plist><dict><key>anim", ""};
    // Format 9, an animations entry that is not a dictionary, a truncated file and an empty one.
    for (const char* text : broken)
    {
        ASSERT_TRUE(writeText(path, text));
        cache->addAnimationsWithFile(path.c_str());
    }
    cache->addAnimationsWithFile((dir + "missing.plist").c_str());
    EXPECT_EQ(cache->animationByName("x"), nullptr);

    // Clears every cached animation, including those from both files.
    cache->removeAllAnimations();
    EXPECT_EQ(cache->animationByName("walk"), nullptr);
    EXPECT_EQ(cache->animationByName("jump"), nullptr);
    // The cache stays usable.
    cache->addAnimation(walk, "again");
    EXPECT_EQ(cache->animationByName("again"), walk);
}

TEST_F(AnimationTest, AnimationsLoadTheSheetsTheyNameAndAnimateLazyFrames)
{
    // The pixel check below needs the view.
    GLTEST_REQUIRE_VIEW(view);
    std::string sheet = writeSheet();
    std::string path = dir + "sheet_animations.plist";
    // A version 2 file naming the sheet under properties/spritesheets; its frames red.png and
    // blue.png come from that sheet.
    ASSERT_TRUE(
        writeText(path, "<plist><dict><key>properties</key><dict><key>format</key><integer>2</integer>"
                        "<key>spritesheets</key><array><string>" +
                            sheet +
                            "</string></array></dict><key>animations</key><dict><key>flash</key><dict>"
                            "<key>delayPerUnit</key><real>0.1</real><key>frames</key><array>"
                            "<dict><key>spriteframe</key><string>red.png</string><key>delayUnits</key>"
                            "<real>1</real></dict><dict><key>spriteframe</key><string>blue.png</string>"
                            "<key>delayUnits</key><real>1</real></dict></array></dict></dict></dict>"
                            "</plist>"));
    // flash is found, so its frame names were resolved from the sheet, while the sheet's image
    // stays unloaded.
    CCAnimationCache::sharedAnimationCache()->addAnimationsWithFile(path.c_str());
    CCAnimation* flash = CCAnimationCache::sharedAnimationCache()->animationByName("flash");
    ASSERT_NE(flash, nullptr);
    // The sheet's image is not loaded until a frame is shown.
    EXPECT_EQ(cachedTexture(dir + "sheet.png"), nullptr);

    CCSprite* sprite = CCSprite::create();
    sprite->setActionManager(manager);
    sprite->onEnter();
    sprite->setPosition(ccp(32, 32));
    sprite->runAction(CCAnimate::create(flash));
    // The 0 step starts the animation; 0.15 passes the first 0.1 s frame, so blue.png is shown,
    // which loads the image.
    manager->update(0);
    manager->update(0.15f);
    EXPECT_NE(cachedTexture(dir + "sheet.png"), nullptr);
    clear();
    // Drawn at (32, 32), the pixel must be pure blue with a tolerance of 0.
    sprite->visit();
    EXPECT_PIXEL_NEAR(pixel(32, 32), 0, 0, 255, 255, 0);

    // Frames held by the animation keep their texture however old: the texture cache, the
    // sprite and the animation's two frames hold it before and after.
    CCTexture2D* texture = cachedTexture(dir + "sheet.png");
    EXPECT_EQ(texture->retainCount(), 4u);
    // An hour on the test clock makes the frames old before the frame cache is asked to unload
    // unused ones.
    clock.advance(3600);
    CCSpriteFrameCache::sharedSpriteFrameCache()->unloadUnusedSpriteFrames(1);
    EXPECT_EQ(cachedTexture(dir + "sheet.png"), texture);
    // Nothing was let go, so the count stays at 4.
    EXPECT_EQ(texture->retainCount(), 4u);
}

} // namespace
