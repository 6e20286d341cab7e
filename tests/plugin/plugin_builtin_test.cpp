// The game's three platform plug-ins, loaded and called through the manager.
#include "plugin_test_support.h"

#include "CCDirector.h"
#include "CCFileUtils.h"
#include "ProtocolAnalytics.h"
#include "ProtocolUser.h"
#include "WaitIndicator.h"
#include "base_nodes/CCNode.h"

#include <algorithm>
#include <ctime>
#include <sys/statvfs.h>

using namespace cocos2d::plugin;
using namespace plugintest;
using cocos2d::CCMainThreadQueue;

namespace
{
// The suite adds a teardown for the native services these tests change and a helper for
// information keys.
class BuiltInPluginTest : public PluginTest
{
protected:
    void TearDown() override
    {
        // These services keep their state in statics. Clearing the URL opener, scheduled
        // notifications, push tags and analytics record before the base teardown keeps one test's
        // leftovers out of the next.
        native::UrlOpener::setOpener(nullptr);
        native::LocalNotifications::cancelAll();
        native::PushService::reset();
        native::AnalyticsService::clear();
        PluginTest::TearDown();
    }

    std::string info(PluginProtocol* plugin, const char* key)
    {
        PluginParam param(key);
        // Wraps the key in one PluginParam and goes through the string-call path by name, the way
        // game code asks the platform plugin.
        return plugin->callStringFuncWithParam("getInfoValue", PluginParamList{&param});
    }
};

// ---- AnalyticsPlatform ----

TEST_F(BuiltInPluginTest, PlatformAnswersInformationKeys)
{
    // The two version keys answer these bundle settings as set.
    native::PlatformSettings::set("CFBundleVersion", "42");
    native::PlatformSettings::set("CFBundleShortVersionString", "1.4.2");
    PluginProtocol* platform = manager()->loadPlugin("AnalyticsPlatform");
    ASSERT_NE(nullptr, dynamic_cast<ProtocolAnalytics*>(platform));

    EXPECT_EQ("42", info(platform, "VersionCode"));
    EXPECT_EQ("1.4.2", info(platform, "VersionName"));
    // Keys with no source here, and unknown keys, all answer an empty string.
    for (const char* key : {"Location", "Line1Number", "NetworkOperator", "PhoneType", "SimState", "WifiIP",
                            "PowerLevel", "AndroidId", "NoSuchKey"})
    {
        EXPECT_EQ("", info(platform, key)) << key;
    }
    // Jailbroken is expected to be "true" only when the tests run with user id 0.
    EXPECT_EQ(getuid() == 0 ? "true" : "false", info(platform, "Jailbroken"));
    std::string wifi = info(platform, "WifiState");
    EXPECT_TRUE(wifi == "enabled" || wifi == "disabled") << wifi;
    EXPECT_FALSE(info(platform, "SystemVersion").empty());
    EXPECT_EQ(native::DeviceInfo::linkAddress(), info(platform, "WifiMAC"));

    // Free space: the blocks available to the user on the writable folder's file system.
    std::string folder = cocos2d::CCFileUtils::sharedFileUtils()->getWritablePath();
    struct statvfs st;
    // An empty writable path falls back to the root file system.
    ASSERT_EQ(0, statvfs(folder.empty() ? "/" : folder.c_str(), &st));
    // f_bavail times f_frsize gives the bytes a non-root user may still write: 1,000,000 available
    // blocks of 4096 bytes give 4,096,000,000.
    long long expected = (long long)st.f_bavail * (long long)st.f_frsize;
    long long answered = std::stoll(info(platform, "SDCardFreeSize"));
    // The 64 MiB slack covers other writers changing free space between the two readings.
    EXPECT_NEAR((double)expected, (double)answered, 64.0 * 1024 * 1024);

    std::string names = platform->callStringFuncWithParam("getAllInfoNames", PluginParamList{});
    // The names are separated by commas, so 23 commas mean 24 names.
    EXPECT_EQ(24, (int)std::count(names.begin(), names.end(), ',') + 1);
    // The list must start with these three names in this order and contain the later run
    // somewhere.
    EXPECT_EQ(0u, names.find("VersionCode,VersionName,SDCardFreeSize,"));
    EXPECT_NE(std::string::npos, names.find(",WifiMAC,AndroidId,SerialId,PowerLevel"));
}

TEST_F(BuiltInPluginTest, IdentifiersFollowTheTrackingSetting)
{
    // The vendor identifier depends on this bundle identifier, as the end of the test shows.
    native::PlatformSettings::set("CFBundleIdentifier", "org.kestrel.one");
    PluginProtocol* platform = manager()->loadPlugin("AnalyticsPlatform");

    // "IDFA" answers the vendor identifier, whatever the tracking setting.
    std::string vendor = info(platform, "IDFA");
    // A fixed 36-character length; asking again gives the same text, so it is stable.
    EXPECT_EQ(36u, vendor.size());
    EXPECT_EQ(native::DeviceInfo::vendorIdentifier(), vendor);
    EXPECT_EQ(vendor, info(platform, "IDFA"));
    // IMEI answers something non-empty that differs from the vendor identifier.
    EXPECT_FALSE(info(platform, "IMEI").empty());
    EXPECT_NE(vendor, info(platform, "IMEI"));

    // Tracking off (the default): no advertising identifier under either key that answers it.
    EXPECT_EQ("false", info(platform, "IDFV_Enabled"));
    EXPECT_EQ("", info(platform, "IDFV"));
    EXPECT_EQ("", info(platform, "SimSerialNumber"));

    // Settings are read on each call, so turning tracking on after the plugin is loaded changes
    // the answers at once.
    native::PlatformSettings::set("AdvertisingTrackingEnabled", "true");
    EXPECT_EQ("true", info(platform, "IDFV_Enabled"));
    std::string advertising = info(platform, "IDFV");
    EXPECT_EQ(36u, advertising.size());
    EXPECT_EQ(native::DeviceInfo::advertisingIdentifier(), advertising);
    EXPECT_NE(vendor, advertising);
    // SimSerialNumber mirrors IDFV, so it too stays empty until tracking is on.
    EXPECT_EQ(advertising, info(platform, "SimSerialNumber"));
    EXPECT_EQ(vendor, info(platform, "IDFA"));

    // Another game gets another vendor identifier.
    native::PlatformSettings::set("CFBundleIdentifier", "org.kestrel.two");
    // The bundle identifier is read again on each call, so changing it after load gives a new
    // IDFA.
    EXPECT_NE(vendor, info(platform, "IDFA"));
}

TEST_F(BuiltInPluginTest, PlatformGuidsAndVersions)
{
    PluginProtocol* platform = manager()->loadPlugin("AnalyticsPlatform");
    std::string a = platform->callStringFuncWithParam("generateGUID", PluginParamList{});
    std::string b = platform->callStringFuncWithParam("generateGUID", PluginParamList{});
    // The GUID is 32 upper-case hex digits with no dashes, and two calls never repeat in this
    // check.
    EXPECT_EQ(32u, a.size());
    EXPECT_EQ(std::string::npos, a.find('-'));
    EXPECT_EQ(std::string::npos, a.find_first_not_of("0123456789ABCDEF"));
    EXPECT_NE(a, b);
    // The SDK and plugin version getters answer the same text.
    EXPECT_EQ("0.2.0", platform->getSDKVersion());
    EXPECT_EQ("0.2.0", platform->getPluginVersion());
}

TEST_F(BuiltInPluginTest, PlatformNotificationsWebViewAndUrls)
{
    // The screen size is set before the web view and indicators are placed, since centring uses
    // 320 by 480.
    native::PlatformUI::setScreenSize(320, 480);
    PluginProtocol* platform = manager()->loadPlugin("AnalyticsPlatform");
    PluginLog log;

    // The four values are positional: delay in seconds, a second value that shows up in no
    // expected field, then the action title and the alert body.
    PluginParam delay(60), unused("x"), action("Play"), body("Come back");
    // fireTime is bracketed between the time before the call plus 60 and the time after it plus
    // 60, because the clock may tick during the call.
    time_t before = time(nullptr);
    platform->callFuncWithParam("addTimerNotification", PluginParamList{&delay, &unused, &action, &body});
    auto scheduled = native::LocalNotifications::scheduled();
    ASSERT_EQ(1u, scheduled.size());
    EXPECT_EQ("Come back", scheduled[0].alertBody);
    EXPECT_EQ("Play", scheduled[0].alertAction);
    EXPECT_GE(scheduled[0].fireTime, before + 60.0);
    EXPECT_LE(scheduled[0].fireTime, time(nullptr) + 60.0);
    platform->callFuncWithParam("clearNotification", PluginParamList{});
    EXPECT_TRUE(native::LocalNotifications::scheduled().empty());

    // A web view centred on the screen; a second open reloads it where it is.
    PluginParam url("https://example.org/"), width(200), height(100);
    platform->callFuncWithParam("openWebView", PluginParamList{&url, &width, &height});
    // The window's first subview is the root view, and the web view is added under it.
    auto root = native::PlatformUI::keyWindow()->subviews().front();
    ASSERT_EQ(1u, root->subviews().size());
    auto web = root->subviews().front();
    // Centred: x = (320 − 200) / 2 = 60 and y = (480 − 100) / 2 = 190.
    EXPECT_EQ(60, web->frame.x);
    EXPECT_EQ(190, web->frame.y);
    PluginParam other("https://example.org/b"), x(5), y(6);
    // The extra x of 5 and y of 6 do not move it: there is still one view, at x 60.
    platform->callFuncWithParam("openWebView", PluginParamList{&other, &width, &height, &x, &y});
    ASSERT_EQ(1u, root->subviews().size());
    EXPECT_EQ(60, root->subviews().front()->frame.x);
    platform->callFuncWithParam("closeWebView", PluginParamList{});
    EXPECT_TRUE(root->subviews().empty());
    // Closing again with no web view open is allowed.
    platform->callFuncWithParam("closeWebView", PluginParamList{});

    // Dictionary methods given a plain value log and do nothing.
    platform->callFuncWithParam("openWebView", PluginParamList{&url});
    platform->callFuncWithParam("addTimerNotification", PluginParamList{&delay});
    EXPECT_TRUE(root->subviews().empty());
    EXPECT_TRUE(native::LocalNotifications::scheduled().empty());

    // URLs: only http and https reach the browser.
    std::vector<std::string> opened;
    native::UrlOpener::setOpener(
        [&opened](const std::string& u)
        {
            opened.push_back(u);
            return true;
        });
    // The scheme check ignores case, so "HTTP" passes. A file URL, a javascript URL, an
    // option-like string and a URL holding a newline are all refused, making four refusal lines.
    for (const char* candidate : {"https://example.org/x", "HTTP://example.org/", "file:///etc/passwd",
                                  "javascript:alert(1)", "--help", "http://a\nb"})
    {
        PluginParam p(candidate);
        platform->callFuncWithParam("openUrl", PluginParamList{&p});
    }
    // Accepted URLs reach the opener unchanged and in call order.
    EXPECT_EQ((std::vector<std::string>{"https://example.org/x", "HTTP://example.org/"}), opened);

    // Said once per process; this is the only test that schedules one.
    EXPECT_EQ(1, log.count("Local notifications are recorded but not shown on Linux"));
    EXPECT_EQ(1, log.count("Web views are recorded but not shown on Linux"));
    EXPECT_TRUE(log.contains("AnalyticsPlatform openWebView: expects a dictionary; call ignored"));
    EXPECT_TRUE(log.contains("AnalyticsPlatform addTimerNotification: expects a dictionary; call ignored"));
    EXPECT_EQ(4, log.count("Only http and https URLs are opened"));
}

TEST_F(BuiltInPluginTest, PlatformPushIdentifiersAndTags)
{
    // The three push getters answer these settings as they are.
    native::PlatformSettings::set("PushAppId", "1234");
    native::PlatformSettings::set("PushChannelId", "chan");
    native::PlatformSettings::set("PushUserId", "user");
    PluginProtocol* platform = manager()->loadPlugin("AnalyticsPlatform");
    EXPECT_EQ("1234", platform->callStringFuncWithParam("getBaiduAppId", PluginParamList{}));
    EXPECT_EQ("chan", platform->callStringFuncWithParam("getBaiduChannelId", PluginParamList{}));
    EXPECT_EQ("user", platform->callStringFuncWithParam("getBaiduUserId", PluginParamList{}));

    PluginParam a("vip"), b("level10"), c("beta");
    // setTags appends tags not yet present and skips the rest: "vip,level10" then "beta,vip"
    // leaves vip, level10, beta.
    platform->callFuncWithParam("setTags", PluginParamList{&a, &b});
    platform->callFuncWithParam("setTags", PluginParamList{&c, &a});
    EXPECT_EQ((std::vector<std::string>{"vip", "level10", "beta"}), native::PushService::tags());
    // delTags removes each named tag present, leaving only level10.
    platform->callFuncWithParam("delTags", PluginParamList{&a, &c});
    EXPECT_EQ((std::vector<std::string>{"level10"}), native::PushService::tags());
}

TEST_F(BuiltInPluginTest, WaitViewIsAnEngineDrawnIndicatorShownOnTheMainQueue)
{
    native::PlatformUI::setScreenSize(320, 480);
    PluginProtocol* platform = manager()->loadPlugin("AnalyticsPlatform");
    cocos2d::CCNode* overlay = cocos2d::CCDirector::sharedDirector()->getNotificationNode();
    // The notification node may not exist yet, so its child count is taken as 0 when absent.
    unsigned int childrenBefore = overlay ? overlay->getChildrenCount() : 0;

    // The window already holds one subview, the root view; showing is queued, so the count stays 1
    // until the queue is drained.
    platform->callFuncWithParam("showWaitView", PluginParamList{});
    auto window = native::PlatformUI::keyWindow();
    EXPECT_EQ(1u, window->subviews().size()); // nothing yet: the work waits for the main queue
    CCMainThreadQueue::drain();
    // Showing while an indicator is already up adds none: after both drains the window holds the
    // root plus one indicator.
    platform->callFuncWithParam("showWaitView", PluginParamList{});
    CCMainThreadQueue::drain();
    ASSERT_EQ(2u, window->subviews().size());
    auto first = std::dynamic_pointer_cast<native::ActivityIndicatorView>(window->subviews()[1]);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isAnimating());
    EXPECT_TRUE(first->node()->isVisible());
    // Centred on the screen.
    EXPECT_EQ(160.0f, first->frame.x + first->frame.width / 2);
    EXPECT_EQ(240.0f, first->frame.y + first->frame.height / 2);
    overlay = cocos2d::CCDirector::sharedDirector()->getNotificationNode();
    ASSERT_NE(nullptr, overlay);
    // The indicator is drawn by a node added under the director's notification node, one child
    // more than before.
    EXPECT_EQ(childrenBefore + 1, overlay->getChildrenCount());

