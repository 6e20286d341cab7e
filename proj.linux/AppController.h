#ifndef __KESTREL_APP_CONTROLLER_H__
#define __KESTREL_APP_CONTROLLER_H__

#include "platform/CCPlatformMacros.h"

union SDL_Event;

// Maps the platform's lifecycle onto the application object, as a mobile platform's application
// delegate would: losing focus resigns active, minimising enters the background, restoring and
// regaining focus come back. Each event is first broadcast to the loaded plug-ins. Tests and
// headless runs call the lifecycle operations directly.
class AppController
{
public:
    AppController();

    // Installs the controller as the view's event handler (window runs).
    void attachToView();
    // Feeds one platform event; answers whether it was a lifecycle event.
    bool handleEvent(const SDL_Event& event);

    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationWillTerminate();
    // A URL handed to the game by another application (the desktop's URL handler): every loaded
    // plug-in hears of it; answers whether it was handled.
    bool applicationOpenURL(const char* url, const char* sourceApplication);

    bool isActive() const { return m_bActive; }
    bool isInBackground() const { return m_bInBackground; }

private:
    bool m_bActive;
    bool m_bInBackground;
    bool m_bTerminated;
};

#endif
