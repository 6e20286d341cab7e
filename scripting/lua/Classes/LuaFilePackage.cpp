// The "FilePackage" Lua module: the package file system's content files and manifest entries,
// its scrambling, and the LZMA blob format.
#include "LuaModules.h"

#include "CCFileUtilsPackage.h"
#include "FilePackageCodec.h"
#include "LuaNetStream.h"
#include "PackageScramble.h"

#include "lauxlib.h"

#include <memory>
#include <string>

namespace
{

// The file functions need the package file system; without it they raise a Lua error instead of
// failing the singleton's assertion inside the Lua call.
cocos2d::CCFileUtilsPackage& package(lua_State* L)
{
    // getSingletonPtr gives null when no CCFileUtilsPackage has been created.
    cocos2d::CCFileUtilsPackage* files = Poco::Singleton<cocos2d::CCFileUtilsPackage>::getSingletonPtr();
    if (!files)
    {
        // luaL_error does not return, so the dereference below is reached only when a file system
        // exists.
        luaL_error(L, "FilePackage: the package file system is not created");
    }
    return *files;
}

// Pushes bytes that the caller owns (delete[]) as a string, or nil when there are none.
int pushOwnedBytes(lua_State* L, unsigned char* bytes, unsigned long size)
{
    // The buffer is owned from the first line, so it is freed on return; lua_pushlstring copies
    // it. A null pointer gives nil, and a non-null one with size 0 gives the empty string.
    std::unique_ptr<unsigned char[]> owner(bytes);
    if (!owner)
    {
        lua_pushnil(L);
    }
    else
    {
        lua_pushlstring(L, reinterpret_cast<const char*>(owner.get()), size);
    }
    return 1;
}

int filepackage_isRomFileExist(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    lua_pushboolean(L, package(L).isRomFileExist(name));
    return 1;
}

int filepackage_getRomFileData(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    unsigned long size = 0;
    unsigned char* bytes = package(L).getRomFileData(name, cocos2d::CCFileUtilsPackage::allocateBytes, &size);
    return pushOwnedBytes(L, bytes, size);
}

int filepackage_isWritableFileExist(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    lua_pushboolean(L, package(L).isWritableFileExist(name));
    return 1;
}

int filepackage_getWritableFileData(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    unsigned long size = 0;
    unsigned char* bytes =
        package(L).getWritableFileData(name, cocos2d::CCFileUtilsPackage::allocateBytes, &size);
    return pushOwnedBytes(L, bytes, size);
}

int filepackage_getWritablePath(lua_State* L)
{
    std::string path = package(L).getWritablePath();
    lua_pushlstring(L, path.data(), path.size());
    return 1;
}

int filepackage_addFile(lua_State* L)
{
    // Only a real boolean is accepted: nil or a number raises an argument error instead of
    // counting as false.
    luaL_checktype(L, 1, LUA_TBOOLEAN);
    bool isRom = lua_toboolean(L, 1) != 0;
    std::string origin = luaL_checkstring(L, 2);
    std::string name = luaL_checkstring(L, 3);
    std::string md5 = luaL_checkstring(L, 4);
    // A 32-bit size, as the manifest keeps it.
    unsigned long size = luaNumberToUInt32(static_cast<lua_Number>(luaL_checkinteger(L, 5)));
    package(L).addFile(isRom, origin, name, md5, size);
    return 0;
}

int filepackage_isInited(lua_State* L)
{
    // Unlike the other file functions, this one never raises; it only reports whether the
    // singleton exists.
    lua_pushboolean(L, Poco::Singleton<cocos2d::CCFileUtilsPackage>::getSingletonPtr() != nullptr);
    return 1;
}

int filepackage_encrypt(lua_State* L)
{
    size_t length = 0;
    const char* data = luaL_checklstring(L, 1, &length);
    // Lua strings are immutable, so a copy is scrambled and the argument is left untouched; an
    // empty string is returned without calling the scrambler.
    std::string copy(data, length);
    if (length > 0)
    {
        cocos2d::scrambleBuffer(&copy[0], static_cast<unsigned long>(length));
    }
    lua_pushlstring(L, copy.data(), copy.size());
    return 1;
}

int optInt(lua_State* L, int index, int def)
{
    // nil or a missing argument gives the default; anything else must be an integer, or an
    // argument error is raised.
    return lua_isnoneornil(L, index)
               ? def
               : static_cast<int>(luaNumberToUInt32(static_cast<lua_Number>(luaL_checkinteger(L, index))));
}

int filepackage_compress(lua_State* L)
{
    size_t length = 0;
    const char* data = luaL_checklstring(L, 1, &length);
    cocos2d::FilePackageCompressOptions options;
    // Arguments 2 to 8 in order are level, dictSize, lc, lp, pb, fb and numThreads; any of them
    // may be nil to keep its default.
    options.level = optInt(L, 2, options.level);
    options.dictSize = static_cast<unsigned int>(optInt(L, 3, static_cast<int>(options.dictSize)));
    options.lc = optInt(L, 4, options.lc);
    options.lp = optInt(L, 5, options.lp);
    options.pb = optInt(L, 6, options.pb);
    options.fb = optInt(L, 7, options.fb);
    options.numThreads = optInt(L, 8, options.numThreads);
    std::string blob = cocos2d::filePackageCompress(data, length, options);
    lua_pushlstring(L, blob.data(), blob.size());
    return 1;
}

int filepackage_uncompress(lua_State* L)
{
    size_t length = 0;
    const char* blob = luaL_checklstring(L, 1, &length);
    std::string data;
    int code = cocos2d::filePackageUncompress(blob, length, data);
    // There are three result shapes: the data; no values at all for a blob too short for the
    // header, so the caller sees nil and no code; or nil and the LZMA code.
    if (code == 0)
    {
        lua_pushlstring(L, data.data(), data.size());
        return 1;
    }
    if (code == cocos2d::kFilePackageBlobTooShort)
    {
        return 0;
    }
    lua_pushnil(L);
    lua_pushnumber(L, code);
    return 2;
}

int filepackage_load(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    unsigned long size = 0;
    // This goes through the shared file utilities, not the package singleton, so it works whether
    // or not the package file system exists.
    unsigned char* bytes = cocos2d::CCFileUtils::sharedFileUtils()->getFileData(name, "rb", &size);
    return pushOwnedBytes(L, bytes, size);
}

const luaL_Reg s_filePackageFunctions[] = {
    {"isRomFileExist", filepackage_isRomFileExist},
    {"getRomFileData", filepackage_getRomFileData},
    {"isWritableFileExist", filepackage_isWritableFileExist},
    {"getWritableFileData", filepackage_getWritableFileData},
    {"getWritablePath", filepackage_getWritablePath},
    {"addFile", filepackage_addFile},
    {"isInited", filepackage_isInited},
    {"encrypt", filepackage_encrypt},
    // The scrambling is its own inverse.
    {"decrypt", filepackage_encrypt},
    {"compress", filepackage_compress},
    {"uncompress", filepackage_uncompress},
    {"load", filepackage_load},
    {nullptr, nullptr},
};

} // namespace

int luaopen_FilePackage(lua_State* L)
{
    luaL_openlib(L, "FilePackage", s_filePackageFunctions, 0);
    return 1;
}
