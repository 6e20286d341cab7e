// The "NetClient" Lua module with the script engine's own pool, against the loopback peer, with
// the scheduler ticked by hand. Handlers record what they see in the Lua table `events`.
#include "NetTestSupport.h"

#include <memory>

using gamepeer::GameServerPeer;
using nettest::pumpUntil;
using nettest::waitUntil;
using Poco::NetClient;

namespace
{

// The third number logged by onMsg is the frame's own value: serverFrame sets it directly, and for
// frames sent with c:send the expectations show it equal to the payload length (4 for 'ping', 0
// for nil).
const char* const kPrelude = R"(
events = {}
function onMsg(a, b, v, s) events[#events + 1] = string.format("m%d:%d:%d:%s", a, b, v, bytesOf(s)) end
function onState(s) events[#events + 1] = "s" .. s end
function eventText() return table.concat(events, ",") end
)";

// Each test gets the engine's Lua state with the prelude loaded; events are read back as one
// comma-joined string.
class NetLuaClientTest : public nettest::LuaNetTest
{
protected:
    void SetUp() override
    {
        LuaNetTest::SetUp();
        // The prelude runs after the base SetUp because it needs the Lua state and the bytesOf
        // helper that SetUp provides.
        run(kPrelude);
    }

    std::string events() { return eval("eventText()"); }

    // Ticks the scheduler until the joined events equal `expected` exactly or the timeout passes.
    bool pumpUntilEvents(const std::string& expected, int timeoutMs = testwait::kPatienceMs)
    {
        return pumpUntil([&] { return events() == expected; }, timeoutMs);
    }

    // The native client behind a Lua global.
    NetClient* clientOf(const char* name)
    {
        lua_getglobal(L, name);
        // The userdata holds a pointer to the native client; lua_touserdata gives NULL for a
        // global that is not userdata, which is passed on as NULL.
        NetClient** slot = static_cast<NetClient**>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        return slot ? *slot : NULL;
    }

    // Makes the global `name` a client connected to the peer (state 2 already reported).
    void connectClient(const char* name, GameServerPeer& peer)
    {
        run(std::string(name) + " = NetClient.new(onMsg, onState); " + name + ":connect('127.0.0.1', " +
            std::to_string(peer.port()) + ")");
        // Waits for state 2, so the "s2" event has already been delivered when this returns.
        ASSERT_TRUE(pumpUntil([&] { return eval(std::string(name) + ":state()") == "2"; }));
    }
};

TEST_F(NetLuaClientTest, StatesAndMessagesReachTheHandlersInOrder)
{
    GameServerPeer peer;
    // The state is 1 right after connect; 2 is seen only once frames have been pumped.
    run("c = NetClient.new(onMsg, onState); c:connect('127.0.0.1', " + std::to_string(peer.port()) +
        "); stateAtOnce = c:state()");
    EXPECT_EQ("1", global("stateAtOnce"));
    ASSERT_TRUE(pumpUntilEvents("s2"));

    // A nil payload arrives as value 0 with no bytes, giving "m8:2:0:".
    run("c:send(7, 9, streamOf('ping')); c:send(8, 1, streamOf('pong')); c:send(8, 2, nil)");
    ASSERT_TRUE(pumpUntilEvents("s2,m7:9:4:ping,m8:1:4:pong,m8:2:0:"));

    // A close from the peer reaches the script as state 0 after the messages already received.
    peer.connection(0)->close();
    ASSERT_TRUE(pumpUntilEvents("s2,m7:9:4:ping,m8:1:4:pong,m8:2:0:,s0"));
    EXPECT_EQ("0", eval("c:state()"));
}

TEST_F(NetLuaClientTest, OnlyTheLatestStateIsSeenAndMessagesStillFollowIt)
{
    gamepeer::Options options;
    options.greeting = gamepeer::serverFrame(1, 2, 3, "hi");
    GameServerPeer peer(options);
    run("c = NetClient.new(onMsg, onState); c:connect('127.0.0.1', " + std::to_string(peer.port()) + ")");
    // Connected, greeted and closed between two frames.
    std::shared_ptr<gamepeer::Connection> connection = peer.connection(0);
    ASSERT_TRUE(connection);
    // The peer closes before any tick, so connecting and connected are never reported; the next
    // tick gives the latest state s0 and then the greeting.
    connection->close();
    NetClient* client = clientOf("c");
    ASSERT_TRUE(waitUntil([&] { return client->getState() == NetClient::kStateDisconnected; }));
    nettest::tick();
    EXPECT_EQ("s0,m1:2:3:hi", events());
}

TEST_F(NetLuaClientTest, CloseReportsDisconnectionBeforeItReturnsAndOnlyOnce)
{
    GameServerPeer peer;
    connectClient("c", peer);
    // close() reports s0 before returning, and the second close adds no event.
    run("c:close(); events[#events + 1] = 'after'; c:close(); events[#events + 1] = 'again'");
    EXPECT_EQ("s2,s0,after,again", events());
    EXPECT_TRUE(peer.connection(0)->waitClientClosed());
    // A later tick adds nothing, so the disconnection was reported only once.
    nettest::tick();
    EXPECT_EQ("s2,s0,after,again", events());
}

TEST_F(NetLuaClientTest, ReconnectingAfterACloseWorksInTheSameFrame)
{
    GameServerPeer peer;
    connectClient("c", peer);
    // close, connect and send in one run: the peer sees a second connection (index 1), which
    // carries the frame.
    run("c:close(); c:connect('127.0.0.1', " + std::to_string(peer.port()) +
        "); c:send(4, 4, streamOf('again'))");
    ASSERT_TRUE(pumpUntil([&] { return events() == "s2,s0,s2,m4:4:5:again"; })) << events();
    EXPECT_TRUE(peer.connection(0)->waitClientClosed());
    ASSERT_TRUE(peer.connection(1)->waitFrames(1));
}

TEST_F(NetLuaClientTest, UpdateHandsMessagesToTheGivenFunction)
{
    GameServerPeer peer;
    connectClient("c", peer);
    peer.connection(0)->send(gamepeer::serverFrame(5, 6, 7, "direct"));
    ASSERT_TRUE(waitUntil(
        [&]
        {
            // Retried until the call fails, that is until a message is waiting; the failing call
            // with 42 must leave that message queued.
            run("ok, err = pcall(NetClient.update, c, 42)");
            return eval("ok") == "false";
        }));
    // The message that could not be delivered is still there.
    EXPECT_NE(std::string::npos, global("err").find("bad argument"));
    run("got = nil; returned = c:update(function(a, b, v, s) got = string.format('%d:%d:%d:%s', a, b, v, "
        "bytesOf(s)) end)");
    EXPECT_EQ("5:6:7:direct", global("got"));
    // update returns the function it was given.
    EXPECT_EQ("function", eval("type(returned)"));
    nettest::tick();
    // The message went to update's function, so the client's own handler logged nothing new.
    EXPECT_EQ("s2", events());
}

TEST_F(NetLuaClientTest, SendKeepsTheLowBitsOfEachCode)
{
    GameServerPeer peer;
    connectClient("c", peer);
    // 257 keeps its low byte 0x01 and -1 becomes 0xFF, and the frame's hash still checks.
    run("c:send(257, -1, nil)");
    ASSERT_TRUE(peer.connection(0)->waitFrames(1));
    gamepeer::ClientFrame frame = peer.connection(0)->frames()[0];
    EXPECT_EQ(0x01, frame.first);
    EXPECT_EQ(0xFF, frame.second);
    EXPECT_TRUE(frame.hashOk);
}

TEST_F(NetLuaClientTest, SocketOptionsAfterInit)
{
    run("c = NetClient.new(onMsg, onState)");
    // Before init there is no socket, so getOption fails with an error naming the option.
    run("ok, err = pcall(NetClient.getOption, c, 'NoDelay')");
    EXPECT_EQ("false", eval("ok"));
    EXPECT_NE(std::string::npos, global("err").find("error option[NoDelay] desc[")) << global("err");

    run("c:init(2); c:setOption('NoDelay', true, 0); noDelay = c:getOption('NoDelay')");
    EXPECT_EQ("true", eval("noDelay"));
    // Linger returns two values, whether it is on and the seconds.
    run("c:setOption('Linger', true, 3); on, seconds = c:getOption('Linger')");
    EXPECT_EQ("true", eval("on"));
    EXPECT_EQ("3", eval("seconds"));
    run("c:setOption('ReceiveTimeout', 7, 0); timeout = c:getOption('ReceiveTimeout')");
    EXPECT_EQ("7", eval("timeout"));

    run("ok, err = pcall(NetClient.getOption, c, 'Bogus')");
    EXPECT_NE(std::string::npos, global("err").find("error option name:Bogus"));
    run("ok, err = pcall(NetClient.getOption, c, 5)");
    EXPECT_NE(std::string::npos, global("err").find("bad argument"));

    // A second descriptor is refused.
    run("ok, err = pcall(NetClient.init, c, 2)");
    EXPECT_NE(std::string::npos, global("err").find("error[")) << global("err");
}

TEST_F(NetLuaClientTest, BadArgumentsRaiseLuaErrors)
{
    // A number, nil, a file handle and a plain table are each refused as a client.
    const char* const notClients[] = {"5", "nil", "io.stdout", "{}"};
    for (const char* value : notClients)
    {
        run(std::string("ok, err = pcall(NetClient.state, ") + value + ")");
        EXPECT_NE(std::string::npos, global("err").find("is not a NetClient userdata")) << value;
    }
    run("c = NetClient.new(onMsg, onState); ok, err = pcall(NetClient.init, c, 'no-such-host.invalid', 80)");
    EXPECT_EQ("false", eval("ok"));
    // find() == 0 means the message starts with "error[".
    EXPECT_EQ(0u, global("err").find("error[")) << global("err");
}

TEST_F(NetLuaClientTest, AHandlerThatIsNotAFunctionIsLoggedAndSkipped)
{
    GameServerPeer peer;
    nettest::LogCapture log;
    // 5 as the message handler is accepted at construction; the problem only shows when a message
    // is handed on.
    run("c = NetClient.new(5, onState); c:connect('127.0.0.1', " + std::to_string(peer.port()) + ")");
    ASSERT_TRUE(pumpUntilEvents("s2"));
    NetClient* client = clientOf("c");
    peer.connection(0)->send(gamepeer::serverFrame(1, 1, 1, "x") + gamepeer::serverFrame(2, 2, 2, "y"));
    // The capture can be read only once: the frames are awaited, then frames run until they have
    // been handed on (and skipped).
    ASSERT_TRUE(waitUntil([&] { return client->hasReceived(); }));
    ASSERT_TRUE(pumpUntil([&] { return !client->hasReceived(); }));
    EXPECT_EQ("s2", events());
    EXPECT_TRUE(log.contains("function refid '0' does not reference a Lua function"));
}

TEST_F(NetLuaClientTest, AnUnresolvableHostIsReportedAsDisconnectedOnTheNextFrame)
{
    nettest::LogCapture log;
    // Resolution fails outside the call: the state is still 1 and s0 appears only after the next
    // tick.
    run("c = NetClient.new(onMsg, onState); c:connect('no-such-host.invalid', 80); early = c:state()");
    EXPECT_EQ("1", global("early"));
    EXPECT_EQ("", events());
    nettest::tick();
    EXPECT_EQ("s0", events());
    EXPECT_TRUE(log.contains("SocketAddress error : [no-such-host.invalid][80] :"));
}

TEST_F(NetLuaClientTest, CollectingAClientClosesItAndSilencesItsHandlers)
{
    GameServerPeer peer;
    connectClient("c", peer);
    Poco::NetReactor* reactor = clientOf("c")->getReactor();
    // The reactor counts the client while it is alive; collecting it takes the count to 0 at once.
    ASSERT_EQ(1u, reactor->getClientCount());
    run("c = nil; collectgarbage(); collectgarbage()");
    EXPECT_EQ(0u, reactor->getClientCount());
    // A reactor pass that held the client when it was collected leaves the close to a frame.
    EXPECT_TRUE(pumpUntil([&] { return peer.connection(0)->clientClosed(); }));
    peer.connection(0)->send(gamepeer::serverFrame(1, 1, 1, "late"));
    // Twenty ticks 5 ms apart give the late frame time to arrive; it must produce no event after
    // the collection.
    for (int i = 0; i < 20; ++i)
    {
        nettest::tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ("s2", events());
}

TEST_F(NetLuaClientTest, AHandlerThatCollectsItsClientEndsTheDeliveryOfTheFrame)
{
    GameServerPeer peer;
    // The handler drops the only Lua reference and forces collection while its first message is
    // being delivered.
    run("function onMsg(a, b, v, s) events[#events + 1] = 'm' .. v; c = nil; collectgarbage(); "
        "collectgarbage() end");
    connectClient("c", peer);
    NetClient* client = clientOf("c");
    // The extra retain keeps the native object alive for the test's pointer after Lua collects it;
    // it is released at the end.
    client->retain();
    peer.connection(0)->send(gamepeer::serverFrame(1, 1, 1, "one") + gamepeer::serverFrame(1, 1, 2, "two") +
                             gamepeer::serverFrame(1, 1, 3, "three"));
    ASSERT_TRUE(waitUntil([&] { return client->hasReceived(); }));
    // Whatever part of the three frames had arrived, only the first is handed on: the client's
    // handlers are gone with it, and nothing tries them.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    {
        nettest::LogCapture log;
        for (int i = 0; i < 5; ++i)
        {
            nettest::tick();
        }
        // No handler call is tried after the client is collected, so the missing-function message
        // never appears.
        EXPECT_FALSE(log.contains("does not reference a Lua function")) << log.text();
    }
    EXPECT_EQ("s2,m1", events());
    EXPECT_TRUE(pumpUntil([&] { return peer.connection(0)->clientClosed(); }));
    client->release();
}

TEST_F(NetLuaClientTest, ClosingTheLuaStateClosesEveryClientAndANewStateStartsAfresh)
{
    GameServerPeer peer;
    connectClient("a", peer);
    connectClient("b", peer);
    Poco::NetReactor* reactor = clientOf("a")->getReactor();

    // As the restart of the Lua world does: the pool and its threads survive.
    stack->close();
    // Closing the Lua state detaches both clients while the reactor thread keeps running.
    EXPECT_EQ(0u, reactor->getClientCount());
    EXPECT_TRUE(reactor->isRunning());
    // A reactor pass that held a client when it was collected leaves its close to a frame.
    EXPECT_TRUE(
        pumpUntil([&] { return peer.connection(0)->clientClosed() && peer.connection(1)->clientClosed(); }));
    for (int i = 0; i < 5; ++i)
    {
        nettest::tick();
    }

    // A new state needs the helpers and the prelude loaded again before a client can be made.
    stack->init();
    L = stack->getLuaState();
    installHelpers();
    run(kPrelude);
    connectClient("c", peer);
    EXPECT_EQ("s2", events());
    // The new client is placed on the same reactor that served the old state.
    EXPECT_EQ(reactor, clientOf("c")->getReactor());
}

TEST_F(NetLuaClientTest, AClientMadeInACoroutineBelongsToTheSameWorld)
{
    GameServerPeer peer;
    // The client is kept by the global c, so it survives the coroutine being collected.
    run("co = coroutine.create(function() c = NetClient.new(onMsg, onState); c:connect('127.0.0.1', " +
        std::to_string(peer.port()) + ") end); coroutine.resume(co); co = nil; collectgarbage()");
    ASSERT_TRUE(pumpUntilEvents("s2"));
    run("c:send(1, 1, streamOf('co'))");
    EXPECT_TRUE(pumpUntilEvents("s2,m1:1:2:co"));
}

TEST_F(NetLuaClientTest, AnotherLuaStateIsRefused)
{
    lua_State* other = luaL_newstate();
    luaL_openlibs(other);
    // The module is opened in a second, separate state, and NetClient.new is called there.
    lua_pop(other, luaopen_NetClient(other));
    ASSERT_EQ(LUA_OK, luaL_loadstring(other, "return pcall(NetClient.new, print, print)"));
    ASSERT_EQ(LUA_OK, lua_pcall(other, 0, 2, 0));
    EXPECT_FALSE(lua_toboolean(other, -2));
    std::string error = lua_tostring(other, -1);
    EXPECT_NE(std::string::npos, error.find("ASSERT FAILED ON LUA EXECUTE: not same lua stack")) << error;
    lua_close(other);
    // The refused call created no reactor in the engine's pool.
    EXPECT_EQ(0u, pool()->getReactors().size());
}

TEST_F(NetLuaClientTest, BackgroundStopsTheThreadsAndForegroundResumesDelivery)
{
    GameServerPeer peer;
    connectClient("c", peer);
    // With the reactor threads stopped, the send stays queued: no event arrives and the connection
    // stays open.
    pool()->stopAll();
    run("c:send(3, 3, streamOf('queued'))");
    for (int i = 0; i < 10; ++i)
    {
        nettest::tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ("s2", events());
    EXPECT_FALSE(peer.connection(0)->clientClosed());
    pool()->startAll();
    // Restarting the threads delivers the queued message.
    EXPECT_TRUE(pumpUntilEvents("s2,m3:3:6:queued"));
}

} // namespace
