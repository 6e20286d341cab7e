#include "CCLuaStack.h"

#include "CCCommon.h"
#include "CCDialogHost.h"
#include "CCLocationDelegateToLua.h"
#include "CCLuaEngine.h"
#include "CCLuaCompiler.h"
#include "CCLuaObjcBridge.h"
#include "LuaPluginListeners.h"
#include "Cocos2dxLuaLoader.h"
#include "LuaBindings.h"
#include "LuaModules.h"
#include "NetClient.h"
#include "tolua++.h"
#include "tolua_fix.h"

#include "lauxlib.h"
#include "lfs.h"
#include "lualib.h"

// Openers of Debian's Lua module libraries (their own headers need files the packages do not ship).
extern "C"
{
    int luaopen_socket_core(lua_State* L);
    int luaopen_mime_core(lua_State* L);
    int luaopen_md5_core(lua_State* L);
}

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace
{
// Raised around every protected call and script-file run; engine assertions become Lua errors only
// while it is non-zero.
int s_callDepth = 0;

// The innermost protected call made on this native thread: its state and the binding's running
// thread at that moment. An assertion must be raised on the Lua thread that is running, and never
// from a native thread that is not inside Lua at all.
struct InnermostCall
{
    lua_State* L;
    lua_State* bindingThread;
};
thread_local InnermostCall t_innermostCall = {NULL, NULL};

class CallScope
{
public:
    explicit CallScope(lua_State* L) : m_outer(t_innermostCall)
    {
        t_innermostCall.L = L;
        t_innermostCall.bindingThread = tolua_current_thread();
        ++s_callDepth;
    }
    ~CallScope()
    {
        --s_callDepth;
        t_innermostCall = m_outer;
    }

private:
    InnermostCall m_outer;
};

// The Lua thread that runs the innermost native code: a bound function entered after the innermost
// protected call runs on its own thread (possibly a coroutine); otherwise it is the call's state.
lua_State* runningThread()
{
    lua_State* bound = tolua_current_thread();
    if (bound != NULL && bound != t_innermostCall.bindingThread)
    {
        return bound;
    }
    return t_innermostCall.L;
}

// Pushes a global without running metamethods: scripts may make reads of undefined globals raise,
// and these look-ups happen outside any protected call.
void pushGlobalRaw(lua_State* L, const char* name)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushstring(L, name);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

// Pushes the table at the dotted path under the globals table, creating missing tables.
void pushGlobalTablePath(lua_State* L, const char* path)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    const char* part = path;
    while (true)
    {
        const char* dot = strchr(part, '.');
        size_t len = dot ? (size_t)(dot - part) : strlen(part);
        lua_pushlstring(L, part, len);
        lua_rawget(L, -2);
        if (!lua_istable(L, -1))
        {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushlstring(L, part, len);
            lua_pushvalue(L, -2);
            lua_settable(L, -4);
        }
        lua_remove(L, -2);
        if (!dot)
        {
            break;
        }
        part = dot + 1;
    }
}

int resultToInt(lua_State* L, int index)
{
    if (lua_type(L, index) == LUA_TBOOLEAN)
    {
        return lua_toboolean(L, index) ? 1 : 0;
    }
    int isNumber = 0;
    lua_Number number = lua_tonumberx(L, index, &isNumber);
    if (!isNumber || std::isnan(number))
    {
        return 0;
    }
    // Truncated toward zero; out-of-range numbers saturate instead of overflowing.
    if (number >= (lua_Number)INT_MAX)
    {
        return INT_MAX;
    }
    if (number <= (lua_Number)INT_MIN)
    {
        return INT_MIN;
    }
    return (int)number;
}

// A Lua error value as text for the log.
std::string errorText(lua_State* L, int index)
{
    int type = lua_type(L, index);
    if (type == LUA_TSTRING || type == LUA_TNUMBER)
    {
        lua_pushvalue(L, index);
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }
    return std::string("(error object is a ") + lua_typename(L, type) + " value)";
}

// Raises its first upvalue as a Lua error: stands in for a chunk that did not compile, so that the
// compiler's message is reported like any other error of the call.
int raiseUpvalue(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    return lua_error(L);
}

struct ObjectPush
{
    cocos2d::CCObject* object;
    const char* typeName;
};

int protectedPushObject(lua_State* L)
{
    ObjectPush* push = static_cast<ObjectPush*>(lua_touserdata(L, 1));
    toluafix_pushusertype_ccobject(L, push->object, push->typeName);
    return 1;
}

