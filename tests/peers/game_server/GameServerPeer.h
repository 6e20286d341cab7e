// A loopback game server for the networking tests and benchmarks. It speaks the frame format with
// plain POSIX sockets and its own encoder, so the client is never checked against itself:
// server-to-client frames are magic, length (4 + body), two codes, a 16-bit value and the body;
// client-to-server frames are magic, length (6 + body), two codes, a 32-bit body hash and the body.
//
// It echoes each frame (same codes, value = body size), or answers from a script (a function from
// the received frame to the raw bytes to send back), and misbehaves on demand: raw bytes with any
// magic or length, writes split at every byte or at random points, closing in the middle of a
// frame, speaking first, stalling (never reading), refusing (a port with no listener) and never
// completing a connect (a listener whose backlog is full).
//
// Header-only; every thread it starts is joined by its destructor. Addresses are 127.0.0.1 only.
// Its waits are for things expected to happen: they are bounded for a loaded machine.
#ifndef KESTREL_TESTS_PEERS_GAME_SERVER_PEER_H
#define KESTREL_TESTS_PEERS_GAME_SERVER_PEER_H

// By its path: the benchmarks include this header without the tests' include directories.
#include "../../support/wait_until.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace gamepeer
{

const uint32_t kMagic = 0x9120FD74u;

inline std::string be32(uint32_t v)
{
    std::string s(4, '\0');
    s[0] = static_cast<char>(v >> 24);
    s[1] = static_cast<char>(v >> 16);
    s[2] = static_cast<char>(v >> 8);
    s[3] = static_cast<char>(v);
    return s;
}

inline std::string be16(uint16_t v)
{
    std::string s(2, '\0');
    s[0] = static_cast<char>(v >> 8);
    s[1] = static_cast<char>(v);
    return s;
}

inline uint32_t readBe32(const std::string& s, size_t at)
{
    return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
           (uint32_t(uint8_t(s[at + 2])) << 8) | uint32_t(uint8_t(s[at + 3]));
}

// A server-to-client frame with every field given, so that tests can lie about magic and length.
inline std::string rawServerFrame(uint32_t magic, uint32_t length, uint8_t first, uint8_t second,
                                  uint16_t value, const std::string& body)
{
    return be32(magic) + be32(length) + std::string(1, char(first)) + std::string(1, char(second)) +
           be16(value) + body;
}

inline std::string serverFrame(uint8_t first, uint8_t second, uint16_t value, const std::string& body)
{
    return rawServerFrame(kMagic, uint32_t(4 + body.size()), first, second, value, body);
}

// A client-to-server frame, for clients other than the one under test.
inline std::string clientFrame(uint8_t first, uint8_t second, const std::string& body);

// The body hash, written from its definition: FNV-style steps over sign-extended bytes, then the
// final mixing with arithmetic right shifts.
inline uint32_t bodyHash(const std::string& body)
{
    int64_t h = 0x811C9DC5;
    for (unsigned char c : body)
    {
        int32_t s = int8_t(c);
        h = int64_t(uint32_t((uint32_t(h) ^ uint32_t(s)) * 16777619u));
    }
    int32_t x = int32_t(uint32_t(h));
    x = int32_t(uint32_t(x) + (uint32_t(x) << 7));
    x = x ^ (x >> 6);
    x = int32_t(uint32_t(x) + (uint32_t(x) << 3));
    x = x ^ (x >> 8);
    x = int32_t(uint32_t(x) + (uint32_t(x) << 1));
    return uint32_t(x);
}

inline std::string clientFrame(uint8_t first, uint8_t second, const std::string& body)
{
    return be32(kMagic) + be32(uint32_t(6 + body.size())) + std::string(1, char(first)) +
           std::string(1, char(second)) + be32(bodyHash(body)) + body;
}

// One frame the client sent.
struct ClientFrame
{
    uint8_t first = 0;
    uint8_t second = 0;
    uint32_t hash = 0;
    std::string body;
    bool magicOk = false;
    bool hashOk = false;
};

enum class Split
{
    None,      // one write
    EveryByte, // one byte per write, with a short pause, so that reads see pieces
    Random     // writes of random lengths (1 to 4096 bytes), no pauses
};

struct Options
{
    // Reply to every frame with the same codes, value = body size, the same body.
    bool echo = true;
    // When set, replaces the echo: the raw bytes to send back for a frame.
    std::function<std::string(const ClientFrame&)> script;
    // Sent as soon as a connection is accepted.
    std::string greeting;
    // Never read from accepted connections.
    bool stall = false;
    // Listen with a full backlog: connects never complete.
    bool blackhole = false;
    // Receive buffer of accepted sockets (0 keeps the system's).
    int receiveBuffer = 0;
};

class Connection
{
public:
    Connection(int fd, const Options& options) : m_fd(fd), m_options(options)
    {
        int one = 1;
        setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        if (!m_options.greeting.empty())
        {
            send(m_options.greeting);
        }
        m_reader = std::thread([this] { readLoop(); });
    }

    ~Connection()
    {
        close();
        if (m_reader.joinable())
        {
            m_reader.join();
        }
        std::vector<std::thread> writers;
        {
            std::lock_guard<std::mutex> lock(m_writerMutex);
            writers.swap(m_writers);
        }
        for (auto& t : writers)
        {
            t.join();
        }
        ::close(m_fd);
    }

    // Writes bytes now (blocking); false when the connection is gone.
    bool send(const std::string& bytes, Split split = Split::None, unsigned seed = 1)
    {
        std::lock_guard<std::mutex> lock(m_sendMutex);
        std::mt19937 random(seed);
        size_t at = 0;
        while (at < bytes.size())
        {
            size_t n = bytes.size() - at;
            if (split == Split::EveryByte)
            {
                n = 1;
            }
            else if (split == Split::Random)
            {
                n = std::min<size_t>(n, 1 + random() % 4096);
            }
            ssize_t rc = ::send(m_fd, bytes.data() + at, n, MSG_NOSIGNAL);
            if (rc <= 0)
            {
                if (rc < 0 && errno == EINTR)
                {
                    continue;
                }
                return false;
            }
            at += size_t(rc);
            m_bytesSent += size_t(rc);
            if (split == Split::EveryByte)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return true;
    }

    // The same on a thread of the connection, for data larger than the socket buffers.
    void sendAsync(std::string bytes, Split split = Split::None, unsigned seed = 1)
    {
        std::lock_guard<std::mutex> lock(m_writerMutex);
        m_writers.emplace_back([this, bytes = std::move(bytes), split, seed] { send(bytes, split, seed); });
    }

    // Closes the connection (a FIN to the client); the reader stops.
    void close()
    {
        bool expected = false;
        if (m_closed.compare_exchange_strong(expected, true))
        {
            ::shutdown(m_fd, SHUT_RDWR);
        }
    }

    // Every frame received so far.
    std::vector<ClientFrame> frames()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_frames;
    }

    std::string rawReceived()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_raw;
    }

    bool waitFrames(size_t count, int timeoutMs = testwait::kPatienceMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return m_frames.size() >= count; });
    }

    // Waits until `done(frames)` answers true for the frames received so far. It is asked under the
    // connection's lock, without copying them, so that a long wait does not hold up the reader.
    template <class F> bool waitFramesUntil(F done, int timeoutMs = testwait::kPatienceMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const std::vector<ClientFrame>& frames = m_frames;
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return done(frames); });
    }

    bool waitRawBytes(size_t count, int timeoutMs = testwait::kPatienceMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return m_raw.size() >= count; });
    }

    // True once the client has closed its side (end of stream or reset).
    bool waitClientClosed(int timeoutMs = testwait::kPatienceMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_clientClosed; });
    }

    bool clientClosed()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_clientClosed;
    }

    int fd() const { return m_fd; }
    // Bytes that have arrived and wait unread in the socket (all of them on a stalled connection).
    size_t unreadBytes() const
    {
        int n = 0;
        return ::ioctl(m_fd, FIONREAD, &n) == 0 && n > 0 ? size_t(n) : 0;
    }
    // Bytes the connection has written so far.
    size_t bytesSent() const { return m_bytesSent.load(); }

