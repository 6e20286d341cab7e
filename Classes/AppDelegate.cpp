#include "AppDelegate.h"
#include "AppRestarter.h"
#include "CCFileUtilsPackage.h"
#include "CCLuaEngine.h"
#include "NetSystem.h"
#include "SimpleAudioEngine.h"
#include "cocos2d.h"

USING_NS_CC;

namespace
{
CCLuaEngine* currentLuaEngine()
{
    return dynamic_cast<CCLuaEngine*>(CCScriptEngineManager::sharedManager()->getScriptEngine());
}
} // namespace

AppDelegate::AppDelegate() : m_bMusicPausedForBackground(false)
{
    // From here on every resource read goes through the game's manifest; it lives for the process.
    if (!CCFileUtilsPackage::getSingletonPtr())
    {
        new CCFileUtilsPackage();
    }
}

AppDelegate::~AppDelegate()
{
    shutdown();
}

void AppDelegate::shutdown()
{
    if (m_bShutDown)
    {
        return;
    }
    m_bShutDown = true;
    CCLuaEngine* engine = currentLuaEngine();
    if (engine)
    {
        engine->executeGlobalFunction("applicationDidExit");
        // Reactor passes use the log and the clock, which static destruction may take away.
        if (engine->getNetSystem())
        {
            engine->getNetSystem()->stopAll();
        }
        CCLuaEngine::defaultEngine()->closeLuaStack();
    }
}

void AppDelegate::prepareScriptEngine()
{
    CCLuaEngine::defaultEngine();
}

bool AppDelegate::applicationDidFinishLaunching()
{
    CCDirector::sharedDirector()->setOpenGLView(CCEGLView::sharedOpenGLView());

    CCLuaEngine* engine = CCLuaEngine::defaultEngine();
    CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
    // A failing script leaves the application running with whatever it set up before failing.
    engine->executeScriptFile("preload/main");
    return true;
}

void AppDelegate::applicationDidEnterBackground()
{
    CCLuaEngine* engine = currentLuaEngine();
    if (engine)
    {
        engine->executeGlobalFunction("applicationDidEnterBackground");
        // The game-server reactor threads stop and are joined; their sockets stay open.
        if (engine->getNetSystem())
        {
            engine->getNetSystem()->stopAll();
        }
    }
    // Only music that plays is paused, so music the game paused itself stays paused on return.
    CocosDenshion::SimpleAudioEngine* audio = CocosDenshion::SimpleAudioEngine::sharedEngine();
    if (audio->isBackgroundMusicPlaying())
    {
        audio->pauseBackgroundMusic();
        m_bMusicPausedForBackground = true;
    }
}

void AppDelegate::applicationWillEnterForeground()
{
    if (m_bMusicPausedForBackground)
    {
        m_bMusicPausedForBackground = false;
        CocosDenshion::SimpleAudioEngine::sharedEngine()->resumeBackgroundMusic();
    }
    CCLuaEngine* engine = currentLuaEngine();
    if (engine)
    {
        // The reactor threads run again before the scripts hear of it (a second start does nothing).
        if (engine->getNetSystem())
        {
            engine->getNetSystem()->startAll();
        }
        engine->executeGlobalFunction("applicationWillEnterForeground");
    }
}

void AppDelegate::applicationDidReceiveMemoryWarning()
{
    CCLuaEngine* engine = currentLuaEngine();
    if (engine)
    {
        engine->executeGlobalFunction("applicationDidReceiveMemoryWarning");
    }
}

void AppDelegate::restart()
{
    // One restarter for the process; the restart itself runs in the next scheduler tick.
    static AppRestarter restarter;
    restarter.restart();
}
