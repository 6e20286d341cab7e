// Shared pieces of the touch tests: a node that is its own touch delegate and records what it is
// offered, touches made by hand, and a fixture with a fresh director running a scene (no view).
#ifndef KESTREL_TESTS_TOUCH_SUPPORT_H
#define KESTREL_TESTS_TOUCH_SUPPORT_H

#include "CCDirector.h"
#include "cocoa/CCSet.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchDispatcher.h"
#include "touch_dispatcher/CCTouchHandler.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace touchtest
{

using Log = std::vector<std::string>;

/**
 * A node that is its own touch delegate. Each call appends "<name>:<what>" to a shared log:
 * "pre<phase>", "began", "moved", "ended", "cancelled", "touches<phase>:<count>". It claims began
 * touches when `claims` is set and lets its children go first when `childrenFirst` is set. Hooks
 * run after the call is logged.
 */
class Probe : public cocos2d::CCNode, public cocos2d::CCTouchDelegate
{
public:
    static Probe* make(const std::string& name, Log* log)
    {
        Probe* p = new Probe(name, log);
        p->init();
        p->autorelease();
        return p;
    }

    // Gives the probe its own node handler (the way layers and menus take touches in the tree).
    Probe* withHandler(bool swallows = true, bool claims = true)
    {
        this->claims = claims;
        registerNodeTouchHandler(this, 0, swallows);
        return this;
    }

    bool ccTouchPreDispatch(cocos2d::CCTouch* touch, cocos2d::CCEvent*, int phase) override
    {
        record("pre" + std::to_string(phase));
        if (onPre)
            onPre(touch, phase);
        return childrenFirst;
    }
    bool ccTouchBegan(cocos2d::CCTouch* touch, cocos2d::CCEvent*) override
    {
        record("began");
        if (onPhase)
            onPhase(touch, cocos2d::CCTOUCHBEGAN);
        return claims;
    }
    void ccTouchMoved(cocos2d::CCTouch* touch, cocos2d::CCEvent*) override
    {
        record("moved");
        if (onPhase)
            onPhase(touch, cocos2d::CCTOUCHMOVED);
    }
    void ccTouchEnded(cocos2d::CCTouch* touch, cocos2d::CCEvent*) override
    {
        record("ended");
        if (onPhase)
            onPhase(touch, cocos2d::CCTOUCHENDED);
    }
    void ccTouchCancelled(cocos2d::CCTouch* touch, cocos2d::CCEvent*) override
    {
        record("cancelled");
        if (onPhase)
            onPhase(touch, cocos2d::CCTOUCHCANCELLED);
    }
    void ccTouchesBegan(cocos2d::CCSet* touches, cocos2d::CCEvent*) override { recordSet(0, touches); }
    void ccTouchesMoved(cocos2d::CCSet* touches, cocos2d::CCEvent*) override { recordSet(1, touches); }
    void ccTouchesEnded(cocos2d::CCSet* touches, cocos2d::CCEvent*) override { recordSet(2, touches); }
    void ccTouchesCancelled(cocos2d::CCSet* touches, cocos2d::CCEvent*) override { recordSet(3, touches); }

    // Off the stage the node handler goes, as a layer's does: it retains the probe.
    void onExit() override
    {
        unregisterNodeTouchHandler();
        cocos2d::CCNode::onExit();
    }

    ~Probe() override
    {
        if (destroyed)
            *destroyed = true;
    }

    const std::string name;
    bool claims = true;
    bool childrenFirst = true;
    bool* destroyed = nullptr;
    std::function<void(cocos2d::CCTouch*, int)> onPre;
    std::function<void(cocos2d::CCTouch*, int)> onPhase;

private:
    Probe(std::string n, Log* log) : name(std::move(n)), m_log(log) {}
    void record(const std::string& what)
    {
        if (m_log)
            m_log->push_back(name + ":" + what);
    }
    void recordSet(int phase, cocos2d::CCSet* touches)
    {
        record("touches" + std::to_string(phase) + ":" + std::to_string(touches->count()));
    }
    Log* m_log;
};

// A touch at a point in view coordinates; autoreleased.
inline cocos2d::CCTouch* makeTouch(int id, float x = 0, float y = 0)
{
    cocos2d::CCTouch* t = new cocos2d::CCTouch();
    t->setTouchInfo(id, x, y);
    t->autorelease();
    return t;
}

inline cocos2d::CCSet* setOf(std::initializer_list<cocos2d::CCTouch*> touches)
{
    cocos2d::CCSet* s = cocos2d::CCSet::create();
    for (cocos2d::CCTouch* t : touches)
        s->addObject(t);
    return s;
}

inline std::string joined(const Log& log)
{
    std::string out;
    for (const std::string& s : log)
        out += (out.empty() ? "" : " ") + s;
    return out;
}

// A fresh director without a view; runScene makes a scene the running one.
class DirectorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Whatever director an earlier test left goes first.
        cocos2d::CCDirector::sharedDirector()->end();
        cocos2d::CCDirector::sharedDirector()->mainLoop();
        director = cocos2d::CCDirector::sharedDirector();
        dispatcher = director->getTouchDispatcher();
    }

    void TearDown() override
    {
        director->end();
        director->mainLoop();
    }

    cocos2d::CCScene* runScene()
    {
        cocos2d::CCScene* scene = cocos2d::CCScene::create();
        director->runWithScene(scene);
        director->mainLoop();
        EXPECT_EQ(scene, director->getRunningScene());
        return scene;
    }

    void dispatch(cocos2d::CCSet* touches, int phase, cocos2d::CCTouchDelegate* excluded = nullptr)
    {
        dispatcher->touches(touches, nullptr, phase, excluded);
    }

    cocos2d::CCDirector* director = nullptr;
    cocos2d::CCTouchDispatcher* dispatcher = nullptr;
    Log log;
};

} // namespace touchtest

#endif
