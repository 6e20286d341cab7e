/*
 * Drives a two-part stepper: a minus sprite on the left and a plus sprite beside it, each with a
 * text label whose colour shows whether that direction can move. setValueWithSendingEvent is the
 * single place the value changes; it clamps or wraps the value between minimum and maximum and
 * recolours the labels. A touch picks a part by comparing its x with the minus sprite's width.
 * While the touch is held, an autorepeat timer steps that part, and on release inside the control
 * one more step is taken toward the side released on. Moving out of the control or cancelling
 * stops the repeat and clears the touched part.
 */
#include "CCControlStepper.h"
#include "CCScheduler.h"
#include "label_nodes/CCLabelTTF.h"
#include "sprite_nodes/CCSprite.h"
#include "support/CCPointExtension.h"

NS_CC_EXT_BEGIN

#define CCControlStepperLabelColorEnabled ccc3(55, 55, 55)
#define CCControlStepperLabelColorDisabled ccc3(147, 147, 147)
#define CCControlStepperLabelFont "CourierNewPSMT"

namespace
{
// This is the autorepeat timer interval in seconds; the first tick waits three intervals.
const float kAutorepeatDeltaTime = 0.15f;
// This is the tick count after which the repeat steps on every tick instead of every third.
const int kAutorepeatIncreaseTimeIncrement = 12;
} // namespace

CCControlStepper::CCControlStepper()
    : m_pMinusSprite(NULL), m_pPlusSprite(NULL), m_pMinusLabel(NULL), m_pPlusLabel(NULL), m_dValue(0.0),
      m_bContinuous(false), m_bAutorepeat(false), m_bWraps(false), m_dMinimumValue(0.0), m_dMaximumValue(0.0),
      m_dStepValue(0.0), m_bTouchInsideFlag(false), m_eTouchedPart(kCCControlStepperPartNone),
      m_nAutorepeatCount(0)
{
}

CCControlStepper::~CCControlStepper()
{
    // The repeat timer is stopped before the sprites it touches are released.
    unscheduleAllSelectors();
    CC_SAFE_RELEASE(m_pMinusSprite);
    CC_SAFE_RELEASE(m_pPlusSprite);
    CC_SAFE_RELEASE(m_pMinusLabel);
    CC_SAFE_RELEASE(m_pPlusLabel);
}

bool CCControlStepper::initWithMinusSpriteAndPlusSprite(CCSprite* minusSprite, CCSprite* plusSprite)
{
    CCAssert(minusSprite && plusSprite, "Stepper sprites must not be nil");
    if (!minusSprite || !plusSprite || !CCControl::init())
    {
        return false;
    }
    setTouchEnabled(true);

    m_bAutorepeat = true;
    m_bContinuous = true;
    m_dMinimumValue = 0;
    m_dMaximumValue = 100;
    m_dValue = 0;
    m_dStepValue = 1;
    m_bWraps = false;
    ignoreAnchorPointForPosition(false);

    setMinusSprite(minusSprite);
    minusSprite->setPosition(
        ccp(minusSprite->getContentSize().width / 2, minusSprite->getContentSize().height / 2));
    addChild(minusSprite);

    setMinusLabel(CCLabelTTF::create("-", CCControlStepperLabelFont, 40));
    if (m_pMinusLabel)
    {
        // The minus label starts in the disabled colour because the value starts at the minimum;
        // plus starts enabled.
        m_pMinusLabel->setColor(CCControlStepperLabelColorDisabled);
        m_pMinusLabel->setPosition(
            ccp(minusSprite->getContentSize().width / 2, minusSprite->getContentSize().height / 2));
        minusSprite->addChild(m_pMinusLabel);
    }

    setPlusSprite(plusSprite);
    // The plus part sits right after the minus part's width, centred at the minus part's height,
    // so an x below that width means minus in every touch handler.
    plusSprite->setPosition(ccp(minusSprite->getContentSize().width + plusSprite->getContentSize().width / 2,
                                minusSprite->getContentSize().height / 2));
    addChild(plusSprite);

    setPlusLabel(CCLabelTTF::create("+", CCControlStepperLabelFont, 40));
    if (m_pPlusLabel)
    {
        m_pPlusLabel->setColor(CCControlStepperLabelColorEnabled);
        m_pPlusLabel->setPosition(
            ccp(plusSprite->getContentSize().width / 2, plusSprite->getContentSize().height / 2));
        plusSprite->addChild(m_pPlusLabel);
    }

    // The two parts side by side.
    CCRect maxRect = CCControlUtils::CCRectUnion(minusSprite->boundingBox(), plusSprite->boundingBox());
    setContentSize(CCSizeMake(minusSprite->getContentSize().width + plusSprite->getContentSize().width,
                              maxRect.size.height));
    return true;
}

