#ifndef __CCCONTROL_HUE_PICKER_H__
#define __CCCONTROL_HUE_PICKER_H__

#include "CCControl.h"

#include "sprite_nodes/CCSprite.h"

NS_CC_EXT_BEGIN

/**
 * The hue ring of the colour picker: a ring of every hue with a slider on it. Touching the ring,
 * or dragging once it is touched, sets the hue from the finger's angle around the ring's centre
 * (0 at the left, growing counter-clockwise) and sends value changed. Its sprites live in a
 * target node (the colour picker's sprite sheet), at a start position in that node's space.
 */
class CC_DLL CCControlHuePicker : public CCControl
{
    // Hue in degrees, 0 to 360.
    CC_SYNTHESIZE_READONLY(float, m_hue, Hue)
    virtual void setHue(float val);
    // The hue as a fraction of a turn.
    CC_SYNTHESIZE_READONLY(float, m_huePercentage, HuePercentage)
    virtual void setHuePercentage(float val);

    CC_SYNTHESIZE_RETAIN(cocos2d::CCSprite*, m_background, Background)
    CC_SYNTHESIZE_RETAIN(cocos2d::CCSprite*, m_slider, Slider)
    CC_SYNTHESIZE_READONLY(cocos2d::CCPoint, m_startPos, StartPos)

public:
    CCControlHuePicker();
    virtual ~CCControlHuePicker();
    virtual bool initWithTargetAndPos(cocos2d::CCNode* target, cocos2d::CCPoint pos);
    static CCControlHuePicker* create(cocos2d::CCNode* target, cocos2d::CCPoint pos);
    virtual void setEnabled(bool enabled);

protected:
    void updateSliderPosition(cocos2d::CCPoint location);
    bool checkSliderPosition(cocos2d::CCPoint location);

    virtual bool ccTouchBegan(cocos2d::CCTouch* touch, cocos2d::CCEvent* pEvent);
    virtual void ccTouchMoved(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent);
};

NS_CC_EXT_END

#endif
