// How the downloader shares the frame: transfers that pause when a frame's time for them is over and
// go on in the next one, bodies handed to Lua spread over frames in their order, and the memory kept
// for bodies given back once nothing is downloading.
#include "CCLuaAllocator.h"
#include "DownloaderTestSupport.h"

#include <map>

using namespace downloadertest;

namespace
{

TEST_F(DownloaderTest, LargeBodiesArriveWholeThroughFramesThatPauseThem)
{
    std::string whole = patternBytes(3 * 1024 * 1024 + 17);
    std::string sliced = patternBytes(5 * 1024 * 1024);
    peer->addFile("whole", whole);
    peer->addFile("sliced", sliced);
    // No time at all: every transfer takes the chunk it kept and one more per frame, then pauses.
    downloader->setDriveBudget(0);
    setOption("BUFFERSIZE", "65536");
    Poco::Int64 id = get("whole", peer->url("/file/whole"));
    get("sliced", peer->url("/file/sliced"), 1000, 2 * 1024 * 1024);

    bool sawPause = false;
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            Poco::SharedPtr<cocos2d::Task> task = downloader->findTask(id);
            sawPause = sawPause || (task && task->isPaused());
            return resultCount() == 2;
        },
        30.0));
    EXPECT_TRUE(sawPause);
    for (int i = 0; i < 2; ++i)
    {
        Result r = result(i);
        ASSERT_EQ("successed", r.status) << r.tag << ": " << r.data;
        const std::string expected = r.tag == "whole" ? whole : sliced.substr(1000, 2 * 1024 * 1024);
        EXPECT_TRUE(r.data == expected) << r.tag << " gave " << r.data.size() << " bytes";
    }
    EXPECT_EQ(1, peer->requestCount("/file/whole"));
}

TEST_F(DownloaderTest, BodyRefusedWhenAPausedTransferResumesFailsWithItsCode)
{
    peer->addFile("big", patternBytes(400000));
    downloader->setDriveBudget(0);
    setOption("BUFFERSIZE", "16384");
    setOption("MAXRETRYCOUNT", "0");
    struct
    {
        const char* tag;
        std::string path;
        int startPos;
        int dataSize;
        int code;
    } cases[] = {
        {"range answered with the whole resource", "/file/big?norange", 0, 20000, CURLE_WRITE_ERROR},
        {"chunked without a length", "/chunked/300000", 0, 0, CURLE_WRITE_ERROR},
        {"fewer bytes than announced", "/length?announce=300000&send=100000", 0, 0, CURLE_PARTIAL_FILE},
    };
    for (const auto& c : cases)
    {
        get(c.tag, peer->url(c.path), c.startPos, c.dataSize);
    }
    ASSERT_TRUE(pumpUntilResults(3, 30.0));
    // They end in whatever order their failures come.
    std::map<std::string, Result> byTag;
    for (int i = 0; i < 3; ++i)
    {
        byTag[result(i).tag] = result(i);
    }
    for (const auto& c : cases)
    {
        ASSERT_EQ(1u, byTag.count(c.tag)) << c.tag;
        EXPECT_EQ("failed", byTag[c.tag].status) << c.tag;
        EXPECT_EQ(std::to_string(c.code), byTag[c.tag].data) << c.tag;
    }
    pumpFor(0.05);
    EXPECT_EQ(3, resultCount());
    EXPECT_EQ(0u, downloader->getTaskCount());
}

TEST_F(DownloaderTest, BodiesBeyondAFramesShareWaitInOrderAndMayStillBeCancelled)
{
    // Any body fills a frame's share: one body per frame.
    downloader->setHandOverLimit(1);
    get("a", peer->url("/hold/a"));
    get("b", peer->url("/hold/b"));
    Poco::Int64 c = get("c", peer->url("/hold/c"));
    int cancelled = handlerOf(idOf("b"));
    ASSERT_TRUE(pumpUntil([&] { return peer->inFlight() == 3; }));
    peer->release();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    frame();
    ASSERT_EQ(1, resultCount());
    EXPECT_EQ("a", result(0).tag);
    EXPECT_EQ(2u, downloader->getWaitingCount());
    EXPECT_EQ(2u, downloader->getTaskCount());

    // A waiting task is still the script's to cancel: its handler is then never called.
    lua("d:cancelTask(ids.b)");
    EXPECT_FALSE(handlerStored(cancelled));
    frame();
    ASSERT_EQ(2, resultCount());
    EXPECT_EQ("c", result(1).tag);
    EXPECT_EQ("held", result(1).data);
    EXPECT_EQ(nullptr, downloader->findTask(c).get());
    EXPECT_EQ(0u, downloader->getWaitingCount());
    pumpFor(0.05);
    EXPECT_EQ(2, resultCount());
}

TEST_F(DownloaderTest, MemoryKeptForBodiesIsGivenBackOnceNothingDownloads)
{
    cocos2d::CCLuaAllocator::trimCache();
    std::string body = patternBytes(2 * 1024 * 1024);
    peer->addFile("f", body);
    get("f", peer->url("/file/f"));
    ASSERT_TRUE(pumpUntilResults(1));
    ASSERT_TRUE(result(0).data == body);
    // The body's block was given back for the next body's string.
    EXPECT_GE(cocos2d::CCLuaAllocator::cachedBytes(), body.size());
    frame();
    EXPECT_EQ(0u, cocos2d::CCLuaAllocator::cachedBytes());
}

} // namespace
