// The "NetStream" Lua module: streams are light userdata; values are written and read by a
// numeric type code. Arguments are taken counted back from the top of the stack.
#include "LuaNetStream.h"

#include "BinaryTable.h"
#include "LuaModules.h"
#include "MemoryDataStream.h"

#include "lauxlib.h"

#include <Poco/Exception.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_set>

namespace
{

// Type codes that scripts pass to newValue, readValue and writeValue. checkCode admits only 1 to
// 11, so the `default` branches of the read and write switches handle only kTypeDouble.
enum
{
    kTypeBool = 1,
    kTypeUChar = 2,
    kTypeChar = 3,
    kTypeShort = 4,
    kTypeUShort = 5,
    kTypeInt = 6,
    kTypeUInt = 7,
    kTypeFloat = 8,
    kTypeLongLong = 9,
    kTypeString = 10,
    kTypeDouble = 11
};

// The capacity given to a stream made by `new` with no usable argument.
const unsigned int kDefaultStreamSize = 1024;
// The buffer's sizes are 32-bit; a larger first block is refused rather than wrapped.
const lua_Number kMaxStreamSize = 2147483647.0;

// Streams made by `new` in one Lua state: only these are destroyed by `delete`. A stream that the
// game-server client hands to a script belongs to the client, and a second `delete` must not free
// again. Streams a script never deleted go with the state, so a restart of the Lua world does not
// leak them.
typedef std::unordered_set<Poco::NetStream*> StreamSet;

// Registry key of the StreamOwner userdata. Every function that creates or deletes a stream looks
// up the owned set through this key.
const char* const kStreamsKey = "NetStream.streams";

// A full userdata holding only a pointer, so that the set is freed by the `__gc` finalizer and not
// by Lua's allocator.
struct StreamOwner
{
    StreamSet* streams;
};

// Finalizer of the StreamOwner userdata. It deletes every stream still in the set, then the set
// itself. streams is set to null afterwards, so a second call does nothing, and ownedStreams
// raises an error instead of touching a freed set.
int freeStreams(lua_State* L)
{
    StreamOwner* owner = static_cast<StreamOwner*>(lua_touserdata(L, 1));
    if (owner && owner->streams)
    {
        for (Poco::NetStream* stream : *owner->streams)
        {
            delete stream;
        }
        delete owner->streams;
        owner->streams = nullptr;
    }
    return 0;
}

// Opening the module twice in one state keeps the first set. Replacing the registry entry would
// leave the first owner to be collected with streams that scripts still hold.
void createStreamOwner(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kStreamsKey);
    bool exists = lua_isuserdata(L, -1);
    lua_pop(L, 1);
    if (exists)
    {
        return;
    }
    StreamOwner* owner = static_cast<StreamOwner*>(lua_newuserdata(L, sizeof(StreamOwner)));
    // streams is null before the metatable is attached, so if `new StreamSet` throws, the
    // finalizer sees null and skips the free.
    owner->streams = nullptr;
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, freeStreams);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    owner->streams = new StreamSet;
    // The userdata stays on the stack until it is stored in the registry, which then keeps it
    // alive for the life of the state.
    lua_setfield(L, LUA_REGISTRYINDEX, kStreamsKey);
}

// luaL_error does not return, so the dereference below runs only with a live set.
StreamSet& ownedStreams(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kStreamsKey);
    StreamOwner* owner = static_cast<StreamOwner*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (!owner || !owner->streams)
    {
        luaL_error(L, "NetStream: the module is not opened in this state");
    }
    return *owner->streams;
}

// lua_error never returns; the int return only lets callers write `return raiseText(...)`.
int raiseText(lua_State* L, const char* text)
{
    lua_pushstring(L, text);
    return lua_error(L);
}

// Makes room for exactly `count` arguments: missing ones read as nil instead of reaching below the
// function's frame, extra ones shift the arguments as counting from the top implies.
int argBase(lua_State* L, int count)
{
    // Example: with one argument and count 3, the top becomes 3 and base is 1. With four arguments
    // and count 3, base is 2, so the first argument is ignored.
    if (lua_gettop(L) < count)
    {
        lua_settop(L, count);
    }
    return lua_gettop(L) - count + 1;
}

