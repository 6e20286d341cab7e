/*
 * Runs HTTP requests over non-blocking Poco sockets driven by a SocketReactor, and keeps a pool of
 * keep-alive sessions keyed by host and port. A session serializes each request into a write
 * buffer, sends it when the socket is writable, parses the response head from a read buffer and
 * streams the body to an HttpCallBack. A shared RateLimiter may cap bytes per direction; when it
 * does, the session parks that direction until the limiter wakes it. Host names can be resolved on
 * a small worker pool, with the pool's pollLookups turning finished lookups into connects. Logging
 * helpers mask credentials, query strings and cookies before URLs or headers are printed.
 */
#include "HttpAsyncSession.h"

#include "CCClock.h"
#include "CCCommon.h"
#include "RateLimiter.h"

#include <Poco/Base64Encoder.h>
#include <Poco/Bugcheck.h>
#include <Poco/Exception.h>
#include <Poco/MemoryStream.h>
#include <Poco/Net/IPAddress.h>
#include <Poco/Net/NetException.h>
#include <Poco/URI.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <sstream>

#include <sys/socket.h>

using cocos2d::CCLog;

namespace Poco
{
namespace Net
{

// Converts the cocos clock's seconds to milliseconds truncated to 32 bits, so the value wraps
// after about 49.7 days; TimeStat compares with unsigned subtraction, which still yields the right
// elapsed time across one wrap.
UInt32 getCurrentTimeMs()
{
    double now = cocos2d::CCClock::current()->now();
    return static_cast<UInt32>(static_cast<UInt64>(now * 1000.0));
}

namespace
{
// The length test comes first, so strncasecmp compares whole strings: "cookie" matches "Cookie"
// but "Cookies" does not.
bool equalsNoCase(const std::string& a, const char* b)
{
    return a.size() == strlen(b) && strncasecmp(a.c_str(), b, a.size()) == 0;
}
} // namespace

std::string urlForLog(const std::string& url)
{
    std::string text = url;
    size_t query = text.find('?');
    if (query != std::string::npos)
    {
        text = text.substr(0, query) + "?<hidden>";
    }
    // user:password@ in front of the host.
    size_t scheme = text.find("://");
    size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    // Only an '@' before the first '/' after the scheme is user info; an '@' inside the path is
    // left as it is.
    size_t at = text.find('@', start);
    size_t slash = text.find('/', start);
    if (at != std::string::npos && (slash == std::string::npos || at < slash))
    {
        text = text.substr(0, start) + "<hidden>" + text.substr(at);
    }
    return text;
}

// Prints the status line only when the message is a response, then every header with cookie and
// authorization values replaced and Location passed through urlForLog, ending with the blank line
// that closes an HTTP head.
std::string headerForLog(const HTTPMessage& message)
{
    HTTPResponse copy;
    const HTTPResponse* response = dynamic_cast<const HTTPResponse*>(&message);
    std::ostringstream out;
    if (response)
    {
        out << response->getVersion() << " " << static_cast<int>(response->getStatus()) << " "
            << response->getReason() << "\r\n";
    }
    for (NameValueCollection::ConstIterator it = message.begin(); it != message.end(); ++it)
    {
        std::string value = it->second;
        if (equalsNoCase(it->first, "Cookie") || equalsNoCase(it->first, "Set-Cookie") ||
            equalsNoCase(it->first, "Authorization") || equalsNoCase(it->first, "Proxy-Authorization"))
        {
            value = "<hidden>";
        }
        else if (equalsNoCase(it->first, "Location"))
        {
            value = urlForLog(value);
        }
        out << it->first << ": " << value << "\r\n";
    }
    out << "\r\n";
    return out.str();
}

// Throws when the timer is disabled, so callers check isEnabled first. m_timeout is in seconds:
// with 10 s, m_last 5000 and now 15001 the gap 10001 exceeds 10000 and reports a timeout; a gap of
// exactly 10000 does not.
bool TimeStat::checkTimeout(UInt32 now) const
{
    if (!m_enabled)
    {
        throw Exception("TimeStat::checkTimeout:这个计时器已经无效了");
    }
    return static_cast<float>(now - m_last) > m_timeout * 1000.0f;
}

// The buffer has a fixed capacity and never grows; begin, current and end all start at the block's
// start, with current marking how far data has been consumed and end how far it has been written.
PocoMemoryDataStream::PocoMemoryDataStream(UInt32 capacity)
    : m_pBegin(static_cast<char*>(malloc(capacity))), m_capacity(capacity)
{
    if (!m_pBegin)
    {
        throw OutOfMemoryException("PocoMemoryDataStream");
    }
    m_pCurrent = m_pEnd = m_pBegin;
}

PocoMemoryDataStream::~PocoMemoryDataStream()
{
    free(m_pBegin);
}

// Writers put bytes at getEndPtr first and then call this to publish them; a count beyond the free
// room throws instead of moving end past the block.
void PocoMemoryDataStream::addDataSize(UInt32 n)
{
    if (n > getLeftMemorySize())
    {
        char text[256];
        snprintf(text, sizeof(text), "写入数据越界了，剩余内存（%d），通知写入的数据大小（%d）",
                 static_cast<int>(getLeftMemorySize()), static_cast<int>(n));
        throw Exception(text);
    }
    m_pEnd += n;
}

// Clamps to the unread data: with 5 bytes left, seekCurrent(8) moves only 5, so current never
// passes end.
void PocoMemoryDataStream::seekCurrent(UInt32 n)
{
    m_pCurrent += std::min<UInt32>(n, getLeftDataSize());
}

// ---------------------------------------------------------------------------------------------
// Host name lookups

namespace
{
// A null function means lookups go through SocketAddress's own name resolution; the atomic lets
// another thread swap the hook while workers read it.
std::atomic<HostResolver::LookupFunction> s_lookupFunction{nullptr};
}

void HostResolver::setLookupFunction(LookupFunction function)
{
    s_lookupFunction.store(function);
}

// Static and synchronous: it blocks until the name resolves and throws on failure, so callers on
// the reactor thread only use it for literal addresses or when no resolver is set.
SocketAddress HostResolver::lookup(const std::string& host, UInt16 port)
{
    LookupFunction function = s_lookupFunction.load();
    return function ? function(host, port) : SocketAddress(host, port);
}

HostResolver::HostResolver() {}

// Queued jobs are dropped under the lock, so their Lookup objects never become done; only then are
// workers woken and joined, each leaving its wait because m_stopping is set.
HostResolver::~HostResolver()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
    {
        thread.join();
    }
}

// The returned Lookup is shared with the job, so the result stays valid even if the requester
// drops its copy first. A worker is added while running plus queued jobs exceed the thread count,
// up to four: with no threads the first job starts one, and a second job queued while that one
// runs starts another.
std::shared_ptr<HostResolver::Lookup> HostResolver::resolve(const std::string& host, UInt16 port)
{
    std::shared_ptr<Lookup> lookup = std::make_shared<Lookup>();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(Job{lookup, host, port});
        const size_t kMaxThreads = 4;
        if (static_cast<size_t>(m_running) + m_jobs.size() > m_threads.size() &&
            m_threads.size() < kMaxThreads)
        {
            m_threads.emplace_back(&HostResolver::work, this);
        }
    }
    m_wake.notify_one();
    return lookup;
}

