// The binding runtime of the generated Lua binding, written for Lua 5.2 (C++ build, so Lua errors
// are C++ exceptions and native frames unwind).
//
// What generated code and native glue rely on:
// - Every bound type has a metatable in the registry under its name and one under "const " + name.
//   A class's metatable is also its Lua class table; its own metatable is the base class's, which
//   is how methods are found up the class chain. A class without getters in its chain is its own
//   "__index", so a method call on one of its objects is plain table reads; objects with a peer get
//   a twin metatable whose index event looks at the peer first, or, while the runtime alone holds
//   the peer (fields set through the object) and the class has no getters, a metatable of their
//   own that reads the peer and then the class chain as plain tables.
// - An object pointer reaches Lua as a full userdata whose block starts with the pointer. All pushes
//   of one pointer under types of one class tree share one box (the "tolua_ubox" table of the
//   root class), so identity holds in Lua; a push under a more derived type upgrades the box's
//   metatable.
// - Per-object Lua fields ("peers") live in the userdata's user value.
// - Every registered C function runs inside a trampoline that turns a std::exception thrown by
//   native code into a Lua error on the calling Lua thread (generated functions guard themselves).
#ifndef TOLUA_H
#define TOLUA_H

#include "lauxlib.h"
#include "lua.h"

#include <stdexcept>
#include <string>

#ifndef TOLUA_API
#define TOLUA_API extern
#endif

#define TOLUA_VERSION "tolua++-1.0.93"

#define tolua_pushcppstring(x, y) tolua_pushstring(x, y.c_str())
#define tolua_iscppstring tolua_isstring
#define tolua_iscppstringarray tolua_isstringarray
#define tolua_pushfieldcppstring(L, lo, idx, s) tolua_pushfieldstring(L, lo, idx, s.c_str())

// What the binding allocates is Lua's: the next push of the new pointer marks its box owned.
#ifndef Mtolua_new
#define Mtolua_new(EXP) tolua_new_owned(new EXP)
#endif
// Generated destructors and collectors run with the receiver's box at stack index 1.
#ifndef Mtolua_delete
#define Mtolua_delete(EXP) tolua_destroy_self(tolua_S, EXP)
#endif
#ifndef Mtolua_new_dim
#define Mtolua_new_dim(EXP, len) new EXP[len]
#endif
#ifndef Mtolua_delete_dim
#define Mtolua_delete_dim(EXP) delete[] EXP
#endif

#define TOLUA_NIL 0
#define TEMPLATE_BIND(p)
#define TOLUA_TEMPLATE_BIND(p)
#define TOLUA_PROTECTED_DESTRUCTOR
#define TOLUA_PROPERTY_TYPE(p)
#define tolua_outside
#define tolua_owned

typedef int lua_Object;

// Why the last type check failed: the argument index, whether it was an array element, and the
// expected type.
struct tolua_Error
{
    int index;
    int array;
    const char* type;
};

// Who frees the object boxed by a userdata.
enum
{
    TOLUA_NOT_OWNED = 0,     // native code owns it; Lua never frees it
    TOLUA_OWNED = 1,         // Lua owns it; only an explicit delete ends it
    TOLUA_OWNED_COLLECT = 2, // Lua owns it; the class collector ends it when Lua collects the box
};

// Thrown by native code running under a bound function to raise exactly `what()` as a Lua error on
// the Lua thread that called the function (other std::exceptions get the function's name added).
class tolua_LuaError : public std::runtime_error
{
public:
    explicit tolua_LuaError(const std::string& message) : std::runtime_error(message) {}
};

TOLUA_API const char* tolua_typename(lua_State* L, int lo);
TOLUA_API void tolua_error(lua_State* L, const char* msg, tolua_Error* err);

TOLUA_API int tolua_isnoobj(lua_State* L, int lo, tolua_Error* err);
TOLUA_API int tolua_isvalue(lua_State* L, int lo, int def, tolua_Error* err);
TOLUA_API int tolua_isvaluenil(lua_State* L, int lo, tolua_Error* err);
TOLUA_API int tolua_isboolean(lua_State* L, int lo, int def, tolua_Error* err);
TOLUA_API int tolua_isnumber(lua_State* L, int lo, int def, tolua_Error* err);
TOLUA_API int tolua_isstring(lua_State* L, int lo, int def, tolua_Error* err);
TOLUA_API int tolua_istable(lua_State* L, int lo, int def, tolua_Error* err);
TOLUA_API int tolua_isusertable(lua_State* L, int lo, const char* type, int def, tolua_Error* err);
TOLUA_API int tolua_isuserdata(lua_State* L, int lo, int def, tolua_Error* err);
TOLUA_API int tolua_isusertype(lua_State* L, int lo, const char* type, int def, tolua_Error* err);
TOLUA_API int tolua_isvaluearray(lua_State* L, int lo, int dim, int def, tolua_Error* err);
TOLUA_API int tolua_isbooleanarray(lua_State* L, int lo, int dim, int def, tolua_Error* err);
TOLUA_API int tolua_isnumberarray(lua_State* L, int lo, int dim, int def, tolua_Error* err);
TOLUA_API int tolua_isstringarray(lua_State* L, int lo, int dim, int def, tolua_Error* err);
TOLUA_API int tolua_istablearray(lua_State* L, int lo, int dim, int def, tolua_Error* err);
TOLUA_API int tolua_isuserdataarray(lua_State* L, int lo, int dim, int def, tolua_Error* err);
TOLUA_API int tolua_isusertypearray(lua_State* L, int lo, const char* type, int dim, int def,
                                    tolua_Error* err);

