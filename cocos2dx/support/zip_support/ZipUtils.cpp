/*
 * Unpacks zlib, gzip and CCZ data while limiting the output size. inflateStream drives zlib's
 * inflate into a growing vector, capped at the smaller of the caller's limit and
 * kMaxInflatedLength. inflateGZipData uses it directly. inflateCCZData reads the CCZ header and
 * uncompresses into a buffer of exactly the declared length. The cc* functions wrap these for
 * C-style callers: they read files through the shared file utilities, copy the result into a
 * malloc buffer with toMallocBuffer, and return its length or -1.
 */
#include "support/zip_support/ZipUtils.h"
#include "CCFileUtils.h"
#include "ccMacros.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <zlib.h>

NS_CC_BEGIN

namespace
{
// Reads big-endian order, as the CCZ length field uses.
uint32_t readBE32(const unsigned char* p)
{
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | (uint32_t)p[3];
}

unsigned long effectiveCap(unsigned long maxOutLength)
{
    return std::min<unsigned long>(maxOutLength, ZipUtils::kMaxInflatedLength);
}
} // namespace

bool ZipUtils::inflateStream(const unsigned char* in, unsigned long inLength, std::vector<unsigned char>& out,
                             unsigned long outLengthHint, unsigned long maxOutLength)
{
    out.clear();
    unsigned long cap = effectiveCap(maxOutLength);
    // avail_in is a uInt, so longer input could not be handed to zlib in one piece.
    if (!in || inLength == 0 || inLength > UINT_MAX || cap == 0)
    {
        return false;
    }

    z_stream stream;
    memset(&stream, 0, sizeof(stream));
    // 15 + 32: a zlib or a gzip header, recognised by zlib itself.
    if (inflateInit2(&stream, 15 + 32) != Z_OK)
    {
        return false;
    }
    stream.next_in = (Bytef*)in;
    stream.avail_in = (uInt)inLength;

    // The buffer starts at the hint (or a few times the input) and doubles while data keeps
    // coming, never past the cap.
    unsigned long start = outLengthHint != 0 ? outLengthHint : std::max<unsigned long>(inLength * 4, 4096);
    // Example: 10 000 input bytes with no hint start at 40 000 bytes, then grow to 80 000, 160 000
    // and so on, each step clipped at the cap.
    out.resize(std::min(start, cap));
    int err = Z_OK;
    while (true)
    {
        // The pointer is recomputed on every pass because resize may move the vector's storage;
        // total_out marks where output stopped.
        stream.next_out = out.data() + stream.total_out;
        stream.avail_out = (uInt)(out.size() - stream.total_out);
        err = inflate(&stream, Z_NO_FLUSH);
        // Z_BUF_ERROR only means no progress was possible yet, so it continues to the space checks
        // below like Z_OK.
        if (err == Z_STREAM_END || (err != Z_OK && err != Z_BUF_ERROR))
        {
            break;
        }
        if (stream.avail_out == 0)
        {
            if (out.size() >= cap)
            {
                // Full at the cap: the stream may still end here without another byte.
                unsigned char probe = 0;
                stream.next_out = &probe;
                stream.avail_out = 1;
                uLong before = stream.total_out;
                err = inflate(&stream, Z_NO_FLUSH);
                // If the stream ends without writing the probe byte, the data fit exactly and err
                // stays Z_STREAM_END. A written byte, or a stream that still wants room, means the
                // output exceeds the cap.
                if ((err == Z_STREAM_END && stream.total_out != before) || err == Z_OK || err == Z_BUF_ERROR)
                {
                    err = Z_MEM_ERROR;
                }
                break;
            }
            out.resize(std::min<unsigned long>(out.size() * 2, cap));
        }
        else if (stream.avail_in == 0)
        {
            // The input ended inside the stream.
            err = Z_DATA_ERROR;
            // Output space remained but the input ran out before the stream ended.
            break;
        }
    }
    // Read before inflateEnd releases the stream state.
    unsigned long total = stream.total_out;
    inflateEnd(&stream);
    if (err != Z_STREAM_END)
    {
        if (err == Z_MEM_ERROR)
        {
            CCLOG("cocos2d: ZipUtils: data unpacks to more than %lu bytes", cap);
        }
        else
        {
            CCLOG("cocos2d: ZipUtils: corrupt or truncated data (zlib %d)", err);
        }
        out.clear();
        return false;
    }
    // Trims the unused tail of the last buffer size.
    out.resize(total);
    return true;
}

bool ZipUtils::inflateGZipData(const unsigned char* in, unsigned long inLength,
                               std::vector<unsigned char>& out, unsigned long maxOutLength)
{
    // Hint 0 starts from the input-size guess; the 15 + 32 setting also accepts plain zlib data
    // here.
    return inflateStream(in, inLength, out, 0, maxOutLength);
}

