#ifndef __CCSCROLLVIEW_H__
#define __CCSCROLLVIEW_H__

#include "ExtensionMacros.h"
#include "base_nodes/NodeVisitor.h"
#include "cocoa/CCGeometry.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"

#include <map>

NS_CC_EXT_BEGIN

typedef enum
{
    kCCScrollViewDirectionNone = -1,
    kCCScrollViewDirectionHorizontal = 0,
    kCCScrollViewDirectionVertical,
    kCCScrollViewDirectionBoth
} CCScrollViewDirection;

class CCScrollView;

// Told when a scroll view's content moves or zooms.
class CCScrollViewDelegate
{
public:
    virtual ~CCScrollViewDelegate() {}
    virtual void scrollViewDidScroll(CCScrollView* view) = 0;
    virtual void scrollViewDidZoom(CCScrollView* view) = 0;
};

/**
 * Culls the children of a scroll view's container: a direct child of `container` takes part in a
 * traversal only when its world bounding box meets `viewRect` (touching edges count); every other
 * node takes part. Lives on the stack for one traversal.
 */
class ScrollViewChildVisitor : public NodeVisitor
{
public:
    ScrollViewChildVisitor(const CCRect& viewRect, CCNode* container)
        : viewRect(viewRect), container(container)
    {
    }

    virtual bool visit(CCNode* node);

    // In world coordinates.
    CCRect viewRect;
    // Not retained.
    CCNode* container;
};

/**
 * A layer that shows a window (the view size) onto a larger container node, which the user drags,
 * flings and pinches. The container's content size is the scrollable area; its position is the
 * content offset, between minContainerOffset() and maxContainerOffset() (0, 0), or as far as the
 * bounce insets while bouncing.
 *
 * Touches: the scroll view takes part in the node-tree touch dispatch with a non-swallowing node
 * handler and tracks its scrolling touches in its pre-dispatch hook, so that the content still sees
 * taps. Once a drag really starts (the finger travelled the move threshold) it cancels the touch for
 * every other handler, so a button under the finger does not fire after a scroll. Its own node
 * handler is the layer's (the layer's script touch handler).
 *
 * Drawing and touches skip the container's children that lie wholly outside the view.
 *
 * The scrolling tuning values are per instance: deceleration rate and stop distance, bounce
 * duration, inset ratio and move threshold (in inches).
 */
class CCScrollView : public CCLayer
{
public:
    CCScrollView();
    virtual ~CCScrollView();

    bool init();
    virtual void registerWithTouchDispatcher();

    // A scroll view of the given view size around a container (a new layer when NULL).
    static CCScrollView* create(CCSize size, CCNode* container = NULL);
    // A 200 x 200 scroll view with a new container.
    static CCScrollView* create();

    bool initWithViewSize(CCSize size, CCNode* container = NULL);

    /**
     * Moves the container to an offset: at once (clamped to the container offsets when the view
     * does not bounce), or animated over the bounce duration.
     */
    void setContentOffset(CCPoint offset, bool animated = false);
    CCPoint getContentOffset();
    // Animated over dt seconds; the delegate hears of every step.
    void setContentOffsetInDuration(CCPoint offset, float dt);

    // The container's scale, kept between the minimum and maximum scale, around the view's centre
    // (or the pinch's midpoint while pinching).
    void setZoomScale(float s);
    void setZoomScale(float s, bool animated);
    float getZoomScale();
    void setZoomScaleInDuration(float s, float dt);

    void setMinScale(float minScale) { m_fMinScale = minScale; }
    float getMinScale() { return m_fMinScale; }
    void setMaxScale(float maxScale) { m_fMaxScale = maxScale; }
    float getMaxScale() { return m_fMaxScale; }

    // The container offsets that show its top-right (min) and bottom-left (max, (0, 0)) corner.
    CCPoint minContainerOffset();
    CCPoint maxContainerOffset();

    // Whether a node of the container lies (partly) inside the view.
    bool isNodeVisible(CCNode* node);

    // Pause or resume the container's and its children's actions and schedules.
    void pause(CCObject* sender);
    void resume(CCObject* sender);

    bool isDragging() { return m_bDragging; }
    bool isTouchMoved() { return m_bTouchMoved; }
    bool isBounceable() { return m_bBounceable; }
    void setBounceable(bool bBounceable) { m_bBounceable = bBounceable; }

    // The size of the window onto the content (the layer's own content size).
    CCSize getViewSize() { return m_tViewSize; }
    void setViewSize(CCSize size);

    CCNode* getContainer();
    // Replaces every child with the new container; NULL is ignored.
    void setContainer(CCNode* pContainer);

    CCScrollViewDirection getDirection() { return m_eDirection; }
    virtual void setDirection(CCScrollViewDirection eDirection) { m_eDirection = eDirection; }

    // The tracking steps of a single touch, run from the pre-dispatch hook.
    virtual bool scrollTouchBegan(CCTouch* pTouch, CCEvent* pEvent);
    virtual void scrollTouchMoved(CCTouch* pTouch, CCEvent* pEvent);
    virtual void scrollTouchEnded(CCTouch* pTouch, CCEvent* pEvent);
    virtual void scrollTouchCancelled(CCTouch* pTouch, CCEvent* pEvent);

