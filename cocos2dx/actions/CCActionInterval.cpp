#include "CCActionInterval.h"
#include "CCActionCopy.h"
#include "CCActionInstant.h"
#include "CCProtocols.h"
#include "base_nodes/CCNode.h"
#include "ccMacros.h"
#include "cocoa/CCArray.h"
#include "support/CCPointExtension.h"
#include <algorithm>
#include <cfloat>
#include <cmath>

NS_CC_BEGIN

// An instant action fires every time it is updated; wrappers that update their children on every
// step use this to fire such a child only once per run.
static inline bool ccIsInstant(CCFiniteTimeAction* pAction)
{
    return dynamic_cast<CCActionInstant*>(pAction) != NULL;
}

//
// A placeholder with no length and no effect: a sequence or spawn of one action pairs it with this.
//
class ExtraAction : public CCFiniteTimeAction
{
public:
    static ExtraAction* create()
    {
        ExtraAction* pRet = new ExtraAction();
        pRet->autorelease();
        return pRet;
    }
    virtual CCObject* copyWithZone(CCZone* pZone)
    {
        CC_UNUSED_PARAM(pZone);
        return new ExtraAction();
    }
    virtual ExtraAction* reverse(void) { return ExtraAction::create(); }
    virtual void update(float time) { CC_UNUSED_PARAM(time); }
    virtual void step(float dt) { CC_UNUSED_PARAM(dt); }
};

//
// CCActionInterval
//
CCActionInterval* CCActionInterval::create(float d)
{
    CCActionInterval* pAction = new CCActionInterval();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pAction->autorelease();
    pAction->initWithDuration(d);
    return pAction;
}

bool CCActionInterval::initWithDuration(float d)
{
    m_fDuration = d;

    // A length of 0 would divide by zero in step; it becomes the smallest length instead.
    if (m_fDuration == 0)
    {
        m_fDuration = FLT_EPSILON;
    }

    m_elapsed = 0;
    m_bFirstTick = true;
    return true;
}

CCObject* CCActionInterval::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCActionInterval* pCopy = ccActionCopyTarget<CCActionInterval>(pZone, pNewZone);
    CCFiniteTimeAction::copyWithZone(pZone);
    CC_SAFE_DELETE(pNewZone);

    pCopy->initWithDuration(m_fDuration);
    return pCopy;
}

bool CCActionInterval::isDone(void)
{
    return m_elapsed >= m_fDuration;
}

void CCActionInterval::step(float dt)
{
    // The first step of a run happens at progress 0, whatever time the frame took.
    if (m_bFirstTick)
    {
        m_bFirstTick = false;
        m_elapsed = 0;
    }
    else
    {
        m_elapsed += dt;
    }

    this->update(std::max(0.0f, std::min(1.0f, m_elapsed / std::max(m_fDuration, FLT_EPSILON))));
}

void CCActionInterval::setAmplitudeRate(float amp)
{
    CC_UNUSED_PARAM(amp);
    CCAssert(0, "");
}

float CCActionInterval::getAmplitudeRate(void)
{
    CCAssert(0, "");
    return 0;
}

void CCActionInterval::startWithTarget(CCNode* pTarget)
{
    CCFiniteTimeAction::startWithTarget(pTarget);
    m_elapsed = 0.0f;
    m_bFirstTick = true;
}

CCActionInterval* CCActionInterval::reverse(void)
{
    CCAssert(false, "CCIntervalAction: reverse not implemented.");
    return NULL;
}

//
// CCSequence
//
CCSequence* CCSequence::createWithTwoActions(CCFiniteTimeAction* pActionOne, CCFiniteTimeAction* pActionTwo)
{
    CCSequence* pSequence = new CCSequence();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pSequence->autorelease();
    if (pSequence->initWithTwoActions(pActionOne, pActionTwo))
    {
        return pSequence;
    }
    return NULL;
}

CCSequence* CCSequence::create(CCFiniteTimeAction* pAction1, ...)
{
    va_list params;
    va_start(params, pAction1);
    CCSequence* pRet = CCSequence::createWithVariableList(pAction1, params);
    va_end(params);
    return pRet;
}

CCSequence* CCSequence::createWithVariableList(CCFiniteTimeAction* pAction1, va_list args)
{
    if (pAction1 == NULL)
    {
        return NULL;
    }

    CCFiniteTimeAction* pPrev = pAction1;
    bool bOneAction = true;
    while (true)
    {
        CCFiniteTimeAction* pNow = va_arg(args, CCFiniteTimeAction*);
        if (pNow == NULL)
        {
            break;
        }
        pPrev = createWithTwoActions(pPrev, pNow);
        bOneAction = false;
    }
    if (bOneAction)
    {
        pPrev = createWithTwoActions(pPrev, ExtraAction::create());
    }
    return (CCSequence*)pPrev;
}

CCSequence* CCSequence::create(CCArray* arrayOfActions)
{
    if (arrayOfActions == NULL || arrayOfActions->count() == 0)
    {
        return NULL;
    }

    unsigned int count = arrayOfActions->count();
    CCFiniteTimeAction* pPrev = (CCFiniteTimeAction*)arrayOfActions->objectAtIndex(0);
    if (count > 1)
    {
        for (unsigned int i = 1; i < count; ++i)
        {
            pPrev = createWithTwoActions(pPrev, (CCFiniteTimeAction*)arrayOfActions->objectAtIndex(i));
        }
    }
    else
    {
        pPrev = createWithTwoActions(pPrev, ExtraAction::create());
    }
    return (CCSequence*)pPrev;
}

bool CCSequence::initWithTwoActions(CCFiniteTimeAction* pActionOne, CCFiniteTimeAction* pActionTwo)
{
    CCAssert(pActionOne != NULL, "");
    CCAssert(pActionTwo != NULL, "");
    if (pActionOne == NULL || pActionTwo == NULL)
    {
        return false;
    }

    float d = pActionOne->getDuration() + pActionTwo->getDuration();
    CCActionInterval::initWithDuration(d);

    pActionOne->retain();
    pActionTwo->retain();
    CC_SAFE_RELEASE(m_pActions[0]);
    CC_SAFE_RELEASE(m_pActions[1]);
    m_pActions[0] = pActionOne;
    m_pActions[1] = pActionTwo;
    return true;
}

CCObject* CCSequence::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCSequence* pCopy = ccActionCopyTarget<CCSequence>(pZone, pNewZone);
    CCActionInterval::copyWithZone(pZone);

    pCopy->initWithTwoActions((CCFiniteTimeAction*)(m_pActions[0]->copy()->autorelease()),
                              (CCFiniteTimeAction*)(m_pActions[1]->copy()->autorelease()));

    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

