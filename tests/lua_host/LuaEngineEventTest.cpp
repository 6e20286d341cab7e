// Script events raised through the Lua engine: which handler is called, with what, and the answers.
#include "LuaHostSupport.h"

#include "actions/CCActionInstant.h"
#include "base_nodes/CCNode.h"
#include "support/CCNotificationCenter.h"

using namespace luahosttest;
using cocos2d::CCLuaEngine;
using cocos2d::CCNode;

class LuaEngineEventTest : public LuaEngineTest
{
protected:
    void SetUp() override
    {
        LuaEngineTest::SetUp();
        // Engine objects are pushed as "CCNode": bound here when the binding does not bind it yet.
        luaL_getmetatable(L, "CCNode");
        // Registers CCNode as an empty class derived from CCObject, but only when the binding has
        // not already bound it.
        bool bound = lua_istable(L, -1);
        lua_pop(L, 1);
        if (!bound)
        {
            tolua_usertype(L, "CCNode");
            tolua_module(L, NULL, 0);
            tolua_beginmodule(L, NULL);
            tolua_cclass(L, "CCNode", "CCNode", "CCObject", NULL);
            tolua_beginmodule(L, "CCNode");
            tolua_endmodule(L);
            tolua_endmodule(L);
        }
        // Every handler made by `recorder` appends its arguments, as text, to `calls`.
        stack->executeString("calls = {}\n"
                             "function recorder(answer)\n"
                             "  return function(...)\n"
                             "    local parts = {tostring(select('#', ...))}\n"
                             "    for i = 1, select('#', ...) do\n"
                             "      local v = select(i, ...)\n"
                             "      parts[#parts + 1] = type(v) == 'userdata' and 'userdata' or tostring(v)\n"
                             "    end\n"
                             "    calls[#calls + 1] = table.concat(parts, ' ')\n"
                             "    return answer\n"
                             "  end\n"
                             "end");
    }

    // Joins the records with ';'. Each record is the argument count followed by the arguments.
    std::string calls() { return run("text = table.concat(calls, ';')", "text"); }
};

TEST_F(LuaEngineEventTest, NodeEventsNameTheActionAndIgnoreOthers)
{
    CCNode* node = CCNode::create();
    node->registerScriptHandler(handlerFor("recorder(1)"));
    for (int action = 0; action <= 4; ++action)
    {
        // Actions 0 to 4 reach the handler as the names enter, exit, enterTransitionFinish,
        // exitTransitionStart and cleanup. Each answers the handler's 1.
        EXPECT_EQ(1, engine->executeNodeEvent(node, action)) << action;
    }
    // Actions outside 0..4 answer 0 without calling the handler, as the five recorded calls show.
    EXPECT_EQ(0, engine->executeNodeEvent(node, 5));
    EXPECT_EQ(0, engine->executeNodeEvent(node, -1));
    EXPECT_EQ("1 enter;1 exit;1 enterTransitionFinish;1 exitTransitionStart;1 cleanup", calls());

    CCNode* silent = CCNode::create();
    // A node with no handler answers 0 and leaves the stack empty.
    EXPECT_EQ(0, engine->executeNodeEvent(silent, 0));
    EXPECT_EQ(0, lua_gettop(L));
}

TEST_F(LuaEngineEventTest, NodeLifecycleReachesLua)
{
    CCNode* node = CCNode::create();
    node->registerScriptHandler(handlerFor("recorder()"));
    node->onEnter();
    node->onExit();
    EXPECT_EQ("1 enter;1 exit", calls());
}

