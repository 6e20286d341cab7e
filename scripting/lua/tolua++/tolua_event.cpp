// Metamethods of class and module tables, and the trampoline around every registered C function.
#include "tolua_event.h"

#include <cstdlib>
#include <string>

const char tolua_key_name = 0;
const char tolua_key_super = 0;
const char tolua_key_get = 0;
const char tolua_key_objget = 0;
const char tolua_key_hasget = 0;
const char tolua_key_twin = 0;
const char tolua_key_class = 0;
const char tolua_key_own = 0;
const char tolua_key_peermt = 0;

namespace
{
// Registry key of the objects that have an own metatable (weak keys).
const char s_ownObjectsKey = 0;
} // namespace

__thread lua_State* tolua_t_currentThread = NULL;

namespace
{
// Upvalue 1: the wrapped C function; upvalue 2: its Lua name. A Lua error passes through untouched
// (it is a C++ exception the runtime knows how to unwind); a std::exception becomes a Lua error
// raised on this function's own thread.
int trampoline(lua_State* L)
{
    lua_CFunction func = lua_tocfunction(L, lua_upvalueindex(1));
    try
    {
        tolua_ThreadScope scope(L);
        return func(L);
    }
    catch (const tolua_LuaError& e)
    {
        tolua_raise_native(L, NULL, e.what());
    }
    catch (const std::exception& e)
    {
        const char* name = lua_tostring(L, lua_upvalueindex(2));
        tolua_raise_native(L, name ? name : "?", e.what());
    }
}

// Pushes the getter of the key at index 2 from the getter table under `key` of the table on top
// and answers true; pushes nothing and answers false when there is none.
bool pushGetter(lua_State* L, const char* key)
{
    lua_rawgetp(L, -1, key);
    if (lua_type(L, -1) == LUA_TTABLE)
    {
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);
        if (lua_type(L, -1) == LUA_TFUNCTION)
        {
            lua_remove(L, -2);
            return true;
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return false;
}

// Walks the class chain starting with the table at the top of the stack (popping it): pushes the
// raw field `key` (at index 2 of the event) or the result of a getter in a ".get" table (for an
// object, also of its per-object data), and answers true; pushes nothing and answers false when
// nothing in the chain has it.
bool lookupChain(lua_State* L, const char* special, bool object = false)
{
    while (lua_type(L, -1) == LUA_TTABLE)
    {
        if (special == NULL)
        {
            lua_pushvalue(L, 2);
            lua_rawget(L, -2);
            if (lua_type(L, -1) != LUA_TNIL)
            {
                lua_remove(L, -2);
                return true;
            }
            lua_pop(L, 1);
            if (pushGetter(L, &tolua_key_get) || (object && pushGetter(L, &tolua_key_objget)))
            {
                lua_pushvalue(L, 1);
                lua_pushvalue(L, 2);
                lua_call(L, 2, 1);
                lua_remove(L, -2);
                return true;
            }
        }
        else
        {
            lua_pushstring(L, special);
            lua_rawget(L, -2);
            if (lua_isfunction(L, -1))
            {
                lua_remove(L, -2);
                return true;
            }
            lua_pop(L, 1);
        }
        if (!lua_getmetatable(L, -1))
        {
            lua_pop(L, 1);
            return false;
        }
        lua_remove(L, -2);
    }
    lua_pop(L, 1);
    return false;
}

// The index event, for objects whose lookup needs native code (class getters, peers, per-object
// data) and for class tables read as such. Upvalue 1: the class table whose objects use this event,
// so that the common case (a method of the object's own class) is one raw read. Nothing found up
// the chain is remembered: scripts replace methods of class tables at any time.
int class_index_event(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TUSERDATA)
    {
        lua_getuservalue(L, 1);
        if (lua_type(L, -1) == LUA_TTABLE)
        {
            lua_pushvalue(L, 2);
            lua_gettable(L, -2);
            if (!lua_isnil(L, -1))
            {
                return 1;
            }
            lua_pop(L, 1);
        }
        lua_pushvalue(L, 2);
        lua_rawget(L, lua_upvalueindex(1));
        if (!lua_isnil(L, -1))
        {
            return 1;
        }
        lua_settop(L, 2);
        if (lua_type(L, 2) == LUA_TNUMBER)
        {
            lua_pushvalue(L, lua_upvalueindex(1));
            if (lookupChain(L, ".geti"))
            {
                lua_pushvalue(L, 1);
                lua_pushvalue(L, 2);
                lua_call(L, 2, 1);
                return 1;
            }
        }
        lua_pushvalue(L, lua_upvalueindex(1));
        if (lookupChain(L, NULL, true))
        {
            return 1;
        }
        lua_pushnil(L);
        return 1;
    }
    // A class table (or, at the end of a plain chain, an object's lookup that found nothing).
    if (lua_type(L, 1) == LUA_TTABLE)
    {
        lua_pushvalue(L, 1);
        if (lookupChain(L, NULL))
        {
            return 1;
        }
    }
    lua_pushnil(L);
    return 1;
}

// Stores into the object's peer table, making one when the object has none. A peer made here is
// private to the runtime until a script asks for it.
void storeInPeer(lua_State* L)
{
    lua_getuservalue(L, 1);
    bool made = !lua_istable(L, -1);
    if (made)
    {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setuservalue(L, 1);
    }
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_settable(L, -3);
    lua_pop(L, 1);
    if (made)
    {
        tolua_useown(L, 1);
    }
    else if (!tolua_isown(L, 1))
    {
        tolua_usetwin(L, 1);
    }
}

// Finds a setter for the key at index 2 up the chain of the table on top (popping it).
bool findSetter(lua_State* L)
{
    while (lua_istable(L, -1))
    {
        lua_pushliteral(L, ".set");
        lua_rawget(L, -2);
        if (lua_istable(L, -1))
        {
            lua_pushvalue(L, 2);
            lua_rawget(L, -2);
            if (lua_isfunction(L, -1))
            {
                lua_insert(L, -3);
                lua_pop(L, 2);
                return true;
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        if (!lua_getmetatable(L, -1))
        {
            lua_pushnil(L);
        }
        lua_remove(L, -2);
    }
    lua_pop(L, 1);
    return false;
}

int class_newindex_event(lua_State* L)
{
    int type = lua_type(L, 1);
    if (type == LUA_TUSERDATA)
    {
        if (lua_type(L, 2) == LUA_TNUMBER && lua_getmetatable(L, 1))
        {
            if (lookupChain(L, ".seti"))
            {
                lua_pushvalue(L, 1);
                lua_pushvalue(L, 2);
                lua_pushvalue(L, 3);
                lua_call(L, 3, 0);
                return 0;
            }
        }
        if (lua_getmetatable(L, 1) && findSetter(L))
        {
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 3);
            lua_call(L, 2, 0);
            return 0;
        }
        storeInPeer(L);
        return 0;
    }
    if (type == LUA_TTABLE)
    {
        lua_pushvalue(L, 1);
        if (findSetter(L))
        {
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 3);
            lua_call(L, 2, 0);
            return 0;
        }
        lua_settop(L, 3);
        lua_rawset(L, 1);
    }
    return 0;
}

// Calling a class table runs its ".call" (the collected constructor).
int class_call_event(lua_State* L)
{
    if (lua_istable(L, 1))
    {
        lua_pushliteral(L, ".call");
        lua_rawget(L, 1);
        if (lua_isfunction(L, -1))
        {
            lua_insert(L, 1);
            lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
            return lua_gettop(L);
        }
        lua_pop(L, 1);
    }
    return luaL_error(L, "attempt to call a %s value that has no constructor", luaL_typename(L, 1));
}

// Binary operators are the ".add", ".sub", ... methods of the left operand's class chain, or of the
// right one's when the left is no object.
int callOperator(lua_State* L, const char* name)
{
    for (int i = 1; i <= 2; ++i)
    {
        if (lua_type(L, i) == LUA_TUSERDATA && lua_getmetatable(L, i) && lookupChain(L, name))
        {
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 2);
            lua_call(L, 2, 1);
            return 1;
        }
    }
    return luaL_error(L, "attempt to perform operation '%s' on a bound object that does not define it",
                      name + 1);
}

