#ifndef __CC_ANIMATION_H__
#define __CC_ANIMATION_H__

#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"
#include "platform/CCPlatformMacros.h"
#include "sprite_nodes/CCSpriteFrame.h"

NS_CC_BEGIN

class CCTexture2D;
class CCZone;

/**
 * One frame of an animation: a sprite frame, how many of the animation's delay units it stays
 * on screen, and optional user information.
 */
class CC_DLL CCAnimationFrame : public CCObject
{
public:
    CCAnimationFrame();
    virtual ~CCAnimationFrame();
    virtual CCObject* copyWithZone(CCZone* pZone);

    // The sprite frame and the user information are retained.
    bool initWithSpriteFrame(CCSpriteFrame* spriteFrame, float delayUnits, CCDictionary* userInfo);

    CC_SYNTHESIZE_RETAIN(CCSpriteFrame*, m_pSpriteFrame, SpriteFrame)
    CC_SYNTHESIZE(float, m_fDelayUnits, DelayUnits)
    CC_SYNTHESIZE_RETAIN(CCDictionary*, m_pUserInfo, UserInfo)
};

/**
 * Frames shown one after the other by a CCAnimate: each frame lasts its delay units times the
 * delay per unit, and the whole sequence runs `loops` times.
 */
class CC_DLL CCAnimation : public CCObject
{
public:
    CCAnimation();
    virtual ~CCAnimation(void);

    static CCAnimation* create(void);
    // Sprite frames of one delay unit each.
    static CCAnimation* createWithSpriteFrames(CCArray* arrayOfSpriteFrameNames, float delay = 0.0f);
    // Animation frames (CCAnimationFrame).
    static CCAnimation* create(CCArray* arrayOfAnimationFrameNames, float delayPerUnit, unsigned int loops);
    static CCAnimation* create(CCArray* arrayOfAnimationFrameNames, float delayPerUnit)
    {
        return CCAnimation::create(arrayOfAnimationFrameNames, delayPerUnit, 1);
    }

    // Appends a frame of one delay unit.
    void addSpriteFrame(CCSpriteFrame* pFrame);
    // Appends the whole image of a file as a frame; nothing when it cannot be loaded.
    void addSpriteFrameWithFileName(const char* pszFileName);
    // Appends a rectangle (points) of a texture as a frame.
    void addSpriteFrameWithTexture(CCTexture2D* pobTexture, const CCRect& rect);

    bool init();
    bool initWithSpriteFrames(CCArray* pFrames, float delay = 0.0f);
    bool initWithAnimationFrames(CCArray* arrayOfAnimationFrames, float delayPerUnit, unsigned int loops);

    virtual CCObject* copyWithZone(CCZone* pZone);

    // The sum of the frames' delay units.
    CC_SYNTHESIZE_READONLY(float, m_fTotalDelayUnits, TotalDelayUnits)
    // Seconds per delay unit.
    CC_SYNTHESIZE(float, m_fDelayPerUnit, DelayPerUnit)
    // Seconds of one loop: total delay units times the delay per unit.
    CC_PROPERTY_READONLY(float, m_fDuration, Duration)
    // The CCAnimationFrame objects.
    CC_SYNTHESIZE_RETAIN(CCArray*, m_pFrames, Frames)
    // Whether the sprite shows its original frame again when the animation ends.
    CC_SYNTHESIZE(bool, m_bRestoreOriginalFrame, RestoreOriginalFrame)
    CC_SYNTHESIZE(unsigned int, m_uLoops, Loops)
};

NS_CC_END

#endif