    // Closing stops and hides it and takes it out of the window; showing again makes a second one.
    platform->callFuncWithParam("closeWaitView", PluginParamList{});
    // Close and show are queued back to back. One drain runs both: the first indicator is stopped
    // and hidden, and a new one takes its place as the window's second subview.
    platform->callFuncWithParam("showWaitView", PluginParamList{});
    CCMainThreadQueue::drain();
    EXPECT_FALSE(first->isAnimating());
    EXPECT_FALSE(first->node()->isVisible());
    ASSERT_EQ(2u, window->subviews().size());
    auto second = std::dynamic_pointer_cast<native::ActivityIndicatorView>(window->subviews()[1]);
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    EXPECT_TRUE(second->isAnimating());
    platform->callFuncWithParam("closeWaitView", PluginParamList{});
    CCMainThreadQueue::drain();
    EXPECT_FALSE(second->node()->isVisible());
    // After the last close, only the root view is left.
    EXPECT_EQ(1u, window->subviews().size());
    // Nothing but this test holds the closed indicators: once it lets go, they leave the stage.
    first.reset();
    second.reset();
    // The overlay drops the closed indicators' nodes once the test releases its last references,
    // so the child count returns to where it started.
    EXPECT_EQ(childrenBefore, overlay->getChildrenCount());

