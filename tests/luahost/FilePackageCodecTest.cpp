/*
 * Runs the file-package codec, whose blob is a flag byte followed by either the data as stored or,
 * for LZMA, an 8-byte big-endian length, 5 property bytes and the stream. The tests check round
 * trips and the choice of form, read the 14-byte header back through a network-order NetStream,
 * and try encoder options, including ones the encoder refuses. Damaged blobs must fail with the
 * expected code and log line and leave the output empty.
 */
#include "FilePackageCodec.h"
#include "NetStream.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace cocos2d;

namespace
{

std::string compress(const std::string& data,
                     const FilePackageCompressOptions& options = FilePackageCompressOptions())
{
    return filePackageCompress(data.data(), data.size(), options);
}

int uncompress(const std::string& blob, std::string& out)
{
    return filePackageUncompress(blob.data(), blob.size(), out);
}

std::string randomBytes(size_t n)
{
    std::mt19937 rng(1234);
    std::string s(n, '\0');
    for (char& c : s)
    {
        c = static_cast<char>(rng() & 0xFF);
    }
    return s;
}

std::string text(size_t n)
{
    std::string s;
    while (s.size() < n)
    {
        s += "local value = table.concat({ 'stage', tostring(level) }, '-') -- ";
        s += std::to_string(s.size() % 97);
        s += "\n";
    }
    s.resize(n);
    return s;
}

TEST(FilePackageCodecTest, RoundTrips)
{
    struct Case
    {
        const char* name;
        std::string data;
        bool lzma;
    } cases[] = {
        {"empty", "", false},
        {"one byte", "x", false},
        {"1 MB of zeros", std::string(1 << 20, '\0'), true},
        {"1 MB of random bytes", randomBytes(1 << 20), false},
        {"script text", text(50000), true},
    };
    for (const Case& c : cases)
    {
        std::string blob = compress(c.data);
        ASSERT_FALSE(blob.empty()) << c.name;
        if (c.lzma)
        {
            EXPECT_EQ(1, blob[0]) << c.name;
            EXPECT_LT(blob.size(), c.data.size()) << c.name;
        }
        else
        {
            EXPECT_EQ(0, blob[0]) << c.name;
            // The stored form adds only the flag byte.
            EXPECT_EQ(c.data.size() + 1, blob.size()) << c.name;
        }
        // "stale" checks that decoding replaces the output and does not append to it.
        std::string back = "stale";
        ASSERT_EQ(0, uncompress(blob, back)) << c.name;
        EXPECT_TRUE(back == c.data) << c.name;
    }

    std::string back = "stale";
    EXPECT_EQ(std::string(1, '\0'), compress(""));
    EXPECT_EQ(0, uncompress(std::string(1, '\0'), back));
    EXPECT_EQ("", back);
    // An empty blob, with no flag byte at all, decodes to empty output with result 0.
    EXPECT_EQ(0, uncompress("", back));
    EXPECT_EQ("", back);
}

TEST(FilePackageCodecTest, HeaderLayout)
{
    const std::string data(100000, 'z');
    std::string blob = compress(data);
    ASSERT_GT(blob.size(), 14u);
    // Flag, then the length big-endian.
    EXPECT_EQ(bytesOf({0x01, 0, 0, 0, 0, 0, 0x01, 0x86, 0xA0}), blob.substr(0, 9));
    // lc=3, lp=0, pb=2 by default: (2 * 5 + 0) * 9 + 3.
    EXPECT_EQ(0x5D, static_cast<unsigned char>(blob[9]));

    Poco::NetStream stream(16, Poco::NetStream::kByteOrderNetwork);
    stream.write(blob.data(), 14);
    FilePackageCompressHeader header;
    // Reading the header takes exactly the 14 bytes written: 1 flag, 8 length and 5 properties.
    ASSERT_TRUE(header.read(stream));
    EXPECT_TRUE(header.compressed);
    EXPECT_EQ(100000, header.length);
    EXPECT_EQ(0, memcmp(header.props, blob.data() + 9, 5));
}

TEST(FilePackageCodecTest, EncoderOptions)
{
    const std::string data = text(20000);
    FilePackageCompressOptions strong;
    strong.level = 9;
    strong.lc = 0;
    strong.lp = 2;
    strong.pb = 0;
    std::string blob = compress(data, strong);
    ASSERT_EQ(1, blob[0]);
    // With lc=0, lp=2 and pb=0 the properties byte is (0 * 5 + 2) * 9 + 0 = 18.
    EXPECT_EQ(2 * 9 + 0, static_cast<unsigned char>(blob[9]));
    std::string back;
    ASSERT_EQ(0, uncompress(blob, back));
    EXPECT_EQ(data, back);

    // Options the encoder refuses fall back to the stored form.
    FilePackageCompressOptions refused;
    refused.lc = 9;
    // lc=9 is outside what the encoder takes, so the result is the stored form: a zero byte, then
    // the data.
    EXPECT_EQ(std::string(1, '\0') + data, compress(data, refused));
}

TEST(FilePackageCodecTest, FirstByteAloneDecidesTheForm)
{
    std::string blob = compress(std::string(5000, 'k'));
    // A flag of 2 is still read as the compressed form, and the length and properties after it
    // decode.
    blob[0] = 2;
    std::string back;
    ASSERT_EQ(0, uncompress(blob, back));
    EXPECT_EQ(std::string(5000, 'k'), back);
}

TEST(FilePackageCodecTest, ShortBlob)
{
    std::string blob = compress(std::string(5000, 'k')).substr(0, 13);
    std::string back = "stale";
    LogCapture log;
    // 13 bytes is one short of the 14-byte header; the short blob is logged with its size and the
    // output is cleared.
    EXPECT_EQ(kFilePackageBlobTooShort, uncompress(blob, back));
    EXPECT_TRUE(log.contains("FilePackage_uncompress failed , data size:13\n"));
    EXPECT_EQ("", back);
}

std::string withLength(std::string blob, long long length)
{
    // Network byte order gives the same big-endian layout the header uses at bytes 1 through 8.
    Poco::NetStream stream(8, Poco::NetStream::kByteOrderNetwork);
    stream.write(length);
    blob.replace(1, 8, reinterpret_cast<const char*>(stream._getData()->getBuffer()), 8);
    return blob;
}

TEST(FilePackageCodecTest, DamagedBlobsFailWithACode)
{
    const std::string data = text(30000);
    const std::string good = compress(data);
    ASSERT_EQ(1, good[0]);

    std::string badProps = good;
    badProps[9] = static_cast<char>(0xFF);

    struct Case
    {
        const char* name;
        std::string blob;
        int code;
    } cases[] = {
        {"stream cut short", good.substr(0, good.size() / 2), 6},
        {"header only", good.substr(0, 14), 6},
        {"length larger than the stream", withLength(good, 30001), 6},
        {"negative length", withLength(good, -1), 1},
        {"length over the limit", withLength(good, 1LL << 40), 2},
        {"unsupported properties", badProps, 4},
    };
    for (const Case& c : cases)
    {
        std::string back = "stale";
        LogCapture log;
        // Each failure returns its code, logs the blob size with that code, and leaves the output
        // empty.
        EXPECT_EQ(c.code, uncompress(c.blob, back)) << c.name;
        EXPECT_TRUE(log.contains("LzmaUncompress failed , data size:" + std::to_string(c.blob.size()) +
                                 " , result:" + std::to_string(c.code) + "\n"))
            << c.name;
        EXPECT_EQ("", back) << c.name;
    }
}

TEST(FilePackageCodecTest, GarbageAfterTheFlagNeverCrashes)
{
    std::mt19937 rng(99);
    for (int round = 0; round < 300; ++round)
    {
        // Blobs are 14 to 213 bytes, so every one holds a full header.
        std::string blob(14 + rng() % 200, '\0');
        for (char& c : blob)
        {
            c = static_cast<char>(rng() & 0xFF);
        }
        blob[0] = 1;
        // A small claimed length keeps the test quick; the properties byte stays valid half the time.
        const long long claimed = static_cast<long long>(rng() % 4096);
        blob = withLength(blob, claimed);
        if (round % 2 == 0)
        {
            blob[9] = 0x5D;
        }
        std::string back = "stale";
        LogCapture log;
        int code = uncompress(blob, back);
        // A decode that reports success must give exactly the claimed length, and any failure must
        // leave the output empty.
        EXPECT_EQ(code == 0 ? static_cast<size_t>(claimed) : 0u, back.size()) << "round " << round;
    }
}

} // namespace
