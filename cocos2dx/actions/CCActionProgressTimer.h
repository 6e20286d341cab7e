#ifndef __ACTION_CCPROGRESS_TIMER_H__
#define __ACTION_CCPROGRESS_TIMER_H__

#include "actions/CCActionInterval.h"

NS_CC_BEGIN

/**
 * Moves a CCProgressTimer's percentage to a value over time, from the percentage it has when the
 * action starts (a timer at 100 starts from 0, so the action can repeat).
 */
class CC_DLL CCProgressTo : public CCActionInterval
{
public:
    bool initWithDuration(float duration, float fPercent);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void startWithTarget(CCNode* pTarget);
    virtual void update(float time);

    static CCProgressTo* create(float duration, float fPercent);

protected:
    float m_fTo;
    float m_fFrom;
};

// Moves a CCProgressTimer's percentage from one value to another over time.
class CC_DLL CCProgressFromTo : public CCActionInterval
{
public:
    bool initWithDuration(float duration, float fFromPercentage, float fToPercentage);

    virtual CCObject* copyWithZone(CCZone* pZone);
    // Goes back from the end value to the start value.
    virtual CCActionInterval* reverse(void);
    virtual void startWithTarget(CCNode* pTarget);
    virtual void update(float time);

    static CCProgressFromTo* create(float duration, float fFromPercentage, float fToPercentage);

protected:
    float m_fTo;
    float m_fFrom;
};

NS_CC_END

#endif