TOLUA_API void tolua_open(lua_State* L);

// Decides whether tolua.cast may present the object p, boxed at lo, as `type`; false answers nil.
typedef bool (*tolua_CastCheck)(lua_State* L, int lo, void* p, const char* type);
TOLUA_API void tolua_setcastcheck(tolua_CastCheck check);

TOLUA_API void* tolua_copy(lua_State* L, void* value, unsigned int size);
TOLUA_API int tolua_register_gc(lua_State* L, int lo);
TOLUA_API int tolua_default_collect(lua_State* L);
// Ownership of the object boxed by the userdata at lo (TOLUA_NOT_OWNED for anything else).
TOLUA_API int tolua_getownership(lua_State* L, int lo);
TOLUA_API void tolua_setownership(lua_State* L, int lo, int ownership);

TOLUA_API void tolua_usertype(lua_State* L, const char* type);
TOLUA_API void tolua_beginmodule(lua_State* L, const char* name);
TOLUA_API void tolua_endmodule(lua_State* L);
TOLUA_API void tolua_module(lua_State* L, const char* name, int hasvar);
TOLUA_API void tolua_class(lua_State* L, const char* name, const char* base);
TOLUA_API void tolua_cclass(lua_State* L, const char* lname, const char* name, const char* base,
                            lua_CFunction col);
TOLUA_API void tolua_function(lua_State* L, const char* name, lua_CFunction func);
TOLUA_API void tolua_constant(lua_State* L, const char* name, lua_Number value);
TOLUA_API void tolua_variable(lua_State* L, const char* name, lua_CFunction get, lua_CFunction set);
// A property of per-object data that an object has only once a script set it (through `set`): an
// object that never had it set reads nil without `get` being called, so the property leaves its
// class's method lookup as fast as that of a class without properties. Read through a class table,
// it is nil.
TOLUA_API void tolua_objectvariable(lua_State* L, const char* name, lua_CFunction get, lua_CFunction set);
TOLUA_API void tolua_array(lua_State* L, const char* name, lua_CFunction get, lua_CFunction set);

TOLUA_API void tolua_pushvalue(lua_State* L, int lo);
TOLUA_API void tolua_pushboolean(lua_State* L, int value);
TOLUA_API void tolua_pushnumber(lua_State* L, lua_Number value);
TOLUA_API void tolua_pushstring(lua_State* L, const char* value);
TOLUA_API void tolua_pushuserdata(lua_State* L, void* value);
TOLUA_API void tolua_pushusertype(lua_State* L, void* value, const char* type);
TOLUA_API void tolua_pushusertype_and_takeownership(lua_State* L, void* value, const char* type);
TOLUA_API void tolua_pushfieldvalue(lua_State* L, int lo, int index, int v);
TOLUA_API void tolua_pushfieldboolean(lua_State* L, int lo, int index, int v);
TOLUA_API void tolua_pushfieldnumber(lua_State* L, int lo, int index, lua_Number v);
TOLUA_API void tolua_pushfieldstring(lua_State* L, int lo, int index, const char* v);
TOLUA_API void tolua_pushfielduserdata(lua_State* L, int lo, int index, void* v);
TOLUA_API void tolua_pushfieldusertype(lua_State* L, int lo, int index, void* v, const char* type);
TOLUA_API void tolua_pushfieldusertype_and_takeownership(lua_State* L, int lo, int index, void* v,
                                                         const char* type);

TOLUA_API lua_Number tolua_tonumber(lua_State* L, int narg, lua_Number def);
TOLUA_API const char* tolua_tostring(lua_State* L, int narg, const char* def);
TOLUA_API const char* tolua_tocppstring(lua_State* L, int narg, const char* def);
TOLUA_API void* tolua_touserdata(lua_State* L, int narg, void* def);
TOLUA_API void* tolua_tousertype(lua_State* L, int narg, void* def);
TOLUA_API int tolua_tovalue(lua_State* L, int narg, int def);
TOLUA_API int tolua_toboolean(lua_State* L, int narg, int def);
TOLUA_API lua_Number tolua_tofieldnumber(lua_State* L, int lo, int index, lua_Number def);
TOLUA_API const char* tolua_tofieldstring(lua_State* L, int lo, int index, const char* def);
TOLUA_API const char* tolua_tofieldcppstring(lua_State* L, int lo, int index, const char* def);
TOLUA_API void* tolua_tofielduserdata(lua_State* L, int lo, int index, void* def);
TOLUA_API void* tolua_tofieldusertype(lua_State* L, int lo, int index, void* def);
TOLUA_API int tolua_tofieldvalue(lua_State* L, int lo, int index, int def);
TOLUA_API int tolua_getfieldboolean(lua_State* L, int lo, int index, int def);
#define tolua_tofieldboolean tolua_getfieldboolean