CCSequence::~CCSequence(void)
{
    CC_SAFE_RELEASE(m_pActions[0]);
    CC_SAFE_RELEASE(m_pActions[1]);
}

void CCSequence::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    m_split = m_pActions[0]->getDuration() / m_fDuration;
    m_last = -1;
}

void CCSequence::stop(void)
{
    // Only the running child is stopped: the first one was stopped when the second took over.
    if (m_last != -1)
    {
        m_pActions[m_last]->stop();
    }
    CCActionInterval::stop();
}

void CCSequence::update(float t)
{
    int found = 0;
    float new_t = 0.0f;

    if (t < m_split)
    {
        found = 0;
        new_t = (m_split != 0) ? t / m_split : 1;
    }
    else
    {
        found = 1;
        new_t = (m_split == 1) ? 1 : (t - m_split) / (1 - m_split);
    }

    if (found == 1)
    {
        if (m_last == -1)
        {
            // The first action was skipped over (no length, or a long frame): run it to its end.
            m_pActions[0]->startWithTarget(m_pTarget);
            m_pActions[0]->update(1.0f);
            m_pActions[0]->stop();
        }
        else if (m_last == 0)
        {
            // Switching to the second action: finish the first.
            m_pActions[0]->update(1.0f);
            m_pActions[0]->stop();
        }
    }
    else if (found == 0 && m_last == 1)
    {
        // Running backwards (inside a reverse-time action): undo the second action first.
        m_pActions[1]->update(0);
        m_pActions[1]->stop();
    }

    // An instant action that already ran in this run does not run again.
    if (found == m_last && m_pActions[found]->isDone())
    {
        return;
    }

    if (found != m_last)
    {
        m_pActions[found]->startWithTarget(m_pTarget);
    }

    m_pActions[found]->update(new_t);
    m_last = found;
}

CCActionInterval* CCSequence::reverse(void)
{
    CCFiniteTimeAction* pSecond = m_pActions[1]->reverse();
    CCFiniteTimeAction* pFirst = m_pActions[0]->reverse();
    if (pFirst == NULL || pSecond == NULL)
    {
        return NULL;
    }
    return CCSequence::createWithTwoActions(pSecond, pFirst);
}

//
// CCRepeat
//
CCRepeat* CCRepeat::create(CCFiniteTimeAction* pAction, unsigned int times)
{
    CCRepeat* pRepeat = new CCRepeat();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRepeat->autorelease();
    if (pRepeat->initWithAction(pAction, times))
    {
        return pRepeat;
    }
    return NULL;
}

bool CCRepeat::initWithAction(CCFiniteTimeAction* pAction, unsigned int times)
{
    CCAssert(pAction != NULL, "");
    if (pAction == NULL)
    {
        return false;
    }

    float d = pAction->getDuration() * times;
    if (CCActionInterval::initWithDuration(d))
    {
        m_uTimes = times;
        setInnerAction(pAction);
        // Runs of an action without length all happen at once.
        m_bActionInstant = ccIsInstant(pAction) || pAction->getDuration() == 0;
        m_uTotal = 0;
        return true;
    }
    return false;
}

CCObject* CCRepeat::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCRepeat* pCopy = ccActionCopyTarget<CCRepeat>(pZone, pNewZone);
    CCActionInterval::copyWithZone(pZone);

    pCopy->initWithAction((CCFiniteTimeAction*)(m_pInnerAction->copy()->autorelease()), m_uTimes);

    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

CCRepeat::~CCRepeat(void)
{
    CC_SAFE_RELEASE(m_pInnerAction);
}

void CCRepeat::startWithTarget(CCNode* pTarget)
{
    m_uTotal = 0;
    m_fNextDt = m_uTimes > 0 ? 1.0f / m_uTimes : 1.0f;
    CCActionInterval::startWithTarget(pTarget);
    if (m_uTimes > 0)
    {
        m_pInnerAction->startWithTarget(pTarget);
    }
}

void CCRepeat::stop(void)
{
    // A finished run was stopped already; only a run in progress is stopped here.
    if (m_uTotal < m_uTimes)
    {
        m_pInnerAction->stop();
    }
    CCActionInterval::stop();
}

void CCRepeat::update(float dt)
{
    if (m_bActionInstant)
    {
        while (m_uTotal < m_uTimes && m_pTarget != NULL)
        {
            if (m_uTotal > 0)
            {
                m_pInnerAction->startWithTarget(m_pTarget);
            }
            ++m_uTotal;
            m_pInnerAction->update(1.0f);
            m_pInnerAction->stop();
        }
        return;
    }

    // Finish every run that this progress passes, then advance the current one.
    while (m_uTotal < m_uTimes && dt >= m_fNextDt && m_pTarget != NULL)
    {
        m_pInnerAction->update(1.0f);
        m_pInnerAction->stop();
        ++m_uTotal;
        m_fNextDt = (float)(m_uTotal + 1) / m_uTimes;
        if (m_uTotal < m_uTimes)
        {
            m_pInnerAction->startWithTarget(m_pTarget);
        }
    }

    if (m_uTotal < m_uTimes && m_pTarget != NULL)
    {
        float local = dt * m_uTimes - m_uTotal;
        m_pInnerAction->update(std::max(0.0f, std::min(1.0f, local)));
    }
}

bool CCRepeat::isDone(void)
{
    return m_uTotal == m_uTimes;
}

CCActionInterval* CCRepeat::reverse(void)
{
    CCFiniteTimeAction* pReversed = m_pInnerAction->reverse();
    return pReversed ? CCRepeat::create(pReversed, m_uTimes) : NULL;
}

//
// CCRepeatForever
//
CCRepeatForever::~CCRepeatForever()
{
    CC_SAFE_RELEASE(m_pInnerAction);
}

CCRepeatForever* CCRepeatForever::create(CCActionInterval* pAction)
{
    CCRepeatForever* pRet = new CCRepeatForever();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->initWithAction(pAction))
    {
        return pRet;
    }
    return NULL;
}

bool CCRepeatForever::initWithAction(CCActionInterval* pAction)
{
    CCAssert(pAction != NULL, "");
    if (pAction == NULL)
    {
        return false;
    }
    setInnerAction(pAction);
    return true;
}

