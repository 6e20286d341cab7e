/*
 * Turns decoded images, rendered text, raw pixels or PVR files into a GL texture and draws it as a
 * quad. Images go through initWithImage, which checks the GL size limit, then
 * initPremultipliedATextureWithImage, which picks the pixel format, repacks the 8-bit pixels with
 * convertPixels and hands them to initWithData. initWithData does the GL upload and sets the size,
 * format and texture coordinate limits. Text is rendered into a CCImage and follows the image
 * path. A PVR file instead hands over a GL name it already made. Two file-scope settings, set by
 * the static setters, apply to every texture made after they change, and the shader program is
 * fetched only when first asked for.
 */
#include "textures/CCTexture2D.h"
#include "CCConfiguration.h"
#include "CCDirector.h"
#include "CCImage.h"
#include "platform/CCTextGlyphs.h"
#include "ccMacros.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "textures/CCTexturePVR.h"
#include <cstdio>
#include <cstdlib>
#include <vector>

NS_CC_BEGIN

namespace
{
// Read by initPremultipliedATextureWithImage for each image with alpha; changing it leaves
// existing textures as they are.
CCTexture2DPixelFormat g_defaultAlphaPixelFormat = kCCTexture2DPixelFormat_Default;
// Used by initWithPVRFile only when the PVR file does not force its own premultiplied flag.
bool g_PVRHaveAlphaPremultiplied = false;

bool isPowerOfTwo(unsigned int v)
{
    // v & (v - 1) clears the lowest set bit, so it is zero only for a single set bit: 64 & 63 = 0,
    // but 48 & 47 = 32. Zero is excluded explicitly because 0 & anything is 0.
    return v != 0 && (v & (v - 1)) == 0;
}

// Converts 8-bit RGB (3 channels) or RGBA (4 channels) pixels to the upload format. Formats that
// keep the data as it is return an empty vector and the caller uploads the source directly.
std::vector<unsigned char> convertPixels(const unsigned char* src, size_t count, int channels,
                                         CCTexture2DPixelFormat format)
{
    // An empty result means "upload the source unchanged", but it is also what comes back for
    // formats that cannot be packed; the caller tells the two apart by the format.
    std::vector<unsigned char> out;
    if ((format == kCCTexture2DPixelFormat_RGBA8888 && channels == 4) ||
        (format == kCCTexture2DPixelFormat_RGB888 && channels == 3))
    {
        return out;
    }

    size_t outBpp = 0;
    switch (format)
    {
    case kCCTexture2DPixelFormat_RGBA8888:
        outBpp = 4;
        break;
    case kCCTexture2DPixelFormat_RGB888:
        outBpp = 3;
        break;
    case kCCTexture2DPixelFormat_RGB565:
    case kCCTexture2DPixelFormat_RGBA4444:
    case kCCTexture2DPixelFormat_RGB5A1:
    case kCCTexture2DPixelFormat_AI88:
        outBpp = 2;
        break;
    case kCCTexture2DPixelFormat_A8:
    case kCCTexture2DPixelFormat_I8:
        outBpp = 1;
        break;
    // PVRTC and unknown formats are compressed or unsupported, so nothing is produced.
    default:
        return out;
    }
    // One output pixel per source pixel: 100 pixels into RGB565 take 200 bytes.
    out.resize(count * outBpp);
    unsigned char* dst = out.data();

    // src advances by the channel count, so a 3-channel source is read with a stride of 3.
    for (size_t i = 0; i < count; i++, src += channels)
    {
        unsigned int r = src[0], g = src[1], b = src[2];
        // Opaque sources count as fully opaque: A8 from RGB is all 255, and RGBA4444 gets alpha
        // nibble 15.
        unsigned int a = channels == 4 ? src[3] : 255;
        unsigned short packed = 0;
        switch (format)
        {
        // Reached only for a 3-channel source (the 4-channel case returned early), which gains an
        // alpha of 255.
        case kCCTexture2DPixelFormat_RGBA8888:
            dst[0] = (unsigned char)r;
            dst[1] = (unsigned char)g;
            dst[2] = (unsigned char)b;
            dst[3] = (unsigned char)a;
            dst += 4;
            continue;
        // Reached only for a 4-channel source, whose alpha is dropped.
        case kCCTexture2DPixelFormat_RGB888:
            dst[0] = (unsigned char)r;
            dst[1] = (unsigned char)g;
            dst[2] = (unsigned char)b;
            dst += 3;
            continue;
        case kCCTexture2DPixelFormat_RGB565:
            // Keeps the top 5, 6 and 5 bits: r=255, g=128, b=0 gives (31<<11)|(32<<5)|0 = 0xFC00.
            packed = (unsigned short)(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
            break;
        case kCCTexture2DPixelFormat_RGBA4444:
            // Keeps each channel's top nibble: r=255, g=0, b=255, a=128 gives 0xF000|0x00F0|0x8 =
            // 0xF0F8.
            packed = (unsigned short)(((r >> 4) << 12) | ((g >> 4) << 8) | ((b >> 4) << 4) | (a >> 4));
            break;
        case kCCTexture2DPixelFormat_RGB5A1:
            // The single alpha bit is set only when a >= 128.
            packed = (unsigned short)(((r >> 3) << 11) | ((g >> 3) << 6) | ((b >> 3) << 1) | (a >> 7));
            break;
        // The luminance is a weighted sum with weights in thousandths that add up to 1000, and
        // +500 rounds it to nearest. White stays 255: (255000 + 500) / 1000 = 255. Pure red 255
        // gives (76245 + 500) / 1000 = 76.
        case kCCTexture2DPixelFormat_AI88:
            // Luminance then alpha, byte by byte as GL_LUMINANCE_ALPHA reads them.
            dst[0] = (unsigned char)((r * 299 + g * 587 + b * 114 + 500) / 1000);
            dst[1] = (unsigned char)a;
            dst += 2;
            continue;
        case kCCTexture2DPixelFormat_A8:
            *dst++ = (unsigned char)a;
            continue;
        // Same luminance formula as AI88, without the alpha byte.
        case kCCTexture2DPixelFormat_I8:
            *dst++ = (unsigned char)((r * 299 + g * 587 + b * 114 + 500) / 1000);
            continue;
        default:
            break;
        }
        // 16-bit formats are uploaded as GL_UNSIGNED_SHORT_*: native-endian shorts.
        memcpy(dst, &packed, 2);
        dst += 2;
    }
    return out;
}
} // namespace

// A name of 0 means "no GL texture yet"; the destructor, initWithData and initWithPVRFile all test
// for it.
CCTexture2D::CCTexture2D()
    : m_ePixelFormat(kCCTexture2DPixelFormat_Default), m_uPixelsWide(0), m_uPixelsHigh(0), m_uName(0),
      m_fMaxS(0.0f), m_fMaxT(0.0f), m_bHasPremultipliedAlpha(false), m_bHasMipmaps(false),
      m_pShaderProgram(NULL), m_bDefaultProgramPending(false)
{
}

CCTexture2D::~CCTexture2D()
{
    CCLOGINFO("cocos2d: deallocing CCTexture2D %u.", m_uName);
    CC_SAFE_RELEASE(m_pShaderProgram);
    if (m_uName)
    {
        ccGLDeleteTexture(m_uName);
    }
}

CCTexture2DPixelFormat CCTexture2D::getPixelFormat()
{
    return m_ePixelFormat;
}

unsigned int CCTexture2D::getPixelsWide()
{
    return m_uPixelsWide;
}

unsigned int CCTexture2D::getPixelsHigh()
{
    return m_uPixelsHigh;
}

GLuint CCTexture2D::getName()
{
    return m_uName;
}

CCSize CCTexture2D::getContentSize()
{
    // The guard keeps a zero or negative scale factor from dividing by it. With scale 2.0, a
    // content size of 256 x 128 pixels is 128 x 64 points.
    float scale = CC_CONTENT_SCALE_FACTOR();
    if (scale <= 0.0f)
    {
        scale = 1.0f;
    }
    return CCSizeMake(m_tContentSize.width / scale, m_tContentSize.height / scale);
}

const CCSize& CCTexture2D::getContentSizeInPixels()
{
    return m_tContentSize;
}

GLfloat CCTexture2D::getMaxS()
{
    return m_fMaxS;
}

void CCTexture2D::setMaxS(GLfloat maxS)
{
    m_fMaxS = maxS;
}

GLfloat CCTexture2D::getMaxT()
{
    return m_fMaxT;
}

void CCTexture2D::setMaxT(GLfloat maxT)
{
    m_fMaxT = maxT;
}

CCGLProgram* CCTexture2D::getShaderProgram()
{
    // The first draw after an init fetches the shared position-texture program and retains it
    // through setShaderProgram.
    if (m_bDefaultProgramPending)
    {
        setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture));
    }
    return m_pShaderProgram;
}

