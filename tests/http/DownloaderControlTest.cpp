// The downloader's control surface through Lua: cancel, reset, the connection limit, the read
// time-out, options, what reaches the log, and the binding's argument checks.
#include "DownloaderTestSupport.h"

using namespace downloadertest;

namespace
{

TEST_F(DownloaderTest, CancelBeforeTheTransferNeverCallsAndReleasesTheHandler)
{
    peer->addFile("f", "body");
    Poco::Int64 id = get("c", peer->url("/file/f"));
    int handler = handlerOf(id);
    ASSERT_TRUE(handlerStored(handler));
    lua("d:cancelTask(ids.c)");
    EXPECT_FALSE(handlerStored(handler));
    EXPECT_EQ(0u, downloader->getTaskCount());
    EXPECT_EQ(0u, downloader->getPendingCount());

    pumpFor(0.1);
    EXPECT_EQ(0, resultCount());
    EXPECT_TRUE(peer->requests().empty());
}

TEST_F(DownloaderTest, CancelDuringTheTransferEndsItAtOnceWithoutACall)
{
    Poco::Int64 id = get("c", peer->url("/hold/c"));
    int handler = handlerOf(id);
    ASSERT_TRUE(pumpUntil([&] { return peer->inFlight() == 1; }));
    ASSERT_TRUE(downloader->findTask(id)->isRunning());

    lua("d:cancelTask(ids.c)");
    EXPECT_FALSE(handlerStored(handler));
    EXPECT_EQ(0u, downloader->getActiveCount());
    // The connection is gone: the peer's answer goes nowhere.
    peer->release();
    EXPECT_TRUE(pumpUntil([&] { return peer->inFlight() == 0; }));
    pumpFor(0.05);
    EXPECT_EQ(0, resultCount());
}

TEST_F(DownloaderTest, CancelOfAnIdAlreadyNotifiedOnlyLogs)
{
    peer->addFile("f", "x");
    Poco::Int64 id = get("c", peer->url("/file/f"));
    ASSERT_TRUE(pumpUntilResults(1));
    luahosttest::LogCapture log;
    lua("d:cancelTask(ids.c)");
    EXPECT_TRUE(log.contains("cancelTask cannot find ID:" + std::to_string(id)));
    EXPECT_EQ(1, resultCount());
}

TEST_F(DownloaderTest, ResetDropsEveryTaskWithoutCallsAndKeepsOnlyTheReadTimeout)
{
    peer->addFile("f", "after");
    setOption("READTIMEOUT", "5");
    setOption("MAXCONNECTS", "1");
    setOption("MAXRETRYCOUNT", "7");
    setOption("BUFFERSIZE", "4096");
    Poco::Int64 running = get("running", peer->url("/hold/r"));
    Poco::Int64 pending = get("pending", peer->url("/hold/p"));
    int handlers[] = {handlerOf(running), handlerOf(pending)};
    ASSERT_TRUE(pumpUntil([&] { return peer->inFlight() == 1; }));
    ASSERT_EQ(1u, downloader->getPendingCount());

    downloader->reset();
    EXPECT_EQ(0u, downloader->getTaskCount());
    EXPECT_FALSE(handlerStored(handlers[0]));
    EXPECT_FALSE(handlerStored(handlers[1]));
    EXPECT_EQ(5, downloader->getReadTimeout());
    EXPECT_EQ(10, downloader->getMaxConnects());
    EXPECT_EQ(3, downloader->getMaxRetryCount());
    EXPECT_EQ(cocos2d::Downloader::kDefaultBufferSize, downloader->getBufferSize());
    EXPECT_TRUE(downloader->isVerbose());

    // Still scheduled after the reset, and ids go on counting.
    Poco::Int64 after = get("after", peer->url("/file/f"));
    EXPECT_GT(after, pending);
    ASSERT_TRUE(pumpUntilResults(1));
    EXPECT_EQ("after", result(0).tag);
    EXPECT_EQ("after", result(0).data);
    peer->release();
    pumpFor(0.05);
    EXPECT_EQ(1, resultCount());
}

// The restart resets the downloader from inside a scheduler tick, after every schedule was dropped.
class RestartStep : public cocos2d::CCObject
{
public:
    void update(float) override
    {
        cocos2d::CCScheduler* scheduler = cocos2d::CCDirector::sharedDirector()->getScheduler();
        scheduler->unscheduleUpdateForTarget(this);
        scheduler->unscheduleAll();
        cocos2d::Downloader::defaultDownloader()->reset();
        ran = true;
    }
    bool ran = false;
};

TEST_F(DownloaderTest, ResetInsideATickAfterUnschedulingAllKeepsTheUpdateScheduled)
{
    peer->addFile("f", "still running");
    RestartStep step;
    cocos2d::CCDirector::sharedDirector()->getScheduler()->scheduleUpdateForTarget(&step, 0, false);
    frame();
    ASSERT_TRUE(step.ran);
    get("after", peer->url("/file/f"));
    ASSERT_TRUE(pumpUntilResults(1));
    EXPECT_EQ("still running", result(0).data);
}

TEST_F(DownloaderTest, EngineDestroysItsDownloaderWithTheTransfersStillRunning)
{
    get("held", peer->url("/hold/x"));
    ASSERT_TRUE(pumpUntil([&] { return peer->inFlight() == 1; }));
    cocos2d::CCScriptEngineManager::sharedManager()->removeScriptEngine();
    EXPECT_EQ(nullptr, cocos2d::Downloader::defaultDownloader());
    engine = cocos2d::CCLuaEngine::defaultEngine();
    cocos2d::CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
    EXPECT_NE(nullptr, cocos2d::Downloader::defaultDownloader());
}

TEST_F(DownloaderTest, ManyTasksNeverRunMoreThanTheConnectionLimit)
{
    setOption("MAXCONNECTS", "3");
    for (int i = 0; i < 10; ++i)
    {
        get("t" + std::to_string(i), peer->url("/hold/" + std::to_string(i)));
    }
    ASSERT_TRUE(pumpUntil([&] { return peer->inFlight() == 3; }));
    pumpFor(0.1);
    EXPECT_EQ(3, peer->inFlight());
    EXPECT_EQ(3u, downloader->getActiveCount());
    EXPECT_EQ(7u, downloader->getPendingCount());

    peer->release();
    ASSERT_TRUE(pumpUntilResults(10));
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ("successed", result(i).status);
    }
    EXPECT_EQ(3, peer->maxInFlight());
}

