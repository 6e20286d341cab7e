// The Lua globals bsdiff and bspatch: one run of the command-line program per call, with the
// call's arguments as its argument vector.
#include "LuaModules.h"

#include "BsDiff.h"

#include "lauxlib.h"

#include <vector>

namespace
{

int runProgram(lua_State* L, const char* program, int (*programMain)(int, const char* const[]))
{
    int n = lua_gettop(L);
    std::vector<const char*> argv(static_cast<size_t>(n) + 1, nullptr);
    argv[0] = program;
    // Every argument is checked before the program runs, so a bad one leaves the files alone.
    for (int i = 1; i <= n; ++i)
    {
        argv[i] = luaL_checkstring(L, i);
    }
    lua_pushnumber(L, programMain(n + 1, argv.data()));
    return 1;
}

int lua_bsdiff(lua_State* L)
{
    return runProgram(L, "bsdiff", bsdiffMain);
}

int lua_bspatch(lua_State* L)
{
    return runProgram(L, "bspatch", bspatchMain);
}

const luaL_Reg s_bsdiffFunctions[] = {
    {"bsdiff", lua_bsdiff},
    {"bspatch", lua_bspatch},
    {nullptr, nullptr},
};

} // namespace

int luaopen_bsdiff(lua_State* L)
{
    luaL_openlib(L, "_G", s_bsdiffFunctions, 0);
    return 1;
}
