/*
 * Tests NetStream over a shared MemoryDataStream. It covers the byte layout of every value type in
 * network order, strings with a 2-byte big-endian count, refused reads and writes, machine-order
 * streams, copies sharing one buffer, and a stream with no buffer. The fixture records overflow
 * reports as MemoryDataStreamTest does. written, streamOver and expectWire build the
 * write-then-read round trips.
 */
#include "NetStream.h"
#include "TestSupport.h"

#include <Poco/Exception.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using Poco::MemoryDataStream;
using Poco::NetStream;
using Poco::SharedPtr;

namespace
{

std::vector<std::string> g_streamReports;

void recordStreamOverflow(const char* text)
{
    g_streamReports.push_back(text);
}

class NetStreamTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_streamReports.clear();
        m_previous = MemoryDataStream::setOverflowHandler(recordStreamOverflow);
    }
    void TearDown() override { MemoryDataStream::setOverflowHandler(m_previous); }

    MemoryDataStream::OverflowHandler m_previous = nullptr;
};

// Returns everything written, from the buffer's start, whatever the read cursor's position.
std::string written(const NetStream& stream)
{
    const MemoryDataStream& data = *stream._getData();
    return std::string(reinterpret_cast<const char*>(data.getBuffer()), data.getWritedDataSize());
}

NetStream streamOver(const std::string& bytes)
{
    // Starts at 16 bytes and grows as needed.
    SharedPtr<MemoryDataStream> data(new Poco::DynamicMemoryDataStream(16));
    data->write(bytes.data(), static_cast<unsigned int>(bytes.size()));
    return NetStream(data, NetStream::kByteOrderNetwork);
}

// Writes one value through a network-order stream, checks the wire bytes, reads it back.
template <typename T> void expectWire(T value, const std::string& wire)
{
    NetStream out(8, NetStream::kByteOrderNetwork);
    ASSERT_TRUE(out.write(value));
    EXPECT_EQ(wire, written(out));

    NetStream in = streamOver(wire);
    T back{};
    ASSERT_TRUE(in.read(back));
    // NaN never equals itself, so only NaN-ness is compared for it.
    if (std::numeric_limits<T>::has_quiet_NaN && value != value)
    {
        EXPECT_NE(back, back);
    }
    else
    {
        EXPECT_EQ(value, back);
    }
    // The read must consume the whole wire, no more and no less.
    EXPECT_EQ(0u, in.getRemainReadSize());
}