TEST_F(DownloaderTest, PendingTaskStartsInTheFrameAfterASlotIsFreed)
{
    peer->addFile("f", "f");
    setOption("MAXCONNECTS", "1");
    get("held", peer->url("/hold/a"));
    Poco::Int64 waiting = get("waiting", peer->url("/file/f"));
    ASSERT_TRUE(pumpUntil([&] { return peer->inFlight() == 1; }));
    peer->release();
    ASSERT_TRUE(pumpUntil([&] { return resultCount() == 1; }));
    // Notified in this frame; the next one starts the waiting task.
    ASSERT_EQ(1u, downloader->getPendingCount());
    ASSERT_FALSE(downloader->findTask(waiting)->isRunning());
    frame();
    EXPECT_EQ(0u, downloader->getPendingCount());
    ASSERT_TRUE(pumpUntilResults(2));
    EXPECT_EQ("f", result(1).data);
}

TEST_F(DownloaderTest, StalledServerTimesOutOnEveryAttemptRetriesIncluded)
{
    setOption("READTIMEOUT", "1");
    setOption("MAXRETRYCOUNT", "1");
    // The read time-out is the downloader's, on the test's clock; libcurl's low-speed limit would
    // end the stalled transfer too, on the real clock, whenever a slow machine lets it.
    setOption("LOWSPEEDLIMIT", "0");
    // Each attempt gets one byte more than the one before, so that its body tells it apart.
    const std::string path = "/stall?announce=100&send=10,11";
    Poco::Int64 id = get("s", peer->url(path));

    for (int attempt = 1; attempt <= 2; ++attempt)
    {
        SCOPED_TRACE(attempt);
        // The time-out counts from the attempt's last header line or body byte: all of them are in
        // before the clock moves.
        ASSERT_TRUE(pumpUntil(
            [&]
            {
                Poco::SharedPtr<cocos2d::Task> task = downloader->findTask(id);
                return task && task->getBody() && task->getBody()->size() == size_t(9 + attempt);
            }));
        EXPECT_EQ(attempt, peer->requestCount(path));
        // One whole second is not more than the time-out; two are.
        clock.advance(1.9);
        frame();
        EXPECT_EQ(0, resultCount());
        clock.advance(0.2);
        frame();
    }
    ASSERT_EQ(1, resultCount());
    EXPECT_EQ("failed", result(0).status);
    EXPECT_EQ(std::to_string(CURLE_OPERATION_TIMEDOUT), result(0).data);
    EXPECT_EQ(2, peer->requestCount(path));
}

