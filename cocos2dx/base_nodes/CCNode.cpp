/*
 * Scene-graph node. It holds position, rotation, scale, skew and anchor, and builds from them a
 * cached affine transform that is rebuilt only while flagged dirty and chained up through the
 * parents for world conversions. Children live in a retained array that is sorted lazily by
 * z-order, then by order of arrival. visit draws the negative-z children, then the node, then the
 * rest; touches walk the same list from the top down before reaching the node's own handler.
 * Enter, exit and cleanup events travel down the tree over retained copies of the child lists.
 * Actions and selectors go to the director's action manager and scheduler, paused while the node
 * is not running. CCNodeRGBA adds real and displayed colour and opacity, multiplied down to
 * children while cascading is on.
 */
#include "CCNode.h"
#include "CCDirector.h"
#include "CCScheduler.h"
#include "actions/CCAction.h"
#include "actions/CCActionManager.h"
#include "cocoa/CCString.h"
#include "effects/CCGrid.h"
#include "kazmath/GL/matrix.h"
#include "misc_nodes/CCCamera.h"
#include "shaders/CCGLProgram.h"
#include "shaders/ccGLStateCache.h"
#include "support/CCPointExtension.h"
#include "support/TransformUtils.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchDispatcher.h"
#include "touch_dispatcher/CCTouchHandler.h"
#include <algorithm>
#include <deque>
#include <vector>

#if CC_NODE_RENDER_SUBPIXEL
#define RENDER_IN_SUBPIXEL
#else
// Without subpixel rendering, the anchor translations around the camera are rounded up to whole
// units: 10.2 becomes 11 and -10.2 becomes -10. With subpixel rendering the macro is empty and the
// parentheses only group the value.
#define RENDER_IN_SUBPIXEL(__ARGS__) (ceil(__ARGS__))
#endif

NS_CC_BEGIN

// Order of arrival given to the next child added or reordered anywhere.
static unsigned int s_globalOrderOfArrival = 1;

// How many children have left a parent so far. A touch walking the tree copies child lists without
// retaining the children: as long as this count has not moved, no child anywhere can have been freed.
static unsigned int s_uChildDetachCount = 0;

// Children whose removal is running its handlers (innermost last). Removing one of them again from
// inside those handlers would run them again, without end; the removal under way completes it.
static std::vector<CCNode*> s_detachingChildren;

namespace
{
// Calls f on each child, in order, over a retained copy of the child list: a handler run by f may
// add or remove children (even the one it runs on) without the walk reading freed memory. A child
// that an earlier call took away from this parent is passed over.
template <typename F> void forEachChildSafely(CCNode* parent, CCArray* children, F f)
{
    if (!children || children->data->num == 0)
    {
        return;
    }
    // The copy is taken before any handler runs, so children added during the walk are not visited
    // by it.
    std::vector<CCNode*> copy(children->data->num);
    for (unsigned int i = 0; i < children->data->num; i++)
    {
        copy[i] = static_cast<CCNode*>(children->data->arr[i]);
        // Each child is held so that one dropped by a handler mid-walk can still be read; the
        // release loop at the end may be what frees it.
        copy[i]->retain();
    }
    for (CCNode* child : copy)
    {
        if (child->getParent() == parent)
        {
            f(child);
        }
    }
    for (CCNode* child : copy)
    {
        child->release();
    }
}
} // namespace

CCNode::CCNode(void)
    : m_fRotationX(0.0f), m_fRotationY(0.0f), m_fScaleX(1.0f), m_fScaleY(1.0f), m_fVertexZ(0.0f),
      m_obPosition(CCPointZero), m_fSkewX(0.0f), m_fSkewY(0.0f), m_obAnchorPointInPoints(CCPointZero),
      m_obAnchorPoint(CCPointZero), m_obContentSize(CCSizeZero),
      m_sAdditionalTransform(CCAffineTransformMakeIdentity()), m_sTransform(CCAffineTransformMakeIdentity()),
      m_sInverse(CCAffineTransformMakeIdentity()), m_pCamera(NULL), m_pGrid(NULL), m_nZOrder(0),
      m_pChildren(NULL), m_pParent(NULL), m_nTag(kCCNodeTagInvalid), m_pUserData(NULL), m_pUserObject(NULL),
      m_pShaderProgram(NULL), m_eGLServerState(ccGLServerState(0)), m_uOrderOfArrival(0), m_bRunning(false),
      m_bTransformDirty(true), m_bInverseDirty(true), m_bAdditionalTransformDirty(false), m_bVisible(true),
      m_bIgnoreAnchorPointForPosition(false), m_bReorderChildDirty(false), m_nScriptHandler(0),
      m_nUpdateScriptHandler(0), m_pNodeTouchHandler(NULL), m_bNodeIsTouchDelegate(false)
{
    // The node holds its own references to the director's action manager and scheduler; they are
    // released in the destructor or swapped by setActionManager and setScheduler.
    CCDirector* director = CCDirector::sharedDirector();
    m_pActionManager = director->getActionManager();
    CC_SAFE_RETAIN(m_pActionManager);
    m_pScheduler = director->getScheduler();
    CC_SAFE_RETAIN(m_pScheduler);

    // Fixed for the node's life: a node made before the script engine was installed never talks
    // to it.
    CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    m_eScriptType = pEngine != NULL ? kScriptTypeLua : kScriptTypeNone;
}

CCNode::~CCNode(void)
{
    unregisterScriptHandler();
    // unregisterScriptHandler covers only the node-event handler, so the update handler is removed
    // from the engine here.
    if (m_nUpdateScriptHandler)
    {
        CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine();
        if (pEngine)
        {
            pEngine->removeScriptHandler(m_nUpdateScriptHandler);
        }
        m_nUpdateScriptHandler = 0;
    }

    CC_SAFE_RELEASE(m_pActionManager);
    CC_SAFE_RELEASE(m_pScheduler);
    CC_SAFE_RELEASE(m_pCamera);
    CC_SAFE_RELEASE(m_pGrid);
    CC_SAFE_RELEASE(m_pShaderProgram);
    CC_SAFE_RELEASE(m_pUserObject);
    CC_SAFE_RELEASE(m_pNodeTouchHandler);

    if (m_pChildren)
    {
        // Children that outlive their parent must not point back at it.
        for (unsigned int i = 0; i < m_pChildren->data->num; i++)
        {
            static_cast<CCNode*>(m_pChildren->data->arr[i])->m_pParent = NULL;
        }
    }
    CC_SAFE_RELEASE(m_pChildren);
}

bool CCNode::init()
{
    return true;
}

CCNode* CCNode::create(void)
{
    CCNode* pRet = new CCNode();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->init())
    {
        return pRet;
    }
    return NULL;
}

