// Moving values between native code and Lua.
#include "tolua_event.h"

#include <cstdlib>

namespace
{
// Counts a stack slot as absent when the stack holds fewer than abs(lo) values. A negative index
// is measured from the top the same way: with a top of 2, both lo 3 and lo -3 are absent, while lo
// 2 and lo -2 are present.
inline bool isNone(lua_State* L, int lo)
{
    return lua_gettop(L) < abs(lo);
}

// The object the binding has just allocated, waiting for its push.
thread_local void* t_pNewObject = NULL;
} // namespace

TOLUA_API void tolua_note_new(void* p)
{
    // Only the next push of a non-null pointer compares against this note. tolua_pushusertype
    // clears it whether or not that pointer matches, so a later push of the same address is not
    // taken as new.
    t_pNewObject = p;
}

TOLUA_API void tolua_pushvalue(lua_State* L, int lo)
{
    lua_pushvalue(L, lo);
}

TOLUA_API void tolua_pushboolean(lua_State* L, int value)
{
    lua_pushboolean(L, value);
}

TOLUA_API void tolua_pushnumber(lua_State* L, lua_Number value)
{
    lua_pushnumber(L, value);
}

TOLUA_API void tolua_pushstring(lua_State* L, const char* value)
{
    if (value == NULL)
    {
        lua_pushnil(L);
    }
    else
    {
        lua_pushstring(L, value);
    }
}

TOLUA_API void tolua_pushuserdata(lua_State* L, void* value)
{
    if (value == NULL)
    {
        lua_pushnil(L);
    }
    else
    {
        lua_pushlightuserdata(L, value);
    }
}

TOLUA_API void tolua_pushusertype(lua_State* L, void* value, const char* type)
{
    if (value == NULL)
    {
        lua_pushnil(L);
        return;
    }
    // Test the note before clearing it: the answer decides ownership of a fresh box and whether an
    // old box at this address is detached.
    bool isNew = value == t_pNewObject;
    t_pNewObject = NULL;
    // luaL_error does not return to the caller, so an unregistered type name ends the push here.
    luaL_getmetatable(L, type);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        luaL_error(L, "type '%s' is not registered with the binding", type);
        return;
    }
    // Stack is now [mt, ubox]; the lookup keyed by the raw address finds any box this pointer
    // already has.
    tolua_pushubox(L, -1);
    lua_pushlightuserdata(L, value);
    lua_rawget(L, -2);
    // Only a pointer announced through tolua_note_new can replace an existing box; a plain repeat
    // push reuses it.
    if (isNew && !lua_isnil(L, -1))
    {
        // A box left for a dead object at the same address: it must not stand for the new one.
        tolua_Box* stale = (tolua_Box*)lua_touserdata(L, -1);
        if (stale)
        {
            // Lua code still holding the old box now reads a null pointer and will not free the
            // new object.
            stale->ptr = NULL;
            stale->ownership = TOLUA_NOT_OWNED;
            tolua_usetwin(L, -1);
        }
        lua_pop(L, 1);
        lua_pushnil(L);
    }
    if (lua_isnil(L, -1))
    {
        // First push of this pointer: a new box.
        lua_pop(L, 1);
        tolua_Box* box = (tolua_Box*)lua_newuserdata(L, sizeof(tolua_Box));
        box->ptr = value;
        // Only an object announced through tolua_note_new starts owned; any other pointer stays
        // owned by native code.
        box->ownership = isNew ? TOLUA_OWNED : TOLUA_NOT_OWNED;
        // Stack is [mt, ubox, box], so -3 is the requested type's metatable.
        lua_pushvalue(L, -3);
        lua_setmetatable(L, -2);
        lua_pushlightuserdata(L, value);
        lua_pushvalue(L, -2);
        // Stack is [mt, ubox, box, address, box], so -4 is ubox; the new box is stored under its
        // address for later pushes.
        lua_rawset(L, -4);
    }
    else if (lua_getmetatable(L, -1))
    {
        // Known pointer: keep its box; take the requested type when it derives from the box's type,
        // keeping the kind of metatable the box has (its fields and their lookup).
        tolua_untwin(L);
        // Stack is [mt, ubox, box, box's metatable]; the class changes only when the requested
        // metatable differs.
        if (!lua_rawequal(L, -1, -4))
        {
            lua_rawgetp(L, -1, &tolua_key_name);
            const char* current = lua_tostring(L, -1);
            // -5 is the requested metatable. The box is retyped only when the requested type's
            // info lists the box's current type name, so a push as a base class never narrows it.
            bool derived = current != NULL && tolua_typeinfo_has(tolua_typeinfo(L, -5), current);
            lua_pop(L, 1);
            if (derived)
            {
                // -2 is the box and -4 the requested metatable, once the name has been popped.
                tolua_setclass(L, -2, -4);
            }
        }
        lua_pop(L, 1);
    }
    // [mt, ubox, u] -> [u]
    lua_insert(L, -3);
    lua_pop(L, 2);
}

