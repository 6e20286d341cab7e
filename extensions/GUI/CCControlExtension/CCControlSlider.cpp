/*
 * Drives a horizontal slider made of three retained sprites: a background track, a left-anchored
 * progress bar and a thumb. setValue clamps to the minimum and maximum, then needsLayout moves the
 * thumb and cuts the progress bar to the thumb's x, and value changed is sent. Touches pass
 * through locationFromTouch, which keeps x on the track, and valueForLocation, which maps x to a
 * value inside the allowed range. sliderBegan marks the control selected and greys the thumb, and
 * sliderEnded undoes both. Changing the minimum or maximum also resets that side of the allowed
 * range.
 */
#include "CCControlSlider.h"
#include "sprite_nodes/CCSprite.h"
#include "support/CCPointExtension.h"
#include "touch_dispatcher/CCTouch.h"

#include <algorithm>

NS_CC_EXT_BEGIN

CCControlSlider::CCControlSlider()
    : m_minimumAllowedValue(0.0f), m_maximumAllowedValue(0.0f), m_thumbSprite(NULL), m_progressSprite(NULL),
      m_backgroundSprite(NULL), m_value(0.0f), m_minimumValue(0.0f), m_maximumValue(0.0f)
{
}

CCControlSlider::~CCControlSlider()
{
    CC_SAFE_RELEASE(m_thumbSprite);
    CC_SAFE_RELEASE(m_progressSprite);
    CC_SAFE_RELEASE(m_backgroundSprite);
}

CCControlSlider* CCControlSlider::create(const char* bgFile, const char* progressFile, const char* thumbFile)
{
    // Each file must load; if any sprite is missing, no slider is made.
    CCSprite* backgroundSprite = CCSprite::create(bgFile);
    CCSprite* progressSprite = CCSprite::create(progressFile);
    CCSprite* thumbSprite = CCSprite::create(thumbFile);
    if (!backgroundSprite || !progressSprite || !thumbSprite)
    {
        return NULL;
    }
    return CCControlSlider::create(backgroundSprite, progressSprite, thumbSprite);
}

CCControlSlider* CCControlSlider::create(CCSprite* backgroundSprite, CCSprite* progressSprite,
                                         CCSprite* thumbSprite)
{
    CCControlSlider* pRet = new CCControlSlider();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->initWithSprites(backgroundSprite, progressSprite, thumbSprite))
    {
        return pRet;
    }
    return NULL;
}

bool CCControlSlider::initWithSprites(CCSprite* backgroundSprite, CCSprite* progressSprite,
                                      CCSprite* thumbSprite)
{
    CCAssert(backgroundSprite && progressSprite && thumbSprite, "Slider sprites must not be nil");
    if (!backgroundSprite || !progressSprite || !thumbSprite || !CCControl::init())
    {
        return false;
    }
    ignoreAnchorPointForPosition(false);
    setTouchEnabled(true);

    setBackgroundSprite(backgroundSprite);
    setProgressSprite(progressSprite);
    setThumbSprite(thumbSprite);

    // The content size is the union of the background's and thumb's boxes, taken before either
    // sprite is placed.
    CCRect maxRect = CCControlUtils::CCRectUnion(backgroundSprite->boundingBox(), thumbSprite->boundingBox());
    setContentSize(CCSizeMake(maxRect.size.width, maxRect.size.height));

    backgroundSprite->setAnchorPoint(ccp(0.5f, 0.5f));
    backgroundSprite->setPosition(ccp(getContentSize().width / 2, getContentSize().height / 2));
    addChild(backgroundSprite);

    progressSprite->setAnchorPoint(ccp(0.0f, 0.5f));
    progressSprite->setPosition(ccp(0.0f, getContentSize().height / 2));
    addChild(progressSprite);

    // needsLayout replaces the thumb's x; only this y is kept.
    thumbSprite->setPosition(ccp(0.0f, getContentSize().height / 2));
    addChild(thumbSprite);

    m_minimumValue = 0.0f;
    m_maximumValue = 1.0f;
    m_minimumAllowedValue = m_minimumValue;
    m_maximumAllowedValue = m_maximumValue;
    // This lays out the thumb at x 0 and sends value changed once during init.
    setValue(m_minimumValue);
    return true;
}

void CCControlSlider::setEnabled(bool enabled)
{
    CCControl::setEnabled(enabled);
    if (m_thumbSprite)
    {
        m_thumbSprite->setOpacity(enabled ? 255 : 128);
    }
}

void CCControlSlider::setValue(float value)
{
    value = std::max(m_minimumValue, std::min(value, m_maximumValue));
    m_value = value;
    needsLayout();
    sendActionsForControlEvents(CCControlEventValueChanged);
}

