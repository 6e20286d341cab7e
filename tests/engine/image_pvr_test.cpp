// PVR files with their own headers: hand-made version 2 and 3 files in the uncompressed formats,
// uploaded and drawn; corrupt and unsupported headers fail with a log line.
#include "gl_support.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTexturePVR.h"
#include "textures/CCTextureCache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>
#include <zlib.h>

using namespace cocos2d;

namespace
{
// Appends x little-endian, lowest byte first: 52 becomes 34 00 00 00. Every header word of both
// builders goes through it, so the files have the same byte order on any host.
void put32(std::vector<unsigned char>& v, uint32_t x)
{
    for (int i = 0; i < 4; i++)
    {
        v.push_back((unsigned char)(x >> (8 * i)));
    }
}

// Version 2: 52-byte header, pixel format type in the low byte of the flags, "PVR!" tag.
std::vector<unsigned char> pvrV2(uint32_t formatType, uint32_t w, uint32_t h,
                                 const std::vector<unsigned char>& pixels, uint32_t mipmapCount = 0,
                                 uint32_t bpp = 32)
{
    std::vector<unsigned char> v;
    // The header length is 52 because the builder writes eleven words, the four tag bytes and one
    // more word (44 + 4 + 4), so the pixels start at offset 52.
    put32(v, 52);
    put32(v, h);
    put32(v, w);
    put32(v, mipmapCount);
    put32(v, formatType);
    // The data length is the sixth word, at offsets 20 to 23, which the corrupt-header test
    // overwrites.
    put32(v, (uint32_t)pixels.size());
    // Bits per pixel defaults to 32; the RGB565 case passes 16 and the A8 case passes 8.
    put32(v, bpp);
    put32(v, 0);
    put32(v, 0);
    put32(v, 0);
    put32(v, 0);
    v.insert(v.end(), {'P', 'V', 'R', '!'});
    // The tag fills offsets 44 to 47, which is why the bad-tag case patches byte 47.
    put32(v, 1);
    v.insert(v.end(), pixels.begin(), pixels.end());
    return v;
}

// Version 3: "PVR\3", flags, 64-bit pixel format, colour space, channel type, height, width,
// depth, surfaces, faces, mipmaps, metadata length, metadata, data.
std::vector<unsigned char> pvrV3(uint64_t format, uint32_t w, uint32_t h,
                                 const std::vector<unsigned char>& pixels, uint32_t flags = 0,
                                 uint32_t mipmaps = 1, uint32_t metadata = 0)
{
    std::vector<unsigned char> v;
    // Thirteen words make a 52-byte header; the metadata length is the last of them, at offsets 48
    // to 51.
    put32(v, 0x03525650);
    put32(v, flags);
    // The 64-bit format is split low word first, matching put32's byte order.
    put32(v, (uint32_t)format);
    put32(v, (uint32_t)(format >> 32));
    put32(v, 0);
    put32(v, 0);
    put32(v, h);
    put32(v, w);
    // Depth, surfaces and faces are each 1, so the whole pixel vector is one image plus its
    // mipmaps.
    put32(v, 1);
    put32(v, 1);
    put32(v, 1);
    put32(v, mipmaps);
    put32(v, metadata);
    // The metadata is metadata bytes of 0xab, so the reader must skip exactly that many to find
    // the pixels; the v3 RGBA8888 case uses 12.
    v.insert(v.end(), metadata, 0xab);
    v.insert(v.end(), pixels.begin(), pixels.end());
    return v;
}

// Format codes for pvrV3; the tests only check that the reader maps each to the engine format in
// the case that uses it.
const uint64_t kV3RGBA8888 = 0x0808080861626772ULL;
const uint64_t kV3BGRA8888 = 0x0808080861726762ULL;
const uint64_t kV3RGB565 = 0x0005060500626772ULL;
const uint64_t kV3A8 = 0x0000000800000061ULL;

// 2 x 2 RGBA: red, green / blue, white (rows from the top).
std::vector<unsigned char> quadrantRGBA()
{
    // Sixteen bytes, four RGBA pixels in row order, the same colours as kQuadrantColours.
    return {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
}

// The same four colours as 5-6-5 values (full red, full green, full blue, white), each stored low
// byte first, giving 8 bytes.
std::vector<unsigned char> quadrantRGB565()
{
    const uint16_t px[] = {0xf800, 0x07e0, 0x001f, 0xffff};
    std::vector<unsigned char> v;
    for (uint16_t p : px)
    {
        v.push_back((unsigned char)p);
        v.push_back((unsigned char)(p >> 8));
    }
    return v;
}

class PVRTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // write() joins m_dir and a file name with no separator, so every test file lands in this
        // temporary folder.
        m_pView = gltest::headlessView(kSize, kSize);
        GLTEST_REQUIRE_VIEW(m_pView);
        gltest::pixelProjection(kSize, kSize);
        m_dir = gltest::tempDir();
    }
    // Emptying the shared cache keeps a texture loaded by one test from being handed to the next.
    void TearDown() override { CCTextureCache::sharedTextureCache()->removeAllTextures(); }

