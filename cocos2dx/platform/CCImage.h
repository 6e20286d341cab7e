#ifndef __CC_IMAGE_H__
#define __CC_IMAGE_H__

#include "cocoa/CCObject.h"

NS_CC_BEGIN

/**
 * Decoded pixels of an image: 8 bits per component, rows from the top, RGBA when the image has
 * alpha (then premultiplied) and RGB otherwise. PNG is read and written here; JPEG, WebP and
 * rendered text arrive with the drawing-content work and fail cleanly until then.
 */
class CC_DLL CCImage : public CCObject
{
public:
    CCImage();
    ~CCImage();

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
     * read: unknown or corrupt data, sizes above 65535 pixels a side.
     */
    bool initWithImageData(void* pData, int nDataLen, EImageFormat eFmt = kFmtUnKnown, int nWidth = 0,
                           int nHeight = 0, int nBitsPerComponent = 8);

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
