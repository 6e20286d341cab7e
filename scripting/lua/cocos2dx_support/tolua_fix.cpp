/*
 * Sets up the Lua side of engine objects and Lua functions in a state. toluafix_open creates four
 * registry tables keyed by number and installs the LuaData property, a CCObject collector,
 * tolua.takeownership/releaseownership, the engine cast check and the Lua globals. Pushing an
 * engine object through toluafix_pushusertype_ccobject sets its m_nLuaID to its m_uID, and that id
 * keys its userdata, its type name and any LuaData; toluafix_remove_ccobject_by_refid drops all
 * three entries and empties the box. Lua functions are kept in the function table under ids from a
 * counter that only grows. toluafix_open must run on a state before the tracking and handler
 * functions use it, because they read its registry tables.
 */
#include "tolua_fix.h"

#include <set>
#include "LuaSimulateClick.h"

#include "CCCommon.h"
#include "CCLuaEngine.h"
#include "CCLuaStack.h"
#include "tolua_event.h"

#include <cstdio>
#include <cxxabi.h>
#include <map>
#include <string>
#include <typeinfo>
#include <cstdlib>
#include <set>

using cocos2d::CCObject;

namespace
{
// Never reset, not even by a new Lua state, so an id can never name a function of another state.
int s_functionRefIdCounter = 0;

// One map reused by every toluafix_to_string_map call, so a returned pointer is valid only until
// the next call.
toluafix_StringMap* s_pStringMap = NULL;

// Pushes the registry table stored under `key`.
inline void pushRegistryTable(lua_State* L, const char* key)
{
    // Consumes the key and leaves exactly one value, the table or nil when toluafix_open has not
    // made it.
    lua_pushstring(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

// Looks the data up by m_uID, which matches m_nLuaID once the object is tracked. The mapping table
// stays below the result, but only the top value is returned to Lua.
int tolua_get_CCObject_LuaData(lua_State* L)
{
    CCObject* self = tolua_istype(L, 1, "CCObject") ? (CCObject*)tolua_tousertype(L, 1, NULL) : NULL;
    if (!self)
    {
        tolua_error(L, "invalid 'self' in accessing variable 'LuaData'", NULL);
    }
    pushRegistryTable(L, TOLUA_REFID_USERDATA_MAPPING);
    lua_pushnumber(L, self->m_uID);
    lua_rawget(L, -2);
    return 1;
}

int tolua_set_CCObject_LuaData(lua_State* L)
{
    CCObject* self = tolua_istype(L, 1, "CCObject") ? (CCObject*)tolua_tousertype(L, 1, NULL) : NULL;
    if (!self)
    {
        tolua_error(L, "invalid 'self' in accessing variable 'LuaData'", NULL);
    }
    // The removal code finds LuaData only through the pointer and type tables, so an untracked
    // object is entered there first. The type name comes from the box's metatable, with CCObject
    // as the fallback.
    if (self->m_nLuaID == 0)
    {
        // An object that reached Lua without tracking: track it now, so that its data is dropped
        // when it dies.
        lua_getmetatable(L, 1);
        lua_rawgetp(L, -1, &tolua_key_name);
        const char* type = lua_tostring(L, -1);
        self->m_nLuaID = (int)self->m_uID;
        pushRegistryTable(L, TOLUA_REFID_PTR_MAPPING);
        lua_pushnumber(L, self->m_nLuaID);
        lua_pushvalue(L, 1);
        lua_rawset(L, -3);
        pushRegistryTable(L, TOLUA_REFID_TYPE_MAPPING);
        lua_pushnumber(L, self->m_nLuaID);
        lua_pushstring(L, type ? type : "CCObject");
        lua_rawset(L, -3);
        // Drops the metatable, the name and the tables, so that index 2 is again the value being
        // stored.
        lua_settop(L, 2);
    }
    pushRegistryTable(L, TOLUA_REFID_USERDATA_MAPPING);
    lua_pushnumber(L, self->m_uID);
    lua_pushvalue(L, 2);
    lua_rawset(L, -3);
    return 0;
}

// Lua's reference to an engine object: taking ownership retains it, giving it up hands the
// reference to the autorelease pool, so neither frees an object someone still uses.
int takeOwnership(lua_State* L)
{
    CCObject* object = tolua_istype(L, 1, "CCObject") ? (CCObject*)tolua_tousertype(L, 1, NULL) : NULL;
    if (object == NULL)
    {
        // Not an engine object: any other userdata gets the runtime's collector instead, and the
        // answer tells whether that worked.
        bool done = tolua_tousertype(L, 1, NULL) != NULL && tolua_register_gc(L, 1);
        lua_pushboolean(L, done);
        return 1;
    }
    // Retains only on the first take. Example: an object with a retain count of 1 that Lua does
    // not own goes to 2; a second takeownership leaves it at 2.
    if (tolua_getownership(L, 1) == TOLUA_NOT_OWNED)
    {
        object->retain();
    }
    tolua_setownership(L, 1, TOLUA_OWNED_COLLECT);
    lua_pushboolean(L, 1);
    return 1;
}

int releaseOwnership(lua_State* L)
{
    // Read before the ownership is cleared, because the answer and the autorelease depend on the
    // old state.
    bool owned = tolua_getownership(L, 1) != TOLUA_NOT_OWNED;
    CCObject* object = tolua_istype(L, 1, "CCObject") ? (CCObject*)tolua_tousertype(L, 1, NULL) : NULL;
    tolua_setownership(L, 1, TOLUA_NOT_OWNED);
    if (owned && object)
    {
        object->autorelease();
    }
    lua_pushboolean(L, owned);
    return 1;
}

// Collector of every engine class that has no collector of its own.
int tolua_collect_CCObject(lua_State* L)
{
    CCObject* self = (CCObject*)tolua_tousertype(L, 1, NULL);
    // Releases only when Lua owned the object. The box is kept because keepBox is true.
    if (tolua_release_box(L, 1, self, true))
    {
        self->release();
    }
    return 0;
}

std::set<int>& markupFunctions()
{
    // A function-local static, shared by every Lua state in the process.
    static std::set<int> s_ids;
    return s_ids;
}

int functionToString(lua_State* L)
{
    // 16 bytes hold any int, since the longest is "-2147483648" plus the terminator.
    char text[16];
    // A non-function yields id 0, which is returned as "0" and is not recorded as a markup
    // function.
    int refid = toluafix_ref_function(L, 1, 0);
    if (refid > 0)
    {
        markupFunctions().insert(refid);
    }
    snprintf(text, sizeof(text), "%d", refid);
    lua_pushstring(L, text);
    return 1;
}

// Runs code through the default engine's stack, so with its error reporting, and answers the
// chunk's single result as the one value it pushes.
int executeString(lua_State* L)
{
    const char* code = luaL_checkstring(L, 1);
    int result = cocos2d::CCLuaEngine::defaultEngine()->getLuaStack()->executeString(code);
    lua_pushnumber(L, result);
    return 1;
}

void newRegistryTable(lua_State* L, const char* key)
{
    // Replaces any table already under the key, so reopening a state starts with empty mappings.
    lua_pushstring(L, key);
    lua_newtable(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Whether a class, or a class it derives from, is named `name` (without its namespaces). The
// walk follows the C++ runtime's own description of the class hierarchy.
bool classNamed(const std::type_info& type, const std::string& name)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), NULL, NULL, &status);
    // When demangling fails, the mangled name is compared instead, and it will rarely match.
    std::string full = status == 0 && demangled ? demangled : type.name();
    free(demangled);
    size_t colons = full.rfind("::");
    // Only the part after the last "::" is compared, so "cocos2d::CCSprite" matches "CCSprite".
    if ((colons == std::string::npos ? full : full.substr(colons + 2)) == name)
    {
        return true;
    }
    // A class with no bases is neither kind of type_info, so the walk ends at false.
    if (const abi::__si_class_type_info* single = dynamic_cast<const abi::__si_class_type_info*>(&type))
    {
        return classNamed(*single->__base_type, name);
    }
    if (const abi::__vmi_class_type_info* multiple = dynamic_cast<const abi::__vmi_class_type_info*>(&type))
    {
        for (unsigned int i = 0; i < multiple->__base_count; ++i)
        {
            if (classNamed(*multiple->__base_info[i].__base_type, name))
            {
                return true;
            }
        }
    }
    return false;
}

// tolua.cast of an engine object to an engine class: allowed only when the object's dynamic class
// is that class or derives from it. Other casts are the runtime's as before.
bool checkEngineCast(lua_State* L, int lo, void* p, const char* type)
{
    // Boxes that are not engine objects, and targets outside the CCObject tree, are left to the
    // runtime.
    if (!tolua_istype(L, lo, "CCObject"))
    {
        return true;
    }
    if (!tolua_isa(L, type, "CCObject"))
    {
        return true;
    }
    const std::type_info& dynamicType = typeid(*static_cast<CCObject*>(p));
    // Answers are cached per dynamic class and target name. Example: a CCSprite cast to "CCNode"
    // is computed once as true; a cast to an unrelated engine class is cached as false, so the
    // cast gives nil.
    static std::map<std::pair<const std::type_info*, std::string>, bool> s_answers;
    std::pair<const std::type_info*, std::string> key(&dynamicType, type);
    std::map<std::pair<const std::type_info*, std::string>, bool>::iterator it = s_answers.find(key);
    if (it == s_answers.end())
    {
        it = s_answers.insert(std::make_pair(key, classNamed(dynamicType, type))).first;
    }
    return it->second;
}

void setField(lua_State* L, const char* name, lua_CFunction func)
{
    // The table must be on top when this is called, because after the name and function are pushed
    // it sits at -3.
    lua_pushstring(L, name);
    tolua_pushtrampoline(L, func, name);
    lua_rawset(L, -3);
}
} // namespace

bool toluafix_is_markup_function(int refid)
{
    return markupFunctions().count(refid) != 0;
}

void toluafix_forget_markup_function(int refid)
{
    markupFunctions().erase(refid);
}

TOLUA_API void toluafix_open(lua_State* L)
{
    int top = lua_gettop(L);
    tolua_open(L);
    newRegistryTable(L, TOLUA_REFID_PTR_MAPPING);
    newRegistryTable(L, TOLUA_REFID_TYPE_MAPPING);
    newRegistryTable(L, TOLUA_REFID_USERDATA_MAPPING);
    newRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);

