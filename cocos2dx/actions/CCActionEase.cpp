/*
 * Implements the ease actions. Each one wraps an inner interval action, takes on its duration, and
 * starts and stops that action along with itself. On every update it passes the inner action a
 * reshaped progress value instead of the raw one. The three macros generate create() and
 * copyWithZone() for each class. create() autoreleases the object on success and deletes it on
 * failure. copyWithZone() lets ccActionCopyTarget pick the object (a subclass's or a new one) and
 * lets CCActionInterval copy its fields into it. It then initialises that object with an
 * autoreleased copy of the inner action, so the copy becomes that action's only owner. reverse()
 * builds a new ease around the inner action's reverse, mostly swapping the in and out curves.
 */
#include "CCActionEase.h"
#include "CCActionCopy.h"
#include "ccMacros.h"
#include <cmath>

NS_CC_BEGIN

#ifndef M_PI_X_2
#define M_PI_X_2 (float)M_PI * 2.0f
#endif

// create() and copyWithZone() of an ease whose only state is its inner action.
#define CC_EASE_PLAIN_IMPL(__TYPE__)                                                                         \
    __TYPE__* __TYPE__::create(CCActionInterval* pAction)                                                    \
    {                                                                                                        \
        __TYPE__* pRet = new __TYPE__();                                                                     \
        if (pRet->initWithAction(pAction))                                                                   \
        {                                                                                                    \
            pRet->autorelease();                                                                             \
            return pRet;                                                                                     \
        }                                                                                                    \
        delete pRet;                                                                                         \
        return NULL;                                                                                         \
    }                                                                                                        \
    CCObject* __TYPE__::copyWithZone(CCZone* pZone)                                                          \
    {                                                                                                        \
        CCZone* pNewZone = NULL;                                                                             \
        __TYPE__* pCopy = ccActionCopyTarget<__TYPE__>(pZone, pNewZone);                                     \
        CCActionInterval::copyWithZone(pZone);                                                               \
        pCopy->initWithAction((CCActionInterval*)(m_pInner->copy()->autorelease()));                         \
        CC_SAFE_DELETE(pNewZone);                                                                            \
        return pCopy;                                                                                        \
    }

// create() and copyWithZone() of an ease with a rate.
#define CC_EASE_RATE_IMPL(__TYPE__)                                                                          \
    __TYPE__* __TYPE__::create(CCActionInterval* pAction, float fRate)                                       \
    {                                                                                                        \
        __TYPE__* pRet = new __TYPE__();                                                                     \
        if (pRet->initWithAction(pAction, fRate))                                                            \
        {                                                                                                    \
            pRet->autorelease();                                                                             \
            return pRet;                                                                                     \
        }                                                                                                    \
        delete pRet;                                                                                         \
        return NULL;                                                                                         \
    }                                                                                                        \
    CCObject* __TYPE__::copyWithZone(CCZone* pZone)                                                          \
    {                                                                                                        \
        CCZone* pNewZone = NULL;                                                                             \
        __TYPE__* pCopy = ccActionCopyTarget<__TYPE__>(pZone, pNewZone);                                     \
        CCActionInterval::copyWithZone(pZone);                                                               \
        pCopy->initWithAction((CCActionInterval*)(m_pInner->copy()->autorelease()), m_fRate);                \
        CC_SAFE_DELETE(pNewZone);                                                                            \
        return pCopy;                                                                                        \
    }

// create() (with and without a period) and copyWithZone() of an elastic ease.
#define CC_EASE_ELASTIC_IMPL(__TYPE__)                                                                       \
    __TYPE__* __TYPE__::create(CCActionInterval* pAction)                                                    \
    {                                                                                                        \
        return __TYPE__::create(pAction, 0.3f);                                                              \
    }                                                                                                        \
    __TYPE__* __TYPE__::create(CCActionInterval* pAction, float fPeriod)                                     \
    {                                                                                                        \
        __TYPE__* pRet = new __TYPE__();                                                                     \
        if (pRet->initWithAction(pAction, fPeriod))                                                          \
        {                                                                                                    \
            pRet->autorelease();                                                                             \
            return pRet;                                                                                     \
        }                                                                                                    \
        delete pRet;                                                                                         \
        return NULL;                                                                                         \
    }                                                                                                        \
    CCObject* __TYPE__::copyWithZone(CCZone* pZone)                                                          \
    {                                                                                                        \
        CCZone* pNewZone = NULL;                                                                             \
        __TYPE__* pCopy = ccActionCopyTarget<__TYPE__>(pZone, pNewZone);                                     \
        CCActionInterval::copyWithZone(pZone);                                                               \
        pCopy->initWithAction((CCActionInterval*)(m_pInner->copy()->autorelease()), m_fPeriod);              \
        CC_SAFE_DELETE(pNewZone);                                                                            \
        return pCopy;                                                                                        \
    }

