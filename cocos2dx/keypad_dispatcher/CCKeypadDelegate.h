#ifndef __CCKEYPAD_DELEGATE_H__
#define __CCKEYPAD_DELEGATE_H__

#include "cocoa/CCObject.h"

NS_CC_BEGIN

// Receives the device's back and menu keys (Escape and Menu on a desktop keyboard).
class CC_DLL CCKeypadDelegate
{
public:
    virtual ~CCKeypadDelegate() {}
    virtual void keyBackClicked() {}
    virtual void keyMenuClicked() {}
};

/**
 * A keypad delegate registered with the dispatcher. The handler retains its delegate (when the
 * delegate is a CCObject).
 */
class CC_DLL CCKeypadHandler : public CCObject
{
public:
    CCKeypadHandler() : m_pDelegate(NULL) {}
    virtual ~CCKeypadHandler(void);

    CCKeypadDelegate* getDelegate() { return m_pDelegate; }
    void setDelegate(CCKeypadDelegate* pDelegate);

    virtual bool initWithDelegate(CCKeypadDelegate* pDelegate);

    static CCKeypadHandler* handlerWithDelegate(CCKeypadDelegate* pDelegate);

protected:
    CCKeypadDelegate* m_pDelegate;
};

NS_CC_END

#endif
