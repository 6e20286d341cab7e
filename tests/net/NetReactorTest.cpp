// The reactor pool: one thread per 64 clients, stop and start with open sockets, normal scheduling,
// threads joined by the pool's destructor.
#include "NetTestSupport.h"

#include <pthread.h>
#include <sched.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using gamepeer::GameServerPeer;
using nettest::waitUntil;
using Poco::NetClient;

namespace
{

// The kernel's id of a running thread. Its CPU-time clock id encodes it (Linux: the clock id is
// the id's complement shifted left by three, with the per-thread scheduler-clock bits below).
pid_t kernelThreadId(pthread_t thread)
{
    clockid_t clock;
    if (pthread_getcpuclockid(thread, &clock) != 0)
    {
        return 0;
    }
    return pid_t(~(clock >> 3));
}

std::string taskPath(pid_t tid)
{
    return "/proc/self/task/" + std::to_string(tid);
}

bool taskListed(pid_t tid)
{
    return access(taskPath(tid).c_str(), F_OK) == 0;
}

class NetReactorTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (NetClient* client : clients)
        {
            client->collect();
        }
        clients.clear();
        pool.reset();
        nettest::tick();
    }

    NetClient* makeClient()
    {
        NetClient* client = new NetClient(pool->getReactor(), 0, 0, NULL);
        clients.push_back(client);
        return client;
    }

    std::unique_ptr<Poco::NetSystem> pool{new Poco::NetSystem()};
    std::vector<NetClient*> clients;
};

TEST_F(NetReactorTest, The65thClientStartsASecondReactorAndClientsNeverMoveBack)
{
    for (int i = 0; i < 64; ++i)
    {
        makeClient();
    }
    ASSERT_EQ(1u, pool->getReactors().size());
    EXPECT_TRUE(pool->getReactors()[0]->isFull());
    NetClient* spill = makeClient();
    ASSERT_EQ(2u, pool->getReactors().size());
    Poco::NetReactor* second = pool->getReactors()[1];
    EXPECT_EQ(second, spill->getReactor());
    EXPECT_TRUE(second->isRunning());

    // Room on the first reactor is not reused while the last one has room.
    clients.front()->collect();
    clients.erase(clients.begin());
    EXPECT_FALSE(pool->getReactors()[0]->isFull());
    EXPECT_EQ(second, makeClient()->getReactor());
    EXPECT_EQ(2u, second->getClientCount());
}

TEST_F(NetReactorTest, SeventyClientsOverTwoReactorsAllTalkToTheServer)
{
    GameServerPeer peer;
    const int count = 70;
    for (int i = 0; i < count; ++i)
    {
        NetClient* client = makeClient();
        client->connect("127.0.0.1", peer.port());
        client->send(static_cast<unsigned char>(i), 0, nettest::bufferOf(std::to_string(i)));
    }
    ASSERT_EQ(2u, pool->getReactors().size());
    for (int i = 0; i < count; ++i)
    {
        NetClient* client = clients[i];
        std::list<Poco::S2CMsg> got;
        ASSERT_TRUE(waitUntil(
            [&]
            {
                client->takeReceived(got);
                return !got.empty();
            }))
            << "client " << i;
        EXPECT_EQ(i, got.front().m_header.m_code.m_first);
        EXPECT_EQ(std::to_string(i), nettest::unreadBytes(got.front().m_body));
    }
}

