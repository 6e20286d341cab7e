/*
 * Delivers named notifications to observers. Each CCNotificationObserver pairs a target and a name
 * with either a C++ member selector or a script handler, and the centre holds one reference to
 * each observer in m_observers. detach is the single way out: it marks the observer inactive,
 * drops it from the vector, releases its script handler and drops the centre's reference.
 * postNotification walks a retained snapshot and skips inactive entries, so observers may change
 * the list during a post. A separate centre-wide handler, m_scriptHandler, gets every posted
 * notification after the observers; getScriptHandler tells the script engine which handler the
 * current call is for.
 */
#include "CCNotificationCenter.h"
#include "script_support/CCScriptSupport.h"
#include <cstring>

NS_CC_BEGIN

static CCNotificationCenter* s_sharedNotifCenter = NULL;

namespace
{
// 0 means "no handler" throughout the centre; with no script engine installed nothing is released.
void releaseScriptHandler(int nHandler)
{
    if (nHandler == 0)
    {
        return;
    }
    CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    if (pEngine)
    {
        pEngine->removeScriptHandler(nHandler);
    }
}
} // namespace

CCNotificationCenter::CCNotificationCenter() : m_scriptHandler(0), m_nDispatchingHandler(0) {}

CCNotificationCenter::~CCNotificationCenter()
{
    std::vector<CCNotificationObserver*> observers;
    // m_observers is emptied before any handler is released, so anything those releases reach
    // finds no observers.
    observers.swap(m_observers);
    for (size_t i = 0; i < observers.size(); ++i)
    {
        observers[i]->m_bActive = false;
        releaseScriptHandler(observers[i]->getHandler());
        observers[i]->release();
    }
    unregisterScriptObserver();
}

CCNotificationCenter* CCNotificationCenter::sharedNotificationCenter(void)
{
    if (!s_sharedNotifCenter)
    {
        s_sharedNotifCenter = new CCNotificationCenter;
    }
    return s_sharedNotifCenter;
}

void CCNotificationCenter::purgeNotificationCenter(void)
{
    // A post under way holds its own reference, so purging from an observer is safe.
    CC_SAFE_RELEASE_NULL(s_sharedNotifCenter);
}

bool CCNotificationCenter::observerExisted(CCObject* target, const char* name)
{
    for (size_t i = 0; i < m_observers.size(); ++i)
    {
        CCNotificationObserver* pObserver = m_observers[i];
        // Target and name are compared, but not the selector or handler: one pair can be
        // registered only once, whether as a C++ or a script observer.
        if (pObserver->m_target == target && pObserver->m_name == name)
        {
            return true;
        }
    }
    return false;
}

void CCNotificationCenter::detach(CCNotificationObserver* pObserver)
{
    // Marking the observer inactive first stops a post that still holds it in its snapshot from
    // calling it.
    pObserver->m_bActive = false;
    for (std::vector<CCNotificationObserver*>::iterator it = m_observers.begin(); it != m_observers.end();
         ++it)
    {
        if (*it == pObserver)
        {
            m_observers.erase(it);
            break;
        }
    }
    int nHandler = pObserver->getHandler();
    // The handler is cleared before it is released, so the observer no longer reports it to
    // getObserverHandlerByName or unregisterScriptObserver.
    pObserver->m_nHandler = 0;
    releaseScriptHandler(nHandler);
    // This drops the centre's reference; the observer is freed now only if no post is holding it.
    pObserver->release();
}

void CCNotificationCenter::addObserver(CCObject* target, SEL_CallFuncO selector, const char* name,
                                       CCObject* obj)
{
    // A NULL name or a duplicate target and name pair is ignored without notice; otherwise the
    // reference from new becomes the centre's reference.
    if (!name || observerExisted(target, name))
    {
        return;
    }
    CCNotificationObserver* pObserver = new CCNotificationObserver(target, selector, name, obj);
    m_observers.push_back(pObserver);
}

void CCNotificationCenter::removeObserver(CCObject* target, const char* name)
{
    if (!name)
    {
        return;
    }
    for (size_t i = 0; i < m_observers.size(); ++i)
    {
        CCNotificationObserver* pObserver = m_observers[i];
        if (pObserver->m_target == target && pObserver->m_name == name)
        {
            detach(pObserver);
            return;
        }
    }
}

int CCNotificationCenter::removeAllObservers(CCObject* target)
{
    std::vector<CCNotificationObserver*> toRemove;
    // Matches are collected first because detach erases from m_observers, which would shift the
    // indices of a loop running over it.
    for (size_t i = 0; i < m_observers.size(); ++i)
    {
        if (m_observers[i]->m_target == target)
        {
            toRemove.push_back(m_observers[i]);
        }
    }
    for (size_t i = 0; i < toRemove.size(); ++i)
    {
        detach(toRemove[i]);
    }
    return (int)toRemove.size();
}

void CCNotificationCenter::removeAllObservers()
{
    // Works on the shared centre rather than on this object, and does nothing when none exists.
    CCNotificationCenter* pCenter = s_sharedNotifCenter;
    if (!pCenter)
    {
        return;
    }
    while (!pCenter->m_observers.empty())
    {
        // Each detach erases the last element, so the loop ends when the vector is empty.
        pCenter->detach(pCenter->m_observers.back());
    }
    pCenter->unregisterScriptObserver();
}