CCObject* CCRepeatForever::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCRepeatForever* pRet = ccActionCopyTarget<CCRepeatForever>(pZone, pNewZone);
    CCActionInterval::copyWithZone(pZone);

    pRet->initWithAction((CCActionInterval*)(m_pInnerAction->copy()->autorelease()));

    CC_SAFE_DELETE(pNewZone);
    return pRet;
}

void CCRepeatForever::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    m_pInnerAction->startWithTarget(pTarget);
}

void CCRepeatForever::stop(void)
{
    m_pInnerAction->stop();
    CCActionInterval::stop();
}

void CCRepeatForever::step(float dt)
{
    m_pInnerAction->step(dt);
    if (m_pInnerAction->isDone() && m_pTarget != NULL)
    {
        // Start the next run and carry over the time the last one overshot.
        float diff = m_pInnerAction->getElapsed() - m_pInnerAction->getDuration();
        m_pInnerAction->stop();
        m_pInnerAction->startWithTarget(m_pTarget);
        m_pInnerAction->step(0.0f);
        m_pInnerAction->step(diff);
    }
}

bool CCRepeatForever::isDone()
{
    return false;
}

CCActionInterval* CCRepeatForever::reverse()
{
    CCActionInterval* pReversed = m_pInnerAction->reverse();
    return pReversed ? CCRepeatForever::create(pReversed) : NULL;
}

//
// CCSpawn
//
CCSpawn* CCSpawn::create(CCFiniteTimeAction* pAction1, ...)
{
    va_list params;
    va_start(params, pAction1);
    CCSpawn* pRet = CCSpawn::createWithVariableList(pAction1, params);
    va_end(params);
    return pRet;
}

CCSpawn* CCSpawn::createWithVariableList(CCFiniteTimeAction* pAction1, va_list args)
{
    if (pAction1 == NULL)
    {
        return NULL;
    }

    CCFiniteTimeAction* pPrev = pAction1;
    bool bOneAction = true;
    while (true)
    {
        CCFiniteTimeAction* pNow = va_arg(args, CCFiniteTimeAction*);
        if (pNow == NULL)
        {
            break;
        }
        pPrev = createWithTwoActions(pPrev, pNow);
        bOneAction = false;
    }
    if (bOneAction)
    {
        pPrev = createWithTwoActions(pPrev, ExtraAction::create());
    }
    return (CCSpawn*)pPrev;
}

CCSpawn* CCSpawn::create(CCArray* arrayOfActions)
{
    if (arrayOfActions == NULL || arrayOfActions->count() == 0)
    {
        return NULL;
    }

    unsigned int count = arrayOfActions->count();
    CCFiniteTimeAction* pPrev = (CCFiniteTimeAction*)arrayOfActions->objectAtIndex(0);
    if (count > 1)
    {
        for (unsigned int i = 1; i < count; ++i)
        {
            pPrev = createWithTwoActions(pPrev, (CCFiniteTimeAction*)arrayOfActions->objectAtIndex(i));
        }
    }
    else
    {
        pPrev = createWithTwoActions(pPrev, ExtraAction::create());
    }
    return (CCSpawn*)pPrev;
}

CCSpawn* CCSpawn::createWithTwoActions(CCFiniteTimeAction* pAction1, CCFiniteTimeAction* pAction2)
{
    CCSpawn* pSpawn = new CCSpawn();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pSpawn->autorelease();
    if (pSpawn->initWithTwoActions(pAction1, pAction2))
    {
        return pSpawn;
    }
    return NULL;
}

bool CCSpawn::initWithTwoActions(CCFiniteTimeAction* pAction1, CCFiniteTimeAction* pAction2)
{
    CCAssert(pAction1 != NULL, "");
    CCAssert(pAction2 != NULL, "");
    if (pAction1 == NULL || pAction2 == NULL)
    {
        return false;
    }

    float d1 = pAction1->getDuration();
    float d2 = pAction2->getDuration();

    if (!CCActionInterval::initWithDuration(std::max(d1, d2)))
    {
        return false;
    }

    // The shorter action waits out the rest of the longer one.
    CCFiniteTimeAction* pOne = pAction1;
    CCFiniteTimeAction* pTwo = pAction2;
    if (d1 > d2)
    {
        pTwo = CCSequence::createWithTwoActions(pAction2, CCDelayTime::create(d1 - d2));
    }
    else if (d1 < d2)
    {
        pOne = CCSequence::createWithTwoActions(pAction1, CCDelayTime::create(d2 - d1));
    }

    pOne->retain();
    pTwo->retain();
    CC_SAFE_RELEASE(m_pOne);
    CC_SAFE_RELEASE(m_pTwo);
    m_pOne = pOne;
    m_pTwo = pTwo;
    return true;
}

CCObject* CCSpawn::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCSpawn* pCopy = ccActionCopyTarget<CCSpawn>(pZone, pNewZone);
    CCActionInterval::copyWithZone(pZone);

    pCopy->initWithTwoActions((CCFiniteTimeAction*)(m_pOne->copy()->autorelease()),
                              (CCFiniteTimeAction*)(m_pTwo->copy()->autorelease()));

    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

CCSpawn::~CCSpawn(void)
{
    CC_SAFE_RELEASE(m_pOne);
    CC_SAFE_RELEASE(m_pTwo);
}

void CCSpawn::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    m_bInstantDone[0] = m_bInstantDone[1] = false;
    m_pOne->startWithTarget(pTarget);
    m_pTwo->startWithTarget(pTarget);
}

void CCSpawn::stop(void)
{
    m_pOne->stop();
    m_pTwo->stop();
    CCActionInterval::stop();
}

void CCSpawn::update(float time)
{
    CCFiniteTimeAction* children[2] = {m_pOne, m_pTwo};
    for (int i = 0; i < 2; ++i)
    {
        if (ccIsInstant(children[i]))
        {
            if (m_bInstantDone[i])
            {
                continue;
            }
            m_bInstantDone[i] = true;
        }
        children[i]->update(time);
    }
}

CCActionInterval* CCSpawn::reverse(void)
{
    CCFiniteTimeAction* pOne = m_pOne->reverse();
    CCFiniteTimeAction* pTwo = m_pTwo->reverse();
    if (pOne == NULL || pTwo == NULL)
    {
        return NULL;
    }
    return CCSpawn::createWithTwoActions(pOne, pTwo);
}

//
// CCRotateTo
//
CCRotateTo* CCRotateTo::create(float fDuration, float fDeltaAngle)
{
    CCRotateTo* pRotateTo = new CCRotateTo();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRotateTo->autorelease();
    pRotateTo->initWithDuration(fDuration, fDeltaAngle);
    return pRotateTo;
}

