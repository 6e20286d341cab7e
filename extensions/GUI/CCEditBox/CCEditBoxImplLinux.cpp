/*
 * Shows an edit box's text, or its place holder, through two labels added as children of the box,
 * and takes typing from the IME dispatcher. initWithSize creates the labels. Until it runs, the
 * layout, refresh and font setters do nothing. openKeyboard attaches to the dispatcher and starts
 * editing, and insertText and deleteBackward change m_strText. closeKeyboard detaches, and the
 * dispatcher's didDetachWithIME ends editing through endEditing, which reports to the delegate and
 * the script. Every change to the text, the place holder or the input flag goes through
 * refreshLabels, which decides which label shows.
 */
#include "CCEditBoxImplLinux.h"

#include "CCDirector.h"
#include "CCEGLView.h"
#include "support/CCPointExtension.h"
#include "text_input_node/CCTextFieldTTF.h"

NS_CC_EXT_BEGIN

namespace
{
// Left margin of the text inside the box, in points.
const float kLabelMargin = 5.0f;
// The font the labels start with.
const char* const kDefaultFont = "Helvetica";
const float kDefaultFontSize = 20.0f;
} // namespace

// The platform's factory: each edit box gets its own Linux implementation, built around that box.
CCEditBoxImpl* __createSystemEditBox(CCEditBox* pEditBox)
{
    return new CCEditBoxImplLinux(pEditBox);
}

// A max length of -1 means no limit, because insertText trims only when the limit is above zero.
CCEditBoxImplLinux::CCEditBoxImplLinux(CCEditBox* pEditText)
    : CCEditBoxImpl(pEditText), m_pLabel(NULL), m_pLabelPlaceHolder(NULL),
      m_eEditBoxInputMode(kEditBoxInputModeSingleLine),
      m_eEditBoxInputFlag(kEditBoxInputFlagInitialCapsAllCharacters),
      m_eKeyboardReturnType(kKeyboardReturnTypeDefault), m_colText(ccWHITE), m_colPlaceHolder(ccGRAY),
      m_nMaxLength(-1), m_bEditing(false)
{
}

CCEditBoxImplLinux::~CCEditBoxImplLinux()
{
    // The labels are the box's children and go with it.
}

// With the anchor at (0, 0.5) and the position that layoutLabels sets at half the height, both
// labels are centred vertically and start at the left margin.
bool CCEditBoxImplLinux::initWithSize(const CCSize& size)
{
    m_EditSize = size;

    m_pLabel = CCLabelTTF::create("", kDefaultFont, kDefaultFontSize);
    m_pLabel->setAnchorPoint(ccp(0, 0.5f));
    m_pLabel->setColor(m_colText);
    m_pEditBox->addChild(m_pLabel);

    m_pLabelPlaceHolder = CCLabelTTF::create("", kDefaultFont, kDefaultFontSize);
    m_pLabelPlaceHolder->setAnchorPoint(ccp(0, 0.5f));
    m_pLabelPlaceHolder->setColor(m_colPlaceHolder);
    m_pEditBox->addChild(m_pLabelPlaceHolder);

    layoutLabels();
    refreshLabels();
    return true;
}

void CCEditBoxImplLinux::layoutLabels()
{
    if (!m_pLabel)
    {
        return;
    }
    // For a 200x40 box both labels sit at (5, 20).
    CCPoint pos = ccp(kLabelMargin, m_EditSize.height / 2);
    m_pLabel->setPosition(pos);
    m_pLabelPlaceHolder->setPosition(pos);
}

void CCEditBoxImplLinux::refreshLabels()
{
    if (!m_pLabel)
    {
        return;
    }
    // Empty text shows the place holder, even while the box is being edited.
    if (m_strText.empty())
    {
        m_pLabel->setVisible(false);
        m_pLabelPlaceHolder->setString(m_strPlaceHolder.c_str());
        m_pLabelPlaceHolder->setVisible(true);
        return;
    }
    std::string shown = m_strText;
    if (m_eEditBoxInputFlag == kEditBoxInputFlagPassword)
    {
        shown.clear();
        // Counts UTF-8 characters rather than bytes, so a three-character password of any byte
        // length shows three bullets.
        for (int i = ccUTF8CharCount(m_strText.c_str()); i > 0; --i)
        {
            shown += "\xe2\x80\xa2";
        }
    }
    m_pLabel->setString(shown.c_str());
    m_pLabel->setVisible(true);
    m_pLabelPlaceHolder->setVisible(false);
}

