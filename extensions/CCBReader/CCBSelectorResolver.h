#ifndef __CCB_SELECTORRESOLVER_H__
#define __CCB_SELECTORRESOLVER_H__

#include "CCControl.h"
#include "cocoa/CCObject.h"

NS_CC_EXT_BEGIN

// Connects the callbacks a file names (menu items, controls, timeline callbacks) to native
// selectors; answering no selector leaves the callback unconnected.
class CCBSelectorResolver
{
public:
    virtual ~CCBSelectorResolver() {}
    virtual SEL_MenuHandler onResolveCCBCCMenuItemSelector(CCObject* pTarget, const char* pSelectorName) = 0;
    virtual SEL_CallFuncN onResolveCCBCCCallFuncSelector(CCObject* pTarget, const char* pSelectorName)
    {
        return NULL;
    }
    virtual SEL_CCControlHandler onResolveCCBCCControlSelector(CCObject* pTarget,
                                                               const char* pSelectorName) = 0;
};

class CCBScriptOwnerProtocol
{
public:
    virtual ~CCBScriptOwnerProtocol() {}
    virtual CCBSelectorResolver* createNew() = 0;
};

NS_CC_EXT_END

#endif