TOLUA_API void tolua_pushusertype_and_takeownership(lua_State* L, void* value, const char* type)
{
    tolua_pushusertype(L, value, type);
    // After the push the box is at the top, so its absolute index is handed on.
    tolua_register_gc(L, lua_gettop(L));
}

TOLUA_API void tolua_pushfieldvalue(lua_State* L, int lo, int index, int v)
{
    // Made absolute because the key push would shift a negative index; for example, -1 would then
    // name the key, not the table.
    lo = lua_absindex(L, lo);
    lua_pushnumber(L, index);
    lua_pushvalue(L, v);
    // lua_settable may run a __newindex metamethod, unlike a raw set.
    lua_settable(L, lo);
}

TOLUA_API void tolua_pushfieldboolean(lua_State* L, int lo, int index, int v)
{
    lo = lua_absindex(L, lo);
    lua_pushnumber(L, index);
    lua_pushboolean(L, v);
    lua_settable(L, lo);
}

TOLUA_API void tolua_pushfieldnumber(lua_State* L, int lo, int index, lua_Number v)
{
    lo = lua_absindex(L, lo);
    lua_pushnumber(L, index);
    lua_pushnumber(L, v);
    lua_settable(L, lo);
}

TOLUA_API void tolua_pushfieldstring(lua_State* L, int lo, int index, const char* v)
{
    lo = lua_absindex(L, lo);
    lua_pushnumber(L, index);
    tolua_pushstring(L, v);
    lua_settable(L, lo);
}

TOLUA_API void tolua_pushfielduserdata(lua_State* L, int lo, int index, void* v)
{
    lo = lua_absindex(L, lo);
    lua_pushnumber(L, index);
    tolua_pushuserdata(L, v);
    lua_settable(L, lo);
}

TOLUA_API void tolua_pushfieldusertype(lua_State* L, int lo, int index, void* v, const char* type)
{
    lo = lua_absindex(L, lo);
    lua_pushnumber(L, index);
    tolua_pushusertype(L, v, type);
    lua_settable(L, lo);
}

TOLUA_API void tolua_pushfieldusertype_and_takeownership(lua_State* L, int lo, int index, void* v,
                                                         const char* type)
{
    lo = lua_absindex(L, lo);
    lua_pushnumber(L, index);
    tolua_pushusertype_and_takeownership(L, v, type);
    lua_settable(L, lo);
}

TOLUA_API lua_Number tolua_tonumber(lua_State* L, int narg, lua_Number def)
{
    // A present but non-numeric value gives 0, not def; def is used only when the argument is
    // absent.
    return isNone(L, narg) ? def : lua_tonumber(L, narg);
}

TOLUA_API const char* tolua_tostring(lua_State* L, int narg, const char* def)
{
    return isNone(L, narg) ? def : lua_tostring(L, narg);
}

// Feeds a std::string: never a null pointer.
TOLUA_API const char* tolua_tocppstring(lua_State* L, int narg, const char* def)
{
    // Absent or nil both fall back to def, and a null def becomes an empty string.
    const char* s = isNone(L, narg) || lua_isnil(L, narg) ? def : lua_tostring(L, narg);
    return s ? s : "";
}

TOLUA_API void* tolua_touserdata(lua_State* L, int narg, void* def)
{
    if (isNone(L, narg))
    {
        return def;
    }
    // A bound object stands for the pointer it boxes.
    tolua_Box* box = tolua_tobox(L, narg);
    if (box)
    {
        return box->ptr;
    }
    // Not a bound object: the address of a light or full userdata, or NULL for other types.
    return lua_touserdata(L, narg);
}

