// The five protocols' operations, the wrappers that carry platform reports to listeners, and the
// hand-over of reports made on other threads to the main thread.
#include "plugin_test_support.h"

#include "PluginWrappers.h"
#include "ProtocolAds.h"
#include "ProtocolAnalytics.h"
#include "ProtocolShare.h"
#include "ProtocolSocial.h"
#include "ProtocolUser.h"

#include <thread>

using namespace cocos2d::plugin;
using namespace plugintest;
using cocos2d::CCMainThreadQueue;

namespace
{
// Selectors of TestAds, and also of Plain, which has them without the ads interface.
const std::vector<std::string> kAdsSelectors = {
    "configDeveloperInfo:", "showAds:position:", "hideAds:", "queryPoints", "spendPoints:"};
// Selectors the TestAnalytics recorder class accepts.
const std::vector<std::string> kAnalyticsSelectors = {
    "startSession:",     "stopSession", "setSessionContinueMillis:", "setCaptureUncaughtException:",
    "logError:withMsg:", "logEvent:",   "logEvent:withParam:",       "logTimedEventBegin:",
    "logTimedEventEnd:"};

// Listeners that note what they hear (and on which thread).
struct Heard
{
    std::vector<std::string> events;
    // Once any note is made off the main thread this stays true, so one check at the end covers
    // every report.
    bool offMainThread = false;
    void note(const std::string& event)
    {
        offMainThread = offMainThread || !CCMainThreadQueue::isMainThread();
        events.push_back(event);
    }
};

class NoteAds : public AdsListener
{
public:
    explicit NoteAds(Heard& heard) : m_heard(heard) {}
    void onAdsResult(AdsResultCode code, const char* msg) override
    {
        m_heard.note("ads " + std::to_string(code) + " " + msg);
    }
    void onPlayerGetPoints(ProtocolAds* ads, int points) override
    {
        // The points note includes the plug-in's name, so the report must carry the plug-in
        // object.
        m_heard.note(std::string("points ") + ads->getPluginName() + " " + std::to_string(points));
    }
    Heard& m_heard;
};

class NoteShare : public ShareResultListener
{
public:
    explicit NoteShare(Heard& heard) : m_heard(heard) {}
    void onShareResult(ShareResultCode code, const char* msg) override
    {
        m_heard.note("share " + std::to_string(code) + " " + msg);
    }
    Heard& m_heard;
};

class NoteUser : public UserActionListener
{
public:
    explicit NoteUser(Heard& heard) : m_heard(heard) {}
    void onActionResult(ProtocolUser* user, UserActionResultCode code, const char* msg) override
    {
        m_heard.note(std::string("user ") + user->getPluginName() + " " + std::to_string(code) + " " + msg);
    }
    Heard& m_heard;
};

class NoteSocial : public SocialListener
{
public:
    explicit NoteSocial(Heard& heard) : m_heard(heard) {}
    void onSocialResult(SocialRetCode code, const char* msg) override
    {
        m_heard.note("social " + std::to_string(code) + " " + msg);
    }
    Heard& m_heard;
};

// Fixture registering one recorder class for each protocol. TestUser answers true for isLogined
// and "s-1" for getSessionID.
class PluginProtocolsTest : public PluginTest
{
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        recorderClass("TestAds", {"InterfaceAds"}, kAdsSelectors);
        recorderClass("TestAnalytics", {"InterfaceAnalytics"}, kAnalyticsSelectors);
        recorderClass("TestShare", {"InterfaceShare"}, {"configDeveloperInfo:", "share:"});
        recorderClass(
            "TestUser", {"InterfaceUser"},
            {"configDeveloperInfo:", "login", "logout", "isLogined", "getSessionID"},
            {{"isLogined", native::Number::fromBool(true)}, {"getSessionID", native::String::make("s-1")}});
        recorderClass("TestSocial", {"InterfaceSocial"},
                      {"configDeveloperInfo:", "submitScore:withScore:", "showLeaderboard:",
                       "unlockAchievement:", "showAchievements"});
        recorderClass("Plain", {}, kAdsSelectors);
    }