TEST_F(NetStreamTest, EveryTypeIsBigEndianOnTheWire)
{
    expectWire(true, bytesOf({0x01}));
    expectWire(false, bytesOf({0x00}));
    expectWire(static_cast<unsigned char>(0xAB), bytesOf({0xAB}));
    // Signed values go out as their two's-complement bytes: char -1 is 0xFF and short -2 is 0xFF
    // 0xFE.
    expectWire(static_cast<char>(-1), bytesOf({0xFF}));
    expectWire(static_cast<short>(-2), bytesOf({0xFF, 0xFE}));
    expectWire(static_cast<short>(SHRT_MIN), bytesOf({0x80, 0x00}));
    expectWire(static_cast<unsigned short>(0x1234), bytesOf({0x12, 0x34}));
    expectWire(0x01020304, bytesOf({0x01, 0x02, 0x03, 0x04}));
    expectWire(INT_MIN, bytesOf({0x80, 0x00, 0x00, 0x00}));
    expectWire(0xFFFFFFFEu, bytesOf({0xFF, 0xFF, 0xFF, 0xFE}));
    expectWire(1.0f, bytesOf({0x3F, 0x80, 0x00, 0x00}));
    expectWire(-2.5f, bytesOf({0xC0, 0x20, 0x00, 0x00}));
    expectWire(FLT_MAX, bytesOf({0x7F, 0x7F, 0xFF, 0xFF}));
    expectWire(0x0102030405060708LL, bytesOf({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}));
    expectWire(LLONG_MIN, bytesOf({0x80, 0, 0, 0, 0, 0, 0, 0}));
    expectWire(LLONG_MAX, bytesOf({0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    expectWire(1.0, bytesOf({0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));
    expectWire(std::numeric_limits<double>::quiet_NaN(), bytesOf({0x7F, 0xF8, 0, 0, 0, 0, 0, 0}));
    expectWire(std::string("ab"), bytesOf({0x00, 0x02, 'a', 'b'}));
    expectWire(std::string(), bytesOf({0x00, 0x00}));
    // The count covers an embedded zero byte, which survives the round trip.
    expectWire(std::string("a\0b", 3), bytesOf({0x00, 0x03, 'a', 0, 'b'}));
    EXPECT_TRUE(g_streamReports.empty());
}

TEST_F(NetStreamTest, MixedSequenceAndRawBytes)
{
    NetStream out(4, NetStream::kByteOrderNetwork);
    out.write(static_cast<unsigned short>(0x1234));
    // A C string goes out as a counted string, while the pointer-and-length overload below writes
    // raw bytes with no count.
    out.write("ab");
    out.write("\x01\x02\x03", 3);
    EXPECT_EQ(bytesOf({0x12, 0x34, 0x00, 0x02, 'a', 'b', 1, 2, 3}), written(out));
    EXPECT_EQ(9u, out.getWritedDataSize());
    EXPECT_EQ(9u, out.getRemainReadSize());

    unsigned short code = 0;
    std::string text;
    char raw[3];
    ASSERT_TRUE(out.read(code));
    ASSERT_TRUE(out.read(text));
    ASSERT_TRUE(out.read(raw, 3));
    EXPECT_EQ(0x1234, code);
    EXPECT_EQ("ab", text);
    EXPECT_EQ(0, memcmp(raw, "\x01\x02\x03", 3));
    out.resetReader();
    EXPECT_EQ(9u, out.getRemainReadSize());
}

TEST_F(NetStreamTest, OtherByteOrdersWriteTheMachineOrder)
{
    // Any order other than network order writes machine order; the expected bytes are
    // little-endian, so this test assumes a little-endian host, and isFlipped is false.
    NetStream out(8, 1);
    out.write(0x01020304);
    EXPECT_EQ(bytesOf({0x04, 0x03, 0x02, 0x01}), written(out));
    EXPECT_FALSE(out.isFlipped());
}

TEST_F(NetStreamTest, BooleanIsTrueOnlyForOne)
{
    // Only byte 1 reads as true; 2, 255 and 0 all read false.
    NetStream in = streamOver(bytesOf({1, 2, 255, 0}));
    bool values[4] = {false, true, true, true};
    for (bool& v : values)
    {
        ASSERT_TRUE(in.read(v));
    }
    EXPECT_TRUE(values[0]);
    EXPECT_FALSE(values[1]);
    EXPECT_FALSE(values[2]);
    EXPECT_FALSE(values[3]);
}

TEST_F(NetStreamTest, LongStringIsCutAndStreamStaysReadable)
{
    NetStream out(16, NetStream::kByteOrderNetwork);
    LogCapture log;
    // A 70000-character string is logged with its length and cut to 65535 characters, so the int
    // written after it is still read in place.
    ASSERT_TRUE(out.write(std::string(70000, 'x')));
    EXPECT_TRUE(log.contains("70000"));
    out.write(7);

    std::string back;
    int after = 0;
    ASSERT_TRUE(out.read(back));
    ASSERT_TRUE(out.read(after));
    EXPECT_EQ(std::string(65535, 'x'), back);
    EXPECT_EQ(7, after);
}

TEST_F(NetStreamTest, ReadsPastTheEndFailAndLeaveValues)
{
    // The count claims 5 bytes but only 2 follow: the read fails, clears the string and reports
    // both numbers.
    NetStream in = streamOver(bytesOf({0x00, 0x05, 'a', 'b'}));
    std::string text = "old";
    EXPECT_FALSE(in.read(text));
    EXPECT_TRUE(text.empty());
    ASSERT_EQ(1u, g_streamReports.size());
    EXPECT_EQ("read 5 bytes overflow , remain 2 readable bytes", g_streamReports[0]);

    // Three bytes cannot hold an int: the read fails, the value keeps 42 and the cursor stays put.
    NetStream shortInt = streamOver(bytesOf({1, 2, 3}));
    int value = 42;
    EXPECT_FALSE(shortInt.read(value));
    EXPECT_EQ(42, value);
    EXPECT_EQ(3u, shortInt.getRemainReadSize());

    long long wide = 9;
    NetStream empty(0, NetStream::kByteOrderNetwork);
    EXPECT_FALSE(empty.read(wide));
    EXPECT_EQ(9, wide);
    // One report each from the string, the int and the empty-stream reads.
    EXPECT_EQ(3u, g_streamReports.size());
}

TEST_F(NetStreamTest, FixedBufferRefusesWhatDoesNotFit)
{
    unsigned char block[3] = {0xAA, 0xAA, 0xAA};
    // A 3-byte block that cannot grow: the 4-byte int is refused whole and leaves the block
    // untouched, then a 2-byte short fits.
    SharedPtr<MemoryDataStream> data(new Poco::NoFreeDataStream(block, 3, false));
    NetStream out(data, NetStream::kByteOrderNetwork);
    EXPECT_FALSE(out.write(0x01020304));
    EXPECT_EQ(0xAA, block[0]);
    EXPECT_EQ(0u, out.getWritedDataSize());
    EXPECT_TRUE(out.write(static_cast<short>(0x0102)));
    EXPECT_EQ(0x01, block[0]);
    EXPECT_EQ(0x02, block[1]);
    EXPECT_EQ(1u, g_streamReports.size());
}

TEST_F(NetStreamTest, CopiesShareTheBuffer)
{
    NetStream a(16, NetStream::kByteOrderNetwork);
    NetStream b(0, 1);
    // Assignment shares a's buffer and byte order, so b sees a's 4 bytes and reads through c move
    // the one shared read cursor, leaving a with 0.
    b = a;
    a.write(5);
    EXPECT_EQ(4u, b.getRemainReadSize());
    EXPECT_TRUE(b.isFlipped());
    int value = 0;
    NetStream c(b);
    ASSERT_TRUE(c.read(value));
    EXPECT_EQ(5, value);
    EXPECT_EQ(0u, a.getRemainReadSize());
    EXPECT_EQ(a._getData().get(), c._getData().get());
}

TEST_F(NetStreamTest, StreamWithoutBufferThrows)
{
    // With no buffer, size queries give 0 and resetReader does nothing, but write and read throw
    // NullPointerException.
    NetStream none(SharedPtr<MemoryDataStream>(), NetStream::kByteOrderNetwork);
    EXPECT_EQ(0u, none.getWritedDataSize());
    EXPECT_EQ(0u, none.getRemainReadSize());
    none.resetReader();
    EXPECT_THROW(none.write(1), Poco::NullPointerException);
    int value = 0;
    EXPECT_THROW(none.read(value), Poco::NullPointerException);
}

} // namespace
