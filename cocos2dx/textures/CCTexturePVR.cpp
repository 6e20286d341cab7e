/*
 * Turns a PVR file into a GL texture in two stages. unpackPVRData reads a version 2 or version 3
 * header, maps its pixel format through the format tables to upload parameters, and records each
 * mipmap level as a pointer into the file's bytes, checking every size against the bytes present.
 * createGLTexture then uploads those levels. initWithContentsOfFile joins the two after reading
 * the file and inflating .ccz or .gz data into a local buffer; the mipmap pointers are valid only
 * while that buffer lives, so they are cleared as soon as the upload is done.
 */
#include "textures/CCTexturePVR.h"
#include "CCConfiguration.h"
#include "CCFileUtils.h"
#include "CCImage.h"
#include "ccMacros.h"
#include "shaders/ccGLStateCache.h"
#include "support/zip_support/ZipUtils.h"
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

NS_CC_BEGIN

namespace
{
// The smallest version 2 header. The four-byte tag that identifies one sits at offset 44 inside
// it, and a file may announce a longer header.
const unsigned int kPVRv2HeaderSize = 52;
// Fixed size of a version 3 header: metadata of the announced length follows it, then the pixel
// data.
const unsigned int kPVRv3HeaderSize = 52;
const uint32_t kPVRv3Version = 0x03525650; // "PVR" 3, little-endian
// Flag bit of a version 3 header saying the colour is already multiplied by alpha.
const uint32_t kPVRv3FlagPremultipliedAlpha = 1u << 1;

// Row numbers of kPixelFormatInfos, so the order of these names must match the order of its rows.
enum PVRFormatIndex
{
    kFmtIndexRGBA8888,
    kFmtIndexBGRA8888,
    kFmtIndexRGBA4444,
    kFmtIndexRGBA5551,
    kFmtIndexRGB565,
    kFmtIndexRGB888,
    kFmtIndexA8,
    kFmtIndexI8,
    kFmtIndexAI88,
    kFmtIndexPVRTC2,
    kFmtIndexPVRTC4,
};

// Indexed by PVRFormatIndex. BGRA8888 data is swizzled on load and uploaded as RGBA.
const ccPVRTexturePixelFormatInfo kPixelFormatInfos[] = {
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true, kCCTexture2DPixelFormat_RGBA8888},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true, kCCTexture2DPixelFormat_RGBA8888},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true, kCCTexture2DPixelFormat_RGBA4444},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true, kCCTexture2DPixelFormat_RGB5A1},
    {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false, kCCTexture2DPixelFormat_RGB565},
    {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false, kCCTexture2DPixelFormat_RGB888},
    {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false, kCCTexture2DPixelFormat_A8},
    {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false, kCCTexture2DPixelFormat_I8},
    {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true, kCCTexture2DPixelFormat_AI88},
    {0, 0, 0, 2, true, true, kCCTexture2DPixelFormat_PVRTC2},
    {0, 0, 0, 4, true, true, kCCTexture2DPixelFormat_PVRTC4},
};

// One row of the version 2 lookup: a header format code and the row of kPixelFormatInfos it is
// uploaded with.
struct FormatMapping2
{
    uint32_t pvrFormat;
    PVRFormatIndex index;
};

// Pixel format types of version 2 headers (the low byte of the flags).
const FormatMapping2 kV2Formats[] = {
    {0x10, kFmtIndexRGBA4444}, {0x11, kFmtIndexRGBA5551}, {0x12, kFmtIndexRGBA8888}, {0x13, kFmtIndexRGB565},
    {0x15, kFmtIndexRGB888},   {0x16, kFmtIndexI8},       {0x17, kFmtIndexAI88},     {0x18, kFmtIndexPVRTC2},
    {0x19, kFmtIndexPVRTC4},   {0x1A, kFmtIndexBGRA8888}, {0x1B, kFmtIndexA8},
};

// One row of the version 3 lookup: the 64-bit pixel format of the header and its row of
// kPixelFormatInfos.
struct FormatMapping3
{
    uint64_t pvrFormat;
    PVRFormatIndex index;
};

