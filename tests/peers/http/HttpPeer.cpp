#include "HttpPeer.h"

#include <Poco/Net/HTMLForm.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/URI.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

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

namespace httppeer
{

struct HttpPeer::Connection
{
    int fd = -1;
    SSL* ssl = nullptr;
    std::string pending;

    ~Connection()
    {
        if (ssl)
        {
            SSL_free(ssl);
        }
        if (fd >= 0)
        {
            close(fd);
        }
    }

    // Some bytes into `out`; false at the end of the stream or on an error.
    bool readSome(std::string& out)
    {
        char buffer[16384];
        ssize_t n = ssl ? SSL_read(ssl, buffer, sizeof(buffer)) : recv(fd, buffer, sizeof(buffer), 0);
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
            size_t chunk = std::min<size_t>(size, 1 << 20);
            ssize_t n =
                ssl ? SSL_write(ssl, data, static_cast<int>(chunk)) : send(fd, data, chunk, MSG_NOSIGNAL);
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

    // Reads one request; false when the connection ended or sent something that is not one.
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
        std::string line;
        std::getline(head, line);
        std::istringstream first(line);
        std::string version;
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
            size_t valueStart = line.find_first_not_of(' ', colon + 1);
            request.headers[name] = valueStart == std::string::npos ? "" : line.substr(valueStart);
        }
        std::map<std::string, std::string>::const_iterator length = request.headers.find("content-length");
        if (length != request.headers.end())
        {
            size_t size = std::stoul(length->second);
            if (size > (64u << 20))
            {
                return false;
            }
            while (pending.size() < size)
            {
                if (!readSome(pending))
                {
                    return false;
                }
            }
            request.body = pending.substr(0, size);
            pending.erase(0, size);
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
    case 416:
        return "Range Not Satisfiable";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

std::string statusLine(int code)
{
    return "HTTP/1.1 " + std::to_string(code) + " " + reasonOf(code) + "\r\n";
}

// A complete response with a Content-Length.
std::string response(int code, const std::string& body, const std::string& extraHeaders = "")
{
    return statusLine(code) + extraHeaders + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body;
}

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

long long numberOr(const std::map<std::string, std::string>& query, const char* name, long long fallback)
{
    std::map<std::string, std::string>::const_iterator it = query.find(name);
    return it == query.end() ? fallback : std::stoll(it->second);
}

// The first and last byte of "bytes=a-b" (b may be absent); false when the header is not that.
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
    return true;
}

SSL_CTX* makeSelfSignedContext()
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    if (!key || !certificate)
    {
        throw std::runtime_error("HttpPeer: cannot make a key");
    }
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

HttpPeer::HttpPeer(int port, bool tls) : m_tls(tls)
{
    // A client that goes away must not end the process that hosts the peer.
    signal(SIGPIPE, SIG_IGN);
    if (tls)
    {
        m_sslContext = makeSelfSignedContext();
    }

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
        throw std::runtime_error("HttpPeer: cannot listen");
    }
    socklen_t length = sizeof(address);
    getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_acceptThread = std::thread(&HttpPeer::acceptLoop, this);
}

HttpPeer::~HttpPeer()
{
    m_stopping = true;
    // No connection is accepted after this; those that are open are ended so their threads return.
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
    if (m_sslContext)
    {
        SSL_CTX_free(static_cast<SSL_CTX*>(m_sslContext));
    }
}

std::string HttpPeer::url(const std::string& path) const
{
    return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) + path;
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

void HttpPeer::release()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_releaseCount++;
    }
    m_released.notify_all();
}

bool HttpPeer::waitForRelease()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_released.wait_for(lock, std::chrono::duration<double>(m_holdLimit),
                               [this] { return m_releaseCount > 0 || m_stopping.load(); });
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

void HttpPeer::acceptLoop()
{
    while (!m_stopping)
    {
        pollfd waiting = {m_listenFd, POLLIN, 0};
        if (poll(&waiting, 1, 50) <= 0)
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
        m_connections++;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open.insert(connection);
        m_threads.emplace_back(&HttpPeer::serve, this, connection);
    }
}

void HttpPeer::serve(std::shared_ptr<Connection> connection)
{
    bool ok = true;
    if (m_tls)
    {
        connection->ssl = SSL_new(static_cast<SSL_CTX*>(m_sslContext));
        SSL_set_fd(connection->ssl, connection->fd);
        ok = SSL_accept(connection->ssl) == 1;
        ERR_clear_error();
    }
    while (ok && !m_stopping)
    {
        Request request;
        if (!connection->readRequest(request))
        {
            break;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(request);
        }
        int now = ++m_inFlight;
        int seen = m_maxInFlight.load();
        while (now > seen && !m_maxInFlight.compare_exchange_weak(seen, now))
        {
        }
        ok = answer(*connection, request);
        --m_inFlight;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open.erase(connection);
}

bool HttpPeer::answer(Connection& connection, const Request& request)
{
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
        long long size = static_cast<long long>(body->size());
        std::map<std::string, std::string>::const_iterator range = request.headers.find("range");
        long long first = 0, last = size - 1;
        if (range != request.headers.end() && query.count("norange") == 0)
        {
            if (!parseRange(range->second, size, first, last) || first > last)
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
        for (std::map<std::string, std::string>::const_iterator it = request.headers.begin();
             it != request.headers.end(); ++it)
        {
            body += it->first + ": " + it->second + "\n";
        }
        return connection.writeAll(response(200, body));
    }
    if (path.compare(0, 9, "/chunked/") == 0)
    {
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
        long long announce = numberOr(query, "announce", 100);
        long long send = numberOr(query, "send", 0);
        std::string text = statusLine(200) + "Content-Length: " + std::to_string(announce) + "\r\n\r\n" +
                           std::string(static_cast<size_t>(send), 's');
        if (!connection.writeAll(text))
        {
            return false;
        }
        if (path == "/stall")
        {
            waitForRelease();
        }
        return false;
    }
    if (path == "/trickle")
    {
        // One byte every `every` milliseconds until released, the hold limit passes or the client
        // goes away.
        long long announce = numberOr(query, "announce", 1000000);
        long long every = numberOr(query, "every", 200);
        if (!connection.writeAll(statusLine(200) + "Content-Length: " + std::to_string(announce) + "\r\n\r\n"))
        {
            return false;
        }
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(m_holdLimit);
        for (long long sent = 0; sent < announce && std::chrono::steady_clock::now() < end; ++sent)
        {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                if (m_released.wait_for(lock, std::chrono::milliseconds(every),
                                        [this] { return m_releaseCount > 0 || m_stopping.load(); }))
                {
                    break;
                }
            }
            if (!connection.writeAll("t"))
            {
                break;
            }
        }
        return false;
    }
    if (path == "/drop")
    {
        return false;
    }
    if (path.compare(0, 6, "/hold/") == 0)
    {
        waitForRelease();
        return connection.writeAll(response(200, "held"));
    }
    if (path == "/cookie")
    {
        return connection.writeAll(response(200, "ok", "Set-Cookie: session=peer-cookie-secret\r\n"));
    }
    return connection.writeAll(response(404, "unknown path"));
}

} // namespace httppeer
