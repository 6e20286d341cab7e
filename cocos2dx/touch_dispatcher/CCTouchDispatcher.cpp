/*
 * Routes each touch phase from the platform view to registered delegates: for each touch the
 * targeted list is walked in order, then the running scene's node tree gets it, and last the
 * standard list gets a set with swallowed touches removed. Both lists are CCArrays sorted by
 * ascending priority; forceAddHandler builds them and rearrangeHandlers re-sorts them. Every
 * public change made while touches() holds a CCTouchDispatchLock is queued in m_deferredChanges or
 * flagged in m_bRearrangePending. The lock's destructor replays the queue through the force*
 * methods once the depth returns to zero.
 */
#include "CCTouchDispatcher.h"
#include "CCDirector.h"
#include "CCTouch.h"
#include "CCTouchHandler.h"
#include "cocoa/CCSet.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include <algorithm>

NS_CC_BEGIN

// Holds the dispatcher's handler lists still for the length of one dispatch. Only the outermost
// dispatch applies what was deferred, so a nested one cannot change (or free) handlers that the
// outer one is still walking.
class CCTouchDispatchLock
{
public:
    explicit CCTouchDispatchLock(CCTouchDispatcher* pDispatcher) : m_pDispatcher(pDispatcher)
    {
        // A handler may drop the last other reference to the dispatcher (a new one installed).
        m_pDispatcher->retain();
        // The depth, not the flag, decides when the lock ends: with two nested dispatches it goes
        // 1, 2, back to 1 (still locked), then 0.
        ++m_pDispatcher->m_nDispatchDepth;
        m_pDispatcher->m_bLocked = true;
    }
    ~CCTouchDispatchLock()
    {
        if (--m_pDispatcher->m_nDispatchDepth == 0)
        {
            // Cleared before the replay, so registrations made by code running inside
            // applyDeferredChanges (for example a delegate being freed) go straight into the lists
            // instead of waiting for the next dispatch to end.
            m_pDispatcher->m_bLocked = false;
            m_pDispatcher->applyDeferredChanges();
        }
        // Matches the retain in the constructor; it comes last because it may free the dispatcher.
        m_pDispatcher->release();
    }

private:
    CCTouchDispatcher* m_pDispatcher;
};

// Orders handlers by ascending priority for std::stable_sort in rearrangeHandlers; both arguments
// must be CCTouchHandler objects.
static bool lessPriority(CCObject* p1, CCObject* p2)
{
    return static_cast<CCTouchHandler*>(p1)->getPriority() < static_cast<CCTouchHandler*>(p2)->getPriority();
}

CCTouchDispatcher::CCTouchDispatcher()
    : m_pTargetedHandlers(NULL), m_pStandardHandlers(NULL), m_bLocked(false), m_nDispatchDepth(0),
      m_bRearrangePending(false), m_bDispatchEvents(true)
{
    // Slot i maps dispatch index i to phase i, which touches() reads back as the phase.
    for (int i = 0; i < ccTouchMax; i++)
    {
        m_sHandlerHelperData[i].m_type = i;
    }
}

CCTouchDispatcher::~CCTouchDispatcher()
{
    // Handlers still queued for addition carry the retain taken when they were queued; it is
    // dropped here because they never reached a list.
    for (size_t i = 0; i < m_deferredChanges.size(); i++)
    {
        CC_SAFE_RELEASE(m_deferredChanges[i].handler);
    }
    m_deferredChanges.clear();
    CC_SAFE_RELEASE(m_pTargetedHandlers);
    CC_SAFE_RELEASE(m_pStandardHandlers);
}

bool CCTouchDispatcher::init(void)
{
    m_bDispatchEvents = true;
    // init can run again: existing lists and their handlers are kept, and only the lock state and
    // the dispatch flag are reset.
    if (!m_pTargetedHandlers)
    {
        m_pTargetedHandlers = new CCArray();
        m_pTargetedHandlers->initWithCapacity(8);
    }
    if (!m_pStandardHandlers)
    {
        m_pStandardHandlers = new CCArray();
        m_pStandardHandlers->initWithCapacity(4);
    }
    m_bLocked = false;
    m_nDispatchDepth = 0;
    m_bRearrangePending = false;
    for (int i = 0; i < ccTouchMax; i++)
    {
        m_sHandlerHelperData[i].m_type = i;
    }
    return true;
}