bool CCRotateTo::initWithDuration(float fDuration, float fDeltaAngle)
{
    if (CCActionInterval::initWithDuration(fDuration))
    {
        m_fDstAngle = fDeltaAngle;
        return true;
    }
    return false;
}

CCObject* CCRotateTo::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCRotateTo* pCopy = ccActionCopyTarget<CCRotateTo>(pZone, pNewZone);
    CCActionInterval::copyWithZone(pZone);
    pCopy->initWithDuration(m_fDuration, m_fDstAngle);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

void CCRotateTo::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);

    // Normalise the start into (-360, 360) and turn the short way round.
    m_fStartAngle = pTarget->getRotation();
    if (m_fStartAngle > 0)
    {
        m_fStartAngle = fmodf(m_fStartAngle, 360.0f);
    }
    else
    {
        m_fStartAngle = fmodf(m_fStartAngle, -360.0f);
    }

    m_fDiffAngle = m_fDstAngle - m_fStartAngle;
    if (m_fDiffAngle > 180)
    {
        m_fDiffAngle -= 360;
    }
    if (m_fDiffAngle < -180)
    {
        m_fDiffAngle += 360;
    }
}

void CCRotateTo::update(float time)
{
    if (m_pTarget)
    {
        m_pTarget->setRotation(m_fStartAngle + m_fDiffAngle * time);
    }
}

//
// CCRotateBy
//
CCRotateBy* CCRotateBy::create(float fDuration, float fDeltaAngle)
{
    return create(fDuration, fDeltaAngle, fDeltaAngle);
}

CCRotateBy* CCRotateBy::create(float fDuration, float fDeltaAngleX, float fDeltaAngleY)
{
    CCRotateBy* pRotateBy = new CCRotateBy();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRotateBy->autorelease();
    pRotateBy->initWithDuration(fDuration, fDeltaAngleX, fDeltaAngleY);
    return pRotateBy;
}

bool CCRotateBy::initWithDuration(float fDuration, float fDeltaAngle)
{
    return initWithDuration(fDuration, fDeltaAngle, fDeltaAngle);
}

bool CCRotateBy::initWithDuration(float fDuration, float fDeltaAngleX, float fDeltaAngleY)
{
    if (CCActionInterval::initWithDuration(fDuration))
    {
        m_fAngleX = fDeltaAngleX;
        m_fAngleY = fDeltaAngleY;
        return true;
    }
    return false;
}

CCObject* CCRotateBy::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCRotateBy* pCopy = ccActionCopyTarget<CCRotateBy>(pZone, pNewZone);
    CCActionInterval::copyWithZone(pZone);
    pCopy->initWithDuration(m_fDuration, m_fAngleX, m_fAngleY);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

void CCRotateBy::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    // The two rotations may differ (a skewing turn), so read each on its own.
    m_fStartAngleX = pTarget->getRotationX();
    m_fStartAngleY = pTarget->getRotationY();
}

void CCRotateBy::update(float time)
{
    if (m_pTarget)
    {
        m_pTarget->setRotationX(m_fStartAngleX + m_fAngleX * time);
        m_pTarget->setRotationY(m_fStartAngleY + m_fAngleY * time);
    }
}

CCActionInterval* CCRotateBy::reverse(void)
{
    return CCRotateBy::create(m_fDuration, -m_fAngleX, -m_fAngleY);
}

//
// CCMoveBy
//
CCMoveBy* CCMoveBy::create(float duration, const CCPoint& deltaPosition)
{
    CCMoveBy* pRet = new CCMoveBy();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    pRet->initWithDuration(duration, deltaPosition);
    return pRet;
}

bool CCMoveBy::initWithDuration(float duration, const CCPoint& deltaPosition)
{
    if (CCActionInterval::initWithDuration(duration))
    {
        m_positionDelta = deltaPosition;
        return true;
    }
    return false;
}

CCObject* CCMoveBy::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCMoveBy* pCopy = ccActionCopyTarget<CCMoveBy>(pZone, pNewZone);
    CCActionInterval::copyWithZone(pZone);
    pCopy->initWithDuration(m_fDuration, m_positionDelta);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

void CCMoveBy::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    m_previousPosition = m_startPosition = pTarget->getPosition();
}

CCActionInterval* CCMoveBy::reverse(void)
{
    return CCMoveBy::create(m_fDuration, ccp(-m_positionDelta.x, -m_positionDelta.y));
}

void CCMoveBy::update(float t)
{
    if (m_pTarget)
    {
        m_pTarget->setPosition(ccpAdd(m_startPosition, ccpMult(m_positionDelta, t)));
    }
}

//
// CCMoveTo
//
CCMoveTo* CCMoveTo::create(float duration, const CCPoint& position)
{
    CCMoveTo* pRet = new CCMoveTo();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    pRet->initWithDuration(duration, position);
    return pRet;
}

bool CCMoveTo::initWithDuration(float duration, const CCPoint& position)
{
    if (CCActionInterval::initWithDuration(duration))
    {
        m_endPosition = position;
        return true;
    }
    return false;
}

CCObject* CCMoveTo::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCMoveTo* pCopy = ccActionCopyTarget<CCMoveTo>(pZone, pNewZone);
    CCMoveBy::copyWithZone(pZone);
    pCopy->initWithDuration(m_fDuration, m_endPosition);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

void CCMoveTo::startWithTarget(CCNode* pTarget)
{
    CCMoveBy::startWithTarget(pTarget);
    m_positionDelta = ccpSub(m_endPosition, pTarget->getPosition());
}

//
// CCSkewTo
//
CCSkewTo* CCSkewTo::create(float t, float sx, float sy)
{
    CCSkewTo* pSkewTo = new CCSkewTo();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pSkewTo->autorelease();
    pSkewTo->initWithDuration(t, sx, sy);
    return pSkewTo;
}

bool CCSkewTo::initWithDuration(float t, float sx, float sy)
{
    if (CCActionInterval::initWithDuration(t))
    {
        m_fEndSkewX = sx;
        m_fEndSkewY = sy;
        return true;
    }
    return false;
}

CCObject* CCSkewTo::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCSkewTo* pCopy = ccActionCopyTarget<CCSkewTo>(pZone, pNewZone);
    CCActionInterval::copyWithZone(pZone);
    pCopy->initWithDuration(m_fDuration, m_fEndSkewX, m_fEndSkewY);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