void CCTexture2D::useDefaultProgramWhenAsked()
{
    // A program set earlier is released here, so every successful init drops a custom program in
    // favour of the default.
    CC_SAFE_RELEASE_NULL(m_pShaderProgram);
    m_bDefaultProgramPending = true;
}

void CCTexture2D::setShaderProgram(CCGLProgram* pShaderProgram)
{
    // An explicit set cancels the pending default, even when the program is NULL; the draw methods
    // then return without drawing.
    m_bDefaultProgramPending = false;
    // Retain before release, so setting the current program again does not free it.
    CC_SAFE_RETAIN(pShaderProgram);
    CC_SAFE_RELEASE(m_pShaderProgram);
    m_pShaderProgram = pShaderProgram;
}

void CCTexture2D::releaseData(void* data)
{
    // Only for buffers from malloc.
    free(data);
}

void* CCTexture2D::keepData(void* data, unsigned int length)
{
    CC_UNUSED_PARAM(length);
    // The pointer is returned as it is; length is ignored.
    return data;
}

bool CCTexture2D::hasPremultipliedAlpha()
{
    return m_bHasPremultipliedAlpha;
}

bool CCTexture2D::hasMipmaps()
{
    return m_bHasMipmaps;
}

bool CCTexture2D::initWithData(const void* data, CCTexture2DPixelFormat pixelFormat, unsigned int pixelsWide,
                               unsigned int pixelsHigh, const CCSize& contentSize)
{
    // Zero sizes are rejected before any GL state is touched.
    if (pixelsWide == 0 || pixelsHigh == 0)
    {
        CCLOG("cocos2d: CCTexture2D: cannot make a texture of %u x %u pixels", pixelsWide, pixelsHigh);
        return false;
    }
    // The same enum is passed to glTexImage2D as both internal format and format.
    GLenum internalFormat, type;
    switch (pixelFormat)
    {
    case kCCTexture2DPixelFormat_RGBA8888:
        internalFormat = GL_RGBA;
        type = GL_UNSIGNED_BYTE;
        break;
    case kCCTexture2DPixelFormat_RGB888:
        internalFormat = GL_RGB;
        type = GL_UNSIGNED_BYTE;
        break;
    case kCCTexture2DPixelFormat_RGBA4444:
        internalFormat = GL_RGBA;
        type = GL_UNSIGNED_SHORT_4_4_4_4;
        break;
    case kCCTexture2DPixelFormat_RGB5A1:
        internalFormat = GL_RGBA;
        type = GL_UNSIGNED_SHORT_5_5_5_1;
        break;
    case kCCTexture2DPixelFormat_RGB565:
        internalFormat = GL_RGB;
        type = GL_UNSIGNED_SHORT_5_6_5;
        break;
    case kCCTexture2DPixelFormat_AI88:
        internalFormat = GL_LUMINANCE_ALPHA;
        type = GL_UNSIGNED_BYTE;
        break;
    case kCCTexture2DPixelFormat_A8:
        internalFormat = GL_ALPHA;
        type = GL_UNSIGNED_BYTE;
        break;
    case kCCTexture2DPixelFormat_I8:
        internalFormat = GL_LUMINANCE;
        type = GL_UNSIGNED_BYTE;
        break;
    // PVRTC formats cannot be uploaded here; they come in only through initWithPVRFile.
    default:
        CCLOG("cocos2d: CCTexture2D: pixel format %d cannot be uploaded", (int)pixelFormat);
        return false;
    }

    // The unpack alignment is the largest of 8, 4, 2 and 1 that divides the row length, so rows
    // are read tightly packed. RGB888 10 pixels wide is 30 bytes, giving 2; 5 pixels wide is 15
    // bytes, giving 1.
    unsigned int bytesPerRow = pixelsWide * bitsPerPixelForFormat(pixelFormat) / 8;
    if (bytesPerRow % 8 == 0)
    {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    }
    else if (bytesPerRow % 4 == 0)
    {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
    else if (bytesPerRow % 2 == 0)
    {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    }
    else
    {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }

    // New pixels of the same size and format go into the storage the texture has (a label whose
    // text changes): allocating a texture is what costs, in the driver, not the copy.
    bool reuse = m_uName != 0 && data != NULL && !m_bHasMipmaps && pixelsWide == m_uPixelsWide &&
                 pixelsHigh == m_uPixelsHigh && pixelFormat == m_ePixelFormat;
    // When storage is not reused, the old name is deleted and a new one generated. NULL data never
    // reuses, so glTexImage2D always allocates it. A mipmapped texture is never reused, because a
    // sub-image update would change level 0 only.
    if (m_uName && !reuse)
    {
        ccGLDeleteTexture(m_uName);
        m_uName = 0;
    }
    if (!reuse)
    {
        glGenTextures(1, &m_uName);
    }
    // The parameters and upload below act on whatever is bound, so the bind must come first.
    ccGLBindTexture2D(m_uName);

    // Clamping is what GL ES 2 allows for non-power-of-two sizes. These are set on every upload,
    // so filtering chosen earlier with setAliasTexParameters is reset to linear.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // Drain older errors so the check below sees only this upload.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    // Reuse overwrites level 0 in place, keeping the storage the texture already has.
    if (reuse)
    {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, (GLsizei)pixelsWide, (GLsizei)pixelsHigh, internalFormat,
                        type, data);
    }
    else
    {
        glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, (GLsizei)pixelsWide, (GLsizei)pixelsHigh, 0,
                     internalFormat, type, data);
    }
    // Because older errors were drained, an error here belongs to this upload. The texture is then
    // deleted and its name set to 0.
    GLenum error = glGetError();
    if (error != GL_NO_ERROR)
    {
        CCLOG("cocos2d: CCTexture2D: texture upload failed (0x%04X) for %u x %u pixels", error, pixelsWide,
              pixelsHigh);
        ccGLDeleteTexture(m_uName);
        m_uName = 0;
        return false;
    }

    m_tContentSize = contentSize;
    m_uPixelsWide = pixelsWide;
    m_uPixelsHigh = pixelsHigh;
    m_ePixelFormat = pixelFormat;
    // The fraction of the texture the content fills: content 100 pixels wide in a 128-pixel
    // texture gives maxS = 0.78125.
    m_fMaxS = contentSize.width / (float)pixelsWide;
    m_fMaxT = contentSize.height / (float)pixelsHigh;
    // Cleared on every upload; initPremultipliedATextureWithImage sets it again afterwards, so
    // that assignment must follow this call.
    m_bHasPremultipliedAlpha = false;
    m_bHasMipmaps = false;

    useDefaultProgramWhenAsked();
    return true;
}