TOLUA_API void tolua_dobuffer(lua_State* L, char* B, unsigned int size, const char* name);

// Pushes the registry metatable of a type (nil when the type is not registered).
TOLUA_API void tolua_getmetatable(lua_State* L, const char* type);
// True when the registered type `type` is `base` or derives from it (const forms included).
TOLUA_API int tolua_isa(lua_State* L, const char* type, const char* base);

// Empties the box of the userdata at lo when its object is gone: the binding's checks then reject it
// as an invalid 'self'.
TOLUA_API void tolua_clearbox(lua_State* L, int lo);

TOLUA_API void tolua_setpeer(lua_State* L, int lo);
TOLUA_API void tolua_getpeer(lua_State* L, int lo);

// The Lua thread running the innermost bound function on this native thread, or NULL.
TOLUA_API lua_State* tolua_current_thread();

// Registers a C function as it is: unlike tolua_function it adds no guard, for functions that
// guard themselves (TOLUA_GUARD_BEGIN/END, as generated code does).
TOLUA_API void tolua_function_guarded(lua_State* L, const char* name, lua_CFunction func);

// The process-wide copy of a type name. Type checks compare names by address first, so a check
// given an interned name succeeds without comparing characters.
TOLUA_API const char* tolua_interntype(const char* name);
#define TOLUA_TYPE(name)                                                                                     \
    (                                                                                                        \
        []() -> const char*                                                                                  \
        {                                                                                                    \
            static const char* const s_interned = tolua_interntype(name);                                    \
            return s_interned;                                                                               \
        }())

// Marks which Lua thread runs bound code, restoring the outer one however the call ends. A plain
// __thread pointer: an extern C++ thread_local is reached through a weak init-function check that
// GCC's null-pointer sanitizer miscompiles in optimised builds.
extern __thread lua_State* tolua_t_currentThread __attribute__((tls_model("initial-exec")));
class tolua_ThreadScope
{
public:
    explicit tolua_ThreadScope(lua_State* L) : m_pOuter(tolua_t_currentThread) { tolua_t_currentThread = L; }
    ~tolua_ThreadScope() { tolua_t_currentThread = m_pOuter; }

private:
    lua_State* m_pOuter;
};

// Raises a native exception's text as a Lua error of L: the text as it is for a tolua_LuaError
// (`function` NULL), else "native exception in function '<function>': <text>".
[[noreturn]] TOLUA_API void tolua_raise_native(lua_State* L, const char* function, const char* what);

// Brackets the body of a bound C function (with its state named tolua_S) so that native exceptions
// become Lua errors on the calling Lua thread; no cost unless something is thrown.
#define TOLUA_GUARD_BEGIN                                                                                    \
    try                                                                                                      \
    {                                                                                                        \
        tolua_ThreadScope tolua_scope(tolua_S);
#define TOLUA_GUARD_END(function)                                                                            \
    }                                                                                                        \
    catch (const tolua_LuaError& e)                                                                          \
    {                                                                                                        \
        tolua_raise_native(tolua_S, NULL, e.what());                                                         \
    }                                                                                                        \
    catch (const std::exception& e)                                                                          \
    {                                                                                                        \
        tolua_raise_native(tolua_S, function, e.what());                                                     \
    }

// Ends Lua's ownership of `p`, boxed by the userdata at `lo`: answers false (and does nothing) when
// Lua does not own it; otherwise clears the ownership and, unless `keepBox`, empties the box and
// forgets it, so that Lua can no longer reach the object.
TOLUA_API bool tolua_release_box(lua_State* L, int lo, void* p, bool keepBox);

TOLUA_API void tolua_note_new(void* p);
template <class T> inline T* tolua_new_owned(T* p)
{
    tolua_note_new((void*)p);
    return p;
}

// How Lua's ownership of an object ends. Bindings specialise this for families of classes whose
// objects are reference counted.
template <class T, class Enable = void> struct tolua_ObjectPolicy
{
    static const bool kKeepBox = false;
    static void destroy(T* p) { delete p; }
};

// `delete` and the collectors: only an object that Lua owns is ever destroyed through Lua.
template <class T> inline void tolua_destroy_self(lua_State* L, T* p)
{
    if (tolua_release_box(L, 1, (void*)p, tolua_ObjectPolicy<T>::kKeepBox))
    {
        tolua_ObjectPolicy<T>::destroy(p);
    }
}

#endif
