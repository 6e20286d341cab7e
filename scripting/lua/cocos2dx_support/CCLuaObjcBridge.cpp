/*
 * Lets Lua scripts and native code call native static methods by class and method name. The
 * registry stores each method as a class method of the platform object runtime and keeps its own
 * set of the class names it added. A call turns the Lua argument table into a CCLuaValueDict and
 * then into native objects, runs the selector, and converts the answer back. Every failure reaches
 * Lua as false plus a LuaBridgeError code.
 */
#include "CCLuaObjcBridge.h"

#include "CCCommon.h"
#include "CCLuaStack.h"
#include "NativeObject.h"
#include "lauxlib.h"
#include "tolua_fix.h"

#include <cmath>
#include <exception>
#include <limits>

NS_CC_BEGIN

namespace
{
// Declared ahead because toNative and toNativeDict call each other for nested dictionaries.
native::Ref toNative(const CCLuaValue& value);

std::shared_ptr<native::Dictionary> toNativeDict(const CCLuaValueDict& dict)
{
    auto out = native::Dictionary::make();
    for (const auto& entry : dict)
    {
        out->set(entry.first, toNative(entry.second));
    }
    return out;
}

// Dictionaries and arrays are converted recursively. A nested value with no native form is passed
// on as a null reference.
native::Ref toNative(const CCLuaValue& value)
{
    switch (value.getType())
    {
    case CCLuaValueTypeInt:
        return native::Number::fromInt(value.intValue());
    case CCLuaValueTypeFloat:
        return native::Number::fromFloat(value.floatValue());
    case CCLuaValueTypeBoolean:
        return native::Number::fromBool(value.booleanValue());
    case CCLuaValueTypeString:
        return native::String::make(value.stringValue());
    case CCLuaValueTypeDict:
        return toNativeDict(value.dictValue());
    case CCLuaValueTypeArray:
    {
        auto out = native::Array::make();
        for (const CCLuaValue& item : value.arrayValue())
        {
            out->add(toNative(item));
        }
        return out;
    }
    default:
        // Engine objects have no platform form.
        return nullptr;
    }
}

// Entries that convert to std::nullopt are dropped. So a native array of a string, a null and a
// number becomes a two-element array, and the number moves from index 3 to index 2.
std::optional<CCLuaValue> fromNative(const native::Ref& value)
{
    if (!value)
    {
        return std::nullopt;
    }
    if (auto text = std::dynamic_pointer_cast<native::String>(value))
    {
        return CCLuaValue::stringValue(text->text());
    }
    if (auto number = std::dynamic_pointer_cast<native::Number>(value))
    {
        // Float and double both become float. Every other non-boolean kind is read through
        // intValue.
        switch (number->kind())
        {
        case native::Number::kBool:
            return CCLuaValue::booleanValue(number->boolValue());
        case native::Number::kFloat:
        case native::Number::kDouble:
            return CCLuaValue::floatValue(number->floatValue());
        default:
            return CCLuaValue::intValue(number->intValue());
        }
    }
    if (auto dict = native::dictionaryOf(value))
    {
        CCLuaValueDict out;
        for (const auto& entry : dict->entries())
        {
            if (std::optional<CCLuaValue> item = fromNative(entry.second))
            {
                out[entry.first] = *item;
            }
        }
        return CCLuaValue::dictValue(out);
    }
    if (auto array = std::dynamic_pointer_cast<native::Array>(value))
    {
        CCLuaValueArray out;
        for (const native::Ref& item : array->items())
        {
            if (std::optional<CCLuaValue> converted = fromNative(item))
            {
                out.push_back(*converted);
            }
        }
        return CCLuaValue::arrayValue(out);
    }
    return std::nullopt;
}

// Any value that is not a dictionary, including null, gives an empty dictionary, so a registered
// method always receives a dictionary.
CCLuaValueDict fromNativeDict(const native::Ref& value)
{
    std::optional<CCLuaValue> converted = fromNative(value);
    if (converted && converted->getType() == CCLuaValueTypeDict)
    {
        return converted->dictValue();
    }
    return CCLuaValueDict();
}
} // namespace

CCLuaBridgeRegistry* CCLuaBridgeRegistry::sharedRegistry()
{
    // Never destroyed: platform services may still unregister while the process exits.
    static CCLuaBridgeRegistry* s_pRegistry = new CCLuaBridgeRegistry();
    return s_pRegistry;
}

// The class name is recorded under the lock, but the runtime is updated after the lock is
// released. The method is captured by value, so the caller's function object need not outlive this
// call.
void CCLuaBridgeRegistry::registerMethod(const std::string& className, const std::string& methodName,
                                         const CCLuaBridgeMethod& method)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_classes.insert(className);
    }
    native::Runtime::addClassMethod(className, methodName + ":",
                                    [method](const native::Args& args) -> native::Ref
                                    {
                                        // The first argument is taken as the dictionary. An answer
                                        // of std::nullopt becomes a null reference, which
                                        // fromNative turns back into no result.
                                        std::optional<CCLuaValue> answer = method(fromNativeDict(args.at(0)));
                                        return answer ? toNative(*answer) : nullptr;
                                    });
}

