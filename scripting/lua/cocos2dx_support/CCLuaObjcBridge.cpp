#include "CCLuaObjcBridge.h"

#include "CCCommon.h"
#include "CCLuaStack.h"
#include "lauxlib.h"
#include "tolua_fix.h"

#include <cmath>
#include <exception>
#include <limits>

NS_CC_BEGIN

CCLuaBridgeRegistry* CCLuaBridgeRegistry::sharedRegistry()
{
    // Never destroyed: platform services may still unregister while the process exits.
    static CCLuaBridgeRegistry* s_pRegistry = new CCLuaBridgeRegistry();
    return s_pRegistry;
}

void CCLuaBridgeRegistry::registerMethod(const std::string& className, const std::string& methodName,
                                         const CCLuaBridgeMethod& method)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_classes[className][methodName] = method;
}

bool CCLuaBridgeRegistry::unregisterMethod(const std::string& className, const std::string& methodName)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto cls = m_classes.find(className);
    if (cls == m_classes.end() || cls->second.erase(methodName) == 0)
    {
        return false;
    }
    if (cls->second.empty())
    {
        m_classes.erase(cls);
    }
    return true;
}

void CCLuaBridgeRegistry::unregisterClass(const std::string& className)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_classes.erase(className);
}

void CCLuaBridgeRegistry::removeAll()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_classes.clear();
}

bool CCLuaBridgeRegistry::hasClass(const std::string& className)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_classes.count(className) != 0;
}

bool CCLuaBridgeRegistry::hasMethod(const std::string& className, const std::string& methodName)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto cls = m_classes.find(className);
    return cls != m_classes.end() && cls->second.count(methodName) != 0;
}

LuaBridgeError CCLuaBridgeRegistry::callStaticMethod(const std::string& className,
                                                     const std::string& methodName,
                                                     const CCLuaValueDict& args,
                                                     std::optional<CCLuaValue>& result)
{
    result.reset();
    CCLuaBridgeMethod method;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto cls = m_classes.find(className);
        if (cls == m_classes.end())
        {
            return kLuaBridgeErrorClassNotFound;
        }
        auto found = cls->second.find(methodName);
        if (found == cls->second.end())
        {
            return kLuaBridgeErrorMethodNotFound;
        }
        method = found->second;
    }
    try
    {
        result = method(args);
    }
    catch (const std::exception& e)
    {
        CCLog("CCLuaBridgeRegistry: %s.%s failed: %s", className.c_str(), methodName.c_str(), e.what());
        result.reset();
        return kLuaBridgeErrorExceptionOccurred;
    }
    return kLuaBridgeErrorOk;
}

namespace
{
CCLuaValue numberValue(lua_Number number)
{
    if (std::floor(number) == number && number >= std::numeric_limits<int>::min() &&
        number <= std::numeric_limits<int>::max())
    {
        return CCLuaValue::intValue((int)number);
    }
    return CCLuaValue::floatValue((float)number);
}

// The table key at `index` as a string, without converting the key in place (that would upset
// lua_next).
bool keyString(lua_State* L, int index, std::string& key)
{
    int type = lua_type(L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
    {
        return false;
    }
    lua_pushvalue(L, index);
    size_t len = 0;
    const char* text = lua_tolstring(L, -1, &len);
    key.assign(text, len);
    lua_pop(L, 1);
    return true;
}
} // namespace

CCLuaValueDict CCLuaObjcBridge::tableToDict(lua_State* L, int index)
{
    CCLuaValueDict dict;
    index = lua_absindex(L, index);
    lua_pushnil(L);
    while (lua_next(L, index) != 0)
    {
        std::string key;
        if (keyString(L, -2, key))
        {
            switch (lua_type(L, -1))
            {
            case LUA_TNUMBER:
                dict[key] = numberValue(lua_tonumber(L, -1));
                break;
            case LUA_TBOOLEAN:
                dict[key] = CCLuaValue::booleanValue(lua_toboolean(L, -1) != 0);
                break;
            case LUA_TSTRING:
            {
                size_t len = 0;
                const char* text = lua_tolstring(L, -1, &len);
                dict[key] = CCLuaValue::stringValue(std::string(text, len));
                break;
            }
            case LUA_TTABLE:
                dict[key] = CCLuaValue::dictValue(tableToDict(L, -1));
                break;
            case LUA_TFUNCTION:
                dict[key] = CCLuaValue::intValue(toluafix_ref_function(L, lua_gettop(L), 0));
                break;
            default:
                break;
            }
        }
        lua_pop(L, 1);
    }
    return dict;
}

int CCLuaObjcBridge::callObjcStaticMethod(lua_State* L)
{
    int argc = lua_gettop(L);
    if (argc < 2 || argc > 3 || lua_type(L, 1) != LUA_TSTRING || lua_type(L, 2) != LUA_TSTRING ||
        (argc == 3 && !lua_isnil(L, 3) && !lua_istable(L, 3)))
    {
        lua_pushboolean(L, 0);
        lua_pushinteger(L, kLuaBridgeErrorInvalidParameters);
        return 2;
    }

    std::string className = lua_tostring(L, 1);
    std::string methodName = lua_tostring(L, 2);
    CCLuaValueDict args;
    if (argc == 3 && lua_istable(L, 3))
    {
        args = tableToDict(L, 3);
    }

    std::optional<CCLuaValue> result;
    LuaBridgeError error =
        CCLuaBridgeRegistry::sharedRegistry()->callStaticMethod(className, methodName, args, result);
    if (error != kLuaBridgeErrorOk)
    {
        lua_pushboolean(L, 0);
        lua_pushinteger(L, error);
        return 2;
    }
    lua_pushboolean(L, 1);
    if (!result)
    {
        return 1;
    }
    CCLuaStack stack(L);
    stack.pushCCLuaValue(*result);
    return 2;
}

void CCLuaObjcBridge::luaopen_luaoc(lua_State* L)
{
    lua_newtable(L);
    lua_pushcfunction(L, CCLuaObjcBridge::callObjcStaticMethod);
    lua_setfield(L, -2, "callStaticMethod");
    lua_setglobal(L, "CCLuaObjcBridge");
}

NS_CC_END
