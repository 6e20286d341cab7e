#ifndef __CCKEYPAD_DISPATCHER_H__
#define __CCKEYPAD_DISPATCHER_H__

#include "CCKeypadDelegate.h"
#include "cocoa/CCArray.h"
#include <vector>

NS_CC_BEGIN

typedef enum
{
    // the back key clicked msg
    kTypeBackClicked = 1,
    kTypeMenuClicked,
} ccKeypadMSGType;

/**
 * Hands the back and menu keys to every registered delegate, in the order they were added.
 * Delegates added or removed while a key is being dispatched take effect, in the order asked
 * for, once the outermost dispatch has finished.
 */
class CC_DLL CCKeypadDispatcher : public CCObject
{
public:
    CCKeypadDispatcher();
    ~CCKeypadDispatcher();

    void addDelegate(CCKeypadDelegate* pDelegate);
    void removeDelegate(CCKeypadDelegate* pDelegate);
    // Removes every delegate, those whose addition is still deferred included; asked during a
    // dispatch, it takes effect with the other deferred changes, after the ones asked before it.
    void removeAllDelegates();

    // Immediate forms, for use outside a dispatch. A delegate is registered at most once.
    void forceAddDelegate(CCKeypadDelegate* pDelegate);
    void forceRemoveDelegate(CCKeypadDelegate* pDelegate);

    // Tells every delegate about the key; true when the message was one of the known keys.
    bool dispatchKeypadMSG(ccKeypadMSGType nMsgType);

    // How many delegates are registered now (deferred changes not counted).
    unsigned int getDelegateCount() const { return m_pDelegates->count(); }

protected:
    void applyDeferredChanges();

    struct DeferredChange
    {
        enum Kind
        {
            kAdd,
            kRemove,
            kRemoveAll,
        } kind;
        CCKeypadDelegate* delegate;
    };

    CCArray* m_pDelegates;
    bool m_bLocked;
    int m_nDispatchDepth;
    std::vector<DeferredChange> m_deferredChanges;
};

NS_CC_END

#endif
