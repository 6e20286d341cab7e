// A fresh Lua state per test with the runtime, the engine's generated binding, the test classes'
// binding and the reference tracking; a script engine that forgets the Lua side of dying objects.
#ifndef KESTREL_TESTS_LUA_TEST_SUPPORT_H
#define KESTREL_TESTS_LUA_TEST_SUPPORT_H

#include "LuaBindings.h"
#include "cocoa/CCAutoreleasePool.h"
#include "lua/pkg/LuaTestTypes.h"
#include "lualib.h"
#include "script_support/CCScriptSupport.h"
#include "tolua_fix.h"

#include <gtest/gtest.h>
#include <string>

int tolua_luatest_open(lua_State* L);

class TrackingScriptEngine : public cocos2d::CCScriptEngineProtocol
{
public:
    explicit TrackingScriptEngine(lua_State* L) : m_pState(L) {}

    cocos2d::ccScriptType getScriptType() { return cocos2d::kScriptTypeLua; }
    void removeScriptObjectByCCObject(cocos2d::CCObject* pObj)
    {
        toluafix_remove_ccobject_by_refid(m_pState, pObj->m_nLuaID);
    }
    int executeString(const char*) { return 0; }
    int executeScriptFile(const char*) { return 0; }
    int executeGlobalFunction(const char*) { return 0; }
    int executeMenuItemKeyEvent(cocos2d::CCMenuItem*, bool) { return 0; }
    int executeInputBoxEvent(int, const char*, bool) { return 0; }
    int executeMessageBoxEvent(int, int) { return 0; }
    int executeNodeEvent(cocos2d::CCNode*, int) { return 0; }
    int executeMenuItemEvent(cocos2d::CCMenuItem*) { return 0; }
    int executeMenuItemEnabledEvent(cocos2d::CCMenuItem*) { return 0; }
    int executeNotificationEvent(cocos2d::CCNotificationCenter*, const char*) { return 0; }
    int executeCallFuncActionEvent(cocos2d::CCCallFunc*, cocos2d::CCObject*) { return 0; }
    int executeSchedule(int, float, cocos2d::CCNode*) { return 0; }
    int executeLayerTouchesEvent(cocos2d::CCLayer*, int, cocos2d::CCSet*) { return 0; }
    int executeLayerPreTouchEvent(cocos2d::CCLayer*, int, cocos2d::CCTouch*) { return 0; }
    int executeLayerTouchEvent(cocos2d::CCLayer*, int, cocos2d::CCTouch*) { return 0; }
    int executeTextFieldCharEvent(cocos2d::CCTextField*, const char*, int) { return 0; }
    int executeLayerKeypadEvent(cocos2d::CCLayer*, int) { return 0; }
    int executeAccelerometerEvent(cocos2d::CCLayer*, cocos2d::CCAcceleration*) { return 0; }
    int executeEvent(int, const char*, cocos2d::CCObject*, const char*) { return 0; }
    // An assertion inside a bound function becomes a Lua error of the thread that called it.
    bool handleAssert(bool, const char* pszMessage)
    {
        if (tolua_current_thread() != NULL)
        {
            throw tolua_LuaError(std::string("ASSERT FAILED ON LUA EXECUTE: ") +
                                 (pszMessage ? pszMessage : "unknown"));
        }
        return false;
    }

private:
    lua_State* m_pState;
};

class LuaTest : public ::testing::Test
{
protected:
    lua_State* L = NULL;

    void SetUp() override
    {
        m_nVecAlive = TestVec::s_alive;
        m_nNodeAlive = TestNode::s_alive;
        L = newState();
        cocos2d::CCScriptEngineManager::sharedManager()->setScriptEngine(new TrackingScriptEngine(L));
    }

    void TearDown() override
    {
        drainPool();
        cocos2d::CCScriptEngineManager::sharedManager()->removeScriptEngine();
        if (L)
        {
            lua_close(L);
        }
        EXPECT_EQ(m_nVecAlive, TestVec::s_alive) << "value objects leaked or freed twice";
        EXPECT_EQ(m_nNodeAlive, TestNode::s_alive) << "engine objects leaked or freed twice";
    }

    static lua_State* newState()
    {
        lua_State* state = luaL_newstate();
        luaL_openlibs(state);
        openScriptBindings(state);
        tolua_luatest_open(state);
        toluafix_open(state);
        return state;
    }

    // Releases what the autorelease pool holds, as the end of a frame does.
    static void drainPool() { cocos2d::CCPoolManager::sharedPoolManager()->pop(); }

    // Runs a chunk; "" when it succeeds, else the error message.
    std::string run(const std::string& code)
    {
        if (luaL_loadstring(L, code.c_str()) != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK)
        {
            std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)";
            lua_pop(L, 1);
            return message;
        }
        return "";
    }

    // Runs a chunk that must fail; answers the message without the chunk's position.
    std::string runError(const std::string& code)
    {
        std::string message = run(code);
        std::string prefix = "[string \"";
        if (message.compare(0, prefix.size(), prefix) == 0)
        {
            size_t end = message.find("\"]:");
            size_t colon = end == std::string::npos ? end : message.find(": ", end + 3);
            if (colon != std::string::npos)
            {
                return message.substr(colon + 2);
            }
        }
        return message;
    }

    // Runs a chunk and answers its results as strings joined by "|", or "ERROR: " and the message.
    std::string eval(const std::string& code)
    {
        int top = lua_gettop(L);
        if (luaL_loadstring(L, code.c_str()) != LUA_OK || lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK)
        {
            std::string message = std::string("ERROR: ") + lua_tostring(L, -1);
            lua_settop(L, top);
            return message;
        }
        std::string result;
        for (int i = top + 1; i <= lua_gettop(L); ++i)
        {
            if (i > top + 1)
            {
                result += "|";
            }
            result += luaL_tolstring(L, i, NULL);
            lua_pop(L, 1);
        }
        lua_settop(L, top);
        return result;
    }

    // Makes a native object reachable from Lua as a global, pushed under `type`.
    void setGlobalObject(const char* name, cocos2d::CCObject* object, const char* type)
    {
        toluafix_pushusertype_ccobject(L, object, type);
        lua_setglobal(L, name);
    }

private:
    int m_nVecAlive = 0;
    int m_nNodeAlive = 0;
};

#endif