int class_add_event(lua_State* L)
{
    return callOperator(L, ".add");
}
int class_sub_event(lua_State* L)
{
    return callOperator(L, ".sub");
}
int class_mul_event(lua_State* L)
{
    return callOperator(L, ".mul");
}
int class_div_event(lua_State* L)
{
    return callOperator(L, ".div");
}

int compareOperator(lua_State* L, const char* name)
{
    if (lua_type(L, 1) == LUA_TUSERDATA && lua_getmetatable(L, 1) && lookupChain(L, name))
    {
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 2);
        lua_call(L, 2, 1);
        lua_pushboolean(L, lua_toboolean(L, -1));
        return 1;
    }
    if (name[1] == 'e')
    {
        // Without a bound comparison two boxes are equal only when they are the same box, which
        // Lua tested before asking.
        lua_pushboolean(L, 0);
        return 1;
    }
    return luaL_error(L, "attempt to compare two %s values", luaL_typename(L, 1));
}

int class_eq_event(lua_State* L)
{
    return compareOperator(L, ".eq");
}
int class_lt_event(lua_State* L)
{
    return compareOperator(L, ".lt");
}
int class_le_event(lua_State* L)
{
    return compareOperator(L, ".le");
}

// Lua collects a box: the class collector ends the object only when Lua owns it for collection.
int class_gc_event(lua_State* L)
{
    tolua_Box* box = (tolua_Box*)lua_touserdata(L, 1);
    if (box == NULL || box->ownership != TOLUA_OWNED_COLLECT || box->ptr == NULL)
    {
        return 0;
    }
    lua_settop(L, 1);
    if (lua_getmetatable(L, 1))
    {
        // The first class up the chain with a collector ends the object.
        while (lua_istable(L, -1))
        {
            lua_pushliteral(L, ".collector");
            lua_rawget(L, -2);
            if (lua_isfunction(L, -1))
            {
                lua_pushvalue(L, 1);
                lua_call(L, 1, 0);
                break;
            }
            lua_pop(L, 1);
            if (!lua_getmetatable(L, -1))
            {
                lua_pushnil(L);
            }
            lua_remove(L, -2);
        }
    }
    box->ownership = TOLUA_NOT_OWNED;
    return 0;
}