void CCEditBoxImplLinux::setFont(const char* pFontName, int fontSize)
{
    if (m_pLabel)
    {
        m_pLabel->setFontName(pFontName);
        // A size of zero or less changes only the font name and keeps the current size.
        if (fontSize > 0)
        {
            m_pLabel->setFontSize((float)fontSize);
        }
    }
}

void CCEditBoxImplLinux::setFontColor(const ccColor3B& color)
{
    m_colText = color;
    if (m_pLabel)
    {
        m_pLabel->setColor(color);
    }
}

void CCEditBoxImplLinux::setPlaceholderFont(const char* pFontName, int fontSize)
{
    if (m_pLabelPlaceHolder)
    {
        m_pLabelPlaceHolder->setFontName(pFontName);
        if (fontSize > 0)
        {
            m_pLabelPlaceHolder->setFontSize((float)fontSize);
        }
    }
}

void CCEditBoxImplLinux::setPlaceholderFontColor(const ccColor3B& color)
{
    m_colPlaceHolder = color;
    if (m_pLabelPlaceHolder)
    {
        m_pLabelPlaceHolder->setColor(color);
    }
}

void CCEditBoxImplLinux::setInputMode(EditBoxInputMode inputMode)
{
    m_eEditBoxInputMode = inputMode;
}

void CCEditBoxImplLinux::setInputFlag(EditBoxInputFlag inputFlag)
{
    m_eEditBoxInputFlag = inputFlag;
    // Refreshes at once, so switching into or out of password mode re-masks the text that is
    // already shown.
    refreshLabels();
}

void CCEditBoxImplLinux::setMaxLength(int maxLength)
{
    m_nMaxLength = maxLength;
}

int CCEditBoxImplLinux::getMaxLength()
{
    return m_nMaxLength;
}

void CCEditBoxImplLinux::setReturnType(KeyboardReturnType returnType)
{
    m_eKeyboardReturnType = returnType;
}

bool CCEditBoxImplLinux::isEditing()
{
    return m_bEditing;
}

void CCEditBoxImplLinux::setText(const char* pText)
{
    // NULL becomes an empty string, which brings the place holder back.
    m_strText = pText ? pText : "";
    refreshLabels();
}

const char* CCEditBoxImplLinux::getText(void)
{
    return m_strText.c_str();
}

void CCEditBoxImplLinux::setPlaceHolder(const char* pText)
{
    m_strPlaceHolder = pText ? pText : "";
    refreshLabels();
}

void CCEditBoxImplLinux::setPosition(const CCPoint& pos) {}

void CCEditBoxImplLinux::setVisible(bool visible) {}

// Only the labels' vertical centring follows the new size.
void CCEditBoxImplLinux::setContentSize(const CCSize& size)
{
    m_EditSize = size;
    layoutLabels();
}

void CCEditBoxImplLinux::setAnchorPoint(const CCPoint& anchorPoint) {}

void CCEditBoxImplLinux::visit(void) {}

void CCEditBoxImplLinux::onEnter(void) {}

void CCEditBoxImplLinux::doAnimationWhenKeyboardMove(float duration, float distance) {}

// -- Editing ---------------------------------------------------------------------------------

void CCEditBoxImplLinux::openKeyboard()
{
    // Read before attaching, so a second open while the box is already editing only restores the
    // keyboard and does not report a second start.
    bool bWasEditing = m_bEditing;
    // If the dispatcher refuses the attach, the box stays as it was.
    if (!attachWithIME())
    {
        return;
    }
    m_bEditing = true;
    if (CCEGLView* pView = CCDirector::sharedDirector()->getOpenGLView())
    {
        pView->setIMEKeyboardState(true);
    }
    if (bWasEditing)
    {
        // Only the keyboard came back (a touch elsewhere had closed it).
        return;
    }
    if (m_pDelegate != NULL)
    {
        m_pDelegate->editBoxEditingDidBegin(m_pEditBox);
    }
    m_pEditBox->raiseScriptEvent("began");
}

