// JPEG and WebP decoding of CCImage (images made by the libraries' own encoders), size limits
// checked before allocation, and bad input.
#include "CCImage.h"
#include "gl_support.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <jpeglib.h>
#include <string>
#include <vector>
#include <webp/encode.h>

using namespace cocos2d;

namespace
{
// A w x h JPEG of the given RGB (or grey, with components 1) pixels, at the highest quality.
std::vector<unsigned char> encodeJpeg(const std::vector<unsigned char>& pixels, int w, int h,
                                      int components = 3)
{
    // The compressed bytes land in a buffer that jpeg_mem_dest allocates and grows; out and
    // outSize are final only after jpeg_finish_compress, so they are copied into result after it
    // and the buffer is then released with free.
    struct jpeg_compress_struct cinfo;
    struct jpeg_error_mgr jerr;
    // The standard libjpeg error handler exits the process on a fatal error, so a bad setting here
    // ends the test binary instead of returning.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* out = NULL;
    unsigned long outSize = 0;
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = w;
    cinfo.image_height = h;
    cinfo.input_components = components;
    // Any count other than 3 is taken as grey, so callers pass 1 or 3 and pixels must hold w * h *
    // components bytes.
    cinfo.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    // jpeg_set_defaults reads in_color_space and input_components, so both must be set before this
    // call.
    jpeg_set_defaults(&cinfo);
    // TRUE keeps every quantisation value within 8 bits, so the frame is written as baseline with
    // an SOF0 (0xFF 0xC0) header, which the tests below search for.
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // next_scanline grows by one with each jpeg_write_scanlines call, so rows go top to bottom;
    // row i starts at byte i * w * components, e.g. row 2 of a 16-wide RGB image at byte 96.
    while (cinfo.next_scanline < cinfo.image_height)
    {
        JSAMPROW row = (JSAMPROW)&pixels[(size_t)cinfo.next_scanline * w * components];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<unsigned char> result(out, out + outSize);
    free(out);
    return result;
}

// A flat-coloured RGB image: JPEG keeps flat colours close to exact.
std::vector<unsigned char> flatRgb(int w, int h, unsigned char r, unsigned char g, unsigned char b)
{
    // Three bytes per pixel with no row padding, the layout encodeJpeg reads with components 3; a
    // 16 x 8 image is 384 bytes.
    std::vector<unsigned char> pixels((size_t)w * h * 3);
    for (size_t i = 0; i < pixels.size(); i += 3)
    {
        pixels[i] = r;
        pixels[i + 1] = g;
        pixels[i + 2] = b;
    }
    return pixels;
}

// Lossless WebP of tightly packed RGBA rows with a stride of w * 4 bytes; a failed encode returns
// size 0 and gives an empty vector.
std::vector<unsigned char> encodeWebpLossless(const std::vector<unsigned char>& rgba, int w, int h)
{
    uint8_t* out = NULL;
    size_t size = WebPEncodeLosslessRGBA(rgba.data(), w, h, w * 4, &out);
    std::vector<unsigned char> result(out, out + size);
    WebPFree(out);
    return result;
}

// The bytes are taken by value, so each call decodes its own copy; the default kFmtUnKnown gives
// no format hint.
bool decode(std::vector<unsigned char> data, CCImage& image, CCImage::EImageFormat fmt = CCImage::kFmtUnKnown)
{
    return image.initWithImageData(data.data(), (int)data.size(), fmt);
}

// Offset of the first JPEG marker 0xFF <marker>.
size_t findMarker(const std::vector<unsigned char>& data, unsigned char marker)
{
    // i + 1 < size keeps data[i + 1] in range and also covers an empty vector; npos comes back
    // when the pair never occurs.
    for (size_t i = 0; i + 1 < data.size(); i++)
    {
        if (data[i] == 0xff && data[i + 1] == marker)
        {
            return i;
        }
    }
    return std::string::npos;
}
} // namespace

TEST(ImageDecoderTest, JpegDecodesToOpaqueRgb)
{
    std::vector<unsigned char> jpeg = encodeJpeg(flatRgb(16, 8, 200, 40, 90), 16, 8);
    CCImage image;
    ASSERT_TRUE(decode(jpeg, image));
    EXPECT_EQ(16, image.getWidth());
    EXPECT_EQ(8, image.getHeight());
    // JPEG has no alpha, so the result is three bytes per pixel, as the p[i * 3] indexing assumes.
    EXPECT_FALSE(image.hasAlpha());
    EXPECT_EQ(8, image.getBitsPerComponent());
    const unsigned char* p = image.getData();
    // Checks pixels 0, 37, 74 and 111 of the 128, each within 3 of the encoded colour because JPEG
    // is lossy.
    for (int i = 0; i < 16 * 8; i += 37)
    {
        EXPECT_NEAR(p[i * 3], 200, 3);
        EXPECT_NEAR(p[i * 3 + 1], 40, 3);
        EXPECT_NEAR(p[i * 3 + 2], 90, 3);
    }

    // Grey JPEGs come out as RGB too; the signature wins over a wrong format hint.
    std::vector<unsigned char> grey(4 * 4, 120);
    CCImage greyImage;
    // The kFmtPng hint contradicts the data on purpose.
    ASSERT_TRUE(decode(encodeJpeg(grey, 4, 4, 1), greyImage, CCImage::kFmtPng));
    EXPECT_FALSE(greyImage.hasAlpha());
    EXPECT_NEAR(greyImage.getData()[0], 120, 2);
    EXPECT_NEAR(greyImage.getData()[1], 120, 2);
    EXPECT_NEAR(greyImage.getData()[2], 120, 2);
}

TEST(ImageDecoderTest, TruncatedOrCorruptJpegFails)
{
    std::vector<unsigned char> jpeg = encodeJpeg(flatRgb(32, 32, 10, 20, 30), 32, 32);
    CCImage image;
    // The undamaged encoding must decode, so each failure below comes from the damage and not from
    // the encoder.
    ASSERT_TRUE(decode(jpeg, image));

    // Cut in the middle of the entropy-coded data: libjpeg would pad with grey; we refuse.
    std::vector<unsigned char> truncated(jpeg.begin(), jpeg.begin() + jpeg.size() * 3 / 4);
    CCImage t;
    testing::internal::CaptureStdout();
    // The decoder's message is captured from stdout and must mention JPEG; the failed image keeps
    // no pixel buffer.
    EXPECT_FALSE(decode(truncated, t));
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("JPEG"), std::string::npos) << log;
    EXPECT_EQ(NULL, t.getData());

