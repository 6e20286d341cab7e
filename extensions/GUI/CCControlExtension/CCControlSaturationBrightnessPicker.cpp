/*
 * Keeps the saturation and brightness picker's four sprites, its slider position and its two
 * values in step. Init places the sprites at pos through CCControlUtils with target and retains
 * them. updateWithHSV tints the background with the hue, and updateDraggerWithHSV turns saturation
 * and brightness into a slider place. Touches go the other way: ccTouchBegan accepts only a touch
 * on the disc, and then it and ccTouchMoved call updateSliderPosition, which keeps the slider on
 * the disc and derives m_saturation and m_brightness from its place in the box. Each touch step
 * sends value changed.
 */
#include "CCControlSaturationBrightnessPicker.h"
#include "sprite_nodes/CCSprite.h"
#include "support/CCPointExtension.h"

#include <algorithm>
#include <cmath>

NS_CC_EXT_BEGIN

CCControlSaturationBrightnessPicker::CCControlSaturationBrightnessPicker()
    : m_saturation(0.0f), m_brightness(0.0f), m_background(NULL), m_overlay(NULL), m_shadow(NULL),
      m_slider(NULL), boxPos(0), boxSize(0)
{
}

CCControlSaturationBrightnessPicker::~CCControlSaturationBrightnessPicker()
{
    CC_SAFE_RELEASE(m_background);
    CC_SAFE_RELEASE(m_overlay);
    CC_SAFE_RELEASE(m_shadow);
    CC_SAFE_RELEASE(m_slider);
}

CCControlSaturationBrightnessPicker* CCControlSaturationBrightnessPicker::create(CCNode* target, CCPoint pos)
{
    CCControlSaturationBrightnessPicker* pRet = new CCControlSaturationBrightnessPicker();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->initWithTargetAndPos(target, pos))
    {
        return pRet;
    }
    return NULL;
}

bool CCControlSaturationBrightnessPicker::initWithTargetAndPos(CCNode* target, CCPoint pos)
{
    if (!CCControl::init())
    {
        return false;
    }
    setTouchEnabled(true);
    m_background = CCControlUtils::addSpriteToTargetWithPosAndAnchor("colourPickerBackground.png", target,
                                                                     pos, ccp(0.0f, 0.0f));
    m_overlay = CCControlUtils::addSpriteToTargetWithPosAndAnchor("colourPickerOverlay.png", target, pos,
                                                                  ccp(0.0f, 0.0f));
    m_shadow = CCControlUtils::addSpriteToTargetWithPosAndAnchor("colourPickerShadow.png", target, pos,
                                                                 ccp(0.0f, 0.0f));
    m_slider =
        CCControlUtils::addSpriteToTargetWithPosAndAnchor("colourPicker.png", target, pos, ccp(0.5f, 0.5f));
    // The sprites are retained before the null check, so if init fails, the destructor releases
    // whichever sprites were made once the autoreleased picker goes.
    CC_SAFE_RETAIN(m_background);
    CC_SAFE_RETAIN(m_overlay);
    CC_SAFE_RETAIN(m_shadow);
    CC_SAFE_RETAIN(m_slider);
    if (!m_background || !m_overlay || !m_shadow || !m_slider)
    {
        return false;
    }
    m_startPos = pos;
    // The box spans the middle half of the disc each way.
    boxSize = (int)(m_background->getContentSize().width / 2);
    // Both values come from the width and are truncated to int. Example: a background 200 wide
    // gives boxSize 100 and boxPos 50, so the box runs from 50 to 150 on both axes from
    // m_startPos.
    boxPos = (int)(m_background->getContentSize().width / 4);
    return true;
}

void CCControlSaturationBrightnessPicker::setEnabled(bool enabled)
{
    CCControl::setEnabled(enabled);
    if (m_slider)
    {
        m_slider->setOpacity(enabled ? 255 : 128);
    }
}