// The signed difference from a start skew (normalised into (-180, 180)) to an end skew, the short way.
static float ccSkewDelta(float& start, float end)
{
    if (start > 0)
    {
        start = fmodf(start, 180.f);
    }
    else
    {
        start = fmodf(start, -180.f);
    }

    float delta = end - start;
    if (delta > 180)
    {
        delta -= 360;
    }
    if (delta < -180)
    {
        delta += 360;
    }
    return delta;
}

void CCSkewTo::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);

    m_fStartSkewX = pTarget->getSkewX();
    m_fDeltaX = ccSkewDelta(m_fStartSkewX, m_fEndSkewX);

    m_fStartSkewY = pTarget->getSkewY();
    m_fDeltaY = ccSkewDelta(m_fStartSkewY, m_fEndSkewY);
}

void CCSkewTo::update(float t)
{
    if (m_pTarget)
    {
        m_pTarget->setSkewX(m_fStartSkewX + m_fDeltaX * t);
        m_pTarget->setSkewY(m_fStartSkewY + m_fDeltaY * t);
    }
}

CCSkewTo::CCSkewTo()
    : m_fSkewX(0.0), m_fSkewY(0.0), m_fStartSkewX(0.0), m_fStartSkewY(0.0), m_fEndSkewX(0.0),
      m_fEndSkewY(0.0), m_fDeltaX(0.0), m_fDeltaY(0.0)
{
}

//
// CCSkewBy
//
CCSkewBy* CCSkewBy::create(float t, float sx, float sy)
{
    CCSkewBy* pSkewBy = new CCSkewBy();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pSkewBy->autorelease();
    pSkewBy->initWithDuration(t, sx, sy);
    return pSkewBy;
}

bool CCSkewBy::initWithDuration(float t, float deltaSkewX, float deltaSkewY)
{
    if (CCSkewTo::initWithDuration(t, deltaSkewX, deltaSkewY))
    {
        m_fSkewX = deltaSkewX;
        m_fSkewY = deltaSkewY;
        return true;
    }
    return false;
}

CCObject* CCSkewBy::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCSkewBy* pCopy = ccActionCopyTarget<CCSkewBy>(pZone, pNewZone);
    CCActionInterval::copyWithZone(pZone);
    pCopy->initWithDuration(m_fDuration, m_fSkewX, m_fSkewY);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

void CCSkewBy::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    m_fStartSkewX = pTarget->getSkewX();
    m_fStartSkewY = pTarget->getSkewY();
    m_fDeltaX = m_fSkewX;
    m_fDeltaY = m_fSkewY;
    m_fEndSkewX = m_fStartSkewX + m_fDeltaX;
    m_fEndSkewY = m_fStartSkewY + m_fDeltaY;
}

CCActionInterval* CCSkewBy::reverse()
{
    return CCSkewBy::create(m_fDuration, -m_fSkewX, -m_fSkewY);
}

//
// CCJumpBy
//
CCJumpBy* CCJumpBy::create(float duration, const CCPoint& position, float height, unsigned int jumps)
{
    CCJumpBy* pJumpBy = new CCJumpBy();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pJumpBy->autorelease();
    pJumpBy->initWithDuration(duration, position, height, jumps);
    return pJumpBy;
}

bool CCJumpBy::initWithDuration(float duration, const CCPoint& position, float height, unsigned int jumps)
{
    if (CCActionInterval::initWithDuration(duration))
    {
        m_delta = position;
        m_height = height;
        m_nJumps = jumps;
        return true;
    }
    return false;
}

CCObject* CCJumpBy::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCJumpBy* pCopy = ccActionCopyTarget<CCJumpBy>(pZone, pNewZone);
    CCActionInterval::copyWithZone(pZone);
    pCopy->initWithDuration(m_fDuration, m_delta, m_height, m_nJumps);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

void CCJumpBy::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    m_previousPos = m_startPosition = pTarget->getPosition();
}

void CCJumpBy::update(float t)
{
    if (m_pTarget)
    {
        // Each jump is a parabola of the given height; the whole moves linearly by the delta.
        float frac = fmodf(t * m_nJumps, 1.0f);
        float y = m_height * 4 * frac * (1 - frac);
        y += m_delta.y * t;
        float x = m_delta.x * t;
        m_pTarget->setPosition(ccp(m_startPosition.x + x, m_startPosition.y + y));
    }
}

CCActionInterval* CCJumpBy::reverse(void)
{
    return CCJumpBy::create(m_fDuration, ccp(-m_delta.x, -m_delta.y), m_height, m_nJumps);
}

//
// CCJumpTo
//
CCJumpTo* CCJumpTo::create(float duration, const CCPoint& position, float height, int jumps)
{
    CCJumpTo* pJumpTo = new CCJumpTo();
    pJumpTo->initWithDuration(duration, position, height, jumps);
    pJumpTo->m_endPosition = position;
    pJumpTo->autorelease();
    return pJumpTo;
}

CCObject* CCJumpTo::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCJumpTo* pCopy = ccActionCopyTarget<CCJumpTo>(pZone, pNewZone);
    CCJumpBy::copyWithZone(pZone);
    pCopy->initWithDuration(m_fDuration, m_endPosition, m_height, m_nJumps);
    pCopy->m_endPosition = m_endPosition;
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

void CCJumpTo::startWithTarget(CCNode* pTarget)
{
    CCJumpBy::startWithTarget(pTarget);
    // The delta is worked out afresh from the end position on every run, so a restarted or
    // copied action still lands on the same spot.
    m_delta = ccp(m_endPosition.x - m_startPosition.x, m_endPosition.y - m_startPosition.y);
}

//
// CCBezierBy
//

// The point at t of a cubic Bezier curve on one axis.
static inline float bezierat(float a, float b, float c, float d, float t)
{
    return (powf(1 - t, 3) * a + 3 * t * (powf(1 - t, 2)) * b + 3 * powf(t, 2) * (1 - t) * c +
            powf(t, 3) * d);
}

CCBezierBy* CCBezierBy::create(float t, const ccBezierConfig& c)
{
    CCBezierBy* pBezierBy = new CCBezierBy();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pBezierBy->autorelease();
    pBezierBy->initWithDuration(t, c);
    return pBezierBy;
}

bool CCBezierBy::initWithDuration(float t, const ccBezierConfig& c)
{
    if (CCActionInterval::initWithDuration(t))
    {
        m_sConfig = c;
        return true;
    }
    return false;
}

void CCBezierBy::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    m_previousPosition = m_startPosition = pTarget->getPosition();
}

