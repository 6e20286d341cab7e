#include "CCTextField.h"

#include "CCDirector.h"
#include "CCImage.h"
#include "actions/CCActionInterval.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "script_support/CCScriptSupport.h"
#include "support/CCPointExtension.h"
#include "touch_dispatcher/CCTouch.h"

#include <climits>

NS_CC_BEGIN

namespace
{
/**
 * The field's cursor. The blinking fades set and read its opacity; what it shows is that level
 * scaled by the cursor colour's alpha, so it always stays within 0..255 and the fades never see
 * the scaled value.
 */
class CCTextFieldCursor : public CCLayerColor
{
public:
    static CCTextFieldCursor* create(const ccColor4B& color)
    {
        CCTextFieldCursor* pRet = new CCTextFieldCursor();
        if (pRet->initWithColor(ccc4(color.r, color.g, color.b, 255)))
        {
            pRet->setAlpha(color.a);
            pRet->autorelease();
            return pRet;
        }
        delete pRet;
        return NULL;
    }

    virtual void setOpacity(GLubyte opacity)
    {
        m_cBlink = opacity;
        CCLayerColor::setOpacity(shown());
    }
    virtual GLubyte getOpacity() { return m_cBlink; }

    void setAlpha(GLubyte alpha)
    {
        if (alpha != m_cAlpha)
        {
            m_cAlpha = alpha;
            CCLayerColor::setOpacity(shown());
        }
    }

private:
    CCTextFieldCursor() : m_cBlink(255), m_cAlpha(255) {}
    GLubyte shown() const { return (GLubyte)(m_cBlink * m_cAlpha / 255); }

    GLubyte m_cBlink;
    GLubyte m_cAlpha;
};

// Cuts a UTF-8 text after its first n characters.
std::string firstCharacters(const std::string& text, int n)
{
    size_t i = 0;
    int count = 0;
    for (; i < text.size(); ++i)
    {
        if (((unsigned char)text[i] & 0xC0) != 0x80)
        {
            if (count == n)
            {
                break;
            }
            ++count;
        }
    }
    return text.substr(0, i);
}
} // namespace

CCTextField::CCTextField()
    : m_beginPos(ccp(0, 0)), m_pCursor(NULL), m_cursorPos(ccp(0, 0)), m_nMaxChar(INT_MAX),
      m_nCharEventHandler(0), m_nCursorWidth(4)
{
    m_cursorColor = ccc4(0, 0, 0, 255);
}

CCTextField::~CCTextField()
{
    // The character handler is left to its owner: it is not released here.
}

CCTextField* CCTextField::create()
{
    CCTextField* pRet = new CCTextField();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->init())
    {
        return pRet;
    }
    return NULL;
}

bool CCTextField::init()
{
    if (!CCLabelTTF::init())
    {
        return false;
    }
    CCTextFieldCursor* pCursor = CCTextFieldCursor::create(m_cursorColor);
    if (!pCursor)
    {
        return false;
    }
    m_pCursor = pCursor;
    m_cursorPos = ccp(0, getContentSize().height / 2);
    m_pCursor->setPosition(m_cursorPos);
    addChild(m_pCursor);
    m_pCursor->runAction(
        CCRepeatForever::create(CCSequence::create(CCFadeOut::create(0.25f), CCFadeIn::create(0.25f), NULL)));
    m_pCursor->setVisible(false);
    return true;
}

void CCTextField::onEnter()
{
    CCTextFieldTTF::onEnter();
    registerNodeTouchHandler(this, 0, false);
    setDelegate(this);
}

void CCTextField::onExit()
{
    unregisterNodeTouchHandler();
    CCTextFieldTTF::onExit();
}

bool CCTextField::attachWithIME()
{
    m_pCursor->setVisible(true);
    bool bRet = CCTextFieldTTF::attachWithIME();
    if (!bRet)
    {
        // Refused: no cursor without the keyboard.
        m_pCursor->setVisible(false);
    }
    return bRet;
}

bool CCTextField::detachWithIME()
{
    m_pCursor->setVisible(false);
    return CCTextFieldTTF::detachWithIME();
}

void CCTextField::didDetachWithIME()
{
    if (m_pCursor)
    {
        m_pCursor->setVisible(false);
    }
}

void CCTextField::draw(NodeVisitor* visitor)
{
    m_pCursor->setColor(ccc3(m_cursorColor.r, m_cursorColor.g, m_cursorColor.b));
    static_cast<CCTextFieldCursor*>(m_pCursor)->setAlpha(m_cursorColor.a);
    m_pCursor->setContentSize(CCSizeMake((float)m_nCursorWidth, getFontSize()));
    CCTextFieldTTF::draw(visitor);
}