const char* CCTexture2D::description(void)
{
    // Output longer than 128 bytes is cut off. The returned pointer lives in the member string and
    // stays valid until the next call.
    char buffer[128];
    snprintf(buffer, sizeof(buffer),
             "<CCTexture2D | Name = %u | Dimensions = %u x %u | Coordinates = (%.2f, %.2f)>", m_uName,
             m_uPixelsWide, m_uPixelsHigh, m_fMaxS, m_fMaxT);
    m_strDescription = buffer;
    return m_strDescription.c_str();
}

bool CCTexture2D::initWithImage(CCImage* uiImage)
{
    if (uiImage == NULL || uiImage->getData() == NULL)
    {
        CCLOG("cocos2d: CCTexture2D. Can't create Texture. UIImage is nil");
        return false;
    }

    unsigned int imageWidth = uiImage->getWidth();
    unsigned int imageHeight = uiImage->getHeight();

    // Each side is compared with the limit on its own. With a limit of 4096, 4097 x 16 fails.
    unsigned int maxTextureSize = (unsigned int)CCConfiguration::sharedConfiguration()->getMaxTextureSize();
    if (imageWidth > maxTextureSize || imageHeight > maxTextureSize)
    {
        CCLOG("cocos2d: WARNING: Image (%u x %u) is bigger than the supported %u x %u", imageWidth,
              imageHeight, maxTextureSize, maxTextureSize);
        return false;
    }

    // The content size equals the pixel size here, so maxS and maxT both come out as 1.
    return initPremultipliedATextureWithImage(uiImage, imageWidth, imageHeight);
}

