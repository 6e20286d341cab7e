#ifndef __POCO_HTTP_ASYNC_SESSION_H__
#define __POCO_HTTP_ASYNC_SESSION_H__

#include "SocketReactor.h"

#include <Poco/Clock.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Observer.h>
#include <Poco/Timespan.h>

#include <condition_variable>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Poco
{
class RateLimiterObject;

namespace Net
{

// Milliseconds of the monotonic clock (the engine's replaceable clock), in unsigned 32-bit
// arithmetic; users take differences of two readings.
UInt32 getCurrentTimeMs();

// A header as the HTTP library writes it, fit for a log line: the values of Cookie, Set-Cookie,
// Authorization and Proxy-Authorization are hidden, and so is the query of a Location.
std::string headerForLog(const HTTPMessage& message);
// A URL fit for a log line: its query (and any user information) is hidden.
std::string urlForLog(const std::string& url);

class TimeStat
{
public:
    TimeStat() : m_last(0), m_enabled(false), m_timeout(5.0f) {}
    void enable() { m_enabled = true; }
    void disable() { m_enabled = false; }
    bool isEnabled() const { return m_enabled; }
    void update(UInt32 ms) { m_last = ms; }
    void setTimeout(float seconds) { m_timeout = seconds; }
    float getTimeout() const { return m_timeout; }
    // Raises an error when the timer is disabled; callers test isEnabled() first.
    bool checkTimeout(UInt32 now) const;

private:
    UInt32 m_last;
    bool m_enabled;
    float m_timeout;
};

// A fixed block with a consume cursor: begin <= current <= end <= begin + capacity.
class PocoMemoryDataStream
{
public:
    explicit PocoMemoryDataStream(UInt32 capacity);
    ~PocoMemoryDataStream();

    char* getPtr() const { return m_pBegin; }
    char* getCurrentPtr() const { return m_pCurrent; }
    char* getEndPtr() const { return m_pEnd; }
    UInt32 getLeftMemorySize() const { return m_capacity - static_cast<UInt32>(m_pEnd - m_pBegin); }
    UInt32 getCurrentDataSize() const { return static_cast<UInt32>(m_pCurrent - m_pBegin); }
    UInt32 getLeftDataSize() const { return static_cast<UInt32>(m_pEnd - m_pCurrent); }
    bool eof() const { return m_pEnd <= m_pCurrent; }
    void reset() { m_pCurrent = m_pEnd = m_pBegin; }
    void resetCurrent() { m_pCurrent = m_pBegin; }
    // Counts n bytes placed at the end pointer; more than the free room raises an error.
    void addDataSize(UInt32 n);
    void seekCurrent(UInt32 n);

private:
    PocoMemoryDataStream(const PocoMemoryDataStream&);
    PocoMemoryDataStream& operator=(const PocoMemoryDataStream&);

    char* m_pBegin;
    char* m_pCurrent;
    char* m_pEnd;
    UInt32 m_capacity;
};

// Receives one response of a session.
class HttpCallBack
{
public:
    virtual ~HttpCallBack() {}
    // True when the session is to pass on the body.
    virtual bool OnHead(HTTPResponse& response) = 0;
    virtual bool OnBody(const char* data, UInt32 size) = 0;
    virtual void OnConnectClose() = 0;
    // Where the next body bytes may go directly, and how many fit there (null: through the
    // session's own buffer). OnBody then receives a pointer to that place.
    virtual char* OnBodyTarget(UInt32& room)
    {
        room = 0;
        return nullptr;
    }
};

// Looks host names up on a thread of its own, so that a slow name server never holds up the reactor.
class HostResolver
{
public:
    struct Lookup
    {
        std::mutex mutex;
        bool done = false;
        bool ok = false;
        SocketAddress address;
        std::string error;
    };
    // Tests replace the lookup (null restores the system's).
    typedef SocketAddress (*LookupFunction)(const std::string& host, UInt16 port);
    static void setLookupFunction(LookupFunction function);
    static SocketAddress lookup(const std::string& host, UInt16 port);

    HostResolver();
    // Waits for the lookup under way, if any.
    ~HostResolver();
    std::shared_ptr<Lookup> resolve(const std::string& host, UInt16 port);
    bool isBusy() const;

private:
    struct Job
    {
        std::shared_ptr<Lookup> lookup;
        std::string host;
        UInt16 port;
    };
    void work();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    int m_running = 0;
    bool m_stopping = false;
    // A few lookups run at once, so that one slow name does not hold up the others.
    std::vector<std::thread> m_threads;
};

// One non-blocking HTTP/1.1 client connection driven by the block downloader's reactor.
class HttpAsyncSession
{
public:
    enum
    {
        kBufferSize = 4096
    };

    HttpAsyncSession(const std::string& host, UInt16 port, SocketReactor* reactor);
    virtual ~HttpAsyncSession();

    void sendRequest(HTTPRequest& request, HttpCallBack* callback);
    void reset();
    void close();
    void closeAndNotify();
    void tryReconnetNB();
    void OnError(int code);

    void onReadable(ReadableNotification* notification);
    void onWritable(WritableNotification* notification);
    void onSocketError(ErrorNotification* notification);
    void onTimeout(TimeoutNotification* notification);
    void onReadTimeout(ReadTimeoutNotification* notification);
    void onWriteTimeout(WriteTimeoutNotification* notification);

    UInt32 getCurrentReconnectNum() const { return m_currentReconnectNum; }
    void addReconnectNum() { ++m_currentReconnectNum; }
    void resetReconnectNum() { m_currentReconnectNum = 0; }
    UInt32 getMaxReconnectNum() const { return m_maxReconnectNum; }
    void setMaxReconnectNum(UInt32 n) { m_maxReconnectNum = n; }

    void setWriteTimeout(float seconds) { m_writeTimer.setTimeout(seconds); }
    void setReadTimeout(float seconds) { m_readTimer.setTimeout(seconds); }
    void setConnectTimeout(float seconds) { m_connectTimer.setTimeout(seconds); }

    void setKeepAlive(bool keepAlive) { m_keepAlive = keepAlive; }
    bool getKeepAlive() const { return m_keepAlive; }
    void setKeepAliveTimeout(const Timespan& timeout) { m_keepAliveTimeout = timeout; }
    const Timespan& getKeepAliveTimeout() const { return m_keepAliveTimeout; }

    void setHost(const std::string& host) { m_host = host; }
    const std::string& getHost() const { return m_host; }
    void setPort(UInt16 port) { m_port = port; }
    UInt16 getPort() const { return m_port; }
    SocketReactor* getReactor() const { return m_pReactor; }
    StreamSocket& socket() { return m_socket; }

    void setProxy(const std::string& host, UInt16 port);
    void setProxyHost(const std::string& host);
    void setProxyPort(UInt16 port);
    void setProxyCredentials(const std::string& username, const std::string& password);
    void setProxyUsername(const std::string& username) { m_proxyUsername = username; }
    void setProxyPassword(const std::string& password) { m_proxyPassword = password; }
    const std::string& getProxyHost() const { return m_proxyHost; }
    UInt16 getProxyPort() const { return m_proxyPort; }
    const std::string& getProxyUsername() const { return m_proxyUsername; }
    const std::string& getProxyPassword() const { return m_proxyPassword; }

    bool isRequestSended() const { return m_requestSent; }
    bool isResponseCompleted() const { return m_responseCompleted; }
    bool hasDescriptor() const;
    // The peer said it closes the connection after this response ("Connection: close" or an
    // HTTP/1.0 answer without keep-alive): the next request connects again.
    bool isPeerClosing() const { return m_peerClosing; }

    // Name lookups run on this resolver when set (else on the calling thread); the owner then calls
    // pollLookup() from the reactor thread until the lookup is done.
    void setResolver(HostResolver* resolver) { m_pResolver = resolver; }
    bool isLookingUp() const { return static_cast<bool>(m_pLookup); }
    void pollLookup();

protected:
    virtual void addEventHandlers();
    virtual void removeEventHandlers();
    virtual std::string proxyRequestPrefix() const;
    virtual void proxyAuthenticate(HTTPRequest& request);

private:
    friend class SessionRateObject;

    void reconnect();
    void connectTo(const SocketAddress& address);
    bool mustReconnect() const;
    void allocateReadAndWriteBuffer();
    void freeBuffers();
    bool findHeaderEnd();
    // Registers or unregisters the observer at one position.
    void addObserver(int position);
    void removeObserver(int position);
    // The rate limiter has nothing left in a direction: stop listening for it until the next tick.
    void park(int direction);
    void onRateWakeup(int direction);
    // True when a time-out of one of the given timers was found (and handled).
    bool checkTimers(bool connect, bool write, bool read);

    StreamSocket m_socket;
    SocketReactor* m_pReactor;
    bool m_keepAlive;
    Timespan m_keepAliveTimeout;
    Clock m_lastRequest;
    bool m_mustReconnect;
    std::string m_host;
    UInt16 m_port;
    HttpCallBack* m_pCallback;
    bool m_responseCompleted;
    bool m_requestSent;
    UInt32 m_currentReconnectNum;
    UInt32 m_maxReconnectNum;
    TimeStat m_writeTimer;
    TimeStat m_readTimer;
    TimeStat m_connectTimer;
    AbstractObserver* m_observers[6];
    PocoMemoryDataStream* mReadDataStream;
    PocoMemoryDataStream* mWriteDataStream;
    std::string m_proxyHost;
    UInt16 m_proxyPort;
    std::string m_proxyUsername;
    std::string m_proxyPassword;
    RateLimiterObject* m_pRateObject;

    bool m_registered;
    bool m_parked[2];
    bool m_peerClosing;
    // Changes whenever an exchange starts or ends, so a handler can tell that a callback replaced it.
    UInt32 m_exchange;
    HostResolver* m_pResolver;
    std::shared_ptr<HostResolver::Lookup> m_pLookup;
};

// Hands out sessions, caps how many are in use and keeps returned ones, still connected, per host
// and port. Used on the reactor thread; the counts and proxy settings may be read or set from other
// threads, so every operation takes the pool's lock.
class HttpSessionPool
{
public:
    HttpSessionPool();
    // Limits and time-outs (seconds) other than the defaults (10 connections, 5 reconnects, 10 s
    // for writes, reads and connects, 60 s keep-alive).
    HttpSessionPool(UInt32 maxConnectionCount, UInt32 maxReconnectCount, float writeTimeout,
                    float readTimeout, float connectTimeout, float keepAliveTimeout);
    virtual ~HttpSessionPool();

    HttpAsyncSession* getSession(const std::string& host, UInt16 port);
    void releaseSession(HttpAsyncSession* session);
    void removeSession(HttpAsyncSession* session);
    void setReactor(SocketReactor* reactor);

    UInt32 getMaxConnectionCount() const;
    UInt32 getMaxReconnectCount() const;
    UInt32 getActiveSessionCount() const;
    UInt32 getSessionLeftCount() const;
    UInt32 getSessionCacheCount() const;
    UInt32 getSessionCacheHitCount() const;
    UInt32 getSessionCacheMissCount() const;

    void setProxyHost(const std::string& host);
    std::string getProxyHost() const;
    void setProxyPort(UInt16 port);
    UInt16 getProxyPort() const;
    void setProxyUsername(const std::string& username);
    std::string getProxyUsername() const;
    void setProxyPassword(const std::string& password);
    std::string getProxyPassword() const;

    // Reactor thread: finishes name lookups of sessions in use. True while one is under way.
    bool pollLookups();

private:
    static std::string keyOf(const std::string& host, UInt16 port);
    void removeLocked(HttpAsyncSession* session);

    std::map<std::string, std::list<HttpAsyncSession*>> m_idle;
    std::list<HttpAsyncSession*> m_active;
    UInt32 m_hitCount;
    UInt32 m_missCount;
    UInt32 m_cacheCount;
    UInt32 m_maxConnectionCount;
    UInt32 m_maxReconnectCount;
    float m_writeTimeout;
    float m_readTimeout;
    float m_connectTimeout;
    float m_keepAliveTimeout;
    std::string m_proxyHost;
    UInt16 m_proxyPort;
    std::string m_proxyUsername;
    std::string m_proxyPassword;
    SocketReactor* m_pReactor;
    HostResolver m_resolver;
    mutable std::recursive_mutex m_mutex;
};

} // namespace Net
} // namespace Poco

#endif
