/*
 * Implements the native records that tie script handler ids to engine objects, and the
 * process-wide manager that holds the installed script engine. Each record is made by a static
 * create that puts it in the autorelease pool before running init. The base destructor looks up
 * the current engine through the shared manager and asks it to remove the handler. The manager is
 * built on the first sharedManager call and deletes its engine when the engine is replaced or
 * removed, or when the manager itself is deleted.
 */
#include "CCScriptSupport.h"
#include "CCScheduler.h"

NS_CC_BEGIN

bool cc_assert_script_compatible(bool cond, const char* msg)
{
    CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    // Returns false when the condition holds or when no engine is installed; otherwise the
    // engine's own answer is returned.
    if (pEngine && !cond)
    {
        return pEngine->handleAssert(cond, msg);
    }
    return false;
}

CCScriptHandlerEntry* CCScriptHandlerEntry::create(int nHandler)
{
    // Ids come from the constructor's counter. The caller must retain the result to keep it past
    // the next pool drain.
    CCScriptHandlerEntry* entry = new CCScriptHandlerEntry(nHandler);
    entry->autorelease();
    return entry;
}

CCScriptHandlerEntry::~CCScriptHandlerEntry(void)
{
    if (m_nHandler != 0)
    {
        CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine();
        // With no engine installed, the id is dropped without any removal call.
        if (pEngine)
        {
            pEngine->removeScriptHandler(m_nHandler);
        }
        m_nHandler = 0;
    }
}

CCSchedulerScriptHandlerEntry* CCSchedulerScriptHandlerEntry::create(int nHandler, float fInterval, bool bPaused)
{
    CCSchedulerScriptHandlerEntry* pEntry = new CCSchedulerScriptHandlerEntry(nHandler);
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pEntry->autorelease();
    pEntry->init(fInterval, bPaused);
    return pEntry;
}

bool CCSchedulerScriptHandlerEntry::init(float fInterval, bool bPaused)
{
    // Reference count trace: new gives 1, retain makes 2 with one pool release pending, so after
    // the drain the entry holds the only reference.
    m_pTimer = new CCTimer();
    m_pTimer->initWithScriptHandler(m_nHandler, fInterval);
    m_pTimer->autorelease();
    m_pTimer->retain();
    m_bPaused = bPaused;
    return true;
}

CCSchedulerScriptHandlerEntry::~CCSchedulerScriptHandlerEntry(void)
{
    // That last reference is given up here.
    m_pTimer->release();
}

CCTouchScriptHandlerEntry* CCTouchScriptHandlerEntry::create(int nHandler, bool bIsMultiTouches, int nPriority,
                                                             bool bSwallowsTouches, bool bUseLayerDispatchMode)
{
    CCTouchScriptHandlerEntry* pEntry = new CCTouchScriptHandlerEntry(nHandler);
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pEntry->autorelease();
    pEntry->init(bIsMultiTouches, nPriority, bSwallowsTouches, bUseLayerDispatchMode);
    return pEntry;
}

CCTouchScriptHandlerEntry::~CCTouchScriptHandlerEntry(void) {}

bool CCTouchScriptHandlerEntry::init(bool bIsMultiTouches, int nPriority, bool bSwallowsTouches,
                                     bool bUseLayerDispatchMode)
{
    m_bIsMultiTouches = bIsMultiTouches;
    m_nPriority = nPriority;
    m_bSwallowsTouches = bSwallowsTouches;
    m_bUseLayerDispatchMode = bUseLayerDispatchMode;
    return true;
}

static CCScriptEngineManager* s_pSharedScriptEngineManager = NULL;

CCScriptEngineManager::~CCScriptEngineManager(void)
{
    removeScriptEngine();
}

void CCScriptEngineManager::setScriptEngine(CCScriptEngineProtocol* pScriptEngine)
{
    if (pScriptEngine == m_pScriptEngine)
    {
        return;
    }
    // Deletes the previous engine, so the manager owns every engine passed in. Passing the
    // installed engine again returns early above, so it is not deleted.
    removeScriptEngine();
    m_pScriptEngine = pScriptEngine;
}

void CCScriptEngineManager::removeScriptEngine(void)
{
    if (m_pScriptEngine)
    {
        // Cleared before deleting so that objects dying inside the engine's destructor see no engine.
        CCScriptEngineProtocol* pEngine = m_pScriptEngine;
        m_pScriptEngine = NULL;
        delete pEngine;
    }
}

CCScriptEngineManager* CCScriptEngineManager::sharedManager(void)
{
    if (!s_pSharedScriptEngineManager)
    {
        s_pSharedScriptEngineManager = new CCScriptEngineManager();
    }
    return s_pSharedScriptEngineManager;
}

void CCScriptEngineManager::purgeSharedManager(void)
{
    // The manager's destructor deletes its engine, and the next sharedManager call builds an empty
    // manager.
    CC_SAFE_DELETE(s_pSharedScriptEngineManager);
}

NS_CC_END
