// "AnalyticsPlatform": the game's own platform plug-in. It adopts the analytics interface but its
// analytics operations do nothing; scripts use it for device and game information by key, local
// notifications, a web view, opening URLs, the wait indicator, GUIDs and the push service's
// identifiers and tags.
#include "BuiltInPlugins.h"

#include "CCFileUtils.h"
#include "CCMainThreadQueue.h"
#include "PlatformServices.h"
#include "PlatformUI.h"
#include "WaitIndicator.h"

#include <algorithm>
#include <ctime>
#include <mutex>

namespace native
{

namespace
{
// getAllInfoNames returns this text unchanged. infoValue answers only some of these names and
// gives empty text for the others, and it also answers keys that are not listed here
// (SystemVersion, Jailbroken, IDFA, IDFV, IDFV_Enabled).
const char* const kAllInfoNames =
    "VersionCode,VersionName,SDCardFreeSize,Location,Line1Number,IMEI,NetworkCountryIso,NetworkOperator,"
    "NetworkOperatorName,NetworkType,PhoneType,SimCountryIso,SimOperator,getSimOperatorName,SimSerialNumber,"
    "SimState,SubscriberId,VoiceMailNumber,WifiIP,WifiState,WifiMAC,AndroidId,SerialId,PowerLevel";

// A web view as the game asked for it; nothing is shown on Linux.
class WebView : public View
{
public:
    std::string className() const override { return "WebView"; }
    // Set at creation and replaced when openWebView is called again while the view exists.
    std::string url;
};

// The dictionary argument of a method, or null after a log line when it got something else.
std::shared_ptr<Dictionary> dictionaryArgument(const Ref& arg, const char* method)
{
    std::shared_ptr<Dictionary> dict = dictionaryOf(arg);
    if (!dict)
    {
        SystemLog::write("AnalyticsPlatform %s expects a dictionary; call ignored", method);
    }
    return dict;
}

// Returns the values only, in the dictionary's entry order, and drops the keys: {a:"x", b:"y"}
// gives ["x", "y"].
std::vector<std::string> valuesOf(const Dictionary& dict)
{
    std::vector<std::string> values;
    for (const auto& entry : dict.entries())
    {
        values.push_back(textOf(entry.second));
    }
    return values;
}

// Returns the key window when its level is 0. Otherwise it returns the first listed window at
// level 0, or null if there is none. With no key window at all it returns null without searching
// the list.
std::shared_ptr<View> currentWindow()
{
    std::shared_ptr<View> window = PlatformUI::keyWindow();
    if (window && window->windowLevel != 0)
    {
        window = nullptr;
        for (const auto& candidate : PlatformUI::windows())
        {
            if (candidate->windowLevel == 0)
            {
                return candidate;
            }
        }
    }
    return window;
}

// The first subview of that window, or null when there is no window or it has no subviews.
std::shared_ptr<View> currentRootView()
{
    std::shared_ptr<View> window = currentWindow();
    return window && !window->subviews().empty() ? window->subviews().front() : nullptr;
}
} // namespace

// Scripts reach these methods by name through the registration below, and every method returns a
// value object or null. The web view and wait view fields hold the only views it creates, so a
// second open or show reuses them.
class AnalyticsPlatform : public Object
{
public:
    bool init() { return true; }

    // The same string answers both getSDKVersion and getPluginVersion.
    Ref version() { return String::make("0.2.0"); }
    Ref setDebugMode(const Ref& flag)
    {
        debug = boolOf(flag);
        return nullptr;
    }

    Ref getInfoValue(const Ref& key) { return infoValue(textOf(key)); }

    Ref getAllInfoNames() { return String::make(kAllInfoNames); }

    Ref generateGUID()
    {
        // The dashes are stripped from the UUID text, so a 36-character UUID in the usual form
        // comes back as 32 characters.
        std::string text = DeviceInfo::newUUID();
        text.erase(std::remove(text.begin(), text.end(), '-'), text.end());
        return String::make(text);
    }

    Ref clearNotification()
    {
        LocalNotifications::cancelAll();
        return nullptr;
    }

    Ref addTimerNotification(const Ref& arg)
    {
        std::shared_ptr<Dictionary> dict = dictionaryArgument(arg, "addTimerNotification:");
        if (!dict)
        {
            return nullptr;
        }
        LocalNotifications::Notification n;
        // Param1 is a delay in seconds from now: 60 fires one minute after the call. Param3
        // becomes the alert action and Param4 the alert body.
        n.fireTime = (double)time(nullptr) + floatOf(dict->get("Param1"));
        time_t now = time(nullptr);
        struct tm local;
        localtime_r(&now, &local);
        // The abbreviation of the local zone at the moment of the call, or empty when the C
        // library gives none.
        n.timeZone = local.tm_zone ? local.tm_zone : "";
        n.alertBody = textOf(dict->get("Param4"));
        n.alertAction = textOf(dict->get("Param3"));
        LocalNotifications::schedule(n);
        return nullptr;
    }

