// Layers and colours: the multiplex's switching, and colour and opacity cascading down the tree.
#include "node_test_support.h"

#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "support/CCPointExtension.h"
#include "layers_scenes_transitions_nodes/CCScene.h"

using namespace cocos2d;

namespace
{

// Every test here derives from the fixture that drains the autorelease pool in TearDown, so the
// layers made with create() are freed when the test ends.
class NodeLayerTest : public nodetest::NodeTest
{
protected:
    // Expects exactly one child, because a multiplex keeps only the shown layer attached. If the
    // count is not 1, it returns NULL instead of indexing the children, so the caller's comparison
    // fails rather than reading an empty array.
    static CCNode* shown(CCLayerMultiplex* multiplex)
    {
        EXPECT_EQ(multiplex->getChildrenCount(), 1u);
        return multiplex->getChildrenCount() == 1 ? (CCNode*)multiplex->getChildren()->objectAtIndex(0)
                                                  : NULL;
    }
};

// Position sets the local origin, not the anchor, because both types ignore the anchor for
// position. With size 100x50 and anchor 0.5, a node that honoured the anchor would put its corner
// at (10 - 50, 20 - 25) = (-40, -5) instead of (10, 20).
TEST_F(NodeLayerTest, LayersAndScenesArePositionedByTheirCorner)
{
    CCLayer* layer = CCLayer::create();
    CCScene* scene = CCScene::create();
    for (CCNode* node : {(CCNode*)layer, (CCNode*)scene})
    {
        EXPECT_TRUE(node->isIgnoreAnchorPointForPosition());
        EXPECT_EQ(node->getAnchorPoint().x, 0.5f);
        node->setContentSize(CCSizeMake(100, 50));
        node->setPosition(ccp(10, 20));
        CCPoint corner = node->convertToWorldSpace(ccp(0, 0));
        EXPECT_FLOAT_EQ(corner.x, 10);
        EXPECT_FLOAT_EQ(corner.y, 20);
    }
}

TEST_F(NodeLayerTest, MultiplexShowsOneLayerAtATime)
{
    CCLayer* a = CCLayer::create();
    CCLayer* b = CCLayer::create();
    CCLayer* c = CCLayer::create();
    // The layer list ends with NULL. The first layer, a, is shown straight after creation.
    CCLayerMultiplex* multiplex = CCLayerMultiplex::create(a, b, c, NULL);
    ASSERT_NE(multiplex, (CCLayerMultiplex*)NULL);
    EXPECT_EQ(shown(multiplex), a);

    // onEnter makes the multiplex running, so the test can expect the layer switched in to be
    // running as well.
    multiplex->onEnter();
    multiplex->switchTo(2);
    EXPECT_EQ(shown(multiplex), c);
    EXPECT_TRUE(c->isRunning());
    // Switching away detaches the old layer. It loses its parent and stops running.
    EXPECT_EQ(a->getParent(), (CCNode*)NULL);
    EXPECT_FALSE(a->isRunning());

    multiplex->switchTo(0);
    EXPECT_EQ(shown(multiplex), a);

    // An index out of range changes nothing (debug builds stop at the assertion).
    EXPECT_DEBUG_DEATH(multiplex->switchTo(3), "");
    // Death tests run in a child process, so in a debug build the parent's multiplex is untouched.
    // Either way, a must still be the shown layer.
    EXPECT_EQ(shown(multiplex), a);
}

TEST_F(NodeLayerTest, MultiplexGivesUpALayerItSwitchesAwayFrom)
{
    CCLayer* a = CCLayer::create();
    CCLayer* b = CCLayer::create();
    CCLayerMultiplex* multiplex = CCLayerMultiplex::create(a, b, NULL);
    // Taken before the switch, so the expected drop of 2 is relative to whatever other holders of
    // a exist.
    unsigned int heldBefore = a->retainCount();

    multiplex->switchToAndReleaseMe(1);
    EXPECT_EQ(shown(multiplex), b);
    // Neither the multiplex's list nor the multiplex as parent holds it any more.
    EXPECT_EQ(a->retainCount(), heldBefore - 2);
    EXPECT_EQ(a->getParent(), (CCNode*)NULL);

    // The given-up index cannot be shown again, and the shown layer cannot be given up.
    EXPECT_DEBUG_DEATH(multiplex->switchTo(0), "");
    EXPECT_EQ(shown(multiplex), b);
    EXPECT_DEBUG_DEATH(multiplex->switchToAndReleaseMe(1), "");
    EXPECT_EQ(shown(multiplex), b);
}

TEST_F(NodeLayerTest, MultiplexMadeEmptyOrFromAnArray)
{
    // addLayer only appends to the list. switchTo(1) then shows b, even though nothing was shown
    // before.
    CCLayerMultiplex* empty = CCLayerMultiplex::create();
    ASSERT_NE(empty, (CCLayerMultiplex*)NULL);
    EXPECT_EQ(empty->getChildrenCount(), 0u);
    CCLayer* a = CCLayer::create();
    CCLayer* b = CCLayer::create();
    empty->addLayer(a);
    empty->addLayer(b);
    empty->switchTo(1);
    EXPECT_EQ(shown(empty), b);

    CCLayerMultiplex* fromArray = CCLayerMultiplex::createWithArray(CCArray::create(a, b, NULL));
    // The first layer is the one shown.
    EXPECT_EQ(shown(fromArray), a);

    // An empty array gives a multiplex with no children. Index 0 is therefore already out of
    // range.
    CCLayerMultiplex* fromNothing = CCLayerMultiplex::createWithArray(CCArray::create());
    ASSERT_NE(fromNothing, (CCLayerMultiplex*)NULL);
    EXPECT_EQ(fromNothing->getChildrenCount(), 0u);
    EXPECT_DEBUG_DEATH(fromNothing->switchTo(0), "");
    EXPECT_EQ(fromNothing->getChildrenCount(), 0u);
}

// When the parent cascades, each expected value is child * parent / 255; otherwise it is the
// child's own value. For example, in "cascade multiplies" the opacity is 200 * 102 / 255 = 80, and
// the colour is 100 * (51, 102, 255) / 255 = (20, 40, 100).
struct CascadeCase
{
    const char* label;
    bool parentCascades;
    GLubyte parentOpacity;
    ccColor3B parentColor;
    GLubyte childOpacity;
    ccColor3B childColor;
    GLubyte expectedOpacity;
    ccColor3B expectedColor;
};

TEST_F(NodeLayerTest, ColourAndOpacityCascadeOnlyWhenTheParentCascades)
{
    const CascadeCase cases[] = {
        {"no cascade", false, 128, ccc3(255, 0, 0), 200, ccc3(100, 100, 100), 200, ccc3(100, 100, 100)},
        {"cascade of full values", true, 255, ccc3(255, 255, 255), 200, ccc3(100, 150, 200), 200,
         ccc3(100, 150, 200)},
        {"cascade halves", true, 128, ccc3(128, 255, 0), 255, ccc3(255, 255, 255), 128, ccc3(128, 255, 0)},
        {"cascade multiplies", true, 102, ccc3(51, 102, 255), 200, ccc3(100, 100, 100), 80,
         ccc3(20, 40, 100)},
    };
    for (const CascadeCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Each pairing of the two RGBA families behaves the same.
        CCRGBAProtocol* parents[] = {CCNodeRGBA::create(), CCLayerRGBA::create()};
        for (CCRGBAProtocol* parent : parents)
        {
            CCNodeRGBA* child = CCNodeRGBA::create();
            CCLayerRGBA* layerChild = CCLayerRGBA::create();
            // CCRGBAProtocol is only an interface, so a cast to CCNode is needed to reach
            // addChild.
            dynamic_cast<CCNode*>(parent)->addChild(child);
            dynamic_cast<CCNode*>(parent)->addChild(layerChild);
            // The children are set up before the parent's values change. This checks that the
            // parent's later setters push their values down to children that already exist.
            for (CCRGBAProtocol* kid : {(CCRGBAProtocol*)child, (CCRGBAProtocol*)layerChild})
            {
                kid->setCascadeOpacityEnabled(true);
                kid->setCascadeColorEnabled(true);
                kid->setOpacity(c.childOpacity);
                kid->setColor(c.childColor);
            }
            // Both children cascade in every case. The parent's flag alone decides whether its
            // values reach them, which is what the "no cascade" row shows.
            parent->setCascadeOpacityEnabled(c.parentCascades);
            parent->setCascadeColorEnabled(c.parentCascades);
            parent->setOpacity(c.parentOpacity);
            parent->setColor(c.parentColor);

            for (CCRGBAProtocol* kid : {(CCRGBAProtocol*)child, (CCRGBAProtocol*)layerChild})
            {
                // getOpacity and getColor keep the child's own value, while the displayed getters
                // return the combined one.
                EXPECT_EQ(kid->getOpacity(), c.childOpacity);
                EXPECT_EQ(kid->getDisplayedOpacity(), c.expectedOpacity);
                EXPECT_EQ(kid->getDisplayedColor().r, c.expectedColor.r);
                EXPECT_EQ(kid->getDisplayedColor().g, c.expectedColor.g);
                EXPECT_EQ(kid->getDisplayedColor().b, c.expectedColor.b);
                EXPECT_EQ(kid->getColor().r, c.childColor.r);
            }
            // A child that sets its own value afterwards still takes the parent's into account.
            child->setOpacity(255);
            // With the child at 255, the displayed value becomes 255 * p / 255 = p under a
            // cascading parent, so "cascade multiplies" expects 102. Without cascading it stays
            // 255.
            EXPECT_EQ(child->getDisplayedOpacity(), c.parentCascades ? c.parentOpacity : 255);
        }
    }
}

} // namespace