    CCScrollViewDelegate* getDelegate() { return m_pDelegate; }
    void setDelegate(CCScrollViewDelegate* pDelegate) { m_pDelegate = pDelegate; }

    // Lets the content decelerate from its current scroll distance and settle inside its bounds.
    void endScrolling();

    // The tuning values (no checks).
    float getScroolDeaccelRate() { return m_fScroolDeaccelRate; }
    void setScroolDeaccelRate(float fRate) { m_fScroolDeaccelRate = fRate; }
    float getScroolDeaccelDist() { return m_fScroolDeaccelDist; }
    void setScroolDeaccelDist(float fDist) { m_fScroolDeaccelDist = fDist; }
    float getBouncdDuration() { return m_fBouncdDuration; }
    void setBouncdDuration(float fDuration) { m_fBouncdDuration = fDuration; }
    float getInsetRatio() { return m_fInsetRatio; }
    void setInsetRatio(float fRatio) { m_fInsetRatio = fRatio; }
    float getMoveInch() { return m_fMoveInch; }
    void setMoveInch(float fInch) { m_fMoveInch = fInch; }

    // Children before the pre-dispatch answer: began answers the tracking; other phases true.
    virtual bool ccTouchPreDispatch(CCTouch* pTouch, CCEvent* pEvent, int phase);

    // The content size is the container's.
    virtual void setContentSize(const CCSize& size);
    virtual const CCSize& getContentSize() const;

    // Recomputes the bounce insets from the container offsets and the inset ratio.
    void updateInset();

    // Whether drawing is clipped to the view rectangle (on by default).
    bool isClippingToBounds() { return m_bClippingToBounds; }
    void setClippingToBounds(bool bClippingToBounds) { m_bClippingToBounds = bClippingToBounds; }

    virtual void visit(NodeVisitor* visitor = NULL);
    virtual bool dispatchTouchToChildren(NodeVisitor* visitor, CCTouch* pTouch, CCEvent* pEvent, int phase,
                                         CCTouchDelegate* pExcluded);

    // Children other than the container go into the container.
    virtual void addChild(CCNode* child, int zOrder, int tag);
    virtual void addChild(CCNode* child, int zOrder);
    virtual void addChild(CCNode* child);

    // Disabling drops every tracked touch.
    virtual void setTouchEnabled(bool e);

    // Script handlers: called with the scroll view when its content scrolls or zooms.
    enum ScrollViewScriptEventType
    {
        kScrollViewScriptScroll = 0,
        kScrollViewScriptZoom,
    };
    // Replaces (and releases) the handler of that kind.
    void registerScriptHandler(int nFunID, int nScriptEventType);
    void unregisterScriptHandler(int nScriptEventType);
    // 0 when none is registered.
    int getScriptHandler(int nScriptEventType);

    // Deceleration step, scheduled every frame after a fling or by endScrolling.
    void deaccelerateScrolling(float dt);

    // The view rectangle in world coordinates.
    CCRect getViewRect();

protected:
    // Moves the container back inside its offsets when it is out of them.
    void relocateContainer(bool animated);
    void performedAnimatedScroll(float dt);
    void stoppedAnimatedScroll(CCNode* node);
    void beforeDraw();
    void afterDraw();

    // The delegate and the scroll script handler hear that the content moved / zoomed.
    virtual void notifyScroll();
    virtual void notifyZoom();

    void unregisterAllScriptHandler();

    CCScrollViewDelegate* m_pDelegate;
    CCScrollViewDirection m_eDirection;

    // A drag with one tracked touch is on.
    bool m_bDragging;
    CCPoint m_tContentOffset;
    // Not retained apart from being a child.
    CCNode* m_pContainer;
    // The drag passed the move threshold.
    bool m_bTouchMoved;
    // Where the tracked touch is (the midpoint of two), in the scroll view's space.
    CCPoint m_tTouchPoint;
    // Distance between the two touches of a pinch, in the container's space.
    float m_fTouchLength;
    // The tracked touches (at most two).
    CCArray* m_pTouches;
    // True while the scroll view cancels its dragging touch for every other handler.
    bool m_bCancellingTouch;
    CCPoint m_tScrollDistance;
    CCSize m_tViewSize;
    bool m_bBounceable;
    bool m_bClippingToBounds;
    CCPoint m_fMaxInset;
    CCPoint m_fMinInset;
    CCRect m_tParentScissorRect;
    bool m_bScissorRestored;
    // Limits of the zoom scale.
    float m_fMinScale;
    float m_fMaxScale;

    std::map<int, int> m_mapScriptHandler;

    float m_fScroolDeaccelRate;
    float m_fScroolDeaccelDist;
    float m_fBouncdDuration;
    float m_fInsetRatio;
    float m_fMoveInch;
};

NS_CC_EXT_END

#endif
