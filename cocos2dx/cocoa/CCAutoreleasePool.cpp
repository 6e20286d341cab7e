/*
 * Implements deferred release through a stack of autorelease pools owned by one shared manager. An
 * autoreleased object is appended to the current (top) pool, and its m_uAutoReleaseCount is raised
 * by one for each entry. Draining a pool with clear releases every entry once and lowers the count
 * to match. removeObject uses that count to stop scanning early. The manager creates a pool on
 * demand and never pops the bottom one, so a current pool exists from the first addObject until
 * the manager is destroyed.
 */
#include "CCAutoreleasePool.h"
#include "ccMacros.h"
#include <algorithm>

NS_CC_BEGIN

static CCPoolManager* s_pPoolManager = NULL;

CCAutoreleasePool::CCAutoreleasePool(void) {}

CCAutoreleasePool::~CCAutoreleasePool(void)
{
    clear();
}

void CCAutoreleasePool::addObject(CCObject* pObject)
{
    // The pool holds the caller's reference; draining gives it back.
    m_managedObjects.push_back(pObject);
    // An object autoreleased twice has two entries and a count of 2, and a drain releases it
    // twice.
    ++pObject->m_uAutoReleaseCount;
}

void CCAutoreleasePool::removeObject(CCObject* pObject)
{
    // Called from a dying object's destructor: forget its entries without releasing them.
    std::vector<CCObject*>::iterator it = m_managedObjects.begin();
    // The count check ends the scan as soon as every entry for this object has been removed.
    while (it != m_managedObjects.end() && pObject->m_uAutoReleaseCount > 0)
    {
        if (*it == pObject)
        {
            it = m_managedObjects.erase(it);
            --pObject->m_uAutoReleaseCount;
        }
        else
        {
            ++it;
        }
    }
}

void CCAutoreleasePool::clear()
{
    // Releasing may autorelease new objects into this pool; those stay for the next drain.
    std::vector<CCObject*> objects;
    // The swap empties the member before any release runs, so additions made during the loop land
    // in the now-empty member vector.
    objects.swap(m_managedObjects);
    // Releases in reverse order of addition: for entries A, B, C, C is released first and A last.
    for (std::vector<CCObject*>::reverse_iterator it = objects.rbegin(); it != objects.rend(); ++it)
    {
        CCObject* pObj = *it;
        --pObj->m_uAutoReleaseCount;
        pObj->release();
    }
}

// Created on first use and kept until purgePoolManager deletes it.
CCPoolManager* CCPoolManager::sharedPoolManager()
{
    if (s_pPoolManager == NULL)
    {
        s_pPoolManager = new CCPoolManager();
    }
    return s_pPoolManager;
}

void CCPoolManager::purgePoolManager()
{
    CC_SAFE_DELETE(s_pPoolManager);
}

CCPoolManager::CCPoolManager() : m_pCurReleasePool(0) {}

CCPoolManager::~CCPoolManager()
{
    // Drains every pool before any pool is released.
    finalize();
    // Keep the outermost pool drained but alive until the manager goes, as objects still point at it.
    m_pCurReleasePool = 0;
    // Pools are released from the top of the stack down to the bottom.
    while (!m_pReleasePoolStack.empty())
    {
        CCAutoreleasePool* pool = m_pReleasePoolStack.back();
        m_pReleasePoolStack.pop_back();
        pool->release();
    }
}

void CCPoolManager::finalize()
{
    // Drains from the bottom pool up. The pools stay on the stack and remain usable.
    for (size_t i = 0; i < m_pReleasePoolStack.size(); ++i)
    {
        m_pReleasePoolStack[i]->clear();
    }
}

void CCPoolManager::push()
{
    // The new pool becomes the current one, so later autoreleases go to it until pop.
    CCAutoreleasePool* pPool = new CCAutoreleasePool();
    m_pCurReleasePool = pPool;
    m_pReleasePoolStack.push_back(pPool);
}

void CCPoolManager::pop()
{
    // Nothing to do before the first push or getCurReleasePool.
    if (!m_pCurReleasePool)
    {
        return;
    }
    m_pCurReleasePool->clear();
    // With only one pool on the stack, it is drained but stays as the current pool.
    if (m_pReleasePoolStack.size() > 1)
    {
        m_pReleasePoolStack.pop_back();
        m_pCurReleasePool->release();
        m_pCurReleasePool = m_pReleasePoolStack.back();
    }
}

void CCPoolManager::removeObject(CCObject* pObject)
{
    // Searches from the bottom pool up and stops once the object has no entries left in any pool.
    for (size_t i = 0; i < m_pReleasePoolStack.size() && pObject->m_uAutoReleaseCount > 0; ++i)
    {
        m_pReleasePoolStack[i]->removeObject(pObject);
    }
}

void CCPoolManager::addObject(CCObject* pObject)
{
    getCurReleasePool()->addObject(pObject);
}

CCAutoreleasePool* CCPoolManager::getCurReleasePool()
{
    // The first autorelease on an empty stack creates the bottom pool.
    if (!m_pCurReleasePool)
    {
        push();
    }
    return m_pCurReleasePool;
}

NS_CC_END
