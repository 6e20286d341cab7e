// How particles live: emission up to the total at the emission rate, the duration, death at the
// end of their life, the gravity and radius modes' motion, and where particles stay when the
// emitter or its parent moves.
#include "particle_support.h"

#include <cmath>

using namespace cocos2d;
using namespace particletest;
using namespace spritetest;

namespace
{

class ParticleUpdateTest : public ParticleTest
{
protected:
    // One particle emitted on the first update, living 10 s, 4 points wide, with no variance.
    ProbeSystem* single()
    {
        ProbeSystem* system = track(ProbeSystem::createWithTotalParticles(1));
        if (system)
        {
            system->setDuration(kCCParticleDurationInfinity);
            system->setLife(10);
            system->setEmissionRate(100);
            system->setStartSize(4);
            system->setEndSize(kCCParticleStartSizeEqualToEndSize);
            system->setStartColor(ccc4f(1, 1, 1, 1));
            system->setEndColor(ccc4f(1, 1, 1, 1));
        }
        return system;
    }
};

TEST_F(ParticleUpdateTest, ParticlesAreEmittedUpToTheTotalAndDieAtTheEndOfTheirLife)
{
    GLTEST_REQUIRE_VIEW(view);
    CCParticleSystemQuad* system = track(CCParticleSystemQuad::create(fixturePlist().c_str()));
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getParticleCount(), 0u);
    // Enough to keep the system full: the total over the life.
    EXPECT_FLOAT_EQ(system->getEmissionRate(), 20);
    EXPECT_TRUE(system->isActive());

    system->setDuration(0.5f);
    unsigned int previous = 0;
    for (int i = 0; i < 6; i++)
    {
        system->update(0.1f);
        EXPECT_GE(system->getParticleCount(), previous);
        previous = system->getParticleCount();
    }
    // 20 per second for half a second, give or take the step.
    EXPECT_GE(previous, 9u);
    EXPECT_LE(previous, 12u);
    EXPECT_FALSE(system->isActive());

    // No more are born; each dies a second after its birth (the first were born 0.6 s ago, the
    // last 0.1 s ago).
    system->update(0.3f);
    EXPECT_EQ(system->getParticleCount(), previous);
    system->update(0.15f);
    EXPECT_GT(system->getParticleCount(), 0u);
    EXPECT_LT(system->getParticleCount(), previous);
    system->update(0.6f);
    EXPECT_EQ(system->getParticleCount(), 0u);

    // A reset starts emitting again.
    system->resetSystem();
    EXPECT_TRUE(system->isActive());
    system->update(0.2f);
    EXPECT_GT(system->getParticleCount(), 0u);
}

TEST_F(ParticleUpdateTest, TheSystemIsNeverFullerThanItsTotal)
{
    GLTEST_REQUIRE_VIEW(view);
    CCParticleSystemQuad* system = track(CCParticleSystemQuad::create(fixturePlist().c_str()));
    ASSERT_NE(system, nullptr);
    system->setLife(100);
    system->setEmissionRate(1000);
    system->update(1.0f);
    EXPECT_EQ(system->getParticleCount(), 20u);
    EXPECT_TRUE(system->isFull());
    EXPECT_FALSE(system->addParticle());

    // Growing the total makes room (and starts over).
    system->setTotalParticles(50);
    system->update(1.0f);
    system->update(1.0f);
    EXPECT_EQ(system->getParticleCount(), 50u);
}

