// Handler ids, engine-object tracking, per-object Lua data, removal of dead objects, string maps, and
// who frees what when Lua deletes or collects.
#include "CCLuaEngine.h"
#include "CCLuaStack.h"
#include "lua_test_support.h"

using namespace cocos2d;

namespace
{

// Pushes whatever is stored under refid and calls it with no arguments, keeping one result
// truncated to int. When the id holds no function, it pops that value and answers -1, so the stack
// stays balanced either way.
int callHandler(lua_State* L, int refid)
{
    toluafix_get_function_by_refid(L, refid);
    if (!lua_isfunction(L, -1))
    {
        lua_pop(L, 1);
        return -1;
    }
    // lua_call is unprotected, so any handler called through here must not raise an error.
    lua_call(L, 0, 1);
    int result = (int)lua_tonumber(L, -1);
    lua_pop(L, 1);
    return result;
}

// Ids come from one increasing counter shared by every way of referencing a function. A value that
// is not a function takes no id.
TEST_F(LuaTest, HandlerIdsComeFromOneCounterAndAreNeverReused)
{
    ASSERT_EQ("", run("f = function() return 42 end g = function() return 7 end"));
    lua_getglobal(L, "f");
    int first = toluafix_ref_function(L, -1, 0);
    // Referencing the same function a second time still draws a fresh id, so the two ids differ by
    // exactly one.
    int second = toluafix_ref_function(L, -1, 0);
    lua_pop(L, 1);
    EXPECT_GT(first, 0);
    EXPECT_EQ(first + 1, second);

    lua_pushnumber(L, 3);
    // A number is not a function, so it answers 0 and the counter does not move. That is why the
    // binding below gets second + 1 and not second + 2.
    EXPECT_EQ(0, toluafix_ref_function(L, -1, 0));
    lua_pop(L, 1);

    toluafix_remove_function_by_refid(L, first);
    // The removed id no longer resolves, so callHandler takes its no-function path. Its neighbour,
    // second, is untouched.
    EXPECT_EQ(-1, callHandler(L, first));
    EXPECT_EQ(42, callHandler(L, second));

    // A function passed to a binding under LUA_FUNCTION is stored as the next id.
    ASSERT_EQ("", run("n = TestNode:create() n:setHandler(g)"));
    std::string handler = eval("return n:getHandler()");
    // setHandler drew the next id from the counter: second + 1, because the number at 38 consumed
    // none.
    EXPECT_EQ(std::to_string(second + 1), handler);
    EXPECT_EQ(7, callHandler(L, second + 1));
    // functionToString(g) draws second + 2. A string argument answers 0 and draws no id.
    EXPECT_EQ(std::to_string(second + 2) + "|0", eval("return functionToString(g), functionToString('g')"));

    int third = second + 2;
    int* pointer = &third;
    // A pointer to an id pushes the function stored under it; here third is the id
    // functionToString just made. A NULL pointer pushes nil, as the next line shows.
    toluafix_push_function_or_nil(L, pointer);
    toluafix_push_function_or_nil(L, NULL);
    EXPECT_TRUE(lua_isfunction(L, -2));
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 2);

    // A new Lua state goes on counting.
    lua_State* other = newState();
    lua_pushcfunction(other, luaopen_base);
    // The fresh state's first id is second + 3, right after the last id drawn in L. The counter is
    // therefore not kept per state.
    EXPECT_EQ(second + 3, toluafix_ref_function(other, -1, 0));
    lua_close(other);
    EXPECT_EQ("", run("n = nil"));
}

// The registry entry of an object id in one of the tracking tables, as text.
std::string registryEntry(lua_State* L, const char* table, int id)
{
    // Reads registry[table][id]. It answers "nil" when absent, the string itself when the entry is
    // a string, and otherwise the Lua type name. Both the table and the entry are popped before
    // returning.
    lua_getfield(L, LUA_REGISTRYINDEX, table);
    lua_rawgeti(L, -1, id);
    std::string text = lua_isnil(L, -1) ? "nil" : luaL_typename(L, -1);
    if (lua_type(L, -1) == LUA_TSTRING)
    {
        text = lua_tostring(L, -1);
    }
    lua_pop(L, 2);
    return text;
}