TEST_F(DownloaderTest, ReadTimeoutZeroLeavesAStalledTransferToTheConnection)
{
    setOption("READTIMEOUT", "0");
    setOption("MAXRETRYCOUNT", "0");
    get("s", peer->url("/stall?announce=100&send=10"));
    ASSERT_TRUE(pumpUntil([&] { return peer->inFlight() == 1; }));
    clock.advance(1000);
    pumpFor(0.05);
    EXPECT_EQ(0, resultCount());
    // The peer closes the stalled connection: 10 of 100 bytes arrived.
    peer->release();
    ASSERT_TRUE(pumpUntilResults(1));
    EXPECT_EQ(std::to_string(CURLE_PARTIAL_FILE), result(0).data);
}

TEST_F(DownloaderTest, OptionsReadDecimalIntegersAndRefuseWhatWouldStopTransfers)
{
    luahosttest::LogCapture log;
    lua("k, v = d:setOption('NOSUCHKEY', 'x')\n"
        "assert(k == 'NOSUCHKEY' and v == 'x')\n"
        "k, v = d:setOption('CONNECTTIMEOUT', 12)\n"
        "assert(k == 'CONNECTTIMEOUT' and v == '12')");
    EXPECT_EQ(12, downloader->getConnectTimeout());

    struct
    {
        const char* key;
        const char* value;
        int (cocos2d::Downloader::*read)() const;
        int expected;
    } cases[] = {
        {"MAXCONNECTS", "4", &cocos2d::Downloader::getMaxConnects, 4},
        {"MAXCONNECTS", "0", &cocos2d::Downloader::getMaxConnects, 4},
        {"MAXCONNECTS", "-2", &cocos2d::Downloader::getMaxConnects, 4},
        {"TTIMEOUT", "  7", &cocos2d::Downloader::getTotalTimeout, 7},
        {"TTIMEOUT", "8 ", &cocos2d::Downloader::getTotalTimeout, 7},
        {"READTIMEOUT", "+9", &cocos2d::Downloader::getReadTimeout, 9},
        {"READTIMEOUT", "abc", &cocos2d::Downloader::getReadTimeout, 9},
        {"MAXRETRYCOUNT", "2", &cocos2d::Downloader::getMaxRetryCount, 2},
        {"BUFFERSIZE", "65536", &cocos2d::Downloader::getBufferSize, 65536},
        {"BUFFERSIZE", "1.5", &cocos2d::Downloader::getBufferSize, 65536},
        {"buffersize", "1", &cocos2d::Downloader::getBufferSize, 65536},
    };
    for (const auto& c : cases)
    {
        setOption(c.key, c.value);
        EXPECT_EQ(c.expected, (downloader->*c.read)()) << c.key << "=" << c.value;
    }
    setOption("VERBOSE", "0");
    EXPECT_FALSE(downloader->isVerbose());
    EXPECT_TRUE(log.contains("setOption MAXCONNECTS [0] refused"));
    EXPECT_TRUE(log.contains("Not a valid integer"));
}

