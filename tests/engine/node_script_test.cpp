// Node events told to the script engine, and the script type fixed when a node is made.
#include "node_test_support.h"

#include <string>
#include <vector>

using namespace cocos2d;
using nodetest::RecordingScriptEngine;

namespace
{

class NodeScriptTest : public nodetest::NodeTest
{
protected:
    RecordingScriptEngine* engine = NULL;

    void install()
    {
        engine = new RecordingScriptEngine();
        CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
    }
    void uninstall()
    {
        CCScriptEngineManager::sharedManager()->removeScriptEngine();
        engine = NULL;
    }
    void TearDown() override
    {
        nodetest::NodeTest::TearDown();
        uninstall();
    }

    // A running parent, so that adding and removing children runs the whole lifecycle.
    static CCNode* stage()
    {
        CCNode* parent = CCNode::create();
        parent->onEnter();
        parent->onEnterTransitionDidFinish();
        return parent;
    }
};

TEST_F(NodeScriptTest, AChildOnStageRaisesEveryNodeEventInLifecycleOrder)
{
    install();
    CCNode* parent = stage();
    CCNode* node = CCNode::create();
    node->setTag(7);
    node->registerScriptHandler(5);
    EXPECT_EQ(node->getScriptHandler(), 5);
    EXPECT_EQ(node->getScriptType(), kScriptTypeLua);

    parent->addChild(node);
    parent->removeChild(node, true);

    // enter, enter-transition-finished, exit-transition-started, exit, cleanup.
    EXPECT_EQ(engine->events, (std::vector<std::string>{"7:0", "7:2", "7:3", "7:1", "7:4"}));
}

TEST_F(NodeScriptTest, ChildrenEnterBeforeTheirParentAndExitAfterIt)
{
    install();
    CCNode* parent = CCNode::create();
    parent->setTag(1);
    parent->registerScriptHandler(10);
    CCNode* child = CCNode::create();
    child->setTag(2);
    child->registerScriptHandler(11);
    parent->addChild(child);

    parent->onEnter();
    parent->onExit();
    parent->cleanup();
    EXPECT_EQ(engine->events, (std::vector<std::string>{"2:0", "1:0", "1:1", "2:1", "1:4", "2:4"}));
}

TEST_F(NodeScriptTest, OnlyNodesWithAHandlerMadeUnderAScriptEngineRaiseEvents)
{
    // Made before any engine: no script type, and it stays so.
    CCNode* early = CCNode::create();
    early->registerScriptHandler(3);
    EXPECT_EQ(early->getScriptType(), kScriptTypeNone);

    install();
    CCNode* withoutHandler = CCNode::create();
    EXPECT_EQ(early->getScriptType(), kScriptTypeNone);
    EXPECT_EQ(withoutHandler->getScriptType(), kScriptTypeLua);

    CCNode* parent = stage();
    parent->addChild(early);
    parent->addChild(withoutHandler);
    parent->removeAllChildren();
    EXPECT_TRUE(engine->events.empty());
}

TEST_F(NodeScriptTest, NodesOutlivingTheEngineStayQuiet)
{
    install();
    CCNode* node = CCNode::create();
    node->registerScriptHandler(4);
    node->scheduleUpdateWithPriorityLua(9, 0);
    node->retain();
    uninstall();

    // No engine to tell: nothing happens, nothing breaks.
    node->onEnter();
    node->onExit();
    node->update(0.5f);
    node->unregisterScriptHandler();
    EXPECT_EQ(node->getScriptHandler(), 0);
    node->unscheduleUpdate();
    node->release();
}

TEST_F(NodeScriptTest, HandlersAreGivenBackToTheEngineWhenReplacedOrDropped)
{
    install();
    CCNode* node = CCNode::create();
    node->registerScriptHandler(21);
    node->registerScriptHandler(22);
    EXPECT_EQ(engine->removedHandlers, (std::vector<int>{21}));
    node->unregisterScriptHandler();
    EXPECT_EQ(engine->removedHandlers, (std::vector<int>{21, 22}));

    // The scheduled Lua update is called with the frame delta and given back when unscheduled.
    node->scheduleUpdateWithPriorityLua(30, 0);
    node->update(0.25f);
    ASSERT_EQ(engine->schedules.size(), 1u);
    EXPECT_EQ(engine->schedules[0].first, 30);
    EXPECT_FLOAT_EQ(engine->schedules[0].second, 0.25f);
    node->scheduleUpdateWithPriorityLua(31, 0);
    EXPECT_EQ(engine->removedHandlers, (std::vector<int>{21, 22, 30}));
    node->unscheduleUpdate();
    EXPECT_EQ(engine->removedHandlers, (std::vector<int>{21, 22, 30, 31}));
    node->update(0.25f);
    EXPECT_EQ(engine->schedules.size(), 1u);

    // A destroyed node gives back the handler it still holds.
    node->registerScriptHandler(40);
    nodetest::NodeTest::TearDown();
    EXPECT_EQ(engine->removedHandlers.back(), 40);
}

} // namespace
