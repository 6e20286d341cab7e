// The Lua state as the stack opens it: the Debian modules, print, the searchers, close and re-open.
#include "LuaHostSupport.h"

#include "CCLuaObjcBridge.h"

using namespace luahosttest;

// Adds nothing to LuaEngineTest and only groups the checks of the freshly opened state.
class LuaStackSetupTest : public LuaEngineTest
{
};

TEST_F(LuaStackSetupTest, Md5IsAGlobalModuleTable)
{
    // md5.sum returns the raw digest. The gsub writes each byte as two hex digits, and assigning
    // to hex keeps only gsub's first result.
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72",
              run("local d = md5.sum('abc')\n"
                  "hex = d:gsub('.', function(c) return string.format('%02x', c:byte()) end)",
                  "hex"));
    // The global and package.loaded.md5 are the same table, so require and the global name reach
    // one module.
    EXPECT_EQ("true", run("same = tostring(package.loaded.md5 == md5)", "same"));
}

TEST_F(LuaStackSetupTest, LfsIsAGlobalModuleTable)
{
    EXPECT_EQ("directory", run("kind = lfs.attributes('.', 'mode')", "kind"));
    EXPECT_EQ("true", run("same = tostring(package.loaded.lfs == lfs)", "same"));
}

TEST_F(LuaStackSetupTest, SocketAndMimeCoresArePreloadedWithoutFiles)
{
    // Both cores are preload functions, so require finds them without any file on disk.
    EXPECT_EQ("function function",
              run("kinds = type(package.preload['socket.core']) .. ' ' .. type(package.preload['mime.core'])",
                  "kinds"));
    EXPECT_EQ("number", run("local socket = require 'socket.core'\n kind = type(socket.gettime())", "kind"));
    // The parentheses keep only b64's first result. "YWJj" is the base64 of "abc".
    EXPECT_EQ("YWJj", run("local mime = require 'mime.core'\n b64 = (mime.b64('abc'))", "b64"));
}

// The C modules were built for the C Lua runtime; their errors must unwind as this runtime's errors.
TEST_F(LuaStackSetupTest, ErrorsRaisedInsideDebianModulesAreCaught)
{
    // pcall catches the module's argument error. The message in err is checked on the next line.
    EXPECT_EQ("false", run("ok, err = pcall(lfs.attributes, {})\n okText = tostring(ok)", "okText"));
    EXPECT_NE(std::string::npos, global("err").find("bad argument #1"));
    EXPECT_EQ(
        "false",
        run("ok2, err2 = pcall(lfs.attributes, '.', 'no-such-attribute')\n ok2 = tostring(ok2)", "ok2"));
    EXPECT_EQ("false", run("ok3 = tostring(pcall(md5.sum))", "ok3"));

    LogCapture log;
    // Unprotected, the module's error reaches the stack's protected call. That call logs it,
    // answers 0 and leaves the stack empty.
    EXPECT_EQ(0, stack->executeString("lfs.attributes({})"));
    EXPECT_TRUE(log.contains("Cocos2d: [LUA ERROR] "));
    EXPECT_TRUE(log.contains("bad argument #1"));
    EXPECT_EQ(0, lua_gettop(L));
    // The state is still usable afterwards.
    EXPECT_EQ(7, stack->executeString("return 3 + 4"));
}

// print joins its arguments with tabs. Tables, functions and threads print as their type name, and
// an empty call logs an empty line.
TEST_F(LuaStackSetupTest, PrintJoinsArgumentsWithTabsWithoutMetamethods)
{
    LogCapture log;
    stack->executeString("print(1, nil, true, {}, 'x')");
    stack->executeString("print(setmetatable({}, {__tostring = function() return 'meta' end}), 1.5, false)");
    stack->executeString("print(print, coroutine.create(function() end))");
    stack->executeString("print()");
    EXPECT_TRUE(log.contains("Cocos2d: [LUA-print] 1\tnil\ttrue\ttable\tx\n"));
    EXPECT_TRUE(log.contains("Cocos2d: [LUA-print] table\t1.5\tfalse\n"));
    EXPECT_TRUE(log.contains("Cocos2d: [LUA-print] function\tthread\n"));
    EXPECT_TRUE(log.contains("Cocos2d: [LUA-print] \n"));
    // __tostring is never consulted: the table with that metamethod still prints as "table".
    EXPECT_FALSE(log.contains("meta"));
}

