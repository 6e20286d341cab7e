/*
 * Implements a layer that clips a container node to a view rectangle and moves it by drag, fling,
 * pinch zoom and animated offsets. The content offset is the container's position. It is bounded
 * by maxContainerOffset (0,0) and minContainerOffset (view size minus scaled content size), and
 * widened by inset margins when bouncing is on. Touches come through ccTouchPreDispatch. A began
 * touch is tracked, a move past the threshold cancels the touch for everybody else, and an end
 * schedules deaccelerateScrolling, which damps each frame and then settles the content with
 * relocateContainer. Scroll and zoom changes are reported to the delegate and, through the shared
 * script bridge, to script handlers. visit draws between the scissor setup in beforeDraw and its
 * restore in afterDraw.
 */
#include "CCScrollView.h"
#include "shaders/ccGLStateCache.h"
#include "CCScrollViewScriptBridge.h"

#include "CCDirector.h"
#include "CCEGLView.h"
#include "CCGL.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "cocoa/CCSet.h"
#include "effects/CCGrid.h"
#include "kazmath/GL/matrix.h"
#include "script_support/CCScriptSupport.h"
#include "support/CCPointExtension.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

#include <algorithm>
#include <cmath>
#include <vector>

NS_CC_EXT_BEGIN

namespace
{
// Points per inch of the screen. Desktop screens do not report a density a finger would feel, so
// the engine's figure for a screen of unknown density stands for every screen.
const float kScrollViewDeviceDPI = 160.0f;

// The factor averages the view's X and Y scales. At a scale of 1, 112 points is 0.7 inch.
float convertDistanceFromPointToInch(float pointDis)
{
    float factor = 1.0f;
    if (CCEGLView* pView = CCDirector::sharedDirector()->getOpenGLView())
    {
        factor = (pView->getScaleX() + pView->getScaleY()) / 2;
    }
    return pointDis * factor / kScrollViewDeviceDPI;
}

// Zooms a scroll view from one scale to another over its duration.
class CCScrollViewZoomTo : public CCActionInterval
{
public:
    // Returns an autoreleased action. It only has an effect when run on a CCScrollView, because
    // update casts its target.
    static CCScrollViewZoomTo* create(float duration, float from, float to)
    {
        CCScrollViewZoomTo* pRet = new CCScrollViewZoomTo();
        pRet->initWithDuration(duration);
        pRet->m_fFrom = from;
        pRet->m_fTo = to;
        pRet->autorelease();
        return pRet;
    }

    virtual void update(float t)
    {
        if (CCScrollView* pView = dynamic_cast<CCScrollView*>(m_pTarget))
        {
            // Interpolates linearly: from 1 to 2 at t = 0.25 gives 1.25, which setZoomScale then
            // clamps to the view's range.
            pView->setZoomScale(m_fFrom + (m_fTo - m_fFrom) * t);
        }
    }

private:
    CCScrollViewZoomTo() : m_fFrom(1.0f), m_fTo(1.0f) {}
    float m_fFrom;
    float m_fTo;
};

// Keeps an object alive for the length of a scope.
class CCObjectHolder
{
public:
    // Retains on construction and releases on destruction; the pointer must not be NULL.
    explicit CCObjectHolder(CCObject* pObject) : m_pObject(pObject) { m_pObject->retain(); }
    ~CCObjectHolder() { m_pObject->release(); }

private:
    CCObject* m_pObject;
};

void removeScriptHandlerFromEngine(int nHandler)
{
    // Zero stands for no handler, so there is nothing to remove.
    if (!nHandler)
    {
        return;
    }
    if (CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine())
    {
        pEngine->removeScriptHandler(nHandler);
    }
}
} // namespace

// -- ScrollViewChildVisitor ------------------------------------------------------------------

bool ScrollViewChildVisitor::visit(CCNode* node)
{
    // Only direct children of the container are tested against the view rectangle; any other node
    // passes.
    if (node->getParent() == container)
    {
        return viewRect.intersectsRect(node->boundingBoxInWorld());
    }
    return true;
}

// -- CCScrollViewScriptBridge ----------------------------------------------------------------

static CCScrollViewScriptBridge* s_pScrollViewScriptBridge = NULL;

CCScrollViewScriptBridge* CCScrollViewScriptBridge::sharedBridge()
{
    // One process-wide pointer, NULL until it is set. notifyScroll and notifyZoom skip script
    // handlers while it is NULL.
    return s_pScrollViewScriptBridge;
}