CCObject* CCBezierBy::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCBezierBy* pCopy = ccActionCopyTarget<CCBezierBy>(pZone, pNewZone);
    CCActionInterval::copyWithZone(pZone);
    pCopy->initWithDuration(m_fDuration, m_sConfig);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

void CCBezierBy::update(float time)
{
    if (m_pTarget)
    {
        float xa = 0;
        float xb = m_sConfig.controlPoint_1.x;
        float xc = m_sConfig.controlPoint_2.x;
        float xd = m_sConfig.endPosition.x;

        float ya = 0;
        float yb = m_sConfig.controlPoint_1.y;
        float yc = m_sConfig.controlPoint_2.y;
        float yd = m_sConfig.endPosition.y;

        float x = bezierat(xa, xb, xc, xd, time);
        float y = bezierat(ya, yb, yc, yd, time);
        m_pTarget->setPosition(ccpAdd(m_startPosition, ccp(x, y)));
    }
}

CCActionInterval* CCBezierBy::reverse(void)
{
    // The same curve walked from its end: the control points swap and everything shifts by -end.
    ccBezierConfig r;
    r.endPosition = ccpNeg(m_sConfig.endPosition);
    r.controlPoint_1 = ccpAdd(m_sConfig.controlPoint_2, ccpNeg(m_sConfig.endPosition));
    r.controlPoint_2 = ccpAdd(m_sConfig.controlPoint_1, ccpNeg(m_sConfig.endPosition));
    return CCBezierBy::create(m_fDuration, r);
}

//
// CCBezierTo
//
CCBezierTo* CCBezierTo::create(float t, const ccBezierConfig& c)
{
    CCBezierTo* pBezierTo = new CCBezierTo();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pBezierTo->autorelease();
    pBezierTo->initWithDuration(t, c);
    return pBezierTo;
}

bool CCBezierTo::initWithDuration(float t, const ccBezierConfig& c)
{
    if (CCActionInterval::initWithDuration(t))
    {
        m_sToConfig = c;
        return true;
    }
    return false;
}

CCObject* CCBezierTo::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCBezierTo* pCopy = ccActionCopyTarget<CCBezierTo>(pZone, pNewZone);
    CCBezierBy::copyWithZone(pZone);
    pCopy->initWithDuration(m_fDuration, m_sToConfig);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

void CCBezierTo::startWithTarget(CCNode* pTarget)
{
    CCBezierBy::startWithTarget(pTarget);
    m_sConfig.controlPoint_1 = ccpSub(m_sToConfig.controlPoint_1, m_startPosition);
    m_sConfig.controlPoint_2 = ccpSub(m_sToConfig.controlPoint_2, m_startPosition);
    m_sConfig.endPosition = ccpSub(m_sToConfig.endPosition, m_startPosition);
}

//
// CCScaleTo
//
CCScaleTo* CCScaleTo::create(float duration, float s)
{
    CCScaleTo* pScaleTo = new CCScaleTo();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pScaleTo->autorelease();
    pScaleTo->initWithDuration(duration, s);
    return pScaleTo;
}

bool CCScaleTo::initWithDuration(float duration, float s)
{
    if (CCActionInterval::initWithDuration(duration))
    {
        m_fEndScaleX = s;
        m_fEndScaleY = s;
        return true;
    }
    return false;
}

CCScaleTo* CCScaleTo::create(float duration, float sx, float sy)
{
    CCScaleTo* pScaleTo = new CCScaleTo();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pScaleTo->autorelease();
    pScaleTo->initWithDuration(duration, sx, sy);
    return pScaleTo;
}

bool CCScaleTo::initWithDuration(float duration, float sx, float sy)
{
    if (CCActionInterval::initWithDuration(duration))
    {
        m_fEndScaleX = sx;
        m_fEndScaleY = sy;
        return true;
    }
    return false;
}

CCObject* CCScaleTo::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCScaleTo* pCopy = ccActionCopyTarget<CCScaleTo>(pZone, pNewZone);
    CCActionInterval::copyWithZone(pZone);
    pCopy->initWithDuration(m_fDuration, m_fEndScaleX, m_fEndScaleY);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

void CCScaleTo::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    m_fStartScaleX = pTarget->getScaleX();
    m_fStartScaleY = pTarget->getScaleY();
    m_fDeltaX = m_fEndScaleX - m_fStartScaleX;
    m_fDeltaY = m_fEndScaleY - m_fStartScaleY;
}

void CCScaleTo::update(float time)
{
    if (m_pTarget)
    {
        m_pTarget->setScaleX(m_fStartScaleX + m_fDeltaX * time);
        m_pTarget->setScaleY(m_fStartScaleY + m_fDeltaY * time);
    }
}

//
// CCScaleBy
//
CCScaleBy* CCScaleBy::create(float duration, float s)
{
    CCScaleBy* pScaleBy = new CCScaleBy();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pScaleBy->autorelease();
    pScaleBy->initWithDuration(duration, s);
    return pScaleBy;
}

CCScaleBy* CCScaleBy::create(float duration, float sx, float sy)
{
    CCScaleBy* pScaleBy = new CCScaleBy();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pScaleBy->autorelease();
    pScaleBy->initWithDuration(duration, sx, sy);
    return pScaleBy;
}

CCObject* CCScaleBy::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCScaleBy* pCopy = ccActionCopyTarget<CCScaleBy>(pZone, pNewZone);
    CCScaleTo::copyWithZone(pZone);
    pCopy->initWithDuration(m_fDuration, m_fEndScaleX, m_fEndScaleY);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

void CCScaleBy::startWithTarget(CCNode* pTarget)
{
    CCScaleTo::startWithTarget(pTarget);
    m_fDeltaX = m_fStartScaleX * m_fEndScaleX - m_fStartScaleX;
    m_fDeltaY = m_fStartScaleY * m_fEndScaleY - m_fStartScaleY;
}

CCActionInterval* CCScaleBy::reverse(void)
{
    return CCScaleBy::create(m_fDuration, 1 / m_fEndScaleX, 1 / m_fEndScaleY);
}

//
// CCBlink
//
CCBlink* CCBlink::create(float duration, unsigned int uBlinks)
{
    CCBlink* pBlink = new CCBlink();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pBlink->autorelease();
    pBlink->initWithDuration(duration, uBlinks);
    return pBlink;
}

bool CCBlink::initWithDuration(float duration, unsigned int uBlinks)
{
    if (CCActionInterval::initWithDuration(duration))
    {
        m_nTimes = uBlinks;
        return true;
    }
    return false;
}

void CCBlink::stop()
{
    if (m_pTarget)
    {
        m_pTarget->setVisible(m_bOriginalState);
    }
    CCActionInterval::stop();
}

