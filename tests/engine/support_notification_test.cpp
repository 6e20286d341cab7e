/*
 * Exercises CCNotificationCenter through gtest. It covers plain observers, which are registered
 * with a target, a selector, a name and an optional object filter. It also covers script observers
 * that forward to a fake script engine, and the shared centre's purge and clear-all calls. Each
 * test pushes an autorelease pool and builds its own centre, and TearDown releases both, so
 * Listener targets made through listener() live for the whole test. Listener appends its name to
 * the fixture's log on each call, which is how tests check who ran and in what order. Its action
 * hook lets a callback change the centre in the middle of a post.
 */
#include "support_fake_engine.h"
#include "cocoa/CCAutoreleasePool.h"
#include "support/CCNotificationCenter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

USING_NS_CC;

namespace
{
// An observer target whose callback runs a test-supplied action.
class Listener : public CCObject
{
public:
    // destroyed is optional; when given, the destructor bumps it, so a test can see the moment the
    // target is actually freed.
    Listener(std::vector<std::string>* log, const std::string& name, int* destroyed = NULL)
        : m_pLog(log), m_name(name), m_pDestroyed(destroyed)
    {
    }
    ~Listener()
    {
        if (m_pDestroyed)
            ++*m_pDestroyed;
    }
    // Logs the call before running action, so an action that removes or frees this listener still
    // leaves its entry in the log.
    void onEvent(CCObject* obj)
    {
        m_pLog->push_back(m_name);
        lastObject = obj;
        if (action)
            action();
    }

    // Empty by default; tests set it to change the centre from inside a callback.
    std::function<void()> action;
    // Raw pointer with no retain taken; tests only compare it.
    CCObject* lastObject = NULL;

private:
    // Not owned; points at the fixture's log, which is destroyed only after TearDown has popped
    // the pool that frees the listeners.
    std::vector<std::string>* m_pLog;
    std::string m_name;
    int* m_pDestroyed;
};

class NotificationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fresh pool per test collects every autorelease made here, so popping it in TearDown
        // frees the listeners.
        CCPoolManager::sharedPoolManager()->push();
        // A private centre per test, so observers from one test cannot answer posts in another.
        center = new CCNotificationCenter();
    }
    void TearDown() override
    {
        // The centre is released before the pool pops, so it no longer exists when the listener
        // targets are freed.
        center->release();
        CCPoolManager::sharedPoolManager()->pop();
    }

    // Autoreleased into the test's pool, so callers never release it.
    Listener* listener(const std::string& name)
    {
        Listener* l = new Listener(&log, name);
        l->autorelease();
        return l;
    }

    CCNotificationCenter* center;
    std::vector<std::string> log;
};
} // namespace

TEST_F(NotificationTest, ObjectFilter)
{
    CCObject* a = new CCObject();
    CCObject* b = new CCObject();
    struct Case
    {
        CCObject* observed;
        CCObject* posted;
        bool called;
        CCObject* received;
    };
    // Each row gives the observed filter, the posted object, whether the callback runs, and what
    // lastObject ends up as. A NULL on either side matches anything, and two different objects do
    // not match. The callback gets the posted object, or the filter when nothing was posted: {a,
    // NULL} yields a.
    const Case cases[] = {
        {NULL, NULL, true, NULL}, {NULL, a, true, a},  {a, NULL, true, a},
        {a, a, true, a},          {a, b, false, NULL},
    };
    // A new listener per row keeps lastObject at NULL for the row where no call is expected.
    for (const Case& c : cases)
    {
        Listener* l = listener("l");
        center->addObserver(l, callfuncO_selector(Listener::onEvent), "evt", c.observed);
        log.clear();
        center->postNotification("evt", c.posted);
        // Posting another name must add nothing to the log, which shows that the name must match
        // as well as the object.
        center->postNotification("other", c.posted);
        EXPECT_EQ(c.called ? 1u : 0u, log.size());
        EXPECT_EQ(c.received, l->lastObject);
        // Removed after each row so earlier rows' observers cannot answer later posts.
        center->removeObserver(l, "evt");
    }
    a->release();
    b->release();
}

