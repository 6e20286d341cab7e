/*
 * Serves a loopback HTTP test server that chooses each reply from the request path. The
 * constructor can build a self-signed TLS context. It then gives the LoopbackServer two callbacks:
 * one wraps each accepted socket in a plain or TLS connection, and the other runs serve() on that
 * connection's own thread. serve() reads request heads and bodies in a loop, records each request
 * under m_mutex, updates the in-flight counters and calls answer() until it returns false or the
 * gate is stopped. Stalled, held and trickling replies block on m_gate, which release() opens and
 * the destructor stops before the server shuts down.
 */
#include "HttpPeer.h"
#include "wait_until.h"

#include <Poco/Net/HTMLForm.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/URI.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace httppeer
{

using loopback::HttpConnection;
using loopback::statusLine;

// A connection that speaks TLS over the socket once accept() ran.
class HttpPeer::TlsConnection : public HttpConnection
{
public:
    // SSL_new gives the connection the context's certificate and key. SSL_set_fd binds it to the
    // socket that was already accepted, so receive() and transmit() then run over TLS.
    TlsConnection(int fd, SSL_CTX* context) : HttpConnection(fd), m_ssl(SSL_new(context))
    {
        SSL_set_fd(m_ssl, fd);
    }
    ~TlsConnection() override { SSL_free(m_ssl); }
    bool accept()
    {
        // SSL_accept returns 1 only for a finished handshake. Clearing the error queue means a
        // failed handshake, such as a client rejecting the self-signed certificate, leaves nothing
        // behind in this thread's OpenSSL error queue for later calls.
        bool ok = SSL_accept(m_ssl) == 1;
        ERR_clear_error();
        return ok;
    }

protected:
    // These overrides replace the base class's raw socket I/O, so readHead, readBody and writeAll
    // work over TLS without change. The size is cast to int because that is what SSL_read and
    // SSL_write take. writeAll passes at most 1 MiB per call, and readSome passes 16384.
    ssize_t receive(char* data, size_t size) override
    {
        return SSL_read(m_ssl, data, static_cast<int>(size));
    }
    ssize_t transmit(const char* data, size_t size) override
    {
        return SSL_write(m_ssl, data, static_cast<int>(size));
    }

private:
    SSL* m_ssl;
};

namespace
{
// A complete response with a Content-Length.
std::string response(int code, const std::string& body, const std::string& extraHeaders = "")
{
    // Any extraHeaders must each end in "\r\n", because they are joined directly before
    // Content-Length. For example, response(404, "no such file") gives the status line,
    // "Content-Length: 12", a blank line, and then the body.
    return statusLine(code) + extraHeaders + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body;
}

// Splits the query on '&' and each pair on its first '='; both parts are percent-decoded. A pair
// with no '=' maps to an empty value, so "norange" becomes {"norange": ""}. A repeated name keeps
// its last value, and an empty query gives an empty map.
std::map<std::string, std::string> parseQuery(const std::string& query)
{
    std::map<std::string, std::string> values;
    std::istringstream in(query);
    std::string pair;
    while (std::getline(in, pair, '&'))
    {
        size_t equals = pair.find('=');
        std::string name, value;
        Poco::URI::decode(pair.substr(0, equals), name);
        if (equals != std::string::npos)
        {
            Poco::URI::decode(pair.substr(equals + 1), value);
        }
        values[name] = value;
    }
    return values;
}

// Returns the fallback only when the name is absent; a value that is present goes through stoll.
long long numberOr(const std::map<std::string, std::string>& query, const char* name, long long fallback)
{
    std::map<std::string, std::string>::const_iterator it = query.find(name);
    return it == query.end() ? fallback : std::stoll(it->second);
}

// The `index`-th number (from 0) of a comma-separated list such as "10,11", the last one for every
// later index.
long long numberAt(const std::map<std::string, std::string>& query, const char* name, size_t index,
                   long long fallback)
{
    std::map<std::string, std::string>::const_iterator it = query.find(name);
    if (it == query.end())
    {
        return fallback;
    }
    std::istringstream in(it->second);
    std::string item;
    long long value = fallback;
    // Each item read replaces the value, so the loop stops either at item `index` or when the list
    // runs out. With send=10,11: index 0 gives 10, index 1 gives 11, and index 5 also gives 11. An
    // empty value never runs the body and keeps the fallback.
    for (size_t i = 0; i <= index && std::getline(in, item, ','); ++i)
    {
        value = std::stoll(item);
    }
    return value;
}

SSL_CTX* makeSelfSignedContext()
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    if (!key || !certificate)
    {
        throw std::runtime_error("HttpPeer: cannot make a key");
    }
    // The X.509 version field counts from zero, so 2 means version 3.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    X509_set_issuer_name(certificate, name);
    X509_sign(certificate, key, EVP_sha256());

    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context || SSL_CTX_use_certificate(context, certificate) != 1 ||
        SSL_CTX_use_PrivateKey(context, key) != 1)
    {
        throw std::runtime_error("HttpPeer: cannot set up TLS");
    }
    X509_free(certificate);
    EVP_PKEY_free(key);
    return context;
}
} // namespace

