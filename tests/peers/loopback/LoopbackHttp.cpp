#include "LoopbackHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace loopback
{

namespace
{
// This limit is checked before each read, so the buffer can pass it by up to one 16384-byte read
// before readHead gives up.
const size_t kMaxHead = 65536;
} // namespace

HttpConnection::~HttpConnection()
{
    if (m_fd >= 0)
    {
        close(m_fd);
    }
}

ssize_t HttpConnection::receive(char* data, size_t size)
{
    return recv(m_fd, data, size, 0);
}

ssize_t HttpConnection::transmit(const char* data, size_t size)
{
    // MSG_NOSIGNAL makes a write to a closed peer return -1 instead of raising SIGPIPE.
    return send(m_fd, data, size, MSG_NOSIGNAL);
}

bool HttpConnection::readSome(std::string& out)
{
    char buffer[16384];
    ssize_t n = receive(buffer, sizeof(buffer));
    if (n <= 0)
    {
        return false;
    }
    out.append(buffer, static_cast<size_t>(n));
    return true;
}

// Sends slices of at most 1 MiB and advances past partial sends. A zero or negative result ends
// with false, leaving part of the data unsent.
bool HttpConnection::writeAll(const char* data, size_t size)
{
    while (size > 0)
    {
        ssize_t n = transmit(data, std::min<size_t>(size, 1 << 20));
        if (n <= 0)
        {
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Bytes after the blank line stay in m_pending for readBody or for the next pipelined request.
// Header names are lower-cased and leading spaces are stripped from values. Lines without a colon
// are skipped, and a repeated name keeps its last value. The version token is read but never
// checked.
bool HttpConnection::readHead(RequestHead& head)
{
    size_t end;
    while ((end = m_pending.find("\r\n\r\n")) == std::string::npos)
    {
        if (m_pending.size() > kMaxHead || !readSome(m_pending))
        {
            return false;
        }
    }
    std::istringstream text(m_pending.substr(0, end));
    m_pending.erase(0, end + 4);
    std::string line, version;
    std::getline(text, line);
    std::istringstream first(line);
    first >> head.method >> head.target >> version;
    if (head.method.empty() || head.target.empty())
    {
        return false;
    }
    while (std::getline(text, line))
    {
        if (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
        }
        size_t colon = line.find(':');
        if (colon == std::string::npos)
        {
            continue;
        }
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(), ::tolower);
        size_t value = line.find_first_not_of(' ', colon + 1);
        head.headers[name] = value == std::string::npos ? "" : line.substr(value);
    }
    return true;
}

// Bytes already buffered by readHead are used first; the socket is read only for the rest.
bool HttpConnection::readBody(size_t size, std::string& body)
{
    while (m_pending.size() < size)
    {
        if (!readSome(m_pending))
        {
            return false;
        }
    }
    body = m_pending.substr(0, size);
    m_pending.erase(0, size);
    return true;
}

LoopbackServer::LoopbackServer(int port, const std::string& name)
{
    // SIGPIPE is ignored for the whole process because writes made through SSL_write do not pass
    // MSG_NOSIGNAL.
    signal(SIGPIPE, SIG_IGN);
    m_listenFd = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in address;
    memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(m_listenFd, 128) != 0)
    {
        close(m_listenFd);
        throw std::runtime_error(name + ": cannot listen");
    }
    socklen_t length = sizeof(address);
    // With port 0 the kernel picks a free port, and getsockname reads back the one actually bound.
    getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
}

LoopbackServer::~LoopbackServer()
{
    stop();
    close(m_listenFd);
}

void LoopbackServer::start(MakeConnection make, ServeConnection serve)
{
    m_make = std::move(make);
    m_serve = std::move(serve);
    m_acceptThread = std::thread(&LoopbackServer::acceptLoop, this);
}

// The accept thread notices m_stopping within one 20 ms poll. Shutting down each open socket wakes
// readers blocked in recv, so their serve loops end. Threads are swapped out under the lock and
// joined outside it, because each finishing thread takes the lock to remove its connection. A
// second call finds nothing left to join.
void LoopbackServer::stop()
{
    m_stopping = true;
    if (m_acceptThread.joinable())
    {
        m_acceptThread.join();
    }
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const std::shared_ptr<HttpConnection>& connection : m_open)
        {
            shutdown(connection->fd(), SHUT_RDWR);
        }
        threads.swap(m_threads);
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
}

void LoopbackServer::acceptLoop()
{
    while (!m_stopping)
    {
        pollfd waiting = {m_listenFd, POLLIN, 0};
        if (poll(&waiting, 1, 20) <= 0)
        {
            continue;
        }
        int fd = accept(m_listenFd, nullptr, nullptr);
        if (fd < 0)
        {
            continue;
        }
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        std::shared_ptr<HttpConnection> connection = m_make(fd);
        // Ids start at 1 and count every accepted connection.
        int id = ++m_connections;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open.insert(connection);
        m_threads.emplace_back(
            [this, connection, id]
            {
                // The lambda holds a shared_ptr, so the connection lives until the thread ends.
                // The shutdown shows the client a close even though the descriptor is closed only
                // when the last reference drops.
                m_serve(connection, id);
                shutdown(connection->fd(), SHUT_RDWR);
                std::lock_guard<std::mutex> lock(m_mutex);
                m_open.erase(connection);
            });
    }
}

void ReleaseGate::release()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_releases;
    }
    m_changed.notify_all();
}

void ReleaseGate::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
    }
    m_changed.notify_all();
}

bool ReleaseGate::stopped() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stopped;
}

unsigned ReleaseGate::releases() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_releases;
}

bool ReleaseGate::waitPast(unsigned seen, double seconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate guards against spurious wakeups. The result is true when more than `seen`
    // releases have happened or the gate is stopped, and false on timeout; with seen 0, any
    // earlier release counts.
    return m_changed.wait_for(lock, std::chrono::duration<double>(seconds),
                              [&] { return m_releases > seen || m_stopped; });
}

const char* reasonOf(int code)
{
    switch (code)
    {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 404:
        return "Not Found";
    case 407:
        return "Proxy Authentication Required";
    case 416:
        return "Range Not Satisfiable";
    case 500:
        return "Internal Server Error";
    // Codes not listed above get "Status" as their reason phrase.
    default:
        return "Status";
    }
}

std::string statusLine(int code)
{
    return "HTTP/1.1 " + std::to_string(code) + " " + reasonOf(code) + "\r\n";
}

// Accepts only "bytes=first-" or "bytes=first-last"; the suffix form "bytes=-n" is rejected
// because the dash sits at index 6. Example with size 10: "bytes=3-20" clamps to first 3 and last
// 9. "bytes=12-" gives last 9 with first greater than last, so it returns false.
bool parseByteRange(const std::string& header, long long size, long long& first, long long& last)
{
    if (header.compare(0, 6, "bytes=") != 0)
    {
        return false;
    }
    size_t dash = header.find('-', 6);
    if (dash == std::string::npos || dash == 6)
    {
        return false;
    }
    first = std::stoll(header.substr(6, dash - 6));
    last = dash + 1 < header.size() ? std::stoll(header.substr(dash + 1)) : size - 1;
    last = std::min(last, size - 1);
    return first <= last;
}

} // namespace loopback
