// What the loopback HTTP peers of the tests share: a listening socket on 127.0.0.1 with a thread per
// connection, reading request heads and bodies, writing whole answers, status lines and byte ranges.
#ifndef KESTREL_TESTS_PEERS_LOOPBACK_HTTP_H
#define KESTREL_TESTS_PEERS_LOOPBACK_HTTP_H

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace loopback
{

struct RequestHead
{
    std::string method;
    std::string target;
    // Header names in lower case.
    std::map<std::string, std::string> headers;
};

// One accepted connection. A subclass may put another layer (TLS) between the socket and the reads
// and writes.
class HttpConnection
{
public:
    explicit HttpConnection(int fd) : m_fd(fd) {}
    virtual ~HttpConnection();

    int fd() const { return m_fd; }
    // Some bytes appended to `out`; false at the end of the stream or on an error.
    bool readSome(std::string& out);
    bool writeAll(const char* data, size_t size);
    bool writeAll(const std::string& text) { return writeAll(text.data(), text.size()); }
    // Reads one request head; false when the connection ended or sent something that is not one
    // (or a head above 64 KiB).
    bool readHead(RequestHead& head);
    // The `size` bytes that follow the head.
    bool readBody(size_t size, std::string& body);

protected:
    virtual ssize_t receive(char* data, size_t size);
    virtual ssize_t transmit(const char* data, size_t size);

private:
    HttpConnection(const HttpConnection&);
    HttpConnection& operator=(const HttpConnection&);

    int m_fd;
    // Read but not used yet.
    std::string m_pending;
};

// Listens on 127.0.0.1 and serves every connection on a thread of its own until stop().
class LoopbackServer
{
public:
    typedef std::function<std::shared_ptr<HttpConnection>(int fd)> MakeConnection;
    // Gets the connection and its number (1 for the first one accepted).
    typedef std::function<void(const std::shared_ptr<HttpConnection>&, int)> ServeConnection;

    // Listens at `port` (0: a free one); throws with `name` in the text when it cannot. A client that
    // goes away must not end the process, so SIGPIPE is ignored from here on.
    LoopbackServer(int port, const std::string& name);
    ~LoopbackServer();

    void start(MakeConnection make, ServeConnection serve);
    // Stops accepting, shuts the open connections down and joins their threads. Whoever serves
    // must let requests that wait for something end first.
    void stop();

    int port() const { return m_port; }
    int connections() const { return m_connections.load(); }

private:
    void acceptLoop();

    int m_port = 0;
    int m_listenFd = -1;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_connections{0};
    MakeConnection m_make;
    ServeConnection m_serve;
    std::thread m_acceptThread;
    std::mutex m_mutex;
    std::set<std::shared_ptr<HttpConnection>> m_open;
    std::vector<std::thread> m_threads;
};

// Holds answers that wait for the test: release() lets the waiting ones go on, stop() lets every
// one go for good (a peer that ends stops its gate before its server).
class ReleaseGate
{
public:
    void release();
    void stop();
    bool stopped() const;
    unsigned releases() const;
    // Waits until there were more than `seen` releases or the gate stopped, `seconds` at most; true
    // when one of those happened.
    bool waitPast(unsigned seen, double seconds);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    unsigned m_releases = 0;
    bool m_stopped = false;
};

const char* reasonOf(int code);
// "HTTP/1.1 <code> <reason>\r\n".
std::string statusLine(int code);
// The first and last byte of "bytes=a-b" or "bytes=a-" in a resource of `size` bytes, the last one
// held to the end; false when the header is not that or the range is empty.
bool parseByteRange(const std::string& header, long long size, long long& first, long long& last);

} // namespace loopback

#endif
