// Transfers through Lua against the loopback peer: bodies, failures with their codes after the
// retries, ranges, redirects and form posts.
#include "DownloaderTestSupport.h"
#include "platform/CCIdleWork.h"

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

using namespace downloadertest;

namespace
{

// The handler's registry entry is checked both before and after the hand-over, so this test shows
// that delivering the body also removes the Lua function from the registry and the task from the
// downloader.
TEST_F(DownloaderTest, SuccessHandsTheWholeBodyToTheHandlerOnceAndReleasesIt)
{
    std::string body = patternBytes(300000);
    peer->addFile("a.bin", body);
    Poco::Int64 id = get("a", peer->url("/file/a.bin"));
    int handler = handlerOf(id);
    ASSERT_NE(0, handler);
    EXPECT_TRUE(handlerStored(handler));

    // A handler that ran twice would show up in the resultCount check below. The pumpFor call lets
    // that second result arrive if it ever would.
    ASSERT_TRUE(pumpUntilResults(1));
    Result r = result(0);
    EXPECT_EQ("successed", r.status);
    EXPECT_TRUE(r.data == body) << "body of " << r.data.size() << " bytes";

    pumpFor(0.05);
    EXPECT_EQ(1, resultCount());
    EXPECT_FALSE(handlerStored(handler));
    EXPECT_EQ(0u, downloader->getTaskCount());
    // One request shows that a successful transfer is never retried.
    EXPECT_EQ(1, peer->requestCount("/file/a.bin"));
}

struct FailureCase
{
    // Used as the SCOPED_TRACE label, so a failed expectation names its case.
    const char* name;
    // Path on the plain peer; "TLS:" on the TLS peer; a full URL otherwise.
    std::string target;
    // Set as MAXRETRYCOUNT before the task is created, so a case reaching the peer is expected to
    // be tried retries + 1 times.
    int retries;
    // The text the handler is expected to get as data. HTTP error statuses and empty bodies still
    // fail, but with code 0.
    int code;
    // Requests the peer sees: one per attempt, or none.
    bool reachesPeer;
};

// A port of 127.0.0.1 that is bound but not listening, for as long as it lives: a connection there is
// refused, and no other listener (of this test or of one running beside it) can take the port.
class ClosedPort
{
public:
    ClosedPort() : m_fd(socket(AF_INET, SOCK_STREAM, 0))
    {
        // Zeroing the address leaves sin_port at 0, so bind lets the kernel choose a free loopback
        // port.
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        // Reads back the port the kernel chose, since the address passed to bind still holds 0.
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x";
    }
    ~ClosedPort() { close(m_fd); }
    const std::string& url() const { return m_url; }

private:
    int m_fd;
    std::string m_url;
};

TEST_F(DownloaderTest, EachFailureEndsWithItsCodeAfterTheConfiguredRetries)
{
    httppeer::HttpPeer tlsPeer(0, true);
    tlsPeer.addFile("t", "secret");
    ClosedPort closedPort;
    const FailureCase cases[] = {
        {"404 with a body", "/status/404?body=missing", 3, 0, true},
        {"500 with a body", "/status/500?body=oops", 1, 0, true},
        {"200 with Content-Length 0", "/status/200", 1, 0, true},
        {"304 without a body", "/status/304", 1, 0, true},
        {"chunked without a length", "/chunked/5000", 3, CURLE_WRITE_ERROR, true},
        {"fewer bytes than announced", "/length?announce=100&send=40", 1, CURLE_PARTIAL_FILE, true},
        {"connection dropped without an answer", "/drop", 1, CURLE_GOT_NOTHING, true},
        {"length beyond what a body can hold", "/length?announce=4294967396&send=100", 1, CURLE_WRITE_ERROR,
         true},
        {"refused connection", closedPort.url(), 1, CURLE_COULDNT_CONNECT, false},
        {"file URL", "file:///etc/hostname", 1, CURLE_UNSUPPORTED_PROTOCOL, false},
        {"redirect to a file URL", "/redirect/302?to=file:///etc/hostname", 1, CURLE_UNSUPPORTED_PROTOCOL,
         true},
        {"untrusted TLS certificate", "TLS:/file/t", 1, CURLE_PEER_FAILED_VERIFICATION, false},
    };
    // Results pile up in one Lua table across cases, so the case's index is also its position
    // among the results.
    int index = 0;
    for (const FailureCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set before get, so each task is created with this case's retry count.
        setOption("MAXRETRYCOUNT", std::to_string(c.retries));
        std::string url = c.target.compare(0, 4, "TLS:") == 0 ? tlsPeer.url(c.target.substr(4))
                          : c.target[0] == '/'                ? peer->url(c.target)
                                                              : c.target;
        std::string tag = "case" + std::to_string(index);
        get(tag, url);
        // Waits for this case's result only. The earlier cases' results are already in the table.
        ASSERT_TRUE(pumpUntilResults(index + 1));
        Result r = result(index);
        EXPECT_EQ(tag, r.tag);
        EXPECT_EQ("failed", r.status);
        EXPECT_EQ(std::to_string(c.code), r.data);
        // Only the plain peer counts requests by target, query included. The 404 case with 3
        // retries must show 4 requests.
        if (c.reachesPeer && c.target[0] == '/')
        {
            EXPECT_EQ(c.retries + 1, peer->requestCount(c.target));
        }
        ++index;
    }
    pumpFor(0.05);
    EXPECT_EQ(index, resultCount());
    // Certificate verification fails before any request reaches the TLS peer.
    EXPECT_EQ(0, tlsPeer.requestCount("/file/t"));
}

TEST_F(DownloaderTest, RangedRequestAsksForItsBytesAndGetsExactlyThem)
{
    std::string body = patternBytes(1000);
    peer->addFile("r", body);
    peer->addFile("whole", body);
    get("range", peer->url("/file/r"), 100, 50);
    get("whole", peer->url("/file/whole"));
    ASSERT_TRUE(pumpUntilResults(2));

    for (int i = 0; i < 2; ++i)
    {
        Result r = result(i);
        EXPECT_EQ("successed", r.status) << r.tag;
        EXPECT_TRUE(r.data == (r.tag == "range" ? body.substr(100, 50) : body)) << r.tag;
    }
    for (const httppeer::Request& request : peer->requests())
    {
        bool ranged = request.target == "/file/r";
        // A dataSize of 0 sends no Range header.
        EXPECT_EQ(ranged ? 1u : 0u, request.headers.count("range")) << request.target;
        if (ranged)
        {
            // Start 100 and length 50 give the inclusive last byte 100 + 50 - 1 = 149.
            EXPECT_EQ("bytes=100-149", request.headers.at("range"));
        }
    }
}

// The norange query has the peer ignore the Range header and answer with all 5000 bytes. Writing
// them into a 10-byte body must fail with a write error rather than grow or overrun the buffer.
TEST_F(DownloaderTest, RangeAnsweredWithMoreBytesFailsWithoutOverrunningItsBuffer)
{
    peer->addFile("big", patternBytes(5000));
    setOption("MAXRETRYCOUNT", "0");
    get("r", peer->url("/file/big?norange"), 0, 10);
    ASSERT_TRUE(pumpUntilResults(1));
    EXPECT_EQ("failed", result(0).status);
    EXPECT_EQ(std::to_string(CURLE_WRITE_ERROR), result(0).data);
}

TEST_F(DownloaderTest, RangeThatCannotBeHeldFailsAfterItsRetries)
{
    // A negative length cannot be made into a body; no request is sent for it.
    setOption("MAXRETRYCOUNT", "1");
    get("neg", peer->url("/file/x"), 0, -5);
    get("start", peer->url("/file/x"), -1, 5);
    // Both tasks fail after their one retry. A negative start is refused just as a negative length
    // is.
    ASSERT_TRUE(pumpUntilResults(2));
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ("failed", result(i).status);
        EXPECT_EQ(std::to_string(CURLE_BAD_FUNCTION_ARGUMENT), result(i).data);
    }
    // No attempt, retries included, ever sends a request.
    EXPECT_TRUE(peer->requests().empty());
}

