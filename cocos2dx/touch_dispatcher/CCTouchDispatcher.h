#ifndef __TOUCH_DISPATCHER_CCTOUCH_DISPATCHER_H__
#define __TOUCH_DISPATCHER_CCTOUCH_DISPATCHER_H__

#include "CCTouchDelegateProtocol.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCObject.h"
#include <vector>

NS_CC_BEGIN

class CCSet;
class CCEvent;
class CCTouchHandler;
class CCTouchDelegate;

typedef enum
{
    ccTouchSelectorBeganBit = 1 << 0,
    ccTouchSelectorMovedBit = 1 << 1,
    ccTouchSelectorEndedBit = 1 << 2,
    ccTouchSelectorCancelledBit = 1 << 3,
    ccTouchSelectorAllBits = (ccTouchSelectorBeganBit | ccTouchSelectorMovedBit | ccTouchSelectorEndedBit |
                              ccTouchSelectorCancelledBit),
} ccTouchSelectorFlag;

// Touch phases, as passed wherever a phase travels: 0 began, 1 moved, 2 ended, 3 cancelled.
enum
{
    CCTOUCHBEGAN,
    CCTOUCHMOVED,
    CCTOUCHENDED,
    CCTOUCHCANCELLED,

    ccTouchMax,
};

// What the platform view delivers touches to.
class CC_DLL EGLTouchDelegate
{
public:
    virtual void touchesBegan(CCSet* touches, CCEvent* pEvent) = 0;
    virtual void touchesMoved(CCSet* touches, CCEvent* pEvent) = 0;
    virtual void touchesEnded(CCSet* touches, CCEvent* pEvent) = 0;
    virtual void touchesCancelled(CCSet* touches, CCEvent* pEvent) = 0;

    virtual ~EGLTouchDelegate() {}
};

struct ccTouchHandlerHelperData
{
    // The phase a dispatch index stands for.
    int m_type;
};

/**
 * Hands the platform's touches to the game. Two kinds of handler are registered with it:
 * targeted ones (single touches, claimed one by one, optionally swallowed) and standard ones
 * (all the touches of an event at once). Each list is ordered by priority, lowest value first;
 * among equal priorities the handler added last comes first.
 *
 * For every touch, the targeted handlers are offered it first; unless one of them claimed and
 * swallowed it, the running scene then passes it down its node tree (CCNode::dispatchTouch).
 * The standard handlers finally get the touches that no targeted handler swallowed.
 *
 * Handlers added, removed or re-prioritised while a dispatch runs take effect, in the order they
 * were asked for, once the outermost dispatch has finished: a dispatch started from inside
 * another one (a scroll view cancelling a touch for everybody else) neither ends that deferral
 * nor changes the lists under the outer one.
 */
class CC_DLL CCTouchDispatcher : public CCObject, public EGLTouchDelegate
{
public:
    CCTouchDispatcher();
    ~CCTouchDispatcher();
    bool init(void);

    // Whether touches from the view are dispatched at all.
    bool isDispatchEvents(void);
    void setDispatchEvents(bool bDispatchEvents);

    // A delegate is registered once: a second registration of the same delegate is refused.
    void addStandardDelegate(CCTouchDelegate* pDelegate, int nPriority);
    void addTargetedDelegate(CCTouchDelegate* pDelegate, int nPriority, bool bSwallowsTouches);
    void removeDelegate(CCTouchDelegate* pDelegate);
    void removeAllDelegates(void);

    // Changes the priority of a registered delegate and re-orders its list.
    void setPriority(int nPriority, CCTouchDelegate* pDelegate);

    /**
     * Dispatches a set of touches for one phase (uIndex 0 began, 1 moved, 2 ended, 3 cancelled).
     * Handlers (and node handlers) whose delegate is pExcluded are passed over.
     */
    void touches(CCSet* pTouches, CCEvent* pEvent, unsigned int uIndex, CCTouchDelegate* pExcluded = NULL);

    virtual void touchesBegan(CCSet* touches, CCEvent* pEvent);
    virtual void touchesMoved(CCSet* touches, CCEvent* pEvent);
    virtual void touchesEnded(CCSet* touches, CCEvent* pEvent);
    virtual void touchesCancelled(CCSet* touches, CCEvent* pEvent);

    // The registered handler of a delegate (targeted list first), NULL when there is none.
    CCTouchHandler* findHandler(CCTouchDelegate* pDelegate);

    // True while a dispatch runs (changes to the handler lists are then deferred).
    bool isDispatching(void) const { return m_nDispatchDepth > 0; }

protected:
    void forceRemoveDelegate(CCTouchDelegate* pDelegate);
    void forceAddHandler(CCTouchHandler* pHandler, CCArray* pArray);
    void forceRemoveAllDelegates(void);
    void rearrangeHandlers(CCArray* pArray);
    CCTouchHandler* findHandler(CCArray* pArray, CCTouchDelegate* pDelegate);

    // Applies the changes asked for during the dispatch that just ended.
    void applyDeferredChanges(void);

    struct DeferredChange
    {
        enum Kind
        {
            kAddTargeted,
            kAddStandard,
            kRemove,
            kRemoveAll,
        } kind;
        CCTouchHandler* handler; // retained, for additions
        CCTouchDelegate* delegate;
    };

    friend class CCTouchDispatchLock;

protected:
    CCArray* m_pTargetedHandlers;
    CCArray* m_pStandardHandlers;

    // True while any dispatch runs; m_nDispatchDepth counts nested ones.
    bool m_bLocked;
    int m_nDispatchDepth;
    std::vector<DeferredChange> m_deferredChanges;
    bool m_bRearrangePending;

    bool m_bDispatchEvents;

    ccTouchHandlerHelperData m_sHandlerHelperData[ccTouchMax];
};

NS_CC_END

#endif
