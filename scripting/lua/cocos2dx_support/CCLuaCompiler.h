#ifndef __CC_LUA_COMPILER_H__
#define __CC_LUA_COMPILER_H__

#include "lua.h"

// Compiles the Lua source file `sourcePath` into a precompiled chunk written to `outputPath`, with
// debug information kept, in a private Lua state. Both are plain file-system paths (no package
// look-up). Returns 0 on success and 1 on any failure, which is described on standard error in the
// stand-alone compiler's words ("luac: ...").
int compileLua(const char* sourcePath, const char* outputPath);

// The Lua global `compileLua(sourcePath, outputPath)`: checks its two string arguments and answers the
// native result as a number.
int tolua_compileLua(lua_State* L);

// Registers the global `compileLua` in the state.
void registerCompileLua(lua_State* L);

#endif
