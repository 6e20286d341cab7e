/*
 * Creates touch handlers that pair a delegate with a priority and keep the delegate alive by
 * reference counting when it is a CCObject. Each factory allocates a handler, runs
 * initWithDelegate and hands back an autoreleased handler, or NULL if init fails. The targeted
 * variant also owns a set of claimed touches, which the dispatcher fills at began and empties at
 * end or cancel.
 */
#include "CCTouchHandler.h"
#include "ccMacros.h"

NS_CC_BEGIN

static void retainDelegate(CCTouchDelegate* pDelegate)
{
    // Test doubles and plain C++ delegates are not reference counted; only engine objects are.
    if (CCObject* pObject = dynamic_cast<CCObject*>(pDelegate))
    {
        pObject->retain();
    }
}

static void releaseDelegate(CCTouchDelegate* pDelegate)
{
    if (CCObject* pObject = dynamic_cast<CCObject*>(pDelegate))
    {
        pObject->release();
    }
}

// -- CCTouchHandler --------------------------------------------------------------------------

CCTouchHandler::~CCTouchHandler(void)
{
    // Releases the delegate once, matching the retain taken in setDelegate.
    if (m_pDelegate)
    {
        releaseDelegate(m_pDelegate);
        m_pDelegate = NULL;
    }
}

void CCTouchHandler::setDelegate(CCTouchDelegate* pDelegate)
{
    if (pDelegate)
    {
        // Retaining the new delegate before releasing the old one keeps it alive when the same
        // delegate is set again.
        retainDelegate(pDelegate);
    }
    if (m_pDelegate)
    {
        releaseDelegate(m_pDelegate);
    }
    m_pDelegate = pDelegate;
}

bool CCTouchHandler::initWithDelegate(CCTouchDelegate* pDelegate, int nPriority)
{
    // Past the assert, a NULL delegate is stored as NULL, and any previous delegate is released.
    CCAssert(pDelegate != NULL, "touch delegate should not be null");
    setDelegate(pDelegate);
    m_nPriority = nPriority;
    m_nEnabledSelectors = 0;
    return true;
}

CCTouchHandler* CCTouchHandler::handlerWithDelegate(CCTouchDelegate* pDelegate, int nPriority)
{
    CCTouchHandler* pHandler = new CCTouchHandler();
    if (pHandler->initWithDelegate(pDelegate, nPriority))
    {
        pHandler->autorelease();
        return pHandler;
    }
    CC_SAFE_RELEASE_NULL(pHandler);
    return NULL;
}

// -- CCStandardTouchHandler ------------------------------------------------------------------

bool CCStandardTouchHandler::initWithDelegate(CCTouchDelegate* pDelegate, int nPriority)
{
    return CCTouchHandler::initWithDelegate(pDelegate, nPriority);
}

CCStandardTouchHandler* CCStandardTouchHandler::handlerWithDelegate(CCTouchDelegate* pDelegate, int nPriority)
{
    CCStandardTouchHandler* pHandler = new CCStandardTouchHandler();
    if (pHandler->initWithDelegate(pDelegate, nPriority))
    {
        pHandler->autorelease();
        return pHandler;
    }
    CC_SAFE_RELEASE_NULL(pHandler);
    return NULL;
}

// -- CCTargetedTouchHandler ------------------------------------------------------------------

CCTargetedTouchHandler::~CCTargetedTouchHandler(void)
{
    CC_SAFE_RELEASE(m_pClaimedTouches);
}

bool CCTargetedTouchHandler::initWithDelegate(CCTouchDelegate* pDelegate, int nPriority, bool bSwallow)
{
    if (!CCTouchHandler::initWithDelegate(pDelegate, nPriority))
    {
        return false;
    }
    // A handler initialised again keeps its set but forgets every touch it had claimed.
    if (!m_pClaimedTouches)
    {
        m_pClaimedTouches = new CCSet();
    }
    else
    {
        m_pClaimedTouches->removeAllObjects();
    }
    m_bSwallowsTouches = bSwallow;
    return true;
}

CCTargetedTouchHandler* CCTargetedTouchHandler::handlerWithDelegate(CCTouchDelegate* pDelegate, int nPriority,
                                                                    bool bSwallow)
{
    CCTargetedTouchHandler* pHandler = new CCTargetedTouchHandler();
    if (pHandler->initWithDelegate(pDelegate, nPriority, bSwallow))
    {
        pHandler->autorelease();
        return pHandler;
    }
    CC_SAFE_RELEASE_NULL(pHandler);
    return NULL;
}

NS_CC_END