const ccColor4B& CCTextField::getCursorColor()
{
    return m_cursorColor;
}

void CCTextField::setCursorColor(ccColor4B color)
{
    m_cursorColor = color;
}

int CCTextField::getCursorWidth()
{
    return m_nCursorWidth;
}

void CCTextField::setCursorWidth(int width)
{
    m_nCursorWidth = width;
}

int CCTextField::getMaxChar()
{
    return m_nMaxChar;
}

void CCTextField::setMaxChar(int nMaxChar)
{
    m_nMaxChar = nMaxChar;
}

void CCTextField::registerOnCharEventHandler(int nHandler)
{
    unregisterOnCharEventHandler();
    m_nCharEventHandler = nHandler;
}

void CCTextField::unregisterOnCharEventHandler()
{
    if (m_nCharEventHandler)
    {
        if (CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine())
        {
            pEngine->removeScriptHandler(m_nCharEventHandler);
        }
        m_nCharEventHandler = 0;
    }
}

int CCTextField::executeCharEvent(const char* text, int nValue)
{
    CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    return pEngine ? pEngine->executeTextFieldCharEvent(this, text, nValue) : 0;
}

float CCTextField::measureText(const std::string& text)
{
    int width = 0;
    int height = 0;
    if (text.empty() || !CCImage::calculateStringWidth(text.c_str(), width, height, CCImage::kAlignCenter,
                                                       getFontName(), (int)getFontSize()))
    {
        return 0;
    }
    return (float)width;
}

void CCTextField::moveCursorToEnd()
{
    m_pCursor->setPositionX(measureText(m_pInputText->c_str()));
}

// -- Taps ------------------------------------------------------------------------------------

bool CCTextField::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent)
{
    m_beginPos = CCDirector::sharedDirector()->convertToGL(pTouch->getLocationInView());
    return true;
}

void CCTextField::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent)
{
    CCPoint end = CCDirector::sharedDirector()->convertToGL(pTouch->getLocationInView());
    int dx = (int)(end.x - m_beginPos.x);
    int dy = (int)(end.y - m_beginPos.y);
    if (dx != 0 || dy != 0)
    {
        // A drag, not a tap.
        m_beginPos = ccp(-1, -1);
        return;
    }

    // Inside the label's fixed dimensions around its anchor point; a field without dimensions has
    // no inside.
    CCSize size = getDimensions();
    CCPoint point = convertTouchToNodeSpaceAR(pTouch);
    CCRect rect(-size.width / 2, -size.height / 2, size.width, size.height);
    if (size.width > 0 && size.height > 0 && rect.containsPoint(point))
    {
        attachWithIME();
    }
    else
    {
        detachWithIME();
    }
}

// -- Typing ----------------------------------------------------------------------------------

bool CCTextField::onTextFieldAttachWithIME(CCTextFieldTTF* sender)
{
    if (!m_pInputText->empty())
    {
        moveCursorToEnd();
    }
    return false;
}

bool CCTextField::onTextFieldDetachWithIME(CCTextFieldTTF* sender)
{
    return false;
}

bool CCTextField::onTextFieldInsertText(CCTextFieldTTF* sender, const char* text, int nLen)
{
    // Every insertion is the field's own: the engine's is always skipped.
    if (nLen == 1 && text[0] == '\n')
    {
        detachWithIME();
        return true;
    }
    if (m_nCharCount >= m_nMaxChar)
    {
        return true;
    }

    // Several characters at once (a paste, a composed word) go in only as far as the limit allows.
    std::string sInsert(text, nLen);
    if (ccUTF8CharCount(sInsert.c_str()) > m_nMaxChar - m_nCharCount)
    {
        sInsert = firstCharacters(sInsert, m_nMaxChar - m_nCharCount);
    }

    if (executeCharEvent(sInsert.c_str(), 1) != 0)
    {
        return true;
    }

    std::string sText(*m_pInputText);
    sText.append(sInsert);
    setString(sText.c_str());
    moveCursorToEnd();
    return true;
}

bool CCTextField::onTextFieldDeleteBackward(CCTextFieldTTF* sender, const char* delText, int nLen)
{
    // The deletion always happens; a handler's true answer only keeps the cursor where it is.
    if (executeCharEvent(delText, -1) != 0)
    {
        return false;
    }
    std::string sText(*m_pInputText);
    sText.erase(sText.size() >= (size_t)nLen ? sText.size() - nLen : 0);
    setString(sText.c_str());
    if (sText.empty())
    {
        m_pCursor->setPositionX(0);
    }
    else
    {
        moveCursorToEnd();
    }
    return false;
}

NS_CC_END
