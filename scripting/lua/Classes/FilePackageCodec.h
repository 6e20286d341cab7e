#ifndef __CC_FILE_PACKAGE_CODEC_H__
#define __CC_FILE_PACKAGE_CODEC_H__

#include "CCPlatformMacros.h"

#include <cstddef>
#include <string>

namespace Poco
{
class NetStream;
}

NS_CC_BEGIN

// The blob format of the "FilePackage" module, told apart by the first byte:
//   stored: 0x00, then the data unchanged;
//   LZMA:   this 14-byte header (big-endian through a network-order stream), then the LZMA
//           stream without end marker.
struct FilePackageCompressHeader
{
    enum
    {
        size = 14
    };

    bool compressed;
    long long length;
    unsigned char props[5];

    FilePackageCompressHeader();
    bool write(Poco::NetStream& stream) const;
    bool read(Poco::NetStream& stream);
};

struct FilePackageCompressOptions
{
    int level = 5;
    unsigned int dictSize = 0;
    int lc = -1;
    int lp = -1;
    int pb = -1;
    int fb = -1;
    int numThreads = -1;
};

enum
{
    // Result of filePackageUncompress for a blob too short to hold the LZMA header.
    kFilePackageBlobTooShort = -1
};

// Never fails: data that LZMA cannot shrink (or options the encoder refuses) give the stored
// form, at most one byte longer than the data.
std::string filePackageCompress(const void* data, size_t length,
                                const FilePackageCompressOptions& options = FilePackageCompressOptions());

// 0 with the data in out; kFilePackageBlobTooShort for a non-stored blob under 14 bytes (logged
// "FilePackage_uncompress failed , data size:%d"); otherwise the LZMA result code (logged
// "LzmaUncompress failed , data size:%d , result:%d"). The header's length is checked before
// anything is allocated: a negative length, or a stream that ends before the length it
// claims, is a data error (1); a length over the limit, or one that cannot be allocated, is a
// memory error (2). out is left empty on failure.
int filePackageUncompress(const void* blob, size_t length, std::string& out);

// The largest uncompressed length a blob may claim.
const long long kFilePackageMaxLength = 0x7FFFFFFFLL;

NS_CC_END

#endif