// m_holdLimit turns the tests' patience from milliseconds into seconds. The factory lambda
// captures the context by value, and that value is null for a plain peer. The serve lambda
// captures `this`, which is why the destructor stops m_server before any member goes away.
HttpPeer::HttpPeer(int port, bool tls)
    : m_server(port, "HttpPeer"), m_tls(tls), m_holdLimit(testwait::kPatienceMs / 1000.0)
{
    if (tls)
    {
        m_sslContext = makeSelfSignedContext();
    }
    SSL_CTX* context = static_cast<SSL_CTX*>(m_sslContext);
    m_server.start(
        [context](int fd) -> std::shared_ptr<HttpConnection>
        {
            if (context)
            {
                return std::make_shared<TlsConnection>(fd, context);
            }
            return std::make_shared<HttpConnection>(fd);
        },
        [this](const std::shared_ptr<HttpConnection>& connection, int) { serve(*connection); });
}

// The SSL context is freed only after m_server.stop() has joined every connection thread that
// might still use it.
HttpPeer::~HttpPeer()
{
    // Stalled and held requests end first; then the connections are shut and their threads joined.
    m_gate.stop();
    m_server.stop();
    if (m_sslContext)
    {
        SSL_CTX_free(static_cast<SSL_CTX*>(m_sslContext));
    }
}

std::string HttpPeer::url(const std::string& path) const
{
    return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_server.port()) + path;
}

void HttpPeer::addFile(const std::string& name, std::string body)
{
    addFile(name, std::make_shared<const std::string>(std::move(body)));
}

void HttpPeer::addFile(const std::string& name, std::shared_ptr<const std::string> body)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_files[name] = std::move(body);
}

std::vector<Request> HttpPeer::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

int HttpPeer::requestCount(const std::string& target) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(std::count_if(m_requests.begin(), m_requests.end(),
                                          [&](const Request& request) { return request.target == target; }));
}

// For TLS, the handshake runs first, and a failed handshake ends the connection without reading
// anything. A body is read only when content-length is present, and one over 64 MiB (64 << 20)
// ends the connection. Each request is recorded before answer() runs, so requestCount inside
// answer() already includes it.
void HttpPeer::serve(HttpConnection& connection)
{
    bool ok = true;
    if (m_tls)
    {
        ok = static_cast<TlsConnection&>(connection).accept();
    }
    while (ok && !m_gate.stopped())
    {
        Request request;
        if (!connection.readHead(request))
        {
            break;
        }
        std::map<std::string, std::string>::const_iterator length = request.headers.find("content-length");
        if (length != request.headers.end())
        {
            size_t size = std::stoul(length->second);
            if (size > (64u << 20) || !connection.readBody(size, request.body))
            {
                break;
            }
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(request);
        }
        // On failure, compare_exchange_weak reloads `seen`. The loop therefore stops once
        // m_maxInFlight is at least `now`, even when other threads race to raise it.
        int now = ++m_inFlight;
        int seen = m_maxInFlight.load();
        while (now > seen && !m_maxInFlight.compare_exchange_weak(seen, now))
        {
        }
        // A false result ends the loop, and the server thread then shuts the socket down.
        ok = answer(connection, request);
        --m_inFlight;
    }
}