void CCControlSaturationBrightnessPicker::updateWithHSV(HSV hsv)
{
    // Saturation and value are forced to 1, so the background shows the bare hue whatever the
    // colour's own s and v are. Each RGB component is then multiplied by 255 to become a byte.
    HSV pure;
    pure.h = hsv.h;
    pure.s = 1;
    pure.v = 1;
    RGBA rgb = CCControlUtils::RGBfromHSV(pure);
    if (m_background)
    {
        m_background->setColor(
            ccc3((GLubyte)(rgb.r * 255.0f), (GLubyte)(rgb.g * 255.0f), (GLubyte)(rgb.b * 255.0f)));
    }
}

void CCControlSaturationBrightnessPicker::updateDraggerWithHSV(HSV hsv)
{
    // This is the inverse of the mapping in updateSliderPosition. With boxPos 50 and boxSize 100,
    // s 0.25 and v 0.8 put the slider at (125, 130) from m_startPos, which reads back as
    // saturation 0.25 and brightness 0.8.
    CCPoint pos = ccp(m_startPos.x + boxPos + boxSize * (1 - hsv.s), m_startPos.y + boxPos + boxSize * hsv.v);
    updateSliderPosition(pos);
}

void CCControlSaturationBrightnessPicker::updateSliderPosition(CCPoint sliderPosition)
{
    if (!m_background || boxSize <= 0)
    {
        return;
    }
    // The slider stays on the disc.
    float centerX = m_startPos.x + m_background->boundingBox().size.width * 0.5f;
    float centerY = m_startPos.y + m_background->boundingBox().size.height * 0.5f;
    float dx = sliderPosition.x - centerX;
    float dy = sliderPosition.y - centerY;
    float dist = sqrtf(dx * dx + dy * dy);
    float angle = atan2f(dy, dx);
    // The radius is half the bounding width, and the height is not used. With a 200-wide disc, a
    // point 200 from the centre is pulled in along its angle to the rim, 100 out.
    float limit = m_background->boundingBox().size.width * 0.5f;
    if (dist > limit)
    {
        sliderPosition.x = centerX + limit * cosf(angle);
        sliderPosition.y = centerY + limit * sinf(angle);
    }
    m_slider->setPosition(sliderPosition);

    // Saturation and brightness come from the place in the box (the disc beyond it saturates).
    float left = m_startPos.x + boxPos;
    float bottom = m_startPos.y + boxPos;
    // Only these clamped copies are used for the values, so rim points outside the box read as 0
    // or 1. For example, x 200 from m_startPos, with the box at 50..150, clamps to 150 and gives
    // saturation 0.
    float x = std::max(left, std::min(sliderPosition.x, left + boxSize));
    float y = std::max(bottom, std::min(sliderPosition.y, bottom + boxSize));
    m_saturation = 1.0f - (x - left) / (float)boxSize;
    m_brightness = (y - bottom) / (float)boxSize;
}

bool CCControlSaturationBrightnessPicker::checkSliderPosition(CCPoint location)
{
    float centerX = m_startPos.x + m_background->boundingBox().size.width * 0.5f;
    float centerY = m_startPos.y + m_background->boundingBox().size.height * 0.5f;
    float dx = location.x - centerX;
    float dy = location.y - centerY;
    float dist = sqrtf(dx * dx + dy * dy);
    // Unlike updateSliderPosition, this refuses a point off the disc, so a touch can only begin on
    // the disc. ccTouchBegan has already checked m_background before calling here.
    if (dist <= m_background->boundingBox().size.width * 0.5f)
    {
        updateSliderPosition(location);
        sendActionsForControlEvents(CCControlEventValueChanged);
        return true;
    }
    return false;
}

bool CCControlSaturationBrightnessPicker::ccTouchBegan(CCTouch* touch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    if (!isEnabled() || !isVisible() || !m_background)
    {
        return false;
    }
    return checkSliderPosition(getTouchLocation(touch));
}

void CCControlSaturationBrightnessPicker::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    // Once the touch is held there is no disc test, so off-disc drags still move the slider,
    // pulled to the rim.
    updateSliderPosition(getTouchLocation(pTouch));
    sendActionsForControlEvents(CCControlEventValueChanged);
}

NS_CC_EXT_END