int module_index_event(lua_State* L)
{
    if (lua_getmetatable(L, 1))
    {
        lua_pushliteral(L, ".get");
        lua_rawget(L, -2);
        if (lua_istable(L, -1))
        {
            lua_pushvalue(L, 2);
            lua_rawget(L, -2);
            if (lua_isfunction(L, -1))
            {
                lua_pushvalue(L, 1);
                lua_pushvalue(L, 2);
                lua_call(L, 2, 1);
                return 1;
            }
        }
    }
    lua_pushnil(L);
    return 1;
}

int module_newindex_event(lua_State* L)
{
    if (lua_getmetatable(L, 1))
    {
        lua_pushliteral(L, ".set");
        lua_rawget(L, -2);
        if (lua_istable(L, -1))
        {
            lua_pushvalue(L, 2);
            lua_rawget(L, -2);
            if (lua_isfunction(L, -1))
            {
                lua_pushvalue(L, 1);
                lua_pushvalue(L, 3);
                lua_call(L, 2, 0);
                return 0;
            }
        }
    }
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 0;
}

void setField(lua_State* L, const char* name, lua_CFunction func)
{
    lua_pushstring(L, name);
    lua_pushcfunction(L, func);
    lua_rawset(L, -3);
}
} // namespace

void tolua_classevents(lua_State* L)
{
    lua_pushliteral(L, "__index");
    lua_pushvalue(L, -2);
    lua_pushcclosure(L, class_index_event, 1);
    lua_rawset(L, -3);
    setField(L, "__newindex", class_newindex_event);
    setField(L, "__call", class_call_event);
    setField(L, "__gc", class_gc_event);
    setField(L, "__add", class_add_event);
    setField(L, "__sub", class_sub_event);
    setField(L, "__mul", class_mul_event);
    setField(L, "__div", class_div_event);
    setField(L, "__eq", class_eq_event);
    setField(L, "__lt", class_lt_event);
    setField(L, "__le", class_le_event);
}

