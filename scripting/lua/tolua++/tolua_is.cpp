// Type checks of arguments and the binding's error texts.
#include "tolua_event.h"

#include <cstdlib>

namespace
{
// True when `lo` points past the top of the stack, for positive and negative indices alike: with
// two values on the stack, both 3 and -3 count as absent.
inline bool isNone(lua_State* L, int lo)
{
    return lua_gettop(L) < abs(lo);
}

// Records where and what failed in `err` and answers 0, so each check can return its result
// directly.
inline int fail(tolua_Error* err, int lo, int array, const char* type)
{
    err->index = lo;
    err->array = array;
    err->type = type;
    return 0;
}

// Passes only when the table is the exact metatable registered under `type` (its class table),
// compared by raw identity rather than by its type info.
bool isUserTable(lua_State* L, int lo, const char* type)
{
    if (!lua_istable(L, lo))
    {
        return false;
    }
    // luaL_getmetatable pushes a value, which would shift a negative `lo` by one.
    lo = lua_absindex(L, lo);
    luaL_getmetatable(L, type);
    bool same = lua_rawequal(L, lo, -1) != 0;
    lua_pop(L, 1);
    return same;
}

// Checks the array element on top of the stack; a nonzero `def` also lets nil through, which is
// what an element missing from a short table reads as.
typedef bool (*ElementCheck)(lua_State* L, int def, const char* type);

bool valueElement(lua_State*, int, const char*)
{
    return true;
}

bool booleanElement(lua_State* L, int def, const char*)
{
    return lua_isboolean(L, -1) || (def && lua_isnil(L, -1));
}

bool numberElement(lua_State* L, int def, const char*)
{
    return lua_isnumber(L, -1) || (def && lua_isnil(L, -1));
}

bool stringElement(lua_State* L, int def, const char*)
{
    return lua_isstring(L, -1) || (def && lua_isnil(L, -1));
}

bool tableElement(lua_State* L, int def, const char*)
{
    return lua_istable(L, -1) || (def && lua_isnil(L, -1));
}

bool userdataElement(lua_State* L, int def, const char*)
{
    return lua_isuserdata(L, -1) || (def && lua_isnil(L, -1));
}

bool usertypeElement(lua_State* L, int def, const char* type)
{
    return tolua_istype(L, -1, type) || (def && lua_isnil(L, -1));
}

// Reads elements 1 to `dim` through lua_gettable, so an `__index` on the table can supply them.
// With `dim` 3 and {1, 2}, element 3 reads nil and fails `numberElement` unless `def` is set.
int checkArray(lua_State* L, int lo, int dim, int def, tolua_Error* err, ElementCheck check, const char* type)
{
    // A defaulted argument that was not passed succeeds without touching `err`.
    if (def && isNone(L, lo))
    {
        return 1;
    }
    if (!lua_istable(L, lo))
    {
        return fail(err, lo, 0, "table");
    }
    lo = lua_absindex(L, lo);
    for (int i = 1; i <= dim; ++i)
    {
        lua_pushnumber(L, i);
        lua_gettable(L, lo);
        bool ok = check(L, def, type);
        lua_pop(L, 1);
        if (!ok)
        {
            // The failure records the absolute index and sets the array flag, which `tolua_error`
            // reports as "array of ... expected".
            return fail(err, lo, 1, type);
        }
    }
    return 1;
}
} // namespace

// For userdata, the match comes from the names in its metatable's type info, so bases and the
// const form match too. A userdata without type info never matches.
bool tolua_istype(lua_State* L, int lo, const char* type)
{
    int kind = lua_type(L, lo);
    if (kind == LUA_TUSERDATA)
    {
        if (!lua_getmetatable(L, lo))
        {
            return false;
        }
        bool ok = tolua_typeinfo_has(tolua_typeinfo(L, -1), type);
        lua_pop(L, 1);
        return ok;
    }
    if (kind == LUA_TTABLE)
    {
        // A table made to inherit from an object stands for it.
        lua_pushliteral(L, ".c_instance");
        // The pushed key sits on top, so a negative index must reach one slot further down.
        lua_rawget(L, lo < 0 ? lo - 1 : lo);
        // Checks the `.c_instance` value recursively, so a chain of inheriting tables reaches the
        // object at its end.
        bool ok = lua_type(L, -1) == LUA_TUSERDATA && tolua_istype(L, -1, type);
        lua_pop(L, 1);
        return ok;
    }
    return false;
}