bool CCTouchDispatcher::isDispatchEvents(void)
{
    return m_bDispatchEvents;
}

void CCTouchDispatcher::setDispatchEvents(bool bDispatchEvents)
{
    m_bDispatchEvents = bDispatchEvents;
}

// -- Registration ----------------------------------------------------------------------------

void CCTouchDispatcher::forceAddHandler(CCTouchHandler* pHandler, CCArray* pArray)
{
    // Before every handler of a higher priority value and every one of the same value.
    unsigned int u = 0;
    // u ends as the number of handlers with a strictly lower priority value. Example: priorities
    // [-1, 0, 0, 5] and a new handler at 0 give u = 1, so the list becomes [-1, new 0, 0, 0, 5].
    for (unsigned int i = 0; i < pArray->count(); i++)
    {
        CCTouchHandler* h = static_cast<CCTouchHandler*>(pArray->objectAtIndex(i));
        if (h->getPriority() < pHandler->getPriority())
        {
            ++u;
        }
        // The duplicate check covers only the array passed in; on a match, nothing is inserted.
        if (h->getDelegate() == pHandler->getDelegate())
        {
            CCAssert(0, "The handler has been added.");
            return;
        }
    }
    pArray->insertObject(pHandler, u);
}

void CCTouchDispatcher::addStandardDelegate(CCTouchDelegate* pDelegate, int nPriority)
{
    if (!pDelegate)
    {
        return;
    }
    // The new handler is autoreleased, so it outlives this frame only if a list or the deferred
    // queue keeps it.
    CCTouchHandler* pHandler = CCStandardTouchHandler::handlerWithDelegate(pDelegate, nPriority);
    if (!m_bLocked)
    {
        forceAddHandler(pHandler, m_pStandardHandlers);
    }
    else
    {
        // Retained because a plain vector holds it until the outermost dispatch ends;
        // applyDeferredChanges releases it after inserting.
        pHandler->retain();
        DeferredChange change = {DeferredChange::kAddStandard, pHandler, pDelegate};
        m_deferredChanges.push_back(change);
    }
}

void CCTouchDispatcher::addTargetedDelegate(CCTouchDelegate* pDelegate, int nPriority, bool bSwallowsTouches)
{
    if (!pDelegate)
    {
        return;
    }
    CCTouchHandler* pHandler =
        CCTargetedTouchHandler::handlerWithDelegate(pDelegate, nPriority, bSwallowsTouches);
    if (!m_bLocked)
    {
        forceAddHandler(pHandler, m_pTargetedHandlers);
    }
    else
    {
        // Same deferral as for standard handlers, tagged for the targeted list.
        pHandler->retain();
        DeferredChange change = {DeferredChange::kAddTargeted, pHandler, pDelegate};
        m_deferredChanges.push_back(change);
    }
}

void CCTouchDispatcher::forceRemoveDelegate(CCTouchDelegate* pDelegate)
{
    // The handler may hold the last reference to its delegate: keep it until it is out of the list.
    if (CCTouchHandler* pHandler = findHandler(m_pTargetedHandlers, pDelegate))
    {
        pHandler->retain();
        m_pTargetedHandlers->removeObject(pHandler);
        pHandler->release();
        // At most one handler goes per call: a match in the targeted list ends the search before
        // the standard list is looked at.
        return;
    }
    if (CCTouchHandler* pHandler = findHandler(m_pStandardHandlers, pDelegate))
    {
        pHandler->retain();
        m_pStandardHandlers->removeObject(pHandler);
        pHandler->release();
    }
}

