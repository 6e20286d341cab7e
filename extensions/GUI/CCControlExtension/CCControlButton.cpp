/*
 * A push button built on CCControl: it keeps, for each control state, a title string, a title
 * colour, a title label node and a CCScale9Sprite background, in four dictionaries keyed by the
 * state bit. needsLayout reads the entries for m_eState, falling back to the normal state's entry,
 * shows that label and background, sizes the background from the title and margins or from a
 * preferred size, and resizes the button around both. The touch callbacks move the highlight with
 * the finger and send the matching control events, and setHighlighted also runs a short zoom. An
 * init method must run before the per-state setters, since they use the dictionaries it creates.
 */
#include "CCControlButton.h"
#include "actions/CCActionInterval.h"
#include "cocoa/CCString.h"
#include "label_nodes/CCLabelBMFont.h"
#include "label_nodes/CCLabelTTF.h"
#include "support/CCPointExtension.h"

NS_CC_EXT_BEGIN

namespace
{
// Tags the zoom action so that the next setHighlighted can find and stop it.
const int kZoomActionTag = (int)0xCCCB0001;
} // namespace

CCControlButton::CCControlButton()
    : m_titleLabel(NULL), m_backgroundSprite(NULL), m_titleDispatchTable(NULL),
      m_titleColorDispatchTable(NULL), m_titleLabelDispatchTable(NULL), m_backgroundSpriteDispatchTable(NULL),
      m_isPushed(false), m_bParentInited(false), m_currentTitle(NULL), m_currentTitleColor(ccWHITE),
      m_doesAdjustBackgroundImage(false), m_zoomOnTouchDown(false), m_marginV(CCControlButtonMarginTB),
      m_marginH(CCControlButtonMarginLR)
{
}

CCControlButton::~CCControlButton()
{
    CC_SAFE_RELEASE(m_currentTitle);
    CC_SAFE_RELEASE(m_titleLabel);
    CC_SAFE_RELEASE(m_backgroundSprite);
    CC_SAFE_RELEASE(m_titleDispatchTable);
    CC_SAFE_RELEASE(m_titleColorDispatchTable);
    CC_SAFE_RELEASE(m_titleLabelDispatchTable);
    CC_SAFE_RELEASE(m_backgroundSpriteDispatchTable);
}

// -- Creation --------------------------------------------------------------------------------

bool CCControlButton::init()
{
    // Starts with an empty TTF title at size 12 and an empty background sprite.
    return initWithLabelAndBackgroundSprite(CCLabelTTF::create("", "Helvetica", 12),
                                            CCScale9Sprite::create());
}

bool CCControlButton::initWithLabelAndBackgroundSprite(CCNode* node, CCScale9Sprite* backgroundSprite)
{
    if (!CCControl::init())
    {
        return false;
    }
    // The title node must be both a label and a colour holder, since needsLayout sets its string
    // and its colour through these two interfaces.
    CCLabelProtocol* label = dynamic_cast<CCLabelProtocol*>(node);
    CCRGBAProtocol* rgbaLabel = dynamic_cast<CCRGBAProtocol*>(node);
    CCAssert(node != NULL, "Label must not be nil.");
    CCAssert(label != NULL && rgbaLabel != NULL,
             "The label must implement CCLabelProtocol and CCRGBAProtocol.");
    CCAssert(backgroundSprite != NULL, "Background sprite must not be nil.");
    // CCAssert may compile to nothing, so the same checks also make init fail.
    if (!label || !rgbaLabel || !backgroundSprite)
    {
        return false;
    }

    // From here on needsLayout does its work; before this, the setters called in CCControl::init
    // reach the overridden needsLayout while the dictionaries don't exist yet, and it returns at
    // once.
    m_bParentInited = true;

    // New dictionaries are made on each init, so earlier per-state entries are not kept.
    setTitleDispatchTable(CCDictionary::create());
    setTitleColorDispatchTable(CCDictionary::create());
    setTitleLabelDispatchTable(CCDictionary::create());
    setBackgroundSpriteDispatchTable(CCDictionary::create());

    setTouchEnabled(true);
    m_isPushed = false;
    m_zoomOnTouchDown = true;
    CC_SAFE_RELEASE_NULL(m_currentTitle);

    // The background adjusts to the title by default.
    setAdjustBackgroundImage(true);
    // A zero size keeps the background following the title; see setPreferredSize.
    setPreferredSize(CCSizeZero);
    m_zoomOnTouchDown = true;

    ignoreAnchorPointForPosition(false);
    setAnchorPoint(ccp(0.5f, 0.5f));

    setTitleLabel(node);
    setBackgroundSprite(backgroundSprite);

    setColor(ccWHITE);
    setOpacity(255);
    setOpacityModifyRGB(true);

    // The label's current text and colour become the normal state's title and colour, so every
    // other state falls back to them.
    setTitleForState(CCString::create(label->getString()), CCControlStateNormal);
    setTitleColorForState(rgbaLabel->getColor(), CCControlStateNormal);
    setTitleLabelForState(node, CCControlStateNormal);
    setBackgroundSpriteForState(backgroundSprite, CCControlStateNormal);

    setLabelAnchorPoint(ccp(0.5f, 0.5f));

    needsLayout();
    return true;
}