private:
    void readLoop()
    {
        if (m_options.stall)
        {
            // Reads nothing until the test closes the connection.
            while (!m_closed.load())
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            return;
        }
        std::string pending;
        char buffer[65536];
        while (true)
        {
            ssize_t rc = ::recv(m_fd, buffer, sizeof(buffer), 0);
            if (rc < 0 && errno == EINTR)
            {
                continue;
            }
            if (rc <= 0)
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_clientClosed = true;
                m_changed.notify_all();
                return;
            }
            pending.append(buffer, size_t(rc));
            std::vector<ClientFrame> parsed;
            size_t at = 0;
            while (pending.size() - at >= 14)
            {
                uint32_t length = readBe32(pending, at + 4);
                if (length < 6 || pending.size() - at < 8 + size_t(length))
                {
                    break;
                }
                ClientFrame frame;
                frame.magicOk = readBe32(pending, at) == kMagic;
                frame.first = uint8_t(pending[at + 8]);
                frame.second = uint8_t(pending[at + 9]);
                frame.hash = readBe32(pending, at + 10);
                frame.body = pending.substr(at + 14, length - 6);
                frame.hashOk = frame.hash == bodyHash(frame.body);
                at += 8 + size_t(length);
                parsed.push_back(std::move(frame));
            }
            pending.erase(0, at);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_raw.append(buffer, size_t(rc));
                m_frames.insert(m_frames.end(), parsed.begin(), parsed.end());
                m_changed.notify_all();
            }
            // The replies to one read leave in one write: a write per small frame would make the
            // peer, not the client, the slow end of a stream.
            std::string replies;
            for (const ClientFrame& frame : parsed)
            {
                if (m_options.script)
                {
                    replies += m_options.script(frame);
                }
                else if (m_options.echo)
                {
                    uint16_t size = uint16_t(frame.body.size());
                    replies += serverFrame(frame.first, frame.second, size, frame.body);
                }
            }
            if (!replies.empty())
            {
                send(replies);
            }
        }
    }

    int m_fd;
    Options m_options;
    std::thread m_reader;
    std::mutex m_sendMutex;
    std::mutex m_writerMutex;
    std::vector<std::thread> m_writers;
    std::atomic<bool> m_closed{false};
    std::atomic<size_t> m_bytesSent{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<ClientFrame> m_frames;
    std::string m_raw;
    bool m_clientClosed = false;
};