void CCTouchDispatcher::removeDelegate(CCTouchDelegate* pDelegate)
{
    if (pDelegate == NULL)
    {
        return;
    }
    if (!m_bLocked)
    {
        forceRemoveDelegate(pDelegate);
    }
    else
    {
        // Queued by delegate, not by handler, so an addition of the same delegate queued earlier
        // in this dispatch is applied first and then removed again.
        DeferredChange change = {DeferredChange::kRemove, NULL, pDelegate};
        m_deferredChanges.push_back(change);
    }
}

void CCTouchDispatcher::forceRemoveAllDelegates(void)
{
    // Fresh lists first: delegates freed with their handlers may call back into the dispatcher.
    CCArray* pOldStandard = m_pStandardHandlers;
    CCArray* pOldTargeted = m_pTargetedHandlers;
    m_pStandardHandlers = new CCArray();
    m_pStandardHandlers->initWithCapacity(4);
    m_pTargetedHandlers = new CCArray();
    m_pTargetedHandlers->initWithCapacity(8);
    CC_SAFE_RELEASE(pOldStandard);
    CC_SAFE_RELEASE(pOldTargeted);
}

void CCTouchDispatcher::removeAllDelegates(void)
{
    if (!m_bLocked)
    {
        forceRemoveAllDelegates();
    }
    else
    {
        // Order in the queue matters: additions queued before this entry are applied and then
        // wiped, and additions queued after it survive.
        DeferredChange change = {DeferredChange::kRemoveAll, NULL, NULL};
        m_deferredChanges.push_back(change);
    }
}

CCTouchHandler* CCTouchDispatcher::findHandler(CCTouchDelegate* pDelegate)
{
    if (CCTouchHandler* pHandler = findHandler(m_pTargetedHandlers, pDelegate))
    {
        return pHandler;
    }
    return findHandler(m_pStandardHandlers, pDelegate);
}

CCTouchHandler* CCTouchDispatcher::findHandler(CCArray* pArray, CCTouchDelegate* pDelegate)
{
    // When the assert is compiled out, a NULL array or delegate returns NULL; otherwise the result
    // is the first handler whose delegate matches by pointer.
    CCAssert(pArray != NULL && pDelegate != NULL, "Invalid parameters");
    if (!pArray || !pDelegate)
    {
        return NULL;
    }
    for (unsigned int i = 0; i < pArray->count(); i++)
    {
        CCTouchHandler* pHandler = static_cast<CCTouchHandler*>(pArray->objectAtIndex(i));
        if (pHandler->getDelegate() == pDelegate)
        {
            return pHandler;
        }
    }
    return NULL;
}

void CCTouchDispatcher::rearrangeHandlers(CCArray* pArray)
{
    // Stable, so handlers of equal priority keep their relative order.
    CCObject** begin = pArray->data->arr;
    // Sorts the CCArray's raw storage in place, which leaves its element count and reference
    // counts untouched.
    std::stable_sort(begin, begin + pArray->data->num, lessPriority);
}

void CCTouchDispatcher::setPriority(int nPriority, CCTouchDelegate* pDelegate)
{
    CCAssert(pDelegate != NULL, "Invalid parameter");
    if (!pDelegate)
    {
        return;
    }
    CCTouchHandler* handler = findHandler(pDelegate);
    CCAssert(handler != NULL, "Cannot find a handler for the delegate");
    // An unchanged priority returns before any sort.
    if (handler == NULL || handler->getPriority() == nPriority)
    {
        return;
    }
    // The stored priority changes at once even while locked; only the list order waits.
    handler->setPriority(nPriority);
    if (m_bLocked)
    {
        // The lists stay in their order until the dispatch under way has finished.
        m_bRearrangePending = true;
        return;
    }
    rearrangeHandlers(m_pTargetedHandlers);
    rearrangeHandlers(m_pStandardHandlers);
}

