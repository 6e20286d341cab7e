// The parallax node: each child follows the node's movement (and its ancestors') at its own
// ratio, shifted by its offset; removing children forgets their ratios; the visitor is handed on.
#include "drawnode_support.h"

#include "misc_nodes/CCParallaxNode.h"

using namespace cocos2d;
using namespace spritetest;

namespace
{

// Parallax placement needs no GL: nodes without drawing are visited on the matrix stack alone.
class ParallaxNodeTest : public ::testing::Test
{
protected:
    void SetUp() override { CCPoolManager::sharedPoolManager()->push(); }
    void TearDown() override { CCPoolManager::sharedPoolManager()->pop(); }

    static void expectPoint(const CCPoint& actual, float x, float y)
    {
        EXPECT_NEAR(actual.x, x, 1e-3);
        EXPECT_NEAR(actual.y, y, 1e-3);
    }
};

TEST_F(ParallaxNodeTest, ChildrenMoveAtTheirRatiosOfTheNodesMovement)
{
    CCNode* world = CCNode::create();
    CCParallaxNode* parallax = CCParallaxNode::create();
    world->addChild(parallax);

    struct Layer
    {
        CCPoint ratio, offset;
        CCNode* node;
    };
    Layer layers[] = {
        {ccp(0, 0), ccp(5, 6), NULL},      // fixed on screen
        {ccp(0.5f, 1), ccp(10, 20), NULL}, // half speed across, full speed up and down
        {ccp(1, 1), ccp(0, 0), NULL},      // moves with the node
        {ccp(2, 0.25f), ccp(-3, 4), NULL}, // faster than the node across
    };
    int z = 0;
    for (Layer& layer : layers)
    {
        layer.node = CCNode::create();
        parallax->addChild(layer.node, z++, layer.ratio, layer.offset);
    }
    EXPECT_EQ(parallax->getParallaxArray()->num, 4u);
    EXPECT_EQ(parallax->getChildrenCount(), 4u);

    const CCPoint moves[][2] = {
        // parallax position, world position
        {ccp(0, 0), ccp(0, 0)},
        {ccp(100, 50), ccp(0, 0)},
        {ccp(100, 50), ccp(40, -10)},
        {ccp(-30, 8), ccp(40, -10)},
    };
    for (const CCPoint* move : moves)
    {
        parallax->setPosition(move[0]);
        world->setPosition(move[1]);
        world->visit();
        CCPoint total = ccpAdd(move[0], move[1]);
        SCOPED_TRACE(testing::Message() << "node at (" << total.x << ", " << total.y << ") in all");
        for (const Layer& layer : layers)
        {
            // On screen: the layer's ratio of the total movement, plus its offset.
            CCPoint onScreen = layer.node->convertToWorldSpace(CCPointZero);
            expectPoint(onScreen, total.x * layer.ratio.x + layer.offset.x,
                        total.y * layer.ratio.y + layer.offset.y);
        }
    }
}

TEST_F(ParallaxNodeTest, ChildrenArePlacedAgainOnlyWhenTheNodeHasMoved)
{
    CCParallaxNode* parallax = CCParallaxNode::create();
    CCNode* child = CCNode::create();
    parallax->addChild(child, 0, ccp(0.5f, 0.5f), ccp(1, 2));
    // Placed right away for the node's own position.
    expectPoint(child->getPosition(), 1, 2);

    parallax->setPosition(ccp(20, 40));
    parallax->visit();
    expectPoint(child->getPosition(), -10 + 1, -20 + 2);

    // Moved by hand while the node stays: kept.
    child->setPosition(ccp(7, 7));
    parallax->visit();
    expectPoint(child->getPosition(), 7, 7);

    parallax->setPosition(ccp(0, 0));
    parallax->visit();
    expectPoint(child->getPosition(), 1, 2);
}

TEST_F(ParallaxNodeTest, RemovingChildrenForgetsTheirRatios)
{
    CCParallaxNode* parallax = CCParallaxNode::create();
    CCNode* a = CCNode::create();
    CCNode* b = CCNode::create();
    CCNode* c = CCNode::create();
    parallax->addChild(a, 0, ccp(1, 1), CCPointZero);
    parallax->addChild(b, 1, ccp(1, 1), CCPointZero);
    parallax->addChild(c, 2, ccp(1, 1), CCPointZero);
    EXPECT_EQ(b->getZOrder(), 1);

    b->removeFromParent();
    EXPECT_EQ(parallax->getParallaxArray()->num, 2u);
    EXPECT_EQ(parallax->getChildrenCount(), 2u);
    EXPECT_EQ(b->getParent(), nullptr);
    parallax->removeChild(a, true);
    ASSERT_EQ(parallax->getParallaxArray()->num, 1u);
    EXPECT_EQ(static_cast<CCPointObject*>(parallax->getParallaxArray()->arr[0])->getChild(), c);

    // Moving after removals places only what is left, and a removed child stays put.
    b->setPosition(ccp(3, 3));
    parallax->setPosition(ccp(9, 9));
    parallax->visit();
    expectPoint(b->getPosition(), 3, 3);

    parallax->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(parallax->getParallaxArray()->num, 0u);
    EXPECT_EQ(parallax->getChildrenCount(), 0u);
    parallax->setPosition(ccp(1, 1));
    parallax->visit();

    // A child that already has a parent is refused.
    CCNode* owned = CCNode::create();
    CCNode::create()->addChild(owned);
    parallax->addChild(owned, 0, ccp(1, 1), CCPointZero);
    EXPECT_EQ(parallax->getParallaxArray()->num, 0u);
}

TEST_F(ParallaxNodeTest, VisitorIsHandedOnButNotAskedAboutTheParallaxNode)
{
    CCParallaxNode* parallax = CCParallaxNode::create();
    CCNode* shown = CCNode::create();
    CCNode* declined = CCNode::create();
    CCNode* grandchild = CCNode::create();
    declined->addChild(grandchild);
    parallax->addChild(shown, 0, ccp(0.5f, 0.5f), CCPointZero);
    parallax->addChild(declined, 1, ccp(0.5f, 0.5f), CCPointZero);

    drawtest::RecordingVisitor visitor({parallax, declined});
    parallax->setPosition(ccp(10, 10));
    parallax->visit(&visitor);
    EXPECT_FALSE(visitor.wasAsked(parallax));
    EXPECT_TRUE(visitor.wasAsked(shown));
    EXPECT_TRUE(visitor.wasAsked(declined));
    EXPECT_FALSE(visitor.wasAsked(grandchild));
    // Placing does not depend on the visitor.
    expectPoint(declined->getPosition(), -5, -5);

    // An invisible parallax node places its children but visits none.
    drawtest::RecordingVisitor second;
    parallax->setVisible(false);
    parallax->setPosition(ccp(20, 20));
    parallax->visit(&second);
    EXPECT_TRUE(second.asked.empty());
    expectPoint(shown->getPosition(), -10, -10);
}

} // namespace
