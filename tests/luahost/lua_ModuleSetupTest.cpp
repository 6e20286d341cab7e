// The Lua stack's set-up opens the host's own modules, and they work under its protected calls.
#include "TestSupport.h"

#include "CCLuaStack.h"
#include "cocoa/CCAutoreleasePool.h"

#include "lauxlib.h"

namespace
{

// Each test builds its own Lua stack, so no globals carry over between tests.
class LuaModuleSetupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_stack = cocos2d::CCLuaStack::create();
        // The retain keeps the stack alive through the pool pop in TearDown. Only the explicit
        // release ends its life, after close.
        m_stack->retain();
        L = m_stack->getLuaState();
    }

    void TearDown() override
    {
        m_stack->close();
        m_stack->release();
        // Popping the pool frees the objects that were autoreleased during the test.
        cocos2d::CCPoolManager::sharedPoolManager()->pop();
    }

    cocos2d::CCLuaStack* m_stack = nullptr;
    lua_State* L = nullptr;
};

TEST_F(LuaModuleSetupTest, ModulesAreGlobalsAndLoadedModules)
{
    EXPECT_EQ(0, lua_gettop(L)) << "the set-up leaves the stack empty";
    // Each module must be a global table, and that same table must be stored in package.loaded.
    for (const char* name : {"xml", "NetStream", "expat", "utf8", "FilePackage"})
    {
        lua_getglobal(L, name);
        EXPECT_TRUE(lua_istable(L, -1)) << name;
        lua_getglobal(L, "package");
        lua_getfield(L, -1, "loaded");
        lua_getfield(L, -1, name);
        // The stack holds the global, package, loaded and the field, so -4 is the global. All four
        // are popped.
        EXPECT_TRUE(lua_rawequal(L, -1, -4)) << name << " is package.loaded." << name;
        lua_pop(L, 4);
    }
    // These two are plain C functions rather than tables.
    for (const char* name : {"bsdiff", "bspatch"})
    {
        lua_getglobal(L, name);
        EXPECT_TRUE(lua_iscfunction(L, -1)) << name;
        lua_pop(L, 1);
    }
}

TEST_F(LuaModuleSetupTest, ErrorsOfTheModulesAreReportedByTheStack)
{
    LogCapture log;
    // A failed chunk returns 0. The module's error reaches the log with the stack's "[LUA ERROR]"
    // prefix, and the stack is left empty.
    EXPECT_EQ(0, m_stack->executeString("local s = NetStream.new() NetStream.readValue(s, 6)"));
    EXPECT_TRUE(log.contains(
        "[LUA ERROR] ASSERT FAILED ON LUA EXECUTE: read 4 bytes overflow , remain 0 readable bytes"))
        << log.text();
    EXPECT_EQ(0, lua_gettop(L));
}

TEST_F(LuaModuleSetupTest, ExpatHandlersRunThroughTheStack)
{
    // The handler runs once for each of a, b and c. The chunk's numeric result is what
    // executeString returns.
    EXPECT_EQ(3,
              m_stack->executeString("local n = 0 "
                                     "local ok = expat.eval('<a><b/><c/></a>', function(name) n = n + 1 end) "
                                     "assert(ok == true) return n"));
    EXPECT_EQ(0, lua_gettop(L));
}

} // namespace
