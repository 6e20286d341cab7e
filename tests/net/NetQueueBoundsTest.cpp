// A hostile or slow server cannot grow the client's memory without end or freeze the frame: received
// messages waiting for Lua and frames waiting to be written are bounded, and one frame's update hands
// Lua messages for a limited time, the rest following in order.
#include "NetTestSupport.h"

#include <memory>

using gamepeer::GameServerPeer;
using nettest::pumpUntil;
using nettest::waitUntil;
using Poco::NetClient;

namespace
{

class NetQueueBoundsTest : public nettest::LuaNetTest
{
protected:
    void SetUp() override
    {
        LuaNetTest::SetUp();
        m_receiveBuffer = NetClient::getReceiveBufferSize();
        m_received = NetClient::getMaxReceivedBytes();
        m_send = NetClient::getMaxSendBytes();
        m_budget = NetClient::getDeliveryBudget();
        run("seen, order = 0, true\n"
            "function onMsg(a, b, v) if v ~= seen % 65536 then order = false end seen = seen + 1 end\n"
            "function onState(s) end");
    }

    void TearDown() override
    {
        NetClient::setReceiveBufferSize(m_receiveBuffer);
        NetClient::setQueueLimits(m_received, m_send);
        NetClient::setDeliveryBudget(m_budget);
        LuaNetTest::TearDown();
    }

    NetClient* connect(GameServerPeer& peer)
    {
        run("c = NetClient.new(onMsg, onState); c:connect('127.0.0.1', " + std::to_string(peer.port()) + ")");
        EXPECT_TRUE(pumpUntil([&] { return eval("c:state()") == "2"; }));
        lua_getglobal(L, "c");
        NetClient* client = *static_cast<NetClient**>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        return client;
    }

    static std::string frames(int count, size_t bodySize)
    {
        std::string bytes;
        for (int i = 0; i < count; ++i)
        {
            bytes += gamepeer::serverFrame(1, 2, static_cast<uint16_t>(i), std::string(bodySize, 'x'));
        }
        return bytes;
    }

    unsigned int m_receiveBuffer = 0;
    size_t m_received = 0;
    size_t m_send = 0;
    double m_budget = 0;
};

TEST_F(NetQueueBoundsTest, AFloodWaitsInTheSocketOnceTheReceivedMessagesAreFull)
{
    const size_t limit = 256 * 1024;
    NetClient::setReceiveBufferSize(16 * 1024);
    NetClient::setQueueLimits(limit, 64u * 1024 * 1024);
    gamepeer::Options options;
    options.echo = false;
    GameServerPeer peer(options);
    NetClient* client = connect(peer);
    // More than the kernel's socket buffers on both sides can hold.
    const int count = 100000;
    std::string flood = frames(count, 200);
    peer.connection(0)->sendAsync(flood);

    // No frame runs, so Lua takes nothing: the client stops reading near its limit and the rest
    // stays with TCP (the server cannot write it all).
    ASSERT_TRUE(waitUntil([&] { return client->isReceiveFull(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_LE(client->getReceivedBytes(), limit + 16 * 16 * 1024 + 64 * 1024);
    EXPECT_LT(peer.connection(0)->bytesSent(), flood.size());

    // Frames drain it; every message arrives, in order.
    ASSERT_TRUE(pumpUntil([&] { return eval("seen") == std::to_string(count); }));
    EXPECT_EQ("true", eval("order"));
    EXPECT_EQ(0u, client->getReceivedBytes());
}

TEST_F(NetQueueBoundsTest, SendsPastTheLimitAreRefusedWhileTheServerDoesNotRead)
{
    NetClient::setQueueLimits(64u * 1024 * 1024, 256 * 1024);
    gamepeer::Options options;
    options.stall = true;
    options.receiveBuffer = 16 * 1024;
    GameServerPeer peer(options);
    NetClient* client = connect(peer);
    std::unique_ptr<nettest::LogCapture> log(new nettest::LogCapture());
    run("body = streamOf(string.rep('b', 65536))\n"
        "accepted, refused = 0, 0\n"
        "for i = 1, 200 do\n"
        "    if c:send(1, 1, body) == false then refused = refused + 1 else accepted = accepted + 1 end\n"
        "end");
    bool logged = log->contains("E: NetClient send refused: ");
    log.reset();
    EXPECT_TRUE(logged);
    EXPECT_EQ("200", eval("accepted + refused"));
    EXPECT_GT(std::stoi(eval("refused")), 0);
    EXPECT_LE(client->getSendBytes(), 256u * 1024);
    // However long the script goes on, what gets in is the limit plus what the kernel's socket
    // buffers take (a few MiB on loopback), not the 600 frames offered.
    for (int round = 0; round < 2; ++round)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        run("for i = 1, 200 do if c:send(1, 1, body) ~= false then accepted = accepted + 1 end end");
    }
    EXPECT_LT(std::stoi(eval("accepted")), 140);
    EXPECT_LE(client->getSendBytes(), 256u * 1024);
}

TEST_F(NetQueueBoundsTest, OneFrameHandsLuaMessagesForItsBudgetAndTheRestFollowInOrder)
{
    NetClient::setDeliveryBudget(0.005);
    gamepeer::Options options;
    options.echo = false;
    GameServerPeer peer(options);
    // Each message costs its handler a millisecond.
    run("function onMsg(a, b, v)\n"
        "    if v ~= seen then order = false end\n"
        "    seen = seen + 1\n"
        "    local start = os.clock() while os.clock() - start < 0.001 do end\n"
        "end");
    NetClient* client = connect(peer);
    const int count = 60;
    peer.connection(0)->send(frames(count, 10));
    ASSERT_TRUE(waitUntil([&] { return client->getReceivedBytes() >= count * (10 + 8u); }));
    nettest::tick();
    int first = std::stoi(eval("seen"));
    EXPECT_GE(first, 1);
    EXPECT_LT(first, count);
    ASSERT_TRUE(pumpUntil([&] { return eval("seen") == std::to_string(count); }));
    EXPECT_EQ("true", eval("order"));
}

} // namespace
