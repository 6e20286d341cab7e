// What particle systems put on screen, alone and through a batch node (adding, reordering and
// removing systems, blanking dead particles), and the built-in effects.
#include "particle_support.h"

#include "base_nodes/NodeVisitor.h"
#include "particle_nodes/CCParticleExamples.h"
#include "textures/CCTextureAtlas.h"

#include <string>

using namespace cocos2d;
using namespace particletest;
using namespace spritetest;

namespace
{

class ParticleDrawingTest : public ParticleTest
{
protected:
    // The fixture's system at a position: 16x16 red squares piled on the emitter.
    CCParticleSystemQuad* redSystemAt(float x, float y)
    {
        // Alias (nearest) filtering keeps the squares' edges sharp, which the pixel checks just
        // inside and outside them rely on. A null system is returned as it is, for the caller's
        // ASSERT.
        CCParticleSystemQuad* system = track(CCParticleSystemQuad::create(fixturePlist().c_str()));
        if (system)
        {
            system->getTexture()->setAliasTexParameters();
            system->setPosition(ccp(x, y));
        }
        return system;
    }

    // Whether the 16x16 square around a point is red and the ring just outside it black.
    void expectRedSquareAt(int cx, int cy)
    {
        // For a 16x16 square centred on cx, offsets of 7 fall inside it and offsets of 9 fall just
        // outside. Inside pixels may differ by 1, while outside ones must be exactly black.
        EXPECT_PIXEL_NEAR(pixel(cx, cy), 255, 0, 0, 255, 1);
        EXPECT_PIXEL_NEAR(pixel(cx - 7, cy - 7), 255, 0, 0, 255, 1);
        EXPECT_PIXEL_NEAR(pixel(cx + 7, cy + 7), 255, 0, 0, 255, 1);
        EXPECT_PIXEL_NEAR(pixel(cx - 9, cy), 0, 0, 0, 255, 0);
        EXPECT_PIXEL_NEAR(pixel(cx + 9, cy), 0, 0, 0, 255, 0);
        EXPECT_PIXEL_NEAR(pixel(cx, cy + 9), 0, 0, 0, 255, 0);
    }

    void expectBlackAt(int x, int y) { EXPECT_PIXEL_NEAR(pixel(x, y), 0, 0, 0, 255, 0); }
};

// Counts how often it is asked and declines every node, so any node it is asked about would not be
// drawn.
class DeclineAll : public NodeVisitor
{
public:
    int asked = 0;
    bool visit(CCNode*)
    {
        asked++;
        return false;
    }
};

TEST_F(ParticleDrawingTest, ASystemDrawsItsLivingParticles)
{
    GLTEST_REQUIRE_VIEW(view);
    CCParticleSystemQuad* system = redSystemAt(32, 32);
    ASSERT_NE(system, nullptr);

    // Nothing before the first particle.
    clear();
    // Before any update no particle has been emitted, so the visit draws nothing.
    system->visit();
    expectBlackAt(32, 32);

    system->update(0.1f);
    ASSERT_GT(system->getParticleCount(), 0u);
    clear();
    system->visit();
    expectRedSquareAt(32, 32);

    // Once they are dead, nothing again.
    system->stopSystem();
    // After stopSystem no new particles are emitted, and 1.5 s is enough for every emitted one to
    // die, as the count check shows.
    system->update(1.5f);
    EXPECT_EQ(system->getParticleCount(), 0u);
    clear();
    system->visit();
    expectBlackAt(32, 32);
}

TEST_F(ParticleDrawingTest, ABatchNodeDrawsItsSystemsParticles)
{
    GLTEST_REQUIRE_VIEW(view);
    CCParticleSystemQuad* system = redSystemAt(20, 20);
    ASSERT_NE(system, nullptr);
    CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(system->getTexture());
    ASSERT_NE(batch, nullptr);
    batch->addChild(system);
    EXPECT_EQ(system->getBatchNode(), batch);
    EXPECT_EQ(system->getAtlasIndex(), 0u);
    // Adding the system reserves a run of 20 quads in the batch node's atlas, starting at index 0.
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 20u);
    EXPECT_EQ(batch->getBlendFunc().src, (GLenum)GL_SRC_ALPHA);

