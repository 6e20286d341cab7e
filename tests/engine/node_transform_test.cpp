// Node transforms: position, anchor point, scale, rotation and skew to world coordinates, the
// conversions between spaces, bounding boxes, and the matrix a visit leaves for drawing.
#include "node_test_support.h"

#include "kazmath/GL/matrix.h"
#include "support/CCPointExtension.h"

using namespace cocos2d;

namespace
{

// The fixture adds nothing; it exists to inherit the pool drain for the nodes each test creates.
class NodeTransformTest : public nodetest::NodeTest
{
};

// The tolerance absorbs float error from the sine and cosine of the rotations.
void expectPointNear(const CCPoint& actual, const CCPoint& expected, float tol = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
}

// One node's full set of transform properties. Only skew on x is covered.
struct NodeSetup
{
    CCPoint position;
    CCPoint anchor;
    CCSize size;
    float scaleX, scaleY;
    float rotation;
    float skewX;
    bool ignoreAnchor;

    void apply(CCNode* node) const
    {
        node->setContentSize(size);
        node->setAnchorPoint(anchor);
        node->setPosition(position);
        node->setScaleX(scaleX);
        node->setScaleY(scaleY);
        node->setRotation(rotation);
        node->setSkewX(skewX);
        node->ignoreAnchorPointForPosition(ignoreAnchor);
    }
};

// Origin position, zero anchor and size, unit scale, and no rotation or skew: an identity
// transform, so a parent set up this way leaves world coordinates equal to its own.
const NodeSetup kPlain = {ccp(0, 0), ccp(0, 0), CCSizeMake(0, 0), 1, 1, 0, 0, false};

struct WorldPointCase
{
    const char* label;
    NodeSetup parent;
    NodeSetup child;
    CCPoint local;    // in the child's space
    CCPoint expected; // in world space
};

TEST_F(NodeTransformTest, LocalPointsReachTheWorldThroughEveryAncestor)
{
    // Traces. With the middle anchor, the anchor is (10, 5) in points, so local (0, 0) lands at
    // (100, 50) - (10, 5) = (90, 45). For scale, local (4, 4) is (2, 2) from the anchor; scaling
    // by (2, 3) gives (4, 6), and adding the position gives (14, 16). A skew of 45 on x adds y *
    // tan 45 = 10 to x. For the rotated parent, the child's origin at (10, 0) turns a quarter
    // clockwise to (0, -10), then moves to (100, -10).
    const WorldPointCase cases[] = {
        {"anchor in the middle",
         kPlain,
         {ccp(100, 50), ccp(0.5f, 0.5f), CCSizeMake(20, 10), 1, 1, 0, 0, false},
         ccp(0, 0),
         ccp(90, 45)},
        {"anchor in the middle, far corner",
         kPlain,
         {ccp(100, 50), ccp(0.5f, 0.5f), CCSizeMake(20, 10), 1, 1, 0, 0, false},
         ccp(20, 10),
         ccp(110, 55)},
        {"anchor ignored for position",
         kPlain,
         {ccp(100, 50), ccp(0.5f, 0.5f), CCSizeMake(20, 10), 1, 1, 0, 0, true},
         ccp(0, 0),
         ccp(100, 50)},
        {"scale about the anchor",
         kPlain,
         {ccp(10, 10), ccp(0.5f, 0.5f), CCSizeMake(4, 4), 2, 3, 0, 0, false},
         ccp(4, 4),
         ccp(14, 16)},
        {"rotation is clockwise",
         kPlain,
         {ccp(0, 0), ccp(0, 0), CCSizeMake(0, 0), 1, 1, 90, 0, false},
         ccp(1, 0),
         ccp(0, -1)},
        {"skew x shears along x",
         kPlain,
         {ccp(0, 0), ccp(0, 0), CCSizeMake(0, 0), 1, 1, 0, 45, false},
         ccp(0, 10),
         ccp(10, 10)},
        {"rotated parent",
         {ccp(100, 0), ccp(0, 0), CCSizeMake(0, 0), 1, 1, 90, 0, false},
         {ccp(10, 0), ccp(0, 0), CCSizeMake(0, 0), 1, 1, 0, 0, false},
         ccp(0, 0),
         ccp(100, -10)},
        {"scaled and rotated parent with an anchored child",
         {ccp(100, 100), ccp(0.5f, 0.5f), CCSizeMake(10, 10), 2, 2, 90, 0, false},
         {ccp(5, 5), ccp(0.5f, 0.5f), CCSizeMake(2, 2), 1, 1, 0, 0, false},
         ccp(1, 1),
         ccp(100, 100)},
    };
    // In the last case, local (1, 1) is the child's anchor, and the child sits at the parent's
    // anchor (5, 5). That point maps to the parent's position, (100, 100), whatever the parent's
    // scale and rotation.
    for (const WorldPointCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        CCNode* parent = CCNode::create();
        CCNode* child = CCNode::create();
        c.parent.apply(parent);
        c.child.apply(child);
        parent->addChild(child);

        // Two routes to the world point are checked: the conversion call and the explicit world
        // transform. They must agree.
        expectPointNear(child->convertToWorldSpace(c.local), c.expected);
        expectPointNear(CCPointApplyAffineTransform(c.local, child->nodeToWorldTransform()), c.expected);
        // And back.
        expectPointNear(child->convertToNodeSpace(c.expected), c.local);
        // The AR variants measure from the anchor point.
        expectPointNear(child->convertToNodeSpaceAR(c.expected),
                        ccpSub(c.local, child->getAnchorPointInPoints()));
        // Going out again from the anchor-relative point must return the same world point, closing
        // the round trip.
        expectPointNear(child->convertToWorldSpaceAR(ccpSub(c.local, child->getAnchorPointInPoints())),
                        c.expected);
    }
}

// Each setter must invalidate the cached transform; a stale cache would show up as the previous
// expected point.
TEST_F(NodeTransformTest, TheCachedTransformFollowsEveryChange)
{
    CCNode* node = CCNode::create();
    node->setContentSize(CCSizeMake(10, 10));
    expectPointNear(node->convertToWorldSpace(ccp(1, 1)), ccp(1, 1));

    node->setPosition(ccp(5, 0));
    expectPointNear(node->convertToWorldSpace(ccp(1, 1)), ccp(6, 1));
    expectPointNear(CCPointApplyAffineTransform(ccp(6, 1), node->parentToNodeTransform()), ccp(1, 1));

    node->setAnchorPoint(ccp(1, 1));
    // With anchor (1, 1) and size 10, the anchor in points is (10, 10). The point goes (1, 1) -
    // (10, 10) + (5, 0) = (-4, -9).
    expectPointNear(node->convertToWorldSpace(ccp(1, 1)), ccp(-4, -9));
    expectPointNear(CCPointApplyAffineTransform(ccp(-4, -9), node->parentToNodeTransform()), ccp(1, 1));

    node->setContentSize(CCSizeMake(2, 2));
    // Changing the size moves the anchor in points to (2, 2), giving (1, 1) - (2, 2) + (5, 0) =
    // (4, -1).
    expectPointNear(node->convertToWorldSpace(ccp(1, 1)), ccp(4, -1));

    // An additional transform applies on top, also after later changes.
    node->setAdditionalTransform(CCAffineTransformMake(1, 0, 0, 1, 0, 100));
    // The additional transform shifts y by 100, so -1 becomes 99.
    expectPointNear(node->convertToWorldSpace(ccp(1, 1)), ccp(4, 99));
    node->setPosition(ccp(6, 0));
    // The additional transform must survive the rebuild that follows a later setter. The new
    // position moves x to 5 while y stays at 99.
    expectPointNear(node->convertToWorldSpace(ccp(1, 1)), ccp(5, 99));
}

TEST_F(NodeTransformTest, BoundingBoxesInTheParentAndInTheWorld)
{
    CCNode* parent = CCNode::create();
    parent->setPosition(ccp(100, 100));
    parent->setScale(2);
    parent->setRotation(90);
    CCNode* child = CCNode::create();
    child->setPosition(ccp(10, 0));
    child->setContentSize(CCSizeMake(20, 10));
    parent->addChild(child);

    // A CCNode's default anchor is zero and the child is not rotated. Its box in parent space is
    // therefore just its position and content size.
    CCRect inParent = child->boundingBox();
    EXPECT_FLOAT_EQ(inParent.origin.x, 10);
    EXPECT_FLOAT_EQ(inParent.origin.y, 0);
    EXPECT_FLOAT_EQ(inParent.size.width, 20);
    EXPECT_FLOAT_EQ(inParent.size.height, 10);

    // Scaled by 2 and turned a quarter clockwise: (x, y) -> (100 + 2y, 100 - 2x).
    CCRect inWorld = child->boundingBoxInWorld();
    // The corners (10, 0), (30, 0), (10, 10) and (30, 10) map to (100, 80), (100, 40), (120, 80)
    // and (120, 40). That gives origin (100, 40) and size 20 by 40.
    EXPECT_NEAR(inWorld.origin.x, 100, 1e-3);
    EXPECT_NEAR(inWorld.origin.y, 40, 1e-3);
    EXPECT_NEAR(inWorld.size.width, 20, 1e-3);
    EXPECT_NEAR(inWorld.size.height, 40, 1e-3);

    // At 45 degrees the box grows to hold the turned rectangle.
    parent->setScale(1);
    parent->setRotation(45);
    child->setPosition(ccp(0, 0));
    child->setContentSize(CCSizeMake(10, 10));
    inWorld = child->boundingBoxInWorld();
    float diagonal = 10 * sqrtf(2.0f);
    EXPECT_NEAR(inWorld.size.width, diagonal, 1e-3);
    EXPECT_NEAR(inWorld.size.height, diagonal, 1e-3);
    EXPECT_NEAR(inWorld.origin.x, 100, 1e-3);
    // Turned 45 degrees clockwise, the corners become (100, 100), (107.07, 92.93), (107.07,
    // 107.07) and (114.14, 100). So x spans 100 to 100 + d and y spans 100 - d/2 to 100 + d/2,
    // where d is about 14.14.
    EXPECT_NEAR(inWorld.origin.y, 100 - diagonal / 2, 1e-3);
}

// Records the model-view matrix it is drawn with.
class MatrixProbe : public CCNode
{
public:
    // A copy of the model-view matrix taken at draw time, together with the stack depth at that
    // moment.
    kmMat4 drawnWith;
    unsigned int depth = 0;
    virtual void draw(NodeVisitor*)
    {
        kmGLGetMatrix(KM_GL_MODELVIEW, &drawnWith);
        depth = kmGLGetStackDepth(KM_GL_MODELVIEW);
    }
};

TEST_F(NodeTransformTest, VisitDrawsEachNodeWithItsWorldTransformAndVertexZ)
{
    // Starting from identity makes the drawn matrix equal to the child's world transform alone.
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    unsigned int depthBefore = kmGLGetStackDepth(KM_GL_MODELVIEW);

    CCNode* parent = CCNode::create();
    parent->setPosition(ccp(30, 40));
    parent->setRotation(30);
    parent->setScale(1.5f);
    // MatrixProbe has no create, so it is constructed with new and handed to the autorelease pool,
    // which the fixture drains.
    MatrixProbe* child = new MatrixProbe();
    child->autorelease();
    child->setPosition(ccp(7, -3));
    child->setSkewY(10);
    child->setVertexZ(2.5f);
    child->setContentSize(CCSizeMake(4, 6));
    child->setAnchorPoint(ccp(0.25f, 0.5f));
    parent->addChild(child);

    parent->visit();

    CCAffineTransform world = child->nodeToWorldTransform();
    // kmMat4 is stored column-major. The 2D affine parts sit at indices 0, 1, 4 and 5, the
    // translation at 12 and 13, and the vertex Z appears as the z translation at 14.
    const float* m = child->drawnWith.mat;
    EXPECT_NEAR(m[0], world.a, 1e-4);
    EXPECT_NEAR(m[1], world.b, 1e-4);
    EXPECT_NEAR(m[4], world.c, 1e-4);
    EXPECT_NEAR(m[5], world.d, 1e-4);
    EXPECT_NEAR(m[12], world.tx, 1e-3);
    EXPECT_NEAR(m[13], world.ty, 1e-3);
    EXPECT_NEAR(m[14], 2.5f, 1e-5);
    // One matrix pushed per level while drawing, all popped afterwards.
    EXPECT_EQ(child->depth, depthBefore + 2);
    EXPECT_EQ(kmGLGetStackDepth(KM_GL_MODELVIEW), depthBefore);

    // transformAncestors gives the parent's part alone.
    kmGLPushMatrix();
    // Applies only the parent's transform onto the current matrix. The surrounding push and pop
    // keep the stack depth as it was.
    child->transformAncestors();
    kmMat4 ancestors;
    kmGLGetMatrix(KM_GL_MODELVIEW, &ancestors);
    kmGLPopMatrix();
    // The parent has no parent of its own, so its node-to-parent transform is also its world
    // transform.
    CCAffineTransform p = parent->nodeToParentTransform();
    EXPECT_NEAR(ancestors.mat[0], p.a, 1e-4);
    EXPECT_NEAR(ancestors.mat[12], p.tx, 1e-3);
    EXPECT_NEAR(ancestors.mat[13], p.ty, 1e-3);
}

TEST_F(NodeTransformTest, ADefaultCameraChangesNothing)
{
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();

    MatrixProbe* node = new MatrixProbe();
    node->autorelease();
    node->setPosition(ccp(10, 20));
    node->setContentSize(CCSizeMake(8, 8));
    node->setAnchorPoint(ccp(0.5f, 0.5f));

    node->visit();
    // The first visit's matrix is taken before the camera is asked for. The second visit must
    // reproduce it.
    kmMat4 without = node->drawnWith;
    ASSERT_NE(node->getCamera(), (CCCamera*)NULL);
    node->visit();
    for (int i = 0; i < 16; i++)
    {
        // The index is streamed into the failure message so that a mismatch names the matrix
        // entry.
        EXPECT_NEAR(node->drawnWith.mat[i], without.mat[i], 1e-4) << i;
    }
}

} // namespace
