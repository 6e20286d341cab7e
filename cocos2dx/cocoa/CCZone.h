#ifndef __CC_ZONE_H__
#define __CC_ZONE_H__

#include "CCPlatformMacros.h"

NS_CC_BEGIN

class CCObject;

// Carries an object being copied into; copyWithZone fills it when it is set.
class CC_DLL CCZone
{
public:
    CCZone(CCObject* pObject = NULL) : m_pCopyObject(pObject) {}
    CCObject* m_pCopyObject;
};

NS_CC_END

#endif
