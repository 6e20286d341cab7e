/*
 * Declares the ease actions. CCActionEase holds a retained inner interval action and forwards
 * start, stop and progress to it. CCEaseRateAction and CCEaseElastic add a rate or a period, while
 * CCEaseBounce supplies the shared bounceTime curve. Each concrete class overrides update() to
 * reshape progress, reverse() to build its mirror, and copyWithZone() and create() for itself.
 */
#ifndef __ACTION_CCEASE_ACTION_H__
#define __ACTION_CCEASE_ACTION_H__

#include "CCActionInterval.h"

NS_CC_BEGIN

// Runs an interval action with its progress passed through a curve.
class CC_DLL CCActionEase : public CCActionInterval
{
public:
    // The inner action stays NULL until initWithAction succeeds.
    CCActionEase() : m_pInner(NULL) {}
    virtual ~CCActionEase(void);

    // Returns false for a null action; otherwise it copies the inner action's duration as it
    // stands at init time.
    bool initWithAction(CCActionInterval* pAction);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void startWithTarget(CCNode* pTarget);
    virtual void stop(void);
    virtual void update(float time);
    virtual CCActionInterval* reverse(void);
    // Returns the held inner action as is, with no extra retain.
    virtual CCActionInterval* getInnerAction();

    static CCActionEase* create(CCActionInterval* pAction);

protected:
    // Retained by initWithAction, released when it is replaced and in the destructor.
    CCActionInterval* m_pInner;
};

// An ease with a rate (the curve's exponent).
class CC_DLL CCEaseRateAction : public CCActionEase
{
public:
    // The rate stays 0 until initWithAction or setRate sets it.
    CCEaseRateAction() : m_fRate(0) {}
    virtual ~CCEaseRateAction(void) {}

    inline void setRate(float rate) { m_fRate = rate; }
    inline float getRate(void) { return m_fRate; }

    bool initWithAction(CCActionInterval* pAction, float fRate);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual CCActionInterval* reverse(void);

    static CCEaseRateAction* create(CCActionInterval* pAction, float fRate);

protected:
    // The exponent used by the In, Out and InOut curves; reverse() in CCEaseIn, CCEaseOut and
    // CCEaseRateAction uses its reciprocal.
    float m_fRate;
};

// Progress t^rate.
class CC_DLL CCEaseIn : public CCEaseRateAction
{
public:
    virtual void update(float time);
    virtual CCActionInterval* reverse(void);
    virtual CCObject* copyWithZone(CCZone* pZone);

    static CCEaseIn* create(CCActionInterval* pAction, float fRate);
};

// Progress t^(1/rate).
class CC_DLL CCEaseOut : public CCEaseRateAction
{
public:
    virtual void update(float time);
    virtual CCActionInterval* reverse();
    virtual CCObject* copyWithZone(CCZone* pZone);

    static CCEaseOut* create(CCActionInterval* pAction, float fRate);
};

// Ease in over the first half, out over the second.
class CC_DLL CCEaseInOut : public CCEaseRateAction
{
public:
    virtual void update(float time);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual CCActionInterval* reverse(void);

    static CCEaseInOut* create(CCActionInterval* pAction, float fRate);
};

// An exponential curve that starts near 0 and climbs steeply at the end; its reverse is
// CCEaseExponentialOut.
class CC_DLL CCEaseExponentialIn : public CCActionEase
{
public:
    virtual void update(float time);
    virtual CCActionInterval* reverse(void);
    virtual CCObject* copyWithZone(CCZone* pZone);

    static CCEaseExponentialIn* create(CCActionInterval* pAction);
};

// Computes 1 − 2^(−10t), which is fast at first and exactly 1 at t = 1; its reverse is
// CCEaseExponentialIn.
class CC_DLL CCEaseExponentialOut : public CCActionEase
{
public:
    virtual void update(float time);
    virtual CCActionInterval* reverse(void);
    virtual CCObject* copyWithZone(CCZone* pZone);

    static CCEaseExponentialOut* create(CCActionInterval* pAction);
};

// Exponential in over the first half and out over the second; its reverse is the same kind.
class CC_DLL CCEaseExponentialInOut : public CCActionEase
{
public:
    virtual void update(float time);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual CCActionInterval* reverse();

    static CCEaseExponentialInOut* create(CCActionInterval* pAction);
};

// Computes 1 − cos(tπ/2); its reverse is CCEaseSineOut.
class CC_DLL CCEaseSineIn : public CCActionEase
{
public:
    virtual void update(float time);
    virtual CCActionInterval* reverse(void);
    virtual CCObject* copyWithZone(CCZone* pZone);

    static CCEaseSineIn* create(CCActionInterval* pAction);
};

// Computes sin(tπ/2); its reverse is CCEaseSineIn.
class CC_DLL CCEaseSineOut : public CCActionEase
{
public:
    virtual void update(float time);
    virtual CCActionInterval* reverse(void);
    virtual CCObject* copyWithZone(CCZone* pZone);

    static CCEaseSineOut* create(CCActionInterval* pAction);
};

