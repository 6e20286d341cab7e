#ifndef __PLUGIN_SHELL_SERVICES_H__
#define __PLUGIN_SHELL_SERVICES_H__

// The platform services the application shell calls, as they stand in on a Linux desktop: the
// icon's badge number (kept; a desktop shows none), registration for remote notifications and the
// push service's channel (answered from settings on the push service's own thread and reported on
// the main thread, as the plug-ins' services report), and the social-sharing service that takes
// URLs opened into the application. Every call is recorded, in order, for tests and headless runs.
// Nothing here hands outside text to a shell or another program, and the device token reaches a
// log only shortened.

#include "NativeObject.h"

#include <string>
#include <vector>

namespace native
{

// JSON's null among the value objects.
class Null : public Object
{
public:
    static Ref make();
    std::string className() const override { return "Null"; }
    std::string description() const override { return "<null>"; }
};

// JSON text as value objects: objects become dictionaries, arrays arrays, numbers numbers (whole
// ones as longs), true and false booleans, null Null. Null on bad input (or nesting deeper than 64
// levels), with `error` set to one line saying where it broke.
Ref valueFromJSON(const std::string& text, std::string& error);
// Value objects as compact JSON text, dictionary keys in their order; an object of any other kind
// is written as its description text.
std::string jsonText(const Ref& value);

// The application delegate's side of the registration for remote notifications. Main thread.
class RemoteNotificationReceiver
{
public:
    virtual ~RemoteNotificationReceiver() {}
    virtual void didRegisterForRemoteNotifications(const std::string& deviceToken) = 0;
    virtual void didFailToRegisterForRemoteNotifications(const std::string& localizedDescription) = 0;
};

// The push service's delegate: the answer to a method asked of the service. Main thread.
class PushServiceDelegate
{
public:
    virtual ~PushServiceDelegate() {}
    virtual void onMethodResponse(const std::string& method, const std::shared_ptr<Dictionary>& response) = 0;
};

// A URL's scheme in lower case; "" when the text does not start with one ("scheme:").
std::string urlScheme(const std::string& url);

// The number on the application's icon.
class ApplicationIcon
{
public:
    static void setBadgeNumber(int number);
    static int badgeNumber();
};

// Registration for remote notifications of the given types (1 badge, 2 sound, 4 alert). The push
// service's thread answers: the game's device token (DeviceInfo::pushDeviceToken), or, with the
// setting PushRegistration "fail", a localized description of the failure. The receiver hears it
// on the main thread, when it is still there.
class RemoteNotifications
{
public:
    // Starts the push service (its thread), as the system's runs before any application asks.
    static void startService();
    static void registerForTypes(int types, RemoteNotificationReceiver* receiver);
    static int registeredTypes();
    // The receiver goes away: answers under way reach nobody.
    static void forgetReceiver(const RemoteNotificationReceiver* receiver);
};

// The push service's channel.
class PushChannel
{
public:
    static void setupWithLaunchOptions(const std::shared_ptr<Dictionary>& launchOptions);
    static std::shared_ptr<Dictionary> launchOptions();
    // Held, not owned; clear it (null) before it goes. Answers under way reach the delegate of the
    // moment they arrive.
    static void setDelegate(PushServiceDelegate* delegate);
    static PushServiceDelegate* delegate();
    static void registerDeviceToken(const std::string& token);
    static std::string deviceToken();
    // Binds the channel on the service's thread; the delegate hears "bind" with the response's
    // "app_id", "user_id", "channel_id" (settings PushAppId, PushUserId, PushChannelId),
    // "request_id" (counting from 1) and "error_code" 0.
    static void bind();
    // Notes a received notification's payload (an opened notification, for the service).
    static void handleNotification(const std::shared_ptr<Dictionary>& payload);
    static std::vector<std::shared_ptr<Dictionary>> handledNotifications();
};

// The social-sharing service: takes a URL opened into the application when the URL's scheme is
// one of the setting ShareURLSchemes (comma separated, any case), as a messaging application's
// answer would come back. It keeps the receiver of the messaging application's callbacks it was
// handed last (held for identity only, never called on Linux).
class SharingService
{
public:
    static bool handleOpenURL(const std::string& url, const std::string& sourceApplication,
                              const Ref& annotation, const void* receiver);
    static bool handleOpenURL(const std::string& url, const void* receiver);
    static const void* receiver();
    // The receiver goes away.
    static void forgetReceiver(const void* receiver);
    // The URLs it took, in order.
    static std::vector<std::string> handledURLs();
};

class ShellServices
{
public:
    // Every call made to the services above, in order ("setApplicationIconBadgeNumber:0",
    // "registerForRemoteNotificationTypes:7", "setupWithOption:", "setDelegate:",
    // "registerDeviceToken:", "bindChannel", "handleNotification:", "handleOpenURL:...").
    static std::vector<std::string> calls();
    // Blocks until the push service's thread has answered everything asked so far (its reports
    // may still wait in the main thread's queue).
    static void waitIdle();
    // Forgets every call, state and receiver (tests).
    static void reset();
};

} // namespace native

#endif