Poco::NetStream* checkStream(lua_State* L, int index)
{
    // Only light userdata can be a stream; any other value would be taken for a pointer to
    // something that is not one.
    void* p = lua_islightuserdata(L, index) ? lua_touserdata(L, index) : nullptr;
    if (!p)
    {
        // The error names argument 1 whatever `index` is, because the stream is the first of the
        // counted arguments.
        luaL_argerror(L, 1, "is not a NetStream");
    }
    return static_cast<Poco::NetStream*>(p);
}

// The type code at `index`, 1 to 11; anything else raises the argument error with the message of
// the calling function.
int checkCode(lua_State* L, int index, const char* typeFormat, const char* rangeFormat)
{
    // The code is computed before the range check only so the message can show it. Examples: 12.5
    // gives 12 and is refused; 0.5 gives 0 and is refused; 11.9 passes as 11.
    char text[96];
    int type = lua_type(L, index);
    if (type != LUA_TNUMBER)
    {
        snprintf(text, sizeof(text), typeFormat, type);
        luaL_argerror(L, 2, text);
    }
    lua_Number value = lua_tonumber(L, index);
    int code = static_cast<int>(luaNumberToUInt32(value));
    if (!(value >= 1 && value < 12))
    {
        snprintf(text, sizeof(text), rangeFormat, code);
        luaL_argerror(L, 2, text);
    }
    return code;
}

// Shared by needWrite and the failed-write paths, so a script sees one message whichever check
// failed.
void raiseWriteOverflow(lua_State* L, unsigned int n, unsigned int remain)
{
    char text[160];
    snprintf(text, sizeof(text),
             "ASSERT FAILED ON LUA EXECUTE: write %u bytes overflow , remain %u writable bytes", n, remain);
    raiseText(L, text);
}

// Raises the write overflow unless n more bytes fit: a growing buffer grows up to the 32-bit
// limit, a fixed one (a stream handed in by the game-server client) only has its room left.
void needWrite(lua_State* L, Poco::NetStream& stream, unsigned int n)
{
    // A stream without a buffer is left to the stream's own write.
    Poco::MemoryDataStream* buffer = stream._getData().get();
    if (!buffer)
    {
        return;
    }
    // Example: a growing buffer with 0xFFFFFFF0 bytes written and n = 32 sums past 0xFFFFFFFF and
    // is refused. A fixed buffer with 3 bytes left refuses n = 4.
    bool grows = dynamic_cast<Poco::DynamicMemoryDataStream*>(buffer) != nullptr;
    bool fits = grows ? static_cast<unsigned long long>(buffer->getWritedDataSize()) + n <= 0xFFFFFFFFULL
                      : buffer->getRemainWriteSize() >= n;
    if (!fits)
    {
        raiseWriteOverflow(L, n, buffer->getRemainWriteSize());
    }
}

template <class T> void writeChecked(lua_State* L, Poco::NetStream& stream, T value)
{
    needWrite(L, stream, sizeof(T));
    // The remaining room is read before the write, so the message reports the room as it was when
    // the write failed.
    unsigned int remain = stream._getData().isNull() ? 0 : stream._getData()->getRemainWriteSize();
    if (!stream.write(value))
    {
        // The buffer could not grow (memory).
        raiseWriteOverflow(L, sizeof(T), remain);
    }
}

// Library exceptions inside a value function become Lua errors with their display text.
template <class F> int guarded(lua_State* L, F body)
{
    // The Lua error is raised after the catch block has ended, so no C++ exception is still being
    // handled when lua_error leaves the function.
    std::string error;
    try
    {
        return body();
    }
    catch (const Poco::Exception& e)
    {
        error = e.displayText();
    }
    lua_pushlstring(L, error.data(), error.size());
    return lua_error(L);
}

