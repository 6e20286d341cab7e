/*
 * Implements the base action and two wrapper actions. CCAction keeps a target node and a tag; its
 * default step and update only log, and its isDone reports true. CCSpeed holds a retained interval
 * action and passes start, stop, the done check and reverse on to it, scaling each frame's time by
 * its speed. CCFollow retains a followed node and, on each step, moves its own target so the
 * followed node sits at the screen's centre, clamped to limits worked out once in initWithTarget.
 */
#include "CCAction.h"
#include "CCActionCopy.h"
#include "CCActionInterval.h"
#include "CCDirector.h"
#include "base_nodes/CCNode.h"
#include "ccMacros.h"
#include "cocoa/CCString.h"
#include "support/CCPointExtension.h"

NS_CC_BEGIN

//
// CCAction
//
CCAction::CCAction() : m_pOriginalTarget(NULL), m_pTarget(NULL), m_nTag(kCCActionTagInvalid) {}

CCAction::~CCAction() {}

CCAction* CCAction::create()
{
    CCAction* pRet = new CCAction();
    pRet->autorelease();
    return pRet;
}

const char* CCAction::description()
{
    // The text lives in the CCString made here, so the returned pointer is only good while that
    // object lives.
    return CCString::createWithFormat("<CCAction | Tag = %d>", m_nTag)->getCString();
}

CCObject* CCAction::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCAction* pRet = ccActionCopyTarget<CCAction>(pZone, pNewZone);
    pRet->m_nTag = m_nTag;
    CC_SAFE_DELETE(pNewZone);
    return pRet;
}

void CCAction::startWithTarget(CCNode* aTarget)
{
    // Both pointers get the node; stop clears only m_pTarget, so m_pOriginalTarget still names the
    // node after the action ends.
    m_pOriginalTarget = m_pTarget = aTarget;
}

void CCAction::stop()
{
    m_pTarget = NULL;
}

bool CCAction::isDone()
{
    // An action that does not override this counts as finished at once.
    return true;
}

void CCAction::step(float dt)
{
    CC_UNUSED_PARAM(dt);
    CCLOG("[Action step]. override me");
}

void CCAction::update(float time)
{
    CC_UNUSED_PARAM(time);
    CCLOG("[Action update]. override me");
}

//
// CCFiniteTimeAction
//
CCFiniteTimeAction* CCFiniteTimeAction::reverse()
{
    CCLOG("cocos2d: FiniteTimeAction#reverse: Implement me");
    return NULL;
}

//
// CCSpeed
//
CCSpeed::~CCSpeed()
{
    CC_SAFE_RELEASE(m_pInnerAction);
}

CCSpeed* CCSpeed::create(CCActionInterval* pAction, float fSpeed)
{
    CCSpeed* pRet = new CCSpeed();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->initWithAction(pAction, fSpeed))
    {
        return pRet;
    }
    return NULL;
}

bool CCSpeed::initWithAction(CCActionInterval* pAction, float fSpeed)
{
    CCAssert(pAction != NULL, "");
    if (pAction == NULL)
    {
        return false;
    }
    // Retaining before releasing means passing the action already held does not free it in
    // between.
    pAction->retain();
    CC_SAFE_RELEASE(m_pInnerAction);
    m_pInnerAction = pAction;
    m_fSpeed = fSpeed;
    return true;
}

CCObject* CCSpeed::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCSpeed* pRet = ccActionCopyTarget<CCSpeed>(pZone, pNewZone);
    CCAction::copyWithZone(pZone);

    // The inner action is copied as well, so the two speed actions do not share one inner action;
    // initWithAction retains the copy and this release drops the reference from copy.
    CCActionInterval* pInner = (CCActionInterval*)m_pInnerAction->copy();
    pRet->initWithAction(pInner, m_fSpeed);
    pInner->release();

    CC_SAFE_DELETE(pNewZone);
    return pRet;
}

void CCSpeed::startWithTarget(CCNode* pTarget)
{
    CCAction::startWithTarget(pTarget);
    m_pInnerAction->startWithTarget(pTarget);
}

void CCSpeed::stop()
{
    m_pInnerAction->stop();
    CCAction::stop();
}

void CCSpeed::step(float dt)
{
    // The inner action sees scaled time: speed 2 with a 0.016 s frame steps it by 0.032 s, and
    // speed 0 holds it still.
    m_pInnerAction->step(dt * m_fSpeed);
}

bool CCSpeed::isDone()
{
    return m_pInnerAction->isDone();
}

CCSpeed* CCSpeed::reverse()
{
    CCActionInterval* pReversed = m_pInnerAction->reverse();
    return pReversed ? CCSpeed::create(pReversed, m_fSpeed) : NULL;
}

void CCSpeed::setInnerAction(CCActionInterval* pAction)
{
    if (m_pInnerAction != pAction)
    {
        CC_SAFE_RETAIN(pAction);
        CC_SAFE_RELEASE(m_pInnerAction);
        m_pInnerAction = pAction;
    }
}

