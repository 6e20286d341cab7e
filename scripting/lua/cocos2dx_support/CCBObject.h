// Loading CocosBuilder files from Lua, with node classes that scripts define: CCBObject keeps the
// nodes a file names and every node it loads; CCLuaClassLoader makes nodes of a Lua class and hands
// it their properties.
#ifndef __CC_BOBJECT_LUA_H__
#define __CC_BOBJECT_LUA_H__

#include "CCBReader/CCBMemberVariableAssigner.h"
#include "CCBReader/CCBSelectorResolver.h"
#include "CCBReader/CCNodeLoader.h"
#include "CCBReader/CCNodeLoaderListener.h"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct lua_State;
class StructCCBNodeReturn;

NS_CC_EXT_BEGIN

// One loaded node and the class name under which the reader loaded it. The node is not owned.
class LUA_CCBNODE
{
public:
    LUA_CCBNODE() : node(NULL) {}
    LUA_CCBNODE(const std::string& className, CCNode* node) : className(className), node(node) {}

    std::string className;
    CCNode* node;
};

// A node loader whose nodes come from a Lua create function and whose properties go first to an
// optional Lua property function: an answer other than 0 (true, a non-zero number) means the
// function dealt with the property; otherwise the base loader applies it. The Lua state is taken
// when a function is called, so a loader outliving a restart never calls into a closed state.
class CCLuaClassLoader : public CCNodeLoader
{
public:
    CCLuaClassLoader(const char* className, int createFunctionID, int handlePropFunctionID);
    // Releases both handler ids.
    virtual ~CCLuaClassLoader();

    virtual const char* getClassName() { return m_className.c_str(); }

protected:
    // The node the create function returns (its last result when that is a CCNode), or null.
    virtual CCNode* createCCNode(CCNode* pParent, CCBReader* pCCBReader);

    virtual void onHandlePropTypePosition(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                          CCPoint pPosition, CCBReader* pCCBReader);
    virtual void onHandlePropTypePoint(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                       CCPoint pPoint, CCBReader* pCCBReader);
    virtual void onHandlePropTypePointLock(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                           CCPoint pPointLock, CCBReader* pCCBReader);
    virtual void onHandlePropTypeSize(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCSize pSize,
                                      CCBReader* pCCBReader);
    virtual void onHandlePropTypeScaleLock(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                           float* pScaleLock, CCBReader* pCCBReader);
    virtual void onHandlePropTypeFloat(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                       float pFloat, CCBReader* pCCBReader);
    virtual void onHandlePropTypeDegrees(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                         float pDegrees, CCBReader* pCCBReader);
    virtual void onHandlePropTypeFloatScale(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                            float pFloatScale, CCBReader* pCCBReader);
    virtual void onHandlePropTypeInteger(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                         int pInteger, CCBReader* pCCBReader);
    virtual void onHandlePropTypeIntegerLabeled(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                int pIntegerLabeled, CCBReader* pCCBReader);
    virtual void onHandlePropTypeFloatVar(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                          float* pFoatVar, CCBReader* pCCBReader);
    virtual void onHandlePropTypeFloatXY(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                         float* pFoatVar, CCBReader* pCCBReader);
    virtual void onHandlePropTypeCheck(CCNode* pNode, CCNode* pParent, const char* pPropertyName, bool pCheck,
                                       CCBReader* pCCBReader);
    virtual void onHandlePropTypeSpriteFrame(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                             CCSpriteFrame* pCCSpriteFrame, CCBReader* pCCBReader);
    virtual void onHandlePropTypeAnimation(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                           CCAnimation* pCCAnimation, CCBReader* pCCBReader);
    virtual void onHandlePropTypeTexture(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                         CCTexture2D* pCCTexture2D, CCBReader* pCCBReader);
    virtual void onHandlePropTypeByte(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                      unsigned char pByte, CCBReader* pCCBReader);
    virtual void onHandlePropTypeColor3(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                        ccColor3B pCCColor3B, CCBReader* pCCBReader);
    virtual void onHandlePropTypeColor4FVar(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                            ccColor4F* pCCColor4FVar, CCBReader* pCCBReader);
    virtual void onHandlePropTypeFlip(CCNode* pNode, CCNode* pParent, const char* pPropertyName, bool* pFlip,
                                      CCBReader* pCCBReader);
    virtual void onHandlePropTypeBlendFunc(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                           ccBlendFunc pCCBlendFunc, CCBReader* pCCBReader);
    virtual void onHandlePropTypeFntFile(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                         const char* pFntFile, CCBReader* pCCBReader);
    virtual void onHandlePropTypeString(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                        const char* pString, CCBReader* pCCBReader);
    virtual void onHandlePropTypeText(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                      const char* pText, CCBReader* pCCBReader);
    virtual void onHandlePropTypeFontTTF(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                         const char* pFontTTF, CCBReader* pCCBReader);
    virtual void onHandlePropTypeCCBFile(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                         CCNode* pCCBFileNode, CCBReader* pCCBReader);

private:
    // Calls the property function with the node, the name and the value pushValue pushes; true when
    // it dealt with the property.
    bool handledByLua(CCNode* pNode, const char* pPropertyName,
                      const std::function<void(lua_State*)>& pushValue);