// A numeric string such as "16" passes lua_isnumber and becomes a size: "16" gives an empty
// 16-byte stream. "abc" gives a 3-byte stream already holding those bytes, ready to be read.
int netstream_new(lua_State* L)
{
    Poco::NetStream* stream = nullptr;
    if (lua_gettop(L) == 1 && (lua_type(L, 1) == LUA_TNUMBER || lua_type(L, 1) == LUA_TSTRING))
    {
        if (lua_isnumber(L, 1))
        {
            lua_Number size = lua_tonumber(L, 1);
            if (!(size >= 0 && size <= kMaxStreamSize))
            {
                luaL_argerror(L, 1, "stream size out of range");
            }
            // The cast is within range because of the check above; fractions are truncated, so
            // 10.7 gives 10 bytes.
            stream = new Poco::NetStream(static_cast<unsigned int>(size), Poco::NetStream::kByteOrderNetwork);
        }
        else
        {
            size_t length = 0;
            const char* bytes = lua_tolstring(L, 1, &length);
            if (length > 0xFFFFFFFFUL)
            {
                luaL_argerror(L, 1, "string too long for a stream");
            }
            stream =
                new Poco::NetStream(static_cast<unsigned int>(length), Poco::NetStream::kByteOrderNetwork);
            stream->write(bytes, static_cast<unsigned int>(length));
        }
    }
    else
    {
        // No argument, several, or one that is neither a number nor a string: the default stream.
        stream = new Poco::NetStream(kDefaultStreamSize, Poco::NetStream::kByteOrderNetwork);
    }
    // If insert throws, the unique_ptr frees the stream; once it is in the set, the set owns it.
    std::unique_ptr<Poco::NetStream> owner(stream);
    ownedStreams(L).insert(stream);
    owner.release();
    lua_pushlightuserdata(L, stream);
    return 1;
}

// Only streams made by `new` in this state are freed. A client stream, or a stream already
// deleted, fails the erase and is left alone, so deleting twice frees once. The same pointer is
// returned either way.
int netstream_delete(lua_State* L)
{
    int base = argBase(L, 1);
    Poco::NetStream* stream = checkStream(L, base);
    if (ownedStreams(L).erase(stream) > 0)
    {
        delete stream;
    }
    lua_pushvalue(L, base);
    return 1;
}

// The code is only validated. A non-nil value is returned unchanged; nil gives the zero value of
// the code: false, "" or 0.
int netstream_newValue(lua_State* L)
{
    int base = argBase(L, 2);
    int code = checkCode(L, base, "_new_value : argument type [%d] is wrong",
                         "_new_value LUA_TNUMBER : argument type[%d] is wrong");
    if (!lua_isnil(L, base + 1))
    {
        lua_pushvalue(L, base + 1);
    }
    else if (code == kTypeBool)
    {
        lua_pushboolean(L, 0);
    }
    else if (code == kTypeString)
    {
        lua_pushliteral(L, "");
    }
    else
    {
        lua_pushnumber(L, 0);
    }
    return 1;
}

int netstream_readValue(lua_State* L)
{
    int base = argBase(L, 2);
    Poco::NetStream* stream = checkStream(L, base);
    int code = checkCode(L, base + 1, "_read_value : argument type [%d] is wrong",
                         "_read_value LUA_TNUMBER : argument type[%d] is wrong");
    return guarded(L,
                   [&]()
                   {
                       LuaStreamReader reader(L, *stream);
                       switch (code)
                       {
                       case kTypeBool:
                           lua_pushboolean(L, reader.read<bool>());
                           break;
                       case kTypeUChar:
                           lua_pushnumber(L, reader.read<unsigned char>());
                           break;
                       case kTypeChar:
                           // The cast makes byte 0xFF read as -1 whether plain char is signed or
                           // not.
                           lua_pushnumber(L, static_cast<signed char>(reader.read<char>()));
                           break;
                       case kTypeShort:
                           lua_pushnumber(L, reader.read<short>());
                           break;
                       case kTypeUShort:
                           lua_pushnumber(L, reader.read<unsigned short>());
                           break;
                       case kTypeInt:
                           lua_pushnumber(L, reader.read<int>());
                           break;
                       case kTypeUInt:
                           // The 32 bits as a signed integer, as a 32-bit Lua gives them back.
                           lua_pushnumber(L, static_cast<int>(reader.read<unsigned int>()));
                           break;
                       case kTypeFloat:
                           lua_pushnumber(L, reader.read<float>());
                           break;
                       case kTypeLongLong:
                           // Values beyond 2^53 lose their low bits in the Lua number.
                           lua_pushnumber(L, static_cast<lua_Number>(reader.read<long long>()));
                           break;
                       case kTypeString:
                       {
                           // The string is pushed with lua_pushstring, so the Lua string ends at
                           // the first zero byte in the data.
                           std::string value = reader.readString();
                           lua_pushstring(L, value.c_str());
                           break;
                       }
                       default:
                           lua_pushnumber(L, reader.read<double>());
                           break;
                       }
                       return 1;
                   });
}