    // Only when CCObject is bound does it get LuaData, and it gets this collector only if it has
    // none of its own.
    luaL_getmetatable(L, "CCObject");
    if (lua_istable(L, -1))
    {
        tolua_objectvariable(L, "LuaData", tolua_get_CCObject_LuaData, tolua_set_CCObject_LuaData);
        lua_pushliteral(L, ".collector");
        lua_rawget(L, -2);
        bool hasCollector = lua_isfunction(L, -1);
        lua_pop(L, 1);
        if (!hasCollector)
        {
            setField(L, ".collector", tolua_collect_CCObject);
        }
    }
    // Pops the metatable, or the nil pushed when CCObject is not registered.
    lua_pop(L, 1);

    lua_getglobal(L, "tolua");
    if (lua_istable(L, -1))
    {
        setField(L, "takeownership", takeOwnership);
        setField(L, "releaseownership", releaseOwnership);
    }
    lua_pop(L, 1);

    // The check is process-wide, so the last state opened sets it for every state.
    tolua_setcastcheck(checkEngineCast);
    lua_register(L, "functionToString", functionToString);
    lua_register(L, "simulateClick", lua_simulateClick);
    lua_register(L, "executeString", executeString);
    // Leaves the caller's stack exactly as it was.
    lua_settop(L, top);
}

