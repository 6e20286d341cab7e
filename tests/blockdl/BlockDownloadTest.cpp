// Whole downloads against the loopback origin: ranges, resumes, faults, redirects, proxy, limits.
#include "BlockTestSupport.h"
#include "FileBlock.h"
#include "RateLimiter.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

using namespace blocktest;
using Poco::FileDownloader;
using Poco::FileDownloaderSettings;
using Poco::FileDownloadTask;
using rangepeer::Fault;
using rangepeer::RangePeer;

namespace
{

TEST(BlockDownloaderTest, WholeFileAfterHeadInBlocks)
{
    RangePeer peer;
    std::string body = makeBody(300000);
    // The third argument gives the peer a Last-Modified value for the file.
    peer.addFile("a", body, "Wed, 21 Oct 2015 07:28:00 GMT");
    Recorder recorder;
    int user = 7;
    {
        FileDownloader downloader(quickSettings());
        downloader.createTask(peer.url("/file/a"), emptyBuffer(), &recorder, &user, 5, 0, 0);
        ASSERT_TRUE(recorder.waitFor(1));
    }
    std::vector<Ending> endings = recorder.endings();
    ASSERT_EQ(1u, endings.size());
    EXPECT_EQ("ok", endings[0].kind);
    EXPECT_EQ(peer.url("/file/a"), endings[0].url);
    EXPECT_EQ(&user, endings[0].userData);
    // The buffer reports the whole file, whichever block finished last.
    EXPECT_EQ(body.size(), endings[0].writtenSize);
    EXPECT_TRUE(endings[0].data == body);
    EXPECT_EQ(1u, ranges(peer, "HEAD").size());
    std::vector<std::string> got = ranges(peer);
    std::sort(got.begin(), got.end());
    // 300000 bytes with the default 128000-byte block give two blocks. The last block takes the
    // remaining 172000 bytes rather than a third block being opened for the 44000 left over.
    EXPECT_EQ((std::vector<std::string>{"bytes=0-127999", "bytes=128000-299999"}), got);
}

// One download with the given settings; the endings once one arrived (or after the wait).
std::vector<Ending> runOne(const FileDownloaderSettings& settings, const std::string& url,
                           Poco::SharedPtr<Poco::MemoryDataStream> buffer, long long start, long long size,
                           double seconds = testwait::kPatienceMs / 1000.0)
{
    // The downloader is declared after the recorder, so it is destroyed first and stops reporting
    // before the recorder goes away.
    Recorder recorder;
    FileDownloader downloader(settings);
    downloader.createTask(url, buffer, &recorder, nullptr, 5, start, size);
    // The result of the wait is ignored. On a time-out the endings gathered so far (possibly none)
    // are returned, and callers assert on the count.
    recorder.waitFor(1, seconds);
    return recorder.endings();
}

TEST(BlockDownloaderTest, RangesFollowTheBlockCut)
{
    struct Case
    {
        unsigned maxBlocks;
        std::vector<std::string> ranges;
    };
    // With no block limit, 1000000 / 128000 gives 7 whole blocks, and the last runs from 768000 to
    // 999999 (232000 bytes). With a limit of 2, the file is cut into two halves of 500000.
    const Case cases[] = {
        {0,
         {"bytes=0-127999", "bytes=128000-255999", "bytes=256000-383999", "bytes=384000-511999",
          "bytes=512000-639999", "bytes=640000-767999", "bytes=768000-999999"}},
        {2, {"bytes=0-499999", "bytes=500000-999999"}},
    };
    std::string body = makeBody(1000000);
    for (const Case& c : cases)
    {
        RangePeer peer;
        peer.addFile("m", body);
        FileDownloaderSettings settings = quickSettings();
        settings.maxBlockCount = c.maxBlocks;
        std::vector<Ending> endings = runOne(settings, peer.url("/file/m"), emptyBuffer(), 0, 0);
        ASSERT_EQ(1u, endings.size());
        EXPECT_EQ("ok", endings[0].kind);
        EXPECT_TRUE(endings[0].data == body);
        std::vector<std::string> got = ranges(peer);
        // Blocks run at the same time, so their requests reach the peer in any order; both lists
        // are sorted before comparing.
        std::sort(got.begin(), got.end());
        std::vector<std::string> want = c.ranges;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(want, got) << "maximum " << c.maxBlocks;
    }
}

TEST(BlockDownloaderTest, GivenRangeAndStartPositionFetchOnlyThoseBytes)
{
    RangePeer peer;
    std::string body = makeBody(400000);
    peer.addFile("r", body);
    struct Case
    {
        long long start, size;
        std::string expected;
        size_t heads;
    };
    // A start position with size 0 asks the server and fetches up to the file's end.
    const Case cases[] = {{1000, 5000, body.substr(1000, 5000), 0}, {150000, 0, body.substr(150000), 1}};
    for (const Case& c : cases)
    {
        size_t headsBefore = ranges(peer, "HEAD").size();
        std::vector<Ending> endings =
            runOne(quickSettings(), peer.url("/file/r"), emptyBuffer(c.size ? c.size : 0), c.start, c.size);
        ASSERT_EQ(1u, endings.size());
        EXPECT_EQ("ok", endings[0].kind);
        EXPECT_EQ(c.expected.size(), endings[0].data.size());
        EXPECT_TRUE(endings[0].data == c.expected) << "start " << c.start;
        // The peer lives across both cases, so HEADs are counted as the difference from before
        // this case.
        EXPECT_EQ(c.heads, ranges(peer, "HEAD").size() - headsBefore);
    }
    for (const std::string& range : ranges(peer))
    {
        // No range may reach past the file's last byte, 399999.
        long long last = std::stoll(range.substr(range.find('-') + 1));
        EXPECT_LT(last, 400000) << range;
    }
}

TEST(BlockDownloaderTest, DroppedConnectionResumesWhereTheBlockStopped)
{
    RangePeer peer;
    std::string body = makeBody(200000);
    peer.addFile("d", body);
    // The peer closes the connection after writing 1000 body bytes of the first GET.
    peer.addFault("d", Fault{Fault::kDropAfter, 1000, "GET"});
    FileDownloaderSettings settings = quickSettings();
    // With a single block the whole file is one range, so the retry must ask for exactly the bytes
    // after the 1000 already received.
    settings.maxBlockCount = 1;
    LogCapture log;
    std::vector<Ending> endings = runOne(settings, peer.url("/file/d"), emptyBuffer(), 0, 0);
    ASSERT_EQ(1u, endings.size());
    EXPECT_EQ("ok", endings[0].kind);
    EXPECT_TRUE(endings[0].data == body);
    EXPECT_EQ((std::vector<std::string>{"bytes=0-199999", "bytes=1000-199999"}), ranges(peer));
    EXPECT_TRUE(log.contains("HttpAsyncSession::onReadable:读取了0个字节，连接断开了，尝试重新连接"));
    EXPECT_TRUE(log.contains("）分块（1000-199999）尝试第（0）次重新连接"));
}

// Faults that one retry mends: the file still arrives whole and the log names the fault.
TEST(BlockDownloaderTest, FaultyAnswersAreRetried)
{
    struct Case
    {
        Fault fault;
        const char* logLine;
    };
    const Case cases[] = {
        {Fault{Fault::kWrongContentRange, 500, "GET"},
         "请求的分段跟服务器下发的不匹配，服务器下发的开始位置（"},
        {Fault{Fault::kStallAfter, 100, "GET"},
         "HttpAsyncSession::onTimeout：读取数据超时，读取超时时间为（5.000000秒）,重新连接"},
        {Fault{Fault::kExtraBytes, 5000, "GET"}, nullptr},
        {Fault{Fault::kStatus, 500, "GET"}, "请求头不成功，原因为:Internal Server Error错误码为：500"},
        {Fault{Fault::kDropBeforeAnswer, 0, "GET"}, "读取了0个字节"},
        {Fault{Fault::kIgnoreRange, 0, "GET"}, "服务器没有下发Content-Range字段"},
        {Fault{Fault::kLongHeader, 5000, "GET"},
         "HttpAsyncSession::onReadable:头数据尚未接收完毕，但内部缓冲区已用完，尝试重新连接"},
        {Fault{Fault::kDropBeforeAnswer, 0, "HEAD"}, "FileDownloadTask::OnConnectClose:文件（"},
    };
    std::string body = makeBody(100000);
    for (const Case& c : cases)
    {
        RangePeer peer;
        peer.addFile("f", body);
        peer.addFile("g", body);
        // The second block's range does not start at 0, so a 200 answer cannot fit it.
        peer.addFault("f", c.fault);
        FileDownloaderSettings settings = quickSettings();
        // 100000 bytes in blocks of 50000 give the ranges 0-49999 and 50000-99999.
        settings.blockSize = 50000;
        if (c.fault.kind == Fault::kStallAfter)
        {
            // Only the read time-out finds the stall: short for the test, yet seconds beyond a
            // healthy read on a loaded machine (which a reconnect would mend as well).
            settings.readTimeout = 5.0f;
        }
        // Labels failure messages. The extra-bytes case has no log line to look for.
        const std::string name = c.logLine ? c.logLine : "extra bytes";
        LogCapture log;
        Recorder recorder;
        {
            FileDownloader downloader(settings);
            downloader.createTask(peer.url("/file/f"), emptyBuffer(), &recorder, nullptr, 5, 0, 0);
            ASSERT_TRUE(recorder.waitFor(1)) << name;
            // A connection left with unread or broken answers is not used again.
            downloader.createTask(peer.url("/file/g"), emptyBuffer(), &recorder, nullptr, 5, 0, 0);
            ASSERT_TRUE(recorder.waitFor(2)) << name;
        }
        for (const Ending& ending : recorder.endings())
        {
            EXPECT_EQ("ok", ending.kind) << name;
            EXPECT_TRUE(ending.data == body) << name;
        }
        // The header-buffer message may appear only in the long-header case.
        if (c.fault.kind != Fault::kLongHeader)
        {
            EXPECT_FALSE(log.contains("头数据尚未接收完毕")) << name;
        }
        if (c.logLine)
        {
            EXPECT_TRUE(log.contains(c.logLine)) << name << "\n" << log.text();
        }
    }
}

TEST(BlockDownloaderTest, HopelessAnswersFailTheTaskInBoundedTime)
{
    struct Case
    {
        std::string path;
        std::vector<Fault> faults;
        const char* logLine;
    };
    // Ten copies, so that every retry of the HEAD meets the missing length again.
    std::vector<Fault> manyNoLength(10, Fault{Fault::kNoLength, 0, "HEAD"});
    const Case cases[] = {
        {"/loop", {}, "too many redirects in a row"},
        {"/nolocation", {}, "重连次数超过最大限制，连接请求失败"},
        {"/file/h", {Fault{Fault::kLength, 5LL << 30, "HEAD"}}, "the file is larger than 4 GiB - 1 bytes"},
        {"/file/h",
         {Fault{Fault::kLength, 0x100000000LL, "HEAD"}},
         "the file is larger than 4 GiB - 1 bytes"},
        {"/file/h", manyNoLength, "请求的文件长度小于等于0"},
        {"/file/h", std::vector<Fault>(10, Fault{Fault::kStatus, 404, "GET"}),
         "重连次数超过最大限制，连接请求失败"},
        {"/file/missing", {}, "头请求不成功，原因为:Not Found错误码为：404"},
    };
    // Every time-out lasts longer than the bound, so a task that waited for one fails the bound
    // however fast the machine, and a loaded machine has the bound's room for the exchanges.
    const FileDownloaderSettings settings = quickSettings();
    // The bound is half the patience, in seconds, since kPatienceMs is in milliseconds.
    const double bound = testwait::kPatienceMs / 2000.0;
    ASSERT_GT(settings.readTimeout, bound);
    ASSERT_GT(settings.connectTimeout, bound);
    for (const Case& c : cases)
    {
        RangePeer peer;
        peer.addFile("h", makeBody(1000));
        for (const Fault& f : c.faults)
        {
            peer.addFault("h", f);
        }
        LogCapture log;
        auto started = std::chrono::steady_clock::now();
        // runOne may wait the full patience, so a task that hangs shows as a missing ending or as
        // a time above the bound.
        std::vector<Ending> endings = runOne(settings, peer.url(c.path), emptyBuffer(), 0, 0);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        ASSERT_EQ(1u, endings.size()) << c.path << " " << c.logLine;
        EXPECT_EQ("failed", endings[0].kind) << c.logLine;
        EXPECT_LT(seconds, bound) << c.logLine;
        EXPECT_TRUE(log.contains(c.logLine)) << c.logLine;
        // Redirects stop after a bounded number of hops.
        EXPECT_LT(peer.requests().size(), 40u) << c.logLine;
    }
}

TEST(BlockDownloaderTest, BufferThatCannotHoldTheRangeFailsTheTask)
{
    RangePeer peer;
    peer.addFile("s", makeBody(50000));
    LogCapture log;
    // The range asks for 50000 bytes but the buffer holds 20000, so writing into it fails.
    std::vector<Ending> endings = runOne(quickSettings(), peer.url("/file/s"), emptyBuffer(20000), 0, 50000);
    ASSERT_EQ(1u, endings.size());
    EXPECT_EQ("failed", endings[0].kind);
    EXPECT_TRUE(log.contains("下载过程中，文件流写入失败，要写入的字节数（"));
}

TEST(BlockDownloaderTest, RedirectedFileArrivesFromTheTarget)
{
    RangePeer peer;
    std::string body = makeBody(300000);
    peer.addFile("t", body);
    LogCapture log;
    std::vector<Ending> endings =
        runOne(quickSettings(), peer.url("/redirect/302/file/t?token=query-secret"), emptyBuffer(), 0, 0);
    ASSERT_EQ(1u, endings.size());
    EXPECT_EQ("ok", endings[0].kind);
    EXPECT_TRUE(endings[0].data == body);
    EXPECT_TRUE(log.contains("FileDownloadTask::OnHead文件（"));
    EXPECT_TRUE(log.contains("请求重定向，原因为:Found错误码为：302头信息为:"));
    // The URL's query must not reach the log.
    EXPECT_FALSE(log.contains("query-secret"));
    // The blocks ask their own URL, get redirected too and then fetch from the target.
    int targetGets = 0;
    for (const rangepeer::Request& request : peer.requests())
    {
        // The bool adds 1 for each GET of the target. 300000 bytes give two blocks, so two GETs
        // are expected.
        targetGets += request.method == "GET" && request.target == "/file/t";
    }
    EXPECT_EQ(2, targetGets);
}

TEST(BlockDownloaderTest, MirrorsServeTheirBlocks)
{
    RangePeer first, second;
    std::string body = makeBody(256000);
    first.addFile("x", body);
    second.addFile("x", body);
    FileDownloaderSettings settings = quickSettings();
    settings.baseUrls = {first.url(""), second.url("")};
    // A bare path is joined to the base URLs. 256000 bytes are exactly two blocks, the first sent
    // to the first mirror and the second to the second mirror, with the HEAD going to the first.
    std::vector<Ending> endings = runOne(settings, "/file/x", emptyBuffer(), 0, 0);
    ASSERT_EQ(1u, endings.size());
    EXPECT_EQ("ok", endings[0].kind);
    EXPECT_TRUE(endings[0].data == body);
    EXPECT_EQ((std::vector<std::string>{"bytes=0-127999"}), ranges(first));
    EXPECT_EQ((std::vector<std::string>{"bytes=128000-255999"}), ranges(second));
    EXPECT_EQ(1u, ranges(first, "HEAD").size());
}

TEST(BlockDownloaderTest, FixedUrlModeSendsEveryRequestThere)
{
    RangePeer listed, fixed;
    std::string body = makeBody(256000);
    fixed.addFile("x", body);
    FileDownloaderSettings settings = quickSettings();
    settings.baseUrls = {listed.url("")};
    settings.fixedUrl = fixed.url("");
    // In this mode every request goes to fixedUrl. That makes three requests: the HEAD and two
    // block GETs.
    settings.urlMode = 2;
    std::vector<Ending> endings = runOne(settings, "/file/x", emptyBuffer(), 0, 0);
    ASSERT_EQ(1u, endings.size());
    EXPECT_EQ("ok", endings[0].kind);
    EXPECT_TRUE(endings[0].data == body);
    EXPECT_TRUE(listed.requests().empty());
    EXPECT_EQ(3u, fixed.requests().size());
}

TEST(BlockDownloaderTest, ProxyWithBasicCredentials)
{
    RangePeer proxy;
    std::string body = makeBody(1000);
    proxy.addFile("p", body);
    proxy.setProxyCredentials("user", "proxy-password");
    for (bool rightPassword : {true, false})
    {
        Recorder recorder;
        LogCapture log;
        {
            FileDownloaderSettings settings = quickSettings();
            // A single reconnect keeps the wrong-password case short.
            settings.maxReconnectCount = 1;
            FileDownloader downloader(settings);
            downloader.setProxyHost("127.0.0.1");
            downloader.setProxyPort(static_cast<Poco::UInt16>(proxy.port()));
            downloader.setProxyUsername("user");
            downloader.setProxyPassword(rightPassword ? "proxy-password" : "wrong-password");
            // The origin is never contacted directly: its port has no listener.
            downloader.createTask("http://origin.invalid:8080/file/p", emptyBuffer(), &recorder, nullptr, 5,
                                  0, 0);
            ASSERT_TRUE(recorder.waitFor(1));
        }
        EXPECT_EQ(rightPassword ? "ok" : "failed", recorder.endings()[0].kind);
        // The log must hold neither the password nor any part of its Base64 encoding.
        EXPECT_FALSE(log.contains("password"));
        EXPECT_FALSE(log.contains("cHJveHktcGFzc3dvcmQ")); // part of the Base64 form
    }
    std::vector<rangepeer::Request> requests = proxy.requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ("HEAD", requests[0].method);
    // Through a proxy, the request target is the full origin URL rather than a path.
    EXPECT_EQ("http://origin.invalid:8080/file/p", requests[0].target);
    EXPECT_EQ("Basic dXNlcjpwcm94eS1wYXNzd29yZA==", requests[0].headers["proxy-authorization"]);
    EXPECT_EQ("origin.invalid:8080", requests[0].headers["host"]);
    // The second request is the one block's GET, covering all 1000 bytes.
    EXPECT_EQ("bytes=0-999", requests[1].headers["range"]);
}

TEST(BlockDownloaderTest, KeptConnectionsAreReusedUnlessThePeerCloses)
{
    for (bool closing : {false, true})
    {
        RangePeer peer;
        peer.setCloseAfterAnswer(closing);
        std::string body = makeBody(10000);
        peer.addFile("k", body);
        Recorder recorder;
        FileDownloader downloader(quickSettings());
        for (int i = 0; i < 3; ++i)
        {
            downloader.createTask(peer.url("/file/k"), emptyBuffer(), &recorder, nullptr, 5, 0, 0);
            ASSERT_TRUE(recorder.waitFor(i + 1));
        }
        for (const Ending& ending : recorder.endings())
        {
            EXPECT_EQ("ok", ending.kind);
            EXPECT_TRUE(ending.data == body);
        }
        // Three HEADs and three GETs: one connection kept, or a fresh one for every answer.
        EXPECT_EQ(6u, peer.requests().size());
        // Six connections when the peer closes after each answer; otherwise one connection serves
        // all six requests.
        EXPECT_EQ(closing ? 6 : 1, peer.connections()) << (closing ? "Connection: close" : "keep-alive");
        // The pool hands back its sessions either way; a closed one connects again.
        EXPECT_EQ(5u, downloader.getSessionCacheHitCount());
    }
}

} // namespace

