#ifndef __LUA_BINDINGS_H__
#define __LUA_BINDINGS_H__

struct lua_State;

// Registers the whole generated binding in the state's global table, family after family in the
// order of the build's family list; answers 1.
int openScriptBindings(lua_State* L);

#endif
