/*
 * Declares the bridge between native engine objects and a script engine. Handler entries are
 * reference-counted records that own a script handler id and carry whatever extra settings a
 * scheduler or touch registration needs. Their constructors are protected or private, so entries
 * come only from the create functions. CCScriptEngineProtocol is the interface an engine
 * implements for each event the native side raises. CCScriptEngineManager is the single holder
 * through which native code finds the current engine.
 */
#ifndef __SCRIPT_SUPPORT_H__
#define __SCRIPT_SUPPORT_H__

#include "cocoa/CCObject.h"
#include "ccTypes.h"

NS_CC_BEGIN

class CCTimer;
class CCLayer;
class CCMenuItem;
class CCNotificationCenter;
class CCCallFunc;
class CCAcceleration;
class CCSet;
class CCTouch;
class CCNode;
class CCTextField;

enum ccScriptType
{
    kScriptTypeNone = 0,
    kScriptTypeLua,
    kScriptTypeJavascript
};

// A Lua handler id owned by a native record; releasing the record releases the handler.
class CCScriptHandlerEntry : public CCObject
{
public:
    static CCScriptHandlerEntry* create(int nHandler);
    ~CCScriptHandlerEntry(void);

    int getHandler(void) { return m_nHandler; }
    int getEntryId(void) { return m_nEntryId; }

protected:
    CCScriptHandlerEntry(int nHandler) : m_nHandler(nHandler)
    {
        // One counter is shared by every entry type: the first entry of any kind gets 1, the next
        // gets 2, and so on, so no entry has id 0.
        static int newEntryId = 0;
        newEntryId++;
        m_nEntryId = newEntryId;
    }

    // Zero means there is no handler, and the destructor then makes no removal call.
    int m_nHandler;
    int m_nEntryId;
};

// A scheduled Lua function: the scheduler drives its timer.
class CCSchedulerScriptHandlerEntry : public CCScriptHandlerEntry
{
public:
    static CCSchedulerScriptHandlerEntry* create(int nHandler, float fInterval, bool bPaused);
    ~CCSchedulerScriptHandlerEntry(void);

    cocos2d::CCTimer* getTimer(void) { return m_pTimer; }
    bool isPaused(void) { return m_bPaused; }
    // Only sets a flag; nothing here stops the timer or frees the entry.
    void markedForDeletion(void) { m_bMarkedForDeletion = true; }
    bool isMarkedForDeletion(void) { return m_bMarkedForDeletion; }

private:
    // Private so that every scheduler entry goes through create, which runs init and makes the
    // timer.
    CCSchedulerScriptHandlerEntry(int nHandler)
        : CCScriptHandlerEntry(nHandler), m_pTimer(NULL), m_bPaused(false), m_bMarkedForDeletion(false)
    {
    }
    bool init(float fInterval, bool bPaused);

    cocos2d::CCTimer* m_pTimer;
    bool m_bPaused;
    bool m_bMarkedForDeletion;
};

// A layer's Lua touch handler with its registration options.
class CCTouchScriptHandlerEntry : public CCScriptHandlerEntry
{
public:
    static CCTouchScriptHandlerEntry* create(int nHandler, bool bIsMultiTouches, int nPriority,
                                             bool bSwallowsTouches, bool bUseLayerDispatchMode = true);
    ~CCTouchScriptHandlerEntry(void);

    bool isMultiTouches(void) { return m_bIsMultiTouches; }
    int getPriority(void) { return m_nPriority; }
    bool getSwallowsTouches(void) { return m_bSwallowsTouches; }
    bool getUseLayerDispatchMode(void) { return m_bUseLayerDispatchMode; }

private:
    // Defaults are single touch, priority 0, not swallowing and layer dispatch on; init overwrites
    // all four.
    CCTouchScriptHandlerEntry(int nHandler)
        : CCScriptHandlerEntry(nHandler), m_bIsMultiTouches(false), m_nPriority(0), m_bSwallowsTouches(false),
          m_bUseLayerDispatchMode(true)
    {
    }
    bool init(bool bIsMultiTouches, int nPriority, bool bSwallowsTouches, bool bUseLayerDispatchMode);

