/*
 * Serves in-memory files over a loopback HTTP server, with byte ranges, redirects, proxy
 * credentials and faults queued per file. The constructor starts the server with a factory that
 * wraps each accepted socket in an HttpConnection and a handler that runs serve for it. serve logs
 * each request head and passes it to answer, which writes the whole reply and returns false to end
 * the connection. Files, faults, credentials and the request log are shared between connection
 * threads under m_mutex; the byte counters are atomics, and m_gate holds stalled answers until a
 * release or the hold limit. StuckPort separately makes a loopback port whose accept queue is
 * full.
 */
#include "RangePeer.h"
#include "wait_until.h"

#include <Poco/Base64Encoder.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace rangepeer
{

using loopback::HttpConnection;
using loopback::statusLine;

namespace
{
// The value a proxy-authorization header must equal: "Basic " plus base64 of "user:password"; line
// length 0 keeps the encoding on one line, and close flushes the last padded group before out is
// read.
std::string basic(const std::string& user, const std::string& password)
{
    std::ostringstream out;
    Poco::Base64Encoder encoder(out);
    encoder.rdbuf()->setLineLength(0);
    encoder << user << ":" << password;
    encoder.close();
    return "Basic " + out.str();
}
} // namespace

RangePeer::RangePeer(int port) : m_server(port, "RangePeer")
{
    // The connection id passed to serve is stored in every request it logs.
    m_server.start([](int fd) { return std::make_shared<HttpConnection>(fd); },
                   [this](const std::shared_ptr<HttpConnection>& connection, int id)
                   { serve(*connection, id); });
}

RangePeer::~RangePeer()
{
    // Stalled answers end first; then the connections are shut and their threads joined.
    m_gate.stop();
    m_server.stop();
}

std::string RangePeer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_server.port()) + path;
}

void RangePeer::addFile(const std::string& name, std::shared_ptr<const std::string> body,
                        const std::string& lastModified)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Adding a name again replaces its body and Last-Modified; the body is held by shared pointer,
    // so answers share one string instead of copying it.
    m_files[name] = File{std::move(body), lastModified};
}

void RangePeer::addFile(const std::string& name, const std::string& body, const std::string& lastModified)
{
    addFile(name, std::make_shared<const std::string>(body), lastModified);
}

void RangePeer::addFault(const std::string& name, const Fault& fault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Faults for a name keep the order they were added in.
    m_faults[name].push_back(fault);
}

void RangePeer::setProxyCredentials(const std::string& user, const std::string& password)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_proxyAuthorization = basic(user, password);
}

std::vector<Request> RangePeer::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

// Removes and returns the first queued fault for the name whose method is empty or equals the
// request's, leaving earlier faults for other methods queued; e.g. with [HEAD kLength, any
// kStatus] a GET takes kStatus. Returns false, fault untouched, when none matches.
bool RangePeer::takeFault(const std::string& name, const std::string& method, Fault& fault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::map<std::string, std::deque<Fault>>::iterator it = m_faults.find(name);
    if (it == m_faults.end())
    {
        return false;
    }
    for (std::deque<Fault>::iterator f = it->second.begin(); f != it->second.end(); ++f)
    {
        if (f->method.empty() || f->method == method)
        {
            fault = *f;
            it->second.erase(f);
            return true;
        }
    }
    return false;
}

void RangePeer::serve(HttpConnection& connection, int id)
{
    // The loop ends when the gate stops, a head cannot be read, or answer returns false after a
    // dropped, stalled or closing reply.
    while (!m_gate.stopped())
    {
        Request request;
        if (!connection.readHead(request))
        {
            break;
        }
        request.connection = id;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Logged before answering, so dropped and stalled requests still appear in requests().
            m_requests.push_back(request);
        }
        if (!answer(connection, request))
        {
            break;
        }
    }
}

bool RangePeer::send(HttpConnection& connection, const char* data, size_t size)
{
    if (!connection.writeAll(data, size))
    {
        return false;
    }
    // Counted only after writeAll succeeds.
    m_bytesSent += static_cast<long long>(size);
    return true;
}