CCControlStepper* CCControlStepper::create(CCSprite* minusSprite, CCSprite* plusSprite)
{
    CCControlStepper* pRet = new CCControlStepper();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->initWithMinusSpriteAndPlusSprite(minusSprite, plusSprite))
    {
        return pRet;
    }
    return NULL;
}

void CCControlStepper::setWraps(bool wraps)
{
    m_bWraps = wraps;
    // With wrapping, both directions can always move, so both labels turn enabled. Turning
    // wrapping off recolours nothing here, but setValue then recolours the labels by the value.
    if (m_bWraps)
    {
        if (m_pMinusLabel)
        {
            m_pMinusLabel->setColor(CCControlStepperLabelColorEnabled);
        }
        if (m_pPlusLabel)
        {
            m_pPlusLabel->setColor(CCControlStepperLabelColorEnabled);
        }
    }
    setValue(m_dValue);
}

void CCControlStepper::setMinimumValue(double minimumValue)
{
    CCAssert(minimumValue < m_dMaximumValue, "Must be numerically less than maximumValue.");
    // When asserts are off, a minimum not below the maximum is dropped silently and the old
    // minimum stays.
    if (minimumValue >= m_dMaximumValue)
    {
        return;
    }
    m_dMinimumValue = minimumValue;
    setValue(m_dValue);
}

void CCControlStepper::setMaximumValue(double maximumValue)
{
    CCAssert(maximumValue > m_dMinimumValue, "Must be numerically greater than minimumValue.");
    if (maximumValue <= m_dMinimumValue)
    {
        return;
    }
    m_dMaximumValue = maximumValue;
    setValue(m_dValue);
}

void CCControlStepper::setValue(double value)
{
    setValueWithSendingEvent(value, true);
}

double CCControlStepper::getValue()
{
    return m_dValue;
}

void CCControlStepper::setStepValue(double stepValue)
{
    CCAssert(stepValue > 0, "Must be numerically greater than 0.");
    // Unlike the range setters, this does not re-apply the current value.
    if (stepValue > 0)
    {
        m_dStepValue = stepValue;
    }
}

bool CCControlStepper::isContinuous()
{
    return m_bContinuous;
}

void CCControlStepper::setValueWithSendingEvent(double value, bool send)
{
    // Example with range 0..100: 101 becomes 100, or 0 when wrapping; -0.5 becomes 0, or 100 when
    // wrapping. Wrapping jumps to the far end rather than carrying the remainder.
    if (value < m_dMinimumValue)
    {
        value = m_bWraps ? m_dMaximumValue : m_dMinimumValue;
    }
    else if (value > m_dMaximumValue)
    {
        value = m_bWraps ? m_dMinimumValue : m_dMaximumValue;
    }
    m_dValue = value;

    // When not wrapping, a label turns disabled at its end: at 100 plus greys, and at 0 minus
    // greys.
    if (!m_bWraps)
    {
        if (m_pMinusLabel)
        {
            m_pMinusLabel->setColor(value == m_dMinimumValue ? CCControlStepperLabelColorDisabled
                                                             : CCControlStepperLabelColorEnabled);
        }
        if (m_pPlusLabel)
        {
            m_pPlusLabel->setColor(value == m_dMaximumValue ? CCControlStepperLabelColorDisabled
                                                            : CCControlStepperLabelColorEnabled);
        }
    }
    // send is false only from update when continuous is off, so held repeats then change the value
    // without sending events.
    if (send)
    {
        sendActionsForControlEvents(CCControlEventValueChanged);
    }
}

void CCControlStepper::startAutorepeat()
{
    // The count starts at -1 so the first tick counts 0 and steps at once.
    m_nAutorepeatCount = -1;
    schedule(schedule_selector(CCControlStepper::update), kAutorepeatDeltaTime, kCCRepeatForever,
             kAutorepeatDeltaTime * 3);
}

