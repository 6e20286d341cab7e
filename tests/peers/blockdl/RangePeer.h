// A loopback HTTP/1.1 origin and proxy for the block downloader's tests and benchmark. One thread
// per connection; connections are kept alive unless told otherwise.
//
//   GET|HEAD /file/<name>       the named file: "Range: bytes=a-b" gets 206 with Content-Range,
//                               no range gets 200; HEAD gets the header only. A file with a
//                               Last-Modified value answers 304 to a matching If-Modified-Since.
//   /redirect/<code>/<path...>  that status with "Location: http://127.0.0.1:<port>/<path...>"
//   /loop                       302 to itself, forever
//   /nolocation                 302 without a Location
//   http://host:port/<path>     (absolute target) a proxy request, served from this peer; with proxy
//                               credentials set, a missing or wrong Proxy-Authorization gets 407
//
// Faults are queued per file name and used up one request at a time (see Fault).
#ifndef KESTREL_TESTS_PEERS_RANGE_PEER_H
#define KESTREL_TESTS_PEERS_RANGE_PEER_H

#include "LoopbackHttp.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace rangepeer
{

struct Request : loopback::RequestHead
{
    int connection = 0;
};

struct Fault
{
    enum Kind
    {
        // Sends the header and `value` body bytes, then closes the connection.
        kDropAfter,
        // Sends the header and `value` body bytes, then nothing until released (or the hold limit).
        kStallAfter,
        // Closes the connection without an answer.
        kDropBeforeAnswer,
        // Content-Range (and the body) start `value` bytes later than asked.
        kWrongContentRange,
        // Answers with status `value` and a short body.
        kStatus,
        // Sends `value` bytes more than the range, Content-Length included.
        kExtraBytes,
        // HEAD: no Content-Length at all.
        kNoLength,
        // HEAD: Content-Length `value` (any 64-bit number) whatever the file's size.
        kLength,
        // Answers 200 with the whole file, ignoring the range.
        kIgnoreRange,
        // Answers only once the peer was released (or after the hold limit).
        kHold,
        // A header field of `value` bytes.
        kLongHeader
    };
    Kind kind;
    long long value = 0;
    // Only requests with this method ("" for any).
    std::string method;
};

class RangePeer
{
public:
    explicit RangePeer(int port = 0);
    ~RangePeer();

    int port() const { return m_server.port(); }
    // "http://127.0.0.1:<port><path>".
    std::string url(const std::string& path) const;

    void addFile(const std::string& name, std::shared_ptr<const std::string> body,
                 const std::string& lastModified = "");
    void addFile(const std::string& name, const std::string& body, const std::string& lastModified = "");
    void addFault(const std::string& name, const Fault& fault);

    // Proxy requests must then carry these Basic credentials.
    void setProxyCredentials(const std::string& user, const std::string& password);
    // Every answer says "Connection: close" and the connection ends after it.
    void setCloseAfterAnswer(bool close) { m_closeAfterAnswer = close; }
    // Lets every stalled request end.
    void release() { m_gate.release(); }
    void setHoldLimit(double seconds) { m_holdLimit = seconds; }

    std::vector<Request> requests() const;
    int connections() const { return m_server.connections(); }
    long long bodyBytesSent() const { return m_bodyBytes.load(); }
    // Every byte written to the connections, headers included.
    long long bytesSent() const { return m_bytesSent.load(); }

private:
    void serve(loopback::HttpConnection& connection, int id);
    bool answer(loopback::HttpConnection& connection, const Request& request);
    // Writes to the connection and counts what was written.
    bool send(loopback::HttpConnection& connection, const char* data, size_t size);
    bool send(loopback::HttpConnection& connection, const std::string& text)
    {
        return send(connection, text.data(), text.size());
    }
    bool takeFault(const std::string& name, const std::string& method, Fault& fault);

    loopback::LoopbackServer m_server;
    std::atomic<bool> m_closeAfterAnswer{false};
    // Stalled answers wait for a release far longer than a loaded machine's steps take.
    double m_holdLimit = 300.0;

    mutable std::mutex m_mutex;
    loopback::ReleaseGate m_gate;
    struct File
    {
        std::shared_ptr<const std::string> body;
        std::string lastModified;
    };
    std::map<std::string, File> m_files;
    std::map<std::string, std::deque<Fault>> m_faults;
    std::string m_proxyAuthorization;
    std::vector<Request> m_requests;
    std::atomic<long long> m_bodyBytes{0};
    std::atomic<long long> m_bytesSent{0};
};

// A port that accepts no connection and answers no SYN: connects to it hang until their time-out.
class StuckPort
{
public:
    StuckPort();
    ~StuckPort();
    int port() const { return m_port; }

private:
    int m_listenFd = -1;
    int m_port = 0;
    std::vector<int> m_fillers;
};

} // namespace rangepeer

#endif