// Once an object has a box, later pushes under another type name reuse that box and keep the first
// recorded type.
TEST_F(LuaTest, TheFirstPushOfAnObjectDecidesItsUserdataAndTypeName)
{
    TestNode* parent = TestNode::create();
    TestSprite* sprite = TestSprite::create();
    sprite->setTag(4);
    parent->addChild(sprite);
    setGlobalObject("parent", parent, "TestNode");

    // First seen as a TestNode (through getChildByTag), then pushed as a TestSprite.
    EXPECT_EQ("TestNode", eval("child = parent:getChildByTag(4) return tolua.type(child)"));
    // The first push gave the sprite a Lua id equal to its m_uID.
    EXPECT_EQ((int)sprite->m_uID, sprite->m_nLuaID);
    toluafix_pushusertype_ccobject(L, sprite, "TestSprite");
    lua_getglobal(L, "child");
    // Pushing as TestSprite answers the very userdata already held by child, not a new one.
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_pop(L, 2);
    // The type mapping still holds the first push's name, TestNode.
    EXPECT_EQ("TestNode", registryEntry(L, TOLUA_REFID_TYPE_MAPPING, sprite->m_nLuaID));
    EXPECT_EQ("userdata", registryEntry(L, TOLUA_REFID_PTR_MAPPING, sprite->m_nLuaID));
    EXPECT_EQ("true|TestNode", eval("return rawequal(child:getParent(), parent), tolua.type(child)"));

    // A NULL object pushes nil instead of a box.
    toluafix_pushusertype_ccobject(L, (void*)NULL, "TestNode");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    EXPECT_EQ("", run("parent = nil child = nil"));
}

// Reading before any assignment gives nil, and assigning nil erases the value. A table is kept by
// reference, so rawequal holds for the TestSprite too.
TEST_F(LuaTest, LuaDataIsStoredPerObjectAndReplacedOrErased)
{
    EXPECT_EQ(
        "nil|hello|nil|true",
        eval("local n = TestNode:create() local before = n.LuaData n.LuaData = 'hello' local s = n.LuaData "
             "n.LuaData = nil local t = {} local m = TestSprite:create() m.LuaData = t "
             "return before, s, n.LuaData, rawequal(m.LuaData, t)"));
}

// Draining the pool frees the autoreleased nodes, which empties their boxes and drops their
// tracking entries. A table LuaData with a delete method has it called with the LuaData as self,
// so deleted becomes self.n, that is 5. A string LuaData, or a table with no delete, is just
// dropped.
TEST_F(LuaTest, ADeadObjectLeavesLuaAndCallsItsLuaDataDelete)
{
    ASSERT_EQ("", run("deleted = 0 "
                      "a = TestNode:create() a.LuaData = {delete = function(self) deleted = deleted + self.n "
                      "end, n = 5} "
                      "b = TestSprite:create() b.LuaData = 'text' "
                      "c = TestNode:create() c.LuaData = {}"));
    drainPool();
    EXPECT_EQ("5|true|true|true", eval("return deleted, tolua.isnull(a), tolua.isnull(b), tolua.isnull(c)"));
    // On an emptied box, method calls, LuaData reads and LuaData writes all raise "invalid
    // 'self'".
    EXPECT_EQ("invalid 'self' in function 'getTag'", runError("a:getTag()"));
    EXPECT_EQ("invalid 'self' in accessing variable 'LuaData'", runError("local d = b.LuaData"));
    EXPECT_EQ("invalid 'self' in accessing variable 'LuaData'", runError("c.LuaData = 1"));
    for (const char* table :
         {TOLUA_REFID_PTR_MAPPING, TOLUA_REFID_TYPE_MAPPING, TOLUA_REFID_USERDATA_MAPPING})
    {
        lua_getfield(L, LUA_REGISTRYINDEX, table);
        lua_pushnil(L);
        // lua_next answers 0 on its first call only when the table is empty.
        EXPECT_EQ(0, lua_next(L, -2)) << table << " still has entries";
        // settop(0) pops the table, plus the key and value when lua_next did find an entry, so the
        // next loop pass starts clean.
        lua_settop(L, 0);
    }
    // A new object at a recycled address gets a box of its own.
    EXPECT_EQ("false|0", eval("local n = TestNode:create() return rawequal(n, a), n:getTag()"));
    EXPECT_EQ("", run("a, b, c = nil"));
}

