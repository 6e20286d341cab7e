#include "AppController.h"
#include "AppDelegate.h"
#include "CCLuaEngine.h"
#include "CCLuaStack.h"
#include "CCMainThreadQueue.h"
#include "NetReactor.h"
#include "NetSystem.h"
#include "NativeObject.h"
#include "PlatformServices.h"
#include "PluginBridge.h"
#include "PluginManager.h"
#include "ShellServices.h"
#include "cocos2d.h"
#include "lauxlib.h"

#include <SDL2/SDL.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

USING_NS_CC;

namespace
{
class RecordingApp : public CCApplication
{
public:
    std::vector<std::string> calls;
    virtual bool applicationDidFinishLaunching() { return true; }
    virtual void applicationDidEnterBackground() { calls.push_back("background"); }
    virtual void applicationWillEnterForeground() { calls.push_back("foreground"); }
    virtual void applicationDidReceiveMemoryWarning() { calls.push_back("memory warning"); }
    virtual void restart() {}
};

SDL_Event windowEvent(Uint8 kind)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_WINDOWEVENT;
    e.window.event = kind;
    return e;
}

TEST(AppController, LifecycleFollowsAPhonesOrder)
{
    RecordingApp app;
    CCDirector* director = CCDirector::sharedDirector();
    AppController controller;

    // Losing focus pauses; regaining it resumes and runs the foreground step once.
    EXPECT_TRUE(controller.handleEvent(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)));
    EXPECT_TRUE(director->isPaused());
    EXPECT_TRUE(controller.handleEvent(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)));
    EXPECT_FALSE(director->isPaused());
    EXPECT_EQ((std::vector<std::string>{"foreground"}), app.calls);

    // Minimising enters the background once; restoring runs the foreground step twice (entering
    // the foreground, then becoming active), as a return from the background does on a phone.
    app.calls.clear();
    controller.handleEvent(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
    controller.handleEvent(windowEvent(SDL_WINDOWEVENT_HIDDEN));
    EXPECT_TRUE(director->isPaused());
    EXPECT_TRUE(controller.isInBackground());
    controller.handleEvent(windowEvent(SDL_WINDOWEVENT_RESTORED));
    EXPECT_FALSE(director->isPaused());
    EXPECT_EQ((std::vector<std::string>{"background", "foreground", "foreground"}), app.calls);

    // Other events are not lifecycle events.
    EXPECT_FALSE(controller.handleEvent(windowEvent(SDL_WINDOWEVENT_MOVED)));
}
// A platform plug-in class that notes the lifecycle events it receives.
std::vector<std::string>& heardEvents()
{
    static std::vector<std::string> s_heard;
    return s_heard;
}

// Where the listening plug-ins also report what they hear and their objects' release, and the
// lifecycle test's Lua `record` the globals that ran, when a test sets it.
std::function<void(const std::string&)>& lifecycleSteps()
{
    static std::function<void(const std::string&)> s_steps;
    return s_steps;
}

class ListeningObject : public native::Object
{
public:
    ~ListeningObject() override
    {
        if (lifecycleSteps())
        {
            lifecycleSteps()("plug-in object released");
        }
    }
};

void registerListeningPlugin(const char* name)
{
    auto cls = std::make_shared<native::Class>(name);
    cls->protocols.insert("InterfaceUser");
    for (const char* selector :
         {"applicationWillResignActive", "applicationDidBecomeActive", "applicationDidEnterBackground",
          "applicationWillEnterForeground", "applicationWillTerminate", "applicationOpenURL:"})
    {
        cls->methods[selector] = [selector, name](native::Object&, const native::Args& args)
        {
            if (lifecycleSteps())
            {
                lifecycleSteps()(std::string("plug-in hears ") + selector);
            }
            heardEvents().push_back(std::string(name) + " " + selector +
                                    (args.empty() ? "" : " " + native::textOf(args[0])));
            return native::Ref();
        };
    }
    std::string className = name;
    cls->factory = [className]()
    {
        auto object = std::make_shared<ListeningObject>();
        native::Runtime::adopt(*object, native::Runtime::findClass(className));
        return object;
    };
    native::Runtime::registerClass(cls);
}