void CCScrollViewScriptBridge::setSharedBridge(CCScrollViewScriptBridge* pBridge)
{
    // Stored as given, without a retain.
    s_pScrollViewScriptBridge = pBridge;
}

// -- CCScrollView ----------------------------------------------------------------------------

CCScrollView::CCScrollView()
    : m_pDelegate(NULL), m_eDirection(kCCScrollViewDirectionBoth), m_bDragging(false), m_pContainer(NULL),
      m_bTouchMoved(false), m_fTouchLength(0.0f), m_pTouches(NULL), m_bCancellingTouch(false),
      m_bBounceable(false), m_bClippingToBounds(false), m_bScissorRestored(false), m_fMinScale(0.0f),
      m_fMaxScale(0.0f), m_fScroolDeaccelRate(0.95f), m_fScroolDeaccelDist(1.0f), m_fBouncdDuration(0.15f),
      m_fInsetRatio(0.2f), m_fMoveInch(7.0f / 160.0f)
{
    // Holds the touches that are being tracked; it is released in the destructor.
    m_pTouches = new CCArray();
}

CCScrollView::~CCScrollView()
{
    CC_SAFE_RELEASE(m_pTouches);
    // Also removes each registered handler from the script engine.
    unregisterAllScriptHandler();
}

CCScrollView* CCScrollView::create(CCSize size, CCNode* container)
{
    CCScrollView* pRet = new CCScrollView();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->initWithViewSize(size, container))
    {
        return pRet;
    }
    // On failure the object is still in the autorelease pool, which frees it.
    return NULL;
}

CCScrollView* CCScrollView::create()
{
    CCScrollView* pRet = new CCScrollView();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->init())
    {
        return pRet;
    }
    return NULL;
}

bool CCScrollView::initWithViewSize(CCSize size, CCNode* container)
{
    if (!CCLayer::init())
    {
        return false;
    }
    m_pContainer = container;
    if (!m_pContainer)
    {
        // Without a given container, an empty layer anchored at its bottom-left corner is used.
        m_pContainer = CCLayer::create();
        m_pContainer->ignoreAnchorPointForPosition(false);
        m_pContainer->setAnchorPoint(ccp(0.0f, 0.0f));
    }
    setViewSize(size);
    setTouchEnabled(true);
    m_pDelegate = NULL;
    m_bBounceable = true;
    m_bClippingToBounds = true;
    m_eDirection = kCCScrollViewDirectionBoth;
    m_pContainer->setPosition(ccp(0.0f, 0.0f));
    m_fTouchLength = 0.0f;
    // Goes through this class's addChild, which adds the container itself to the layer rather than
    // to the container.
    addChild(m_pContainer);
    // Equal bounds keep every zoom clamped to 1 until the caller sets a range.
    m_fMinScale = m_fMaxScale = 1.0f;
    return true;
}

bool CCScrollView::init()
{
    return initWithViewSize(CCSizeMake(200, 200), NULL);
}

void CCScrollView::registerWithTouchDispatcher()
{
    // Through the scene tree, never swallowing, whatever a script touch handler asked for: the
    // content below must still see the touches.
    registerNodeTouchHandler(this, 0, false);
}

bool CCScrollView::isNodeVisible(CCNode* node)
{
    // Builds the visible area in container coordinates. An offset of (-100, -50) at scale 2 with a
    // 200x100 view gives the rectangle (50, 25, 100, 50). boundingBox is in the parent's space, so
    // this suits children of the container.
    const CCPoint offset = getContentOffset();
    const CCSize size = getViewSize();
    const float scale = getZoomScale();
    CCRect viewRect =
        CCRectMake(-offset.x / scale, -offset.y / scale, size.width / scale, size.height / scale);
    return viewRect.intersectsRect(node->boundingBox());
}

void CCScrollView::pause(CCObject* sender)
{
    // Pauses the container and its direct children only; deeper descendants keep running.
    m_pContainer->pauseSchedulerAndActions();
    CCObject* pObj = NULL;
    CCArray* pChildren = m_pContainer->getChildren();
    CCARRAY_FOREACH(pChildren, pObj)
    {
        static_cast<CCNode*>(pObj)->pauseSchedulerAndActions();
    }
}

void CCScrollView::resume(CCObject* sender)
{
    CCObject* pObj = NULL;
    CCArray* pChildren = m_pContainer->getChildren();
    CCARRAY_FOREACH(pChildren, pObj)
    {
        static_cast<CCNode*>(pObj)->resumeSchedulerAndActions();
    }
    m_pContainer->resumeSchedulerAndActions();
}