TEST_F(LuaEngineEventTest, HandlerAnswersFollowTheResultRules)
{
    struct Case
    {
        const char* answer;
        int expected;
    };
    // true gives 1, false gives 0, and a numeric string converts ('42' to 42). Other strings, nil
    // and tables give 0; 7.8 truncates to 7.
    const Case cases[] = {{"true", 1}, {"false", 0}, {"'abc'", 0}, {"'42'", 42},
                          {"7.8", 7},  {"nil", 0},   {"{}", 0}};
    for (const Case& c : cases)
    {
        std::string expression = std::string("recorder(") + c.answer + ")";
        EXPECT_EQ(c.expected, engine->executeSchedule(handlerFor(expression.c_str()), 0.25f)) << c.answer;
    }
    // A handler that raises an error answers 0 and leaves the stack balanced.
    EXPECT_EQ(0, engine->executeSchedule(handlerFor("function() error('in handler') end"), 0.25f));
    EXPECT_EQ(0, lua_gettop(L));
}

TEST_F(LuaEngineEventTest, ScheduleInputAndMessageBoxEventsPassTheirValues)
{
    CCNode* node = CCNode::create();
    // The schedule handler receives only the interval, so this call records "1 0.5".
    EXPECT_EQ(3, engine->executeSchedule(handlerFor("recorder(3)"), 0.5f, node));
    // Handler id 0 answers 0 for each of these three event kinds and calls nothing; only three
    // records appear.
    EXPECT_EQ(0, engine->executeSchedule(0, 0.5f));
    EXPECT_EQ(4, engine->executeInputBoxEvent(handlerFor("recorder(4)"), "typed", true));
    EXPECT_EQ(0, engine->executeInputBoxEvent(0, "typed", true));
    EXPECT_EQ(5, engine->executeMessageBoxEvent(handlerFor("recorder(5)"), 1));
    EXPECT_EQ(0, engine->executeMessageBoxEvent(0, 1));
    // The schedule's node is not passed.
    EXPECT_EQ("1 0.5;2 typed true;1 1", calls());
}

TEST_F(LuaEngineEventTest, NotificationsCallTheCentresHandlerWithTheName)
{
    cocos2d::CCNotificationCenter center;
    // A centre with no script observer answers 0.
    EXPECT_EQ(0, engine->executeNotificationEvent(&center, "nobody"));
    center.registerScriptObserver(handlerFor("recorder(9)"));
    EXPECT_EQ(9, engine->executeNotificationEvent(&center, "levelDone"));
    // Posting a notification also reaches the script observer, with the notification name as the
    // single argument.
    center.postNotification("posted");
    EXPECT_EQ("1 levelDone;1 posted", calls());
}

TEST_F(LuaEngineEventTest, CallFuncPassesItsTargetAsTheSameNodeEachTime)
{
    cocos2d::CCCallFunc* noTarget = cocos2d::CCCallFunc::create(handlerFor("recorder(2)"));
    // Without a target the handler gets no arguments, and that is the lone "0" record.
    EXPECT_EQ(2, engine->executeCallFuncActionEvent(noTarget));

    CCNode* node = CCNode::create();
    stack->executeString("targets = {}");
    cocos2d::CCCallFunc* withTarget =
        cocos2d::CCCallFunc::create(handlerFor("function(n) targets[#targets + 1] = n return 6 end"));
    EXPECT_EQ(6, engine->executeCallFuncActionEvent(withTarget, node));
    EXPECT_EQ(6, engine->executeCallFuncActionEvent(withTarget, node));
    // The same node arrives as one userdata on both calls.
    EXPECT_EQ(
        "true",
        run("same = tostring(type(targets[1]) == 'userdata' and rawequal(targets[1], targets[2]))", "same"));

    cocos2d::CCCallFunc* none = cocos2d::CCCallFunc::create(0);
    // Handler id 0 answers 0.
    EXPECT_EQ(0, engine->executeCallFuncActionEvent(none, node));
    EXPECT_EQ("0", calls());
}