TEST(AppController, EveryLifecycleEventReachesEveryLoadedPluginFirst)
{
    RecordingApp app;
    registerListeningPlugin("ListenerA");
    registerListeningPlugin("ListenerB");
    cocos2d::plugin::PluginManager* manager = cocos2d::plugin::PluginManager::getInstance();
    cocos2d::plugin::PluginProtocol* a = manager->loadPlugin("ListenerA");
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, manager->loadPlugin("ListenerB"));
    heardEvents().clear();

    AppController controller;
    controller.handleEvent(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
    controller.handleEvent(windowEvent(SDL_WINDOWEVENT_RESTORED));
    EXPECT_TRUE(controller.applicationOpenURL("https://example.org/x", "browser"));
    controller.applicationWillTerminate();
    controller.applicationWillTerminate();

    std::vector<std::string> forA;
    for (const std::string& event : heardEvents())
    {
        if (event.compare(0, 10, "ListenerA ") == 0)
        {
            forA.push_back(event.substr(10));
        }
    }
    EXPECT_EQ(
        (std::vector<std::string>{"applicationWillResignActive", "applicationDidEnterBackground",
                                  "applicationWillEnterForeground", "applicationDidBecomeActive",
                                  "applicationOpenURL: https://example.org/x", "applicationWillTerminate"}),
        forA);
    EXPECT_EQ(2 * forA.size(), heardEvents().size());

    // Termination released the platform objects; the manager keeps its native ones.
    EXPECT_EQ(nullptr, cocos2d::plugin::PluginBridge::findNativeData(a));
    EXPECT_EQ(a, manager->loadPlugin("ListenerA"));
    cocos2d::plugin::PluginManager::end();
    native::Runtime::unregisterClass("ListenerA");
    native::Runtime::unregisterClass("ListenerB");
}

// Everything one lifecycle event causes, in one sequence: what the plug-ins hear, what the script's
// globals run, and what the other steps change (shell calls such as the badge, the director paused
// or resumed, the reactor threads stopped or started, plug-in objects released). A change is noted
// before the next step is recorded, and once the event is over.
class LifecycleRecording
{
public:
    explicit LifecycleRecording(Poco::NetReactor* reactor) : m_pReactor(reactor)
    {
        m_bPaused = CCDirector::sharedDirector()->isPaused();
        m_bRunning = reactor->isRunning();
        m_shellCalls = native::ShellServices::calls().size();
    }
    void record(const std::string& step)
    {
        noteChanges();
        steps.push_back(step);
    }
    void noteChanges()
    {
        std::vector<std::string> calls = native::ShellServices::calls();
        for (; m_shellCalls < calls.size(); ++m_shellCalls)
        {
            steps.push_back(calls[m_shellCalls]);
        }
        if (CCDirector::sharedDirector()->isPaused() != m_bPaused)
        {
            m_bPaused = !m_bPaused;
            steps.push_back(m_bPaused ? "director paused" : "director resumed");
        }
        if (m_pReactor->isRunning() != m_bRunning)
        {
            m_bRunning = !m_bRunning;
            steps.push_back(m_bRunning ? "reactor threads started" : "reactor threads stopped");
        }
    }

    std::vector<std::string> steps;

private:
    Poco::NetReactor* m_pReactor;
    bool m_bPaused;
    bool m_bRunning;
    size_t m_shellCalls;
};

// Lua: record(name) notes that the script's global `name` ran.
int recordGlobal(lua_State* L)
{
    lifecycleSteps()(std::string("Lua ") + luaL_checkstring(L, 1));
    return 0;
}

