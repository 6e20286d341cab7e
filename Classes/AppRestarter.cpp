#include "AppRestarter.h"

#include "CCBReader/CCBReader.h"
#include "CCDialogHost.h"
#include "CCLocationDelegateToLua.h"

#include "CCFileUtilsPackage.h"
#include "CCLuaEngine.h"
#include "Downloader.h"
#include "PluginManager.h"
#include "PluginProtocol.h"
#include "SimpleAudioEngine.h"
#include "cocos2d.h"
#include "platform/CCMainThreadQueue.h"
#include "tolua_fix.h"

USING_NS_CC;

void AppRestarter::restart()
{
    // A second call before the tick finds the update already scheduled and leaves it so.
    CCDirector::sharedDirector()->getScheduler()->scheduleUpdateForTarget(this, 0, false);
}

void AppRestarter::update(float dt)
{
    CCDirector::sharedDirector()->getScheduler()->unscheduleUpdateForTarget(this);
    _restart();
}

void AppRestarter::_restart()
{
    plugin::PluginProtocol* waitViews = plugin::PluginManager::getInstance()->loadPlugin("AnalyticsPlatform");
    if (waitViews)
    {
        waitViews->callFuncWithParam("showWaitView", plugin::PluginParamList());
        // The plug-in queues the view for the main thread; running the queue now puts it up before
        // the teardown, so the empty frame drawn below shows it.
        CCMainThreadQueue::drain();
    }

    CCLuaEngine* engine = CCLuaEngine::defaultEngine();
    CCDirector* director = CCDirector::sharedDirector();

    director->popAllScenes();
    director->releaseBackground();
    // This drops the action manager's update too; it comes back below.
    director->getScheduler()->unscheduleAll();
    director->getTouchDispatcher()->removeAllDelegates();
    director->getKeypadDispatcher()->removeAllDelegates();
    director->getActionManager()->removeAllActions();
    CCLabelBMFont::clearCachedConfigurations();
    CCNotificationCenter::removeAllObservers();
    CCAnimationCache::sharedAnimationCache()->removeAllAnimations();
    CCIMEDispatcher::sharedDispatcher()->removeAllDelegates();
    // Pending transfers end here without a call into either state.
    Downloader::defaultDownloader()->reset();
    // A running location request ends and its Lua delegate goes; boxes still open close without
    // an answer and drop their handlers.
    LocationManager_stopSilently();
    CCDialogHost::closeAllDialogsSilently();

    toluafix_invalidate_all_ccobjects(engine->getLuaStack()->getLuaState());
    CCPoolManager::sharedPoolManager()->pop();
    // Collecting the state closes the game-server clients it owns and detaches its plug-in
    // listeners.
    engine->getLuaStack()->close();
    // The music keeps its data: the new scripts are likely to play it again.
    CocosDenshion::SimpleAudioEngine::sharedEngine()->stopAllEffects();
    CocosDenshion::SimpleAudioEngine::sharedEngine()->stopBackgroundMusic(false);

    CCFileUtilsPackage* files = CCFileUtilsPackage::getSingletonPtr();
    if (files)
    {
        files->purgeAllCachedEntries();
        // Read again, writable folder first: files downloaded since start-up take effect.
        files->init();
    }
    extension::CCBReader::purgeCCBDataCache();

    // An empty frame: the stage is drawn without a scene and the pool drained.
    director->mainLoop();

    CCSpriteFrameCache::sharedSpriteFrameCache()->removeUnusedSpriteFrames();
    CCTextureCache::sharedTextureCache()->removeUnusedTextures();
    CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrames();
    CCTextureCache::sharedTextureCache()->removeAllTextures();
    CCPoolManager::sharedPoolManager()->pop();

    director->getScheduler()->scheduleUpdateForTarget(director->getActionManager(), kCCPrioritySystem, false);
    engine->getLuaStack()->init();
    engine->executeScriptFile("preload/main");

    if (waitViews)
    {
        waitViews->callFuncWithParam("closeWaitView", plugin::PluginParamList());
    }
}
