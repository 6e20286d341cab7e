// A small HTTP/1.1 server on the loopback interface for the downloader's tests and benchmark. It
// runs on threads of its own (one per connection) and answers by path:
//
//   /file/<name>                 the named resource; a "Range: bytes=a-b" request gets 206 and the
//                                slice (416 when it cannot be served); "?norange" answers every
//                                request with the whole resource and 200
//   /status/<code>[?body=<text>] that status with that body (Content-Length always sent)
//   /redirect/<code>?to=<target> that redirect status with "Location: <target>" and a small body
//   /echo                        a multipart form POST: one "name=value" line per field, in name order
//   /headers                     the request's header lines, as received
//   /chunked/<n>                 n bytes in chunked transfer encoding, no Content-Length
//   /length?announce=N&send=M    announces N bytes, sends M of them and closes the connection; M may
//                                be a list ("10,11"): the n-th request of the same target sends the
//                                n-th count, later ones the last
//   /stall?announce=N&send=M     announces N bytes, sends M (a list as above), then sends nothing
//                                until released
//   /trickle?announce=N&every=T  announces N bytes and sends one every T milliseconds until released
//   /drop                        closes the connection without an answer
//   /hold/<anything>             answers "held" only once released (tests count requests in flight)
//   /cookie                      "ok" with a Set-Cookie header
//
// Released requests (stall, hold, trickle) wait at most as long as a test waits for anything, so that
// a test that forgets them still ends but a slow machine never sees them answer on their own.
#ifndef KESTREL_TESTS_PEERS_HTTP_PEER_H
#define KESTREL_TESTS_PEERS_HTTP_PEER_H

#include "LoopbackHttp.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace httppeer
{

struct Request : loopback::RequestHead
{
    std::string body;
};

class HttpPeer
{
public:
    // Listens on 127.0.0.1 at `port` (0: a free port). With `tls` every connection speaks TLS with
    // a self-signed certificate made at start, which no client trusts.
    explicit HttpPeer(int port = 0, bool tls = false);
    ~HttpPeer();

    int port() const { return m_server.port(); }
    // "http://127.0.0.1:<port><path>" ("https" for a TLS peer).
    std::string url(const std::string& path) const;

    // Serves `body` at /file/<name>.
    void addFile(const std::string& name, std::string body);
    void addFile(const std::string& name, std::shared_ptr<const std::string> body);

    // Lets every stalled and held request go on (a stalled one then closes its connection).
    void release() { m_gate.release(); }
    // How long a stalled or held request waits for release() at most.
    void setHoldLimit(double seconds) { m_holdLimit = seconds; }

    // Every request read so far, in arrival order.
    std::vector<Request> requests() const;
    int requestCount(const std::string& target) const;
    // Requests being answered right now, and the most there ever were at once.
    int inFlight() const { return m_inFlight.load(); }
    int maxInFlight() const { return m_maxInFlight.load(); }
    // Connections accepted so far.
    int connections() const { return m_server.connections(); }

private:
    class TlsConnection;

    void serve(loopback::HttpConnection& connection);
    // Answers one request; false when the connection is to be closed.
    bool answer(loopback::HttpConnection& connection, const Request& request);

    loopback::LoopbackServer m_server;
    bool m_tls = false;
    void* m_sslContext = nullptr;
    // The tests' patience (testwait::kPatienceMs) unless set.
    double m_holdLimit;

    mutable std::mutex m_mutex;
    loopback::ReleaseGate m_gate;
    std::map<std::string, std::shared_ptr<const std::string>> m_files;
    std::vector<Request> m_requests;

    std::atomic<int> m_inFlight{0};
    std::atomic<int> m_maxInFlight{0};
};

} // namespace httppeer

#endif
