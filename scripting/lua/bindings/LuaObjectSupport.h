// retain and release of engine objects as scripts call them. A script's release gives up a reference
// the script holds: one of its retains, or Lua's own (an object made with `new`, or taken over with
// tolua.takeownership). Anything else would take away a reference of the engine (a parent's, the
// action manager's, the autorelease pool's) and leave it pointing at a freed object, so it is a Lua
// error instead.
#ifndef __LUA_OBJECT_SUPPORT_H__
#define __LUA_OBJECT_SUPPORT_H__

#include "cocos2d.h"
#include "tolua++.h"

namespace luabinding
{

inline void retain(cocos2d::CCObject* self, lua_State* L)
{
    self->retain();
    self->m_uScriptRetains++;
}

inline void release(cocos2d::CCObject* self, lua_State* L)
{
    if (self->m_uScriptRetains > 0)
    {
        self->m_uScriptRetains--;
    }
    else if (tolua_getownership(L, 1) != TOLUA_NOT_OWNED)
    {
        tolua_setownership(L, 1, TOLUA_NOT_OWNED);
    }
    else
    {
        throw tolua_LuaError("release: the object holds no reference of the script's (retain it first); its "
                             "remaining references belong to the engine");
    }
    self->release();
}

} // namespace luabinding

using luabinding::release;
using luabinding::retain;

#endif
