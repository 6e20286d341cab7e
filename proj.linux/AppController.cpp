/*
 * Turns SDL window and quit events into mobile-style lifecycle calls. Each call is guarded by the
 * m_bActive, m_bInBackground or m_bTerminated flag, so repeated events reach the plug-ins and the
 * game only once. The controller also serves as the push and sharing services' callback target.
 * Deferred work goes through the main-thread queue holding only a weak reference to m_self, so a
 * destroyed controller is never called.
 */
#include "AppController.h"
#include "CCMainThreadQueue.h"
#include "PlatformServices.h"
#include "PluginBridge.h"
#include "cocos2d.h"

#include <SDL2/SDL.h>

#include <cstring>

USING_NS_CC;
using cocos2d::plugin::PluginBridge;

namespace
{
// Badge, sound and alert.
const int kRemoteNotificationTypes = 1 | 2 | 4;

// A multi-line description as one log line: each line break and the indentation after it become
// one space.
std::string oneLine(const std::string& text)
{
    // Example: "a\r\n  b\n" becomes "a b ". The \r starts the skip, the \n and the spaces are
    // swallowed, and the final \n leaves a trailing space.
    std::string line;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\n' && text[i] != '\r')
        {
            line += text[i];
            continue;
        }
        // The '\0' test is needed because strchr also matches the string's terminator, so an
        // embedded NUL would otherwise be skipped as whitespace.
        while (i + 1 < text.size() && text[i + 1] != '\0' && strchr(" \t\r\n", text[i + 1]))
        {
            ++i;
        }
        line += ' ';
    }
    return line;
}
} // namespace

// Starts active and in the foreground. m_self owns only a pointer to this object, and queued tasks
// keep weak copies of it that expire when the controller is destroyed.
AppController::AppController()
    : m_bActive(true), m_bInBackground(false), m_bTerminated(false), m_bAttached(false),
      m_self(std::make_shared<AppController*>(this))
{
}

AppController::~AppController()
{
    // The services hold this controller by address; they must not reach it once it is gone.
    if (native::PushChannel::delegate() == this)
    {
        native::PushChannel::setDelegate(nullptr);
    }
    native::RemoteNotifications::forgetReceiver(this);
    native::SharingService::forgetReceiver(this);
    // The view's handler captures this object, so it is cleared only if attachToView installed it
    // and the view still exists.
    if (m_bAttached && CCEGLView::hasSharedOpenGLView())
    {
        CCEGLView::sharedOpenGLView()->setEventHandler(nullptr);
    }
}

bool AppController::applicationDidFinishLaunchingWithOptions(
    const std::shared_ptr<native::Dictionary>& launchOptions)
{
    // Order: the badge is cleared and registration requested before the push channel is set up and
    // this object becomes its delegate.
    native::ApplicationIcon::setBadgeNumber(0);
    native::RemoteNotifications::registerForTypes(kRemoteNotificationTypes, this);
    native::PushChannel::setupWithLaunchOptions(launchOptions);
    native::PushChannel::setDelegate(this);

    // The window and its view: the shared view makes both (a window, or an offscreen surface).
    if (CCEGLView::sharedOpenGLView())
    {
        attachToView();
    }
    return true;
}

void AppController::attachToView()
{
    if (!CCEGLView::hasSharedOpenGLView())
    {
        return;
    }
    CCEGLView::sharedOpenGLView()->setEventHandler([this](const SDL_Event& event) { handleEvent(event); });
    m_bAttached = true;
}

bool AppController::handleEvent(const SDL_Event& event)
{
    // Quit and low-memory events count as handled. Any other non-window event answers false,
    // leaving it to the caller.
    if (event.type == SDL_QUIT)
    {
        applicationWillTerminate();
        return true;
    }
    if (event.type == SDL_APP_LOWMEMORY)
    {
        applicationDidReceiveMemoryWarning();
        return true;
    }
    if (event.type != SDL_WINDOWEVENT)
    {
        return false;
    }
    switch (event.window.event)
    {
    case SDL_WINDOWEVENT_FOCUS_LOST:
        applicationWillResignActive();
        return true;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        applicationDidBecomeActive();
        return true;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
        // When the window is minimised while it has focus, it first resigns active, so the
        // director is paused before the background broadcast.
        if (m_bActive)
        {
            applicationWillResignActive();
        }
        applicationDidEnterBackground();
        return true;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
        // A restore or show while not in the background changes nothing but is still reported as
        // handled.
        if (m_bInBackground)
        {
            // As on a phone: entering the foreground, then becoming active.
            applicationWillEnterForeground();
            applicationDidBecomeActive();
        }
        return true;
    default:
        return false;
    }
}

void AppController::applicationWillResignActive()
{
    // Repeated focus-lost events broadcast and pause only once, until applicationDidBecomeActive
    // clears the flag.
    if (!m_bActive)
    {
        return;
    }
    m_bActive = false;
    // Plug-ins hear of every lifecycle event before the game does.
    PluginBridge::broadcastAppEvent("applicationWillResignActive");
    CCDirector::sharedDirector()->pause();
}

