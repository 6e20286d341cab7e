/*
 * CCEditBoxImpl is the abstract interface each platform implements to show an edit box's text and
 * take its typing. A CCEditBox gets one from __createSystemEditBox, calls initWithSize on it once,
 * and then forwards its setters and node calls (position, visibility, size, anchor, visit,
 * onEnter). The impl keeps a pointer back to its box and the box's delegate; it owns neither.
 */
#ifndef __CCEditBoxIMPL_H__
#define __CCEditBoxIMPL_H__

#include "CCEditBox.h"
#include "ExtensionMacros.h"

NS_CC_EXT_BEGIN

// The platform's part of an edit box: showing the text and taking the typing.
class CCEditBoxImpl
{
public:
    // The delegate stays NULL until the box passes one on through setDelegate.
    CCEditBoxImpl(CCEditBox* pEditBox) : m_pDelegate(NULL), m_pEditBox(pEditBox) {}
    virtual ~CCEditBoxImpl() {}

    virtual bool initWithSize(const CCSize& size) = 0;
    virtual void setFont(const char* pFontName, int fontSize) = 0;
    virtual void setFontColor(const ccColor3B& color) = 0;
    virtual void setPlaceholderFont(const char* pFontName, int fontSize) = 0;
    virtual void setPlaceholderFontColor(const ccColor3B& color) = 0;
    virtual void setInputMode(EditBoxInputMode inputMode) = 0;
    virtual void setInputFlag(EditBoxInputFlag inputFlag) = 0;
    virtual void setMaxLength(int maxLength) = 0;
    virtual int getMaxLength() = 0;
    virtual void setReturnType(KeyboardReturnType returnType) = 0;
    virtual bool isEditing() = 0;

    virtual void setText(const char* pText) = 0;
    virtual const char* getText(void) = 0;
    virtual void setPlaceHolder(const char* pText) = 0;
    virtual void doAnimationWhenKeyboardMove(float duration, float distance) = 0;

    virtual void openKeyboard() = 0;
    virtual void closeKeyboard() = 0;

    virtual void setPosition(const CCPoint& pos) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setContentSize(const CCSize& size) = 0;
    virtual void setAnchorPoint(const CCPoint& anchorPoint) = 0;
    // This takes no visitor; CCEditBox::visit calls it after the box itself has been visited.
    virtual void visit(void) = 0;
    virtual void onEnter(void) = 0;

    void setDelegate(CCEditBoxDelegate* pDelegate) { m_pDelegate = pDelegate; };
    CCEditBoxDelegate* getDelegate() { return m_pDelegate; };
    CCEditBox* getCCEditBox() { return m_pEditBox; };

protected:
    CCEditBoxDelegate* m_pDelegate;
    CCEditBox* m_pEditBox;
};

// The platform's implementation for an edit box; the edit box deletes it.
CCEditBoxImpl* __createSystemEditBox(CCEditBox* pEditBox);

NS_CC_EXT_END

#endif