bool HostResolver::isBusy() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_jobs.empty() || m_running > 0;
}

// Each worker takes jobs in FIFO order and releases the queue lock during the lookup so other jobs
// can be queued and taken meanwhile. Exceptions become an error string; the result is published
// under the lookup's own mutex, with done set last in that block.
void HostResolver::work()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;)
    {
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_stopping)
        {
            return;
        }
        Job job = m_jobs.front();
        m_jobs.pop_front();
        ++m_running;
        lock.unlock();
        bool ok = false;
        SocketAddress address;
        std::string error;
        try
        {
            address = lookup(job.host, job.port);
            ok = true;
        }
        catch (const Exception& e)
        {
            error = e.displayText();
        }
        catch (const std::exception& e)
        {
            error = e.what();
        }
        {
            std::lock_guard<std::mutex> result(job.lookup->mutex);
            job.lookup->ok = ok;
            job.lookup->address = address;
            job.lookup->error = error;
            job.lookup->done = true;
        }
        // m_running is lowered only after the result is published, so isBusy stays true until the
        // requester can see the answer.
        lock.lock();
        --m_running;
    }
}

// ---------------------------------------------------------------------------------------------
// Session

class SessionRateObject : public RateLimiterObject
{
public:
    // Adapts the limiter's wakeup callback to the session; it holds a raw pointer and is deleted
    // in the session's destructor.
    explicit SessionRateObject(HttpAsyncSession* session) : m_pSession(session) {}
    void onWakeup(int direction) override { m_pSession->onRateWakeup(direction); }

private:
    HttpAsyncSession* m_pSession;
};

namespace
{
// Sent as User-Agent on every request, overwriting any value the caller set.
const char* const kUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)";
// Body pieces read per readable notification: fewer reactor passes for a fast transfer, while a
// pass still serves every socket in turn.
const int kPiecesPerWakeup = 16;
// Largest read straight into a callback's own storage.
const UInt32 kDirectPieceSize = 1u << 20;
} // namespace

// Keep-alive is off and the keep-alive timeout is zero by default, so a session made outside the
// pool reconnects for every request; the pool enables both. The six observers are built once and
// added to or removed from the reactor as the connection comes and goes.
HttpAsyncSession::HttpAsyncSession(const std::string& host, UInt16 port, SocketReactor* reactor)
    : m_pReactor(reactor), m_keepAlive(false), m_keepAliveTimeout(0), m_mustReconnect(false), m_host(host),
      m_port(port), m_pCallback(nullptr), m_responseCompleted(false), m_requestSent(false),
      m_currentReconnectNum(0), m_maxReconnectNum(3), mReadDataStream(nullptr), mWriteDataStream(nullptr),
      m_proxyPort(80), m_pRateObject(new SessionRateObject(this)), m_registered(false), m_peerClosing(false),
      m_exchange(0), m_pResolver(nullptr)
{
    // Index 0 is the read direction and 1 the write direction, matching the direction numbers used
    // with the rate limiter.
    m_parked[0] = m_parked[1] = false;
    m_observers[0] =
        new Observer<HttpAsyncSession, ReadableNotification>(*this, &HttpAsyncSession::onReadable);
    m_observers[1] =
        new Observer<HttpAsyncSession, WritableNotification>(*this, &HttpAsyncSession::onWritable);
    m_observers[2] =
        new Observer<HttpAsyncSession, ErrorNotification>(*this, &HttpAsyncSession::onSocketError);
    m_observers[3] = new Observer<HttpAsyncSession, TimeoutNotification>(*this, &HttpAsyncSession::onTimeout);
    m_observers[4] =
        new Observer<HttpAsyncSession, ReadTimeoutNotification>(*this, &HttpAsyncSession::onReadTimeout);
    m_observers[5] =
        new Observer<HttpAsyncSession, WriteTimeoutNotification>(*this, &HttpAsyncSession::onWriteTimeout);
}

