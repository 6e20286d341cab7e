// The "utf8" Lua module: UTF-16 text as byte strings of little-endian code units.
#include "LuaModules.h"

#include "LuaNetStream.h"
#include "StringUtil.h"

#include "lauxlib.h"

#include <string>

namespace
{

// Each function takes its input from the last argument.
int lastArg(lua_State* L)
{
    int top = lua_gettop(L);
    return top > 0 ? top : 1;
}

int utf8_to_utf16(lua_State* L)
{
    size_t length = 0;
    const char* text = luaL_checklstring(L, lastArg(L), &length);
    std::basic_string<unsigned short> units = utf8ToUtf16(std::string(text, length));
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (unsigned short unit : units)
    {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    lua_pushlstring(L, bytes.data(), bytes.size());
    return 1;
}

int utf16_to_utf8(lua_State* L)
{
    size_t length = 0;
    const unsigned char* bytes =
        reinterpret_cast<const unsigned char*>(luaL_checklstring(L, lastArg(L), &length));
    std::basic_string<unsigned short> units;
    // An odd last byte is not a unit; a zero unit ends the text.
    for (size_t i = 0; i + 1 < length; i += 2)
    {
        unsigned short unit = static_cast<unsigned short>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == 0)
        {
            break;
        }
        units.push_back(unit);
    }
    std::string text = utf16ToUtf8(units);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int utf16_char(lua_State* L)
{
    unsigned int unit = luaNumberToUInt32(luaL_checknumber(L, lastArg(L))) & 0xFFFF;
    char bytes[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    lua_pushlstring(L, bytes, 2);
    return 1;
}

const luaL_Reg s_utf8Functions[] = {
    {"utf8_to_utf16", utf8_to_utf16},
    {"utf16_to_utf8", utf16_to_utf8},
    {"utf16_char", utf16_char},
    {nullptr, nullptr},
};

} // namespace

int luaopen_utf8(lua_State* L)
{
    luaL_openlib(L, "utf8", s_utf8Functions, 0);
    return 1;
}
