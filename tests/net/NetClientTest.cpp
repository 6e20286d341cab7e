// The client against the loopback game-server peer, without Lua: messages are taken from the
// client's received queue and the state is read as the reactor leaves it.
#include "NetTestSupport.h"

#include <linux/sockios.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <memory>
#include <random>
#include <vector>

using gamepeer::Connection;
using gamepeer::GameServerPeer;
using gamepeer::Split;
using nettest::waitUntil;
using Poco::NetClient;

namespace
{

struct Received
{
    int first;
    int second;
    int value;
    std::string body;
};

class NetClientTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (NetClient* client : m_clients)
        {
            client->collect();
        }
        m_clients.clear();
        pool.reset();
        // Reactor threads read the clock: it goes only after them.
        m_clock.reset();
        // Releases a reactor reference deferred past a pass.
        nettest::tick();
        NetClient::setMaxFrameLength(16u * 1024u * 1024u);
        NetClient::setReceiveBufferSize(1024u * 1024u);
    }

    // Installs a clock that moves only when the test says so (before any client is made).
    nettest::SteppedClock& steppedClock()
    {
        m_clock.reset(new nettest::ClockScope());
        return m_clock->clock;
    }

    // A client on the pool that reports nothing to Lua.
    NetClient* makeClient()
    {
        NetClient* client = new NetClient(pool->getReactor(), 0, 0, NULL);
        m_clients.push_back(client);
        return client;
    }

    NetClient* connected(GameServerPeer& peer)
    {
        NetClient* client = makeClient();
        client->connect("127.0.0.1", peer.port());
        EXPECT_TRUE(waitUntil([&] { return client->getState() == NetClient::kStateConnected; }));
        return client;
    }

    // Takes messages until `count` have arrived (or the time-out).
    std::vector<Received> receive(NetClient* client, size_t count, int timeoutMs = testwait::kPatienceMs)
    {
        std::vector<Received> got;
        waitUntil(
            [&]
            {
                std::list<Poco::S2CMsg> messages;
                client->takeReceived(messages);
                for (Poco::S2CMsg& m : messages)
                {
                    got.push_back({m.m_header.m_code.m_first, m.m_header.m_code.m_second, m.m_header.m_value,
                                   nettest::unreadBytes(m.m_body)});
                }
                return got.size() >= count;
            },
            timeoutMs);
        return got;
    }

    void sendText(NetClient* client, int first, int second, const std::string& body)
    {
        client->send(static_cast<unsigned char>(first), static_cast<unsigned char>(second),
                     nettest::bufferOf(body));
    }

    // Returns once the reactor has looked at every client's time-outs after this call began: the
    // neighbour's frame is taken and written in a pass that then looks at the time-outs, and its
    // echo can only be read in a later pass.
    void waitForATimeOutCheck(NetClient* neighbour)
    {
        sendText(neighbour, 7, 7, "pass");
        ASSERT_EQ(1u, receive(neighbour, 1).size());
    }

    std::unique_ptr<Poco::NetSystem> pool{new Poco::NetSystem()};

private:
    std::vector<NetClient*> m_clients;
    std::unique_ptr<nettest::ClockScope> m_clock;
};

TEST_F(NetClientTest, SendsFramesTheServerCanCheckAndDeliversItsReplies)
{
    GameServerPeer peer;
    NetClient* client = connected(peer);

    Poco::SharedPtr<Poco::MemoryDataStream> body = nettest::bufferOf("xhello");
    char skipped;
    body->read(&skipped, 1);
    client->send(3, 4, body);
    client->send(5, 6, Poco::SharedPtr<Poco::MemoryDataStream>());
    // The body's cursors do not move.
    EXPECT_EQ(5u, body->getRemainReadSize());

    std::shared_ptr<Connection> connection = peer.connection(0);
    ASSERT_TRUE(connection->waitFrames(2));
    std::vector<gamepeer::ClientFrame> frames = connection->frames();
    EXPECT_TRUE(frames[0].magicOk && frames[0].hashOk);
    EXPECT_EQ(3, frames[0].first);
    EXPECT_EQ(4, frames[0].second);
    EXPECT_EQ("hello", frames[0].body);
    EXPECT_TRUE(frames[1].magicOk && frames[1].hashOk);
    EXPECT_EQ("", frames[1].body);

    std::vector<Received> got = receive(client, 2);
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(3, got[0].first);
    EXPECT_EQ(4, got[0].second);
    EXPECT_EQ(5, got[0].value);
    EXPECT_EQ("hello", got[0].body);
    EXPECT_EQ(5, got[1].first);
    EXPECT_EQ("", got[1].body);
}