// close removes handlers and closes the socket; the observers are deleted only after the reactor
// no longer holds them.
HttpAsyncSession::~HttpAsyncSession()
{
    close();
    removeEventHandlers();
    freeBuffers();
    for (AbstractObserver* observer : m_observers)
    {
        delete observer;
    }
    delete m_pRateObject;
}

bool HttpAsyncSession::hasDescriptor() const
{
    return m_socket.impl()->initialized();
}

void HttpAsyncSession::addObserver(int position)
{
    if (m_pReactor)
    {
        m_pReactor->addEventHandler(m_socket, *m_observers[position]);
    }
}

void HttpAsyncSession::removeObserver(int position)
{
    if (m_pReactor)
    {
        m_pReactor->removeEventHandler(m_socket, *m_observers[position]);
    }
}

// Registers all six observers, clears any parking left from the limiter and starts the connect
// timer, which covers the time until the first byte is sent or received. The session joins the
// limiter only once, and only if a limiter singleton exists.
void HttpAsyncSession::addEventHandlers()
{
    for (int i = 0; i < 6; ++i)
    {
        addObserver(i);
    }
    m_parked[0] = m_parked[1] = false;
    m_connectTimer.enable();
    m_connectTimer.update(getCurrentTimeMs());
    if (!m_registered)
    {
        if (RateLimiter* limiter = RateLimiter::getSingletonPtr())
        {
            limiter->AddObject(m_pRateObject);
            m_registered = true;
        }
    }
}

// Disables every timer so an expiry cannot fire for a connection that no longer has handlers, and
// leaves the limiter so it will not wake this session.
void HttpAsyncSession::removeEventHandlers()
{
    for (int i = 0; i < 6; ++i)
    {
        removeObserver(i);
    }
    m_parked[0] = m_parked[1] = false;
    m_connectTimer.disable();
    m_writeTimer.disable();
    m_readTimer.disable();
    if (m_registered)
    {
        if (RateLimiter* limiter = RateLimiter::getSingletonPtr())
        {
            limiter->RemoveObject(m_pRateObject);
        }
        m_registered = false;
    }
}

std::string HttpAsyncSession::proxyRequestPrefix() const
{
    char text[512];
    snprintf(text, sizeof(text), "http://%s:%d", m_host.c_str(), static_cast<int>(m_port));
    return text;
}

// Adds Basic credentials as base64 of "user:password"; a line length of 0 keeps the encoded value
// on one header line. No header is set when the username is empty.
void HttpAsyncSession::proxyAuthenticate(HTTPRequest& request)
{
    if (m_proxyUsername.empty())
    {
        return;
    }
    std::ostringstream encoded;
    Base64Encoder encoder(encoded);
    encoder.rdbuf()->setLineLength(0);
    encoder << m_proxyUsername << ":" << m_proxyPassword;
    encoder.close();
    request.set("Proxy-Authorization", "Basic " + encoded.str());
}

// The proxy decides which endpoint the socket connects to, so it cannot change once a socket
// exists.
void HttpAsyncSession::setProxy(const std::string& host, UInt16 port)
{
    if (hasDescriptor())
    {
        throw IllegalStateException("Cannot set the proxy host and port for an already connected session");
    }
    m_proxyHost = host;
    m_proxyPort = port;
}

void HttpAsyncSession::setProxyHost(const std::string& host)
{
    if (hasDescriptor())
    {
        throw IllegalStateException("Cannot set the proxy host for an already connected session");
    }
    m_proxyHost = host;
}

void HttpAsyncSession::setProxyPort(UInt16 port)
{
    if (hasDescriptor())
    {
        throw IllegalStateException("Cannot set the proxy port number for an already connected session");
    }
    m_proxyPort = port;
}

// Unlike host and port, credentials may change at any time; they are read when the next request is
// built.
void HttpAsyncSession::setProxyCredentials(const std::string& username, const std::string& password)
{
    m_proxyUsername = username;
    m_proxyPassword = password;
}

// elapsed is in microseconds, like the timespan: with a 60 s keep-alive, a request sent 61 s ago
// forces a new connection, and with the default zero timeout this is always true.
bool HttpAsyncSession::mustReconnect() const
{
    if (m_mustReconnect)
    {
        return true;
    }
    return m_keepAliveTimeout.totalMicroseconds() <= m_lastRequest.elapsed();
}

