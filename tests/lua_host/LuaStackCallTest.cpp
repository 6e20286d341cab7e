// Running Lua from native code: results, error reporting, handler calls, call depth, assertions.
#include "LuaHostSupport.h"

#include "ccMacros.h"

#include <thread>

using namespace luahosttest;

// Adds nothing to LuaEngineTest and only groups these tests under their own name.
class LuaStackCallTest : public LuaEngineTest
{
};

// Every calling path turns a single Lua result into an int the same way. Numeric strings are
// parsed, and floats are truncated toward zero. true gives 1, while false, non-numbers and no
// result give 0. Only the first of several results counts.
TEST_F(LuaStackCallTest, SingleResultsBecomeIntegers)
{
    struct Case
    {
        const char* body;
        int expected;
    };
    // Worked rows: ' 0x10 ' is trimmed and read as hex, giving 16. -3.9 truncates to -3, not -4.
    // 1e300 is clamped to INT_MAX, and 0/0 (NaN) gives 0.
    const Case cases[] = {
        {"return 12", 12},   {"return '12'", 12}, {"return ' 0x10 '", 16}, {"return 3.9", 3},
        {"return -3.9", -3}, {"return true", 1},  {"return false", 0},     {"return 'abc'", 0},
        {"return {}", 0},    {"return", 0},       {"return nil", 0},       {"return 1e300", INT_MAX},
        {"return 5, 6", 5},  {"return 0/0", 0},
    };
    for (const Case& c : cases)
    {
        std::string code = std::string("function f() ") + c.body + " end";
        // Only defines the global f. The chunk returns nothing, so executeString answers 0.
        ASSERT_EQ(0, stack->executeString(code.c_str()));
        EXPECT_EQ(c.expected, engine->executeGlobalFunction("f")) << c.body;
        // Run directly as a chunk, the same body must give the same number.
        EXPECT_EQ(c.expected, stack->executeString(c.body)) << c.body;
        EXPECT_EQ(c.expected, stack->executeFunctionByHandler(handlerFor("f"), 0)) << c.body;
        // All three paths pop their results, so the stack is empty after each row.
        EXPECT_EQ(0, lua_gettop(L)) << c.body;
    }
}

// With false as the second argument, executeFunction answers the number of results and leaves them
// on the stack above the caller's values. On failure it answers 0 and leaves only what lay below
// the function.
TEST_F(LuaStackCallTest, MultiResultModeLeavesTheResultsForTheCaller)
{
    // Marks a slot of the caller's, so the test can see that nothing below the function is removed
    // or overwritten.
    lua_pushinteger(L, 99); // something of the caller's below
    luaL_loadstring(L, "return 1, 'two', nil");
    // All three results are counted, nil included, leaving 99 followed by 1, 'two' and nil.
    EXPECT_EQ(3, stack->executeFunction(0, false));
    ASSERT_EQ(4, lua_gettop(L));
    EXPECT_EQ(99, lua_tointeger(L, 1));
    EXPECT_EQ(1, lua_tointeger(L, 2));
    EXPECT_STREQ("two", lua_tostring(L, 3));
    EXPECT_TRUE(lua_isnil(L, 4));
    lua_settop(L, 1);

    // With a message handler installed, and with arguments.
    stack->executeString("__G__TRACKBACK__ = function(msg) return msg end");
    // The two arguments pushed after the function come back through `return ...`. The installed
    // message handler does not shift them: they sit at slots 2 and 3.
    luaL_loadstring(L, "return ...");
    lua_pushinteger(L, 7);
    lua_pushinteger(L, 8);
    EXPECT_EQ(2, stack->executeFunction(2, false));
    ASSERT_EQ(3, lua_gettop(L));
    EXPECT_EQ(7, lua_tointeger(L, 2));
    EXPECT_EQ(8, lua_tointeger(L, 3));
    lua_settop(L, 1);

    luaL_loadstring(L, "error('no')");
    // A failed call answers 0 and leaves only the caller's 99. The function and the message
    // handler are gone.
    EXPECT_EQ(0, stack->executeFunction(0, false));
    EXPECT_EQ(1, lua_gettop(L));
    lua_settop(L, 0);
}

