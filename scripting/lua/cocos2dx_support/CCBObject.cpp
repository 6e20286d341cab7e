/*
 * Lets a script load CocosBuilder files through CCBObject and supply node classes of its own
 * through CCLuaClassLoader. registerLuaClass stores one loader per class name. load puts those
 * loaders into a loader library in place of any engine loader of the same name, then reads the
 * file with this object as owner. The reader then calls onAssignCCBMemberVariable for each named
 * member and onNodeLoaded for each node, and both retain the node until the destructor. Failed
 * lookups go through fail, which records the message for takeFailure and raises an assertion.
 */
#include "CCBObject.h"

#include "CCBReader/CCBAnimationManager.h"
#include "CCBReader/CCBReader.h"
#include "CCBReader/CCNodeLoaderLibrary.h"
#include "CCLuaEngine.h"
#include "script_support/CCScriptSupport.h"
#include "tolua_fix.h"

#include <cstdarg>
#include <cstdio>

// lua.h is a C header, so it is included with C linkage to match the names in the C Lua library.
extern "C"
{
#include "lua.h"
}

NS_CC_EXT_BEGIN

// The stack of the installed Lua engine at the time of the call; null without one.
static CCLuaStack* currentStack()
{
    // The engine is looked up on every call, so a removed or replaced engine gives null here
    // rather than a stale stack.
    CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    CCLuaEngine* luaEngine = dynamic_cast<CCLuaEngine*>(engine);
    // Any missing link (no engine, an engine that is not Lua, no stack, no state) gives null, and
    // callers then log or fall back to the base loader.
    if (!luaEngine || !luaEngine->getLuaStack() || !luaEngine->getLuaStack()->getLuaState())
    {
        return NULL;
    }
    return luaEngine->getLuaStack();
}

// An engine value that Lua owns and collects.
template <class T> static void pushOwned(lua_State* L, const T& value, const char* type)
{
    // The value is copied to the heap so Lua holds its own instance, and registering the pushed
    // userdata for collection lets Lua free it.
    T* copy = tolua_new_owned(new T(value));
    tolua_pushusertype(L, copy, type);
    tolua_register_gc(L, lua_gettop(L));
}

// {first, second}: the two values of a two-value property at indices 1 and 2.
template <class Push> static void pushPair(lua_State* L, Push push)
{
    // Two array slots are reserved; each push leaves a value on top, and lua_rawseti at -2 stores
    // it in the table just below. A float[2] of {3, 4} reaches Lua as {3, 4}, with the table left
    // on the stack.
    lua_createtable(L, 2, 0);
    push(L, 0);
    lua_rawseti(L, -2, 1);
    push(L, 1);
    lua_rawseti(L, -2, 2);
}

// --- CCLuaClassLoader ---------------------------------------------------------------------------

CCLuaClassLoader::CCLuaClassLoader(const char* className, int createFunctionID, int handlePropFunctionID)
    : m_className(className ? className : ""), m_createFunctionID(createFunctionID),
      m_handlePropFunctionID(handlePropFunctionID)
{
}

// An id of 0 stands for no handler and is skipped; without an engine neither id is given back.
CCLuaClassLoader::~CCLuaClassLoader()
{
    CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    if (engine)
    {
        if (m_createFunctionID)
        {
            engine->removeScriptHandler(m_createFunctionID);
        }
        if (m_handlePropFunctionID)
        {
            engine->removeScriptHandler(m_handlePropFunctionID);
        }
    }
}

CCNode* CCLuaClassLoader::createCCNode(CCNode* pParent, CCBReader* pCCBReader)
{
    CCLuaStack* stack = currentStack();
    if (!stack)
    {
        CCLog("CCLuaClassLoader: no Lua engine to make a node of class %s", m_className.c_str());
        return NULL;
    }
    lua_State* L = stack->getLuaState();
    // The height on entry is restored before returning, so the function and its results never pile
    // up on the shared stack as many nodes are made.
    int top = lua_gettop(L);
    CCNode* node = NULL;
    if (stack->pushFunctionByHandler(m_createFunctionID))
    {
        int results = stack->executeFunction(0, false);
        // Both checks are needed: a positive result count and a stack that actually grew past the
        // entry height, so that -1 refers to a result and not to something pushed earlier.
        if (results > 0 && lua_gettop(L) > top)
        {
            tolua_Error err;
            if (tolua_isusertype(L, -1, "CCNode", 0, &err))
            {
                // No retain is taken here; the node's lifetime is left to whatever Lua or the
                // reader does with it.
                node = static_cast<CCNode*>(tolua_tousertype(L, -1, NULL));
            }
        }
    }
    lua_settop(L, top);
    // Reached both when the function could not be pushed and when its last result was not a
    // CCNode.
    if (!node)
    {
        CCLog("CCLuaClassLoader: the create function of class %s returned no node", m_className.c_str());
    }
    return node;
}