const char* CCNode::description(void)
{
    // The string is autoreleased, so the returned pointer is valid only until the pool is next
    // drained.
    return CCString::createWithFormat("<CCNode | Tag = %d>", m_nTag)->getCString();
}

// -- Properties ------------------------------------------------------------------------------

float CCNode::getSkewX()
{
    return m_fSkewX;
}

void CCNode::setSkewX(float newSkewX)
{
    m_fSkewX = newSkewX;
    markTransformDirty();
}

float CCNode::getSkewY()
{
    return m_fSkewY;
}

void CCNode::setSkewY(float newSkewY)
{
    m_fSkewY = newSkewY;
    markTransformDirty();
}

int CCNode::getZOrder()
{
    return m_nZOrder;
}

void CCNode::_setZOrder(int z)
{
    m_nZOrder = z;
}

void CCNode::setZOrder(int z)
{
    // The value is stored first; the parent then gives the child a new order of arrival and marks
    // its list for sorting. Without a parent only the value changes.
    _setZOrder(z);
    if (m_pParent)
    {
        m_pParent->reorderChild(this, z);
    }
}

float CCNode::getVertexZ()
{
    return m_fVertexZ;
}

void CCNode::setVertexZ(float var)
{
    m_fVertexZ = var;
}

float CCNode::getRotation()
{
    CCAssert(m_fRotationX == m_fRotationY,
             "CCNode#rotation. RotationX != RotationY. Don't know which one to return");
    return m_fRotationX;
}

void CCNode::setRotation(float newRotation)
{
    m_fRotationX = m_fRotationY = newRotation;
    markTransformDirty();
}

float CCNode::getRotationX()
{
    return m_fRotationX;
}

void CCNode::setRotationX(float fRotationX)
{
    m_fRotationX = fRotationX;
    markTransformDirty();
}

float CCNode::getRotationY()
{
    return m_fRotationY;
}

void CCNode::setRotationY(float fRotationY)
{
    m_fRotationY = fRotationY;
    markTransformDirty();
}

float CCNode::getScale(void)
{
    CCAssert(m_fScaleX == m_fScaleY, "CCNode#scale. ScaleX != ScaleY. Don't know which one to return");
    return m_fScaleX;
}

void CCNode::setScale(float scale)
{
    m_fScaleX = m_fScaleY = scale;
    markTransformDirty();
}

float CCNode::getScaleX()
{
    return m_fScaleX;
}

void CCNode::setScaleX(float newScaleX)
{
    m_fScaleX = newScaleX;
    markTransformDirty();
}

float CCNode::getScaleY()
{
    return m_fScaleY;
}

void CCNode::setScaleY(float newScaleY)
{
    m_fScaleY = newScaleY;
    markTransformDirty();
}

const CCPoint& CCNode::getPosition()
{
    return m_obPosition;
}

void CCNode::setPosition(const CCPoint& newPosition)
{
    m_obPosition = newPosition;
    markTransformDirty();
}

void CCNode::getPosition(float* x, float* y)
{
    *x = m_obPosition.x;
    *y = m_obPosition.y;
}

void CCNode::setPosition(float x, float y)
{
    setPosition(ccp(x, y));
}

float CCNode::getPositionX(void)
{
    return m_obPosition.x;
}

float CCNode::getPositionY(void)
{
    return m_obPosition.y;
}

void CCNode::setPositionX(float x)
{
    setPosition(ccp(x, m_obPosition.y));
}

void CCNode::setPositionY(float y)
{
    setPosition(ccp(m_obPosition.x, y));
}

CCArray* CCNode::getChildren()
{
    return m_pChildren;
}

unsigned int CCNode::getChildrenCount(void) const
{
    return m_pChildren ? m_pChildren->count() : 0;
}

CCCamera* CCNode::getCamera()
{
    if (!m_pCamera)
    {
        // The camera is made on first request and owned by the node, which releases it in its
        // destructor. transform applies it only once it exists.
        m_pCamera = new CCCamera();
    }
    return m_pCamera;
}

CCGridBase* CCNode::getGrid()
{
    return m_pGrid;
}

void CCNode::setGrid(CCGridBase* pGrid)
{
    // Retained before the old grid is released, so setting the grid already held does not free it.
    CC_SAFE_RETAIN(pGrid);
    CC_SAFE_RELEASE(m_pGrid);
    m_pGrid = pGrid;
}

bool CCNode::isVisible()
{
    return m_bVisible;
}

void CCNode::setVisible(bool var)
{
    // A hidden node and all its children are skipped by visit and by touch dispatch.
    m_bVisible = var;
}

const CCPoint& CCNode::getAnchorPointInPoints()
{
    return m_obAnchorPointInPoints;
}

const CCPoint& CCNode::getAnchorPoint()
{
    return m_obAnchorPoint;
}

void CCNode::setAnchorPoint(const CCPoint& point)
{
    // An unchanged anchor leaves everything as it is, including the cached transform.
    if (!point.equals(m_obAnchorPoint))
    {
        m_obAnchorPoint = point;
        // Example: content size 100 x 40 with anchor (0.5, 0.5) gives (50, 20) in points.
        // setContentSize recomputes it the same way, so the two values always agree.
        m_obAnchorPointInPoints =
            ccp(m_obContentSize.width * m_obAnchorPoint.x, m_obContentSize.height * m_obAnchorPoint.y);
        markTransformDirty();
    }
}

const CCSize& CCNode::getContentSize() const
{
    return m_obContentSize;
}

void CCNode::setContentSize(const CCSize& size)
{
    if (!size.equals(m_obContentSize))
    {
        m_obContentSize = size;
        m_obAnchorPointInPoints =
            ccp(m_obContentSize.width * m_obAnchorPoint.x, m_obContentSize.height * m_obAnchorPoint.y);
        markTransformDirty();
    }
}

bool CCNode::isRunning()
{
    return m_bRunning;
}

CCNode* CCNode::getParent()
{
    return m_pParent;
}

void CCNode::setParent(CCNode* var)
{
    m_pParent = var;
}

bool CCNode::isIgnoreAnchorPointForPosition()
{
    return m_bIgnoreAnchorPointForPosition;
}

void CCNode::ignoreAnchorPointForPosition(bool newValue)
{
    if (newValue != m_bIgnoreAnchorPointForPosition)
    {
        m_bIgnoreAnchorPointForPosition = newValue;
        markTransformDirty();
    }
}

int CCNode::getTag() const
{
    return m_nTag;
}

void CCNode::setTag(int var)
{
    m_nTag = var;
}

void* CCNode::getUserData()
{
    return m_pUserData;
}

void CCNode::setUserData(void* var)
{
    m_pUserData = var;
}

unsigned int CCNode::getOrderOfArrival()
{
    return m_uOrderOfArrival;
}