// The connect is non-blocking; the first writable notification means it finished, and the first
// send is the first use of the connection.
void HttpAsyncSession::connectTo(const SocketAddress& address)
{
    m_socket.connectNB(address);
    addEventHandlers();
}

// With a proxy the socket goes to the proxy, not the origin. Literal IP addresses, or having no
// resolver, take the synchronous path, which may throw to the caller.
void HttpAsyncSession::reconnect()
{
    const bool proxied = !m_proxyHost.empty();
    const std::string& host = proxied ? m_proxyHost : m_host;
    UInt16 port = proxied ? m_proxyPort : m_port;
    IPAddress literal;
    if (m_pResolver && !IPAddress::tryParse(host, literal))
    {
        // The connect time-out also covers the lookup.
        m_pLookup = m_pResolver->resolve(host, port);
        // The timer is started here because no handlers are registered yet; pollLookup checks it
        // itself while the lookup is pending.
        m_connectTimer.enable();
        m_connectTimer.update(getCurrentTimeMs());
        return;
    }
    connectTo(HostResolver::lookup(host, port));
}

// Called from the pool's poll loop on the session's thread. The result is copied under the
// lookup's mutex so the worker can still be writing while it is read.
void HttpAsyncSession::pollLookup()
{
    if (!m_pLookup)
    {
        return;
    }
    bool done, ok;
    SocketAddress address;
    std::string error;
    {
        std::lock_guard<std::mutex> lock(m_pLookup->mutex);
        done = m_pLookup->done;
        ok = m_pLookup->ok;
        address = m_pLookup->address;
        error = m_pLookup->error;
    }
    if (!done)
    {
        if (m_connectTimer.isEnabled() && m_connectTimer.checkTimeout(getCurrentTimeMs()))
        {
            CCLog("HttpAsyncSession::onTimeout：连接超时，连接超时时间为（%f秒）,重新连接",
                  m_connectTimer.getTimeout());
            m_pLookup.reset();
            closeAndNotify();
        }
        return;
    }
    // The lookup is dropped before connecting, so a failure in connectTo or a later closeAndNotify
    // cannot see a stale pending lookup.
    m_pLookup.reset();
    if (ok)
    {
        try
        {
            connectTo(address);
            return;
        }
        catch (const Exception& e)
        {
            error = e.displayText();
        }
    }
    CCLog("HttpAsyncSession::reconnect: cannot connect to %s (%s)", urlForLog(m_host).c_str(), error.c_str());
    closeAndNotify();
}

// Both buffers must already be freed; each exchange gets fresh fixed-size buffers of kBufferSize
// bytes.
void HttpAsyncSession::allocateReadAndWriteBuffer()
{
    poco_assert(mWriteDataStream == NULL);
    poco_assert(mReadDataStream == NULL);
    mWriteDataStream = new PocoMemoryDataStream(kBufferSize);
    mReadDataStream = new PocoMemoryDataStream(kBufferSize);
}

void HttpAsyncSession::freeBuffers()
{
    delete mWriteDataStream;
    mWriteDataStream = nullptr;
    delete mReadDataStream;
    mReadDataStream = nullptr;
}

// Only builds and queues the request; bytes go out in onWritable. Raising m_exchange makes any
// callback loop from the previous exchange stop once it sees the change.
void HttpAsyncSession::sendRequest(HTTPRequest& request, HttpCallBack* callback)
{
    ++m_exchange;
    m_pCallback = callback;
    // The old connection is dropped when keep-alive is off, the peer's last response refused
    // keep-alive, or the idle time exceeded the keep-alive timeout.
    if ((hasDescriptor() && (!m_keepAlive || m_peerClosing)) || mustReconnect())
    {
        close();
        m_mustReconnect = false;
    }
    if (!hasDescriptor())
    {
        // A lookup already in flight will connect when it completes, so no second one is started.
        if (!m_pLookup)
        {
            reconnect();
        }
    }
    else
    {
        // Re-registering on a reused connection clears parking and restarts the connect timer for
        // the new exchange.
        removeEventHandlers();
        addEventHandlers();
    }
    request.setKeepAlive(m_keepAlive);
    if (!request.has(HTTPRequest::HOST))
    {
        request.setHost(m_host, m_port);
    }
    // Host is set from the origin before the URI is rewritten, so the proxy still learns which
    // site is meant.
    if (!m_proxyHost.empty())
    {
        request.setURI(proxyRequestPrefix() + request.getURI());
        proxyAuthenticate(request);
    }
    freeBuffers();
    allocateReadAndWriteBuffer();
    request.set("Accept", "*/*");
    request.set("User-Agent", kUserAgent);
    std::ostringstream out;
    request.write(out);
    const std::string text = out.str();
    // A request too large for the buffer is passed to addDataSize, which throws its overflow
    // exception before the memcpy below could write past the block.
    if (text.size() > mWriteDataStream->getLeftMemorySize())
    {
        mWriteDataStream->addDataSize(static_cast<UInt32>(std::min<size_t>(text.size(), 0xFFFFFFFFu)));
    }
    memcpy(mWriteDataStream->getEndPtr(), text.data(), text.size());
    mWriteDataStream->addDataSize(static_cast<UInt32>(text.size()));
    m_requestSent = true;
    m_lastRequest.update();
}