// NaN fails both comparisons and converts to a float NaN. Example: 1e39 gives INFINITY, and -1e39
// gives -INFINITY.
float toFloat(lua_Number value)
{
    // Out of the float range the conversion is undefined; IEEE rounding would give infinity.
    if (value > FLT_MAX)
    {
        return INFINITY;
    }
    if (value < -FLT_MAX)
    {
        return -INFINITY;
    }
    return static_cast<float>(value);
}

int netstream_writeValue(lua_State* L)
{
    int base = argBase(L, 3);
    Poco::NetStream* stream = checkStream(L, base);
    int code = checkCode(L, base + 1, "_write_value : argument type[%d] is wrong",
                         "_write_value LUA_TNUMBER : argument type[%d] is wrong");
    int value = base + 2;
    // Numbers are accepted for the string code because lua_tostring converts them.
    if (code == kTypeString && lua_type(L, value) != LUA_TSTRING && lua_type(L, value) != LUA_TNUMBER)
    {
        luaL_argerror(L, 2, "_write_value PT_String is 0x00000000");
    }
    return guarded(
        L,
        [&]()
        {
            switch (code)
            {
            case kTypeBool:
                writeChecked(L, *stream, static_cast<bool>(lua_toboolean(L, value)));
                break;
            case kTypeUChar:
                writeChecked(L, *stream,
                             static_cast<unsigned char>(luaNumberToUInt32(lua_tonumber(L, value))));
                break;
            case kTypeChar:
                writeChecked(L, *stream, static_cast<char>(luaNumberToUInt32(lua_tonumber(L, value))));
                break;
            case kTypeShort:
                writeChecked(L, *stream, static_cast<short>(luaNumberToUInt32(lua_tonumber(L, value))));
                break;
            case kTypeUShort:
                writeChecked(L, *stream,
                             static_cast<unsigned short>(luaNumberToUInt32(lua_tonumber(L, value))));
                break;
            case kTypeInt:
                writeChecked(L, *stream, static_cast<int>(luaNumberToUInt32(lua_tonumber(L, value))));
                break;
            case kTypeUInt:
                writeChecked(L, *stream, luaNumberToUInt32(lua_tonumber(L, value)));
                break;
            case kTypeFloat:
                writeChecked(L, *stream, toFloat(lua_tonumber(L, value)));
                break;
            case kTypeLongLong:
                writeChecked(L, *stream, luaNumberToInt64(lua_tonumber(L, value)));
                break;
            case kTypeString:
            {
                // Converted on a copy, so that a number argument is handed back as a number.
                lua_pushvalue(L, value);
                std::string text = lua_tostring(L, -1);
                lua_pop(L, 1);
                // Room is checked for a 16-bit count plus at most 65535 bytes, the layout
                // readString reads back. Example: a 70000-byte string is checked as 2 + 65535.
                unsigned int length = text.size() > 0xFFFF ? 0xFFFF : static_cast<unsigned int>(text.size());
                needWrite(L, *stream, 2 + length);
                unsigned int remain =
                    stream->_getData().isNull() ? 0 : stream->_getData()->getRemainWriteSize();
                if (!stream->write(text))
                {
                    raiseWriteOverflow(L, 2 + length, remain);
                }
                break;
            }
            default:
                writeChecked(L, *stream, static_cast<double>(lua_tonumber(L, value)));
                break;
            }
            // writeValue returns the value argument, not the stream.
            lua_pushvalue(L, value);
            return 1;
        });
}

int netstream_getReadSize(lua_State* L)
{
    int base = argBase(L, 1);
    // The remaining read size comes from the stream; no buffer pointer is used here.
    lua_pushnumber(L, checkStream(L, base)->getRemainReadSize());
    return 1;
}

int netstream_getWriteSize(lua_State* L)
{
    int base = argBase(L, 1);
    lua_pushnumber(L, checkStream(L, base)->getWritedDataSize());
    return 1;
}

int netstream_reset(lua_State* L)
{
    int base = argBase(L, 1);
    // Only the reader is reset; what has been written stays.
    checkStream(L, base)->resetReader();
    lua_pushvalue(L, base);
    return 1;
}

