/*
 * Turns encoded image bytes into packed 8-bit pixel buffers for CCImage, and writes them back out
 * as PNG. initWithImageFile and initWithImageFileThreadSafe read the file through the shared
 * CCFileUtils and pass the bytes to initWithImageData, which picks the format from magic bytes
 * (falling back to the caller's hint) and calls a libpng, libjpeg or libwebp decoder. Each decoder
 * hands back a malloc'ed buffer that _adoptPixels takes over, premultiplying alpha along the way,
 * and freeData releases it with free(). Raw RGBA input is copied instead of decoded, and
 * saveToFile writes PNG only.
 */
#include "CCImage.h"
#include "CCFileUtils.h"
#include "ccMacros.h"
#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <string>
#include <vector>
#include <webp/decode.h>

NS_CC_BEGIN

namespace
{
// Images are addressed with 16-bit sizes throughout the engine.
const unsigned int kMaxImageSide = 65535;

// A read cursor over an in-memory PNG; offset advances as libpng pulls bytes through
// pngReadCallback.
struct PngSource
{
    const unsigned char* data;
    size_t size;
    size_t offset;
};

void pngReadCallback(png_structp png, png_bytep out, png_size_t length)
{
    PngSource* source = (PngSource*)png_get_io_ptr(png);
    // Short data is never returned. With size 100, offset 96 and length 8, the sum is 104, which
    // is past the end, so png_error longjmps back to the setjmp in decodePng.
    if (source->offset + length > source->size)
    {
        png_error(png, "png data truncated");
    }
    memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

void pngErrorCallback(png_structp png, png_const_charp message)
{
    // Logs the message, then jumps to the setjmp in decodePng or encodePng, because libpng error
    // handlers must not return.
    CCLOG("cocos2d: PNG error: %s", message);
    png_longjmp(png, 1);
}

void pngWarningCallback(png_structp, png_const_charp) {}

// Decides the format from the leading bytes alone. Each test first checks the length, so short
// input falls through to kFmtUnKnown.
CCImage::EImageFormat detectFormat(const unsigned char* data, int length)
{
    static const unsigned char pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (length >= 8 && memcmp(data, pngSignature, 8) == 0)
    {
        return CCImage::kFmtPng;
    }
    if (length >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff)
    {
        return CCImage::kFmtJpg;
    }
    if (length >= 12 && memcmp(data, "RIFF", 4) == 0 && memcmp(data + 8, "WEBP", 4) == 0)
    {
        return CCImage::kFmtWebp;
    }
    // TIFF is recognised only so that initWithImageData can report it as unsupported.
    if (length >= 4 && (memcmp(data, "II*\0", 4) == 0 || memcmp(data, "MM\0*", 4) == 0))
    {
        return CCImage::kFmtTiff;
    }
    return CCImage::kFmtUnKnown;
}

// Decodes into 8-bit RGB or RGBA rows. Kept apart from the class so that nothing with a
// destructor lives in the frame that longjmp unwinds.
bool decodePng(const unsigned char* data, size_t size, unsigned char** pixels, unsigned int* width,
               unsigned int* height, bool* hasAlpha)
{
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, NULL, pngErrorCallback, pngWarningCallback);
    if (!png)
    {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info)
    {
        png_destroy_read_struct(&png, NULL, NULL);
        return false;
    }

    PngSource source = {data, size, 0};
    // These are volatile so their values survive the longjmp back into this frame, which lets the
    // cleanup block free whatever was already allocated.
    unsigned char* volatile buffer = NULL;
    png_bytep* volatile rows = NULL;

    // Every png_error lands here, including those raised below and in pngReadCallback.
    if (setjmp(png_jmpbuf(png)))
    {
        free(buffer);
        free(rows);
        png_destroy_read_struct(&png, &info, NULL);
        return false;
    }

    // libpng then rejects, while reading the header, any side above 65535.
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_set_read_fn(png, &source, pngReadCallback);
    png_read_info(png, info);

    png_uint_32 w = png_get_image_width(png, info);
    png_uint_32 h = png_get_image_height(png, info);
    int bitDepth = png_get_bit_depth(png, info);
    int colorType = png_get_color_type(png, info);

    // Everything becomes 8-bit RGB(A): palettes and grey expanded, 16-bit cut, tRNS to alpha.
    if (colorType == PNG_COLOR_TYPE_PALETTE)
    {
        png_set_palette_to_rgb(png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
    {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS))
    {
        png_set_tRNS_to_alpha(png);
    }
    if (bitDepth == 16)
    {
        png_set_strip_16(png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
    {
        png_set_gray_to_rgb(png);
    }
    // Lets png_read_image deinterlace interlaced images in the single read below.
    png_set_interlace_handling(png);
    // After this call, rowbytes and channels describe the transformed output rather than the
    // stored format.
    png_read_update_info(png, info);

    if (!CCImage::isImageSizeAllowed(w, h))
    {
        png_error(png, "image too large");
    }
    png_size_t rowBytes = png_get_rowbytes(png, info);
    int channels = png_get_channels(png, info);
    // The rest of the code assumes tightly packed 3- or 4-byte pixels. For example, an RGBA image
    // 10 pixels wide must give 40 row bytes; anything else is refused.
    if ((channels != 3 && channels != 4) || rowBytes != (png_size_t)w * channels)
    {
        png_error(png, "unexpected pixel layout");
    }

    // One contiguous block plus h row pointers into it, so the caller frees a single pointer.
    buffer = (unsigned char*)malloc(rowBytes * h);
    rows = (png_bytep*)malloc(sizeof(png_bytep) * h);
    if (!buffer || !rows)
    {
        png_error(png, "out of memory");
    }
    for (png_uint_32 i = 0; i < h; i++)
    {
        rows[i] = buffer + i * rowBytes;
    }
    png_read_image(png, rows);
    png_read_end(png, NULL);

    // Only the row table is freed here; buffer passes to the caller.
    free(rows);
    png_destroy_read_struct(&png, &info, NULL);

    *pixels = buffer;
    *width = w;
    *height = h;
    *hasAlpha = (channels == 4);
    return true;
}

struct JpegErrorManager
{
    struct jpeg_error_mgr pub;
    jmp_buf jump;
};

// Stands in for libjpeg's default error_exit, which ends the process. The cast is valid because
// pub is the first member of JpegErrorManager.
void jpegErrorExit(j_common_ptr cinfo)
{
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    CCLOG("cocos2d: JPEG error: %s", message);
    longjmp(((JpegErrorManager*)cinfo->err)->jump, 1);
}

// Warnings (level -1) report corrupt or truncated data, which libjpeg would paper over with grey:
// such an image is refused like one it cannot read at all.
void jpegEmitMessage(j_common_ptr cinfo, int level)
{
    if (level < 0)
    {
        jpegErrorExit(cinfo);
    }
}

// Decodes into 8-bit RGB rows (malloc'ed). No object with a destructor lives in this frame, which
// longjmp unwinds.
bool decodeJpeg(const unsigned char* data, size_t size, unsigned char** pixels, unsigned int* width,
                unsigned int* height)
{
    struct jpeg_decompress_struct cinfo;
    JpegErrorManager jerr;
    unsigned char* volatile buffer = NULL;

    // The handlers are installed before jpeg_create_decompress, so failures during creation
    // already jump back here.
    cinfo.err = jpeg_std_error(&jerr.pub);
    jerr.pub.error_exit = jpegErrorExit;
    jerr.pub.emit_message = jpegEmitMessage;
    if (setjmp(jerr.jump))
    {
        jpeg_destroy_decompress(&cinfo);
        free(buffer);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    // Progressive images keep coefficients for the whole image: bound what a hostile header costs.
    cinfo.mem->max_memory_to_use = 512L * 1024 * 1024;
    // libjpeg reads straight from the caller's buffer, with no copy.
    jpeg_mem_src(&cinfo, data, (unsigned long)size);
    jpeg_read_header(&cinfo, TRUE);

    // Checked from the header, before decompression allocates anything sized by the image.
    if (!CCImage::isImageSizeAllowed(cinfo.image_width, cinfo.image_height))
    {
        CCLOG("cocos2d: CCImage: JPEG image of %u x %u pixels is too large", (unsigned int)cinfo.image_width,
              (unsigned int)cinfo.image_height);
        // buffer is still NULL at this point, so destroying the decompressor is the only cleanup
        // needed.
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK)
    {
        CCLOG("cocos2d: CCImage: CMYK JPEG images are not supported");
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Asks libjpeg for 3-component RGB; the check after jpeg_start_decompress refuses any output
    // it did not convert.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 3)
    {
        // ERREXIT runs jpegErrorExit, so the setjmp block above does the cleanup.
        ERREXIT(&cinfo, JERR_BAD_IN_COLORSPACE);
    }

    size_t rowBytes = (size_t)cinfo.output_width * 3;
    buffer = (unsigned char*)malloc(rowBytes * cinfo.output_height);
    if (!buffer)
    {
        ERREXIT1(&cinfo, JERR_OUT_OF_MEMORY, 0);
    }
    // Reads one scanline per call; output_scanline advances each time, so row always points at the
    // next unfilled row.
    while (cinfo.output_scanline < cinfo.output_height)
    {
        JSAMPROW row = buffer + (size_t)cinfo.output_scanline * rowBytes;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);

    *pixels = buffer;
    *width = cinfo.output_width;
    *height = cinfo.output_height;
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Decodes a still WebP image into 8-bit RGB or RGBA rows (malloc'ed).
bool decodeWebp(const unsigned char* data, size_t size, unsigned char** pixels, unsigned int* width,
                unsigned int* height, bool* hasAlpha)
{
    WebPBitstreamFeatures features;
    VP8StatusCode status = WebPGetFeatures(data, size, &features);
    if (status != VP8_STATUS_OK)
    {
        CCLOG("cocos2d: CCImage: cannot read the WebP header (status %d)", (int)status);
        return false;
    }
    // Only still images pass; animation is refused before any allocation.
    if (features.has_animation)
    {
        CCLOG("cocos2d: CCImage: animated WebP images are not supported");
        return false;
    }
    // libwebp reports sizes as ints, so values of zero or below are refused before the casts to
    // unsigned.
    if (features.width <= 0 || features.height <= 0 ||
        !CCImage::isImageSizeAllowed((unsigned int)features.width, (unsigned int)features.height))
    {
        CCLOG("cocos2d: CCImage: WebP image of %d x %d pixels is too large", features.width, features.height);
        return false;
    }
    int channels = features.has_alpha ? 4 : 3;
    // The stride is exactly width times channels, the packed layout _adoptPixels expects. For
    // example, 100 pixels wide with alpha gives 400 bytes a row.
    size_t stride = (size_t)features.width * channels;
    size_t bytes = stride * features.height;
    unsigned char* buffer = (unsigned char*)malloc(bytes);
    if (!buffer)
    {
        CCLOG("cocos2d: CCImage: out of memory for a WebP image");
        return false;
    }
    // Decodes straight into buffer with the stride given; a NULL result means the data could not
    // be decoded.
    uint8_t* decoded = features.has_alpha ? WebPDecodeRGBAInto(data, size, buffer, bytes, (int)stride)
                                          : WebPDecodeRGBInto(data, size, buffer, bytes, (int)stride);
    if (!decoded)
    {
        CCLOG("cocos2d: CCImage: corrupt or truncated WebP data");
        free(buffer);
        return false;
    }
    *pixels = buffer;
    *width = (unsigned int)features.width;
    *height = (unsigned int)features.height;
    *hasAlpha = features.has_alpha != 0;
    return true;
}

// Writes an 8-bit RGB or RGBA PNG from packed pixels of srcChannels bytes each. When withAlpha is
// false and the source has 4 channels, each pixel's first three bytes are copied and alpha is
// dropped.
bool encodePng(FILE* fp, const unsigned char* pixels, unsigned int width, unsigned int height,
               int srcChannels, bool withAlpha)
{
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, pngErrorCallback, pngWarningCallback);
    if (!png)
    {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info)
    {
        png_destroy_write_struct(&png, NULL);
        return false;
    }
    unsigned char* volatile row = NULL;
    if (setjmp(png_jmpbuf(png)))
    {
        free(row);
        png_destroy_write_struct(&png, &info);
        return false;
    }

    // Output goes to the caller's FILE, and the caller closes it.
    png_init_io(png, fp);
    int dstChannels = withAlpha ? 4 : 3;
    png_set_IHDR(png, info, width, height, 8, withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);

    row = (unsigned char*)malloc((size_t)width * dstChannels);
    if (!row)
    {
        png_error(png, "out of memory");
    }
    for (unsigned int y = 0; y < height; y++)
    {
        const unsigned char* src = pixels + (size_t)y * width * srcChannels;
        for (unsigned int x = 0; x < width; x++)
        {
            // With srcChannels 4 and withAlpha false, pixel x is read at src+4x and its 3 bytes
            // are written at row+3x.
            memcpy(row + (size_t)x * dstChannels, src + (size_t)x * srcChannels, dstChannels);
        }
        png_write_row(png, row);
    }
    png_write_end(png, info);
    free(row);
    png_destroy_write_struct(&png, &info);
    return true;
}
} // namespace

CCImage::CCImage()
    : m_nWidth(0), m_nHeight(0), m_nBitsPerComponent(0), m_pData(NULL), m_bHasAlpha(false), m_bPreMulti(false)
{
}

CCImage::~CCImage()
{
    freeData();
}

bool CCImage::isImageSizeAllowed(unsigned int width, unsigned int height)
{
    // Zero sides are refused, and the product is taken in 64 bits, so 65535 x 65535 cannot wrap
    // before it is compared with kMaxImagePixels.
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           (unsigned long long)width * height <= kMaxImagePixels;
}

void CCImage::freeData()
{
    // Decoders hand over malloc'ed buffers, so the pixels are always freed with free().
    free(m_pData);
    // Every field is reset, so a freed image reads as empty.
    m_pData = NULL;
    m_nWidth = m_nHeight = 0;
    m_nBitsPerComponent = 0;
    m_bHasAlpha = m_bPreMulti = false;
}

bool CCImage::initWithImageFile(const char* strPath, EImageFormat eImgFmt)
{
    if (!strPath)
    {
        return false;
    }
    CCFileUtils* fileUtils = CCFileUtils::sharedFileUtils();
    // The name is resolved through the search paths first. The format hint matters only when the
    // bytes are not recognised.
    std::string fullPath = fileUtils->fullPathForFilename(strPath);
    unsigned long size = 0;
    unsigned char* data = fileUtils->getFileData(fullPath.c_str(), "rb", &size);
    bool ok = false;
    // The length is capped at 0x7fffffff because initWithImageData takes an int length.
    if (data && size > 0 && size <= 0x7fffffffUL)
    {
        ok = initWithImageData(data, (int)size, eImgFmt);
    }
    // getFileData's buffer is released with delete[], as its header requires.
    CC_SAFE_DELETE_ARRAY(data);
    return ok;
}

bool CCImage::initWithImageFileThreadSafe(const char* fullpath, EImageFormat imageType)
{
    if (!fullpath)
    {
        return false;
    }
    unsigned long size = 0;
    // Differs from initWithImageFile only in taking an already full path, skipping
    // fullPathForFilename.
    unsigned char* data = CCFileUtils::sharedFileUtils()->getFileData(fullpath, "rb", &size);
    bool ok = false;
    if (data && size > 0 && size <= 0x7fffffffUL)
    {
        ok = initWithImageData(data, (int)size, imageType);
    }
    CC_SAFE_DELETE_ARRAY(data);
    return ok;
}

bool CCImage::initWithImageData(void* pData, int nDataLen, EImageFormat eFmt, int nWidth, int nHeight,
                                int nBitsPerComponent)
{
    if (!pData || nDataLen <= 0)
    {
        return false;
    }
    if (eFmt == kFmtRawData)
    {
        // Raw data skips format detection and is read according to nWidth, nHeight and
        // nBitsPerComponent.
        return _initWithRawData(pData, nDataLen, nWidth, nHeight, nBitsPerComponent, false);
    }

    EImageFormat detected = detectFormat((const unsigned char*)pData, nDataLen);
    // Magic bytes win over the hint: PNG data passed as kFmtJpg still decodes as PNG.
    EImageFormat format = detected != kFmtUnKnown ? detected : eFmt;
    switch (format)
    {
    case kFmtPng:
        return _initWithPngData(pData, nDataLen);
    case kFmtJpg:
        return _initWithJpgData(pData, nDataLen);
    case kFmtWebp:
        return _initWithWebpData(pData, nDataLen);
    case kFmtTiff:
        CCLOG("cocos2d: CCImage: TIFF images are not supported");
        return false;
    default:
        CCLOG("cocos2d: CCImage: unknown image format");
        return false;
    }
}

bool CCImage::_initWithPngData(void* pData, int nDatalen)
{
    unsigned char* pixels = NULL;
    unsigned int width = 0, height = 0;
    bool hasAlpha = false;
    // On failure the image keeps its previous pixels, because _adoptPixels, and with it freeData,
    // runs only after a successful decode.
    if (!decodePng((const unsigned char*)pData, (size_t)nDatalen, &pixels, &width, &height, &hasAlpha))
    {
        return false;
    }
    _adoptPixels(pixels, width, height, hasAlpha);
    return true;
}

bool CCImage::_initWithJpgData(void* pData, int nDatalen)
{
    unsigned char* pixels = NULL;
    unsigned int width = 0, height = 0;
    if (!decodeJpeg((const unsigned char*)pData, (size_t)nDatalen, &pixels, &width, &height))
    {
        return false;
    }
    _adoptPixels(pixels, width, height, false);
    return true;
}

bool CCImage::_initWithWebpData(void* pData, int nDatalen)
{
    unsigned char* pixels = NULL;
    unsigned int width = 0, height = 0;
    bool hasAlpha = false;
    if (!decodeWebp((const unsigned char*)pData, (size_t)nDatalen, &pixels, &width, &height, &hasAlpha))
    {
        return false;
    }
    _adoptPixels(pixels, width, height, hasAlpha);
    return true;
}

// Takes ownership of a malloc'ed packed buffer with 3 bytes per pixel, or 4 when hasAlpha is true.
// The unsigned short casts lose nothing, since every decoder has already checked that each side is
// at most 65535.
void CCImage::_adoptPixels(unsigned char* pixels, unsigned int width, unsigned int height, bool hasAlpha)
{
    freeData();
    m_pData = pixels;
    m_nWidth = (unsigned short)width;
    m_nHeight = (unsigned short)height;
    m_nBitsPerComponent = 8;
    m_bHasAlpha = hasAlpha;
    m_bPreMulti = false;

    if (hasAlpha)
    {
        // Textures are drawn with premultiplied blending (GL_ONE, GL_ONE_MINUS_SRC_ALPHA).
        unsigned char* p = m_pData;
        for (size_t i = 0; i < (size_t)width * height; i++, p += 4)
        {
            unsigned int a = p[3];
            // Rounded multiply. For example, red 200 with alpha 128 gives (25600 + 127) / 255 =
            // 100.
            p[0] = (unsigned char)((p[0] * a + 127) / 255);
            p[1] = (unsigned char)((p[1] * a + 127) / 255);
            p[2] = (unsigned char)((p[2] * a + 127) / 255);
        }
        m_bPreMulti = true;
    }
}

bool CCImage::_initWithRawData(void* pData, int nDatalen, int nWidth, int nHeight, int nBitsPerComponent,
                               bool bPreMulti)
{
    // Only 8-bit RGBA input is accepted.
    if (nWidth <= 0 || nHeight <= 0 || !isImageSizeAllowed((unsigned int)nWidth, (unsigned int)nHeight) ||
        nBitsPerComponent != 8)
    {
        CCLOG("cocos2d: CCImage: raw data of %d x %d pixels at %d bits is not accepted", nWidth, nHeight,
              nBitsPerComponent);
        return false;
    }
    // Exactly width × height × 4 bytes are copied, and any extra input is ignored; a 2×2 image,
    // for example, needs 16 bytes.
    size_t bytes = (size_t)nWidth * nHeight * 4;
    if ((size_t)nDatalen < bytes)
    {
        CCLOG("cocos2d: CCImage: raw data shorter than %d x %d pixels", nWidth, nHeight);
        return false;
    }
    unsigned char* copy = (unsigned char*)malloc(bytes);
    if (!copy)
    {
        CCLOG("cocos2d: CCImage: out of memory for %d x %d pixels", nWidth, nHeight);
        return false;
    }
    memcpy(copy, pData, bytes);
    // The old pixels are freed only after the copy succeeds, so every failure above leaves the
    // image unchanged.
    freeData();
    m_pData = copy;
    m_nWidth = (unsigned short)nWidth;
    m_nHeight = (unsigned short)nHeight;
    m_nBitsPerComponent = nBitsPerComponent;
    m_bHasAlpha = true;
    m_bPreMulti = bPreMulti;
    return true;
}

bool CCImage::saveToFile(const char* pszFilePath, bool bIsToRGB)
{
    if (!pszFilePath || !m_pData)
    {
        return false;
    }
    std::string path(pszFilePath);
    // At least one character must come before the four-character extension, so ".png" alone is
    // refused.
    if (path.size() <= 4)
    {
        return false;
    }
    std::string ext = path.substr(path.size() - 4);
    // The comparison ignores case, so "A.PNG" is accepted.
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    if (ext == ".png")
    {
        return _saveImageToPNG(pszFilePath, bIsToRGB);
    }
    CCLOG("cocos2d: CCImage: cannot save %s: only PNG files are written", pszFilePath);
    return false;
}

bool CCImage::_saveImageToPNG(const char* pszFilePath, bool bIsToRGB)
{
    FILE* fp = fopen(pszFilePath, "wb");
    if (!fp)
    {
        CCLOG("cocos2d: CCImage: cannot open %s for writing", pszFilePath);
        return false;
    }
    // bIsToRGB drops alpha, and images without alpha are always written as RGB.
    bool withAlpha = m_bHasAlpha && !bIsToRGB;
    bool ok = encodePng(fp, m_pData, m_nWidth, m_nHeight, m_bHasAlpha ? 4 : 3, withAlpha);
    // A failed fclose counts as a failed write, since buffered data may not have reached the file.
    if (fclose(fp) != 0)
    {
        ok = false;
    }
    if (!ok)
    {
        // A partly written file is deleted rather than left behind.
        remove(pszFilePath);
    }
    return ok;
}

NS_CC_END
