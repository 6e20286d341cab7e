#include "CCLuaEngine.h"

#include "Downloader.h"
#include "HtmlSystem.h"
#include "actions/CCActionInstant.h"
#include "base_nodes/CCNode.h"
#include "CCAccelerometerDelegate.h"
#include "CCDirector.h"
#include "cocoa/CCSet.h"
#include "keypad_dispatcher/CCKeypadDispatcher.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "menu_nodes/CCMenuItem.h"
#include "touch_dispatcher/CCTouch.h"
#include "NetSystem.h"
#include "support/CCNotificationCenter.h"
#include "text_input_node/CCTextField.h"

#include <exception>

NS_CC_BEGIN

namespace
{
// Puts the Lua stack back to the top it had when an event began. An event may be raised by native
// code that Lua called (a bound function adding a child runs the child's enter event): emptying the
// stack there would wipe that function's own arguments. While a Lua error unwinds through it, it
// leaves the stack alone: the error value on top belongs to the runtime.
class StackTopGuard
{
public:
    explicit StackTopGuard(lua_State* L)
        : m_state(L), m_top(lua_gettop(L)), m_exceptions(std::uncaught_exceptions())
    {
    }
    ~StackTopGuard()
    {
        if (std::uncaught_exceptions() == m_exceptions)
        {
            lua_settop(m_state, m_top);
        }
    }

private:
    lua_State* m_state;
    int m_top;
    int m_exceptions;
};

// Runs `work` (answering the result) with the stack top restored afterwards; 0 without a state.
template <typename Work> int withStackTop(CCLuaStack* pStack, Work work)
{
    lua_State* L = pStack->getLuaState();
    if (!L)
    {
        return 0;
    }
    StackTopGuard guard(L);
    return work(L);
}

// Calls a handler (none: 0) with the arguments `pushArguments` pushes, which answers their count.
template <typename Push> int callHandler(CCLuaStack* pStack, int nHandler, Push pushArguments)
{
    if (!nHandler)
    {
        return 0;
    }
    return withStackTop(pStack, [&](lua_State* L)
                        { return pStack->executeFunctionByHandler(nHandler, pushArguments(L)); });
}
} // namespace

CCLuaEngine* CCLuaEngine::m_defaultEngine = NULL;

CCLuaEngine* CCLuaEngine::defaultEngine(void)
{
    if (!m_defaultEngine)
    {
        m_defaultEngine = new CCLuaEngine();
        m_defaultEngine->init();
    }
    return m_defaultEngine;
}

CCLuaEngine::~CCLuaEngine(void)
{
    // The reactor pool, the downloader and the rich-text system go first, in that order (added with
    // their modules). The pool joins its threads; clients that Lua still holds carry on without a
    // reactor until the state below collects them.
    delete m_pNetSystem;
    m_pNetSystem = NULL;
    delete m_pDownloader;
    m_pDownloader = NULL;
    if (m_pHtmlSystem)
    {
        m_pHtmlSystem->shutdown();
        delete m_pHtmlSystem;
        m_pHtmlSystem = NULL;
    }
    if (m_pLuaStack)
    {
        // The engine made the state, so it closes it: otherwise the state and every object that Lua
        // still holds would leak with the engine.
        m_pLuaStack->close();
        m_pLuaStack->release();
        m_pLuaStack = NULL;
    }
    if (m_defaultEngine == this)
    {
        m_defaultEngine = NULL;
    }
}

bool CCLuaEngine::init(void)
{
    m_pLuaStack = CCLuaStack::create();
    m_pLuaStack->retain();
    // Then, in this order: the rich-text system (created and initialised), the downloader and the
    // reactor pool (created and initialised, no thread yet): added with their modules.
    m_pHtmlSystem = new HtmlSystem();
    m_pHtmlSystem->init();
    m_pDownloader = new Downloader();
    m_pNetSystem = new Poco::NetSystem();
    m_pNetSystem->init();
    return true;
}

void CCLuaEngine::removeScriptObjectByCCObject(CCObject* pObj)
{
    m_pLuaStack->removeScriptObjectByCCObject(pObj);
}

