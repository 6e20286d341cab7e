#ifndef __ACTION_CCANIMATE_H__
#define __ACTION_CCANIMATE_H__

#include "actions/CCActionInterval.h"
#include "sprite_nodes/CCAnimation.h"
#include <vector>

NS_CC_BEGIN

/**
 * Shows the frames of an animation on a sprite, each at its share of the duration (the
 * animation's duration times its loops). Frames skipped by a long frame step are passed over;
 * the last frame shown is always the one due at the end. With the animation's restore flag the
 * sprite gets its original frame back when the action stops.
 */
class CC_DLL CCAnimate : public CCActionInterval
{
public:
    CCAnimate();
    virtual ~CCAnimate();

    // The animation is retained.
    bool initWithAnimation(CCAnimation* pAnimation);

    virtual CCObject* copyWithZone(CCZone* pZone);
    // The target must be a CCSprite.
    virtual void startWithTarget(CCNode* pTarget);
    virtual void stop(void);
    virtual void update(float t);
    // The frames in the opposite order.
    virtual CCActionInterval* reverse(void);

    static CCAnimate* create(CCAnimation* pAnimation);

    CC_SYNTHESIZE_RETAIN(CCAnimation*, m_pAnimation, Animation)

protected:
    // Where each frame starts, as a fraction of one loop.
    std::vector<float>* m_pSplitTimes;
    int m_nNextFrame;
    CCSpriteFrame* m_pOrigFrame;
    unsigned int m_uExecutedLoops;
};

NS_CC_END

#endif