    // Only the signature, and a header cut before the frame.
    CCImage s;
    // Three bytes: the start-of-image marker and one more byte.
    EXPECT_FALSE(decode(std::vector<unsigned char>(jpeg.begin(), jpeg.begin() + 3), s));
    size_t sof = findMarker(jpeg, 0xc0);
    ASSERT_NE(sof, std::string::npos);
    // sof + 4 keeps the two marker bytes, the two length bytes and the precision byte, stopping
    // just before the height.
    EXPECT_FALSE(decode(std::vector<unsigned char>(jpeg.begin(), jpeg.begin() + sof + 4), s));

    // A frame header with a zero width.
    std::vector<unsigned char> zero = jpeg;
    // The width sits at sof + 7 and sof + 8, after marker, length, precision and the two height
    // bytes.
    zero[sof + 7] = 0;
    zero[sof + 8] = 0;
    EXPECT_FALSE(decode(zero, s));

    // Garbage after a valid start.
    std::vector<unsigned char> garbage(jpeg.begin(), jpeg.begin() + 20);
    for (int i = 0; i < 200; i++)
    {
        // i * 37 + 11 wraps modulo 256 into varied bytes (11, 48, 85, ...) that follow the first
        // 20 real bytes.
        garbage.push_back((unsigned char)(i * 37 + 11));
    }
    EXPECT_FALSE(decode(garbage, s));

    // A failed decode leaves an earlier image as it was.
    EXPECT_FALSE(decode(truncated, image));
    // 32 is the width from the earlier successful decode, so the failed call did not overwrite it.
    EXPECT_EQ(32, image.getWidth());
}

TEST(ImageDecoderTest, OversizedJpegHeaderIsRefusedBeforeDecoding)
{
    std::vector<unsigned char> jpeg = encodeJpeg(flatRgb(8, 8, 1, 2, 3), 8, 8);
    size_t sof = findMarker(jpeg, 0xc0);
    ASSERT_NE(sof, std::string::npos);
    // SOF0: length (2), precision (1), height (2), width (2): 60000 x 60000 pixels.
    jpeg[sof + 5] = 0xea;
    jpeg[sof + 6] = 0x60;
    jpeg[sof + 7] = 0xea;
    jpeg[sof + 8] = 0x60;
    CCImage image;
    testing::internal::CaptureStdout();
    // The log must say too large, showing that the size check refused the header rather than a
    // later decoding error.
    EXPECT_FALSE(decode(jpeg, image));
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("too large"), std::string::npos) << log;
}