void CCScrollView::setTouchEnabled(bool e)
{
    CCLayer::setTouchEnabled(e);
    if (!e)
    {
        m_bDragging = false;
        m_bTouchMoved = false;
        m_pTouches->removeAllObjects();
    }
}

void CCScrollView::setContentOffset(CCPoint offset, bool animated)
{
    if (animated)
    {
        // The animated path moves to the offset as given, without the clamp below.
        setContentOffsetInDuration(offset, m_fBouncdDuration);
        return;
    }
    if (!m_bBounceable)
    {
        const CCPoint minOffset = minContainerOffset();
        const CCPoint maxOffset = maxContainerOffset();
        // Clamps into [min, max]. With a 200-point view and 500 points of content, the range is
        // -300 to 0, so -350 becomes -300.
        offset.x = std::max(minOffset.x, std::min(maxOffset.x, offset.x));
        offset.y = std::max(minOffset.y, std::min(maxOffset.y, offset.y));
    }
    m_pContainer->setPosition(offset);
    notifyScroll();
}

void CCScrollView::setContentOffsetInDuration(CCPoint offset, float dt)
{
    CCFiniteTimeAction* scroll = CCMoveTo::create(dt, offset);
    CCFiniteTimeAction* expire =
        CCCallFuncN::create(this, callfuncN_selector(CCScrollView::stoppedAnimatedScroll));
    // The callback at the end of the move stops the per-frame notifications that the schedule
    // starts.
    m_pContainer->runAction(CCSequence::create(scroll, expire, NULL));
    schedule(schedule_selector(CCScrollView::performedAnimatedScroll));
}

CCPoint CCScrollView::getContentOffset()
{
    return m_pContainer->getPosition();
}

void CCScrollView::setZoomScale(float s)
{
    // An unchanged scale sends no zoom or scroll notification.
    if (m_pContainer->getScale() == s)
    {
        return;
    }
    CCPoint center;
    // Zooms around the view's centre unless a pinch is active, in which case it zooms around the
    // stored touch point.
    if (m_fTouchLength == 0.0f)
    {
        center = convertToWorldSpace(ccp(m_tViewSize.width * 0.5f, m_tViewSize.height * 0.5f));
    }
    else
    {
        center = m_tTouchPoint;
    }
    // Finds the container point under the centre before scaling, then shifts the offset so that
    // the same point is back under the centre after scaling.
    CCPoint oldCenter = m_pContainer->convertToNodeSpace(center);
    m_pContainer->setScale(std::max(m_fMinScale, std::min(m_fMaxScale, s)));
    CCPoint newCenter = m_pContainer->convertToWorldSpace(oldCenter);
    const CCPoint offset = ccpSub(center, newCenter);
    notifyZoom();
    setContentOffset(ccpAdd(m_pContainer->getPosition(), offset));
}

float CCScrollView::getZoomScale()
{
    return m_pContainer->getScale();
}

void CCScrollView::setZoomScale(float s, bool animated)
{
    if (animated)
    {
        setZoomScaleInDuration(s, m_fBouncdDuration);
    }
    else
    {
        setZoomScale(s);
    }
}

void CCScrollView::setZoomScaleInDuration(float s, float dt)
{
    // A duration of zero or less applies the scale at once.
    if (dt > 0)
    {
        if (m_pContainer->getScale() != s)
        {
            // Runs on the scroll view, not on the container, because the zoom action updates a
            // CCScrollView target.
            runAction(CCScrollViewZoomTo::create(dt, m_pContainer->getScale(), s));
        }
    }
    else
    {
        setZoomScale(s);
    }
}

void CCScrollView::setViewSize(CCSize size)
{
    m_tViewSize = size;
    CCLayer::setContentSize(size);
}

CCNode* CCScrollView::getContainer()
{
    return m_pContainer;
}

void CCScrollView::setContainer(CCNode* pContainer)
{
    // Much of the scrolling reads the container: it is never NULL.
    if (NULL == pContainer)
    {
        return;
    }
    // Removes the old container, and anything else added directly to the layer, with cleanup.
    removeAllChildrenWithCleanup(true);
    m_pContainer = pContainer;
    m_pContainer->ignoreAnchorPointForPosition(false);
    m_pContainer->setAnchorPoint(ccp(0.0f, 0.0f));
    addChild(m_pContainer);
    setViewSize(m_tViewSize);
}

