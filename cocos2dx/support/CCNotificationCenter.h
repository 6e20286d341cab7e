#ifndef __CCNOTIFICATIONCENTER_H__
#define __CCNOTIFICATIONCENTER_H__

#include "cocoa/CCObject.h"
#include <string>
#include <vector>

NS_CC_BEGIN

class CCNotificationObserver;

// Delivers named notifications to observers: native (target and selector) or Lua (a handler id).
// Neither targets nor objects are retained; an observer must be removed before its target dies.
class CC_DLL CCNotificationCenter : public CCObject
{
public:
    CCNotificationCenter();
    ~CCNotificationCenter();

    static CCNotificationCenter* sharedNotificationCenter(void);
    static void purgeNotificationCenter(void);

    // obj: only notifications posted with this object (or with none) reach the observer; NULL: all.
    // A second observer with the same target and name is ignored.
    void addObserver(CCObject* target, SEL_CallFuncO selector, const char* name, CCObject* obj);
    void removeObserver(CCObject* target, const char* name);
    // Removes every observer of the target; answers how many there were.
    int removeAllObservers(CCObject* target);
    // On the shared centre, if there is one: removes every observer, then the centre-wide script
    // observer (its handler is released through the script engine).
    static void removeAllObservers();

    // A Lua observer of one name for a target; the centre releases the handler when it is removed.
    void registerScriptObserver(CCObject* target, int handler, const char* name);
    void unregisterScriptObserver(CCObject* target, const char* name);
    // The centre-wide Lua observer: called with every posted name. Replacing it releases the old one.
    void registerScriptObserver(int handler);
    void unregisterScriptObserver(void);

    // Observers removed by an observer during the post are not called any more; observers added
    // during it are called from the next post on.
    void postNotification(const char* name);
    void postNotification(const char* name, CCObject* object);

    // The handler the script engine is to call: while a Lua observer is being notified its own
    // handler, otherwise the centre-wide one (0 when none).
    int getScriptHandler();
    // The handler of the first Lua observer of that name, 0 when there is none.
    int getObserverHandlerByName(const char* name);

private:
    bool observerExisted(CCObject* target, const char* name);
    void detach(CCNotificationObserver* pObserver);

    std::vector<CCNotificationObserver*> m_observers;
    int m_scriptHandler;
    int m_nDispatchingHandler;
};

class CC_DLL CCNotificationObserver : public CCObject
{
public:
    CCNotificationObserver(CCObject* target, SEL_CallFuncO selector, const char* name, CCObject* obj);
    ~CCNotificationObserver();

    // Calls the selector with the posted object, or with the observer's own when none was posted.
    void performSelector(CCObject* obj);

    CCObject* getTarget();
    SEL_CallFuncO getSelector();
    const char* getName();
    CCObject* getObject();
    int getHandler();
    void setHandler(int var);

private:
    CCObject* m_target;
    SEL_CallFuncO m_selector;
    std::string m_name;
    CCObject* m_object;
    int m_nHandler;
    // Cleared when the observer is removed, so a post already under way skips it.
    bool m_bActive;

    friend class CCNotificationCenter;
};

NS_CC_END

#endif
