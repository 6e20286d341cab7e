/*
 * CCEditBox is a control button whose text display and typing are handed to a platform
 * CCEditBoxImpl, made once the button part is initialised. Most setters keep the value in the
 * box's own fields and pass it on only when an impl exists, so a call made before init, or after a
 * failed one, just stores the value. Node changes (position, visibility, size, anchor, visit,
 * onEnter) go to the button first and then to the impl. Script events go to one Lua handler id,
 * released when it is replaced or when the box is destroyed.
 */
#include "CCEditBox.h"
#include "CCEditBoxImpl.h"

#include "misc_nodes/CCNodeVisiting.h"
#include "script_support/CCScriptSupport.h"
#include "support/CCPointExtension.h"

NS_CC_EXT_BEGIN

CCEditBox::CCEditBox(void)
    : m_pEditBoxImpl(NULL), m_pDelegate(NULL), m_eEditBoxInputMode(kEditBoxInputModeSingleLine),
      m_eEditBoxInputFlag(kEditBoxInputFlagInitialCapsAllCharacters),
      m_eKeyboardReturnType(kKeyboardReturnTypeDefault), m_nFontSize(-1), m_nPlaceholderFontSize(-1),
      m_colText(ccWHITE), m_colPlaceHolder(ccGRAY), m_nMaxLength(0), m_fAdjustHeight(0.0f),
      m_nScriptEditBoxHandler(0)
{
}

CCEditBox::~CCEditBox(void)
{
    // The box owns its impl, so it deletes it here; the handler is then released from the script
    // engine.
    CC_SAFE_DELETE(m_pEditBoxImpl);
    unregisterScriptEditBoxHandler();
}

void CCEditBox::touchDownAction(CCObject* sender, CCControlEvent controlEvent)
{
    openKeyboard();
}

CCEditBox* CCEditBox::create(const CCSize& size, CCScale9Sprite* pNormal9SpriteBg,
                             CCScale9Sprite* pPressed9SpriteBg, CCScale9Sprite* pDisabled9SpriteBg)
{
    CCEditBox* pRet = new CCEditBox();
    // The pressed and disabled backgrounds are set only after init has succeeded, and only when
    // given.
    if (pRet->initWithSizeAndBackgroundSprite(size, pNormal9SpriteBg))
    {
        if (pPressed9SpriteBg != NULL)
        {
            pRet->setBackgroundSpriteForState(pPressed9SpriteBg, CCControlStateHighlighted);
        }
        if (pDisabled9SpriteBg != NULL)
        {
            pRet->setBackgroundSpriteForState(pDisabled9SpriteBg, CCControlStateDisabled);
        }
        pRet->autorelease();
        return pRet;
    }
    // A failed box was never autoreleased, so it is deleted directly and the caller gets NULL.
    delete pRet;
    return NULL;
}

bool CCEditBox::initWithSizeAndBackgroundSprite(const CCSize& size, CCScale9Sprite* pPressed9SpriteBg)
{
    // The given sprite becomes the normal background, whatever the parameter is called. On failure
    // no impl is made, so every later forwarding call does nothing.
    if (!pPressed9SpriteBg || !CCControlButton::initWithBackgroundSprite(pPressed9SpriteBg))
    {
        return false;
    }
    // The impl keeps this box as its back-pointer and is sized before any setter reaches it.
    m_pEditBoxImpl = __createSystemEditBox(this);
    m_pEditBoxImpl->initWithSize(size);

    setZoomOnTouchDown(false);
    setPreferredSize(size);
    // This virtual call runs CCEditBox::setPosition, so the impl, which now exists, gets the
    // position as well.
    setPosition(ccp(0, 0));
    // The keyboard opens when a tap ends inside the box.
    addTargetWithActionForControlEvents(this, cccontrol_selector(CCEditBox::touchDownAction),
                                        CCControlEventTouchUpInside);
    return true;
}

void CCEditBox::setDelegate(CCEditBoxDelegate* pDelegate)
{
    // The delegate is kept both here and in the impl; neither retains it.
    m_pDelegate = pDelegate;
    if (m_pEditBoxImpl != NULL)
    {
        m_pEditBoxImpl->setDelegate(pDelegate);
    }
}

