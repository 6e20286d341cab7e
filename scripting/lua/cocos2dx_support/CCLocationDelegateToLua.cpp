/*
 * Gives Lua a LocationManager table with start and stop. start turns the given function into a
 * handler and installs a single global delegate on the director's location manager. Each fix is
 * copied into a Lua-owned CCLocation and passed to that function. stop, or
 * LocationManager_stopSilently, detaches and deletes the delegate, whose destructor gives the
 * handler back.
 */
#include "CCLocationDelegateToLua.h"

#include "CCDirector.h"
#include "CCLuaStack.h"
#include "script_support/CCScriptSupport.h"
#include "tolua++.h"
#include "tolua_fix.h"

#include "lauxlib.h"

namespace
{
lua_State* mainThread(lua_State* L)
{
    // The registry slot LUA_RIDX_MAINTHREAD holds the state's main thread, so any coroutine of a
    // state maps to the same value.
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
    lua_State* main = lua_tothread(L, -1);
    lua_pop(L, 1);
    return main;
}
} // namespace

NS_CC_BEGIN

// A coroutine that called start may be gone when fixes come: the state's main thread is kept.
CCLocationDelegateToLua::CCLocationDelegateToLua(lua_State* L, int nHandler)
    : m_pState(mainThread(L)), m_nHandler(nHandler)
{
}

CCLocationDelegateToLua::~CCLocationDelegateToLua()
{
    if (m_nHandler != 0)
    {
        if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine())
        {
            engine->removeScriptHandler(m_nHandler);
        }
    }
}

void CCLocationDelegateToLua::onLocationUpdate(const CCLocation& location)
{
    CCLuaStack* stack = CCLuaStack::attach(m_pState);
    stack->retain();
    // Each fix is an object of its own, owned by Lua and freed by the CCLocation collector.
    CCLocation* copy = new CCLocation(location);
    tolua_pushusertype(m_pState, copy, "CCLocation");
    tolua_register_gc(m_pState, lua_gettop(m_pState));
    // One argument: the copy pushed just above.
    stack->executeFunctionByHandler(m_nHandler, 1);
    stack->release();
}

NS_CC_END

namespace
{
cocos2d::CCLocationDelegateToLua* s_pLocationDelegate = NULL;

// CCLocation objects Lua owns were made with new.
int collectLocation(lua_State* L)
{
    // Matches the new in onLocationUpdate.
    delete static_cast<cocos2d::CCLocation*>(tolua_tousertype(L, 1, NULL));
    return 0;
}

int locationStart(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    // A second start while one is running raises a Lua error before the function is referenced, so
    // nothing leaks.
    if (s_pLocationDelegate)
    {
        return luaL_error(L, "location manager is started");
    }
    // The function at argument 1 becomes a handler id owned by the delegate and released in its
    // destructor.
    int nHandler = toluafix_ref_function(L, 1, 0);
    s_pLocationDelegate = new cocos2d::CCLocationDelegateToLua(L, nHandler);
    cocos2d::CCLocationManager* manager = cocos2d::CCDirector::sharedDirector()->getLocationManager();
    manager->setDelegate(s_pLocationDelegate);
    manager->start();
    // start returns the function it was given.
    lua_pushvalue(L, 1);
    return 1;
}

int locationStop(lua_State* L)
{
    if (!s_pLocationDelegate)
    {
        return luaL_error(L, "location manager is not start");
    }
    LocationManager_stopSilently();
    return 0;
}

const luaL_Reg kLocationFunctions[] = {{"start", locationStart}, {"stop", locationStop}, {NULL, NULL}};
} // namespace

void LocationManager_stopSilently(lua_State* L)
{
    if (!s_pLocationDelegate)
    {
        return;
    }
    // When a state is given, a delegate made from another state's main thread is left running.
    if (L && s_pLocationDelegate->getLuaState() != mainThread(L))
    {
        return;
    }
    cocos2d::CCLocationManager* manager = cocos2d::CCDirector::sharedDirector()->getLocationManager();
    // The manager drops the delegate and stops, and the global is cleared before the delete, so
    // nothing holds the pointer once it is freed.
    manager->setDelegate(NULL);
    manager->stop();
    cocos2d::CCLocationDelegateToLua* pDelegate = s_pLocationDelegate;
    s_pLocationDelegate = NULL;
    delete pDelegate;
}

int luaopen_LocationManager(lua_State* L)
{
    // The binding declares CCLocation without a collector of its own.
    luaL_getmetatable(L, "CCLocation");
    // collectLocation is added only when the metatable exists and has no .collector yet, so an
    // existing collector is kept.
    if (lua_istable(L, -1))
    {
        lua_pushliteral(L, ".collector");
        lua_rawget(L, -2);
        bool hasCollector = lua_isfunction(L, -1);
        lua_pop(L, 1);
        if (!hasCollector)
        {
            lua_pushliteral(L, ".collector");
            lua_pushcfunction(L, collectLocation);
            lua_rawset(L, -3);
        }
    }
    lua_pop(L, 1);
    // Registers start and stop in the LocationManager table and leaves that table on the stack as
    // the single result.
    luaL_openlib(L, "LocationManager", kLocationFunctions, 0);
    return 1;
}