TEST_F(NotificationTest, AddRemoveAndDuplicates)
{
    Listener* x = listener("x");
    Listener* y = listener("y");
    center->addObserver(x, callfuncO_selector(Listener::onEvent), "evt", NULL);
    center->addObserver(x, callfuncO_selector(Listener::onEvent), "evt", NULL); // ignored
    center->addObserver(x, callfuncO_selector(Listener::onEvent), "evt2", NULL);
    center->addObserver(y, callfuncO_selector(Listener::onEvent), "evt", NULL);
    // Observers run in registration order, and the duplicate add leaves a single x entry.
    center->postNotification("evt");
    EXPECT_EQ((std::vector<std::string>{"x", "y"}), log);

    // Returns how many observers were removed: x had evt and evt2, so 2, and a second call finds
    // none.
    EXPECT_EQ(2, center->removeAllObservers(x));
    EXPECT_EQ(0, center->removeAllObservers(x));
    log.clear();
    center->postNotification("evt");
    center->postNotification("evt2");
    EXPECT_EQ(std::vector<std::string>{"y"}, log);

    // Removal by target and name; afterwards nobody hears evt.
    center->removeObserver(y, "evt");
    log.clear();
    center->postNotification("evt");
    EXPECT_TRUE(log.empty());
}

TEST_F(NotificationTest, ObserversChangedDuringAPost)
{
    int destroyed = 0;
    Listener* first = listener("first");
    // Not autoreleased: the test holds the only reference and drops it inside first's callback,
    // which the destroyed counter confirms.
    Listener* doomed = new Listener(&log, "doomed", &destroyed);
    Listener* self = listener("self");
    Listener* late = listener("late");
    // Order on evt is first, self, doomed.
    center->addObserver(first, callfuncO_selector(Listener::onEvent), "evt", NULL);
    center->addObserver(self, callfuncO_selector(Listener::onEvent), "evt", NULL);
    center->addObserver(doomed, callfuncO_selector(Listener::onEvent), "evt", NULL);

    // The first observer removes a later one and destroys its target, then adds a new observer.
    first->action = [&]()
    {
        center->removeObserver(doomed, "evt");
        doomed->release();
        center->addObserver(late, callfuncO_selector(Listener::onEvent), "evt", NULL);
    };
    // self removes its own observer while it is being called.
    self->action = [&]() { center->removeObserver(self, "evt"); };
    // Trace: first runs, removes and frees doomed, and adds late. self runs once and removes
    // itself. doomed is never called, and late, added during the post, is not called in this post.
    // Log: first, self.
    center->postNotification("evt");
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ((std::vector<std::string>{"first", "self"}), log);

    first->action = nullptr;
    log.clear();
    // Second post: self and doomed are gone, and late now runs after first.
    center->postNotification("evt");
    EXPECT_EQ((std::vector<std::string>{"first", "late"}), log);
}

TEST_F(NotificationTest, SharedCentrePurgedFromInsideAPost)
{
    CCNotificationCenter* shared = CCNotificationCenter::sharedNotificationCenter();
    Listener* a = listener("a");
    Listener* b = listener("b");
    // a purges the shared centre while that centre is posting.
    a->action = [&]() { CCNotificationCenter::purgeNotificationCenter(); };
    shared->addObserver(a, callfuncO_selector(Listener::onEvent), "evt", NULL);
    shared->addObserver(b, callfuncO_selector(Listener::onEvent), "evt", NULL);
    // b is still called after the purge inside a's callback, so the post finishes over the
    // observers it started with.
    shared->postNotification("evt");
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), log);
    // Purged again so later tests get a new shared centre.
    CCNotificationCenter::purgeNotificationCenter();
}

