/*
 * Routes plug-in listener callbacks to Lua handler functions. Each listener owns a shared
 * LuaListenerHandlers that records the Lua state current at construction, the handler ids and an
 * optional registry pin of the listener's Lua object. Callbacks copy their arguments and go
 * through runForLua, which runs the work at once on the main thread or posts it holding only a
 * weak pointer. call() then pushes the arguments and runs the handler only while the current
 * engine still uses the recorded state. When a state closes, stateClosing empties every handler
 * set bound to it and detaches its listener.
 */
#include "LuaPluginListeners.h"

#include "CCLuaEngine.h"
#include "CCMainThreadQueue.h"
#include "PluginManager.h"
#include "script_support/CCScriptSupport.h"
#include "tolua++.h"
#include "tolua_event.h"

#include <set>

namespace cocos2d
{
namespace plugin
{

namespace
{
// Every listener's handlers, for the close of their state. Main thread.
std::set<LuaListenerHandlers*>& liveHandlers()
{
    // Never deleted, so the set stays usable from destructors that run late during exit.
    static std::set<LuaListenerHandlers*>* s_live = new std::set<LuaListenerHandlers*>();
    return *s_live;
}

CCLuaEngine* currentEngine()
{
    return dynamic_cast<CCLuaEngine*>(CCScriptEngineManager::sharedManager()->getScriptEngine());
}

// A plug-in object that is destroyed (unloaded, the manager ended) leaves its Lua handle empty, so
// a script that kept it gets "invalid 'self'" instead of reaching freed memory.
void forgetPluginHandle(PluginProtocol* plugin)
{
    // Off the main thread no Lua is touched, and the handle is left as it is.
    CCLuaEngine* engine = CCMainThreadQueue::isMainThread() ? currentEngine() : nullptr;
    lua_State* L = engine && engine->getLuaStack() ? engine->getLuaStack()->getLuaState() : nullptr;
    if (!L)
    {
        return;
    }
    int top = lua_gettop(L);
    luaL_getmetatable(L, "PluginProtocol");
    if (lua_istable(L, -1))
    {
        // Pushes the tolua++ box table kept with the type's metatable, which maps a raw pointer to
        // the userdata already made for it. Looking up the plug-in pointer there finds the
        // userdata a script may still hold.
        tolua_pushubox(L, -1);
        lua_pushlightuserdata(L, plugin);
        lua_rawget(L, -2);
        if (lua_isuserdata(L, -1))
        {
            tolua_clearbox(L, -1);
        }
    }
    // Restores the entry top whether or not the table or the userdata was found.
    lua_settop(L, top);
}

struct ForgetPluginHandles
{
    // Runs during static initialization, so the observer is registered without any explicit call.
    ForgetPluginHandles() { PluginProtocol::setDestroyObserver(forgetPluginHandle); }
} s_forgetPluginHandles;

int pushResult(CCLuaStack* stack, int code, const std::string& msg)
{
    // The handler receives the code and then the message, and 2 is the argument count for
    // executeFunctionByHandler.
    stack->pushInt(code);
    stack->pushString(msg.c_str());
    return 2;
}
} // namespace

LuaListenerHandlers::LuaListenerHandlers(std::vector<int> handlers, void* object, const char* luaType)
    : m_state(nullptr), m_handlers(std::move(handlers)), m_object(object), m_luaType(luaType), m_pinRef(0)
{
    // The state is fixed here. If the engine later uses another state, liveStack() returns null
    // and these handlers never run.
    CCLuaEngine* engine = currentEngine();
    if (engine && engine->getLuaStack())
    {
        m_state = engine->getLuaStack()->getLuaState();
    }
    liveHandlers().insert(this);
}

LuaListenerHandlers::~LuaListenerHandlers()
{
    // Removed first so that stateClosing cannot reach a listener that is being destroyed.
    liveHandlers().erase(this);
    // With no engine left on this state (process exit, a closed state) nothing touches Lua.
    if (!liveStack())
    {
        return;
    }
    CCLuaEngine* engine = currentEngine();
    for (int& id : m_handlers)
    {
        // An id of 0 is an empty slot, or one already cleared by forgetState, and is skipped.
        if (id != 0)
        {
            engine->removeScriptHandler(id);
            id = 0;
        }
    }
    if (m_pinRef != 0)
    {
        luaL_unref(m_state, LUA_REGISTRYINDEX, m_pinRef);
        m_pinRef = 0;
    }
}

CCLuaStack* LuaListenerHandlers::liveStack() const
{
    if (!m_state)
    {
        return nullptr;
    }
    CCLuaEngine* engine = currentEngine();
    CCLuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    return stack && stack->getLuaState() == m_state ? stack : nullptr;
}

void LuaListenerHandlers::call(size_t index, const std::function<int(CCLuaStack*)>& push)
{
    int id = handler(index);
    // A zero id or a state that is no longer current returns before push runs, so nothing is left
    // on the stack.
    CCLuaStack* stack = id != 0 ? liveStack() : nullptr;
    if (!stack)
    {
        return;
    }
    int count = push(stack);
    stack->executeFunctionByHandler(id, count);
}

void LuaListenerHandlers::attachmentChanged(bool attached)
{
    if (!liveStack())
    {
        return;
    }
    // Pins only once: a second attach while pinned does nothing, and so does a detach without a
    // pin.
    if (attached && m_pinRef == 0)
    {
        // The listener's own Lua object, kept from the collector while a protocol points to it.
        tolua_pushusertype(m_state, m_object, m_luaType);
        // luaL_ref pops the pushed object and keeps it in the registry under the returned
        // reference until it is unreferenced.
        m_pinRef = luaL_ref(m_state, LUA_REGISTRYINDEX);
    }
    else if (!attached && m_pinRef != 0)
    {
        luaL_unref(m_state, LUA_REGISTRYINDEX, m_pinRef);
        m_pinRef = 0;
    }
}

void LuaListenerHandlers::forgetState()
{
    // The state is closing, so the pin is dropped without luaL_unref. The ids are zeroed so the
    // destructor removes no handlers.
    m_state = nullptr;
    m_pinRef = 0;
    for (int& id : m_handlers)
    {
        id = 0;
    }
}

void LuaListenerHandlers::stateClosing(lua_State* L)
{
    // Collected first so that the set is not being iterated while detach runs.
    std::vector<LuaListenerHandlers*> closing;
    for (LuaListenerHandlers* handlers : liveHandlers())
    {
        if (handlers->m_state == L)
        {
            closing.push_back(handlers);
        }
    }
    for (LuaListenerHandlers* handlers : closing)
    {
        handlers->forgetState();
        if (handlers->detach)
        {
            handlers->detach();
        }
    }
}

void runForLua(const std::shared_ptr<LuaListenerHandlers>& handlers,
               std::function<void(LuaListenerHandlers&)> work)
{
    if (CCMainThreadQueue::isMainThread())
    {
        work(*handlers);
        return;
    }
    // The posted task holds only a weak pointer, so the work is skipped if the handlers are gone
    // by the time it runs.
    std::weak_ptr<LuaListenerHandlers> weak = handlers;
    CCMainThreadQueue::post(
        [weak, work]()
        {
            if (std::shared_ptr<LuaListenerHandlers> alive = weak.lock())
            {
                work(*alive);
            }
        });
}

// ---- the four listeners ----

#define LUA_LISTENER_SETUP(type, ...)                                                                        \
    m_handlers = std::make_shared<LuaListenerHandlers>(std::vector<int>{__VA_ARGS__}, (void*)this, type);    \
    m_handlers->detach = [this]() { detachFromHolders(); }

// Detaches from the holders first, then releases this listener's owning pointer to the handlers.
#define LUA_LISTENER_TEARDOWN()                                                                              \
    detachFromHolders();                                                                                     \
    m_handlers.reset()

LuaAdsListener::LuaAdsListener(int resultHandler, int pointsHandler)
{
    LUA_LISTENER_SETUP("LuaAdsListener", resultHandler, pointsHandler);
}

LuaAdsListener::~LuaAdsListener()
{
    LUA_LISTENER_TEARDOWN();
}

void LuaAdsListener::onAdsResult(AdsResultCode code, const char* msg)
{
    // Copied because a posted task can outlive msg; a null message becomes the empty string.
    std::string text = msg ? msg : "";
    runForLua(m_handlers, [code, text](LuaListenerHandlers& h)
              { h.call(0, [&](CCLuaStack* s) { return pushResult(s, code, text); }); });
}

void LuaAdsListener::onPlayerGetPoints(ProtocolAds* pAdsPlugin, int points)
{
    // Recorded at call time, because a call made on the main thread passes the plug-in pointer
    // without checking it.
    bool now = CCMainThreadQueue::isMainThread();
    runForLua(m_handlers,
              [pAdsPlugin, points, now](LuaListenerHandlers& h)
              {
                  // Handed over from another thread, the plug-in is passed only if it still exists.
                  ProtocolAds* ads = pAdsPlugin;
                  if (!now && !(PluginManager::hasInstance() && PluginManager::getInstance()->owns(ads)))
                  {
                      ads = nullptr;
                  }
                  // Index 1 is the points handler, second in the constructor's list; index 0 is
                  // the result handler.
                  h.call(1,
                         [&](CCLuaStack* s)
                         {
                             tolua_pushusertype(s->getLuaState(), (void*)ads, "ProtocolAds");
                             s->pushInt(points);
                             return 2;
                         });
              });
}

LuaShareResultListener::LuaShareResultListener(int handler)
{
    LUA_LISTENER_SETUP("LuaShareResultListener", handler);
}

LuaShareResultListener::~LuaShareResultListener()
{
    LUA_LISTENER_TEARDOWN();
}

void LuaShareResultListener::onShareResult(ShareResultCode ret, const char* msg)
{
    std::string text = msg ? msg : "";
    runForLua(m_handlers, [ret, text](LuaListenerHandlers& h)
              { h.call(0, [&](CCLuaStack* s) { return pushResult(s, ret, text); }); });
}

LuaSocialResultListener::LuaSocialResultListener(int handler)
{
    LUA_LISTENER_SETUP("LuaSocialResultListener", handler);
}

LuaSocialResultListener::~LuaSocialResultListener()
{
    LUA_LISTENER_TEARDOWN();
}

void LuaSocialResultListener::onSocialResult(SocialRetCode code, const char* msg)
{
    std::string text = msg ? msg : "";
    runForLua(m_handlers, [code, text](LuaListenerHandlers& h)
              { h.call(0, [&](CCLuaStack* s) { return pushResult(s, code, text); }); });
}

LuaUserActionListener::LuaUserActionListener(int handler)
{
    LUA_LISTENER_SETUP("LuaUserActionListener", handler);
}

LuaUserActionListener::~LuaUserActionListener()
{
    LUA_LISTENER_TEARDOWN();
}

void LuaUserActionListener::onActionResult(ProtocolUser* pPlugin, UserActionResultCode code, const char* msg)
{
    std::string text = msg ? msg : "";
    // Only the code and the message reach Lua; pPlugin is not passed.
    runForLua(m_handlers, [code, text](LuaListenerHandlers& h)
              { h.call(0, [&](CCLuaStack* s) { return pushResult(s, code, text); }); });
}

} // namespace plugin
} // namespace cocos2d
