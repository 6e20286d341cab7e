/*
 * Tests MemoryDataStream and its growing and no-free variants: capacities, cursors, resets, seeks
 * and overflow reporting. The fixture points the overflow handler at recordOverflow, so tests can
 * assert each report's exact text and count, and TearDown restores the previous handler. The last
 * test skips the fixture and checks that the default handler writes the report to the log.
 */
#include "MemoryDataStream.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using Poco::DynamicMemoryDataStream;
using Poco::MemoryDataStream;
using Poco::NoFreeDataStream;

namespace
{

// Shared by every fixture test; SetUp clears it before installing the handler.
std::vector<std::string> g_reports;

void recordOverflow(const char* text)
{
    g_reports.push_back(text);
}

class MemoryDataStreamTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_reports.clear();
        m_previous = MemoryDataStream::setOverflowHandler(recordOverflow);
    }
    void TearDown() override { MemoryDataStream::setOverflowHandler(m_previous); }

    MemoryDataStream::OverflowHandler m_previous = nullptr;
};

// A fixed stream of capacity 0 refuses a 1-byte write with one report, while the growing one
// reaches 2 = 2 * (1 + 0) bytes and adds no report.
TEST_F(MemoryDataStreamTest, EmptyBuffersFixedRefusesGrowingGrows)
{
    MemoryDataStream empty;
    EXPECT_EQ(0u, empty.getRemainWriteSize());
    EXPECT_EQ(nullptr, empty.getBuffer());

    MemoryDataStream fixed(0);
    char byte = 'x';
    EXPECT_EQ(0u, fixed.write(&byte, 1));
    ASSERT_EQ(1u, g_reports.size());
    EXPECT_EQ("write 1 bytes overflow , remain 0 writable bytes", g_reports[0]);
    EXPECT_EQ(0u, fixed.getWritedDataSize());

    DynamicMemoryDataStream growing(0);
    EXPECT_EQ(1u, growing.write(&byte, 1));
    EXPECT_EQ(2u, growing.getBufferSize());
    EXPECT_EQ(1u, g_reports.size());
}