void CCScrollView::relocateContainer(bool animated)
{
    CCPoint min = minContainerOffset();
    CCPoint max = maxContainerOffset();
    CCPoint oldPoint = m_pContainer->getPosition();
    float newX = oldPoint.x;
    float newY = oldPoint.y;
    if (m_eDirection == kCCScrollViewDirectionBoth || m_eDirection == kCCScrollViewDirectionHorizontal)
    {
        // Clamps each enabled axis. When the content is smaller than the view, the minimum exceeds
        // the maximum and the order of the two steps decides the result. With a 200-point view and
        // 100 points of content, the minimum is 100 and the maximum is 0, so X settles at 0 (max
        // applied last) and Y settles at 100 (max applied first, then min).
        newX = std::max(newX, min.x);
        newX = std::min(newX, max.x);
    }
    if (m_eDirection == kCCScrollViewDirectionBoth || m_eDirection == kCCScrollViewDirectionVertical)
    {
        newY = std::min(newY, max.y);
        newY = std::max(newY, min.y);
    }
    // An unchanged position starts no animation and sends no notification.
    if (newY != oldPoint.y || newX != oldPoint.x)
    {
        setContentOffset(ccp(newX, newY), animated);
    }
}

CCPoint CCScrollView::maxContainerOffset()
{
    // The container's origin may not move right of or above the view's origin.
    return ccp(0.0f, 0.0f);
}

CCPoint CCScrollView::minContainerOffset()
{
    // For a 200x100 view and 500x300 of content at scale 1, this gives (-300, -200).
    return ccp(m_tViewSize.width - m_pContainer->getContentSize().width * m_pContainer->getScaleX(),
               m_tViewSize.height - m_pContainer->getContentSize().height * m_pContainer->getScaleY());
}

void CCScrollView::deaccelerateScrolling(float dt)
{
    // A new drag ends the fling.
    if (m_bDragging)
    {
        unschedule(schedule_selector(CCScrollView::deaccelerateScrolling));
        return;
    }

    m_pContainer->setPosition(ccpAdd(m_pContainer->getPosition(), m_tScrollDistance));

    CCPoint maxInset;
    CCPoint minInset;
    if (m_bBounceable)
    {
        // With bouncing, the fling may run out to the inset bounds, past the content bounds by the
        // inset ratio. Without bouncing, it stops at the content bounds.
        maxInset = m_fMaxInset;
        minInset = m_fMinInset;
    }
    else
    {
        maxInset = maxContainerOffset();
        minInset = minContainerOffset();
    }

    // The content may run past its bounds into the insets; the stop test below catches it there.
    float newX = m_pContainer->getPosition().x;
    float newY = m_pContainer->getPosition().y;

    m_tScrollDistance = ccpSub(
        m_tScrollDistance, ccp(newX - m_pContainer->getPosition().x, newY - m_pContainer->getPosition().y));
    // Keeps 95% of the step each frame. A 20-point step falls to 1 point or less after about 59
    // frames.
    m_tScrollDistance = ccpMult(m_tScrollDistance, m_fScroolDeaccelRate);
    setContentOffset(ccp(newX, newY));

    if ((fabsf(m_tScrollDistance.x) <= m_fScroolDeaccelDist &&
         fabsf(m_tScrollDistance.y) <= m_fScroolDeaccelDist) ||
        newY >= maxInset.y || newY <= minInset.y || newX >= maxInset.x || newX <= minInset.x)
    {
        unschedule(schedule_selector(CCScrollView::deaccelerateScrolling));
        // Brings the content back inside its bounds after the fling.
        relocateContainer(true);
    }
}

void CCScrollView::endScrolling()
{
    schedule(schedule_selector(CCScrollView::deaccelerateScrolling));
}

void CCScrollView::stoppedAnimatedScroll(CCNode* node)
{
    unschedule(schedule_selector(CCScrollView::performedAnimatedScroll));
    // Once more at the end: a table view fills in the cells of the final offset.
    notifyScroll();
}

void CCScrollView::performedAnimatedScroll(float dt)
{
    // A drag stops the per-frame notifications, although the move action itself keeps running.
    if (m_bDragging)
    {
        unschedule(schedule_selector(CCScrollView::performedAnimatedScroll));
        return;
    }
    notifyScroll();
}

void CCScrollView::notifyScroll()
{
    // The delegate hears first, then the script handler if one is registered and a bridge is set.
    if (m_pDelegate != NULL)
    {
        m_pDelegate->scrollViewDidScroll(this);
    }
    int nHandler = getScriptHandler(kScrollViewScriptScroll);
    CCScrollViewScriptBridge* pBridge = CCScrollViewScriptBridge::sharedBridge();
    if (nHandler && pBridge)
    {
        pBridge->executeViewEvent(nHandler, this);
    }
}