void CCNode::setOrderOfArrival(unsigned int uOrderOfArrival)
{
    m_uOrderOfArrival = uOrderOfArrival;
}

CCGLProgram* CCNode::getShaderProgram()
{
    return m_pShaderProgram;
}

CCObject* CCNode::getUserObject()
{
    return m_pUserObject;
}

ccGLServerState CCNode::getGLServerState()
{
    return m_eGLServerState;
}

void CCNode::setGLServerState(ccGLServerState glServerState)
{
    m_eGLServerState = glServerState;
}

void CCNode::setUserObject(CCObject* pUserObject)
{
    CC_SAFE_RETAIN(pUserObject);
    CC_SAFE_RELEASE(m_pUserObject);
    m_pUserObject = pUserObject;
}

void CCNode::setShaderProgram(CCGLProgram* pShaderProgram)
{
    CC_SAFE_RETAIN(pShaderProgram);
    CC_SAFE_RELEASE(m_pShaderProgram);
    m_pShaderProgram = pShaderProgram;
}

CCRect CCNode::boundingBox()
{
    CCRect rect = CCRectMake(0, 0, m_obContentSize.width, m_obContentSize.height);
    // The content rectangle is mapped into the parent's space; under rotation the result encloses
    // the turned corners.
    return CCRectApplyAffineTransform(rect, nodeToParentTransform());
}

CCRect CCNode::boundingBoxInWorld()
{
    CCRect rect = CCRectMake(0, 0, m_obContentSize.width, m_obContentSize.height);
    // The same rectangle goes through the whole chain of parents, via nodeToWorldTransform.
    return CCRectApplyAffineTransform(rect, nodeToWorldTransform());
}

// -- Children --------------------------------------------------------------------------------

void CCNode::childrenAlloc(void)
{
    // The array is retained here and released in the destructor; removing every child keeps it.
    m_pChildren = CCArray::createWithCapacity(4);
    m_pChildren->retain();
}

CCNode* CCNode::getChildByTag(int aTag)
{
    CCAssert(aTag != kCCNodeTagInvalid, "Invalid tag");

    if (m_pChildren)
    {
        // Returns the first match in the list's current order; later children with the same tag
        // are never reached.
        for (unsigned int i = 0; i < m_pChildren->data->num; i++)
        {
            CCNode* pNode = static_cast<CCNode*>(m_pChildren->data->arr[i]);
            if (pNode->m_nTag == aTag)
            {
                return pNode;
            }
        }
    }
    return NULL;
}

