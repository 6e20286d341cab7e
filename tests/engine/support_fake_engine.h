/*
 * Supplies a script engine for tests that does nothing for script calls but records notification
 * events, removed handlers and assertion reports for a test to inspect afterwards. Every execute
 * method returns 0 except executeNotificationEvent, which records the call, runs the optional
 * onNotification hook and returns 1. handleAssert records and prints each report and answers with
 * whatever assertAnswer holds. ScopedFakeEngine creates one engine, hands it to the shared
 * script-engine manager on construction and removes it on destruction, so the engine pointer is
 * usable only while that scope lives.
 */
#ifndef KESTREL_TESTS_SUPPORT_FAKE_ENGINE_H
#define KESTREL_TESTS_SUPPORT_FAKE_ENGINE_H

#include "script_support/CCScriptSupport.h"
#include "support/CCNotificationCenter.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// A script engine that records the events the engine raises; installed for the length of a test.
class FakeScriptEngine : public cocos2d::CCScriptEngineProtocol
{
public:
    struct NotificationCall
    {
        std::string name;
        int handler;
    };

    // One entry per handleAssert call, in call order: the condition and the message, with a null
    // message stored as an empty string.
    std::vector<std::pair<bool, std::string>> asserts;
    std::vector<NotificationCall> notifications;
    std::vector<int> removedHandlers;
    // What handleAssert returns; false unless a test sets it.
    bool assertAnswer = false;
    // Runs inside executeNotificationEvent, after the call is recorded.
    std::function<void(const char*)> onNotification;

    cocos2d::ccScriptType getScriptType() { return cocos2d::kScriptTypeLua; }
    void removeScriptObjectByCCObject(cocos2d::CCObject*) {}
    void removeScriptHandler(int nHandler) { removedHandlers.push_back(nHandler); }
    int executeString(const char*) { return 0; }
    int executeScriptFile(const char*) { return 0; }
    int executeGlobalFunction(const char*) { return 0; }
    int executeMenuItemKeyEvent(cocos2d::CCMenuItem*, bool) { return 0; }
    int executeInputBoxEvent(int, const char*, bool) { return 0; }
    int executeMessageBoxEvent(int, int) { return 0; }
    int executeNodeEvent(cocos2d::CCNode*, int) { return 0; }
    int executeMenuItemEvent(cocos2d::CCMenuItem*) { return 0; }
    int executeMenuItemEnabledEvent(cocos2d::CCMenuItem*) { return 0; }
    int executeNotificationEvent(cocos2d::CCNotificationCenter* pCenter, const char* pszName)
    {
        // The handler is read from the centre at call time, so pCenter must not be null; the entry
        // is recorded before the hook runs, so the hook already sees it.
        notifications.push_back(NotificationCall{pszName, pCenter->getScriptHandler()});
        if (onNotification)
            onNotification(pszName);
        return 1;
    }
    int executeCallFuncActionEvent(cocos2d::CCCallFunc*, cocos2d::CCObject*) { return 0; }
    int executeSchedule(int, float, cocos2d::CCNode*) { return 0; }
    int executeLayerTouchesEvent(cocos2d::CCLayer*, int, cocos2d::CCSet*) { return 0; }
    int executeLayerPreTouchEvent(cocos2d::CCLayer*, int, cocos2d::CCTouch*) { return 0; }
    int executeLayerTouchEvent(cocos2d::CCLayer*, int, cocos2d::CCTouch*) { return 0; }
    int executeTextFieldCharEvent(cocos2d::CCTextField*, const char*, int) { return 0; }
    int executeLayerKeypadEvent(cocos2d::CCLayer*, int) { return 0; }
    int executeAccelerometerEvent(cocos2d::CCLayer*, cocos2d::CCAcceleration*) { return 0; }
    int executeEvent(int, const char*, cocos2d::CCObject*, const char*) { return 0; }
    bool handleAssert(bool bCondition, const char* pszMessage)
    {
        asserts.push_back(std::make_pair(bCondition, std::string(pszMessage ? pszMessage : "")));
        // Seen by death tests in builds where the standard assertion then stops the process.
        fprintf(stderr, "handleAssert: %s\n", pszMessage ? pszMessage : "");
        // Returning the test-chosen answer lets a test decide how the caller goes on after a
        // failed assertion.
        return assertAnswer;
    }
};

// Installs a FakeScriptEngine for one scope; the manager deletes it on removal.
class ScopedFakeEngine
{
public:
    ScopedFakeEngine() : engine(new FakeScriptEngine())
    {
        cocos2d::CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
    }
    ~ScopedFakeEngine() { cocos2d::CCScriptEngineManager::sharedManager()->removeScriptEngine(); }
    // Created here and given to the manager at once; after the destructor's removal it no longer
    // points to a live engine.
    FakeScriptEngine* engine;
};

#endif