    // Flattens each recorded call to its selector and arguments joined by spaces. It then clears
    // the record, so each check sees only calls made since the last one.
    std::vector<std::string> calls()
    {
        std::vector<std::string> out;
        for (const Call& call : Recorder::calls())
        {
            std::string text = call.selector;
            for (const std::string& arg : call.args)
            {
                text += " " + arg;
            }
            out.push_back(text);
        }
        Recorder::calls().clear();
        return out;
    }

    // Answers null when the loaded object is not of protocol P.
    template <class P> P* load(const char* name) { return dynamic_cast<P*>(manager()->loadPlugin(name)); }
};

TEST_F(PluginProtocolsTest, AdsOperations)
{
    ProtocolAds* ads = load<ProtocolAds>("TestAds");
    ASSERT_NE(nullptr, ads);
    ads->configDeveloperInfo({{"key", "k"}});
    ads->showAds({{"type", "banner"}}, ProtocolAds::kPosBottom);
    ads->showAds({{"type", "full"}});
    ads->hideAds({{"type", "banner"}});
    ads->queryPoints();
    ads->spendPoints(30);
    // showAds without a position sends position 0; kPosBottom arrives as 4.
    EXPECT_EQ((std::vector<std::string>{"configDeveloperInfo: {key=k}", "showAds:position: {type=banner} n:4",
                                        "showAds:position: {type=full} n:0", "hideAds: {type=banner}",
                                        "queryPoints", "spendPoints: n:30"}),
              calls());
}

TEST_F(PluginProtocolsTest, AnalyticsOperations)
{
    ProtocolAnalytics* analytics = load<ProtocolAnalytics>("TestAnalytics");
    ASSERT_NE(nullptr, analytics);
    LogEventParamMap params{{"level", "3"}};
    analytics->startSession("app-key");
    analytics->stopSession();
    analytics->setSessionContinueMillis(30000);
    analytics->logError("e1", "broken");
    analytics->logEvent("start");
    analytics->logEvent("won", &params);
    analytics->logTimedEventBegin("round");
    analytics->logTimedEventEnd("round");
    analytics->setCaptureUncaughtException(false);
    // logEvent without parameters still uses the two-part selector, with nil for the map.
    EXPECT_EQ(
        (std::vector<std::string>{"startSession: app-key", "stopSession", "setSessionContinueMillis: n:30000",
                                  "logError:withMsg: e1 broken", "logEvent:withParam: start nil",
                                  "logEvent:withParam: won {level=3}", "logTimedEventBegin: round",
                                  "logTimedEventEnd: round", "setCaptureUncaughtException: n:0"}),
        calls());
}

// Empty share info never reaches the platform. Without a listener it only logs. With one, the
// listener hears a result with code 1 and the result is logged before the empty-info line.
TEST_F(PluginProtocolsTest, ShareOperationsAndTheEmptyInfoRule)
{
    ProtocolShare* share = load<ProtocolShare>("TestShare");
    ASSERT_NE(nullptr, share);
    share->configDeveloperInfo({{"id", "x"}});
    share->share({{"text", "hello"}});
    EXPECT_EQ((std::vector<std::string>{"configDeveloperInfo: {id=x}", "share: {text=hello}"}), calls());

    {
        PluginLog log;
        share->share({});
        EXPECT_EQ("Plugin-x: The Share info of TestShare is empty!\n", log.text());
    }
    Heard heard;
    NoteShare listener(heard);
    share->setResultListener(&listener);
    PluginLog log;
    share->share({});
    EXPECT_EQ((std::vector<std::string>{"share 1 Share info error"}), heard.events);
    EXPECT_EQ("Plugin-x: Share result of TestShare is : 1(Share info error)\n"
              "Plugin-x: The Share info of TestShare is empty!\n",
              log.text());
    EXPECT_TRUE(calls().empty());
}

