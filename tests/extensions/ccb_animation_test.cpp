// Timelines of CocosBuilder files run by the animation manager: keyframes of each kind reach their
// end values, easings shape the way there, timelines chain and auto-play, and the callback and
// sound channels fire at their times.
#include "ccb_support.h"

#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/CCPointExtension.h"
#include "textures/CCTextureCache.h"

using namespace cocos2d;
using namespace cocos2d::extension;
using ccbtest::CCBTest;

namespace
{

class Completions : public CCObject, public CCBAnimationManagerDelegate
{
public:
    void completedAnimationSequenceNamed(const char* name) override { names.push_back(name); }
    std::vector<std::string> names;
};

std::vector<std::string> g_sounds;
int g_namedCalls = 0;

class NamedCallback : public CCObject
{
public:
    void hit() { ++g_namedCalls; }
};
void recordSound(const char* file, float pitch, float pan, float gain)
{
    g_sounds.push_back(std::string(file) + " " + std::to_string((int)(pitch * 10)) + " " +
                       std::to_string((int)(pan * 10)) + " " + std::to_string((int)(gain * 10)));
}

// A keyframe, linear towards the next by default.
ccbi::Keyframe kf(float time, std::vector<ccbi::Field> value, int easing = 1, float option = 0)
{
    return {time, easing, value, option};
}

class CCBAnimationTest : public CCBTest
{
protected:
    // Reads a document and puts its root on the running scene, so its actions run.
    CCNode* show(const ccbi::Document& doc)
    {
        reader = newReader();
        CCNode* root = load(doc, reader);
        if (root)
        {
            scene->addChild(root);
        }
        return root;
    }

    // Runs the scheduler for a time in steps of 1/100 s.
    void run(float seconds)
    {
        for (int i = 0, n = (int)(seconds * 100 + 0.5f); i < n; ++i)
        {
            step(0.01f);
        }
    }

