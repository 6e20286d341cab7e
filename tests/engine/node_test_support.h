// Shared helpers of the scene-graph tests: a node that records its draws and events, a script
// engine that records node events, and a fixture that drains the autorelease pool.
#ifndef KESTREL_TESTS_NODE_TEST_SUPPORT_H
#define KESTREL_TESTS_NODE_TEST_SUPPORT_H

#include "base_nodes/CCNode.h"
#include "cocoa/CCAutoreleasePool.h"
#include "script_support/CCScriptSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace nodetest
{

// A node with a name that appends "draw:<name>" (and its lifecycle calls) to a shared log, and
// runs optional hooks from its cleanup and onExit.
class CountingNode : public cocos2d::CCNode
{
public:
    static CountingNode* make(const std::string& name, std::vector<std::string>* log)
    {
        CountingNode* node = new CountingNode(name, log);
        node->init();
        node->autorelease();
        return node;
    }

    virtual void draw(cocos2d::NodeVisitor* visitor = NULL)
    {
        ++draws;
        lastVisitor = visitor;
        record("draw:");
    }
    virtual void onEnter()
    {
        record("enter:");
        cocos2d::CCNode::onEnter();
    }
    virtual void onExit()
    {
        record("exit:");
        cocos2d::CCNode::onExit();
        if (onExitHook)
        {
            onExitHook(this);
        }
    }
    virtual void cleanup()
    {
        record("cleanup:");
        cocos2d::CCNode::cleanup();
        if (onCleanupHook)
        {
            onCleanupHook(this);
        }
    }

    const std::string name;
    int draws = 0;
    cocos2d::NodeVisitor* lastVisitor = NULL;
    std::function<void(CountingNode*)> onExitHook;
    std::function<void(CountingNode*)> onCleanupHook;

private:
    CountingNode(std::string n, std::vector<std::string>* log) : name(std::move(n)), m_pLog(log) {}
    void record(const char* what)
    {
        if (m_pLog)
        {
            m_pLog->push_back(what + name);
        }
    }
    std::vector<std::string>* m_pLog;
};

// A script engine that records the node events it is asked to raise, as "<tag>:<action>".
class RecordingScriptEngine : public cocos2d::CCScriptEngineProtocol
{
public:
    std::vector<std::string> events;
    std::vector<int> removedHandlers;
    std::vector<std::pair<int, float>> schedules;

    virtual cocos2d::ccScriptType getScriptType() { return cocos2d::kScriptTypeLua; }
    virtual void removeScriptObjectByCCObject(cocos2d::CCObject*) {}
    virtual void removeScriptHandler(int nHandler) { removedHandlers.push_back(nHandler); }
    virtual int executeString(const char*) { return 0; }
    virtual int executeScriptFile(const char*) { return 0; }
    virtual int executeGlobalFunction(const char*) { return 0; }
    virtual int executeMenuItemKeyEvent(cocos2d::CCMenuItem*, bool) { return 0; }
    virtual int executeInputBoxEvent(int, const char*, bool) { return 0; }
    virtual int executeMessageBoxEvent(int, int) { return 0; }
    virtual int executeNodeEvent(cocos2d::CCNode* pNode, int nAction)
    {
        events.push_back(std::to_string(pNode->getTag()) + ":" + std::to_string(nAction));
        return 0;
    }
    virtual int executeMenuItemEvent(cocos2d::CCMenuItem*) { return 0; }
    virtual int executeMenuItemEnabledEvent(cocos2d::CCMenuItem*) { return 0; }
    virtual int executeNotificationEvent(cocos2d::CCNotificationCenter*, const char*) { return 0; }
    virtual int executeCallFuncActionEvent(cocos2d::CCCallFunc*, cocos2d::CCObject*) { return 0; }
    virtual int executeSchedule(int nHandler, float dt, cocos2d::CCNode*)
    {
        schedules.push_back(std::make_pair(nHandler, dt));
        return 0;
    }
    virtual int executeLayerTouchesEvent(cocos2d::CCLayer*, int, cocos2d::CCSet*) { return 0; }
    virtual int executeLayerPreTouchEvent(cocos2d::CCLayer*, int, cocos2d::CCTouch*) { return 0; }
    virtual int executeLayerTouchEvent(cocos2d::CCLayer*, int, cocos2d::CCTouch*) { return 0; }
    virtual int executeTextFieldCharEvent(cocos2d::CCTextField*, const char*, int) { return 0; }
    virtual int executeLayerKeypadEvent(cocos2d::CCLayer*, int) { return 0; }
    virtual int executeAccelerometerEvent(cocos2d::CCLayer*, cocos2d::CCAcceleration*) { return 0; }
    virtual int executeEvent(int, const char*, cocos2d::CCObject*, const char*) { return 0; }
    virtual bool handleAssert(bool, const char*) { return false; }
};

// Drains the autorelease pool after each test, so autoreleased nodes die inside the test run.
class NodeTest : public ::testing::Test
{
protected:
    void TearDown() override { cocos2d::CCPoolManager::sharedPoolManager()->pop(); }
};

} // namespace nodetest

#endif
