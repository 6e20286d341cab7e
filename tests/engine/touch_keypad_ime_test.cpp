// The keypad dispatcher (order, deferred changes, clearing) and the IME dispatcher (attaching,
// detaching, routing text, delegates going away).
#include "keypad_dispatcher/CCKeypadDispatcher.h"
#include "text_input_node/CCIMEDispatcher.h"

#include "cocoa/CCAutoreleasePool.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace cocos2d;

namespace
{

using Log = std::vector<std::string>;

// A keypad delegate that logs "name:back" or "name:menu" into a shared log. After logging a back
// click it runs onKey, so a test can change the dispatcher from inside a dispatch. Its destructor
// sets *destroyed when that pointer is given.
class KeyProbe : public CCObject, public CCKeypadDelegate
{
public:
    KeyProbe(std::string n, Log* log) : name(std::move(n)), m_log(log) {}
    ~KeyProbe() override
    {
        if (destroyed)
            *destroyed = true;
    }
    void keyBackClicked() override
    {
        m_log->push_back(name + ":back");
        if (onKey)
            onKey();
    }
    void keyMenuClicked() override { m_log->push_back(name + ":menu"); }

    const std::string name;
    bool* destroyed = nullptr;
    // Runs only on back clicks, never on menu clicks, so the nested menu dispatch in
    // ChangesDuringADispatchWaitForItsEnd does not re-enter the hook.
    std::function<void()> onKey;

private:
    Log* m_log;
};

// Joins entries with single spaces: {"a:back", "b:back"} gives "a:back b:back", and an empty log
// gives "".
std::string joined(const Log& log)
{
    std::string out;
    for (const std::string& s : log)
        out += (out.empty() ? "" : " ") + s;
    return out;
}

class KeypadDispatcherTest : public ::testing::Test
{
protected:
    void SetUp() override { dispatcher = new CCKeypadDispatcher(); }
    // The dispatcher is released first so its handlers let go of their delegates. Popping the pool
    // then frees what was autoreleased, and the references that probe() created are released last.
    void TearDown() override
    {
        dispatcher->release();
        CCPoolManager::sharedPoolManager()->pop();
        for (KeyProbe* p : probes)
            p->release();
    }
    // Owned by the test; the dispatcher's handlers take their own references.
    KeyProbe* probe(const char* name)
    {
        // The new probe starts with the one reference that TearDown releases. A probe made
        // directly with new is not in this list, so its test must release it.
        probes.push_back(new KeyProbe(name, &log));
        return probes.back();
    }