CCEditBoxDelegate* CCEditBox::getDelegate()
{
    return m_pDelegate;
}

void CCEditBox::registerScriptEditBoxHandler(int handler)
{
    // The old id is removed from the script engine before it is overwritten.
    unregisterScriptEditBoxHandler();
    m_nScriptEditBoxHandler = handler;
}

void CCEditBox::unregisterScriptEditBoxHandler(void)
{
    if (0 != m_nScriptEditBoxHandler)
    {
        // With no script engine the id is simply cleared.
        if (CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine())
        {
            pEngine->removeScriptHandler(m_nScriptEditBoxHandler);
        }
        m_nScriptEditBoxHandler = 0;
    }
}

void CCEditBox::raiseScriptEvent(const char* pEventName)
{
    if (0 == m_nScriptEditBoxHandler)
    {
        return;
    }
    if (CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine())
    {
        pEngine->executeEvent(m_nScriptEditBoxHandler, pEventName, this, "CCEditBox");
    }
}

void CCEditBox::setText(const char* pText)
{
    // A NULL text is ignored and leaves everything unchanged.
    if (pText != NULL)
    {
        m_strText = pText;
        if (m_pEditBoxImpl != NULL)
        {
            m_pEditBoxImpl->setText(pText);
        }
    }
}

const char* CCEditBox::getText(void)
{
    // The text is read from the impl, not from m_strText, so it includes what the user typed.
    // Without an impl, or when the impl gives NULL, the result is "".
    if (m_pEditBoxImpl != NULL)
    {
        const char* pText = m_pEditBoxImpl->getText();
        if (pText != NULL)
        {
            return pText;
        }
    }
    return "";
}

void CCEditBox::setFont(const char* pFontName, int fontSize)
{
    // A NULL name is stored as an empty name, and the size is still stored, but the impl is not
    // told.
    m_strFontName = pFontName ? pFontName : "";
    m_nFontSize = fontSize;
    if (pFontName != NULL && m_pEditBoxImpl != NULL)
    {
        m_pEditBoxImpl->setFont(pFontName, fontSize);
    }
}

void CCEditBox::setFontName(const char* pFontName)
{
    // The stored size is reused; m_nFontSize is -1 until some size has been set.
    setFont(pFontName, m_nFontSize);
}

void CCEditBox::setFontSize(int fontSize)
{
    // The stored name is passed, so this reaches the impl even if no name was set before.
    setFont(m_strFontName.c_str(), fontSize);
}

void CCEditBox::setFontColor(const ccColor3B& color)
{
    m_colText = color;
    if (m_pEditBoxImpl != NULL)
    {
        m_pEditBoxImpl->setFontColor(color);
    }
}

void CCEditBox::setPlaceholderFont(const char* pFontName, int fontSize)
{
    m_strPlaceholderFontName = pFontName ? pFontName : "";
    m_nPlaceholderFontSize = fontSize;
    if (pFontName != NULL && m_pEditBoxImpl != NULL)
    {
        m_pEditBoxImpl->setPlaceholderFont(pFontName, fontSize);
    }
}

void CCEditBox::setPlaceholderFontName(const char* pFontName)
{
    setPlaceholderFont(pFontName, m_nPlaceholderFontSize);
}

void CCEditBox::setPlaceholderFontSize(int fontSize)
{
    setPlaceholderFont(m_strPlaceholderFontName.c_str(), fontSize);
}

void CCEditBox::setPlaceholderFontColor(const ccColor3B& color)
{
    m_colPlaceHolder = color;
    if (m_pEditBoxImpl != NULL)
    {
        m_pEditBoxImpl->setPlaceholderFontColor(color);
    }
}

void CCEditBox::setPlaceHolder(const char* pText)
{
    if (pText != NULL)
    {
        m_strPlaceHolder = pText;
        if (m_pEditBoxImpl != NULL)
        {
            m_pEditBoxImpl->setPlaceHolder(pText);
        }
    }
}