class NetSplitFramesTest : public NetClientTest, public ::testing::WithParamInterface<Split>
{
};

TEST_P(NetSplitFramesTest, FramesArriveWholeAndInOrderHoweverTheyAreCut)
{
    GameServerPeer peer;
    NetClient* client = connected(peer);
    // Over several reads even when written one byte at a time.
    std::string big(GetParam() == Split::EveryByte ? 300 : 3000, 'b');
    for (size_t i = 0; i < big.size(); ++i)
    {
        big[i] = static_cast<char>(i * 7);
    }
    std::string stream = gamepeer::serverFrame(1, 2, 0, "") + gamepeer::serverFrame(3, 4, 65535, "abc") +
                         gamepeer::serverFrame(5, 6, 7, big);
    ASSERT_TRUE(peer.connection(0)->send(stream, GetParam(), 99));

    std::vector<Received> got = receive(client, 3);
    ASSERT_EQ(3u, got.size());
    EXPECT_EQ("", got[0].body);
    EXPECT_EQ(65535, got[1].value);
    EXPECT_EQ("abc", got[1].body);
    EXPECT_EQ(big, got[2].body);
    EXPECT_EQ(NetClient::kStateConnected, client->getState());
}

INSTANTIATE_TEST_SUITE_P(NetCuts, NetSplitFramesTest,
                         ::testing::Values(Split::None, Split::EveryByte, Split::Random));

TEST_F(NetClientTest, WrongMagicDropsBufferedInputAndKeepsTheConnection)
{
    GameServerPeer peer;
    NetClient* client = connected(peer);
    std::shared_ptr<Connection> connection = peer.connection(0);
    {
        nettest::LogCapture log;
        // The good frame behind the bad one is in the same buffered input and goes with it.
        connection->send(gamepeer::rawServerFrame(0x11223344, 8, 1, 1, 1, "abcd") +
                         gamepeer::serverFrame(2, 2, 2, "lost"));
        // Later frames are read normally; the first of them may still share a read with the bad one,
        // so one more follows until one arrives (a late one is taken in the next round).
        std::vector<Received> got;
        ASSERT_TRUE(waitUntil(
            [&]
            {
                connection->send(gamepeer::serverFrame(9, 9, 9, "fresh"));
                got = receive(client, 1, 100);
                return !got.empty();
            }));
        EXPECT_EQ("fresh", got[0].body);
        EXPECT_TRUE(log.contains("magicCode is error : 287454020 != -1860108940 remain[")) << log.text();
    }
    EXPECT_EQ(NetClient::kStateConnected, client->getState());
    for (const Received& r : receive(client, 100, 200))
    {
        EXPECT_EQ("fresh", r.body);
    }
}

struct BadLength
{
    uint32_t length;
    const char* log;
};

class NetBadLengthTest : public NetClientTest, public ::testing::WithParamInterface<BadLength>
{
};

TEST_P(NetBadLengthTest, ClosesTheConnectionWithoutAllocatingFromTheLength)
{
    GameServerPeer peer;
    NetClient* client = connected(peer);
    std::shared_ptr<Connection> connection = peer.connection(0);
    nettest::LogCapture log;
    connection->send(gamepeer::rawServerFrame(gamepeer::kMagic, GetParam().length, 1, 2, 3, "body"));
    EXPECT_TRUE(waitUntil([&] { return client->getState() == NetClient::kStateDisconnected; }));
    EXPECT_TRUE(connection->waitClientClosed());
    EXPECT_TRUE(receive(client, 1, 50).empty());
    EXPECT_TRUE(log.contains(GetParam().log)) << log.text();
}

INSTANTIATE_TEST_SUITE_P(NetLengths, NetBadLengthTest,
                         ::testing::Values(BadLength{0xFFFFFFF0u, "bad packageLen[4294967280] max[16777216]"},
                                           BadLength{16u * 1024u * 1024u + 1u, "bad packageLen[16777217]"},
                                           BadLength{3, "bad packageLen[3]"},
                                           BadLength{0, "zeor packageLen[0/"}));

