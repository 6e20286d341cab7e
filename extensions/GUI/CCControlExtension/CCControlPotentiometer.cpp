/*
 * A rotary control made of a track sprite, a progress timer that fills in proportion to the value,
 * and a thumb sprite that rotates with it. A touch within half the control's smaller side of the
 * timer's position is claimed. Each move turns the value by the angle swept around that point
 * since the last touch, scaled so a full turn spans the whole range. setValue clamps, redraws and
 * sends value changed. The minimum and maximum setters keep the maximum above the minimum by
 * pushing the other bound.
 */
#include "CCControlPotentiometer.h"
#include "misc_nodes/CCProgressTimer.h"
#include "sprite_nodes/CCSprite.h"
#include "support/CCPointExtension.h"

#include <algorithm>
#include <cmath>

NS_CC_EXT_BEGIN

CCControlPotentiometer::CCControlPotentiometer()
    : m_pThumbSprite(NULL), m_pProgressTimer(NULL), m_fValue(0.0f), m_fMinimumValue(0.0f),
      m_fMaximumValue(0.0f)
{
}

CCControlPotentiometer::~CCControlPotentiometer()
{
    CC_SAFE_RELEASE(m_pThumbSprite);
    CC_SAFE_RELEASE(m_pProgressTimer);
}

CCControlPotentiometer* CCControlPotentiometer::create(const char* backgroundFile, const char* progressFile,
                                                       const char* thumbFile)
{
    CCSprite* trackSprite = CCSprite::create(backgroundFile);
    CCSprite* thumbSprite = CCSprite::create(thumbFile);
    CCSprite* progressSprite = CCSprite::create(progressFile);
    // The progress sprite is wrapped in a timer only if it loaded.
    CCProgressTimer* progressTimer = progressSprite ? CCProgressTimer::create(progressSprite) : NULL;
    if (!trackSprite || !thumbSprite || !progressTimer)
    {
        return NULL;
    }
    CCControlPotentiometer* pRet = new CCControlPotentiometer();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->initWithTrackSprite_ProgressTimer_ThumbSprite(trackSprite, progressTimer, thumbSprite))
    {
        return pRet;
    }
    return NULL;
}

bool CCControlPotentiometer::initWithTrackSprite_ProgressTimer_ThumbSprite(CCSprite* trackSprite,
                                                                           CCProgressTimer* progressTimer,
                                                                           CCSprite* thumbSprite)
{
    CCAssert(trackSprite && progressTimer && thumbSprite, "Potentiometer parts must not be nil");
    if (!trackSprite || !progressTimer || !thumbSprite || !CCControl::init())
    {
        return false;
    }
    setTouchEnabled(true);

    setProgressTimer(progressTimer);
    setThumbSprite(thumbSprite);
    thumbSprite->setPosition(progressTimer->getPosition());

    // The thumb is drawn above the timer, and the timer above the track.
    addChild(thumbSprite, 2);
    addChild(progressTimer, 1);
    addChild(trackSprite);

    setContentSize(trackSprite->getContentSize());

    m_fMinimumValue = 0.0f;
    m_fMaximumValue = 1.0f;
    // Set directly, so the timer and thumb keep their initial look, and no value changed is sent
    // until setValue is called.
    m_fValue = m_fMinimumValue;
    return true;
}

void CCControlPotentiometer::setEnabled(bool enabled)
{
    CCControl::setEnabled(enabled);
    if (m_pThumbSprite)
    {
        m_pThumbSprite->setOpacity(enabled ? 255 : 128);
    }
}

void CCControlPotentiometer::setValue(float value)
{
    value = std::max(m_fMinimumValue, std::min(value, m_fMaximumValue));
    m_fValue = value;

    float range = m_fMaximumValue - m_fMinimumValue;
    // For example, a range of 0 to 10 with value 2.5 gives 0.25, so the timer shows 25 and the
    // thumb turns 90 degrees. A zero range, which the setters avoid, gives 0.
    float percent = range > 0 ? (value - m_fMinimumValue) / range : 0;
    m_pProgressTimer->setPercentage(percent * 100.0f);
    m_pThumbSprite->setRotation(percent * 360.0f);

    // Sent on every call, even when the value did not change, including calls from the minimum and
    // maximum setters.
    sendActionsForControlEvents(CCControlEventValueChanged);
}

float CCControlPotentiometer::getValue()
{
    return m_fValue;
}