// Ends the exchange but keeps the socket open, so the pool can hand the connection to the next
// request for the same host and port.
void HttpAsyncSession::reset()
{
    ++m_exchange;
    removeEventHandlers();
    freeBuffers();
    m_pLookup.reset();
    m_responseCompleted = false;
    m_requestSent = false;
    m_mustReconnect = false;
    m_pCallback = nullptr;
}

// Bumping m_exchange lets any callback loop still running see that its connection is gone.
// m_peerClosing is cleared because it only described the closed connection.
void HttpAsyncSession::close()
{
    ++m_exchange;
    removeEventHandlers();
    m_pLookup.reset();
    CCLog("关闭链接：%llu SocketID:%d", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(this)),
          hasDescriptor() ? static_cast<int>(m_socket.impl()->sockfd()) : -1);
    if (hasDescriptor())
    {
        m_socket.close();
    }
    m_peerClosing = false;
}

// The callback is taken before reset clears it and called last, so it may start a new request on
// this same session.
void HttpAsyncSession::closeAndNotify()
{
    close();
    HttpCallBack* callback = m_pCallback;
    reset();
    if (callback)
    {
        callback->OnConnectClose();
    }
}

// Rewinds the write buffer so the whole request is sent again on the new connection. Attempts are
// counted here but not cleared; the pool's releaseSession calls resetReconnectNum.
void HttpAsyncSession::tryReconnetNB()
{
    if (mWriteDataStream)
    {
        mWriteDataStream->resetCurrent();
    }
    close();
    if (m_currentReconnectNum < m_maxReconnectNum)
    {
        CCLog("HttpAsyncSession::tryReconnetNB:尝试第（%d）次重连", static_cast<int>(m_currentReconnectNum));
        ++m_currentReconnectNum;
        try
        {
            reconnect();
        }
        catch (const Exception& e)
        {
            // A connect that cannot even start (no such host, no route) ends the exchange; the
            // callback decides whether to try again.
            CCLog("HttpAsyncSession::tryReconnetNB: cannot connect (%s)", e.displayText().c_str());
            closeAndNotify();
        }
        return;
    }
    // At the retry limit the callback hears that the connection closed, while the session's
    // buffers and callback stay as they were.
    if (m_pCallback)
    {
        m_pCallback->OnConnectClose();
    }
}

// A socket error goes straight to closeAndNotify, without the counted retries of tryReconnetNB.
void HttpAsyncSession::OnError(int code)
{
    CCLog("HttpAsyncSession::OnError:请求连接失败，尝试重新连接，%d", code);
    closeAndNotify();
}

// Removing the readable or writable observer stops the reactor from reporting readiness that
// cannot be used while the limiter's budget is zero.
void HttpAsyncSession::park(int direction)
{
    m_parked[direction] = true;
    removeObserver(direction == 0 ? 0 : 1);
}

// Ignored unless this direction is parked. The observer is added back only if that direction still
// has a buffer, because the exchange may have ended or the request may be fully sent while parked.
void HttpAsyncSession::onRateWakeup(int direction)
{
    if (!m_parked[direction])
    {
        return;
    }
    m_parked[direction] = false;
    // Time spent waiting for the limiter is not the peer's delay.
    UInt32 now = getCurrentTimeMs();
    if (direction == 0)
    {
        m_readTimer.update(now);
        if (mReadDataStream)
        {
            addObserver(0);
        }
    }
    else
    {
        m_writeTimer.update(now);
        if (mWriteDataStream)
        {
            addObserver(1);
        }
    }
}

void HttpAsyncSession::onWritable(WritableNotification* notification)
{
    notification->release();
    if (!mWriteDataStream || m_parked[1])
    {
        return;
    }
    int sent;
    try
    {
        // GetAvailableBytes returns -1 when there is no limit; any other positive value caps this
        // send.
        UInt32 n = mWriteDataStream->getLeftDataSize();
        Int64 available = m_pRateObject->GetAvailableBytes(1);
        if (available == 0)
        {
            m_pRateObject->Wait(1);
            park(1);
            return;
        }
        if (available != -1)
        {
            n = static_cast<UInt32>(std::min<Int64>(n, available));
        }
        sent = m_socket.sendBytes(mWriteDataStream->getCurrentPtr(), static_cast<int>(n), MSG_NOSIGNAL);
        if (sent > 0)
        {
            m_pRateObject->UpdateUsage(1, sent);
        }
    }
    catch (const Exception& e)
    {
        CCLog("HttpAsyncSession::onWritable:发送数据异常%s，尝试重新连接", e.displayText().c_str());
        tryReconnetNB();
        return;
    }
    if (sent < 0)
    {
        // Not connected yet or no room: the next writable notification goes on.
        return;
    }
    if (sent == 0)
    {
        CCLog("HttpAsyncSession::onWritable:发送了0个字节，尝试重新连接");
        tryReconnetNB();
        return;
    }
    // The first bytes out end the connect phase; the write timer then measures stalls between
    // sends.
    UInt32 now = getCurrentTimeMs();
    m_connectTimer.disable();
    m_writeTimer.enable();
    m_writeTimer.update(now);
    mWriteDataStream->seekCurrent(static_cast<UInt32>(sent));
    // Once the whole request is out, the writable and write-timeout observers are removed so the
    // reactor stops reporting an always-writable socket, and the read timer starts waiting for the
    // response.
    if (mWriteDataStream->eof())
    {
        delete mWriteDataStream;
        mWriteDataStream = nullptr;
        removeObserver(1);
        removeObserver(5);
        m_writeTimer.disable();
        m_readTimer.enable();
        m_readTimer.update(now);
    }
}