// The function receives (node, name, value) in that order; a missing handler, engine or function
// counts as not handled, so the base loader applies the property.
bool CCLuaClassLoader::handledByLua(CCNode* pNode, const char* pPropertyName,
                                    const std::function<void(lua_State*)>& pushValue)
{
    if (!m_handlePropFunctionID)
    {
        return false;
    }
    CCLuaStack* stack = currentStack();
    if (!stack)
    {
        return false;
    }
    lua_State* L = stack->getLuaState();
    int top = lua_gettop(L);
    int result = 0;
    if (stack->pushFunctionByHandler(m_handlePropFunctionID))
    {
        stack->pushCCObject(pNode, "CCNode");
        lua_pushstring(L, pPropertyName);
        pushValue(L);
        // Three arguments; the returned number is the answer, and 0 means the property was not
        // handled.
        result = stack->executeFunction(3, true);
    }
    // Reset whether or not the function ran, so the shared stack is unchanged after each property.
    lua_settop(L, top);
    return result != 0;
}

// Each generated override asks Lua first and calls the base CCNodeLoader method only when Lua did
// not handle the property; PUSH runs inside a lambda that captures value by reference.
#define CCB_LUA_PROPERTY(KIND, TYPE, PUSH)                                                                   \
    void CCLuaClassLoader::onHandlePropType##KIND(CCNode* pNode, CCNode* pParent, const char* pPropertyName, \
                                                  TYPE value, CCBReader* pCCBReader)                         \
    {                                                                                                        \
        if (!handledByLua(pNode, pPropertyName, [&](lua_State* L) { PUSH; }))                                \
        {                                                                                                    \
            CCNodeLoader::onHandlePropType##KIND(pNode, pParent, pPropertyName, value, pCCBReader);          \
        }                                                                                                    \
    }

// Structs go as Lua-owned copies, two-value arrays (scale lock, float var, XY, colour var, flip)
// as two-element tables, engine objects through the tracked CCObject push, and numbers, booleans
// and strings directly.
CCB_LUA_PROPERTY(Position, CCPoint, pushOwned(L, value, "CCPoint"))
CCB_LUA_PROPERTY(Point, CCPoint, pushOwned(L, value, "CCPoint"))
CCB_LUA_PROPERTY(PointLock, CCPoint, pushOwned(L, value, "CCPoint"))
CCB_LUA_PROPERTY(Size, CCSize, pushOwned(L, value, "CCSize"))
CCB_LUA_PROPERTY(ScaleLock, float*, pushPair(L, [&](lua_State* S, int i) { lua_pushnumber(S, value[i]); }))
CCB_LUA_PROPERTY(Float, float, lua_pushnumber(L, value))
CCB_LUA_PROPERTY(Degrees, float, lua_pushnumber(L, value))
CCB_LUA_PROPERTY(FloatScale, float, lua_pushnumber(L, value))
CCB_LUA_PROPERTY(Integer, int, lua_pushnumber(L, value))
CCB_LUA_PROPERTY(IntegerLabeled, int, lua_pushnumber(L, value))
CCB_LUA_PROPERTY(FloatVar, float*, pushPair(L, [&](lua_State* S, int i) { lua_pushnumber(S, value[i]); }))
CCB_LUA_PROPERTY(FloatXY, float*, pushPair(L, [&](lua_State* S, int i) { lua_pushnumber(S, value[i]); }))
CCB_LUA_PROPERTY(Check, bool, lua_pushboolean(L, value))
CCB_LUA_PROPERTY(SpriteFrame, CCSpriteFrame*, toluafix_pushusertype_ccobject(L, value, "CCSpriteFrame"))
CCB_LUA_PROPERTY(Animation, CCAnimation*, toluafix_pushusertype_ccobject(L, value, "CCAnimation"))
CCB_LUA_PROPERTY(Texture, CCTexture2D*, toluafix_pushusertype_ccobject(L, value, "CCTexture2D"))
CCB_LUA_PROPERTY(Byte, unsigned char, lua_pushnumber(L, value))
CCB_LUA_PROPERTY(Color3, ccColor3B, pushOwned(L, value, "ccColor3B"))
CCB_LUA_PROPERTY(Color4FVar, ccColor4F*,
                 pushPair(L, [&](lua_State* S, int i) { pushOwned(S, value[i], "ccColor4F"); }))
