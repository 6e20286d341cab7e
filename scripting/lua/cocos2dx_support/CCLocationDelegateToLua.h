#ifndef __CC_LOCATION_DELEGATE_TO_LUA_H__
#define __CC_LOCATION_DELEGATE_TO_LUA_H__

#include "CCLocationManager.h"

struct lua_State;

NS_CC_BEGIN

// Hands each location fix to a Lua function as a CCLocation object that Lua owns.
class CCLocationDelegateToLua : public CCLocationDelegate
{
public:
    // Takes over the handler reference; `L` is the state (any thread of it) the handler lives in.
    CCLocationDelegateToLua(lua_State* L, int nHandler);
    virtual void onLocationUpdate(const CCLocation& location);
    // Releases the handler reference through the installed script engine.
    virtual ~CCLocationDelegateToLua();

    lua_State* getLuaState() const { return m_pState; }
    int getHandler() const { return m_nHandler; }

private:
    lua_State* m_pState;
    int m_nHandler;
};

NS_CC_END

// The "LocationManager" module: start(handler) and stop(). Leaves the module table on the stack and
// returns 1.
int luaopen_LocationManager(lua_State* L);

// Stops location updates to Lua without a word: clears the director's location delegate, stops the
// updates and releases the handler. Does nothing when location is not started. A restart of the
// scripts calls it; so does the closing of a Lua state (for a handler in that state only, with `L`).
void LocationManager_stopSilently(lua_State* L = NULL);

#endif