CCControlButton* CCControlButton::create(CCNode* label, CCScale9Sprite* backgroundSprite)
{
    CCControlButton* pRet = new CCControlButton();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->initWithLabelAndBackgroundSprite(label, backgroundSprite))
    {
        return pRet;
    }
    return NULL;
}

bool CCControlButton::initWithTitleAndFontNameAndFontSize(std::string title, const char* fontName,
                                                          float fontSize)
{
    return initWithLabelAndBackgroundSprite(CCLabelTTF::create(title.c_str(), fontName, fontSize),
                                            CCScale9Sprite::create());
}

CCControlButton* CCControlButton::create(std::string title, const char* fontName, float fontSize)
{
    CCControlButton* pRet = new CCControlButton();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->initWithTitleAndFontNameAndFontSize(title, fontName, fontSize))
    {
        return pRet;
    }
    return NULL;
}

bool CCControlButton::initWithBackgroundSprite(CCScale9Sprite* sprite)
{
    return initWithLabelAndBackgroundSprite(CCLabelTTF::create("", "Arial", 30), sprite);
}

CCControlButton* CCControlButton::create(CCScale9Sprite* sprite)
{
    CCControlButton* pRet = new CCControlButton();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->initWithBackgroundSprite(sprite))
    {
        return pRet;
    }
    return NULL;
}

CCControlButton* CCControlButton::create()
{
    CCControlButton* pRet = new CCControlButton();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->init())
    {
        return pRet;
    }
    return NULL;
}

// -- State -----------------------------------------------------------------------------------

void CCControlButton::setMargins(int marginH, int marginV)
{
    // The horizontal margin comes first in the arguments, the vertical one second.
    m_marginV = marginV;
    m_marginH = marginH;
    needsLayout();
}

void CCControlButton::setEnabled(bool enabled)
{
    CCControl::setEnabled(enabled);
    needsLayout();
}

void CCControlButton::setSelected(bool enabled)
{
    CCControl::setSelected(enabled);
    needsLayout();
}

void CCControlButton::setHighlighted(bool enabled)
{
    // The highlighted state shows the highlighted title and background.
    m_eState =
        enabled ? CCControlStateHighlighted : (m_bEnabled ? CCControlStateNormal : CCControlStateDisabled);
    CCControl::setHighlighted(enabled);

    // Stops a running zoom, so two scale actions don't act on the button at once.
    if (CCAction* action = getActionByTag(kZoomActionTag))
    {
        stopAction(action);
    }
    needsLayout();
    if (m_zoomOnTouchDown)
    {
        // Grows to 1.1 times over 0.05 seconds only when highlighted, enabled and not selected;
        // otherwise it scales back to 1.0 the same way.
        float scaleValue = (isHighlighted() && isEnabled() && !isSelected()) ? 1.1f : 1.0f;
        CCAction* zoomAction = CCScaleTo::create(0.05f, scaleValue);
        zoomAction->setTag(kZoomActionTag);
        runAction(zoomAction);
    }
}

void CCControlButton::setZoomOnTouchDown(bool zoomOnTouchDown)
{
    m_zoomOnTouchDown = zoomOnTouchDown;
}

