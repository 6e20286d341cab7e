/*
 * Holds a target, an action and a control event, and calls the action with the sender and that
 * event when invoked.
 */
#include "CCInvocation.h"

NS_CC_EXT_BEGIN

CCInvocation* CCInvocation::create(CCObject* target, SEL_CCControlHandler action, CCControlEvent controlEvent)
{
    CCInvocation* pRet = new CCInvocation(target, action, controlEvent);
    pRet->autorelease();
    return pRet;
}

CCInvocation::CCInvocation(CCObject* target, SEL_CCControlHandler action, CCControlEvent controlEvent)
    : m_action(action), m_target(target), m_controlEvent(controlEvent)
{
}

void CCInvocation::invoke(CCObject* sender)
{
    // With no target or no action nothing happens.
    if (m_target && m_action)
    {
        (m_target->*m_action)(sender, m_controlEvent);
    }
}

NS_CC_EXT_END
