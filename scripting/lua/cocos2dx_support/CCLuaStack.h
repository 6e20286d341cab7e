#ifndef __CC_LUA_STACK_H__
#define __CC_LUA_STACK_H__

#include "CCLuaValue.h"
#include "cocoa/CCObject.h"

extern "C"
{
#include "lua.h"
}

NS_CC_BEGIN

// The one way native code runs Lua. Owns the Lua state (only close() closes it), opens every module
// in a fixed order, runs strings, script modules, global functions and handler functions in
// protected calls (message handler "__G__TRACKBACK__" when it is a function), pushes native values,
// and turns an engine assertion raised during a Lua call into a Lua error.
//
// Results of the call functions: in single-result mode an int (a number or numeric string converted,
// a boolean as 0 or 1, anything else and every failure 0); in multi-result mode the count of results
// left on the Lua stack for the caller to pop.
//
// Main thread only.
class CCLuaStack : public CCObject
{
public:
    // A new stack with a freshly opened state; autoreleased.
    static CCLuaStack* create(void);
    // A new stack over an existing state, which it will not close unless asked; autoreleased.
    static CCLuaStack* attach(lua_State* L);

    CCLuaStack(void) : m_state(NULL) {}
    // A stack over an existing state without the factory (for a short-lived helper on the C++ stack).
    explicit CCLuaStack(lua_State* L) : m_state(L) {}
    virtual ~CCLuaStack(void);

    // Creates the state and opens the modules; does not close a state already held.
    bool init(void);
    bool initWithLuaState(lua_State* L);
    // Closes the state when one is held; harmless otherwise.
    void close(void);
    lua_State* getLuaState(void) { return m_state; }

    // Appends "<path>/?.lua" to package.path (earlier entries win).
    virtual void addSearchPath(const char* path);
    // Inserts a searcher as entry 2 of package.loaders, after the preload searcher; null is ignored.
    virtual void addLuaLoader(lua_CFunction func);
    virtual void removeScriptObjectByCCObject(CCObject* pObj);
    virtual void removeScriptHandler(int nHandler);
    // Compiles and runs a chunk; the single result. Text that does not compile is reported as a
    // Lua error of the call.
    virtual int executeString(const char* codes);
    // Requires a module through the module searchers ("a.b" and "a/b" name the same file).
    virtual int executeScriptFile(const char* filename);
    // Calls a global function with no arguments. The global is read without metamethods.
    virtual int executeGlobalFunction(const char* functionName);
    // Calls the handler's function with the numArgs values already pushed; afterwards the stack is
    // back where it was before they were pushed.
    virtual int executeFunctionByHandler(int nHandler, int numArgs);
    // While a Lua call made through this class runs on this thread, raises "ASSERT FAILED ON LUA
    // EXECUTE: <message>" as a Lua error (it does not return); otherwise answers false.
    virtual bool handleAssert(bool bCondition, const char* pszMessage);

    // Empties the Lua stack when no Lua call is running. Inside a call the values below belong to the
    // running native function, so nothing is dropped; callers that pushed values restore their own
    // entry top instead.
    void clean(void);

    // Runs the function lying below the numArgs arguments on top of the stack.
    int executeFunction(int numArgs, bool oneResult = true);
    // The one protected-call function, for native code that holds only a state.
    static int executeLuaFunction(lua_State* L, int numArgs, bool oneResult = true);
    // Pushes the handler's function; false (nothing pushed, error logged) when it is not a function.
    bool pushFunctionByHandler(int nHandler);

    void pushInt(int intValue);
    void pushFloat(float floatValue);
    void pushBoolean(bool boolValue);
    void pushString(const char* stringValue);
    void pushStringWithLength(const char* stringValue, int length);
    void pushNil(void);
    // The object with reference tracking under the Lua type name; null pushes nil.
    void pushCCObject(CCObject* objectValue, const char* typeName);
    void pushCCLuaValue(const CCLuaValue& value);
    void pushCCLuaValueDict(const CCLuaValueDict& dict);
    void pushCCLuaValueArray(const CCLuaValueArray& array);

    // How many protected calls and script-file runs are in progress (process-wide).
    static int getCallDepth(void);

protected:
    lua_State* m_state;
};

NS_CC_END

#endif
