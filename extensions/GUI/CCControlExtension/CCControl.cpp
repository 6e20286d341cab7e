/*
 * Keeps a control's enabled, selected and highlighted flags and a state value, and turns control
 * events into calls. Each event bit has its own list of CCInvocation objects in m_pDispatchTable,
 * made on first use by dispatchListforControlEvent, and one Lua function slot in m_aEventHandlers.
 * sendActionsForControlEvents walks the event mask bit by bit, calling each bit's invocations and
 * then its Lua slot. A script tap handler is a Lua function reached through the single
 * CCControlScriptTapHandler object, which is registered as an ordinary target for every event.
 * Subclasses redraw by overriding needsLayout, which each state setter calls.
 */
#include "CCControl.h"
#include "CCDirector.h"
#include "cocoa/CCInteger.h"
#include "script_support/CCScriptSupport.h"
#include "touch_dispatcher/CCTouch.h"

#include <cstdio>

NS_CC_EXT_BEGIN

CCControl::CCControl()
    : m_bEnabled(false), m_bSelected(false), m_bHighlighted(false), m_bHasVisibleParents(false),
      m_bIsOpacityModifyRGB(false), m_eState(CCControlStateNormal), m_pDispatchTable(NULL),
      m_nScriptTapHandler(0), m_nDefaultTouchPriority(0)
{
    // Every slot starts at 0, which every reader of m_aEventHandlers takes as no Lua function.
    for (int i = 0; i < kControlEventTotalNumber; i++)
    {
        m_aEventHandlers[i] = 0;
    }
}

CCControl::~CCControl()
{
    // The Lua function would otherwise stay referenced for the life of the Lua state.
    unregisterScriptTapHandler();
    // Releases each per-event Lua function still held; the tap handler has just been released
    // above.
    removeHandleOfControlEvent(CCControlEventAllEvents);
    CC_SAFE_RELEASE(m_pDispatchTable);
}

CCControl* CCControl::create()
{
    CCControl* pRet = new CCControl();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->init())
    {
        return pRet;
    }
    return NULL;
}

bool CCControl::init()
{
    if (!CCLayerRGBA::init())
    {
        return false;
    }
    // The state is set before the setters run, so a subclass needsLayout reached from them sees a
    // defined value.
    m_eState = CCControlStateNormal;
    setEnabled(true);
    setSelected(false);
    setHighlighted(false);
    setDefaultTouchPriority(1);
    // Drops any table left by an earlier init, so init always ends with no registered targets.
    CC_SAFE_RELEASE(m_pDispatchTable);
    m_pDispatchTable = new CCDictionary();
    return true;
}

void CCControl::onEnter()
{
    CCLayer::onEnter();
}

void CCControl::onExit()
{
    CCLayer::onExit();
}

void CCControl::registerWithTouchDispatcher()
{
    // Through the scene tree: the control drawn on top is touched first.
    registerNodeTouchHandler(this, getTouchPriority(), true);
}

// -- State -----------------------------------------------------------------------------------

void CCControl::setEnabled(bool bEnabled)
{
    m_bEnabled = bEnabled;
    // Only normal or disabled is written here; highlighted and selected stay as flags, and
    // subclasses fold them into m_eState themselves.
    m_eState = m_bEnabled ? CCControlStateNormal : CCControlStateDisabled;
    needsLayout();
}

bool CCControl::isEnabled()
{
    return m_bEnabled;
}

void CCControl::setSelected(bool bSelected)
{
    m_bSelected = bSelected;
    needsLayout();
}

bool CCControl::isSelected()
{
    return m_bSelected;
}

void CCControl::setHighlighted(bool bHighlighted)
{
    m_bHighlighted = bHighlighted;
    needsLayout();
}

bool CCControl::isHighlighted()
{
    return m_bHighlighted;
}

bool CCControl::hasVisibleParents()
{
    // Walks every ancestor up to the root; one hidden ancestor makes the result false even though
    // the control's own visible flag is true.
    for (CCNode* c = getParent(); c != NULL; c = c->getParent())
    {
        if (!c->isVisible())
        {
            return false;
        }
    }
    return true;
}

void CCControl::needsLayout() {}

void CCControl::setOpacityModifyRGB(bool bOpacityModifyRGB)
{
    m_bIsOpacityModifyRGB = bOpacityModifyRGB;
    if (m_pChildren)
    {
        for (unsigned int i = 0; i < m_pChildren->count(); i++)
        {
            // Children that don't implement CCRGBAProtocol are skipped, and only direct children
            // are reached.
            if (CCRGBAProtocol* pRGBA = dynamic_cast<CCRGBAProtocol*>(m_pChildren->objectAtIndex(i)))
            {
                pRGBA->setOpacityModifyRGB(bOpacityModifyRGB);
            }
        }
    }
}