TEST_F(NetClientTest, TheLengthLimitIsASetting)
{
    NetClient::setMaxFrameLength(1024);
    GameServerPeer peer;
    NetClient* client = connected(peer);
    std::shared_ptr<Connection> connection = peer.connection(0);
    connection->send(gamepeer::serverFrame(1, 1, 1, std::string(1020, 'x')));
    ASSERT_EQ(1u, receive(client, 1).size());
    connection->send(gamepeer::serverFrame(1, 1, 1, std::string(1021, 'x')));
    EXPECT_TRUE(waitUntil([&] { return client->getState() == NetClient::kStateDisconnected; }));
}

TEST_F(NetClientTest, APeerClosingMidFrameEndsTheConnectionAfterTheWholeFrames)
{
    GameServerPeer peer;
    NetClient* client = connected(peer);
    std::shared_ptr<Connection> connection = peer.connection(0);
    std::string cut = gamepeer::serverFrame(2, 2, 2, "never complete");
    connection->send(gamepeer::serverFrame(1, 1, 1, "whole") + cut.substr(0, 16));
    connection->close();
    EXPECT_TRUE(waitUntil([&] { return client->getState() == NetClient::kStateDisconnected; }));
    std::vector<Received> got = receive(client, 2, 200);
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ("whole", got[0].body);
}

TEST_F(NetClientTest, DataFromAServerThatSpeaksFirstIsKept)
{
    // Half a frame arrives with the connection; the rest comes later.
    std::string greeting = gamepeer::serverFrame(7, 8, 9, "welcome aboard");
    gamepeer::Options options;
    options.greeting = greeting.substr(0, 9);
    GameServerPeer peer(options);
    nettest::LogCapture log;
    NetClient* client = makeClient();
    // This thread starts the connect in the reactor's place, so that the greeting is there by the
    // reactor's first select: the socket is readable before it was ever seen writable.
    pool->stopAll();
    client->connect("127.0.0.1", peer.port());
    ASSERT_TRUE(client->prepareForPass());
    pollfd readable = {client->getSocket().impl()->sockfd(), POLLIN, 0};
    ASSERT_EQ(1, poll(&readable, 1, testwait::kPatienceMs));
    pool->startAll();
    ASSERT_TRUE(waitUntil([&] { return client->getState() == NetClient::kStateConnected; }));
    peer.connection(0)->send(greeting.substr(9));
    std::vector<Received> got = receive(client, 1);
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ("welcome aboard", got[0].body);
    EXPECT_EQ(9, got[0].value);
    EXPECT_FALSE(log.contains("connectNB error"));
}

TEST_F(NetClientTest, ARefusedConnectIsReportedAtOnceAndNeverAsConnected)
{
    // The client's clock stands still: the connect time-out cannot end it, only the refusal.
    steppedClock();
    gamepeer::RefusedPort refused;
    NetClient* client = makeClient();
    client->connect("127.0.0.1", refused.port());
    EXPECT_EQ(NetClient::kStateConnecting, client->getState());
    bool sawConnected = false;
    EXPECT_TRUE(waitUntil(
        [&]
        {
            sawConnected = sawConnected || client->getState() == NetClient::kStateConnected;
            return client->getState() == NetClient::kStateDisconnected;
        }));
    EXPECT_FALSE(sawConnected);
}

TEST_F(NetClientTest, AnUnresolvableHostIsLoggedAndReportedAsDisconnected)
{
    nettest::LogCapture log;
    NetClient* client = makeClient();
    client->connect("no-such-host.invalid", 80);
    EXPECT_EQ(NetClient::kStateDisconnected, client->getState());
    EXPECT_EQ(NetClient::kStateConnecting, client->getStateToScript());
    EXPECT_TRUE(log.contains("SocketAddress error : [no-such-host.invalid][80] :"));
}

// A peer that never reads, with a small receive buffer: the client's socket is soon full.
gamepeer::Options stallingOptions()
{
    gamepeer::Options options;
    options.stall = true;
    options.receiveBuffer = 4096;
    return options;
}

