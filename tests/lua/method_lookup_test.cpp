// How objects find their methods: plain table reads up the class chain for objects without fields of
// their own, and for objects whose fields were set through them while the runtime alone holds their
// peer (an own metatable: the peer, then the chain); the index event for objects with a peer a
// script set or took, per-object data, and for classes with getters. Every road must see the same
// methods, fields and types.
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
    // Fields set through an object of a class without getters cost nothing; a peer set by a
    // script, per-object data and a class with getters cost the index event.
    EXPECT_EQ("1|2|2|2",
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

TEST_F(MethodLookupTest, ClassTableChangesReachObjectsOnEveryRoad)
{
    EXPECT_EQ("41|41|41|41|8",
              eval("local plain = CCNode:create() local own = CCNode:create() own.x = 1 "
                   "local twin = CCNode:create() tolua.setpeer(twin, {x = 1}) "
                   "local layer = CCLayer:create() layer:setTag(8) "
                   "local original = CCNode.getTag "
                   "CCNode.getTag = function() return 41 end "
                   "local r1, r2, r3, r4 = plain:getTag(), own:getTag(), twin:getTag(), layer:getTag() "
                   "CCNode.getTag = original "
                   "return r1, r2, r3, r4, layer:getTag()"));
    // A method added to a base class later, shadowed by a subclass's own.
    EXPECT_EQ("base|layer|layer|layer",
              eval("function CCNode:who() return 'base' end function CCLayer:who() return 'layer' end "
                   "local l = CCLayerRGBA:create() l.field = true "
                   "local t = CCLayerRGBA:create() tolua.setpeer(t, {}) "
                   "return CCNode:create():who(), CCLayerRGBA:create():who(), l:who(), t:who()"));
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

TEST_F(MethodLookupTest, FieldsSetThroughAnObjectStayUnseenUntilAScriptTakesThePeer)
{
    // The object looks like any object with a peer (getmetatable answers the same table) and its
    // fields shadow methods.
    EXPECT_EQ("true|1|99|5",
              eval("local n = CCNode:create() n:setTag(5) n.extra = 1 "
                   "local m = CCNode:create() tolua.setpeer(m, {}) "
                   "local same = rawequal(getmetatable(n), getmetatable(m)) "
                   "local calls = nativeCalls(function() n:getTag() end) "
                   "n.getTag = function() return 99 end local shadowed = n:getTag() n.getTag = nil "
                   "return same, calls, shadowed, n:getTag()"));
    // The peer a script gets is a plain table holding the fields alone; what the script then does
    // to it reaches the object.
    EXPECT_EQ("nil|nil|1|2|2|hi|5",
              eval("local n = CCNode:create() n:setTag(5) n.extra = 1 local p = tolua.getpeer(n) "
                   "local meta, method, extra = getmetatable(p), p.getTag, p.extra "
                   "p.extra = 2 setmetatable(p, {__index = {hello = function() return 'hi' end}}) "
                   "return meta, method, extra, n.extra, nativeCalls(function() n:getTag() end), n:hello(), "
                   "n:getTag()"));
    // A peer set over the runtime's replaces it.
    EXPECT_EQ("nil|3|7|3", eval("local n = CCNode:create() n:setTag(3) n.extra = 1 tolua.setpeer(n, nil) "
                                "local a, b = n.extra, n:getTag() tolua.setpeer(n, {extra = 7}) "
                                "return a, b, n.extra, n:getTag()"));
}

TEST_F(MethodLookupTest, AMoreDerivedPushKeepsTheFieldsAndTheirRoad)
{
    CCLayerRGBA* layer = CCLayerRGBA::create();
    setGlobalObject("asNode", layer, "CCNode");
    ASSERT_EQ("", run("asNode.mark = 3 asNode.getOpacity = function() return 7 end"));
    tolua_pushusertype(L, layer, "CCLayerRGBA");
    lua_setglobal(L, "asLayer");
    EXPECT_EQ(
        "true|CCLayerRGBA|3|7|255|1|true",
        eval("local o = CCLayerRGBA:create() tolua.setpeer(o, {}) "
             "return rawequal(asNode, asLayer), tolua.type(asNode), asLayer.mark, asLayer:getOpacity(), "
             "CCLayerRGBA.getOpacity(asLayer), nativeCalls(function() asLayer:isTouchEnabled() end), "
             "rawequal(getmetatable(asLayer), getmetatable(o))"));
    EXPECT_EQ("", run("asNode = nil asLayer = nil"));
}

namespace
{
int answerGetter(lua_State* L)
{
    lua_pushnumber(L, 42);
    return 1;
}
} // namespace

TEST_F(MethodLookupTest, ObjectsWithFieldsFollowTheirClassGainingBasesAndGetters)
{
    CCNode* node = CCNode::create();
    node->retain();
    tolua_module(L, NULL, 0);
    tolua_beginmodule(L, NULL);
    tolua_cclass(L, "LateNode", "LateNode", "LateBase", NULL);
    tolua_endmodule(L);
    tolua_pushusertype(L, node, "LateNode");
    lua_setglobal(L, "late");
    EXPECT_EQ("1|nil|0", eval("late.field = 1 return late.field, late.getTag, "
                              "nativeCalls(function() local f = late.field end)"));

    // The base registered now brings its methods and type names.
    tolua_beginmodule(L, NULL);
    tolua_cclass(L, "LateBase", "LateBase", "CCNode", NULL);
    tolua_endmodule(L);
    EXPECT_EQ("4|1|1", eval("late:setTag(4) return late:getTag(), late.field, "
                            "nativeCalls(function() late:getTag() end)"));

    // A getter added to the class serves the object too.
    tolua_beginmodule(L, NULL);
    tolua_beginmodule(L, "LateNode");
    tolua_variable(L, "answer", answerGetter, NULL);
    tolua_endmodule(L);
    tolua_endmodule(L);
    EXPECT_EQ("42|1|4", eval("return late.answer, late.field, late:getTag()"));
    EXPECT_EQ("", run("late = nil collectgarbage()"));
    node->release();
}

TEST_F(MethodLookupTest, AnObjectWithFieldsIsCollectedEmptiedAndComparedLikeAnyOther)
{
    // Collected: the class's collector gives up Lua's reference.
    CCNode* node = CCNode::create();
    node->retain();
    drainPool();
    tolua_pushusertype(L, node, "CCNode");
    lua_setglobal(L, "owned");
    ASSERT_EQ("", run("tolua.takeownership(owned) owned.field = true"));
    EXPECT_EQ(2u, node->retainCount());
    ASSERT_EQ("", run("owned = nil collectgarbage() collectgarbage()"));
    EXPECT_EQ(1u, node->retainCount());
    node->release();

    // Emptied when the object dies: the fields stay, the object is rejected, per-object data is
    // looked up again.
    ASSERT_EQ("", run("gone = CCNode:create() gone.field = 'kept'"));
    drainPool();
    EXPECT_EQ("true|kept", eval("return tolua.isnull(gone), gone.field"));
    EXPECT_EQ("invalid 'self' in function 'getTag'", runError("gone:getTag()"));
    EXPECT_EQ("invalid 'self' in accessing variable 'LuaData'", runError("local d = gone.LuaData"));
    EXPECT_EQ("", run("gone = nil"));
    EXPECT_EQ("d|1|2", eval("local n = CCNode:create() n.field = 1 n.LuaData = 'd' "
                            "return n.LuaData, n.field, nativeCalls(function() n:getTag() end)"));

    // Operators answer as for an object without fields.
    EXPECT_EQ("false|true", eval("local a, b = CCNode:create(), CCNode:create() a.f = 1 b.f = 1 "
                                 "return a == b, a == a"));
    for (const char* use : {"local x = a + 1", "local x = a < a", "a()"})
    {
        std::string plain = runError(std::string("local a = CCNode:create() ") + use);
        EXPECT_NE("", plain) << use;
        EXPECT_EQ(plain, runError(std::string("local a = CCNode:create() a.f = 1 ") + use)) << use;
    }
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
