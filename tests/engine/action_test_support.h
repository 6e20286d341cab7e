// Shared set-up of the action tests: a private action manager stepped by hand with fixed frame
// times, nodes that use it, and small recording actions.
#ifndef KESTREL_TESTS_ACTION_TEST_SUPPORT_H
#define KESTREL_TESTS_ACTION_TEST_SUPPORT_H

#include "actions/CCActionEase.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionManager.h"
#include "base_nodes/CCNode.h"
#include "cocoa/CCAutoreleasePool.h"
#include "support/CCPointExtension.h"

#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

namespace actiontest
{

// A node that reports its destruction.
class WatchedNode : public cocos2d::CCNodeRGBA
{
public:
    explicit WatchedNode(bool* pDestroyed = NULL) : m_pDestroyed(pDestroyed) {}
    ~WatchedNode()
    {
        if (m_pDestroyed)
        {
            *m_pDestroyed = true;
        }
    }

private:
    bool* m_pDestroyed;
};

// Calls a function from a call-func action: selectors need a CCObject to be called on.
class Callback : public cocos2d::CCObject
{
public:
    explicit Callback(std::function<void(cocos2d::CCNode*)> fn) : m_fn(fn) {}
    void run() { m_fn(NULL); }
    void runWithNode(cocos2d::CCNode* pNode) { m_fn(pNode); }
    void runWithNodeAndData(cocos2d::CCNode* pNode, void* pData)
    {
        lastData = pData;
        m_fn(pNode);
    }
    void runWithObject(cocos2d::CCObject* pObject)
    {
        lastObject = pObject;
        m_fn(NULL);
    }

    void* lastData = NULL;
    cocos2d::CCObject* lastObject = NULL;

private:
    std::function<void(cocos2d::CCNode*)> m_fn;
};

// An interval action that only remembers the progress it was last given.
class ProbeAction : public cocos2d::CCActionInterval
{
public:
    static ProbeAction* create(float d)
    {
        ProbeAction* p = new ProbeAction();
        p->initWithDuration(d);
        p->autorelease();
        return p;
    }
    virtual void update(float t)
    {
        last = t;
        ++updates;
    }
    virtual cocos2d::CCObject* copyWithZone(cocos2d::CCZone* pZone)
    {
        ProbeAction* p = new ProbeAction();
        p->initWithDuration(m_fDuration);
        return p;
    }
    float last = -1;
    int updates = 0;
};

class ActionTest : public ::testing::Test
{
protected:
    cocos2d::CCActionManager* manager = NULL;
    std::vector<std::string> log;

    void SetUp() override
    {
        cocos2d::CCPoolManager::sharedPoolManager()->push();
        manager = new cocos2d::CCActionManager();
    }

    void TearDown() override
    {
        // Nodes and the manager hold each other while actions run.
        manager->removeAllActions();
        for (size_t i = 0; i < m_objects.size(); ++i)
        {
            m_objects[i]->release();
        }
        m_objects.clear();
        manager->release();
        cocos2d::CCPoolManager::sharedPoolManager()->pop();
    }

    // A node held by the test that uses the test's manager.
    WatchedNode* node(bool* pDestroyed = NULL)
    {
        WatchedNode* n = new WatchedNode(pDestroyed);
        n->init();
        n->setActionManager(manager);
        m_objects.push_back(n);
        return n;
    }

    // A selector target that appends to the log, held by the test.
    Callback* callback(std::function<void(cocos2d::CCNode*)> fn)
    {
        Callback* c = new Callback(fn);
        m_objects.push_back(c);
        return c;
    }

    // A call-func action that appends an entry to the log.
    cocos2d::CCCallFunc* logCall(const std::string& entry)
    {
        std::vector<std::string>* pLog = &log;
        Callback* c = callback([pLog, entry](cocos2d::CCNode*) { pLog->push_back(entry); });
        return cocos2d::CCCallFunc::create(c, callfunc_selector(Callback::run));
    }

    cocos2d::CCCallFunc* call(std::function<void(cocos2d::CCNode*)> fn)
    {
        return cocos2d::CCCallFunc::create(callback(fn), callfunc_selector(Callback::run));
    }

    cocos2d::CCCallFuncN* callN(std::function<void(cocos2d::CCNode*)> fn)
    {
        return cocos2d::CCCallFuncN::create(callback(fn), callfuncN_selector(Callback::runWithNode));
    }

    void run(cocos2d::CCAction* action, cocos2d::CCNode* target)
    {
        manager->addAction(action, target, false);
    }

    void tick(float dt, int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            manager->update(dt);
        }
    }

    unsigned int running(cocos2d::CCNode* target) { return manager->numberOfRunningActionsInTarget(target); }

private:
    std::vector<cocos2d::CCObject*> m_objects;
};

} // namespace actiontest

#endif
