#ifndef __CC_IMAGE_H__
#define __CC_IMAGE_H__

#include "cocoa/CCObject.h"

NS_CC_BEGIN

/**
 * Decoded pixels of an image: 8 bits per component, rows from the top, RGBA when the image has
 * alpha (then premultiplied) and RGB otherwise. PNG, JPEG and WebP are decoded (PNG is also
 * written); text is rendered into an image with FreeType (platform/linux/CCImageText.cpp).
 */
class CC_DLL CCImage : public CCObject
{
public:
    CCImage();
    ~CCImage();

    // The largest image decoded, in pixels: 16384 x 4096, 8192 x 8192 and the like.
    static const unsigned int kMaxImagePixels = 8192u * 8192u;

    // Whether an image of that size may be decoded (each side 1..65535, at most kMaxImagePixels).
    static bool isImageSizeAllowed(unsigned int width, unsigned int height);

    typedef enum
    {
        kFmtJpg = 0,
        kFmtPng,
        kFmtTiff,
        kFmtWebp,
        kFmtRawData,
        kFmtUnKnown
    } EImageFormat;

    typedef enum
    {
        kAlignCenter = 0x33,
        kAlignTop = 0x13,
        kAlignTopRight = 0x12,
        kAlignRight = 0x32,
        kAlignBottomRight = 0x22,
        kAlignBottom = 0x23,
        kAlignBottomLeft = 0x21,
        kAlignLeft = 0x31,
        kAlignTopLeft = 0x11,
    } ETextAlign;

    // Reads the file through the shared file utilities and decodes it.
    bool initWithImageFile(const char* strPath, EImageFormat imageType = kFmtPng);
    // As initWithImageFile, for a full path, callable from a loader thread.
    bool initWithImageFileThreadSafe(const char* fullpath, EImageFormat imageType = kFmtPng);

    /**
     * Decodes encoded bytes, or takes raw RGBA8888 pixels (kFmtRawData with nWidth and nHeight;
     * nDataLen must cover them). The encoded format is recognised from the data's signature;
     * eFmt is the fallback when the signature is unknown. Returns false on anything it cannot
     * read: unknown, corrupt or truncated data, sizes above 65535 pixels a side or above
     * kMaxImagePixels pixels in all (checked before any pixel buffer is allocated).
     */
    bool initWithImageData(void* pData, int nDataLen, EImageFormat eFmt = kFmtUnKnown, int nWidth = 0,
                           int nHeight = 0, int nBitsPerComponent = 8);

    /**
     * Renders UTF-8 text, white on transparent (premultiplied RGBA). nWidth / nHeight fix the
     * image size in pixels (0 fits the text); with a width the text is wrapped to it. Lines break
     * at "\n". The font is a .ttf/.otf file read through the file utilities or a family name
     * (iOS names map to free fonts); an unknown font draws in the default font. nSize is the
     * font size in pixels. Returns false for a null or empty text or a size below 1.
     */
    bool initWithString(const char* pText, int nWidth = 0, int nHeight = 0,
                        ETextAlign eAlignMask = kAlignCenter, const char* pFontName = 0, int nSize = 0);

    // As initWithString, in a fill colour (components 0..1), with an optional shadow (offset in
    // pixels, y up; the blur is not applied) and an optional stroke of the given width.
    bool initWithStringShadowStroke(const char* pText, int nWidth = 0, int nHeight = 0,
                                    ETextAlign eAlignMask = kAlignCenter, const char* pFontName = 0,
                                    int nSize = 0, float textTintR = 1, float textTintG = 1,
                                    float textTintB = 1, bool shadow = false, float shadowOffsetX = 0.0,
                                    float shadowOffsetY = 0.0, float shadowOpacity = 0.0,
                                    float shadowBlur = 0.0, bool stroke = false, float strokeR = 1,
                                    float strokeG = 1, float strokeB = 1, float strokeSize = 1);

    /**
     * The size in points that initWithString gives the text at nSize points (no wrapping): the
     * widest line and the sum of the line heights, truncated. The alignment is not used. Returns
     * false, leaving width and height as they are, for a null text or font name, a size below 1
     * or a font this platform does not have (no fallback to another font).
     */
    static bool calculateStringWidth(const char* pText, int& width, int& height,
                                     ETextAlign eAlignMask = kAlignCenter, const char* pFontName = 0,
                                     int nSize = 0);

    unsigned char* getData() { return m_pData; }
    // Number of pixels (width times height), as the engine has always answered.
    int getDataLen() { return m_nWidth * m_nHeight; }

    bool hasAlpha() { return m_bHasAlpha; }
    bool isPremultipliedAlpha() { return m_bPreMulti; }

    /**
     * Writes the image. The format follows the extension; only ".png" is written for now.
     * With bIsToRGB the alpha channel is dropped.
     */
    bool saveToFile(const char* pszFilePath, bool bIsToRGB = true);

    CC_SYNTHESIZE_READONLY(unsigned short, m_nWidth, Width);
    CC_SYNTHESIZE_READONLY(unsigned short, m_nHeight, Height);
    CC_SYNTHESIZE_READONLY(int, m_nBitsPerComponent, BitsPerComponent);

protected:
    bool _initWithPngData(void* pData, int nDatalen);
    bool _initWithJpgData(void* pData, int nDatalen);
    bool _initWithWebpData(void* pData, int nDatalen);
    // Takes decoded 8-bit pixels (malloc'ed, 3 or 4 channels, straight alpha) and premultiplies.
    void _adoptPixels(unsigned char* pixels, unsigned int width, unsigned int height, bool hasAlpha);
    bool _initWithRawData(void* pData, int nDatalen, int nWidth, int nHeight, int nBitsPerComponent,
                          bool bPreMulti);
    bool _saveImageToPNG(const char* pszFilePath, bool bIsToRGB = true);
    void freeData();

    unsigned char* m_pData;
    bool m_bHasAlpha;
    bool m_bPreMulti;

private:
    // noncopyable
    CCImage(const CCImage& rImg);
    CCImage& operator=(const CCImage&);
};

NS_CC_END

#endif
