// Registration of types, classes, modules and members, and the "tolua" Lua table.
#include "tolua_event.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace
{
// Type names shared by every state; the set only grows, so its strings never move or die. A name
// already there is found without building a string.
const char* intern(const char* name)
{
    static std::mutex s_mutex;
    static std::set<std::string, std::less<>>* s_pNames = new std::set<std::string, std::less<>>();
    std::lock_guard<std::mutex> lock(s_mutex);
    std::set<std::string, std::less<>>::const_iterator it = s_pNames->find(std::string_view(name));
    if (it == s_pNames->end())
    {
        it = s_pNames->insert(name).first;
    }
    return it->c_str();
}

// Registry key of the table that lists, for each interned type name (a light userdata), the
// metatables whose type info holds it, so that registration finds a class's derived classes
// without walking the whole registry.
const char s_holdersKey = 0;

void pushHolders(lua_State* L, const char* interned)
{
    lua_rawgetp(L, LUA_REGISTRYINDEX, &s_holdersKey);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_rawsetp(L, LUA_REGISTRYINDEX, &s_holdersKey);
    }
    lua_rawgetp(L, -1, interned);
    lua_remove(L, -2);
}

bool hasInterned(const tolua_TypeInfo* info, const char* interned)
{
    for (int i = 0; info && i < info->count; ++i)
    {
        if (info->names[i] == interned)
        {
            return true;
        }
    }
    return false;
}

void addInterned(lua_State* L, int mt, const char* interned);

// Makes the metatable of one type name unless it exists: class events, the name and the type info
// (the name itself to start with).
void newMetatable(lua_State* L, const char* name)
{
    if (luaL_newmetatable(L, name))
    {
        // Lua finds a table that first gets a metatable with "__gc" by walking its list of every
        // object, newest first. A class table gets its base later, behind thousands of newer
        // objects: give it such a metatable now, while it heads the list, and take it off again.
        lua_pushliteral(L, "tolua_commonclass");
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (lua_istable(L, -1))
        {
            lua_setmetatable(L, -2);
            lua_pushnil(L);
            lua_setmetatable(L, -2);
        }
        else
        {
            lua_pop(L, 1);
        }
        tolua_classevents(L);
        lua_pushstring(L, name);
        lua_rawsetp(L, -2, &tolua_key_name);
        tolua_typeinfo_add(L, lua_gettop(L), name);
        tolua_refreshindex(L, -1);
    }
    lua_pop(L, 1);
}

// Adds every name of the type info of metatable `from` to that of metatable `to`.
void addSupers(lua_State* L, int to, int from)
{
    to = lua_absindex(L, to);
    from = lua_absindex(L, from);
    const tolua_TypeInfo* info = tolua_typeinfo(L, from);
    for (int i = 0; info && i < info->count; ++i)
    {
        // Adding replaces the info of `to`, never that of `from`.
        addInterned(L, to, info->names[i]);
        info = tolua_typeinfo(L, from);
    }
}

void addSuperName(lua_State* L, int mt, const char* name)
{
    tolua_typeinfo_add(L, mt, name);
}