bool CCTexture2D::initPremultipliedATextureWithImage(CCImage* image, unsigned int width, unsigned int height)
{
    bool hasAlpha = image->hasAlpha();
    CCSize imageSize = CCSizeMake((float)width, (float)height);

    CCTexture2DPixelFormat pixelFormat;
    if (hasAlpha)
    {
        // Only images with alpha use the global format; opaque images are RGB888, or RGB565 when
        // they have fewer than 8 bits per component.
        pixelFormat = g_defaultAlphaPixelFormat;
    }
    else
    {
        pixelFormat = image->getBitsPerComponent() >= 8 ? kCCTexture2DPixelFormat_RGB888
                                                        : kCCTexture2DPixelFormat_RGB565;
    }

    const unsigned char* source = image->getData();
    // Decoded data is taken as 4 bytes per pixel when the image has alpha and 3 otherwise. The
    // pixel count is computed in size_t because width is cast before the multiply.
    std::vector<unsigned char> converted =
        convertPixels(source, (size_t)width * height, hasAlpha ? 4 : 3, pixelFormat);
    const void* upload = converted.empty() ? (const void*)source : (const void*)converted.data();
    // Uploads when pixels were converted or the format matches the data as decoded. A default
    // alpha format of PVRTC4 yields an empty vector that is no pass-through, so it fails here.
    if (!converted.empty() || (pixelFormat == kCCTexture2DPixelFormat_RGBA8888 && hasAlpha) ||
        (pixelFormat == kCCTexture2DPixelFormat_RGB888 && !hasAlpha))
    {
        if (!initWithData(upload, pixelFormat, width, height, imageSize))
        {
            return false;
        }
    }
    else
    {
        CCLOG("cocos2d: CCTexture2D: images cannot be converted to %s", stringForFormat());
        return false;
    }

    // Set after initWithData, which clears the flag.
    m_bHasPremultipliedAlpha = image->isPremultipliedAlpha();
    return true;
}

