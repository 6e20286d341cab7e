#ifndef __SUPPORT_ZIPUTILS_H__
#define __SUPPORT_ZIPUTILS_H__

#include "CCPlatformMacros.h"
#include <vector>

NS_CC_BEGIN

/**
 * Inflating gzip and zlib streams and the engine's .ccz container. Every output is capped: a
 * stream that would unpack to more than the cap is refused (with a log line) rather than allowed
 * to take all the memory, and buffers only grow while the data actually unpacks.
 */
class CC_DLL ZipUtils
{
public:
    // The cap of the operations that take none: 256 MiB.
    static const unsigned int kMaxInflatedLength = 256u * 1024u * 1024u;

    /**
     * Inflates a gzip or zlib stream (recognised by its header). On success *out is a buffer made
     * with malloc (the caller frees it) and the answer is the unpacked length; on failure (corrupt
     * or truncated data, output above kMaxInflatedLength, no memory) the answer is a value <= 0 and
     * *out is NULL.
     */
    static int ccInflateMemory(unsigned char* in, unsigned int inLength, unsigned char** out);
    // As ccInflateMemory, the output buffer starting at outLengthHint bytes.
    static int ccInflateMemoryWithHint(unsigned char* in, unsigned int inLength, unsigned char** out,
                                       unsigned int outLengthHint);
    // As ccInflateMemory with a cap of the caller's (at most kMaxInflatedLength).
    static int ccInflateMemoryWithCap(unsigned char* in, unsigned int inLength, unsigned char** out,
                                      unsigned int maxOutLength);

    // Reads and inflates a gzip file (through the file utilities); as ccInflateMemory.
    static int ccInflateGZipFile(const char* filename, unsigned char** out);
    // Reads and inflates a .ccz file (through the file utilities); as ccInflateMemory.
    static int ccInflateCCZFile(const char* filename, unsigned char** out);

    /**
     * The same into a vector, for callers that hold data in memory: a gzip or zlib stream, or a
     * .ccz container ("CCZ!", compression type and version as big-endian shorts, a reserved word,
     * the unpacked length as a big-endian word, then a zlib stream). False, with out emptied and a
     * log line, on anything that cannot be unpacked within maxOutLength bytes.
     */
    static bool inflateGZipData(const unsigned char* in, unsigned long inLength,
                                std::vector<unsigned char>& out,
                                unsigned long maxOutLength = kMaxInflatedLength);
    static bool inflateCCZData(const unsigned char* in, unsigned long inLength,
                               std::vector<unsigned char>& out,
                               unsigned long maxOutLength = kMaxInflatedLength);

private:
    static bool inflateStream(const unsigned char* in, unsigned long inLength,
                              std::vector<unsigned char>& out, unsigned long outLengthHint,
                              unsigned long maxOutLength);
    static int toMallocBuffer(bool ok, const std::vector<unsigned char>& data, unsigned char** out);
};

NS_CC_END

#endif