    std::string write(const std::string& name, const std::vector<unsigned char>& data)
    {
        std::string path = m_dir + name;
        // The temporary stream is closed at the end of this statement, so the whole file is on
        // disk before addImage reads it.
        std::ofstream(path, std::ios::binary).write((const char*)data.data(), data.size());
        return path;
    }

    // Draws the texture over the frame and checks the four quadrants.
    void expectQuadrants(CCTexture2D* texture, const unsigned char (*colours)[4], int tolerance)
    {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // Nearest sampling keeps each texel a solid 16 x 16 block; linear filtering would blend
        // neighbouring colours at the sample points.
        texture->setAliasTexParameters();
        texture->drawInRect(CCRectMake(0, 0, kSize, kSize));
        // The file's first row is the image's top.
        const int at[4][2] = {{8, 24}, {24, 24}, {8, 8}, {24, 8}};
        // Each sample point is the centre of a 16-pixel quadrant, taken top-left, top-right,
        // bottom-left, bottom-right, so y 24 is the upper half.
        for (int i = 0; i < 4; i++)
        {
            SCOPED_TRACE(i);
            EXPECT_PIXEL_NEAR(m_pView->readPixel(at[i][0], at[i][1]), colours[i][0], colours[i][1],
                              colours[i][2], colours[i][3], tolerance);
        }
    }

    // View and drawn rectangle are both 32 pixels, so each texel of a 2 x 2 texture covers 16 x 16
    // pixels.
    static const int kSize = 32;
    CCEGLView* m_pView = nullptr;
    std::string m_dir;
};

