// How the downloader shares the frame: transfers that pause when a frame's time for them is over and
// go on in the next one or in the loop's wait for it, and bodies whose memory follows what arrives.
#include "DownloaderTestSupport.h"
#include "platform/CCIdleWork.h"
#include "platform/CCProcessHeap.h"

#include <chrono>
#include <map>
#include <vector>

using namespace downloadertest;

namespace
{

// Tens of MiB through a sanitized build on a loaded machine can take minutes: the wait is for the
// body to arrive, never a rate it must reach.
const double kBigBodyPatience = 4 * testwait::kPatienceMs / 1000.0;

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
        }));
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
    ASSERT_TRUE(pumpUntilResults(3));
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
        // The wait is left as soon as no transfer runs: its length only bounds a wait that never
        // ends, and how much each wait takes in never depends on the machine's speed.
        cocos2d::CCIdleWork::runFor(testwait::kPatienceMs / 1000.0);
        EXPECT_EQ(0, resultCount()) << "a handler ran outside the frame's update";
        frame();
        ++frames;
    }
    ASSERT_EQ(1, resultCount());
    ASSERT_EQ("successed", result(0).status) << result(0).data;
    EXPECT_TRUE(result(0).data == body) << result(0).data.size() << " bytes";
    EXPECT_LE(frames, 20);

    // Nothing running: the wait is left to the caller at once, not after the time it was given.
    auto start = std::chrono::steady_clock::now();
    cocos2d::CCIdleWork::runFor(2 * testwait::kPatienceMs / 1000.0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(testwait::kPatienceMs));
}

TEST_F(DownloaderTest, BodiesFinishedTogetherReachLuaOnePerFrameInOrderWhenTheHandOverHasNoTime)
{
    const char* const tags[] = {"a", "b", "c"};
    std::map<std::string, std::string> bodies;
    std::vector<Poco::Int64> ids;
    for (const char* tag : tags)
    {
        bodies[tag] = patternBytes(300000 + bodies.size());
        peer->addFile(tag, bodies[tag]);
    }
    downloader->setHandOverBudget(0);
    // A frame's own drive takes one chunk per transfer: only the waits between frames finish them.
    downloader->setDriveBudget(0);
    setOption("BUFFERSIZE", "16384");
    for (const char* tag : tags)
    {
        ids.push_back(get(tag, peer->url(std::string("/file/") + tag)));
    }
    // The first frame starts the transfers; the wait between frames then takes in the rest, so that
    // every body is whole before the next update.
    frame();
    auto running = [&]
    {
        for (Poco::Int64 id : ids)
        {
            Poco::SharedPtr<cocos2d::Task> task = downloader->findTask(id);
            if (task && !(task->getBody() && task->getBody()->isComplete()))
            {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(testwait::waitUntil(
        [&]
        {
            cocos2d::CCIdleWork::runFor(0.05);
            return !running();
        }));
    ASSERT_EQ(0, resultCount());
    for (int expected = 1; expected <= 3; ++expected)
    {
        frame();
        EXPECT_EQ(expected, resultCount());
    }
    ASSERT_EQ(3, resultCount());
    for (int i = 0; i < 3; ++i)
    {
        Result r = result(i);
        EXPECT_EQ(tags[i], r.tag);
        EXPECT_EQ("successed", r.status) << r.data;
        EXPECT_TRUE(r.data == bodies[r.tag]) << r.tag << " gave " << r.data.size() << " bytes";
    }
}

TEST_F(DownloaderTest, ABodyOfSixtyFourMiBReachesLuaWholeAndItsBufferGoesAfterTheCall)
{
    // The peer serves the test's own copy, and the result is read out of Lua once: every copy of
    // 64 MiB costs seconds in a sanitized build on a loaded machine.
    std::shared_ptr<const std::string> body =
        std::make_shared<const std::string>(patternBytes(64 * 1024 * 1024 + 5));
    peer->addFile("f", body);
    Poco::Int64 id = get("f", peer->url("/file/f"));
    ASSERT_TRUE(pumpUntilResults(1, kBigBodyPatience));
    Result r = result(0);
    ASSERT_EQ("successed", r.status) << r.data;
    EXPECT_TRUE(r.data == *body) << r.data.size() << " bytes";
    EXPECT_TRUE(downloader->findTask(id).isNull());
}

TEST_F(DownloaderTest, OnceTheLastBodyIsHandedOverItsBufferGoesBackToTheSystem)
{
    cocos2d::CCProcessHeap::configure();
    if (!cocos2d::CCProcessHeap::isConfigured())
    {
        GTEST_SKIP() << "the allocator in use takes no heap settings";
    }
    const size_t size = 48 * 1024 * 1024;
    peer->addFile("f", patternBytes(size));
    cocos2d::CCProcessHeap::releaseFreeMemory();
    size_t before = cocos2d::CCProcessHeap::residentBytes();
    get("f", peer->url("/file/f"));
    ASSERT_TRUE(pumpUntilResults(1, kBigBodyPatience));
    // Lua holds the body's string; the buffer it was copied from and the blocks the buffer grew
    // through are gone from the process.
    size_t after = cocos2d::CCProcessHeap::residentBytes();
    EXPECT_LT(after, before + size + size / 2) << (after - before) / 1024 << " KiB more";
    ASSERT_EQ("successed", result(0).status);
    EXPECT_EQ(size, result(0).data.size());
}

TEST_F(DownloaderTest, MemoryFollowsTheBytesThatArriveNotTheLengthAServerAnnounces)
{
    // 500 MiB announced, 1 KiB sent, then silence: the task holds a small buffer meanwhile.
    Poco::Int64 id = get("huge", peer->url("/stall?announce=524288000&send=1024"));
    const cocos2d::TaskBody* body = NULL;
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            Poco::SharedPtr<cocos2d::Task> task = downloader->findTask(id);
            body = task ? task->getBody() : NULL;
            return body && body->size() == 1024;
        }));
    EXPECT_EQ(524288000u, body->expected());
    EXPECT_LE(body->capacity(), 64u * 1024);
    peer->release();
}