    CCBReader* reader = nullptr;
};

TEST_F(CCBAnimationTest, KeyframesOfEachKindReachTheirEndValues)
{
    std::string tiny = std::string(KESTREL_SOURCE_DIR) + "/tests/fixtures/bmfont/tiny.png";
    ccbi::Document doc;
    doc.root.cls = "CCLayer";
    doc.root.props = {ccbi::size("contentSize", 200, 100)};
    ccbi::Node sprite;
    sprite.cls = "CCSprite";
    // Base values; the position is in percent of the parent.
    sprite.props = {ccbi::position(10, 10, 4),
                    ccbi::scaleLock("scale", 1, 1),
                    ccbi::degrees("rotation", 0),
                    ccbi::octet("opacity", 255),
                    ccbi::color3("color", 255, 255, 255),
                    ccbi::check("visible", true),
                    ccbi::floatXY("skew", 0, 0),
                    ccbi::spriteFrame("displayFrame", "", tiny)};
    sprite.sequences = {
        {0,
         {{"position",
           ccbi::Position,
           {kf(0, {ccbi::f(10), ccbi::f(10)}), kf(1, {ccbi::f(50), ccbi::f(20)})}},
          {"scale", ccbi::ScaleLock, {kf(0, {ccbi::f(1), ccbi::f(1)}), kf(1, {ccbi::f(2), ccbi::f(3)})}},
          {"rotation", ccbi::Degrees, {kf(0, {ccbi::f(0)}), kf(1, {ccbi::f(400)})}},
          {"opacity", ccbi::Byte, {kf(0, {ccbi::byte(255)}), kf(1, {ccbi::byte(40)})}},
          {"color",
           ccbi::Color3,
           {kf(0, {ccbi::byte(255), ccbi::byte(255), ccbi::byte(255)}),
            kf(1, {ccbi::byte(10), ccbi::byte(20), ccbi::byte(30)})}},
          {"visible", ccbi::Check, {kf(0, {ccbi::b(true)}, 0), kf(0.5f, {ccbi::b(false)}, 0)}},
          {"skew", ccbi::FloatXY, {kf(0, {ccbi::f(0), ccbi::f(0)}), kf(1, {ccbi::f(15), ccbi::f(-5)})}},
          {"displayFrame",
           ccbi::SpriteFrame,
           {kf(0, {ccbi::str(""), ccbi::str(tiny)}, 0),
            kf(0.75f, {ccbi::str("ccb-test-sheet.plist"), ccbi::str("ccb-quarter")}, 0)}}}}};
    doc.root.children = {sprite};
    doc.sequences = {{1, "Default Timeline", 0}};
    doc.autoPlay = 0;

    // The second frame: a quarter of the image, from a sheet already in the frame cache.
    CCTexture2D* tinyTexture = CCTextureCache::sharedTextureCache()->addImage(tiny.c_str());
    ASSERT_NE(nullptr, tinyTexture);
    CCSize whole = tinyTexture->getContentSize();
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(
        CCSpriteFrame::createWithTexture(tinyTexture, CCRectMake(0, 0, whole.width / 2, whole.height / 2)),
        "ccb-quarter");

    CCNode* root = show(doc);
    ASSERT_NE(nullptr, root);
    CCSprite* s = dynamic_cast<CCSprite*>(onlyChild(root));
    ASSERT_NE(nullptr, s);
    // The first frame of the timeline is set at once.
    EXPECT_TRUE(s->getPosition().equals(ccp(20, 10)));
    EXPECT_FLOAT_EQ(whole.width, s->getTextureRect().size.width);

    run(0.6f);
    EXPECT_FALSE(s->isVisible());
    EXPECT_FLOAT_EQ(whole.width, s->getTextureRect().size.width);
    run(0.6f);
    EXPECT_NEAR(100, s->getPositionX(), 1e-3);
    EXPECT_NEAR(20, s->getPositionY(), 1e-3);
    EXPECT_FLOAT_EQ(2, s->getScaleX());
    EXPECT_FLOAT_EQ(3, s->getScaleY());
    // Straight to 400 degrees, not the short way round.
    EXPECT_FLOAT_EQ(400, s->getRotation());
    EXPECT_EQ(40, s->getOpacity());
    EXPECT_EQ(20, s->getColor().g);
    EXPECT_FLOAT_EQ(15, s->getSkewX());
    EXPECT_FLOAT_EQ(-5, s->getSkewY());
    EXPECT_FLOAT_EQ(whole.width / 2, s->getTextureRect().size.width);
    EXPECT_EQ(nullptr, reader->getAnimationManager()->getRunningSequenceName());
    EXPECT_STREQ("Default Timeline", reader->getAnimationManager()->getLastCompletedSequenceName());
}

TEST_F(CCBAnimationTest, EasingsShapeTheWayBetweenKeyframes)
{
    struct Case
    {
        int easing;
        float option;
        float atHalf; // x at half the interval, from 0 to 100
    };
    const Case cases[] = {
        {1, 0, 50},     // linear
        {0, 0, 0},      // instant: held until the next keyframe
        {2, 2, 25},     // cubic in, rate 2
        {3, 2, 70.71f}, // cubic out, rate 2
        {4, 2, 50},     // cubic in/out
        {12, 0, -1},    // back out: computed below
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.easing);
        ccbi::Document doc;
        doc.root.cls = "CCNode";
        ccbi::Node child;
        child.cls = "CCNode";
        child.props = {ccbi::position(0, 0)};
        child.sequences = {
            {0,
             {{"position",
               ccbi::Position,
               {kf(0, {ccbi::f(0), ccbi::f(0)}, c.easing, c.option), kf(1, {ccbi::f(100), ccbi::f(0)})}}}}};
        doc.root.children = {child};
        doc.sequences = {{1, "t", 0}};
        doc.autoPlay = 0;
        CCNode* root = show(doc);
        ASSERT_NE(nullptr, root);
        run(0.5f);
        float expected = c.atHalf;
        if (c.easing == 12)
        {
            // 1 + (c + 1)(t - 1)^3 + c (t - 1)^2 at t = 0.5, c = 1.70158
            float t = -0.5f;
            expected = 100 * (t * t * ((1.70158f + 1) * t + 1.70158f) + 1);
        }
        EXPECT_NEAR(expected, onlyChild(root)->getPositionX(), 2.5f);
        run(0.6f);
        EXPECT_NEAR(100, onlyChild(root)->getPositionX(), 1e-3);
        root->removeFromParent();
    }
}