    // The current window and root view answer as platform objects.
    native::Ref root = PluginBridge::callObjectMethod(platform, "getCurrentRootView");
    EXPECT_EQ(window->subviews().front(), root);
    EXPECT_EQ(window, PluginBridge::callObjectMethod(platform, "getCurrentWindow"));
}

TEST_F(BuiltInPluginTest, PlatformLogsEveryLifecycleEventItLacks)
{
    manager()->loadPlugin("AnalyticsPlatform");
    PluginLog log;
    PluginBridge::broadcastAppEvent("applicationWillResignActive");
    // AnalyticsPlatform lacks applicationWillResignActive, so the broadcast writes exactly this
    // one line.
    EXPECT_EQ("Plugin-x: Can't find function 'applicationWillResignActive' in class 'AnalyticsPlatform'\n",
              log.text());
}

// ---- UserKY ----

class Actions : public UserActionListener
{
public:
    void onActionResult(ProtocolUser* user, UserActionResultCode code, const char* msg) override
    {
        // Records "<code> <msg>" for each report, and onMainThread stays true only if every report
        // arrived on the main thread.
        seen.push_back(std::to_string(code) + " " + msg);
        onMainThread = onMainThread && CCMainThreadQueue::isMainThread();
    }
    std::vector<std::string> seen;
    bool onMainThread = true;
};

