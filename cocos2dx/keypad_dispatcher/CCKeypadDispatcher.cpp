/*
 * Implements a dispatcher that keeps one CCKeypadHandler per delegate in a CCArray and calls them
 * in order for back and menu keys. Adding and removing act at once, unless a dispatch is running
 * (m_bLocked). In that case they are queued in m_deferredChanges and replayed in order when the
 * outermost dispatch ends. m_nDispatchDepth counts dispatches started from inside delegate
 * callbacks, so only the outermost one unlocks.
 */
#include "CCKeypadDispatcher.h"
#include "ccMacros.h"

NS_CC_BEGIN

CCKeypadDispatcher::CCKeypadDispatcher() : m_bLocked(false), m_nDispatchDepth(0)
{
    m_pDelegates = new CCArray();
    m_pDelegates->initWithCapacity(4);
}

CCKeypadDispatcher::~CCKeypadDispatcher()
{
    CC_SAFE_RELEASE(m_pDelegates);
}

void CCKeypadDispatcher::addDelegate(CCKeypadDelegate* pDelegate)
{
    // NULL is ignored outright, not even queued.
    if (!pDelegate)
    {
        return;
    }
    if (!m_bLocked)
    {
        forceAddDelegate(pDelegate);
    }
    else
    {
        // The queued entry holds the raw pointer without retaining the delegate.
        DeferredChange change = {DeferredChange::kAdd, pDelegate};
        m_deferredChanges.push_back(change);
    }
}

void CCKeypadDispatcher::removeDelegate(CCKeypadDelegate* pDelegate)
{
    if (!pDelegate)
    {
        return;
    }
    if (!m_bLocked)
    {
        forceRemoveDelegate(pDelegate);
    }
    else
    {
        DeferredChange change = {DeferredChange::kRemove, pDelegate};
        m_deferredChanges.push_back(change);
    }
}

void CCKeypadDispatcher::removeAllDelegates()
{
    if (m_bLocked)
    {
        DeferredChange change = {DeferredChange::kRemoveAll, NULL};
        m_deferredChanges.push_back(change);
        return;
    }
    // A fresh list first: delegates freed with their handlers may call back into the dispatcher.
    CCArray* pOld = m_pDelegates;
    m_pDelegates = new CCArray();
    m_pDelegates->initWithCapacity(4);
    pOld->release();
}

void CCKeypadDispatcher::forceAddDelegate(CCKeypadDelegate* pDelegate)
{
    // A linear scan makes a second add of the same delegate a no-op, so the list never holds
    // duplicates.
    for (unsigned int i = 0; i < m_pDelegates->count(); i++)
    {
        if (static_cast<CCKeypadHandler*>(m_pDelegates->objectAtIndex(i))->getDelegate() == pDelegate)
        {
            return;
        }
    }
    CCKeypadHandler* pHandler = CCKeypadHandler::handlerWithDelegate(pDelegate);
    if (pHandler)
    {
        m_pDelegates->addObject(pHandler);
    }
}

void CCKeypadDispatcher::forceRemoveDelegate(CCKeypadDelegate* pDelegate)
{
    for (unsigned int i = 0; i < m_pDelegates->count(); i++)
    {
        CCKeypadHandler* pHandler = static_cast<CCKeypadHandler*>(m_pDelegates->objectAtIndex(i));
        if (pHandler->getDelegate() == pDelegate)
        {
            // The handler may hold the last reference to its delegate: out of the list first.
            pHandler->retain();
            m_pDelegates->removeObjectAtIndex(i);
            pHandler->release();
            // Only the first match is removed, which is enough because duplicates are never added.
            return;
        }
    }
}

void CCKeypadDispatcher::applyDeferredChanges()
{
    std::vector<DeferredChange> changes;
    // Moving the queue into a local empties the member first, and the loop then iterates a vector
    // nothing else can change.
    changes.swap(m_deferredChanges);
    for (size_t i = 0; i < changes.size(); i++)
    {
        switch (changes[i].kind)
        {
        case DeferredChange::kAdd:
            forceAddDelegate(changes[i].delegate);
            break;
        case DeferredChange::kRemove:
            forceRemoveDelegate(changes[i].delegate);
            break;
        case DeferredChange::kRemoveAll:
            // m_bLocked is false by now, so this clears at once instead of queuing again.
            removeAllDelegates();
            break;
        }
    }
}

bool CCKeypadDispatcher::dispatchKeypadMSG(ccKeypadMSGType nMsgType)
{
    // Unknown message types reach no delegate and report false.
    if (nMsgType != kTypeBackClicked && nMsgType != kTypeMenuClicked)
    {
        return false;
    }

    // The dispatcher retains itself, so a callback that releases it cannot free it before the
    // unlock below.
    retain();
    ++m_nDispatchDepth;
    m_bLocked = true;

    // The list does not change while locked; the handlers keep their delegates alive.
    unsigned int count = m_pDelegates->count();
    for (unsigned int i = 0; i < count; i++)
    {
        CCKeypadDelegate* pDelegate =
            static_cast<CCKeypadHandler*>(m_pDelegates->objectAtIndex(i))->getDelegate();
        if (nMsgType == kTypeBackClicked)
        {
            // Delegates are called in array order, which is the order they were added.
            pDelegate->keyBackClicked();
        }
        else
        {
            pDelegate->keyMenuClicked();
        }
    }

    // With a nested dispatch from inside keyBackClicked, the inner one leaves depth at 1 and stays
    // locked; only the outer one, at 0, unlocks and replays the queue.
    if (--m_nDispatchDepth == 0)
    {
        m_bLocked = false;
        applyDeferredChanges();
    }
    release();
    return true;
}

NS_CC_END