TEST_F(LuaEngineEventTest, ExecuteEventPassesNameAndSourceAndReportsIdZero)
{
    int handler = handlerFor("recorder(8)");
    CCNode* node = CCNode::create();
    EXPECT_EQ(8, engine->executeEvent(handler, "32"));
    EXPECT_EQ(8, engine->executeEvent(handler, "1", node, "CCNode"));
    EXPECT_EQ(8, engine->executeEvent(handler, "2", node));
    // With only a name the handler gets one argument. With a source it gets two, the second a
    // userdata, whether or not a type name is given.
    EXPECT_EQ("1 32;2 1 userdata;2 2 userdata", calls());

    LogCapture log;
    EXPECT_EQ(0, engine->executeEvent(0, "lost"));
    // Id 0 is not a function: the call answers 0 and logs the refid.
    EXPECT_TRUE(log.contains("Cocos2d: [LUA ERROR] function refid '0' does not reference a Lua function\n"));
    EXPECT_EQ(0, lua_gettop(L));
}

TEST_F(LuaEngineEventTest, PushUnderAnUnknownTypeFailsAsNilInsteadOfEndingTheProcess)
{
    cocos2d::CCObject* object = new cocos2d::CCObject();
    LogCapture log;
    // An unbound type name pushes nil in place of the object, and the handler still runs. The log
    // names the type.
    EXPECT_EQ(8, engine->executeEvent(handlerFor("recorder(8)"), "e", object, "NoSuchBoundType"));
    EXPECT_EQ("2 e nil", calls());
    EXPECT_TRUE(log.contains("NoSuchBoundType"));
    object->release();
}

TEST_F(LuaEngineEventTest, EventsOfClassesNotBuiltYetAnswerZero)
{
    // Each of these events answers 0 when given NULL arguments.
    EXPECT_EQ(0, engine->executeMenuItemKeyEvent(NULL, true));
    EXPECT_EQ(0, engine->executeMenuItemEvent(NULL));
    EXPECT_EQ(0, engine->executeMenuItemEnabledEvent(NULL));
    EXPECT_EQ(0, engine->executeLayerTouchesEvent(NULL, 0, NULL));
    EXPECT_EQ(0, engine->executeLayerPreTouchEvent(NULL, 0, NULL));
    EXPECT_EQ(0, engine->executeLayerTouchEvent(NULL, 0, NULL));
    EXPECT_EQ(0, engine->executeTextFieldCharEvent(NULL, "a", 1));
    EXPECT_EQ(0, engine->executeLayerKeypadEvent(NULL, 1));
    EXPECT_EQ(0, engine->executeAccelerometerEvent(NULL, NULL));
}

TEST_F(LuaEngineEventTest, EngineIsTheInstalledDefaultAndForwardsHandlerRemoval)
{
    EXPECT_EQ(engine, CCLuaEngine::defaultEngine());
    EXPECT_EQ(engine, cocos2d::CCScriptEngineManager::sharedManager()->getScriptEngine());
    EXPECT_EQ(cocos2d::kScriptTypeLua, engine->getScriptType());

    int handler = handlerFor("recorder(1)");
    engine->removeScriptHandler(handler);
    LogCapture log;
    // After removal the id no longer resolves, so the schedule answers 0 and logs.
    EXPECT_EQ(0, engine->executeSchedule(handler, 1.0f));
    EXPECT_TRUE(log.contains("does not reference a Lua function"));
}

TEST_F(LuaEngineEventTest, ClosedStateAnswersZeroToEveryEvent)
{
    int handler = handlerFor("recorder(1)");
    CCNode* node = CCNode::create();
    node->registerScriptHandler(handlerFor("recorder(1)"));
    engine->closeLuaStack();
    // Closing leaves the stack object in place with a NULL state. Every event, string and script
    // file then answers 0.
    EXPECT_EQ(NULL, stack->getLuaState());
    EXPECT_EQ(0, engine->executeSchedule(handler, 1.0f));
    EXPECT_EQ(0, engine->executeNodeEvent(node, 0));
    EXPECT_EQ(0, engine->executeEvent(handler, "x"));
    EXPECT_EQ(0, engine->executeString("return 1"));
    EXPECT_EQ(0, engine->executeScriptFile("any"));
    // The state comes back with the same stack object (as a restart does).
    ASSERT_TRUE(stack->init());
    // The fixture's cached L points at the closed state, so it must be refreshed after init.
    L = stack->getLuaState();
    EXPECT_EQ(2, engine->executeString("return 2"));
}