TEST_F(BuiltInPluginTest, UserLoginAndLogoutReportThroughTheMainThread)
{
    // This token is what getSessionID answers after a successful login.
    native::PlatformSettings::set("StoreLoginToken", "tok-123456");
    ProtocolUser* user = dynamic_cast<ProtocolUser*>(manager()->loadPlugin("UserKY"));
    ASSERT_NE(nullptr, user);
    Actions actions;
    user->setActionListener(&actions);
    EXPECT_EQ("6.1", user->getSDKVersion());
    EXPECT_EQ("0.1.0", user->getPluginVersion());

    PluginLog log;
    user->setDebugMode(true);
    user->configDeveloperInfo({{"appKey", "secret-app-key"}});
    EXPECT_FALSE(user->isLogined());
    user->login();
    // waitIdle lets the account service finish its background work. The report then sits on the
    // main queue until drain runs it as one task.
    native::StoreAccountService::sharedInstance()->waitIdle();
    EXPECT_TRUE(actions.seen.empty());
    EXPECT_EQ(1, CCMainThreadQueue::drain());
    EXPECT_EQ((std::vector<std::string>{"0 普通账号登录成功！"}), actions.seen);
    EXPECT_EQ(1, native::StoreAccountService::sharedInstance()->loginOption());
    EXPECT_TRUE(user->isLogined());
    EXPECT_EQ("tok-123456", user->getSessionID());

    // StoreLoginKind "quick" switches to the quick-login message. Login and logout queue two
    // reports, delivered in call order.
    native::PlatformSettings::set("StoreLoginKind", "quick");
    native::PlatformSettings::set("StoreLoginToken", "tok-quick");
    user->login();
    user->logout();
    native::StoreAccountService::sharedInstance()->waitIdle();
    EXPECT_EQ(2, CCMainThreadQueue::drain());
    EXPECT_EQ((std::vector<std::string>{"0 普通账号登录成功！", "0 快速登录成功！", "2 Logout successed"}),
              actions.seen);
    EXPECT_TRUE(actions.onMainThread);
    EXPECT_FALSE(user->isLogined());
    // Logout clears the session ID to an empty string.
    EXPECT_EQ("", user->getSessionID());

    int shown = native::StoreAccountService::sharedInstance()->userCenterShown();
    // enterUserCenter has no typed method, so it is called by name through the bridge; the service
    // counts each time the user centre is shown.
    PluginBridge::callMethod(user, "enterUserCenter");
    EXPECT_EQ(shown + 1, native::StoreAccountService::sharedInstance()->userCenterShown());

    // Debug mode tells of the configuration without showing it; no token reaches a log.
    EXPECT_TRUE(log.contains("configDeveloperInfo invoked (<hidden>)"));
    // The debug line shows "<hidden>" in place of the app key, and no token reaches the log
    // either.
    EXPECT_FALSE(log.contains("secret-app-key"));
    EXPECT_FALSE(log.contains("tok-"));
}