TOLUA_API void* tolua_tousertype(lua_State* L, int narg, void* def)
{
    // For a stack index past the top lua_type answers LUA_TNONE.
    int type = narg > 0 ? lua_type(L, narg) : (isNone(L, narg) ? LUA_TNONE : lua_type(L, narg));
    switch (type)
    {
    case LUA_TNONE:
        return def;
    case LUA_TUSERDATA:
    {
        tolua_Box* box = (tolua_Box*)lua_touserdata(L, narg);
        // Every full userdata is read as a box; a detached box yields NULL.
        return box ? box->ptr : NULL;
    }
    case LUA_TLIGHTUSERDATA:
        return lua_touserdata(L, narg);
    case LUA_TTABLE:
    {
        lua_pushliteral(L, ".c_instance");
        // The pushed key moves a negative index down by one: -1 becomes -2.
        lua_rawget(L, narg < 0 ? narg - 1 : narg);
        // The table's ".c_instance" field is resolved recursively; a missing field gives NULL,
        // never def.
        void* p = lua_isnil(L, -1) ? NULL : tolua_tousertype(L, -1, NULL);
        lua_pop(L, 1);
        return p;
    }
    default:
        return NULL;
    }
}

TOLUA_API int tolua_tovalue(lua_State* L, int narg, int def)
{
    // Hands back the stack index itself, not a copy of the value.
    return isNone(L, narg) ? def : narg;
}

TOLUA_API int tolua_toboolean(lua_State* L, int narg, int def)
{
    return isNone(L, narg) ? def : lua_toboolean(L, narg);
}

namespace
{
// Pushes field `index` of the table at lo.
inline void pushField(lua_State* L, int lo, int index)
{
    lo = lua_absindex(L, lo);
    lua_pushnumber(L, index);
    lua_gettable(L, lo);
}
} // namespace

TOLUA_API lua_Number tolua_tofieldnumber(lua_State* L, int lo, int index, lua_Number def)
{
    pushField(L, lo, index);
    // A present but non-numeric field converts to 0.
    lua_Number v = lua_isnil(L, -1) ? def : lua_tonumber(L, -1);
    lua_pop(L, 1);
    return v;
}

TOLUA_API const char* tolua_tofieldstring(lua_State* L, int lo, int index, const char* def)
{
    // The string stays reachable through the table after the pop.
    pushField(L, lo, index);
    const char* v = lua_isnil(L, -1) ? def : lua_tostring(L, -1);
    lua_pop(L, 1);
    return v;
}

TOLUA_API const char* tolua_tofieldcppstring(lua_State* L, int lo, int index, const char* def)
{
    const char* v = tolua_tofieldstring(L, lo, index, def);
    // A null def is turned into an empty string.
    return v ? v : "";
}

TOLUA_API void* tolua_tofielduserdata(lua_State* L, int lo, int index, void* def)
{
    pushField(L, lo, index);
    void* v = lua_isnil(L, -1) ? def : tolua_touserdata(L, -1, def);
    lua_pop(L, 1);
    return v;
}

TOLUA_API void* tolua_tofieldusertype(lua_State* L, int lo, int index, void* def)
{
    pushField(L, lo, index);
    void* v = lua_isnil(L, -1) ? def : tolua_tousertype(L, -1, def);
    lua_pop(L, 1);
    return v;
}

TOLUA_API int tolua_tofieldvalue(lua_State* L, int lo, int index, int def)
{
    // A stack index of the field's value, as the generated code expects for lua_Object fields.
    pushField(L, lo, index);
    // The field is left on the stack so the returned index stays valid, even when it is nil; the
    // caller must pop it.
    int v = lua_isnil(L, -1) ? def : lua_gettop(L);
    return v;
}

TOLUA_API int tolua_getfieldboolean(lua_State* L, int lo, int index, int def)
{
    pushField(L, lo, index);
    int v = lua_isnil(L, -1) ? def : lua_toboolean(L, -1);
    lua_pop(L, 1);
    return v;
}