// Version 3 pixel formats: compressed ones are small numbers; uncompressed ones carry the
// channel names in the low four bytes and the channel widths in the high four.
const FormatMapping3 kV3Formats[] = {
    {0, kFmtIndexPVRTC2},                       // PVRTC 2bpp RGB
    {1, kFmtIndexPVRTC2},                       // PVRTC 2bpp RGBA
    {2, kFmtIndexPVRTC4},                       // PVRTC 4bpp RGB
    {3, kFmtIndexPVRTC4},                       // PVRTC 4bpp RGBA
    {0x0808080861726762ULL, kFmtIndexBGRA8888}, // b g r a, 8 8 8 8
    {0x0808080861626772ULL, kFmtIndexRGBA8888}, // r g b a, 8 8 8 8
    {0x0404040461626772ULL, kFmtIndexRGBA4444}, // r g b a, 4 4 4 4
    {0x0105050561626772ULL, kFmtIndexRGBA5551}, // r g b a, 5 5 5 1
    {0x0005060500626772ULL, kFmtIndexRGB565},   // r g b, 5 6 5
    {0x0008080800626772ULL, kFmtIndexRGB888},   // r g b, 8 8 8
    {0x0000000800000061ULL, kFmtIndexA8},       // a, 8
    {0x000000080000006cULL, kFmtIndexI8},       // l, 8
    {0x000008080000616cULL, kFmtIndexAI88},     // l a, 8 8
};

// Little-endian whatever the host: the bytes 01 02 03 04 read as 0x04030201. The caller must have
// checked that four bytes are present.
uint32_t readLE32(const unsigned char* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// A power of two has one bit set, so clearing its lowest bit leaves zero: 8 & 7 is 0, while 6 & 5
// is 4. Zero is excluded explicitly.
bool isPowerOfTwo(unsigned int v)
{
    return v != 0 && (v & (v - 1)) == 0;
}

// Case-sensitive, so the caller passes a lower-cased name: "a.pvr.ccz" ends with ".ccz", and a
// name shorter than the suffix never matches.
bool endsWith(const std::string& s, const char* suffix)
{
    size_t n = strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}
} // namespace

CCTexturePVR::CCTexturePVR()
    : m_uNumberOfMipmaps(0), m_uWidth(0), m_uHeight(0), m_uName(0), m_bHasAlpha(false),
      m_bHasPremultipliedAlpha(false), m_bForcePremultipliedAlpha(false), m_bRetainName(false),
      m_eFormat(kCCTexture2DPixelFormat_Default), m_pPixelFormatInfo(NULL)
{
    // Zeroed so no level points anywhere before a file is unpacked.
    memset(m_asMipmaps, 0, sizeof(m_asMipmaps));
}

CCTexturePVR::~CCTexturePVR()
{
    CCLOGINFO("cocos2d: deallocing CCTexturePVR");
    // A zero name means no texture was made, or its upload failed and it was already deleted.
    if (m_uName != 0 && !m_bRetainName)
    {
        ccGLDeleteTexture(m_uName);
    }
}

CCTexturePVR* CCTexturePVR::create(const char* path)
{
    CCTexturePVR* pTexture = new CCTexturePVR();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pTexture->autorelease();
    if (pTexture->initWithContentsOfFile(path))
    {
        return pTexture;
    }
    // The failed object is released by the autorelease pool; the caller only gets NULL.
    return NULL;
}

bool CCTexturePVR::initWithContentsOfFile(const char* path)
{
    if (!path || !*path)
    {
        return false;
    }
    // The lower-case copy only picks the decompressor by extension, so "A.PVR.CCZ" is inflated
    // too; the original path is what is read.
    std::string lowerCase(path);
    std::transform(lowerCase.begin(), lowerCase.end(), lowerCase.begin(), ::tolower);

    unsigned long size = 0;
    unsigned char* fileData = CCFileUtils::sharedFileUtils()->getFileData(path, "rb", &size);
    // An empty file counts as unreadable, and a non-null buffer of zero length is still freed.
    if (!fileData || size == 0)
    {
        CC_SAFE_DELETE_ARRAY(fileData);
        CCLOG("cocos2d: CCTexturePVR: cannot read %s", path);
        return false;
    }

    // The decoded bytes live in this vector, and the mipmap table points into it until the end of
    // the function.
    std::vector<unsigned char> data;
    bool ok = true;
    if (endsWith(lowerCase, ".ccz"))
    {
        ok = ZipUtils::inflateCCZData(fileData, size, data);
    }
    else if (endsWith(lowerCase, ".gz"))
    {
        ok = ZipUtils::inflateGZipData(fileData, size, data);
    }
    else
    {
        // Plain data is copied as well, so all three cases work from one buffer that may be
        // swizzled in place.
        data.assign(fileData, fileData + size);
    }
    delete[] fileData;

    // unpackPVRData takes an unsigned int length, so data over four gigabytes is refused instead
    // of cut short.
    if (!ok || data.size() > 0xffffffffUL || !unpackPVRData(data.data(), (unsigned int)data.size()))
    {
        CCLOG("cocos2d: CCTexturePVR: cannot load %s", path);
        return false;
    }
    bool created = createGLTexture();
    // The mipmaps point into the buffer that goes away now.
    memset(m_asMipmaps, 0, sizeof(m_asMipmaps));
    // After a failed upload the count is reset, so getNumberOfMipmaps reports no levels. On
    // success the count stays while the addresses are zero.
    if (!created)
    {
        m_uNumberOfMipmaps = 0;
        CCLOG("cocos2d: CCTexturePVR: cannot upload %s", path);
    }
    return created;
}