const unsigned char kQuadrantColours[4][4] = {
    {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
} // namespace

TEST_F(PVRTest, UncompressedFormatsOfBothVersionsUploadAndDraw)
{
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    struct Case
    {
        const char* name;
        std::vector<unsigned char> file;
        CCTexture2DPixelFormat format;
    };
    std::vector<unsigned char> bgra = quadrantRGBA();
    // Swapping bytes 0 and 2 of each pixel stores the same colours in blue-first order; the BGRA
    // cases still expect RGBA8888 and the same quadrants.
    for (size_t i = 0; i < bgra.size(); i += 4)
    {
        std::swap(bgra[i], bgra[i + 2]);
    }
    const Case cases[] = {
        {"v2-rgba8888.pvr", pvrV2(0x12, 2, 2, quadrantRGBA()), kCCTexture2DPixelFormat_RGBA8888},
        {"v2-rgb565.pvr", pvrV2(0x13, 2, 2, quadrantRGB565(), 0, 16), kCCTexture2DPixelFormat_RGB565},
        {"v2-bgra8888.pvr", pvrV2(0x1A, 2, 2, bgra), kCCTexture2DPixelFormat_RGBA8888},
        {"v3-rgba8888.pvr", pvrV3(kV3RGBA8888, 2, 2, quadrantRGBA(), 0, 1, 12),
         kCCTexture2DPixelFormat_RGBA8888},
        {"v3-rgb565.pvr", pvrV3(kV3RGB565, 2, 2, quadrantRGB565()), kCCTexture2DPixelFormat_RGB565},
        {"v3-bgra8888.pvr", pvrV3(kV3BGRA8888, 2, 2, bgra), kCCTexture2DPixelFormat_RGBA8888},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CCTexture2D* texture = cache->addImage(write(c.name, c.file).c_str());
        ASSERT_NE(nullptr, texture);
        EXPECT_EQ(2u, texture->getPixelsWide());
        EXPECT_EQ(2u, texture->getPixelsHigh());
        EXPECT_EQ(c.format, texture->getPixelFormat());
        EXPECT_FLOAT_EQ(1.0f, texture->getMaxS());
        // Tolerance 0: uncompressed data, including full 565 channels, must come back exactly.
        expectQuadrants(texture, kQuadrantColours, 0);
    }
}

TEST_F(PVRTest, A8IsAlphaOnlyAndVersion3SaysWhetherAlphaIsPremultiplied)
{
    std::vector<unsigned char> alpha = {255, 128, 64, 0};
    CCTexture2D* v3 = CCTextureCache::sharedTextureCache()->addImage(
        write("a8.pvr", pvrV3(kV3A8, 2, 2, alpha, 2 /* premultiplied */)).c_str());
    ASSERT_NE(nullptr, v3);
    EXPECT_EQ(kCCTexture2DPixelFormat_A8, v3->getPixelFormat());
    EXPECT_TRUE(v3->hasPremultipliedAlpha());
    // A8 carries no colour, so every quadrant is black with the stored alpha; tolerance 1 allows
    // rounding of 128 and 64.
    const unsigned char colours[4][4] = {{0, 0, 0, 255}, {0, 0, 0, 128}, {0, 0, 0, 64}, {0, 0, 0, 0}};
    expectQuadrants(v3, colours, 1);

    CCTexture2D* straight = CCTextureCache::sharedTextureCache()->addImage(
        write("a8-straight.pvr", pvrV3(kV3A8, 2, 2, alpha, 0)).c_str());
    ASSERT_NE(nullptr, straight);
    EXPECT_FALSE(straight->hasPremultipliedAlpha());

    // Version 2 files follow the global setting.
    CCTexture2D::PVRImagesHavePremultipliedAlpha(true);
    CCTexture2D* v2 = CCTextureCache::sharedTextureCache()->addImage(
        write("a8-v2.pvr", pvrV2(0x1B, 2, 2, alpha, 0, 8)).c_str());
    // The global setting is restored before any assertion, so a failure cannot leave it on for
    // later tests.
    CCTexture2D::PVRImagesHavePremultipliedAlpha(false);
    ASSERT_NE(nullptr, v2);
    EXPECT_EQ(kCCTexture2DPixelFormat_A8, v2->getPixelFormat());
    EXPECT_TRUE(v2->hasPremultipliedAlpha());
}

TEST_F(PVRTest, MipmapChainIsReadLevelByLevel)
{
    // 4 x 4 RGBA with two smaller levels (2 x 2, 1 x 1): 64 + 16 + 4 bytes.
    std::vector<unsigned char> data(64 + 16 + 4, 0);
    for (size_t i = 0; i < data.size(); i++)
    {
        // Each byte holds its own offset, so a level's first byte equals where it starts: level 1
        // at 64, level 2 at 64 + 16 = 80.
        data[i] = (unsigned char)i;
    }
    std::vector<unsigned char> file = pvrV3(kV3RGBA8888, 4, 4, data, 0, 3);
    CCTexturePVR pvr;
    ASSERT_TRUE(pvr.unpackPVRData(file.data(), (unsigned int)file.size()));
    ASSERT_EQ(3u, pvr.getNumberOfMipmaps());
    EXPECT_EQ(64u, pvr.getMipmaps()[0].len);
    EXPECT_EQ(16u, pvr.getMipmaps()[1].len);
    EXPECT_EQ(4u, pvr.getMipmaps()[2].len);
    EXPECT_EQ(64, pvr.getMipmaps()[1].address[0]);
    EXPECT_EQ(80, pvr.getMipmaps()[2].address[0]);

    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(write("mips.pvr", file).c_str());
    ASSERT_NE(nullptr, texture);
    EXPECT_TRUE(texture->hasMipmaps());

    // One level short: the file is truncated.
    std::vector<unsigned char> shortFile(file.begin(), file.end() - 1);
    // Dropping one byte leaves the 1 x 1 level 3 bytes short; reusing the same object shows that a
    // failed unpack also clears the earlier mipmap table.
    EXPECT_FALSE(pvr.unpackPVRData(shortFile.data(), (unsigned int)shortFile.size()));
    EXPECT_EQ(0u, pvr.getNumberOfMipmaps());
}

TEST_F(PVRTest, CorruptAndUnsupportedHeadersFailWithALogLine)
{
    // Valid 2 x 2 files that the cases below copy and patch one field at a time.
    std::vector<unsigned char> good2 = pvrV2(0x12, 2, 2, quadrantRGBA());
    std::vector<unsigned char> good3 = pvrV3(kV3RGBA8888, 2, 2, quadrantRGBA());

    struct Case
    {
        const char* name;
        std::vector<unsigned char> file;
        const char* logged;
    };
    std::vector<Case> cases;
    std::vector<unsigned char> badTag = good2;
    badTag[47] = '?';
    cases.push_back({"bad tag", badTag, "not a PVR file"});
    cases.push_back(
        {"v2 short data", std::vector<unsigned char>(good2.begin(), good2.end() - 4), "truncated"});
    std::vector<unsigned char> hugeLength = good2;
    hugeLength[20] = 0xff;
    hugeLength[21] = 0xff;
    hugeLength[22] = 0xff;
    // Offsets 20 to 23 now read 0x7fffffff, far past the 68-byte file.
    hugeLength[23] = 0x7f;
    cases.push_back({"v2 data length past the end", hugeLength, "truncated"});
    std::vector<unsigned char> headerLength = good2;
    // A header length of 200 points past the end of the 52 + 16 byte file.
    headerLength[0] = 200;
    cases.push_back({"v2 header length past the end", headerLength, "header length"});
    cases.push_back({"v2 PVRTC", pvrV2(0x19, 8, 8, std::vector<unsigned char>(32, 0)), "PVRTC"});
    cases.push_back({"v2 RGB555", pvrV2(0x14, 2, 2, std::vector<unsigned char>(8, 0)), "unsupported"});
    // The dimensions are rejected although the data is only 16 bytes.
    cases.push_back({"v2 huge size", pvrV2(0x12, 100000, 100000, quadrantRGBA()), "not accepted"});
    cases.push_back(
        {"v3 truncated header", std::vector<unsigned char>(good3.begin(), good3.begin() + 30), "truncated"});
    cases.push_back({"v3 PVRTC", pvrV3(3, 8, 8, std::vector<unsigned char>(32, 0)), "PVRTC"});
    // Same low word as kV3RGBA8888 but a different high word.
    cases.push_back({"v3 unknown format", pvrV3(0x1010101061626772ULL, 2, 2, quadrantRGBA()), "unsupported"});
    // A header with no pixel bytes, so even the one 16-byte level is missing.
    cases.push_back({"v3 metadata past the end", pvrV3(kV3RGBA8888, 2, 2, {}, 0, 1, 0), "truncated"});
    std::vector<unsigned char> metadata = good3;
    metadata[48] = 0xff;
    // The metadata length becomes 0x7f0000ff, more than the file holds.
    metadata[51] = 0x7f;
    cases.push_back({"v3 metadata length past the end", metadata, "metadata"});
    cases.push_back({"v3 zero width", pvrV3(kV3RGBA8888, 0, 2, quadrantRGBA()), "not accepted"});
    cases.push_back({"v3 huge size", pvrV3(kV3RGBA8888, 60000, 60000, quadrantRGBA()), "not accepted"});
    // Nine levels are announced but only the 16 bytes of the first exist.
    cases.push_back(
        {"v3 mipmaps past the data", pvrV3(kV3RGBA8888, 2, 2, quadrantRGBA(), 0, 9), "truncated"});
    // write() still creates the file, just with no bytes.
    cases.push_back({"empty", {}, "cannot read"});

    for (size_t i = 0; i < cases.size(); i++)
    {
        SCOPED_TRACE(cases[i].name);
        std::string path = write("bad" + std::to_string(i) + ".pvr", cases[i].file);
        // Capturing only around addImage keeps each case's log to that one load's messages.
        testing::internal::CaptureStdout();
        CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(path.c_str());
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(nullptr, texture);
        EXPECT_NE(log.find(cases[i].logged), std::string::npos) << log;
    }
}

TEST_F(PVRTest, PackedCczAndGzipFilesAreUnpackedFirst)
{
    std::vector<unsigned char> pvr = pvrV3(kV3RGBA8888, 2, 2, quadrantRGBA());

    // compressBound is the worst-case size; compress then lowers packedSize to the bytes actually
    // used.
    std::vector<unsigned char> packed(compressBound(pvr.size()));
    uLongf packedSize = packed.size();
    ASSERT_EQ(Z_OK, compress(packed.data(), &packedSize, pvr.data(), pvr.size()));
    std::vector<unsigned char> ccz = {'C', 'C', 'Z', '!', 0, 0, 0, 2, 0, 0, 0, 0};
    // The uncompressed length goes in big-endian, high byte first, unlike put32, at offsets 12 to
    // 15.
    ccz.push_back((unsigned char)(pvr.size() >> 24));
    ccz.push_back((unsigned char)(pvr.size() >> 16));
    ccz.push_back((unsigned char)(pvr.size() >> 8));
    ccz.push_back((unsigned char)pvr.size());
    // Only the packedSize bytes that compress filled are copied.
    ccz.insert(ccz.end(), packed.begin(), packed.begin() + packedSize);

    CCTexture2D* fromCcz =
        CCTextureCache::sharedTextureCache()->addImage(write("packed.pvr.ccz", ccz).c_str());
    ASSERT_NE(nullptr, fromCcz);
    expectQuadrants(fromCcz, kQuadrantColours, 0);

    std::string gzPath = m_dir + "packed.pvr.gz";
    gzFile gz = gzopen(gzPath.c_str(), "wb");
    ASSERT_NE(nullptr, gz);
    gzwrite(gz, pvr.data(), (unsigned)pvr.size());
    gzclose(gz);
    CCTexture2D* fromGz = CCTextureCache::sharedTextureCache()->addImage(gzPath.c_str());
    ASSERT_NE(nullptr, fromGz);
    expectQuadrants(fromGz, kQuadrantColours, 0);

    // A CCZ header that announces more than it holds, and one beyond the size limit.
    std::vector<unsigned char> lying = ccz;
    // Byte 15 is the length's low byte, so the header announces one byte more than inflating
    // gives.
    lying[15] += 1;
    EXPECT_EQ(nullptr, CCTextureCache::sharedTextureCache()->addImage(write("lying.pvr.ccz", lying).c_str()));
    std::vector<unsigned char> huge = ccz;
    // Setting the high byte to 0x7f announces at least 0x7f000000 bytes.
    huge[12] = 0x7f;
    EXPECT_EQ(nullptr, CCTextureCache::sharedTextureCache()->addImage(write("huge.pvr.ccz", huge).c_str()));
    // Half the file cuts the compressed stream short.
    std::vector<unsigned char> cut(ccz.begin(), ccz.begin() + ccz.size() / 2);
    EXPECT_EQ(nullptr, CCTextureCache::sharedTextureCache()->addImage(write("cut.pvr.ccz", cut).c_str()));
}
