// The progress timer: which part of its sprite a radial or bar timer shows at a percentage, with
// midpoints, change rates and reversed direction; and the actions that move its percentage.
#include "drawnode_support.h"

#include "actions/CCActionProgressTimer.h"
#include "misc_nodes/CCProgressTimer.h"

#include <memory>

using namespace cocos2d;
using namespace spritetest;

namespace
{


// Each helper here reads back what one visit() of a timer drew into the test frame, which starts
// black after clear().
class ProgressTimerTest : public SpriteTest
{
protected:
    // A 32x32 image in quadrants: red top left, green top right, blue bottom left, white bottom
    // right; the timer shows it over 16..48 each way.
    CCProgressTimer* quadrantTimer()
    {
        // Picture rows count from the top, so fill(0, 16, …) is the lower half: red and green form
        // the top row of quadrants, blue and white the bottom row.
        Picture picture(32, 32);
        picture.fill(0, 0, 16, 16, kRed);
        picture.fill(16, 0, 16, 16, kGreen);
        picture.fill(0, 16, 16, 16, kBlue);
        picture.fill(16, 16, 16, 16, kWhite);
        CCTexture2D* texture = drawtest::rawTexture(picture);
        // A null here makes every test's ASSERT_NE stop the case instead of dereferencing a
        // missing timer.
        if (!texture)
        {
            return NULL;
        }
        CCProgressTimer* timer = CCProgressTimer::create(CCSprite::createWithTexture(texture));
        if (timer)
        {
            // With the anchor at 0.5 (checked in a later test), a 32-pixel sprite placed at (32,
            // 32) spans 16..48 on both axes.
            timer->setPosition(ccp(32, 32));
        }
        return timer;
    }

    void expectColor(int x, int y, const RGBA& c)
    {
        SCOPED_TRACE(testing::Message() << "pixel (" << x << ", " << y << ")");
        // Alpha must read 255 and each channel may differ by 1, allowing for rounding in blending.
        EXPECT_PIXEL_NEAR(pixel(x, y), c.r, c.g, c.b, 255, 1);
    }