TEST_F(NetReactorTest, StopAndStartKeepSocketsOpenAndWriteWhatWasQueuedMeanwhile)
{
    GameServerPeer peer;
    NetClient* client = makeClient();
    client->connect("127.0.0.1", peer.port());
    ASSERT_TRUE(waitUntil([&] { return client->getState() == NetClient::kStateConnected; }));
    std::shared_ptr<gamepeer::Connection> connection = peer.connection(0);

    pool->stopAll();
    EXPECT_FALSE(pool->getReactors()[0]->isRunning());
    client->send(1, 2, nettest::bufferOf("while stopped"));
    connection->send(gamepeer::serverFrame(3, 4, 5, "while stopped too"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(connection->frames().empty());
    EXPECT_FALSE(connection->clientClosed());

    pool->startAll();
    // A second start (the foreground step runs twice) finds nothing stopped.
    pool->startAll();
    ASSERT_TRUE(connection->waitFrames(1));
    EXPECT_EQ("while stopped", connection->frames()[0].body);
    std::list<Poco::S2CMsg> got;
    ASSERT_TRUE(waitUntil(
        [&]
        {
            client->takeReceived(got);
            return got.size() >= 2;
        }));
    EXPECT_EQ("while stopped too", nettest::unreadBytes(got.front().m_body));
    EXPECT_EQ("while stopped", nettest::unreadBytes(got.back().m_body));
    EXPECT_EQ(NetClient::kStateConnected, client->getState());
}

// Clients made, connected, closed, reconnected and collected on the main thread while reactor passes
// use them: under the sanitizers this shows races and clients freed while a pass holds them.
TEST_F(NetReactorTest, ChurnOfClientsWhileReactorsRun)
{
    GameServerPeer peer;
    std::vector<NetClient*> kept;
    for (int round = 0; round < 15; ++round)
    {
        std::vector<NetClient*> batch;
        for (int i = 0; i < 8; ++i)
        {
            NetClient* client = new NetClient(pool->getReactor(), 0, 0, NULL);
            client->connect("127.0.0.1", peer.port());
            client->send(1, static_cast<unsigned char>(i), nettest::bufferOf("churn"));
            batch.push_back(client);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 4 * 5));
        for (size_t i = 0; i < batch.size(); ++i)
        {
            if (i % 3 == 0)
            {
                batch[i]->close();
                batch[i]->connect("127.0.0.1", peer.port());
            }
            else if (i % 3 == 1)
            {
                batch[i]->close();
            }
            nettest::tick();
        }
        for (NetClient* client : batch)
        {
            client->retain();
            kept.push_back(client);
            client->collect();
        }
        nettest::tick();
    }
    // The reactor's references, some given back only after a pass that held the client, are gone:
    // the test's own are the last ones.
    EXPECT_TRUE(waitUntil(
        [&]
        {
            nettest::tick();
            for (NetClient* client : kept)
            {
                if (client->retainCount() != 1)
                {
                    return false;
                }
            }
            return true;
        }));
    for (NetClient* client : kept)
    {
        client->release();
    }
    GameServerPeer second;
    NetClient* client = makeClient();
    client->connect("127.0.0.1", second.port());
    EXPECT_TRUE(waitUntil([&] { return client->getState() == NetClient::kStateConnected; }));
}

TEST_F(NetReactorTest, ReactorThreadsRunAtNormalPriority)
{
    Poco::NetReactor* reactor = pool->getReactor();
    ASSERT_TRUE(reactor->isRunning());
    int policy = -1;
    sched_param param;
    ASSERT_EQ(0, pthread_getschedparam(reactor->getThread().tid(), &policy, &param));
    EXPECT_EQ(SCHED_OTHER, policy);
}

TEST_F(NetReactorTest, QuietConnectionsLeaveTheReactorThreadIdleAndFramesStillArrive)
{
    // Between passes the reactor waits on its sockets for data: open connections with nothing to
    // read must not turn that wait into a busy loop, and a frame that comes during it is read.
    GameServerPeer quiet;
    GameServerPeer talking;
    NetClient* idle = makeClient();
    idle->connect("127.0.0.1", quiet.port());
    NetClient* talker = makeClient();
    talker->connect("127.0.0.1", talking.port());
    ASSERT_TRUE(waitUntil(
        [&]
        {
            return idle->getState() == NetClient::kStateConnected &&
                   talker->getState() == NetClient::kStateConnected;
        }));
    Poco::NetReactor* reactor = pool->getReactors()[0];
    clockid_t cpu;
    ASSERT_EQ(0, pthread_getcpuclockid(reactor->getThread().tid(), &cpu));
    auto cpuSeconds = [&]
    {
        timespec t;
        clock_gettime(cpu, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    };
    double cpuBefore = cpuSeconds();
    auto wallBefore = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    EXPECT_LT(cpuSeconds() - cpuBefore, wall * 0.3);

    // Frames one after another, each sent once the previous one has arrived, so that each comes
    // while the reactor waits.
    std::shared_ptr<gamepeer::Connection> connection = talking.connection(0);
    ASSERT_TRUE(connection);
    for (int i = 0; i < 20; ++i)
    {
        ASSERT_TRUE(connection->send(gamepeer::serverFrame(1, 1, uint16_t(i), "ping")));
        std::list<Poco::S2CMsg> got;
        ASSERT_TRUE(waitUntil(
            [&]
            {
                talker->takeReceived(got);
                return !got.empty();
            }));
        EXPECT_EQ(i, got.front().m_header.m_value);
    }
    std::list<Poco::S2CMsg> none;
    idle->takeReceived(none);
    EXPECT_TRUE(none.empty());
}

TEST_F(NetReactorTest, DestroyingThePoolJoinsItsThreadsAndLeavesClientsUsable)
{
    GameServerPeer peer;
    NetClient* client = makeClient();
    client->connect("127.0.0.1", peer.port());
    ASSERT_TRUE(waitUntil([&] { return client->getState() == NetClient::kStateConnected; }));
    // The reactor's own thread, not the number of threads: the peer and the sanitizers' runtimes
    // start and end threads of their own at their own time.
    pid_t reactorTid = kernelThreadId(pool->getReactors()[0]->getThread().tid());
    ASSERT_NE(gettid(), reactorTid);
    ASSERT_TRUE(taskListed(reactorTid)) << reactorTid;

    pool.reset();
    EXPECT_EQ(nullptr, client->getReactor());
    // The join returns once the thread has run its last code; the kernel lists the ending task
    // until it has released it, a moment later.
    EXPECT_TRUE(waitUntil([&] { return !taskListed(reactorTid); })) << reactorTid;
    // Without a reactor the close happens on the main thread at once.
    client->close();
    EXPECT_TRUE(peer.connection(0)->waitClientClosed());
}

} // namespace