bool CCControlButton::getZoomOnTouchDown()
{
    return m_zoomOnTouchDown;
}

void CCControlButton::setPreferredSize(CCSize size)
{
    // Only when both sides are 0 does the background follow the title; e.g. 100 by 0 turns
    // adjusting off, passes 100 by 0 to every background, and needsLayout then uses the title
    // height for the zero side.
    if (size.width == 0 && size.height == 0)
    {
        m_doesAdjustBackgroundImage = true;
    }
    else
    {
        m_doesAdjustBackgroundImage = false;
        CCDictElement* item = NULL;
        // Every state's sprite gets the size, not only the one shown.
        CCDICT_FOREACH(m_backgroundSpriteDispatchTable, item)
        {
            ((CCScale9Sprite*)item->getObject())->setPreferredSize(size);
        }
    }
    m_preferredSize = size;
    needsLayout();
}

CCSize CCControlButton::getPreferredSize()
{
    return m_preferredSize;
}

void CCControlButton::setAdjustBackgroundImage(bool adjustBackgroundImage)
{
    m_doesAdjustBackgroundImage = adjustBackgroundImage;
    needsLayout();
}

bool CCControlButton::doesAdjustBackgroundImage()
{
    return m_doesAdjustBackgroundImage;
}

CCPoint CCControlButton::getLabelAnchorPoint()
{
    return m_labelAnchorPoint;
}

void CCControlButton::setLabelAnchorPoint(CCPoint labelAnchorPoint)
{
    m_labelAnchorPoint = labelAnchorPoint;
    if (m_titleLabel)
    {
        // Only the label held now changes; labels set later get a centred anchor in
        // setTitleLabelForState.
        m_titleLabel->setAnchorPoint(labelAnchorPoint);
    }
}

// -- Per-state values ------------------------------------------------------------------------

CCString* CCControlButton::getTitleForState(CCControlState state)
{
    if (m_titleDispatchTable)
    {
        // A state with no title of its own uses the normal state's title, which may be null;
        // before init makes the dictionary an empty string is returned.
        if (CCString* title = (CCString*)m_titleDispatchTable->objectForKey((intptr_t)state))
        {
            return title;
        }
        return (CCString*)m_titleDispatchTable->objectForKey((intptr_t)CCControlStateNormal);
    }
    return CCString::create("");
}

void CCControlButton::setTitleForState(CCString* title, CCControlState state)
{
    // Passing null only removes the entry, so the state falls back to the normal title.
    m_titleDispatchTable->removeObjectForKey((intptr_t)state);
    if (title)
    {
        m_titleDispatchTable->setObject(title, (intptr_t)state);
    }
    // Layout is redone only when the changed state is the one shown.
    if (getState() == state)
    {
        needsLayout();
    }
}

const ccColor3B CCControlButton::getTitleColorForState(CCControlState state)
{
    if (m_titleColorDispatchTable)
    {
        // Falls back to the normal state's colour, then to white when neither exists.
        CCColor3bObject* color = (CCColor3bObject*)m_titleColorDispatchTable->objectForKey((intptr_t)state);
        if (!color)
        {
            color = (CCColor3bObject*)m_titleColorDispatchTable->objectForKey((intptr_t)CCControlStateNormal);
        }
        if (color)
        {
            return color->value;
        }
    }
    return ccWHITE;
}

void CCControlButton::setTitleColorForState(ccColor3B color, CCControlState state)
{
    // The colour is wrapped in an autoreleased object because the dictionary holds CCObjects and
    // keeps its own reference.
    CCColor3bObject* colorValue = new CCColor3bObject(color);
    colorValue->autorelease();
    m_titleColorDispatchTable->removeObjectForKey((intptr_t)state);
    m_titleColorDispatchTable->setObject(colorValue, (intptr_t)state);
    if (getState() == state)
    {
        needsLayout();
    }
}

CCNode* CCControlButton::getTitleLabelForState(CCControlState state)
{
    if (CCNode* titleLabel = (CCNode*)m_titleLabelDispatchTable->objectForKey((intptr_t)state))
    {
        return titleLabel;
    }
    return (CCNode*)m_titleLabelDispatchTable->objectForKey((intptr_t)CCControlStateNormal);
}

