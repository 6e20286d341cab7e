// The block downloader's parts on their own: rate limiter, timers, the fixed buffer, log masking
// and the custom reactor.
#include "BlockTestSupport.h"
#include "HttpAsyncSession.h"
#include "PageWarmer.h"
#include "RateLimiter.h"
#include "SocketReactor.h"

#include <Poco/ErrorHandler.h>
#include <Poco/Exception.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Observer.h>
#include <Poco/Thread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <dlfcn.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

using namespace Poco;
using namespace Poco::Net;

namespace
{

class CountingObject : public RateLimiterObject
{
public:
    void onWakeup(int direction) override { ++wakeups[direction]; }
    int wakeups[2] = {0, 0};
};

TEST(BlockRateLimiterTest, WithoutLimitsEveryObjectIsUnlimited)
{
    RateLimiter limiter;
    CountingObject a;
    limiter.AddObject(&a);
    limiter.OnTimer();
    EXPECT_EQ(-1, a.GetAvailableBytes(0));
    EXPECT_EQ(-1, a.GetAvailableBytes(1));
    EXPECT_EQ(-1, a.UpdateUsage(0, 123456));
    EXPECT_EQ(123456, limiter.GetUsedBytes(0));
    limiter.RemoveObject(&a);
}

TEST(BlockRateLimiterTest, TicksShareAQuarterOfTheLimit)
{
    struct Case
    {
        Int64 limit;
        int objects;
        Int64 perTick;
    };
    const Case cases[] = {{1000, 3, 83}, {4000, 2, 500}, {10, 20, 1}};
    for (const Case& c : cases)
    {
        RateLimiter limiter;
        limiter.SetLimit(RateLimiter::RECEIVE, c.limit);
        std::vector<std::unique_ptr<CountingObject>> objects;
        for (int i = 0; i < c.objects; ++i)
        {
            objects.emplace_back(new CountingObject);
            limiter.AddObject(objects.back().get());
        }
        for (auto& o : objects)
        {
            o->UpdateUsage(0, o->GetAvailableBytes(0));
        }
        limiter.OnTimer();
        for (auto& o : objects)
        {
            EXPECT_EQ(c.perTick, o->GetAvailableBytes(0))
                << "limit " << c.limit << ", " << c.objects << " objects";
            EXPECT_EQ(-1, o->GetAvailableBytes(1));
            limiter.RemoveObject(o.get());
        }
    }
}

TEST(BlockRateLimiterTest, DebtOfARemovedObjectComesOffTheNextShare)
{
    RateLimiter limiter;
    limiter.SetLimit(RateLimiter::RECEIVE, 1000);
    CountingObject a, b, c;
    limiter.AddObject(&a);
    ASSERT_EQ(250, a.GetAvailableBytes(0));
    a.UpdateUsage(0, 200);
    limiter.RemoveObject(&a);
    limiter.AddObject(&b);
    EXPECT_EQ(50, b.GetAvailableBytes(0));

    limiter.RemoveObject(&b);

    // Two objects leave with nothing left: their debts add up (125 + 250) and exceed the next
    // shares, which stay 0 while the debt stays as it was.
    limiter.OnTimer();
    limiter.AddObject(&a); // 250
    limiter.AddObject(&b); // 125
    a.UpdateUsage(0, a.GetAvailableBytes(0));
    b.UpdateUsage(0, b.GetAvailableBytes(0));
    limiter.RemoveObject(&a);
    limiter.RemoveObject(&b);
    limiter.AddObject(&c);
    EXPECT_EQ(0, c.GetAvailableBytes(0));
    CountingObject d;
    limiter.AddObject(&d);
    EXPECT_EQ(0, d.GetAvailableBytes(0));
    // The tick forgets the debt and refills both.
    limiter.OnTimer();
    EXPECT_EQ(125, c.GetAvailableBytes(0));
    EXPECT_EQ(125, d.GetAvailableBytes(0));
    limiter.RemoveObject(&c);
    limiter.RemoveObject(&d);
}

TEST(BlockRateLimiterTest, WaitingObjectIsWokenOnceByTheNextTick)
{
    RateLimiter limiter;
    limiter.SetLimit(RateLimiter::SEND, 4000);
    CountingObject a;
    limiter.AddObject(&a);
    a.UpdateUsage(1, a.GetAvailableBytes(1));
    a.Wait(1);
    EXPECT_TRUE(a.IsWaiting(1));
    limiter.OnTimer();
    limiter.OnTimer();
    EXPECT_FALSE(a.IsWaiting(1));
    EXPECT_EQ(1, a.wakeups[1]);
    EXPECT_EQ(0, a.wakeups[0]);
    EXPECT_GT(a.GetAvailableBytes(1), 0);
    limiter.RemoveObject(&a);
}

TEST(BlockRateLimiterTest, IdleObjectsSaveUpTwentyTicksWorth)
{
    // 4000 B/s shared by two: 1000 bytes a tick, 500 each, at most 20000 saved by either.
    RateLimiter limiter;
    limiter.SetLimit(RateLimiter::RECEIVE, 4000);
    CountingObject a, b;
    limiter.AddObject(&a); // 1000 while alone
    limiter.AddObject(&b); // 500
    for (int tick = 0; tick < 37; ++tick)
    {
        limiter.OnTimer();
    }
    EXPECT_EQ(19500, a.GetAvailableBytes(0));
    EXPECT_EQ(19000, b.GetAvailableBytes(0));
    limiter.OnTimer();
    EXPECT_EQ(20000, a.GetAvailableBytes(0));
    EXPECT_EQ(19500, b.GetAvailableBytes(0));
    for (int tick = 0; tick < 60; ++tick)
    {
        limiter.OnTimer();
    }
    EXPECT_EQ(20000, a.GetAvailableBytes(0));
    EXPECT_EQ(20000, b.GetAvailableBytes(0));

    // What the full one cannot take goes to the one that spends: the whole tick's 1000 bytes.
    b.UpdateUsage(0, b.GetAvailableBytes(0));
    limiter.OnTimer();
    EXPECT_EQ(20000, a.GetAvailableBytes(0));
    EXPECT_EQ(1000, b.GetAvailableBytes(0));
    limiter.RemoveObject(&a);
    limiter.RemoveObject(&b);
}

TEST(BlockSessionPartsTest, TimerExpiresOnlyAfterItsTimeout)
{
    TimeStat timer;
    EXPECT_THROW(timer.checkTimeout(0), Poco::Exception);
    timer.enable();
    timer.setTimeout(5.0f);
    timer.update(10000);
    EXPECT_FALSE(timer.checkTimeout(15000));
    EXPECT_TRUE(timer.checkTimeout(15001));
    // Readings wrap in 32 bits: a timer set just before the wrap still measures the difference.
    timer.update(0xFFFFFF00u);
    EXPECT_FALSE(timer.checkTimeout(1000));
    EXPECT_TRUE(timer.checkTimeout(6000));
}

TEST(BlockSessionPartsTest, FixedBufferRefusesMoreThanItsRoom)
{
    PocoMemoryDataStream buffer(16);
    buffer.addDataSize(10);
    try
    {
        buffer.addDataSize(7);
        FAIL() << "no error";
    }
    catch (const Poco::Exception& e)
    {
        EXPECT_EQ("写入数据越界了，剩余内存（6），通知写入的数据大小（7）", e.message());
    }
    EXPECT_EQ(10u, buffer.getLeftDataSize());
    buffer.seekCurrent(4);
    EXPECT_EQ(4u, buffer.getCurrentDataSize());
    buffer.seekCurrent(100);
    EXPECT_TRUE(buffer.eof());
    EXPECT_EQ(10u, buffer.getCurrentDataSize());
}

TEST(BlockSessionPartsTest, LoggedHeadersAndUrlsHideSecrets)
{
    HTTPResponse response(HTTPResponse::HTTP_FOUND);
    response.set("Set-Cookie", "sid=cookie-secret");
    response.set("Cookie", "a=cookie-secret2");
    response.set("Authorization", "Basic auth-secret");
    response.set("Proxy-Authorization", "Basic proxy-secret");
    response.set("Location", "http://host/next?token=query-secret");
    response.set("Content-Type", "text/plain");
    std::string text = headerForLog(response);
    for (const char* secret :
         {"cookie-secret", "cookie-secret2", "auth-secret", "proxy-secret", "query-secret"})
    {
        EXPECT_EQ(std::string::npos, text.find(secret)) << secret;
    }
    EXPECT_NE(std::string::npos, text.find("Content-Type: text/plain"));
    EXPECT_NE(std::string::npos, text.find("Location: http://host/next?"));
    EXPECT_EQ("http://<hidden>@host/a?<hidden>", urlForLog("http://user:pw@host/a?key=1"));
    EXPECT_EQ("/file/a", urlForLog("/file/a"));
}

TEST(BlockSessionPoolTest, CapsSessionsAndReusesThemInReturnOrder)
{
    HttpSessionPool pool;
    std::vector<HttpAsyncSession*> sessions;
    for (int i = 0; i < 10; ++i)
    {
        sessions.push_back(pool.getSession("host", 80));
        ASSERT_NE(nullptr, sessions.back());
        EXPECT_TRUE(sessions.back()->getKeepAlive());
        EXPECT_EQ(5u, sessions.back()->getMaxReconnectNum());
    }
    EXPECT_EQ(0u, pool.getSessionLeftCount());
    EXPECT_EQ(nullptr, pool.getSession("host", 80));
    EXPECT_EQ(10u, pool.getSessionCacheMissCount());
    EXPECT_EQ(10u, pool.getActiveSessionCount());

    pool.releaseSession(sessions[3]);
    EXPECT_EQ(1u, pool.getSessionCacheCount());
    EXPECT_EQ(sessions[3], pool.getSession("host", 80));
    EXPECT_EQ(1u, pool.getSessionCacheHitCount());
    EXPECT_EQ(0u, pool.getSessionCacheCount());

    // Another port is another server: a new session although one for port 80 waits in the cache.
    pool.releaseSession(sessions[5]);
    HttpAsyncSession* other = pool.getSession("host", 8080);
    ASSERT_NE(nullptr, other);
    EXPECT_NE(sessions[5], other);
    EXPECT_EQ(11u, pool.getSessionCacheMissCount());

    // Sessions come back first returned, first reused.
    pool.releaseSession(sessions[7]);
    pool.releaseSession(other);
    pool.releaseSession(sessions[9]);
    EXPECT_EQ(sessions[5], pool.getSession("host", 80));
    EXPECT_EQ(sessions[7], pool.getSession("host", 80));
    EXPECT_EQ(other, pool.getSession("host", 8080));
    EXPECT_EQ(4u, pool.getSessionCacheHitCount());
}

// ---------------------------------------------------------------------------------------------
// Custom reactor

class CountingOwner : public SocketReactorOwner
{
public:
    bool update() override
    {
        ++updates;
        return true;
    }
    std::atomic<int> updates{0};
};

// Records the notifications one socket's handler receives, in order.
class Handler
{
public:
    void onReadable(ReadableNotification* n) { record(n, "readable"); }
    void onWritable(WritableNotification* n) { record(n, "writable"); }
    void onReadTimeout(ReadTimeoutNotification* n) { record(n, "readTimeout"); }
    void onWriteTimeout(WriteTimeoutNotification* n) { record(n, "writeTimeout"); }
    void onTimeout(TimeoutNotification* n) { record(n, "timeout"); }
    void onShutdown(ShutdownNotification* n) { record(n, "shutdown"); }
    void onIdle(IdleNotification* n) { record(n, "idle"); }
    void onThrow(ReadableNotification* n)
    {
        n->release();
        throw Poco::RuntimeException("observer failure");
    }