void CCControlPotentiometer::setMinimumValue(float minimumValue)
{
    m_fMinimumValue = minimumValue;
    if (m_fMinimumValue >= m_fMaximumValue)
    {
        // For example, a minimum of 5 with a maximum of 1 makes the maximum 6, and the value is
        // re-clamped to 5.
        m_fMaximumValue = m_fMinimumValue + 1.0f;
    }
    setValue(m_fValue);
}

float CCControlPotentiometer::getMinimumValue()
{
    return m_fMinimumValue;
}

void CCControlPotentiometer::setMaximumValue(float maximumValue)
{
    m_fMaximumValue = maximumValue;
    if (m_fMaximumValue <= m_fMinimumValue)
    {
        // For example, a maximum of 0 with a minimum of 3 makes the minimum -1.
        m_fMinimumValue = m_fMaximumValue - 1.0f;
    }
    setValue(m_fValue);
}

float CCControlPotentiometer::getMaximumValue()
{
    return m_fMaximumValue;
}

bool CCControlPotentiometer::isTouchInside(CCTouch* touch)
{
    CCPoint touchLocation = getTouchLocation(touch);
    float distance = distanceBetweenPointAndPoint(m_pProgressTimer->getPosition(), touchLocation);
    // Tests a circle, not the bounding box: a 100 by 80 control takes touches within 40 of the
    // timer's position.
    return distance < std::min(getContentSize().width / 2, getContentSize().height / 2);
}

bool CCControlPotentiometer::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    if (!isTouchInside(pTouch) || !isEnabled() || !isVisible())
    {
        return false;
    }
    // Kept as the start point for the first move's angle.
    m_tPreviousLocation = getTouchLocation(pTouch);
    potentiometerBegan(m_tPreviousLocation);
    return true;
}

void CCControlPotentiometer::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    potentiometerMoved(getTouchLocation(pTouch));
}

void CCControlPotentiometer::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pTouch);
    CC_UNUSED_PARAM(pEvent);
    // Ending and cancelling both restore the thumb and clear the selected state.
    potentiometerEnded(CCPointZero);
}

void CCControlPotentiometer::ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pTouch);
    CC_UNUSED_PARAM(pEvent);
    potentiometerEnded(CCPointZero);
}

float CCControlPotentiometer::distanceBetweenPointAndPoint(CCPoint point1, CCPoint point2)
{
    float dx = point1.x - point2.x;
    float dy = point1.y - point2.y;
    return sqrtf(dx * dx + dy * dy);
}

float CCControlPotentiometer::angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(
    CCPoint beginLineA, CCPoint endLineA, CCPoint beginLineB, CCPoint endLineB)
{
    float a = endLineA.x - beginLineA.x;
    float b = endLineA.y - beginLineA.y;
    float c = endLineB.x - beginLineB.x;
    float d = endLineB.y - beginLineB.y;
    // Angles measured clockwise from 12 o'clock.
    float atanA = atan2f(a, b);
    float atanB = atan2f(c, d);
    // Positive when the turn from line B to line A is clockwise: from 12 o'clock (atanB 0) to 3
    // o'clock (atanA 90) gives 90.
    return (atanA - atanB) * 180.0f / (float)M_PI;
}

void CCControlPotentiometer::potentiometerBegan(CCPoint location)
{
    CC_UNUSED_PARAM(location);
    setSelected(true);
    // The thumb stays grey while held, and potentiometerEnded sets it back to white.
    m_pThumbSprite->setColor(ccGRAY);
}

void CCControlPotentiometer::potentiometerMoved(CCPoint location)
{
    float angle = angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(
        m_pProgressTimer->getPosition(), location, m_pProgressTimer->getPosition(), m_tPreviousLocation);
    // Crossing 12 o'clock between the two points is a small turn, not almost a full one.
    if (angle > 180)
    {
        angle -= 360;
    }
    else if (angle < -180)
    {
        angle += 360;
    }
    // With a range of 0 to 1, a quarter turn clockwise adds 0.25. setValue clamps, so turning past
    // an end holds the value there.
    setValue(m_fValue + angle / 360.0f * (m_fMaximumValue - m_fMinimumValue));
    // Updated on each move, so angles are measured step by step rather than from the first touch.
    m_tPreviousLocation = location;
}

void CCControlPotentiometer::potentiometerEnded(CCPoint location)
{
    CC_UNUSED_PARAM(location);
    m_pThumbSprite->setColor(ccWHITE);
    setSelected(false);
}

NS_CC_EXT_END