bool HttpPeer::answer(HttpConnection& connection, const Request& request)
{
    // The target is split at the first '?'. When there is none, substr with npos keeps the whole
    // target as the path, and the query is empty.
    size_t question = request.target.find('?');
    std::string path = request.target.substr(0, question);
    std::map<std::string, std::string> query =
        parseQuery(question == std::string::npos ? "" : request.target.substr(question + 1));

    if (path.compare(0, 6, "/file/") == 0)
    {
        std::shared_ptr<const std::string> body;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            std::map<std::string, std::shared_ptr<const std::string>>::const_iterator it =
                m_files.find(path.substr(6));
            if (it != m_files.end())
            {
                body = it->second;
            }
        }
        if (!body)
        {
            return connection.writeAll(response(404, "no such file"));
        }
        // For an empty resource, last is -1.
        long long size = static_cast<long long>(body->size());
        std::map<std::string, std::string>::const_iterator range = request.headers.find("range");
        long long first = 0, last = size - 1;
        if (range != request.headers.end() && query.count("norange") == 0)
        {
            if (!loopback::parseByteRange(range->second, size, first, last))
            {
                return connection.writeAll(
                    response(416, "", "Content-Range: bytes */" + std::to_string(size) + "\r\n"));
            }
            std::string head = statusLine(206) + "Content-Range: bytes " + std::to_string(first) + "-" +
                               std::to_string(last) + "/" + std::to_string(size) + "\r\n" +
                               "Content-Length: " + std::to_string(last - first + 1) + "\r\n\r\n";
            return connection.writeAll(head) &&
                   connection.writeAll(body->data() + first, static_cast<size_t>(last - first + 1));
        }
        std::string head = statusLine(200) + "Content-Length: " + std::to_string(size) + "\r\n\r\n";
        return connection.writeAll(head) && connection.writeAll(body->data(), body->size());
    }
    if (path.compare(0, 8, "/status/") == 0)
    {
        // The code comes from the path tail, so /status/503 answers 503 with the reason "Status".
        // query["body"] yields an empty body when the parameter is absent.
        int code = std::stoi(path.substr(8));
        return connection.writeAll(response(code, query["body"]));
    }
    if (path.compare(0, 10, "/redirect/") == 0)
    {
        int code = std::stoi(path.substr(10));
        return connection.writeAll(response(code, "moved", "Location: " + query["to"] + "\r\n"));
    }
    if (path == "/echo")
    {
        std::map<std::string, std::string> fields;
        try
        {
            // This builds a Poco request so that HTMLForm can parse the body according to its
            // content-type. Any exception thrown while parsing becomes a 500 "not a form" reply.
            // fields is a std::map, so the reply lists names in sorted order, and a repeated name
            // keeps the last value inserted.
            Poco::Net::HTTPRequest form(request.method, request.target, Poco::Net::HTTPRequest::HTTP_1_1);
            form.setContentType(request.headers.count("content-type") ? request.headers.at("content-type")
                                                                      : "");
            form.setContentLength(static_cast<std::streamsize>(request.body.size()));
            std::istringstream in(request.body);
            Poco::Net::HTMLForm parsed(form, in);
            for (Poco::Net::NameValueCollection::ConstIterator it = parsed.begin(); it != parsed.end(); ++it)
            {
                fields[it->first] = it->second;
            }
        }
        catch (const std::exception&)
        {
            return connection.writeAll(response(500, "not a form"));
        }
        std::string body;
        for (std::map<std::string, std::string>::const_iterator it = fields.begin(); it != fields.end(); ++it)
        {
            body += it->first + "=" + it->second + "\n";
        }
        return connection.writeAll(response(200, body));
    }
    if (path == "/headers")
    {
        std::string body;
        // readHead has already lower-cased the header names and kept only the last value of any
        // repeated name, so this prints that map in sorted order.
        for (std::map<std::string, std::string>::const_iterator it = request.headers.begin();
             it != request.headers.end(); ++it)
        {
            body += it->first + ": " + it->second + "\n";
        }
        return connection.writeAll(response(200, body));
    }
    if (path.compare(0, 9, "/chunked/") == 0)
    {
        // Example /chunked/2500: chunks of 3e8 (1000), 3e8 and 1f4 (500) hex-sized bytes, then the
        // terminating "0\r\n\r\n". /chunked/0 sends only the terminator. The whole reply is built
        // in memory and written once.
        size_t size = std::stoul(path.substr(9));
        std::string text = statusLine(200) + "Transfer-Encoding: chunked\r\n\r\n";
        for (size_t sent = 0; sent < size;)
        {
            size_t chunk = std::min<size_t>(size - sent, 1000);
            std::ostringstream hex;
            hex << std::hex << chunk;
            text += hex.str() + "\r\n" + std::string(chunk, 'c') + "\r\n";
            sent += chunk;
        }
        text += "0\r\n\r\n";
        return connection.writeAll(text);
    }
    if (path == "/length" || path == "/stall")
    {
        // announce defaults to 100 and send to 0. Both paths always return false, so the
        // connection closes after the short body, which stays shorter than announced when send <
        // announce. /stall first waits on the gate. waitPast(0, …) returns at once after any
        // earlier release(), because releases are never reset.
        long long announce = numberOr(query, "announce", 100);
        // This request is already among the requests: the first one of its target takes the first count.
        long long send = numberAt(query, "send", static_cast<size_t>(requestCount(request.target) - 1), 0);
        std::string text = statusLine(200) + "Content-Length: " + std::to_string(announce) + "\r\n\r\n" +
                           std::string(static_cast<size_t>(send), 's');
        if (!connection.writeAll(text))
        {
            return false;
        }
        if (path == "/stall")
        {
            m_gate.waitPast(0, m_holdLimit);
        }
        return false;
    }
    if (path == "/trickle")
    {
        // One byte every `every` milliseconds until released, the hold limit passes or the client
        // goes away.
        long long announce = numberOr(query, "announce", 1000000);
        long long every = numberOr(query, "every", 200);
        if (!connection.writeAll(statusLine(200) + "Content-Length: " + std::to_string(announce) +
                                 "\r\n\r\n"))
        {
            return false;
        }
        // The deadline is the hold limit from now. Each byte first waits `every` milliseconds on
        // the gate; with the default of 200, that is 0.2 s. A true result (released or stopped)
        // ends the loop, so after any release() a trickle sends its headers and then closes.
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(m_holdLimit);
        for (long long sent = 0; sent < announce && std::chrono::steady_clock::now() < end; ++sent)
        {
            if (m_gate.waitPast(0, every / 1000.0))
            {
                break;
            }
            if (!connection.writeAll("t"))
            {
                break;
            }
        }
        return false;
    }
    // No reply is written; returning false ends serve() and closes the connection.
    if (path == "/drop")
    {
        return false;
    }
    if (path.compare(0, 6, "/hold/") == 0)
    {
        // The request stays counted in m_inFlight while it waits for release() or the hold limit.
        // It then answers normally and keeps the connection open for more requests.
        m_gate.waitPast(0, m_holdLimit);
        return connection.writeAll(response(200, "held"));
    }
    if (path == "/cookie")
    {
        return connection.writeAll(response(200, "ok", "Set-Cookie: session=peer-cookie-secret\r\n"));
    }
    // Unknown paths get a 404 but keep the connection open.
    return connection.writeAll(response(404, "unknown path"));
}

} // namespace httppeer
