#ifndef __CC_TEXT_FIELD_H__
#define __CC_TEXT_FIELD_H__

#include "CCIMEDelegate.h"
#include "label_nodes/CCLabelTTF.h"

#include <string>

NS_CC_BEGIN

class CCTextFieldTTF;

/**
 * Consulted by a text field before it attaches, detaches, inserts, deletes and draws: answering
 * true refuses (or, for drawing, does it instead of the field).
 */
class CC_DLL CCTextFieldDelegate
{
public:
    virtual ~CCTextFieldDelegate() {}

    virtual bool onTextFieldAttachWithIME(CCTextFieldTTF* sender)
    {
        CC_UNUSED_PARAM(sender);
        return false;
    }
    virtual bool onTextFieldDetachWithIME(CCTextFieldTTF* sender)
    {
        CC_UNUSED_PARAM(sender);
        return false;
    }
    // text is UTF-8 of nLen bytes; "\n" alone for the return key.
    virtual bool onTextFieldInsertText(CCTextFieldTTF* sender, const char* text, int nLen)
    {
        CC_UNUSED_PARAM(sender);
        CC_UNUSED_PARAM(text);
        CC_UNUSED_PARAM(nLen);
        return false;
    }
    // delText is the last character (nLen bytes) about to go.
    virtual bool onTextFieldDeleteBackward(CCTextFieldTTF* sender, const char* delText, int nLen)
    {
        CC_UNUSED_PARAM(sender);
        CC_UNUSED_PARAM(delText);
        CC_UNUSED_PARAM(nLen);
        return false;
    }
    virtual bool onDraw(CCTextFieldTTF* sender)
    {
        CC_UNUSED_PARAM(sender);
        return false;
    }
};

/**
 * A TTF label that takes typed text while it is attached to the keyboard (the IME dispatcher).
 * With no text it shows its place holder in the place-holder colour. Attaching opens the view's
 * keyboard, detaching closes it; the return key detaches.
 */
class CC_DLL CCTextFieldTTF : public CCLabelTTF, public CCIMEDelegate
{
public:
    CCTextFieldTTF();
    virtual ~CCTextFieldTTF();

    const char* description();

    static CCTextFieldTTF* textFieldWithPlaceHolder(const char* placeholder, const CCSize& dimensions,
                                                    CCTextAlignment alignment, const char* fontName,
                                                    float fontSize);
    static CCTextFieldTTF* textFieldWithPlaceHolder(const char* placeholder, const char* fontName,
                                                    float fontSize);
    bool initWithPlaceHolder(const char* placeholder, const CCSize& dimensions, CCTextAlignment alignment,
                             const char* fontName, float fontSize);
    bool initWithPlaceHolder(const char* placeholder, const char* fontName, float fontSize);

    // Attaching opens the view's keyboard; detaching closes it.
    virtual bool attachWithIME();
    virtual bool detachWithIME();

    // Not retained.
    CC_SYNTHESIZE(CCTextFieldDelegate*, m_pDelegate, Delegate);
    // Characters (not bytes) of the typed text.
    CC_SYNTHESIZE_READONLY(int, m_nCharCount, CharCount);

    virtual const ccColor3B& getColorSpaceHolder();
    virtual void setColorSpaceHolder(const ccColor3B& color);

    // The typed text (the place holder shows when it is empty).
    virtual void setString(const char* text);
    virtual const char* getString(void);

    virtual void setPlaceHolder(const char* text);
    virtual const char* getPlaceHolder(void);

    // Shows a bullet for each character instead of the text.
    virtual void setSecureTextEntry(bool value);
    virtual bool isSecureTextEntry();

    virtual void draw(NodeVisitor* visitor = NULL);

protected:
    virtual bool canAttachWithIME();
    virtual bool canDetachWithIME();
    virtual void insertText(const char* text, int len);
    virtual void deleteBackward();
    virtual const char* getContentText();

    std::string* m_pInputText;
    std::string* m_pPlaceHolder;
    ccColor3B m_ColorSpaceHolder;
    bool m_bSecureTextEntry;
};

// The number of UTF-8 characters in a text.
int ccUTF8CharCount(const char* text);

NS_CC_END

#endif
