/*
 * Keeps a registry of every live CCIMEDelegate and a pointer to the one that holds the keyboard,
 * all inside a private Impl owned by the never-destroyed shared dispatcher. Delegates add
 * themselves when constructed and remove themselves when destroyed, and send their attach and
 * detach requests through this dispatcher. Attaching asks the current holder's canDetachWithIME
 * and the newcomer's canAttachWithIME before the swap, and calls the did hooks after the pointer
 * changes. Typed text, the delete key and content queries go only to the attached delegate, while
 * keyboard show and hide notices go to every registered one.
 */
#include "CCIMEDispatcher.h"
#include <algorithm>
#include <vector>

NS_CC_BEGIN

// -- CCIMEDelegate ---------------------------------------------------------------------------

CCIMEDelegate::CCIMEDelegate()
{
    // This runs in the base constructor, so the derived class's overrides are not active yet;
    // registering only stores the pointer.
    CCIMEDispatcher::sharedDispatcher()->addDelegate(this);
}

CCIMEDelegate::~CCIMEDelegate()
{
    // Removal also clears the attached pointer if this delegate held the keyboard, so later
    // dispatches never reach it; didDetachWithIME is not called.
    CCIMEDispatcher::sharedDispatcher()->removeDelegate(this);
}

bool CCIMEDelegate::attachWithIME()
{
    return CCIMEDispatcher::sharedDispatcher()->attachDelegateWithIME(this);
}

bool CCIMEDelegate::detachWithIME()
{
    return CCIMEDispatcher::sharedDispatcher()->detachDelegateWithIME(this);
}

// -- CCIMEDispatcher -------------------------------------------------------------------------

class CCIMEDispatcher::Impl
{
public:
    Impl() : m_DelegateWithIme(NULL) {}

    std::vector<CCIMEDelegate*>::iterator findDelegate(CCIMEDelegate* pDelegate)
    {
        // This is a linear search; each pointer appears at most once because addDelegate skips
        // duplicates.
        return std::find(m_DelegateList.begin(), m_DelegateList.end(), pDelegate);
    }

    bool contains(CCIMEDelegate* pDelegate) { return findDelegate(pDelegate) != m_DelegateList.end(); }

    std::vector<CCIMEDelegate*> m_DelegateList;
    // NULL when no delegate holds the keyboard; otherwise it is always in m_DelegateList, because
    // attaching requires membership and both removals clear it.
    CCIMEDelegate* m_DelegateWithIme;
};

CCIMEDispatcher::CCIMEDispatcher() : m_pImpl(new CCIMEDispatcher::Impl) {}

CCIMEDispatcher::~CCIMEDispatcher()
{
    delete m_pImpl;
    m_pImpl = NULL;
}

CCIMEDispatcher* CCIMEDispatcher::sharedDispatcher()
{
    // Never destroyed: delegates that die during the process's exit still find it.
    static CCIMEDispatcher* s_instance = new CCIMEDispatcher();
    return s_instance;
}

void CCIMEDispatcher::addDelegate(CCIMEDelegate* pDelegate)
{
    // A duplicate registration is ignored, so one removeDelegate call is enough to forget a
    // delegate.
    if (!pDelegate || m_pImpl->contains(pDelegate))
    {
        return;
    }
    m_pImpl->m_DelegateList.push_back(pDelegate);
}

bool CCIMEDispatcher::attachDelegateWithIME(CCIMEDelegate* pDelegate)
{
    // Only a known delegate can be attached.
    if (!pDelegate || !m_pImpl->contains(pDelegate))
    {
        return false;
    }

    if (CCIMEDelegate* pOldDelegate = m_pImpl->m_DelegateWithIme)
    {
        // Both must agree (also when the attached one asks again, which re-runs both steps so
        // that a keyboard closed meanwhile opens again): the attached one to let go, the new one to take
        // over.
        if (!pOldDelegate->canDetachWithIME() || !pDelegate->canAttachWithIME())
        {
            return false;
        }
        // The pointer is cleared before the old delegate's hook runs, so during didDetachWithIME
        // hasDelegateWithIME reports false.
        m_pImpl->m_DelegateWithIme = NULL;
        pOldDelegate->didDetachWithIME();
    }
    else if (!pDelegate->canAttachWithIME())
    {
        return false;
    }

    m_pImpl->m_DelegateWithIme = pDelegate;
    pDelegate->didAttachWithIME();
    return true;
}