// In the next two tests a second, connected client on the same reactor keeps every select busy:
// time-outs must be looked at anyway.
TEST_F(NetClientTest, AConnectThatNeverCompletesTimesOutOnTheMonotonicClockDespiteABusyNeighbour)
{
    nettest::SteppedClock& clock = steppedClock();
    GameServerPeer echo;
    NetClient* neighbour = connected(echo);
    gamepeer::Options options;
    options.blackhole = true;
    GameServerPeer hole(options);

    nettest::LogCapture log;
    NetClient* client = makeClient();
    ASSERT_EQ(neighbour->getReactor(), client->getReactor());
    client->connect("127.0.0.1", hole.port());
    ASSERT_TRUE(waitUntil([&] { return client->isConnectting(); }));
    clock.advance(4.9);
    ASSERT_NO_FATAL_FAILURE(waitForATimeOutCheck(neighbour));
    EXPECT_EQ(NetClient::kStateConnecting, client->getState());
    clock.advance(0.2);
    EXPECT_TRUE(waitUntil([&] { return client->getState() == NetClient::kStateDisconnected; }));
    EXPECT_TRUE(log.contains("NetClient::onTimeout:connect timeout(5.000000s)"));
    EXPECT_EQ(NetClient::kStateConnected, neighbour->getState());
}

TEST_F(NetClientTest, AStalledPeerTimesOutAPartlyWrittenFrameDespiteABusyNeighbour)
{
    nettest::SteppedClock& clock = steppedClock();
    GameServerPeer echo;
    NetClient* neighbour = connected(echo);
    GameServerPeer stalled(stallingOptions());
    NetClient* client = connected(stalled);
    ASSERT_EQ(neighbour->getReactor(), client->getReactor());

    nettest::LogCapture log;
    sendText(client, 1, 1, std::string(12 * 1024 * 1024, 's'));
    // The write timer starts once the socket buffers are full and the frame is written halfway;
    // the clock moves a second at a time, each second looked at by the reactor, until the time-out
    // closes the connection. The few bytes the stalled peer's system still takes put it off only
    // by a few seconds.
    bool closed = false;
    for (int second = 0; second < 40 && !closed; ++second)
    {
        EXPECT_TRUE(second > 4 || client->getState() == NetClient::kStateConnected);
        clock.advance(1.0);
        ASSERT_NO_FATAL_FAILURE(waitForATimeOutCheck(neighbour));
        closed = client->getState() == NetClient::kStateDisconnected;
    }
    EXPECT_TRUE(closed);
    EXPECT_TRUE(log.contains("NetClient::onTimeout:write timeout(5.000000s)"));
    EXPECT_EQ(NetClient::kStateConnected, neighbour->getState());
}

// Bytes written to a socket that its peer has not acknowledged yet.
int unacknowledged(int fd)
{
    int queued = -1;
    return ::ioctl(fd, SIOCOUTQ, &queued) == 0 ? queued : -1;
}

TEST_F(NetClientTest, APeerThatKeepsTakingBytesIsNotTimedOutWhileTheSocketStaysFull)
{
    // A slow reader frees a little room at a time: less than the socket needs to be reported
    // writable again, so the client writes nothing for longer than the time-out while its bytes
    // keep leaving. Once the peer takes nothing more, the time-out closes the connection.
    nettest::SteppedClock& clock = steppedClock();
    // The peer's own reader never reads: this test reads in its place, a little at a time.
    GameServerPeer slow(stallingOptions());
    NetClient* client = connected(slow);
    std::shared_ptr<Connection> connection = slow.connection(0);
    ASSERT_TRUE(connection);
    // This thread takes the reactor's place, so the client writes only when told.
    pool->stopAll();
    sendText(client, 1, 1, std::string(12 * 1024 * 1024, 's'));
    ASSERT_TRUE(client->onWritable()) << "the socket is full with the frame partly written";
    int fd = client->getSocket().impl()->sockfd();
    for (int round = 0; round < 4; ++round)
    {
        // The peer reads what has arrived until the client's socket sees some of its bytes taken.
        int before = unacknowledged(fd);
        ASSERT_GT(before, 0);
        ASSERT_TRUE(waitUntil(
            [&]
            {
                char buffer[4096];
                while (::recv(connection->fd(), buffer, sizeof(buffer), MSG_DONTWAIT) > 0)
                {
                }
                return unacknowledged(fd) < before;
            }))
            << "round " << round;
        clock.advance(6.0);
        client->onTimeout();
        ASSERT_EQ(NetClient::kStateConnected, client->getState()) << "round " << round;
    }
    // The peer reads no more. Bytes already on their way may still be taken at a few checks; each
    // check that sees none taken since the last one closes.
    nettest::LogCapture log;
    bool closed = false;
    for (int check = 0; check < 1000 && !closed; ++check)
    {
        clock.advance(6.0);
        client->onTimeout();
        closed = client->getState() == NetClient::kStateDisconnected;
    }
    EXPECT_TRUE(closed);
    EXPECT_TRUE(log.contains("NetClient::onTimeout:write timeout(5.000000s)")) << log.text();
}

