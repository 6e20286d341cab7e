// Fuzz targets of the Lua modules' readers of outside input: the XMLBin table loader, the
// FilePackage blob header as Lua sees it, and NetStream reads. Each run has its own Lua state, so
// whatever a run leaves behind is collected with it.
#include "FuzzTargets.h"

#include "BinaryTable.h"
#include "LuaModules.h"
#include "MemoryDataStream.h"
#include "NetStream.h"
#include "ccTypes.h"
#include "cocoa/CCGeometry.h"
#include "tolua++.h"

#include "lauxlib.h"
#include "lualib.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, strlen(prefix), prefix) == 0;
}

class LuaState
{
public:
    LuaState() : L(luaL_newstate()) {}
    ~LuaState() { lua_close(L); }
    lua_State* const L;
};

int collectPoint(lua_State* L)
{
    delete static_cast<cocos2d::CCPoint*>(tolua_tousertype(L, 1, nullptr));
    return 0;
}

int collectColor(lua_State* L)
{
    delete static_cast<cocos2d::ccColor3B*>(tolua_tousertype(L, 1, nullptr));
    return 0;
}

// The two engine value types that tables can hold, as the binding registers them.
void registerValueTypes(lua_State* L)
{
    tolua_open(L);
    tolua_usertype(L, "CCPoint");
    tolua_usertype(L, "ccColor3B");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, "CCPoint", "CCPoint", "", collectPoint);
    tolua_cclass(L, "ccColor3B", "ccColor3B", "", collectColor);
    tolua_endmodule(L);
}

int loadTable(lua_State* L)
{
    const uint8_t* data = static_cast<const uint8_t*>(lua_touserdata(L, 1));
    size_t size = static_cast<size_t>(lua_tonumber(L, 2));
    cocos2d::pushXMLBinTable(L, data, size, "fuzz");
    return 1;
}

std::string errorText(lua_State* L)
{
    const char* text = lua_tostring(L, -1);
    return text ? text : "";
}

} // namespace

// Input: the bytes of an XMLBin file.
int fuzzLuaXMLBin(const uint8_t* data, size_t size)
{
    LuaState state;
    lua_State* L = state.L;
    registerValueTypes(L);
    lua_pushcfunction(L, loadTable);
    lua_pushlightuserdata(L, const_cast<uint8_t*>(data));
    lua_pushnumber(L, static_cast<lua_Number>(size));
    if (lua_pcall(L, 2, 1, 0) != LUA_OK)
    {
        std::string error = errorText(L);
        check(startsWith(error, "ASSERT FAILED ON LUA EXECUTE: read ") ||
              startsWith(error, "XMLBin file[fuzz]") ||
              error.find("table index is NaN") != std::string::npos);
        return 0;
    }
    // An array of row tables, nothing else.
    check(lua_istable(L, -1));
    size_t rows = lua_rawlen(L, -1);
    for (size_t i = 1; i <= rows; ++i)
    {
        lua_rawgeti(L, -1, static_cast<int>(i));
        check(lua_istable(L, -1));
        lua_pop(L, 1);
    }
    return 0;
}

// Input: a blob, handed to FilePackage.uncompress.
int fuzzLuaBlob(const uint8_t* data, size_t size)
{
    // Claimed lengths are honoured up to the codec's limit; keep runs small and quick.
    if (size >= 9 && data[0] != 0 && (data[1] | data[2] | data[3] | data[4] | data[5]) != 0)
    {
        return 0;
    }
    LuaState state;
    lua_State* L = state.L;
    luaL_openlibs(L);
    lua_pop(L, luaopen_FilePackage(L));
    lua_getglobal(L, "FilePackage");
    lua_getfield(L, -1, "uncompress");
    lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
    int base = lua_gettop(L) - 2;
    check(lua_pcall(L, 1, LUA_MULTRET, 0) == LUA_OK);
    int results = lua_gettop(L) - base;
    if (results == 0)
    {
        // Only a non-stored blob too short for the header gives nothing.
        check(size > 0 && size < 14 && data[0] != 0);
    }
    else if (results == 1)
    {
        check(lua_type(L, -1) == LUA_TSTRING);
        if (size == 0 || data[0] == 0)
        {
            size_t length = 0;
            const char* out = lua_tolstring(L, -1, &length);
            check(length == (size ? size - 1 : 0) && (length == 0 || memcmp(out, data + 1, length) == 0));
        }
    }
    else
    {
        check(results == 2 && lua_isnil(L, -2) && lua_type(L, -1) == LUA_TNUMBER && lua_tonumber(L, -1) != 0);
        check(size >= 14 && data[0] != 0);
    }
    return 0;
}