bool CCControl::isOpacityModifyRGB()
{
    return m_bIsOpacityModifyRGB;
}

// -- Events ----------------------------------------------------------------------------------

void CCControl::sendActionsForControlEvents(CCControlEvent controlEvents)
{
    // A target may release the control, or change the lists, while it is told.
    retain();
    for (int i = 0; i < kControlEventTotalNumber; i++)
    {
        // Bits are tested from the lowest up, so a mask of 0x101 runs the touch-down targets and
        // handler first, then the value-changed ones.
        CCControlEvent event = 1u << i;
        if ((controlEvents & event) == 0)
        {
            continue;
        }
        // A shallow copy: invocations are shared, not duplicated.
        CCArray* pSource = dispatchListforControlEvent(event);
        // The list is copied before invoking, so a target that adds or removes invocations for
        // this event doesn't shift the loop's indices; the capacity is at least 1.
        CCArray* pList = CCArray::createWithCapacity(pSource->count() > 0 ? pSource->count() : 1);
        pList->addObjectsFromArray(pSource);
        for (unsigned int j = 0; j < pList->count(); j++)
        {
            ((CCInvocation*)pList->objectAtIndex(j))->invoke(this);
        }
        // The per-event Lua function runs after the C++ targets and gets the event bit in decimal,
        // e.g. "32" for touch up inside.
        if (int nHandler = m_aEventHandlers[i])
        {
            if (CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine())
            {
                char buf[32];
                snprintf(buf, sizeof(buf), "%u", event);
                pEngine->executeEvent(nHandler, buf, this, "CCControl");
            }
        }
    }
    release();
}

void CCControl::addTargetWithActionForControlEvents(CCObject* target, SEL_CCControlHandler action,
                                                    CCControlEvent controlEvents)
{
    for (int i = 0; i < kControlEventTotalNumber; i++)
    {
        if (controlEvents & (1u << i))
        {
            // Each bit gets its own invocation; registering the same target and action twice adds
            // two invocations, and both are called.
            addTargetWithActionForControlEvent(target, action, 1u << i);
        }
    }
}

void CCControl::addTargetWithActionForControlEvent(CCObject* target, SEL_CCControlHandler action,
                                                   CCControlEvent controlEvent)
{
    dispatchListforControlEvent(controlEvent)->addObject(CCInvocation::create(target, action, controlEvent));
}

void CCControl::removeTargetWithActionForControlEvents(CCObject* target, SEL_CCControlHandler action,
                                                       CCControlEvent controlEvents)
{
    for (int i = 0; i < kControlEventTotalNumber; i++)
    {
        if (controlEvents & (1u << i))
        {
            removeTargetWithActionForControlEvent(target, action, 1u << i);
        }
    }
}

void CCControl::removeTargetWithActionForControlEvent(CCObject* target, SEL_CCControlHandler action,
                                                      CCControlEvent controlEvent)
{
    CCArray* pList = dispatchListforControlEvent(controlEvent);
    // A null target and a null action together clear the event's whole list.
    if (!target && !action)
    {
        pList->removeAllObjects();
        return;
    }
    // Matches are gathered first and removed afterwards, so no element is skipped while the list
    // is scanned. With a null target and a given action, every invocation with that action goes,
    // whatever its target.
    CCArray* pRemoved = CCArray::create();
    for (unsigned int i = 0; i < pList->count(); i++)
    {
        CCInvocation* invocation = (CCInvocation*)pList->objectAtIndex(i);
        bool matches = true;
        if (target)
        {
            matches = target == invocation->getTarget();
        }
        if (action)
        {
            matches = matches && action == invocation->getAction();
        }
        if (matches)
        {
            pRemoved->addObject(invocation);
        }
    }
    pList->removeObjectsInArray(pRemoved);
}

CCArray* CCControl::dispatchListforControlEvent(CCControlEvent controlEvent)
{
    // Made here as well, so a list can be asked for before init has run.
    if (!m_pDispatchTable)
    {
        m_pDispatchTable = new CCDictionary();
    }
    // Keyed by the single event bit as an integer; the result is never null, since a missing list
    // is made and stored.
    CCArray* pList = (CCArray*)m_pDispatchTable->objectForKey((intptr_t)controlEvent);
    if (!pList)
    {
        pList = CCArray::createWithCapacity(1);
        m_pDispatchTable->setObject(pList, (intptr_t)controlEvent);
    }
    return pList;
}