TEST_F(NetClientTest, QueuedFramesSurviveAReconnectAndACutFrameIsWrittenAgainWhole)
{
    // The clock stands still: no time-out ends a connection that is only slow.
    steppedClock();
    GameServerPeer stalled(stallingOptions());
    NetClient* client = makeClient();
    // Queued before any connect.
    sendText(client, 1, 0, "first");
    client->connect("127.0.0.1", stalled.port());
    ASSERT_TRUE(waitUntil([&] { return client->getState() == NetClient::kStateConnected; }));
    std::string big(6 * 1024 * 1024, '\0');
    for (size_t i = 0; i < big.size(); ++i)
    {
        big[i] = static_cast<char>(i % 251);
    }
    sendText(client, 2, 0, big);
    sendText(client, 3, 0, "after");
    // "first" has reached the stalled peer whole, and the big frame has begun.
    std::shared_ptr<Connection> stalledConnection = stalled.connection(0);
    ASSERT_TRUE(stalledConnection);
    size_t firstSize = gamepeer::clientFrame(1, 0, "first").size();
    ASSERT_TRUE(waitUntil([&] { return stalledConnection->unreadBytes() > firstSize; }));
    client->close();
    EXPECT_EQ(NetClient::kStateDisconnected, client->getState());

    GameServerPeer echo;
    client->connect("127.0.0.1", echo.port());
    std::shared_ptr<Connection> connection = echo.connection(0);
    ASSERT_TRUE(connection);
    ASSERT_TRUE(connection->waitFrames(2));
    std::vector<gamepeer::ClientFrame> frames = connection->frames();
    ASSERT_EQ(2u, frames.size());
    // "first" went out on the stalled connection; the cut frame starts over on the new one.
    EXPECT_EQ(2, frames[0].first);
    EXPECT_TRUE(frames[0].magicOk && frames[0].hashOk);
    EXPECT_EQ(big.size(), frames[0].body.size());
    EXPECT_TRUE(frames[0].body == big);
    EXPECT_EQ("after", frames[1].body);
}

// The body of frame `index` in the next test: its index, padded to a varying length.
std::string smallFrameBody(int index)
{
    std::string body = "f" + std::to_string(index);
    body.resize(100 + index % 157, '.');
    return body;
}

TEST_F(NetClientTest, SmallFramesWrittenTogetherStartOverFromTheOneACloseCut)
{
    // Small frames leave in groups; a close cuts one group somewhere. After the reconnect the new
    // connection gets the cut frame again whole, then every later one, in order. The frames are
    // more than the socket buffers of the stalled connection can take (up to 4 MiB here).
    // The clock stands still: no time-out ends a connection that is only slow.
    steppedClock();
    GameServerPeer stalled(stallingOptions());
    NetClient* client = connected(stalled);
    std::shared_ptr<Connection> stalledConnection = stalled.connection(0);
    ASSERT_TRUE(stalledConnection);
    const int count = 60000;
    for (int i = 0; i < count; ++i)
    {
        sendText(client, 1, i & 0xFF, smallFrameBody(i));
    }
    // The first frame has reached the stalled peer whole.
    size_t firstSize = gamepeer::clientFrame(1, 0, smallFrameBody(0)).size();
    ASSERT_TRUE(waitUntil([&] { return stalledConnection->unreadBytes() >= firstSize; }));
    client->close();

    GameServerPeer echo;
    client->connect("127.0.0.1", echo.port());
    std::shared_ptr<Connection> connection = echo.connection(0);
    ASSERT_TRUE(connection);
    // Tens of thousands of frames: each wait is for the next ones, so a slow machine only takes
    // longer.
    std::string last = "f" + std::to_string(count - 1) + ".";
    bool lastArrived = false;
    size_t seen = 0;
    bool moving = true;
    while (moving && !lastArrived)
    {
        moving = connection->waitFramesUntil(
            [&](const std::vector<gamepeer::ClientFrame>& got)
            {
                lastArrived = !got.empty() && got.back().body.compare(0, last.size(), last) == 0;
                bool more = got.size() > seen;
                seen = got.size();
                return lastArrived || more;
            });
    }
    std::vector<gamepeer::ClientFrame> frames = connection->frames();
    ASSERT_TRUE(lastArrived) << frames.size() << " frames on the new connection";
    ASSERT_FALSE(frames.empty());
    int first = std::atoi(frames[0].body.c_str() + 1);
    // Some frames went out on the stalled connection before the cut.
    EXPECT_GT(first, 0);
    ASSERT_EQ(size_t(count - first), frames.size());
    for (size_t k = 0; k < frames.size(); ++k)
    {
        int index = first + int(k);
        ASSERT_TRUE(frames[k].magicOk && frames[k].hashOk) << "frame " << index;
        ASSERT_EQ(index & 0xFF, frames[k].second) << "frame " << index;
        ASSERT_EQ(smallFrameBody(index), frames[k].body) << "frame " << index;
    }
}