    std::vector<std::string> events()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }

private:
    void record(Notification* n, const char* what)
    {
        n->release();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(what);
    }
    std::mutex m_mutex;
    std::vector<std::string> m_events;
};

class CountingErrorHandler : public Poco::ErrorHandler
{
public:
    void exception(const Poco::Exception&) override { ++count; }
    std::atomic<int> count{0};
};

// A connected pair of loopback stream sockets.
struct SocketPair
{
    SocketPair() : server(SocketAddress("127.0.0.1", 0))
    {
        a.connect(server.address());
        b = server.acceptConnection();
    }
    ServerSocket server;
    StreamSocket a, b;
};

TEST(BlockReactorTest, WritableButUnreadSocketHearsReadTimeoutFirst)
{
    CountingOwner owner;
    SocketCustomReactor reactor(&owner);
    SocketPair pair;
    Handler handler;
    Observer<Handler, ReadableNotification> readable(handler, &Handler::onReadable);
    Observer<Handler, WritableNotification> writable(handler, &Handler::onWritable);
    Observer<Handler, ReadTimeoutNotification> readTimeout(handler, &Handler::onReadTimeout);
    Observer<Handler, WriteTimeoutNotification> writeTimeout(handler, &Handler::onWriteTimeout);
    Observer<Handler, ShutdownNotification> shutdown(handler, &Handler::onShutdown);
    for (const AbstractObserver* o : std::initializer_list<const AbstractObserver*>{
             &readable, &writable, &readTimeout, &writeTimeout, &shutdown})
    {
        reactor.addEventHandler(pair.a, *o);
    }
    Poco::Thread thread;
    thread.start(reactor);
    ASSERT_TRUE(blocktest::waitUntil([&] { return handler.events().size() >= 4; }));
    // Data arrives: from then on no read time-out, only readable (the data is never consumed).
    pair.b.sendBytes("x", 1);
    ASSERT_TRUE(blocktest::waitUntil(
        [&]
        {
            std::vector<std::string> events = handler.events();
            return std::find(events.begin(), events.end(), "readable") != events.end();
        }));
    reactor.stop();
    thread.join();
    std::vector<std::string> events = handler.events();
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ("readTimeout", events[0]);
    EXPECT_EQ("writable", events[1]);
    EXPECT_EQ("shutdown", events.back());
    EXPECT_EQ(1, std::count(events.begin(), events.end(), "shutdown"));
    // Once readable, a pass never also reports a read time-out for the socket.
    auto firstReadable = std::find(events.begin(), events.end(), "readable");
    ASSERT_NE(events.end(), firstReadable);
    EXPECT_EQ(events.end(), std::find(firstReadable, events.end(), "readTimeout"));
    EXPECT_GT(owner.updates.load(), 0);
}

