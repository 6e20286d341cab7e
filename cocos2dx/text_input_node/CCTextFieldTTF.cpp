/*
 * Holds the typed text and the place-holder in two heap strings and shows one of them through
 * CCLabelTTF: the place-holder while the text is empty, otherwise the text or, in secure mode, one
 * bulletString per character. Keyboard input arrives from the IME dispatcher as insertText and
 * deleteBackward. Each of these first offers the event to the optional CCTextFieldDelegate, and a
 * true answer means the delegate handled it and the field does nothing more. Within this file,
 * setString is the only writer of the text and of m_nCharCount. Attaching and detaching also
 * switch the platform keyboard through the OpenGL view.
 */
#include "CCTextFieldTTF.h"

#include "CCDirector.h"
#include "CCEGLView.h"

NS_CC_BEGIN

int ccUTF8CharCount(const char* text)
{
    int n = 0;
    if (!text)
    {
        return 0;
    }
    // This counts characters, not bytes, and stops at the first NUL; for example, the bytes 61 C3
    // A9 give 2, because A9 is a continuation byte.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    {
        // Every byte but a continuation byte starts a character.
        if ((*p & 0xC0) != 0x80)
        {
            ++n;
        }
    }
    return n;
}

CCTextFieldTTF::CCTextFieldTTF()
    : m_pDelegate(NULL), m_nCharCount(0), m_pInputText(new std::string), m_pPlaceHolder(new std::string),
      m_bSecureTextEntry(false)
{
    // The default place-holder colour is a mid grey.
    m_ColorSpaceHolder.r = m_ColorSpaceHolder.g = m_ColorSpaceHolder.b = 127;
}

CCTextFieldTTF::~CCTextFieldTTF()
{
    CC_SAFE_DELETE(m_pInputText);
    CC_SAFE_DELETE(m_pPlaceHolder);
}

const char* CCTextFieldTTF::description()
{
    return "<CCTextFieldTTF>";
}

