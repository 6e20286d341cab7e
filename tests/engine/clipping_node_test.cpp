// The stencil clipping node: content shows inside the stencil (outside when inverted), a stencil
// pixel counts only above the alpha threshold, nested clipping nodes intersect, and the stencil
// state and the visitor are handled as the rest of the tree expects.
#include "drawnode_support.h"

#include "misc_nodes/CCClippingNode.h"

using namespace cocos2d;
using namespace spritetest;
using drawtest::rectNode;

namespace
{


class ClippingNodeTest : public SpriteTest
{
protected:
    // Each test starts with the stencil test off and every stencil value at 0, so nothing an
    // earlier test drew into the stencil buffer can mask or unmask the first draw here.
    void SetUp() override
    {
        SpriteTest::SetUp();
        if (view)
        {
            glDisable(GL_STENCIL_TEST);
            // The write mask must be all ones before the clear, because glClear writes only the
            // stencil bits the mask lets through; a mask left narrower (this file sets 0xF0 in one
            // test) would leave old bits in place.
            glStencilMask(0xFF);
            glClearStencil(0);
            glClear(GL_STENCIL_BUFFER_BIT);
        }
    }

    // A clipping node whose content is a red square over the whole frame.
    CCClippingNode* clipOverRed(CCNode* stencil)
    {
        // The stencil may be NULL; the no-stencil cases below pass one straight through.
        CCClippingNode* clip = CCClippingNode::create(stencil);
        clip->addChild(rectNode(0, 0, kViewSize, kViewSize, kRed));
        return clip;
    }

