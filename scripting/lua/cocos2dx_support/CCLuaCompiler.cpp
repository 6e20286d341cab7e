/*
 * Compiles one Lua source file to a precompiled chunk. compileLua loads the file in a fresh state,
 * dumps the loaded function through writeBlock into the output file, and reports any failure on
 * standard error before closing the state. tolua_compileLua exposes it to Lua as a global, and
 * registerCompileLua registers that global.
 */
#include "CCLuaCompiler.h"

#include "lauxlib.h"
#include "tolua++.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{
const char* const kProgramName = "luac";

struct DumpTarget
{
    FILE* file;
};

int writeBlock(lua_State* L, const void* p, size_t size, void* ud)
{
    DumpTarget* target = static_cast<DumpTarget*>(ud);
    // A nonzero answer makes lua_dump stop and return it. Zero-sized pieces are skipped, because
    // fwrite with size 0 writes no items and would read as a failure.
    return (size != 0 && fwrite(p, size, 1, target->file) != 1) ? 1 : 0;
}

// Closes the state as well, so every failure path can simply return this result.
int reportFileError(lua_State* L, const char* action, const char* outputPath)
{
    fprintf(stderr, "%s: cannot %s %s: %s\n", kProgramName, action, outputPath, strerror(errno));
    lua_close(L);
    return 1;
}
} // namespace

int compileLua(const char* sourcePath, const char* outputPath)
{
    lua_State* L = luaL_newstate();
    if (L == NULL)
    {
        fprintf(stderr, "%s:cannot create state: not enough memor\n", kProgramName);
        return 1;
    }

    if (luaL_loadfile(L, sourcePath) != LUA_OK)
    {
        fprintf(stderr, "%s: %s\n", kProgramName, lua_tostring(L, -1));
        lua_close(L);
        return 1;
    }

    // One source file makes one chunk, so the combined program is the loaded chunk itself; lua_dump
    // of Lua 5.2 keeps line information and local names.
    FILE* file = fopen(outputPath, "wb");
    if (file == NULL)
    {
        return reportFileError(L, "open", outputPath);
    }
    DumpTarget target = {file};
    // Cleared so that the message shows an error from this dump, not one left by earlier calls.
    errno = 0;
    int dumpStatus = lua_dump(L, writeBlock, &target);
    if (dumpStatus != 0 || ferror(file))
    {
        // fclose may overwrite errno, so the write error is saved for the message.
        int savedErrno = errno;
        fclose(file);
        errno = savedErrno;
        return reportFileError(L, "write", outputPath);
    }
    if (fclose(file) != 0)
    {
        return reportFileError(L, "close", outputPath);
    }
    lua_close(L);
    return 0;
}

int tolua_compileLua(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isstring(L, 1, 0, &err) || !tolua_isstring(L, 2, 0, &err) || !tolua_isnoobj(L, 3, &err))
    {
        tolua_error(L, "#ferror in function 'compileLua'.", &err);
        return 0;
    }
    const char* sourcePath = tolua_tostring(L, 1, 0);
    const char* outputPath = tolua_tostring(L, 2, 0);
    tolua_pushnumber(L, (lua_Number)compileLua(sourcePath, outputPath));
    return 1;
}

void registerCompileLua(lua_State* L)
{
    lua_pushcfunction(L, tolua_compileLua);
    lua_setglobal(L, "compileLua");
}
