// Time-outs, name lookups and the rate limiter on real sockets.
#include "BlockTestSupport.h"
#include "stepped_clock.h"
#include "HttpAsyncSession.h"
#include "RateLimiter.h"

#include <Poco/Net/NetException.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Observer.h>
#include <Poco/Thread.h>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

using namespace blocktest;
using namespace Poco::Net;
using Poco::FileDownloader;
using Poco::FileDownloaderSettings;
using rangepeer::RangePeer;

namespace
{

double cpuSeconds(int who)
{
    rusage usage;
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Processor time of every thread but this one (the test's own sampling loop is left out).
double otherThreadsCpu()
{
    return cpuSeconds(RUSAGE_SELF) - cpuSeconds(RUSAGE_THREAD);
}

TEST(BlockNetworkTest, LimiterHoldsTheSetRateWithoutSpinning)
{
    // The limiter ticks on the host's clock, stepped here one tick at a time: what each tick lets
    // through is counted exactly, however late the reactor thread runs on a busy machine.
    testclock::ClockScope stepped;
    testclock::SteppedClock& clock = stepped.clock;
    const Poco::Int64 limit = 400000;
    RangePeer peer;
    std::string body = makeBody(1400000);
    peer.addFile("l", body);
    FileDownloaderSettings settings = quickSettings();
    // One block, one session: the first share is a quarter of the limit.
    settings.blockSize = 2000000;
    Recorder recorder;
    FileDownloader downloader(settings);
    Poco::RateLimiter& limiter = Poco::RateLimiter::getSingleton();
    limiter.SetLimit(Poco::RateLimiter::RECEIVE, limit);
    const Poco::Int64 usedBefore = limiter.GetUsedBytes(Poco::RateLimiter::RECEIVE);
    auto used = [&] { return limiter.GetUsedBytes(Poco::RateLimiter::RECEIVE) - usedBefore; };
    downloader.createTask(peer.url("/file/l"), emptyBuffer(1400000), &recorder, nullptr, 5, 0, 1400000);

    // Each tick lets a quarter of the limit through: after the first share and k ticks the
    // transfer, which wants more, has taken exactly k + 1 quarters, and not a byte more until the
    // next tick.
    const Poco::Int64 step = limit / 4;
    ASSERT_TRUE(waitUntil([&] { return used() >= step; })) << used() << " bytes";
    const double cpuBefore = otherThreadsCpu();
    auto started = std::chrono::steady_clock::now();
    const int kTicks = 12;
    for (int tick = 1; tick <= kTicks; ++tick)
    {
        EXPECT_EQ(step * tick, used()) << "before tick " << tick;
        clock.advance(Poco::RateLimiter::kTickMs / 1000.0);
        ASSERT_TRUE(waitUntil([&] { return used() >= step * (tick + 1); }))
            << "tick " << tick << ": " << used() << " bytes";
    }
    EXPECT_EQ(step * (kTicks + 1), used());
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double cpu = otherThreadsCpu() - cpuBefore;
    // 1.3 MB of the 1.4 MB file have been let through: it cannot be done yet.
    EXPECT_TRUE(recorder.endings().empty());
    // Between ticks the reactor waits for the clock with nothing to do: sockets without allowance
    // are parked until the next tick, not polled in a loop.
    printf("limiter: cpu %.3f s in %.3f s over %d ticks\n", cpu, wall, kTicks);
    EXPECT_LT(cpu, 0.2 * wall) << "cpu " << cpu << " s in " << wall << " s";

    // The rest comes with the next ticks.
    for (int tick = kTicks + 1; tick <= kTicks + 4 && recorder.endings().empty(); ++tick)
    {
        clock.advance(Poco::RateLimiter::kTickMs / 1000.0);
        waitUntil([&] { return used() >= step * (tick + 1) || !recorder.endings().empty(); });
    }
    ASSERT_TRUE(recorder.waitFor(1));
    limiter.SetLimit(Poco::RateLimiter::RECEIVE, 0);
    EXPECT_EQ("ok", recorder.endings()[0].kind);
    EXPECT_TRUE(recorder.endings()[0].data == body);
}

// Accepts a notification and counts it; never reads the socket.
struct BusyHandler
{
    void onReadable(ReadableNotification* n)
    {
        n->release();
        ++count;
    }
    std::atomic<int> count{0};
};

struct ClosingCallback : public HttpCallBack
{
    bool OnHead(HTTPResponse&) override { return false; }
    bool OnBody(const char*, Poco::UInt32) override { return false; }
    void OnConnectClose() override { ++closes; }
    std::atomic<int> closes{0};
};

class Owner : public SocketReactorOwner
{
public:
    bool update() override { return true; }
};

TEST(BlockNetworkTest, ConnectTimeOutIsFoundWhileOtherSocketsAreBusy)
{
    Poco::RateLimiter limiter;
    Owner owner;
    SocketCustomReactor reactor(&owner);
    // A socket that is readable in every pass: the reactor never has a pass with nothing ready.
    ServerSocket server(SocketAddress("127.0.0.1", 0));
    StreamSocket client;
    client.connect(server.address());
    StreamSocket accepted = server.acceptConnection();
    accepted.sendBytes("x", 1);
    BusyHandler busy;
    Poco::Observer<BusyHandler, ReadableNotification> observer(busy, &BusyHandler::onReadable);
    reactor.addEventHandler(client, observer);

    rangepeer::StuckPort stuck;
    ClosingCallback callback;
    LogCapture log;
    {
        HttpAsyncSession session("127.0.0.1", static_cast<Poco::UInt16>(stuck.port()), &reactor);
        session.setConnectTimeout(0.5f);
        HTTPRequest request(HTTPRequest::HTTP_GET, "/");
        session.sendRequest(request, &callback);
        Poco::Thread thread;
        auto started = std::chrono::steady_clock::now();
        thread.start(reactor);
        bool closed = waitUntil([&] { return callback.closes.load() > 0; });
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        reactor.stop();
        thread.join();
        EXPECT_TRUE(closed);
        // Found after its time-out, and (with room for a loaded machine) long before a check that
        // waited for a pass with nothing ready, which never comes here.
        EXPECT_GT(seconds, 0.4);
        EXPECT_LT(seconds, 20.0);
        EXPECT_GT(busy.count.load(), 10);
    }
    reactor.removeEventHandler(client, observer);
    EXPECT_TRUE(log.contains("HttpAsyncSession::onTimeout：连接超时，连接超时时间为（0.500000秒）,重新连接"));
}

// The lookup of "slow.test" is held until the test lets it go.
struct SlowLookup
{
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
};
SlowLookup g_slowLookup;

void releaseSlowLookup()
{
    std::lock_guard<std::mutex> lock(g_slowLookup.mutex);
    g_slowLookup.released = true;
    g_slowLookup.changed.notify_all();
}

SocketAddress testLookup(const std::string& host, Poco::UInt16 port)
{
    if (host == "slow.test")
    {
        std::unique_lock<std::mutex> lock(g_slowLookup.mutex);
        g_slowLookup.entered = true;
        g_slowLookup.changed.notify_all();
        g_slowLookup.changed.wait_for(lock, std::chrono::milliseconds(testwait::kPatienceMs),
                                      [] { return g_slowLookup.released; });
        return SocketAddress("127.0.0.1", port);
    }
    if (host == "nohost.test")
    {
        throw HostNotFoundException(host);
    }
    return SocketAddress(host, port);
}

struct LookupOverride
{
    LookupOverride() { HostResolver::setLookupFunction(&testLookup); }
    ~LookupOverride() { HostResolver::setLookupFunction(nullptr); }
};

TEST(BlockNetworkTest, SlowNameLookupDoesNotHoldUpOtherTransfers)
{
    LookupOverride lookups;
    RangePeer peer;
    std::string body = makeBody(20000);
    peer.addFile("n", body);
    FileDownloaderSettings settings = quickSettings();
    // The connect time-out counts the lookup: it leaves room for the held one.
    settings.connectTimeout = 2.0f * testwait::kPatienceMs / 1000;
    Recorder recorder;
    {
        std::lock_guard<std::mutex> lock(g_slowLookup.mutex);
        g_slowLookup.entered = g_slowLookup.released = false;
    }
    FileDownloader downloader(settings);
    // Lets the held lookup go before the downloader waits for it, also when an assertion ends early.
    std::shared_ptr<void> release(nullptr, [](void*) { releaseSlowLookup(); });
    downloader.createTask("http://slow.test:" + std::to_string(peer.port()) + "/file/n", emptyBuffer(),
                          &recorder, nullptr, 5, 0, 0);
    downloader.createTask("http://nohost.test/file/n", emptyBuffer(), &recorder, nullptr, 5, 0, 0);
    downloader.createTask(peer.url("/file/n"), emptyBuffer(), &recorder, nullptr, 5, 0, 0);
    ASSERT_TRUE(waitUntil(
        [&]
        {
            std::lock_guard<std::mutex> lock(g_slowLookup.mutex);
            return g_slowLookup.entered;
        }));
    // The other two end while the slow lookup is still held.
    ASSERT_TRUE(recorder.waitFor(2));
    EXPECT_EQ(2u, recorder.endings().size());
    releaseSlowLookup();
    ASSERT_TRUE(recorder.waitFor(3));
    std::vector<Ending> endings = recorder.endings();
    std::map<std::string, std::string> kinds;
    for (const Ending& ending : endings)
    {
        kinds[ending.url.substr(0, ending.url.find(':', 5))] = ending.kind;
    }
    EXPECT_EQ("ok", kinds["http://slow.test"]);
    EXPECT_EQ("failed", kinds["http://nohost.test/file/n"]);
    EXPECT_EQ("ok", kinds["http://127.0.0.1"]);
    EXPECT_TRUE(endings[2].data == body);
}

TEST(BlockNetworkTest, ReconnectThatCannotStartEndsTheExchange)
{
    LookupOverride lookups;
    ClosingCallback callback;
    HttpAsyncSession session("nohost.test", 80, nullptr);
    HTTPRequest request(HTTPRequest::HTTP_GET, "/");
    // Without a resolver the name is looked up at once: the first connect fails in the call.
    EXPECT_THROW(session.sendRequest(request, &callback), HostNotFoundException);
    LogCapture log;
    EXPECT_NO_THROW(session.tryReconnetNB());
    EXPECT_EQ(1, callback.closes.load());
    EXPECT_EQ(1u, session.getCurrentReconnectNum());
    EXPECT_TRUE(log.contains("HttpAsyncSession::tryReconnetNB:尝试第（0）次重连"));
}

std::atomic<int> g_sigpipes{0};
void countSigpipe(int)
{
    ++g_sigpipes;
}

TEST(BlockNetworkTest, SendOnAConnectionThePeerResetRaisesNoSigpipe)
{
    ServerSocket server(SocketAddress("127.0.0.1", 0));
    SocketReactor reactor;
    ClosingCallback callback;
    HttpAsyncSession session("127.0.0.1", server.address().port(), &reactor);
    HTTPRequest request(HTTPRequest::HTTP_GET, "/");
    session.sendRequest(request, &callback);
    {
        StreamSocket accepted = server.acceptConnection();
        // Closing with a zero linger resets the connection.
        accepted.setLinger(true, 0);
        accepted.close();
    }
    // The reset arrives; reading its error leaves a closed connection that has nothing pending, on
    // which a send fails with a broken pipe.
    ASSERT_TRUE(waitUntil([&] { return session.socket().impl()->socketError() == ECONNRESET; }));
    struct sigaction counting, previous;
    memset(&counting, 0, sizeof(counting));
    counting.sa_handler = &countSigpipe;
    sigemptyset(&counting.sa_mask);
    ASSERT_EQ(0, sigaction(SIGPIPE, &counting, &previous));
    // The network library blocks the signal in its threads; the send must not rely on that, so here
    // it is delivered.
    sigset_t pipe, oldMask;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_UNBLOCK, &pipe, &oldMask);
    g_sigpipes = 0;
    LogCapture log;
    session.onWritable(new WritableNotification(&reactor));
    pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    sigaction(SIGPIPE, &previous, nullptr);
    EXPECT_EQ(0, g_sigpipes.load());
    EXPECT_TRUE(log.contains("HttpAsyncSession::onWritable:发送数据异常"));
    EXPECT_TRUE(log.contains("尝试重新连接"));
}

} // namespace