// The controller's lifecycle table with the real application delegate, a script and two loaded
// plug-ins: for each event, what runs and in which order.
TEST(AppController, EachLifecycleEventRunsItsStepsInOrder)
{
    registerListeningPlugin("ListenerA");
    registerListeningPlugin("ListenerB");
    cocos2d::plugin::PluginManager* manager = cocos2d::plugin::PluginManager::getInstance();
    ASSERT_NE(nullptr, manager->loadPlugin("ListenerA"));
    ASSERT_NE(nullptr, manager->loadPlugin("ListenerB"));
    native::ShellServices::reset();

    std::unique_ptr<AppDelegate> app(new AppDelegate());
    CCLuaEngine* engine = CCLuaEngine::defaultEngine();
    CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->getLuaState();
    lua_register(L, "record", recordGlobal);
    engine->executeString(
        "function applicationDidEnterBackground() record('applicationDidEnterBackground') end\n"
        "function applicationWillEnterForeground() record('applicationWillEnterForeground') end");
    // A game-server reactor thread, as the first client makes.
    Poco::NetReactor* reactor = engine->getNetSystem()->getReactor();
    ASSERT_TRUE(reactor->isRunning());

    LifecycleRecording recording(reactor);
    lifecycleSteps() = [&recording](const std::string& step) { recording.record(step); };
    AppController controller;

    // What each event runs, in order; each of the two plug-ins hears it.
    auto steps = [](const char* broadcast, std::initializer_list<const char*> before,
                    std::initializer_list<const char*> after)
    {
        std::vector<std::string> all(before.begin(), before.end());
        all.insert(all.end(), 2, std::string("plug-in hears ") + broadcast);
        all.insert(all.end(), after.begin(), after.end());
        return all;
    };
    const std::vector<std::string> resignActive =
        steps("applicationWillResignActive", {}, {"director paused"});
    const std::vector<std::string> becomeActive =
        steps("applicationDidBecomeActive", {"setApplicationIconBadgeNumber:0"},
              {"director resumed", "Lua applicationWillEnterForeground"});
    struct Event
    {
        const char* name;
        void (AppController::*handle)();
        std::vector<std::string> steps;
        const char* scriptBefore;
    };
    const Event events[] = {
        // A return from the background: the foreground step runs twice, the second start of the
        // reactor threads finds them running.
        {"resign active", &AppController::applicationWillResignActive, resignActive, NULL},
        {"enter background", &AppController::applicationDidEnterBackground,
         steps("applicationDidEnterBackground", {},
               {"Lua applicationDidEnterBackground", "reactor threads stopped"}),
         NULL},
        {"enter foreground", &AppController::applicationWillEnterForeground,
         steps("applicationWillEnterForeground", {},
               {"reactor threads started", "Lua applicationWillEnterForeground"}),
         NULL},
        {"become active", &AppController::applicationDidBecomeActive, becomeActive, NULL},
        // An interruption (an alert, a call) without the background.
        {"resign active", &AppController::applicationWillResignActive, resignActive, NULL},
        {"become active", &AppController::applicationDidBecomeActive, becomeActive, NULL},
        // The background for a script without the global: the threads stop all the same.
        {"resign active", &AppController::applicationWillResignActive, resignActive, NULL},
        {"enter background", &AppController::applicationDidEnterBackground,
         steps("applicationDidEnterBackground", {}, {"reactor threads stopped"}),
         "applicationDidEnterBackground = nil"},
        {"terminate", &AppController::applicationWillTerminate,
         steps("applicationWillTerminate", {}, {"plug-in object released", "plug-in object released"}), NULL},
    };
    std::vector<std::string> expected;
    for (const Event& event : events)
    {
        if (event.scriptBefore)
        {
            engine->executeString(event.scriptBefore);
        }
        recording.record(std::string("-- ") + event.name);
        (controller.*event.handle)();
        recording.noteChanges();
        expected.push_back(std::string("-- ") + event.name);
        expected.insert(expected.end(), event.steps.begin(), event.steps.end());
    }
    lifecycleSteps() = nullptr;
    EXPECT_EQ(expected, recording.steps);

    app.reset();
    CCScriptEngineManager::sharedManager()->removeScriptEngine();
    cocos2d::plugin::PluginManager::end();
    native::Runtime::unregisterClass("ListenerA");
    native::Runtime::unregisterClass("ListenerB");
}