void CCTexture2D::drawAtPoint(const CCPoint& point)
{
    // The strip's vertices run bottom-left, bottom-right, top-left, top-right. t is maxT at the
    // bottom because rows are uploaded from the top, so the first row lands at t = 0, which is
    // drawn at the top.
    GLfloat coordinates[] = {0.0f, m_fMaxT, m_fMaxS, m_fMaxT, 0.0f, 0.0f, m_fMaxS, 0.0f};

    // The drawn size is the content size in pixels: 128 * 0.78125 = 100.
    GLfloat width = (GLfloat)m_uPixelsWide * m_fMaxS, height = (GLfloat)m_uPixelsHigh * m_fMaxT;

    GLfloat vertices[] = {point.x, point.y,          width + point.x, point.y,
                          point.x, height + point.y, width + point.x, height + point.y};

    // Without a program nothing is drawn.
    CCGLProgram* program = getShaderProgram();
    if (!program)
    {
        return;
    }
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    program->use();
    program->setUniformsForBuiltins();

    ccGLBindTexture2D(m_uName);

    // The stack arrays are client-side attribute data, read by glDrawArrays within this call.
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void CCTexture2D::drawInRect(const CCRect& rect)
{
    // The content part is stretched over the whole rect, whatever the rect's proportions.
    GLfloat coordinates[] = {0.0f, m_fMaxT, m_fMaxS, m_fMaxT, 0.0f, 0.0f, m_fMaxS, 0.0f};

    GLfloat vertices[] = {rect.origin.x,
                          rect.origin.y,
                          rect.origin.x + rect.size.width,
                          rect.origin.y,
                          rect.origin.x,
                          rect.origin.y + rect.size.height,
                          rect.origin.x + rect.size.width,
                          rect.origin.y + rect.size.height};

    CCGLProgram* program = getShaderProgram();
    if (!program)
    {
        return;
    }
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    program->use();
    program->setUniformsForBuiltins();

    ccGLBindTexture2D(m_uName);

    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

bool CCTexture2D::initWithString(const char* text, const char* fontName, float fontSize)
{
    // Dimensions of (0, 0) make the image fit the text.
    return initWithString(text, fontName, fontSize, CCSizeMake(0, 0), kCCTextAlignmentCenter,
                          kCCVerticalTextAlignmentTop);
}

bool CCTexture2D::initWithString(const char* text, const char* fontName, float fontSize,
                                 const CCSize& dimensions, CCTextAlignment hAlignment,
                                 CCVerticalTextAlignment vAlignment)
{
    ccFontDefinition definition;
    // A null font name becomes an empty string, so the font choice is left to CCImage.
    definition.m_fontName = fontName ? fontName : "";
    // The size is truncated: 12.9 becomes 12.
    definition.m_fontSize = (int)fontSize;
    definition.m_dimensions = dimensions;
    definition.m_alignment = hAlignment;
    definition.m_vertAlignment = vAlignment;
    return initWithString(text, &definition);
}

bool CCTexture2D::initWithString(const char* text, ccFontDefinition* textDefinition)
{
    // Null text or a null definition fails before anything is rendered.
    if (!text || !textDefinition)
    {
        return false;
    }
    CCImage::ETextAlign align =
        ccImageTextAlign(textDefinition->m_alignment, textDefinition->m_vertAlignment);

    const ccFontShadow& shadow = textDefinition->m_shadow;
    const ccFontStroke& stroke = textDefinition->m_stroke;
    const ccColor3B& fill = textDefinition->m_fontFillColor;
    // On the stack: labels whose text changes every frame come here each time.
    CCImage image;
    // Colours go from 0–255 to 0–1 for CCImage: 128 becomes about 0.502.
    bool ok = image.initWithStringShadowStroke(
        text, (int)textDefinition->m_dimensions.width, (int)textDefinition->m_dimensions.height, align,
        textDefinition->m_fontName.c_str(), textDefinition->m_fontSize, fill.r / 255.0f, fill.g / 255.0f,
        fill.b / 255.0f, shadow.m_shadowEnabled, shadow.m_shadowOffset.width, shadow.m_shadowOffset.height,
        shadow.m_shadowOpacity, shadow.m_shadowBlur, stroke.m_strokeEnabled, stroke.m_strokeColor.r / 255.0f,
        stroke.m_strokeColor.g / 255.0f, stroke.m_strokeColor.b / 255.0f, stroke.m_strokeSize);
    if (ok)
    {
        // Goes through the size-limit check, and the premultiplied flag comes from the rendered
        // image.
        ok = initWithImage(&image);
    }
    return ok;
}

bool CCTexture2D::initWithPVRFile(const char* file)
{
    // Released at the end on both paths; it is not kept.
    CCTexturePVR* pvr = new CCTexturePVR();
    bool ok = pvr->initWithContentsOfFile(file);
    if (ok)
    {
        // This texture owns the GL name from now on.
        pvr->setRetainName(true);
        // The texture's own name is deleted before it takes the PVR's name, or the old one would
        // never be deleted.
        if (m_uName)
        {
            ccGLDeleteTexture(m_uName);
        }
        m_uName = pvr->getName();
        // The file fills the whole texture, so the content size equals the pixel size.
        m_fMaxS = 1.0f;
        m_fMaxT = 1.0f;
        m_uPixelsWide = pvr->getWidth();
        m_uPixelsHigh = pvr->getHeight();
        m_tContentSize = CCSizeMake((float)m_uPixelsWide, (float)m_uPixelsHigh);
        // A flag the file forces wins; otherwise the global setting applies.
        m_bHasPremultipliedAlpha =
            pvr->isForcePremultipliedAlpha() ? pvr->hasPremultipliedAlpha() : g_PVRHaveAlphaPremultiplied;
        m_ePixelFormat = pvr->getFormat();
        // Level 0 counts as one, so mipmaps exist only above 1.
        m_bHasMipmaps = pvr->getNumberOfMipmaps() > 1;
        useDefaultProgramWhenAsked();
        // Comes after m_bHasMipmaps is set, so a mipmapped file gets the mipmap min filter.
        setAntiAliasTexParameters();
    }
    else
    {
        CCLOG("cocos2d: Couldn't load PVR image %s", file ? file : "(null)");
    }
    pvr->release();
    return ok;
}

void CCTexture2D::PVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied)
{
    g_PVRHaveAlphaPremultiplied = haveAlphaPremultiplied;
}

void CCTexture2D::generateMipmap()
{
    // The assert stops debug builds; the check below makes release builds return without doing
    // anything.
    CCAssert(isPowerOfTwo(m_uPixelsWide) && isPowerOfTwo(m_uPixelsHigh),
             "Mimpap texture only works in POT textures");
    if (!isPowerOfTwo(m_uPixelsWide) || !isPowerOfTwo(m_uPixelsHigh))
    {
        return;
    }
    ccGLBindTexture2D(m_uName);
    // The min filter is not changed here; setAntiAliasTexParameters or setAliasTexParameters must
    // be called afterwards for the new levels to be sampled.
    glGenerateMipmap(GL_TEXTURE_2D);
    m_bHasMipmaps = true;
}

void CCTexture2D::setTexParameters(ccTexParams* texParams)
{
    bool pot = isPowerOfTwo(m_uPixelsWide) && isPowerOfTwo(m_uPixelsHigh);
    // Only asserted: the parameters are applied either way.
    CCAssert(pot || (texParams->wrapS == GL_CLAMP_TO_EDGE && texParams->wrapT == GL_CLAMP_TO_EDGE),
             "GL_CLAMP_TO_EDGE should be used in NPOT dimensions");

    ccGLBindTexture2D(m_uName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, texParams->minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, texParams->magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, texParams->wrapS);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, texParams->wrapT);
}