void CCScrollView::notifyZoom()
{
    if (m_pDelegate != NULL)
    {
        m_pDelegate->scrollViewDidZoom(this);
    }
    int nHandler = getScriptHandler(kScrollViewScriptZoom);
    CCScrollViewScriptBridge* pBridge = CCScrollViewScriptBridge::sharedBridge();
    if (nHandler && pBridge)
    {
        pBridge->executeViewEvent(nHandler, this);
    }
}

const CCSize& CCScrollView::getContentSize() const
{
    // Reports the container's size, not the view's size; the view size is stored separately.
    return m_pContainer->getContentSize();
}

void CCScrollView::setContentSize(const CCSize& size)
{
    if (getContainer() != NULL)
    {
        getContainer()->setContentSize(size);
        // In this file the insets are recomputed only here, when the content size changes.
        updateInset();
    }
}

void CCScrollView::updateInset()
{
    if (getContainer() != NULL)
    {
        m_fMaxInset = maxContainerOffset();
        // For a 200x100 view, a ratio of 0.2 and 500x300 of content, the maximum becomes (40, 20)
        // and the minimum becomes (-340, -220).
        m_fMaxInset = ccp(m_fMaxInset.x + m_tViewSize.width * m_fInsetRatio,
                          m_fMaxInset.y + m_tViewSize.height * m_fInsetRatio);
        m_fMinInset = minContainerOffset();
        m_fMinInset = ccp(m_fMinInset.x - m_tViewSize.width * m_fInsetRatio,
                          m_fMinInset.y - m_tViewSize.height * m_fInsetRatio);
    }
}

void CCScrollView::addChild(CCNode* child, int zOrder, int tag)
{
    // Every child gets a bottom-left anchor, so its position is its corner. Anything other than
    // the container goes into the container and scrolls with it.
    child->ignoreAnchorPointForPosition(false);
    child->setAnchorPoint(ccp(0.0f, 0.0f));
    if (m_pContainer != child)
    {
        m_pContainer->addChild(child, zOrder, tag);
    }
    else
    {
        CCLayer::addChild(child, zOrder, tag);
    }
}

void CCScrollView::addChild(CCNode* child, int zOrder)
{
    // These overloads keep the child's own tag and, where none is given, its own z-order.
    addChild(child, zOrder, child->getTag());
}

void CCScrollView::addChild(CCNode* child)
{
    addChild(child, child->getZOrder(), child->getTag());
}

// -- Drawing ---------------------------------------------------------------------------------

CCRect CCScrollView::getViewRect()
{
    // The world position of the view's origin. Multiplying the scales of all ancestors gives the
    // view's size on screen.
    CCPoint screenPos = convertToWorldSpace(CCPointZero);

    float scaleX = getScaleX();
    float scaleY = getScaleY();
    for (CCNode* p = m_pParent; p != NULL; p = p->getParent())
    {
        scaleX *= p->getScaleX();
        scaleY *= p->getScaleY();
    }

    // A negative scale puts the view's origin on the other side.
    if (scaleX < 0.f)
    {
        // For example, a width of 200 at scale -1 with the origin at x = 500 gives a rectangle
        // from x = 300 and 200 wide.
        screenPos.x += m_tViewSize.width * scaleX;
        scaleX = -scaleX;
    }
    if (scaleY < 0.f)
    {
        screenPos.y += m_tViewSize.height * scaleY;
        scaleY = -scaleY;
    }

    return CCRectMake(screenPos.x, screenPos.y, m_tViewSize.width * scaleX, m_tViewSize.height * scaleY);
}