void CCBlink::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    m_bOriginalState = pTarget->isVisible();
}

CCObject* CCBlink::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCBlink* pCopy = ccActionCopyTarget<CCBlink>(pZone, pNewZone);
    CCActionInterval::copyWithZone(pZone);
    pCopy->initWithDuration(m_fDuration, m_nTimes);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

void CCBlink::update(float time)
{
    if (m_pTarget && !isDone() && m_nTimes > 0)
    {
        // Each blink is a slice of time: hidden in its first half, shown in its second.
        float slice = 1.0f / m_nTimes;
        float m = fmodf(time, slice);
        m_pTarget->setVisible(m > slice / 2 ? true : false);
    }
}

CCActionInterval* CCBlink::reverse(void)
{
    return CCBlink::create(m_fDuration, m_nTimes);
}

//
// CCFadeIn
//
CCFadeIn* CCFadeIn::create(float d)
{
    CCFadeIn* pAction = new CCFadeIn();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pAction->autorelease();
    pAction->initWithDuration(d);
    return pAction;
}

CCObject* CCFadeIn::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCFadeIn* pCopy = ccActionCopyTarget<CCFadeIn>(pZone, pNewZone);
    CCActionInterval::copyWithZone(pZone);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

void CCFadeIn::update(float time)
{
    CCRGBAProtocol* pRGBAProtocol = dynamic_cast<CCRGBAProtocol*>(m_pTarget);
    if (pRGBAProtocol)
    {
        pRGBAProtocol->setOpacity((GLubyte)(255 * time));
    }
}

CCActionInterval* CCFadeIn::reverse(void)
{
    return CCFadeOut::create(m_fDuration);
}

//
// CCFadeOut
//
CCFadeOut* CCFadeOut::create(float d)
{
    CCFadeOut* pAction = new CCFadeOut();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pAction->autorelease();
    pAction->initWithDuration(d);
    return pAction;
}

CCObject* CCFadeOut::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCFadeOut* pCopy = ccActionCopyTarget<CCFadeOut>(pZone, pNewZone);
    CCActionInterval::copyWithZone(pZone);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

void CCFadeOut::update(float time)
{
    CCRGBAProtocol* pRGBAProtocol = dynamic_cast<CCRGBAProtocol*>(m_pTarget);
    if (pRGBAProtocol)
    {
        pRGBAProtocol->setOpacity(GLubyte(255 * (1 - time)));
    }
}

CCActionInterval* CCFadeOut::reverse(void)
{
    return CCFadeIn::create(m_fDuration);
}

//
// CCFadeTo
//
CCFadeTo* CCFadeTo::create(float duration, GLubyte opacity)
{
    CCFadeTo* pFadeTo = new CCFadeTo();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pFadeTo->autorelease();
    pFadeTo->initWithDuration(duration, opacity);
    return pFadeTo;
}

bool CCFadeTo::initWithDuration(float duration, GLubyte opacity)
{
    if (CCActionInterval::initWithDuration(duration))
    {
        m_toOpacity = opacity;
        return true;
    }
    return false;
}

CCObject* CCFadeTo::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCFadeTo* pCopy = ccActionCopyTarget<CCFadeTo>(pZone, pNewZone);
    CCActionInterval::copyWithZone(pZone);
    pCopy->initWithDuration(m_fDuration, m_toOpacity);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

void CCFadeTo::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    CCRGBAProtocol* pRGBAProtocol = dynamic_cast<CCRGBAProtocol*>(pTarget);
    if (pRGBAProtocol)
    {
        m_fromOpacity = pRGBAProtocol->getOpacity();
    }
}

void CCFadeTo::update(float time)
{
    CCRGBAProtocol* pRGBAProtocol = dynamic_cast<CCRGBAProtocol*>(m_pTarget);
    if (pRGBAProtocol)
    {
        pRGBAProtocol->setOpacity((GLubyte)(m_fromOpacity + (m_toOpacity - m_fromOpacity) * time));
    }
}

//
// CCTintTo
//
CCTintTo* CCTintTo::create(float duration, GLubyte red, GLubyte green, GLubyte blue)
{
    CCTintTo* pTintTo = new CCTintTo();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pTintTo->autorelease();
    pTintTo->initWithDuration(duration, red, green, blue);
    return pTintTo;
}

bool CCTintTo::initWithDuration(float duration, GLubyte red, GLubyte green, GLubyte blue)
{
    if (CCActionInterval::initWithDuration(duration))
    {
        m_to = ccc3(red, green, blue);
        return true;
    }
    return false;
}

CCObject* CCTintTo::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCTintTo* pCopy = ccActionCopyTarget<CCTintTo>(pZone, pNewZone);
    CCActionInterval::copyWithZone(pZone);
    pCopy->initWithDuration(m_fDuration, m_to.r, m_to.g, m_to.b);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

void CCTintTo::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    CCRGBAProtocol* pRGBAProtocol = dynamic_cast<CCRGBAProtocol*>(m_pTarget);
    if (pRGBAProtocol)
    {
        m_from = pRGBAProtocol->getColor();
    }
}

void CCTintTo::update(float time)
{
    CCRGBAProtocol* pRGBAProtocol = dynamic_cast<CCRGBAProtocol*>(m_pTarget);
    if (pRGBAProtocol)
    {
        pRGBAProtocol->setColor(ccc3(GLubyte(m_from.r + (m_to.r - m_from.r) * time),
                                     (GLubyte)(m_from.g + (m_to.g - m_from.g) * time),
                                     (GLubyte)(m_from.b + (m_to.b - m_from.b) * time)));
    }
}

//
// CCTintBy
//
CCTintBy* CCTintBy::create(float duration, GLshort deltaRed, GLshort deltaGreen, GLshort deltaBlue)
{
    CCTintBy* pTintBy = new CCTintBy();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pTintBy->autorelease();
    pTintBy->initWithDuration(duration, deltaRed, deltaGreen, deltaBlue);
    return pTintBy;
}

bool CCTintBy::initWithDuration(float duration, GLshort deltaRed, GLshort deltaGreen, GLshort deltaBlue)
{
    if (CCActionInterval::initWithDuration(duration))
    {
        m_deltaR = deltaRed;
        m_deltaG = deltaGreen;
        m_deltaB = deltaBlue;
        return true;
    }
    return false;
}

CCObject* CCTintBy::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCTintBy* pCopy = ccActionCopyTarget<CCTintBy>(pZone, pNewZone);
    CCActionInterval::copyWithZone(pZone);
    pCopy->initWithDuration(m_fDuration, m_deltaR, m_deltaG, m_deltaB);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

