// A download body's buffer on its own: growth, the move of the bytes received before a growth into
// the new block over the chunks that follow, and its limits.
#include "Downloader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using cocos2d::TaskBody;

namespace
{

// Byte i is (i * 13 + i / 509) & 0xff, which repeats every 509 * 256 bytes: one period is computed
// and the rest copied, since the tests' unoptimised (and sanitized) code would take long over tens of
// MiB.
std::string pattern(size_t size)
{
    const size_t period = 509 * 256;
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size && i < period; ++i)
    {
        bytes[i] = static_cast<char>((i * 13 + i / 509) & 0xff);
    }
    for (size_t done = period; done < size; done *= 2)
    {
        bytes.replace(done, std::min(done, size - done), bytes, 0, std::min(done, size - done));
    }
    return bytes;
}

TEST(TaskBodyTest, BytesSurviveEveryGrowthWhateverTheChunks)
{
    const size_t kMiB = 1024 * 1024;
    struct
    {
        size_t expected;
        size_t chunk;
    } cases[] = {
        {1, 1},
        {100000, 7},
        {24 * kMiB + 11, 16384},
        // Chunks longer than a slice of the move: the body grows again while the old block is
        // still moving.
        {20 * kMiB + 3, 3 * kMiB + 5},
        // One chunk is the whole body.
        {5 * kMiB, 5 * kMiB},
    };
    for (const auto& c : cases)
    {
        std::string whole = pattern(c.expected);
        TaskBody body(c.expected);
        bool sawMove = false;
        for (size_t at = 0; at < whole.size(); at += c.chunk)
        {
            size_t length = std::min(c.chunk, whole.size() - at);
            ASSERT_EQ(TaskBody::kAppended, body.append(whole.data() + at, length))
                << c.expected << " at " << at;
            sawMove = sawMove || body.isMoving();
            ASSERT_LE(body.size(), body.capacity());
        }
        EXPECT_TRUE(body.isComplete());
        EXPECT_EQ(c.expected, body.capacity());
        EXPECT_TRUE(std::string(body.data(), body.size()) == whole) << c.expected << " by " << c.chunk;
        EXPECT_FALSE(body.isMoving());
        if (c.expected == 24 * kMiB + 11)
        {
            EXPECT_TRUE(sawMove) << "a growth of several MiB moved the old block at once";
        }
    }
}

TEST(TaskBodyTest, CapacityDoublesThenTakesTheWholeBodyOnceAQuarterArrived)
{
    const size_t expected = 64 * 1024 * 1024;
    TaskBody body(expected);
    std::string chunk = pattern(64 * 1024);
    std::vector<size_t> capacities;
    while (body.size() < expected / 2)
    {
        ASSERT_EQ(TaskBody::kAppended, body.append(chunk.data(), chunk.size()));
        if (capacities.empty() || capacities.back() != body.capacity())
        {
            capacities.push_back(body.capacity());
        }
    }
    // 64 KiB doubling up to 8 MiB, then all of it: never more than four times what has arrived.
    std::vector<size_t> want;
    for (size_t c = 64 * 1024; c < expected / 4; c *= 2)
    {
        want.push_back(c);
    }
    want.push_back(expected);
    EXPECT_EQ(want, capacities);
}

TEST(TaskBodyTest, MoreThanExpectedIsRefusedAndKeepsWhatArrived)
{
    TaskBody body(10);
    EXPECT_EQ(TaskBody::kAppended, body.append("0123456", 7));
    EXPECT_EQ(TaskBody::kTooLong, body.append("789A", 4));
    EXPECT_EQ(7u, body.size());
    EXPECT_EQ(TaskBody::kAppended, body.append("789", 3));
    EXPECT_EQ(std::string("0123456789"), std::string(body.data(), body.size()));
}

} // namespace