void CCScrollView::beforeDraw()
{
    // Flushes the draws already batched so that the new scissor does not clip them.
    ccGLFlushPendingDraws();
    CCEGLView* pView = CCDirector::sharedDirector()->getOpenGLView();
    if (!m_bClippingToBounds || !pView)
    {
        return;
    }
    m_bScissorRestored = false;
    CCRect frame = getViewRect();
    if (pView->isScissorEnabled())
    {
        // Inside a clipped parent: clip to the overlap of both rectangles.
        m_bScissorRestored = true;
        // Kept so that afterDraw can put the parent's scissor back.
        m_tParentScissorRect = pView->getScissorRect();
        if (frame.intersectsRect(m_tParentScissorRect))
        {
            float x = std::max(frame.origin.x, m_tParentScissorRect.origin.x);
            float y = std::max(frame.origin.y, m_tParentScissorRect.origin.y);
            float xx = std::min(frame.origin.x + frame.size.width,
                                m_tParentScissorRect.origin.x + m_tParentScissorRect.size.width);
            float yy = std::min(frame.origin.y + frame.size.height,
                                m_tParentScissorRect.origin.y + m_tParentScissorRect.size.height);
            pView->setScissorInPoints(x, y, xx - x, yy - y);
        }
    }
    else
    {
        // With no outer scissor, the test is switched on here and switched off again in afterDraw.
        glEnable(GL_SCISSOR_TEST);
        pView->setScissorInPoints(frame.origin.x, frame.origin.y, frame.size.width, frame.size.height);
    }
}

void CCScrollView::afterDraw()
{
    ccGLFlushPendingDraws();
    CCEGLView* pView = CCDirector::sharedDirector()->getOpenGLView();
    if (!m_bClippingToBounds || !pView)
    {
        return;
    }
    if (m_bScissorRestored)
    {
        pView->setScissorInPoints(m_tParentScissorRect.origin.x, m_tParentScissorRect.origin.y,
                                  m_tParentScissorRect.size.width, m_tParentScissorRect.size.height);
    }
    else
    {
        glDisable(GL_SCISSOR_TEST);
    }
}

void CCScrollView::visit(NodeVisitor* visitor)
{
    // The visitor is not asked about the scroll view itself; it still reaches the draw.
    if (!isVisible())
    {
        return;
    }

    kmGLPushMatrix();
    {
        // A grid action on the scroll view takes the clipped view and draws it through its grid, as
        // on any node; the grid ends before the matrix is popped.
        CCGridVisitScope gridScope(this);
        transform();
        beforeDraw();

        // Children with negative z-order are drawn before the layer's own draw; the rest are drawn
        // after it. The visitor passed in reaches only the draw, while each child gets a culling
        // visitor.
        if (m_pChildren && m_pChildren->count() > 0)
        {
            sortAllChildren();
            // Culls against this layer's bounding box in world coordinates.
            CCRect viewRect = boundingBoxInWorld();
            // Read through the array each step: a child's visit may change the list.
            ccArray* arrayData = m_pChildren->data;
            unsigned int i = 0;
            for (; i < arrayData->num; i++)
            {
                CCNode* child = static_cast<CCNode*>(arrayData->arr[i]);
                if (child->getZOrder() >= 0)
                {
                    break;
                }
                ScrollViewChildVisitor childVisitor(viewRect, child);
                child->visit(&childVisitor);
            }
            draw(visitor);
            for (; i < arrayData->num; i++)
            {
                CCNode* child = static_cast<CCNode*>(arrayData->arr[i]);
                ScrollViewChildVisitor childVisitor(viewRect, child);
                child->visit(&childVisitor);
            }
        }
        else
        {
            draw(visitor);
        }

        afterDraw();
    }
    kmGLPopMatrix();
}

// -- Touches ---------------------------------------------------------------------------------

bool CCScrollView::dispatchTouchToChildren(NodeVisitor* visitor, CCTouch* pTouch, CCEvent* pEvent, int phase,
                                           CCTouchDelegate* pExcluded)
{
    if (m_pChildren == NULL || m_pChildren->count() == 0)
    {
        return false;
    }
    sortAllChildren();

    // Content outside the view takes no touch, whatever visitor the scroll view was reached with.
    CCRect viewRect = boundingBoxInWorld();
    ccArray* arrayData = m_pChildren->data;
    // A snapshot, so handlers that change the child list do not disturb the loop.
    std::vector<CCNode*> children(reinterpret_cast<CCNode**>(arrayData->arr),
                                  reinterpret_cast<CCNode**>(arrayData->arr) + arrayData->num);
    // Goes from the topmost child down and stops at the first child that handles the touch.
    for (size_t i = children.size(); i-- > 0;)
    {
        CCNode* child = children[i];
        // An earlier handler may have taken it away (and freed it).
        if (!child || !m_pChildren->containsObject(child))
        {
            continue;
        }
        ScrollViewChildVisitor childVisitor(viewRect, child);
        if (child->dispatchTouch(&childVisitor, pTouch, pEvent, phase, pExcluded))
        {
            return true;
        }
    }
    return false;
}

