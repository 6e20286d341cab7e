// How objects find their methods: plain table reads up the class chain for objects without fields of
// their own, the index event for objects with a peer or per-object data, and for classes with
// getters; both roads must see the same methods, fields and types.
#include "lua_test_support.h"

#include "base_nodes/CCNode.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"

using namespace cocos2d;

namespace
{

class MethodLookupTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        // nativeCalls(f): how many native functions one call of f runs, beyond an empty call's.
        ASSERT_EQ("",
                  run("local function count(f) "
                      "  local n = 0 "
                      "  debug.sethook(function() if debug.getinfo(2, 'S').what == 'C' then n = n + 1 end "
                      "end, 'c') "
                      "  f() "
                      "  debug.sethook() "
                      "  return n "
                      "end "
                      "local empty = count(function() end) "
                      "function nativeCalls(f) return count(f) - empty end"));
    }
};

TEST_F(MethodLookupTest, OnlyObjectsThatNeedItRunTheIndexEvent)
{
    // A method of the object's class or of a base is found without native code: the call is the
    // method alone.
    EXPECT_EQ("1|1|1", eval("local n = CCNode:create() local l = CCLayerRGBA:create() "
                            "return nativeCalls(function() n:getTag() end), "
                            "nativeCalls(function() l:getTag() end), "
                            "nativeCalls(function() l:getOpacity() end)"));
    // A peer, per-object data and a class with getters cost the index event.
    EXPECT_EQ("2|2|2|2",
              eval("local a = CCNode:create() a.extra = 1 "
                   "local b = CCNode:create() tolua.setpeer(b, {}) "
                   "local c = CCNode:create() c.LuaData = 'x' "
                   "local d = TestNode:create() "
                   "return nativeCalls(function() a:getTag() end), nativeCalls(function() b:getTag() end), "
                   "nativeCalls(function() c:getTag() end), nativeCalls(function() d:getTag() end)"));
    // Objects that never had them keep the plain road: a field set on one object is no other's.
    EXPECT_EQ("1|nil", eval("local a = CCNode:create() a.extra = 1 local b = CCNode:create() "
                            "return nativeCalls(function() b:getTag() end), b.extra"));
}

TEST_F(MethodLookupTest, ClassTableChangesReachObjectsOnBothRoads)
{
    EXPECT_EQ("41|41|41|8", eval("local plain = CCNode:create() local peered = CCNode:create() peered.x = 1 "
                                 "local layer = CCLayer:create() layer:setTag(8) "
                                 "local original = CCNode.getTag "
                                 "CCNode.getTag = function() return 41 end "
                                 "local r1, r2, r3 = plain:getTag(), peered:getTag(), layer:getTag() "
                                 "CCNode.getTag = original "
                                 "return r1, r2, r3, layer:getTag()"));
    // A method added to a base class later, shadowed by a subclass's own.
    EXPECT_EQ("base|layer|layer",
              eval("function CCNode:who() return 'base' end function CCLayer:who() return 'layer' end "
                   "local l = CCLayerRGBA:create() l.field = true "
                   "return CCNode:create():who(), CCLayerRGBA:create():who(), l:who()"));
    // A peer's entry shadows the class's method; without it the class's is found again.
    EXPECT_EQ("99|5", eval("local n = CCNode:create() n:setTag(5) "
                           "tolua.setpeer(n, {getTag = function() return 99 end}) local a = n:getTag() "
                           "tolua.setpeer(n, nil) return a, n:getTag()"));
    EXPECT_EQ("nil|nil", eval("local n = CCNode:create() return n.noSuchMember, CCLayer.noSuchMember"));
}

TEST_F(MethodLookupTest, AMoreDerivedPushKeepsTheObjectsFieldsAndData)
{
    CCLayerRGBA* layer = CCLayerRGBA::create();
    setGlobalObject("asNode", layer, "CCNode");
    ASSERT_EQ("", run("asNode.mark = 3 asNode.LuaData = 'data'"));
    // Tracked objects keep their first push's type; the runtime's own push upgrades the box.
    tolua_pushusertype(L, layer, "CCLayerRGBA");
    lua_setglobal(L, "asLayer");
    EXPECT_EQ("true|CCLayerRGBA|3|data|255|2",
              eval("return rawequal(asNode, asLayer), tolua.type(asNode), asLayer.mark, asLayer.LuaData, "
                   "asLayer:getOpacity(), nativeCalls(function() asLayer:getTag() end)"));

    // Without fields the upgraded object takes the plain road of its new class.
    CCLayerRGBA* other = CCLayerRGBA::create();
    setGlobalObject("plainNode", other, "CCNode");
    tolua_pushusertype(L, other, "CCLayerRGBA");
    lua_pop(L, 1);
    EXPECT_EQ("CCLayerRGBA|1",
              eval("return tolua.type(plainNode), nativeCalls(function() plainNode:getOpacity() end)"));
    EXPECT_EQ("", run("asNode = nil asLayer = nil plainNode = nil"));
}

TEST_F(MethodLookupTest, LuaDataOfObjectsThatNeverHadIt)
{
    EXPECT_EQ("nil|nil|nil",
              eval("local n = CCNode:create() return n.LuaData, CCNode.LuaData, CCLayer.LuaData"));
    // An object gone before it ever had data is rejected like any other dead object.
    ASSERT_EQ("", run("gone = CCNode:create()"));
    drainPool();
    EXPECT_EQ("true", eval("return tolua.isnull(gone)"));
    EXPECT_EQ("invalid 'self' in accessing variable 'LuaData'", runError("local d = gone.LuaData"));
    EXPECT_EQ("invalid 'self' in function 'getTag'", runError("gone:getTag()"));
}

TEST_F(MethodLookupTest, ClassesWithGettersServeConstAndDerivedObjects)
{
    // Properties of a class reach objects of its subclasses and const objects of it.
    EXPECT_EQ("4|4|0",
              eval("local s = TestSprite:create() s.tag = 4 local c = TestNode:create():makeConstChild() "
                   "return s.tag, s:getTag(), c.tag"));
    EXPECT_EQ("1|2", eval("local p = CCPoint(1, 2) return p.x, p.y"));
}

} // namespace