void CCLuaEngine::removeScriptHandler(int nHandler)
{
    m_pLuaStack->removeScriptHandler(nHandler);
}

int CCLuaEngine::executeString(const char* codes)
{
    return withStackTop(m_pLuaStack, [&](lua_State*) { return m_pLuaStack->executeString(codes); });
}

int CCLuaEngine::executeScriptFile(const char* filename)
{
    return withStackTop(m_pLuaStack, [&](lua_State*) { return m_pLuaStack->executeScriptFile(filename); });
}

int CCLuaEngine::executeGlobalFunction(const char* functionName)
{
    return withStackTop(m_pLuaStack,
                        [&](lua_State*) { return m_pLuaStack->executeGlobalFunction(functionName); });
}

namespace
{
// The key and tap events: the item's tag, then the item.
int callMenuItemHandler(CCLuaStack* pStack, int nHandler, CCMenuItem* pMenuItem)
{
    return callHandler(pStack, nHandler,
                       [&](lua_State*)
                       {
                           pStack->pushInt(pMenuItem->getTag());
                           pStack->pushCCObject(pMenuItem, "CCMenuItem");
                           return 2;
                       });
}
} // namespace

int CCLuaEngine::executeMenuItemKeyEvent(CCMenuItem* pMenuItem, bool bDown)
{
    int nHandler = pMenuItem ? (bDown ? pMenuItem->getOnKeyDownHanler() : pMenuItem->getOnKeyUpHanler()) : 0;
    return callMenuItemHandler(m_pLuaStack, nHandler, pMenuItem);
}

int CCLuaEngine::executeInputBoxEvent(int nHandler, const char* pszText, bool bConfirmed)
{
    return callHandler(m_pLuaStack, nHandler,
                       [&](lua_State*)
                       {
                           m_pLuaStack->pushString(pszText);
                           m_pLuaStack->pushBoolean(bConfirmed);
                           return 2;
                       });
}

int CCLuaEngine::executeMessageBoxEvent(int nHandler, int nButton)
{
    return callHandler(m_pLuaStack, nHandler,
                       [&](lua_State*)
                       {
                           m_pLuaStack->pushInt(nButton);
                           return 1;
                       });
}

int CCLuaEngine::executeNodeEvent(CCNode* pNode, int nAction)
{
    int nHandler = pNode ? pNode->getScriptHandler() : 0;
    const char* pszAction = NULL;
    switch (nAction)
    {
    case kCCNodeOnEnter:
        pszAction = "enter";
        break;
    case kCCNodeOnExit:
        pszAction = "exit";
        break;
    case kCCNodeOnEnterTransitionDidFinish:
        pszAction = "enterTransitionFinish";
        break;
    case kCCNodeOnExitTransitionDidStart:
        pszAction = "exitTransitionStart";
        break;
    case kCCNodeOnCleanup:
        pszAction = "cleanup";
        break;
    default:
        return 0;
    }
    return callHandler(m_pLuaStack, nHandler,
                       [&](lua_State*)
                       {
                           m_pLuaStack->pushString(pszAction);
                           return 1;
                       });
}

int CCLuaEngine::executeMenuItemEvent(CCMenuItem* pMenuItem)
{
    int nHandler = 0;
    if (pMenuItem)
    {
        nHandler =
            pMenuItem->isEnabled() ? pMenuItem->getScriptTapHandler() : pMenuItem->getDisabledTapHandler();
    }
    return callMenuItemHandler(m_pLuaStack, nHandler, pMenuItem);
}

int CCLuaEngine::executeMenuItemEnabledEvent(CCMenuItem* pMenuItem)
{
    int nHandler = pMenuItem ? pMenuItem->getEnabledEventHandler() : 0;
    return callHandler(m_pLuaStack, nHandler,
                       [&](lua_State*)
                       {
                           m_pLuaStack->pushBoolean(pMenuItem->isEnabled());
                           m_pLuaStack->pushCCObject(pMenuItem, "CCMenuItem");
                           return 2;
                       });
}

