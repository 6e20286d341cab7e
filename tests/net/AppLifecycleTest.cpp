// The application's background and foreground steps around the reactor threads: the script hears
// of the background while the threads still run, and of the foreground once they run again.
#include "AppDelegate.h"
#include "NetTestSupport.h"

using gamepeer::GameServerPeer;
using nettest::pumpUntil;

namespace
{

Poco::NetSystem* s_pool = NULL;

// Lua: whether the pool's first reactor thread runs.
int reactorRunning(lua_State* L)
{
    lua_pushboolean(L, s_pool && !s_pool->getReactors().empty() && s_pool->getReactors()[0]->isRunning());
    return 1;
}

class NetAppLifecycleTest : public nettest::LuaNetTest
{
protected:
    std::string seen() { return eval("table.concat(seen, ',')"); }
};

TEST_F(NetAppLifecycleTest, BackgroundStopsTheReactorsAfterTheScriptAndForegroundStartsThemBefore)
{
    GameServerPeer peer;
    s_pool = pool();
    lua_register(L, "reactorRunning", reactorRunning);
    run(R"(
        seen = {}
        function applicationDidEnterBackground() seen[#seen + 1] = 'bg:' .. tostring(reactorRunning()) end
        function applicationWillEnterForeground() seen[#seen + 1] = 'fg:' .. tostring(reactorRunning()) end
        c = NetClient.new(function(a, b, v, s) seen[#seen + 1] = 'm:' .. bytesOf(s) end,
                          function(state) seen[#seen + 1] = 's' .. state end)
        c:connect('127.0.0.1', )" +
        std::to_string(peer.port()) + ")");
    ASSERT_TRUE(pumpUntil([&] { return seen() == "s2"; }));

    std::unique_ptr<AppDelegate> app(new AppDelegate());
    app->applicationDidEnterBackground();
    EXPECT_EQ("s2,bg:true", seen());
    EXPECT_FALSE(pool()->getReactors()[0]->isRunning());

    run("c:send(1, 1, streamOf('back'))");
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ("s2,bg:true", seen());
    EXPECT_FALSE(peer.connection(0)->clientClosed());

    // A return from the background runs the foreground step twice.
    app->applicationWillEnterForeground();
    app->applicationWillEnterForeground();
    EXPECT_TRUE(pumpUntil([&] { return seen() == "s2,bg:true,fg:true,fg:true,m:back"; })) << seen();
    s_pool = NULL;
}

} // namespace
