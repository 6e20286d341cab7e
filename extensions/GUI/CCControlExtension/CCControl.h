#ifndef __CCCONTROL_H__
#define __CCCONTROL_H__

#include "CCInvocation.h"
#include "CCControlUtils.h"
#include "cocoa/CCDictionary.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"

NS_CC_EXT_BEGIN

class CCInvocation;

// How many kinds of control event there are.
#define kControlEventTotalNumber 9

// The control events, one bit each.
enum
{
    CCControlEventTouchDown = 1 << 0,        // A touch went down inside the control.
    CCControlEventTouchDragInside = 1 << 1,  // A finger is dragged inside the control.
    CCControlEventTouchDragOutside = 1 << 2, // A finger is dragged outside, staying beyond.
    CCControlEventTouchDragEnter = 1 << 3,   // A finger is dragged from outside to inside.
    CCControlEventTouchDragExit = 1 << 4,    // A finger is dragged from inside to outside.
    CCControlEventTouchUpInside = 1 << 5,    // A finger is lifted inside the control.
    CCControlEventTouchUpOutside = 1 << 6,   // A finger is lifted outside the control.
    CCControlEventTouchCancel = 1 << 7,      // The touch was cancelled.
    CCControlEventValueChanged = 1 << 8      // The control's value changed.
};

// Every control event.
#define CCControlEventAllEvents 0x1FF

// The states of a control, one bit each.
enum
{
    CCControlStateNormal = 1 << 0,
    CCControlStateHighlighted = 1 << 1,
    CCControlStateDisabled = 1 << 2,
    CCControlStateSelected = 1 << 3
};
typedef unsigned int CCControlState;

/**
 * The base of the GUI controls: a layer that takes single touches through its own node handler
 * (swallowing what it claims), keeps an enabled, selected and highlighted state, and sends
 * control events to the targets and actions registered for them.
 *
 * A Lua function registered as the control's script tap handler receives every control event as
 * its bit value in decimal ("1" for touch down, "32" for touch up inside, ...). It is released on
 * unregistration, when another one replaces it, and when the control is destroyed.
 */
class CC_DLL CCControl : public cocos2d::CCLayerRGBA
{
public:
    CCControl();
    virtual ~CCControl();

    static CCControl* create();
    virtual bool init(void);

    virtual void onEnter();
    virtual void onExit();
    virtual void registerWithTouchDispatcher();

    // -- State -------------------------------------------------------------------------------

    virtual CCControlState getState() const { return m_eState; }

    // Disabled controls take no touches; the state becomes disabled.
    virtual void setEnabled(bool bEnabled);
    virtual bool isEnabled();
    virtual void setSelected(bool bSelected);
    virtual bool isSelected();
    virtual void setHighlighted(bool bHighlighted);
    virtual bool isHighlighted();
    // False when an ancestor is hidden.
    bool hasVisibleParents();
    // Brings the control's children in line with its state; the base does nothing.
    virtual void needsLayout();

    virtual void setOpacityModifyRGB(bool bOpacityModifyRGB);
    virtual bool isOpacityModifyRGB();

    // -- Events ------------------------------------------------------------------------------

    // Calls every target and action registered for each event of the mask, event by event.
    virtual void sendActionsForControlEvents(CCControlEvent controlEvents);
    virtual void addTargetWithActionForControlEvents(cocos2d::CCObject* target, SEL_CCControlHandler action,
                                                     CCControlEvent controlEvents);
    // A null target or action matches every target or action.
    virtual void removeTargetWithActionForControlEvents(cocos2d::CCObject* target,
                                                        SEL_CCControlHandler action,
                                                        CCControlEvent controlEvents);

    // The touch's location in the control's space.
    virtual cocos2d::CCPoint getTouchLocation(cocos2d::CCTouch* touch);
    // Whether the touch is within the control's bounding box.
    virtual bool isTouchInside(cocos2d::CCTouch* touch);

    // -- Lua ---------------------------------------------------------------------------------

    // The Lua function told of every control event; replaces (and releases) the one held.
    void registerScriptTapHandler(int nHandler);
    void unregisterScriptTapHandler(void);
    int getScriptTapHandler() { return m_nScriptTapHandler; }
    // A Lua function told of each event of the mask (with the event number as a string and the
    // control); replaces the function held for those events.
    void addHandleOfControlEvent(int nFunID, CCControlEvent controlEvents);
    void removeHandleOfControlEvent(CCControlEvent controlEvents);
    // The Lua function held for one event, 0 for none.
    int getHandleOfControlEvent(CCControlEvent controlEvent);

protected:
    // The invocations registered for one event, made on first use.
    cocos2d::CCArray* dispatchListforControlEvent(CCControlEvent controlEvent);
    void addTargetWithActionForControlEvent(cocos2d::CCObject* target, SEL_CCControlHandler action,
                                            CCControlEvent controlEvent);
    void removeTargetWithActionForControlEvent(cocos2d::CCObject* target, SEL_CCControlHandler action,
                                               CCControlEvent controlEvent);

    bool m_bEnabled;
    bool m_bSelected;
    bool m_bHighlighted;
    bool m_bHasVisibleParents;
    bool m_bIsOpacityModifyRGB;
    CCControlState m_eState;

    // Invocation lists keyed by control event.
    cocos2d::CCDictionary* m_pDispatchTable;

    int m_nScriptTapHandler;
    // Lua functions by event bit (0 for none).
    int m_aEventHandlers[kControlEventTotalNumber];

    CC_SYNTHESIZE(int, m_nDefaultTouchPriority, DefaultTouchPriority)
};

/**
 * The one target that every control with a Lua tap handler sends its events to; it hands each
 * event to the sender's handler through the script engine.
 */
class CC_DLL CCControlScriptTapHandler : public cocos2d::CCObject
{
public:
    static CCControlScriptTapHandler* sharedHandler();

    void onEvent(cocos2d::CCObject* sender, CCControlEvent controlEvent);
};

NS_CC_EXT_END

#endif
