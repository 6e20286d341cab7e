// Mistakes a script can make with engine objects end in a Lua error, never in a freed object that
// the engine still uses: releases the script never retained, a node added under its own
// descendant, casts to a class the object is not, and creates stopped by an assertion.
#include "LuaHostSupport.h"

#include "cocoa/CCAutoreleasePool.h"
#include "cocoa/CCObject.h"

namespace
{

class LuaScriptMisuseTest : public luahosttest::LuaEngineTest
{
protected:
    // Runs `code` in a protected call and answers its error text ("" when it ran through).
    std::string errorOf(const std::string& code)
    {
        std::string wrapped = "local ok, err = pcall(function()\n" + code +
                              "\nend)\n"
                              "misuseError = ok and '' or tostring(err)";
        return run(wrapped.c_str(), "misuseError");
    }

    void drainPool() { cocos2d::CCPoolManager::sharedPoolManager()->pop(); }
};

TEST_F(LuaScriptMisuseTest, ReleaseGivesUpOnlyReferencesTheScriptHolds)
{
    ASSERT_EQ("", errorOf("parent = CCNode:create(); parent:retain()\n"
                          "child = CCNode:create(); parent:addChild(child)\n"
                          "action = CCMoveBy:create(5, ccp(1, 1)); parent:runAction(action)"));
    drainPool();
    // The parent's and the action manager's references are not the script's to give up, however
    // often it tries.
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_NE(std::string::npos, errorOf("child:release()").find("holds no reference of the script's"));
        EXPECT_NE(std::string::npos, errorOf("action:release()").find("holds no reference of the script's"));
    }
    EXPECT_EQ("1 1 1", run("counts = parent:getChildrenCount() .. ' ' .. child:retainCount() .. ' ' .. "
                           "parent:numberOfRunningActions()",
                           "counts"));

    // Its own retains, and Lua's reference to what it made with new, it may give up.
    unsigned int before = cocos2d::CCObject::liveObjectCount();
    EXPECT_EQ("", errorOf("child:retain(); child:retain(); child:release(); child:release()"));
    EXPECT_NE(std::string::npos, errorOf("child:release()").find("holds no reference"));
    EXPECT_EQ("", errorOf("made = CCImage:new(); made:release()"));
    EXPECT_EQ(before, cocos2d::CCObject::liveObjectCount());
    EXPECT_NE(std::string::npos, errorOf("made:getWidth()").find("invalid 'self'"));
    EXPECT_EQ("", errorOf("parent:release()"));
}

TEST_F(LuaScriptMisuseTest, AnAncestorCannotBecomeAChild)
{
    std::string error = errorOf("scene = CCScene:create(); layer = CCLayer:create(); inner = CCNode:create()\n"
                                "scene:addChild(layer); layer:addChild(inner)\n"
                                "inner:addChild(scene)");
    EXPECT_NE(std::string::npos, error.find("ancestor")) << error;
    EXPECT_EQ("0 nil", run("shape = inner:getChildrenCount() .. ' ' .. tostring(scene:getParent())", "shape"));
    // A plain cycle-free add still works.
    EXPECT_EQ("", errorOf("layer:addChild(CCNode:create())"));
}

TEST_F(LuaScriptMisuseTest, CastFollowsTheObjectsRealClass)
{
    struct
    {
        const char* expression;
        const char* type;
        bool allowed;
    } cases[] = {
        {"CCNode:create()", "CCSprite", false},
        {"CCNode:create()", "CCLayer", false},
        {"CCScene:create()", "CCLayer", false},
        {"CCLayer:create()", "CCNode", true},
        {"tolua.cast(CCMenu:create(), 'CCNode')", "CCLayer", true},
        {"tolua.cast(CCMenu:create(), 'CCNode')", "CCMenu", true},
        {"CCMenu:create()", "CCObject", true},
        {"CCMoveBy:create(1, ccp(0, 0))", "CCActionInterval", true},
        {"CCMoveBy:create(1, ccp(0, 0))", "CCSequence", false},
    };
    for (const auto& c : cases)
    {
        std::string code = std::string("castResult = tostring(tolua.cast(") + c.expression + ", '" + c.type +
                           "') ~= nil)";
        EXPECT_EQ(c.allowed ? "true" : "false", run(code.c_str(), "castResult")) << c.expression << " as " << c.type;
    }
    drainPool();
}

TEST_F(LuaScriptMisuseTest, CreateStoppedByAnAssertionLeavesNothingBehind)
{
    drainPool();
    unsigned int before = cocos2d::CCObject::liveObjectCount();
    for (const char* code : {"CCMenuItemFont:create(nil)", "CCRepeatForever:create(nil)", "CCAnimate:create(nil)"})
    {
        std::string error = errorOf(code);
        EXPECT_NE(std::string::npos, error.find("ASSERT FAILED ON LUA EXECUTE")) << code << ": " << error;
    }
    drainPool();
    EXPECT_EQ(before, cocos2d::CCObject::liveObjectCount());
}

} // namespace
