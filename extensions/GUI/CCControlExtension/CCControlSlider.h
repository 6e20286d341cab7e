#ifndef __CCCONTROL_SLIDER_H__
#define __CCCONTROL_SLIDER_H__

#include "CCControl.h"

#include "sprite_nodes/CCSprite.h"

NS_CC_EXT_BEGIN

/**
 * A horizontal slider: a background track, a progress bar that grows from the left up to the
 * thumb, and the thumb at the value's place. Touching or dragging moves the value (between the
 * minimum and maximum, further limited by the allowed range) and sends value changed.
 */
class CC_DLL CCControlSlider : public CCControl
{
public:
    CCControlSlider();
    virtual ~CCControlSlider();

    virtual float getValue() const { return m_value; }
    virtual void setValue(float val);
    virtual float getMinimumValue() const { return m_minimumValue; }
    virtual void setMinimumValue(float val);
    virtual float getMaximumValue() const { return m_maximumValue; }
    virtual void setMaximumValue(float val);

    virtual void setEnabled(bool enabled);
    // The slider's box widened by half a thumb on each side.
    virtual bool isTouchInside(cocos2d::CCTouch* touch);
    // The touch in the slider's space, x kept on the track.
    cocos2d::CCPoint locationFromTouch(cocos2d::CCTouch* touch);

    CC_SYNTHESIZE(float, m_minimumAllowedValue, MinimumAllowedValue)
    CC_SYNTHESIZE(float, m_maximumAllowedValue, MaximumAllowedValue)

    CC_SYNTHESIZE_RETAIN(cocos2d::CCSprite*, m_thumbSprite, ThumbSprite)
    CC_SYNTHESIZE_RETAIN(cocos2d::CCSprite*, m_progressSprite, ProgressSprite)
    CC_SYNTHESIZE_RETAIN(cocos2d::CCSprite*, m_backgroundSprite, BackgroundSprite)

public:
    virtual bool initWithSprites(cocos2d::CCSprite* backgroundSprite, cocos2d::CCSprite* progressSprite,
                                 cocos2d::CCSprite* thumbSprite);
    static CCControlSlider* create(const char* bgFile, const char* progressFile, const char* thumbFile);
    static CCControlSlider* create(cocos2d::CCSprite* backgroundSprite, cocos2d::CCSprite* pogressSprite,
                                   cocos2d::CCSprite* thumbSprite);

    virtual void needsLayout();

protected:
    void sliderBegan(cocos2d::CCPoint location);
    void sliderMoved(cocos2d::CCPoint location);
    void sliderEnded(cocos2d::CCPoint location);

    virtual bool ccTouchBegan(cocos2d::CCTouch* touch, cocos2d::CCEvent* pEvent);
    virtual void ccTouchMoved(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent);
    virtual void ccTouchEnded(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent);
    virtual void ccTouchCancelled(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent);

    // The value at an x on the track, within the allowed range.
    float valueForLocation(cocos2d::CCPoint location);

    float m_value;
    float m_minimumValue;
    float m_maximumValue;
};

NS_CC_EXT_END

#endif
