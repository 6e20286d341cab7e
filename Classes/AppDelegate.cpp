#include "AppDelegate.h"
#include "CCFileUtilsPackage.h"
#include "cocos2d.h"

USING_NS_CC;

namespace
{
// Shown until the game's scripts take over: a few coloured layers, so that a run proves the
// window, the renderer and the frame loop.
CCScene* createBuiltInScene()
{
    CCScene* scene = CCScene::create();
    CCSize size = CCDirector::sharedDirector()->getWinSize();

    CCLayerGradient* background = CCLayerGradient::create(ccc4(20, 30, 60, 255), ccc4(60, 20, 50, 255));
    scene->addChild(background, 0);

    const ccColor4B colours[] = {ccc4(230, 80, 60, 255), ccc4(240, 200, 60, 255), ccc4(70, 180, 110, 255),
                                 ccc4(70, 130, 220, 255)};
    const int count = sizeof(colours) / sizeof(colours[0]);
    float side = size.height / 4;
    for (int i = 0; i < count; ++i)
    {
        CCLayerColor* square = CCLayerColor::create(colours[i], side, side);
        square->ignoreAnchorPointForPosition(false);
        square->setAnchorPoint(ccp(0.5f, 0.5f));
        square->setPosition(ccp(size.width * (i + 1) / (count + 1), size.height / 2));
        square->runAction(CCRepeatForever::create(CCRotateBy::create(4.0f, i % 2 ? -360.0f : 360.0f)));
        scene->addChild(square, 1);
    }
    return scene;
}
} // namespace

AppDelegate::AppDelegate()
{
    // From here on every resource read goes through the game's manifest; it lives for the process.
    if (!CCFileUtilsPackage::getSingletonPtr())
    {
        new CCFileUtilsPackage();
    }
}

AppDelegate::~AppDelegate() {}

bool AppDelegate::applicationDidFinishLaunching()
{
    CCDirector* director = CCDirector::sharedDirector();
    director->setOpenGLView(CCEGLView::sharedOpenGLView());
    director->runWithScene(createBuiltInScene());
    return true;
}

void AppDelegate::applicationDidEnterBackground()
{
    CCDirector::sharedDirector()->stopAnimation();
}

void AppDelegate::applicationWillEnterForeground()
{
    CCDirector::sharedDirector()->startAnimation();
}

void AppDelegate::applicationDidReceiveMemoryWarning() {}

void AppDelegate::restart()
{
    // The restart of the Lua world arrives with the Lua host.
    CCLog("restart is not available before the Lua host is built");
}
