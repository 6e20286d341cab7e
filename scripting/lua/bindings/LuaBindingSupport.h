// Included first by every generated binding file.
#ifndef __LUA_BINDING_SUPPORT_H__
#define __LUA_BINDING_SUPPORT_H__

#include "CCLuaCompiler.h"
#include "SimpleAudioEngine.h"
#include "cocos2d.h"
#include "tolua++.h"
#include "tolua_fix.h"

// Debian's tolua++.h (of its own runtime for Lua 5.1) must never be the one found here.
static_assert(TOLUA_OWNED_COLLECT == 2,
              "the binding must compile against the runtime in scripting/lua/tolua++");

// The declaration files name engine classes without their namespace.
using namespace cocos2d;
using namespace CocosDenshion;

#endif