//
// CCActionEase
//
CC_EASE_PLAIN_IMPL(CCActionEase)

bool CCActionEase::initWithAction(CCActionInterval* pAction)
{
    // A null action trips the assert when asserts are on; the check below still returns false, so
    // create() deletes the object and returns NULL.
    CCAssert(pAction != NULL, "");
    if (pAction == NULL)
    {
        return false;
    }

    // The ease lasts exactly as long as its inner action, so the progress it passes on maps
    // directly onto the inner action's own timeline.
    if (CCActionInterval::initWithDuration(pAction->getDuration()))
    {
        // The new action is retained before the old one is released, which keeps it alive when
        // initWithAction is called again with the same action.
        pAction->retain();
        CC_SAFE_RELEASE(m_pInner);
        m_pInner = pAction;
        return true;
    }
    return false;
}

CCActionEase::~CCActionEase(void)
{
    // Balances the retain taken in initWithAction; a never-initialised ease still holds NULL here.
    CC_SAFE_RELEASE(m_pInner);
}

void CCActionEase::startWithTarget(CCNode* pTarget)
{
    // The base call sets m_pTarget first, so the inner action is started on the same node.
    CCActionInterval::startWithTarget(pTarget);
    m_pInner->startWithTarget(m_pTarget);
}

void CCActionEase::stop(void)
{
    // The inner action is stopped before the ease itself stops.
    m_pInner->stop();
    CCActionInterval::stop();
}

void CCActionEase::update(float time)
{
    // The plain ease forwards progress unchanged and subclasses override this to reshape it;
    // CCEaseRateAction inherits it, so a bare rate action ignores its rate here.
    m_pInner->update(time);
}

CCActionInterval* CCActionEase::reverse(void)
{
    // Wraps the inner action's reverse in a new plain ease, which create() returns autoreleased.
    return CCActionEase::create(m_pInner->reverse());
}

CCActionInterval* CCActionEase::getInnerAction()
{
    return m_pInner;
}

//
// CCEaseRateAction
//
CC_EASE_RATE_IMPL(CCEaseRateAction)

bool CCEaseRateAction::initWithAction(CCActionInterval* pAction, float fRate)
{
    if (CCActionEase::initWithAction(pAction))
    {
        // The rate is stored only after the base init has succeeded.
        m_fRate = fRate;
        return true;
    }
    return false;
}

CCActionInterval* CCEaseRateAction::reverse(void)
{
    // Uses the reciprocal rate, so a rate of 2 becomes 0.5 in the reverse.
    return CCEaseRateAction::create(m_pInner->reverse(), 1 / m_fRate);
}

//
// CCEaseIn
//
CC_EASE_RATE_IMPL(CCEaseIn)

void CCEaseIn::update(float time)
{
    // A rate above 1 starts slowly: with rate 2, t = 0.5 gives 0.25, and the endpoints 0 and 1 map
    // to themselves.
    m_pInner->update(powf(time, m_fRate));
}

CCActionInterval* CCEaseIn::reverse(void)
{
    // The reciprocal rate turns t^r into t^(1/r) around the reversed inner action.
    return CCEaseIn::create(m_pInner->reverse(), 1 / m_fRate);
}

//
// CCEaseOut
//
CC_EASE_RATE_IMPL(CCEaseOut)

void CCEaseOut::update(float time)
{
    // With rate 2 this is a square root, so t = 0.25 already gives 0.5.
    m_pInner->update(powf(time, 1 / m_fRate));
}

CCActionInterval* CCEaseOut::reverse()
{
    return CCEaseOut::create(m_pInner->reverse(), 1 / m_fRate);
}

//
// CCEaseInOut
//
CC_EASE_RATE_IMPL(CCEaseInOut)