// The name is left on the stack; the returned pointer is only valid while it stays there.
TOLUA_API const char* tolua_typename(lua_State* L, int lo)
{
    int kind = lua_type(L, lo);
    if (kind == LUA_TNONE)
    {
        lua_pushliteral(L, "[no object]");
    }
    else if (kind == LUA_TUSERDATA && lua_getmetatable(L, lo))
    {
        lua_rawgetp(L, -1, &tolua_key_name);
        lua_remove(L, -2);
        // A metatable without a name string falls back to "userdata".
        if (!lua_isstring(L, -1))
        {
            lua_pop(L, 1);
            lua_pushliteral(L, "userdata");
        }
    }
    else
    {
        lua_pushstring(L, lua_typename(L, kind));
    }
    return lua_tostring(L, -1);
}

// A message starting with "#f" reports argument `err->index` and the expected type. Any other "#"
// message reports a value. luaL_error never returns, so none of the branches below fall through.
TOLUA_API void tolua_error(lua_State* L, const char* msg, tolua_Error* err)
{
    if (msg[0] == '#' && err != NULL)
    {
        const char* expected = err->type;
        int narg = err->index;
        const char* provided = tolua_typename(L, narg);
        if (msg[1] == 'f')
        {
            if (err->array)
            {
                luaL_error(L, "%s\n     argument #%d is '%s'; array of '%s' expected.", msg + 2, narg,
                           provided, expected);
            }
            luaL_error(L, "%s\n     argument #%d is '%s'; '%s' expected.", msg + 2, narg, provided, expected);
        }
        luaL_error(L, "%s\n     value is '%s'; '%s' expected.", msg + 2, provided, expected);
    }
    // Without `err`, a "#" prefix and its following character are dropped, but a lone "#" is
    // printed as it is.
    luaL_error(L, "%s", msg[0] == '#' && msg[1] != '\0' ? msg + 2 : msg);
}

TOLUA_API int tolua_isnoobj(lua_State* L, int lo, tolua_Error* err)
{
    if (isNone(L, lo))
    {
        return 1;
    }
    return fail(err, lo, 0, "[no object]");
}

// Only presence is checked, so nil counts as a value; with `def` set, even an absent argument
// passes.
TOLUA_API int tolua_isvalue(lua_State* L, int lo, int def, tolua_Error* err)
{
    if (def || abs(lo) <= lua_gettop(L))
    {
        return 1;
    }
    return fail(err, lo, 0, "value");
}

// The sense is inverted: it answers 1 when the argument is nil, filling `err` with "[not nil]",
// and 0 when it is absent or not nil.
TOLUA_API int tolua_isvaluenil(lua_State* L, int lo, tolua_Error* err)
{
    if (isNone(L, lo))
    {
        return 0;
    }
    if (lua_isnil(L, lo))
    {
        fail(err, lo, 0, "[not nil]");
        return 1;
    }
    return 0;
}

TOLUA_API int tolua_isboolean(lua_State* L, int lo, int def, tolua_Error* err)
{
    // Nil passes even without `def`, as in the string and userdata checks; the number and table
    // checks do not let nil through.
    if ((def && isNone(L, lo)) || lua_isnil(L, lo) || lua_isboolean(L, lo))
    {
        return 1;
    }
    return fail(err, lo, 0, "boolean");
}