// Without __G__TRACKBACK__, the stack logs each error with a "[LUA ERROR]" prefix. A non-string
// error object is described by its type, and a compile error is reported the same way as a runtime
// error.
TEST_F(LuaStackCallTest, ErrorsWithoutTracebackAreLoggedAndAnswerZero)
{
    LogCapture log;
    EXPECT_EQ(0, stack->executeString("error('plain failure')"));
    EXPECT_EQ(0, stack->executeString("error({})"));
    EXPECT_EQ(0, stack->executeString("this is not lua"));
    EXPECT_EQ(0, lua_gettop(L));
    EXPECT_TRUE(log.contains("Cocos2d: [LUA ERROR] [string \"error('plain failure')\"]:1: plain failure\n"));
    EXPECT_TRUE(log.contains("Cocos2d: [LUA ERROR] (error object is a table value)\n"));
    // The compiler's message is reported like a runtime error.
    EXPECT_TRUE(
        log.contains("Cocos2d: [LUA ERROR] [string \"this is not lua\"]:1: syntax error near 'is'\n"));
}

// Once __G__TRACKBACK__ exists, it receives runtime and compile errors alike and the stack logs
// nothing itself. Three failures leave three entries in seen.
TEST_F(LuaStackCallTest, TracebackHandlerReceivesErrorsAndNothingIsLoggedHere)
{
    stack->executeString(
        "seen = {}\n"
        "function __G__TRACKBACK__(msg) seen[#seen + 1] = tostring(msg) return 'handled' end\n"
        "function bad() error('from bad', 0) end");
    LogCapture log;
    EXPECT_EQ(0, engine->executeGlobalFunction("bad"));
    EXPECT_EQ(0, stack->executeString("return nosuchfunction()"));
    EXPECT_EQ(0, stack->executeString("(syntax"));
    EXPECT_EQ(0, lua_gettop(L));
    EXPECT_FALSE(log.contains("[LUA ERROR]"));
    EXPECT_EQ("3", run("n = #seen", "n"));
    // error(..., 0) adds no position, so the handler sees exactly "from bad".
    EXPECT_EQ("from bad", run("first = seen[1]", "first"));
    // The third entry comes from compiling "(syntax", so compile errors also reach the handler.
    EXPECT_NE(std::string::npos, run("third = seen[3]", "third").find("expected near"));
}

// A strict _G whose __index raises on undefined names must not make the stack's own look-ups
// raise. This covers the function name and the traceback handler.
TEST_F(LuaStackCallTest, MissingGlobalsAreReportedEvenWhenReadsOfUndefinedGlobalsRaise)
{
    stack->executeString(
        "notAFunction = 3\n"
        "setmetatable(_G, {__index = function(_, k) error('undefined global ' .. k, 2) end})");
    LogCapture log;
    EXPECT_EQ(0, engine->executeGlobalFunction("missing"));
    // A global that exists but is not a function is reported with the same message as a missing
    // one.
    EXPECT_EQ(0, engine->executeGlobalFunction("notAFunction"));
    // The traceback look-up must not raise either.
    EXPECT_EQ(4, stack->executeString("return 4"));
    EXPECT_EQ(0, lua_gettop(L));
    EXPECT_TRUE(log.contains("Cocos2d: [LUA ERROR] name 'missing' does not represent a Lua function\n"));
    EXPECT_TRUE(log.contains("Cocos2d: [LUA ERROR] name 'notAFunction' does not represent a Lua function\n"));
    EXPECT_FALSE(log.contains("undefined global"));
}

TEST_F(LuaStackCallTest, StaleHandlerIsReportedAndItsArgumentsDropped)
{
    int handler = handlerFor("function(a, b) return a + b end");
    lua_pushinteger(L, 42); // the caller's own value stays
    stack->pushInt(2);
    stack->pushInt(3);
    // 2 + 3 = 5. The arguments and the result are consumed, leaving only the caller's 42.
    EXPECT_EQ(5, stack->executeFunctionByHandler(handler, 2));
    EXPECT_EQ(1, lua_gettop(L));

    stack->removeScriptHandler(handler);
    LogCapture log;
    stack->pushInt(2);
    stack->pushInt(3);
    // The handler no longer exists, yet its two pushed arguments are still popped while the
    // caller's 42 stays.
    EXPECT_EQ(0, stack->executeFunctionByHandler(handler, 2));
    ASSERT_EQ(1, lua_gettop(L));
    EXPECT_EQ(42, lua_tointeger(L, 1));
    lua_settop(L, 0);
    EXPECT_TRUE(log.contains(std::string("Cocos2d: [LUA ERROR] function refid '") + std::to_string(handler) +
                             "' does not reference a Lua function\n"));
}

