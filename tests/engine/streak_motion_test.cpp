// The motion streak: its trail grows as its head moves far enough, every point fades over the
// fade time and then goes, and the trail is drawn as a strip of the stroke's width.
#include "drawnode_support.h"

#include "misc_nodes/CCMotionStreak.h"

using namespace cocos2d;
using namespace spritetest;

namespace
{

const float kStreakStep = 1.0f / 60;

class MotionStreakTest : public SpriteTest
{
protected:
    CCMotionStreak* whiteStreak(float fade, float minSeg, float stroke)
    {
        Picture picture(4, 4, kWhite);
        CCTexture2D* texture = drawtest::rawTexture(picture);
        return texture ? CCMotionStreak::create(fade, minSeg, stroke, ccc3(255, 255, 255), texture) : NULL;
    }

    void expectColor(int x, int y, const RGBA& c, int tol = 1)
    {
        SCOPED_TRACE(testing::Message() << "pixel (" << x << ", " << y << ")");
        ccColor4B p = pixel(x, y);
        EXPECT_NEAR(p.r, c.r, tol);
        EXPECT_NEAR(p.g, c.g, tol);
        EXPECT_NEAR(p.b, c.b, tol);
    }
};

TEST_F(MotionStreakTest, TrailGrowsOnlyWhenTheHeadMovesFarEnough)
{
    GLTEST_REQUIRE_VIEW(view);
    CCMotionStreak* streak = whiteStreak(1.0f, 2.0f, 6.0f);
    ASSERT_NE(streak, nullptr);

    // Nothing until the head has been placed.
    streak->update(kStreakStep);
    EXPECT_EQ(streak->getPointCount(), 0u);

    streak->setPosition(ccp(10, 32));
    // The node itself stays where it is: the points are in its parent's space.
    EXPECT_TRUE(streak->getPosition().equals(CCPointZero));
    streak->update(kStreakStep);
    EXPECT_EQ(streak->getPointCount(), 1u);

    // Closer than the least segment: no new point.
    streak->setPosition(ccp(11, 32));
    streak->update(kStreakStep);
    EXPECT_EQ(streak->getPointCount(), 1u);

    for (int x = 20; x <= 50; x += 10)
    {
        streak->setPosition(ccp((float)x, 32));
        streak->update(kStreakStep);
    }
    ASSERT_EQ(streak->getPointCount(), 5u);
    EXPECT_TRUE(streak->getPointAt(0).equals(ccp(10, 32)));
    EXPECT_TRUE(streak->getPointAt(4).equals(ccp(50, 32)));
    // Older points have less life left.
    EXPECT_LT(streak->getPointStateAt(0), streak->getPointStateAt(4));
    EXPECT_FLOAT_EQ(streak->getPointStateAt(4), 1.0f);

    streak->visit();
    expectColor(30, 32, kWhite, 20);
    expectColor(30, 34, kWhite, 20);
    expectColor(30, 29, kWhite, 20);
    expectColor(30, 37, kBlack);
    expectColor(30, 26, kBlack);
    expectColor(56, 32, kBlack);

    streak->reset();
    EXPECT_EQ(streak->getPointCount(), 0u);
}

TEST_F(MotionStreakTest, PointsFadeOverTheFadeTimeAndThenGo)
{
    GLTEST_REQUIRE_VIEW(view);
    CCMotionStreak* streak = whiteStreak(1.0f, 1.0f, 8.0f);
    ASSERT_NE(streak, nullptr);
    streak->setPosition(ccp(10, 32));
    streak->update(kStreakStep);
    streak->setPosition(ccp(50, 32));
    streak->update(kStreakStep);
    ASSERT_EQ(streak->getPointCount(), 2u);

    // Half the fade time later both points are about half gone, and the trail shows half bright.
    for (int i = 0; i < 30; i++)
    {
        streak->update(kStreakStep);
    }
    EXPECT_EQ(streak->getPointCount(), 2u);
    EXPECT_NEAR(streak->getPointStateAt(1), 0.5f, 0.02f);
    streak->visit();
    expectColor(30, 32, RGBA{128, 128, 128, 255}, 6);

    // Past the fade time the old points are gone; only the resting head comes back as one new
    // point, and one point draws nothing.
    for (int i = 0; i < 31; i++)
    {
        streak->update(kStreakStep);
    }
    ASSERT_EQ(streak->getPointCount(), 1u);
    EXPECT_TRUE(streak->getPointAt(0).equals(ccp(50, 32)));
    EXPECT_GT(streak->getPointStateAt(0), 0.95f);
    clear();
    streak->visit();
    expectColor(30, 32, kBlack);
    expectColor(50, 32, kBlack);

    // Moving on grows a new trail from there.
    streak->setPosition(ccp(50, 10));
    streak->update(kStreakStep);
    EXPECT_EQ(streak->getPointCount(), 2u);
}

TEST_F(MotionStreakTest, TrailHoldsAtMostAFadesWorthOfFrames)
{
    GLTEST_REQUIRE_VIEW(view);
    CCMotionStreak* streak = whiteStreak(0.1f, 1.0f, 2.0f);
    ASSERT_NE(streak, nullptr);
    unsigned int most = 0;
    for (int i = 0; i < 40; i++)
    {
        streak->setPosition(ccp(2.0f + i * 1.5f, 32));
        streak->update(kStreakStep / 4);
        most = std::max(most, streak->getPointCount());
    }
    // 0.1 s at 60 frames a second, and two more.
    EXPECT_EQ(most, 8u);
    streak->visit();
}

TEST_F(MotionStreakTest, TintRecoloursTheTrailAndTheColourColoursNewPoints)
{
    GLTEST_REQUIRE_VIEW(view);
    CCMotionStreak* streak = whiteStreak(10.0f, 1.0f, 8.0f);
    ASSERT_NE(streak, nullptr);
    streak->setPosition(ccp(10, 32));
    streak->update(kStreakStep);
    streak->setPosition(ccp(50, 32));
    streak->update(kStreakStep);

    streak->tintWithColor(ccc3(255, 0, 0));
    streak->visit();
    expectColor(30, 32, kRed, 6);

    clear();
    streak->setColor(ccc3(0, 0, 255));
    streak->setPosition(ccp(50, 10));
    streak->update(kStreakStep);
    streak->visit();
    // The newest point is blue; the segment towards it blends from red.
    ccColor4B head = pixel(50, 12);
    EXPECT_GT(head.b, 150);
    EXPECT_LT(head.g, 10);
}

TEST_F(MotionStreakTest, CreationNeedsATextureAndAFadeTime)
{
    GLTEST_REQUIRE_VIEW(view);
    EXPECT_EQ(CCMotionStreak::create(1.0f, 1.0f, 4.0f, ccc3(255, 255, 255), (dir + "missing.png").c_str()),
              nullptr);
    EXPECT_EQ(CCMotionStreak::create(1.0f, 1.0f, 4.0f, ccc3(255, 255, 255), (CCTexture2D*)NULL), nullptr);
    EXPECT_EQ(whiteStreak(0.0f, 1.0f, 4.0f), nullptr);

    std::string path = writePng("streak.png", Picture(4, 4, kWhite));
    CCMotionStreak* fromFile = CCMotionStreak::create(0.5f, -1.0f, 10.0f, ccc3(0, 255, 0), path.c_str());
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(fromFile->getTexture(), cachedTexture(path));
    EXPECT_TRUE(fromFile->isFastMode());
    EXPECT_EQ(fromFile->getBlendFunc().src, (GLenum)GL_SRC_ALPHA);
    // The least segment defaults to a fifth of the stroke: 2 points.
    fromFile->setPosition(ccp(10, 10));
    fromFile->update(kStreakStep);
    fromFile->setPosition(ccp(11.5f, 10));
    fromFile->update(kStreakStep);
    EXPECT_EQ(fromFile->getPointCount(), 1u);
    fromFile->setPosition(ccp(12.5f, 10));
    fromFile->update(kStreakStep);
    EXPECT_EQ(fromFile->getPointCount(), 2u);
}

TEST_F(MotionStreakTest, TurningTrailKeepsItsWidthInSlowAndFastMode)
{
    GLTEST_REQUIRE_VIEW(view);
    for (bool fast : {true, false})
    {
        SCOPED_TRACE(fast ? "fast" : "slow");
        clear();
        CCMotionStreak* streak = whiteStreak(10.0f, 1.0f, 6.0f);
        ASSERT_NE(streak, nullptr);
        streak->setFastMode(fast);
        // Right, then up, then back left: an upside-down U.
        const CCPoint path[] = {ccp(10, 10), ccp(30, 10), ccp(50, 10), ccp(50, 30),
                                ccp(50, 50), ccp(30, 50), ccp(10, 50)};
        for (const CCPoint& p : path)
        {
            streak->setPosition(p);
            streak->update(kStreakStep);
        }
        ASSERT_EQ(streak->getPointCount(), 7u);
        streak->visit();
        expectColor(20, 10, kWhite, 3);
        expectColor(50, 20, kWhite, 3);
        expectColor(50, 40, kWhite, 3);
        expectColor(20, 50, kWhite, 3);
        expectColor(30, 30, kBlack);
        expectColor(20, 16, kBlack);
        expectColor(20, 44, kBlack);
    }
}

} // namespace