TOLUA_API int tolua_isnumber(lua_State* L, int lo, int def, tolua_Error* err)
{
    if ((def && isNone(L, lo)) || lua_isnumber(L, lo))
    {
        return 1;
    }
    return fail(err, lo, 0, "number");
}

TOLUA_API int tolua_isstring(lua_State* L, int lo, int def, tolua_Error* err)
{
    if ((def && isNone(L, lo)) || lua_isnil(L, lo) || lua_isstring(L, lo))
    {
        return 1;
    }
    return fail(err, lo, 0, "string");
}

TOLUA_API int tolua_istable(lua_State* L, int lo, int def, tolua_Error* err)
{
    if ((def && isNone(L, lo)) || lua_istable(L, lo))
    {
        return 1;
    }
    return fail(err, lo, 0, "table");
}

TOLUA_API int tolua_isusertable(lua_State* L, int lo, const char* type, int def, tolua_Error* err)
{
    if ((def && isNone(L, lo)) || isUserTable(L, lo, type))
    {
        return 1;
    }
    return fail(err, lo, 0, type);
}

TOLUA_API int tolua_isuserdata(lua_State* L, int lo, int def, tolua_Error* err)
{
    if ((def && isNone(L, lo)) || lua_isnil(L, lo) || lua_isuserdata(L, lo))
    {
        return 1;
    }
    return fail(err, lo, 0, "userdata");
}

TOLUA_API int tolua_isusertype(lua_State* L, int lo, const char* type, int def, tolua_Error* err)
{
    // For userdata, `def` plays no part: it is either the right type or a failure.
    int kind = lua_type(L, lo);
    if (kind == LUA_TUSERDATA)
    {
        // The common case first: an object passed as itself or as one of its bases.
        if (lua_getmetatable(L, lo))
        {
            lua_rawgetp(L, -1, &tolua_key_super);
            // The metatable keeps the type info alive.
            const tolua_TypeInfo* info = (const tolua_TypeInfo*)lua_touserdata(L, -1);
            lua_pop(L, 2);
            if (tolua_typeinfo_has(info, type))
            {
                return 1;
            }
        }
    }
    else if ((def && kind == LUA_TNONE) || kind == LUA_TNIL ||
             (kind == LUA_TTABLE && tolua_istype(L, lo, type)))
    {
        return 1;
    }
    return fail(err, lo, 0, type);
}

TOLUA_API int tolua_isvaluearray(lua_State* L, int lo, int dim, int def, tolua_Error* err)
{
    // Every element passes `valueElement`, so only the argument being a table (or absent with
    // `def`) is actually checked.
    return checkArray(L, lo, dim, def, err, valueElement, "value");
}

TOLUA_API int tolua_isbooleanarray(lua_State* L, int lo, int dim, int def, tolua_Error* err)
{
    return checkArray(L, lo, dim, def, err, booleanElement, "boolean");
}

TOLUA_API int tolua_isnumberarray(lua_State* L, int lo, int dim, int def, tolua_Error* err)
{
    return checkArray(L, lo, dim, def, err, numberElement, "number");
}

TOLUA_API int tolua_isstringarray(lua_State* L, int lo, int dim, int def, tolua_Error* err)
{
    return checkArray(L, lo, dim, def, err, stringElement, "string");
}

TOLUA_API int tolua_istablearray(lua_State* L, int lo, int dim, int def, tolua_Error* err)
{
    return checkArray(L, lo, dim, def, err, tableElement, "table");
}

TOLUA_API int tolua_isuserdataarray(lua_State* L, int lo, int dim, int def, tolua_Error* err)
{
    return checkArray(L, lo, dim, def, err, userdataElement, "userdata");
}

TOLUA_API int tolua_isusertypearray(lua_State* L, int lo, const char* type, int dim, int def,
                                    tolua_Error* err)
{
    // `type` is both the type every element is checked against and the name reported on failure.
    return checkArray(L, lo, dim, def, err, usertypeElement, type);
}