int CCLuaEngine::executeNotificationEvent(CCNotificationCenter* pNotificationCenter, const char* pszName)
{
    int nHandler = pNotificationCenter ? pNotificationCenter->getScriptHandler() : 0;
    return callHandler(m_pLuaStack, nHandler,
                       [&](lua_State*)
                       {
                           m_pLuaStack->pushString(pszName);
                           return 1;
                       });
}

int CCLuaEngine::executeCallFuncActionEvent(CCCallFunc* pAction, CCObject* pTarget)
{
    int nHandler = pAction ? pAction->getScriptHandler() : 0;
    return callHandler(m_pLuaStack, nHandler,
                       [&](lua_State*)
                       {
                           if (!pTarget)
                           {
                               return 0;
                           }
                           m_pLuaStack->pushCCObject(pTarget, "CCNode");
                           return 1;
                       });
}

int CCLuaEngine::executeSchedule(int nHandler, float dt, CCNode* pNode)
{
    return callHandler(m_pLuaStack, nHandler,
                       [&](lua_State*)
                       {
                           m_pLuaStack->pushFloat(dt);
                           return 1;
                       });
}

namespace
{
// The layer's Lua touch handler, 0 when it has none.
int layerTouchHandler(CCLayer* pLayer)
{
    CCTouchScriptHandlerEntry* pEntry = pLayer ? pLayer->getScriptTouchHandlerEntry() : NULL;
    return pEntry ? pEntry->getHandler() : 0;
}

// Phase names of the touch events, NULL for a phase that is none of the four.
const char* layerTouchPhaseName(int eventType, bool pre)
{
    static const char* const names[] = {"began", "moved", "ended", "cancelled"};
    static const char* const preNames[] = {"prebegin", "premove", "preend", "precancel"};
    if (eventType < 0 || eventType > 3)
    {
        return NULL;
    }
    return pre ? preNames[eventType] : names[eventType];
}

// Where a touch is, in the engine's coordinates.
CCPoint touchLocation(CCTouch* pTouch)
{
    return CCDirector::sharedDirector()->convertToGL(pTouch->getLocationInView());
}

int executeLayerSingleTouch(CCLuaStack* pStack, CCLayer* pLayer, int eventType, CCTouch* pTouch, bool pre)
{
    int nHandler = layerTouchHandler(pLayer);
    const char* pszPhase = layerTouchPhaseName(eventType, pre);
    if (!pszPhase || !pTouch)
    {
        return 0;
    }
    return callHandler(pStack, nHandler,
                       [&](lua_State*)
                       {
                           CCPoint pt = touchLocation(pTouch);
                           pStack->pushString(pszPhase);
                           pStack->pushFloat(pt.x);
                           pStack->pushFloat(pt.y);
                           return 3;
                       });
}
} // namespace

int CCLuaEngine::executeLayerTouchesEvent(CCLayer* pLayer, int eventType, CCSet* pTouches)
{
    int nHandler = layerTouchHandler(pLayer);
    const char* pszPhase = layerTouchPhaseName(eventType, false);
    if (!pszPhase || !pTouches)
    {
        return 0;
    }
    return callHandler(m_pLuaStack, nHandler,
                       [&](lua_State* L)
                       {
                           m_pLuaStack->pushString(pszPhase);
                           // x, y and id of each touch in turn, in the set's order:
                           // {x1, y1, id1, x2, y2, id2, ...}.
                           lua_newtable(L);
                           int i = 1;
                           for (CCSetIterator it = pTouches->begin(); it != pTouches->end(); ++it)
                           {
                               CCTouch* pTouch = static_cast<CCTouch*>(*it);
                               CCPoint pt = touchLocation(pTouch);
                               lua_pushnumber(L, pt.x);
                               lua_rawseti(L, -2, i++);
                               lua_pushnumber(L, pt.y);
                               lua_rawseti(L, -2, i++);
                               lua_pushnumber(L, pTouch->getID());
                               lua_rawseti(L, -2, i++);
                           }
                           return 2;
                       });
}