void CCNode::addChild(CCNode* child, int zOrder, int tag)
{
    CCAssert(child != NULL, "Argument must be non-nil");
    CCAssert(child == NULL || child->m_pParent == NULL, "child already added. It can't be added again");
    // A second parent would leave the child in two child lists with one parent pointer.
    if (child == NULL || child->m_pParent != NULL || child == this)
    {
        return;
    }
    // A node's own ancestor under it would make a cycle that every visit follows for ever.
    for (CCNode* ancestor = m_pParent; ancestor; ancestor = ancestor->m_pParent)
    {
        if (ancestor == child)
        {
            CCAssert(false, "a node's ancestor can't be added as its child");
            return;
        }
    }

    // The child list exists only from the first child on.
    if (!m_pChildren)
    {
        childrenAlloc();
    }

    // The child is appended at the end and the list marked for sorting; its z-order is set here.
    insertChild(child, zOrder);

    // The tag passed in replaces any tag the child had.
    child->m_nTag = tag;
    child->setParent(this);
    // Children with equal z draw in this order, so a child added later draws above one added
    // earlier.
    child->setOrderOfArrival(s_globalOrderOfArrival++);

    if (m_bRunning)
    {
        // A running parent enters the child at once, with both enter events.
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

void CCNode::addChild(CCNode* child, int zOrder)
{
    CCAssert(child != NULL, "Argument must be non-nil");
    if (child)
    {
        // The child keeps its own tag.
        addChild(child, zOrder, child->m_nTag);
    }
}

void CCNode::addChild(CCNode* child)
{
    CCAssert(child != NULL, "Argument must be non-nil");
    if (child)
    {
        // The child keeps its own z-order and tag.
        addChild(child, child->m_nZOrder, child->m_nTag);
    }
}

void CCNode::removeFromParent()
{
    removeFromParentAndCleanup(true);
}

void CCNode::removeFromParentAndCleanup(bool cleanup)
{
    if (m_pParent != NULL)
    {
        m_pParent->removeChild(this, cleanup);
    }
}

void CCNode::removeChild(CCNode* child)
{
    removeChild(child, true);
}

void CCNode::removeChild(CCNode* child, bool cleanup)
{
    // Without a child list there is nothing to remove, and a null child is ignored.
    if (m_pChildren == NULL || child == NULL)
    {
        return;
    }

    // A node that is not this node's child is left alone.
    if (child->m_pParent == this && m_pChildren->containsObject(child))
    {
        detachChild(child, cleanup);
    }
}

void CCNode::removeChildByTag(int tag)
{
    removeChildByTag(tag, true);
}

void CCNode::removeChildByTag(int tag, bool cleanup)
{
    CCAssert(tag != kCCNodeTagInvalid, "Invalid tag");

    // Only the first child with that tag is removed.
    CCNode* child = getChildByTag(tag);
    if (child == NULL)
    {
        CCLOG("cocos2d: removeChildByTag(tag = %d): child not found!", tag);
    }
    else
    {
        removeChild(child, cleanup);
    }
}

void CCNode::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void CCNode::removeAllChildrenWithCleanup(bool cleanup)
{
    // Each child is taken out as soon as its own events have run, so handlers see the others
    // still in place and may remove them, or add new children, safely.
    forEachChildSafely(this, m_pChildren, [this, cleanup](CCNode* child) { detachChild(child, cleanup); });
}

void CCNode::detachChild(CCNode* child, bool doCleanup)
{
    // If a removal of this child is already running its handlers, this nested call does nothing
    // and leaves that removal to finish.
    if (std::find(s_detachingChildren.begin(), s_detachingChildren.end(), child) != s_detachingChildren.end())
    {
        return;
    }

    // The child's handlers may drop the last other reference to it.
    child->retain();
    s_detachingChildren.push_back(child);

    // Exit events run only while the parent is running; a stopped tree just loses the child.
    if (m_bRunning)
    {
        child->onExitTransitionDidStart();
        child->onExit();
    }

    if (doCleanup)
    {
        // Cleanup stops the actions and scheduled selectors of the child and of all its
        // descendants.
        child->cleanup();
    }

    // A handler may already have taken the child away (and even given it to another parent).
    if (child->m_pParent == this)
    {
        child->setParent(NULL);
        // Touch walks compare this count to learn whether their copied child pointers may be
        // stale.
        ++s_uChildDetachCount;
        m_pChildren->removeObject(child);
    }

    s_detachingChildren.pop_back();
    // This may free the child if the list held its last other reference.
    child->release();
}

void CCNode::insertChild(CCNode* child, int z)
{
    m_bReorderChildDirty = true;
    ccArrayAppendObjectWithResize(m_pChildren->data, child);
    child->_setZOrder(z);
}

void CCNode::reorderChild(CCNode* child, int zOrder)
{
    CCAssert(child != NULL, "Child must be non-nil");
    if (child == NULL)
    {
        return;
    }
    // The child keeps its place in the array until the next sortAllChildren, in visit or a touch
    // walk, moves it. Its new order of arrival puts it last among children of equal z.
    m_bReorderChildDirty = true;
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    child->_setZOrder(zOrder);
}

void CCNode::sortAllChildren()
{
    if (!m_bReorderChildDirty)
    {
        return;
    }

    // Insertion sort: stable, and children are nearly sorted between frames.
    int length = (int)m_pChildren->data->num;
    CCNode** x = reinterpret_cast<CCNode**>(m_pChildren->data->arr);
    for (int i = 1; i < length; i++)
    {
        CCNode* tempItem = x[i];
        int j = i - 1;
        // Example: (z 0, arrival 1), (z -1, arrival 2), (z 0, arrival 3) come out as (-1, 2), (0,
        // 1), (0, 3).
        while (j >= 0 && (tempItem->m_nZOrder < x[j]->m_nZOrder ||
                          (tempItem->m_nZOrder == x[j]->m_nZOrder &&
                           tempItem->m_uOrderOfArrival < x[j]->m_uOrderOfArrival)))
        {
            x[j + 1] = x[j];
            j = j - 1;
        }
        x[j + 1] = tempItem;
    }

    // Each child sorts its own children when it is visited.
    m_bReorderChildDirty = false;
}

// -- Drawing ---------------------------------------------------------------------------------

void CCNode::draw(NodeVisitor* visitor)
{
    CC_UNUSED_PARAM(visitor);
}

namespace
{
// Depth of nested visits. When the outermost one returns, the sprite quads collected during it
// are drawn: code outside the node tree may then use GL directly and find everything drawn.
unsigned int s_uVisitDepth = 0;

struct VisitDepthGuard
{
    VisitDepthGuard() { ++s_uVisitDepth; }
    ~VisitDepthGuard()
    {
        if (--s_uVisitDepth == 0)
        {
            ccGLFlushPendingDraws();
        }
    }
};
} // namespace

void CCNode::visit(NodeVisitor* visitor)
{
    // Asked before anything else: a declined node is not transformed, drawn or changed at all.
    if (visitor && !visitor->visit(this))
    {
        return;
    }

    if (!m_bVisible)
    {
        return;
    }

    // The guard is made after the early returns, so declined and hidden nodes never count as a
    // visit. Its destructor runs after kmGLPopMatrix.
    VisitDepthGuard depthGuard;
    // Every push is matched by the pop at the end; the early returns above come before it.
    kmGLPushMatrix();

    // An active grid takes what the node and its children draw and draws it through its vertices;
    // held for the visit, as a child's action may replace it meanwhile.
    CCGridBase* grid = (m_pGrid && m_pGrid->isActive()) ? m_pGrid : NULL;
    if (grid)
    {
        grid->retain();
        // beforeDraw comes before this node's transform, and afterDraw comes after every child has
        // drawn.
        grid->beforeDraw();
    }

    // Multiplies the current matrix by the node-to-parent transform (and the camera, if any), so
    // children draw in this node's space.
    transform();

    if (m_pChildren && m_pChildren->data->num > 0)
    {
        // Sorting happens only for nodes that have children, and only when their list was marked
        // dirty.
        sortAllChildren();

        // Read through the array each step: a child's visit may change the list.
        ccArray* arrayData = m_pChildren->data;
        unsigned int i = 0;

        for (; i < arrayData->num; i++)
        {
            CCNode* pNode = static_cast<CCNode*>(arrayData->arr[i]);
            // Children are sorted by z, so the first child with a non-negative z ends the group
            // drawn behind the node.
            if (pNode->m_nZOrder < 0)
            {
                pNode->visit(visitor);
            }
            else
            {
                break;
            }
        }

        // Children with z below 0 appear under the node and the rest over it.
        draw(visitor);

        for (; i < arrayData->num; i++)
        {
            static_cast<CCNode*>(arrayData->arr[i])->visit(visitor);
        }
    }
    else
    {
        draw(visitor);
    }

    // Nodes that stay put keep their place among equals without growing arrival numbers.
    m_uOrderOfArrival = 0;

    if (grid)
    {
        grid->afterDraw(this);
        // The grid is released only after afterDraw, so a grid replaced during the visit still
        // finishes its pass.
        grid->release();
    }

    kmGLPopMatrix();
}

// -- Touches down the tree -------------------------------------------------------------------

namespace
{
// Child lists copied for the walk, one buffer per depth of the walk, kept between touches: a touch
// visits thousands of nodes and must not allocate at each of them. A deque, so that growing it for
// a deeper walk leaves the buffers of the outer levels where they are. Main thread only.
std::deque<std::vector<CCNode*>> s_touchChildBuffers;
size_t s_touchChildDepth = 0;

// Takes the next buffer for the length of one children walk.
class TouchChildBuffer
{
public:
    TouchChildBuffer()
    {
        // A new buffer is added only when a walk goes deeper than any before it; later walks reuse
        // the same vectors and their capacity.
        if (s_touchChildDepth == s_touchChildBuffers.size())
        {
            s_touchChildBuffers.emplace_back();
        }
        m_pNodes = &s_touchChildBuffers[s_touchChildDepth++];
    }
    ~TouchChildBuffer()
    {
        // clear keeps the capacity for the next touch at this depth.
        m_pNodes->clear();
        --s_touchChildDepth;
    }
    std::vector<CCNode*>& nodes() { return *m_pNodes; }

private:
    std::vector<CCNode*>* m_pNodes;
};
} // namespace

bool CCNode::dispatchTouch(NodeVisitor* visitor, CCTouch* pTouch, CCEvent* pEvent, int phase,
                           CCTouchDelegate* pExcluded)
{
    // A hidden node and everything below it get no touch. Unlike visit, visibility is checked here
    // before the visitor is asked.
    if (!m_bVisible)
    {
        return false;
    }
    if (visitor && !visitor->visit(this))
    {
        return false;
    }

    CCTargetedTouchHandler* pHeld = m_pNodeTouchHandler;
    // A leaf without a handler runs nothing that could free it: nothing to hold.
    if (pHeld == NULL && (m_pChildren == NULL || m_pChildren->data->num == 0))
    {
        return false;
    }

    // Handlers run below may remove this node from the tree and drop its last reference, and the
    // node's delegate may unregister its handler. Both stay alive until the dispatch is over; a
    // handler whose delegate is this node already keeps the node alive.
    bool bHoldNode = pHeld == NULL || !m_bNodeIsTouchDelegate;
    if (pHeld)
    {
        pHeld->retain();
    }
    if (bHoldNode)
    {
        retain();
    }

    bool bChildrenFirst = true;
    if (pHeld)
    {
        // The delegate decides for each touch: false skips the children and goes straight to this
        // node's handler. Without a handler, children always come first.
        bChildrenFirst = pHeld->getDelegate()->ccTouchPreDispatch(pTouch, pEvent, phase);
    }

    bool bRet = false;
    // The first child to consume the touch ends the dispatch, and this node's handler is not
    // asked.
    if (bChildrenFirst && dispatchTouchToChildren(visitor, pTouch, pEvent, phase, pExcluded))
    {
        bRet = true;
    }
    else if (CCTargetedTouchHandler* pHandler = m_pNodeTouchHandler)
    {
        // Read again: what ran above may have replaced or dropped the handler.
        if (pHandler->getDelegate() != pExcluded)
        {
            // A handler put in place during the dispatch is held for its own call, because pHeld
            // covers only the first one.
            bool bOther = pHandler != pHeld;
            if (bOther)
            {
                pHandler->retain();
            }
            // The touch stops here only when the handler took it and swallows touches. Otherwise
            // the parent's walk goes on to the siblings below this node.
            bRet =
                handleTouchWithNodeHandler(pHandler, pTouch, pEvent, phase) && pHandler->isSwallowsTouches();
            if (bOther)
            {
                pHandler->release();
            }
        }
    }

    // Nothing of this node is used after these: they may free it.
    if (bHoldNode)
    {
        release();
    }
    if (pHeld)
    {
        pHeld->release();
    }
    return bRet;
}

bool CCNode::dispatchTouchToChildren(NodeVisitor* visitor, CCTouch* pTouch, CCEvent* pEvent, int phase,
                                     CCTouchDelegate* pExcluded)
{
    if (m_pChildren == NULL || m_pChildren->data->num == 0)
    {
        return false;
    }

    // Sorted first, so the copy is in drawing order.
    sortAllChildren();

    // Walk a copy: handlers may add or remove children (their own node among them) meanwhile.
    TouchChildBuffer buffer;
    std::vector<CCNode*>& children = buffer.nodes();
    ccArray* arrayData = m_pChildren->data;
    children.assign(reinterpret_cast<CCNode**>(arrayData->arr),
                    reinterpret_cast<CCNode**>(arrayData->arr) + arrayData->num);

    // A snapshot of the global count: while it has not changed, the linear containsObject search
    // below is skipped.
    unsigned int uDetachCount = s_uChildDetachCount;
    // The walk runs from the end, so the child drawn last, on top, is offered the touch first.
    for (size_t i = children.size(); i-- > 0;)
    {
        CCNode* child = children[i];
        // Once some child somewhere has left its parent, a copied child may be gone (even freed):
        // only a child still in the live list is touched.
        if (uDetachCount != s_uChildDetachCount && !m_pChildren->containsObject(child))
        {
            continue;
        }
        if (child && child->dispatchTouch(visitor, pTouch, pEvent, phase, pExcluded))
        {
            return true;
        }
    }
    return false;
}

void CCNode::registerNodeTouchHandler(CCTouchDelegate* pDelegate, int nPriority, bool bSwallowsTouches)
{
    // The new handler takes its reference to the delegate before the old one lets go of its own.
    CCTargetedTouchHandler* pHandler = new CCTargetedTouchHandler();
    pHandler->initWithDelegate(pDelegate, nPriority, bSwallowsTouches);
    CCTargetedTouchHandler* pOld = m_pNodeTouchHandler;
    m_pNodeTouchHandler = pHandler;
    // Tells dispatchTouch whether the handler's hold on its delegate already keeps this node
    // alive.
    m_bNodeIsTouchDelegate = dynamic_cast<CCNode*>(pDelegate) == this;
    CC_SAFE_RELEASE(pOld);
}

void CCNode::unregisterNodeTouchHandler()
{
    CCTargetedTouchHandler* pOld = m_pNodeTouchHandler;
    m_pNodeTouchHandler = NULL;
    CC_SAFE_RELEASE(pOld);
}

bool CCNode::handleTouchWithNodeHandler(CCTargetedTouchHandler* pHandler, CCTouch* pTouch, CCEvent* pEvent,
                                        int phase)
{
    CCTouchDelegate* pDelegate = pHandler->getDelegate();
    CCSet* pClaimed = pHandler->getClaimedTouches();
    if (phase == CCTOUCHBEGAN)
    {
        // A touch is claimed only when began returns true; later phases reach the delegate only
        // for claimed touches.
        if (pDelegate->ccTouchBegan(pTouch, pEvent))
        {
            pClaimed->addObject(pTouch);
            return true;
        }
        return false;
    }

    if (!pClaimed->containsObject(pTouch))
    {
        return false;
    }
    switch (phase)
    {
    case CCTOUCHMOVED:
        pDelegate->ccTouchMoved(pTouch, pEvent);
        break;
    case CCTOUCHENDED:
        pDelegate->ccTouchEnded(pTouch, pEvent);
        // Ended and cancelled both end the claim.
        pClaimed->removeObject(pTouch);
        break;
    case CCTOUCHCANCELLED:
        pDelegate->ccTouchCancelled(pTouch, pEvent);
        pClaimed->removeObject(pTouch);
        break;
    default:
        break;
    }
    // Any later phase of a claimed touch counts as handled, even a phase of no known kind.
    return true;
}

CCPoint CCNode::convertTouchToNodeSpace(CCTouch* touch)
{
    // The touch location is mapped through worldToNodeTransform; the AR form below also subtracts
    // the anchor in points.
    return convertToNodeSpace(touch->getLocation());
}

CCPoint CCNode::convertTouchToNodeSpaceAR(CCTouch* touch)
{
    return convertToNodeSpaceAR(touch->getLocation());
}

// -- Events ----------------------------------------------------------------------------------

void CCNode::raiseScriptEvent(int nAction)
{
    // Nodes made without a script engine, or with no handler registered, raise nothing.
    if (m_eScriptType == kScriptTypeNone || m_nScriptHandler == 0)
    {
        return;
    }
    CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    if (pEngine)
    {
        pEngine->executeNodeEvent(this, nAction);
    }
}

void CCNode::onEnter()
{
    // Children enter before the parent resumes and is marked running; onExit runs the other way
    // round, parent first.
    forEachChildSafely(this, m_pChildren, [](CCNode* child) { child->onEnter(); });

    // Resumes what runAction and the schedule calls queued in a paused state while the node was
    // not running.
    resumeSchedulerAndActions();

    m_bRunning = true;

    raiseScriptEvent(kCCNodeOnEnter);
}

void CCNode::onEnterTransitionDidFinish()
{
    forEachChildSafely(this, m_pChildren, [](CCNode* child) { child->onEnterTransitionDidFinish(); });

    raiseScriptEvent(kCCNodeOnEnterTransitionDidFinish);
}

void CCNode::onExitTransitionDidStart()
{
    forEachChildSafely(this, m_pChildren, [](CCNode* child) { child->onExitTransitionDidStart(); });

    raiseScriptEvent(kCCNodeOnExitTransitionDidStart);
}

void CCNode::onExit()
{
    pauseSchedulerAndActions();

    m_bRunning = false;

    raiseScriptEvent(kCCNodeOnExit);

    // Children exit after the parent has paused and raised its own event.
    forEachChildSafely(this, m_pChildren, [](CCNode* child) { child->onExit(); });
}

void CCNode::cleanup()
{
    // The node's own actions and selectors stop before its script hears of the cleanup and before
    // any child is cleaned up.
    stopAllActions();
    unscheduleAllSelectors();

    raiseScriptEvent(kCCNodeOnCleanup);

    forEachChildSafely(this, m_pChildren, [](CCNode* child) { child->cleanup(); });
}

void CCNode::registerScriptHandler(int nHandler)
{
    // The previous handler is removed from the engine before the new one is stored.
    unregisterScriptHandler();
    m_nScriptHandler = nHandler;
}

void CCNode::unregisterScriptHandler(void)
{
    if (m_nScriptHandler)
    {
        CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine();
        if (pEngine)
        {
            pEngine->removeScriptHandler(m_nScriptHandler);
        }
        m_nScriptHandler = 0;
    }
}

// -- Actions ---------------------------------------------------------------------------------

void CCNode::setActionManager(CCActionManager* actionManager)
{
    if (actionManager != m_pActionManager)
    {
        // Running actions stay with the old manager and are stopped there; they are not moved
        // across.
        stopAllActions();
        CC_SAFE_RETAIN(actionManager);
        CC_SAFE_RELEASE(m_pActionManager);
        m_pActionManager = actionManager;
    }
}

CCActionManager* CCNode::getActionManager()
{
    return m_pActionManager;
}

CCAction* CCNode::runAction(CCAction* action)
{
    CCAssert(action != NULL, "Argument must be non-nil");
    if (action && m_pActionManager)
    {
        // A node that is not running gets its action paused; onEnter resumes it.
        m_pActionManager->addAction(action, this, !m_bRunning);
    }
    return action;
}

void CCNode::stopAllActions()
{
    if (m_pActionManager)
    {
        m_pActionManager->removeAllActionsFromTarget(this);
    }
}

void CCNode::stopAction(CCAction* action)
{
    if (m_pActionManager)
    {
        m_pActionManager->removeAction(action);
    }
}

void CCNode::stopActionByTag(int tag)
{
    CCAssert(tag != kCCActionTagInvalid, "Invalid tag");
    if (m_pActionManager)
    {
        m_pActionManager->removeActionByTag(tag, this);
    }
}

CCAction* CCNode::getActionByTag(int tag)
{
    CCAssert(tag != kCCActionTagInvalid, "Invalid tag");
    return m_pActionManager ? m_pActionManager->getActionByTag(tag, this) : NULL;
}

unsigned int CCNode::numberOfRunningActions()
{
    return m_pActionManager ? m_pActionManager->numberOfRunningActionsInTarget(this) : 0;
}

// -- Scheduling ------------------------------------------------------------------------------

void CCNode::setScheduler(CCScheduler* scheduler)
{
    if (scheduler != m_pScheduler)
    {
        // Selectors on the old scheduler are unscheduled, not carried over.
        unscheduleAllSelectors();
        CC_SAFE_RETAIN(scheduler);
        CC_SAFE_RELEASE(m_pScheduler);
        m_pScheduler = scheduler;
    }
}

CCScheduler* CCNode::getScheduler()
{
    return m_pScheduler;
}

void CCNode::scheduleUpdate()
{
    scheduleUpdateWithPriority(0);
}

void CCNode::scheduleUpdateWithPriority(int priority)
{
    if (m_pScheduler)
    {
        // Paused while the node is not running, as runAction does.
        m_pScheduler->scheduleUpdateForTarget(this, priority, !m_bRunning);
    }
}

void CCNode::scheduleUpdateWithPriorityLua(int nHandler, int priority)
{
    // Drops both the scheduler entry and any earlier update script handler first.
    unscheduleUpdate();
    m_nUpdateScriptHandler = nHandler;
    if (m_pScheduler)
    {
        m_pScheduler->scheduleUpdateForTarget(this, priority, !m_bRunning);
    }
}

void CCNode::unscheduleUpdate()
{
    if (m_pScheduler)
    {
        m_pScheduler->unscheduleUpdateForTarget(this);
    }
    if (m_nUpdateScriptHandler)
    {
        CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine();
        if (pEngine)
        {
            pEngine->removeScriptHandler(m_nUpdateScriptHandler);
        }
        m_nUpdateScriptHandler = 0;
    }
}

void CCNode::schedule(SEL_SCHEDULE selector)
{
    // Interval 0: called every frame.
    schedule(selector, 0.0f, kCCRepeatForever, 0.0f);
}

void CCNode::schedule(SEL_SCHEDULE selector, float interval)
{
    schedule(selector, interval, kCCRepeatForever, 0.0f);
}

void CCNode::schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay)
{
    CCAssert(selector, "Argument must be non-nil");
    CCAssert(interval >= 0, "Argument must be positive");
    if (!selector || !m_pScheduler)
    {
        return;
    }
    m_pScheduler->scheduleSelector(selector, this, interval, repeat, delay, !m_bRunning);
}

void CCNode::scheduleOnce(SEL_SCHEDULE selector, float delay)
{
    // Interval 0 and repeat 0: the selector runs once after delay, with no repeats.
    schedule(selector, 0.0f, 0, delay);
}

void CCNode::unschedule(SEL_SCHEDULE selector)
{
    if (selector == 0 || !m_pScheduler)
    {
        return;
    }
    m_pScheduler->unscheduleSelector(selector, this);
}

void CCNode::unscheduleAllSelectors()
{
    if (m_pScheduler)
    {
        m_pScheduler->unscheduleAllForTarget(this);
    }
}

void CCNode::resumeSchedulerAndActions()
{
    if (m_pScheduler)
    {
        // Only this node is resumed; children resume in their own onEnter.
        m_pScheduler->resumeTarget(this);
    }
    if (m_pActionManager)
    {
        m_pActionManager->resumeTarget(this);
    }
}

void CCNode::pauseSchedulerAndActions()
{
    if (m_pScheduler)
    {
        m_pScheduler->pauseTarget(this);
    }
    if (m_pActionManager)
    {
        m_pActionManager->pauseTarget(this);
    }
}

void CCNode::update(float fDelta)
{
    if (m_nUpdateScriptHandler)
    {
        CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine();
        if (pEngine)
        {
            pEngine->executeSchedule(m_nUpdateScriptHandler, fDelta, this);
        }
    }
}

// -- Transformations -------------------------------------------------------------------------

void CCNode::transform()
{
    kmMat4 transfrom4x4;

    CCAffineTransform tmpAffine = nodeToParentTransform();
    CGAffineToGL(&tmpAffine, transfrom4x4.mat);

    // The affine transform is 2D; the vertex Z goes straight into the translation.
    transfrom4x4.mat[14] = m_fVertexZ;

    kmGLMultMatrix(&transfrom4x4);

    if (m_pCamera != NULL)
    {
        // The camera turns the node about its anchor point.
        bool translate = (m_obAnchorPointInPoints.x != 0.0f || m_obAnchorPointInPoints.y != 0.0f);
        // Skipped for a zero anchor, where both translations would do nothing.
        if (translate)
        {
            kmGLTranslatef(RENDER_IN_SUBPIXEL(m_obAnchorPointInPoints.x),
                           RENDER_IN_SUBPIXEL(m_obAnchorPointInPoints.y), 0);
        }

        m_pCamera->locate();

        if (translate)
        {
            kmGLTranslatef(RENDER_IN_SUBPIXEL(-m_obAnchorPointInPoints.x),
                           RENDER_IN_SUBPIXEL(-m_obAnchorPointInPoints.y), 0);
        }
    }
}

void CCNode::transformAncestors()
{
    if (m_pParent != NULL)
    {
        // Recurses to the root first, so the matrices are multiplied from the root down to the
        // direct parent; this node's own transform is not applied.
        m_pParent->transformAncestors();
        m_pParent->transform();
    }
}

void CCNode::updateTransform()
{
    forEachChildSafely(this, m_pChildren, [](CCNode* child) { child->updateTransform(); });
}

CCAffineTransform CCNode::nodeToParentTransform(void)
{
    if (m_bTransformDirty)
    {
        float x = m_obPosition.x;
        float y = m_obPosition.y;

        // Example: position (100, 50), anchor in points (10, 5), scale 1, no rotation. Adding here
        // and subtracting below leaves tx = 100 and ty = 50, so the node's lower-left corner sits
        // at the position.
        if (m_bIgnoreAnchorPointForPosition)
        {
            x += m_obAnchorPointInPoints.x;
            y += m_obAnchorPointInPoints.y;
        }

        // Rotation X turns the y axis and rotation Y the x axis; equal values are a plain rotation.
        float cx = 1, sx = 0, cy = 1, sy = 0;
        if (m_fRotationX || m_fRotationY)
        {
            // Negated, so a positive rotation turns the node clockwise: the point (1, 0) goes to
            // (cos r, -sin r).
            float radiansX = -CC_DEGREES_TO_RADIANS(m_fRotationX);
            float radiansY = -CC_DEGREES_TO_RADIANS(m_fRotationY);
            cx = cosf(radiansX);
            sx = sinf(radiansX);
            cy = cosf(radiansY);
            sy = sinf(radiansY);
        }

        bool needsSkewMatrix = (m_fSkewX || m_fSkewY);

        // Without skew the anchor point folds into the translation.
        if (!needsSkewMatrix && !m_obAnchorPointInPoints.equals(CCPointZero))
        {
            // Example: position (100, 50), anchor in points (10, 5), scale 2, no rotation or skew.
            // Then x = 100 - 20 = 80 and y = 50 - 10 = 40, so the local point (10, 5) lands at
            // (100, 50).
            x += cy * -m_obAnchorPointInPoints.x * m_fScaleX + -sx * -m_obAnchorPointInPoints.y * m_fScaleY;
            y += sy * -m_obAnchorPointInPoints.x * m_fScaleX + cx * -m_obAnchorPointInPoints.y * m_fScaleY;
        }

        m_sTransform =
            CCAffineTransformMake(cy * m_fScaleX, sy * m_fScaleX, -sx * m_fScaleY, cx * m_fScaleY, x, y);

        if (needsSkewMatrix)
        {
            CCAffineTransform skewMatrix =
                CCAffineTransformMake(1.0f, tanf(CC_DEGREES_TO_RADIANS(m_fSkewY)),
                                      tanf(CC_DEGREES_TO_RADIANS(m_fSkewX)), 1.0f, 0.0f, 0.0f);
            // With skew, a point is first moved by minus the anchor (the translate below), then
            // skewed, then scaled, rotated and moved to the position, so the local anchor lands on
            // the position.
            m_sTransform = CCAffineTransformConcat(skewMatrix, m_sTransform);

            if (!m_obAnchorPointInPoints.equals(CCPointZero))
            {
                m_sTransform = CCAffineTransformTranslate(m_sTransform, -m_obAnchorPointInPoints.x,
                                                          -m_obAnchorPointInPoints.y);
            }
        }

        // Applied on every rebuild, not only on the first one after it was set.
        if (m_bAdditionalTransformDirty)
        {
            m_sTransform = CCAffineTransformConcat(m_sTransform, m_sAdditionalTransform);
        }

        m_bTransformDirty = false;
    }

    return m_sTransform;
}

void CCNode::setAdditionalTransform(const CCAffineTransform& additionalTransform)
{
    m_sAdditionalTransform = additionalTransform;
    m_bAdditionalTransformDirty = true;
    markTransformDirty();
}

CCAffineTransform CCNode::parentToNodeTransform(void)
{
    if (m_bInverseDirty)
    {
        // The inverse is cached apart from the forward transform; it is rebuilt only after
        // m_bInverseDirty is raised again.
        m_sInverse = CCAffineTransformInvert(nodeToParentTransform());
        m_bInverseDirty = false;
    }
    return m_sInverse;
}

CCAffineTransform CCNode::nodeToWorldTransform()
{
    CCAffineTransform t = nodeToParentTransform();
    // Nothing is cached: each call walks every ancestor up to the root.
    for (CCNode* p = m_pParent; p != NULL; p = p->getParent())
    {
        t = CCAffineTransformConcat(t, p->nodeToParentTransform());
    }
    return t;
}

CCAffineTransform CCNode::worldToNodeTransform(void)
{
    // The whole chain is inverted on each call.
    return CCAffineTransformInvert(nodeToWorldTransform());
}

CCPoint CCNode::convertToNodeSpace(const CCPoint& worldPoint)
{
    return CCPointApplyAffineTransform(worldPoint, worldToNodeTransform());
}

CCPoint CCNode::convertToWorldSpace(const CCPoint& nodePoint)
{
    return CCPointApplyAffineTransform(nodePoint, nodeToWorldTransform());
}

CCPoint CCNode::convertToNodeSpaceAR(const CCPoint& worldPoint)
{
    CCPoint nodePoint = convertToNodeSpace(worldPoint);
    // Example: with anchor in points (50, 20), a world point that maps to node point (50, 20)
    // comes back as (0, 0).
    return ccpSub(nodePoint, m_obAnchorPointInPoints);
}

CCPoint CCNode::convertToWorldSpaceAR(const CCPoint& nodePoint)
{
    CCPoint pt = ccpAdd(nodePoint, m_obAnchorPointInPoints);
    return convertToWorldSpace(pt);
}

// -- CCNodeRGBA ------------------------------------------------------------------------------

GLubyte ccCascadedOpacity(GLubyte realOpacity, GLubyte parentOpacity)
{
    // Example: 128 and 128 give 128 * 128 / 255.0 = 64.25, truncated to 64.
    return (GLubyte)(realOpacity * parentOpacity / 255.0);
}

ccColor3B ccCascadedColor(const ccColor3B& realColor, const ccColor3B& parentColor)
{
    ccColor3B c;
    // Example: real colour (255, 128, 0) under parent colour (128, 255, 255) gives (128, 128, 0).
    c.r = (GLubyte)(realColor.r * parentColor.r / 255.0);
    c.g = (GLubyte)(realColor.g * parentColor.g / 255.0);
    c.b = (GLubyte)(realColor.b * parentColor.b / 255.0);
    return c;
}

GLubyte ccParentCascadeOpacity(CCNode* parent)
{
    // A parent that is not an RGBA node, or does not cascade, gives 255, which leaves the child's
    // opacity unchanged.
    CCRGBAProtocol* pParent = dynamic_cast<CCRGBAProtocol*>(parent);
    if (pParent && pParent->isCascadeOpacityEnabled())
    {
        return pParent->getDisplayedOpacity();
    }
    return 255;
}

ccColor3B ccParentCascadeColor(CCNode* parent)
{
    CCRGBAProtocol* pParent = dynamic_cast<CCRGBAProtocol*>(parent);
    if (pParent && pParent->isCascadeColorEnabled())
    {
        return pParent->getDisplayedColor();
    }
    return ccWHITE;
}

void ccCascadeOpacityToChildren(CCArray* children, GLubyte displayedOpacity)
{
    CCObject* pObj = NULL;
    CCARRAY_FOREACH(children, pObj)
    {
        CCRGBAProtocol* item = dynamic_cast<CCRGBAProtocol*>(pObj);
        // Children without the RGBA protocol are skipped, and so is everything below them.
        if (item)
        {
            item->updateDisplayedOpacity(displayedOpacity);
        }
    }
}

void ccCascadeColorToChildren(CCArray* children, const ccColor3B& displayedColor)
{
    CCObject* pObj = NULL;
    CCARRAY_FOREACH(children, pObj)
    {
        CCRGBAProtocol* item = dynamic_cast<CCRGBAProtocol*>(pObj);
        if (item)
        {
            item->updateDisplayedColor(displayedColor);
        }
    }
}

CCNodeRGBA::CCNodeRGBA()
    : _displayedOpacity(255), _realOpacity(255), _displayedColor(ccWHITE), _realColor(ccWHITE),
      _cascadeColorEnabled(false), _cascadeOpacityEnabled(false)
{
}

CCNodeRGBA::~CCNodeRGBA() {}

bool CCNodeRGBA::init()
{
    if (CCNode::init())
    {
        // Colour and opacity state is reset, so a node initialised again starts fully opaque,
        // white and not cascading.
        _displayedOpacity = _realOpacity = 255;
        _displayedColor = _realColor = ccWHITE;
        _cascadeOpacityEnabled = _cascadeColorEnabled = false;
        return true;
    }
    return false;
}

CCNodeRGBA* CCNodeRGBA::create(void)
{
    CCNodeRGBA* pRet = new CCNodeRGBA();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->init())
    {
        return pRet;
    }
    return NULL;
}