bool CCScrollView::ccTouchPreDispatch(CCTouch* pTouch, CCEvent* pEvent, int phase)
{
    // Only the began phase can report false; every other phase reports true.
    switch (phase)
    {
    case CCTOUCHBEGAN:
        return scrollTouchBegan(pTouch, pEvent);
    case CCTOUCHMOVED:
        scrollTouchMoved(pTouch, pEvent);
        break;
    case CCTOUCHENDED:
        scrollTouchEnded(pTouch, pEvent);
        break;
    case CCTOUCHCANCELLED:
        scrollTouchCancelled(pTouch, pEvent);
        break;
    default:
        break;
    }
    return true;
}

bool CCScrollView::scrollTouchBegan(CCTouch* touch, CCEvent* event)
{
    if (!isVisible())
    {
        return false;
    }

    CCRect frame = getViewRect();

    // Two tracked touches at most: one drags, two pinch.
    if (m_pTouches->count() >= 2 || m_bTouchMoved ||
        !frame.containsPoint(m_pContainer->convertToWorldSpace(m_pContainer->convertTouchToNodeSpace(touch))))
    {
        return false;
    }

    if (!m_pTouches->containsObject(touch))
    {
        m_pTouches->addObject(touch);
    }

    // One touch starts a drag from its point. A second touch switches to a pinch, measured in
    // container space from the midpoint.
    if (m_pTouches->count() == 1)
    {
        m_tTouchPoint = convertTouchToNodeSpace(touch);
        m_bTouchMoved = false;
        m_bDragging = true;
        m_tScrollDistance = ccp(0.0f, 0.0f);
        m_fTouchLength = 0.0f;
    }
    else if (m_pTouches->count() == 2)
    {
        CCTouch* t0 = static_cast<CCTouch*>(m_pTouches->objectAtIndex(0));
        CCTouch* t1 = static_cast<CCTouch*>(m_pTouches->objectAtIndex(1));
        m_tTouchPoint = ccpMidpoint(convertTouchToNodeSpace(t0), convertTouchToNodeSpace(t1));
        m_fTouchLength =
            ccpDistance(m_pContainer->convertTouchToNodeSpace(t0), m_pContainer->convertTouchToNodeSpace(t1));
        m_bDragging = false;
    }
    return true;
}

void CCScrollView::scrollTouchMoved(CCTouch* touch, CCEvent* event)
{
    if (!isVisible() || !m_pTouches->containsObject(touch))
    {
        return;
    }

    if (m_pTouches->count() == 1 && m_bDragging)
    {
        CCPoint newPoint = convertTouchToNodeSpace(touch);
        CCPoint moveDistance = ccpSub(newPoint, m_tTouchPoint);

        float dis = 0.0f;
        if (m_eDirection == kCCScrollViewDirectionVertical)
        {
            dis = moveDistance.y;
        }
        else if (m_eDirection == kCCScrollViewDirectionHorizontal)
        {
            dis = moveDistance.x;
        }
        else
        {
            // With both directions enabled, the straight-line length decides the threshold.
            dis = sqrtf(moveDistance.x * moveDistance.x + moveDistance.y * moveDistance.y);
        }

        // At scale 1, moves under 7 points (7/160 inch) do not start a scroll.
        if (!m_bTouchMoved && fabsf(convertDistanceFromPointToInch(dis)) < m_fMoveInch)
        {
            return;
        }

        // A real drag: everybody else who holds this touch (a button under the finger) is told it
        // is cancelled. The scroll view keeps it, and ignores the cancel it hears itself.
        // Handlers told of the cancel may drop the last other reference to the scroll view.
        CCObjectHolder hold(this);
        if (CCTouchDispatcher* pDispatcher = CCDirector::sharedDirector()->getTouchDispatcher())
        {
            CCSet* pSet = new CCSet();
            pSet->addObject(touch);
            m_bCancellingTouch = true;
            pDispatcher->touches(pSet, event, CCTOUCHCANCELLED, this);
            m_bCancellingTouch = false;
            pSet->release();
            // One of them may have stopped the scrolling (touch disabled).
            if (!m_pTouches->containsObject(touch) || !m_bDragging)
            {
                return;
            }
        }

        // The first step of a scroll doubles the travel since the touch began, so the content
        // catches up with the finger after waiting for the threshold.
        if (!m_bTouchMoved)
        {
            // For example, if the threshold is crossed 8 points from the start, the first step
            // moves the content 16 points.
            moveDistance = ccpAdd(moveDistance, moveDistance);
        }
        // Later moves are measured from this point.
        m_tTouchPoint = newPoint;
        m_bTouchMoved = true;

        switch (m_eDirection)
        {
        case kCCScrollViewDirectionVertical:
            moveDistance = ccp(0.0f, moveDistance.y);
            break;
        case kCCScrollViewDirectionHorizontal:
            moveDistance = ccp(moveDistance.x, 0.0f);
            break;
        default:
            break;
        }

        // Moving the finger out of the view keeps scrolling.
        CCPoint newOffset = ccpAdd(m_pContainer->getPosition(), moveDistance);
        // The last step becomes the per-frame speed of the fling.
        m_tScrollDistance = moveDistance;
        setContentOffset(newOffset);
    }
    else if (m_pTouches->count() == 2 && !m_bDragging)
    {
        CCTouch* t0 = static_cast<CCTouch*>(m_pTouches->objectAtIndex(0));
        CCTouch* t1 = static_cast<CCTouch*>(m_pTouches->objectAtIndex(1));
        const float len =
            ccpDistance(m_pContainer->convertTouchToNodeSpace(t0), m_pContainer->convertTouchToNodeSpace(t1));
        if (m_fTouchLength <= 0.0f)
        {
            // The fingers began on one spot: measure the pinch from here on.
            m_fTouchLength = len;
            return;
        }
        // The scale follows the ratio of the pinch lengths. At scale 1, going from 100 to 120
        // gives 1.2, clamped to the range.
        setZoomScale(getZoomScale() * len / m_fTouchLength);
    }
}