TEST_F(DownloaderTest, NegativeRetryCountStillEndsWithOneCall)
{
    setOption("MAXRETRYCOUNT", "-1");
    get("n", peer->url("/status/404"));
    ASSERT_TRUE(pumpUntilResults(1));
    pumpFor(0.05);
    EXPECT_EQ(1, resultCount());
    EXPECT_EQ("0", result(0).data);
    EXPECT_EQ(0u, downloader->getTaskCount());
}

TEST_F(DownloaderTest, HeaderLogNeverShowsCookieOrCredentialValues)
{
    luahosttest::LogCapture log;
    std::string url = peer->url("/cookie");
    url.insert(url.find("//") + 2, "user:pw-secret@");
    get("c", url);
    ASSERT_TRUE(pumpUntilResults(1));
    EXPECT_EQ("successed", result(0).status);
    // The secrets were on the wire: the request carried credentials and the answer a cookie.
    ASSERT_EQ(1u, peer->requests().size());
    ASSERT_EQ(1u, peer->requests()[0].headers.count("authorization"));
    const std::string credentials = peer->requests()[0].headers.at("authorization").substr(6);

    EXPECT_TRUE(log.contains("<= Recv header"));
    EXPECT_TRUE(log.contains("Set-Cookie: <hidden>"));
    EXPECT_TRUE(log.contains("Authorization: <hidden>"));
    EXPECT_FALSE(log.contains("peer-cookie-secret"));
    EXPECT_FALSE(log.contains(credentials));
    EXPECT_TRUE(log.contains("task created"));
    EXPECT_TRUE(log.contains("Task download success notify"));
}

TEST_F(DownloaderTest, BindingChecksItsArgumentsAndHandsBackIdsAndUrls)
{
    lua("local same = Downloader:defaultDownloader()\n"
        "assert(tolua.type(same) == 'Downloader')\n"
        "local id, url = d:createTask('http://127.0.0.1:1/a', function() end)\n"
        "assert(tolua.type(id) == 'Poco::Int64', tolua.type(id))\n"
        "assert(url == 'http://127.0.0.1:1/a')\n"
        "d:cancelTask(id)\n"
        "local pid, purl = d:createPostTask('http://127.0.0.1:1/p', {a = 'b'}, function() end)\n"
        "assert(tolua.type(pid) == 'Poco::Int64' and purl == 'http://127.0.0.1:1/p')\n"
        "d:cancelTask(pid)");

    // The binding raises "#ferror in function '<name>'.", which the runtime turns into "error in
    // function '<name>'." followed by the argument's details; a nil self passes the type check and
    // is refused as an invalid self.
    const char* const failures[][2] = {
        {"d:createTask('u', nil)", "error in function 'createTask'."},
        {"d:createTask('u', 'notafunction')", "error in function 'createTask'."},
        {"d:createTask('u', function() end, 0, 0, 0, 0)", "error in function 'createTask'."},
        {"d:createPostTask('u', nil, function() end)", "error in function 'createPostTask'."},
        {"d:cancelTask(5)", "error in function 'cancelTask'."},
        {"d:setOption('k')", "error in function 'setOption'."},
        {"Downloader.createTask(nil, 'u', function() end)", "invalid 'self' in function 'createTask'"},
    };
    for (const auto& failure : failures)
    {
        lua(std::string("local ok, err = pcall(function() ") + failure[0] +
            " end)\n"
            "lastError = ok and 'no error' or tostring(err)");
        EXPECT_NE(std::string::npos, global("lastError").find(failure[1]))
            << failure[0] << ": " << global("lastError");
    }
    EXPECT_EQ(0u, downloader->getTaskCount());
}

TEST_F(DownloaderTest, IdsThatLuaDropsAreCollected)
{
    // Each id is an object of its own that Lua owns: its type has a collector, and collecting
    // thousands of them is clean (the sanitizer build checks that they are freed as they were made).
    lua("assert(type(debug.getregistry()['Poco::Int64']['.collector']) == 'function')\n"
        "for i = 1, 2000 do\n"
        "    local id = d:createTask('http://127.0.0.1:1/x', function() end)\n"
        "    d:cancelTask(id)\n"
        "end\n"
        "collectgarbage('collect')");
    EXPECT_EQ(0u, downloader->getTaskCount());
}

} // namespace