void CCNotificationCenter::registerScriptObserver(CCObject* target, int handler, const char* name)
{
    if (!name || observerExisted(target, name))
    {
        return;
    }
    CCNotificationObserver* pObserver = new CCNotificationObserver(target, NULL, name, NULL);
    pObserver->setHandler(handler);
    m_observers.push_back(pObserver);
}

void CCNotificationCenter::unregisterScriptObserver(CCObject* target, const char* name)
{
    if (!name)
    {
        return;
    }
    for (size_t i = 0; i < m_observers.size(); ++i)
    {
        CCNotificationObserver* pObserver = m_observers[i];
        // Only script observers (handler non-zero) match, so a C++ observer with the same target
        // and name is left in place.
        if (pObserver->m_target == target && pObserver->m_name == name && pObserver->m_nHandler != 0)
        {
            detach(pObserver);
            return;
        }
    }
}

void CCNotificationCenter::registerScriptObserver(int handler)
{
    // Registering the current handler again is a no-op; any other handler first releases the
    // previous one.
    if (handler == m_scriptHandler)
    {
        return;
    }
    unregisterScriptObserver();
    m_scriptHandler = handler;
}

void CCNotificationCenter::unregisterScriptObserver(void)
{
    int nHandler = m_scriptHandler;
    m_scriptHandler = 0;
    releaseScriptHandler(nHandler);
}

void CCNotificationCenter::postNotification(const char* name)
{
    postNotification(name, NULL);
}

void CCNotificationCenter::postNotification(const char* name, CCObject* object)
{
    if (!name)
    {
        return;
    }
    // Observers may remove themselves or others, add observers, post again or purge the centre.
    retain();
    // The snapshot is taken before any observer runs, so observers added during this post are not
    // called by it.
    std::vector<CCNotificationObserver*> observers(m_observers);
    for (size_t i = 0; i < observers.size(); ++i)
    {
        observers[i]->retain();
    }

    for (size_t i = 0; i < observers.size(); ++i)
    {
        CCNotificationObserver* pObserver = observers[i];
        if (!pObserver->m_bActive || pObserver->m_name != name)
        {
            continue;
        }
        // Objects filter delivery. An observer registered with object B skips a post of object A,
        // but receives it if either object is NULL.
        if (pObserver->m_object != object && pObserver->m_object != NULL && object != NULL)
        {
            continue;
        }
        if (pObserver->m_nHandler != 0)
        {
            CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine();
            if (pEngine)
            {
                // Saved and restored so that a post made from inside a script observer leaves
                // getScriptHandler pointing at the outer observer afterwards.
                int nSaved = m_nDispatchingHandler;
                m_nDispatchingHandler = pObserver->m_nHandler;
                pEngine->executeNotificationEvent(this, name);
                m_nDispatchingHandler = nSaved;
            }
        }
        else
        {
            // Passes the posted object, or the observer's own object when the post has none.
            pObserver->performSelector(object);
        }
    }

    // The centre-wide handler runs once per post, even when no observer matched;
    // m_nDispatchingHandler is back to its outer value here, which is 0 outside nested posts.
    if (m_scriptHandler != 0)
    {
        CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine();
        if (pEngine)
        {
            pEngine->executeNotificationEvent(this, name);
        }
    }

    for (size_t i = 0; i < observers.size(); ++i)
    {
        // Observers detached during the post may be freed here, and the centre itself at release()
        // if it was purged.
        observers[i]->release();
    }
    release();
}

int CCNotificationCenter::getScriptHandler()
{
    // A non-zero m_nDispatchingHandler means a script observer's call is under way.
    return m_nDispatchingHandler != 0 ? m_nDispatchingHandler : m_scriptHandler;
}

int CCNotificationCenter::getObserverHandlerByName(const char* name)
{
    if (!name)
    {
        return 0;
    }
    for (size_t i = 0; i < m_observers.size(); ++i)
    {
        CCNotificationObserver* pObserver = m_observers[i];
        // Returns the first script observer with that name, in the order of registration, whatever
        // its target.
        if (pObserver->m_nHandler != 0 && pObserver->m_name == name)
        {
            return pObserver->m_nHandler;
        }
    }
    return 0;
}

CCNotificationObserver::CCNotificationObserver(CCObject* target, SEL_CallFuncO selector, const char* name,
                                               CCObject* obj)
    : m_target(target), m_selector(selector), m_name(name ? name : ""), m_object(obj), m_nHandler(0),
      m_bActive(true)
{
}

CCNotificationObserver::~CCNotificationObserver() {}

// Script observers have no selector, so this does nothing for them.
void CCNotificationObserver::performSelector(CCObject* obj)
{
    if (m_target && m_selector)
    {
        (m_target->*m_selector)(obj ? obj : m_object);
    }
}

CCObject* CCNotificationObserver::getTarget()
{
    return m_target;
}

SEL_CallFuncO CCNotificationObserver::getSelector()
{
    return m_selector;
}

const char* CCNotificationObserver::getName()
{
    return m_name.c_str();
}

CCObject* CCNotificationObserver::getObject()
{
    return m_object;
}

int CCNotificationObserver::getHandler()
{
    return m_nHandler;
}

void CCNotificationObserver::setHandler(int var)
{
    m_nHandler = var;
}

NS_CC_END
