#ifndef __CCPVRTEXTURE_H__
#define __CCPVRTEXTURE_H__

#include "CCGL.h"
#include "cocoa/CCObject.h"
#include "textures/CCTexture2D.h"

NS_CC_BEGIN

// One level of a PVR file's mipmap chain: a pointer into the file's data and its length.
struct CCPVRMipmap
{
    unsigned char* address;
    unsigned int len;
};

// How a PVR pixel format is uploaded.
typedef struct _ccPVRTexturePixelFormatInfo
{
    GLenum internalFormat;
    GLenum format;
    GLenum type;
    unsigned int bpp;
    bool compressed;
    bool alpha;
    CCTexture2DPixelFormat ccPixelFormat;
} ccPVRTexturePixelFormatInfo;

enum
{
    CC_PVRMIPMAP_MAX = 16,
};

/**
 * A texture from a PVR file (version 2 or 3 header, optionally packed as .pvr.ccz or .pvr.gz).
 * The uncompressed formats are supported: RGBA8888, BGRA8888 (swizzled to RGBA8888 on load),
 * RGBA4444, RGBA5551, RGB565, RGB888, A8, I8 and AI88. PVRTC data cannot be uploaded by GL ES
 * on Mesa and is refused with a log line. Every size in a header is checked against the data
 * before it is used; a corrupt or truncated file fails with a log line.
 */
class CC_DLL CCTexturePVR : public CCObject
{
public:
    CCTexturePVR();
    virtual ~CCTexturePVR();

    // Reads the file (full path) through the shared file utilities and uploads it.
    bool initWithContentsOfFile(const char* path);
    static CCTexturePVR* create(const char* path);

    /**
     * Reads a PVR header and its mipmap table from data (which must stay alive while the mipmaps
     * are used, and may be swizzled in place). Touches no GL state. Sets width, height, format
     * and the mipmaps; returns false, with a log line, for anything it cannot use.
     */
    bool unpackPVRData(unsigned char* data, unsigned int len);

    inline unsigned int getNumberOfMipmaps() { return m_uNumberOfMipmaps; }
    inline const CCPVRMipmap* getMipmaps() { return m_asMipmaps; }
    inline unsigned int getWidth() { return m_uWidth; }
    inline unsigned int getHeight() { return m_uHeight; }
    inline GLuint getName() { return m_uName; }
    inline bool hasAlpha() { return m_bHasAlpha; }
    inline bool hasPremultipliedAlpha() { return m_bHasPremultipliedAlpha; }
    // Version 3 files say whether their alpha is premultiplied; version 2 files follow
    // CCTexture2D::PVRImagesHavePremultipliedAlpha.
    inline bool isForcePremultipliedAlpha() { return m_bForcePremultipliedAlpha; }
    inline bool isRetainName() { return m_bRetainName; }
    // With a retained name the GL texture outlives this object (a CCTexture2D took it over).
    inline void setRetainName(bool retainName) { m_bRetainName = retainName; }
    inline CCTexture2DPixelFormat getFormat() { return m_eFormat; }

protected:
    bool unpackPVRv2Data(unsigned char* data, unsigned int len);
    bool unpackPVRv3Data(unsigned char* data, unsigned int len);
    // Fills the mipmap table from the levels stored one after the other from data.
    bool fillMipmaps(unsigned char* data, unsigned long long available, unsigned int levels,
                     unsigned long long levelFactor);
    bool createGLTexture();

    CCPVRMipmap m_asMipmaps[CC_PVRMIPMAP_MAX];
    unsigned int m_uNumberOfMipmaps;
    unsigned int m_uWidth;
    unsigned int m_uHeight;
    GLuint m_uName;
    bool m_bHasAlpha;
    bool m_bHasPremultipliedAlpha;
    bool m_bForcePremultipliedAlpha;
    bool m_bRetainName;
    CCTexture2DPixelFormat m_eFormat;
    const ccPVRTexturePixelFormatInfo* m_pPixelFormatInfo;
};

NS_CC_END

#endif