bool CCIMEDispatcher::detachDelegateWithIME(CCIMEDelegate* pDelegate)
{
    // Only the attached delegate can detach; a request from any other returns false and changes
    // nothing.
    if (!pDelegate || m_pImpl->m_DelegateWithIme != pDelegate)
    {
        return false;
    }
    if (!pDelegate->canDetachWithIME())
    {
        return false;
    }
    m_pImpl->m_DelegateWithIme = NULL;
    pDelegate->didDetachWithIME();
    return true;
}

void CCIMEDispatcher::removeDelegate(CCIMEDelegate* pDelegate)
{
    std::vector<CCIMEDelegate*>::iterator it = m_pImpl->findDelegate(pDelegate);
    if (it == m_pImpl->m_DelegateList.end())
    {
        return;
    }
    if (m_pImpl->m_DelegateWithIme == pDelegate)
    {
        // The delegate is not asked, because removal comes from its destructor.
        m_pImpl->m_DelegateWithIme = NULL;
    }
    m_pImpl->m_DelegateList.erase(it);
}

void CCIMEDispatcher::removeAllDelegates()
{
    // Neither canDetachWithIME nor didDetachWithIME is called on the attached delegate.
    m_pImpl->m_DelegateWithIme = NULL;
    m_pImpl->m_DelegateList.clear();
}

bool CCIMEDispatcher::hasDelegateWithIME() const
{
    return m_pImpl->m_DelegateWithIme != NULL;
}

void CCIMEDispatcher::dispatchInsertText(const char* pText, int nLen)
{
    // nLen counts bytes, so zero or negative lengths are dropped along with null text.
    if (!pText || nLen <= 0 || !m_pImpl->m_DelegateWithIme)
    {
        return;
    }
    m_pImpl->m_DelegateWithIme->insertText(pText, nLen);
}

void CCIMEDispatcher::dispatchDeleteBackward()
{
    if (m_pImpl->m_DelegateWithIme)
    {
        m_pImpl->m_DelegateWithIme->deleteBackward();
    }
}

const char* CCIMEDispatcher::getContentText()
{
    const char* pszContentText = NULL;
    if (m_pImpl->m_DelegateWithIme)
    {
        pszContentText = m_pImpl->m_DelegateWithIme->getContentText();
    }
    // A delegate that returns NULL also yields "", so callers always receive a string.
    return pszContentText ? pszContentText : "";
}

// Each notification walks a copy of the list, and skips delegates that went meanwhile: a
// delegate's handler may destroy itself or another delegate.
#define CC_IME_NOTIFY_ALL(method)                                                                            \
    do                                                                                                       \
    {                                                                                                        \
        std::vector<CCIMEDelegate*> delegates = m_pImpl->m_DelegateList;                                     \
        for (size_t i = 0; i < delegates.size(); i++)                                                        \
        {                                                                                                    \
            if (m_pImpl->contains(delegates[i]))                                                             \
            {                                                                                                \
                delegates[i]->method(info);                                                                  \
            }                                                                                                \
        }                                                                                                    \
    } while (0)

// Every registered delegate hears this, whether or not it is attached.
void CCIMEDispatcher::dispatchKeyboardWillShow(CCIMEKeyboardNotificationInfo& info)
{
    CC_IME_NOTIFY_ALL(keyboardWillShow);
}

void CCIMEDispatcher::dispatchKeyboardDidShow(CCIMEKeyboardNotificationInfo& info)
{
    CC_IME_NOTIFY_ALL(keyboardDidShow);
}

void CCIMEDispatcher::dispatchKeyboardWillHide(CCIMEKeyboardNotificationInfo& info)
{
    CC_IME_NOTIFY_ALL(keyboardWillHide);
}

void CCIMEDispatcher::dispatchKeyboardDidHide(CCIMEKeyboardNotificationInfo& info)
{
    CC_IME_NOTIFY_ALL(keyboardDidHide);
}

#undef CC_IME_NOTIFY_ALL

NS_CC_END