TEST_F(NotificationTest, ScriptObserversReachTheScriptEngineWithTheirHandler)
{
    // Provides the FakeScriptEngine that script observers call into for this test; it records each
    // call and each handler handed back.
    ScopedFakeEngine scoped;
    FakeScriptEngine* engine = scoped.engine;
    Listener* t1 = listener("t1");
    Listener* t2 = listener("t2");
    center->registerScriptObserver(t1, 11, "evt");
    center->registerScriptObserver(t1, 12, "evt"); // same target and name: ignored
    center->registerScriptObserver(t2, 21, "evt");
    center->registerScriptObserver(t2, 22, "other");
    // Gives the first handler registered for a name, and 0 when none is registered.
    EXPECT_EQ(11, center->getObserverHandlerByName("evt"));
    EXPECT_EQ(22, center->getObserverHandlerByName("other"));
    EXPECT_EQ(0, center->getObserverHandlerByName("nothing"));

    // Script observers of evt run in registration order, 11 then 21, and the ignored 12 never
    // appears. No centre-wide handler is set yet, so getScriptHandler is 0.
    center->postNotification("evt");
    ASSERT_EQ(2u, engine->notifications.size());
    EXPECT_EQ(11, engine->notifications[0].handler);
    EXPECT_EQ(21, engine->notifications[1].handler);
    EXPECT_EQ("evt", engine->notifications[1].name);
    EXPECT_EQ(0, center->getScriptHandler());

    // The centre-wide observer hears every name, after the observers of that name.
    center->registerScriptObserver(5);
    engine->notifications.clear();
    center->postNotification("other");
    ASSERT_EQ(2u, engine->notifications.size());
    EXPECT_EQ(22, engine->notifications[0].handler);
    EXPECT_EQ(5, engine->notifications[1].handler);
    EXPECT_EQ(5, center->getScriptHandler());

    // Removing a script observer gives its handler back to the engine.
    center->unregisterScriptObserver(t1, "evt");
    EXPECT_EQ(std::vector<int>{11}, engine->removedHandlers);
    // With 11 removed, 21 becomes the first handler for evt.
    EXPECT_EQ(21, center->getObserverHandlerByName("evt"));
    // Setting a new centre-wide handler hands the old one, 5, back to the engine.
    center->registerScriptObserver(6);
    EXPECT_EQ((std::vector<int>{11, 5}), engine->removedHandlers);
}

TEST_F(NotificationTest, ScriptObserverUnregisteringItselfDuringItsCall)
{
    ScopedFakeEngine scoped;
    FakeScriptEngine* engine = scoped.engine;
    Listener* t1 = listener("t1");
    Listener* t2 = listener("t2");
    center->registerScriptObserver(t1, 11, "evt");
    center->registerScriptObserver(t2, 21, "evt");
    // Runs on the first delivery and unregisters both observers of evt.
    engine->onNotification = [&](const char*)
    {
        center->unregisterScriptObserver(t1, "evt");
        center->unregisterScriptObserver(t2, "evt");
    };
    // t2 was unregistered before its turn, so only handler 11 is called. Both handlers still go
    // back to the engine, in removal order.
    center->postNotification("evt");
    ASSERT_EQ(1u, engine->notifications.size());
    EXPECT_EQ(11, engine->notifications[0].handler);
    EXPECT_EQ((std::vector<int>{11, 21}), engine->removedHandlers);
}

TEST_F(NotificationTest, RemoveAllObserversEmptiesTheSharedCentre)
{
    ScopedFakeEngine scoped;
    CCNotificationCenter* shared = CCNotificationCenter::sharedNotificationCenter();
    Listener* a = listener("a");
    shared->addObserver(a, callfuncO_selector(Listener::onEvent), "evt", NULL);
    shared->registerScriptObserver(a, 31, "evt2");

    // Without a centre-wide script observer only the list is emptied.
    CCNotificationCenter::removeAllObservers();
    // The named script observer's handler 31 is handed back by the clear.
    EXPECT_EQ(std::vector<int>{31}, scoped.engine->removedHandlers);
    shared->postNotification("evt");
    shared->postNotification("evt2");
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(scoped.engine->notifications.empty());

    // With a centre-wide handler set, the clear also hands back 9 and resets getScriptHandler to
    // 0.
    shared->registerScriptObserver(9);
    CCNotificationCenter::removeAllObservers();
    EXPECT_EQ((std::vector<int>{31, 9}), scoped.engine->removedHandlers);
    EXPECT_EQ(0, shared->getScriptHandler());
    CCNotificationCenter::purgeNotificationCenter();
}

TEST_F(NotificationTest, ScriptObserversWithoutAnEngineAreSkipped)
{
    Listener* a = listener("a");
    center->registerScriptObserver(a, 3, "evt");
    center->registerScriptObserver(4);
    center->addObserver(a, callfuncO_selector(Listener::onEvent), "evt2", NULL);
    center->postNotification("evt");
    center->postNotification("evt2");
    EXPECT_EQ(std::vector<std::string>{"a"}, log);
}