// The global `print`: the arguments joined by tabs, logged as one line; no metamethods.
int lua_print(lua_State* L)
{
    int nargs = lua_gettop(L);
    std::string text;
    for (int i = 1; i <= nargs; ++i)
    {
        if (i > 1)
        {
            text += '\t';
        }
        switch (lua_type(L, i))
        {
        case LUA_TTABLE:
            text += "table";
            break;
        case LUA_TNONE:
            text += "none";
            break;
        case LUA_TNIL:
            text += "nil";
            break;
        case LUA_TBOOLEAN:
            text += lua_toboolean(L, i) ? "true" : "false";
            break;
        case LUA_TFUNCTION:
            text += "function";
            break;
        case LUA_TLIGHTUSERDATA:
            text += "lightuserdata";
            break;
        case LUA_TTHREAD:
            text += "thread";
            break;
        case LUA_TSTRING:
        case LUA_TNUMBER:
        {
            // Converted on a copy: the argument itself stays a number.
            lua_pushvalue(L, i);
            size_t len = 0;
            const char* s = lua_tolstring(L, -1, &len);
            text.append(s, len);
            lua_pop(L, 1);
            break;
        }
        default:
            text += lua_typename(L, lua_type(L, i));
            break;
        }
    }
    cocos2d::CCLog("[LUA-print] %s", text.c_str());
    return 0;
}

const luaL_Reg s_globalFunctions[] = {
    {"print", lua_print},
    {NULL, NULL},
};

// package.preload entries for the socket library's two C halves, so requiring them needs no file.
void luaopen_socket_preload(lua_State* L)
{
    pushGlobalTablePath(L, "package.preload");
    lua_pushcfunction(L, luaopen_socket_core);
    lua_setfield(L, -2, "socket.core");
    lua_pushcfunction(L, luaopen_mime_core);
    lua_setfield(L, -2, "mime.core");
    lua_pop(L, 1);
}

// Opens a library as a module table: package.loaded[name] and the global `name`.
void openModule(lua_State* L, const char* name, lua_CFunction opener)
{
    luaL_requiref(L, name, opener, 1);
    lua_pop(L, 1);
}

} // namespace

NS_CC_BEGIN

CCLuaStack* CCLuaStack::create(void)
{
    CCLuaStack* stack = new CCLuaStack();
    stack->init();
    stack->autorelease();
    return stack;
}

CCLuaStack* CCLuaStack::attach(lua_State* L)
{
    CCLuaStack* stack = new CCLuaStack();
    stack->initWithLuaState(L);
    stack->autorelease();
    return stack;
}

CCLuaStack::~CCLuaStack(void) {}

bool CCLuaStack::init(void)
{
    // The order matters: later steps rely on globals made by earlier ones.
    m_state = luaL_newstate();
    luaL_openlibs(m_state);
    openScriptBindings(m_state);
    // compileLua is the binding's last global.
    registerCompileLua(m_state);
    toluafix_open(m_state);
    luaopen_socket_preload(m_state);
    lua_pop(m_state, luaopen_LuaXML_lib(m_state));
    lua_pop(m_state, luaopen_NetStream(m_state));
    lua_pop(m_state, luaopen_NetClient(m_state));
    lua_pop(m_state, luaopen_expat(m_state));
    lua_pop(m_state, luaopen_utf8(m_state));
    openModule(m_state, "md5", luaopen_md5_core);
    openModule(m_state, "lfs", luaopen_lfs);
    lua_pop(m_state, luaopen_FilePackage(m_state));
    lua_pop(m_state, luaopen_LocationManager(m_state));
    lua_pop(m_state, luaopen_bsdiff(m_state));

    luaL_openlib(m_state, "_G", s_globalFunctions, 0);
    lua_pop(m_state, 1);

    CCLuaObjcBridge::luaopen_luaoc(m_state);
    lua_pop(m_state, luaopen_bsdiff(m_state));

    addLuaLoader(loadScriptModule);
    return true;
}

bool CCLuaStack::initWithLuaState(lua_State* L)
{
    m_state = L;
    return true;
}

void CCLuaStack::close(void)
{
    if (m_state)
    {
        // Objects that outlive the state forget their Lua ids first (a later push would otherwise
        // look them up in a state that is gone), and the field is cleared before closing, so that
        // objects which die while Lua collects them find no state to update.
        // Nothing may call into the state once it is gone: the host's dialogs close without an
        // answer (their handlers live in the script engine's state) and location updates to a
        // handler in this state stop.
        CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
        CCLuaEngine* luaEngine = dynamic_cast<CCLuaEngine*>(engine);
        if (luaEngine && luaEngine->getLuaStack() == this)
        {
            CCDialogHost::closeAllDialogsSilently();
        }
        LocationManager_stopSilently(m_state);
        lua_State* L = m_state;
        m_state = NULL;
        toluafix_invalidate_all_ccobjects(L);
        // Plug-in listeners made in this state are detached from their protocols and forget it.
        plugin::LuaListenerHandlers::stateClosing(L);
        lua_close(L);
    }
}