TEST_F(CCBAnimationTest, ChainedTimelinesFollowAndOthersResetToBaseValues)
{
    ccbi::Document doc;
    doc.root.cls = "CCLayerColor";
    doc.root.props = {ccbi::octet("opacity", 200), ccbi::degrees("rotation", 5)};
    doc.root.sequences = {
        {0, {{"opacity", ccbi::Byte, {kf(0, {ccbi::byte(0)}), kf(0.5f, {ccbi::byte(100)})}}}},
        {7, {{"rotation", ccbi::Degrees, {kf(0, {ccbi::f(0)}), kf(0.5f, {ccbi::f(90)})}}}}};
    // "intro" (id 0) chains to "loop" (id 7), which chains to itself.
    doc.sequences = {{0.5f, "intro", 0, 7}, {0.5f, "loop", 7, 7}};
    doc.autoPlay = 0;

    CCNode* root = show(doc);
    ASSERT_NE(nullptr, root);
    Completions* completions = new Completions();
    reader->getAnimationManager()->setDelegate(completions);
    completions->release();
    CCLayerColor* layer = static_cast<CCLayerColor*>(root);

    run(0.45f);
    EXPECT_NEAR(90, layer->getOpacity(), 3);
    EXPECT_FLOAT_EQ(5, layer->getRotation());
    run(0.1f);
    // "loop" started: the opacity it does not animate is back at its base value.
    EXPECT_STREQ("loop", reader->getAnimationManager()->getRunningSequenceName());
    EXPECT_EQ(200, layer->getOpacity());
    run(1.2f);
    EXPECT_EQ((std::vector<std::string>{"intro", "loop", "loop"}), completions->names);
    EXPECT_STREQ("loop", reader->getAnimationManager()->getRunningSequenceName());

    // Started by name, with a tween: the rotation "intro" does not animate goes back to its base value
    // over the tween, from where it is.
    float from = layer->getRotation();
    ASSERT_GT(from, 20);
    reader->getAnimationManager()->runAnimationsForSequenceNamedTweenDuration("intro", 0.2f);
    EXPECT_STREQ("intro", reader->getAnimationManager()->getRunningSequenceName());
    run(0.1f);
    EXPECT_NEAR(from + (5 - from) * 0.5f, layer->getRotation(), 0.1f * (from - 5));
    run(0.15f);
    EXPECT_FLOAT_EQ(5, layer->getRotation());
}

TEST_F(CCBAnimationTest, CallbackAndSoundChannelsFireAtTheirTimes)
{
    g_sounds.clear();
    CCBSoundEffect::setPlayer(recordSound);
    ccbi::Document doc;
    doc.root.cls = "CCNode";
    doc.sequences = {{1,
                      "Default Timeline",
                      0,
                      -1,
                      {{0.2f, "onKeyframe", 2}, {0.4f, "named", 1}, {0.6f, "unresolved", 2}},
                      {{0.3f, "boom.wav", 1.5f, -0.5f, 0.8f}, {0.7f, "bang.wav"}}}};

    CCNode* root = show(doc);
    ASSERT_NE(nullptr, root);
    // A callback registered by name on the manager.
    g_namedCalls = 0;
    NamedCallback* counter = new NamedCallback();
    reader->getAnimationManager()->setCallFunc(
        CCCallFunc::create(counter, callfunc_selector(NamedCallback::hit)), "1:named");
    counter->release();
    reader->getAnimationManager()->runAnimationsForSequenceNamed("Default Timeline");

    run(0.25f);
    EXPECT_EQ((std::vector<std::string>{"keyframe"}), owner->calls);
    EXPECT_TRUE(g_sounds.empty());
    run(0.1f);
    EXPECT_EQ((std::vector<std::string>{"boom.wav 15 -5 8"}), g_sounds);
    run(0.1f);
    EXPECT_EQ(1, g_namedCalls);
    run(0.6f);
    EXPECT_EQ((std::vector<std::string>{"keyframe"}), owner->calls);
    EXPECT_EQ((std::vector<std::string>{"boom.wav 15 -5 8", "bang.wav 10 0 10"}), g_sounds);
    CCBSoundEffect::setPlayer(NULL);
}

} // namespace