// Searches from the current position, which stays at the buffer start until the head is found, so
// a blank line split across reads is still matched. For "HTTP/1.1 200 OK\r\n\r\nab", current moves
// to 'a', leaving 2 body bytes.
bool HttpAsyncSession::findHeaderEnd()
{
    const char* begin = mReadDataStream->getCurrentPtr();
    const char* end = mReadDataStream->getEndPtr();
    static const char kEnd[] = "\r\n\r\n";
    const char* found = std::search(begin, end, kEnd, kEnd + 4);
    if (found == end)
    {
        return false;
    }
    mReadDataStream->seekCurrent(static_cast<UInt32>(found + 4 - begin));
    return true;
}

// Reads up to kPiecesPerWakeup pieces per notification. After every callback the exchange number
// is compared with the snapshot: a callback that sent, reset or closed the session has freed or
// replaced the buffers, so the loop must stop touching them.
void HttpAsyncSession::onReadable(ReadableNotification* notification)
{
    notification->release();
    for (int piece = 0; piece < kPiecesPerWakeup; ++piece)
    {
        if (!mReadDataStream || m_parked[0])
        {
            return;
        }
        const UInt32 exchange = m_exchange;
        // Body bytes go straight to where the callback keeps them when it says where that is.
        UInt32 targetRoom = 0;
        // A direct target is asked for only after the head has been parsed, so header bytes always
        // land in the read buffer.
        char* target = m_responseCompleted && m_pCallback ? m_pCallback->OnBodyTarget(targetRoom) : nullptr;
        if (!target || targetRoom == 0)
        {
            target = nullptr;
        }
        UInt32 room = target ? targetRoom : mReadDataStream->getLeftMemorySize();
        // Body bytes from the buffer are handed out and the buffer reset on every pass, so zero
        // room means a head that does not fit in kBufferSize.
        if (room == 0)
        {
            CCLog("HttpAsyncSession::onReadable:头数据尚未接收完毕，但内部缓冲区已用完，尝试重新连接");
            closeAndNotify();
            return;
        }
        int received;
        try
        {
            Int64 available = m_pRateObject->GetAvailableBytes(0);
            if (available == 0)
            {
                m_pRateObject->Wait(0);
                park(0);
                return;
            }
            if (available != -1)
            {
                room = static_cast<UInt32>(std::min<Int64>(room, available));
            }
            // A piece is capped at 1 MiB even when the callback offers more room, so one socket
            // cannot hold the reactor for a huge read.
            room = std::min<UInt32>(room, kDirectPieceSize);
            received =
                m_socket.receiveBytes(target ? target : mReadDataStream->getEndPtr(), static_cast<int>(room));
            if (received > 0)
            {
                m_pRateObject->UpdateUsage(0, received);
            }
        }
        catch (const Exception& e)
        {
            CCLog("HttpAsyncSession::onReadable:读取数据异常%s，尝试重新连接", e.displayText().c_str());
            closeAndNotify();
            return;
        }
        if (received < 0)
        {
            // Nothing more to read right now.
            return;
        }
        if (received == 0)
        {
            CCLog("HttpAsyncSession::onReadable:读取了0个字节，连接断开了，尝试重新连接");
            closeAndNotify();
            return;
        }
        if (target)
        {
            m_connectTimer.disable();
            m_readTimer.update(getCurrentTimeMs());
            m_pCallback->OnBody(target, static_cast<UInt32>(received));
            if (exchange != m_exchange)
            {
                return;
            }
            continue;
        }
        m_connectTimer.disable();
        m_readTimer.update(getCurrentTimeMs());
        mReadDataStream->addDataSize(static_cast<UInt32>(received));

        // With the head already parsed, everything just read is body; it is handed over and the
        // buffer reset so the next read starts at the block's start.
        if (m_responseCompleted)
        {
            if (mReadDataStream && !mReadDataStream->eof() && m_pCallback)
            {
                m_pCallback->OnBody(mReadDataStream->getCurrentPtr(), mReadDataStream->getLeftDataSize());
            }
            if (exchange != m_exchange)
            {
                return;
            }
            if (mReadDataStream)
            {
                mReadDataStream->reset();
            }
            continue;
        }
        if (!findHeaderEnd())
        {
            continue;
        }
        // Parses the head from the buffer start up to the current position, which findHeaderEnd
        // just placed after the blank line.
        HTTPResponse response;
        {
            MemoryInputStream in(mReadDataStream->getPtr(), mReadDataStream->getCurrentDataSize());
            response.read(in);
        }
        m_responseCompleted = true;
        // A response that refuses keep-alive marks the connection so the next sendRequest opens a
        // new one.
        if (!response.getKeepAlive())
        {
            m_peerClosing = true;
        }
        // Without a callback the response head is discarded and the loop keeps reading.
        if (!m_pCallback)
        {
            mReadDataStream->reset();
            continue;
        }
        // A false return from OnHead stops reading for this notification; leftover body bytes in
        // the buffer stay unread until the next one.
        if (!m_pCallback->OnHead(response) || exchange != m_exchange)
        {
            return;
        }
        // Body bytes that arrived in the same read as the head are delivered now, before the
        // buffer is reset.
        if (mReadDataStream && !mReadDataStream->eof() && m_pCallback)
        {
            m_pCallback->OnBody(mReadDataStream->getCurrentPtr(), mReadDataStream->getLeftDataSize());
        }
        if (exchange != m_exchange)
        {
            return;
        }
        if (mReadDataStream)
        {
            mReadDataStream->reset();
        }
    }
}