// Poco blocks SIGPIPE in its own threads; the write step must not depend on that: here it runs on
// a thread where the signal is delivered.
class SigpipeDelivered
{
public:
    SigpipeDelivered()
    {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGPIPE);
        pthread_sigmask(SIG_UNBLOCK, &set, &m_old);
    }
    ~SigpipeDelivered() { pthread_sigmask(SIG_SETMASK, &m_old, NULL); }

private:
    sigset_t m_old;
};

TEST_F(NetClientTest, WritingToAClosedSocketDoesNotRaiseSigpipe)
{
    GameServerPeer peer;
    NetClient* client = connected(peer);
    // This thread takes the reactor's place. Nothing can be sent on the socket any more: the next
    // send fails with EPIPE.
    pool->stopAll();
    ASSERT_EQ(0, ::shutdown(client->getSocket().impl()->sockfd(), SHUT_WR));
    nettest::LogCapture log;
    sendText(client, 1, 1, "into the void");
    {
        SigpipeDelivered sigpipe;
        client->onWritable();
    }
    EXPECT_EQ(NetClient::kStateDisconnected, client->getState());
    EXPECT_TRUE(log.contains("NetClient::onWritable:"));
}

// Random-sized frames with contents derived from their index.
std::string soakFrame(unsigned index, std::mt19937& random, unsigned maxBody)
{
    std::string body(random() % (maxBody + 1), '\0');
    for (size_t i = 0; i < body.size(); ++i)
    {
        body[i] = static_cast<char>(index * 31 + i);
    }
    return gamepeer::serverFrame(static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8),
                                 static_cast<uint16_t>(index), body);
}

bool soakMatches(const Received& got, unsigned index)
{
    if (got.first != int(index & 0xFF) || got.second != int((index >> 8) & 0xFF) ||
        got.value != int(index & 0xFFFF))
    {
        return false;
    }
    for (size_t i = 0; i < got.body.size(); ++i)
    {
        if (got.body[i] != static_cast<char>(index * 31 + i))
        {
            return false;
        }
    }
    return true;
}

TEST_F(NetClientTest, AFrameCutAtTheEndOfTheReceiveBufferIsNotLost)
{
    // A tiny buffer fills up on almost every read, leaving the start of a frame at its end.
    NetClient::setReceiveBufferSize(40);
    GameServerPeer peer;
    NetClient* client = connected(peer);
    std::mt19937 random(3);
    std::string stream;
    const unsigned count = 120;
    for (unsigned i = 0; i < count; ++i)
    {
        stream += soakFrame(i, random, 30);
    }
    peer.connection(0)->sendAsync(stream, Split::Random, 5);
    std::vector<Received> got = receive(client, count);
    ASSERT_EQ(count, got.size());
    for (unsigned i = 0; i < count; ++i)
    {
        ASSERT_TRUE(soakMatches(got[i], i)) << "message " << i;
    }
}

class NetReceiveBufferTest : public NetClientTest, public ::testing::WithParamInterface<unsigned>
{
};