TEST_F(BuiltInPluginTest, UserReportAfterUnloadReachesNoListener)
{
    ProtocolUser* user = dynamic_cast<ProtocolUser*>(manager()->loadPlugin("UserKY"));
    Actions actions;
    user->setActionListener(&actions);
    user->configDeveloperInfo({});
    user->login();
    native::StoreAccountService::sharedInstance()->waitIdle();
    // Unloading between the login and the drain leaves a queued report for a plugin that is gone.
    // Running it logs the missing native object and reaches no listener.
    manager()->unloadPlugin("UserKY");
    PluginLog log;
    CCMainThreadQueue::drain();
    EXPECT_TRUE(actions.seen.empty());
    EXPECT_EQ("Plugin-x: Can't find the native object of the user plugin\n", log.text());

    // With its delegate gone, the service reports to nobody.
    native::StoreAccountService::sharedInstance()->logout();
    native::StoreAccountService::sharedInstance()->waitIdle();
    // Nothing was queued, so the drain runs no task.
    EXPECT_EQ(0, CCMainThreadQueue::drain());
}

TEST_F(BuiltInPluginTest, UserAnswersTheLifecycleEventsItHas)
{
    manager()->loadPlugin("UserKY");
    PluginLog log;
    for (const char* event :
         {"applicationWillResignActive", "applicationDidBecomeActive", "applicationDidEnterBackground",
          "applicationWillEnterForeground", "applicationWillTerminate"})
    {
        PluginBridge::broadcastAppEvent(event);
    }
    // UserKY lacks three of the five events. The two it has, entering background and foreground,
    // produce no line.
    EXPECT_EQ(3, log.count("in class 'UserKY'"));
    EXPECT_FALSE(log.contains("'applicationDidEnterBackground'"));
    EXPECT_FALSE(log.contains("'applicationWillEnterForeground'"));
}