bool RangePeer::answer(HttpConnection& connection, const Request& request)
{
    // Read once, so the header and the return value agree even if the setting changes mid-answer.
    const bool closing = m_closeAfterAnswer.load();
    const std::string connectionHeader = closing ? "Connection: close\r\n" : "";
    // A reply with a "status N" body, left out for HEAD while Content-Length still gives its size;
    // it returns false when closing so that serve stops.
    auto simple = [&](int code, const std::string& extra)
    {
        std::string body = "status " + std::to_string(code);
        return send(connection, statusLine(code) + extra + connectionHeader +
                                    "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                                    (request.method == "HEAD" ? "" : body)) &&
               !closing;
    };

    std::string path = request.target;
    if (path.compare(0, 7, "http://") == 0)
    {
        std::string expected;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            expected = m_proxyAuthorization;
        }
        std::map<std::string, std::string>::const_iterator given =
            request.headers.find("proxy-authorization");
        if (!expected.empty() && (given == request.headers.end() || given->second != expected))
        {
            return simple(407, "Proxy-Authenticate: Basic realm=\"peer\"\r\n");
        }
        size_t slash = path.find('/', 7);
        path = slash == std::string::npos ? "/" : path.substr(slash);
    }
    path = path.substr(0, path.find('?'));

    if (path == "/loop")
    {
        return simple(302, "Location: " + url("/loop") + "\r\n");
    }
    if (path == "/nolocation")
    {
        return simple(302, "");
    }
    if (path.compare(0, 10, "/redirect/") == 0)
    {
        size_t slash = path.find('/', 10);
        // "/redirect/301/file/a" gives code 301 and Location url("/file/a"); with nothing after
        // the code the location is url("/").
        int code = std::stoi(path.substr(10, slash - 10));
        std::string rest = slash == std::string::npos ? "/" : path.substr(slash);
        return simple(code, "Location: " + url(rest) + "\r\n");
    }
    if (path.compare(0, 6, "/file/") != 0)
    {
        return simple(404, "");
    }
    const std::string name = path.substr(6);
    File file;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::map<std::string, File>::const_iterator it = m_files.find(name);
        if (it == m_files.end())
        {
            return simple(404, "");
        }
        // Copied under the lock, so the answer keeps one body even if addFile replaces it
        // meanwhile.
        file = it->second;
    }
    // Only read when takeFault returns true.
    Fault fault{Fault::kStatus, 0, ""};
    bool faulty = takeFault(name, request.method, fault);
    if (faulty && fault.kind == Fault::kHold)
    {
        // A kHold fault is used up by this wait on the gate, bounded by m_holdLimit; a second
        // fault is then taken, so a hold can precede another fault on the same request.
        m_gate.waitPast(0, m_holdLimit);
        faulty = takeFault(name, request.method, fault);
    }
    if (faulty && fault.kind == Fault::kDropBeforeAnswer)
    {
        // Returning false without writing makes serve end the connection.
        return false;
    }
    if (faulty && fault.kind == Fault::kStatus)
    {
        return simple(static_cast<int>(fault.value), "");
    }
    std::string lastModified =
        file.lastModified.empty() ? "" : "Last-Modified: " + file.lastModified + "\r\n";
    const long long size = static_cast<long long>(file.body->size());
    if (request.method == "HEAD")
    {
        std::map<std::string, std::string>::const_iterator since = request.headers.find("if-modified-since");
        // 304 only when If-Modified-Since equals the stored string exactly; dates are not parsed.
        if (!file.lastModified.empty() && since != request.headers.end() &&
            since->second == file.lastModified)
        {
            return send(connection, statusLine(304) + lastModified + connectionHeader + "\r\n") && !closing;
        }
        std::string length = "Content-Length: " + std::to_string(size) + "\r\n";
        // kNoLength and kLength act only here; for other methods they change nothing.
        if (faulty && fault.kind == Fault::kNoLength)
        {
            length.clear();
        }
        if (faulty && fault.kind == Fault::kLength)
        {
            length = "Content-Length: " + std::to_string(fault.value) + "\r\n";
        }
        return send(connection, statusLine(200) + lastModified + length + connectionHeader + "\r\n") &&
               !closing;
    }

    // The whole file by default; for an empty file last is -1 and count 0.
    long long first = 0, last = size - 1;
    std::string head;
    std::map<std::string, std::string>::const_iterator range = request.headers.find("range");
    if (range != request.headers.end() && !(faulty && fault.kind == Fault::kIgnoreRange))
    {
        if (!loopback::parseByteRange(range->second, size, first, last))
        {
            return simple(416, "Content-Range: bytes */" + std::to_string(size) + "\r\n");
        }
        long long shownFirst = first, shownLast = last;
        if (faulty && fault.kind == Fault::kWrongContentRange)
        {
            // The start moves forward by value, clamped to last, while the shown end stays; e.g.
            // bytes=0-99 with value 10 shows "10-99" and sends 90 bytes.
            first = std::min(first + fault.value, last);
            shownFirst = first;
        }
        head = statusLine(206) + "Content-Range: bytes " + std::to_string(shownFirst) + "-" +
               std::to_string(shownLast) + "/" + std::to_string(size) + "\r\n";
    }
    else
    {
        // No Range header, or kIgnoreRange: 200 with the whole file.
        head = statusLine(200);
    }
    long long count = last - first + 1;
    std::string extra;
    if (faulty && fault.kind == Fault::kExtraBytes)
    {
        // Extra bytes are counted in Content-Length and sent after the body, but not in
        // m_bodyBytes.
        extra.assign(static_cast<size_t>(fault.value), 'x');
    }
    if (faulty && fault.kind == Fault::kLongHeader)
    {
        head += "X-Filler: " + std::string(static_cast<size_t>(fault.value), 'f') + "\r\n";
    }
    head += lastModified + connectionHeader + "Content-Length: " + std::to_string(count + extra.size()) +
            "\r\n\r\n";
    if (faulty && (fault.kind == Fault::kDropAfter || fault.kind == Fault::kStallAfter))
    {
        // Sends min(count, value) body bytes; the body write is skipped if the header write fails,
        // yet m_bodyBytes still adds part. kStallAfter then waits on the gate from its current
        // release count, bounded by m_holdLimit; both kinds end the connection.
        long long part = std::min(count, fault.value);
        send(connection, head) && send(connection, file.body->data() + first, static_cast<size_t>(part));
        m_bodyBytes += part;
        if (fault.kind == Fault::kStallAfter)
        {
            m_gate.waitPast(m_gate.releases(), m_holdLimit);
        }
        return false;
    }
    if (!send(connection, head) || !send(connection, file.body->data() + first, static_cast<size_t>(count)) ||
        !send(connection, extra))
    {
        return false;
    }
    m_bodyBytes += count;
    // Keeps the connection alive unless closing.
    return !closing;
}

