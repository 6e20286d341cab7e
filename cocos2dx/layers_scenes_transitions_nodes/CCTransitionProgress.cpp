/*
 * Wipes between two scenes with a progress timer over a snapshot. onEnter has setupTransition
 * choose the scene to snapshot and the percentages to run between, renders that scene into a
 * window-sized render texture, and asks progressTimerNodeWithRenderTexture for a timer showing the
 * picture. The timer's percentage then runs from m_fFrom to m_fTo, and finish is called at the
 * end. The subclasses change only the timer's type, midpoint, bar rate or direction, except InOut,
 * which snapshots the incoming scene and grows it from 0. onExit stops the timer and removes it by
 * its tag.
 */
#include "CCTransitionProgress.h"
#include "CCDirector.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionProgressTimer.h"
#include "misc_nodes/CCProgressTimer.h"
#include "misc_nodes/CCRenderTexture.h"
#include "support/CCPointExtension.h"

NS_CC_BEGIN

// Tag of the timer the progress transitions add.
enum
{
    kCCSceneRadial = 0xc001,
};

namespace
{
// The window's middle, where the picture of a scene is centred.
CCPoint windowCenter()
{
    CCSize size = CCDirector::sharedDirector()->getWinSize();
    return ccp(size.width / 2, size.height / 2);
}

// A timer over the render texture's picture, upright, centred on the window.
CCProgressTimer* timerOver(CCRenderTexture* texture, CCProgressTimerType type)
{
    // A NULL from create is passed on, so onEnter falls back to the timed finish.
    CCProgressTimer* pNode = CCProgressTimer::create(texture->getSprite());
    if (!pNode)
    {
        return NULL;
    }
    // The texture's rows go up; the timer draws the sprite's texture rows down.
    pNode->getSprite()->setFlipY(true);
    // Percentage 100 shows the whole picture, matching the default run from 100 to 0; InOut sets 0
    // itself.
    pNode->setType(type);
    pNode->setPercentage(100);
    pNode->setPosition(windowCenter());
    pNode->setAnchorPoint(ccp(0.5f, 0.5f));
    return pNode;
}
} // namespace

// Defines create for one progress class: the new instance is autoreleased once initialised, or
// released with NULL returned when initWithDuration fails.
#define KESTREL_PROGRESS_CREATE(Class)                                                                       \
    Class* Class::create(float t, CCScene* scene)                                                            \
    {                                                                                                        \
        Class* pScene = new Class();                                                                         \
        if (pScene->initWithDuration(t, scene))                                                              \
        {                                                                                                    \
            pScene->autorelease();                                                                           \
            return pScene;                                                                                   \
        }                                                                                                    \
        pScene->release();                                                                                   \
        return NULL;                                                                                         \
    }

CCTransitionProgress::CCTransitionProgress() : m_fTo(0.0f), m_fFrom(0.0f), m_pSceneToBeModified(NULL) {}

KESTREL_PROGRESS_CREATE(CCTransitionProgress)

void CCTransitionProgress::onEnter()
{
    CCTransitionScene::onEnter();

    setupTransition();

    CCSize size = CCDirector::sharedDirector()->getWinSize();
    CCRenderTexture* texture = CCRenderTexture::create((int)size.width, (int)size.height);
    CCProgressTimer* pNode = NULL;
    if (texture)
    {
        texture->getSprite()->setAnchorPoint(ccp(0.5f, 0.5f));
        texture->setPosition(windowCenter());
        texture->setAnchorPoint(ccp(0.5f, 0.5f));

        // The texture is cleared to opaque black first, so any part the scene leaves undrawn shows
        // black in the picture.
        texture->clear(0, 0, 0, 1);
        texture->begin();
        // Visiting between begin and end draws the chosen scene into the texture instead of onto
        // the screen.
        m_pSceneToBeModified->visit(NULL);
        texture->end();
        pNode = progressTimerNodeWithRenderTexture(texture);
    }

    if (!pNode)
    {
        // Nothing to wipe with: the scenes change when the time is up.
        runAction(CCSequence::create(CCDelayTime::create(m_fDuration),
                                     CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish)),
                                     NULL));
        return;
    }

    // The picture stands in for the outgoing scene from now on.
    if (m_pSceneToBeModified == m_pOutScene)
    {
        hideOutShowIn();
    }

    // The percentage runs from m_fFrom to m_fTo over the whole duration, then finish hands over;
    // with the defaults it goes from 100 to 0, so the outgoing picture is wiped off entirely.
    CCActionInterval* layerAction = (CCActionInterval*)CCSequence::create(
        CCProgressFromTo::create(m_fDuration, m_fFrom, m_fTo),
        CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish)), NULL);
    pNode->runAction(layerAction);

    // The tag lets onExit find the timer again.
    addChild(pNode, 2, kCCSceneRadial);
}

