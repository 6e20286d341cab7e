// Glue between engine objects, Lua functions and the generated binding: handler ids, object
// tracking, per-object Lua data and string maps.
#ifndef __TOLUA_FIX_H_
#define __TOLUA_FIX_H_

#include "cocoa/CCObject.h"
#include "tolua++.h"

#include <map>
#include <string>
#include <type_traits>

// A Lua function as a binding argument: checked under this type name, stored as a handler id.
typedef int LUA_FUNCTION;

#define TOLUA_REFID_PTR_MAPPING "toluafix_refid_ptr_mapping"
#define TOLUA_REFID_TYPE_MAPPING "toluafix_refid_type_mapping"
#define TOLUA_REFID_USERDATA_MAPPING "toluafix_refid_userdata_mapping"
#define TOLUA_REFID_FUNCTION_MAPPING "toluafix_refid_function_mapping"

typedef std::map<std::string, std::string> toluafix_StringMap;

// Creates the registry tables, the `LuaData` property of CCObject (when CCObject is bound) and the
// globals functionToString and executeString.
TOLUA_API void toluafix_open(lua_State* L);

// Pushes an engine object with identity and type tracking: the first push in a state decides the
// userdata and its type name; later pushes return that userdata. Null pushes nil and answers -1.
TOLUA_API int toluafix_pushusertype_ccobject(lua_State* L, void* ptr, const char* type);
int toluafix_pushusertype_ccobject(lua_State* L, cocos2d::CCObject* object, const char* type);
// Forgets the Lua side of a destroyed object; 0 on success, -1, -2 or -3 when it stops early.
TOLUA_API int toluafix_remove_ccobject_by_refid(lua_State* L, int refid);
// Makes every tracked object forget its Lua id (before the state is closed for a restart).
TOLUA_API void toluafix_invalidate_all_ccobjects(lua_State* L);

// Handler ids come from one process-wide counter: the first id is 1 and no id is ever reused.
TOLUA_API int toluafix_ref_function(lua_State* L, int lo, int def);
TOLUA_API void toluafix_get_function_by_refid(lua_State* L, int refid);
TOLUA_API void toluafix_push_function_or_nil(lua_State* L, int* pRefid);
TOLUA_API void toluafix_remove_function_by_refid(lua_State* L, int refid);
TOLUA_API int toluafix_isfunction(lua_State* L, int lo, const char* type, int def, tolua_Error* err);
// Handler ids made by functionToString, the ones markup may name: the rich-text control calls and
// releases no other id.
bool toluafix_is_markup_function(int refid);
void toluafix_forget_markup_function(int refid);

TOLUA_API int toluafix_is_string_map(lua_State* L, int lo, const char* type, int def, tolua_Error* err);
// Valid until the next call.
TOLUA_API toluafix_StringMap* toluafix_to_string_map(lua_State* L, int lo, int def);
TOLUA_API void toluafix_push_string_map(lua_State* L, const toluafix_StringMap* map);

// Lua's ownership of an engine object is one reference: giving it up (delete, collectors) releases
// that reference and never frees an object that something else still retains.
template <class T>
struct tolua_ObjectPolicy<T, typename std::enable_if<std::is_base_of<cocos2d::CCObject, T>::value>::type>
{
    static const bool kKeepBox = true;
    static void destroy(T* p) { const_cast<typename std::remove_const<T>::type*>(p)->release(); }
};

#endif
