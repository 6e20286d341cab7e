#include "CCScene.h"
#include "CCDirector.h"
#include "support/CCPointExtension.h"

NS_CC_BEGIN

CCScene::CCScene()
{
    m_bIgnoreAnchorPointForPosition = true;
    setAnchorPoint(ccp(0.5f, 0.5f));
}

CCScene::~CCScene() {}

bool CCScene::init()
{
    setContentSize(CCDirector::sharedDirector()->getWinSize());
    return true;
}

CCScene* CCScene::create()
{
    CCScene* pRet = new CCScene();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->init())
    {
        return pRet;
    }
    return NULL;
}

NS_CC_END