TEST(ImageDecoderTest, WebpLosslessKeepsPixelsAndPremultipliesAlpha)
{
    // 2 x 2: opaque red, half-transparent white; transparent green, opaque blue.
    std::vector<unsigned char> rgba = {255, 0, 0, 255, 255, 255, 255, 128, 0, 255, 0, 0, 0, 0, 255, 255};
    std::vector<unsigned char> webp = encodeWebpLossless(rgba, 2, 2);
    ASSERT_FALSE(webp.empty());
    CCImage image;
    ASSERT_TRUE(decode(webp, image));
    EXPECT_EQ(2, image.getWidth());
    EXPECT_EQ(2, image.getHeight());
    // The half-transparent and transparent pixels make the decoder keep four channels.
    EXPECT_TRUE(image.hasAlpha());
    EXPECT_TRUE(image.isPremultipliedAlpha());
    // Premultiplying scales each colour by alpha / 255: white at alpha 128 becomes 255 * 128 / 255
    // = 128, and a transparent pixel becomes all zeros; a tolerance of 1 allows for either
    // rounding.
    const unsigned char expected[] = {255, 0, 0, 255, 128, 128, 128, 128, 0, 0, 0, 0, 0, 0, 255, 255};
    for (int i = 0; i < 16; i++)
    {
        EXPECT_NEAR(image.getData()[i], expected[i], 1) << "byte " << i;
    }
}

TEST(ImageDecoderTest, WebpLossyOpaqueIsRgb)
{
    std::vector<unsigned char> rgb = flatRgb(16, 16, 30, 160, 220);
    uint8_t* out = NULL;
    // Lossy at quality 95 with a stride of 16 * 3 bytes; lossy coding shifts colours, hence the
    // tolerance of 6 below.
    size_t size = WebPEncodeRGB(rgb.data(), 16, 16, 16 * 3, 95, &out);
    ASSERT_GT(size, 0u);
    std::vector<unsigned char> webp(out, out + size);
    WebPFree(out);

    CCImage image;
    ASSERT_TRUE(decode(webp, image));
    EXPECT_FALSE(image.hasAlpha());
    EXPECT_NEAR(image.getData()[0], 30, 6);
    EXPECT_NEAR(image.getData()[1], 160, 6);
    EXPECT_NEAR(image.getData()[2], 220, 6);
}

TEST(ImageDecoderTest, TruncatedOrCorruptWebpFails)
{
    std::vector<unsigned char> rgba(8 * 8 * 4);
    for (size_t i = 0; i < rgba.size(); i++)
    {
        // i * 7 wraps modulo 256, so neighbouring bytes differ and the lossless bitstream is long
        // enough to cut at several depths.
        rgba[i] = (unsigned char)(i * 7);
    }
    std::vector<unsigned char> webp = encodeWebpLossless(rgba, 8, 8);
    CCImage image;
    ASSERT_TRUE(decode(webp, image));

    // 12 and 20 fall at the ends of the RIFF header and the chunk header, 30 just into the
    // payload, then halfway and one byte short of the end.
    const size_t cuts[] = {12, 20, 30, webp.size() / 2, webp.size() - 1};
    for (size_t cut : cuts)
    {
        CCImage t;
        EXPECT_FALSE(decode(std::vector<unsigned char>(webp.begin(), webp.begin() + cut), t))
            << "cut at " << cut;
    }
    // A RIFF header that announces a WebP and then nothing sensible.
    std::vector<unsigned char> riff = {'R', 'I', 'F', 'F', 20, 0, 0, 0, 'W', 'E', 'B', 'P',
                                       'V', 'P', '8', 'X', 0,  0, 0, 0, 1,   2,   3,   4};
    CCImage r;
    // Its VP8X chunk declares a size of 0 and is followed only by four stray bytes.
    EXPECT_FALSE(decode(riff, r));
}