TEST(BlockReactorTest, IdleReactorOnlyRunsItsOwner)
{
    CountingOwner owner;
    SocketCustomReactor reactor(&owner);
    Poco::Thread thread;
    auto started = std::chrono::steady_clock::now();
    thread.start(reactor);
    ASSERT_TRUE(blocktest::waitUntil([&] { return owner.updates.load() >= 10; }));
    reactor.stop();
    thread.join();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    // A pass sleeps 10 ms after running the owner while the owner has work, so however slow the
    // machine, the passes since the start number at most one more than the tens of milliseconds
    // gone by; a reactor that spun would run hundreds.
    const int updates = owner.updates.load();
    EXPECT_LE(updates, static_cast<int>(ms / 10) + 1) << "in " << ms << " ms";
    // Nothing runs the owner once the thread has ended (nothing to wait for: this gives a stray
    // pass the chance to show).
    Poco::Thread::sleep(30);
    EXPECT_EQ(updates, owner.updates.load());
}

TEST(BlockReactorTest, ThrowingObserverDoesNotStopTheNextOne)
{
    CountingErrorHandler errors;
    Poco::ErrorHandler* previous = Poco::ErrorHandler::set(&errors);
    CountingOwner owner;
    SocketCustomReactor reactor(&owner);
    SocketPair pair;
    Handler thrower, listener;
    Observer<Handler, ReadableNotification> throwing(thrower, &Handler::onThrow);
    Observer<Handler, ReadableNotification> readable(listener, &Handler::onReadable);
    reactor.addEventHandler(pair.a, throwing);
    reactor.addEventHandler(pair.a, readable);
    pair.b.sendBytes("x", 1);
    Poco::Thread thread;
    thread.start(reactor);
    ASSERT_TRUE(blocktest::waitUntil([&] { return !listener.events().empty(); }));
    reactor.stop();
    thread.join();
    Poco::ErrorHandler::set(previous);
    EXPECT_GT(errors.count.load(), 0);
    EXPECT_EQ("readable", listener.events().front());
}

} // namespace