int CCLuaEngine::executeLayerPreTouchEvent(CCLayer* pLayer, int eventType, CCTouch* pTouch)
{
    return executeLayerSingleTouch(m_pLuaStack, pLayer, eventType, pTouch, true);
}

int CCLuaEngine::executeLayerTouchEvent(CCLayer* pLayer, int eventType, CCTouch* pTouch)
{
    return executeLayerSingleTouch(m_pLuaStack, pLayer, eventType, pTouch, false);
}

int CCLuaEngine::executeTextFieldCharEvent(CCTextField* pTextField, const char* pszText, int nValue)
{
    int nHandler = pTextField ? pTextField->getOnCharEventHandler() : 0;
    return callHandler(m_pLuaStack, nHandler,
                       [&](lua_State*)
                       {
                           m_pLuaStack->pushCCObject(pTextField, "CCTextField");
                           m_pLuaStack->pushString(pszText ? pszText : "");
                           m_pLuaStack->pushInt(nValue);
                           return 3;
                       });
}

int CCLuaEngine::executeLayerKeypadEvent(CCLayer* pLayer, int eventType)
{
    CCScriptHandlerEntry* pEntry = pLayer ? pLayer->getScriptKeypadHandlerEntry() : NULL;
    int nHandler = pEntry ? pEntry->getHandler() : 0;
    const char* pszKey = NULL;
    switch (eventType)
    {
    case kTypeBackClicked:
        pszKey = "backClicked";
        break;
    case kTypeMenuClicked:
        pszKey = "menuClicked";
        break;
    default:
        break;
    }
    if (!pszKey)
    {
        return 0;
    }
    return callHandler(m_pLuaStack, nHandler,
                       [&](lua_State*)
                       {
                           m_pLuaStack->pushString(pszKey);
                           return 1;
                       });
}

int CCLuaEngine::executeAccelerometerEvent(CCLayer* pLayer, CCAcceleration* pAccelerationValue)
{
    CCScriptHandlerEntry* pEntry = pLayer ? pLayer->getScriptAccelerateHandlerEntry() : NULL;
    int nHandler = pEntry ? pEntry->getHandler() : 0;
    if (!pAccelerationValue)
    {
        return 0;
    }
    return callHandler(m_pLuaStack, nHandler,
                       [&](lua_State*)
                       {
                           // The readings pass through single precision on their way to Lua.
                           m_pLuaStack->pushFloat((float)pAccelerationValue->x);
                           m_pLuaStack->pushFloat((float)pAccelerationValue->y);
                           m_pLuaStack->pushFloat((float)pAccelerationValue->z);
                           m_pLuaStack->pushFloat((float)pAccelerationValue->timestamp);
                           return 4;
                       });
}

int CCLuaEngine::executeEvent(int nHandler, const char* pEventName, CCObject* pEventSource,
                              const char* pEventSourceClassName)
{
    // No test of the id for 0: an unknown id is reported by the stack like any stale handler.
    return withStackTop(m_pLuaStack,
                        [&](lua_State*)
                        {
                            m_pLuaStack->pushString(pEventName);
                            int numArgs = 1;
                            if (pEventSource)
                            {
                                m_pLuaStack->pushCCObject(
                                    pEventSource, pEventSourceClassName ? pEventSourceClassName : "CCObject");
                                numArgs = 2;
                            }
                            return m_pLuaStack->executeFunctionByHandler(nHandler, numArgs);
                        });
}

bool CCLuaEngine::handleAssert(bool bCondition, const char* pszMessage)
{
    // No stack restore here: while a Lua call runs this raises, and the error value on top of the
    // stack belongs to the runtime.
    return m_pLuaStack->handleAssert(bCondition, pszMessage);
}

void CCLuaEngine::addSearchPath(const char* path)
{
    m_pLuaStack->addSearchPath(path);
}

void CCLuaEngine::addLuaLoader(lua_CFunction func)
{
    m_pLuaStack->addLuaLoader(func);
}

void CCLuaEngine::closeLuaStack(void)
{
    m_pLuaStack->close();
}

NS_CC_END