TEST_F(LuaStackSetupTest, ModuleLoaderIsSearcherTwoAndGlobalsOfLaterStepsExist)
{
    // Expected: five searchers, loaders and searchers being the same table, and a first searcher
    // being present.
    EXPECT_EQ("5 true true",
              run("n = #package.loaders .. ' ' .. tostring(package.loaders == package.searchers) .. ' ' ..\n"
                  "    tostring(package.loaders[1] ~= nil)",
                  "n"));
    // The loader answers for a module the memory files hold, ahead of package.path.
    files->files["probe.lua"] = "return 'from files'";
    // The loader answers from the in-memory files before package.path is searched.
    EXPECT_EQ("from files", run("probe = require 'probe'", "probe"));
    // Globals installed by later setup steps exist as functions.
    EXPECT_EQ("function function function",
              run("kinds = type(CCLuaObjcBridge.callStaticMethod) .. ' ' .. type(compileLua) .. ' ' .. "
                  "type(functionToString)",
                  "kinds"));
}

TEST_F(LuaStackSetupTest, CloseIsHarmlessTwiceAndInitGivesAFreshState)
{
    stack->executeString("leftover = 1");
    // close leaves a NULL state. A second close does nothing, and calls made while closed answer
    // 0.
    stack->close();
    EXPECT_EQ(NULL, stack->getLuaState());
    stack->close();
    EXPECT_EQ(0, stack->executeString("return 1"));
    EXPECT_EQ(0, engine->executeGlobalFunction("anything"));

    ASSERT_TRUE(stack->init());
    // init builds a new state, so the fixture's L is refreshed before global() and run() use it.
    L = stack->getLuaState();
    // The fresh state has lost leftover but has the modules again.
    EXPECT_EQ("", global("leftover"));
    EXPECT_EQ("table", run("kind = type(md5)", "kind"));
}

// A stack built over an existing state runs code on it. Destroying such a stack does not close the
// state.
TEST_F(LuaStackSetupTest, AttachedStackUsesTheStateWithoutClosingIt)
{
    cocos2d::CCLuaStack* attached = cocos2d::CCLuaStack::attach(L);
    EXPECT_EQ(L, attached->getLuaState());
    EXPECT_EQ(5, attached->executeString("return 5"));
    {
        // Goes out of scope at the closing brace. The next check shows L still works afterwards.
        cocos2d::CCLuaStack temporary(L);
        EXPECT_EQ(6, temporary.executeString("return 6"));
    }
    // Still open after the temporary stack went away.
    EXPECT_EQ(8, stack->executeString("return 8"));
}

TEST_F(LuaStackSetupTest, PushedValuesKeepTheirKinds)
{
    cocos2d::CCLuaValueDict inner;
    inner["n"] = cocos2d::CCLuaValue::intValue(3);
    cocos2d::CCLuaValueArray list;
    list.push_back(cocos2d::CCLuaValue::stringValue("a"));
    list.push_back(cocos2d::CCLuaValue::booleanValue(true));
    list.push_back(cocos2d::CCLuaValue::dictValue(inner));
    cocos2d::CCLuaValueDict dict;
    dict["list"] = cocos2d::CCLuaValue::arrayValue(list);
    dict["f"] = cocos2d::CCLuaValue::floatValue(0.5f);
    // Built with an explicit length so the NUL byte stays: #v.s is 3.
    dict["s"] = cocos2d::CCLuaValue::stringValue(std::string("a\0b", 3));

    stack->pushCCLuaValue(cocos2d::CCLuaValue::dictValue(dict));
    lua_setglobal(L, "v");
    // Arrays become 1-based tables whose booleans, nested dictionaries and float 0.5 keep their
    // kinds. list[4] is nil because the array has three elements.
    EXPECT_EQ(
        "a true 3 0.5 3 nil",
        run("r = v.list[1] .. ' ' .. tostring(v.list[2]) .. ' ' .. v.list[3].n .. ' ' .. v.f .. ' ' ..\n"
            "    #v.s .. ' ' .. tostring(v.list[4])",
            "r"));

    // Only the first two characters are pushed: "xy".
    stack->pushStringWithLength("xyz", 2);
    // A NULL object is pushed as nil.
    stack->pushCCObject(NULL, "CCObject");
    // Values are popped in reverse push order: nil goes to nothing, then "xy" goes to two.
    lua_setglobal(L, "nothing");
    lua_setglobal(L, "two");
    EXPECT_EQ("xy nil", run("r = two .. ' ' .. tostring(nothing)", "r"));
}