void CCControlButton::setTitleLabelForState(CCNode* titleLabel, CCControlState state)
{
    if (!titleLabel)
    {
        return;
    }
    // Held across the removal below: if this node is already stored for the state, removing the
    // entry could release it to zero before it is stored again.
    titleLabel->retain();
    if (CCNode* previousLabel = (CCNode*)m_titleLabelDispatchTable->objectForKey((intptr_t)state))
    {
        if (previousLabel != titleLabel)
        {
            // A different label replaced for this state stops being a child; the same node stays
            // attached.
            removeChild(previousLabel, true);
        }
        m_titleLabelDispatchTable->removeObjectForKey((intptr_t)state);
    }
    m_titleLabelDispatchTable->setObject(titleLabel, (intptr_t)state);
    // Hidden until needsLayout shows the label of the current state.
    titleLabel->setVisible(false);
    titleLabel->setAnchorPoint(ccp(0.5f, 0.5f));
    if (titleLabel->getParent() != this)
    {
        // Z order 1 keeps titles above the background sprites, which are added at the default
        // order.
        addChild(titleLabel, 1);
    }
    titleLabel->release();
    if (getState() == state)
    {
        needsLayout();
    }
}

void CCControlButton::setTitleTTFForState(const char* fntFile, CCControlState state)
{
    CCString* title = getTitleForState(state);
    // The new label takes the state's title, or the normal one through the fallback, at size 12;
    // needsLayout sets its string again.
    setTitleLabelForState(CCLabelTTF::create(title ? title->getCString() : "", fntFile, 12), state);
}

const char* CCControlButton::getTitleTTFForState(CCControlState state)
{
    // A label that isn't TTF gives an empty name; for such labels the size getter below gives 0
    // and the size setter does nothing.
    if (CCLabelTTF* labelTTF = dynamic_cast<CCLabelTTF*>(getTitleLabelForState(state)))
    {
        return labelTTF->getFontName();
    }
    return "";
}

void CCControlButton::setTitleTTFSizeForState(float size, CCControlState state)
{
    if (CCLabelTTF* labelTTF = dynamic_cast<CCLabelTTF*>(getTitleLabelForState(state)))
    {
        labelTTF->setFontSize(size);
    }
}

float CCControlButton::getTitleTTFSizeForState(CCControlState state)
{
    if (CCLabelTTF* labelTTF = dynamic_cast<CCLabelTTF*>(getTitleLabelForState(state)))
    {
        return labelTTF->getFontSize();
    }
    return 0;
}

void CCControlButton::setTitleBMFontForState(const char* fntFile, CCControlState state)
{
    CCString* title = getTitleForState(state);
    // A null result from CCLabelBMFont::create leaves the state's label as it was.
    if (CCLabelBMFont* label = CCLabelBMFont::create(title ? title->getCString() : "", fntFile))
    {
        setTitleLabelForState(label, state);
    }
}

const char* CCControlButton::getTitleBMFontForState(CCControlState state)
{
    if (CCLabelBMFont* labelBMFont = dynamic_cast<CCLabelBMFont*>(getTitleLabelForState(state)))
    {
        return labelBMFont->getFntFile();
    }
    return "";
}

CCScale9Sprite* CCControlButton::getBackgroundSpriteForState(CCControlState state)
{
    if (CCScale9Sprite* sprite =
            (CCScale9Sprite*)m_backgroundSpriteDispatchTable->objectForKey((intptr_t)state))
    {
        return sprite;
    }
    return (CCScale9Sprite*)m_backgroundSpriteDispatchTable->objectForKey((intptr_t)CCControlStateNormal);
}

