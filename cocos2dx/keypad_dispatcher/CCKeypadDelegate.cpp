/*
 * Implements CCKeypadHandler, the reference-counted holder the dispatcher keeps for each keypad
 * delegate. When the delegate is also a CCObject, the handler retains it while held and releases
 * it when the handler replaces it or is destroyed.
 */
#include "CCKeypadDelegate.h"
#include "ccMacros.h"

NS_CC_BEGIN

CCKeypadHandler::~CCKeypadHandler()
{
    // Routing through setDelegate releases a CCObject delegate.
    setDelegate(NULL);
}

void CCKeypadHandler::setDelegate(CCKeypadDelegate* pDelegate)
{
    // Plain C++ delegates are not reference counted; engine objects are.
    if (CCObject* pNew = dynamic_cast<CCObject*>(pDelegate))
    {
        // Retaining the new delegate before releasing the old means setting the same delegate
        // again never drops its count to zero.
        pNew->retain();
    }
    if (CCObject* pOld = dynamic_cast<CCObject*>(m_pDelegate))
    {
        pOld->release();
    }
    m_pDelegate = pDelegate;
}

bool CCKeypadHandler::initWithDelegate(CCKeypadDelegate* pDelegate)
{
    CCAssert(pDelegate != NULL, "It's a wrong delegate!");
    setDelegate(pDelegate);
    // The only failure is a NULL delegate, which also reaches here when the assertion is compiled
    // out.
    return pDelegate != NULL;
}

CCKeypadHandler* CCKeypadHandler::handlerWithDelegate(CCKeypadDelegate* pDelegate)
{
    CCKeypadHandler* pHandler = new CCKeypadHandler();
    if (pHandler->initWithDelegate(pDelegate))
    {
        pHandler->autorelease();
        return pHandler;
    }
    // A failed handler is released rather than autoreleased, and the caller gets NULL.
    pHandler->release();
    return NULL;
}

NS_CC_END
