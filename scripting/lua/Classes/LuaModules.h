#ifndef __LUA_MODULES_H__
#define __LUA_MODULES_H__

#include "lua.h"

// Openers of the host's own Lua modules. Each registers its functions 5.1-style (luaL_openlib)
// into the global of its name (and package.loaded), leaves that table on the stack and returns 1,
// so a caller that wants a balanced stack writes lua_pop(L, luaopen_X(L)).

// "xml": LuaXml-style documents as tables (load, eval, str, find, new, append, tag, save,
// registerCode).
int luaopen_LuaXML_lib(lua_State* L);
// "NetStream": typed streams over byte buffers, and the XMLBin table loader.
int luaopen_NetStream(lua_State* L);
// "expat": SAX-style parsing with Lua handlers.
int luaopen_expat(lua_State* L);
// "utf8": UTF-8 / UTF-16 (little-endian byte strings) conversions.
int luaopen_utf8(lua_State* L);
// "FilePackage": the package file system, its scrambling and the LZMA blob format.
int luaopen_FilePackage(lua_State* L);
// The globals bsdiff and bspatch (registered into "_G"; the table left on the stack is _G).
int luaopen_bsdiff(lua_State* L);

#endif