// This returns the stored copy, not the impl's.
const char* CCEditBox::getPlaceHolder(void)
{
    return m_strPlaceHolder.c_str();
}

void CCEditBox::setInputMode(EditBoxInputMode inputMode)
{
    m_eEditBoxInputMode = inputMode;
    if (m_pEditBoxImpl != NULL)
    {
        m_pEditBoxImpl->setInputMode(inputMode);
    }
}

void CCEditBox::setMaxLength(int maxLength)
{
    // getMaxLength returns this stored value, not the impl's.
    m_nMaxLength = maxLength;
    if (m_pEditBoxImpl != NULL)
    {
        m_pEditBoxImpl->setMaxLength(maxLength);
    }
}

int CCEditBox::getMaxLength()
{
    return m_nMaxLength;
}

void CCEditBox::setInputFlag(EditBoxInputFlag inputFlag)
{
    m_eEditBoxInputFlag = inputFlag;
    if (m_pEditBoxImpl != NULL)
    {
        m_pEditBoxImpl->setInputFlag(inputFlag);
    }
}

void CCEditBox::setReturnType(KeyboardReturnType returnType)
{
    m_eKeyboardReturnType = returnType;
    if (m_pEditBoxImpl != NULL)
    {
        m_pEditBoxImpl->setReturnType(returnType);
    }
}

void CCEditBox::openKeyboard()
{
    if (m_pEditBoxImpl != NULL)
    {
        m_pEditBoxImpl->openKeyboard();
    }
}

void CCEditBox::closeKeyboard()
{
    if (m_pEditBoxImpl != NULL)
    {
        m_pEditBoxImpl->closeKeyboard();
    }
}

bool CCEditBox::isEditing()
{
    // This is false while there is no impl.
    return m_pEditBoxImpl != NULL && m_pEditBoxImpl->isEditing();
}

void CCEditBox::setPosition(const CCPoint& pos)
{
    CCControlButton::setPosition(pos);
    if (m_pEditBoxImpl != NULL)
    {
        m_pEditBoxImpl->setPosition(pos);
    }
}

void CCEditBox::setVisible(bool visible)
{
    CCControlButton::setVisible(visible);
    if (m_pEditBoxImpl != NULL)
    {
        m_pEditBoxImpl->setVisible(visible);
    }
}

void CCEditBox::setContentSize(const CCSize& size)
{
    CCControlButton::setContentSize(size);
    if (m_pEditBoxImpl != NULL)
    {
        m_pEditBoxImpl->setContentSize(size);
    }
}

void CCEditBox::setAnchorPoint(const CCPoint& anchorPoint)
{
    CCControlButton::setAnchorPoint(anchorPoint);
    if (m_pEditBoxImpl != NULL)
    {
        m_pEditBoxImpl->setAnchorPoint(anchorPoint);
    }
}

void CCEditBox::visit(NodeVisitor* visitor)
{
    // Like every node that overrides its visit, it does not ask the visitor about itself.
    ccVisitNodeUnasked(this, visitor);
    // The impl is visited after the button and its children.
    if (m_pEditBoxImpl != NULL)
    {
        m_pEditBoxImpl->visit();
    }
}

void CCEditBox::onEnter(void)
{
    CCControlButton::onEnter();
    if (m_pEditBoxImpl != NULL)
    {
        m_pEditBoxImpl->onEnter();
    }
}

void CCEditBox::onExit(void)
{
    // A box off the stage takes no more typing.
    closeKeyboard();
    CCControlButton::onExit();
}

// The keyboard notifications are received but ignored.
void CCEditBox::keyboardWillShow(CCIMEKeyboardNotificationInfo& info) {}

void CCEditBox::keyboardDidShow(CCIMEKeyboardNotificationInfo& info) {}

void CCEditBox::keyboardWillHide(CCIMEKeyboardNotificationInfo& info) {}

void CCEditBox::keyboardDidHide(CCIMEKeyboardNotificationInfo& info) {}

NS_CC_EXT_END