    bool m_bIsMultiTouches;
    int m_nPriority;
    bool m_bSwallowsTouches;
    bool m_bUseLayerDispatchMode;
};

// The interface through which the engine raises script events; every event answers the handler's
// result as an int, 0 when there is no handler.
class CC_DLL CCScriptEngineProtocol
{
public:
    virtual ~CCScriptEngineProtocol() {}

    // Engines that do not override this report no script type.
    virtual ccScriptType getScriptType() { return kScriptTypeNone; }
    virtual void removeScriptObjectByCCObject(CCObject* pObj) = 0;
    // Does nothing unless overridden. CCScriptHandlerEntry's destructor calls it for each non-zero
    // id.
    virtual void removeScriptHandler(int nHandler) {}
    virtual int executeString(const char* codes) = 0;
    virtual int executeScriptFile(const char* filename) = 0;
    virtual int executeGlobalFunction(const char* functionName) = 0;

    virtual int executeMenuItemKeyEvent(CCMenuItem* pMenuItem, bool bDown) = 0;
    virtual int executeInputBoxEvent(int nHandler, const char* pszText, bool bConfirmed) = 0;
    virtual int executeMessageBoxEvent(int nHandler, int nButton) = 0;
    virtual int executeNodeEvent(CCNode* pNode, int nAction) = 0;
    virtual int executeMenuItemEvent(CCMenuItem* pMenuItem) = 0;
    virtual int executeMenuItemEnabledEvent(CCMenuItem* pMenuItem) = 0;
    virtual int executeNotificationEvent(CCNotificationCenter* pNotificationCenter, const char* pszName) = 0;
    virtual int executeCallFuncActionEvent(CCCallFunc* pAction, CCObject* pTarget = NULL) = 0;
    virtual int executeSchedule(int nHandler, float dt, CCNode* pNode = NULL) = 0;
    virtual int executeLayerTouchesEvent(CCLayer* pLayer, int eventType, CCSet* pTouches) = 0;
    virtual int executeLayerPreTouchEvent(CCLayer* pLayer, int eventType, CCTouch* pTouch) = 0;
    virtual int executeLayerTouchEvent(CCLayer* pLayer, int eventType, CCTouch* pTouch) = 0;
    virtual int executeTextFieldCharEvent(CCTextField* pTextField, const char* pszText, int nValue) = 0;
    virtual int executeLayerKeypadEvent(CCLayer* pLayer, int eventType) = 0;
    virtual int executeAccelerometerEvent(CCLayer* pLayer, CCAcceleration* pAccelerationValue) = 0;
    virtual int executeEvent(int nHandler, const char* pEventName, CCObject* pEventSource = NULL,
                             const char* pEventSourceClassName = NULL) = 0;
    // Offered every failing assertion; a Lua engine raises it as a Lua error while a Lua call runs.
    virtual bool handleAssert(bool bCondition, const char* pszMessage) = 0;
};

// Holds the one installed script engine.
class CC_DLL CCScriptEngineManager
{
public:
    ~CCScriptEngineManager(void);

    // NULL until an engine is installed, and again after it is removed.
    CCScriptEngineProtocol* getScriptEngine(void) { return m_pScriptEngine; }
    // Installs an engine, deleting the one installed before.
    void setScriptEngine(CCScriptEngineProtocol* pScriptEngine);
    // Deletes the installed engine and leaves the manager with none.
    void removeScriptEngine(void);

    static CCScriptEngineManager* sharedManager(void);
    static void purgeSharedManager(void);

private:
    // Private: the one instance comes from sharedManager and is deleted by purgeSharedManager.
    CCScriptEngineManager(void) : m_pScriptEngine(NULL) {}

    // Owned: deleted by removeScriptEngine, which setScriptEngine and the destructor both call.
    CCScriptEngineProtocol* m_pScriptEngine;
};

NS_CC_END

#endif