TOLUA_API int toluafix_pushusertype_ccobject(lua_State* L, void* ptr, const char* type)
{
    // Engine classes derive from CCObject first, so the object's address is the CCObject's.
    CCObject* object = static_cast<CCObject*>(ptr);
    if (object == NULL)
    {
        lua_pushnil(L);
        return -1;
    }
    // Nonzero means the object was pushed before. If this state's table still holds its userdata,
    // that userdata is returned as it is, and the type passed in now is ignored.
    if (object->m_nLuaID != 0)
    {
        pushRegistryTable(L, TOLUA_REFID_PTR_MAPPING);
        lua_pushnumber(L, object->m_nLuaID);
        lua_rawget(L, -2);
        // Removes the mapping table and leaves only the looked-up value.
        lua_remove(L, -2);
        if (!lua_isnil(L, -1))
        {
            return 0;
        }
        // Tracked by another Lua state (or one that is gone): start tracking in this one.
        lua_pop(L, 1);
    }
    // After tolua_pushusertype the stack is userdata, table, id, so the value at -3 is the new
    // userdata, which stays on top when the function returns.
    object->m_nLuaID = (int)object->m_uID;
    tolua_pushusertype(L, ptr, type);
    pushRegistryTable(L, TOLUA_REFID_PTR_MAPPING);
    lua_pushnumber(L, object->m_nLuaID);
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    pushRegistryTable(L, TOLUA_REFID_TYPE_MAPPING);
    lua_pushnumber(L, object->m_nLuaID);
    lua_pushstring(L, type);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return 0;
}