    void expectColor(int x, int y, const RGBA& c)
    {
        // Names the probed pixel in any failure; the expected alpha is 255, and each channel may
        // be off by 1.
        SCOPED_TRACE(testing::Message() << "pixel (" << x << ", " << y << ")");
        EXPECT_PIXEL_NEAR(pixel(x, y), c.r, c.g, c.b, 255, 1);
    }
};

TEST_F(ClippingNodeTest, ContentShowsOnlyInsideTheStencilOrOnlyOutsideWhenInverted)
{
    GLTEST_REQUIRE_VIEW(view);
    // Both modes use the same stencil square, 16..48 on both axes, and only the expected colours
    // swap: probes at 18 and 45 sit just inside its edges, 8 and 56 just outside.
    for (bool inverted : {false, true})
    {
        SCOPED_TRACE(inverted ? "inverted" : "plain");
        clear();
        CCClippingNode* clip = clipOverRed(rectNode(16, 16, 32, 32, kWhite));
        clip->setInverted(inverted);
        EXPECT_EQ(clip->isInverted(), inverted);
        clip->visit();

        // Where the content is hidden, the cleared background shows, which these tests expect to
        // be black.
        const RGBA& inside = inverted ? kBlack : kRed;
        const RGBA& outside = inverted ? kRed : kBlack;
        expectColor(32, 32, inside);
        expectColor(18, 18, inside);
        expectColor(45, 45, inside);
        expectColor(8, 32, outside);
        expectColor(32, 56, outside);
        expectColor(60, 60, outside);
        // The stencil itself never shows.
        EXPECT_PIXEL_NEAR(pixel(32, 32), inside.r, 0, 0, 255, 1);
    }
}

TEST_F(ClippingNodeTest, StencilIsDrawnInTheClippingNodesSpace)
{
    GLTEST_REQUIRE_VIEW(view);
    CCNode* root = CCNode::create();
    // The stencil covers 0..16 in the clipping node's own coordinates and the content covers
    // -20..80, so after the move to (30, 8) only x 30..46, y 8..24 of the frame can show red.
    CCClippingNode* clip = CCClippingNode::create(rectNode(0, 0, 16, 16, kWhite));
    clip->addChild(rectNode(-20, -20, 100, 100, kRed));
    clip->setPosition(ccp(30, 8));
    root->addChild(clip);
    root->visit();
    // (34, 12) and (44, 22) lie inside that area; (26, 12) and (34, 4) are covered by content but
    // fall outside the moved stencil, and (48, 26) is past its far corner.
    expectColor(34, 12, kRed);
    expectColor(44, 22, kRed);
    expectColor(26, 12, kBlack);
    expectColor(34, 4, kBlack);
    expectColor(48, 26, kBlack);
}

TEST_F(ClippingNodeTest, AlphaThresholdKeepsOnlyStencilPixelsAboveIt)
{
    GLTEST_REQUIRE_VIEW(view);
    // The left half opaque, the right half a quarter opaque.
    Picture picture(32, 32);
    picture.fill(0, 0, 16, 32, kWhite);
    picture.fill(16, 0, 16, 32, RGBA{255, 255, 255, 64});
    CCTexture2D* texture = drawtest::rawTexture(picture);
    ASSERT_NE(texture, nullptr);

    struct Case
    {
        float threshold;
        bool leftShows, rightShows;
    };
    // Alpha 64/255 is about 0.25, so 0.5 drops the right half while 0.1 and 0.0 keep it; the table
    // also expects 1.0 to keep both halves, so a threshold of 1 filters nothing.
    const Case cases[] = {{1.0f, true, true}, {0.5f, true, false}, {0.1f, true, true}, {0.0f, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "threshold " << c.threshold);
        clear();
        CCSprite* stencil = CCSprite::createWithTexture(texture);
        // Centred at (32, 32), the 32-pixel sprite spans 16..48: x 24 probes its opaque half, x 40
        // the quarter-opaque half, and x 8 lies outside it.
        stencil->setPosition(ccp(32, 32));
        CCClippingNode* clip = clipOverRed(stencil);
        clip->setAlphaThreshold(c.threshold);
        EXPECT_FLOAT_EQ(clip->getAlphaThreshold(), c.threshold);
        clip->visit();
        expectColor(24, 32, c.leftShows ? kRed : kBlack);
        expectColor(40, 32, c.rightShows ? kRed : kBlack);
        expectColor(8, 32, kBlack);
    }
}

TEST_F(ClippingNodeTest, NestedClippingNodesShowTheIntersection)
{
    GLTEST_REQUIRE_VIEW(view);
    for (bool innerInverted : {false, true})
    {
        SCOPED_TRACE(innerInverted ? "inner inverted" : "inner plain");
        clear();
        // Outer: the left 40 columns; inner: the right 40 columns (inverted: the left 24).
        CCClippingNode* outer = CCClippingNode::create(rectNode(0, 0, 40, 64, kWhite));
        CCClippingNode* inner = clipOverRed(rectNode(24, 0, 40, 64, kWhite));
        inner->setInverted(innerInverted);
        outer->addChild(inner);
        // A sibling drawn after the inner node is clipped by the outer one only.
        outer->addChild(rectNode(0, 0, 64, 8, kGreen), 1);
        outer->visit();

        // With a plain inner node, only 24..40 lies in both stencils, so (32, 32) is red and (12,
        // 32) black; inverted, the inner node shows 0..24 within the outer one, so the two colours
        // swap; (50, 32) is outside the outer stencil in both modes.
        expectColor(32, 32, innerInverted ? kBlack : kRed);
        expectColor(12, 32, innerInverted ? kRed : kBlack);
        expectColor(50, 32, kBlack);
        // The green strip covers rows 0..8; it shows at x 12 and 32 in either inner mode and stops
        // at the outer edge, x 40.
        expectColor(12, 4, kGreen);
        expectColor(32, 4, kGreen);
        expectColor(50, 4, kBlack);
    }
}

TEST_F(ClippingNodeTest, WithoutAVisibleStencilNothingShowsOrAllWhenInverted)
{
    GLTEST_REQUIRE_VIEW(view);
    struct Case
    {
        const char* name;
        bool hasStencil, stencilVisible, inverted;
        const RGBA& expected;
    };
    const Case cases[] = {
        {"no stencil", false, true, false, kBlack},
        {"no stencil, inverted", false, true, true, kRed},
        {"hidden stencil", true, false, false, kBlack},
        {"hidden stencil, inverted", true, false, true, kRed},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        clear();
        // A NULL stencil goes straight to CCClippingNode::create.
        CCNode* stencil = c.hasStencil ? rectNode(16, 16, 32, 32, kWhite) : NULL;
        if (stencil)
        {
            stencil->setVisible(c.stencilVisible);
        }
        CCClippingNode* clip = clipOverRed(stencil);
        clip->setInverted(c.inverted);
        clip->visit();
        // The stencil's area and a far corner must match: with no stencil drawn, nothing is
        // clipped in, or, when inverted, nothing is clipped out.
        expectColor(32, 32, c.expected);
        expectColor(4, 4, c.expected);
    }
}

TEST_F(ClippingNodeTest, StencilStateIsRestoredAfterTheVisit)
{
    GLTEST_REQUIRE_VIEW(view);
    // A non-default state with a distinct value in each field, so any field the visit fails to put
    // back is caught.
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 3, 0x0F);
    glStencilOp(GL_KEEP, GL_INCR, GL_REPLACE);
    glStencilMask(0xF0);

