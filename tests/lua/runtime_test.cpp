// The binding runtime seen from Lua: class tables and inheritance, members of every kind, boxes,
// peers, the "tolua" table, argument errors and native exceptions.
#include "lua_test_support.h"

using namespace cocos2d;

namespace
{

TEST_F(LuaTest, ClassTablesAreGlobalsAndMethodsAreFoundUpTheChain)
{
    // eval returns the script's results joined by "|", as each expected string shows.
    EXPECT_EQ("table|table|table|table|table|table|table|table|table",
              eval("return type(CCObject), type(CCPoint), type(CCSize), type(CCRect), type(CCArray), "
                   "type(CCDictionary), type(CCString), type(CCAffineTransform), type(CCSet)"));
    // retainCount is CCObject's; the sprite's chain passes TestNode and CCObject.
    EXPECT_EQ("1|3|sprite|true",
              eval("local s = TestSprite:create() "
                   "return s:retainCount(), s:frame(), s:kind(), rawequal(s.getTag, TestNode.getTag)"));
    // A method a script adds to a class table serves every object of the class and its subclasses.
    EXPECT_EQ("7", eval("function TestNode:twiceTag() return 2 * self:getTag() end "
                        "local s = TestSprite:create() s:setTag(3) return s:twiceTag() + 1"));
    // Reading a member that no class on the chain has gives nil rather than an error.
    EXPECT_EQ("nil", eval("return TestSprite:create().noSuchMember"));
}

TEST_F(LuaTest, ValueTypesFieldsConstructorsAndOperators)
{
    EXPECT_EQ("3|4|5", eval("local p = CCPoint(3, 4) return p.x, p.y, p:getLength()"));
    // The fields are read before delete, because delete frees the object behind p.
    EXPECT_EQ("0|0", eval("local p = CCPoint:new() local x, y = p.x, p.y p:delete() return x, y"));
    EXPECT_EQ("4|6|-2",
              eval("local p = CCPoint(1, 2) + CCPoint(3, 4) local q = CCPoint(1, 2) - CCPoint(3, 2) "
                   "return p.x, p.y, q.x"));
    // A field of a struct is the struct's own memory.
    EXPECT_EQ("9|9", eval("local r = CCRect(1, 2, 3, 4) r.origin.x = 9 return r:getMinX(), r.origin.x"));
    // == and < on TestVec reach its comparison operators; (1, 0) < (2, 0) is true.
    EXPECT_EQ("true|false|true", eval("return TestVec(1, 2) == TestVec(1, 2), TestVec(1, 2) == TestVec(1, "
                                      "3), TestVec(1, 0) < TestVec(2, 0)"));
    EXPECT_EQ("6|2|3", eval("local v = TestVec(2, 3) v.values[1] = 6 return v.values[1], v:split()"));
    EXPECT_EQ("6", eval("return TestVec():sum({1, 2, 3})"));
    // A number index on the object reads the same element as values[2].
    EXPECT_EQ("5", eval("local v = TestVec() v.values[2] = 5 return v[2]"));
    EXPECT_EQ("abc@4", eval("local v = TestVec(4, 0) v.name = 'abc' return v:describe()"));
    EXPECT_EQ(
        "true|0.5|2|1",
        eval("local ok, s, t = ccpLineIntersect(CCPoint(0, 0), CCPoint(2, 2), CCPoint(0, 2), CCPoint(2, 0)) "
             "local m = CCAffineTransformTranslate(CCAffineTransformMakeIdentity(), 2, 1) "
             "return ok, s, m.tx, m.ty"));
}

TEST_F(LuaTest, StaticAndModuleVariablesReachNativeStorage)
{
    // The native counters are reset so the expected values don't depend on tests that ran earlier.
    TestVec::s_counter = 0;
    testModuleCounter = 0;
    // run returns an empty string when the script succeeds and the error text otherwise.
    EXPECT_EQ("", run("TestVec.s_counter = 12 TestModule.testModuleCounter = 5"));
    EXPECT_EQ(12, TestVec::s_counter);
    EXPECT_EQ(5, testModuleCounter);
    // Changing the native variable directly shows that Lua reads the storage itself each time and
    // keeps no copy.
    testModuleCounter = 8;
    EXPECT_EQ("12|8", eval("return TestVec.s_counter, TestModule.testModuleCounter"));
    // Properties work through a subclass's chain.
    EXPECT_EQ("7|7", eval("local s = TestSprite:create() s.tag = 7 return s:getTag(), s.tag"));
}

TEST_F(LuaTest, APointerHasOneUserdataAndAMoreDerivedPushUpgradesIt)
{
    // Pushing the same pointer again gives back the same userdata, both for a returned self and
    // for a shared instance.
    EXPECT_EQ("true|true", eval("local v = TestVec() return rawequal(v:self(), v), "
                                "rawequal(TestVec:shared(), TestVec:shared())"));

    TestCircle circle;
    // The same address is pushed first as the base type, then as the derived one; the second push
    // returns the first userdata, now typed TestCircle.
    tolua_pushusertype(L, static_cast<TestShape*>(&circle), "TestShape");
    tolua_pushusertype(L, &circle, "TestCircle");
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    // lua_setglobal pops the top copy and lua_pop the other, so the stack is empty again before
    // eval.
    lua_setglobal(L, "c");
    lua_pop(L, 1);
    EXPECT_EQ("TestCircle|2.5|circle", eval("return tolua.type(c), c:radius(), c:kind()"));
    // A push as a base type keeps the more derived type.
    tolua_pushusertype(L, static_cast<TestShape*>(&circle), "TestShape");
    lua_pop(L, 1);
    EXPECT_EQ("TestCircle", eval("return tolua.type(c)"));
    // Pointers of unrelated class trees at one address are different objects (a rect and its
    // origin).
    EXPECT_EQ("false|CCRect|CCPoint",
              eval("local r = CCRect() return rawequal(r, r.origin), tolua.type(r), tolua.type(r.origin)"));
    // circle lives in this function's frame, so the global that refers to it is cleared before the
    // test returns.
    EXPECT_EQ("", run("c = nil"));
}

TEST_F(LuaTest, PeersHoldPerObjectFieldsAndShadowMethods)
{
    // A field the class doesn't define is stored in the object's peer table and read back from
    // there.
    EXPECT_EQ(
        "2|2|0",
        eval("local n = TestNode:create() n.extra = 2 return n.extra, tolua.getpeer(n).extra, n:getTag()"));
    // The peer's getTag shadows the native one for n:getTag(), while TestNode.getTag(n) calls the
    // native method, which returns 0 here. hello runs self:getTag() through the peer, giving 99 +
    // 1 = 100, so 0 + 100 - 99 = 1.
    EXPECT_EQ("99|1",
              eval("local n = TestNode:create() "
                   "local Class = {hello = function(self) return self:getTag() + 1 end} "
                   "tolua.setpeer(n, setmetatable({getTag = function() return 99 end}, {__index = Class})) "
                   "return n:getTag(), TestNode.getTag(n) + n:hello() - 99"));
    // Setting the peer to nil removes it, so fields stored there are gone.
    EXPECT_EQ("nil",
              eval("local n = TestNode:create() tolua.setpeer(n, {a = 1}) tolua.setpeer(n, nil) return n.a"));
    // The peer stays with the object: a later push of it finds the same fields.
    EXPECT_EQ("5", eval("local p = TestNode:create() local c = TestNode:create() c:setTag(1) p:addChild(c) "
                        "c.mark = 5 return p:getChildByTag(1).mark"));
    // A peer that is neither a table nor nil is rejected with an error.
    EXPECT_NE("", run("tolua.setpeer(TestNode:create(), 5)"));
}

TEST_F(LuaTest, ToluaTableCastTypeIsnullInherit)
{
    TestSprite* sprite = TestSprite::create();
    // Pushed as CCObject, the object shows only CCObject's members at first, so o.frame is nil.
    setGlobalObject("o", sprite->asObject(), "CCObject");
    EXPECT_EQ("CCObject|nil", eval("return tolua.type(o), o.frame"));
    // cast hands back the same userdata and raises its recorded type for good, so tolua.type(o)
    // reads TestSprite afterwards.
    EXPECT_EQ("true|3|TestSprite",
              eval("local s = tolua.cast(o, 'TestSprite') return rawequal(s, o), s:frame(), tolua.type(o)"));
    // cast gives nil for an unknown type name, for a value that isn't userdata, and for userdata
    // that the binding didn't make.
    EXPECT_EQ("nil|nil|nil", eval("return tolua.cast(o, 'NoSuchType'), tolua.cast(5, 'TestSprite'), "
                                  "tolua.cast(io.stdout, 'TestSprite')"));
    // For values that aren't bound objects, tolua.type gives Lua's own type name; const objects
    // report a "const " prefix.
    EXPECT_EQ("number|nil|table|function|const TestNode",
              eval("return tolua.type(1), tolua.type(nil), tolua.type({}), tolua.type(print), "
                   "tolua.type(TestNode:create():makeConstChild())"));
    EXPECT_EQ("true|false", eval("return tolua.isnull(nil), tolua.isnull(o)"));
    // A table that inherits from an object is accepted where the object is.
    EXPECT_EQ("4", eval("local t = {} tolua.inherit(t, TestNode:create()) TestNode.setTag(t, 4) return "
                        "TestNode.getTag(t)"));
    // The global is dropped so no script reference to the sprite remains after the test.
    EXPECT_EQ("", run("o = nil"));
}

// One script and the exact error text it must raise.
struct RuntimeErrorCase
{
    const char* code;
    const char* message;
};

TEST_F(LuaTest, ArgumentErrorsNameTheFunctionTheArgumentAndTheTypes)
{
    // "[no object]" appears on the expected side when no argument may stand there and on the given
    // side when one is absent; "[not nil]" and "[not function]" name what was required.
    const RuntimeErrorCase cases[] = {
        {"TestNode:create():addChild(5)",
         "error in function 'addChild'.\n     argument #2 is 'number'; 'TestNode' expected."},
        {"TestNode:create():addChild(CCPoint())",
         "error in function 'addChild'.\n     argument #2 is 'CCPoint'; 'TestNode' expected."},
        {"TestNode:create():getTag(1)",
         "error in function 'getTag'.\n     argument #2 is 'number'; '[no object]' expected."},
        {"CCPoint():equals()",
         "error in function 'equals'.\n     argument #2 is '[no object]'; 'const CCPoint' expected."},
        {"CCPoint():equals(nil)",
         "error in function 'equals'.\n     argument #2 is 'nil'; '[not nil]' expected."},
        {"TestNode:create():setHandler(5)",
         "error in function 'setHandler'.\n     argument #2 is 'number'; '[not function]' expected."},
        {"TestNode:create():setHandler(nil)",
         "error in function 'setHandler'.\n     argument #2 is 'nil'; '[not nil]' expected."},
        {"CCArray.create(5)",
         "error in function 'create'.\n     argument #1 is 'number'; 'CCArray' expected."},
        {"TestNode.getTag(nil)", "invalid 'self' in function 'getTag'"},
        {"TestNode:create():makeConstChild():getTag()",
         "error in function 'getTag'.\n     argument #1 is 'const TestNode'; 'TestNode' expected."},
        {"TestVec().x = 'abc'",
         "invalid type in variable assignment.\n     value is 'string'; 'number' expected."},
        {"TestVec():sum({1, 'x', 3})",
         "error in function 'sum'.\n     argument #2 is 'table'; array of 'number' expected."},
        {"local a = TestVec().values[3]", "array indexing out of range."},
        // Overloads: the later registration is tried first; the earliest one reports.
        {"CCPoint:new('a')",
         "error in function 'new'.\n     argument #2 is 'string'; '[no object]' expected."},
        {"CCPoint(1, 2, 3)",
         "error in function 'new'.\n     argument #2 is 'number'; '[no object]' expected."},
    };
    for (const RuntimeErrorCase& c : cases)
    {
        // runError returns the text of the error the script raised.
        EXPECT_EQ(c.message, runError(c.code)) << c.code;
    }
    // After all these errors the state still runs scripts normally.
    EXPECT_EQ("2|3", eval("local p = CCPoint(2, 3) return p.x, p.y"));
}

TEST_F(LuaTest, NativeExceptionsBecomeLuaErrorsOfTheCallingThread)
{
    // A native exception becomes a Lua error naming the function, and pcall catches it; the tag
    // still reads 7 afterwards.
    EXPECT_EQ("false|native exception in function 'throwStd': bad|7",
              eval("local n = TestNode:create() n:setTag(7) "
                   "local ok, message = pcall(n.throwStd, n, 'bad') return ok, message, n:getTag()"));
    // An error raised through Lua from native code keeps its message unchanged, with no prefix.
    EXPECT_EQ("false|exactly this",
              eval("return pcall(TestNode.raiseLua, TestNode:create(), 'exactly this')"));
    // A failing assert inside a coroutine ends only that coroutine, which is then dead, and resume
    // returns false with the message.
    EXPECT_EQ("false|ASSERT FAILED ON LUA EXECUTE: broken|dead",
              eval("local co = coroutine.create(function(n) n:failAssert('broken') end) "
                   "local ok, message = coroutine.resume(co, TestNode:create()) "
                   "return ok, message, coroutine.status(co)"));
    // The error stays inside the coroutine; the caller goes on.
    EXPECT_EQ("false|native exception in function 'throwStd': in coroutine|true|after",
              eval("local co = coroutine.wrap(function(n) "
                   "  local ok, message = pcall(n.throwStd, n, 'in coroutine') "
                   "  coroutine.yield(ok, message) "
                   "  return 'after' end) "
                   "local n = TestNode:create() local ok, message = co(n) return ok, message, true, co()"));
    // Every call left the stack balanced, and no thread is recorded as current once the calls are
    // done.
    EXPECT_EQ(0, lua_gettop(L));
    EXPECT_EQ(nullptr, tolua_current_thread());
}

} // namespace