void CCEaseInOut::update(float time)
{
    // Doubling time lets each half run its own 0..1 curve: t = 0.25 becomes 0.5 and gives 0.5 ·
    // 0.5² = 0.125 with rate 2.
    time *= 2;
    if (time < 1)
    {
        m_pInner->update(0.5f * powf(time, m_fRate));
    }
    else
    {
        // The second half mirrors the first: t = 0.75 becomes 1.5 and gives 1 − 0.5 · 0.5² =
        // 0.875, and both branches give 0.5 at t = 0.5.
        m_pInner->update(1.0f - 0.5f * powf(2 - time, m_fRate));
    }
}

// The curve is symmetric: its reverse keeps the rate.
CCActionInterval* CCEaseInOut::reverse(void)
{
    // The reverse keeps the same rate instead of taking its reciprocal.
    return CCEaseInOut::create(m_pInner->reverse(), m_fRate);
}

//
// CCEaseExponentialIn
//
CC_EASE_PLAIN_IMPL(CCEaseExponentialIn)

void CCEaseExponentialIn::update(float time)
{
    // The case t = 0 is sent as exactly 0 rather than through the formula.
    m_pInner->update(time == 0 ? 0 : powf(2, 10 * (time / 1 - 1)) - 1 * 0.001f);
}

CCActionInterval* CCEaseExponentialIn::reverse(void)
{
    // The reverse swaps the in curve for the out curve around the reversed inner action.
    return CCEaseExponentialOut::create(m_pInner->reverse());
}

//
// CCEaseExponentialOut
//
CC_EASE_PLAIN_IMPL(CCEaseExponentialOut)

void CCEaseExponentialOut::update(float time)
{
    // The case t = 1 is sent as exactly 1, since 1 − 2^−10 falls just short of it; t = 0.5 gives 1
    // − 2^−5 = 0.96875.
    m_pInner->update(time == 1 ? 1 : (-powf(2, -10 * time / 1) + 1));
}

CCActionInterval* CCEaseExponentialOut::reverse(void)
{
    return CCEaseExponentialIn::create(m_pInner->reverse());
}

//
// CCEaseExponentialInOut
//
CC_EASE_PLAIN_IMPL(CCEaseExponentialInOut)

void CCEaseExponentialInOut::update(float time)
{
    // Dividing by 0.5 splits the run into two halves: t = 0.25 becomes 0.5 and gives 0.5 · 2^−5 =
    // 0.015625.
    time /= 0.5f;
    if (time < 1)
    {
        time = 0.5f * powf(2, 10 * (time - 1));
    }
    else
    {
        // Second half: t = 0.75 becomes 1.5 and gives 0.5 · (2 − 2^−5) = 0.984375.
        time = 0.5f * (-powf(2, -10 * (time - 1)) + 2);
    }
    m_pInner->update(time);
}

CCActionInterval* CCEaseExponentialInOut::reverse()
{
    return CCEaseExponentialInOut::create(m_pInner->reverse());
}

//
// CCEaseSineIn
//
CC_EASE_PLAIN_IMPL(CCEaseSineIn)

void CCEaseSineIn::update(float time)
{
    // Computes 1 − cos(tπ/2), which maps 0 to 0 and 1 to 1; t = 0.5 gives about 0.293.
    m_pInner->update(-1 * cosf(time * (float)M_PI_2) + 1);
}

CCActionInterval* CCEaseSineIn::reverse(void)
{
    return CCEaseSineOut::create(m_pInner->reverse());
}

//
// CCEaseSineOut
//
CC_EASE_PLAIN_IMPL(CCEaseSineOut)

void CCEaseSineOut::update(float time)
{
    // Computes sin(tπ/2); t = 0.5 gives about 0.707.
    m_pInner->update(sinf(time * (float)M_PI_2));
}

CCActionInterval* CCEaseSineOut::reverse(void)
{
    return CCEaseSineIn::create(m_pInner->reverse());
}

//
// CCEaseSineInOut
//
CC_EASE_PLAIN_IMPL(CCEaseSineInOut)

void CCEaseSineInOut::update(float time)
{
    // Computes 0.5 · (1 − cos(πt)), a half cosine; t = 0.5 gives 0.5.
    m_pInner->update(-0.5f * (cosf((float)M_PI * time) - 1));
}

CCActionInterval* CCEaseSineInOut::reverse()
{
    return CCEaseSineInOut::create(m_pInner->reverse());
}

//
// CCEaseElastic
//
CC_EASE_ELASTIC_IMPL(CCEaseElastic)

