#include "AppController.h"
#include "cocos2d.h"

#include <SDL2/SDL.h>

USING_NS_CC;

AppController::AppController() : m_bActive(true), m_bInBackground(false) {}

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
    CCDirector::sharedDirector()->pause();
}

void AppController::applicationDidBecomeActive()
{
    if (m_bActive)
    {
        return;
    }
    m_bActive = true;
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
    CCApplication::sharedApplication()->applicationDidEnterBackground();
}

void AppController::applicationWillEnterForeground()
{
    if (!m_bInBackground)
    {
        return;
    }
    m_bInBackground = false;
    CCApplication::sharedApplication()->applicationWillEnterForeground();
}

void AppController::applicationWillTerminate() {}
