#ifndef __SUPPORT_DATA_SUPPORT_TGALIB_H__
#define __SUPPORT_DATA_SUPPORT_TGALIB_H__

#include "CCPlatformMacros.h"

NS_CC_BEGIN

enum
{
    TGA_OK,
    TGA_ERROR_FILE_OPEN,
    TGA_ERROR_READING_FILE,
    TGA_ERROR_INDEXED_COLOR,
    TGA_ERROR_MEMORY,
    TGA_ERROR_COMPRESSED_FILE,
};

/**
 * A decoded TGA image: width x height pixels of pixelDepth / 8 bytes each (8: grey, 24: RGB,
 * 32: RGBA, colour bytes already in RGB order), rows from the bottom of the image up.
 */
typedef struct sImageTGA
{
    int status;
    unsigned char type, pixelDepth;
    short int width, height;
    unsigned char* imageData;
    int flipped;
} tImageTGA;

/**
 * Decodes uncompressed and run-length encoded true-colour and grey images (types 2, 3, 10 and 11;
 * 8, 24 or 32 bits). Never NULL: status says whether imageData holds the pixels. Sizes are checked
 * against the data before the pixels are allocated.
 */
tImageTGA* tgaLoadBuffer(const unsigned char* buffer, unsigned long bufSize);
// Reads the file through the shared file utilities; NULL when it cannot be read.
tImageTGA* tgaLoad(const char* filename);
void tgaDestroy(tImageTGA* info);

NS_CC_END

#endif
