// PNG decoding and encoding of CCImage, including malformed input.
#include "CCImage.h"
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>
#include <cstring>
#include <string>
#include <vector>

using namespace cocos2d;

namespace
{
// Describes a 2x1 test image: what encode writes, and the pixels CCImage should decode from it.
struct PngSpec
{
    const char* name;
    int colorType;
    int bitDepth;
    std::vector<unsigned char> row; // the single row of a 2x1 image, as stored in the file
    std::vector<png_color> palette;
    std::vector<unsigned char> trns; // palette alphas, or one grey/RGB value for non-palette
    bool hasAlpha;
    // Only the first three bytes of first and second are compared when hasAlpha is false.
    unsigned char first[4]; // decoded first pixel (premultiplied when there is alpha)
    unsigned char second[4];
};

// libpng write callback: appends each block of output to the vector passed as the io pointer.
void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    std::vector<unsigned char>* out = (std::vector<unsigned char>*)png_get_io_ptr(png);
    out->insert(out->end(), data, data + length);
}

// Writes spec as a complete in-memory PNG. A libpng error jumps back to the setjmp branch, which
// returns an empty vector, and callers assert against that.
std::vector<unsigned char> encode(const PngSpec& spec)
{
    std::vector<unsigned char> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png_create_info_struct(png);
    // The jump target is set before any libpng call that can fail, so every error lands here and
    // frees both structs.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return std::vector<unsigned char>();
    }
    png_set_write_fn(png, &out, appendBytes, NULL);
    png_set_IHDR(png, info, 2, 1, spec.bitDepth, spec.colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty())
    {
        png_set_PLTE(png, info, spec.palette.data(), (int)spec.palette.size());
    }
    if (!spec.trns.empty())
    {
        if (spec.colorType == PNG_COLOR_TYPE_PALETTE)
        {
            png_set_tRNS(png, info, spec.trns.data(), (int)spec.trns.size(), NULL);
        }
        else
        {
            // A non-palette tRNS chunk holds one transparent colour. Grey and red take trns[0],
            // green trns[1 % n] and blue trns[2 % n]. So a one-entry list repeats its value on
            // every channel, while {1, 2, 3} gives red 1, green 2 and blue 3.
            png_color_16 value = {};
            value.gray = spec.trns[0];
            value.red = spec.trns[0];
            value.green = spec.trns[1 % spec.trns.size()];
            value.blue = spec.trns[2 % spec.trns.size()];
            png_set_tRNS(png, info, NULL, 0, &value);
        }
    }
    png_write_info(png, info);
    std::vector<unsigned char> row = spec.row;
    png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// PNG stores lengths, sizes and CRCs with the most significant byte first.
void putBigEndian(std::vector<unsigned char>& v, uint32_t value)
{
    v.push_back((unsigned char)(value >> 24));
    v.push_back((unsigned char)(value >> 16));
    v.push_back((unsigned char)(value >> 8));
    v.push_back((unsigned char)value);
}

// A PNG header claiming the given size, with nothing after it.
std::vector<unsigned char> headerOnly(uint32_t width, uint32_t height)
{
    std::vector<unsigned char> v = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The IHDR chunk's data is always 13 bytes long.
    putBigEndian(v, 13);
    size_t chunkStart = v.size();
    v.insert(v.end(), {'I', 'H', 'D', 'R'});
    putBigEndian(v, width);
    putBigEndian(v, height);
    // Bit depth 8, colour type 6 (RGBA), and compression, filter and interlace all 0.
    v.insert(v.end(), {8, 6, 0, 0, 0});
    // The CRC covers the chunk type and its data but not the length field, which is why chunkStart
    // is taken after the length.
    putBigEndian(v, (uint32_t)crc32(0, &v[chunkStart], (uInt)(v.size() - chunkStart)));
    return v;
}
} // namespace

