/*
 * Implements the base object's reference counting. A new object starts with one reference; retain
 * adds one and release deletes the object at zero. autorelease hands the object to the shared pool
 * manager. The destructor takes the object out of any pools and out of the script engine. A global
 * counter hands out ids, and a second one tracks how many objects are alive.
 */
#include "CCObject.h"
#include "CCAutoreleasePool.h"
#include "ccMacros.h"
#include "script_support/CCScriptSupport.h"

NS_CC_BEGIN

namespace
{
std::atomic<unsigned int> s_uObjectCount{0};
std::atomic<unsigned int> s_uLiveObjects{0};
}

CCObject* CCCopying::copyWithZone(CCZone* pZone)
{
    CC_UNUSED_PARAM(pZone);
    // The base class has no copy behaviour; copy() works only for types that override
    // copyWithZone.
    CCAssert(0, "not implement");
    return 0;
}

CCObject::CCObject(void) : m_nLuaID(0), m_uScriptRetains(0), m_uReference(1), m_uAutoReleaseCount(0)
{
    // Pre-increment, so the first object gets id 1 and 0 is never handed out.
    m_uID = ++s_uObjectCount;
    ++s_uLiveObjects;
}

CCObject::~CCObject(void)
{
    --s_uLiveObjects;
    // A positive count means a pool still lists this object, so it is taken out before the memory
    // goes away.
    if (m_uAutoReleaseCount > 0)
    {
        CCPoolManager::sharedPoolManager()->removeObject(this);
    }
    // The Lua side must forget an object that is going away, or a later push would hand out a
    // dangling pointer.
    if (m_nLuaID)
    {
        CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine();
        if (pEngine)
        {
            pEngine->removeScriptObjectByCCObject(this);
        }
    }
}

CCObject* CCObject::copy()
{
    return copyWithZone(0);
}

void CCObject::release(void)
{
    CCAssert(m_uReference > 0, "reference count should greater than 0");
    if (--m_uReference == 0)
    {
        // The object is destroyed here, so the caller must not touch it after a release that drops
        // the count to zero.
        delete this;
    }
}

void CCObject::retain(void)
{
    CCAssert(m_uReference > 0, "reference count should greater than 0");
    ++m_uReference;
}

CCObject* CCObject::autorelease(void)
{
    CCPoolManager::sharedPoolManager()->addObject(this);
    return this;
}

bool CCObject::isSingleReference(void) const
{
    return m_uReference == 1;
}

unsigned int CCObject::retainCount(void) const
{
    return m_uReference;
}

unsigned int CCObject::liveObjectCount()
{
    return s_uLiveObjects.load();
}

bool CCObject::isEqual(const CCObject* pObject)
{
    // Base equality is identity; subclasses such as CCString compare contents.
    return this == pObject;
}

NS_CC_END
