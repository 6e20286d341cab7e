/*
 * Decodes TGA image data into an RGB-ordered, bottom-first pixel buffer. tgaLoadBuffer reads the
 * 18-byte header and accepts only true-colour and grey images. It checks that the buffer can hold
 * every pixel before allocating, then copies the pixels directly or through decodeRLE, using
 * putPixel to reorder colour bytes. Last, it reverses the rows of images stored top first. tgaLoad
 * feeds it the bytes of a file, and tgaDestroy releases the result.
 */
#include "support/image_support/TGAlib.h"
#include "CCFileUtils.h"

#include <cstdlib>
#include <cstring>

NS_CC_BEGIN

namespace
{
// Copies one pixel from the file (BGR or BGRA, or grey) to RGB order.
inline void putPixel(unsigned char* out, const unsigned char* in, int bytes)
{
    if (bytes >= 3)
    {
        // The file stores blue, green, red, so bytes 0 and 2 swap; alpha keeps its place.
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        if (bytes == 4)
        {
            out[3] = in[3];
        }
    }
    else
    {
        out[0] = in[0];
    }
}

// Reads packets until every pixel is filled. Each header byte's low 7 bits give 1..128 pixels,
// followed by one pixel to repeat (high bit set) or that many literal pixels. Returns false if the
// input ends early or a packet would run past the output.
bool decodeRLE(const unsigned char* p, const unsigned char* end, unsigned char* out, size_t pixels, int bytes)
{
    size_t done = 0;
    while (done < pixels)
    {
        if (p >= end)
        {
            return false;
        }
        unsigned char header = *p++;
        size_t count = (size_t)(header & 0x7F) + 1;
        // A packet may never extend past the last pixel, which keeps every write inside the output
        // buffer.
        if (count > pixels - done)
        {
            return false;
        }
        if (header & 0x80)
        {
            if ((size_t)(end - p) < (size_t)bytes)
            {
                return false;
            }
            for (size_t i = 0; i < count; ++i)
            {
                putPixel(out + (done + i) * bytes, p, bytes);
            }
            p += bytes;
        }
        else
        {
            if ((size_t)(end - p) < count * bytes)
            {
                return false;
            }
            for (size_t i = 0; i < count; ++i)
            {
                putPixel(out + (done + i) * bytes, p + i * bytes, bytes);
            }
            p += count * bytes;
        }
        done += count;
    }
    return true;
}
} // namespace

tImageTGA* tgaLoadBuffer(const unsigned char* buffer, unsigned long bufSize)
{
    tImageTGA* info = (tImageTGA*)calloc(1, sizeof(tImageTGA));
    if (!info)
    {
        return NULL;
    }
    // Every early return below leaves this status and a NULL imageData, unless it sets a more
    // specific error.
    info->status = TGA_ERROR_READING_FILE;
    if (!buffer || bufSize < 18)
    {
        return info;
    }
    unsigned char idLength = buffer[0];
    unsigned char colorMapType = buffer[1];
    info->type = buffer[2];
    // Header fields are little-endian. Bytes 5-6 count the colour map entries and byte 7 gives
    // their size in bits.
    unsigned int colorMapLength = buffer[5] | (buffer[6] << 8);
    unsigned int colorMapEntryBits = buffer[7];
    // Widths or heights above 32767 turn negative through the short cast and are refused by the <=
    // 0 check below.
    info->width = (short)(buffer[12] | (buffer[13] << 8));
    info->height = (short)(buffer[14] | (buffer[15] << 8));
    info->pixelDepth = buffer[16];
    // Descriptor bit 0x20 marks rows stored top first.
    info->flipped = (buffer[17] & 0x20) ? 1 : 0;

    // Types 1 and 9 are colour-mapped. Every other unlisted type reports
    // TGA_ERROR_COMPRESSED_FILE.
    if (info->type != 2 && info->type != 3 && info->type != 10 && info->type != 11)
    {
        info->status =
            (info->type == 1 || info->type == 9) ? TGA_ERROR_INDEXED_COLOR : TGA_ERROR_COMPRESSED_FILE;
        return info;
    }
    int bytes = info->pixelDepth / 8;
    bool grey = info->type == 3 || info->type == 11;
    // Grey images must be 8 bits, colour images 24 or 32, and both sizes must be positive.
    if ((grey && info->pixelDepth != 8) || (!grey && info->pixelDepth != 24 && info->pixelDepth != 32) ||
        info->width <= 0 || info->height <= 0)
    {
        return info;
    }

    size_t offset = 18 + (size_t)idLength;
    if (colorMapType == 1)
    {
        // Entry sizes round up to whole bytes; for example, 15-bit entries take 2 bytes each.
        offset += (size_t)colorMapLength * ((colorMapEntryBits + 7) / 8);
    }
    if (offset > bufSize)
    {
        return info;
    }
    const unsigned char* p = buffer + offset;
    const unsigned char* end = buffer + bufSize;
    size_t pixels = (size_t)info->width * (size_t)info->height;
    bool rle = info->type >= 9;
    // Enough data for every pixel: a packet of 1 + bytes bytes makes at most 128 pixels.
    size_t available = (size_t)(end - p);
    // Example: RLE at 24 bits with 40 bytes left allows at most 40 / 4 * 128 = 1280 pixels. A
    // 64x64 image (4096 pixels) therefore fails before any allocation.
    if ((!rle && available < pixels * bytes) || (rle && available / (size_t)(1 + bytes) * 128 < pixels))
    {
        return info;
    }
    info->imageData = (unsigned char*)malloc(pixels * bytes);
    if (!info->imageData)
    {
        info->status = TGA_ERROR_MEMORY;
        return info;
    }
    if (rle)
    {
        if (!decodeRLE(p, end, info->imageData, pixels, bytes))
        {
            free(info->imageData);
            info->imageData = NULL;
            return info;
        }
    }
    else
    {
        for (size_t i = 0; i < pixels; ++i)
        {
            putPixel(info->imageData + i * bytes, p + i * bytes, bytes);
        }
    }

    // Rows are kept bottom first, as most files store them.
    if (info->flipped)
    {
        // Swaps row y with row height-1-y through tmp; for an odd height the middle row stays put.
        // Clearing flipped afterwards tells callers the rows are now bottom first.
        size_t row = (size_t)info->width * bytes;
        unsigned char* tmp = (unsigned char*)malloc(row);
        if (!tmp)
        {
            free(info->imageData);
            info->imageData = NULL;
            info->status = TGA_ERROR_MEMORY;
            return info;
        }
        for (int y = 0; y < info->height / 2; ++y)
        {
            unsigned char* a = info->imageData + (size_t)y * row;
            unsigned char* b = info->imageData + (size_t)(info->height - 1 - y) * row;
            memcpy(tmp, a, row);
            memcpy(a, b, row);
            memcpy(b, tmp, row);
        }
        free(tmp);
        info->flipped = 0;
    }
    info->status = TGA_OK;
    return info;
}

tImageTGA* tgaLoad(const char* filename)
{
    unsigned long size = 0;
    // The file buffer is released with delete[] once decoded; the image keeps its own copy of the
    // pixels.
    unsigned char* data =
        filename ? CCFileUtils::sharedFileUtils()->getFileData(filename, "rb", &size) : NULL;
    if (!data)
    {
        return NULL;
    }
    tImageTGA* info = tgaLoadBuffer(data, size);
    delete[] data;
    return info;
}

void tgaDestroy(tImageTGA* info)
{
    if (info)
    {
        // imageData is NULL after a failed load, which free accepts.
        free(info->imageData);
        free(info);
    }
}

NS_CC_END