void CCTintBy::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    CCRGBAProtocol* pRGBAProtocol = dynamic_cast<CCRGBAProtocol*>(pTarget);
    if (pRGBAProtocol)
    {
        ccColor3B color = pRGBAProtocol->getColor();
        m_fromR = color.r;
        m_fromG = color.g;
        m_fromB = color.b;
    }
}

// A colour component stays within 0..255 when a tint would push it past either end.
static inline GLubyte ccTintComponent(GLshort from, GLshort delta, float time)
{
    float value = from + delta * time;
    return (GLubyte)std::max(0.0f, std::min(255.0f, value));
}

void CCTintBy::update(float time)
{
    CCRGBAProtocol* pRGBAProtocol = dynamic_cast<CCRGBAProtocol*>(m_pTarget);
    if (pRGBAProtocol)
    {
        pRGBAProtocol->setColor(ccc3(ccTintComponent(m_fromR, m_deltaR, time),
                                     ccTintComponent(m_fromG, m_deltaG, time),
                                     ccTintComponent(m_fromB, m_deltaB, time)));
    }
}

CCActionInterval* CCTintBy::reverse(void)
{
    return CCTintBy::create(m_fDuration, -m_deltaR, -m_deltaG, -m_deltaB);
}

//
// CCDelayTime
//
CCDelayTime* CCDelayTime::create(float d)
{
    CCDelayTime* pAction = new CCDelayTime();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pAction->autorelease();
    pAction->initWithDuration(d);
    return pAction;
}

CCObject* CCDelayTime::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCDelayTime* pCopy = ccActionCopyTarget<CCDelayTime>(pZone, pNewZone);
    CCActionInterval::copyWithZone(pZone);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

void CCDelayTime::update(float time)
{
    CC_UNUSED_PARAM(time);
}

CCActionInterval* CCDelayTime::reverse(void)
{
    return CCDelayTime::create(m_fDuration);
}

//
// CCReverseTime
//
CCReverseTime* CCReverseTime::create(CCFiniteTimeAction* pAction)
{
    CCReverseTime* pReverseTime = new CCReverseTime();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pReverseTime->autorelease();
    if (pReverseTime->initWithAction(pAction))
    {
        return pReverseTime;
    }
    return NULL;
}

bool CCReverseTime::initWithAction(CCFiniteTimeAction* pAction)
{
    CCAssert(pAction != NULL, "");
    CCAssert(pAction != m_pOther, "");
    if (pAction == NULL || pAction == m_pOther)
    {
        return false;
    }

    if (CCActionInterval::initWithDuration(pAction->getDuration()))
    {
        pAction->retain();
        CC_SAFE_RELEASE(m_pOther);
        m_pOther = pAction;
        return true;
    }
    return false;
}

CCObject* CCReverseTime::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCReverseTime* pCopy = ccActionCopyTarget<CCReverseTime>(pZone, pNewZone);
    CCActionInterval::copyWithZone(pZone);
    pCopy->initWithAction((CCFiniteTimeAction*)(m_pOther->copy()->autorelease()));
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

CCReverseTime::CCReverseTime() : m_pOther(NULL) {}

CCReverseTime::~CCReverseTime(void)
{
    CC_SAFE_RELEASE(m_pOther);
}

void CCReverseTime::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    m_pOther->startWithTarget(pTarget);
}

void CCReverseTime::stop(void)
{
    m_pOther->stop();
    CCActionInterval::stop();
}

void CCReverseTime::update(float time)
{
    if (m_pOther)
    {
        m_pOther->update(1 - time);
    }
}

CCActionInterval* CCReverseTime::reverse(void)
{
    CCObject* pCopy = m_pOther->copy()->autorelease();
    CCActionInterval* pInterval = dynamic_cast<CCActionInterval*>(pCopy);
    if (pInterval)
    {
        return pInterval;
    }
    // An action that is not an interval one is handed back as the reverse of its reverse.
    return CCReverseTime::create(CCReverseTime::create((CCFiniteTimeAction*)pCopy));
}

//
// CCTargetedAction
//
CCTargetedAction::CCTargetedAction() : m_pForcedTarget(NULL), m_pAction(NULL), m_bInstantDone(false) {}

CCTargetedAction::~CCTargetedAction()
{
    CC_SAFE_RELEASE(m_pForcedTarget);
    CC_SAFE_RELEASE(m_pAction);
}

CCTargetedAction* CCTargetedAction::create(CCNode* pTarget, CCFiniteTimeAction* pAction)
{
    CCTargetedAction* p = new CCTargetedAction();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    p->autorelease();
    if (p->initWithTarget(pTarget, pAction))
    {
        return p;
    }
    return NULL;
}

bool CCTargetedAction::initWithTarget(CCNode* pTarget, CCFiniteTimeAction* pAction)
{
    CCAssert(pTarget != NULL && pAction != NULL, "");
    if (pTarget == NULL || pAction == NULL)
    {
        return false;
    }

    if (CCActionInterval::initWithDuration(pAction->getDuration()))
    {
        setForcedTarget(pTarget);
        pAction->retain();
        CC_SAFE_RELEASE(m_pAction);
        m_pAction = pAction;
        return true;
    }
    return false;
}

void CCTargetedAction::setForcedTarget(CCNode* pTarget)
{
    if (m_pForcedTarget != pTarget)
    {
        CC_SAFE_RETAIN(pTarget);
        CC_SAFE_RELEASE(m_pForcedTarget);
        m_pForcedTarget = pTarget;
    }
}

CCObject* CCTargetedAction::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCTargetedAction* pRet = ccActionCopyTarget<CCTargetedAction>(pZone, pNewZone);
    CCActionInterval::copyWithZone(pZone);
    pRet->initWithTarget(m_pForcedTarget, (CCFiniteTimeAction*)(m_pAction->copy()->autorelease()));
    CC_SAFE_DELETE(pNewZone);
    return pRet;
}

void CCTargetedAction::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    m_bInstantDone = false;
    m_pAction->startWithTarget(m_pForcedTarget);
}

void CCTargetedAction::stop(void)
{
    m_pAction->stop();
    CCActionInterval::stop();
}

void CCTargetedAction::update(float time)
{
    if (ccIsInstant(m_pAction))
    {
        if (m_bInstantDone)
        {
            return;
        }
        m_bInstantDone = true;
    }
    m_pAction->update(time);
}

NS_CC_END