// A loopback port on which nothing listens: bound for as long as the object lives (so that no
// other listener or outgoing connection takes it) but never listening, so connects are refused.
class RefusedPort
{
public:
    RefusedPort()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address;
        memset(&address, 0, sizeof(address));
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        {
            throw std::runtime_error("game server peer: cannot bind 127.0.0.1");
        }
        socklen_t length = sizeof(address);
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~RefusedPort() { ::close(m_fd); }
    RefusedPort(const RefusedPort&) = delete;
    RefusedPort& operator=(const RefusedPort&) = delete;

    uint16_t port() const { return m_port; }

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

class GameServerPeer
{
public:
    explicit GameServerPeer(const Options& options = Options()) : m_options(options)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        sockaddr_in address = loopback(0);
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(m_listen, options.blackhole ? 0 : 128) != 0)
        {
            throw std::runtime_error("game server peer: cannot listen on 127.0.0.1");
        }
        socklen_t length = sizeof(address);
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        if (options.blackhole)
        {
            // One completed connection fills a backlog of 0; later SYNs are dropped, so a connect
            // stays in progress.
            for (int i = 0; i < 2; ++i)
            {
                int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
                sockaddr_in to = loopback(m_port);
                ::connect(filler, reinterpret_cast<sockaddr*>(&to), sizeof(to));
                m_fillers.push_back(filler);
            }
            // The backlog is full once a filler is connected (it becomes writable); until then the
            // connect under test could take its place.
            bool filled = testwait::waitUntil(
                [&]
                {
                    for (int filler : m_fillers)
                    {
                        pollfd fd = {filler, POLLOUT, 0};
                        if (::poll(&fd, 1, 0) == 1 && (fd.revents & POLLOUT) && !(fd.revents & POLLERR))
                        {
                            return true;
                        }
                    }
                    return false;
                });
            if (!filled)
            {
                throw std::runtime_error("game server peer: the backlog does not fill");
            }
            return;
        }
        if (pipe(m_wake) != 0)
        {
            throw std::runtime_error("game server peer: no pipe");
        }
        m_acceptor = std::thread([this] { acceptLoop(); });
    }

    ~GameServerPeer()
    {
        if (m_acceptor.joinable())
        {
            char c = 0;
            (void)!write(m_wake[1], &c, 1);
            m_acceptor.join();
            ::close(m_wake[0]);
            ::close(m_wake[1]);
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_connections.clear();
        }
        for (int fd : m_fillers)
        {
            ::close(fd);
        }
        ::close(m_listen);
    }

    uint16_t port() const { return m_port; }

    // The index-th accepted connection, waiting for it; null after the time-out.
    std::shared_ptr<Connection> connection(size_t index, int timeoutMs = testwait::kPatienceMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return m_connections.size() > index; });
        return m_connections.size() > index ? m_connections[index] : nullptr;
    }

    size_t connectionCount()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_connections.size();
    }

    bool waitConnections(size_t count, int timeoutMs = testwait::kPatienceMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return m_connections.size() >= count; });
    }

private:
    static sockaddr_in loopback(uint16_t port)
    {
        sockaddr_in address;
        memset(&address, 0, sizeof(address));
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    void acceptLoop()
    {
        while (true)
        {
            pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0)
            {
                if (errno == EINTR)
                {
                    continue;
                }
                return;
            }
            if (fds[1].revents)
            {
                return;
            }
            int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
            {
                continue;
            }
            if (m_options.receiveBuffer > 0)
            {
                setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &m_options.receiveBuffer,
                           sizeof(m_options.receiveBuffer));
            }
            auto connection = std::make_shared<Connection>(fd, m_options);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_connections.push_back(connection);
            m_changed.notify_all();
        }
    }

    Options m_options;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    uint16_t m_port = 0;
    std::vector<int> m_fillers;
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::shared_ptr<Connection>> m_connections;
};

} // namespace gamepeer

#endif
