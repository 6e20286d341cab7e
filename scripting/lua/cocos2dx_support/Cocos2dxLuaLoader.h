#ifndef __COCOS2DX_LUA_LOADER_H__
#define __COCOS2DX_LUA_LOADER_H__

#include "lua.h"

#include <string>

// The package searcher through which `require` finds script modules: the module name becomes a file
// name that is read through the shared file utilities (so packaged, scrambled files are found) and
// compiled. Returns the compiled chunk, or the module name when no file came back, so that `require`
// goes on with its other searchers. A file that does not compile raises a Lua error.
int loadScriptModule(lua_State* L);

// The file name a module name stands for: a trailing ".lua" is dropped, dots become slashes, and
// ".lua" is appended ("preload.main" and "preload/main" both give "preload/main.lua").
std::string scriptModuleFileName(const char* moduleName);

#endif