void CCTexture2D::setAliasTexParameters()
{
    ccGLBindTexture2D(m_uName);
    // Mipmapped textures take the nearest level as well as the nearest texel.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    m_bHasMipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void CCTexture2D::setAntiAliasTexParameters()
{
    ccGLBindTexture2D(m_uName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    m_bHasMipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

const char* CCTexture2D::stringForFormat()
{
    // Only for logs and messages; unknown formats give NULL.
    switch (m_ePixelFormat)
    {
    case kCCTexture2DPixelFormat_RGBA8888:
        return "RGBA8888";
    case kCCTexture2DPixelFormat_RGB888:
        return "RGB888";
    case kCCTexture2DPixelFormat_RGB565:
        return "RGB565";
    case kCCTexture2DPixelFormat_RGBA4444:
        return "RGBA4444";
    case kCCTexture2DPixelFormat_RGB5A1:
        return "RGB5A1";
    case kCCTexture2DPixelFormat_AI88:
        return "AI88";
    case kCCTexture2DPixelFormat_A8:
        return "A8";
    case kCCTexture2DPixelFormat_I8:
        return "I8";
    case kCCTexture2DPixelFormat_PVRTC4:
        return "PVRTC4";
    case kCCTexture2DPixelFormat_PVRTC2:
        return "PVRTC2";
    default:
        CCAssert(false, "unrecognized pixel format");
        CCLOG("stringForFormat: %ld, cannot give useful result", (long)m_ePixelFormat);
        return NULL;
    }
}

void CCTexture2D::setDefaultAlphaPixelFormat(CCTexture2DPixelFormat format)
{
    // Affects only images uploaded after the call.
    g_defaultAlphaPixelFormat = format;
}

CCTexture2DPixelFormat CCTexture2D::defaultAlphaPixelFormat()
{
    return g_defaultAlphaPixelFormat;
}

unsigned int CCTexture2D::bitsPerPixelForFormat(CCTexture2DPixelFormat format)
{
    // PVRTC values are the average bits per pixel of compressed data, not whole bytes per texel.
    switch (format)
    {
    case kCCTexture2DPixelFormat_RGBA8888:
        return 32;
    case kCCTexture2DPixelFormat_RGB888:
        return 24;
    case kCCTexture2DPixelFormat_RGB565:
    case kCCTexture2DPixelFormat_RGBA4444:
    case kCCTexture2DPixelFormat_RGB5A1:
    case kCCTexture2DPixelFormat_AI88:
        return 16;
    case kCCTexture2DPixelFormat_A8:
    case kCCTexture2DPixelFormat_I8:
        return 8;
    case kCCTexture2DPixelFormat_PVRTC4:
        return 4;
    case kCCTexture2DPixelFormat_PVRTC2:
        return 2;
    default:
        CCAssert(false, "unrecognized pixel format");
        CCLOG("bitsPerPixelForFormat: %ld, cannot give useful result", (long)format);
        return 0;
    }
}

unsigned int CCTexture2D::bitsPerPixelForFormat()
{
    // Uses the current format of this texture.
    return bitsPerPixelForFormat(m_ePixelFormat);
}

NS_CC_END