void CCTouchDispatcher::applyDeferredChanges(void)
{
    // Taken out first: releasing handlers may run code that registers or removes delegates again.
    std::vector<DeferredChange> changes;
    changes.swap(m_deferredChanges);
    for (size_t i = 0; i < changes.size(); i++)
    {
        DeferredChange& change = changes[i];
        switch (change.kind)
        {
        case DeferredChange::kAddTargeted:
            // Insertion uses each handler's priority at replay time, and forceAddHandler's
            // duplicate check still applies, so a delegate added twice to the same list during one
            // dispatch ends up there once.
            forceAddHandler(change.handler, m_pTargetedHandlers);
            break;
        case DeferredChange::kAddStandard:
            forceAddHandler(change.handler, m_pStandardHandlers);
            break;
        case DeferredChange::kRemove:
            forceRemoveDelegate(change.delegate);
            break;
        case DeferredChange::kRemoveAll:
            forceRemoveAllDelegates();
            break;
        }
        // Balances the retain taken when an addition was queued; removal entries hold NULL and are
        // skipped.
        CC_SAFE_RELEASE(change.handler);
    }
    // The re-sort runs after every queued change has been applied.
    if (m_bRearrangePending)
    {
        m_bRearrangePending = false;
        rearrangeHandlers(m_pTargetedHandlers);
        rearrangeHandlers(m_pStandardHandlers);
    }
}

// -- Dispatch --------------------------------------------------------------------------------