TEST_F(MemoryDataStreamTest, GrowthDoublesAndKeepsDataAndCursors)
{
    // Capacity 1024 holding 100 written and 40 read bytes, so the 3000-byte write must grow the
    // buffer while both cursors survive.
    DynamicMemoryDataStream stream(1024);
    std::string head(100, 'h');
    stream.write(head.data(), 100);
    char out[40];
    stream.read(out, 40);

    std::string big(3000, 'b');
    EXPECT_EQ(3000u, stream.write(big.data(), 3000));
    // 2 * (3000 + 1024), in one step.
    EXPECT_EQ(8048u, stream.getBufferSize());
    // 100 + 3000 written, and 3100 - 40 = 3060 still to read.
    EXPECT_EQ(3100u, stream.getWritedDataSize());
    EXPECT_EQ(3060u, stream.getRemainReadSize());
    EXPECT_EQ(0, memcmp(stream.getBuffer(), head.data(), 100));
    EXPECT_EQ(0, memcmp(stream.getBuffer() + 100, big.data(), 3000));
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(MemoryDataStreamTest, GrowthThatWouldPassFourGigabytesIsRefused)
{
    // A request that cannot fit in a 32-bit size must not wrap into a small block.
    DynamicMemoryDataStream stream(16);
    // Fills all 16 bytes, so the next request of 4294967280 bytes needs growth past the 32-bit
    // range; it is refused with one report and the data kept.
    char data[16] = "0123456789abcde";
    stream.write(data, 16);
    EXPECT_EQ(0u, stream.write(data, 0xFFFFFFF0u));
    ASSERT_EQ(1u, g_reports.size());
    EXPECT_EQ(0u, g_reports[0].find("write 4294967280 bytes overflow"));
    EXPECT_EQ(16u, stream.getWritedDataSize());
    EXPECT_EQ(0, memcmp(stream.getBuffer(), data, 16));
}

TEST_F(MemoryDataStreamTest, CursorsAndResets)
{
    MemoryDataStream stream(32);
    char data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    stream.write(data, 10);
    char out[10] = {};
    EXPECT_EQ(4u, stream.read(out, 4));
    EXPECT_EQ(6u, stream.getRemainReadSize());
    EXPECT_EQ(10u, stream.getWritedDataSize());
    // Capacity 32 minus 10 written leaves 22 writable.
    EXPECT_EQ(22u, stream.getRemainWriteSize());
    EXPECT_EQ(stream.getBuffer() + 4, stream.getCurrentRead());

    // Rewinds only the read cursor; reset then clears both cursors.
    stream.resetReader();
    EXPECT_EQ(10u, stream.getRemainReadSize());

    stream.reset();
    EXPECT_EQ(0u, stream.getRemainReadSize());
    EXPECT_EQ(0u, stream.getWritedDataSize());

    stream.write(data, 10);
    stream.read(out, 5);
    // Moving the writer to zero drags the reader back with it, so nothing is readable and
    // endOfRead holds.
    stream.resetWritter();
    EXPECT_EQ(0u, stream.getWritedDataSize());
    EXPECT_EQ(0u, stream.getRemainReadSize());
    EXPECT_TRUE(stream.endOfRead());
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(MemoryDataStreamTest, ReadPastTheEndCopiesNothing)
{
    MemoryDataStream stream(8);
    const char data[6] = "abcde";
    stream.write(data, 6);
    char out[8];
    EXPECT_EQ(6u, stream.read(out, 6));
    EXPECT_TRUE(stream.endOfRead());

    // The '#' fill shows that a refused read copies nothing and leaves the cursor at 6.
    memset(out, '#', sizeof(out));
    EXPECT_EQ(0u, stream.read(out, 1));
    ASSERT_EQ(1u, g_reports.size());
    EXPECT_EQ("read 1 bytes overflow , remain 0 readable bytes", g_reports[0]);
    EXPECT_EQ('#', out[0]);
    EXPECT_EQ(stream.getBuffer() + 6, stream.getCurrentRead());

    stream.resetReader();
    // Asking for 7 of 6 readable bytes is refused whole, not served in part.
    EXPECT_EQ(0u, stream.read(out, 7));
    EXPECT_EQ("read 7 bytes overflow , remain 6 readable bytes", g_reports[1]);
    EXPECT_EQ(stream.getBuffer(), stream.getCurrentRead());
}

TEST_F(MemoryDataStreamTest, SeeksStayInsideTheirLimits)
{
    MemoryDataStream stream(16);
    // Seeking by all the remaining space fills the buffer without a report; one byte more is
    // refused.
    stream.seekWriter(stream.getRemainWriteSize());
    EXPECT_EQ(0u, stream.getRemainWriteSize());
    EXPECT_TRUE(g_reports.empty());

    stream.seekWriter(1);
    ASSERT_EQ(1u, g_reports.size());
    EXPECT_EQ("write 1 bytes overflow , remain 0 writable bytes", g_reports[0]);
    EXPECT_EQ(16u, stream.getWritedDataSize());

    // 16 - 17 falls below zero, so it is refused with a report and the writer stays at 16.
    stream.seekWriter(-17);
    EXPECT_EQ(2u, g_reports.size());
    EXPECT_EQ(16u, stream.getWritedDataSize());

    // From 0 to 10 leaves 6; 7 more is refused; -11 from 10 is refused; -10 returns to the start
    // with all 16 readable.
    stream.seekReader(10);
    EXPECT_EQ(6u, stream.getRemainReadSize());
    stream.seekReader(7);
    EXPECT_EQ(3u, g_reports.size());
    EXPECT_EQ("read 7 bytes overflow , remain 6 readable bytes", g_reports[2]);
    stream.seekReader(-11);
    EXPECT_EQ(4u, g_reports.size());
    stream.seekReader(-10);
    EXPECT_EQ(16u, stream.getRemainReadSize());

    // Moving the writer back below the reader pulls the reader along.
    stream.seekReader(12);
    // The writer goes from 16 to 8; the reader at 12 is pulled to 8 without a report, leaving 0
    // readable.
    stream.seekWriter(-8);
    EXPECT_EQ(8u, stream.getWritedDataSize());
    EXPECT_EQ(0u, stream.getRemainReadSize());
    EXPECT_EQ(4u, g_reports.size());
}

TEST_F(MemoryDataStreamTest, NoFreeStreamWrapsForeignBlock)
{
    std::vector<unsigned char> block(100);
    for (size_t i = 0; i < block.size(); ++i)
    {
        block[i] = static_cast<unsigned char>(i);
    }
    {
        // true presents the block as 100 readable bytes with no write space; false presents the
        // same block as 100 bytes of empty write space.
        NoFreeDataStream reader(block.data(), 100, true);
        EXPECT_EQ(100u, reader.getRemainReadSize());
        EXPECT_EQ(0u, reader.getRemainWriteSize());
        unsigned char b = 0;
        reader.read(&b, 1);
        EXPECT_EQ(0, b);
    }
    {
        NoFreeDataStream writer(block.data(), 100, false);
        EXPECT_EQ(0u, writer.getRemainReadSize());
        EXPECT_EQ(100u, writer.getRemainWriteSize());
        unsigned char b = 0xEE;
        writer.write(&b, 1);
    }
    // The block outlives both wrappers and was written in place.
    EXPECT_EQ(0xEE, block[0]);
    EXPECT_EQ(99, block[99]);
    EXPECT_TRUE(g_reports.empty());
}

// No fixture here, so the default handler is active and its report must reach the log.
TEST(MemoryDataStreamDefaultReport, OverflowOutsideLuaIsLogged)
{
    MemoryDataStream stream(2);
    char data[4] = {};
    LogCapture log;
    EXPECT_EQ(0u, stream.write(data, 4));
    EXPECT_TRUE(log.contains("write 4 bytes overflow , remain 2 writable bytes"));
    EXPECT_EQ(0u, stream.getWritedDataSize());
}

} // namespace