bool ZipUtils::inflateCCZData(const unsigned char* in, unsigned long inLength,
                              std::vector<unsigned char>& out, unsigned long maxOutLength)
{
    out.clear();
    // The 16-byte header holds "CCZ!", then the compression type (bytes 4-5) and version (6-7),
    // big-endian. Bytes 8-11 are not read, and bytes 12-15 hold the unpacked length.
    if (!in || inLength < 16 || memcmp(in, "CCZ!", 4) != 0)
    {
        CCLOG("cocos2d: CCZ: not a CCZ file");
        return false;
    }
    unsigned int compression = ((unsigned int)in[4] << 8) | in[5];
    unsigned int version = ((unsigned int)in[6] << 8) | in[7];
    if (version > 2 || compression != 0)
    {
        CCLOG("cocos2d: CCZ: unsupported header (version %u, compression %u)", version, compression);
        return false;
    }
    unsigned long len = readBE32(in + 12);
    // The declared length is checked against the cap before anything is allocated.
    if (len == 0 || len > effectiveCap(maxOutLength))
    {
        CCLOG("cocos2d: CCZ: unpacked length %lu is not accepted", len);
        return false;
    }
    out.resize(len);
    uLongf destLen = len;
    int err = uncompress(out.data(), &destLen, in + 16, inLength - 16);
    // Output shorter than declared is refused, and data longer than the buffer makes uncompress
    // fail.
    if (err != Z_OK || destLen != len)
    {
        CCLOG("cocos2d: CCZ: corrupt or truncated data (zlib %d)", err);
        out.clear();
        return false;
    }
    return true;
}

int ZipUtils::toMallocBuffer(bool ok, const std::vector<unsigned char>& data, unsigned char** out)
{
    // An empty result is also treated as failure, so -1 covers "nothing decoded".
    if (!ok || data.empty() || data.size() > (size_t)INT_MAX)
    {
        return -1;
    }
    unsigned char* buffer = (unsigned char*)malloc(data.size());
    if (!buffer)
    {
        return -1;
    }
    memcpy(buffer, data.data(), data.size());
    *out = buffer;
    return (int)data.size();
}

int ZipUtils::ccInflateMemoryWithCap(unsigned char* in, unsigned int inLength, unsigned char** out,
                                     unsigned int maxOutLength)
{
    if (!out)
    {
        return -1;
    }
    *out = NULL;
    std::vector<unsigned char> data;
    bool ok = inflateStream(in, inLength, data, 0, maxOutLength);
    // The caller frees *out with free; on -1 it stays NULL.
    return toMallocBuffer(ok, data, out);
}

int ZipUtils::ccInflateMemoryWithHint(unsigned char* in, unsigned int inLength, unsigned char** out,
                                      unsigned int outLengthHint)
{
    if (!out)
    {
        return -1;
    }
    *out = NULL;
    std::vector<unsigned char> data;
    // The hint only sizes the first buffer; the global maximum still caps the output.
    bool ok = inflateStream(in, inLength, data, outLengthHint, kMaxInflatedLength);
    return toMallocBuffer(ok, data, out);
}

int ZipUtils::ccInflateMemory(unsigned char* in, unsigned int inLength, unsigned char** out)
{
    return ccInflateMemoryWithCap(in, inLength, out, kMaxInflatedLength);
}

int ZipUtils::ccInflateGZipFile(const char* filename, unsigned char** out)
{
    if (!out)
    {
        return -1;
    }
    *out = NULL;
    unsigned long size = 0;
    unsigned char* fileData =
        filename ? CCFileUtils::sharedFileUtils()->getFileData(filename, "rb", &size) : NULL;
    if (!fileData || size == 0)
    {
        // Releases a buffer that came back with size 0.
        CC_SAFE_DELETE_ARRAY(fileData);
        CCLOG("cocos2d: ZipUtils: cannot read %s", filename ? filename : "(null)");
        return -1;
    }
    std::vector<unsigned char> data;
    bool ok = inflateGZipData(fileData, size, data);
    delete[] fileData;
    return toMallocBuffer(ok, data, out);
}

int ZipUtils::ccInflateCCZFile(const char* filename, unsigned char** out)
{
    if (!out)
    {
        return -1;
    }
    *out = NULL;
    unsigned long size = 0;
    unsigned char* fileData =
        filename ? CCFileUtils::sharedFileUtils()->getFileData(filename, "rb", &size) : NULL;
    if (!fileData || size == 0)
    {
        CC_SAFE_DELETE_ARRAY(fileData);
        CCLOG("cocos2d: ZipUtils: cannot read %s", filename ? filename : "(null)");
        return -1;
    }
    std::vector<unsigned char> data;
    bool ok = inflateCCZData(fileData, size, data);
    delete[] fileData;
    return toMallocBuffer(ok, data, out);
}

NS_CC_END