void CCControlButton::setBackgroundSpriteForState(CCScale9Sprite* sprite, CCControlState state)
{
    if (!sprite)
    {
        return;
    }
    // Held across the removal below for the same reason as in setTitleLabelForState.
    sprite->retain();
    CCSize oldPreferredSize = m_preferredSize;
    if (CCScale9Sprite* previous =
            (CCScale9Sprite*)m_backgroundSpriteDispatchTable->objectForKey((intptr_t)state))
    {
        if (previous != sprite)
        {
            removeChild(previous, true);
        }
        m_backgroundSpriteDispatchTable->removeObjectForKey((intptr_t)state);
    }
    m_backgroundSpriteDispatchTable->setObject(sprite, (intptr_t)state);
    sprite->setVisible(false);
    sprite->setAnchorPoint(ccp(0.5f, 0.5f));
    if (sprite->getParent() != this)
    {
        addChild(sprite);
    }
    sprite->release();

    // A non-zero preferred size set on the button earlier also applies to sprites added later.
    if (m_preferredSize.width != 0 || m_preferredSize.height != 0)
    {
        sprite->setPreferredSize(m_preferredSize);
    }
    CC_UNUSED_PARAM(oldPreferredSize);

    if (getState() == state)
    {
        needsLayout();
    }
}

void CCControlButton::setBackgroundSpriteFrameForState(CCSpriteFrame* spriteFrame, CCControlState state)
{
    if (CCScale9Sprite* sprite = CCScale9Sprite::createWithSpriteFrame(spriteFrame))
    {
        setBackgroundSpriteForState(sprite, state);
    }
}

// -- Layout ----------------------------------------------------------------------------------

void CCControlButton::needsLayout()
{
    // Returns while the constructor and CCControl::init run; see where
    // initWithLabelAndBackgroundSprite sets m_bParentInited.
    if (!m_bParentInited)
    {
        return;
    }
    // Hide what is shown now; the nodes of the current state come back below.
    if (m_titleLabel)
    {
        m_titleLabel->setVisible(false);
    }
    if (m_backgroundSprite)
    {
        m_backgroundSprite->setVisible(false);
    }
    setLabelAnchorPoint(m_labelAnchorPoint);

    CCString* title = getTitleForState(m_eState);
    // The new title is retained before the old one is released, so assigning the same string does
    // not free it in between.
    CC_SAFE_RETAIN(title);
    CC_SAFE_RELEASE(m_currentTitle);
    m_currentTitle = title;
    m_currentTitleColor = getTitleColorForState(m_eState);

    // The shown label and background are swapped for the current state's nodes, which the
    // per-state setters already made children.
    setTitleLabel(getTitleLabelForState(m_eState));
    if (CCLabelProtocol* label = dynamic_cast<CCLabelProtocol*>(m_titleLabel))
    {
        if (m_currentTitle)
        {
            label->setString(m_currentTitle->getCString());
        }
    }
    if (CCRGBAProtocol* rgbaLabel = dynamic_cast<CCRGBAProtocol*>(m_titleLabel))
    {
        rgbaLabel->setColor(m_currentTitleColor);
    }
    if (m_titleLabel)
    {
        // Placed at the centre of the current size, so both bounding boxes below are measured
        // around one point; they are placed again once the size changes.
        m_titleLabel->setPosition(ccp(getContentSize().width / 2, getContentSize().height / 2));
    }

    setBackgroundSprite(getBackgroundSpriteForState(m_eState));
    if (m_backgroundSprite)
    {
        m_backgroundSprite->setPosition(ccp(getContentSize().width / 2, getContentSize().height / 2));
    }

    CCSize titleLabelSize;
    if (m_titleLabel)
    {
        titleLabelSize = m_titleLabel->boundingBox().size;
    }

    if (m_backgroundSprite)
    {
        if (m_doesAdjustBackgroundImage)
        {
            // Example: a title 80 by 20 with setMargins(24, 12) gives a background 128 by 44.
            m_backgroundSprite->setContentSize(
                CCSizeMake(titleLabelSize.width + m_marginH * 2, titleLabelSize.height + m_marginV * 2));
        }
        else
        {
            CCSize preferredSize = m_backgroundSprite->getPreferredSize();
            // Sides of the sprite's preferred size that are 0 or less take the title's size; e.g.
            // preferred 100 by 0 with the same title gives 100 by 20.
            if (preferredSize.width <= 0)
            {
                preferredSize.width = titleLabelSize.width;
            }
            if (preferredSize.height <= 0)
            {
                preferredSize.height = titleLabelSize.height;
            }
            m_backgroundSprite->setContentSize(preferredSize);
        }
    }

    // The button is as large as its title and background together.
    CCRect rectTitle;
    if (m_titleLabel)
    {
        rectTitle = m_titleLabel->boundingBox();
    }
    CCRect rectBackground;
    if (m_backgroundSprite)
    {
        rectBackground = m_backgroundSprite->boundingBox();
    }
    CCRect maxRect = CCControlUtils::CCRectUnion(rectTitle, rectBackground);
    setContentSize(CCSizeMake(maxRect.size.width, maxRect.size.height));

    if (m_titleLabel)
    {
        m_titleLabel->setPosition(ccp(getContentSize().width / 2, getContentSize().height / 2));
        m_titleLabel->setVisible(true);
    }
    if (m_backgroundSprite)
    {
        m_backgroundSprite->setPosition(ccp(getContentSize().width / 2, getContentSize().height / 2));
        m_backgroundSprite->setVisible(true);
    }
}