namespace
{
// Refuses every block of at least 64 KiB, and counts the refusals.
std::atomic<int> g_refusedAllocations{0};
// This allocator is installed into MemoryDataStream. The 65536 threshold refuses a 300000-byte
// file and grants a 30000-byte one.
void* refuseBigBlocks(unsigned int size)
{
    if (size >= 65536)
    {
        ++g_refusedAllocations;
        return nullptr;
    }
    return malloc(size);
}

// Installs an allocate function for its lifetime and restores the previous one on destruction,
// even when an assertion returns early.
struct AllocateOverride
{
    explicit AllocateOverride(Poco::MemoryDataStream::AllocateFunction function)
        : previous(Poco::MemoryDataStream::setAllocateFunction(function))
    {
    }
    ~AllocateOverride() { Poco::MemoryDataStream::setAllocateFunction(previous); }
    Poco::MemoryDataStream::AllocateFunction previous;
};
} // namespace

TEST(BlockDownloaderTest, BufferThatCannotBeAllocatedFailsTheTask)
{
    RangePeer peer;
    peer.addFile("big", makeBody(300000));
    peer.addFile("small", makeBody(30000));
    AllocateOverride refuse(&refuseBigBlocks);
    // The counter is a global, so it is reset after the override is installed.
    g_refusedAllocations = 0;
    LogCapture log;
    std::vector<Ending> endings = runOne(quickSettings(), peer.url("/file/big"), emptyBuffer(), 0, 0);
    ASSERT_EQ(1u, endings.size());
    EXPECT_EQ("failed", endings[0].kind);
    // Exactly one refusal means the task gave up after its first failed allocation.
    EXPECT_EQ(1, g_refusedAllocations.load());
    EXPECT_TRUE(log.contains("FileDownloadTask: TaskID:"));
    EXPECT_TRUE(log.contains("/file/big StartPos:0 DataSize:0: no memory for the file"));
    EXPECT_TRUE(log.contains("FileDownloadTask::notifyDownloadFailed:（TaskID:"));
    // Nothing was asked for bytes that had nowhere to go.
    EXPECT_TRUE(ranges(peer).empty());
    // A size the allocator grants still arrives.
    endings = runOne(quickSettings(), peer.url("/file/small"), emptyBuffer(), 0, 0);
    ASSERT_EQ(1u, endings.size());
    EXPECT_EQ("ok", endings[0].kind);
}

