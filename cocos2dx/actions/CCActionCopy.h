#ifndef __ACTIONS_CCACTION_COPY_H__
#define __ACTIONS_CCACTION_COPY_H__

#include "cocoa/CCZone.h"

NS_CC_BEGIN

// Every copyWithZone starts the same way: a subclass that is copying hands its new object down
// in the zone; otherwise this class makes the object and a zone for its own bases to fill.
template <typename T> inline T* ccActionCopyTarget(CCZone*& pZone, CCZone*& pNewZone)
{
    if (pZone && pZone->m_pCopyObject)
    {
        return static_cast<T*>(pZone->m_pCopyObject);
    }
    T* pCopy = new T();
    pZone = pNewZone = new CCZone(pCopy);
    return pCopy;
}

NS_CC_END

#endif