namespace
{
// True when some table of the chain starting at mt has getters of its own.
bool chainHasGetters(lua_State* L, int mt)
{
    bool found = false;
    lua_pushvalue(L, mt);
    while (lua_istable(L, -1))
    {
        lua_rawgetp(L, -1, &tolua_key_hasget);
        found = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        if (found || !lua_getmetatable(L, -1))
        {
            break;
        }
        lua_remove(L, -2);
    }
    lua_pop(L, 1);
    return found;
}

bool typeinfoHoldsInterned(const tolua_TypeInfo* info, const char* interned)
{
    for (int i = 0; info != NULL && i < info->count; ++i)
    {
        if (info->names[i] == interned)
        {
            return true;
        }
    }
    return false;
}
} // namespace

void tolua_refreshindex(lua_State* L, int mt)
{
    mt = lua_absindex(L, mt);
    bool plain = !chainHasGetters(L, mt);
    lua_pushliteral(L, "__index");
    lua_rawget(L, mt);
    bool isPlain = lua_rawequal(L, -1, mt) != 0;
    bool isEvent = lua_isfunction(L, -1);
    lua_pop(L, 1);
    if (plain && !isPlain)
    {
        lua_pushliteral(L, "__index");
        lua_pushvalue(L, mt);
        lua_rawset(L, mt);
    }
    else if (!plain && !isEvent)
    {
        lua_pushliteral(L, "__index");
        lua_pushvalue(L, mt);
        lua_pushcclosure(L, class_index_event, 1);
        lua_rawset(L, mt);
    }
    if (!plain)
    {
        // Plain reads up the chain would no longer see the getters.
        tolua_refreshown(L, mt);
    }
}

void tolua_markgetters(lua_State* L, int mt)
{
    mt = lua_absindex(L, mt);
    lua_rawgetp(L, mt, &tolua_key_hasget);
    bool marked = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    if (marked)
    {
        return;
    }
    lua_pushboolean(L, 1);
    lua_rawsetp(L, mt, &tolua_key_hasget);
    tolua_refreshindex(L, mt);

    // Every metatable whose chain holds this one carries the name of its const form: the class's
    // own, its subclasses' and their const forms'.
    lua_rawgetp(L, mt, &tolua_key_name);
    const char* name = lua_tostring(L, -1);
    const char* constName = name ? tolua_interntype((std::string("const ") + name).c_str()) : NULL;
    lua_pop(L, 1);
    if (constName == NULL)
    {
        return;
    }
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX))
    {
        if (lua_istable(L, -1) && typeinfoHoldsInterned(tolua_typeinfo(L, lua_gettop(L)), constName))
        {
            tolua_refreshindex(L, -1);
        }
        lua_pop(L, 1);
    }
}

void tolua_pushtwin(lua_State* L, int mt)
{
    mt = lua_absindex(L, mt);
    lua_rawgetp(L, mt, &tolua_key_twin);
    if (lua_istable(L, -1))
    {
        return;
    }
    lua_pop(L, 1);
    lua_newtable(L);
    tolua_classevents(L);
    // The index event of the twin reads methods from the class first, as the class's own would.
    lua_pushliteral(L, "__index");
    lua_pushvalue(L, mt);
    lua_pushcclosure(L, class_index_event, 1);
    lua_rawset(L, -3);
    lua_rawgetp(L, mt, &tolua_key_name);
    lua_rawsetp(L, -2, &tolua_key_name);
    lua_rawgetp(L, mt, &tolua_key_super);
    lua_rawsetp(L, -2, &tolua_key_super);
    lua_pushvalue(L, mt);
    lua_rawsetp(L, -2, &tolua_key_class);
    // Walks up the chain (collectors, setters, operators) go on from the twin to the class.
    lua_pushvalue(L, mt);
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, mt, &tolua_key_twin);
}

void tolua_usetwin(lua_State* L, int lo)
{
    lo = lua_absindex(L, lo);
    if (tolua_leaveown(L, lo) || lua_type(L, lo) != LUA_TUSERDATA || !lua_getmetatable(L, lo))
    {
        return;
    }
    lua_rawgetp(L, -1, &tolua_key_name);
    bool ours = lua_isstring(L, -1);
    lua_pop(L, 1);
    lua_rawgetp(L, -1, &tolua_key_class);
    bool twin = lua_istable(L, -1);
    lua_pop(L, 1);
    if (ours && !twin)
    {
        tolua_pushtwin(L, -1);
        lua_setmetatable(L, lo);
    }
    lua_pop(L, 1);
}

