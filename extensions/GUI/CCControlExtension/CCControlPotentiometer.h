#ifndef __CCCONTROLPOTENTIOMETER_H__
#define __CCCONTROLPOTENTIOMETER_H__

#include "CCControl.h"

#include "sprite_nodes/CCSprite.h"
#include "misc_nodes/CCProgressTimer.h"

NS_CC_EXT_BEGIN

/**
 * A round knob: dragging around its centre turns the value (a full turn is the whole range);
 * a radial progress timer shows the value and the thumb turns with it. Every change sends value
 * changed. The knob's centre is the control's origin.
 */
class CC_DLL CCControlPotentiometer : public CCControl
{
public:
    CCControlPotentiometer();
    virtual ~CCControlPotentiometer();

    static CCControlPotentiometer* create(const char* backgroundFile, const char* progressFile,
                                          const char* thumbFile);
    bool initWithTrackSprite_ProgressTimer_ThumbSprite(cocos2d::CCSprite* trackSprite,
                                                       cocos2d::CCProgressTimer* progressTimer,
                                                       cocos2d::CCSprite* thumbSprite);

    void setValue(float value);
    float getValue();
    void setMinimumValue(float minimumValue);
    float getMinimumValue();
    void setMaximumValue(float maximumValue);
    float getMaximumValue();
    void setEnabled(bool enabled);

    // Within the knob's circle.
    virtual bool isTouchInside(cocos2d::CCTouch* touch);

    virtual bool ccTouchBegan(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent);
    virtual void ccTouchMoved(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent);
    virtual void ccTouchEnded(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent);
    virtual void ccTouchCancelled(cocos2d::CCTouch* pTouch, cocos2d::CCEvent* pEvent);

    CC_SYNTHESIZE_RETAIN(cocos2d::CCSprite*, m_pThumbSprite, ThumbSprite)
    CC_SYNTHESIZE_RETAIN(cocos2d::CCProgressTimer*, m_pProgressTimer, ProgressTimer)
    CC_SYNTHESIZE(cocos2d::CCPoint, m_tPreviousLocation, PreviousLocation)

    // The angle in degrees from line B to line A (each from its begin point to its end point).
    float angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(cocos2d::CCPoint beginLineA,
                                                                             cocos2d::CCPoint endLineA,
                                                                             cocos2d::CCPoint beginLineB,
                                                                             cocos2d::CCPoint endLineB);
    float distanceBetweenPointAndPoint(cocos2d::CCPoint point1, cocos2d::CCPoint point2);

    // The steps of a turn, as the touch handlers take them (scripts may drive them too).
    void potentiometerBegan(cocos2d::CCPoint location);
    void potentiometerMoved(cocos2d::CCPoint location);
    void potentiometerEnded(cocos2d::CCPoint location);

protected:
    float m_fValue;
    float m_fMinimumValue;
    float m_fMaximumValue;
};

NS_CC_EXT_END

#endif