namespace
{
// Resident pages of [begin, begin + size), size a multiple of the page size.
size_t residentPages(unsigned char* begin, size_t size)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> flags(size / page);
    if (mincore(begin, size, flags.data()) != 0)
    {
        return 0;
    }
    size_t n = 0;
    for (unsigned char flag : flags)
    {
        n += flag & 1;
    }
    return n;
}
} // namespace

TEST(BlockPageWarmerTest, MakesTheRangesPresentAndLeavesTheirBytesAlone)
{
    const size_t size = 64u << 20;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    unsigned char* base = static_cast<unsigned char*>(
        mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(MAP_FAILED, static_cast<void*>(base));
    // Data already written at the start of every MiB, as blocks would have; the rest is untouched.
    for (size_t at = 0; at < size; at += 1u << 20)
    {
        base[at] = static_cast<unsigned char>(at >> 20 | 1);
    }
    ASSERT_LT(residentPages(base, size), size / page / 2);
    // Two ranges as two blocks would fill them, and a hole between them that nobody asked for.
    const UInt32 firstEnd = 40u << 20, secondStart = 48u << 20;
    {
        PageWarmer warmer(base, {{0, firstEnd}, {secondStart, static_cast<UInt32>(size)}});
        ASSERT_TRUE(blocktest::waitUntil(
            [&]
            {
                return residentPages(base, firstEnd) == firstEnd / page &&
                       residentPages(base + secondStart, size - secondStart) == (size - secondStart) / page;
            }));
        // A chunk counts once its populate call has returned, which can be after its pages showed.
        const size_t chunks = (size - (secondStart - firstEnd)) / (2u << 20);
        EXPECT_TRUE(blocktest::waitUntil([&] { return warmer.warmedChunks() >= chunks; }))
            << warmer.warmedChunks() << " of " << chunks << " chunks";
    }
    // Of the hole only the pages written above are there.
    EXPECT_EQ(residentPages(base + firstEnd, secondStart - firstEnd), (secondStart - firstEnd) >> 20);
    for (size_t at = 0; at < size; at += page)
    {
        unsigned char expected = at % (1u << 20) == 0 ? static_cast<unsigned char>(at >> 20 | 1) : 0;
        ASSERT_EQ(expected, base[at]) << "at " << at;
    }
    munmap(base, size);
}

namespace
{
// Holds the page warmer's populate calls while armed, until a thread is joined: a warmer's
// destructor asks its threads to stop before it joins them, so a call held here returns only once
// the stop was asked for, however the threads are scheduled.
struct PopulateGate
{
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false;
    bool open = false;
    int calls = 0;
    int failures = 0;
};
PopulateGate g_populate;
} // namespace

extern "C" int madvise(void* address, size_t length, int advice)
{
    typedef int (*Call)(void*, size_t, int);
    static const Call call = reinterpret_cast<Call>(dlsym(RTLD_NEXT, "madvise"));
    const int result = call(address, length, advice);
    if (advice == MADV_POPULATE_WRITE)
    {
        const int error = errno;
        std::unique_lock<std::mutex> lock(g_populate.mutex);
        if (g_populate.armed)
        {
            ++g_populate.calls;
            g_populate.failures += result != 0;
            g_populate.changed.notify_all();
            g_populate.changed.wait(lock, [] { return g_populate.open; });
        }
        errno = error;
    }
    return result;
}

extern "C" int pthread_join(pthread_t thread, void** value)
{
    typedef int (*Call)(pthread_t, void**);
    static const Call call = reinterpret_cast<Call>(dlsym(RTLD_NEXT, "pthread_join"));
    {
        std::lock_guard<std::mutex> lock(g_populate.mutex);
        if (g_populate.armed)
        {
            g_populate.open = true;
            g_populate.changed.notify_all();
        }
    }
    return call(thread, value);
}

TEST(BlockPageWarmerTest, StopsWhenDestroyedBeforeItIsDone)
{
    // 1 GiB: a warmer that kept going after its destruction was asked for would make it all present.
    const size_t size = 1u << 30;
    unsigned char* base = static_cast<unsigned char*>(
        mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
    ASSERT_NE(MAP_FAILED, static_cast<void*>(base));
    {
        std::lock_guard<std::mutex> lock(g_populate.mutex);
        g_populate.armed = true;
        g_populate.open = false;
        g_populate.calls = g_populate.failures = 0;
    }
    int calls;
    {
        PageWarmer warmer(base, {{0, static_cast<UInt32>(size)}});
        // The warmer's one thread made its first chunk present and is held before the next.
        std::unique_lock<std::mutex> lock(g_populate.mutex);
        EXPECT_TRUE(g_populate.changed.wait_for(lock, std::chrono::milliseconds(testwait::kPatienceMs),
                                                [] { return g_populate.calls > 0; }));
    }
    {
        std::lock_guard<std::mutex> lock(g_populate.mutex);
        g_populate.armed = false;
        calls = g_populate.calls;
        EXPECT_EQ(0, g_populate.failures);
    }
    // No populate call began after the stop was asked for: only the held one was made.
    EXPECT_EQ(1, calls);
    EXPECT_LT(residentPages(base, size), size / static_cast<size_t>(sysconf(_SC_PAGESIZE)) / 2);
    munmap(base, size);
}
