#include "RangePeer.h"

#include <Poco/Base64Encoder.h>

#include <arpa/inet.h>
#include <fcntl.h>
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

namespace rangepeer
{

struct RangePeer::Connection
{
    int fd = -1;
    std::string pending;

    ~Connection()
    {
        if (fd >= 0)
        {
            close(fd);
        }
    }

    bool readSome(std::string& out)
    {
        char buffer[16384];
        ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0)
        {
            return false;
        }
        out.append(buffer, static_cast<size_t>(n));
        return true;
    }

    bool writeAll(const char* data, size_t size)
    {
        while (size > 0)
        {
            ssize_t n = send(fd, data, std::min<size_t>(size, 1 << 20), MSG_NOSIGNAL);
            if (n <= 0)
            {
                return false;
            }
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

    bool writeAll(const std::string& text) { return writeAll(text.data(), text.size()); }

    bool readRequest(Request& request)
    {
        size_t end;
        while ((end = pending.find("\r\n\r\n")) == std::string::npos)
        {
            if (pending.size() > 65536 || !readSome(pending))
            {
                return false;
            }
        }
        std::istringstream head(pending.substr(0, end));
        pending.erase(0, end + 4);
        std::string line, version;
        std::getline(head, line);
        std::istringstream first(line);
        first >> request.method >> request.target >> version;
        if (request.method.empty() || request.target.empty())
        {
            return false;
        }
        while (std::getline(head, line))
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
            request.headers[name] = value == std::string::npos ? "" : line.substr(value);
        }
        return true;
    }
};

namespace
{
const char* reasonOf(int code)
{
    switch (code)
    {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 404:
        return "Not Found";
    case 407:
        return "Proxy Authentication Required";
    case 416:
        return "Range Not Satisfiable";
    default:
        return "Status";
    }
}

std::string statusLine(int code)
{
    return "HTTP/1.1 " + std::to_string(code) + " " + reasonOf(code) + "\r\n";
}

bool parseRange(const std::string& header, long long size, long long& first, long long& last)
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

RangePeer::RangePeer(int port)
{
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
        throw std::runtime_error("RangePeer: cannot listen");
    }
    socklen_t length = sizeof(address);
    getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_acceptThread = std::thread(&RangePeer::acceptLoop, this);
}

RangePeer::~RangePeer()
{
    m_stopping = true;
    m_acceptThread.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const std::shared_ptr<Connection>& connection : m_open)
        {
            shutdown(connection->fd, SHUT_RDWR);
        }
        threads.swap(m_threads);
    }
    m_released.notify_all();
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    close(m_listenFd);
}

std::string RangePeer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void RangePeer::addFile(const std::string& name, std::shared_ptr<const std::string> body,
                        const std::string& lastModified)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_files[name] = File{std::move(body), lastModified};
}

void RangePeer::addFile(const std::string& name, const std::string& body, const std::string& lastModified)
{
    addFile(name, std::make_shared<const std::string>(body), lastModified);
}

void RangePeer::addFault(const std::string& name, const Fault& fault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults[name].push_back(fault);
}

void RangePeer::setProxyCredentials(const std::string& user, const std::string& password)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_proxyAuthorization = basic(user, password);
}

void RangePeer::release()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_releaseCount++;
    }
    m_released.notify_all();
}

void RangePeer::waitForRelease()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    unsigned seen = m_releaseCount;
    m_released.wait_for(lock, std::chrono::duration<double>(m_holdLimit),
                        [&] { return m_releaseCount != seen || m_stopping.load(); });
}

std::vector<Request> RangePeer::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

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

void RangePeer::acceptLoop()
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
        std::shared_ptr<Connection> connection = std::make_shared<Connection>();
        connection->fd = fd;
        int id = ++m_connections;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open.insert(connection);
        m_threads.emplace_back(&RangePeer::serve, this, connection, id);
    }
}

void RangePeer::serve(std::shared_ptr<Connection> connection, int id)
{
    while (!m_stopping)
    {
        Request request;
        if (!connection->readRequest(request))
        {
            break;
        }
        request.connection = id;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(request);
        }
        if (!answer(*connection, request))
        {
            break;
        }
    }
    shutdown(connection->fd, SHUT_RDWR);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open.erase(connection);
}

bool RangePeer::answer(Connection& connection, const Request& request)
{
    const bool closing = m_closeAfterAnswer.load();
    const std::string connectionHeader = closing ? "Connection: close\r\n" : "";
    auto simple = [&](int code, const std::string& extra)
    {
        std::string body = "status " + std::to_string(code);
        return connection.writeAll(statusLine(code) + extra + connectionHeader +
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
        file = it->second;
    }
    Fault fault{Fault::kStatus, 0, ""};
    bool faulty = takeFault(name, request.method, fault);
    if (faulty && fault.kind == Fault::kDelay)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(fault.value));
        faulty = takeFault(name, request.method, fault);
    }
    if (faulty && fault.kind == Fault::kDropBeforeAnswer)
    {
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
        if (!file.lastModified.empty() && since != request.headers.end() &&
            since->second == file.lastModified)
        {
            return connection.writeAll(statusLine(304) + lastModified + connectionHeader + "\r\n") &&
                   !closing;
        }
        std::string length = "Content-Length: " + std::to_string(size) + "\r\n";
        if (faulty && fault.kind == Fault::kNoLength)
        {
            length.clear();
        }
        if (faulty && fault.kind == Fault::kLength)
        {
            length = "Content-Length: " + std::to_string(fault.value) + "\r\n";
        }
        return connection.writeAll(statusLine(200) + lastModified + length + connectionHeader + "\r\n") &&
               !closing;
    }

    long long first = 0, last = size - 1;
    std::string head;
    std::map<std::string, std::string>::const_iterator range = request.headers.find("range");
    if (range != request.headers.end() && !(faulty && fault.kind == Fault::kIgnoreRange))
    {
        if (!parseRange(range->second, size, first, last))
        {
            return simple(416, "Content-Range: bytes */" + std::to_string(size) + "\r\n");
        }
        long long shownFirst = first, shownLast = last;
        if (faulty && fault.kind == Fault::kWrongContentRange)
        {
            first = std::min(first + fault.value, last);
            shownFirst = first;
        }
        head = statusLine(206) + "Content-Range: bytes " + std::to_string(shownFirst) + "-" +
               std::to_string(shownLast) + "/" + std::to_string(size) + "\r\n";
    }
    else
    {
        head = statusLine(200);
    }
    long long count = last - first + 1;
    std::string extra;
    if (faulty && fault.kind == Fault::kExtraBytes)
    {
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
        long long part = std::min(count, fault.value);
        connection.writeAll(head) &&
            connection.writeAll(file.body->data() + first, static_cast<size_t>(part));
        m_bodyBytes += part;
        if (fault.kind == Fault::kStallAfter)
        {
            waitForRelease();
        }
        return false;
    }
    if (!connection.writeAll(head) ||
        !connection.writeAll(file.body->data() + first, static_cast<size_t>(count)) ||
        !connection.writeAll(extra))
    {
        return false;
    }
    m_bodyBytes += count;
    return !closing;
}

StuckPort::StuckPort()
{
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
        fcntl(fd, F_SETFL, O_NONBLOCK);
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        m_fillers.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

StuckPort::~StuckPort()
{
    for (int fd : m_fillers)
    {
        close(fd);
    }
    close(m_listenFd);
}

} // namespace rangepeer