// A half cosine that is symmetric about t = 0.5; its reverse is the same kind.
class CC_DLL CCEaseSineInOut : public CCActionEase
{
public:
    virtual void update(float time);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual CCActionInterval* reverse();

    static CCEaseSineInOut* create(CCActionInterval* pAction);
};

// Elastic eases; the period sets how fast the curve oscillates.
class CC_DLL CCEaseElastic : public CCActionEase
{
public:
    // The period defaults to 0.3, the same value the one-argument create() passes.
    CCEaseElastic() : m_fPeriod(0.3f) {}

    inline float getPeriod(void) { return m_fPeriod; }
    inline void setPeriod(float fPeriod) { m_fPeriod = fPeriod; }

    // Returns false when the base init fails, leaving the period unchanged.
    bool initWithAction(CCActionInterval* pAction, float fPeriod = 0.3f);

    virtual CCActionInterval* reverse(void);
    virtual CCObject* copyWithZone(CCZone* pZone);

    static CCEaseElastic* create(CCActionInterval* pAction, float fPeriod);
    // Uses a period of 0.3.
    static CCEaseElastic* create(CCActionInterval* pAction);

protected:
    // CCEaseElasticInOut replaces a zero period here with 0.45 on its first mid-run update.
    float m_fPeriod;
};

// Oscillation grows toward the end and can go below 0; its reverse is CCEaseElasticOut with the
// same period.
class CC_DLL CCEaseElasticIn : public CCEaseElastic
{
public:
    virtual void update(float time);
    virtual CCActionInterval* reverse(void);
    virtual CCObject* copyWithZone(CCZone* pZone);

    static CCEaseElasticIn* create(CCActionInterval* pAction, float fPeriod);
    static CCEaseElasticIn* create(CCActionInterval* pAction);
};

// Oscillation decays around 1 and can go above 1; its reverse is CCEaseElasticIn with the same
// period.
class CC_DLL CCEaseElasticOut : public CCEaseElastic
{
public:
    virtual void update(float time);
    virtual CCActionInterval* reverse(void);
    virtual CCObject* copyWithZone(CCZone* pZone);

    static CCEaseElasticOut* create(CCActionInterval* pAction, float fPeriod);
    static CCEaseElasticOut* create(CCActionInterval* pAction);
};

// The elastic in and out curves at half height, one per half of the run.
class CC_DLL CCEaseElasticInOut : public CCEaseElastic
{
public:
    virtual void update(float time);
    virtual CCActionInterval* reverse(void);
    virtual CCObject* copyWithZone(CCZone* pZone);

    static CCEaseElasticInOut* create(CCActionInterval* pAction, float fPeriod);
    static CCEaseElasticInOut* create(CCActionInterval* pAction);
};

// Bouncing eases.
class CC_DLL CCEaseBounce : public CCActionEase
{
public:
    // A piecewise parabola mapping [0, 1] onto [0, 1] with three bounces before settling on 1.
    float bounceTime(float time);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual CCActionInterval* reverse();

    static CCEaseBounce* create(CCActionInterval* pAction);
};

// Progress is 1 − bounceTime(1 − t), so the bounces come at the start.
class CC_DLL CCEaseBounceIn : public CCEaseBounce
{
public:
    virtual void update(float time);
    virtual CCActionInterval* reverse(void);
    virtual CCObject* copyWithZone(CCZone* pZone);

    static CCEaseBounceIn* create(CCActionInterval* pAction);
};

// Progress is bounceTime(t), so the bounces come at the end.
class CC_DLL CCEaseBounceOut : public CCEaseBounce
{
public:
    virtual void update(float time);
    virtual CCActionInterval* reverse(void);
    virtual CCObject* copyWithZone(CCZone* pZone);

    static CCEaseBounceOut* create(CCActionInterval* pAction);
};

// BounceIn over the first half and BounceOut over the second.
class CC_DLL CCEaseBounceInOut : public CCEaseBounce
{
public:
    virtual void update(float time);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual CCActionInterval* reverse();

    static CCEaseBounceInOut* create(CCActionInterval* pAction);
};

// Eases that overshoot: back a little first, or past the end before settling.
class CC_DLL CCEaseBackIn : public CCActionEase
{
public:
    virtual void update(float time);
    virtual CCActionInterval* reverse(void);
    virtual CCObject* copyWithZone(CCZone* pZone);

    static CCEaseBackIn* create(CCActionInterval* pAction);
};

// Overshoots past 1 and then settles there; its reverse is CCEaseBackIn.
class CC_DLL CCEaseBackOut : public CCActionEase
{
public:
    virtual void update(float time);
    virtual CCActionInterval* reverse(void);
    virtual CCObject* copyWithZone(CCZone* pZone);

    static CCEaseBackOut* create(CCActionInterval* pAction);
};

// Pulls back below 0 in the first half and overshoots past 1 in the second.
class CC_DLL CCEaseBackInOut : public CCActionEase
{
public:
    virtual void update(float time);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual CCActionInterval* reverse();

    static CCEaseBackInOut* create(CCActionInterval* pAction);
};

NS_CC_END

#endif