TEST_F(DownloaderTest, RedirectsEndWithTheFinalBodyOnly)
{
    std::string body = patternBytes(2000);
    peer->addFile("final", body);
    const int codes[] = {301, 302, 303, 307};
    for (int i = 0; i < 4; ++i)
    {
        get("r" + std::to_string(codes[i]),
            peer->url("/redirect/" + std::to_string(codes[i]) + "?to=/file/final"));
    }
    // Each redirect is followed to /file/final, so only the final body reaches the handler.
    ASSERT_TRUE(pumpUntilResults(4));
    for (int i = 0; i < 4; ++i)
    {
        Result r = result(i);
        EXPECT_EQ("successed", r.status) << r.tag;
        EXPECT_TRUE(r.data == body) << r.tag << " gave " << r.data.size() << " bytes";
    }
    // Four tasks each fetch the final file once.
    EXPECT_EQ(4, peer->requestCount("/file/final"));
}

TEST_F(DownloaderTest, FormPostSendsEveryFieldWithoutWaitingForContinue)
{
    lua("ids.post = d:createPostTask('" + peer->url("/echo") +
        "', {b = '2', a = 'hello world', empty = '', n = 3}, recorder('post'))");
    ASSERT_TRUE(pumpUntilResults(1));
    Result r = result(0);
    EXPECT_EQ("successed", r.status);
    // The echo lists fields sorted by name. The number 3 arrives as "3", and the empty field is
    // kept.
    EXPECT_EQ("a=hello world\nb=2\nempty=\nn=3\n", r.data);

    std::vector<httppeer::Request> requests = peer->requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("POST", requests[0].method);
    // No Expect header is sent, so the body does not wait on a 100 Continue answer.
    EXPECT_EQ(0u, requests[0].headers.count("expect"));
    // find returning 0 means the content type begins with multipart/form-data.
    EXPECT_EQ(0u, requests[0].headers.at("content-type").find("multipart/form-data"));
}