void HttpAsyncSession::onSocketError(ErrorNotification* notification)
{
    notification->release();
    // socketError reads the socket's pending error; a closed socket is treated as code 0.
    int code = hasDescriptor() ? m_socket.impl()->socketError() : 0;
    if (code == 0)
    {
        // Reported for a connection that another handler of this pass already closed and replaced.
        return;
    }
    OnError(code);
}

// Each flag selects which timers are checked, in the fixed order connect, write, read; only the
// first expired one is logged, and any expiry ends the exchange through closeAndNotify. Returns
// whether the session was closed.
bool HttpAsyncSession::checkTimers(bool connect, bool write, bool read)
{
    UInt32 now = getCurrentTimeMs();
    if (connect && m_connectTimer.isEnabled() && m_connectTimer.checkTimeout(now))
    {
        CCLog("HttpAsyncSession::onTimeout：连接超时，连接超时时间为（%f秒）,重新连接",
              m_connectTimer.getTimeout());
    }
    else if (write && m_writeTimer.isEnabled() && m_writeTimer.checkTimeout(now))
    {
        CCLog("HttpAsyncSession::onTimeout：发送数据超时，发送超时时间为（%f秒）,重新连接",
              m_writeTimer.getTimeout());
    }
    else if (read && m_readTimer.isEnabled() && m_readTimer.checkTimeout(now))
    {
        CCLog("HttpAsyncSession::onTimeout：读取数据超时，读取超时时间为（%f秒）,重新连接",
              m_readTimer.getTimeout());
    }
    else
    {
        return false;
    }
    closeAndNotify();
    return true;
}

void HttpAsyncSession::onTimeout(TimeoutNotification* notification)
{
    notification->release();
    checkTimers(true, true, true);
}

// A connect that hangs is found also in passes where other sockets are busy.
void HttpAsyncSession::onReadTimeout(ReadTimeoutNotification* notification)
{
    notification->release();
    checkTimers(true, false, true);
}

// Checks connect and write timers only, the counterpart of onReadTimeout.
void HttpAsyncSession::onWriteTimeout(WriteTimeoutNotification* notification)
{
    notification->release();
    checkTimers(true, true, false);
}

// ---------------------------------------------------------------------------------------------
// Pool

HttpSessionPool::HttpSessionPool() : HttpSessionPool(10, 5, 10.0f, 10.0f, 10.0f, 60.0f) {}

// The default constructor gives ten sessions, five reconnects, 10 s for write, read and connect
// timeouts, and a 60 s keep-alive.
HttpSessionPool::HttpSessionPool(UInt32 maxConnectionCount, UInt32 maxReconnectCount, float writeTimeout,
                                 float readTimeout, float connectTimeout, float keepAliveTimeout)
    : m_hitCount(0), m_missCount(0), m_cacheCount(0), m_maxConnectionCount(maxConnectionCount),
      m_maxReconnectCount(maxReconnectCount), m_writeTimeout(writeTimeout), m_readTimeout(readTimeout),
      m_connectTimeout(connectTimeout), m_keepAliveTimeout(keepAliveTimeout), m_proxyPort(80),
      m_pReactor(nullptr)
{
}

// The pool owns every session it created, idle or active, and deletes them all here.
HttpSessionPool::~HttpSessionPool()
{
    for (auto& idle : m_idle)
    {
        for (HttpAsyncSession* session : idle.second)
        {
            delete session;
        }
    }
    for (HttpAsyncSession* session : m_active)
    {
        delete session;
    }
}

// Sessions are cached per "host:port": "a.com" and 80 give "a.com:80".
std::string HttpSessionPool::keyOf(const std::string& host, UInt16 port)
{
    char text[512];
    snprintf(text, sizeof(text), "%s:%d", host.c_str(), static_cast<int>(port));
    return text;
}