namespace
{
// Lua-callable probe that reports the stack's current call depth.
int luaCallDepth(lua_State* L)
{
    lua_pushinteger(L, cocos2d::CCLuaStack::getCallDepth());
    return 1;
}
} // namespace

// Each protected call of the stack adds one level. A script file shows depth 2 inside it, and the
// depth returns to 0 after every call, including one that fails.
TEST_F(LuaStackCallTest, CallDepthCountsProtectedCallsAndScriptFiles)
{
    lua_register(L, "depth", luaCallDepth);
    files->files["depthprobe.lua"] = "fileDepth = depth()";
    EXPECT_EQ(0, cocos2d::CCLuaStack::getCallDepth());
    EXPECT_EQ(1, stack->executeString("return depth()"));
    // The chunk returns nothing, so the call answers 0. The assignment inside it records the
    // depth.
    EXPECT_EQ(0, stack->executeScriptFile("depthprobe"));
    EXPECT_EQ("2", global("fileDepth"));

    // A handler called from inside a Lua call nests.
    int handler = handlerFor("function() return depth() end");
    // This native function calls back into the stack by handler id from inside a running Lua call.
    lua_pushcfunction(
        L,
        [](lua_State* L) -> int
        {
            lua_pushinteger(L, cocos2d::CCLuaEngine::defaultEngine()->getLuaStack()->executeFunctionByHandler(
                                   (int)lua_tointeger(L, 1), 0));
            return 1;
        });
    lua_setglobal(L, "callHandler");
    // The outer executeString is depth 1 and the handler call inside it is depth 2, which the
    // handler returns.
    EXPECT_EQ(2, stack->executeString(("return callHandler(" + std::to_string(handler) + ")").c_str()));
    // The error must still unwind the depth counter, checked on the next line.
    EXPECT_EQ(0, stack->executeString("error('x')"));
    EXPECT_EQ(0, cocos2d::CCLuaStack::getCallDepth());
}

namespace
{
// Counts Sentinel destructions, which shows whether native frames were unwound when an assertion
// became a Lua error.
int s_sentinelsDestroyed = 0;

struct Sentinel
{
    ~Sentinel() { ++s_sentinelsDestroyed; }
};

// A native function with a native frame between itself and the assertion.
void assertDeep(const char* message)
{
    // Sits in the innermost native frame, so its destruction shows the unwinding passed through
    // assertDeep.
    Sentinel inner;
    // Inside a Lua call this raises a Lua error "ASSERT FAILED ON LUA EXECUTE: <message>", and
    // control does not come back here.
    CCAssert(false, message);
}

int luaAssert(lua_State* L)
{
    Sentinel outer;
    // A nil argument becomes a NULL message, which the error text reports as "unknown".
    assertDeep(lua_isnil(L, 1) ? NULL : lua_tostring(L, 1));
    lua_pushstring(L, "not reached");
    return 1;
}
} // namespace

TEST_F(LuaStackCallTest, AssertionDuringALuaCallBecomesALuaErrorAndUnwindsNativeFrames)
{
    lua_register(L, "failAssert", luaAssert);
    s_sentinelsDestroyed = 0;
    EXPECT_EQ(
        "ASSERT FAILED ON LUA EXECUTE: boom",
        run("ok, err = pcall(failAssert, 'boom')\n text = tostring(ok) == 'false' and err or 'no error'",
            "text"));
    // Both sentinels are destroyed, the one in luaAssert and the one in assertDeep, so destructors
    // ran as the error unwound.
    EXPECT_EQ(2, s_sentinelsDestroyed);
    EXPECT_EQ("ASSERT FAILED ON LUA EXECUTE: unknown", run("ok, text = pcall(failAssert, nil)", "text"));

    // Without a pcall of its own, the enclosing protected call of the stack reports it.
    LogCapture log;
    // Without its own pcall, the error reaches the stack's protected call. That call logs it,
    // empties the stack and resets the depth.
    EXPECT_EQ(0, stack->executeString("failAssert('from chunk')"));
    EXPECT_TRUE(log.contains("Cocos2d: [LUA ERROR] ASSERT FAILED ON LUA EXECUTE: from chunk\n"));
    EXPECT_EQ(0, lua_gettop(L));
    EXPECT_EQ(0, cocos2d::CCLuaStack::getCallDepth());
}