bool tolua_untwin(lua_State* L)
{
    lua_rawgetp(L, -1, &tolua_key_class);
    if (lua_istable(L, -1))
    {
        lua_replace(L, -2);
        return true;
    }
    lua_pop(L, 1);
    return false;
}

namespace
{
// Pushes the registry's set of objects with an own metatable; pushes nil when there is none and
// `make` is false.
void pushOwnObjects(lua_State* L, bool make)
{
    lua_rawgetp(L, LUA_REGISTRYINDEX, &s_ownObjectsKey);
    if (lua_istable(L, -1) || !make)
    {
        return;
    }
    lua_pop(L, 1);
    tolua_newweaktable(L, "k");
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &s_ownObjectsKey);
}

void noteOwnObject(lua_State* L, int lo, bool own)
{
    lo = lua_absindex(L, lo);
    pushOwnObjects(L, own);
    if (lua_istable(L, -1))
    {
        lua_pushvalue(L, lo);
        if (own)
        {
            lua_pushboolean(L, 1);
        }
        else
        {
            lua_pushnil(L);
        }
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

// Pushes the metatable that private peers of objects of the class table at mt carry: misses in
// the peer go on to the class.
void pushPeerMetatable(lua_State* L, int mt)
{
    mt = lua_absindex(L, mt);
    lua_rawgetp(L, mt, &tolua_key_peermt);
    if (lua_istable(L, -1))
    {
        return;
    }
    lua_pop(L, 1);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "__index");
    lua_pushvalue(L, mt);
    lua_rawset(L, -3);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, mt, &tolua_key_peermt);
}

// Makes the table at own the own metatable of an object of the class table at mt whose private
// peer is at peer: the twin's events and keys, with the peer as "__index" (so the lookup is peer,
// then the class chain, all plain table reads) and the twin as what getmetatable answers, as for
// any object with fields.
void fillOwn(lua_State* L, int own, int mt, int peer)
{
    own = lua_absindex(L, own);
    mt = lua_absindex(L, mt);
    peer = lua_absindex(L, peer);
    tolua_pushtwin(L, mt);
    int twin = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, twin))
    {
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, own);
    }
    lua_pushliteral(L, "__index");
    lua_pushvalue(L, peer);
    lua_rawset(L, own);
    lua_pushliteral(L, "__metatable");
    lua_pushvalue(L, twin);
    lua_rawset(L, own);
    lua_pushboolean(L, 1);
    lua_rawsetp(L, own, &tolua_key_own);
    lua_pushvalue(L, mt);
    lua_setmetatable(L, own);
    pushPeerMetatable(L, mt);
    lua_setmetatable(L, peer);
    lua_pop(L, 1);
}

// True when objects of the class table at mt find their methods by plain reads up its chain.
bool isPlainClass(lua_State* L, int mt)
{
    mt = lua_absindex(L, mt);
    lua_pushliteral(L, "__index");
    lua_rawget(L, mt);
    bool plain = lua_rawequal(L, -1, mt) != 0;
    lua_pop(L, 1);
    return plain;
}
} // namespace

bool tolua_isown(lua_State* L, int lo)
{
    if (lua_type(L, lo) != LUA_TUSERDATA || !lua_getmetatable(L, lo))
    {
        return false;
    }
    lua_rawgetp(L, -1, &tolua_key_own);
    bool own = lua_toboolean(L, -1) != 0;
    lua_pop(L, 2);
    return own;
}

void tolua_useown(lua_State* L, int lo)
{
    lo = lua_absindex(L, lo);
    if (lua_type(L, lo) != LUA_TUSERDATA || !lua_getmetatable(L, lo))
    {
        return;
    }
    int mt = lua_gettop(L);
    lua_rawgetp(L, mt, &tolua_key_name);
    bool ours = lua_isstring(L, -1);
    lua_pop(L, 1);
    lua_rawgetp(L, mt, &tolua_key_class);
    bool plainRoad = lua_isnil(L, -1);
    lua_pop(L, 1);
    lua_getuservalue(L, lo);
    bool hasPeer = lua_istable(L, -1);
    if (!ours || !plainRoad || !hasPeer || !isPlainClass(L, mt))
    {
        // Objects that already have the twin (per-object data, an emptied box) keep it.
        lua_settop(L, mt - 1);
        tolua_usetwin(L, lo);
        return;
    }
    lua_createtable(L, 0, 16);
    fillOwn(L, -1, mt, mt + 1);
    lua_setmetatable(L, lo);
    lua_settop(L, mt - 1);
    noteOwnObject(L, lo, true);
}