bool CCEaseElastic::initWithAction(CCActionInterval* pAction, float fPeriod)
{
    if (CCActionEase::initWithAction(pAction))
    {
        // The period is stored only after the base init has succeeded.
        m_fPeriod = fPeriod;
        return true;
    }
    return false;
}

CCActionInterval* CCEaseElastic::reverse(void)
{
    // The shared elastic base has no curve of its own; it asserts and returns NULL, so only the
    // In, Out and InOut subclasses can be reversed.
    CCAssert(0, "Override me");
    return NULL;
}

//
// CCEaseElasticIn
//
CC_EASE_ELASTIC_IMPL(CCEaseElasticIn)

void CCEaseElasticIn::update(float time)
{
    float newT = 0;
    // The endpoints pass through exactly, because the formula alone leaves a small offset at t =
    // 0.
    if (time == 0 || time == 1)
    {
        newT = time;
    }
    else
    {
        // A quarter period shifts the sine; with the default period of 0.3 this gives s = 0.075.
        float s = m_fPeriod / 4;
        time = time - 1;
        // The envelope 2^(10(t−1)) grows from 2^−10 to 1, so the swing builds toward the end and
        // the value can dip below 0.
        newT = -powf(2, 10 * time) * sinf((time - s) * M_PI_X_2 / m_fPeriod);
    }
    m_pInner->update(newT);
}

CCActionInterval* CCEaseElasticIn::reverse(void)
{
    // The reverse keeps the period and swaps the in curve for the out curve.
    return CCEaseElasticOut::create(m_pInner->reverse(), m_fPeriod);
}

//
// CCEaseElasticOut
//
CC_EASE_ELASTIC_IMPL(CCEaseElasticOut)

void CCEaseElasticOut::update(float time)
{
    float newT = 0;
    if (time == 0 || time == 1)
    {
        newT = time;
    }
    else
    {
        float s = m_fPeriod / 4;
        // A decaying envelope 2^−10t oscillates around 1, so the value overshoots above 1 early on
        // and then settles.
        newT = powf(2, -10 * time) * sinf((time - s) * M_PI_X_2 / m_fPeriod) + 1;
    }
    m_pInner->update(newT);
}

CCActionInterval* CCEaseElasticOut::reverse(void)
{
    return CCEaseElasticIn::create(m_pInner->reverse(), m_fPeriod);
}

//
// CCEaseElasticInOut
//
CC_EASE_ELASTIC_IMPL(CCEaseElasticInOut)

void CCEaseElasticInOut::update(float time)
{
    float newT = 0;
    if (time == 0 || time == 1)
    {
        newT = time;
    }
    else
    {
        // Time is doubled so that each half spans one unit.
        time = time * 2;
        // A zero period is replaced with 0.45 and kept in m_fPeriod, so later updates, copies and
        // reverses all see 0.45.
        if (!m_fPeriod)
        {
            m_fPeriod = 0.3f * 1.5f;
        }

        float s = m_fPeriod / 4;

        time = time - 1;
        // The first half builds up as a half-height elastic in; the second half settles around 1
        // as a half-height elastic out.
        if (time < 0)
        {
            newT = -0.5f * powf(2, 10 * time) * sinf((time - s) * M_PI_X_2 / m_fPeriod);
        }
        else
        {
            newT = powf(2, -10 * time) * sinf((time - s) * M_PI_X_2 / m_fPeriod) * 0.5f + 1;
        }
    }
    m_pInner->update(newT);
}

CCActionInterval* CCEaseElasticInOut::reverse(void)
{
    return CCEaseElasticInOut::create(m_pInner->reverse(), m_fPeriod);
}

//
// CCEaseBounce
//
CC_EASE_PLAIN_IMPL(CCEaseBounce)

float CCEaseBounce::bounceTime(float time)
{
    // Four parabolas share the curvature 7.5625 (2.75²); the first rises from 0 to 1 by t = 1/2.75
    // ≈ 0.364, for example t = 0.2 gives 0.3025.
    if (time < 1 / 2.75)
    {
        return 7.5625f * time * time;
    }
    else if (time < 2 / 2.75)
    {
        // Each later arc is centred on its vertex and dips to 0.75, 0.9375 and then 0.984375,
        // returning to 1 at the end of its segment.
        time -= 1.5f / 2.75f;
        return 7.5625f * time * time + 0.75f;
    }
    else if (time < 2.5 / 2.75)
    {
        time -= 2.25f / 2.75f;
        return 7.5625f * time * time + 0.9375f;
    }

    time -= 2.625f / 2.75f;
    // At t = 1, time becomes 0.125/2.75, and 7.5625 times its square is 0.015625, which added to
    // 0.984375 gives exactly 1.
    return 7.5625f * time * time + 0.984375f;
}