TEST_F(PluginProtocolsTest, UserOperations)
{
    // isLogined and getSessionID return the class's canned answers.
    ProtocolUser* user = load<ProtocolUser>("TestUser");
    ASSERT_NE(nullptr, user);
    user->configDeveloperInfo({{"appId", "1"}});
    user->login();
    user->logout();
    EXPECT_TRUE(user->isLogined());
    EXPECT_EQ("s-1", user->getSessionID());
    EXPECT_EQ((std::vector<std::string>{"configDeveloperInfo: {appId=1}", "login", "logout", "isLogined",
                                        "getSessionID"}),
              calls());
}

// A social object made by hand has no platform record. submitScore logs that it is not
// initialized, and empty achievement info is caught before the record is looked up.
TEST_F(PluginProtocolsTest, SocialOperationsNeedARecordTheBridgeNeverMakes)
{
    ProtocolSocial social;
    social.setPluginName("TestSocial");
    {
        PluginLog log;
        social.submitScore("board", 10);
        social.unlockAchievement({});
        EXPECT_EQ("Plugin-x: Plugin TestSocial not right initilized\n"
                  "Plugin-x: The achievement info is empty!\n",
                  log.text());
    }
    // Tied to a platform object by hand, its operations reach it.
    PluginBridge::registerPlugin(&social, native::Runtime::create("TestSocial"), "TestSocial");
    social.configDeveloperInfo({{"a", "b"}});
    social.submitScore("board", 10);
    social.showLeaderboard("board");
    social.unlockAchievement({{"ach", "first"}});
    // Empty achievement info is dropped even once the object is registered, which is why only five
    // calls are expected.
    social.unlockAchievement({});
    social.showAchievements();
    EXPECT_EQ((std::vector<std::string>{"configDeveloperInfo: {a=b}", "submitScore:withScore: board n:10",
                                        "showLeaderboard: board", "unlockAchievement: {ach=first}",
                                        "showAchievements"}),
              calls());
}

// Plain lacks the ads interface, so the typed operations spendPoints and showAds send nothing.
TEST_F(PluginProtocolsTest, DirectOperationsSkipObjectsOfAnotherProtocol)
{
    ProtocolAds ads;
    ads.setPluginName("Plain");
    PluginBridge::registerPlugin(&ads, native::Runtime::create("Plain"), "Plain");
    ads.spendPoints(3);
    ads.showAds({{"a", "b"}});
    // The by-name operation does not check the protocol.
    ads.queryPoints();
    EXPECT_EQ((std::vector<std::string>{"queryPoints"}), calls());
}

// Each wrapper maps a platform object back to its plug-in and listener. A report made on the main
// thread runs at once; one from another thread is queued and runs on the main thread, in the order
// made.
TEST_F(PluginProtocolsTest, WrappersReachTheListenersOnTheMainThread)
{
    Heard heard;
    NoteAds adsListener(heard);
    NoteShare shareListener(heard);
    NoteUser userListener(heard);
    NoteSocial socialListener(heard);
    ProtocolAds* ads = load<ProtocolAds>("TestAds");
    ProtocolShare* share = load<ProtocolShare>("TestShare");
    ProtocolUser* user = load<ProtocolUser>("TestUser");
    ProtocolSocial social;
    PluginBridge::registerPlugin(&social, native::Runtime::create("TestSocial"), "TestSocial");
    ads->setAdsListener(&adsListener);
    share->setResultListener(&shareListener);
    user->setActionListener(&userListener);
    social.setListener(&socialListener);

    native::Ref adsObject = PluginBridge::nativeObjectOf(ads);
    native::Ref shareObject = PluginBridge::nativeObjectOf(share);
    native::Ref userObject = PluginBridge::nativeObjectOf(user);
    native::Ref socialObject = PluginBridge::nativeObjectOf(&social);

    // On the main thread a report is handled at once.
    AdsWrapper::onAdsResult(adsObject, kAdsShown, "shown");
    EXPECT_EQ((std::vector<std::string>{"ads 1 shown"}), heard.events);
    heard.events.clear();

    // From another thread it waits for the main thread's queue, and keeps its order.
    std::thread service(
        [&]()
        {
            AdsWrapper::onAdsResult(adsObject, kAdsReceived, "got");
            AdsWrapper::onPlayerGetPoints(adsObject, 12);
            ShareWrapper::onShareResult(shareObject, kShareCancel, "");
            UserWrapper::onActionResult(userObject, kLoginSucceed, "ok");
            SocialWrapper::onSocialResult(socialObject, ACH_UNLOCK_SUCCESS, "ach");
        });
    service.join();
    EXPECT_TRUE(heard.events.empty());
    PluginLog log;
    // The five queued reports run here, one per drain entry; a cancelled share is still logged.
    EXPECT_EQ(5, CCMainThreadQueue::drain());
    EXPECT_EQ((std::vector<std::string>{"ads 0 got", "points TestAds 12", "share 2 ", "user TestUser 0 ok",
                                        "social 3 ach"}),
              heard.events);
    EXPECT_FALSE(heard.offMainThread);
    EXPECT_EQ("Plugin-x: Share result of TestShare is : 2()\n", log.text());
}

