#include "LuaBindings.h"

#include "tolua++.h"

// One open function per family, generated from its declaration file.
#define KESTREL_LUA_BINDING_FAMILY(name) int tolua_##name##_open(lua_State* L);
#include "LuaBindingFamilies.inc"
#undef KESTREL_LUA_BINDING_FAMILY

int openScriptBindings(lua_State* L)
{
    tolua_open(L);
#define KESTREL_LUA_BINDING_FAMILY(name) tolua_##name##_open(L);
#include "LuaBindingFamilies.inc"
#undef KESTREL_LUA_BINDING_FAMILY
    return 1;
}