TEST(BlockDownloaderTest, RandomUrlModePicksEachRequestsMirrorWithRand)
{
    RangePeer first, second;
    // 1280000 / 128000 gives 10 blocks, and with the HEAD that makes the 11 picks drawn below.
    std::string body = makeBody(1280000);
    first.addFile("x", body);
    second.addFile("x", body);
    FileDownloaderSettings settings = quickSettings();
    settings.baseUrls = {first.url(""), second.url("")};
    settings.urlMode = 1;
    // The picks the downloader will make: the HEAD's first, then one per block in block order.
    const unsigned seed = 20261212;
    // Seeding again before runOne replays this sequence for the downloader, provided its rand()
    // calls are the only ones in between.
    srand(seed);
    std::vector<int> picks;
    for (int i = 0; i < 11; ++i)
    {
        // A pick of 0 means the first mirror and 1 means the second.
        picks.push_back(rand() % 2);
    }
    // Both mirrors must get at least one block; otherwise the test could not tell random picks
    // from a fixed choice.
    ASSERT_NE(std::count(picks.begin() + 1, picks.end(), 0), 0);
    ASSERT_NE(std::count(picks.begin() + 1, picks.end(), 1), 0);
    srand(seed);
    std::vector<Ending> endings = runOne(settings, "/file/x", emptyBuffer(), 0, 0);
    ASSERT_EQ(1u, endings.size());
    EXPECT_EQ("ok", endings[0].kind);
    EXPECT_TRUE(endings[0].data == body);
    EXPECT_EQ(picks[0] == 0 ? 1u : 0u, ranges(first, "HEAD").size());
    EXPECT_EQ(picks[0] == 1 ? 1u : 0u, ranges(second, "HEAD").size());
    std::vector<std::string> expectedFirst, expectedSecond;
    for (int block = 0; block < 10; ++block)
    {
        // Block k covers k*128000 to k*128000+127999; for example, block 9 is 1152000-1279999.
        std::string range =
            "bytes=" + std::to_string(block * 128000) + "-" + std::to_string(block * 128000 + 127999);
        (picks[block + 1] == 0 ? expectedFirst : expectedSecond).push_back(range);
    }
    std::vector<std::string> gotFirst = ranges(first), gotSecond = ranges(second);
    std::sort(gotFirst.begin(), gotFirst.end());
    std::sort(gotSecond.begin(), gotSecond.end());
    std::sort(expectedFirst.begin(), expectedFirst.end());
    std::sort(expectedSecond.begin(), expectedSecond.end());
    EXPECT_EQ(expectedFirst, gotFirst);
    EXPECT_EQ(expectedSecond, gotSecond);
}

