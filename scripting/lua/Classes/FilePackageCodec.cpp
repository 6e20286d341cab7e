#include "FilePackageCodec.h"

#include "CCCommon.h"
#include "LzmaOneCall.h"
#include "NetStream.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

NS_CC_BEGIN

namespace
{

const int kLzmaDataError = 1;
const int kLzmaMemoryError = 2;

int lzmaFailed(size_t blobLength, int code)
{
    CCLog("LzmaUncompress failed , data size:%d , result:%d", static_cast<int>(blobLength), code);
    return code;
}

} // namespace

FilePackageCompressHeader::FilePackageCompressHeader() : compressed(false), length(0)
{
    memset(props, 0, sizeof(props));
}

bool FilePackageCompressHeader::write(Poco::NetStream& stream) const
{
    return stream.write(compressed) && stream.write(length) && stream.write(props, sizeof(props));
}

bool FilePackageCompressHeader::read(Poco::NetStream& stream)
{
    return stream.read(compressed) && stream.read(length) && stream.read(props, sizeof(props));
}

std::string filePackageCompress(const void* data, size_t length, const FilePackageCompressOptions& options)
{
    // One buffer for header and stream: the header goes in front of the stream without a move,
    // and the stored form reuses the same buffer.
    std::string blob(FilePackageCompressHeader::size + length, '\0');
    unsigned char* buffer = reinterpret_cast<unsigned char*>(&blob[0]);
    const unsigned char* src = static_cast<const unsigned char*>(data);

    FilePackageCompressHeader header;
    size_t streamLength = length;
    size_t propsSize = sizeof(header.props);
    int res = length > 0 ? LzmaCompress(buffer + FilePackageCompressHeader::size, &streamLength, src, length,
                                        header.props, &propsSize, options.level, options.dictSize, options.lc,
                                        options.lp, options.pb, options.fb, options.numThreads)
                         : kLzmaDataError; // nothing to gain: an empty input is always stored
    if (res != 0 || propsSize != sizeof(header.props))
    {
        buffer[0] = 0;
        if (length > 0)
        {
            memcpy(buffer + 1, src, length);
        }
        blob.resize(length + 1);
        return blob;
    }

    header.compressed = true;
    header.length = static_cast<long long>(length);
    Poco::SharedPtr<Poco::MemoryDataStream> view(
        new Poco::NoFreeDataStream(buffer, FilePackageCompressHeader::size, false));
    Poco::NetStream stream(view, Poco::NetStream::kByteOrderNetwork);
    header.write(stream);
    blob.resize(FilePackageCompressHeader::size + streamLength);
    return blob;
}

int filePackageUncompress(const void* blob, size_t length, std::string& out)
{
    out.clear();
    const unsigned char* bytes = static_cast<const unsigned char*>(blob);
    if (length == 0)
    {
        return 0;
    }
    if (bytes[0] == 0)
    {
        out.assign(reinterpret_cast<const char*>(bytes + 1), length - 1);
        return 0;
    }
    if (length < static_cast<size_t>(FilePackageCompressHeader::size))
    {
        CCLog("FilePackage_uncompress failed , data size:%d", static_cast<int>(length));
        return kFilePackageBlobTooShort;
    }

    FilePackageCompressHeader header;
    {
        // The view only reads, but the buffer class takes a writable pointer.
        Poco::SharedPtr<Poco::MemoryDataStream> view(new Poco::NoFreeDataStream(
            const_cast<unsigned char*>(bytes), FilePackageCompressHeader::size, true));
        Poco::NetStream stream(view, Poco::NetStream::kByteOrderNetwork);
        header.read(stream);
    }
    if (header.length < 0)
    {
        return lzmaFailed(length, kLzmaDataError);
    }
    if (header.length > kFilePackageMaxLength)
    {
        return lzmaFailed(length, kLzmaMemoryError);
    }

    // The output buffer is not zero-filled: a header that lies about the length commits only the
    // pages the decoder really writes, not the whole claimed size.
    const size_t claimed = static_cast<size_t>(header.length);
    std::unique_ptr<unsigned char[]> data(new (std::nothrow) unsigned char[claimed ? claimed : 1]);
    if (!data)
    {
        return lzmaFailed(length, kLzmaMemoryError);
    }
    size_t written = claimed;
    size_t consumed = length - FilePackageCompressHeader::size;
    int res = LzmaUncompress(data.get(), &written, bytes + FilePackageCompressHeader::size, &consumed,
                             header.props, sizeof(header.props));
    if (res != 0)
    {
        return lzmaFailed(length, res);
    }
    if (written != claimed)
    {
        // The stream ended (with its end marker) before the length the header claims.
        return lzmaFailed(length, kLzmaDataError);
    }
    out.assign(reinterpret_cast<const char*>(data.get()), written);
    return 0;
}

NS_CC_END