// ---- AnalyticsUmeng ----

TEST_F(BuiltInPluginTest, UmengSessionStartSplitsKeyAndChannel)
{
    ProtocolAnalytics* umeng = dynamic_cast<ProtocolAnalytics*>(manager()->loadPlugin("AnalyticsUmeng"));
    ASSERT_NE(nullptr, umeng);
    // Each case pairs a startSession text with the call expected after setWrapperType.
    struct Case
    {
        const char* text;
        const char* start;
    };
    // "KEY,store" is split at the comma into key and channel, with a fixed 7 between them. Text
    // after a second comma is dropped.
    const Case cases[] = {
        {"KEY", "startWithAppkey(KEY)"},
        {"KEY,store", "startWithAppkey(KEY, 7, store)"},
        {"KEY,store,extra", "startWithAppkey(KEY, 7, store)"},
    };
    for (const Case& c : cases)
    {
        // The record is cleared per case, so each expectation starts empty.
        native::AnalyticsService::clear();
        umeng->startSession(c.text);
        // Every startSession records setWrapperType first, then the start call.
        EXPECT_EQ((std::vector<std::string>{"setWrapperType(Cocos2d-x, 1.0)", c.start}),
                  native::AnalyticsService::calls());
    }
    EXPECT_EQ("2.2.0", umeng->getSDKVersion());
    EXPECT_EQ("0.2.0", umeng->getPluginVersion());
}

