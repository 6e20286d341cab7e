#ifndef __CCEDITBOXIMPLLINUX_H__
#define __CCEDITBOXIMPLLINUX_H__

#include "CCEditBoxImpl.h"
#include "label_nodes/CCLabelTTF.h"
#include "text_input_node/CCIMEDelegate.h"

#include <string>

NS_CC_EXT_BEGIN

/**
 * The edit box on Linux: the text (or the place holder) is a label inside the box, and typing
 * comes through the IME dispatcher, to which the box attaches while it is edited (the window's
 * SDL text input, or text that a headless run hands to the dispatcher). The return key ends the
 * editing; so does another input taking the keyboard.
 */
class CCEditBoxImplLinux : public CCEditBoxImpl, public CCIMEDelegate
{
public:
    CCEditBoxImplLinux(CCEditBox* pEditText);
    virtual ~CCEditBoxImplLinux();

    virtual bool initWithSize(const CCSize& size);
    virtual void setFont(const char* pFontName, int fontSize);
    virtual void setFontColor(const ccColor3B& color);
    virtual void setPlaceholderFont(const char* pFontName, int fontSize);
    virtual void setPlaceholderFontColor(const ccColor3B& color);
    virtual void setInputMode(EditBoxInputMode inputMode);
    virtual void setInputFlag(EditBoxInputFlag inputFlag);
    virtual void setMaxLength(int maxLength);
    virtual int getMaxLength();
    virtual void setReturnType(KeyboardReturnType returnType);
    virtual bool isEditing();

    virtual void setText(const char* pText);
    virtual const char* getText(void);
    virtual void setPlaceHolder(const char* pText);
    virtual void setPosition(const CCPoint& pos);
    virtual void setVisible(bool visible);
    virtual void setContentSize(const CCSize& size);
    virtual void setAnchorPoint(const CCPoint& anchorPoint);
    virtual void visit(void);
    virtual void onEnter(void);
    virtual void doAnimationWhenKeyboardMove(float duration, float distance);

    virtual void openKeyboard();
    virtual void closeKeyboard();

protected:
    virtual bool canAttachWithIME() { return true; }
    virtual bool canDetachWithIME() { return true; }
    virtual void didDetachWithIME();
    virtual void insertText(const char* text, int len);
    virtual void deleteBackward();
    virtual const char* getContentText();

private:
    // Shows the text (bullets for a password) or, without text, the place holder.
    void refreshLabels();
    // The box's content size keeps its labels centred vertically, with a small left margin.
    void layoutLabels();
    // Editing stops: the delegate and the script hear that it ended and returned.
    void endEditing();

    CCLabelTTF* m_pLabel;
    CCLabelTTF* m_pLabelPlaceHolder;
    EditBoxInputMode m_eEditBoxInputMode;
    EditBoxInputFlag m_eEditBoxInputFlag;
    KeyboardReturnType m_eKeyboardReturnType;

    std::string m_strText;
    std::string m_strPlaceHolder;

    ccColor3B m_colText;
    ccColor3B m_colPlaceHolder;

    int m_nMaxLength;
    CCSize m_EditSize;
    bool m_bEditing;
};

NS_CC_EXT_END

#endif
