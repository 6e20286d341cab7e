/*
 * Runs the page-turn transition. create builds and initialises it, the backwards flag decides in
 * sceneOrder which scene lies on top, and onEnter runs a 3D page-turn grid action on the outgoing
 * scene, or its time-reversed form on the incoming one. Each sequence calls finish when the turn
 * ends, then stops the grid.
 */
#include "CCTransitionPageTurn.h"
#include "CCDirector.h"
#include "actions/CCActionGrid.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionPageTurn3D.h"

NS_CC_BEGIN

CCTransitionPageTurn::CCTransitionPageTurn() : m_bBack(false) {}

CCTransitionPageTurn::~CCTransitionPageTurn() {}

CCTransitionPageTurn* CCTransitionPageTurn::create(float t, CCScene* scene, bool backwards)
{
    CCTransitionPageTurn* pTransition = new CCTransitionPageTurn();
    if (pTransition->initWithDuration(t, scene, backwards))
    {
        pTransition->autorelease();
        return pTransition;
    }
    // On a failed init the object is released rather than autoreleased, and the caller gets NULL.
    pTransition->release();
    return NULL;
}

bool CCTransitionPageTurn::initWithDuration(float t, CCScene* scene, bool backwards)
{
    // The order of the scenes depends on the direction, which sceneOrder reads.
    m_bBack = backwards;
    return CCTransitionScene::initWithDuration(t, scene);
}

void CCTransitionPageTurn::sceneOrder()
{
    // Backwards, the incoming scene is the page being turned in, so it goes on top; forwards, the
    // outgoing page covers the incoming one.
    m_bIsInSceneOnTop = m_bBack;
}

void CCTransitionPageTurn::onEnter()
{
    CCTransitionScene::onEnter();
    CCSize s = CCDirector::sharedDirector()->getWinSize();
    int x, y;
    // The grid is 16x12 on a landscape window and 12x16 otherwise; for example, 480x320 gives
    // 16x12, and a square window takes the 12x16 branch.
    if (s.width > s.height)
    {
        x = 16;
        y = 12;
    }
    else
    {
        x = 12;
        y = 16;
    }

    CCActionInterval* action = actionWithSize(CCSizeMake((float)x, (float)y));

    if (!m_bBack)
    {
        m_pOutScene->runAction(
            CCSequence::create(action, CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish)),
                               CCStopGrid::create(), NULL));
    }
    else
    {
        // The incoming page appears only once its turn has started.
        m_pInScene->setVisible(false);
        m_pInScene->runAction(CCSequence::create(
            CCShow::create(), action, CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish)),
            CCStopGrid::create(), NULL));
    }
}

CCActionInterval* CCTransitionPageTurn::actionWithSize(const CCSize& vector)
{
    if (m_bBack)
    {
        return CCReverseTime::create(CCPageTurn3D::create(m_fDuration, vector));
    }
    return CCPageTurn3D::create(m_fDuration, vector);
}

NS_CC_END
