// CCBObject as Lua calls it: a failure of one of its operations is the Lua error
// "ASSERT FAILED ON LUA EXECUTE: <message>" whether or not the engine's assertion hook was in a Lua
// call, and the operation's result is never handed to the script.
#ifndef __LUA_CCBOBJECT_SUPPORT_H__
#define __LUA_CCBOBJECT_SUPPORT_H__

#include "CCBObject.h"
#include "tolua++.h"

#include <string>

using cocos2d::extension::CCBObject;
using cocos2d::extension::LUA_CCBNODE;

namespace luabinding
{

inline void raiseCCBObjectFailure(CCBObject* self)
{
    std::string message;
    if (self->takeFailure(&message))
    {
        throw tolua_LuaError("ASSERT FAILED ON LUA EXECUTE: " + message);
    }
}

} // namespace luabinding

inline cocos2d::CCNode* luaCCBObjectLoad(CCBObject* self, const char* fileName)
{
    self->takeFailure(NULL);
    cocos2d::CCNode* root = self->load(fileName);
    luabinding::raiseCCBObjectFailure(self);
    return root;
}

inline LUA_CCBNODE* luaCCBObjectGet(CCBObject* self, const char* name)
{
    self->takeFailure(NULL);
    LUA_CCBNODE* record = self->get(name);
    luabinding::raiseCCBObjectFailure(self);
    return record;
}

inline StructCCBNodeReturn luaCCBObjectGetNamedByIndex(CCBObject* self, int index)
{
    self->takeFailure(NULL);
    StructCCBNodeReturn member = self->getNamedByIndex(index);
    luabinding::raiseCCBObjectFailure(self);
    return member;
}

inline LUA_CCBNODE* luaCCBObjectGetNodeByIndex(CCBObject* self, int index)
{
    self->takeFailure(NULL);
    LUA_CCBNODE* record = self->getNodeByIndex(index);
    luabinding::raiseCCBObjectFailure(self);
    return record;
}

inline void luaCCBObjectRegisterLuaClass(CCBObject* self, const char* className, int createFunction,
                                         int propFunction = 0)
{
    self->takeFailure(NULL);
    self->registerLuaClass(className, createFunction, propFunction);
    luabinding::raiseCCBObjectFailure(self);
}

#endif