// -- Touches ---------------------------------------------------------------------------------

bool CCControlButton::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    // Returning false lets the touch go on to other handlers, and this button gets no moved or
    // ended calls for it.
    if (!isTouchInside(pTouch) || !isEnabled() || !isVisible() || !hasVisibleParents())
    {
        return false;
    }
    m_isPushed = true;
    setHighlighted(true);
    sendActionsForControlEvents(CCControlEventTouchDown);
    return true;
}

void CCControlButton::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    // A disabled, unpushed or selected button only drops its highlight and sends nothing.
    if (!isEnabled() || !isPushed() || isSelected())
    {
        if (isHighlighted())
        {
            setHighlighted(false);
        }
        return;
    }
    // The highlight follows the finger: leaving sends drag exit, moving on outside sends drag
    // outside, coming back sends drag enter, and moving inside sends drag inside.
    bool isTouchMoveInside = isTouchInside(pTouch);
    if (isTouchMoveInside && !isHighlighted())
    {
        setHighlighted(true);
        sendActionsForControlEvents(CCControlEventTouchDragEnter);
    }
    else if (isTouchMoveInside && isHighlighted())
    {
        sendActionsForControlEvents(CCControlEventTouchDragInside);
    }
    else if (!isTouchMoveInside && isHighlighted())
    {
        setHighlighted(false);
        sendActionsForControlEvents(CCControlEventTouchDragExit);
    }
    else
    {
        sendActionsForControlEvents(CCControlEventTouchDragOutside);
    }
}

void CCControlButton::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    m_isPushed = false;
    // The highlight is dropped before the event is sent, so a handler sees the normal or disabled
    // state; the touch's last position picks up inside or up outside.
    setHighlighted(false);
    sendActionsForControlEvents(isTouchInside(pTouch) ? CCControlEventTouchUpInside
                                                      : CCControlEventTouchUpOutside);
}

void CCControlButton::ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pTouch);
    CC_UNUSED_PARAM(pEvent);
    m_isPushed = false;
    setHighlighted(false);
    // A cancelled touch sends only touch cancel, never a touch-up event.
    sendActionsForControlEvents(CCControlEventTouchCancel);
}

// -- Colour ----------------------------------------------------------------------------------

GLubyte CCControlButton::getOpacity()
{
    // The value set on the button itself, not one combined with its parent's opacity.
    return _realOpacity;
}

void CCControlButton::setOpacity(GLubyte opacity)
{
    CCControl::setOpacity(opacity);
    CCDictElement* item = NULL;
    // Every state's background gets the opacity, so switching states keeps it.
    CCDICT_FOREACH(m_backgroundSpriteDispatchTable, item)
    {
        ((CCScale9Sprite*)item->getObject())->setOpacity(opacity);
    }
}

const ccColor3B& CCControlButton::getColor()
{
    // The colour set on the button itself, not one combined with its parent's colour.
    return _realColor;
}

void CCControlButton::setColor(const ccColor3B& color)
{
    CCControl::setColor(color);
    CCDictElement* item = NULL;
    // Every state's background gets the colour, so switching states keeps it.
    CCDICT_FOREACH(m_backgroundSpriteDispatchTable, item)
    {
        ((CCScale9Sprite*)item->getObject())->setColor(color);
    }
}

NS_CC_EXT_END