TEST_F(LuaStackCallTest, AssertionInsideACoroutineFailsThatCoroutineOnly)
{
    lua_register(L, "failAssert", luaAssert);
    // Bound through the binding runtime, so the assertion is raised on the coroutine's own thread.
    lua_pushglobaltable(L);
    // tolua_function sets boundAssert in the table on top, which is the global table pushed just
    // before. The pop then restores the stack.
    tolua_function(L, "boundAssert", luaAssert);
    lua_pop(L, 1);
    // resume answers false and the assertion text, and the chunk keeps running afterwards. Only
    // the coroutine failed.
    EXPECT_EQ("false ASSERT FAILED ON LUA EXECUTE: in coroutine | after",
              run("local co = coroutine.create(function() boundAssert('in coroutine') end)\n"
                  "local ok, err = coroutine.resume(co)\n"
                  "text = tostring(ok) .. ' ' .. err .. ' | after'",
                  "text"));
}

TEST_F(LuaStackCallTest, AssertionOutsideLuaOrOnAnotherThreadIsNotRaised)
{
    // With no Lua call running, handleAssert answers false and raises nothing.
    // cc_assert_script_compatible answers the same.
    EXPECT_FALSE(engine->handleAssert(false, "outside"));
    EXPECT_FALSE(cocos2d::cc_assert_script_compatible(false, "outside"));

    // Lua is running on this thread, but the assertion comes from another native thread.
    lua_pushcfunction(
        L,
        [](lua_State* L) -> int
        {
            // Starts true, so a worker that raised or never assigned would not pass.
            bool raised = true;
            std::thread worker(
                [&raised]() {
                    // Runs on another native thread while this thread is inside a Lua call. The
                    // engine must answer false there rather than raise.
                    raised = cocos2d::CCScriptEngineManager::sharedManager()->getScriptEngine()->handleAssert(
                        false, "x");
                });
            // The worker is joined before raised is read, since the lambda holds raised by
            // reference.
            worker.join();
            lua_pushboolean(L, raised);
            return 1;
        });
    lua_setglobal(L, "assertElsewhere");
    // The function returns false, which executeString converts to 0.
    EXPECT_EQ(0, stack->executeString("return assertElsewhere()"));
}

// An event raised by native code that Lua called must not disturb that native function's stack.
TEST_F(LuaStackCallTest, EventsRaisedFromInsideLuaKeepTheCallersStack)
{
    int handler = handlerFor("function(button) pressed = button return 1 end");
    // The handler id becomes the closure's single upvalue, matching the 1 passed to
    // lua_pushcclosure.
    lua_pushinteger(L, handler);
    lua_pushcclosure(
        L,
        [](lua_State* L) -> int
        {
            cocos2d::CCLuaEngine* engine = cocos2d::CCLuaEngine::defaultEngine();
            // Button 2 is passed to the handler, which sets pressed = 2.
            engine->executeMessageBoxEvent((int)lua_tointeger(L, lua_upvalueindex(1)), 2);
            // A missing global, a nested string run and clean() all happen between entry and
            // return. Afterwards the two arguments must still be at indices 1 and 2.
            engine->executeGlobalFunction("noSuchGlobal");
            engine->executeString("return 1");
            engine->getLuaStack()->clean();
            // Both arguments are still where Lua put them.
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 2);
            return 2;
        },
        1);
    lua_setglobal(L, "raiseEvent");
    // "a b 2" shows both arguments came back untouched and the event reached the handler.
    EXPECT_EQ("a b 2", run("local x, y = raiseEvent('a', 'b')\n r = x .. ' ' .. y .. ' ' .. pressed", "r"));
}
