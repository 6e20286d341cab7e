#ifndef __CCCONTROLSWITCH_H__
#define __CCCONTROLSWITCH_H__

#include "CCControl.h"

#include "sprite_nodes/CCSprite.h"
#include "label_nodes/CCLabelTTF.h"

NS_CC_EXT_BEGIN

class CCControlSwitchSprite;

/**
 * An on/off switch: the on and off images side by side slide under a mask (which gives the
 * switch its shape) with the thumb between them. A tap flips the switch; a drag moves the slider
 * and, on release, the switch goes to the side the finger ended on. Every change sends value
 * changed.
 */
class CC_DLL CCControlSwitch : public CCControl
{
public:
    CCControlSwitch();
    virtual ~CCControlSwitch();

    bool initWithMaskSprite(cocos2d::CCSprite* maskSprite, cocos2d::CCSprite* onSprite,
                            cocos2d::CCSprite* offSprite, cocos2d::CCSprite* thumbSprite);
    static CCControlSwitch* create(cocos2d::CCSprite* maskSprite, cocos2d::CCSprite* onSprite,
                                   cocos2d::CCSprite* offSprite, cocos2d::CCSprite* thumbSprite);
    // With labels drawn on the on and off sides.
    bool initWithMaskSprite(cocos2d::CCSprite* maskSprite, cocos2d::CCSprite* onSprite,
                            cocos2d::CCSprite* offSprite, cocos2d::CCSprite* thumbSprite,
                            cocos2d::CCLabelTTF* onLabel, cocos2d::CCLabelTTF* offLabel);
    static CCControlSwitch* create(cocos2d::CCSprite* maskSprite, cocos2d::CCSprite* onSprite,
                                   cocos2d::CCSprite* offSprite, cocos2d::CCSprite* thumbSprite,
                                   cocos2d::CCLabelTTF* onLabel, cocos2d::CCLabelTTF* offLabel);

    // Animated: the slider glides to its side in a fifth of a second.
    void setOn(bool isOn, bool animated);
    void setOn(bool isOn);
    bool isOn(void) { return m_bOn; }
    // Whether the current touch dragged the slider.
    bool hasMoved() { return m_bMoved; }
    virtual void setEnabled(bool enabled);

    cocos2d::CCPoint locationFromTouch(cocos2d::CCTouch* touch);

    virtual bool ccTouchBegan(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent);
    virtual void ccTouchMoved(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent);
    virtual void ccTouchEnded(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent);
    virtual void ccTouchCancelled(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent);

    // The slider's x (0 fully on, negative towards off).
    float getSliderXPosition();

protected:
    CCControlSwitchSprite* m_pSwitchSprite;
    float m_fInitialTouchXPosition;
    bool m_bMoved;
    bool m_bOn;
};

NS_CC_EXT_END

#endif