TEST(GLImage, PngKindsAreDecodedToEightBitRgbOrPremultipliedRgba)
{
    // Worked cases. rgba8: (255, 128, 0) at alpha 128 premultiplies to (128, 64, 0). grey2: the
    // byte 0x70 holds the 2-bit samples 01 and 11, which scale to 0x55 and 0xff. rgb16: only each
    // sample's high byte is kept. palette-trns: index 1 is (0, 255, 200) at alpha 64, giving (0,
    // 64, 50). rgb-trns: the first pixel equals the transparent colour, so it becomes all zero.
    const PngSpec specs[] = {
        {"rgb8",
         PNG_COLOR_TYPE_RGB,
         8,
         {10, 20, 30, 200, 100, 50},
         {},
         {},
         false,
         {10, 20, 30},
         {200, 100, 50}},
        {"rgba8",
         PNG_COLOR_TYPE_RGB_ALPHA,
         8,
         {255, 128, 0, 128, 40, 80, 120, 255},
         {},
         {},
         true,
         {128, 64, 0, 128},
         {40, 80, 120, 255}},
        {"grey8", PNG_COLOR_TYPE_GRAY, 8, {7, 250}, {}, {}, false, {7, 7, 7}, {250, 250, 250}},
        {"grey-alpha8",
         PNG_COLOR_TYPE_GRAY_ALPHA,
         8,
         {200, 0, 90, 255},
         {},
         {},
         true,
         {0, 0, 0, 0},
         {90, 90, 90, 255}},
        {"grey2", PNG_COLOR_TYPE_GRAY, 2, {0x70}, {}, {}, false, {0x55, 0x55, 0x55}, {0xff, 0xff, 0xff}},
        {"rgb16",
         PNG_COLOR_TYPE_RGB,
         16,
         {0x12, 0x34, 0xab, 0xcd, 0xff, 0xff, 0, 1, 0, 2, 0, 3},
         {},
         {},
         false,
         {0x12, 0xab, 0xff},
         {0, 0, 0}},
        {"palette-trns",
         PNG_COLOR_TYPE_PALETTE,
         8,
         {1, 0},
         {{255, 0, 0}, {0, 255, 200}},
         {255, 64},
         true,
         {0, 64, 50, 64},
         {255, 0, 0, 255}},
        {"rgb-trns",
         PNG_COLOR_TYPE_RGB,
         8,
         {1, 2, 3, 4, 5, 6},
         {},
         {1, 2, 3},
         true,
         {0, 0, 0, 0},
         {4, 5, 6, 255}},
    };
    for (const PngSpec& spec : specs)
    {
        SCOPED_TRACE(spec.name);
        std::vector<unsigned char> file = encode(spec);
        ASSERT_FALSE(file.empty());
        CCImage* image = new CCImage();
        ASSERT_TRUE(image->initWithImageData(file.data(), (int)file.size()));
        EXPECT_EQ(image->getWidth(), 2);
        EXPECT_EQ(image->getHeight(), 1);
        EXPECT_EQ(image->getBitsPerComponent(), 8);
        // The value is 2 for both three- and four-channel images, so it does not count bytes.
        EXPECT_EQ(image->getDataLen(), 2);
        EXPECT_EQ(image->hasAlpha(), spec.hasAlpha);
        // Alpha is premultiplied exactly when the image has alpha.
        EXPECT_EQ(image->isPremultipliedAlpha(), spec.hasAlpha);
        int channels = spec.hasAlpha ? 4 : 3;
        const unsigned char* data = image->getData();
        for (int i = 0; i < channels; i++)
        {
            EXPECT_EQ(data[i], spec.first[i]) << "channel " << i;
            EXPECT_EQ(data[channels + i], spec.second[i]) << "channel " << i;
        }
        image->release();
    }
}

