// The decoding behind a particle list's embedded image: Base64 text and gzip (or zlib) streams,
// with the output size capped, and the engine's .ccz container.
#include "particle_support.h"

#include "support/zip_support/ZipUtils.h"

#include <cstdlib>
#include <string>

using namespace cocos2d;
using namespace particletest;

namespace
{

// The decoded bytes, or "<failed>" (with a check that nothing was handed out).
std::string decode(const std::string& text)
{
    unsigned char* out = (unsigned char*)1;
    int n = base64Decode((const unsigned char*)text.data(), (unsigned int)text.size(), &out);
    if (n <= 0)
    {
        EXPECT_EQ(out, nullptr);
        return "<failed>";
    }
    std::string result((const char*)out, n);
    free(out);
    return result;
}

std::string inflate(const std::string& data, unsigned int cap = ZipUtils::kMaxInflatedLength)
{
    unsigned char* out = (unsigned char*)1;
    int n =
        ZipUtils::ccInflateMemoryWithCap((unsigned char*)data.data(), (unsigned int)data.size(), &out, cap);
    if (n <= 0)
    {
        EXPECT_EQ(out, nullptr);
        return "<failed>";
    }
    std::string result((const char*)out, n);
    free(out);
    return result;
}

std::string zlibbed(const std::string& data)
{
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    if (compress((Bytef*)&out[0], &size, (const Bytef*)data.data(), data.size()) != Z_OK)
    {
        return std::string();
    }
    out.resize(size);
    return out;
}

TEST(ParticleImageData, Base64DecodesTheStandardAlphabetAndRefusesAnythingElse)
{
    struct Case
    {
        const char* text;
        std::string expected;
    };
    const Case cases[] = {
        {"Zg==", "f"},
        {"Zm8=", "fo"},
        {"Zm9v", "foo"},
        {"Zm9vYmFy", "foobar"},
        {"Zm9v\n YmFy\r\n", "foobar"}, // white space between groups, as property lists wrap it
        {"Zm9vYg", "foob"},            // a last group without its padding
        {"+/+/", "\xfb\xff\xbf"},
        {"", "<failed>"},
        {"Zm9v!", "<failed>"},    // not of the alphabet
        {"Z", "<failed>"},        // one character is no byte
        {"Zg=", "<failed>"},      // half a padding
        {"Zg==Zg==", "<failed>"}, // data after the padding
        {"Zm9v====", "<failed>"}, // padding with no group to end
        {"Zm9-", "<failed>"},     // the URL alphabet is another one
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(decode(c.text), c.expected);
    }

    // Every byte value survives the round trip, at every length modulo three.
    std::string all;
    for (int i = 0; i < 256; i++)
    {
        all.push_back((char)i);
    }
    for (size_t len = 254; len <= 256; len++)
    {
        EXPECT_EQ(decode(base64(all.substr(0, len))), all.substr(0, len));
    }
    EXPECT_EQ(base64("foobar"), "Zm9vYmFy");
    EXPECT_EQ(base64("fooba"), "Zm9vYmE=");
}

TEST(ParticleImageData, InflateTakesGzipAndZlibAndRefusesBrokenStreams)
{
    std::string text;
    for (int i = 0; i < 1000; i++)
    {
        text += "particle " + std::to_string(i) + "\n";
    }
    std::string gz = gzipped(text);
    std::string z = zlibbed(text);
    ASSERT_FALSE(gz.empty());
    ASSERT_FALSE(z.empty());

    EXPECT_EQ(inflate(gz), text);
    EXPECT_EQ(inflate(z), text);

    // A stream cut short, one with a flipped byte in its data, and plain bytes.
    EXPECT_EQ(inflate(gz.substr(0, gz.size() / 2)), "<failed>");
    std::string flipped = gz;
    flipped[gz.size() / 2] ^= 0x55;
    EXPECT_EQ(inflate(flipped), "<failed>");
    EXPECT_EQ(inflate(text), "<failed>");
    EXPECT_EQ(inflate(""), "<failed>");

    // The engine's entry points answer the same.
    unsigned char* out = NULL;
    int n = ZipUtils::ccInflateMemory((unsigned char*)gz.data(), (unsigned int)gz.size(), &out);
    ASSERT_EQ(n, (int)text.size());
    EXPECT_EQ(std::string((const char*)out, n), text);
    free(out);
    n = ZipUtils::ccInflateMemoryWithHint((unsigned char*)z.data(), (unsigned int)z.size(), &out, 16);
    ASSERT_EQ(n, (int)text.size());
    free(out);
}

TEST(ParticleImageData, InflatedOutputStopsAtTheCap)
{
    // A megabyte of zeros packs into about a kilobyte.
    std::string zeros(1 << 20, '\0');
    std::string gz = gzipped(zeros);
    ASSERT_LT(gz.size(), 4096u);

    EXPECT_EQ(inflate(gz, (unsigned int)zeros.size()), zeros); // exactly at the cap
    EXPECT_EQ(inflate(gz, (unsigned int)zeros.size() - 1), "<failed>");
    EXPECT_EQ(inflate(gz, 1000), "<failed>");

    std::vector<unsigned char> out;
    EXPECT_FALSE(ZipUtils::inflateGZipData((const unsigned char*)gz.data(), gz.size(), out, 4096));
    EXPECT_TRUE(out.empty());
}

TEST(ParticleImageData, CczContainersAreCheckedBeforeTheyAreUnpacked)
{
    std::string payload = "PVR payload, nothing more";
    std::string z = zlibbed(payload);
    auto ccz = [&](unsigned int declared, unsigned int version)
    {
        std::string h = "CCZ!";
        h += (char)0;
        h += (char)0; // compression: zlib
        h += (char)(version >> 8);
        h += (char)version;
        h += std::string(4, '\0'); // reserved
        h += (char)(declared >> 24);
        h += (char)(declared >> 16);
        h += (char)(declared >> 8);
        h += (char)declared;
        return h + z;
    };

    std::vector<unsigned char> out;
    std::string good = ccz((unsigned int)payload.size(), 2);
    ASSERT_TRUE(ZipUtils::inflateCCZData((const unsigned char*)good.data(), good.size(), out));
    EXPECT_EQ(std::string(out.begin(), out.end()), payload);

    struct Case
    {
        const char* name;
        std::string data;
    };
    const Case cases[] = {
        {"declared length differs", ccz((unsigned int)payload.size() + 1, 2)},
        {"declared length above the cap", ccz(0xFFFFFFFFu, 2)},
        {"unknown version", ccz((unsigned int)payload.size(), 3)},
        {"not a container", "PK\x03\x04 some zip"},
        {"header cut short", good.substr(0, 10)},
        {"stream cut short", good.substr(0, good.size() - 4)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ZipUtils::inflateCCZData((const unsigned char*)c.data.data(), c.data.size(), out));
        EXPECT_TRUE(out.empty());
    }
}

} // namespace
