// How the downloader shares the frame: transfers that pause when a frame's time for them is over and
// go on in the next one or in the loop's wait for it, and the memory kept for bodies given back once
// nothing is downloading.
#include "CCLuaAllocator.h"
#include "DownloaderTestSupport.h"
#include "platform/CCIdleWork.h"

#include <chrono>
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

TEST_F(DownloaderTest, TheWaitBetweenFramesTakesInDataButOnlyTheUpdateCallsLua)
{
    std::string body = patternBytes(4 * 1024 * 1024 + 3);
    peer->addFile("big", body);
    // Frames alone would take one 64 KiB chunk each: 65 frames at least.
    downloader->setDriveBudget(0);
    setOption("BUFFERSIZE", "65536");
    get("big", peer->url("/file/big"));
    frame();
    int frames = 1;
    while (resultCount() == 0 && frames < 40)
    {
        cocos2d::CCIdleWork::runFor(0.25);
        EXPECT_EQ(0, resultCount()) << "a handler ran outside the frame's update";
        frame();
        ++frames;
    }
    ASSERT_EQ(1, resultCount());
    ASSERT_EQ("successed", result(0).status) << result(0).data;
    EXPECT_TRUE(result(0).data == body) << result(0).data.size() << " bytes";
    EXPECT_LE(frames, 20);

    // Nothing running: the wait is left to the caller at once.
    auto start = std::chrono::steady_clock::now();
    cocos2d::CCIdleWork::runFor(0.5);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
}

TEST_F(DownloaderTest, ALargeBodyBecomesTheLuaStringAndItsMemoryIsGivenBackOnceNothingDownloads)
{
    cocos2d::CCLuaAllocator::trimCache();
    std::string body = patternBytes(2 * 1024 * 1024);
    peer->addFile("f", body);
    get("f", peer->url("/file/f"));
    ASSERT_TRUE(pumpUntilResults(1));
    ASSERT_TRUE(result(0).data == body);
    // The body's block is the string's: collected, it is kept for the next body.
    EXPECT_EQ(0u, cocos2d::CCLuaAllocator::cachedBytes());
    lua("results = {}; collectgarbage('collect')");
    EXPECT_GE(cocos2d::CCLuaAllocator::cachedBytes(), body.size());
    frame();
    EXPECT_EQ(0u, cocos2d::CCLuaAllocator::cachedBytes());
}

} // namespace
