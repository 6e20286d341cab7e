// What a draw node puts on screen: round dots and segment ends, polygons of either winding with
// and without a border, clearing, blending, and all of it in one draw call.
#include "drawnode_support.h"

using namespace cocos2d;
using namespace spritetest;
using drawtest::color4F;

namespace
{

class DrawNodeTest : public SpriteTest
{
protected:
    // Pixel (x, y) of the frame: its centre is at (x + 0.5, y + 0.5) in points.
    void expectColor(int x, int y, const RGBA& c, int tol = 1)
    {
        SCOPED_TRACE(testing::Message() << "pixel (" << x << ", " << y << ")");
        EXPECT_PIXEL_NEAR(pixel(x, y), c.r, c.g, c.b, c.a, tol);
    }
    const RGBA kBlack = {0, 0, 0, 255};
};

TEST_F(DrawNodeTest, DotIsARoundDiscOfItsRadius)
{
    GLTEST_REQUIRE_VIEW(view);
    CCDrawNode* node = CCDrawNode::create();
    node->drawDot(ccp(32, 32), 10, color4F(kRed));
    node->visit();

    expectColor(32, 32, kRed);
    expectColor(32 + 9, 32, kRed);
    expectColor(32, 32 - 10, kRed);
    // Inside the dot's square but outside its circle.
    expectColor(32 + 8, 32 + 8, kBlack);
    expectColor(32 - 9, 32 - 9, kBlack);
    expectColor(32 + 11, 32, kBlack);
}

TEST_F(DrawNodeTest, SegmentHasItsWidthAndRoundEnds)
{
    GLTEST_REQUIRE_VIEW(view);
    CCDrawNode* node = CCDrawNode::create();
    node->drawSegment(ccp(10, 32), ccp(50, 32), 3, color4F(kGreen));
    // A segment without length is a dot.
    node->drawSegment(ccp(32, 10), ccp(32, 10), 4, color4F(kBlue));
    node->visit();

    expectColor(30, 32, kGreen);
    expectColor(30, 34, kGreen);
    expectColor(30, 29, kGreen);
    expectColor(30, 36, kBlack);
    expectColor(30, 27, kBlack);
    // Past the ends by less than the radius, on the axis: inside the round cap.
    expectColor(8, 32, kGreen);
    expectColor(51, 32, kGreen);
    // Inside the caps' squares but outside their circles.
    expectColor(8, 35, kBlack);
    expectColor(52, 29, kBlack);
    expectColor(54, 32, kBlack);

    expectColor(32, 10, kBlue);
    expectColor(35, 10, kBlue);
    expectColor(35, 13, kBlack);
}

TEST_F(DrawNodeTest, PolygonFillsItsAreaWithOrWithoutBorderInEitherWinding)
{
    GLTEST_REQUIRE_VIEW(view);
    CCPoint counterClockwise[4] = {ccp(16, 16), ccp(48, 16), ccp(48, 48), ccp(16, 48)};
    CCPoint clockwise[4] = {ccp(16, 16), ccp(16, 48), ccp(48, 48), ccp(48, 16)};
    for (CCPoint* corners : {counterClockwise, clockwise})
    {
        SCOPED_TRACE(corners == clockwise ? "clockwise" : "counter-clockwise");

        clear();
        CCDrawNode* plain = CCDrawNode::create();
        plain->drawPolygon(corners, 4, color4F(kBlue), 0, ccc4f(0, 0, 0, 0));
        plain->visit();
        // Without a border the fill covers the polygon, give or take the half point of its
        // edges' band.
        expectColor(16, 16, kBlue);
        expectColor(47, 47, kBlue);
        expectColor(32, 32, kBlue);
        expectColor(14, 32, kBlack);
        expectColor(49, 32, kBlack);
        expectColor(32, 49, kBlack);

        clear();
        CCDrawNode* bordered = CCDrawNode::create();
        bordered->drawPolygon(corners, 4, color4F(kBlue), 2, color4F(kYellow));
        bordered->visit();
        // The border straddles the edges, two points each way.
        expectColor(32, 32, kBlue);
        expectColor(20, 32, kBlue);
        expectColor(17, 32, kYellow);
        expectColor(14, 32, kYellow);
        expectColor(32, 49, kYellow);
        expectColor(12, 32, kBlack);
        expectColor(32, 51, kBlack);
    }
}

TEST_F(DrawNodeTest, EverythingDrawnIsOneDrawCallAndClearForgetsIt)
{
    GLTEST_REQUIRE_VIEW(view);
    CCDrawNode* node = CCDrawNode::create();
    CCPoint triangle[3] = {ccp(40, 40), ccp(60, 40), ccp(50, 60)};
    node->drawDot(ccp(8, 8), 4, color4F(kRed));
    node->drawSegment(ccp(4, 30), ccp(30, 30), 2, color4F(kGreen));
    node->drawPolygon(triangle, 3, color4F(kBlue), 1, color4F(kWhite));
    EXPECT_EQ(node->getVertexCount(), 6u + 18u + (3u * 1u + 6u * 3u));

    unsigned int drawsBefore = g_uNumberOfDraws;
    node->visit();
    EXPECT_EQ(g_uNumberOfDraws - drawsBefore, 1u);
    expectColor(8, 8, kRed);
    expectColor(16, 30, kGreen);
    expectColor(50, 46, kBlue);

    node->clear();
    EXPECT_EQ(node->getVertexCount(), 0u);
    clear();
    drawsBefore = g_uNumberOfDraws;
    node->visit();
    EXPECT_EQ(g_uNumberOfDraws, drawsBefore);
    expectColor(8, 8, kBlack);
    expectColor(50, 46, kBlack);

    // Shapes drawn after clear show again, also past the first buffer's size.
    for (int i = 0; i < 200; i++)
    {
        node->drawDot(ccp(8, 8), 4, color4F(kWhite));
    }
    EXPECT_EQ(node->getVertexCount(), 1200u);
    node->visit();
    expectColor(8, 8, kWhite);
}

TEST_F(DrawNodeTest, PolygonsWithFewerThanThreeCornersDrawNothing)
{
    GLTEST_REQUIRE_VIEW(view);
    CCDrawNode* node = CCDrawNode::create();
    CCPoint two[2] = {ccp(10, 10), ccp(50, 50)};
    node->drawPolygon(two, 2, color4F(kRed), 3, color4F(kRed));
    node->drawPolygon(two, 1, color4F(kRed), 3, color4F(kRed));
    node->drawPolygon(two, 0, color4F(kRed), 3, color4F(kRed));
    node->drawPolygon(NULL, 4, color4F(kRed), 3, color4F(kRed));
    EXPECT_EQ(node->getVertexCount(), 0u);
    node->visit();
    expectColor(30, 30, kBlack);
}

TEST_F(DrawNodeTest, BlendFunctionDecidesHowTranslucentShapesMix)
{
    GLTEST_REQUIRE_VIEW(view);
    struct Case
    {
        const char* name;
        ccBlendFunc blend;
        RGBA expected;
    };
    const Case cases[] = {
        // The program premultiplies: half-transparent red over green mixes them.
        {"default", {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, {128, 128, 0, 255}},
        {"additive", {GL_ONE, GL_ONE}, {128, 255, 0, 255}},
        {"replace", {GL_ONE, GL_ZERO}, {128, 0, 0, 128}},
    };
    EXPECT_EQ(CCDrawNode::create()->getBlendFunc().src, (GLenum)GL_ONE);
    EXPECT_EQ(CCDrawNode::create()->getBlendFunc().dst, (GLenum)GL_ONE_MINUS_SRC_ALPHA);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        glClearColor(0, 1, 0, 1);
        clear();
        CCDrawNode* node = CCDrawNode::create();
        node->setBlendFunc(c.blend);
        EXPECT_EQ(node->getBlendFunc().src, c.blend.src);
        EXPECT_EQ(node->getBlendFunc().dst, c.blend.dst);
        node->drawDot(ccp(32, 32), 8, ccc4f(1, 0, 0, 0.5f));
        node->visit();
        expectColor(32, 32, c.expected, 2);
        expectColor(2, 2, kGreen);
    }
    glClearColor(0, 0, 0, 1);
}

TEST_F(DrawNodeTest, ShapesFollowTheNodesTransform)
{
    GLTEST_REQUIRE_VIEW(view);
    CCNode* parent = CCNode::create();
    CCDrawNode* node = drawtest::rectNode(0, 0, 8, 8, kRed);
    parent->addChild(node);
    parent->setPosition(ccp(20, 10));
    node->setScale(2);
    parent->visit();
    expectColor(21, 11, kRed);
    expectColor(34, 24, kRed);
    expectColor(38, 28, kBlack);
    expectColor(17, 10, kBlack);
}

} // namespace
