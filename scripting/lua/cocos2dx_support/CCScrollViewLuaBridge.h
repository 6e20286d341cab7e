// The Lua side of the scroll and table views' script handlers. Included by the Lua binding only
// (it needs the Lua host), which installs the bridge when the binding is linked in.
#ifndef __CCSCROLLVIEW_LUA_BRIDGE_H__
#define __CCSCROLLVIEW_LUA_BRIDGE_H__

#include "CCLuaEngine.h"
#include "CCScrollView.h"
#include "CCScrollViewScriptBridge.h"
#include "CCTableView.h"
#include "CCTableViewCell.h"
#include "tolua++.h"

#include <exception>

NS_CC_EXT_BEGIN

/**
 * Calls the handlers through the installed script engine's Lua stack (nothing when the installed
 * engine is not the Lua one). Views are pushed as "CCScrollView" or "CCTableView", cells as
 * "CCTableViewCell", indices as numbers from 0.
 */
class CCScrollViewLuaBridge : public CCScrollViewScriptBridge
{
public:
    virtual void executeViewEvent(int nHandler, CCScrollView* pView)
    {
        CCLuaStack* pStack = luaStack();
        if (!pStack)
        {
            return;
        }
        TopGuard guard(pStack->getLuaState());
        pStack->pushCCObject(pView, dynamic_cast<CCTableView*>(pView) ? "CCTableView" : "CCScrollView");
        pStack->executeFunctionByHandler(nHandler, 1);
    }

    virtual void executeCellEvent(int nHandler, CCTableView* pTable, CCTableViewCell* pCell)
    {
        CCLuaStack* pStack = luaStack();
        if (!pStack)
        {
            return;
        }
        TopGuard guard(pStack->getLuaState());
        pStack->pushCCObject(pTable, "CCTableView");
        pStack->pushCCObject(pCell, "CCTableViewCell");
        pStack->executeFunctionByHandler(nHandler, 2);
    }

    virtual CCSize executeCellSize(int nHandler, CCTableView* pTable, unsigned int idx)
    {
        CCSize size = CCSizeZero;
        CCLuaStack* pStack = luaStack();
        if (!pStack)
        {
            return size;
        }
        lua_State* L = pStack->getLuaState();
        TopGuard guard(L);
        int base = lua_gettop(L);
        if (!pStack->pushFunctionByHandler(nHandler))
        {
            return size;
        }
        pStack->pushCCObject(pTable, "CCTableView");
        lua_pushnumber(L, idx);
        int nResults = pStack->executeFunction(2, false);
        if (nResults >= 1 && lua_isnumber(L, base + 1))
        {
            size.width = (float)lua_tonumber(L, base + 1);
        }
        if (nResults >= 2 && lua_isnumber(L, base + 2))
        {
            size.height = (float)lua_tonumber(L, base + 2);
        }
        return size;
    }

    virtual CCTableViewCell* executeCellAtIndex(int nHandler, CCTableView* pTable, unsigned int idx)
    {
        CCLuaStack* pStack = luaStack();
        if (!pStack)
        {
            return NULL;
        }
        lua_State* L = pStack->getLuaState();
        TopGuard guard(L);
        int base = lua_gettop(L);
        if (!pStack->pushFunctionByHandler(nHandler))
        {
            return NULL;
        }
        pStack->pushCCObject(pTable, "CCTableView");
        lua_pushnumber(L, idx);
        int nResults = pStack->executeFunction(2, false);
        tolua_Error err;
        if (nResults >= 1 && tolua_isusertype(L, base + 1, "CCTableViewCell", 0, &err))
        {
            return static_cast<CCTableViewCell*>(tolua_tousertype(L, base + 1, NULL));
        }
        if (nResults >= 1 && !lua_isnil(L, base + 1))
        {
            CCLog("[LUA ERROR] table view cell handler answered no CCTableViewCell for index %u", idx);
        }
        return NULL;
    }

    virtual unsigned int executeNumberOfCells(int nHandler, CCTableView* pTable)
    {
        CCLuaStack* pStack = luaStack();
        if (!pStack)
        {
            return 0;
        }
        TopGuard guard(pStack->getLuaState());
        pStack->pushCCObject(pTable, "CCTableView");
        int n = pStack->executeFunctionByHandler(nHandler, 1);
        return n > 0 ? (unsigned int)n : 0;
    }

private:
    // Puts the stack back where an event found it (the event may come from native code that Lua
    // called). While a Lua error unwinds through it, the error value on top is the runtime's.
    class TopGuard
    {
    public:
        explicit TopGuard(lua_State* L)
            : m_L(L), m_top(lua_gettop(L)), m_exceptions(std::uncaught_exceptions())
        {
        }
        ~TopGuard()
        {
            if (std::uncaught_exceptions() == m_exceptions)
            {
                lua_settop(m_L, m_top);
            }
        }

    private:
        lua_State* m_L;
        int m_top;
        int m_exceptions;
    };

    static CCLuaStack* luaStack()
    {
        CCLuaEngine* pEngine =
            dynamic_cast<CCLuaEngine*>(CCScriptEngineManager::sharedManager()->getScriptEngine());
        CCLuaStack* pStack = pEngine ? pEngine->getLuaStack() : NULL;
        return (pStack && pStack->getLuaState()) ? pStack : NULL;
    }
};

// Installs the Lua bridge once; answers true.
inline bool installScrollViewLuaBridge()
{
    // Never destroyed: views may still call it while the process exits.
    static CCScrollViewLuaBridge* s_bridge = new CCScrollViewLuaBridge();
    CCScrollViewScriptBridge::setSharedBridge(s_bridge);
    return true;
}

NS_CC_EXT_END

#endif
