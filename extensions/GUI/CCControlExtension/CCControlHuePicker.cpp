/*
 * Runs the hue ring: it places a ring sprite and a slider sprite in another node, claims touches
 * that land on the ring, and turns the finger's angle around the ring's centre into a hue. Each
 * such touch moves the slider and sends value changed. setHue and setHuePercentage both end in
 * setHuePercentage, which places the slider; neither sends an event.
 */
#include "CCControlHuePicker.h"
#include "sprite_nodes/CCSprite.h"
#include "support/CCPointExtension.h"

#include <cmath>

NS_CC_EXT_BEGIN

CCControlHuePicker::CCControlHuePicker()
    : m_hue(0.0f), m_huePercentage(0.0f), m_background(NULL), m_slider(NULL)
{
}

CCControlHuePicker::~CCControlHuePicker()
{
    CC_SAFE_RELEASE(m_background);
    CC_SAFE_RELEASE(m_slider);
}

CCControlHuePicker* CCControlHuePicker::create(CCNode* target, CCPoint pos)
{
    CCControlHuePicker* pRet = new CCControlHuePicker();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->initWithTargetAndPos(target, pos))
    {
        return pRet;
    }
    return NULL;
}

bool CCControlHuePicker::initWithTargetAndPos(CCNode* target, CCPoint pos)
{
    if (!CCControl::init())
    {
        return false;
    }
    setTouchEnabled(true);
    setBackground(CCControlUtils::addSpriteToTargetWithPosAndAnchor("huePickerBackground.png", target, pos,
                                                                    ccp(0.0f, 0.0f)));
    setSlider(
        CCControlUtils::addSpriteToTargetWithPosAndAnchor("colourPicker.png", target, pos, ccp(0.5f, 0.5f)));
    if (!m_background || !m_slider)
    {
        return false;
    }
    // The slider starts at the left middle of the ring's box, the direction of hue 0.
    m_slider->setPosition(ccp(pos.x, pos.y + m_background->boundingBox().size.height * 0.5f));
    m_startPos = pos;
    m_hue = 0.0f;
    m_huePercentage = 0.0f;
    return true;
}

void CCControlHuePicker::setHue(float hueValue)
{
    m_hue = hueValue;
    // Goes through the fraction, so both fields and the slider stay in step.
    setHuePercentage(m_hue / 360.0f);
}

void CCControlHuePicker::setHuePercentage(float hueValueInPercent)
{
    m_huePercentage = hueValueInPercent;
    m_hue = m_huePercentage * 360.0f;
    if (!m_background || !m_slider)
    {
        return;
    }
    // The slider runs along the middle of the ring, 15 points in from its outer edge.
    CCRect backgroundBox = m_background->boundingBox();
    float centerX = m_startPos.x + backgroundBox.size.width * 0.5f;
    float centerY = m_startPos.y + backgroundBox.size.height * 0.5f;
    // For a 200-wide ring, limit is 85 points from the centre.
    float limit = backgroundBox.size.width * 0.5f - 15.0f;
    // Hue 0 points left. Hue 90 gives an angle of -90, so the slider sits 85 below the centre,
    // matching where the drawn ring has hue 90.
    float angle = CC_DEGREES_TO_RADIANS(m_huePercentage * 360.0f - 180.0f);
    m_slider->setPosition(ccp(centerX + limit * cosf(angle), centerY + limit * sinf(angle)));
}

void CCControlHuePicker::setEnabled(bool enabled)
{
    CCControl::setEnabled(enabled);
    if (m_slider)
    {
        m_slider->setOpacity(enabled ? 255 : 128);
    }
}

void CCControlHuePicker::updateSliderPosition(CCPoint location)
{
    CCRect backgroundBox = m_background->boundingBox();
    float centerX = m_startPos.x + backgroundBox.size.width * 0.5f;
    float centerY = m_startPos.y + backgroundBox.size.height * 0.5f;
    float dx = location.x - centerX;
    float dy = location.y - centerY;
    // atan2 gives -180 to 180, so the hue runs 0 to 360. A touch straight left gives 360 and one
    // straight below gives 90.
    float angleDeg = CC_RADIANS_TO_DEGREES(atan2f(dy, dx)) + 180.0f;
    setHue(angleDeg);
    // Sent on every call, even when the hue is unchanged.
    sendActionsForControlEvents(CCControlEventValueChanged);
}

bool CCControlHuePicker::checkSliderPosition(CCPoint location)
{
    // Only the ring itself: its outer fifth.
    CCRect backgroundBox = m_background->boundingBox();
    float outer = backgroundBox.size.width * 0.5f;
    // For a 200-wide ring this accepts distances from 80 to 100.
    float inner = outer * 0.8f;
    float dx = location.x - (m_startPos.x + outer);
    float dy = location.y - (m_startPos.y + backgroundBox.size.height * 0.5f);
    float distance = sqrtf(dx * dx + dy * dy);
    if (distance >= inner && distance <= outer)
    {
        // A hit moves the slider at once, so a tap alone changes the hue.
        updateSliderPosition(location);
        return true;
    }
    return false;
}

bool CCControlHuePicker::ccTouchBegan(CCTouch* touch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    // A disabled or hidden picker, or one without sprites, lets the touch pass to others.
    if (!isEnabled() || !isVisible() || !m_background)
    {
        return false;
    }
    return checkSliderPosition(getTouchLocation(touch));
}

void CCControlHuePicker::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    // Once the ring is held, the finger may wander off it.
    updateSliderPosition(getTouchLocation(pTouch));
}

NS_CC_EXT_END
