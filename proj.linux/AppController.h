#ifndef __KESTREL_APP_CONTROLLER_H__
#define __KESTREL_APP_CONTROLLER_H__

#include "NativeObject.h"
#include "ShellServices.h"
#include "platform/CCPlatformMacros.h"

#include <functional>
#include <memory>
#include <string>

union SDL_Event;

// Maps the platform's lifecycle onto the application object, as a mobile platform's application
// delegate would: losing focus resigns active, minimising enters the background, restoring and
// regaining focus come back. Each event is first broadcast to the loaded plug-ins. It also is the
// platform services' party: the push service's delegate, the receiver of the registration for
// remote notifications and of the sharing service's callbacks. Tests and headless runs call the
// operations directly. Main thread only.
class AppController : public native::RemoteNotificationReceiver, public native::PushServiceDelegate
{
public:
    AppController();
    virtual ~AppController();

    // The launch: the badge cleared, registration for remote notifications (badge, sound and
    // alert), the push channel set up with the launch options and this controller made its
    // delegate; then the window and its GL view (through the shared view), with this controller
    // handling the window's events. Answers YES.
    bool applicationDidFinishLaunchingWithOptions(const std::shared_ptr<native::Dictionary>& launchOptions);

    // Installs the controller as the view's event handler (window runs).
    void attachToView();
    // Feeds one platform event; answers whether it was a lifecycle event.
    bool handleEvent(const SDL_Event& event);

    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationWillTerminate();
    // Reaches neither the plug-ins nor the game.
    void applicationDidReceiveMemoryWarning();

    // A URL handed to the game by another application (the desktop's URL handler): every loaded
    // plug-in hears of it, then the sharing service gets it; answers YES whatever the service says.
    bool applicationOpenURL(const char* url, const char* sourceApplication,
                            const native::Ref& annotation = native::Ref());
    // The older form: only the sharing service gets it, and its answer is the answer.
    bool applicationHandleOpenURL(const char* url);

    void applicationDidReceiveRemoteNotification(const std::shared_ptr<native::Dictionary>& payload);

    // Queue an opened URL (source application empty) or a remote notification for delivery once
    // the first frame has run (the frame loop runs queued work at the start of each frame).
    void openURLAfterFirstFrame(const std::string& url);
    void receiveNotificationAfterFirstFrame(const std::shared_ptr<native::Dictionary>& payload);

    // native::RemoteNotificationReceiver
    void didRegisterForRemoteNotifications(const std::string& deviceToken) override;
    void didFailToRegisterForRemoteNotifications(const std::string& localizedDescription) override;
    // native::PushServiceDelegate
    void onMethodResponse(const std::string& method,
                          const std::shared_ptr<native::Dictionary>& response) override;

    bool isActive() const { return m_bActive; }
    bool isInBackground() const { return m_bInBackground; }

private:
    void afterFirstFrame(std::function<void(AppController*)> work);

    bool m_bActive;
    bool m_bInBackground;
    bool m_bTerminated;
    bool m_bAttached;
    // Work queued for later holds this weakly, so a controller that went first is not reached.
    std::shared_ptr<AppController*> m_self;
};

#endif