StuckPort::StuckPort()
{
    // Port 0 lets the kernel choose; getsockname reads the chosen port back, and listen with
    // backlog 0 leaves room for one queued connection.
    m_listenFd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address;
    memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(m_listenFd, 0) != 0)
    {
        throw std::runtime_error("StuckPort: cannot listen");
    }
    socklen_t length = sizeof(address);
    getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // A full accept queue: the kernel drops further SYNs, and their connects stay pending.
    for (int i = 0; i < 3; ++i)
    {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        // Non-blocking, so connect returns at once instead of waiting on a SYN that is never
        // answered.
        fcntl(fd, F_SETFL, O_NONBLOCK);
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        m_fillers.push_back(fd);
    }
    // The first filler's handshake puts it in the queue, which is then full; the others' SYNs are
    // dropped and never answered.
    pollfd first = {m_fillers[0], POLLOUT, 0};
    // POLLOUT on the first filler means its handshake completed and the queue is full; without it
    // within the patience the constructor throws.
    if (poll(&first, 1, testwait::kPatienceMs) != 1)
    {
        throw std::runtime_error("StuckPort: the queue's first connection was never accepted");
    }
}

StuckPort::~StuckPort()
{
    // Closing the fillers and the listener frees the port.
    for (int fd : m_fillers)
    {
        close(fd);
    }
    close(m_listenFd);
}

} // namespace rangepeer