// Input: a count n, then n bytes whose value modulo 13 is a type code (0 and 12 are refused),
// then the bytes the stream holds. Every read either moves the cursor by its value's width or is
// a Lua error that leaves the cursor alone (a string's count excepted).
int fuzzLuaNetStream(const uint8_t* data, size_t size)
{
    if (size < 1)
    {
        return 0;
    }
    size_t codes = data[0] < size - 1 ? data[0] : size - 1;
    const uint8_t* body = data + 1 + codes;
    unsigned int bodySize = static_cast<unsigned int>(size - 1 - codes);

    LuaState state;
    lua_State* L = state.L;
    luaL_openlibs(L);
    lua_pop(L, luaopen_NetStream(L));
    Poco::NetStream stream(bodySize, Poco::NetStream::kByteOrderNetwork);
    stream.write(body, bodySize);
    lua_pushlightuserdata(L, &stream);
    lua_setglobal(L, "s");

    static const unsigned int widths[] = {0, 1, 1, 1, 2, 2, 4, 4, 4, 8, 2, 8};
    for (size_t i = 0; i < codes; ++i)
    {
        int code = data[1 + i] % 13;
        unsigned int before = stream.getRemainReadSize();
        lua_getglobal(L, "NetStream");
        lua_getfield(L, -1, "readValue");
        lua_getglobal(L, "s");
        lua_pushnumber(L, code);
        int status = lua_pcall(L, 2, 1, 0);
        unsigned int after = stream.getRemainReadSize();
        if (code < 1 || code > 11)
        {
            check(status != LUA_OK && after == before);
            check(errorText(L).find("_read_value LUA_TNUMBER : argument type[") != std::string::npos);
        }
        else if (status == LUA_OK)
        {
            unsigned int width = widths[code];
            if (code == 10)
            {
                // The count said how long the string was; the value is cut at a zero byte.
                check(lua_type(L, -1) == LUA_TSTRING);
                check(before - after >= width && lua_rawlen(L, -1) <= before - after - width);
            }
            else
            {
                check(before - after == width);
            }
        }
        else
        {
            check(startsWith(errorText(L), "ASSERT FAILED ON LUA EXECUTE: read "));
            check(after == before || (code == 10 && before - after == 2));
        }
        lua_settop(L, 0);

        // What is left to read is the end of the body.
        lua_getglobal(L, "NetStream");
        lua_getfield(L, -1, "getReadData");
        lua_getglobal(L, "s");
        check(lua_pcall(L, 1, 1, 0) == LUA_OK);
        size_t length = 0;
        const char* rest = lua_tolstring(L, -1, &length);
        check(length == after && (length == 0 || memcmp(rest, body + (bodySize - after), length) == 0));
        lua_settop(L, 0);
    }
    return 0;
}

// Input: text for xml.eval. Parsing never fails; a parsed document is written by xml.str and
// parsed again to an element of the same tag.
int fuzzLuaXml(const uint8_t* data, size_t size)
{
    LuaState state;
    lua_State* L = state.L;
    luaL_openlibs(L);
    lua_pop(L, luaopen_LuaXML_lib(L));
    lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
    lua_setglobal(L, "input");
    const char* script = "local doc = xml.eval(input) "
                         "if doc == nil then return true end "
                         "local ok, text = pcall(xml.str, doc) "
                         "if not ok then return text:find('nested deeper than', 1, true) ~= nil end "
                         "local again = xml.eval(text) "
                         "return again ~= nil and again[0] == doc[0] and xml.str(again) ~= nil";
    if (luaL_loadstring(L, script) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK)
    {
        // Only a document nested past the Lua stack's limit may fail to parse.
        check(errorText(L).find("stack overflow") != std::string::npos);
        return 0;
    }
    check(lua_toboolean(L, -1) != 0);
    return 0;
}
