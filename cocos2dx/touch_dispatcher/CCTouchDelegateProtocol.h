#ifndef __TOUCH_DISPATHCHER_CCTOUCH_DELEGATE_PROTOCOL_H__
#define __TOUCH_DISPATHCHER_CCTOUCH_DELEGATE_PROTOCOL_H__

#include "ccMacros.h"
#include "cocoa/CCObject.h"

NS_CC_BEGIN

class CCTouch;
class CCEvent;
class CCSet;

/**
 * What a touch handler calls. Single-touch delegates (targeted handlers, node handlers) get the
 * ccTouch* operations one touch at a time and claim a touch by answering true to ccTouchBegan;
 * multi-touch delegates (standard handlers) get the ccTouches* operations with every touch of an
 * event. Every class that implements this is also a CCObject: the handlers retain it.
 */
class CC_DLL CCTouchDelegate
{
public:
    CCTouchDelegate() {}
    virtual ~CCTouchDelegate() {}

    /**
     * Asked before the delegate's node passes a touch of the given phase (0 began, 1 moved,
     * 2 ended, 3 cancelled) to its children in the node tree. True lets the children see the
     * touch first; false passes over the children and offers the touch to the delegate at once.
     */
    virtual bool ccTouchPreDispatch(CCTouch* pTouch, CCEvent* pEvent, int phase)
    {
        CC_UNUSED_PARAM(pTouch);
        CC_UNUSED_PARAM(pEvent);
        CC_UNUSED_PARAM(phase);
        return true;
    }

    virtual bool ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent)
    {
        CC_UNUSED_PARAM(pTouch);
        CC_UNUSED_PARAM(pEvent);
        return false;
    }
    virtual void ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent)
    {
        CC_UNUSED_PARAM(pTouch);
        CC_UNUSED_PARAM(pEvent);
    }
    virtual void ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent)
    {
        CC_UNUSED_PARAM(pTouch);
        CC_UNUSED_PARAM(pEvent);
    }
    virtual void ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent)
    {
        CC_UNUSED_PARAM(pTouch);
        CC_UNUSED_PARAM(pEvent);
    }

    virtual void ccTouchesBegan(CCSet* pTouches, CCEvent* pEvent)
    {
        CC_UNUSED_PARAM(pTouches);
        CC_UNUSED_PARAM(pEvent);
    }
    virtual void ccTouchesMoved(CCSet* pTouches, CCEvent* pEvent)
    {
        CC_UNUSED_PARAM(pTouches);
        CC_UNUSED_PARAM(pEvent);
    }
    virtual void ccTouchesEnded(CCSet* pTouches, CCEvent* pEvent)
    {
        CC_UNUSED_PARAM(pTouches);
        CC_UNUSED_PARAM(pEvent);
    }
    virtual void ccTouchesCancelled(CCSet* pTouches, CCEvent* pEvent)
    {
        CC_UNUSED_PARAM(pTouches);
        CC_UNUSED_PARAM(pEvent);
    }
};

// Marker for delegates that take touches one by one.
class CC_DLL CCTargetedTouchDelegate : public CCTouchDelegate
{
};

// Marker for delegates that take all the touches of an event at once.
class CC_DLL CCStandardTouchDelegate : public CCTouchDelegate
{
};

NS_CC_END

#endif