    Ref openWebView(const Ref& arg)
    {
        std::shared_ptr<Dictionary> dict = dictionaryArgument(arg, "openWebView:");
        if (!dict)
        {
            return nullptr;
        }
        std::string url = textOf(dict->get("Param1"));
        float width = floatOf(dict->get("Param2"));
        float height = floatOf(dict->get("Param3"));
        Rect screen = PlatformUI::mainScreenBounds();
        // Without Param4 or Param5, the view is centred on the main screen. For example, a 300×400
        // view on a 320×480 screen gets x = 10 and y = 40.
        float x = dict->has("Param4") ? floatOf(dict->get("Param4")) : (screen.width - width) / 2;
        float y = dict->has("Param5") ? floatOf(dict->get("Param5")) : (screen.height - height) / 2;
        // A second open only swaps the URL; the existing view keeps the frame it was created with.
        if (webView)
        {
            webView->url = url;
            return nullptr;
        }
        static std::once_flag s_told;
        // The call_once flag is static, so this note is logged once per process, not once per
        // plugin instance.
        std::call_once(s_told, []() { SystemLog::write("Web views are recorded but not shown on Linux"); });
        webView = std::make_shared<WebView>();
        webView->frame = Rect{x, y, width, height};
        webView->url = url;
        // With no root view, the web view is still kept (and can be closed) but sits in no view
        // tree.
        if (std::shared_ptr<View> root = currentRootView())
        {
            root->addSubview(webView);
        }
        return nullptr;
    }

    Ref closeWebView()
    {
        if (webView)
        {
            // The view is dropped as well as detached, so the next openWebView builds a new one
            // with the new frame.
            webView->removeFromSuperview();
            webView = nullptr;
        }
        return nullptr;
    }

    Ref openUrl(const Ref& url)
    {
        UrlOpener::open(textOf(url));
        return nullptr;
    }

    Ref showWaitView()
    {
        // The indicator must be built on the main thread, so the work is posted there. The weak
        // pointer lets a plugin destroyed before the block runs turn the block into a no-op
        // instead of keeping the plugin alive.
        std::weak_ptr<Object> weak = shared_from_this();
        cocos2d::CCMainThreadQueue::post(
            [weak]()
            {
                auto self = std::static_pointer_cast<AnalyticsPlatform>(weak.lock());
                if (!self)
                {
                    return;
                }
                // A repeated show restarts the existing indicator rather than stacking a second
                // one.
                if (self->mWaitView)
                {
                    self->mWaitView->startAnimating();
                    return;
                }
                auto indicator = std::make_shared<ActivityIndicatorView>();
                Rect screen = PlatformUI::mainScreenBounds();
                indicator->setCenter(screen.width / 2, screen.height / 2);
                // Without a window, the indicator still draws, because its engine node hangs under
                // the director's overlay, not under the view tree.
                if (std::shared_ptr<View> window = currentWindow())
                {
                    window->addSubview(indicator);
                }
                indicator->startAnimating();
                self->mWaitView = indicator;
            });
        return nullptr;
    }

    Ref closeWaitView()
    {
        std::weak_ptr<Object> weak = shared_from_this();
        cocos2d::CCMainThreadQueue::post(
            [weak]()
            {
                auto self = std::static_pointer_cast<AnalyticsPlatform>(weak.lock());
                if (self && self->mWaitView)
                {
                    // A stopped indicator is hidden for good; leaving it in the window would add
                    // one view per show/close pair (one per restart) for the process's lifetime.
                    self->mWaitView->stopAnimating();
                    self->mWaitView->removeFromSuperview();
                    self->mWaitView = nullptr;
                }
            });
        return nullptr;
    }

    // These three getters return the push service's identifiers as strings.
    Ref getBaiduAppId() { return String::make(PushService::appId()); }
    Ref getBaiduChannelId() { return String::make(PushService::channelId()); }
    Ref getBaiduUserId() { return String::make(PushService::userId()); }

    Ref setTags(const Ref& arg)
    {
        if (std::shared_ptr<Dictionary> dict = dictionaryArgument(arg, "setTags:"))
        {
            // Only the dictionary's values become tags; the keys are ignored.
            PushService::setTags(valuesOf(*dict));
        }
        return nullptr;
    }

    Ref delTags(const Ref& arg)
    {
        if (std::shared_ptr<Dictionary> dict = dictionaryArgument(arg, "delTags:"))
        {
            PushService::delTags(valuesOf(*dict));
        }
        return nullptr;
    }