// m_classes is left unchanged, so a class emptied this way is still unregistered again by
// removeAll.
bool CCLuaBridgeRegistry::unregisterMethod(const std::string& className, const std::string& methodName)
{
    return native::Runtime::removeClassMethod(className, methodName + ":");
}

void CCLuaBridgeRegistry::unregisterClass(const std::string& className)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_classes.erase(className);
    }
    native::Runtime::unregisterClass(className);
}

// The set is swapped out under the lock and the runtime is called without it. A class registered
// after the swap is kept.
void CCLuaBridgeRegistry::removeAll()
{
    std::set<std::string> classes;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        classes.swap(m_classes);
    }
    for (const std::string& name : classes)
    {
        native::Runtime::unregisterClass(name);
    }
}

// Asks the runtime directly, so this also answers true for classes that were not added through
// this registry.
bool CCLuaBridgeRegistry::hasClass(const std::string& className)
{
    return native::Runtime::hasClass(className);
}

// Accepts either selector form, the same two that callStaticMethod tries.
bool CCLuaBridgeRegistry::hasMethod(const std::string& className, const std::string& methodName)
{
    return native::Runtime::classRespondsTo(className, methodName + ":") ||
           native::Runtime::classRespondsTo(className, methodName);
}

// For methodName "getVersion", the selector "getVersion:" is tried first with the dictionary. If
// that fails, "getVersion" is tried with no arguments. An empty name is never tried in the bare
// form.
LuaBridgeError CCLuaBridgeRegistry::callStaticMethod(const std::string& className,
                                                     const std::string& methodName,
                                                     const CCLuaValueDict& args,
                                                     std::optional<CCLuaValue>& result)
{
    result.reset();
    if (!native::Runtime::hasClass(className))
    {
        return kLuaBridgeErrorClassNotFound;
    }
    std::string selector = methodName + ":";
    native::Args arguments{toNativeDict(args)};
    if (!native::Runtime::classRespondsTo(className, selector))
    {
        selector = methodName;
        arguments.clear();
        if (methodName.empty() || !native::Runtime::classRespondsTo(className, selector))
        {
            return kLuaBridgeErrorMethodNotFound;
        }
    }
    try
    {
        // A null answer from the runtime leaves result empty while the call still counts as
        // kLuaBridgeErrorOk.
        result = fromNative(native::Runtime::performClassMethod(className, selector, arguments));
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
// 3.0 becomes int 3, and 2.5 stays float 2.5. 3e10 is whole but above INT_MAX, so it becomes a
// float and loses precision.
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

// The index is made absolute because the pushes below would shift a relative one.
CCLuaValueDict CCLuaObjcBridge::tableToDict(lua_State* L, int index)
{
    CCLuaValueDict dict;
    index = lua_absindex(L, index);
    lua_pushnil(L);
    while (lua_next(L, index) != 0)
    {
        std::string key;
        // Keys of other types are skipped. Number 1 and string "1" both map to "1", and whichever
        // lua_next visits later overwrites the other.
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
                // Nested tables always become dictionaries, so {10, 20} arrives as {"1": 10, "2":
                // 20}.
                dict[key] = CCLuaValue::dictValue(tableToDict(L, -1));
                break;
            case LUA_TFUNCTION:
                // The function at the top of the stack is stored as a handler id; from then on the
                // called method owns it.
                dict[key] = CCLuaValue::intValue(toluafix_ref_function(L, lua_gettop(L), 0));
                break;
            default:
                break;
            }
        }
        // Pops only the value and keeps the key, which lua_next needs for the next step.
        lua_pop(L, 1);
    }
    return dict;
}

// Accepts two or three arguments. The first two must be strings, and a third must be nil or a
// table; anything else answers false and kLuaBridgeErrorInvalidParameters.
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
    // The method answered nothing, so Lua receives true alone.
    if (!result)
    {
        return 1;
    }
    // Wraps this state only to reuse pushCCLuaValue's conversion of nested values.
    CCLuaStack stack(L);
    stack.pushCCLuaValue(*result);
    return 2;
}

// Leaves the stack as it found it and replaces any existing global of that name.
void CCLuaObjcBridge::luaopen_luaoc(lua_State* L)
{
    lua_newtable(L);
    lua_pushcfunction(L, CCLuaObjcBridge::callObjcStaticMethod);
    lua_setfield(L, -2, "callStaticMethod");
    lua_setglobal(L, "CCLuaObjcBridge");
}

NS_CC_END
