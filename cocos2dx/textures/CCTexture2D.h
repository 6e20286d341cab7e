#ifndef __CCTEXTURE2D_H__
#define __CCTEXTURE2D_H__

#include "CCGL.h"
#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"
#include "ccTypes.h"
#include <string>

NS_CC_BEGIN

class CCImage;
class CCGLProgram;

// Formats a texture can be uploaded in. Images are decoded to RGBA8888 or RGB888 and converted
// to the texture's format while uploading.
typedef enum
{
    kCCTexture2DPixelFormat_RGBA8888,
    kCCTexture2DPixelFormat_RGB888,
    kCCTexture2DPixelFormat_RGB565,
    kCCTexture2DPixelFormat_A8,
    kCCTexture2DPixelFormat_I8,
    kCCTexture2DPixelFormat_AI88,
    kCCTexture2DPixelFormat_RGBA4444,
    kCCTexture2DPixelFormat_RGB5A1,
    kCCTexture2DPixelFormat_PVRTC4,
    kCCTexture2DPixelFormat_PVRTC2,

    kCCTexture2DPixelFormat_Default = kCCTexture2DPixelFormat_RGBA8888,

    // older names
    kTexture2DPixelFormat_RGBA8888 = kCCTexture2DPixelFormat_RGBA8888,
    kTexture2DPixelFormat_RGB888 = kCCTexture2DPixelFormat_RGB888,
    kTexture2DPixelFormat_RGB565 = kCCTexture2DPixelFormat_RGB565,
    kTexture2DPixelFormat_A8 = kCCTexture2DPixelFormat_A8,
    kTexture2DPixelFormat_RGBA4444 = kCCTexture2DPixelFormat_RGBA4444,
    kTexture2DPixelFormat_RGB5A1 = kCCTexture2DPixelFormat_RGB5A1,
    kTexture2DPixelFormat_Default = kCCTexture2DPixelFormat_Default
} CCTexture2DPixelFormat;

// Filters and wrap modes for setTexParameters.
typedef struct _ccTexParams
{
    GLuint minFilter;
    GLuint magFilter;
    GLuint wrapS;
    GLuint wrapT;
} ccTexParams;

/**
 * A GL texture with the size of its content. Created from an image (converted to the pixel
 * format chosen for it) or from raw pixels; draws itself with the position-texture program.
 */
class CC_DLL CCTexture2D : public CCObject
{
public:
    CCTexture2D();
    virtual ~CCTexture2D();

    const char* description(void);

    // Pixel buffers handed to initWithData are the caller's; these exist for the engine's API.
    void releaseData(void* data);
    void* keepData(void* data, unsigned int length);

    /**
     * Uploads pixels of the given format (rows from the top; NULL makes an uninitialised texture).
     * contentSize is the used part in pixels; maxS/maxT follow from it.
     */
    bool initWithData(const void* data, CCTexture2DPixelFormat pixelFormat, unsigned int pixelsWide,
                      unsigned int pixelsHigh, const CCSize& contentSize);

    // Draws the texture with its lower-left corner at the point / stretched over the rect.
    void drawAtPoint(const CCPoint& point);
    void drawInRect(const CCRect& rect);

    /**
     * Uploads an image: images with alpha in the default alpha pixel format, opaque images as
     * RGB888. Fails (returns false) for images larger than the GL texture size limit.
     */
    bool initWithImage(CCImage* uiImage);

    /**
     * A texture of rendered text (white, premultiplied alpha). Font size and dimensions are in
     * pixels; dimensions of (0, 0) fit the text, a width wraps it. False when nothing can be
     * rendered (an empty text, a font size below 1).
     */
    bool initWithString(const char* text, const char* fontName, float fontSize, const CCSize& dimensions,
                        CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment);
    bool initWithString(const char* text, const char* fontName, float fontSize);
    // As above with every setting of the definition: fill colour, shadow and stroke too.
    bool initWithString(const char* text, ccFontDefinition* textDefinition);

    // A texture from a PVR file (full path); see CCTexturePVR.
    bool initWithPVRFile(const char* file);

    // Filter and wrap modes; an NPOT texture must use GL_CLAMP_TO_EDGE.
    void setTexParameters(ccTexParams* texParams);
    // Linear filtering (mipmapped when mipmaps exist).
    void setAntiAliasTexParameters();
    // Nearest filtering (mipmapped when mipmaps exist).
    void setAliasTexParameters();
    // Builds mipmaps; only for power-of-two textures.
    void generateMipmap();

    const char* stringForFormat();
    unsigned int bitsPerPixelForFormat();
    unsigned int bitsPerPixelForFormat(CCTexture2DPixelFormat format);

    // The format for images with alpha made from now on (RGBA8888 unless changed).
    static void setDefaultAlphaPixelFormat(CCTexture2DPixelFormat format);
    static CCTexture2DPixelFormat defaultAlphaPixelFormat();
    static void PVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);

    // Content size in pixels.
    const CCSize& getContentSizeInPixels();

    bool hasPremultipliedAlpha();
    bool hasMipmaps();

private:
    bool initPremultipliedATextureWithImage(CCImage* image, unsigned int pixelsWide, unsigned int pixelsHigh);

    CC_PROPERTY_READONLY(CCTexture2DPixelFormat, m_ePixelFormat, PixelFormat)
    CC_PROPERTY_READONLY(unsigned int, m_uPixelsWide, PixelsWide)
    CC_PROPERTY_READONLY(unsigned int, m_uPixelsHigh, PixelsHigh)
    CC_PROPERTY_READONLY(GLuint, m_uName, Name)
    CC_PROPERTY(GLfloat, m_fMaxS, MaxS)
    CC_PROPERTY(GLfloat, m_fMaxT, MaxT)
    // Content size in points (pixels divided by the content scale factor).
    CC_PROPERTY_READONLY(CCSize, m_tContentSize, ContentSize)
protected:
    bool m_bHasPremultipliedAlpha;
    bool m_bHasMipmaps;
    std::string m_strDescription;

    CC_PROPERTY(CCGLProgram*, m_pShaderProgram, ShaderProgram);

private:
    // The built-in program is fetched when first asked for: most textures are only drawn by
    // sprites, and each program fetched at start is a shader link.
    void useDefaultProgramWhenAsked();
    bool m_bDefaultProgramPending;
};

NS_CC_END

#endif