    // Which quadrants show: top left, top right, bottom left, bottom right.
    void expectQuadrants(bool tl, bool tr, bool bl, bool br)
    {
        // Screen y counts up from the bottom, so y 40 is the upper half; 24 and 40 are the centres
        // of the 16-pixel quadrants inside 16..48.
        expectColor(24, 40, tl ? kRed : kBlack);
        expectColor(40, 40, tr ? kGreen : kBlack);
        expectColor(24, 24, bl ? kBlue : kBlack);
        expectColor(40, 24, br ? kWhite : kBlack);
    }
};

// Clockwise from twelve, 25% shows the top right quadrant and 75% adds the bottom half; reversed,
// 25% shows the top left. The 150 and -20 cases, through the range checks below, must clamp to 100
// and 0 and draw all or nothing.
TEST_F(ProgressTimerTest, RadialSweepsClockwiseFromTwelveOClock)
{
    GLTEST_REQUIRE_VIEW(view);
    struct Case
    {
        float percentage;
        bool reverse;
        bool tl, tr, bl, br;
    };
    const Case cases[] = {
        {0, false, false, false, false, false}, {25, false, false, true, false, false},
        {50, false, false, true, false, true},  {75, false, false, true, true, true},
        {100, false, true, true, true, true},   {25, true, true, false, false, false},
        {50, true, true, false, true, false},   {75, true, true, false, true, true},
        {150, false, true, true, true, true},   {-20, false, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.percentage << "%" << (c.reverse ? " reversed" : ""));
        // A new timer for each case, so a reversed direction or percentage from the previous case
        // cannot carry over.
        CCProgressTimer* timer = quadrantTimer();
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(timer->getType(), kCCProgressTimerTypeRadial);
        timer->setReverseDirection(c.reverse);
        timer->setPercentage(c.percentage);
        EXPECT_GE(timer->getPercentage(), 0.0f);
        EXPECT_LE(timer->getPercentage(), 100.0f);
        // visit() draws over whatever the frame holds, so the black quadrants are only meaningful
        // after this clear.
        clear();
        timer->visit();
        expectQuadrants(c.tl, c.tr, c.bl, c.br);
        // The image never shows outside the sprite's rectangle.
        expectColor(12, 32, kBlack);
        expectColor(52, 32, kBlack);
    }
}

TEST_F(ProgressTimerTest, RadialEdgeFollowsThePercentageAndTheMidpoint)
{
    GLTEST_REQUIRE_VIEW(view);
    CCProgressTimer* timer = quadrantTimer();
    ASSERT_NE(timer, nullptr);

    // An eighth: from 12 o'clock to half past one, the top right quadrant's upper half.
    timer->setPercentage(12.5f);
    timer->visit();
    // 12.5% is 45 degrees: around the centre (32, 32), (36, 46) lies within 45 degrees of straight
    // up and shows, while (46, 36) lies past the diagonal and (28, 46) lies left of twelve
    // o'clock.
    expectColor(36, 46, kGreen);
    expectColor(46, 36, kBlack);
    expectColor(28, 46, kBlack);

    // A quarter around a midpoint at a quarter of the width: right of it and above it.
    clear();
    // The midpoint is a fraction of the sprite: x = 16 + 0.25 × 32 = 24, y = 32. A quarter sweep
    // from twelve to three shows what lies right of x 24 and above y 32.
    timer->setMidpoint(ccp(0.25f, 0.5f));
    EXPECT_TRUE(timer->getMidpoint().equals(ccp(0.25f, 0.5f)));
    timer->setPercentage(25);
    EXPECT_EQ(timer->getVertexDataCount(), 4);
    timer->visit();
    // (26, 40) is right of the midpoint but still in the red quadrant; (22, 40) is left of it and
    // (26, 28) below it.
    expectColor(26, 40, kRed);
    expectColor(44, 40, kGreen);
    expectColor(22, 40, kBlack);
    expectColor(26, 28, kBlack);

    // Midpoints are clamped to the sprite.
    timer->setMidpoint(ccp(-1, 2));
    // Each coordinate is clamped to 0..1 separately: -1 becomes 0 and 2 becomes 1.
    EXPECT_TRUE(timer->getMidpoint().equals(ccp(0, 1)));
}

// The midpoint is the bar's starting edge and the rate picks the axes it grows along: from (0,
// 0.5) along x, 50% shows the left half; from (0.5, 1) along y, it grows down from the top edge.
// Reversed, the same half grows from the opposite edge.
TEST_F(ProgressTimerTest, BarGrowsFromItsMidpointAlongItsChangeRate)
{
    GLTEST_REQUIRE_VIEW(view);
    struct Case
    {
        const char* name;
        CCPoint midpoint, rate;
        float percentage;
        bool reverse;
        bool tl, tr, bl, br;
    };
    const Case cases[] = {
        {"left to right, half", ccp(0, 0.5f), ccp(1, 0), 50, false, true, false, true, false},
        {"bottom up, half", ccp(0.5f, 0), ccp(0, 1), 50, false, false, false, true, true},
        {"top down, half", ccp(0.5f, 1), ccp(0, 1), 50, false, true, true, false, false},
        {"left to right, full", ccp(0, 0.5f), ccp(1, 0), 100, false, true, true, true, true},
        {"left to right, none", ccp(0, 0.5f), ccp(1, 0), 0, false, false, false, false, false},
        {"reversed, half", ccp(0, 0.5f), ccp(1, 0), 50, true, false, true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CCProgressTimer* timer = quadrantTimer();
        ASSERT_NE(timer, nullptr);
        timer->setType(kCCProgressTimerTypeBar);
        timer->setMidpoint(c.midpoint);
        timer->setBarChangeRate(c.rate);
        timer->setPercentage(c.percentage);
        // Reversing after the shape exists needs twice the vertices.
        timer->setReverseDirection(c.reverse);
        EXPECT_EQ(timer->isReverseDirection(), c.reverse);
        EXPECT_EQ(timer->getVertexDataCount(), c.reverse ? 8 : 4);
        clear();
        timer->visit();
        expectQuadrants(c.tl, c.tr, c.bl, c.br);
    }

    // Growing both ways from the centre: a centred rectangle.
    CCProgressTimer* timer = quadrantTimer();
    ASSERT_NE(timer, nullptr);
    timer->setType(kCCProgressTimerTypeBar);
    timer->setPercentage(50);
    clear();
    timer->visit();
    expectColor(30, 30, kBlue);
    expectColor(34, 34, kGreen);
    for (int x : {20, 44})
    {
        for (int y : {20, 44})
        {
            expectColor(x, y, kBlack);
        }
    }
}

TEST_F(ProgressTimerTest, ColourAndOpacityAreTheSpritesAndTintTheShownPart)
{
    GLTEST_REQUIRE_VIEW(view);
    CCProgressTimer* timer = quadrantTimer();
    ASSERT_NE(timer, nullptr);
    timer->setPercentage(100);
    timer->setColor(ccc3(0, 255, 0));
    // The timer's colour is stored on its sprite: the sprite's red channel becomes 0.
    EXPECT_EQ(timer->getSprite()->getColor().r, 0);
    EXPECT_EQ(timer->getColor().g, 255);
    timer->visit();
    // Tinting multiplies: white × (0, 255, 0) is green, and the red quadrant × (0, 255, 0) becomes
    // black.
    expectColor(40, 24, kGreen);
    expectColor(24, 40, kBlack);

    clear();
    timer->setColor(ccc3(255, 255, 255));
    timer->setOpacity(128);
    EXPECT_EQ(timer->getOpacity(), 128);
    timer->visit();
    // White at opacity 128 blended over the black frame comes out at about 128 in each channel.
    ccColor4B faded = pixel(40, 24);
    EXPECT_NEAR(faded.r, 128, 2);
    EXPECT_NEAR(faded.g, 128, 2);
    EXPECT_NEAR(faded.b, 128, 2);
}

TEST_F(ProgressTimerTest, SpriteGivesTheContentSizeAndCanBeReplaced)
{
    GLTEST_REQUIRE_VIEW(view);
    EXPECT_EQ(CCProgressTimer::create(NULL), nullptr);
    CCProgressTimer* timer = quadrantTimer();
    ASSERT_NE(timer, nullptr);
    // The content size comes from the sprite: 32 for the quadrant image.
    EXPECT_FLOAT_EQ(timer->getContentSize().width, 32);
    EXPECT_FLOAT_EQ(timer->getAnchorPoint().x, 0.5f);
    timer->setPercentage(100);

    Picture small(8, 8, kYellow);
    CCTexture2D* texture = drawtest::rawTexture(small);
    ASSERT_NE(texture, nullptr);
    timer->setSprite(CCSprite::createWithTexture(texture));
    // The new 8x8 sprite stays centred at (32, 32), covering 28..36, so (40, 40) is outside it.
    EXPECT_FLOAT_EQ(timer->getContentSize().width, 8);
    timer->visit();
    expectColor(32, 32, kYellow);
    expectColor(40, 40, kBlack);
}

TEST_F(ProgressTimerTest, ProgressActionsMoveThePercentage)
{
    GLTEST_REQUIRE_VIEW(view);
    CCProgressTimer* timer = quadrantTimer();
    ASSERT_NE(timer, nullptr);

    timer->setPercentage(20);
    // update takes the elapsed fraction: percentage = 20 + (80 − 20) × t, so 0.5 gives 50 and 1.0
    // gives 80.
    CCProgressTo* to = CCProgressTo::create(1.0f, 80);
    to->startWithTarget(timer);
    to->update(0.5f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 50);
    to->update(1.0f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 80);

    // A full timer starts over from 0, so the action can repeat.
    timer->setPercentage(100);
    // Starting on a full timer, the copy counts from 0: 0 + 80 × 0.25 = 20.
    CCProgressTo* copy = static_cast<CCProgressTo*>(to->copy()->autorelease());
    copy->startWithTarget(timer);
    copy->update(0.25f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 20);

    CCProgressFromTo* fromTo = CCProgressFromTo::create(2.0f, 10, 90);
    fromTo->startWithTarget(timer);
    fromTo->update(0.5f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 50);
    // The reverse goes from 90 to 10 over the same 2 seconds: 90 − 80 × 0.25 = 70.
    CCProgressFromTo* back = static_cast<CCProgressFromTo*>(fromTo->reverse());
    EXPECT_FLOAT_EQ(back->getDuration(), 2.0f);
    back->startWithTarget(timer);
    back->update(0.25f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 70);

    // Stepped by time, as the action manager does.
    timer->setPercentage(0);
    CCProgressFromTo* run = CCProgressFromTo::create(1.0f, 0, 100);
    run->startWithTarget(timer);
    // step adds time to the elapsed total and updates with elapsed over duration; after 0, 0.5 and
    // 0.5 the elapsed second equals the duration, so isDone holds and the percentage reaches 100.
    run->step(0);
    run->step(0.5f);
    EXPECT_NEAR(timer->getPercentage(), 50, 0.01);
    run->step(0.5f);
    EXPECT_TRUE(run->isDone());
    EXPECT_FLOAT_EQ(timer->getPercentage(), 100);

    // On a node that is not a progress timer, they do nothing.
    CCNode* plain = CCNode::create();
    CCProgressTo* stray = CCProgressTo::create(1.0f, 50);
    stray->startWithTarget(plain);
    stray->update(0.5f);
    // Position and scale stay at their defaults, showing the action touched nothing on a node of
    // another kind.
    EXPECT_TRUE(plain->getPosition().equals(CCPointZero));
    EXPECT_FLOAT_EQ(plain->getScale(), 1.0f);
}

} // namespace