int netstream_getReadData(lua_State* L)
{
    int base = argBase(L, 1);
    Poco::NetStream* stream = checkStream(L, base);
    Poco::MemoryDataStream* buffer = stream->_getData().get();
    // An empty literal is pushed instead of calling getCurrentRead with a null buffer or nothing
    // to read.
    if (!buffer || buffer->getRemainReadSize() == 0)
    {
        lua_pushliteral(L, "");
    }
    else
    {
        // The copy runs from the current read position to the end of the readable data.
        lua_pushlstring(L, reinterpret_cast<const char*>(buffer->getCurrentRead()),
                        buffer->getRemainReadSize());
    }
    return 1;
}

int netstream_getWriteData(lua_State* L)
{
    int base = argBase(L, 1);
    Poco::NetStream* stream = checkStream(L, base);
    Poco::MemoryDataStream* buffer = stream->_getData().get();
    if (!buffer || buffer->getWritedDataSize() == 0)
    {
        lua_pushliteral(L, "");
    }
    else
    {
        // The copy is every written byte, from the start of the buffer regardless of the read
        // position.
        lua_pushlstring(L, reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getWritedDataSize());
    }
    return 1;
}

int netstream_loadXMLBin(lua_State* L)
{
    int base = argBase(L, 1);
    const char* fileName = luaL_checkstring(L, base);
    // The result count comes from cocos2d::loadXMLBin.
    return cocos2d::loadXMLBin(L, fileName);
}

// The null pair ends the list for luaL_openlib.
const luaL_Reg s_netStreamFunctions[] = {
    {"new", netstream_new},
    {"delete", netstream_delete},
    {"newValue", netstream_newValue},
    {"readValue", netstream_readValue},
    {"writeValue", netstream_writeValue},
    {"getReadSize", netstream_getReadSize},
    {"getWriteSize", netstream_getWriteSize},
    {"reset", netstream_reset},
    {"getReadData", netstream_getReadData},
    {"getWriteData", netstream_getWriteData},
    {"loadXMLBin", netstream_loadXMLBin},
    {nullptr, nullptr},
};

} // namespace

unsigned int luaNumberToUInt32(lua_Number value)
{
    if (!std::isfinite(value))
    {
        return 0;
    }
    // Example: -1 truncates to -1, fmod keeps -1, and adding 2^32 gives 4294967295. 4294967297.5
    // truncates to 4294967297, which wraps to 1.
    double wrapped = std::fmod(std::trunc(value), 4294967296.0);
    if (wrapped < 0)
    {
        wrapped += 4294967296.0;
    }
    return static_cast<unsigned int>(wrapped);
}

long long luaNumberToInt64(lua_Number value)
{
    if (std::isnan(value))
    {
        return 0;
    }
    // 2^63 is exact as a double, so every value at or above it clamps to the maximum. -2^63 itself
    // converts exactly through the cast below.
    if (value >= 9223372036854775808.0)
    {
        return 0x7FFFFFFFFFFFFFFFLL;
    }
    if (value < -9223372036854775808.0)
    {
        return -0x7FFFFFFFFFFFFFFFLL - 1;
    }
    return static_cast<long long>(value);
}

void LuaStreamReader::need(unsigned int n)
{
    Poco::MemoryDataStream* buffer = m_stream._getData().get();
    // Without a buffer there is nothing to check; the stream's own read handles that case.
    if (buffer && buffer->getRemainReadSize() < n)
    {
        char text[160];
        snprintf(text, sizeof(text),
                 "ASSERT FAILED ON LUA EXECUTE: read %u bytes overflow , remain %u readable bytes", n,
                 buffer->getRemainReadSize());
        raiseText(m_L, text);
    }
}

std::string LuaStreamReader::readString()
{
    // Example: a count of 5 with 3 bytes left raises the overflow before any string is allocated.
    // A count of 0 gives an empty string and no read.
    unsigned short count = read<unsigned short>();
    need(count);
    std::string value(count, '\0');
    if (count > 0)
    {
        m_stream.read(&value[0], count);
    }
    return value;
}

int luaopen_NetStream(lua_State* L)
{
    // The owner must exist before any `new` or `delete`, because ownedStreams raises an error
    // without it.
    createStreamOwner(L);
    luaL_openlib(L, "NetStream", s_netStreamFunctions, 0);
    // The module table that luaL_openlib leaves on the stack is the single result.
    return 1;
}