void CCTransitionProgress::onExit()
{
    CCNode* timer = getChildByTag(kCCSceneRadial);
    if (timer)
    {
        // Stopping the timer's actions first means its pending finish call cannot fire once the
        // transition has left the stage.
        timer->cleanup();
    }
    removeChildByTag(kCCSceneRadial, false);
    CCTransitionScene::onExit();
}

void CCTransitionProgress::sceneOrder()
{
    m_bIsInSceneOnTop = false;
}

void CCTransitionProgress::setupTransition()
{
    // By default the outgoing scene is snapshotted and wiped from full (100) to nothing (0).
    m_pSceneToBeModified = m_pOutScene;
    m_fFrom = 100;
    m_fTo = 0;
}

CCProgressTimer* CCTransitionProgress::progressTimerNodeWithRenderTexture(CCRenderTexture* texture)
{
    CC_UNUSED_PARAM(texture);
    // The plain class makes no timer, which sends onEnter down the timed-finish path.
    return NULL;
}

KESTREL_PROGRESS_CREATE(CCTransitionProgressRadialCCW)

CCProgressTimer* CCTransitionProgressRadialCCW::progressTimerNodeWithRenderTexture(CCRenderTexture* texture)
{
    CCProgressTimer* pNode = timerOver(texture, kCCProgressTimerTypeRadial);
    if (pNode)
    {
        // Radial wipe; it differs from the clockwise class only by setReverseDirection(false).
        pNode->setReverseDirection(false);
    }
    return pNode;
}

KESTREL_PROGRESS_CREATE(CCTransitionProgressRadialCW)

CCProgressTimer* CCTransitionProgressRadialCW::progressTimerNodeWithRenderTexture(CCRenderTexture* texture)
{
    CCProgressTimer* pNode = timerOver(texture, kCCProgressTimerTypeRadial);
    if (pNode)
    {
        // With the direction reversed, the radial wipe turns the other way from the
        // counter-clockwise class.
        pNode->setReverseDirection(true);
    }
    return pNode;
}

KESTREL_PROGRESS_CREATE(CCTransitionProgressHorizontal)

CCProgressTimer* CCTransitionProgressHorizontal::progressTimerNodeWithRenderTexture(CCRenderTexture* texture)
{
    CCProgressTimer* pNode = timerOver(texture, kCCProgressTimerTypeBar);
    if (pNode)
    {
        // A bar timer anchored at midpoint (1, 0) whose width alone follows the percentage.
        pNode->setMidpoint(ccp(1, 0));
        pNode->setBarChangeRate(ccp(1, 0));
    }
    return pNode;
}

KESTREL_PROGRESS_CREATE(CCTransitionProgressVertical)

CCProgressTimer* CCTransitionProgressVertical::progressTimerNodeWithRenderTexture(CCRenderTexture* texture)
{
    CCProgressTimer* pNode = timerOver(texture, kCCProgressTimerTypeBar);
    if (pNode)
    {
        // With midpoint (0, 0) and change rate (0, 1), only the height follows the percentage.
        pNode->setMidpoint(ccp(0, 0));
        pNode->setBarChangeRate(ccp(0, 1));
    }
    return pNode;
}

KESTREL_PROGRESS_CREATE(CCTransitionProgressInOut)

void CCTransitionProgressInOut::sceneOrder()
{
    m_bIsInSceneOnTop = false;
}

void CCTransitionProgressInOut::setupTransition()
{
    // The incoming scene is snapshotted and the wipe runs from 0 to 100, so its picture grows in.
    m_pSceneToBeModified = m_pInScene;
    m_fFrom = 0;
    m_fTo = 100;
}

CCProgressTimer* CCTransitionProgressInOut::progressTimerNodeWithRenderTexture(CCRenderTexture* texture)
{
    CCProgressTimer* pNode = timerOver(texture, kCCProgressTimerTypeBar);
    if (pNode)
    {
        // A centre midpoint with rate (1, 1) scales both axes about the middle; starting at 0
        // matches m_fFrom, so nothing shows before the first step.
        pNode->setMidpoint(ccp(0.5f, 0.5f));
        pNode->setBarChangeRate(ccp(1, 1));
        pNode->setPercentage(0);
    }
    return pNode;
}

KESTREL_PROGRESS_CREATE(CCTransitionProgressOutIn)

CCProgressTimer* CCTransitionProgressOutIn::progressTimerNodeWithRenderTexture(CCRenderTexture* texture)
{
    CCProgressTimer* pNode = timerOver(texture, kCCProgressTimerTypeBar);
    if (pNode)
    {
        // The same centre bar as InOut, but left at 100, so the outgoing picture shrinks to the
        // middle as the default run from 100 to 0 proceeds.
        pNode->setMidpoint(ccp(0.5f, 0.5f));
        pNode->setBarChangeRate(ccp(1, 1));
    }
    return pNode;
}

NS_CC_END