// Reports with no listener, with the wrong kind of plug-in, with an unloaded plug-in or with no
// object each log one line. The listener-less ads report logs nothing, which is why it has no
// expected line.
TEST_F(PluginProtocolsTest, ReportsWithoutAListenerOrAPlugin)
{
    ProtocolUser* user = load<ProtocolUser>("TestUser");
    ProtocolAds* ads = load<ProtocolAds>("TestAds");
    native::Ref userObject = PluginBridge::nativeObjectOf(user);
    native::Ref adsObject = PluginBridge::nativeObjectOf(ads);
    PluginLog log;
    UserWrapper::onActionResult(userObject, kLoginFailed, "no");
    AdsWrapper::onAdsResult(adsObject, kAdsShown, "nobody listens");
    // The wrong kind of plug-in, and an unloaded one.
    UserWrapper::onActionResult(adsObject, kLoginFailed, "no");
    manager()->unloadPlugin("TestUser");
    UserWrapper::onActionResult(userObject, kLoginFailed, "no");
    ShareWrapper::onShareResult(nullptr, kShareFail, "no");
    EXPECT_EQ("Plugin-x: Listener of plugin TestUser not set correctly\n"
              "Plugin-x: Can't find the native object of the user plugin\n"
              "Plugin-x: Can't find the native object of the user plugin\n"
              "Plugin-x: Can't find the native object of the share plugin\n",
              log.text());
}

// A listener's destructor detaches it from its plug-in, so a report already queued finds no
// listener when it runs.
TEST_F(PluginProtocolsTest, ListenersDetachThemselvesWhenDestroyed)
{
    Heard heard;
    ProtocolUser* user = load<ProtocolUser>("TestUser");
    native::Ref userObject = PluginBridge::nativeObjectOf(user);
    auto* listener = new NoteUser(heard);
    user->setActionListener(listener);

    // A report queued from another thread, then the listener goes before the queue runs.
    std::thread([&]() { UserWrapper::onActionResult(userObject, kLoginSucceed, "late"); }).join();
    delete listener;
    EXPECT_EQ(nullptr, user->getActionListener());
    PluginLog log;
    CCMainThreadQueue::drain();
    EXPECT_TRUE(heard.events.empty());
    EXPECT_TRUE(log.contains("Listener of plugin TestUser not set correctly"));

    // A protocol that goes first leaves the listener free to go later.
    NoteShare shareListener(heard);
    {
        // The protocol is destroyed first and detaches the listener, so the listener's own later
        // destruction has nothing to detach.
        ProtocolShare share;
        share.setResultListener(&shareListener);
        EXPECT_TRUE(shareListener.isAttached());
    }
    EXPECT_FALSE(shareListener.isAttached());

    // Replacing a listener detaches the old one.
    NoteUser first(heard), second(heard);
    user->setActionListener(&first);
    user->setActionListener(&second);
    EXPECT_FALSE(first.isAttached());
    EXPECT_TRUE(second.isAttached());
    user->setActionListener(nullptr);
    EXPECT_FALSE(second.isAttached());
}

