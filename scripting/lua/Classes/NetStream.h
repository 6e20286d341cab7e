#ifndef __POCO_NET_STREAM_H__
#define __POCO_NET_STREAM_H__

#include "MemoryDataStream.h"

#include <Poco/SharedPtr.h>

#include <string>

namespace Poco
{

// Typed values over a shared byte buffer. Made with byte order 2, every multi-byte value is
// byte-swapped on its way in and out, which on a little-endian machine is network order.
// Every read and write goes through the buffer's own read/write, so a growing buffer grows and
// a short one reports its overflow; each call answers whether all its bytes were moved.
// A stream without a buffer throws Poco::NullPointerException on use.
class NetStream
{
public:
    enum
    {
        kByteOrderNetwork = 2
    };

    NetStream(const SharedPtr<MemoryDataStream>& data, int byteOrder);
    NetStream(unsigned int size, int byteOrder);
    NetStream(const NetStream& other);
    NetStream& operator=(const NetStream& other);
    virtual ~NetStream();

    SharedPtr<MemoryDataStream>& _getData() { return m_data; }
    const SharedPtr<MemoryDataStream>& _getData() const { return m_data; }
    bool isFlipped() const { return m_bFlip; }

    unsigned int getWritedDataSize() const;
    unsigned int getRemainReadSize() const;
    void resetReader();

    bool write(bool value);
    bool write(unsigned char value);
    bool write(char value);
    bool write(short value);
    bool write(unsigned short value);
    bool write(int value);
    bool write(unsigned int value);
    bool write(float value);
    bool write(long long value);
    bool write(double value);
    // A 16-bit byte count, then the bytes. A string longer than 65535 bytes is cut to its first
    // 65535 bytes (with a log line) so that the stream stays readable.
    bool write(const std::string& value);
    bool write(const char* value);
    bool write(const void* data, unsigned int n);

    bool read(bool& value);
    bool read(unsigned char& value);
    bool read(char& value);
    bool read(short& value);
    bool read(unsigned short& value);
    bool read(int& value);
    bool read(unsigned int& value);
    bool read(float& value);
    bool read(long long& value);
    bool read(double& value);
    bool read(std::string& value);
    bool read(void* data, unsigned int n);

private:
    bool writeWord(const void* value, unsigned int n);
    bool readWord(void* value, unsigned int n);

    SharedPtr<MemoryDataStream> m_data;
    bool m_bFlip;
};

} // namespace Poco

#endif