// Adds every name of the type info of metatable `from` (registered as `name`) to the type info of
// each other registered metatable that already holds `name`, whose chain now passes `from`'s base.
void lendSupersToDerived(lua_State* L, int from, const char* name)
{
    from = lua_absindex(L, from);
    pushHolders(L, intern(name));
    if (lua_istable(L, -1))
    {
        int holders = lua_gettop(L);
        // The list does not grow meanwhile: every holder has `name` already.
        int count = (int)lua_rawlen(L, holders);
        for (int i = 1; i <= count; ++i)
        {
            lua_rawgeti(L, holders, i);
            if (!lua_rawequal(L, -1, from))
            {
                addSupers(L, -1, from);
                tolua_refreshindex(L, -1);
            }
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
}

// Gives the metatable at mt a box table of its own unless it has one.
void ensureUbox(lua_State* L, int mt)
{
    mt = lua_absindex(L, mt);
    lua_pushliteral(L, "tolua_ubox");
    lua_rawget(L, mt);
    if (lua_isnil(L, -1))
    {
        lua_pop(L, 1);
        tolua_newweaktable(L, "v");
        lua_pushliteral(L, "tolua_ubox");
        lua_pushvalue(L, -2);
        lua_rawset(L, mt);
    }
    lua_pop(L, 1);
}

void copyUbox(lua_State* L, int to, int from)
{
    to = lua_absindex(L, to);
    lua_pushliteral(L, "tolua_ubox");
    lua_pushliteral(L, "tolua_ubox");
    lua_rawget(L, from < 0 ? from - 2 : from);
    lua_rawset(L, to);
}

// Pushes the table on top of the stack's module-level ".get" or ".set" table, creating it. A class
// table keeps them itself; any other module keeps them in its metatable.
void pushAccessTable(lua_State* L, const char* which)
{
    lua_rawgetp(L, -1, &tolua_key_name);
    bool isClass = lua_isstring(L, -1);
    lua_pop(L, 1);
    if (isClass)
    {
        lua_pushvalue(L, -1);
    }
    else
    {
        if (!lua_getmetatable(L, -1))
        {
            lua_newtable(L);
            tolua_moduleevents(L);
            lua_pushvalue(L, -1);
            lua_setmetatable(L, -3);
        }
    }
    lua_pushstring(L, which);
    lua_rawget(L, -2);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushstring(L, which);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
        if (isClass && strcmp(which, ".get") == 0)
        {
            lua_pushvalue(L, -1);
            lua_rawsetp(L, -3, &tolua_key_get);
        }
    }
    if (isClass && strcmp(which, ".get") == 0)
    {
        // Its objects' lookups need the index event from now on.
        tolua_markgetters(L, -2);
    }
    lua_remove(L, -2);
}

// Reading an array member gives a proxy table; its ".self" is the object and its metatable routes
// indexing to the generated accessors (upvalue 1).
int array_access(lua_State* L)
{
    lua_newtable(L);
    lua_pushliteral(L, ".self");
    lua_pushlightuserdata(L, tolua_tousertype(L, 1, NULL));
    lua_rawset(L, -3);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_setmetatable(L, -2);
    return 1;
}

// --- the "tolua" table ---

int tolua_bnd_type(lua_State* L)
{
    tolua_typename(L, 1);
    return 1;
}

int tolua_bnd_takeownership(lua_State* L)
{
    bool done = tolua_tobox(L, 1) != NULL && tolua_tousertype(L, 1, NULL) != NULL;
    if (done)
    {
        tolua_setownership(L, 1, TOLUA_OWNED_COLLECT);
    }
    lua_pushboolean(L, done);
    return 1;
}

int tolua_bnd_releaseownership(lua_State* L)
{
    bool done = tolua_tobox(L, 1) != NULL && tolua_getownership(L, 1) != TOLUA_NOT_OWNED;
    if (done)
    {
        tolua_setownership(L, 1, TOLUA_NOT_OWNED);
    }
    lua_pushboolean(L, done);
    return 1;
}

tolua_CastCheck s_castCheck = NULL;

int tolua_bnd_cast(lua_State* L)
{
    // Only a box of the binding (or a table inheriting from one) holds an object pointer.
    bool isObject =
        lua_type(L, 1) == LUA_TUSERDATA ? tolua_tobox(L, 1) != NULL : lua_type(L, 1) == LUA_TTABLE;
    void* v = isObject ? tolua_tousertype(L, 1, NULL) : NULL;
    const char* s = lua_tostring(L, 2);
    if (v != NULL && s != NULL)
    {
        luaL_getmetatable(L, s);
        bool known = lua_istable(L, -1);
        lua_pop(L, 1);
        // A cast the object's real class does not allow would let methods read the wrong memory.
        if (known && (!s_castCheck || s_castCheck(L, 1, v, s)))
        {
            tolua_pushusertype(L, v, s);
            return 1;
        }
    }
    lua_pushnil(L);
    return 1;
}

int tolua_bnd_isnull(lua_State* L)
{
    int type = lua_type(L, 1);
    bool isNull;
    if (type == LUA_TNIL || type == LUA_TNONE)
    {
        isNull = true;
    }
    else if (type == LUA_TUSERDATA || type == LUA_TTABLE)
    {
        isNull = tolua_tousertype(L, 1, NULL) == NULL;
        if (type == LUA_TUSERDATA && tolua_tobox(L, 1) == NULL)
        {
            isNull = false;
        }
    }
    else
    {
        isNull = false;
    }
    lua_pushboolean(L, isNull);
    return 1;
}

int tolua_bnd_inherit(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 2);
    lua_pushliteral(L, ".c_instance");
    lua_pushvalue(L, 2);
    lua_rawset(L, 1);
    return 0;
}

