#include "AppController.h"
#include "PluginBridge.h"
#include "cocos2d.h"

#include <SDL2/SDL.h>

USING_NS_CC;
using cocos2d::plugin::PluginBridge;

AppController::AppController() : m_bActive(true), m_bInBackground(false), m_bTerminated(false) {}

void AppController::attachToView()
{
    if (!CCEGLView::hasSharedOpenGLView())
    {
        return;
    }
    CCEGLView::sharedOpenGLView()->setEventHandler([this](const SDL_Event& event) { handleEvent(event); });
}

bool AppController::handleEvent(const SDL_Event& event)
{
    if (event.type == SDL_QUIT)
    {
        applicationWillTerminate();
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
        if (m_bActive)
        {
            applicationWillResignActive();
        }
        applicationDidEnterBackground();
        return true;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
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
    if (m_bTerminated)
    {
        return;
    }
    m_bTerminated = true;
    PluginBridge::broadcastAppEvent("applicationWillTerminate");
    // The platform objects go; the plug-in manager keeps its native objects.
    PluginBridge::releaseAllPlugins();
}

bool AppController::applicationOpenURL(const char* url, const char* sourceApplication)
{
    if (!url)
    {
        return false;
    }
    PluginBridge::broadcastAppEvent("applicationOpenURL", url);
    return true;
}