void CCScrollView::scrollTouchEnded(CCTouch* touch, CCEvent* event)
{
    if (!isVisible())
    {
        return;
    }
    if (m_pTouches->containsObject(touch))
    {
        // Only the last touch, and only if it had moved, starts a fling; a tap leaves the content
        // where it is.
        if (m_pTouches->count() == 1 && m_bTouchMoved)
        {
            schedule(schedule_selector(CCScrollView::deaccelerateScrolling));
        }
        m_pTouches->removeObject(touch);
    }
    // The drag state clears only when no tracked touches remain.
    if (m_pTouches->count() == 0)
    {
        m_bDragging = false;
        m_bTouchMoved = false;
    }
}

void CCScrollView::scrollTouchCancelled(CCTouch* touch, CCEvent* event)
{
    // The cancel the scroll view sends out when its own drag starts reaches it too.
    if (m_bCancellingTouch || !m_pTouches->containsObject(touch))
    {
        return;
    }
    // Somebody else took the touch (an enclosing scroll view started dragging, or the system): stop
    // following it, without a fling, and let the content settle inside its bounds.
    m_pTouches->removeObject(touch);
    if (m_pTouches->count() == 0)
    {
        // Read before the flags are cleared, so the content is settled only when it had actually
        // moved.
        bool bMoved = m_bTouchMoved;
        m_bDragging = false;
        m_bTouchMoved = false;
        if (bMoved)
        {
            relocateContainer(true);
        }
    }
}

// -- Script handlers -------------------------------------------------------------------------

void CCScrollView::registerScriptHandler(int nFunID, int nScriptEventType)
{
    // A new handler replaces the old one, which is also removed from the engine. A zero ID only
    // unregisters.
    unregisterScriptHandler(nScriptEventType);
    if (nFunID)
    {
        m_mapScriptHandler[nScriptEventType] = nFunID;
    }
}

void CCScrollView::unregisterScriptHandler(int nScriptEventType)
{
    std::map<int, int>::iterator it = m_mapScriptHandler.find(nScriptEventType);
    if (it != m_mapScriptHandler.end())
    {
        int nHandler = it->second;
        // Taken out of the map before the engine removes it.
        m_mapScriptHandler.erase(it);
        removeScriptHandlerFromEngine(nHandler);
    }
}

int CCScrollView::getScriptHandler(int nScriptEventType)
{
    std::map<int, int>::iterator it = m_mapScriptHandler.find(nScriptEventType);
    // Zero means no handler is registered for that event.
    return it != m_mapScriptHandler.end() ? it->second : 0;
}

void CCScrollView::unregisterAllScriptHandler()
{
    std::map<int, int> handlers;
    // Emptied first, so the map is already clear while the engine removes each handler.
    handlers.swap(m_mapScriptHandler);
    for (std::map<int, int>::iterator it = handlers.begin(); it != handlers.end(); ++it)
    {
        removeScriptHandlerFromEngine(it->second);
    }
}

NS_CC_EXT_END
