#ifndef __LUA_NET_STREAM_H__
#define __LUA_NET_STREAM_H__

#include "NetStream.h"
#include "lua.h"

#include <string>

// Reads typed values for a Lua function and raises a Lua error, with the buffer's own overflow
// text, instead of reading past the data. The check comes before the read, so the error is
// raised on the Lua thread that called the function and nothing is copied or allocated for a
// value that is not there. A stream without a buffer is left to the stream itself, which throws
// Poco::NullPointerException.
class LuaStreamReader
{
public:
    LuaStreamReader(lua_State* L, Poco::NetStream& stream) : m_L(L), m_stream(stream) {}

    template <class T> T read()
    {
        need(sizeof(T));
        T value = T();
        m_stream.read(value);
        return value;
    }

    // A 16-bit count, then that many bytes; the count is checked against what is left before the
    // string is sized.
    std::string readString();

    // Raises the read overflow unless n more bytes are there.
    void need(unsigned int n);

private:
    lua_State* m_L;
    Poco::NetStream& m_stream;
};

// Integer conversions of Lua numbers as a 32-bit Lua would make them: truncated toward zero and
// taken modulo 2^32, so every number (huge, negative, infinite or NaN, the last two as 0) gives a
// defined result; narrower types keep the low bits.
unsigned int luaNumberToUInt32(lua_Number value);
// Truncated toward zero and clamped to the 64-bit range (NaN gives 0).
long long luaNumberToInt64(lua_Number value);

#endif