    system->update(0.1f);
    DeclineAll visitor;
    clear();
    // The square is drawn and the visitor is never asked, so visiting the batch node does not
    // consult the visitor about the batch node or its systems.
    batch->visit(&visitor);
    EXPECT_EQ(visitor.asked, 0);
    expectRedSquareAt(20, 20);
    // The batch node's own position moves every particle.
    batch->setPosition(ccp(20, 20));
    clear();
    batch->visit();
    expectRedSquareAt(40, 40);
    // Position reset so that the following checks at (20, 20) hold.
    batch->setPosition(CCPointZero);

    // Dead particles' quads are blanked.
    system->stopSystem();
    system->update(1.5f);
    clear();
    batch->visit();
    expectBlackAt(20, 20);

    // Taken out of the batch node, the system draws itself again.
    system->retain();
    batch->removeChild(system, true);
    EXPECT_EQ(system->getBatchNode(), nullptr);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0u);
    // resetSystem restarts emission after the stopSystem above. Once out of the batch node, the
    // system draws its own quads.
    system->resetSystem();
    system->update(0.1f);
    clear();
    system->visit();
    expectRedSquareAt(20, 20);
    system->release();
}

TEST_F(ParticleDrawingTest, SystemsInABatchKeepTheirQuadsThroughReorderAndRemoval)
{
    GLTEST_REQUIRE_VIEW(view);
    CCParticleSystemQuad* low = redSystemAt(16, 16);
    CCParticleSystemQuad* high = redSystemAt(48, 48);
    ASSERT_NE(low, nullptr);
    ASSERT_NE(high, nullptr);
    CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(low->getTexture());
    ASSERT_NE(batch, nullptr);
    // Different textures (two embedded images) would be refused: both use the first one's.
    high->setTexture(low->getTexture());
    // high is added first with z 1, then low with z 0. The atlas runs follow z order, not the
    // order of adding, so low gets index 0 and high gets 20.
    batch->addChild(high, 1);
    batch->addChild(low, 0);
    EXPECT_EQ(low->getAtlasIndex(), 0u);
    EXPECT_EQ(high->getAtlasIndex(), 20u);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 40u);

    low->update(0.1f);
    high->update(0.1f);
    clear();
    batch->visit();
    expectRedSquareAt(16, 16);
    expectRedSquareAt(48, 48);

    // Reordering moves the runs of quads with their systems.
    batch->reorderChild(low, 2);
    EXPECT_EQ(high->getAtlasIndex(), 0u);
    EXPECT_EQ(low->getAtlasIndex(), 20u);
    clear();
    batch->visit();
    expectRedSquareAt(16, 16);
    expectRedSquareAt(48, 48);

    // Removing the first run moves the second one down.
    batch->removeChild(high, true);
    EXPECT_EQ(low->getAtlasIndex(), 0u);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 20u);
    low->update(0.1f);
    clear();
    batch->visit();
    expectRedSquareAt(16, 16);
    expectBlackAt(48, 48);
}

TEST_F(ParticleDrawingTest, ABatchNodeTakesOnlySystemsOfItsTexture)
{
    GLTEST_REQUIRE_VIEW(view);
    CCParticleSystemQuad* system = redSystemAt(16, 16);
    ASSERT_NE(system, nullptr);
    CCTexture2D* other =
        CCTextureCache::sharedTextureCache()->addImage(writePng("other.png", Picture(4, 4)).c_str());
    ASSERT_NE(other, nullptr);
    CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(other);
    ASSERT_NE(batch, nullptr);
    // A system of another texture makes debug builds die on an assertion. In release builds the
    // add is refused and leaves the system, batch node and atlas untouched, as the NDEBUG block
    // checks.
    EXPECT_DEBUG_DEATH(batch->addChild(system), "");
#ifdef NDEBUG
    EXPECT_EQ(system->getParent(), nullptr);
    EXPECT_EQ(system->getBatchNode(), nullptr);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0u);
#endif
    // A batch node whose image file cannot be loaded is not created.
    EXPECT_EQ(CCParticleBatchNode::create((dir + "missing.png").c_str()), nullptr);
}