TEST_F(BuiltInPluginTest, UmengMethodsMapOntoTheService)
{
    // getConfigParams answers the setting named "AnalyticsConfig." plus the key, so "speed" gives
    // "fast".
    native::PlatformSettings::set("AnalyticsConfig.speed", "fast");
    ProtocolAnalytics* umeng = dynamic_cast<ProtocolAnalytics*>(manager()->loadPlugin("AnalyticsUmeng"));
    PluginParam id("lvl"), label("hard"), duration(1500), key("pk");
    PluginParam attrs(std::map<std::string, std::string>{{"a", "1"}});
    LogEventParamMap params{{"k", "v"}};

    umeng->logEvent("plain");
    umeng->logEvent("withAttrs", &params);
    umeng->logTimedEventBegin("t");
    umeng->logTimedEventEnd("t");
    umeng->setCaptureUncaughtException(true);
    umeng->stopSession();
    umeng->logError("e", "m");
    umeng->callFuncWithParam("logEventWithLabel", PluginParamList{&id, &label});
    // A null label gives a plain event(lvl).
    umeng->callFuncWithParam("logEventWithLabel", PluginParamList{&id, nullptr});
    umeng->callFuncWithParam("logEventWithDuration", PluginParamList{&id, &duration});
    umeng->callFuncWithParam("logEventWithDurationLabel", PluginParamList{&id, &duration, &label});
    umeng->callFuncWithParam("logEventWithDurationParams", PluginParamList{&id, &duration, &attrs});
    umeng->callFuncWithParam("logTimedEventWithLabelBegin", PluginParamList{&id, &label});
    umeng->callFuncWithParam("logTimedEventWithLabelEnd", PluginParamList{&id, &label});
    umeng->callFuncWithParam("logTimedKVEventBegin", PluginParamList{&id, &key, &attrs});
    // Without the attributes, the KV begin records neither the primary key nor a map: just
    // beginEvent(lvl).
    umeng->callFuncWithParam("logTimedKVEventBegin", PluginParamList{&id, &key});
    umeng->callFuncWithParam("logTimedKVEventEnd", PluginParamList{&id, &key});
    umeng->callFuncWithParam("updateOnlineConfig", PluginParamList{});
    umeng->callFuncWithParam("checkUpdate", PluginParamList{});
    PluginParam appKey("APPKEY"), policy(1), channel("web");
    // Key, policy and channel pass through as given, so the policy is 1 here instead of the 7 that
    // startSession uses.
    umeng->callFuncWithParam("startSessionWithParams", PluginParamList{&appKey, &policy, &channel});
    PluginParam configKey("speed");
    EXPECT_EQ("fast", umeng->callStringFuncWithParam("getConfigParams", PluginParamList{&configKey}));

    EXPECT_EQ((std::vector<std::string>{
                  "event(plain)", "event(withAttrs, {k=v})", "beginEvent(t)", "endEvent(t)",
                  "setCrashReportEnabled(true)", "event(lvl, label=hard)", "event(lvl)",
                  "event(lvl, durations=1500)", "event(lvl, label=hard, durations=1500)",
                  "event(lvl, {a=1}, durations=1500)", "beginEvent(lvl, label=hard)",
                  "endEvent(lvl, label=hard)", "beginEvent(lvl, primarykey=pk, {a=1})", "beginEvent(lvl)",
                  "endEvent(lvl, primarykey=pk)", "updateOnlineConfig()", "checkUpdate()",
                  "setWrapperType(Cocos2d-x, 1.0)", "startWithAppkey(APPKEY, 1, web)"}),
              native::AnalyticsService::calls());

    // A dictionary method given one plain value is ignored with a line.
    native::AnalyticsService::clear();
    PluginLog log;
    // With only the id and no label, the call records nothing and logs the dictionary line
    // instead.
    umeng->callFuncWithParam("logEventWithLabel", PluginParamList{&id});
    EXPECT_TRUE(native::AnalyticsService::calls().empty());
    EXPECT_TRUE(log.contains("Umeng logEventWithLabel: expects a dictionary; call ignored"));
}

TEST_F(BuiltInPluginTest, UmengDebugLinesStartAfterDebugModeAndHideTheKey)
{
    ProtocolAnalytics* umeng = dynamic_cast<ProtocolAnalytics*>(manager()->loadPlugin("AnalyticsUmeng"));
    PluginLog log;
    // Nothing is logged before debug mode is on, and turning it on logs no line itself, so only
    // "loud" appears.
    umeng->logEvent("quiet");
    umeng->setDebugMode(true);
    umeng->logEvent("loud");
    umeng->startSession("SECRETKEY,store");
    PluginParam appKey("SECRETKEY"), policy(1), channel("web");
    umeng->callFuncWithParam("startSessionWithParams", PluginParamList{&appKey, &policy, &channel});
    const std::string& text = log.text();
    EXPECT_EQ(std::string::npos, text.find("Umeng setDebugMode invoked"));
    EXPECT_EQ(1, log.count("Umeng logEventWithParam invoked"));
    EXPECT_TRUE(log.contains("Umeng startSession invoked"));
    // Both start paths print the key as "<hidden>" in the parameter dump.
    EXPECT_TRUE(log.contains("Umeng startSessionWithParams invoked({\n    Param1 = <hidden>;"));
    EXPECT_FALSE(log.contains("SECRETKEY"));
}

