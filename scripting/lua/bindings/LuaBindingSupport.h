// Included first by every generated binding file.
#ifndef __LUA_BINDING_SUPPORT_H__
#define __LUA_BINDING_SUPPORT_H__

#include "tolua++.h"
#include "tolua_fix.h"

// The declaration files name engine classes without their namespace.
using namespace cocos2d;

#endif