void AppController::applicationDidBecomeActive()
{
    if (m_bActive)
    {
        return;
    }
    m_bActive = true;
    // Each return of focus clears the badge, resumes the director and runs the application's
    // foreground hook, whether or not the window was in the background.
    native::ApplicationIcon::setBadgeNumber(0);
    PluginBridge::broadcastAppEvent("applicationDidBecomeActive");
    CCDirector::sharedDirector()->resume();
    CCApplication::sharedApplication()->applicationWillEnterForeground();
}

void AppController::applicationDidEnterBackground()
{
    if (m_bInBackground)
    {
        return;
    }
    m_bInBackground = true;
    PluginBridge::broadcastAppEvent("applicationDidEnterBackground");
    CCApplication::sharedApplication()->applicationDidEnterBackground();
}

void AppController::applicationWillEnterForeground()
{
    if (!m_bInBackground)
    {
        return;
    }
    m_bInBackground = false;
    PluginBridge::broadcastAppEvent("applicationWillEnterForeground");
    CCApplication::sharedApplication()->applicationWillEnterForeground();
}

void AppController::applicationWillTerminate()
{
    // Both SDL_QUIT and main's call after the frame loop reach this method, and the flag makes the
    // second call do nothing.
    if (m_bTerminated)
    {
        return;
    }
    m_bTerminated = true;
    PluginBridge::broadcastAppEvent("applicationWillTerminate");
    // The platform objects go; the plug-in manager keeps its native objects.
    PluginBridge::releaseAllPlugins();
}

void AppController::applicationDidReceiveMemoryWarning()
{
    // Deliberately nothing: neither the plug-ins nor the game hear of it.
}

bool AppController::applicationOpenURL(const char* url, const char* sourceApplication,
                                       const native::Ref& annotation)
{
    // A null URL answers false without broadcasting.
    if (!url)
    {
        return false;
    }
    PluginBridge::broadcastAppEvent("applicationOpenURL", url);
    // A null source application is passed as an empty string, and the service's own answer is
    // ignored.
    native::SharingService::handleOpenURL(url, sourceApplication ? sourceApplication : "", annotation, this);
    return true;
}

bool AppController::applicationHandleOpenURL(const char* url)
{
    if (!url)
    {
        return false;
    }
    return native::SharingService::handleOpenURL(url, this);
}

void AppController::applicationDidReceiveRemoteNotification(
    const std::shared_ptr<native::Dictionary>& payload)
{
    // The payload is logged as JSON text before the badge is cleared and the push channel handles
    // it.
    native::SystemLog::write("Receive Notify: %s", native::jsonText(payload).c_str());
    native::ApplicationIcon::setBadgeNumber(0);
    native::PushChannel::handleNotification(payload);
}

void AppController::didRegisterForRemoteNotifications(const std::string& deviceToken)
{
    native::PushChannel::registerDeviceToken(deviceToken);
    // The device token is registered with the push channel before bind is called.
    native::PushChannel::bind();
}

void AppController::didFailToRegisterForRemoteNotifications(const std::string& localizedDescription)
{
    native::SystemLog::write("error %s", localizedDescription.c_str());
}

void AppController::onMethodResponse(const std::string& method,
                                     const std::shared_ptr<native::Dictionary>& response)
{
    native::SystemLog::write("On method:%s", method.c_str());
    // A null response is logged as "(null)". Otherwise its description is flattened by oneLine so
    // it fits on one log line.
    native::SystemLog::write("data:%s", response ? oneLine(response->description()).c_str() : "(null)");
    // The fields are read only for "bind" and "unbind" responses, and then discarded.
    if (response && (method == "bind" || method == "unbind"))
    {
        // The binding's identifiers and result; nothing in the game needs them yet.
        std::string appId = native::textOf(response->get("app_id"));
        std::string userId = native::textOf(response->get("user_id"));
        std::string channelId = native::textOf(response->get("channel_id"));
        std::string requestId = native::textOf(response->get("request_id"));
        int errorCode = native::intOf(response->get("error_code"));
        (void)appId;
        (void)userId;
        (void)channelId;
        (void)requestId;
        (void)errorCode;
    }
}

void AppController::afterFirstFrame(std::function<void(AppController*)> work)
{
    // The queue runs at the start of every frame and what a task posts waits for the next run:
    // posted twice, the work runs at the start of the second frame, after the first one ran.
    std::weak_ptr<AppController*> weak = m_self;
    CCMainThreadQueue::post(
        [weak, work]()
        {
            CCMainThreadQueue::post(
                [weak, work]()
                {
                    // The lock fails once the controller has been destroyed, and the work is then
                    // dropped silently.
                    if (std::shared_ptr<AppController*> self = weak.lock())
                    {
                        work(*self);
                    }
                });
        });
}

void AppController::openURLAfterFirstFrame(const std::string& url)
{
    // The URL is captured by value so it outlives the caller's string. The source is empty and the
    // annotation takes its default.
    afterFirstFrame([url](AppController* controller) { controller->applicationOpenURL(url.c_str(), ""); });
}

void AppController::receiveNotificationAfterFirstFrame(const std::shared_ptr<native::Dictionary>& payload)
{
    afterFirstFrame([payload](AppController* controller)
                    { controller->applicationDidReceiveRemoteNotification(payload); });
}
