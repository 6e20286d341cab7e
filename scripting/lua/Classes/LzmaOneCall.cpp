/*
 * Wraps the LZMA SDK's one-shot encoder and decoder in size_t-based calls that route every SDK
 * allocation through malloc and free. Each function copies the caller's capacity into an SDK
 * length and calls the SDK once. It then writes back the byte counts actually produced or consumed
 * and returns the SDK result unchanged.
 */
#include "LzmaOneCall.h"

#include <LzmaDec.h>
#include <LzmaEnc.h>

#include <cstdlib>

namespace
{

void* lzmaAlloc(void*, size_t size)
{
    // A zero-byte request yields null rather than whatever malloc(0) would return.
    return size ? malloc(size) : nullptr;
}

void lzmaFree(void*, void* address)
{
    free(address);
}

// Serves as both the main and the big allocator for the encoder, and as the decoder's allocator.
ISzAlloc s_alloc = {lzmaAlloc, lzmaFree};

} // namespace

int LzmaCompress(unsigned char* dest, size_t* destLen, const unsigned char* src, size_t srcLen,
                 unsigned char* outProps, size_t* outPropsSize, int level, unsigned int dictSize, int lc,
                 int lp, int pb, int fb, int numThreads)
{
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = level;
    props.dictSize = dictSize;
    props.lc = lc;
    props.lp = lp;
    props.pb = pb;
    props.fb = fb;
    props.numThreads = numThreads;
    // Without this the default dictionary (16 MiB at level 5) and its match tables are set up
    // even for a few bytes of input.
    if (srcLen < 0xFFFFFFFFu)
    {
        props.reduceSize = static_cast<UInt32>(srcLen);
    }
    *outPropsSize = LZMA_PROPS_SIZE;
    // The SDK reads the capacity from written and replaces it with the encoded length; it is
    // copied back even when res reports failure.
    SizeT written = *destLen;
    SizeT propsSize = LZMA_PROPS_SIZE;
    // The 0 omits the end marker and nullptr means no progress callback.
    SRes res =
        LzmaEncode(dest, &written, src, srcLen, &props, outProps, &propsSize, 0, nullptr, &s_alloc, &s_alloc);
    *destLen = written;
    *outPropsSize = propsSize;
    return res;
}

int LzmaUncompress(unsigned char* dest, size_t* destLen, const unsigned char* src, size_t* srcLen,
                   const unsigned char* props, size_t propsSize)
{
    ELzmaStatus status;
    SizeT written = *destLen;
    SizeT read = *srcLen;
    // LZMA_FINISH_ANY lets decoding stop once *destLen bytes are out, which markerless streams
    // need; status is not returned.
    SRes res = LzmaDecode(dest, &written, src, &read, props, static_cast<unsigned>(propsSize),
                          LZMA_FINISH_ANY, &status, &s_alloc);
    *destLen = written;
    *srcLen = read;
    return res;
}