int toluafix_pushusertype_ccobject(lua_State* L, CCObject* object, const char* type)
{
    return toluafix_pushusertype_ccobject(L, static_cast<void*>(object), type);
}

TOLUA_API int toluafix_remove_ccobject_by_refid(lua_State* L, int refid)
{
    // 0 means the object was never tracked, so there is nothing to remove.
    if (refid == 0)
    {
        return -1;
    }
    int top = lua_gettop(L);

    pushRegistryTable(L, TOLUA_REFID_PTR_MAPPING);
    lua_pushnumber(L, refid);
    lua_rawget(L, -2);
    // The userdata block starts with the object pointer. No userdata here means this state does
    // not track the id, which returns -2.
    void* ptr = lua_isuserdata(L, -1) ? *(void**)lua_touserdata(L, -1) : NULL;
    lua_pop(L, 1);
    if (ptr == NULL)
    {
        lua_settop(L, top);
        return -2;
    }
    lua_pushnumber(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    pushRegistryTable(L, TOLUA_REFID_TYPE_MAPPING);
    lua_pushnumber(L, refid);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1))
    {
        printf("[LUA ERROR] remove CCObject with NULL type, refid: %d, ptr: %p\n", refid, ptr);
        lua_settop(L, top);
        return -1;
    }
    std::string type = lua_tostring(L, -1);
    lua_pop(L, 1);
    lua_pushnumber(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    pushRegistryTable(L, TOLUA_REFID_USERDATA_MAPPING);
    lua_pushnumber(L, refid);
    lua_rawget(L, -2);
    // A LuaData table with a delete function has it called with the table as its argument before
    // the entry is cleared.
    if (!lua_isnil(L, -1))
    {
        if (lua_istable(L, -1))
        {
            lua_getfield(L, -1, "delete");
            if (lua_isfunction(L, -1))
            {
                lua_pushvalue(L, -2);
                cocos2d::CCLuaStack::executeLuaFunction(L, 1, true);
            }
            else
            {
                lua_pop(L, 1);
            }
        }
        lua_pushnumber(L, refid);
        lua_pushnil(L);
        // -4 skips the data value, refid and nil to reach the mapping table.
        lua_rawset(L, -4);
    }
    lua_settop(L, top);

    luaL_getmetatable(L, type.c_str());
    lua_pushliteral(L, "tolua_ubox");
    // Uses the class's own box table, or the registry-wide one when the class has none or its
    // metatable is missing.
    if (lua_istable(L, -2))
    {
        lua_rawget(L, -2);
    }
    else
    {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
    if (lua_isnil(L, -1))
    {
        lua_pop(L, 1);
        lua_pushliteral(L, "tolua_ubox");
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
    int ubox = lua_gettop(L);
    lua_pushlightuserdata(L, ptr);
    lua_rawget(L, ubox);
    if (lua_isnil(L, -1))
    {
        lua_settop(L, top);
        return -3;
    }
    void** block = (void**)lua_touserdata(L, -1);
    if (block == NULL)
    {
        printf("[LUA ERROR] remove CCObject with NULL userdata, refid: %d, ptr: %p, type: %s\n", refid, ptr,
               type.c_str());
        lua_settop(L, top);
        return -1;
    }
    // Scripts still holding the userdata then fail the binding's self checks. Removing the box
    // from the table makes a later push of the same address create a new box.
    tolua_clearbox(L, -1);
    lua_pushlightuserdata(L, ptr);
    lua_pushnil(L);
    lua_rawset(L, ubox);
    lua_settop(L, top);
    return 0;
}

TOLUA_API void toluafix_invalidate_all_ccobjects(lua_State* L)
{
    int top = lua_gettop(L);
    pushRegistryTable(L, TOLUA_REFID_PTR_MAPPING);
    if (lua_istable(L, -1))
    {
        lua_pushnil(L);
        while (lua_next(L, -2))
        {
            void** block = lua_isuserdata(L, -1) ? (void**)lua_touserdata(L, -1) : NULL;
            if (block && *block)
            {
                // The next push into any state starts tracking afresh, because a new state's
                // tables will not hold the old ids.
                static_cast<CCObject*>(*block)->m_nLuaID = 0;
            }
            lua_pop(L, 1);
        }
    }
    lua_settop(L, top);
}

TOLUA_API int toluafix_ref_function(lua_State* L, int lo, int def)
{
    if (!lua_isfunction(L, lo))
    {
        return 0;
    }
    // Made absolute because pushing the registry table shifts relative indices; lo = -1 would
    // otherwise name the table.
    lo = lua_absindex(L, lo);
    // Pre-increment, so the first id is 1 and 0 stays free to mean "no function".
    int refid = ++s_functionRefIdCounter;
    pushRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
    lua_pushnumber(L, refid);
    lua_pushvalue(L, lo);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return refid;
}

TOLUA_API void toluafix_get_function_by_refid(lua_State* L, int refid)
{
    pushRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        lua_pushnil(L);
        return;
    }
    lua_pushnumber(L, refid);
    lua_rawget(L, -2);
    // Leaves one value, the function or nil for an unknown or removed id.
    lua_remove(L, -2);
}

TOLUA_API void toluafix_push_function_or_nil(lua_State* L, int* pRefid)
{
    if (pRefid == NULL)
    {
        lua_pushnil(L);
        return;
    }
    toluafix_get_function_by_refid(L, *pRefid);
}

TOLUA_API void toluafix_remove_function_by_refid(lua_State* L, int refid)
{
    pushRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
    if (lua_istable(L, -1))
    {
        lua_pushnumber(L, refid);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

TOLUA_API int toluafix_isfunction(lua_State* L, int lo, const char* type, int def, tolua_Error* err)
{
    // An index beyond the top is reported as a failure rather than read.
    if (lua_gettop(L) >= abs(lo) && lua_isfunction(L, lo))
    {
        return 1;
    }
    err->index = lo;
    err->array = 0;
    err->type = "[not function]";
    return 0;
}

TOLUA_API int toluafix_is_string_map(lua_State* L, int lo, const char* type, int def, tolua_Error* err)
{
    // Accepts any table; which entries are usable is decided only at conversion.
    return tolua_istable(L, lo, def, err);
}

TOLUA_API toluafix_StringMap* toluafix_to_string_map(lua_State* L, int lo, int def)
{
    if (s_pStringMap == NULL)
    {
        s_pStringMap = new toluafix_StringMap();
    }
    // Cleared on every call, so a non-table argument yields an empty map.
    s_pStringMap->clear();
    if (!lua_istable(L, lo))
    {
        return s_pStringMap;
    }
    lo = lua_absindex(L, lo);
    lua_pushnil(L);
    while (lua_next(L, lo))
    {
        // Only string keys name parameters, and only strings and numbers are values; anything
        // else is skipped. Keys are copied before conversion so lua_next sees the original key.
        if (lua_type(L, -2) == LUA_TSTRING &&
            (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER))
        {
            size_t keyLength = 0;
            const char* key = lua_tolstring(L, -2, &keyLength);
            // The string is taken from a copy, so a number in the table stays a number. Example:
            // {w = 3, [1] = "x", h = true} gives only w = "3".
            lua_pushvalue(L, -1);
            size_t valueLength = 0;
            const char* value = lua_tolstring(L, -1, &valueLength);
            (*s_pStringMap)[std::string(key, keyLength)] = std::string(value, valueLength);
            lua_pop(L, 1);
        }
        // Pops the value and keeps the key for lua_next.
        lua_pop(L, 1);
    }
    return s_pStringMap;
}

TOLUA_API void toluafix_push_string_map(lua_State* L, const toluafix_StringMap* map)
{
    // Always pushes one table, which is empty for a null map.
    lua_newtable(L);
    if (map == NULL)
    {
        return;
    }
    for (toluafix_StringMap::const_iterator it = map->begin(); it != map->end(); ++it)
    {
        // Lengths are passed, so strings with embedded zero bytes are kept whole.
        lua_pushlstring(L, it->first.data(), it->first.size());
        lua_pushlstring(L, it->second.data(), it->second.size());
        lua_rawset(L, -3);
    }
}