void CCControlStepper::stopAutorepeat()
{
    unschedule(schedule_selector(CCControlStepper::update));
}

void CCControlStepper::update(float dt)
{
    CC_UNUSED_PARAM(dt);
    m_nAutorepeatCount++;
    // Every third tick at first, then every tick.
    if (m_nAutorepeatCount < kAutorepeatIncreaseTimeIncrement && (m_nAutorepeatCount % 3) != 0)
    {
        return;
    }
    // With no part touched, whether at an end or after the touch moved out, a tick changes
    // nothing.
    if (m_eTouchedPart == kCCControlStepperPartMinus)
    {
        setValueWithSendingEvent(m_dValue - m_dStepValue, m_bContinuous);
    }
    else if (m_eTouchedPart == kCCControlStepperPartPlus)
    {
        setValueWithSendingEvent(m_dValue + m_dStepValue, m_bContinuous);
    }
}

void CCControlStepper::updateLayoutUsingTouchLocation(CCPoint location)
{
    float minusWidth = m_pMinusSprite->getContentSize().width;
    // A part is taken only while its direction can move. At the minimum a minus touch gives no
    // part, so repeat ticks do nothing and neither sprite greys.
    if (location.x < minusWidth && m_dValue > m_dMinimumValue)
    {
        m_eTouchedPart = kCCControlStepperPartMinus;
        m_pMinusSprite->setColor(ccGRAY);
        m_pPlusSprite->setColor(ccWHITE);
    }
    else if (location.x >= minusWidth && m_dValue < m_dMaximumValue)
    {
        m_eTouchedPart = kCCControlStepperPartPlus;
        m_pMinusSprite->setColor(ccWHITE);
        m_pPlusSprite->setColor(ccGRAY);
    }
    else
    {
        m_eTouchedPart = kCCControlStepperPartNone;
        m_pMinusSprite->setColor(ccWHITE);
        m_pPlusSprite->setColor(ccWHITE);
    }
}

bool CCControlStepper::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    if (!isTouchInside(pTouch) || !isEnabled() || !isVisible())
    {
        return false;
    }
    updateLayoutUsingTouchLocation(getTouchLocation(pTouch));
    m_bTouchInsideFlag = true;
    if (m_bAutorepeat)
    {
        startAutorepeat();
    }
    return true;
}

void CCControlStepper::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    if (isTouchInside(pTouch))
    {
        updateLayoutUsingTouchLocation(getTouchLocation(pTouch));
        if (!m_bTouchInsideFlag)
        {
            // Re-entering restarts the repeat and resets the count, so the slow pace begins again.
            m_bTouchInsideFlag = true;
            if (m_bAutorepeat)
            {
                startAutorepeat();
            }
        }
    }
    else
    {
        m_bTouchInsideFlag = false;
        m_eTouchedPart = kCCControlStepperPartNone;
        m_pMinusSprite->setColor(ccWHITE);
        m_pPlusSprite->setColor(ccWHITE);
        if (m_bAutorepeat)
        {
            stopAutorepeat();
        }
    }
}

void CCControlStepper::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    m_pMinusSprite->setColor(ccWHITE);
    m_pPlusSprite->setColor(ccWHITE);
    if (m_bAutorepeat)
    {
        stopAutorepeat();
    }
    // The release step goes through setValue, so it clamps or wraps and always sends value
    // changed, whether or not repeats have run. Releasing outside the control changes nothing.
    if (isTouchInside(pTouch))
    {
        CCPoint location = getTouchLocation(pTouch);
        setValue(m_dValue +
                 (location.x < m_pMinusSprite->getContentSize().width ? -m_dStepValue : m_dStepValue));
    }
    m_eTouchedPart = kCCControlStepperPartNone;
}

void CCControlStepper::ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pTouch);
    CC_UNUSED_PARAM(pEvent);
    // A cancelled touch changes nothing more: the repeat stops with it.
    m_pMinusSprite->setColor(ccWHITE);
    m_pPlusSprite->setColor(ccWHITE);
    stopAutorepeat();
    m_bTouchInsideFlag = false;
    m_eTouchedPart = kCCControlStepperPartNone;
}

NS_CC_EXT_END