TEST_F(ParticleDrawingTest, ABatchNodeMadeWithoutATextureTakesItLater)
{
    GLTEST_REQUIRE_VIEW(view);
    CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(NULL, 10);
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->getTexture(), nullptr);
    // Made with no texture, the batch node still has an atlas of the requested capacity 10, and
    // visiting it draws nothing.
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 10u);
    clear();
    batch->visit();
    expectBlackAt(20, 20);

    // The texture of its first system, then the system: its particles draw through the batch node.
    CCParticleSystemQuad* system = redSystemAt(20, 20);
    ASSERT_NE(system, nullptr);
    // The texture is set before the system is added, the same order the Lua scene uses for each
    // system.
    batch->setTexture(system->getTexture());
    EXPECT_EQ(batch->getTexture(), system->getTexture());
    batch->addChild(system);
    EXPECT_EQ(system->getBatchNode(), batch);
    // The atlas holds 20 quads though it was made for 10, so adding the system grew it.
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 20u);
    system->update(0.1f);
    clear();
    batch->visit();
    expectRedSquareAt(20, 20);

    // Its texture taken away again, it draws nothing.
    batch->setTexture(NULL);
    clear();
    batch->visit();
    expectBlackAt(20, 20);
}

TEST_F(ParticleDrawingTest, TheBuiltInEffectsEmitWithTheSharedRoundTexture)
{
    GLTEST_REQUIRE_VIEW(view);
    // Each built-in effect, with the particle total and additive blending the test expects of it.
    struct Case
    {
        const char* name;
        CCParticleSystemQuad* (*make)();
        unsigned int total;
        bool additive;
    };
    const Case cases[] = {
        {"fire", [] { return (CCParticleSystemQuad*)CCParticleFire::create(); }, 250, true},
        {"fireworks", [] { return (CCParticleSystemQuad*)CCParticleFireworks::create(); }, 1500, false},
        {"sun", [] { return (CCParticleSystemQuad*)CCParticleSun::create(); }, 350, true},
        {"galaxy", [] { return (CCParticleSystemQuad*)CCParticleGalaxy::create(); }, 200, true},
        {"flower", [] { return (CCParticleSystemQuad*)CCParticleFlower::create(); }, 250, true},
        {"meteor", [] { return (CCParticleSystemQuad*)CCParticleMeteor::create(); }, 150, true},
        {"spiral", [] { return (CCParticleSystemQuad*)CCParticleSpiral::create(); }, 500, false},
        {"explosion", [] { return (CCParticleSystemQuad*)CCParticleExplosion::create(); }, 700, false},
        {"smoke", [] { return (CCParticleSystemQuad*)CCParticleSmoke::create(); }, 200, false},
        {"snow", [] { return (CCParticleSystemQuad*)CCParticleSnow::create(); }, 700, false},
        {"rain", [] { return (CCParticleSystemQuad*)CCParticleRain::create(); }, 1000, false},
    };
    // The shared default texture is 32 pixels wide and kept in the texture cache under its own
    // key. Every effect below must use this same texture.
    CCTexture2D* round = ccParticleDefaultTexture();
    ASSERT_NE(round, nullptr);
    EXPECT_EQ(round->getPixelsWide(), 32u);
    EXPECT_EQ(CCTextureCache::sharedTextureCache()->textureForKey("__firePngData"), round);

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CCParticleSystemQuad* system = track(c.make());
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->getTexture(), round);
        EXPECT_EQ(system->getTotalParticles(), c.total);
        EXPECT_EQ(system->isBlendAdditive(), c.additive);
        // Half a second of updates must emit at least one particle for each effect.
        system->update(0.5f);
        EXPECT_GT(system->getParticleCount(), 0u);
    }

    // A bright round glow on black: lit at its centre, dark at the corner.
    CCParticleSun* sun = track(CCParticleSun::createWithTotalParticles(50));
    ASSERT_NE(sun, nullptr);
    EXPECT_EQ(sun->getTotalParticles(), 50u);
    sun->setPosition(ccp(32, 32));
    // With no position variance, every particle starts at (32, 32). Ten updates of 0.05 s give 0.5
    // s of emission before drawing.
    sun->setPosVar(CCPointZero);
    for (int i = 0; i < 10; i++)
    {
        sun->update(0.05f);
    }
    clear();
    sun->visit();
    EXPECT_GT(pixel(32, 32).r, 100);
    expectBlackAt(0, 0);
}

} // namespace