void CCLuaStack::addSearchPath(const char* path)
{
    if (!m_state)
    {
        return;
    }
    pushGlobalRaw(m_state, "package");
    lua_getfield(m_state, -1, "path");
    const char* current = lua_tostring(m_state, -1);
    lua_pushfstring(m_state, "%s;%s/?.lua", current ? current : "", path ? path : "");
    lua_setfield(m_state, -3, "path");
    lua_pop(m_state, 2);
}

void CCLuaStack::addLuaLoader(lua_CFunction func)
{
    if (!func || !m_state)
    {
        return;
    }
    pushGlobalRaw(m_state, "package");
    lua_getfield(m_state, -1, "loaders");
    if (!lua_istable(m_state, -1))
    {
        lua_pop(m_state, 1);
        lua_getfield(m_state, -1, "searchers");
    }
    if (lua_istable(m_state, -1))
    {
        for (int i = (int)lua_rawlen(m_state, -1); i >= 2; --i)
        {
            lua_rawgeti(m_state, -1, i);
            lua_rawseti(m_state, -2, i + 1);
        }
        lua_pushcfunction(m_state, func);
        lua_rawseti(m_state, -2, 2);
    }
    lua_pop(m_state, 2);
}

void CCLuaStack::removeScriptObjectByCCObject(CCObject* pObj)
{
    if (m_state && pObj)
    {
        toluafix_remove_ccobject_by_refid(m_state, pObj->m_nLuaID);
    }
}

void CCLuaStack::removeScriptHandler(int nHandler)
{
    if (m_state)
    {
        toluafix_remove_function_by_refid(m_state, nHandler);
    }
}

int CCLuaStack::executeString(const char* codes)
{
    if (!m_state || !codes)
    {
        return 0;
    }
    if (luaL_loadstring(m_state, codes) != LUA_OK)
    {
        lua_pushcclosure(m_state, raiseUpvalue, 1);
    }
    return executeFunction(0, true);
}

int CCLuaStack::executeScriptFile(const char* filename)
{
    if (!filename)
    {
        return 0;
    }
    // The name is quoted as a Lua string literal, so no name can end the literal early.
    std::string code = "require \"";
    for (const char* p = filename; *p; ++p)
    {
        switch (*p)
        {
        case '"':
        case '\\':
            code += '\\';
            code += *p;
            break;
        case '\n':
            code += "\\n";
            break;
        case '\r':
            code += "\\r";
            break;
        default:
            code += *p;
            break;
        }
    }
    code += "\"";
    ++s_callDepth;
    int ret = executeString(code.c_str());
    --s_callDepth;
    return ret;
}

int CCLuaStack::executeGlobalFunction(const char* functionName)
{
    if (!m_state || !functionName)
    {
        return 0;
    }
    pushGlobalRaw(m_state, functionName);
    if (!lua_isfunction(m_state, -1))
    {
        CCLog("[LUA ERROR] name '%s' does not represent a Lua function", functionName);
        lua_pop(m_state, 1);
        return 0;
    }
    return executeFunction(0, true);
}

int CCLuaStack::executeFunctionByHandler(int nHandler, int numArgs)
{
    if (!m_state)
    {
        return 0;
    }
    int base = lua_gettop(m_state) - numArgs;
    if (base < 0)
    {
        base = 0;
    }
    int ret = 0;
    if (pushFunctionByHandler(nHandler))
    {
        if (numArgs > 0)
        {
            lua_insert(m_state, -(numArgs + 1));
        }
        ret = executeFunction(numArgs, true);
    }
    lua_settop(m_state, base);
    return ret;
}

bool CCLuaStack::handleAssert(bool bCondition, const char* pszMessage)
{
    if (s_callDepth == 0 || t_innermostCall.L == NULL)
    {
        return false;
    }
    lua_State* L = runningThread();
    lua_pushfstring(L, "ASSERT FAILED ON LUA EXECUTE: %s", pszMessage ? pszMessage : "unknown");
    lua_error(L);
    return true;
}

void CCLuaStack::clean(void)
{
    if (m_state && s_callDepth == 0)
    {
        lua_settop(m_state, 0);
    }
}

int CCLuaStack::executeFunction(int numArgs, bool oneResult)
{
    return executeLuaFunction(m_state, numArgs, oneResult);
}