GLubyte CCNodeRGBA::getOpacity(void)
{
    return _realOpacity;
}

GLubyte CCNodeRGBA::getDisplayedOpacity(void)
{
    return _displayedOpacity;
}

void CCNodeRGBA::setOpacity(GLubyte opacity)
{
    // Without cascading, the displayed opacity is just the real one and children are not touched.
    _displayedOpacity = _realOpacity = opacity;

    if (_cascadeOpacityEnabled)
    {
        updateDisplayedOpacity(ccParentCascadeOpacity(m_pParent));
    }
}

void CCNodeRGBA::updateDisplayedOpacity(GLubyte parentOpacity)
{
    _displayedOpacity = ccCascadedOpacity(_realOpacity, parentOpacity);

    if (_cascadeOpacityEnabled)
    {
        // Children hear of the change only while this node cascades; their own flags decide
        // whether it goes deeper.
        ccCascadeOpacityToChildren(m_pChildren, _displayedOpacity);
    }
}

bool CCNodeRGBA::isCascadeOpacityEnabled(void)
{
    return _cascadeOpacityEnabled;
}

void CCNodeRGBA::setCascadeOpacityEnabled(bool cascadeOpacityEnabled)
{
    // Changing the flag recomputes nothing; displayed values change on the next setOpacity or
    // parent update.
    _cascadeOpacityEnabled = cascadeOpacityEnabled;
}

const ccColor3B& CCNodeRGBA::getColor(void)
{
    return _realColor;
}

const ccColor3B& CCNodeRGBA::getDisplayedColor()
{
    return _displayedColor;
}

void CCNodeRGBA::setColor(const ccColor3B& color)
{
    _displayedColor = _realColor = color;

    if (_cascadeColorEnabled)
    {
        updateDisplayedColor(ccParentCascadeColor(m_pParent));
    }
}

void CCNodeRGBA::updateDisplayedColor(const ccColor3B& parentColor)
{
    _displayedColor = ccCascadedColor(_realColor, parentColor);

    if (_cascadeColorEnabled)
    {
        ccCascadeColorToChildren(m_pChildren, _displayedColor);
    }
}

bool CCNodeRGBA::isCascadeColorEnabled(void)
{
    return _cascadeColorEnabled;
}

void CCNodeRGBA::setCascadeColorEnabled(bool cascadeColorEnabled)
{
    _cascadeColorEnabled = cascadeColorEnabled;
}

NS_CC_END