    // The views are returned as value objects, or null under the same rules as the helpers above.
    Ref getCurrentWindow() { return currentWindow(); }
    Ref getCurrentRootView() { return currentRootView(); }

    bool debug = false;
    std::shared_ptr<WebView> webView;
    std::shared_ptr<ActivityIndicatorView> mWaitView;

private:
    // Tests the keys one by one. An unknown key yields empty text, while WifiMAC yields null
    // rather than text when there is no link address.
    static Ref infoValue(const std::string& key)
    {
        auto text = [](const std::string& value) { return String::make(value); };
        if (key == "VersionCode")
        {
            return text(PlatformSettings::get("CFBundleVersion"));
        }
        if (key == "VersionName")
        {
            return text(PlatformSettings::get("CFBundleShortVersionString"));
        }
        if (key == "SDCardFreeSize")
        {
            std::string folder = cocos2d::CCFileUtils::sharedFileUtils()->getWritablePath();
            // Uses the root folder when the writable path is empty. A negative byte count is
            // reported as empty text rather than a number.
            long long bytes = DeviceInfo::freeDiskBytes(folder.empty() ? "/" : folder);
            if (bytes < 0)
            {
                return text("");
            }
            char number[32];
            snprintf(number, sizeof(number), "%lld", bytes);
            return text(number);
        }
        if (key == "IMEI")
        {
            return text(DeviceInfo::deviceIdentifier());
        }
        if (key == "SimSerialNumber" || key == "IDFV")
        {
            // "IDFV" answers the advertising identifier (and "IDFA" the vendor one): reports already
            // sent and the back-ends key on that mapping. Only while the user allows tracking.
            return text(DeviceInfo::advertisingTrackingEnabled() ? DeviceInfo::advertisingIdentifier() : "");
        }
        if (key == "WifiState")
        {
            return text(DeviceInfo::wifiEnabled() ? "enabled" : "disabled");
        }
        if (key == "WifiMAC")
        {
            std::string address = DeviceInfo::linkAddress();
            return address.empty() ? nullptr : text(address);
        }
        if (key == "Jailbroken")
        {
            return text(DeviceInfo::privileged() ? "true" : "false");
        }
        if (key == "SystemVersion")
        {
            return text(DeviceInfo::systemVersion());
        }
        if (key == "IDFA")
        {
            return text(DeviceInfo::vendorIdentifier());
        }
        if (key == "IDFV_Enabled")
        {
            return text(DeviceInfo::advertisingTrackingEnabled() ? "true" : "false");
        }
        return text("");
    }
};

void registerAnalyticsPlatform()
{
    ClassBuilder<AnalyticsPlatform>("AnalyticsPlatform")
        .conforms("InterfaceAnalytics")
        .method("getSDKVersion", &AnalyticsPlatform::version)
        .method("getPluginVersion", &AnalyticsPlatform::version)
        .method("setDebugMode:", &AnalyticsPlatform::setDebugMode)
        .ignores({"startSession:", "stopSession", "setSessionContinueMillis:", "setCaptureUncaughtException:",
                  "logError:withMsg:", "logEvent:", "logEvent:withParam:", "logTimedEventBegin:",
                  "logTimedEventEnd:", "startNotificationService", "stopNotificationService"})
        .method("getInfoValue:", &AnalyticsPlatform::getInfoValue)
        .method("getAllInfoNames", &AnalyticsPlatform::getAllInfoNames)
        .method("generateGUID", &AnalyticsPlatform::generateGUID)
        .method("clearNotification", &AnalyticsPlatform::clearNotification)
        .method("addTimerNotification:", &AnalyticsPlatform::addTimerNotification)
        .method("openWebView:", &AnalyticsPlatform::openWebView)
        .method("closeWebView", &AnalyticsPlatform::closeWebView)
        .method("openUrl:", &AnalyticsPlatform::openUrl)
        .method("showWaitView", &AnalyticsPlatform::showWaitView)
        .method("closeWaitView", &AnalyticsPlatform::closeWaitView)
        .method("getBaiduAppId", &AnalyticsPlatform::getBaiduAppId)
        .method("getBaiduChannelId", &AnalyticsPlatform::getBaiduChannelId)
        .method("getBaiduUserId", &AnalyticsPlatform::getBaiduUserId)
        .method("setTags:", &AnalyticsPlatform::setTags)
        .method("delTags:", &AnalyticsPlatform::delTags)
        .method("getCurrentWindow", &AnalyticsPlatform::getCurrentWindow)
        .method("getCurrentRootView", &AnalyticsPlatform::getCurrentRootView)
        .registerClass();
}

} // namespace native