int CCLuaStack::executeLuaFunction(lua_State* L, int numArgs, bool oneResult)
{
    int functionIndex = lua_gettop(L) - numArgs;
    if (numArgs < 0 || functionIndex < 1)
    {
        CCLog("[LUA ERROR] no function to call below %d arguments", numArgs);
        return 0;
    }

    int traceback = 0;
    pushGlobalRaw(L, "__G__TRACKBACK__");
    if (lua_isfunction(L, -1))
    {
        lua_insert(L, functionIndex);
        traceback = functionIndex;
    }
    else
    {
        lua_pop(L, 1);
    }

    int error;
    {
        CallScope scope(L);
        error = lua_pcall(L, numArgs, oneResult ? 1 : LUA_MULTRET, traceback);
    }

    if (error)
    {
        if (traceback)
        {
            // The handler did the reporting; drop its result and the handler.
            lua_pop(L, 2);
        }
        else
        {
            CCLog("[LUA ERROR] %s", errorText(L, -1).c_str());
            lua_pop(L, 1);
        }
        return 0;
    }

    if (!oneResult)
    {
        if (traceback)
        {
            lua_remove(L, traceback);
        }
        return lua_gettop(L) - functionIndex + 1;
    }

    int ret = resultToInt(L, -1);
    lua_pop(L, traceback ? 2 : 1);
    return ret;
}

bool CCLuaStack::pushFunctionByHandler(int nHandler)
{
    toluafix_get_function_by_refid(m_state, nHandler);
    if (!lua_isfunction(m_state, -1))
    {
        CCLog("[LUA ERROR] function refid '%d' does not reference a Lua function", nHandler);
        lua_pop(m_state, 1);
        return false;
    }
    return true;
}

void CCLuaStack::pushInt(int intValue)
{
    lua_pushinteger(m_state, intValue);
}

void CCLuaStack::pushFloat(float floatValue)
{
    lua_pushnumber(m_state, floatValue);
}

void CCLuaStack::pushBoolean(bool boolValue)
{
    lua_pushboolean(m_state, boolValue);
}

void CCLuaStack::pushString(const char* stringValue)
{
    lua_pushstring(m_state, stringValue);
}

void CCLuaStack::pushStringWithLength(const char* stringValue, int length)
{
    lua_pushlstring(m_state, stringValue, length > 0 ? (size_t)length : 0);
}

void CCLuaStack::pushNil(void)
{
    lua_pushnil(m_state);
}

void CCLuaStack::pushCCObject(CCObject* objectValue, const char* typeName)
{
    if (!objectValue)
    {
        lua_pushnil(m_state);
        return;
    }
    // The binding raises for a type it does not know; events push outside any protected call,
    // where a Lua error would end the process, so the push runs protected and fails as nil.
    ObjectPush push = {objectValue, typeName ? typeName : "CCObject"};
    lua_pushcfunction(m_state, protectedPushObject);
    lua_pushlightuserdata(m_state, &push);
    if (lua_pcall(m_state, 1, 1, 0) != LUA_OK)
    {
        CCLog("[LUA ERROR] %s", errorText(m_state, -1).c_str());
        lua_pop(m_state, 1);
        lua_pushnil(m_state);
    }
}

void CCLuaStack::pushCCLuaValue(const CCLuaValue& value)
{
    switch (value.getType())
    {
    case CCLuaValueTypeInt:
        pushInt(value.intValue());
        break;
    case CCLuaValueTypeFloat:
        pushFloat(value.floatValue());
        break;
    case CCLuaValueTypeBoolean:
        pushBoolean(value.booleanValue());
        break;
    case CCLuaValueTypeString:
        lua_pushlstring(m_state, value.stringValue().data(), value.stringValue().size());
        break;
    case CCLuaValueTypeDict:
        pushCCLuaValueDict(value.dictValue());
        break;
    case CCLuaValueTypeArray:
        pushCCLuaValueArray(value.arrayValue());
        break;
    case CCLuaValueTypeCCObject:
        pushCCObject(value.ccobjectValue(), value.getCCObjectTypename().c_str());
        break;
    default:
        pushNil();
        break;
    }
}

void CCLuaStack::pushCCLuaValueDict(const CCLuaValueDict& dict)
{
    lua_createtable(m_state, 0, (int)dict.size());
    for (CCLuaValueDictIterator it = dict.begin(); it != dict.end(); ++it)
    {
        lua_pushlstring(m_state, it->first.data(), it->first.size());
        pushCCLuaValue(it->second);
        lua_rawset(m_state, -3);
    }
}

void CCLuaStack::pushCCLuaValueArray(const CCLuaValueArray& array)
{
    lua_createtable(m_state, (int)array.size(), 0);
    int index = 1;
    for (CCLuaValueArrayIterator it = array.begin(); it != array.end(); ++it)
    {
        pushCCLuaValue(*it);
        lua_rawseti(m_state, -2, index++);
    }
}

int CCLuaStack::getCallDepth(void)
{
    return s_callDepth;
}

NS_CC_END