// Returns nullptr once the active count reaches the limit. An idle session for the same key counts
// as a hit; otherwise a new one is built with keep-alive on and the pool's timeouts, proxy,
// credentials and resolver. Either way it is added to the active list.
HttpAsyncSession* HttpSessionPool::getSession(const std::string& host, UInt16 port)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (getSessionLeftCount() == 0)
    {
        return nullptr;
    }
    HttpAsyncSession* session = nullptr;
    std::map<std::string, std::list<HttpAsyncSession*>>::iterator idle = m_idle.find(keyOf(host, port));
    if (idle != m_idle.end() && !idle->second.empty())
    {
        session = idle->second.front();
        idle->second.pop_front();
        ++m_hitCount;
        --m_cacheCount;
    }
    else
    {
        session = new HttpAsyncSession(host, port, m_pReactor);
        session->setKeepAlive(true);
        // Seconds become microseconds: the default 60 s gives 60,000,000.
        session->setKeepAliveTimeout(Timespan(static_cast<Int32>(m_keepAliveTimeout * 1000000.0f)));
        session->setWriteTimeout(m_writeTimeout);
        session->setReadTimeout(m_readTimeout);
        session->setConnectTimeout(m_connectTimeout);
        session->setMaxReconnectNum(m_maxReconnectCount);
        if (!m_proxyHost.empty())
        {
            session->setProxy(m_proxyHost, m_proxyPort);
        }
        session->setProxyUsername(m_proxyUsername);
        session->setProxyPassword(m_proxyPassword);
        session->setResolver(&m_resolver);
        ++m_missCount;
    }
    m_active.push_back(session);
    return session;
}

// Looks in the active list first, then in the idle list for the session's key; a session in
// neither is left alone. The caller must hold the pool mutex.
void HttpSessionPool::removeLocked(HttpAsyncSession* session)
{
    std::list<HttpAsyncSession*>::iterator it = std::find(m_active.begin(), m_active.end(), session);
    if (it != m_active.end())
    {
        m_active.erase(it);
        return;
    }
    std::map<std::string, std::list<HttpAsyncSession*>>::iterator idle =
        m_idle.find(keyOf(session->getHost(), session->getPort()));
    if (idle != m_idle.end())
    {
        idle->second.remove(session);
    }
}

void HttpSessionPool::removeSession(HttpAsyncSession* session)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    removeLocked(session);
}

// reset runs before the lock is taken. The session keeps its socket, so the next getSession for
// the same key can reuse the connection if it has not aged past the keep-alive timeout.
void HttpSessionPool::releaseSession(HttpAsyncSession* session)
{
    session->reset();
    session->resetReconnectNum();
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    removeLocked(session);
    m_idle[keyOf(session->getHost(), session->getPort())].push_back(session);
    ++m_cacheCount;
}

void HttpSessionPool::setReactor(SocketReactor* reactor)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_pReactor = reactor;
}

// Works on a copy of the active list so callbacks fired by pollLookup can release or remove
// sessions without invalidating this loop. Returns true while any session was still waiting on a
// lookup in this pass.
bool HttpSessionPool::pollLookups()
{
    std::list<HttpAsyncSession*> active;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        active = m_active;
    }
    bool busy = false;
    for (HttpAsyncSession* session : active)
    {
        // A session handed back by an earlier one's callback is skipped (it has no lookup any more).
        if (session->isLookingUp())
        {
            session->pollLookup();
            busy = true;
        }
    }
    return busy;
}

// Each generated getter takes the recursive pool mutex, so it can also be called from code that
// already holds it, as getSession does with getSessionLeftCount.
#define POOL_GETTER(TYPE, NAME, EXPR)                                                                        \
    TYPE HttpSessionPool::NAME() const                                                                       \
    {                                                                                                        \
        std::lock_guard<std::recursive_mutex> lock(m_mutex);                                                 \
        return EXPR;                                                                                         \
    }

POOL_GETTER(UInt32, getMaxConnectionCount, m_maxConnectionCount)
POOL_GETTER(UInt32, getMaxReconnectCount, m_maxReconnectCount)
POOL_GETTER(UInt32, getActiveSessionCount, static_cast<UInt32>(m_active.size()))
POOL_GETTER(UInt32, getSessionLeftCount,
            m_maxConnectionCount > m_active.size()
                ? m_maxConnectionCount - static_cast<UInt32>(m_active.size())
                : 0)
POOL_GETTER(UInt32, getSessionCacheCount, m_cacheCount)
POOL_GETTER(UInt32, getSessionCacheHitCount, m_hitCount)
POOL_GETTER(UInt32, getSessionCacheMissCount, m_missCount)
POOL_GETTER(std::string, getProxyHost, m_proxyHost)
POOL_GETTER(UInt16, getProxyPort, m_proxyPort)
POOL_GETTER(std::string, getProxyUsername, m_proxyUsername)
POOL_GETTER(std::string, getProxyPassword, m_proxyPassword)

#undef POOL_GETTER

void HttpSessionPool::setProxyHost(const std::string& host)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_proxyHost = host;
}

void HttpSessionPool::setProxyPort(UInt16 port)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_proxyPort = port;
}

void HttpSessionPool::setProxyUsername(const std::string& username)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_proxyUsername = username;
}

void HttpSessionPool::setProxyPassword(const std::string& password)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_proxyPassword = password;
}

} // namespace Net
} // namespace Poco