int tolua_bnd_setpeer(lua_State* L)
{
    lua_settop(L, 2);
    tolua_setpeer(L, 1);
    return 0;
}

int tolua_bnd_getpeer(lua_State* L)
{
    tolua_getpeer(L, 1);
    return 1;
}
} // namespace

TOLUA_API void tolua_open(lua_State* L)
{
    int top = lua_gettop(L);
    lua_pushliteral(L, "tolua_opened");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_toboolean(L, -1))
    {
        lua_settop(L, top);
        return;
    }
    lua_pushliteral(L, "tolua_opened");
    lua_pushboolean(L, 1);
    lua_rawset(L, LUA_REGISTRYINDEX);

    // Boxes of pointers whose type has no class table of its own; weak, so Lua still collects them.
    lua_pushliteral(L, "tolua_ubox");
    tolua_newweaktable(L, "v");
    lua_rawset(L, LUA_REGISTRYINDEX);

    // Metatable of root class tables: static members, class calls.
    lua_pushliteral(L, "tolua_commonclass");
    lua_newtable(L);
    tolua_classevents(L);
    lua_rawset(L, LUA_REGISTRYINDEX);

    static const luaL_Reg functions[] = {
        {"type", tolua_bnd_type},
        {"takeownership", tolua_bnd_takeownership},
        {"releaseownership", tolua_bnd_releaseownership},
        {"cast", tolua_bnd_cast},
        {"isnull", tolua_bnd_isnull},
        {"inherit", tolua_bnd_inherit},
        {"setpeer", tolua_bnd_setpeer},
        {"getpeer", tolua_bnd_getpeer},
        {NULL, NULL},
    };
    lua_pushglobaltable(L);
    lua_pushliteral(L, "tolua");
    lua_newtable(L);
    for (const luaL_Reg* reg = functions; reg->name; ++reg)
    {
        lua_pushstring(L, reg->name);
        tolua_pushtrampoline(L, reg->func, reg->name);
        lua_rawset(L, -3);
    }
    lua_rawset(L, -3);
    lua_settop(L, top);
}

TOLUA_API void tolua_usertype(lua_State* L, const char* type)
{
    std::string constName = std::string("const ") + type;
    newMetatable(L, type);
    newMetatable(L, constName.c_str());
    // An object can be used where its const form is expected.
    luaL_getmetatable(L, type);
    addSuperName(L, lua_gettop(L), constName.c_str());
    lua_pop(L, 1);
}

TOLUA_API void tolua_beginmodule(lua_State* L, const char* name)
{
    if (name)
    {
        lua_pushstring(L, name);
        lua_rawget(L, -2);
    }
    else
    {
        lua_pushglobaltable(L);
    }
}

TOLUA_API void tolua_endmodule(lua_State* L)
{
    lua_pop(L, 1);
}