CCB_LUA_PROPERTY(Flip, bool*, pushPair(L, [&](lua_State* S, int i) { lua_pushboolean(S, value[i]); }))
CCB_LUA_PROPERTY(BlendFunc, ccBlendFunc, pushOwned(L, value, "ccBlendFunc"))
CCB_LUA_PROPERTY(FntFile, const char*, lua_pushstring(L, value))
CCB_LUA_PROPERTY(String, const char*, lua_pushstring(L, value))
CCB_LUA_PROPERTY(Text, const char*, lua_pushstring(L, value))
CCB_LUA_PROPERTY(FontTTF, const char*, lua_pushstring(L, value))
CCB_LUA_PROPERTY(CCBFile, CCNode*, toluafix_pushusertype_ccobject(L, value, "CCNode"))

#undef CCB_LUA_PROPERTY

// --- CCBObject ----------------------------------------------------------------------------------

CCBObject* CCBObject::create()
{
    // Autoreleased, so the object is freed at the next pool drain unless the caller retains it.
    CCBObject* ret = new CCBObject();
    ret->autorelease();
    return ret;
}

CCBObject::~CCBObject()
{
    // The timelines of the files loaded may outlive this object: they must not call back into it.
    for (LUA_CCBNODE& record : m_allNodes)
    {
        CCBAnimationManager* manager =
            record.node ? dynamic_cast<CCBAnimationManager*>(record.node->getUserObject()) : NULL;
        if (manager && manager->getOwner() == this)
        {
            manager->setOwner(NULL);
        }
    }
    // Every named member and every loaded node was retained once when recorded, so each record is
    // released once; a node that is both named and loaded gets two releases for its two retains.
    for (auto& entry : m_namedMembers)
    {
        CC_SAFE_RELEASE(entry.second.node);
    }
    for (LUA_CCBNODE& record : m_allNodes)
    {
        CC_SAFE_RELEASE(record.node);
    }
    // Each loader was made with new in registerLuaClass, and this map holds that reference.
    for (auto& entry : m_luaClassLoaders)
    {
        entry.second->release();
    }
}

void CCBObject::fail(const char* format, ...)
{
    // vsnprintf truncates a longer message to fit this buffer and always terminates it.
    char message[16385];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    m_failed = true;
    m_failure = message;
    // Inside a Lua call this raises the Lua error and does not return.
    if (!cc_assert_script_compatible(false, message))
    {
        // When the script side does not take the assertion, the message is logged here and the
        // call returns to its caller.
        CCLog("Assert failed: %s", message);
    }
}

// Reading clears both the flag and the message, so a second call returns false until a new
// failure; a null message only tests and clears.
bool CCBObject::takeFailure(std::string* message)
{
    bool failed = m_failed;
    if (failed && message)
    {
        *message = m_failure;
    }
    m_failed = false;
    m_failure.clear();
    return failed;
}

void CCBObject::registerLuaClass(const char* className, int createFunctionID)
{
    // The id 0 is what the loader treats as no property function.
    registerLuaClass(className, createFunctionID, 0);
}

void CCBObject::registerLuaClass(const char* className, int createFunctionID, int handlePropFunctionID)
{
    // A null name is stored as the empty string, so two registrations with null names collide.
    std::string name(className ? className : "");
    if (m_luaClassLoaders.find(name) != m_luaClassLoaders.end())
    {
        // The new handlers are not kept: give them back before the failure stops the call.
        CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
        if (engine)
        {
            if (createFunctionID)
            {
                engine->removeScriptHandler(createFunctionID);
            }
            if (handlePropFunctionID)
            {
                engine->removeScriptHandler(handlePropFunctionID);
            }
        }
        fail("the name of class [%s] with createFunctionID[%d] and handlePropFunctionID[%d] already exists",
             name.c_str(), createFunctionID, handlePropFunctionID);
        return;
    }
    // The reference from new belongs to this map until the destructor.
    m_luaClassLoaders[name] = new CCLuaClassLoader(name.c_str(), createFunctionID, handlePropFunctionID);
}

CCNode* CCBObject::load(const char* fileName)
{
    m_fileName = fileName ? fileName : "";
    // A library is built for each load, so the replacements below affect only this read.
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::newDefaultCCNodeLoaderLibrary();
    for (auto& entry : m_luaClassLoaders)
    {
        // An engine loader of the same name is removed first, so the Lua class takes its place.
        if (library->getCCNodeLoader(entry.first.c_str()))
        {
            library->unregisterCCNodeLoader(entry.first.c_str());
        }
        library->registerCCNodeLoader(entry.first.c_str(), entry.second);
    }
    CCBReader* reader = new CCBReader(library, this, this, this);
    reader->autorelease();
    return reader->readNodeGraphFromFile(m_fileName.c_str(), this);
}