CCActionInterval* CCEaseBounce::reverse()
{
    return CCEaseBounce::create(m_pInner->reverse());
}

//
// CCEaseBounceIn
//
CC_EASE_PLAIN_IMPL(CCEaseBounceIn)

void CCEaseBounceIn::update(float time)
{
    // Mirrors bounceTime so the bounces come at the start; t = 1 gives 1 − bounceTime(0) = 1.
    float newT = 1 - bounceTime(1 - time);
    m_pInner->update(newT);
}

CCActionInterval* CCEaseBounceIn::reverse(void)
{
    return CCEaseBounceOut::create(m_pInner->reverse());
}

//
// CCEaseBounceOut
//
CC_EASE_PLAIN_IMPL(CCEaseBounceOut)

void CCEaseBounceOut::update(float time)
{
    // The bounces come at the end and settle on 1.
    float newT = bounceTime(time);
    m_pInner->update(newT);
}

CCActionInterval* CCEaseBounceOut::reverse(void)
{
    return CCEaseBounceIn::create(m_pInner->reverse());
}

//
// CCEaseBounceInOut
//
CC_EASE_PLAIN_IMPL(CCEaseBounceInOut)

void CCEaseBounceInOut::update(float time)
{
    float newT = 0;
    // The first half is BounceIn squeezed into [0, 0.5] and the second is BounceOut shifted into
    // [0.5, 1]; t = 0.5 gives 0.5 + 0.5 · bounceTime(0) = 0.5.
    if (time < 0.5f)
    {
        time = time * 2;
        newT = (1 - bounceTime(1 - time)) * 0.5f;
    }
    else
    {
        newT = bounceTime(time * 2 - 1) * 0.5f + 0.5f;
    }
    m_pInner->update(newT);
}

CCActionInterval* CCEaseBounceInOut::reverse()
{
    return CCEaseBounceInOut::create(m_pInner->reverse());
}

//
// CCEaseBackIn
//
CC_EASE_PLAIN_IMPL(CCEaseBackIn)

void CCEaseBackIn::update(float time)
{
    // The curve first moves backward: t = 0.5 gives 0.25 · (1.35079 − 1.70158) ≈ −0.088, and t = 1
    // gives exactly 1.
    float overshoot = 1.70158f;
    m_pInner->update(time * time * ((overshoot + 1) * time - overshoot));
}

CCActionInterval* CCEaseBackIn::reverse(void)
{
    return CCEaseBackOut::create(m_pInner->reverse());
}

//
// CCEaseBackOut
//
CC_EASE_PLAIN_IMPL(CCEaseBackOut)

void CCEaseBackOut::update(float time)
{
    float overshoot = 1.70158f;
    // Shifting time to [−1, 0] gives 0 at t = 0 and 1 at t = 1, overshooting above 1 in between.
    time = time - 1;
    m_pInner->update(time * time * ((overshoot + 1) * time + overshoot) + 1);
}

CCActionInterval* CCEaseBackOut::reverse(void)
{
    return CCEaseBackIn::create(m_pInner->reverse());
}

//
// CCEaseBackInOut
//
CC_EASE_PLAIN_IMPL(CCEaseBackInOut)

void CCEaseBackInOut::update(float time)
{
    // A larger overshoot of about 2.595 is used because each half runs over only half the time.
    float overshoot = 1.70158f * 1.525f;

    time = time * 2;
    if (time < 1)
    {
        // The in curve is halved to cover progress 0 to 0.5.
        m_pInner->update((time * time * ((overshoot + 1) * time - overshoot)) / 2);
    }
    else
    {
        // Shifting by 2 maps the second half onto [−1, 0]; t = 1 gives 0 here and so an output of
        // 1.
        time = time - 2;
        m_pInner->update((time * time * ((overshoot + 1) * time + overshoot)) / 2 + 1);
    }
}

CCActionInterval* CCEaseBackInOut::reverse()
{
    return CCEaseBackInOut::create(m_pInner->reverse());
}

NS_CC_END