bool CCTexturePVR::unpackPVRData(unsigned char* data, unsigned int len)
{
    // Reset first, so a failed unpack leaves no levels and no format from an earlier call.
    m_uNumberOfMipmaps = 0;
    m_pPixelFormatInfo = NULL;
    if (!data)
    {
        return false;
    }
    // Version 3 is told by its first word; version 2 by its tag at offset 44, which needs the
    // whole 52-byte header present.
    if (len >= 4 && readLE32(data) == kPVRv3Version)
    {
        return unpackPVRv3Data(data, len);
    }
    if (len >= kPVRv2HeaderSize && memcmp(data + 44, "PVR!", 4) == 0)
    {
        return unpackPVRv2Data(data, len);
    }
    CCLOG("cocos2d: WARNING: not a PVR file (no version 2 or 3 header)");
    return false;
}

// Levels lie back to back. Level i is width>>i by height>>i (at least 1) at bpp bits per pixel and
// takes size times levelFactor bytes. Example: RGBA8888 at 64 x 32 with two levels and factor 1
// gives 8192 bytes at offset 0, then 2048 bytes at 8192. A level that is empty or does not fit in
// available fails the whole unpack.
bool CCTexturePVR::fillMipmaps(unsigned char* data, unsigned long long available, unsigned int levels,
                               unsigned long long levelFactor)
{
    unsigned long long width = m_uWidth, height = m_uHeight;
    unsigned long long offset = 0;
    unsigned int bpp = m_pPixelFormatInfo->bpp;
    for (unsigned int i = 0; i < levels; i++)
    {
        // Computed in 64 bits, so 32-bit widths and heights cannot overflow it.
        unsigned long long size = width * height * bpp / 8;
        // Compared by division: surfaces times faces from a header can overflow a product.
        unsigned long long left = available - offset;
        if (size == 0 || size > left || levelFactor > left / size)
        {
            CCLOG("cocos2d: WARNING: PVR data of mipmap level %u is truncated", i);
            m_uNumberOfMipmaps = 0;
            return false;
        }
        m_asMipmaps[i].address = data + offset;
        m_asMipmaps[i].len = (unsigned int)size;
        // Cannot pass available: the check above kept size times levelFactor within left.
        offset += size * levelFactor;
        width = std::max(width >> 1, 1ULL);
        height = std::max(height >> 1, 1ULL);
    }
    // Set only after every level fitted, so a failure leaves zero levels.
    m_uNumberOfMipmaps = levels;

    // BGRA is uploaded as RGBA, so blue and red of each whole pixel are exchanged in the caller's
    // buffer. A second unpack of the same buffer would swap them back.
    if (m_pPixelFormatInfo == &kPixelFormatInfos[kFmtIndexBGRA8888])
    {
        for (unsigned int i = 0; i < levels; i++)
        {
            unsigned char* p = m_asMipmaps[i].address;
            for (unsigned int j = 0; j + 3 < m_asMipmaps[i].len; j += 4)
            {
                std::swap(p[j], p[j + 2]);
            }
        }
    }
    return true;
}