TEST_F(DownloaderTest, UserAgentIsTheDefaultUntilAnOptionChangesIt)
{
    get("default", peer->url("/headers"));
    ASSERT_TRUE(pumpUntilResults(1));
    // Changed only after the first task has ended, so the first request used the default.
    setOption("USERAGENT", "Kestrel/1 test");
    get("set", peer->url("/headers"));
    ASSERT_TRUE(pumpUntilResults(2));
    EXPECT_NE(std::string::npos,
              result(0).data.find("user-agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)\n"));
    EXPECT_NE(std::string::npos, result(1).data.find("user-agent: Kestrel/1 test\n"));
}

TEST_F(DownloaderTest, TasksFinishingInOneFrameAreNotifiedInIdOrder)
{
    // Both answers wait at the peer. Once released, the wait between frames takes both in (it never
    // calls Lua), so that the next update finds both finished; it has time enough to hand both over
    // even in a slow (sanitized, verbose) build.
    downloader->setHandOverBudget(testwait::kPatienceMs * 1000);
    Poco::Int64 ids[] = {get("first", peer->url("/hold/1")), get("second", peer->url("/hold/2"))};
    // Both requests must be held at the peer before the release, so both answers come in the same
    // wait.
    ASSERT_TRUE(pumpUntil([&] { return peer->inFlight() == 2; }));
    peer->release();
    // Only the idle work between frames runs here. The bodies complete without any frame, so no
    // handler has run yet.
    ASSERT_TRUE(testwait::waitUntil(
        [&]
        {
            cocos2d::CCIdleWork::runFor(0.01);
            for (Poco::Int64 id : ids)
            {
                Poco::SharedPtr<cocos2d::Task> task = downloader->findTask(id);
                if (!task || !task->getBody() || !task->getBody()->isComplete())
                {
                    return false;
                }
            }
            return true;
        }));
    ASSERT_EQ(0, resultCount());
    // A single update hands over both finished tasks. They arrive in id order, and "first" was
    // created first.
    frame();
    ASSERT_EQ(2, resultCount());
    EXPECT_EQ("first", result(0).tag);
    EXPECT_EQ("second", result(1).tag);
}

TEST_F(DownloaderTest, HandlerMayStartAnotherTaskThatRunsInALaterFrame)
{
    peer->addFile("one", "1");
    peer->addFile("two", "22");
    lua("ids.one = d:createTask('" + peer->url("/file/one") +
        "', function(status, data)\n"
        "    results[#results + 1] = {tag = 'one', status = status, data = data}\n"
        "    ids.two = d:createTask('" +
        peer->url("/file/two") +
        "', recorder('two'))\n"
        "end)");
    // The second task is created inside the first handler, so its result comes in a later frame.
    ASSERT_TRUE(pumpUntilResults(2));
    EXPECT_EQ("1", result(0).data);
    EXPECT_EQ("22", result(1).data);
    // Ids go up by one per created task, so the task made in the handler takes the next id after
    // "one".
    EXPECT_EQ(idOf("one") + 1, idOf("two"));
}

} // namespace