TOLUA_API void tolua_module(lua_State* L, const char* name, int hasvar)
{
    if (name)
    {
        lua_pushstring(L, name);
        lua_rawget(L, -2);
        if (!lua_istable(L, -1))
        {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushstring(L, name);
            lua_pushvalue(L, -2);
            lua_rawset(L, -4);
        }
    }
    else
    {
        lua_pushglobaltable(L);
    }
    if (hasvar)
    {
        if (!lua_getmetatable(L, -1))
        {
            lua_newtable(L);
            lua_pushvalue(L, -1);
            lua_setmetatable(L, -3);
        }
        tolua_moduleevents(L);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

TOLUA_API void tolua_class(lua_State* L, const char* name, const char* base)
{
    tolua_cclass(L, name, name, base, NULL);
}

TOLUA_API void tolua_cclass(lua_State* L, const char* lname, const char* name, const char* base,
                            lua_CFunction col)
{
    int top = lua_gettop(L);
    std::string constName = std::string("const ") + name;
    luaL_getmetatable(L, name);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        tolua_usertype(L, name);
        luaL_getmetatable(L, name);
    }
    int mt = lua_gettop(L);
    luaL_getmetatable(L, constName.c_str());
    int cmt = lua_gettop(L);

    if (base && *base)
    {
        std::string constBase = std::string("const ") + base;
        luaL_getmetatable(L, base);
        if (!lua_istable(L, -1))
        {
            lua_pop(L, 1);
            tolua_usertype(L, base);
            luaL_getmetatable(L, base);
        }
        int bmt = lua_gettop(L);
        luaL_getmetatable(L, constBase.c_str());
        int cbmt = lua_gettop(L);
        addSupers(L, mt, bmt);
        addSupers(L, cmt, cbmt);
        lua_pushvalue(L, bmt);
        lua_setmetatable(L, mt);
        // One box table per class tree: a pointer has one userdata whichever class it is pushed as.
        ensureUbox(L, bmt);
        copyUbox(L, cbmt, bmt);
        copyUbox(L, mt, bmt);
    }
    else
    {
        lua_pushliteral(L, "tolua_commonclass");
        lua_rawget(L, LUA_REGISTRYINDEX);
        lua_setmetatable(L, mt);
        ensureUbox(L, mt);
    }
    copyUbox(L, cmt, mt);
    // Classes registered before this one with it as their base got its names only: give them its
    // bases' names too.
    lendSupersToDerived(L, mt, name);
    lendSupersToDerived(L, cmt, constName.c_str());
    // A const object finds the methods of its class.
    lua_pushvalue(L, mt);
    lua_setmetatable(L, cmt);
    tolua_refreshindex(L, mt);
    tolua_refreshindex(L, cmt);

    if (col)
    {
        lua_pushliteral(L, ".collector");
        tolua_pushtrampoline(L, col, "collector");
        lua_rawset(L, mt);
    }

    lua_pushstring(L, lname);
    lua_pushvalue(L, mt);
    lua_rawset(L, top);
    lua_settop(L, top);
}

namespace
{
// Number keys of a class with an index operator are read by the index event.
void noteIndexOperator(lua_State* L, const char* name)
{
    if (strcmp(name, ".geti") == 0)
    {
        lua_rawgetp(L, -1, &tolua_key_name);
        bool isClass = lua_isstring(L, -1);
        lua_pop(L, 1);
        if (isClass)
        {
            tolua_markgetters(L, -1);
        }
    }
}

// Per-object data set from Lua: the object needs the index event to read it back.
int objectvariable_set(lua_State* L)
{
    lua_settop(L, 2);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_call(L, 2, 0);
    if (tolua_tobox(L, 1) != NULL)
    {
        tolua_usetwin(L, 1);
    }
    return 0;
}
} // namespace

TOLUA_API void tolua_function(lua_State* L, const char* name, lua_CFunction func)
{
    noteIndexOperator(L, name);
    lua_pushstring(L, name);
    tolua_pushtrampoline(L, func, name);
    lua_rawset(L, -3);
}

TOLUA_API void tolua_objectvariable(lua_State* L, const char* name, lua_CFunction get, lua_CFunction set)
{
    lua_rawgetp(L, -1, &tolua_key_name);
    bool isClass = lua_isstring(L, -1);
    lua_pop(L, 1);
    if (!isClass)
    {
        tolua_variable(L, name, get, set);
        return;
    }
    if (get)
    {
        lua_rawgetp(L, -1, &tolua_key_objget);
        if (!lua_istable(L, -1))
        {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushvalue(L, -1);
            lua_rawsetp(L, -3, &tolua_key_objget);
        }
        lua_pushstring(L, name);
        tolua_pushtrampoline(L, get, name);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
    if (set)
    {
        pushAccessTable(L, ".set");
        lua_pushstring(L, name);
        tolua_pushtrampoline(L, set, name);
        lua_pushcclosure(L, objectvariable_set, 1);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
}

TOLUA_API void tolua_function_guarded(lua_State* L, const char* name, lua_CFunction func)
{
    noteIndexOperator(L, name);
    lua_pushstring(L, name);
    lua_pushcfunction(L, func);
    lua_rawset(L, -3);
}

TOLUA_API const char* tolua_interntype(const char* name)
{
    return intern(name);
}

TOLUA_API void tolua_constant(lua_State* L, const char* name, lua_Number value)
{
    lua_pushstring(L, name);
    lua_pushnumber(L, value);
    lua_rawset(L, -3);
}

TOLUA_API void tolua_variable(lua_State* L, const char* name, lua_CFunction get, lua_CFunction set)
{
    if (get)
    {
        pushAccessTable(L, ".get");
        lua_pushstring(L, name);
        tolua_pushtrampoline(L, get, name);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
    if (set)
    {
        pushAccessTable(L, ".set");
        lua_pushstring(L, name);
        tolua_pushtrampoline(L, set, name);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
}

TOLUA_API void tolua_array(lua_State* L, const char* name, lua_CFunction get, lua_CFunction set)
{
    pushAccessTable(L, ".get");
    lua_pushstring(L, name);
    lua_newtable(L);
    lua_pushliteral(L, "__index");
    tolua_pushtrampoline(L, get, name);
    lua_rawset(L, -3);
    if (set)
    {
        lua_pushliteral(L, "__newindex");
        tolua_pushtrampoline(L, set, name);
        lua_rawset(L, -3);
    }
    lua_pushcclosure(L, array_access, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

TOLUA_API void tolua_dobuffer(lua_State* L, char* B, unsigned int size, const char* name)
{
    if (luaL_loadbuffer(L, B, size, name) != LUA_OK)
    {
        lua_error(L);
    }
    lua_call(L, 0, 0);
}

TOLUA_API void* tolua_copy(lua_State* L, void* value, unsigned int size)
{
    void* clone = malloc(size);
    if (clone == NULL)
    {
        luaL_error(L, "insuficient memory");
    }
    memcpy(clone, value, size);
    return clone;
}

TOLUA_API int tolua_default_collect(lua_State* L)
{
    free(tolua_tousertype(L, 1, NULL));
    return 0;
}

TOLUA_API int tolua_register_gc(lua_State* L, int lo)
{
    tolua_Box* box = tolua_tobox(L, lo);
    if (box == NULL)
    {
        return 0;
    }
    box->ownership = TOLUA_OWNED_COLLECT;
    return 1;
}

TOLUA_API int tolua_getownership(lua_State* L, int lo)
{
    tolua_Box* box = tolua_tobox(L, lo);
    return box ? box->ownership : TOLUA_NOT_OWNED;
}

TOLUA_API void tolua_setownership(lua_State* L, int lo, int ownership)
{
    tolua_Box* box = tolua_tobox(L, lo);
    if (box)
    {
        box->ownership = ownership;
    }
}

TOLUA_API bool tolua_release_box(lua_State* L, int lo, void* p, bool keepBox)
{
    lo = lua_absindex(L, lo);
    if (lua_istable(L, lo))
    {
        // An inheriting table stands for its instance.
        lua_pushliteral(L, ".c_instance");
        lua_rawget(L, lo);
        bool released = tolua_release_box(L, -1, p, keepBox);
        lua_pop(L, 1);
        return released;
    }
    tolua_Box* box = tolua_tobox(L, lo);
    if (box == NULL || box->ptr != p || p == NULL || box->ownership == TOLUA_NOT_OWNED)
    {
        return false;
    }
    box->ownership = TOLUA_NOT_OWNED;
    if (!keepBox)
    {
        // Forget the box so a later object at the same address gets a box of its own.
        lua_getmetatable(L, lo);
        tolua_pushubox(L, -1);
        lua_pushlightuserdata(L, p);
        lua_rawget(L, -2);
        if (lua_rawequal(L, -1, lo))
        {
            lua_pushlightuserdata(L, p);
            lua_pushnil(L);
            lua_rawset(L, -4);
        }
        lua_pop(L, 3);
        box->ptr = NULL;
        tolua_usetwin(L, lo);
    }
    return true;
}

TOLUA_API void tolua_clearbox(lua_State* L, int lo)
{
    tolua_Box* box = tolua_tobox(L, lo);
    if (box != NULL)
    {
        box->ptr = NULL;
        tolua_usetwin(L, lo);
    }
}

TOLUA_API void tolua_getmetatable(lua_State* L, const char* type)
{
    luaL_getmetatable(L, type);
}

TOLUA_API int tolua_isa(lua_State* L, const char* type, const char* base)
{
    luaL_getmetatable(L, type);
    int result = lua_istable(L, -1) && tolua_typeinfo_has(tolua_typeinfo(L, -1), base);
    lua_pop(L, 1);
    return result;
}

const tolua_TypeInfo* tolua_typeinfo(lua_State* L, int mt)
{
    lua_rawgetp(L, mt, &tolua_key_super);
    const tolua_TypeInfo* info = (const tolua_TypeInfo*)lua_touserdata(L, -1);
    // The metatable keeps the block alive.
    lua_pop(L, 1);
    return info;
}

bool tolua_typeinfo_has(const tolua_TypeInfo* info, const char* name)
{
    if (info == NULL)
    {
        return false;
    }
    // The names are interned: an interned name is found by its address alone.
    for (int i = 0; i < info->count; ++i)
    {
        if (info->names[i] == name)
        {
            return true;
        }
    }
    for (int i = 0; i < info->count; ++i)
    {
        if (strcmp(info->names[i], name) == 0)
        {
            return true;
        }
    }
    return false;
}

void tolua_typeinfo_add(lua_State* L, int mt, const char* name)
{
    addInterned(L, mt, intern(name));
}

namespace
{
void addInterned(lua_State* L, int mt, const char* interned)
{
    mt = lua_absindex(L, mt);
    const tolua_TypeInfo* old = tolua_typeinfo(L, mt);
    if (hasInterned(old, interned))
    {
        return;
    }
    int count = old ? old->count + 1 : 1;
    tolua_TypeInfo* info =
        (tolua_TypeInfo*)lua_newuserdata(L, sizeof(tolua_TypeInfo) + (count - 1) * sizeof(const char*));
    info->count = count;
    for (int i = 0; i < count - 1; ++i)
    {
        info->names[i] = old->names[i];
    }
    info->names[count - 1] = interned;
    lua_rawsetp(L, mt, &tolua_key_super);
    // A twin made before shares the names.
    lua_rawgetp(L, mt, &tolua_key_twin);
    if (lua_istable(L, -1))
    {
        lua_rawgetp(L, mt, &tolua_key_super);
        lua_rawsetp(L, -2, &tolua_key_super);
    }
    lua_pop(L, 1);
    // Listed as a holder of the name, for classes registered later that it derives from.
    pushHolders(L, interned);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_rawgetp(L, LUA_REGISTRYINDEX, &s_holdersKey);
        lua_pushvalue(L, -2);
        lua_rawsetp(L, -2, interned);
        lua_pop(L, 1);
    }
    lua_pushvalue(L, mt);
    lua_rawseti(L, -2, (int)lua_rawlen(L, -2) + 1);
    lua_pop(L, 1);
    tolua_refreshown(L, mt);
}
} // namespace

TOLUA_API void tolua_setpeer(lua_State* L, int lo)
{
    lo = lua_absindex(L, lo);
    if (lua_type(L, lo) != LUA_TUSERDATA)
    {
        luaL_error(L, "Invalid argument #1 to setpeer: userdata expected.");
    }
    if (!lua_istable(L, -1) && !lua_isnil(L, -1))
    {
        luaL_error(L, "Invalid argument #2 to setpeer: table or nil expected.");
    }
    bool hasPeer = lua_istable(L, -1);
    // The object's own metatable reads the peer it replaces.
    tolua_leaveown(L, lo);
    lua_setuservalue(L, lo);
    if (hasPeer)
    {
        tolua_usetwin(L, lo);
    }
}

TOLUA_API void tolua_getpeer(lua_State* L, int lo)
{
    if (lua_type(L, lo) != LUA_TUSERDATA)
    {
        luaL_error(L, "Invalid argument #1 to getpeer: userdata expected.");
    }
    // A peer handed out is the script's: it leaves the object's own metatable.
    tolua_leaveown(L, lo);
    lua_getuservalue(L, lo);
}

tolua_Box* tolua_tobox(lua_State* L, int lo)
{
    if (lua_type(L, lo) != LUA_TUSERDATA || !lua_getmetatable(L, lo))
    {
        return NULL;
    }
    lua_rawgetp(L, -1, &tolua_key_name);
    bool ours = lua_isstring(L, -1);
    lua_pop(L, 2);
    return ours ? (tolua_Box*)lua_touserdata(L, lo) : NULL;
}

void tolua_pushubox(lua_State* L, int mt)
{
    // A twin's boxes are its class's.
    lua_pushvalue(L, mt);
    tolua_untwin(L);
    lua_pushliteral(L, "tolua_ubox");
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (lua_isnil(L, -1))
    {
        lua_pop(L, 1);
        lua_pushliteral(L, "tolua_ubox");
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
}

TOLUA_API void tolua_setcastcheck(tolua_CastCheck check)
{
    s_castCheck = check;
}