    clipOverRed(rectNode(16, 16, 32, 32, kWhite))->visit();

    EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
    GLint value = 0;
    glGetIntegerv(GL_STENCIL_FUNC, &value);
    EXPECT_EQ(value, GL_ALWAYS);
    glGetIntegerv(GL_STENCIL_REF, &value);
    EXPECT_EQ(value, 3);
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &value);
    EXPECT_EQ(value, 0x0F);
    glGetIntegerv(GL_STENCIL_FAIL, &value);
    EXPECT_EQ(value, GL_KEEP);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &value);
    EXPECT_EQ(value, GL_INCR);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &value);
    EXPECT_EQ(value, GL_REPLACE);
    glGetIntegerv(GL_STENCIL_WRITEMASK, &value);
    EXPECT_EQ(value & 0xFF, 0xF0);
    GLboolean depthWrite = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    // Depth writes must be on again after the visit.
    EXPECT_TRUE(depthWrite);

    // Back to no stencil test: what is drawn next is not clipped.
    glDisable(GL_STENCIL_TEST);
    glStencilMask(0xFF);
    clipOverRed(rectNode(16, 16, 32, 32, kWhite))->visit();
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    // The green square at 0..8 lies outside the stencil (16..48), so it shows only if the visit
    // left no stencil test running.
    rectNode(0, 0, 8, 8, kGreen)->visit();
    expectColor(4, 4, kGreen);
}

TEST_F(ClippingNodeTest, VisitorIsHandedOnButNotAskedAboutTheClippingNode)
{
    GLTEST_REQUIRE_VIEW(view);
    // The stencil covers the whole frame, so any area that stays black was left out by the
    // visitor, not by clipping.
    CCNode* stencil = rectNode(0, 0, 64, 64, kWhite);
    CCClippingNode* clip = CCClippingNode::create(stencil);
    CCNode* shown = rectNode(0, 0, 32, 64, kRed);
    CCNode* declined = rectNode(32, 0, 32, 64, kGreen);
    clip->addChild(shown);
    clip->addChild(declined);

    // Both clip and declined are handed to the visitor; the checks expect clip never to be asked
    // about, while declined is asked yet its half, x 32..64, stays black.
    drawtest::RecordingVisitor visitor({clip, declined});
    clip->visit(&visitor);
    EXPECT_FALSE(visitor.wasAsked(clip));
    EXPECT_TRUE(visitor.wasAsked(stencil));
    EXPECT_TRUE(visitor.wasAsked(shown));
    EXPECT_TRUE(visitor.wasAsked(declined));
    expectColor(16, 32, kRed);
    expectColor(48, 32, kBlack);
}

TEST_F(ClippingNodeTest, StencilEntersAndLeavesTheStageWithTheClippingNode)
{
    CCNode* stencil = CCNode::create();
    CCClippingNode* clip = CCClippingNode::create(stencil);
    EXPECT_EQ(clip->getStencil(), stencil);
    EXPECT_FALSE(stencil->isRunning());
    clip->onEnter();
    EXPECT_TRUE(stencil->isRunning());

    // A stencil swapped on stage takes the old one's place there.
    CCNode* replacement = CCNode::create();
    clip->setStencil(replacement);
    EXPECT_FALSE(stencil->isRunning());
    EXPECT_TRUE(replacement->isRunning());

    clip->onExit();
    EXPECT_FALSE(replacement->isRunning());

    // The stencil is retained; an empty clipping node has none.
    unsigned int before = replacement->retainCount();
    // Clearing the stencil gives back exactly the one reference the clipping node held.
    clip->setStencil(NULL);
    EXPECT_EQ(replacement->retainCount(), before - 1);
    EXPECT_EQ(CCClippingNode::create()->getStencil(), nullptr);
}

} // namespace