// The platform services as the controller drives them: what each was asked (in order), the
// system log's lines and the plug-ins' broadcasts.
class ShellServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        native::ShellServices::reset();
        native::PlatformSettings::reset();
        CCMainThreadQueue::clear();
        native::SystemLog::setSink([this](const std::string& line) { lines.push_back(line); });
        heardEvents().clear();
    }
    void TearDown() override
    {
        native::SystemLog::setSink(nullptr);
        CCMainThreadQueue::clear();
        if (m_listening)
        {
            cocos2d::plugin::PluginManager::end();
            native::Runtime::unregisterClass("ListenerA");
        }
    }

    // A loaded plug-in that notes the lifecycle events it hears.
    void listen()
    {
        registerListeningPlugin("ListenerA");
        ASSERT_NE(nullptr, cocos2d::plugin::PluginManager::getInstance()->loadPlugin("ListenerA"));
        m_listening = true;
        heardEvents().clear();
    }

    // The launch with a headless view, as the host makes it.
    void launch(AppController& controller, const std::shared_ptr<native::Dictionary>& options)
    {
        CCEGLView::setStartupOptions(true, 64, 64);
        EXPECT_TRUE(controller.applicationDidFinishLaunchingWithOptions(options));
    }

    // The push service's thread answers and the main thread takes the answers, as frames would.
    void settle()
    {
        for (int i = 0; i < 3; ++i)
        {
            native::ShellServices::waitIdle();
            CCMainThreadQueue::drain();
        }
    }

    std::shared_ptr<native::Dictionary> payload(const std::string& json)
    {
        std::string error;
        auto dict = native::dictionaryOf(native::valueFromJSON(json, error));
        EXPECT_TRUE(dict) << error;
        return dict;
    }

    RecordingApp app;
    std::vector<std::string> lines;

private:
    bool m_listening = false;
};

