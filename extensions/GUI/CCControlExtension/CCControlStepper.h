#ifndef __CCCONTROLSTEPPER_H__
#define __CCCONTROLSTEPPER_H__

#include "CCControl.h"

#include "sprite_nodes/CCSprite.h"
#include "label_nodes/CCLabelTTF.h"

NS_CC_EXT_BEGIN

typedef enum
{
    kCCControlStepperPartMinus,
    kCCControlStepperPartPlus,
    kCCControlStepperPartNone,
} CCControlStepperPart;

/**
 * A minus and a plus button that step a value between a minimum and a maximum (wrapping around
 * when asked). A tap steps once on release; holding a part repeats the step, faster after a
 * while. Each change sends value changed (while repeating only when continuous).
 */
class CC_DLL CCControlStepper : public CCControl
{
public:
    CCControlStepper();
    virtual ~CCControlStepper();

    bool initWithMinusSpriteAndPlusSprite(cocos2d::CCSprite* minusSprite, cocos2d::CCSprite* plusSprite);
    static CCControlStepper* create(cocos2d::CCSprite* minusSprite, cocos2d::CCSprite* plusSprite);

    virtual void setWraps(bool wraps);
    virtual void setMinimumValue(double minimumValue);
    virtual void setMaximumValue(double maximumValue);
    virtual void setValue(double value);
    virtual double getValue();
    virtual void setStepValue(double stepValue);
    // Sets the value (kept within the range, or wrapped) and sends value changed when asked.
    virtual void setValueWithSendingEvent(double value, bool send);
    virtual bool isContinuous();
    // One tick of the auto-repeat.
    void update(float dt);

    virtual bool ccTouchBegan(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent);
    virtual void ccTouchMoved(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent);
    virtual void ccTouchEnded(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent);
    virtual void ccTouchCancelled(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent);

    CC_SYNTHESIZE_RETAIN(cocos2d::CCSprite*, m_pMinusSprite, MinusSprite)
    CC_SYNTHESIZE_RETAIN(cocos2d::CCSprite*, m_pPlusSprite, PlusSprite)
    CC_SYNTHESIZE_RETAIN(cocos2d::CCLabelTTF*, m_pMinusLabel, MinusLabel)
    CC_SYNTHESIZE_RETAIN(cocos2d::CCLabelTTF*, m_pPlusLabel, PlusLabel)

    // The steps of a press, as the touch handlers take them (scripts may drive them too).
    void updateLayoutUsingTouchLocation(cocos2d::CCPoint location);
    void startAutorepeat();
    void stopAutorepeat();

protected:
    double m_dValue;
    bool m_bContinuous;
    bool m_bAutorepeat;
    bool m_bWraps;
    double m_dMinimumValue;
    double m_dMaximumValue;
    double m_dStepValue;
    bool m_bTouchInsideFlag;
    CCControlStepperPart m_eTouchedPart;
    int m_nAutorepeatCount;
};

NS_CC_EXT_END

#endif
