#ifndef __CCCONTROLSATURATIONPICKER_H__
#define __CCCONTROLSATURATIONPICKER_H__

#include "CCControl.h"

#include "sprite_nodes/CCSprite.h"

NS_CC_EXT_BEGIN

/**
 * The saturation and brightness disc of the colour picker: the current hue shaded from white
 * (left) to full colour (right) and from black (bottom) to bright (top), with a slider. Touching
 * the disc, or dragging once it is touched, picks saturation and brightness from the finger's
 * place in the square box inside the disc and sends value changed.
 */
class CC_DLL CCControlSaturationBrightnessPicker : public CCControl
{
    CC_SYNTHESIZE_READONLY(float, m_saturation, Saturation)
    CC_SYNTHESIZE_READONLY(float, m_brightness, Brightness)

    CC_SYNTHESIZE_READONLY(cocos2d::CCSprite*, m_background, Background)
    CC_SYNTHESIZE_READONLY(cocos2d::CCSprite*, m_overlay, Overlay)
    CC_SYNTHESIZE_READONLY(cocos2d::CCSprite*, m_shadow, Shadow)
    CC_SYNTHESIZE_READONLY(cocos2d::CCSprite*, m_slider, Slider)
    CC_SYNTHESIZE_READONLY(cocos2d::CCPoint, m_startPos, StartPos)

protected:
    // Where the box of full saturation and brightness range lies in the disc, and its size.
    int boxPos;
    int boxSize;

public:
    CCControlSaturationBrightnessPicker();
    virtual ~CCControlSaturationBrightnessPicker();
    virtual bool initWithTargetAndPos(cocos2d::CCNode* target, cocos2d::CCPoint pos);
    static CCControlSaturationBrightnessPicker* create(cocos2d::CCNode* target, cocos2d::CCPoint pos);

    // Tints the disc with the colour's hue.
    virtual void updateWithHSV(HSV hsv);
    // Puts the slider at the colour's saturation and brightness.
    virtual void updateDraggerWithHSV(HSV hsv);
    virtual void setEnabled(bool enabled);

protected:
    void updateSliderPosition(cocos2d::CCPoint location);
    bool checkSliderPosition(cocos2d::CCPoint location);

    virtual bool ccTouchBegan(cocos2d::CCTouch* touch, cocos2d::CCEvent* pEvent);
    virtual void ccTouchMoved(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent);
};

NS_CC_EXT_END

#endif