void CCEditBoxImplLinux::closeKeyboard()
{
    // Closing a box that is not editing does nothing.
    if (!m_bEditing)
    {
        return;
    }
    if (CCEGLView* pView = CCDirector::sharedDirector()->getOpenGLView())
    {
        pView->setIMEKeyboardState(false);
    }
    // The dispatcher tells didDetachWithIME, which ends the editing; its handlers may free the box
    // and this with it, so nothing comes after.
    detachWithIME();
}

void CCEditBoxImplLinux::didDetachWithIME()
{
    // The guard limits endEditing to one call per editing session, even if the detach is reported
    // again.
    if (m_bEditing)
    {
        endEditing();
    }
}

void CCEditBoxImplLinux::endEditing()
{
    // Cleared before any handler runs, so handlers see the box as no longer editing.
    m_bEditing = false;
    // Handlers may drop the last reference to the box.
    CCEditBox* pEditBox = m_pEditBox;
    pEditBox->retain();
    if (m_pDelegate != NULL)
    {
        m_pDelegate->editBoxEditingDidEnd(pEditBox);
        // Ending always reports a return as well, whether the return key or another input took the
        // keyboard.
        m_pDelegate->editBoxReturn(pEditBox);
    }
    pEditBox->raiseScriptEvent("ended");
    pEditBox->raiseScriptEvent("return");
    pEditBox->release();
}

void CCEditBoxImplLinux::insertText(const char* text, int len)
{
    // The input is len bytes and is not NUL-terminated.
    std::string sInsert(text, len);
    std::string::size_type nPos = sInsert.find('\n');
    if (nPos != std::string::npos)
    {
        // Drops everything from the first newline onward. For example, "ab\ncd" inserts "ab" and
        // then closes the keyboard.
        sInsert.erase(nPos);
    }

    if (!sInsert.empty())
    {
        // Only as many characters as the limit leaves room for.
        if (m_nMaxLength > 0)
        {
            // Room is counted in characters. With a limit of 5 and 3 characters already entered,
            // the room is 2.
            int room = m_nMaxLength - ccUTF8CharCount(m_strText.c_str());
            size_t cut = 0;
            int count = 0;
            for (; cut < sInsert.size(); ++cut)
            {
                // Only lead bytes count as characters; continuation bytes (10xxxxxx) never do. The
                // cut therefore lands on the lead byte of the first character that does not fit,
                // and never splits a multi-byte character. With a room of 2, "abcd" stops at 'c'
                // with cut 2 and keeps "ab".
                if (((unsigned char)sInsert[cut] & 0xC0) != 0x80)
                {
                    if (count == room)
                    {
                        break;
                    }
                    ++count;
                }
            }
            // A full or overfull box (room of zero or less) takes none of the text.
            sInsert.erase(room > 0 ? cut : 0);
        }
        if (!sInsert.empty())
        {
            m_strText += sInsert;
            refreshLabels();
            // Holds the box, because the change handlers may release its last other reference.
            m_pEditBox->retain();
            if (m_pDelegate != NULL)
            {
                m_pDelegate->editBoxTextChanged(m_pEditBox, m_strText);
            }
            m_pEditBox->raiseScriptEvent("changed");
            m_pEditBox->release();
        }
    }

    if (nPos != std::string::npos)
    {
        // Runs last, after the change has been reported, because closing can free the box and this
        // object with it.
        closeKeyboard();
    }
}

void CCEditBoxImplLinux::deleteBackward()
{
    if (m_strText.empty())
    {
        return;
    }
    // Walks back over continuation bytes to the lead byte of the last character, so one call
    // removes one whole character. It stops at index 0 at the latest.
    size_t n = m_strText.size() - 1;
    while (n > 0 && ((unsigned char)m_strText[n] & 0xC0) == 0x80)
    {
        --n;
    }
    m_strText.erase(n);
    refreshLabels();
    m_pEditBox->retain();
    if (m_pDelegate != NULL)
    {
        m_pDelegate->editBoxTextChanged(m_pEditBox, m_strText);
    }
    m_pEditBox->raiseScriptEvent("changed");
    m_pEditBox->release();
}

// The dispatcher reads the text through this method; it returns the same string as getText.
const char* CCEditBoxImplLinux::getContentText()
{
    return m_strText.c_str();
}

NS_CC_EXT_END