TEST_F(LuaTest, RemovalAnswersAndRestartInvalidation)
{
    // Id 0 answers -1. An id that is not tracked answers -2.
    EXPECT_EQ(-1, toluafix_remove_ccobject_by_refid(L, 0));
    EXPECT_EQ(-2, toluafix_remove_ccobject_by_refid(L, 0x7fffffff));

    // Made with new, not create, so it is not autoreleased; the test itself releases it at the
    // end.
    TestNode* node = new TestNode();
    setGlobalObject("n", node, "TestNode");
    int id = node->m_nLuaID;
    // The object is still alive; forgetting its Lua side leaves the Lua variable empty.
    EXPECT_EQ(0, toluafix_remove_ccobject_by_refid(L, id));
    EXPECT_EQ(-2, toluafix_remove_ccobject_by_refid(L, id));
    EXPECT_EQ("true", eval("return tolua.isnull(n)"));
    // Removal leaves nothing behind on the Lua stack.
    EXPECT_EQ(0, lua_gettop(L));

    TestNode* other = new TestNode();
    setGlobalObject("m", other, "TestNode");
    EXPECT_NE(0, other->m_nLuaID);
    toluafix_invalidate_all_ccobjects(L);
    // Invalidating everything resets each tracked object's m_nLuaID to 0.
    EXPECT_EQ(0, other->m_nLuaID);
    EXPECT_EQ("", run("n, m = nil"));
    // Both objects have m_nLuaID at 0 before release: other through the invalidation, node set
    // here by hand.
    node->m_nLuaID = 0;
    node->release();
    other->release();
}

TEST_F(LuaTest, StringMapsConvertBetweenTablesAndNativeMaps)
{
    // Only string keys with string or number values survive. The key [3] and the table value c are
    // dropped, which leaves size 2.
    ASSERT_EQ("", run("t = {a = 'x', b = 2, [3] = 'skipped', c = {}}"));
    lua_getglobal(L, "t");
    toluafix_StringMap* map = toluafix_to_string_map(L, -1, 0);
    lua_pop(L, 1);
    ASSERT_EQ(2u, map->size());
    EXPECT_EQ("x", (*map)["a"]);
    // The number 2 comes out as the text "2".
    EXPECT_EQ("2", (*map)["b"]);
    toluafix_push_string_map(L, map);
    lua_setglobal(L, "back");
    // The pushed-back table carries only the two kept entries, so back.c is nil.
    EXPECT_EQ("x|2|nil", eval("return back.a, back.b, back.c"));
    tolua_Error err;
    lua_pushnumber(L, 1);
    // A plain number does not count as a string map.
    EXPECT_FALSE(toluafix_is_string_map(L, -1, "StringMap", 0, &err));
    lua_pop(L, 1);
}

TEST_F(LuaTest, DeleteAndCollectionFreeOnlyWhatLuaOwns)
{
    // s_alive counts the TestNode instances alive now; each step below is measured against this
    // baseline.
    int nodes = TestNode::s_alive;
    // Lua made it and alone holds it: delete frees it.
    EXPECT_EQ("", run("TestNode:new():delete()"));
    EXPECT_EQ(nodes, TestNode::s_alive);

    // Lua made it, a parent retains it: delete gives up Lua's reference only.
    ASSERT_EQ("", run("p = TestNode:create() c = TestNode:new() c:setTag(3) p:addChild(c) c:delete()"));
    EXPECT_EQ("1|3|false", eval("return c:retainCount(), c:getTag(), tolua.isnull(c)"));
    EXPECT_EQ("", run("p:removeAllChildren()"));
    // Removing the children drops the last reference, and c's box empties.
    EXPECT_EQ("true", eval("return tolua.isnull(c)"));

    // Not Lua's: delete does nothing, the autorelease pool frees it once.
    ASSERT_EQ("", run("q = TestNode:create() q:delete()"));
    // create made q autoreleased and not Lua's own, so delete leaves its count at 1.
    EXPECT_EQ("1", eval("return q:retainCount()"));
    drainPool();
    EXPECT_EQ("true", eval("return tolua.isnull(q)"));

    // Taking ownership retains; the reference goes when the state closes.
    ASSERT_EQ("", run("r = TestNode:create() tolua.takeownership(r)"));
    drainPool();
    // takeownership added a retain, so once the pool drains the count is still 1 and the box is
    // valid.
    EXPECT_EQ("1|false", eval("return r:retainCount(), tolua.isnull(r)"));

    // A collected object that something else retains survives the state.
    TestNode* keeper = new TestNode();
    setGlobalObject("keeper", keeper, "TestNode");
    // The call form TestNode() makes objects held by Lua. The first is also retained by keeper,
    // hence a count of 2; the second has no parent.
    ASSERT_EQ("", run("local c = TestNode() c:setTag(9) keeper:addChild(c) TestNode()"));
    TestNode* child = keeper->getChildByTag(9);
    ASSERT_NE(nullptr, child);
    EXPECT_EQ(2u, child->retainCount());
    drainPool();
    cocos2d::CCScriptEngineManager::sharedManager()->removeScriptEngine();
    lua_close(L);
    L = NULL;
    // Closing the state drops Lua's references. child keeps 1, keeper's, while the parentless
    // TestNode() and r are freed: that leaves nodes + 2, namely keeper and child.
    EXPECT_EQ(1u, child->retainCount());
    EXPECT_EQ(nodes + 2, TestNode::s_alive);
    keeper->m_nLuaID = 0;
    child->m_nLuaID = 0;
    keeper->release();
    // Releasing keeper also frees child, whose only holder was keeper, so the count returns to the
    // baseline.
    EXPECT_EQ(nodes, TestNode::s_alive);
}