    std::string m_className;
    int m_createFunctionID;
    int m_handlePropFunctionID;
};

// Loads CocosBuilder files for a script and keeps what they name. Callbacks named in the files are
// not connected to anything native.
//
// The four failures (a class registered twice, a member name assigned twice, an unknown member
// name, an index out of range) are raised as engine assertions, which a Lua call turns into the
// Lua error "ASSERT FAILED ON LUA EXECUTE: <message>"; the operation stops there in every case.
class CCBObject : public CCObject,
                  public CCBMemberVariableAssigner,
                  public CCBSelectorResolver,
                  public CCNodeLoaderListener
{
public:
    static CCBObject* create();
    virtual ~CCBObject();

    // A Lua class under a name; the handler ids become the loader's (handlePropFunctionID 0: none).
    void registerLuaClass(const char* className, int createFunctionID, int handlePropFunctionID);
    void registerLuaClass(const char* className, int createFunctionID);

    // Reads a file with the registered Lua classes in place of the engine's of the same names, this
    // object as owner and callback target; the root, or null.
    CCNode* load(const char* fileName);

    // The member of that name; null (after the failure) when there is none.
    LUA_CCBNODE* get(const char* name);
    // The index-th named member (from 0), in assignment order.
    ::StructCCBNodeReturn getNamedByIndex(int index);
    // The index-th loaded node (from 0), in load order.
    LUA_CCBNODE* getNodeByIndex(int index);
    int getNamedCount();
    int getAllCount();

    virtual bool onAssignCCBMemberVariable(CCObject* pTarget, const char* pClassName,
                                           const char* pMemberVariableName, CCNode* pNode);
    virtual bool onAssignCCBCustomProperty(CCObject* pTarget, const char* pMemberVariableName,
                                           CCBValue* pCCBValue)
    {
        return false;
    }
    virtual SEL_MenuHandler onResolveCCBCCMenuItemSelector(CCObject* pTarget, const char* pSelectorName)
    {
        return NULL;
    }
    virtual SEL_CallFuncN onResolveCCBCCCallFuncSelector(CCObject* pTarget, const char* pSelectorName)
    {
        return NULL;
    }
    virtual SEL_CCControlHandler onResolveCCBCCControlSelector(CCObject* pTarget, const char* pSelectorName)
    {
        return NULL;
    }
    virtual void onNodeLoaded(CCNode* pNode, CCNodeLoader* pNodeLoader);

    // The message of a failure since the last call, if any (for callers the assertion did not stop).
    bool takeFailure(std::string* message);

private:
    CCBObject() : m_failed(false) {}
    void fail(const char* format, ...);

    std::map<std::string, LUA_CCBNODE> m_namedMembers;
    std::vector<std::pair<std::string, LUA_CCBNODE>> m_namedList;
    // A deque keeps the records where they are as it grows: Lua receives pointers to them.
    std::deque<LUA_CCBNODE> m_allNodes;
    std::map<std::string, CCLuaClassLoader*> m_luaClassLoaders;
    std::string m_fileName;

    bool m_failed;
    std::string m_failure;
};

NS_CC_EXT_END

// A named member as getNamedByIndex hands it to Lua. It keeps its own copy of the name and a
// reference to the node, so it stays valid after the CCBObject is gone.
class StructCCBNodeReturn
{
public:
    StructCCBNodeReturn() {}
    StructCCBNodeReturn(const std::string& memberName, const cocos2d::extension::LUA_CCBNODE& record);
    StructCCBNodeReturn(const StructCCBNodeReturn& other);
    StructCCBNodeReturn& operator=(const StructCCBNodeReturn& other);
    ~StructCCBNodeReturn();

    cocos2d::extension::LUA_CCBNODE node;
    std::string name;
};

// Pushes a record's node under its class name when Lua knows a node type of that name, else as
// "CCNode", with the engine object tracking; nil for no node.
int toluafix_push_ccbnode(lua_State* L, void* record, const char* type);

#endif