    CCKeypadDispatcher* dispatcher = nullptr;
    std::vector<KeyProbe*> probes;
    Log log;
};

TEST_F(KeypadDispatcherTest, EveryDelegateInOrderOnceEach)
{
    KeyProbe* a = probe("a");
    dispatcher->addDelegate(a);
    dispatcher->addDelegate(probe("b"));
    // Adding a second time leaves one registration: the expected log has a once per message, in
    // the order first added. Type 3 is neither back nor menu, so its dispatch returns false.
    dispatcher->addDelegate(a);
    EXPECT_TRUE(dispatcher->dispatchKeypadMSG(kTypeBackClicked));
    EXPECT_TRUE(dispatcher->dispatchKeypadMSG(kTypeMenuClicked));
    EXPECT_FALSE(dispatcher->dispatchKeypadMSG((ccKeypadMSGType)3));
    EXPECT_EQ("a:back b:back a:menu b:menu", joined(log));
}

TEST_F(KeypadDispatcherTest, HandlersKeepTheirDelegatesAlive)
{
    bool destroyed = false;
    KeyProbe* a = new KeyProbe("a", &log);
    a->destroyed = &destroyed;
    dispatcher->addDelegate(a);
    // After this the test holds no reference to a. It is not in probes either, so TearDown does
    // not release it again.
    a->release();
    // The handler was autoreleased: from now on the dispatcher holds it alone.
    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_FALSE(destroyed);
    dispatcher->dispatchKeypadMSG(kTypeBackClicked);
    dispatcher->removeDelegate(a);
    // The dispatcher was the only holder, so removal destroys the delegate at once.
    EXPECT_TRUE(destroyed);
    EXPECT_EQ("a:back", joined(log));
}

TEST_F(KeypadDispatcherTest, ChangesDuringADispatchWaitForItsEnd)
{
    KeyProbe* a = probe("a");
    KeyProbe* b = probe("b");
    KeyProbe* c = probe("c");
    dispatcher->addDelegate(a);
    dispatcher->addDelegate(b);
    // Keeps the second back dispatch below from repeating the removal and the addition.
    bool first = true;
    a->onKey = [&]
    {
        if (!first)
            return;
        first = false;
        dispatcher->removeDelegate(b);
        dispatcher->addDelegate(c);
        // A nested dispatch does not apply them either.
        dispatcher->dispatchKeypadMSG(kTypeMenuClicked);
        EXPECT_EQ(2u, dispatcher->getDelegateCount());
    };
    dispatcher->dispatchKeypadMSG(kTypeBackClicked);
    // b is still called for both the nested menu and the outer back, and c is not called at all.
    // Both changes take effect only once the outer dispatch ends, as the next dispatch shows.
    EXPECT_EQ("a:back a:menu b:menu b:back", joined(log));
    log.clear();
    dispatcher->dispatchKeypadMSG(kTypeBackClicked);
    EXPECT_EQ("a:back c:back", joined(log));
}

TEST_F(KeypadDispatcherTest, RemoveAllTakesPendingAdditionsWithIt)
{
    KeyProbe* a = probe("a");
    KeyProbe* b = probe("b");
    KeyProbe* c = probe("c");
    dispatcher->addDelegate(a);
    // These are queued in order during the dispatch. The clear discards the pending addition of b,
    // so only c, added after it, survives.
    a->onKey = [&]
    {
        dispatcher->addDelegate(b);
        dispatcher->removeAllDelegates();
        dispatcher->addDelegate(c);
    };
    dispatcher->dispatchKeypadMSG(kTypeBackClicked);
    EXPECT_EQ(1u, dispatcher->getDelegateCount());
    log.clear();
    dispatcher->dispatchKeypadMSG(kTypeBackClicked);
    EXPECT_EQ("c:back", joined(log));
    // Outside a dispatch, clearing applies at once.
    dispatcher->removeAllDelegates();
    EXPECT_EQ(0u, dispatcher->getDelegateCount());
}

// An input delegate whose answers and calls are set by the test.
class FieldIME : public CCIMEDelegate
{
public:
    // An IME delegate whose answers to attach and detach are the attachable and detachable fields.
    // Each callback appends "name:event" or "name:text" to the log.
    explicit FieldIME(Log* log, std::string n = "f") : name(std::move(n)), m_log(log) {}
    bool attachable = true;
    bool detachable = true;
    std::string text = "content";
    const std::string name;

protected:
    bool canAttachWithIME() override { return attachable; }
    bool canDetachWithIME() override { return detachable; }
    void didAttachWithIME() override { m_log->push_back(name + ":attached"); }
    void didDetachWithIME() override { m_log->push_back(name + ":detached"); }
    void insertText(const char* t, int len) override { m_log->push_back(name + ":" + std::string(t, len)); }
    void deleteBackward() override { m_log->push_back(name + ":del"); }
    // The pointer is valid only while this object lives and text is unchanged.
    const char* getContentText() override { return text.c_str(); }
    void keyboardWillShow(CCIMEKeyboardNotificationInfo&) override { m_log->push_back(name + ":willShow"); }

private:
    Log* m_log;
};

class IMEDispatcherTest : public ::testing::Test
{
protected:
    // The shared dispatcher persists across tests. Delegates here live on the stack and are
    // detached or destroyed before each test ends.
    CCIMEDispatcher* ime = CCIMEDispatcher::sharedDispatcher();
    Log log;
};

TEST_F(IMEDispatcherTest, AttachingNeedsBothDelegatesToAgree)
{
    FieldIME a(&log, "a");
    FieldIME b(&log, "b");
    a.attachable = false;
    EXPECT_FALSE(a.attachWithIME());
    a.attachable = true;
    EXPECT_TRUE(a.attachWithIME());
    EXPECT_STREQ("content", ime->getContentText());

    // b cannot take over while a refuses to let go.
    a.detachable = false;
    // While a refuses to detach, b cannot attach. b cannot detach either, because it is not the
    // attached delegate.
    EXPECT_FALSE(b.attachWithIME());
    EXPECT_FALSE(b.detachWithIME());
    a.detachable = true;
    EXPECT_TRUE(b.attachWithIME());
    // Asking again re-runs both steps (a keyboard closed meanwhile opens again).
    EXPECT_TRUE(b.attachWithIME());
    ime->dispatchInsertText("x", 1);
    // Empty text and a null pointer reach no delegate: of the three insert calls, the log below
    // holds only b:x.
    ime->dispatchInsertText("", 0);
    ime->dispatchInsertText(NULL, 3);
    ime->dispatchDeleteBackward();
    EXPECT_EQ("a:attached a:detached b:attached b:detached b:attached b:x b:del", joined(log));
    EXPECT_TRUE(b.detachWithIME());
    // With nobody attached, the content text is "".
    EXPECT_STREQ("", ime->getContentText());
}

TEST_F(IMEDispatcherTest, DelegatesGoingAwayLeaveNothingBehind)
{
    {
        FieldIME a(&log, "a");
        ASSERT_TRUE(a.attachWithIME());
        EXPECT_TRUE(ime->hasDelegateWithIME());
    }
    // The attached delegate died: text goes nowhere.
    EXPECT_FALSE(ime->hasDelegateWithIME());
    ime->dispatchInsertText("x", 1);

    FieldIME b(&log, "b");
    FieldIME c(&log, "c");
    ASSERT_TRUE(b.attachWithIME());
    CCIMEKeyboardNotificationInfo info = {};
    // Reaches a delegate that is not attached as well: both b and c log willShow.
    ime->dispatchKeyboardWillShow(info);
    // Clearing forgets every delegate, attached or not, so the text and keyboard notice that
    // follow are dropped.
    ime->removeAllDelegates();
    EXPECT_FALSE(ime->hasDelegateWithIME());
    ime->dispatchInsertText("y", 1);
    ime->dispatchKeyboardWillShow(info);
    // Forgotten delegates cannot attach until they are made again.
    EXPECT_FALSE(c.attachWithIME());
    EXPECT_EQ("a:attached b:attached b:willShow c:willShow", joined(log));
}

} // namespace