TEST(BlockDownloaderTest, NotModifiedAnswerResumesTheBlocksOnlyWithBreakPoints)
{
    const std::string body = makeBody(300000);
    const std::string lastModified = "Sat, 12 Dec 2026 10:00:00 GMT";
    for (bool breakPoint : {true, false})
    {
        FileDownloaderSettings settings = quickSettings();
        settings.useBreakPointDownload = breakPoint;
        // No session can be had: the task is driven here, by its answers, and nothing goes out.
        settings.maxConnectionCount = 0;
        FileDownloader downloader(settings);
        Recorder recorder;
        Poco::SharedPtr<Poco::MemoryDataStream> buffer = emptyBuffer();
        // Nothing is sent to this address, since no session can be had.
        FileDownloadTask task(&downloader, "http://127.0.0.1:9/file/z", buffer, &recorder, nullptr, 5, 0, 0);
        task.start();
        Poco::Net::HTTPResponse whole(Poco::Net::HTTPResponse::HTTP_OK);
        whole.setContentLength(static_cast<std::streamsize>(body.size()));
        whole.set("Last-Modified", lastModified);
        // The 300000-byte answer yields two blocks, 0-127999 and 128000-299999.
        task.OnHead(whole);
        Poco::FileBlockSet* blocks = task.getBlockSet();
        ASSERT_EQ(2u, blocks->getBlockCount());
        EXPECT_EQ(lastModified, blocks->getLastModified());
        Poco::FileBlock* first = blocks->getBlock(0);
        Poco::FileBlock* second = blocks->getBlock(1);
        // Part of each block arrived before the pause.
        first->OnBody(body.data(), 1000);
        second->OnBody(body.data() + 128000, 5000);
        ASSERT_EQ(6000u, task.getDownloadSize());

        LogCapture log;
        Poco::Net::HTTPResponse notModified(Poco::Net::HTTPResponse::HTTP_NOT_MODIFIED);
        // A 304 answer is handled as a new head for a task that already has blocks.
        task.OnHead(notModified);
        EXPECT_TRUE(log.contains("FileDownloadTask::OnHead:响应头接收完毕("));
        ASSERT_EQ(2u, blocks->getBlockCount());
        EXPECT_EQ(300000u, task.getDataSize());
        if (breakPoint)
        {
            // The same blocks go on from where they stopped, with the bytes they had.
            EXPECT_EQ(first, blocks->getBlock(0));
            EXPECT_EQ(1000u, blocks->getBlock(0)->getCurrent());
            // A block's position is absolute in the file, so the second block stands at 128000 +
            // 5000 = 133000.
            EXPECT_EQ(133000u, blocks->getBlock(1)->getCurrent());
            EXPECT_EQ(6000u, task.getDownloadSize());
            EXPECT_EQ(lastModified, blocks->getLastModified());
            EXPECT_EQ(0, memcmp(buffer->getBuffer(), body.data(), 1000));
            EXPECT_EQ(0, memcmp(buffer->getBuffer() + 128000, body.data() + 128000, 5000));
        }
        else
        {
            // Without break points the file starts over.
            EXPECT_EQ(0u, blocks->getBlock(0)->getCurrent());
            // Without break points, each block goes back to its start, so the second returns to
            // 128000.
            EXPECT_EQ(128000u, blocks->getBlock(1)->getCurrent());
            EXPECT_EQ(0u, task.getDownloadSize());
            EXPECT_EQ("", blocks->getLastModified());
        }
        EXPECT_TRUE(recorder.endings().empty());
    }
}