bool tolua_leaveown(lua_State* L, int lo)
{
    lo = lua_absindex(L, lo);
    if (!tolua_isown(L, lo))
    {
        return false;
    }
    int top = lua_gettop(L);
    lua_getmetatable(L, lo);
    lua_rawgetp(L, -1, &tolua_key_class);
    int mt = lua_gettop(L);
    // The peer becomes an ordinary one: without the runtime's metatable.
    lua_getuservalue(L, lo);
    if (lua_istable(L, -1) && lua_getmetatable(L, -1))
    {
        lua_rawgetp(L, mt, &tolua_key_peermt);
        if (lua_rawequal(L, -1, -2))
        {
            lua_pushnil(L);
            lua_setmetatable(L, -4);
        }
    }
    tolua_pushtwin(L, mt);
    lua_setmetatable(L, lo);
    lua_settop(L, top);
    noteOwnObject(L, lo, false);
    return true;
}

void tolua_setclass(lua_State* L, int lo, int mt)
{
    lo = lua_absindex(L, lo);
    mt = lua_absindex(L, mt);
    if (tolua_isown(L, lo) && isPlainClass(L, mt))
    {
        lua_getmetatable(L, lo);
        lua_getuservalue(L, lo);
        fillOwn(L, -2, mt, -1);
        lua_pop(L, 2);
        return;
    }
    bool twin = tolua_leaveown(L, lo);
    if (!twin && lua_getmetatable(L, lo))
    {
        twin = tolua_untwin(L);
        lua_pop(L, 1);
    }
    if (twin)
    {
        tolua_pushtwin(L, mt);
    }
    else
    {
        lua_pushvalue(L, mt);
    }
    lua_setmetatable(L, lo);
}

void tolua_refreshown(lua_State* L, int mt)
{
    mt = lua_absindex(L, mt);
    int top = lua_gettop(L);
    pushOwnObjects(L, false);
    if (!lua_istable(L, -1))
    {
        lua_settop(L, top);
        return;
    }
    int objects = lua_gettop(L);
    bool plain = isPlainClass(L, mt);
    // Collected first: leaving the own metatable changes the set.
    lua_newtable(L);
    int leaving = lua_gettop(L);
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, objects))
    {
        lua_pop(L, 1);
        if (!lua_getmetatable(L, -1))
        {
            continue;
        }
        lua_rawgetp(L, -1, &tolua_key_class);
        if (lua_rawequal(L, -1, mt))
        {
            if (plain)
            {
                // Names the class's type info gained since.
                lua_rawgetp(L, mt, &tolua_key_super);
                lua_rawsetp(L, -3, &tolua_key_super);
            }
            else
            {
                lua_pushvalue(L, -3);
                lua_rawseti(L, leaving, ++count);
            }
        }
        lua_pop(L, 2);
    }
    for (int i = 1; i <= count; ++i)
    {
        lua_rawgeti(L, leaving, i);
        tolua_leaveown(L, -1);
        lua_pop(L, 1);
    }
    lua_settop(L, top);
}

void tolua_moduleevents(lua_State* L)
{
    setField(L, "__index", module_index_event);
    setField(L, "__newindex", module_newindex_event);
}

void tolua_pushtrampoline(lua_State* L, lua_CFunction func, const char* name)
{
    lua_pushcfunction(L, func);
    lua_pushstring(L, name ? name : "?");
    lua_pushcclosure(L, trampoline, 2);
}

TOLUA_API lua_State* tolua_current_thread()
{
    return tolua_t_currentThread;
}

TOLUA_API void tolua_raise_native(lua_State* L, const char* function, const char* what)
{
    if (function == NULL)
    {
        lua_pushstring(L, what);
    }
    else
    {
        lua_pushfstring(L, "native exception in function '%s': %s", function, what);
    }
    lua_error(L);
    abort();
}

void tolua_newweaktable(lua_State* L, const char* mode)
{
    lua_newtable(L);
    lua_newtable(L);
    lua_pushstring(L, mode);
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
}
