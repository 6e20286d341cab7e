#ifndef __LUA_BINDINGS_H__
#define __LUA_BINDINGS_H__

struct lua_State;

// Registers the whole generated binding in the state's global table: the runtime's set-up, every
// type name, then each class table (with its functions, properties and constants), global function
// and constant in the registration order of the build's family list. Answers 1.
int openScriptBindings(lua_State* L);

// Registers every type name a script can meet (each also with the prefix "const "), in one fixed
// order. Called by openScriptBindings before any class table is made.
void registerScriptTypes(lua_State* L);

// The module-open form of openScriptBindings.
int openScriptBindingModule(lua_State* L);

#endif
