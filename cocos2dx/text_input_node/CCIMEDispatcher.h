#ifndef __CC_IME_DISPATCHER_H__
#define __CC_IME_DISPATCHER_H__

#include "CCIMEDelegate.h"

NS_CC_BEGIN

/**
 * Routes typed text from the platform to the one attached input delegate, and tells every
 * delegate about the keyboard showing and hiding. One per process (sharedDispatcher).
 */
class CC_DLL CCIMEDispatcher
{
public:
    ~CCIMEDispatcher();

    static CCIMEDispatcher* sharedDispatcher();

    // Typed text for the attached delegate; ignored without one, or for empty or null text.
    void dispatchInsertText(const char* pText, int nLen);
    // The delete key for the attached delegate; ignored without one.
    void dispatchDeleteBackward();

    // The attached delegate's text; "" without one.
    const char* getContentText();

    void dispatchKeyboardWillShow(CCIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(CCIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(CCIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(CCIMEKeyboardNotificationInfo& info);

    // Whether some delegate is attached now.
    bool hasDelegateWithIME() const;

    // Detaches the attached delegate (without asking it) and forgets every delegate: used when
    // the game's world is torn down and every delegate is about to go.
    void removeAllDelegates();

protected:
    friend class CCIMEDelegate;

    void addDelegate(CCIMEDelegate* pDelegate);
    bool attachDelegateWithIME(CCIMEDelegate* pDelegate);
    bool detachDelegateWithIME(CCIMEDelegate* pDelegate);
    void removeDelegate(CCIMEDelegate* pDelegate);

private:
    CCIMEDispatcher();

    class Impl;
    Impl* m_pImpl;
};

NS_CC_END

#endif