bool CCBObject::onAssignCCBMemberVariable(CCObject* pTarget, const char* pClassName,
                                          const char* pMemberVariableName, CCNode* pNode)
{
    std::string name(pMemberVariableName ? pMemberVariableName : "");
    // A duplicate name fails and the first node stays; nothing is retained for the rejected one.
    if (m_namedMembers.find(name) != m_namedMembers.end())
    {
        fail("the name of CCBObject [%s] is already exists in [%s]", name.c_str(), m_fileName.c_str());
        return false;
    }
    LUA_CCBNODE record(pClassName ? pClassName : "", pNode);
    // The record goes both into the map for get and into the list for index order, and the single
    // retain below covers the pair.
    m_namedMembers[name] = record;
    m_namedList.push_back(std::make_pair(name, record));
    CC_SAFE_RETAIN(pNode);
    return true;
}

void CCBObject::onNodeLoaded(CCNode* pNode, CCNodeLoader* pNodeLoader)
{
    // A null loader is recorded as "CCNode"; records are appended in load order, which
    // getNodeByIndex follows.
    m_allNodes.push_back(LUA_CCBNODE(pNodeLoader ? pNodeLoader->getClassName() : "CCNode", pNode));
    CC_SAFE_RETAIN(pNode);
}

LUA_CCBNODE* CCBObject::get(const char* name)
{
    std::map<std::string, LUA_CCBNODE>::iterator it = m_namedMembers.find(name ? name : "");
    if (it == m_namedMembers.end())
    {
        fail("the name of CCBObject [%s] not found in [%s]", name ? name : "", m_fileName.c_str());
        return NULL;
    }
    // A pointer into the map stays valid while the entry exists, and entries are only dropped with
    // this object.
    return &it->second;
}

StructCCBNodeReturn CCBObject::getNamedByIndex(int index)
{
    // Bounds are checked as int: with 3 members, -1 and 3 fail, and 0 to 2 succeed. On failure an
    // empty record with a null node is returned.
    if (index < 0 || index >= (int)m_namedList.size())
    {
        fail("the index [%d] of named CCBObject is out of range in[%s]", index, m_fileName.c_str());
        return StructCCBNodeReturn();
    }
    // The returned value takes its own retain on the node, so it stays valid after this object is
    // gone.
    return StructCCBNodeReturn(m_namedList[index].first, m_namedList[index].second);
}

LUA_CCBNODE* CCBObject::getNodeByIndex(int index)
{
    // Same bounds as getNamedByIndex; the deque keeps the returned pointer valid as more nodes are
    // appended.
    if (index < 0 || index >= (int)m_allNodes.size())
    {
        fail("the index [%d] of all CCBObject is out of range in[%s]", index, m_fileName.c_str());
        return NULL;
    }
    return &m_allNodes[index];
}

int CCBObject::getNamedCount()
{
    return (int)m_namedList.size();
}

int CCBObject::getAllCount()
{
    return (int)m_allNodes.size();
}

NS_CC_EXT_END

// --- StructCCBNodeReturn ------------------------------------------------------------------------

StructCCBNodeReturn::StructCCBNodeReturn(const std::string& memberName,
                                         const cocos2d::extension::LUA_CCBNODE& record)
    : node(record), name(memberName)
{
    // Each constructed or copied record adds one retain, which its destructor gives back.
    CC_SAFE_RETAIN(node.node);
}

StructCCBNodeReturn::StructCCBNodeReturn(const StructCCBNodeReturn& other)
    : node(other.node), name(other.name)
{
    CC_SAFE_RETAIN(node.node);
}

StructCCBNodeReturn& StructCCBNodeReturn::operator=(const StructCCBNodeReturn& other)
{
    if (this != &other)
    {
        // The incoming node is retained before the old one is released, so a record assigned the
        // same node never drops it to zero on the way.
        CC_SAFE_RETAIN(other.node.node);
        CC_SAFE_RELEASE(node.node);
        node = other.node;
        name = other.name;
    }
    return *this;
}

StructCCBNodeReturn::~StructCCBNodeReturn()
{
    CC_SAFE_RELEASE(node.node);
}

int toluafix_push_ccbnode(lua_State* L, void* record, const char* type)
{
    // The type argument is not used; the pushed type comes from the record itself.
    cocos2d::extension::LUA_CCBNODE* ccbNode = static_cast<cocos2d::extension::LUA_CCBNODE*>(record);
    if (!ccbNode || !ccbNode->node)
    {
        lua_pushnil(L);
        // Nil is pushed for a missing record or node so the Lua side still gets one value.
        return -1;
    }
    const char* pushType = "CCNode";
    // The record's class name is used only when tolua knows it as a kind of CCNode; an empty or
    // unknown name falls back to "CCNode".
    if (!ccbNode->className.empty() && tolua_isa(L, ccbNode->className.c_str(), tolua_interntype("CCNode")))
    {
        pushType = tolua_interntype(ccbNode->className.c_str());
    }
    return toluafix_pushusertype_ccobject(L, ccbNode->node, pushType);
}
