#include "CCActionProgressTimer.h"
#include "actions/CCActionCopy.h"
#include "misc_nodes/CCProgressTimer.h"

NS_CC_BEGIN

namespace
{
// The target as a progress timer; actions run on other nodes leave them alone.
CCProgressTimer* progressTimerOf(CCNode* target)
{
    return dynamic_cast<CCProgressTimer*>(target);
}
} // namespace

// -- CCProgressTo ----------------------------------------------------------------------------

CCProgressTo* CCProgressTo::create(float duration, float fPercent)
{
    CCProgressTo* pProgressTo = new CCProgressTo();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pProgressTo->autorelease();
    pProgressTo->initWithDuration(duration, fPercent);
    return pProgressTo;
}

bool CCProgressTo::initWithDuration(float duration, float fPercent)
{
    if (CCActionInterval::initWithDuration(duration))
    {
        m_fTo = fPercent;
        m_fFrom = 0;
        return true;
    }
    return false;
}

CCObject* CCProgressTo::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCProgressTo* pCopy = ccActionCopyTarget<CCProgressTo>(pZone, pNewZone);
    CCActionInterval::copyWithZone(pZone);
    pCopy->initWithDuration(m_fDuration, m_fTo);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

void CCProgressTo::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    CCProgressTimer* timer = progressTimerOf(pTarget);
    m_fFrom = timer ? timer->getPercentage() : 0;
    // A full timer starts over, so the action can be repeated.
    if (m_fFrom == 100)
    {
        m_fFrom = 0;
    }
}

void CCProgressTo::update(float time)
{
    CCProgressTimer* timer = progressTimerOf(m_pTarget);
    if (timer)
    {
        timer->setPercentage(m_fFrom + (m_fTo - m_fFrom) * time);
    }
}

// -- CCProgressFromTo ------------------------------------------------------------------------

CCProgressFromTo* CCProgressFromTo::create(float duration, float fFromPercentage, float fToPercentage)
{
    CCProgressFromTo* pProgressFromTo = new CCProgressFromTo();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pProgressFromTo->autorelease();
    pProgressFromTo->initWithDuration(duration, fFromPercentage, fToPercentage);
    return pProgressFromTo;
}

bool CCProgressFromTo::initWithDuration(float duration, float fFromPercentage, float fToPercentage)
{
    if (CCActionInterval::initWithDuration(duration))
    {
        m_fTo = fToPercentage;
        m_fFrom = fFromPercentage;
        return true;
    }
    return false;
}

CCObject* CCProgressFromTo::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCProgressFromTo* pCopy = ccActionCopyTarget<CCProgressFromTo>(pZone, pNewZone);
    CCActionInterval::copyWithZone(pZone);
    pCopy->initWithDuration(m_fDuration, m_fFrom, m_fTo);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

CCActionInterval* CCProgressFromTo::reverse(void)
{
    return CCProgressFromTo::create(m_fDuration, m_fTo, m_fFrom);
}

void CCProgressFromTo::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
}

void CCProgressFromTo::update(float time)
{
    CCProgressTimer* timer = progressTimerOf(m_pTarget);
    if (timer)
    {
        timer->setPercentage(m_fFrom + (m_fTo - m_fFrom) * time);
    }
}

NS_CC_END
