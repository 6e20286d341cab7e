#ifndef __PLUGIN_PLATFORM_SERVICES_H__
#define __PLUGIN_PLATFORM_SERVICES_H__

// The services the plug-ins sit on, as they exist on a Linux desktop: settings in place of the
// bundle's information and the services' configuration, device facts read from the system, a
// browser opened through xdg-open, and stand-ins that record what a store, a push service, local
// notifications and an analytics service were asked, answering from settings. Identifiers derived
// from the machine and tokens never reach a log in full. The application shell's own services
// (badge, remote notifications, push channel, sharing) are in ShellServices.h.

#include "NativeObject.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace native
{

// The platform's system log: standard error ("<tag>: line"), or the sink a test installs. Messages
// of any length are written whole.
class SystemLog
{
public:
    static void write(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // Replaces the output (null restores standard error). Any thread.
    static void setSink(std::function<void(const std::string&)> sink);
};

// Text settings by key. Read from "Info.plist" in the game's bundle folder on first use (when it
// exists); tests and the host may set them. Any thread.
//   CFBundleVersion, CFBundleShortVersionString  the game's versions
//   CFBundleIdentifier                           the game's identifier (default: the bundle folder)
//   AdvertisingTrackingEnabled                   "true" hands out the advertising identifier
//   PushAppId, PushChannelId, PushUserId         the push service's identifiers
//   PushRegistration                             "fail": remote-notification registration fails
//   ShareURLSchemes                              URL schemes the sharing service takes (a,b,...)
//   StoreLoginToken, StoreLoginKind              the store's next login ("quick" or "normal")
//   AnalyticsConfig.<key>                        the analytics service's online configuration
class PlatformSettings
{
public:
    static std::string get(const std::string& key, const std::string& fallback = "");
    static void set(const std::string& key, const std::string& value);
    static void remove(const std::string& key);
    // Forgets every setting and reads the file again on the next use.
    static void reset();
};

class DeviceInfo
{
public:
    // The distribution's name and version and the kernel release.
    static std::string systemVersion();
    // Bytes available to the user on the file system holding `path`; -1 when the query fails.
    static long long freeDiskBytes(const std::string& path);
    // Whether a wireless interface is up.
    static bool wifiEnabled();
    // The hardware address of the first non-loopback interface ("AA:BB:..."), "" when none.
    static std::string linkAddress();
    // Identifiers derived from the machine's identifier, one per purpose, hashed with the game's
    // identifier, as UUID text.
    static std::string vendorIdentifier();
    static std::string advertisingIdentifier();
    static std::string deviceIdentifier();
    // The push service's device token for this game, as lower-case hex text (the same derivation,
    // for the purpose "push").
    static std::string pushDeviceToken();
    static bool advertisingTrackingEnabled();
    // Whether the process runs with full privileges (the nearest thing to a jailbroken device).
    static bool privileged();
    // A new random UUID's text.
    static std::string newUUID();
};

// Opens http and https URLs in the desktop's browser (xdg-open, run without a shell). Other
// schemes are refused with a log line. Tests replace the opener.
class UrlOpener
{
public:
    static bool open(const std::string& url);
    static void setOpener(std::function<bool(const std::string&)> opener);
};

// Runs a service's work on its own thread, in order, as the platform's services report from theirs.
class ServiceThread
{
public:
    ServiceThread() {}
    ~ServiceThread();
    void post(std::function<void()> work);
    // Starts the thread now rather than with the first post.
    void start();
    // Blocks until everything posted so far has run.
    void waitIdle();

private:
    void run();
    // With m_mutex held: starts the thread unless it runs or the service stopped.
    void startLocked();
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_work;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};

// Local notifications: recorded, never shown on Linux (one log line says so).
class LocalNotifications
{
public:
    struct Notification
    {
        double fireTime; // seconds since the epoch
        std::string timeZone;
        std::string alertBody;
        std::string alertAction;
    };
    static void schedule(const Notification& notification);
    static void cancelAll();
    static std::vector<Notification> scheduled();
};

// The push service's identifiers (from settings) and the tags set on it.
class PushService
{
public:
    static std::string appId();
    static std::string channelId();
    static std::string userId();
    static void setTags(const std::vector<std::string>& tags);
    static void delTags(const std::vector<std::string>& tags);
    static std::vector<std::string> tags();
    static void reset();
};

// The store's user-account service. Its delegate (held weakly) receives "loginCallBack:",
// "quickLogCallBack:" (a token string each) and "logOutCallBack:" on the service's own thread.
class StoreAccountService
{
public:
    static StoreAccountService* sharedInstance();

    void setDelegate(const Ref& delegate);
    Ref delegate();
    void setLoginOption(int option) { m_loginOption = option; }
    int loginOption() const { return m_loginOption; }
    // The login view: the stand-in logs the user in at once from the settings (StoreLoginToken,
    // or a new token; StoreLoginKind "quick" for a quick login) and reports on its thread.
    void showUserView();
    void logout();
    void showUserCenter();
    int userCenterShown() const { return m_userCenterShown; }
    void waitIdle() { m_thread.waitIdle(); }

private:
    StoreAccountService() {}
    void report(const std::string& selector, const Ref& arg);

    std::mutex m_mutex;
    std::weak_ptr<Object> m_delegate;
    int m_loginOption = 0;
    int m_userCenterShown = 0;
    ServiceThread m_thread;
};

// The usage-analytics service: records every call ("name(arg, ...)"), answers online configuration
// values from settings. Any thread.
class AnalyticsService
{
public:
    static void record(const std::string& call);
    static std::vector<std::string> calls();
    static void clear();
    static std::string configValue(const std::string& key);
};

} // namespace native

#endif
