#ifndef __CCCONTROL_COLOUR_PICKER_H__
#define __CCCONTROL_COLOUR_PICKER_H__

#include "CCControl.h"
#include "CCControlHuePicker.h"
#include "CCControlSaturationBrightnessPicker.h"

#include "sprite_nodes/CCSprite.h"

NS_CC_EXT_BEGIN

/**
 * A colour picker: a hue ring around a saturation and brightness disc on a panel, centred on the
 * control's position. Picking on either part sets the control's colour and sends value changed;
 * setColor moves both sliders to the colour.
 *
 * Its images are drawn by code into one sprite sheet the first time a picker is made; the sheet
 * and its frames ("menuColourPanelBackground.png", "huePickerBackground.png",
 * "colourPickerBackground.png", "colourPickerOverlay.png", "colourPickerShadow.png",
 * "colourPicker.png") are cached like any other.
 */
class CC_DLL CCControlColourPicker : public CCControl
{
public:
    CCControlColourPicker();
    virtual ~CCControlColourPicker();

    static CCControlColourPicker* create();
    virtual bool init();

    virtual void setColor(const cocos2d::ccColor3B& colorValue);
    virtual void setEnabled(bool bEnabled);

    // The picker's current colour as hue, saturation and value.
    HSV getHSV() const { return m_hsv; }

    CC_SYNTHESIZE_RETAIN(CCControlSaturationBrightnessPicker*, m_colourPicker, colourPicker)
    CC_SYNTHESIZE_RETAIN(CCControlHuePicker*, m_huePicker, HuePicker)
    CC_SYNTHESIZE_RETAIN(cocos2d::CCSprite*, m_background, Background)

    void hueSliderValueChanged(cocos2d::CCObject* sender, CCControlEvent controlEvent);
    void colourSliderValueChanged(cocos2d::CCObject* sender, CCControlEvent controlEvent);

    // Makes (once) the picker's sprite sheet and its frames; false without a GL context.
    static bool loadSpriteSheet();

protected:
    void updateControlPicker();
    void updateHueAndControlPicker();
    virtual bool ccTouchBegan(cocos2d::CCTouch* touch, cocos2d::CCEvent* pEvent);

    HSV m_hsv;
};

NS_CC_EXT_END

#endif