TEST_F(ShellServicesTest, LaunchClearsTheBadgeRegistersAndSetsUpTheChannelBeforeTheFirstScene)
{
    native::ApplicationIcon::setBadgeNumber(9);
    native::ShellServices::reset();
    auto options = native::Dictionary::make();
    AppController controller;
    launch(controller, options);

    EXPECT_EQ(
        (std::vector<std::string>{"setApplicationIconBadgeNumber:0", "registerForRemoteNotificationTypes:7",
                                  "setupWithOption:", "setDelegate:"}),
        native::ShellServices::calls());
    EXPECT_EQ(0, native::ApplicationIcon::badgeNumber());
    EXPECT_EQ(options, native::PushChannel::launchOptions());
    EXPECT_EQ(&controller, native::PushChannel::delegate());
    // Then the view, whose events reach the controller; no scene runs yet.
    ASSERT_TRUE(CCEGLView::hasSharedOpenGLView());
    CCEGLView::sharedOpenGLView()->handleEvent(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_FALSE(controller.isActive());
    EXPECT_EQ(nullptr, CCDirector::sharedDirector()->getRunningScene());
}

TEST_F(ShellServicesTest, RegistrationGivesTheTokenToTheServiceWhichBindsAndAnswersOnTheMainThread)
{
    native::PlatformSettings::set("CFBundleIdentifier", "org.example.one");
    native::PlatformSettings::set("PushAppId", "app-7");
    native::PlatformSettings::set("PushUserId", "user-8");
    native::PlatformSettings::set("PushChannelId", "channel-9");
    AppController controller;
    launch(controller, native::Dictionary::make());
    native::ShellServices::waitIdle();
    // Nothing reaches the controller before the main thread takes the answer.
    EXPECT_EQ(4u, native::ShellServices::calls().size());
    settle();

    const std::string token = native::DeviceInfo::pushDeviceToken();
    EXPECT_EQ(40u, token.size());
    EXPECT_EQ(token, native::PushChannel::deviceToken());
    std::vector<std::string> calls = native::ShellServices::calls();
    EXPECT_EQ((std::vector<std::string>{"registerDeviceToken:", "bindChannel"}),
              std::vector<std::string>(calls.begin() + 4, calls.end()));
    EXPECT_EQ((std::vector<std::string>{"Registered for remote notifications (device token " +
                                            token.substr(0, 8) + "...)",
                                        "On method:bind",
                                        "data:{ app_id = app-7; channel_id = channel-9; error_code = 0; "
                                        "request_id = 1; user_id = user-8; }"}),
              lines);
    for (const std::string& line : lines)
    {
        EXPECT_EQ(std::string::npos, line.find(token.substr(0, 9))) << line;
    }

    // The token is the game's own.
    native::PlatformSettings::set("CFBundleIdentifier", "org.example.two");
    EXPECT_NE(token, native::DeviceInfo::pushDeviceToken());
}

TEST_F(ShellServicesTest, AFailedRegistrationIsOnlyWrittenToTheLog)
{
    native::PlatformSettings::set("PushRegistration", "fail");
    AppController controller;
    launch(controller, native::Dictionary::make());
    settle();
    EXPECT_EQ((std::vector<std::string>{
                  "error Remote notifications are not available: the push service refused the "
                  "registration (PushRegistration is \"fail\")"}),
              lines);
    EXPECT_EQ(4u, native::ShellServices::calls().size());
    EXPECT_EQ("", native::PushChannel::deviceToken());
}

TEST_F(ShellServicesTest, AnswersForAControllerThatWentReachNobody)
{
    {
        AppController controller;
        launch(controller, native::Dictionary::make());
    }
    EXPECT_EQ(nullptr, native::PushChannel::delegate());
    settle();
    EXPECT_EQ(1u, lines.size());
    EXPECT_EQ(4u, native::ShellServices::calls().size());
}

TEST_F(ShellServicesTest, NotificationsAreLoggedAsJSONClearTheBadgeAndReachTheService)
{
    AppController controller;
    // Nested objects and arrays, every kind of value, and text that needs escaping stay one line.
    const std::string json =
        "{\"aps\":{\"alert\":{\"body\":\"a \\\"b\\\"\\nc \u00e9\",\"loc-args\":[\"x\",1]},"
        "\"badge\":5},\"ids\":[1,2.5,null,true,{\"k\":[]}]}";
    std::shared_ptr<native::Dictionary> received = payload(json);
    native::ApplicationIcon::setBadgeNumber(5);
    controller.applicationDidReceiveRemoteNotification(received);

    EXPECT_EQ((std::vector<std::string>{"Receive Notify: " + json}), lines);
    EXPECT_EQ(0, native::ApplicationIcon::badgeNumber());
    ASSERT_EQ(1u, native::PushChannel::handledNotifications().size());
    EXPECT_EQ(received, native::PushChannel::handledNotifications()[0]);
    EXPECT_TRUE(heardEvents().empty());

    // A long payload is written whole.
    const std::string longJson = "{\"body\":\"" + std::string(3000, 'x') + "\"}";
    controller.applicationDidReceiveRemoteNotification(payload(longJson));
    EXPECT_EQ("Receive Notify: " + longJson, lines.back());
}

TEST_F(ShellServicesTest, BecomingActiveClearsTheBadge)
{
    AppController controller;
    native::ApplicationIcon::setBadgeNumber(3);
    controller.applicationWillResignActive();
    EXPECT_EQ(3, native::ApplicationIcon::badgeNumber());
    controller.applicationDidBecomeActive();
    EXPECT_EQ(0, native::ApplicationIcon::badgeNumber());
}

TEST_F(ShellServicesTest, TheMethodResponseCallbackWritesTheMethodAndTheResponse)
{
    AppController controller;
    auto response = native::Dictionary::make();
    response->set("error_code", native::Number::fromInt(30607));
    response->set("request_id", native::String::make("r1"));
    controller.onMethodResponse("unbind", response);
    controller.onMethodResponse("setTag", native::Dictionary::make());
    EXPECT_EQ((std::vector<std::string>{"On method:unbind", "data:{ error_code = 30607; request_id = r1; }",
                                        "On method:setTag", "data:{}"}),
              lines);
}

TEST_F(ShellServicesTest, OpenedURLsAreBroadcastAndHandedToTheSharingService)
{
    listen();
    native::PlatformSettings::set("ShareURLSchemes", "wxabc, Kestrel");
    AppController controller;

    struct Case
    {
        const char* url;
        bool taken;
    };
    const Case cases[] = {
        {"https://example.org/x", false}, {"KESTREL://open?x=1", true}, {"wxabcd://x", false},
        {"wxabc:pay?ok=1", true},         {"not a url", false},         {"", false},
    };
    for (const Case& c : cases)
    {
        // The newer message answers YES whatever the service says, after the broadcast.
        heardEvents().clear();
        EXPECT_TRUE(controller.applicationOpenURL(c.url, "org.example.browser")) << c.url;
        EXPECT_EQ((std::vector<std::string>{std::string("ListenerA applicationOpenURL: ") + c.url}),
                  heardEvents());
        EXPECT_EQ(&controller, native::SharingService::receiver());

        // The older one answers what the service says, and broadcasts nothing.
        heardEvents().clear();
        native::SharingService::forgetReceiver(&controller);
        EXPECT_EQ(c.taken, controller.applicationHandleOpenURL(c.url)) << c.url;
        EXPECT_TRUE(heardEvents().empty()) << c.url;
        EXPECT_EQ(&controller, native::SharingService::receiver());
    }
    EXPECT_EQ((std::vector<std::string>{"KESTREL://open?x=1", "KESTREL://open?x=1", "wxabc:pay?ok=1",
                                        "wxabc:pay?ok=1"}),
              native::SharingService::handledURLs());
    // Only the scheme of a taken URL reaches the log.
    EXPECT_EQ((std::vector<std::string>(2, "Sharing service took a URL of scheme 'kestrel'")),
              std::vector<std::string>(lines.begin(), lines.begin() + 2));
    EXPECT_EQ(4u, lines.size());
}

TEST_F(ShellServicesTest, AMemoryWarningReachesNobody)
{
    listen();
    AppController controller;
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_APP_LOWMEMORY;
    EXPECT_TRUE(controller.handleEvent(e));
    controller.applicationDidReceiveMemoryWarning();
    EXPECT_TRUE(heardEvents().empty());
    EXPECT_TRUE(app.calls.empty());
    EXPECT_TRUE(native::ShellServices::calls().empty());
    EXPECT_TRUE(lines.empty());
}

TEST_F(ShellServicesTest, LaunchDeliveriesWaitForTheFirstFrameAndKeepTheirOrder)
{
    listen();
    {
        AppController controller;
        controller.openURLAfterFirstFrame("kestrel://one");
        controller.receiveNotificationAfterFirstFrame(payload("{\"n\":1}"));
        controller.openURLAfterFirstFrame("kestrel://two");

        // The start of the first frame: nothing yet.
        CCMainThreadQueue::drain();
        EXPECT_TRUE(heardEvents().empty());
        EXPECT_TRUE(lines.empty());
        // The start of the second: all three, in order, the URLs with no source application.
        CCMainThreadQueue::drain();
        EXPECT_EQ((std::vector<std::string>{"ListenerA applicationOpenURL: kestrel://one",
                                            "ListenerA applicationOpenURL: kestrel://two"}),
                  heardEvents());
        EXPECT_EQ((std::vector<std::string>{"Receive Notify: {\"n\":1}"}), lines);
        EXPECT_EQ((std::vector<std::string>{"handleOpenURL:sourceApplication:annotation:delegate:",
                                            "setApplicationIconBadgeNumber:0", "handleNotification:",
                                            "handleOpenURL:sourceApplication:annotation:delegate:"}),
                  native::ShellServices::calls());

        controller.openURLAfterFirstFrame("kestrel://late");
    }
    // A controller that went first is not reached.
    heardEvents().clear();
    CCMainThreadQueue::drain();
    CCMainThreadQueue::drain();
    EXPECT_TRUE(heardEvents().empty());
}
} // namespace
