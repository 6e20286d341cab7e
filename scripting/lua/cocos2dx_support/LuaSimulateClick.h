// The Lua global simulateClick(x, y): a whole tap at a point, delivered inside the call.
#ifndef __LUA_SIMULATE_CLICK_H__
#define __LUA_SIMULATE_CLICK_H__

struct lua_State;

// Takes two integers, a point in the engine's coordinates; returns nothing to Lua.
int lua_simulateClick(lua_State* L);

#endif
