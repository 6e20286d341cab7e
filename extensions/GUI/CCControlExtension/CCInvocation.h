#ifndef __CCINVOCATION_H__
#define __CCINVOCATION_H__

#include "cocoa/CCObject.h"
#include "ExtensionMacros.h"

NS_CC_EXT_BEGIN

// One control event (a bit of CCControlEvent) or a mask of them.
typedef unsigned int CCControlEvent;

typedef void (cocos2d::CCObject::*SEL_CCControlHandler)(cocos2d::CCObject*, CCControlEvent);

#define cccontrol_selector(_SELECTOR) (SEL_CCControlHandler)(&_SELECTOR)

/**
 * A target and an action registered with a control for one control event. The target is not
 * retained: whoever registers it removes it before it goes away.
 */
class CC_DLL CCInvocation : public cocos2d::CCObject
{
    CC_SYNTHESIZE_READONLY(SEL_CCControlHandler, m_action, Action)
    CC_SYNTHESIZE_READONLY(cocos2d::CCObject*, m_target, Target)
    CC_SYNTHESIZE_READONLY(CCControlEvent, m_controlEvent, ControlEvent)

public:
    static CCInvocation* create(cocos2d::CCObject* target, SEL_CCControlHandler action,
                                CCControlEvent controlEvent);
    CCInvocation(cocos2d::CCObject* target, SEL_CCControlHandler action, CCControlEvent controlEvent);

    // Calls the action on the target with the sender and the control event.
    void invoke(cocos2d::CCObject* sender);
};

NS_CC_EXT_END

#endif