bool CCTexturePVR::unpackPVRv2Data(unsigned char* data, unsigned int len)
{
    // The remaining header fields lie inside the first 52 bytes, which unpackPVRData has already
    // checked are present.
    uint32_t headerLength = readLE32(data);
    uint32_t height = readLE32(data + 4);
    uint32_t width = readLE32(data + 8);
    uint32_t mipmapCount = readLE32(data + 12);
    uint32_t flags = readLE32(data + 16);
    uint32_t dataLength = readLE32(data + 20);

    if (headerLength < kPVRv2HeaderSize || headerLength > len)
    {
        CCLOG("cocos2d: WARNING: PVR v2 header length %u is invalid", headerLength);
        return false;
    }
    // Only the low byte selects the format; the other flag bits are not used here.
    uint32_t formatType = flags & 0xff;
    const ccPVRTexturePixelFormatInfo* info = NULL;
    for (size_t i = 0; i < sizeof(kV2Formats) / sizeof(kV2Formats[0]); i++)
    {
        if (kV2Formats[i].pvrFormat == formatType)
        {
            info = &kPixelFormatInfos[kV2Formats[i].index];
            break;
        }
    }
    if (!info)
    {
        CCLOG("cocos2d: WARNING: unsupported PVR v2 pixel format: 0x%02x", formatType);
        return false;
    }
    if (info->compressed)
    {
        CCLOG("cocos2d: WARNING: PVRTC images are not supported on this platform");
        return false;
    }
    if (!CCImage::isImageSizeAllowed(width, height))
    {
        CCLOG("cocos2d: WARNING: PVR image size %u x %u is not accepted", width, height);
        return false;
    }
    // headerLength <= len was checked above, so this subtraction cannot wrap.
    if (dataLength > len - headerLength)
    {
        CCLOG("cocos2d: WARNING: PVR v2 data is truncated (%u bytes announced, %u present)", dataLength,
              len - headerLength);
        return false;
    }
    // The count leaves out the full-size level.
    unsigned int levels = std::min<uint32_t>(mipmapCount, CC_PVRMIPMAP_MAX - 1) + 1;

    m_pPixelFormatInfo = info;
    m_uWidth = width;
    m_uHeight = height;
    m_eFormat = info->ccPixelFormat;
    m_bHasAlpha = info->alpha;
    // A version 2 header says nothing about premultiplication, so both flags stay false and
    // CCTexture2D's global setting decides.
    m_bForcePremultipliedAlpha = false;
    m_bHasPremultipliedAlpha = false;
    // Levels are checked against dataLength, not against the rest of the file.
    return fillMipmaps(data + headerLength, dataLength, levels, 1);
}

bool CCTexturePVR::unpackPVRv3Data(unsigned char* data, unsigned int len)
{
    // unpackPVRData only checked four bytes, so the full header is checked here.
    if (len < kPVRv3HeaderSize)
    {
        CCLOG("cocos2d: WARNING: PVR v3 header is truncated");
        return false;
    }
    uint32_t flags = readLE32(data + 4);
    // Two little-endian words, the second being the high half, compared with kV3Formats.
    uint64_t pixelFormat = (uint64_t)readLE32(data + 8) | ((uint64_t)readLE32(data + 12) << 32);
    uint32_t height = readLE32(data + 24);
    uint32_t width = readLE32(data + 28);
    uint32_t depth = readLE32(data + 32);
    uint32_t surfaces = readLE32(data + 36);
    uint32_t faces = readLE32(data + 40);
    uint32_t mipmapCount = readLE32(data + 44);
    uint32_t metadataLength = readLE32(data + 48);

    const ccPVRTexturePixelFormatInfo* info = NULL;
    for (size_t i = 0; i < sizeof(kV3Formats) / sizeof(kV3Formats[0]); i++)
    {
        if (kV3Formats[i].pvrFormat == pixelFormat)
        {
            info = &kPixelFormatInfos[kV3Formats[i].index];
            break;
        }
    }
    if (!info)
    {
        CCLOG("cocos2d: WARNING: unsupported PVR v3 pixel format: 0x%016llx",
              (unsigned long long)pixelFormat);
        return false;
    }
    if (info->compressed)
    {
        CCLOG("cocos2d: WARNING: PVRTC images are not supported on this platform");
        return false;
    }
    // Volume textures are refused; a depth of 0 is accepted like 1.
    if (!CCImage::isImageSizeAllowed(width, height) || depth > 1)
    {
        CCLOG("cocos2d: WARNING: PVR image size %u x %u x %u is not accepted", width, height, depth);
        return false;
    }
    // len >= 52 is known here, so the subtraction cannot wrap and offset below stays within len.
    if (metadataLength > len - kPVRv3HeaderSize)
    {
        CCLOG("cocos2d: WARNING: PVR v3 metadata length %u is past the end of the file", metadataLength);
        return false;
    }
    unsigned int offset = kPVRv3HeaderSize + metadataLength;
    // Every level holds all surfaces and faces one after the other; the first one is used.
    unsigned long long levelFactor =
        (unsigned long long)std::max<uint32_t>(surfaces, 1) * std::max<uint32_t>(faces, 1);
    // A count of 0 is read as one level; more than 16 are capped, and the later levels are
    // ignored.
    unsigned int levels = std::min<uint32_t>(std::max<uint32_t>(mipmapCount, 1), CC_PVRMIPMAP_MAX);

    m_pPixelFormatInfo = info;
    m_uWidth = width;
    m_uHeight = height;
    m_eFormat = info->ccPixelFormat;
    m_bHasAlpha = info->alpha;
    // Version 3 states premultiplication in its flags, so the file's bit is used instead of the
    // global setting.
    m_bForcePremultipliedAlpha = true;
    m_bHasPremultipliedAlpha = (flags & kPVRv3FlagPremultipliedAlpha) != 0;
    return fillMipmaps(data + offset, len - offset, levels, levelFactor);
}

