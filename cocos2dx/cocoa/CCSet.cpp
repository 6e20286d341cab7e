/*
 * Keeps a heap-allocated std::set of object pointers. Each distinct object holds exactly one
 * reference from the set: taken when it is added, given back when it is removed, cleared or the
 * set is destroyed. A copy shares the same objects and retains each one again. copy() returns a
 * new set with one reference that is not autoreleased.
 */
#include "CCSet.h"

NS_CC_BEGIN

CCSet::CCSet(void)
{
    m_pSet = new std::set<CCObject*>;
}

CCSet::CCSet(const CCSet& rSetObject) : CCObject()
{
    // Both sets now point at the same objects, so each object is retained once more for the new
    // set.
    m_pSet = new std::set<CCObject*>(*rSetObject.m_pSet);
    for (CCSetIterator it = m_pSet->begin(); it != m_pSet->end(); ++it)
    {
        (*it)->retain();
    }
}

CCSet::~CCSet(void)
{
    removeAllObjects();
    CC_SAFE_DELETE(m_pSet);
}

CCSet* CCSet::create()
{
    CCSet* pRet = new CCSet();
    pRet->autorelease();
    return pRet;
}

CCSet* CCSet::copy(void)
{
    return new CCSet(*this);
}

CCSet* CCSet::mutableCopy(void)
{
    return copy();
}

int CCSet::count(void)
{
    return (int)m_pSet->size();
}

void CCSet::addObject(CCObject* pObject)
{
    // insert reports false for a pointer already present, so a duplicate add takes no second
    // reference.
    if (m_pSet->insert(pObject).second)
    {
        CC_SAFE_RETAIN(pObject);
    }
}

void CCSet::removeObject(CCObject* pObject)
{
    if (m_pSet->erase(pObject) > 0)
    {
        CC_SAFE_RELEASE(pObject);
    }
}

void CCSet::removeAllObjects()
{
    std::set<CCObject*> objects;
    // The contents are swapped into a local set first, so a release that destroys an object and
    // changes this set cannot break the loop.
    objects.swap(*m_pSet);
    for (CCSetIterator it = objects.begin(); it != objects.end(); ++it)
    {
        if (*it)
        {
            (*it)->release();
        }
    }
}

bool CCSet::containsObject(CCObject* pObject)
{
    return m_pSet->find(pObject) != m_pSet->end();
}

CCSetIterator CCSet::begin(void)
{
    return m_pSet->begin();
}

CCSetIterator CCSet::end(void)
{
    return m_pSet->end();
}

// std::set orders by pointer value, so the "any" object returned is the one with the lowest
// address.
CCObject* CCSet::anyObject()
{
    if (!m_pSet || m_pSet->empty())
    {
        return 0;
    }
    return *m_pSet->begin();
}

NS_CC_END
