// A bound method called from Lua (`node:getTag()` in a loop) against a bare C function registered
// in the same Lua state and called the same number of times (`bareGetTag(node)`), in one run.
// Prints the ratio of the two at the end; the target is a bound call within 3 times a bare one.
// Also prints the ratio for a node with a field of its own (a peer), whose lookup goes through the
// runtime's index event, and for a CCNodeRGBA (a method of its base, one class further up).
#include "LuaBindings.h"
#include "base_nodes/CCNode.h"
#include "lauxlib.h"
#include "lualib.h"
#include "tolua++.h"
#include "tolua_fix.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace cocos2d;
using namespace benchsupport;

namespace
{

const int kCallsPerIteration = 1000;

// What a hand-written binding of getTag would do at the least: read the object out of its box.
int bareGetTag(lua_State* L)
{
    CCNode* node = *(CCNode**)lua_touserdata(L, 1);
    lua_pushnumber(L, node ? node->getTag() : 0);
    return 1;
}

class LuaFixture
{
public:
    LuaFixture()
    {
        L = luaL_newstate();
        luaL_openlibs(L);
        openScriptBindings(L);
        toluafix_open(L);
        lua_register(L, "bareGetTag", bareGetTag);
        const char* code = "node = CCNode:create()\n"
                           "node:retain()\n"
                           "node:setTag(7)\n"
                           "function boundCalls(n)\n"
                           "    local node = node\n"
                           "    for i = 1, n do node:getTag() end\n"
                           "end\n"
                           "peered = CCNode:create()\n"
                           "peered:retain()\n"
                           "peered.field = true\n"
                           "function peeredCalls(n)\n"
                           "    local node = peered\n"
                           "    for i = 1, n do node:getTag() end\n"
                           "end\n"
                           "rgba = CCNodeRGBA:create()\n"
                           "rgba:retain()\n"
                           "function rgbaCalls(n)\n"
                           "    local node = rgba\n"
                           "    for i = 1, n do node:getTag() end\n"
                           "end\n"
                           "function bareCalls(n)\n"
                           "    local node = node\n"
                           "    for i = 1, n do bareGetTag(node) end\n"
                           "end\n";
        if (luaL_dostring(L, code) != LUA_OK)
        {
            std::fprintf(stderr, "set-up failed: %s\n", lua_tostring(L, -1));
        }
    }

    void call(const char* function)
    {
        lua_getglobal(L, function);
        lua_pushnumber(L, kCallsPerIteration);
        lua_call(L, 1, 0);
    }

    lua_State* L;
};

LuaFixture& fixture()
{
    static LuaFixture* f = new LuaFixture();
    return *f;
}

void runCalls(benchmark::State& state, const char* function)
{
    LuaFixture& f = fixture();
    for (auto _ : state)
    {
        f.call(function);
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
}

void BM_BoundMethodCall(benchmark::State& state)
{
    runCalls(state, "boundCalls");
}

void BM_BoundMethodCallWithPeer(benchmark::State& state)
{
    runCalls(state, "peeredCalls");
}

void BM_BoundMethodCallOnRGBANode(benchmark::State& state)
{
    runCalls(state, "rgbaCalls");
}

void BM_BareFunctionCall(benchmark::State& state)
{
    runCalls(state, "bareCalls");
}

// Many short repetitions, interleaved at random between them, judged by their fastest run: load
// on the machine only ever adds time, and it hits them alike.
BENCHMARK(BM_BoundMethodCall)->Repetitions(15)->MinTime(0.05)->Apply(keepFastest);
BENCHMARK(BM_BoundMethodCallWithPeer)->Repetitions(15)->MinTime(0.05)->Apply(keepFastest);
BENCHMARK(BM_BoundMethodCallOnRGBANode)->Repetitions(15)->MinTime(0.05)->Apply(keepFastest);
BENCHMARK(BM_BareFunctionCall)->Repetitions(15)->MinTime(0.05)->Apply(keepFastest);

} // namespace

int main(int argc, char** argv)
{
    if (!initializeInterleaved(argc, argv))
    {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    double bound = reporter.fastest["BM_BoundMethodCall"];
    double bare = reporter.fastest["BM_BareFunctionCall"];
    if (bound <= 0 || bare <= 0)
    {
        std::printf("ratio: not both calls ran\n");
        return 0;
    }
    double peered = reporter.fastest["BM_BoundMethodCallWithPeer"];
    if (peered > 0)
    {
        std::printf("ratio bound node:getTag() on a node with a peer / bare C function: %.2f\n",
                    peered / bare);
    }
    double rgba = reporter.fastest["BM_BoundMethodCallOnRGBANode"];
    if (rgba > 0)
    {
        std::printf("ratio bound getTag() on a CCNodeRGBA / bare C function: %.2f\n", rgba / bare);
    }
    printAtMost("ratio bound node:getTag() / bare C function", bound / bare, 3.0, 2);
    return 0;
}
