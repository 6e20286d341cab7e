#ifndef __CCEDITTEXT_H__
#define __CCEDITTEXT_H__

#include "ExtensionMacros.h"
#include "GUI/CCControlExtension/CCControlButton.h"
#include "text_input_node/CCIMEDelegate.h"

#include <string>

NS_CC_EXT_BEGIN

enum KeyboardReturnType
{
    kKeyboardReturnTypeDefault = 0,
    kKeyboardReturnTypeDone,
    kKeyboardReturnTypeSend,
    kKeyboardReturnTypeSearch,
    kKeyboardReturnTypeGo
};

// What kind of text the keyboard is for.
enum EditBoxInputMode
{
    kEditBoxInputModeAny = 0,
    kEditBoxInputModeEmailAddr,
    kEditBoxInputModeNumeric,
    kEditBoxInputModePhoneNumber,
    kEditBoxInputModeUrl,
    kEditBoxInputModeDecimal,
    kEditBoxInputModeSingleLine
};

// How the text is shown and corrected.
enum EditBoxInputFlag
{
    kEditBoxInputFlagPassword = 0,
    kEditBoxInputFlagSensitive,
    kEditBoxInputFlagInitialCapsWord,
    kEditBoxInputFlagInitialCapsSentence,
    kEditBoxInputFlagInitialCapsAllCharacters
};

class CCEditBox;
class CCEditBoxImpl;

// Told as the user edits an edit box.
class CCEditBoxDelegate
{
public:
    virtual ~CCEditBoxDelegate() {}
    virtual void editBoxEditingDidBegin(CCEditBox* editBox) {}
    virtual void editBoxEditingDidEnd(CCEditBox* editBox) {}
    virtual void editBoxTextChanged(CCEditBox* editBox, const std::string& text) {}
    // Editing ended (the return key, or the keyboard went to another field).
    virtual void editBoxReturn(CCEditBox* editBox) = 0;
};

/**
 * A button that edits a line of text: a tap opens the keyboard, typed text shows in the box, and
 * the return key ends the editing. The platform part (CCEditBoxImpl) does the editing; on Linux it
 * takes the window's text input through the IME dispatcher (and in headless runs whatever text is
 * handed to the dispatcher).
 *
 * The delegate and the script edit-box handler ("began", "ended", "changed" and "return", with the
 * edit box) hear of the editing.
 */
class CCEditBox : public CCControlButton, public CCIMEDelegate
{
public:
    CCEditBox(void);
    virtual ~CCEditBox(void);

    // The pressed and disabled backgrounds are optional.
    static CCEditBox* create(const CCSize& size, CCScale9Sprite* pNormal9SpriteBg,
                             CCScale9Sprite* pPressed9SpriteBg = NULL,
                             CCScale9Sprite* pDisabled9SpriteBg = NULL);
    bool initWithSizeAndBackgroundSprite(const CCSize& size, CCScale9Sprite* pNormal9SpriteBg);

    // Not retained.
    void setDelegate(CCEditBoxDelegate* pDelegate);
    CCEditBoxDelegate* getDelegate();

    // The Lua handler of the editing events, replacing (and releasing) the one held before.
    void registerScriptEditBoxHandler(int handler);
    void unregisterScriptEditBoxHandler(void);
    int getScriptEditBoxHandler(void) { return m_nScriptEditBoxHandler; }

    void setText(const char* pText);
    const char* getText(void);

    void setFont(const char* pFontName, int fontSize);
    void setFontName(const char* pFontName);
    void setFontSize(int fontSize);
    void setFontColor(const ccColor3B& color);
    void setPlaceholderFont(const char* pFontName, int fontSize);
    void setPlaceholderFontName(const char* pFontName);
    void setPlaceholderFontSize(int fontSize);
    void setPlaceholderFontColor(const ccColor3B& color);
    // Shown while the text is empty.
    void setPlaceHolder(const char* pText);
    const char* getPlaceHolder(void);

    void setInputMode(EditBoxInputMode inputMode);
    // The most characters the text takes; 0 or less for no limit.
    void setMaxLength(int maxLength);
    int getMaxLength();
    void setInputFlag(EditBoxInputFlag inputFlag);
    void setReturnType(KeyboardReturnType returnType);

    // Opens or closes the keyboard as a tap or the return key does.
    void openKeyboard();
    void closeKeyboard();
    bool isEditing();

    virtual void setPosition(const CCPoint& pos);
    virtual void setVisible(bool visible);
    virtual void setContentSize(const CCSize& size);
    virtual void setAnchorPoint(const CCPoint& anchorPoint);
    virtual void visit(NodeVisitor* visitor = NULL);
    virtual void onEnter(void);
    // Leaving the stage ends the editing.
    virtual void onExit(void);

    virtual void keyboardWillShow(CCIMEKeyboardNotificationInfo& info);
    virtual void keyboardDidShow(CCIMEKeyboardNotificationInfo& info);
    virtual void keyboardWillHide(CCIMEKeyboardNotificationInfo& info);
    virtual void keyboardDidHide(CCIMEKeyboardNotificationInfo& info);

    // A tap that ends inside the box.
    void touchDownAction(CCObject* sender, CCControlEvent controlEvent);

    // Raises the script edit-box event of that name ("began", "ended", "changed", "return").
    void raiseScriptEvent(const char* pEventName);

protected:
    CCEditBoxImpl* m_pEditBoxImpl;
    CCEditBoxDelegate* m_pDelegate;

    EditBoxInputMode m_eEditBoxInputMode;
    EditBoxInputFlag m_eEditBoxInputFlag;
    KeyboardReturnType m_eKeyboardReturnType;

    std::string m_strText;
    std::string m_strPlaceHolder;

    std::string m_strFontName;
    std::string m_strPlaceholderFontName;

    int m_nFontSize;
    int m_nPlaceholderFontSize;

    ccColor3B m_colText;
    ccColor3B m_colPlaceHolder;

    int m_nMaxLength;
    float m_fAdjustHeight;
    int m_nScriptEditBoxHandler;
};

NS_CC_EXT_END

#endif