// Needs a successful unpack. A GL texture this object made before is deleted first, so a second
// call replaces the name.
bool CCTexturePVR::createGLTexture()
{
    if (m_uNumberOfMipmaps == 0 || !m_pPixelFormatInfo)
    {
        return false;
    }
    unsigned int maxTextureSize = (unsigned int)CCConfiguration::sharedConfiguration()->getMaxTextureSize();
    if (m_uWidth > maxTextureSize || m_uHeight > maxTextureSize)
    {
        CCLOG("cocos2d: WARNING: Image (%u x %u) is bigger than the supported %u x %u", m_uWidth, m_uHeight,
              maxTextureSize, maxTextureSize);
        return false;
    }
    // GL ES 2 has no mipmapped textures that are not a power of two in size.
    if (m_uNumberOfMipmaps > 1 && !(isPowerOfTwo(m_uWidth) && isPowerOfTwo(m_uHeight)))
    {
        CCLOG("cocos2d: WARNING: PVR mipmaps of a %u x %u texture are dropped (not a power of two)", m_uWidth,
              m_uHeight);
        // Only the full-size level is kept, and the filter below becomes GL_LINEAR.
        m_uNumberOfMipmaps = 1;
    }

    if (m_uName != 0)
    {
        ccGLDeleteTexture(m_uName);
        m_uName = 0;
    }
    // PVR rows are tightly packed. With the default alignment of 4, a 3-pixel RGB888 row of 9
    // bytes would be read wrongly.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glGenTextures(1, &m_uName);
    ccGLBindTexture2D(m_uName);
    // A mipmap filter with only level 0 would leave the texture incomplete in GL, so a single
    // level gets GL_LINEAR.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    m_uNumberOfMipmaps == 1 ? GL_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // Clears errors left by earlier GL calls, so the check after each glTexImage2D sees only its
    // own.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    unsigned int width = m_uWidth, height = m_uHeight;
    for (unsigned int i = 0; i < m_uNumberOfMipmaps; i++)
    {
        // Each level is halved in size, down to 1, matching the sizes fillMipmaps checked.
        glTexImage2D(GL_TEXTURE_2D, (GLint)i, m_pPixelFormatInfo->internalFormat, (GLsizei)width,
                     (GLsizei)height, 0, m_pPixelFormatInfo->format, m_pPixelFormatInfo->type,
                     m_asMipmaps[i].address);
        GLenum err = glGetError();
        if (err != GL_NO_ERROR)
        {
            // The name is reset after the delete, so the destructor does not delete it a second
            // time.
            CCLOG("cocos2d: TexturePVR: Error uploading texture level: %u . glError: 0x%04X", i, err);
            ccGLDeleteTexture(m_uName);
            m_uName = 0;
            return false;
        }
        width = std::max(width >> 1, 1u);
        height = std::max(height >> 1, 1u);
    }
    return true;
}

NS_CC_END
