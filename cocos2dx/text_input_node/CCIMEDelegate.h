#ifndef __CC_IME_DELEGATE_H__
#define __CC_IME_DELEGATE_H__

#include "cocoa/CCGeometry.h"

NS_CC_BEGIN

// What the platform tells about the on-screen keyboard appearing or going.
typedef struct
{
    CCRect begin;   // the soft keyboard rectangle when animation begins
    CCRect end;     // the soft keyboard rectangle when animation ends
    float duration; // the soft keyboard animation duration
} CCIMEKeyboardNotificationInfo;

/**
 * Something that takes typed text (a text field). Every delegate is known to the IME dispatcher
 * from construction to destruction; at most one of them is attached to the keyboard at a time
 * and receives the text.
 */
class CC_DLL CCIMEDelegate
{
public:
    virtual ~CCIMEDelegate();

    // Asks to become the delegate that receives text; false when refused.
    virtual bool attachWithIME();
    // Asks to stop receiving text; false when refused or not attached.
    virtual bool detachWithIME();

protected:
    friend class CCIMEDispatcher;

    // Whether the delegate agrees to be attached / detached now.
    virtual bool canAttachWithIME() { return false; }
    virtual void didAttachWithIME() {}
    virtual bool canDetachWithIME() { return false; }
    virtual void didDetachWithIME() {}

    // Text typed while attached (UTF-8, len bytes); "\n" for the return key.
    virtual void insertText(const char* text, int len)
    {
        (void)text;
        (void)len;
    }
    // The delete (backspace) key while attached.
    virtual void deleteBackward() {}

    // The text the delegate holds.
    virtual const char* getContentText() { return 0; }

    virtual void keyboardWillShow(CCIMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardDidShow(CCIMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardWillHide(CCIMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardDidHide(CCIMEKeyboardNotificationInfo& info) { (void)info; }

protected:
    CCIMEDelegate();
};

NS_CC_END

#endif