void CCTouchDispatcher::touches(CCSet* pTouches, CCEvent* pEvent, unsigned int uIndex,
                                CCTouchDelegate* pExcluded)
{
    // uIndex selects the phase. An out-of-range index or a NULL set returns before the lock is
    // taken, so no deferred changes are replayed.
    CCAssert(uIndex < ccTouchMax, "Invalid index");
    if (uIndex >= ccTouchMax || pTouches == NULL)
    {
        return;
    }

    // From here until the function returns, registrations are queued, which keeps the counts read
    // below valid for every loop.
    CCTouchDispatchLock lock(this);

    // The lists do not change while the lock is held.
    unsigned int uTargetedHandlersCount = m_pTargetedHandlers->count();
    unsigned int uStandardHandlersCount = m_pStandardHandlers->count();
    // A copy is needed only when both kinds of handler exist: with no standard handlers nothing
    // reads the reduced set, and with no targeted handlers nothing is swallowed. Example: two
    // touches, one swallowed, leave the copy with one touch for the standard handlers.
    bool bNeedsMutableSet = (uTargetedHandlersCount > 0 && uStandardHandlersCount > 0);

    // The standard handlers get what the targeted ones did not swallow.
    CCSet* pMutableTouches = bNeedsMutableSet ? pTouches->mutableCopy() : pTouches;

    // Equals uIndex, as set in the constructor and init.
    int type = m_sHandlerHelperData[uIndex].m_type;

    CCDirector* pDirector = CCDirector::sharedDirector();
    // With no targeted handlers and no running scene, no one in this stage could be offered the
    // touch, so the per-touch loop is skipped.
    if (uTargetedHandlersCount > 0 || pDirector->getRunningScene() != NULL)
    {
        // Iterates the caller's set, not the copy, so removing swallowed touches from the copy
        // does not disturb the iteration.
        for (CCSetIterator setIter = pTouches->begin(); setIter != pTouches->end(); ++setIter)
        {
            CCTouch* pTouch = static_cast<CCTouch*>(*setIter);
            bool bSwallowed = false;

            for (unsigned int i = 0; i < uTargetedHandlersCount; i++)
            {
                CCTargetedTouchHandler* pHandler =
                    static_cast<CCTargetedTouchHandler*>(m_pTargetedHandlers->objectAtIndex(i));
                CCTouchDelegate* pDelegate = pHandler->getDelegate();
                if (pExcluded != NULL && pDelegate == pExcluded)
                {
                    continue;
                }

                bool bClaimed = false;
                // A began touch is offered to each handler in order until one claims and swallows
                // it. A handler that claims without swallowing records it in its claimed set, and
                // the touch moves on to the next handler.
                if (type == CCTOUCHBEGAN)
                {
                    bClaimed = pDelegate->ccTouchBegan(pTouch, pEvent);
                    if (bClaimed)
                    {
                        pHandler->getClaimedTouches()->addObject(pTouch);
                    }
                }
                else if (pHandler->getClaimedTouches()->containsObject(pTouch))
                {
                    // Later phases reach only handlers whose claimed set holds this touch, so a
                    // touch no one claimed at began passes the targeted handlers by.
                    bClaimed = true;
                    switch (type)
                    {
                    case CCTOUCHMOVED:
                        pDelegate->ccTouchMoved(pTouch, pEvent);
                        break;
                    case CCTOUCHENDED:
                        pDelegate->ccTouchEnded(pTouch, pEvent);
                        // Removed after the callback, so the touch is still in the claimed set
                        // while ccTouchEnded runs; cancellation does the same.
                        pHandler->getClaimedTouches()->removeObject(pTouch);
                        break;
                    case CCTOUCHCANCELLED:
                        pDelegate->ccTouchCancelled(pTouch, pEvent);
                        pHandler->getClaimedTouches()->removeObject(pTouch);
                        break;
                    }
                }

                // Swallowing needs a claim in this phase: a swallowing handler that declined the
                // touch at began lets it pass.
                if (bClaimed && pHandler->isSwallowsTouches())
                {
                    if (bNeedsMutableSet)
                    {
                        pMutableTouches->removeObject(pTouch);
                    }
                    bSwallowed = true;
                    break;
                }
            }

            // What no swallowing handler took goes down the running scene's tree. Whether a node
            // claimed it does not matter to the standard handlers.
            if (!bSwallowed)
            {
                // Looked up for each touch, so a scene replaced by an earlier callback in this
                // dispatch gets the following touches.
                if (CCScene* pScene = pDirector->getRunningScene())
                {
                    pScene->dispatchTouch(NULL, pTouch, pEvent, type, pExcluded);
                }
            }
        }
    }

    // Skipped when every touch was swallowed and the copy is empty.
    if (uStandardHandlersCount > 0 && pMutableTouches->count() > 0)
    {
        // Every standard handler, in priority order, gets the same set; none of them can keep it
        // from the others.
        for (unsigned int i = 0; i < uStandardHandlersCount; i++)
        {
            CCTouchHandler* pHandler = static_cast<CCTouchHandler*>(m_pStandardHandlers->objectAtIndex(i));
            CCTouchDelegate* pDelegate = pHandler->getDelegate();
            if (pExcluded != NULL && pDelegate == pExcluded)
            {
                continue;
            }
            switch (type)
            {
            case CCTOUCHBEGAN:
                pDelegate->ccTouchesBegan(pMutableTouches, pEvent);
                break;
            case CCTOUCHMOVED:
                pDelegate->ccTouchesMoved(pMutableTouches, pEvent);
                break;
            case CCTOUCHENDED:
                pDelegate->ccTouchesEnded(pMutableTouches, pEvent);
                break;
            case CCTOUCHCANCELLED:
                pDelegate->ccTouchesCancelled(pMutableTouches, pEvent);
                break;
            }
        }
    }

    if (bNeedsMutableSet)
    {
        // Only the copy made above is released; the caller's set is left as it was passed in.
        pMutableTouches->release();
    }
}

void CCTouchDispatcher::touchesBegan(CCSet* touches, CCEvent* pEvent)
{
    // While dispatch is disabled the whole event is dropped, including for handlers that claimed a
    // touch earlier.
    if (m_bDispatchEvents)
    {
        this->touches(touches, pEvent, CCTOUCHBEGAN);
    }
}

void CCTouchDispatcher::touchesMoved(CCSet* touches, CCEvent* pEvent)
{
    if (m_bDispatchEvents)
    {
        this->touches(touches, pEvent, CCTOUCHMOVED);
    }
}

void CCTouchDispatcher::touchesEnded(CCSet* touches, CCEvent* pEvent)
{
    if (m_bDispatchEvents)
    {
        this->touches(touches, pEvent, CCTOUCHENDED);
    }
}

void CCTouchDispatcher::touchesCancelled(CCSet* touches, CCEvent* pEvent)
{
    if (m_bDispatchEvents)
    {
        this->touches(touches, pEvent, CCTOUCHCANCELLED);
    }
}

NS_CC_END