TEST_P(NetReceiveBufferTest, FramesLongerThanTheReceiveBufferArriveBesideShortOnes)
{
    // Frames that fit wait whole in the buffer; longer ones are collected across reads. Sizes on
    // both sides of the buffer's own size are mixed in.
    const unsigned bufferSize = GetParam();
    NetClient::setReceiveBufferSize(bufferSize);
    GameServerPeer peer;
    NetClient* client = connected(peer);
    std::mt19937 random(bufferSize);
    std::string stream;
    const unsigned count = 150;
    for (unsigned i = 0; i < count; ++i)
    {
        if (i % 10 == 3)
        {
            // One byte less than the buffer, exactly the buffer, one byte more.
            std::string body(bufferSize - 12 + (i / 10) % 3 - 1, '\0');
            for (size_t b = 0; b < body.size(); ++b)
            {
                body[b] = static_cast<char>(i * 31 + b);
            }
            stream += gamepeer::serverFrame(static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8),
                                            static_cast<uint16_t>(i), body);
        }
        else
        {
            stream += soakFrame(i, random, 3000);
        }
    }
    peer.connection(0)->sendAsync(stream, Split::Random, bufferSize);
    std::vector<Received> got = receive(client, count);
    ASSERT_EQ(count, got.size());
    for (unsigned i = 0; i < count; ++i)
    {
        ASSERT_TRUE(soakMatches(got[i], i)) << "message " << i;
    }
    EXPECT_EQ(NetClient::kStateConnected, client->getState());
}

INSTANTIATE_TEST_SUITE_P(NetBufferSizes, NetReceiveBufferTest, ::testing::Values(16u, 100u, 2048u));

TEST_F(NetClientTest, ABodyStreamKeptPastItsDeliveryKeepsItsBytesAndCursor)
{
    GameServerPeer peer;
    NetClient* client = connected(peer);
    std::vector<Poco::NetStream> kept;
    std::vector<std::string> sent;
    // Each round's blocks go back for reuse and are written over by the next round.
    for (int round = 0; round < 4; ++round)
    {
        std::string stream;
        for (int i = 0; i < 50; ++i)
        {
            sent.push_back(std::string(1 + (round * 50 + i) % 97, static_cast<char>('a' + round)) +
                           std::to_string(i));
            stream += gamepeer::serverFrame(1, 2, uint16_t(i), sent.back());
        }
        ASSERT_TRUE(peer.connection(0)->send(stream));
        size_t before = kept.size();
        auto keep = [&](const Poco::S2CMsgHeader&, Poco::NetStream& body)
        {
            // The first byte is read before the copy: the copy's cursor stays behind it.
            unsigned char first = 0;
            EXPECT_TRUE(body.read(first));
            kept.push_back(body);
            return true;
        };
        ASSERT_TRUE(waitUntil(
            [&]
            {
                client->deliverReceived(keep);
                return kept.size() >= before + 50;
            }));
    }
    ASSERT_EQ(sent.size(), kept.size());
    for (size_t i = 0; i < kept.size(); ++i)
    {
        EXPECT_EQ(sent[i].substr(1), nettest::unreadBytes(kept[i])) << "message " << i;
    }
}

TEST_F(NetClientTest, SoakOfMoreThan64MiBSplitAtRandomPointsArrivesIntact)
{
    GameServerPeer peer;
    NetClient* client = connected(peer);
    std::mt19937 random(11);
    std::string stream;
    unsigned count = 0;
    while (stream.size() <= 64u * 1024u * 1024u + 4096u)
    {
        stream += soakFrame(count++, random, 16 * 1024);
    }
    size_t total = stream.size();
    peer.connection(0)->sendAsync(std::move(stream), Split::Random, 17);

    unsigned next = 0;
    size_t bytes = 0;
    bool intact = true;
    // The stream is long: each wait is for the next messages, so a slow machine only takes longer.
    bool moving = true;
    while (moving && next < count && intact)
    {
        unsigned before = next;
        moving = waitUntil(
            [&]
            {
                std::list<Poco::S2CMsg> messages;
                client->takeReceived(messages);
                for (Poco::S2CMsg& m : messages)
                {
                    Received r{m.m_header.m_code.m_first, m.m_header.m_code.m_second, m.m_header.m_value,
                               nettest::unreadBytes(m.m_body)};
                    intact = intact && soakMatches(r, next);
                    bytes += 12 + r.body.size();
                    ++next;
                }
                return next > before;
            });
    }
    EXPECT_TRUE(intact) << "first bad message " << next - 1;
    EXPECT_EQ(count, next);
    EXPECT_EQ(total, bytes);
    EXPECT_EQ(NetClient::kStateConnected, client->getState());
}

} // namespace