CCTextFieldTTF* CCTextFieldTTF::textFieldWithPlaceHolder(const char* placeholder, const CCSize& dimensions,
                                                         CCTextAlignment alignment, const char* fontName,
                                                         float fontSize)
{
    CCTextFieldTTF* pRet = new CCTextFieldTTF();
    // The label starts with an empty place-holder, and the real one is set afterwards by
    // setPlaceHolder, which shows it because no text has been typed yet.
    if (pRet && pRet->initWithPlaceHolder("", dimensions, alignment, fontName, fontSize))
    {
        pRet->autorelease();
        if (placeholder)
        {
            pRet->setPlaceHolder(placeholder);
        }
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

CCTextFieldTTF* CCTextFieldTTF::textFieldWithPlaceHolder(const char* placeholder, const char* fontName,
                                                         float fontSize)
{
    CCTextFieldTTF* pRet = new CCTextFieldTTF();
    if (pRet && pRet->initWithString("", fontName, fontSize))
    {
        pRet->autorelease();
        if (placeholder)
        {
            pRet->setPlaceHolder(placeholder);
        }
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

bool CCTextFieldTTF::initWithPlaceHolder(const char* placeholder, const CCSize& dimensions,
                                         CCTextAlignment alignment, const char* fontName, float fontSize)
{
    if (placeholder)
    {
        *m_pPlaceHolder = placeholder;
    }
    // With a null placeholder, the one already held is used, which is empty right after
    // construction.
    return CCLabelTTF::initWithString(m_pPlaceHolder->c_str(), fontName, fontSize, dimensions, alignment);
}

bool CCTextFieldTTF::initWithPlaceHolder(const char* placeholder, const char* fontName, float fontSize)
{
    if (placeholder)
    {
        *m_pPlaceHolder = placeholder;
    }
    return CCLabelTTF::initWithString(m_pPlaceHolder->c_str(), fontName, fontSize);
}

// -- Keyboard --------------------------------------------------------------------------------

bool CCTextFieldTTF::attachWithIME()
{
    bool bRet = CCIMEDelegate::attachWithIME();
    if (bRet)
    {
        // The keyboard is switched on only after the dispatcher accepted the attach; without a
        // view, only the dispatcher's state changes.
        if (CCEGLView* pGlView = CCDirector::sharedDirector()->getOpenGLView())
        {
            pGlView->setIMEKeyboardState(true);
        }
    }
    return bRet;
}

bool CCTextFieldTTF::detachWithIME()
{
    bool bRet = CCIMEDelegate::detachWithIME();
    if (bRet)
    {
        if (CCEGLView* pGlView = CCDirector::sharedDirector()->getOpenGLView())
        {
            pGlView->setIMEKeyboardState(false);
        }
    }
    return bRet;
}

bool CCTextFieldTTF::canAttachWithIME()
{
    // The delegate's answer is inverted, so true from onTextFieldAttachWithIME vetoes the attach.
    return m_pDelegate ? !m_pDelegate->onTextFieldAttachWithIME(this) : true;
}

bool CCTextFieldTTF::canDetachWithIME()
{
    return m_pDelegate ? !m_pDelegate->onTextFieldDetachWithIME(this) : true;
}

void CCTextFieldTTF::insertText(const char* text, int len)
{
    std::string sInsert(text, len);

    // A newline ends the input: what comes before it is inserted, the rest is dropped.
    std::string::size_type nPos = sInsert.find('\n');
    if (nPos != std::string::npos)
    {
        // len becomes the byte count before the newline; for example, "ab\ncd" with len 5 inserts
        // "ab", drops "cd", and then offers "\n" to the delegate.
        len = (int)nPos;
        sInsert.erase(nPos);
    }

    if (len > 0)
    {
        // If the delegate takes the text, the function returns here, before the newline handling
        // below.
        if (m_pDelegate && m_pDelegate->onTextFieldInsertText(this, sInsert.c_str(), len))
        {
            return;
        }
        std::string sText(*m_pInputText);
        sText.append(sInsert);
        setString(sText.c_str());
    }

    // Without a newline the field stays attached.
    if (nPos == std::string::npos)
    {
        return;
    }

    // The delegate may take the return key itself; otherwise it closes the keyboard.
    if (m_pDelegate && m_pDelegate->onTextFieldInsertText(this, "\n", 1))
    {
        return;
    }
    // detachWithIME still asks canDetachWithIME, so the delegate can keep the keyboard open.
    detachWithIME();
}

void CCTextFieldTTF::deleteBackward()
{
    int nStrLen = (int)m_pInputText->length();
    if (!nStrLen)
    {
        return;
    }

    // The whole last character, however many bytes it takes.
    int nDeleteLen = 1;
    // This steps back over continuation bytes to find where the last character starts; for "aé"
    // (61 C3 A9), nStrLen is 3, A9 raises nDeleteLen to 2, and C3 stops the loop, so 2 bytes go.
    while (nDeleteLen < nStrLen && 0x80 == (0xC0 & (unsigned char)m_pInputText->at(nStrLen - nDeleteLen)))
    {
        ++nDeleteLen;
    }

    // The delegate sees the character before it goes; the text it may set meanwhile does not change
    // what this deletion leaves.
    std::string sDeleted = m_pInputText->substr(nStrLen - nDeleteLen);
    // Both pieces are copied before the delegate runs, so a setString from the delegate cannot
    // shift them.
    std::string sRemaining = m_pInputText->substr(0, nStrLen - nDeleteLen);
    if (m_pDelegate && m_pDelegate->onTextFieldDeleteBackward(this, sDeleted.c_str(), nDeleteLen))
    {
        // A true answer skips the deletion, leaving the text as the delegate left it.
        return;
    }

    setString(sRemaining.c_str());
}

const char* CCTextFieldTTF::getContentText()
{
    // The dispatcher's getContentText returns this, the raw text and never the bullets.
    return m_pInputText->c_str();
}

// -- Drawing ---------------------------------------------------------------------------------

void CCTextFieldTTF::draw(NodeVisitor* visitor)
{
    // A true answer from onDraw replaces the whole drawing, including the place-holder.
    if (m_pDelegate && m_pDelegate->onDraw(this))
    {
        return;
    }
    if (m_pInputText->length())
    {
        CCLabelTTF::draw(visitor);
        return;
    }

    // The place holder, in its own colour.
    ccColor3B color = getColor();
    // The colour is swapped only for this draw and then restored, so getColor still reports the
    // text colour.
    setColor(m_ColorSpaceHolder);
    CCLabelTTF::draw(visitor);
    setColor(color);
}

const ccColor3B& CCTextFieldTTF::getColorSpaceHolder()
{
    return m_ColorSpaceHolder;
}

void CCTextFieldTTF::setColorSpaceHolder(const ccColor3B& color)
{
    m_ColorSpaceHolder = color;
}

// -- Text ------------------------------------------------------------------------------------

void CCTextFieldTTF::setString(const char* text)
{
    static const char bulletString[] = {(char)0xe2, (char)0x80, (char)0xa2, (char)0x00};

    *m_pInputText = text ? text : "";
    // The count comes from the typed text, so secure mode still counts real characters.
    m_nCharCount = ccUTF8CharCount(m_pInputText->c_str());

    std::string displayText = *m_pInputText;
    if (m_bSecureTextEntry)
    {
        displayText.clear();
        for (int i = 0; i < m_nCharCount; ++i)
        {
            // One copy per character, not per byte: "aé" shows two copies.
            displayText.append(bulletString);
        }
    }

    // Without text, the place holder shows.
    if (m_pInputText->empty())
    {
        // The place-holder shows as it is, even in secure mode.
        CCLabelTTF::setString(m_pPlaceHolder->c_str());
    }
    else
    {
        CCLabelTTF::setString(displayText.c_str());
    }
}

const char* CCTextFieldTTF::getString(void)
{
    return m_pInputText->c_str();
}

void CCTextFieldTTF::setPlaceHolder(const char* text)
{
    *m_pPlaceHolder = text ? text : "";
    // While text is present only the stored string changes; the label picks it up the next time
    // the text becomes empty.
    if (m_pInputText->empty())
    {
        CCLabelTTF::setString(m_pPlaceHolder->c_str());
    }
}

const char* CCTextFieldTTF::getPlaceHolder(void)
{
    return m_pPlaceHolder->c_str();
}

void CCTextFieldTTF::setSecureTextEntry(bool value)
{
    if (m_bSecureTextEntry != value)
    {
        m_bSecureTextEntry = value;
        // The copy gives setString a pointer that does not point into the string it overwrites.
        std::string text = *m_pInputText;
        setString(text.c_str());
    }
}

bool CCTextFieldTTF::isSecureTextEntry()
{
    return m_bSecureTextEntry;
}

NS_CC_END