TEST(GLImage, SaveAndLoadRoundTripKeepsPixels)
{
    unsigned char pixels[3 * 2 * 4];
    for (int i = 0; i < (int)sizeof(pixels); i++)
    {
        // The largest value is 23*11 = 253, so no byte wraps.
        pixels[i] = (unsigned char)(i * 11);
    }
    for (int p = 0; p < 6; p++)
    {
        pixels[p * 4 + 3] = 255; // opaque, so premultiplying changes nothing
    }
    CCImage* image = new CCImage();
    ASSERT_TRUE(image->initWithImageData(pixels, sizeof(pixels), CCImage::kFmtRawData, 3, 2, 8));
    EXPECT_TRUE(image->hasAlpha());

    std::string dir = ::testing::TempDir();
    // The upper-case ".PNG" name must still save, as the assert on the next lines requires.
    std::string rgbaPath = dir + "kestrel_roundtrip_rgba.png", rgbPath = dir + "kestrel_roundtrip_rgb.PNG";
    ASSERT_TRUE(image->saveToFile(rgbaPath.c_str(), false));
    // A second argument of true writes RGB without alpha, and false keeps alpha; the reloads below
    // check which file has alpha.
    ASSERT_TRUE(image->saveToFile(rgbPath.c_str(), true));
    EXPECT_FALSE(image->saveToFile((dir + "kestrel_roundtrip.jpg").c_str()));
    EXPECT_FALSE(image->saveToFile((dir + "no/such/dir/x.png").c_str()));
    image->release();

    for (int withAlpha = 0; withAlpha < 2; withAlpha++)
    {
        std::string path = withAlpha ? rgbaPath : rgbPath;
        FILE* fp = fopen(path.c_str(), "rb");
        ASSERT_NE(fp, nullptr);
        // 4096 bytes are taken as enough for either 3x2 file; n is the number of bytes actually
        // read.
        std::vector<unsigned char> bytes(4096);
        size_t n = fread(bytes.data(), 1, bytes.size(), fp);
        fclose(fp);
        CCImage* loaded = new CCImage();
        ASSERT_TRUE(loaded->initWithImageData(bytes.data(), (int)n));
        EXPECT_EQ(loaded->hasAlpha(), withAlpha == 1);
        int channels = withAlpha ? 4 : 3;
        for (int p = 0; p < 6; p++)
        {
            for (int c = 0; c < channels; c++)
            {
                // The loaded data is packed at channels bytes per pixel, while the source always
                // has 4.
                EXPECT_EQ(loaded->getData()[p * channels + c], pixels[p * 4 + c]) << "pixel " << p;
            }
        }
        loaded->release();
        remove(path.c_str());
    }
}

TEST(GLImage, MalformedOrUnsupportedDataIsRefused)
{
    PngSpec spec = {"rgb8", PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6}, {}, {}, false, {}, {}};
    std::vector<unsigned char> good = encode(spec);
    ASSERT_FALSE(good.empty());

    struct Case
    {
        const char* name;
        std::vector<unsigned char> data;
        CCImage::EImageFormat format;
    };
    // The first half of a valid file, cut off inside its data.
    std::vector<unsigned char> truncated(good.begin(), good.begin() + good.size() / 2);
    std::vector<unsigned char> corrupted = good;
    // The IEND chunk takes the last 12 bytes, so 20 from the end lands in the 8 bytes just before
    // it.
    corrupted[corrupted.size() - 20] ^= 0xff; // inside the compressed pixels or their checksum
    // The opening bytes of a JFIF file, passed as kFmtJpg, which initWithImageData refuses.
    std::vector<unsigned char> jpegLike = {0xff, 0xd8, 0xff, 0xe0, 0, 0x10, 'J', 'F', 'I', 'F'};
    const Case cases[] = {
        {"truncated", truncated, CCImage::kFmtPng},
        {"corrupted", corrupted, CCImage::kFmtPng},
        {"header only", headerOnly(4, 4), CCImage::kFmtPng},
        {"wider than 65535", headerOnly(70000, 1), CCImage::kFmtPng},
        {"text", std::vector<unsigned char>{'h', 'e', 'l', 'l', 'o'}, CCImage::kFmtUnKnown},
        {"jpeg not yet supported", jpegLike, CCImage::kFmtJpg},
    };
    for (const Case& c : cases)
    {
        CCImage* image = new CCImage();
        std::vector<unsigned char> data = c.data;
        EXPECT_FALSE(image->initWithImageData(data.data(), (int)data.size(), c.format)) << c.name;
        // A failed decode leaves no pixel data behind.
        EXPECT_EQ(image->getData(), nullptr) << c.name;
        image->release();
    }

    CCImage* image = new CCImage();
    unsigned char raw[15] = {};
    // A 2x2 8-bit RGBA image needs 2*2*4 = 16 bytes, one more than given. A zero width and null
    // data are refused too.
    EXPECT_FALSE(image->initWithImageData(raw, sizeof(raw), CCImage::kFmtRawData, 2, 2, 8)); // needs 16
    EXPECT_FALSE(image->initWithImageData(raw, sizeof(raw), CCImage::kFmtRawData, 0, 2, 8));
    EXPECT_FALSE(image->initWithImageData(NULL, 10));
    // An image that holds no pixels cannot be saved.
    EXPECT_FALSE(image->saveToFile((::testing::TempDir() + "kestrel_empty.png").c_str()));
    image->release();
}
