/*
 * Packs typed values into a shared MemoryDataStream and reads them back. One-byte values go
 * straight to the buffer, multi-byte numbers pass through writeWord/readWord, which reverse their
 * bytes when the stream was made for network order, and strings carry a 16-bit length ahead of
 * their bytes. Copies share one buffer, so writes through one copy are seen by reads through
 * another.
 */
#include "NetStream.h"

#include "CCCommon.h"

#include <algorithm>
#include <cstring>

namespace Poco
{

NetStream::NetStream(const SharedPtr<MemoryDataStream>& data, int byteOrder)
    : m_data(data), m_bFlip(byteOrder == kByteOrderNetwork)
{
}

NetStream::NetStream(unsigned int size, int byteOrder)
    : m_data(new DynamicMemoryDataStream(size)), m_bFlip(byteOrder == kByteOrderNetwork)
{
}

// Shares the buffer rather than copying its bytes, so both streams move the same read and write
// positions.
NetStream::NetStream(const NetStream& other) : m_data(other.m_data), m_bFlip(other.m_bFlip) {}

NetStream& NetStream::operator=(const NetStream& other)
{
    m_data = other.m_data;
    m_bFlip = other.m_bFlip;
    return *this;
}

NetStream::~NetStream() {}

unsigned int NetStream::getWritedDataSize() const
{
    // Unlike reads and writes, the size queries and resetReader accept a missing buffer and report
    // zero.
    return m_data.isNull() ? 0 : m_data->getWritedDataSize();
}

unsigned int NetStream::getRemainReadSize() const
{
    return m_data.isNull() ? 0 : m_data->getRemainReadSize();
}

void NetStream::resetReader()
{
    if (!m_data.isNull())
    {
        m_data->resetReader();
    }
}

bool NetStream::writeWord(const void* value, unsigned int n)
{
    // Scratch room for the widest value, 8 bytes (long long, double); callers only pass the sizeof
    // of these types.
    unsigned char bytes[8];
    memcpy(bytes, value, n);
    if (m_bFlip)
    {
        // Example: int 0x01020304 sits in memory as 04 03 02 01 on a little-endian machine and
        // goes out as 01 02 03 04.
        std::reverse(bytes, bytes + n);
    }
    return m_data->write(bytes, n) == n;
}

bool NetStream::readWord(void* value, unsigned int n)
{
    unsigned char bytes[8];
    // On a short read the caller's value is left untouched.
    if (m_data->read(bytes, n) != n)
    {
        return false;
    }
    if (m_bFlip)
    {
        std::reverse(bytes, bytes + n);
    }
    memcpy(value, bytes, n);
    return true;
}

bool NetStream::write(bool value)
{
    // Booleans travel as one byte, 1 or 0.
    unsigned char byte = value ? 1 : 0;
    return m_data->write(&byte, 1) == 1;
}

bool NetStream::write(unsigned char value)
{
    return m_data->write(&value, 1) == 1;
}

bool NetStream::write(char value)
{
    return m_data->write(&value, 1) == 1;
}

bool NetStream::write(short value)
{
    return writeWord(&value, sizeof(value));
}

bool NetStream::write(unsigned short value)
{
    return writeWord(&value, sizeof(value));
}

bool NetStream::write(int value)
{
    return writeWord(&value, sizeof(value));
}

bool NetStream::write(unsigned int value)
{
    return writeWord(&value, sizeof(value));
}

bool NetStream::write(float value)
{
    return writeWord(&value, sizeof(value));
}

bool NetStream::write(long long value)
{
    return writeWord(&value, sizeof(value));
}

bool NetStream::write(double value)
{
    return writeWord(&value, sizeof(value));
}

bool NetStream::write(const std::string& value)
{
    size_t length = value.size();
    if (length > 0xFFFF)
    {
        cocos2d::CCLog("NetStream: a string of %zu bytes is cut to 65535 bytes", length);
        length = 0xFFFF;
    }
    unsigned short count = static_cast<unsigned short>(length);
    // The count goes first; if it cannot be written, no bytes follow.
    if (!write(count))
    {
        return false;
    }
    return m_data->write(value.data(), count) == count;
}

bool NetStream::write(const char* value)
{
    // A null pointer is written as an empty string: a count of 0 and no bytes.
    return write(std::string(value ? value : ""));
}

bool NetStream::write(const void* data, unsigned int n)
{
    return m_data->write(data, n) == n;
}

bool NetStream::read(bool& value)
{
    unsigned char byte = 0;
    if (m_data->read(&byte, 1) != 1)
    {
        return false;
    }
    // Only the byte 1 reads as true; 0, 2 or any other byte reads as false.
    value = byte == 1;
    return true;
}

bool NetStream::read(unsigned char& value)
{
    return m_data->read(&value, 1) == 1;
}

bool NetStream::read(char& value)
{
    return m_data->read(&value, 1) == 1;
}

bool NetStream::read(short& value)
{
    return readWord(&value, sizeof(value));
}

bool NetStream::read(unsigned short& value)
{
    return readWord(&value, sizeof(value));
}

bool NetStream::read(int& value)
{
    return readWord(&value, sizeof(value));
}

bool NetStream::read(unsigned int& value)
{
    return readWord(&value, sizeof(value));
}

bool NetStream::read(float& value)
{
    return readWord(&value, sizeof(value));
}

bool NetStream::read(long long& value)
{
    return readWord(&value, sizeof(value));
}

bool NetStream::read(double& value)
{
    return readWord(&value, sizeof(value));
}

bool NetStream::read(std::string& value)
{
    unsigned short count = 0;
    if (!read(count))
    {
        return false;
    }
    if (m_data->getRemainReadSize() < count)
    {
        // The count is checked before the string is sized; the buffer reports the overflow.
        m_data->read(nullptr, count);
        // A failed read leaves value empty rather than half filled.
        value.clear();
        return false;
    }
    value.resize(count);
    // A zero count gives an empty string and success without touching the buffer; &value[0] is
    // only taken when the string has room.
    if (count > 0)
    {
        m_data->read(&value[0], count);
    }
    return true;
}

bool NetStream::read(void* data, unsigned int n)
{
    return m_data->read(data, n) == n;
}

} // namespace Poco