//
// CCFollow
//
CCFollow::~CCFollow()
{
    CC_SAFE_RELEASE(m_pobFollowedNode);
}

CCFollow* CCFollow::create(CCNode* pFollowedNode, const CCRect& rect)
{
    CCFollow* pRet = new CCFollow();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->initWithTarget(pFollowedNode, rect))
    {
        return pRet;
    }
    return NULL;
}

bool CCFollow::initWithTarget(CCNode* pFollowedNode, const CCRect& rect)
{
    CCAssert(pFollowedNode != NULL, "");
    if (pFollowedNode == NULL)
    {
        return false;
    }

    pFollowedNode->retain();
    CC_SAFE_RELEASE(m_pobFollowedNode);
    m_pobFollowedNode = pFollowedNode;
    // A zero rectangle turns clamping off; any other rectangle turns it on.
    m_bBoundarySet = !rect.equals(CCRectZero);
    m_bBoundaryFullyCovered = false;

    // The window size is read only here, so a later change of window size is not seen by this
    // action.
    CCSize winSize = CCDirector::sharedDirector()->getWinSize();
    m_obFullScreenSize = CCPointMake(winSize.width, winSize.height);
    m_obHalfScreenSize = ccpMult(m_obFullScreenSize, 0.5f);

    if (m_bBoundarySet)
    {
        // The limits bound the target's position, not the followed node's. With a 480x320 screen
        // and a world of 960x640 at (0,0): left -480, right 0, top 0, bottom -320.
        m_fLeftBoundary = -((rect.origin.x + rect.size.width) - m_obFullScreenSize.x);
        m_fRightBoundary = -rect.origin.x;
        m_fTopBoundary = -rect.origin.y;
        m_fBottomBoundary = -((rect.origin.y + rect.size.height) - m_obFullScreenSize.y);

        // A world narrower (or lower) than the screen is centred on that axis.
        if (m_fRightBoundary < m_fLeftBoundary)
        {
            m_fRightBoundary = m_fLeftBoundary = (m_fLeftBoundary + m_fRightBoundary) / 2;
        }
        if (m_fTopBoundary < m_fBottomBoundary)
        {
            m_fTopBoundary = m_fBottomBoundary = (m_fTopBoundary + m_fBottomBoundary) / 2;
        }

        // Both axes collapsed to one value means the whole world fits on screen; step then leaves
        // the target where it is.
        if ((m_fTopBoundary == m_fBottomBoundary) && (m_fLeftBoundary == m_fRightBoundary))
        {
            m_bBoundaryFullyCovered = true;
        }
    }
    return true;
}

CCObject* CCFollow::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCFollow* pRet = ccActionCopyTarget<CCFollow>(pZone, pNewZone);
    CCAction::copyWithZone(pZone);

    pRet->m_nTag = m_nTag;
    CC_SAFE_RETAIN(m_pobFollowedNode);
    CC_SAFE_RELEASE(pRet->m_pobFollowedNode);
    pRet->m_pobFollowedNode = m_pobFollowedNode;
    pRet->m_bBoundarySet = m_bBoundarySet;
    pRet->m_bBoundaryFullyCovered = m_bBoundaryFullyCovered;
    pRet->m_obHalfScreenSize = m_obHalfScreenSize;
    pRet->m_obFullScreenSize = m_obFullScreenSize;
    pRet->m_fLeftBoundary = m_fLeftBoundary;
    pRet->m_fRightBoundary = m_fRightBoundary;
    pRet->m_fTopBoundary = m_fTopBoundary;
    pRet->m_fBottomBoundary = m_fBottomBoundary;

    CC_SAFE_DELETE(pNewZone);
    return pRet;
}

void CCFollow::step(float dt)
{
    CC_UNUSED_PARAM(dt);

    if (m_bBoundarySet)
    {
        if (m_bBoundaryFullyCovered)
        {
            return;
        }
        // Followed node at (100,100) on a 480x320 screen gives (140,60), which the limits above
        // clamp to (0,0), so the view stops at the world's corner.
        CCPoint tempPos = ccpSub(m_obHalfScreenSize, m_pobFollowedNode->getPosition());
        m_pTarget->setPosition(ccp(clampf(tempPos.x, m_fLeftBoundary, m_fRightBoundary),
                                   clampf(tempPos.y, m_fBottomBoundary, m_fTopBoundary)));
    }
    else
    {
        m_pTarget->setPosition(ccpSub(m_obHalfScreenSize, m_pobFollowedNode->getPosition()));
    }
}

bool CCFollow::isDone()
{
    // The action ends once the followed node stops running.
    return !m_pobFollowedNode->isRunning();
}

void CCFollow::stop()
{
    m_pTarget = NULL;
    CCAction::stop();
}

NS_CC_END