TEST_F(DownloaderTest, BodiesAboveTheLimitAndTransfersBelowTheLowSpeedLimitFail)
{
    peer->addFile("two-k", patternBytes(2000));
    setOption("MAXRETRYCOUNT", "0");
    // The default limit refuses a 600 MiB announcement as soon as its first bytes come.
    get("announced", peer->url("/stall?announce=629145600&send=10"));
    ASSERT_TRUE(pumpUntilResults(1));
    EXPECT_EQ("failed", result(0).status);
    EXPECT_EQ(std::to_string(CURLE_WRITE_ERROR), result(0).data);

    setOption("MAXBODYSIZE", "1000");
    get("whole", peer->url("/file/two-k"));
    get("range", peer->url("/file/two-k"), 0, 1500);
    get("small range", peer->url("/file/two-k"), 100, 1000);
    ASSERT_TRUE(pumpUntilResults(4));
    std::map<std::string, Result> byTag;
    for (int i = 1; i < 4; ++i)
    {
        byTag[result(i).tag] = result(i);
    }
    EXPECT_EQ(std::to_string(CURLE_WRITE_ERROR), byTag["whole"].data);
    EXPECT_EQ(std::to_string(CURLE_WRITE_ERROR), byTag["range"].data);
    EXPECT_EQ("successed", byTag["small range"].status);
    EXPECT_EQ(1000u, byTag["small range"].data.size());

    // Ten bytes a second never go quiet for the read time-out, but stay below 100 bytes a second.
    // The downloader's own time-out is on the test's clock, which stands still: only libcurl's
    // low-speed limit, on the real clock, can end the transfer with a time-out. It does so about a
    // second after the transfer starts; a slow machine may take longer, but far less than the peer
    // trickles (as long as a test waits for anything), after which the transfer would end otherwise.
    setOption("READTIMEOUT", "1");
    setOption("LOWSPEEDLIMIT", "100");
    auto start = std::chrono::steady_clock::now();
    get("trickle", peer->url("/trickle?announce=900&every=100"));
    ASSERT_TRUE(pumpUntilResults(5));
    EXPECT_EQ("failed", result(4).status);
    EXPECT_EQ(std::to_string(CURLE_OPERATION_TIMEDOUT), result(4).data);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(testwait::kPatienceMs / 2));
    peer->release();
}

} // namespace