CCPoint CCControl::getTouchLocation(CCTouch* touch)
{
    return convertToNodeSpace(touch->getLocation());
}

bool CCControl::isTouchInside(CCTouch* touch)
{
    // boundingBox is in the parent's space, so the touch is moved into that space; with no parent
    // the world location is compared as it is.
    CCPoint touchLocation = touch->getLocation();
    if (m_pParent)
    {
        touchLocation = m_pParent->convertToNodeSpace(touchLocation);
    }
    return boundingBox().containsPoint(touchLocation);
}

// -- Lua -------------------------------------------------------------------------------------

void CCControl::registerScriptTapHandler(int nHandler)
{
    // Releases any function already held and removes the shared handler's invocations, so
    // registering again does not add a second call per event.
    unregisterScriptTapHandler();
    m_nScriptTapHandler = nHandler;
    // The same shared object is the target on every control; onEvent finds this control's function
    // through the sender.
    addTargetWithActionForControlEvents(CCControlScriptTapHandler::sharedHandler(),
                                        cccontrol_selector(CCControlScriptTapHandler::onEvent),
                                        CCControlEventAllEvents);
}

void CCControl::unregisterScriptTapHandler(void)
{
    // 0 means no function is held, so nothing is released.
    if (!m_nScriptTapHandler)
    {
        return;
    }
    if (CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine())
    {
        pEngine->removeScriptHandler(m_nScriptTapHandler);
    }
    m_nScriptTapHandler = 0;
    // Matches on both target and action, so other targets of these events stay.
    removeTargetWithActionForControlEvents(CCControlScriptTapHandler::sharedHandler(),
                                           cccontrol_selector(CCControlScriptTapHandler::onEvent),
                                           CCControlEventAllEvents);
}

void CCControl::addHandleOfControlEvent(int nFunID, CCControlEvent controlEvents)
{
    // Clears the slots first, releasing any function that no other event still uses.
    removeHandleOfControlEvent(controlEvents);
    for (int i = 0; i < kControlEventTotalNumber; i++)
    {
        if (controlEvents & (1u << i))
        {
            m_aEventHandlers[i] = nFunID;
        }
    }
}

void CCControl::removeHandleOfControlEvent(CCControlEvent controlEvents)
{
    for (int i = 0; i < kControlEventTotalNumber; i++)
    {
        int nHandler = m_aEventHandlers[i];
        // Skips events outside the mask and empty slots. Example: function 7 on touch down and
        // touch up inside; removing touch down leaves it in slot 5, so it is kept; removing touch
        // up inside then releases it.
        if (!(controlEvents & (1u << i)) || !nHandler)
        {
            continue;
        }
        m_aEventHandlers[i] = 0;
        // One function may serve several events; it is given up when the last of them lets go.
        bool bStillUsed = false;
        for (int j = 0; j < kControlEventTotalNumber; j++)
        {
            bStillUsed = bStillUsed || m_aEventHandlers[j] == nHandler;
        }
        CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine();
        if (!bStillUsed && pEngine)
        {
            pEngine->removeScriptHandler(nHandler);
        }
    }
}

int CCControl::getHandleOfControlEvent(CCControlEvent controlEvent)
{
    for (int i = 0; i < kControlEventTotalNumber; i++)
    {
        // Only a single-bit event matches; a mask with two bits, or 0, gives 0.
        if (controlEvent == (1u << i))
        {
            return m_aEventHandlers[i];
        }
    }
    return 0;
}

CCControlScriptTapHandler* CCControlScriptTapHandler::sharedHandler()
{
    // One static object shared by every control; it is not made with new and is never
    // autoreleased.
    static CCControlScriptTapHandler s_handler;
    return &s_handler;
}

void CCControlScriptTapHandler::onEvent(CCObject* sender, CCControlEvent controlEvent)
{
    CCControl* pControl = dynamic_cast<CCControl*>(sender);
    CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    // The handler may have been unregistered by an earlier call for the same events.
    if (!pControl || !pEngine || !pControl->getScriptTapHandler())
    {
        return;
    }
    char buf[32];
    // The event goes out as a decimal string with no sender or type name, unlike the per-event
    // handlers.
    snprintf(buf, sizeof(buf), "%d", (int)controlEvent);
    pEngine->executeEvent(pControl->getScriptTapHandler(), buf, NULL, NULL);
}

NS_CC_EXT_END