TEST_F(LuaTest, ValueObjectsAreCollectedOrDeletedOnceAndNeverWhenBorrowed)
{
    int vecs = TestVec::s_alive;
    // The call form TestVec(1, 2) and the CCPoint sum are both freed by collection once out of
    // scope.
    EXPECT_EQ("", run("do local a, b = TestVec(1, 2), CCPoint(1, 2) + CCPoint(3, 4) end collectgarbage() "
                      "collectgarbage()"));
    EXPECT_EQ(vecs, TestVec::s_alive);

    ASSERT_EQ("", run("v = TestVec:new(1, 2) collectgarbage() collectgarbage()"));
    // TestVec:new survives collection while the global v references it.
    EXPECT_EQ(vecs + 1, TestVec::s_alive);
    EXPECT_EQ("", run("v:delete()"));
    EXPECT_EQ(vecs, TestVec::s_alive);
    // After delete the box is empty: a second delete, or any field read, raises "invalid 'self'".
    EXPECT_EQ("invalid 'self' in function 'delete'", runError("v:delete()"));
    EXPECT_EQ("invalid 'self' in accessing variable 'x'", runError("local x = v.x"));

    // Collected after an explicit delete: freed once.
    EXPECT_EQ("", run("local w = TestVec(5, 5) w:delete() w = nil collectgarbage() collectgarbage()"));
    EXPECT_EQ(vecs, TestVec::s_alive);

    // Borrowed pointers are never freed by Lua.
    EXPECT_EQ("7", eval("local s = TestVec:shared() s:delete() return TestVec:shared().x"));
    EXPECT_EQ("", run("v = nil collectgarbage()"));
}

// Even when LuaData's delete raises an error, the object's box still empties. The stack and
// CCLuaStack's call depth are both left at zero.
TEST_F(LuaTest, AnErrorInLuaDataDeleteDoesNotStopTheRemoval)
{
    ASSERT_EQ("", run("a = TestNode:create() a.LuaData = {delete = function() error('in delete') end}"));
    drainPool();
    EXPECT_EQ("true", eval("return tolua.isnull(a)"));
    EXPECT_EQ(0, lua_gettop(L));
    EXPECT_EQ(0, CCLuaStack::getCallDepth());
    EXPECT_EQ("", run("a = nil"));
}

// The global runs code on the default engine's state and answers exactly one value: the chunk's
// single result as the stack reads it.
TEST(LuaGlobalsTest, ExecuteStringRunsThroughTheEngineStack)
{
    CCLuaStack* stack = CCLuaEngine::defaultEngine()->getLuaStack();
    // r2 is 1 because executeString answers a single value even for a chunk returning two. A
    // runtime error, unparsable code and the number 12 all answer 0. A table raises a bad-argument
    // error, which pcall catches into r6 and r7.
    ASSERT_EQ(0, stack->executeString("r1 = executeString('return 6 * 7') "
                                      "r2 = select('#', executeString('return 1, 2')) "
                                      "r3 = executeString('error(\\'x\\')') "
                                      "r4 = executeString('this is not Lua') "
                                      "r5 = executeString(12) "
                                      "r6, r7 = pcall(executeString, {})"));
    lua_State* L = stack->getLuaState();
    const char* names[] = {"r1", "r2", "r3", "r4", "r5"};
    const double values[] = {42, 1, 0, 0, 0};
    for (int i = 0; i < 5; ++i)
    {
        lua_getglobal(L, names[i]);
        // lua_tonumber reads nil as 0, so a 0 expectation would also pass for a global left unset.
        EXPECT_EQ(values[i], lua_tonumber(L, -1)) << names[i];
        lua_pop(L, 1);
    }
    lua_getglobal(L, "r6");
    EXPECT_FALSE(lua_toboolean(L, -1));
    lua_getglobal(L, "r7");
    std::string message = lua_tostring(L, -1);
    // Only the start of the message and its tail after the function name are checked.
    EXPECT_EQ(0u, message.find("bad argument #1 to '")) << message;
    EXPECT_NE(std::string::npos, message.find("executeString' (string expected, got table)")) << message;
    lua_pop(L, 2);
}

} // namespace
