#ifndef __LZMA_ONE_CALL_H__
#define __LZMA_ONE_CALL_H__

#include <cstddef>

// One-call LZMA compression over the SDK's encoder and decoder. Results are the SDK's codes:
// 0 for success, 1 data error, 2 memory, 4 unsupported properties, 5 bad parameter, 6 input
// ended early, 7 output does not fit.
enum
{
    kLzmaPropsSize = 5
};

// Compresses src into dest (capacity *destLen; receives the length written) with no end
// marker, and writes the 5 property bytes to outProps (*outPropsSize receives 5). level -1
// (or 0..9), dictSize 0 and the -1 of lc, lp, pb, fb and numThreads select the encoder's
// defaults. A dictionary larger than the data is shrunk to fit it; the property bytes record
// the size used.
int LzmaCompress(unsigned char* dest, size_t* destLen, const unsigned char* src, size_t srcLen,
                 unsigned char* outProps, size_t* outPropsSize, int level, unsigned int dictSize, int lc,
                 int lp, int pb, int fb, int numThreads);

// Decodes at most *destLen bytes; *destLen and *srcLen receive the bytes written and read.
int LzmaUncompress(unsigned char* dest, size_t* destLen, const unsigned char* src, size_t* srcLen,
                   const unsigned char* props, size_t propsSize);

#endif