TEST(BlockDownloaderTest, BigFileArrivesWholeWhileItsPagesAreWarmedAhead)
{
    // Above the size at which a task faults its buffer in ahead of the blocks, on other threads.
    const size_t size = 33u << 20;
    RangePeer peer;
    std::shared_ptr<const std::string> body = std::make_shared<const std::string>(makeBody(size, 77u));
    // The body is shared through a pointer, so the peer and the test compare against the same 33
    // MiB copy.
    peer.addFile("big", body);
    FileDownloaderSettings settings = quickSettings();
    settings.maxBlockCount = 4;
    settings.blockSize = 1u << 20;
    struct Case
    {
        long long start, size;
    };
    // The task's own buffer after a HEAD, and a creator's buffer for a given range.
    for (const Case& c : {Case{0, 0}, Case{4096, static_cast<long long>(size) - 4096}})
    {
        // 33 MiB through the sanitizers on a loaded machine, beside the warmer's own threads: a
        // minute is not enough there.
        std::vector<Ending> endings =
            runOne(settings, peer.url("/file/big"), emptyBuffer(static_cast<unsigned>(c.size)), c.start,
                   c.size, 2.0 * testwait::kPatienceMs / 1000);
        ASSERT_EQ(1u, endings.size());
        EXPECT_EQ("ok", endings[0].kind);
        // The data must hold every byte from the start position to the file's end.
        ASSERT_EQ(size - c.start, endings[0].data.size());
        EXPECT_EQ(0, memcmp(endings[0].data.data(), body->data() + c.start, endings[0].data.size()))
            << "start " << c.start;
    }
}