void CCControlSlider::setMinimumValue(float minimumValue)
{
    m_minimumValue = minimumValue;
    m_minimumAllowedValue = minimumValue;
    // This keeps the range non-empty: setting minimum 5 while the maximum is 1 moves the maximum
    // to 6. setValue then re-clamps the current value and sends value changed.
    if (m_minimumValue >= m_maximumValue)
    {
        m_maximumValue = m_minimumValue + 1.0f;
    }
    setValue(m_value);
}

void CCControlSlider::setMaximumValue(float maximumValue)
{
    m_maximumValue = maximumValue;
    m_maximumAllowedValue = maximumValue;
    if (m_maximumValue <= m_minimumValue)
    {
        m_minimumValue = m_maximumValue - 1.0f;
    }
    setValue(m_value);
}

bool CCControlSlider::isTouchInside(CCTouch* touch)
{
    CCPoint touchLocation = touch->getLocation();
    if (getParent())
    {
        touchLocation = getParent()->convertToNodeSpace(touchLocation);
    }
    CCRect rect = boundingBox();
    // Example: a 200-wide box with a 20-wide thumb accepts x from 10 left of the box to 10 right
    // of it, so the half of the thumb hanging past either end still catches touches.
    rect.size.width += m_thumbSprite->getContentSize().width;
    rect.origin.x -= m_thumbSprite->getContentSize().width / 2;
    return rect.containsPoint(touchLocation);
}

CCPoint CCControlSlider::locationFromTouch(CCTouch* touch)
{
    CCPoint touchLocation = convertToNodeSpace(touch->getLocation());
    float trackWidth = m_backgroundSprite->getContentSize().width;
    // Clamping x to the track keeps valueForLocation's fraction within 0..1.
    touchLocation.x = std::max(0.0f, std::min(touchLocation.x, trackWidth));
    return touchLocation;
}

bool CCControlSlider::ccTouchBegan(CCTouch* touch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    if (!isTouchInside(touch) || !isEnabled() || !isVisible())
    {
        return false;
    }
    sliderBegan(locationFromTouch(touch));
    return true;
}

void CCControlSlider::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    sliderMoved(locationFromTouch(pTouch));
}

void CCControlSlider::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pTouch);
    CC_UNUSED_PARAM(pEvent);
    // The release location is unused, so a zero point is passed.
    sliderEnded(CCPointZero);
}

void CCControlSlider::ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pTouch);
    CC_UNUSED_PARAM(pEvent);
    // The value stays where the drag left it; the thumb lets go.
    m_thumbSprite->setColor(ccWHITE);
    setSelected(false);
}

void CCControlSlider::needsLayout()
{
    if (!m_thumbSprite || !m_backgroundSprite || !m_progressSprite)
    {
        return;
    }
    float range = m_maximumValue - m_minimumValue;
    // Example: minimum 0, maximum 10, value 2.5 and a 200-wide track put the thumb at x 50 and
    // show the first 50 of the progress texture's width.
    float percent = range > 0 ? (m_value - m_minimumValue) / range : 0;
    CCPoint pos = m_thumbSprite->getPosition();
    pos.x = percent * m_backgroundSprite->getContentSize().width;
    m_thumbSprite->setPosition(pos);

    // The progress bar shows as much of its image as reaches the thumb.
    CCRect textureRect = m_progressSprite->getTextureRect();
    textureRect = CCRectMake(textureRect.origin.x, textureRect.origin.y, pos.x, textureRect.size.height);
    m_progressSprite->setTextureRect(textureRect, m_progressSprite->isTextureRectRotated(), textureRect.size);
}

void CCControlSlider::sliderBegan(CCPoint location)
{
    setSelected(true);
    m_thumbSprite->setColor(ccGRAY);
    setValue(valueForLocation(location));
}

void CCControlSlider::sliderMoved(CCPoint location)
{
    setValue(valueForLocation(location));
}

void CCControlSlider::sliderEnded(CCPoint location)
{
    CC_UNUSED_PARAM(location);
    if (isSelected())
    {
        // The value is read back from the thumb's x, so the value sent on release matches where
        // the thumb is drawn.
        setValue(valueForLocation(m_thumbSprite->getPosition()));
    }
    m_thumbSprite->setColor(ccWHITE);
    setSelected(false);
}

float CCControlSlider::valueForLocation(CCPoint location)
{
    float trackWidth = m_backgroundSprite->getContentSize().width;
    // Example: track 200, range 0..10 and x 50 give 2.5; with an allowed range of 3..8 it becomes
    // 3. A zero-width track gives the minimum before the allowed clamp.
    float percent = trackWidth > 0 ? location.x / trackWidth : 0;
    float value = m_minimumValue + percent * (m_maximumValue - m_minimumValue);
    return std::max(std::min(value, m_maximumAllowedValue), m_minimumAllowedValue);
}

NS_CC_EXT_END
