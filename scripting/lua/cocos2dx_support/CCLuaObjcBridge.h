#ifndef __CC_LUA_OBJC_BRIDGE_H__
#define __CC_LUA_OBJC_BRIDGE_H__

#include "CCLuaValue.h"
#include "lua.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

NS_CC_BEGIN

// Answers of a call by class and method name (the second result seen by Lua on failure).
typedef enum
{
    kLuaBridgeErrorOk = 0,
    kLuaBridgeErrorInvalidParameters = -1,
    kLuaBridgeErrorClassNotFound = -2,
    kLuaBridgeErrorMethodNotFound = -3,
    kLuaBridgeErrorExceptionOccurred = -4,
} LuaBridgeError;

// A native static method reachable by name. It receives the call's arguments as one dictionary and
// answers a value, or std::nullopt for none. A std::exception it throws is answered to the caller
// as kLuaBridgeErrorExceptionOccurred.
typedef std::function<std::optional<CCLuaValue>(const CCLuaValueDict& args)> CCLuaBridgeMethod;

// Native static methods by class and method name, kept as class methods of the platform object
// runtime (the one the plug-in layer uses): a method registered here is the class method
// "<method>:" taking one dictionary, and a call by name reaches any class method of the runtime
// ("<method>:" with the arguments as a dictionary, or "<method>" without). Scripts call them through
// `CCLuaObjcBridge.callStaticMethod`, native code through `callStaticMethod`. Registration and calls
// may come from any thread; a method runs on the caller's thread, outside any lock (so it may
// itself register or call).
class CCLuaBridgeRegistry
{
public:
    static CCLuaBridgeRegistry* sharedRegistry();

    // Adds the method, replacing one registered before under the same names.
    void registerMethod(const std::string& className, const std::string& methodName,
                        const CCLuaBridgeMethod& method);
    // Removes one method; answers whether it was there. A class without methods no longer exists.
    bool unregisterMethod(const std::string& className, const std::string& methodName);
    // Removes a class with all its methods.
    void unregisterClass(const std::string& className);
    // Removes every class registered through the registry.
    void removeAll();

    bool hasClass(const std::string& className);
    bool hasMethod(const std::string& className, const std::string& methodName);

    // Calls a method: kLuaBridgeErrorOk with its answer in `result` (std::nullopt for none), or
    // kLuaBridgeErrorClassNotFound, kLuaBridgeErrorMethodNotFound or kLuaBridgeErrorExceptionOccurred
    // (result left empty).
    LuaBridgeError callStaticMethod(const std::string& className, const std::string& methodName,
                                    const CCLuaValueDict& args, std::optional<CCLuaValue>& result);

private:
    CCLuaBridgeRegistry() {}

    std::mutex m_mutex;
    // The classes this registry added to the runtime.
    std::set<std::string> m_classes;
};

// The Lua side of the registry: the global table `CCLuaObjcBridge`.
class CCLuaObjcBridge
{
public:
    // Registers the global table `CCLuaObjcBridge` with its function `callStaticMethod`.
    static void luaopen_luaoc(lua_State* L);

    // `CCLuaObjcBridge.callStaticMethod(className, methodName [, args])`: `args` is nil or a table
    // whose entries become the dictionary (keys as strings; numbers, booleans, strings and nested
    // tables as values; a function is stored as a new handler id that the method then owns; other
    // values are left out). Answers true and the method's value (or only true when it answered
    // none), or false and the error code.
    static int callObjcStaticMethod(lua_State* L);

    // Reads the table at `index` into a dictionary as described above.
    static CCLuaValueDict tableToDict(lua_State* L, int index);
};

NS_CC_END

#endif