TEST(ImageDecoderTest, SizeLimitsAreCheckedBeforeAllocation)
{
    struct Case
    {
        unsigned int w, h;
        bool allowed;
    };
    // The cases bracket each side at 65535 and the area at 8192 * 8192 = 67108864 pixels: 16384 x
    // 4096 has exactly that area and passes, while 16384 x 4097 and 8193 x 8192 exceed it.
    const Case cases[] = {
        {1, 1, true},       {0, 10, false},      {10, 0, false},      {65535, 1, true},     {65536, 1, false},
        {8192, 8192, true}, {8193, 8192, false}, {16384, 4096, true}, {16384, 4097, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.allowed, CCImage::isImageSizeAllowed(c.w, c.h)) << c.w << " x " << c.h;
    }

    // Raw pixels: the size is checked, and the data must cover it.
    std::vector<unsigned char> pixels(4 * 4 * 4, 255);
    CCImage image;
    EXPECT_TRUE(image.initWithImageData(pixels.data(), (int)pixels.size(), CCImage::kFmtRawData, 4, 4, 8));
    // One byte short of 4 * 4 * 4 = 64 is refused, so raw data must cover four bytes per pixel at
    // 8 bits per component.
    EXPECT_FALSE(
        image.initWithImageData(pixels.data(), (int)pixels.size() - 1, CCImage::kFmtRawData, 4, 4, 8));
    // 70000 exceeds the side limit, and 9000 x 9000 = 81000000 exceeds the area limit.
    EXPECT_FALSE(
        image.initWithImageData(pixels.data(), (int)pixels.size(), CCImage::kFmtRawData, 70000, 1, 8));
    EXPECT_FALSE(
        image.initWithImageData(pixels.data(), (int)pixels.size(), CCImage::kFmtRawData, 9000, 9000, 8));
    // The refused calls leave the first 4 x 4 image in place.
    EXPECT_EQ(4, image.getWidth());
}

TEST(ImageDecoderTest, UnknownAndUnsupportedDataFail)
{
    CCImage image;
    const char text[] = "this is not an image at all";
    // sizeof includes the terminating zero.
    EXPECT_FALSE(image.initWithImageData((void*)text, sizeof(text)));
    unsigned char tiff[] = {'I', 'I', '*', 0, 8, 0, 0, 0, 0, 0};
    EXPECT_FALSE(image.initWithImageData(tiff, sizeof(tiff)));
    // A null pointer with a nonzero length, then real bytes with a zero length.
    EXPECT_FALSE(image.initWithImageData(NULL, 10));
    EXPECT_FALSE(image.initWithImageData(tiff, 0));
}

TEST(ImageDecoderTest, TextureCacheLoadsJpegAndWebpFiles)
{
    CCEGLView* view = gltest::headlessView(32, 32);
    GLTEST_REQUIRE_VIEW(view);
    std::string dir = gltest::tempDir();

    std::vector<unsigned char> jpeg = encodeJpeg(flatRgb(8, 4, 250, 250, 0), 8, 4);
    std::string jpegPath = dir + "photo.jpg";
    std::ofstream(jpegPath, std::ios::binary).write((const char*)jpeg.data(), jpeg.size());
    std::vector<unsigned char> rgba(4 * 2 * 4, 200);
    std::vector<unsigned char> webp = encodeWebpLossless(rgba, 4, 2);
    std::string webpPath = dir + "sprite.webp";
    std::ofstream(webpPath, std::ios::binary).write((const char*)webp.data(), webp.size());
    // A JPEG under a .png name still decodes: the signature decides.
    std::string misnamed = dir + "misnamed.png";
    std::ofstream(misnamed, std::ios::binary).write((const char*)jpeg.data(), jpeg.size());

    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    CCTexture2D* t1 = cache->addImage(jpegPath.c_str());
    ASSERT_NE(nullptr, t1);
    EXPECT_EQ(8u, t1->getPixelsWide());
    // The JPEG becomes a three-channel RGB888 texture, while the WebP with alpha becomes RGBA8888
    // with premultiplied alpha.
    EXPECT_EQ(kCCTexture2DPixelFormat_RGB888, t1->getPixelFormat());
    CCTexture2D* t2 = cache->addImage(webpPath.c_str());
    ASSERT_NE(nullptr, t2);
    EXPECT_EQ(kCCTexture2DPixelFormat_RGBA8888, t2->getPixelFormat());
    EXPECT_TRUE(t2->hasPremultipliedAlpha());
    EXPECT_NE(nullptr, cache->addImage(misnamed.c_str()));

    // A truncated file is not cached.
    std::string cut = dir + "cut.jpg";
    std::ofstream(cut, std::ios::binary).write((const char*)jpeg.data(), jpeg.size() / 2);
    // The half-length file fails to decode, so addImage returns null and leaves no cache entry
    // under that path.
    EXPECT_EQ(nullptr, cache->addImage(cut.c_str()));
    EXPECT_EQ(nullptr, cache->textureForKey(cut.c_str()));
    // Empties the shared cache so these textures do not leak into later tests.
    cache->removeAllTextures();
}
