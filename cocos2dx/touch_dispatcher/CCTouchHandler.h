#ifndef __TOUCH_DISPATCHER_CCTOUCH_HANDLER_H__
#define __TOUCH_DISPATCHER_CCTOUCH_HANDLER_H__

#include "CCTouchDelegateProtocol.h"
#include "cocoa/CCObject.h"
#include "cocoa/CCSet.h"

NS_CC_BEGIN

/**
 * A touch delegate registered with a priority. The handler retains its delegate (when the
 * delegate is a CCObject), so a delegate lives at least as long as a handler that names it.
 */
class CC_DLL CCTouchHandler : public CCObject
{
public:
    CCTouchHandler() : m_pDelegate(NULL), m_nPriority(0), m_nEnabledSelectors(0) {}
    virtual ~CCTouchHandler(void);

    CCTouchDelegate* getDelegate() { return m_pDelegate; }
    void setDelegate(CCTouchDelegate* pDelegate);

    // Lower values are offered touches first.
    int getPriority(void) { return m_nPriority; }
    void setPriority(int nPriority) { m_nPriority = nPriority; }

    int getEnabledSelectors(void) { return m_nEnabledSelectors; }
    void setEnalbedSelectors(int nValue) { m_nEnabledSelectors = nValue; }

    virtual bool initWithDelegate(CCTouchDelegate* pDelegate, int nPriority);

    static CCTouchHandler* handlerWithDelegate(CCTouchDelegate* pDelegate, int nPriority);

protected:
    CCTouchDelegate* m_pDelegate;
    int m_nPriority;
    int m_nEnabledSelectors;
};

// A multi-touch delegate: gets every touch of an event in one call per phase.
class CC_DLL CCStandardTouchHandler : public CCTouchHandler
{
public:
    virtual bool initWithDelegate(CCTouchDelegate* pDelegate, int nPriority);

    static CCStandardTouchHandler* handlerWithDelegate(CCTouchDelegate* pDelegate, int nPriority);
};

/**
 * A single-touch delegate: offered each began touch alone, it claims the touches it answers true
 * to and then gets their moves, end or cancellation. A swallowing handler keeps the touches it
 * claimed from the handlers after it.
 */
class CC_DLL CCTargetedTouchHandler : public CCTouchHandler
{
public:
    CCTargetedTouchHandler() : m_bSwallowsTouches(false), m_pClaimedTouches(NULL) {}
    ~CCTargetedTouchHandler(void);

    bool isSwallowsTouches(void) { return m_bSwallowsTouches; }
    void setSwallowsTouches(bool bSwallowsTouches) { m_bSwallowsTouches = bSwallowsTouches; }

    // The touches this handler claimed and that have not ended or been cancelled yet.
    CCSet* getClaimedTouches(void) { return m_pClaimedTouches; }

    bool initWithDelegate(CCTouchDelegate* pDelegate, int nPriority, bool bSwallow);

    static CCTargetedTouchHandler* handlerWithDelegate(CCTouchDelegate* pDelegate, int nPriority,
                                                       bool bSwallow);

protected:
    bool m_bSwallowsTouches;
    CCSet* m_pClaimedTouches;
};

NS_CC_END

#endif