TEST_F(ParticleUpdateTest, AFinishedSystemCanRemoveItself)
{
    GLTEST_REQUIRE_VIEW(view);
    CCNode* parent = CCNode::create();
    CCParticleSystemQuad* system = track(CCParticleSystemQuad::create(fixturePlist().c_str()));
    ASSERT_NE(system, nullptr);
    system->retain();
    parent->addChild(system);
    system->setDuration(0.2f);
    system->setAutoRemoveOnFinish(true);

    for (int i = 0; i < 20 && system->getParent(); i++)
    {
        system->update(0.1f);
    }
    EXPECT_EQ(system->getParent(), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    system->release();
}

TEST_F(ParticleUpdateTest, GravityModeAcceleratesTheParticle)
{
    GLTEST_REQUIRE_VIEW(view);
    ProbeSystem* system = single();
    ASSERT_NE(system, nullptr);
    system->setSpeed(10);
    system->setAngle(0);
    system->setGravity(ccp(0, -10));

    // Born and moved in the same step: velocity (10, -1), position (1, -0.1).
    system->update(0.1f);
    ASSERT_EQ(system->getParticleCount(), 1u);
    EXPECT_NEAR(system->particle(0).pos.x, 1.0f, 1e-4);
    EXPECT_NEAR(system->particle(0).pos.y, -0.1f, 1e-4);
    system->update(0.1f);
    EXPECT_NEAR(system->particle(0).pos.x, 2.0f, 1e-4);
    EXPECT_NEAR(system->particle(0).pos.y, -0.3f, 1e-4);

    // The quad is the particle's size around it.
    EXPECT_NEAR(system->quadCentre(0).x, 2.0f, 1e-4);
    EXPECT_NEAR(system->quad(0).tr.vertices.x - system->quad(0).bl.vertices.x, 4.0f, 1e-4);

    // Radial acceleration pushes away from the emitter.
    ProbeSystem* radial = single();
    ASSERT_NE(radial, nullptr);
    radial->setSourcePosition(ccp(5, 0));
    radial->setRadialAccel(100);
    radial->update(0.1f);
    EXPECT_NEAR(radial->particle(0).pos.x, 6.0f, 1e-4);
    EXPECT_NEAR(radial->particle(0).pos.y, 0.0f, 1e-4);
}

TEST_F(ParticleUpdateTest, RadiusModeTurnsTheParticleAroundTheEmitter)
{
    GLTEST_REQUIRE_VIEW(view);
    ProbeSystem* system = single();
    ASSERT_NE(system, nullptr);
    system->setEmitterMode(kCCParticleModeRadius);
    system->setAngle(0);
    system->setStartRadius(10);
    system->setEndRadius(0);
    system->setRotatePerSecond(90);

    // A quarter turn in a second, the radius shrinking by a tenth of it (10 over the 10 s life).
    system->update(1.0f);
    ASSERT_EQ(system->getParticleCount(), 1u);
    EXPECT_NEAR(system->particle(0).pos.x, 0.0f, 1e-3);
    EXPECT_NEAR(system->particle(0).pos.y, -9.0f, 1e-3);

    // With the end radius equal to the start, the radius stays.
    ProbeSystem* steady = single();
    ASSERT_NE(steady, nullptr);
    steady->setEmitterMode(kCCParticleModeRadius);
    steady->setStartRadius(10);
    steady->setEndRadius(kCCParticleStartRadiusEqualToEndRadius);
    steady->setRotatePerSecond(180);
    steady->update(1.0f);
    EXPECT_NEAR(steady->particle(0).pos.x, 10.0f, 1e-3);
    EXPECT_NEAR(steady->particle(0).pos.y, 0.0f, 1e-3);
}

TEST_F(ParticleUpdateTest, ThePositionTypeDecidesWhetherParticlesFollowTheEmitter)
{
    GLTEST_REQUIRE_VIEW(view);
    struct Case
    {
        tCCPositionType type;
        // How far a particle's quad moves in the emitter's space when the emitter moves 10 to the
        // right, and when its parent does.
        float emitterMoves;
        float parentMoves;
    };
    const Case cases[] = {
        {kCCPositionTypeFree, -10, -10},
        {kCCPositionTypeRelative, -10, 0},
        {kCCPositionTypeGrouped, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        CCNode* parent = CCNode::create();
        ProbeSystem* system = single();
        ASSERT_NE(system, nullptr);
        parent->addChild(system);
        system->setPositionType(c.type);
        system->setPosition(ccp(20, 20));
        system->update(0.1f);
        ASSERT_EQ(system->getParticleCount(), 1u);
        EXPECT_NEAR(system->quadCentre(0).x, 0, 1e-4);

        system->setPosition(ccp(30, 20));
        system->update(0);
        EXPECT_NEAR(system->quadCentre(0).x, c.emitterMoves, 1e-4);

        system->setPosition(ccp(20, 20));
        parent->setPosition(ccp(10, 0));
        system->update(0);
        EXPECT_NEAR(system->quadCentre(0).x, c.parentMoves, 1e-4);
    }
}

TEST_F(ParticleUpdateTest, ColourAndSizeGoFromStartToEndOverTheLife)
{
    GLTEST_REQUIRE_VIEW(view);
    ProbeSystem* system = single();
    ASSERT_NE(system, nullptr);
    system->setStartColor(ccc4f(1, 0, 0, 1));
    system->setEndColor(ccc4f(0, 0, 1, 0));
    system->setStartSize(4);
    system->setEndSize(24);
    system->setStartSpin(0);
    system->setEndSpin(100);

    system->update(5.0f);
    ASSERT_EQ(system->getParticleCount(), 1u);
    const tCCParticle& p = system->particle(0);
    EXPECT_NEAR(p.color.r, 0.5f, 1e-4);
    EXPECT_NEAR(p.color.b, 0.5f, 1e-4);
    EXPECT_NEAR(p.color.a, 0.5f, 1e-4);
    EXPECT_NEAR(p.size, 14.0f, 1e-3);
    EXPECT_NEAR(p.rotation, 50.0f, 1e-3);
    // The quad's colour is premultiplied only for textures that are.
    EXPECT_EQ(system->quad(0).bl.colors.r, 127);
    EXPECT_EQ(system->quad(0).bl.colors.a, 127);
}

} // namespace
