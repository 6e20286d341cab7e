#ifndef __CC_LUA_ENGINE_H__
#define __CC_LUA_ENGINE_H__

#include "CCLuaStack.h"
#include "script_support/CCScriptSupport.h"

namespace Poco
{
class NetSystem;
}

NS_CC_BEGIN

class Downloader;
class HtmlSystem;

// The Lua script engine: raises the engine's script events by calling the Lua handlers that belong
// to them through its stack, and owns the host modules that live as long as it does. One per
// process, made on first use by defaultEngine(); the application installs it through
// CCScriptEngineManager.
//
// Every event answers the handler's single result as an int: 0 when no handler is set, when the
// event kind is not one of its kinds, or when the call fails. Main thread only.
class CCLuaEngine : public CCScriptEngineProtocol
{
public:
    // The default engine, created and initialised on the first call. The pointer is stored before
    // initialising, so module openers that ask for the default engine get this one.
    static CCLuaEngine* defaultEngine(void);

    virtual ~CCLuaEngine(void);

    virtual ccScriptType getScriptType() { return kScriptTypeLua; }
    virtual void removeScriptObjectByCCObject(CCObject* pObj);
    virtual void removeScriptHandler(int nHandler);
    virtual int executeString(const char* codes);
    virtual int executeScriptFile(const char* filename);
    virtual int executeGlobalFunction(const char* functionName);

    virtual int executeMenuItemKeyEvent(CCMenuItem* pMenuItem, bool bDown);
    virtual int executeInputBoxEvent(int nHandler, const char* pszText, bool bConfirmed);
    virtual int executeMessageBoxEvent(int nHandler, int nButton);
    virtual int executeNodeEvent(CCNode* pNode, int nAction);
    virtual int executeMenuItemEvent(CCMenuItem* pMenuItem);
    virtual int executeMenuItemEnabledEvent(CCMenuItem* pMenuItem);
    virtual int executeNotificationEvent(CCNotificationCenter* pNotificationCenter, const char* pszName);
    virtual int executeCallFuncActionEvent(CCCallFunc* pAction, CCObject* pTarget = NULL);
    virtual int executeSchedule(int nHandler, float dt, CCNode* pNode = NULL);
    virtual int executeLayerTouchesEvent(CCLayer* pLayer, int eventType, CCSet* pTouches);
    virtual int executeLayerPreTouchEvent(CCLayer* pLayer, int eventType, CCTouch* pTouch);
    virtual int executeLayerTouchEvent(CCLayer* pLayer, int eventType, CCTouch* pTouch);
    virtual int executeTextFieldCharEvent(CCTextField* pTextField, const char* pszText, int nValue);
    virtual int executeLayerKeypadEvent(CCLayer* pLayer, int eventType);
    virtual int executeAccelerometerEvent(CCLayer* pLayer, CCAcceleration* pAccelerationValue);
    virtual int executeEvent(int nHandler, const char* pEventName, CCObject* pEventSource = NULL,
                             const char* pEventSourceClassName = NULL);
    virtual bool handleAssert(bool bCondition, const char* pszMessage);

    virtual void addSearchPath(const char* path);
    virtual void addLuaLoader(lua_CFunction func);

    CCLuaStack* getLuaStack(void) { return m_pLuaStack; }
    // Closes the Lua state (process exit); the engine and its stack object stay.
    void closeLuaStack(void);

    // The network reactor pool of the game-server clients.
    Poco::NetSystem* getNetSystem(void) { return m_pNetSystem; }

protected:
    CCLuaEngine(void) : m_pLuaStack(NULL) {}
    bool init(void);

private:
    static CCLuaEngine* m_defaultEngine;

    CCLuaStack* m_pLuaStack;
    // The rich-text system (HtmlSystem), the downloader (Downloader) and the reactor pool
    // (Poco::NetSystem) are owned here, in that order: added with their modules.
    HtmlSystem* m_pHtmlSystem = NULL;
    Downloader* m_pDownloader = NULL;
    Poco::NetSystem* m_pNetSystem = NULL;
};

NS_CC_END

#endif