// A service thread reports 200 times while the main thread drains, then unloads. Reports handled
// before the unload reach the listener in order, and later ones log instead.
TEST_F(PluginProtocolsTest, UnloadWhileReportsAreQueuedAndRacing)
{
    Heard heard;
    NoteUser listener(heard);
    ProtocolUser* user = load<ProtocolUser>("TestUser");
    user->setActionListener(&listener);
    native::Ref userObject = PluginBridge::nativeObjectOf(user);
    std::weak_ptr<native::Object> weak = userObject;

    // The service thread keeps reporting while the main thread unloads and reloads.
    std::thread service(
        [obj = std::move(userObject)]() mutable
        {
            for (int i = 0; i < 200; ++i)
            {
                UserWrapper::onActionResult(obj, kLoginSucceed, "r" + std::to_string(i));
            }
            // Dropping the thread's reference lets the platform object go once the bridge has
            // released it as well.
            obj.reset();
        });
    for (int i = 0; i < 20; ++i)
    {
        CCMainThreadQueue::drain();
    }
    PluginLog log;
    manager()->unloadPlugin("TestUser");
    service.join();
    CCMainThreadQueue::drain();
    // Expired means no reference to the platform object outlived the unload and the thread.
    EXPECT_TRUE(weak.expired());
    // Everything handled before the unload went to the listener, in order; the rest found nothing.
    for (size_t i = 0; i < heard.events.size(); ++i)
    {
        EXPECT_EQ("user TestUser 0 r" + std::to_string(i), heard.events[i]);
    }
    // Each of the 200 reports is either heard or logged, never both and never lost.
    EXPECT_EQ(200, (int)heard.events.size() + log.count("Can't find the native object of the user plugin"));
    EXPECT_FALSE(heard.offMainThread);
}

// The screen is 320 × 480 and the ad 320 × 50. Orientation 1 gives bottom y = 480 − 50 = 430 and
// centre y = (480 − 50) / 2 = 215. The frames expected for orientations 3 and 4 use a 480-wide,
// 320-high screen: right x = 480 − 320 = 160, bottom y = 320 − 50 = 270, centred x = 80.
TEST_F(PluginProtocolsTest, AdViewPlacement)
{
    native::PlatformUI::setScreenSize(320, 480);
    auto controller = AdsWrapper::getCurrentRootViewController();
    ASSERT_TRUE(controller);
    struct Case
    {
        int orientation;
        int pos;
        native::Rect frame;
    };
    // Position 9 matches no constant and is expected to be placed like the centre.
    const Case cases[] = {
        {1, ProtocolAds::kPosBottomRight, {0, 430, 320, 50}},
        {3, ProtocolAds::kPosBottomRight, {160, 270, 320, 50}},
        {1, ProtocolAds::kPosTop, {0, 0, 320, 50}},
        {4, ProtocolAds::kPosTopRight, {160, 0, 320, 50}},
        {1, ProtocolAds::kPosBottomLeft, {0, 430, 320, 50}},
        {1, ProtocolAds::kPosCenter, {0, 215, 320, 50}},
        {1, 9, {0, 215, 320, 50}},
        {3, ProtocolAds::kPosBottom, {80, 270, 320, 50}},
    };
    for (const Case& c : cases)
    {
        controller->interfaceOrientation = c.orientation;
        auto ad = native::View::make({0, 0, 320, 50});
        AdsWrapper::addAdView(ad, c.pos);
        EXPECT_EQ(c.frame.x, ad->frame.x) << c.orientation << "/" << c.pos;
        EXPECT_EQ(c.frame.y, ad->frame.y) << c.orientation << "/" << c.pos;
        // Each ad view is expected to become a subview of the root controller's view.
        EXPECT_EQ(controller->view, ad->superview());
    }

    native::PlatformUI::reset();
    // With no root view controller left, the ad view cannot be placed and the failure is logged.
    native::PlatformUI::setScreenSize(0, 0);
    PluginLog log;
    AdsWrapper::addAdView(native::View::make({0, 0, 1, 1}), 0);
    EXPECT_EQ("Plugin-x: Can't get the UIViewController object\n", log.text());
}
} // namespace