TEST_F(BuiltInPluginTest, NoIdentifierReachesAnyLog)
{
    // Turning tracking on and filling the push and login settings gives every identifier a
    // non-empty value to search the log for.
    native::PlatformSettings::set("AdvertisingTrackingEnabled", "true");
    native::PlatformSettings::set("PushChannelId", "channel-secret");
    native::PlatformSettings::set("PushUserId", "user-secret");
    native::PlatformSettings::set("StoreLoginToken", "token-secret");
    // The log is opened before loading, so lines written during load are checked too.
    PluginLog log;
    PluginProtocol* platform = manager()->loadPlugin("AnalyticsPlatform");
    platform->setDebugMode(true);
    std::vector<std::string> answers;
    for (const char* key : {"IDFV", "IDFA", "IMEI", "SimSerialNumber", "WifiMAC"})
    {
        answers.push_back(info(platform, key));
    }
    answers.push_back(platform->callStringFuncWithParam("getBaiduChannelId", PluginParamList{}));
    answers.push_back(platform->callStringFuncWithParam("getBaiduUserId", PluginParamList{}));
    ProtocolUser* user = dynamic_cast<ProtocolUser*>(manager()->loadPlugin("UserKY"));
    user->setDebugMode(true);
    user->configDeveloperInfo({{"key", "config-secret"}});
    user->login();
    native::StoreAccountService::sharedInstance()->waitIdle();
    CCMainThreadQueue::drain();
    answers.push_back(user->getSessionID());
    const std::string& text = log.text();
    for (const std::string& secret : answers)
    {
        // Empty answers are skipped, since finding an empty string always matches at position 0.
        if (!secret.empty())
        {
            EXPECT_EQ(std::string::npos, text.find(secret)) << secret;
        }
    }
    // The configuration value is not among the answers, so it is checked on its own.
    EXPECT_EQ(std::string::npos, text.find("config-secret"));
}
TEST_F(BuiltInPluginTest, EachPluginAnswersEveryMethodOfItsTable)
{
    // Selectors taking an argument end in a colon, matching how the bridge names them.
    struct Case
    {
        const char* plugin;
        std::vector<std::string> selectors;
    };
    const Case cases[] = {
        {"AnalyticsPlatform",
         {"getSDKVersion",
          "getPluginVersion",
          "setDebugMode:",
          "startSession:",
          "stopSession",
          "setSessionContinueMillis:",
          "setCaptureUncaughtException:",
          "logError:withMsg:",
          "logEvent:",
          "logEvent:withParam:",
          "logTimedEventBegin:",
          "logTimedEventEnd:",
          "getInfoValue:",
          "getAllInfoNames",
          "generateGUID",
          "startNotificationService",
          "stopNotificationService",
          "clearNotification",
          "addTimerNotification:",
          "openWebView:",
          "closeWebView",
          "openUrl:",
          "showWaitView",
          "closeWaitView",
          "getBaiduAppId",
          "getBaiduChannelId",
          "getBaiduUserId",
          "setTags:",
          "delTags:",
          "getCurrentWindow",
          "getCurrentRootView"}},
        {"UserKY",
         {"setDebugMode:", "getSDKVersion", "getPluginVersion", "configDeveloperInfo:", "login", "logout",
          "isLogined", "getSessionID", "enterUserCenter", "showFloatButton:", "applicationDidEnterBackground",
          "applicationWillEnterForeground", "loginCallBack:", "quickLogCallBack:", "logOutCallBack:"}},
        {"AnalyticsUmeng",
         {"startSession:",
          "stopSession",
          "setSessionContinueMillis:",
          "setCaptureUncaughtException:",
          "setDebugMode:",
          "logError:withMsg:",
          "logEvent:",
          "logEvent:withParam:",
          "logTimedEventBegin:",
          "logTimedEventEnd:",
          "getSDKVersion",
          "getPluginVersion",
          "updateOnlineConfig",
          "getConfigParams:",
          "logEventWithLabel:",
          "logEventWithDuration:",
          "logEventWithDurationLabel:",
          "logEventWithDurationParams:",
          "logTimedEventWithLabelBegin:",
          "logTimedEventWithLabelEnd:",
          "logTimedKVEventBegin:",
          "logTimedKVEventEnd:",
          "startSessionWithParams:",
          "checkUpdate"}},
    };
    for (const Case& c : cases)
    {
        // Loading each plugin gives its native object, whose class lists the selectors it answers.
        native::Ref object = PluginBridge::nativeObjectOf(manager()->loadPlugin(c.plugin));
        ASSERT_TRUE(object) << c.plugin;
        for (const std::string& selector : c.selectors)
        {
            EXPECT_TRUE(object->respondsTo(selector)) << c.plugin << " " << selector;
        }
        // Comparing the counts as well shows the class has no selector beyond this list.
        EXPECT_EQ(c.selectors.size(), object->getClass()->methods.size()) << c.plugin;
    }
}
} // namespace
