// Internal parts of the binding runtime shared by its source files.
#ifndef TOLUA_EVENT_H
#define TOLUA_EVENT_H

#include "tolua++.h"

// The block of every userdata the runtime makes for an object pointer. It starts with the pointer,
// so code that reads `*(void**)lua_touserdata(...)` sees the object.
struct tolua_Box
{
    void* ptr;
    int ownership;
};

// Addresses used as light-userdata keys in metatables, invisible to string lookups from Lua.
extern const char tolua_key_name;   // metatable -> its type name
extern const char tolua_key_super;  // metatable -> its tolua_TypeInfo (a userdata)
extern const char tolua_key_get;    // class table -> its ".get" table (the same table, found faster)
extern const char tolua_key_objget; // class table -> getters of per-object data (see tolua_objectvariable)
extern const char tolua_key_hasget; // class table -> true once it has getters (or ".geti") of its own
extern const char tolua_key_twin;   // metatable -> its twin with the full index event (made on demand)
extern const char tolua_key_class;  // twin or own metatable -> the class metatable it stands in for
extern const char tolua_key_own;    // own metatable -> true
extern const char tolua_key_peermt; // class table -> the metatable of its objects' private peers

// The type names an object of one metatable can be used as: its own, its const form (for a
// non-const type) and those of its bases. The strings live as long as the process.
struct tolua_TypeInfo
{
    int count;
    const char* names[1];
};

// Pushes a new empty table whose entries are weak as `mode` says ("k", "v" or "kv").
void tolua_newweaktable(lua_State* L, const char* mode);

// The type info of the metatable at mt, NULL when it has none.
const tolua_TypeInfo* tolua_typeinfo(lua_State* L, int mt);
bool tolua_typeinfo_has(const tolua_TypeInfo* info, const char* name);
// Adds `name` to the type info of the metatable at mt (making one when it has none).
void tolua_typeinfo_add(lua_State* L, int mt, const char* name);

// Registers the metamethods of a class metatable (index, newindex, call, gc, operators).
void tolua_classevents(lua_State* L);

// Method lookup. A class table whose chain (itself and its bases) has no getters is its own
// "__index": its objects find methods by plain table reads up the chain, with no native call. A
// class with getters somewhere in its chain keeps the index event, which needs the object. Objects
// that carry fields of their own (a peer, per-object data) or whose box was emptied get the twin of
// their metatable, which has the index event whatever the class.
//
// One exception keeps objects with fields on plain reads: an object of a class without getters in
// its chain whose peer the runtime made (its first field was set through the object) and has not
// handed out yet gets an own metatable, a copy of the twin whose "__index" is the peer, and the
// peer gets a metatable whose "__index" is the class. Nobody else can see the peer, so nobody sees
// that metatable; getmetatable on the object answers the twin ("__metatable"). The object moves to
// the twin when a script asks for the peer or sets one, gives it per-object data, when its box is
// emptied and when its class chain gains getters.
//
// Sets the "__index" of the metatable at mt from its chain as it stands.
void tolua_refreshindex(lua_State* L, int mt);
// Marks the class table at mt as having getters and refreshes every table whose chain holds it.
void tolua_markgetters(lua_State* L, int mt);
// Pushes the twin of the metatable at mt.
void tolua_pushtwin(lua_State* L, int mt);
// Gives the box at lo the twin of its metatable (nothing when it has it already).
void tolua_usetwin(lua_State* L, int lo);
// Replaces the metatable on top of the stack with the one it stands in for when it is a twin.
// Answers true when it was a twin.
bool tolua_untwin(lua_State* L);
// True when the box at lo has an own metatable.
bool tolua_isown(lua_State* L, int lo);
// Gives the box at lo, whose peer the runtime has just made, an own metatable when its class allows;
// else the twin.
void tolua_useown(lua_State* L, int lo);
// Moves the box at lo from its own metatable to the twin; answers false (and does nothing) when it
// has none.
bool tolua_leaveown(lua_State* L, int lo);
// Gives the box at lo the class at mt, keeping its kind of metatable (plain, twin or own) where the
// class allows it.
void tolua_setclass(lua_State* L, int lo, int mt);
// Brings the own metatables of objects of the class table at mt up to date with the class (type
// names), or moves those objects to the twin when the class's chain has getters now.
void tolua_refreshown(lua_State* L, int mt);
// Registers the metamethods of a module table with variables.
void tolua_moduleevents(lua_State* L);

// Pushes `func` wrapped so that native exceptions become Lua errors; `name` shows in their text.
void tolua_pushtrampoline(lua_State* L, lua_CFunction func, const char* name);

// The box of the full userdata at lo when it is one the runtime made (a metatable it registered),
// else NULL.
tolua_Box* tolua_tobox(lua_State* L, int lo);

// True when the value at lo is an object of `type` or of a type derived from it.
bool tolua_istype(lua_State* L, int lo, const char* type);

// Pushes the box table that holds the userdata of pointers of the type whose metatable is at mt.
void tolua_pushubox(lua_State* L, int mt);

#endif
