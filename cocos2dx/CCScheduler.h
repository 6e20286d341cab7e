#ifndef __CCSCHEDULER_H__
#define __CCSCHEDULER_H__

#include "ccMacros.h"
#include "cocoa/CCObject.h"
#include <climits>
#include <list>
#include <unordered_map>
#include <vector>

NS_CC_BEGIN

class CCSet;
class CCScheduler;
class CCSchedulerScriptHandlerEntry;

// Priority of the engine's own updates (the action manager): they run before any other target.
enum
{
    kCCPrioritySystem = INT_MIN,
    kCCPriorityNonSystemMin = kCCPrioritySystem + 1,
};

// Calls a selector of a target, or a Lua handler, every `interval` seconds, optionally only a
// number of times and after an initial delay. The first update after creation only starts the
// clock of the timer.
class CC_DLL CCTimer : public CCObject
{
public:
    CCTimer(void);

    inline float getInterval(void) const { return m_fInterval; }
    inline void setInterval(float fInterval) { m_fInterval = fInterval; }
    SEL_SCHEDULE getSelector() const { return m_pfnSelector; }

    bool initWithTarget(CCObject* pTarget, SEL_SCHEDULE pfnSelector);
    // nRepeat is the number of calls after the first one; kCCRepeatForever never ends.
    bool initWithTarget(CCObject* pTarget, SEL_SCHEDULE pfnSelector, float fSeconds, unsigned int nRepeat,
                        float fDelay);
    bool initWithScriptHandler(int nHandler, float fSeconds);

    void update(float dt);

    static CCTimer* timerWithTarget(CCObject* pTarget, SEL_SCHEDULE pfnSelector);
    static CCTimer* timerWithTarget(CCObject* pTarget, SEL_SCHEDULE pfnSelector, float fSeconds);
    static CCTimer* timerWithScriptHandler(int nHandler, float fSeconds);

    inline int getScriptHandler() const { return m_nScriptHandler; }

protected:
    void fire();
    // True once a timer with a repeat count has made all its calls.
    bool isDone() const { return !m_bRunForever && m_uTimesExecuted > m_uRepeat; }

    CCObject* m_pTarget;
    float m_fElapsed;
    bool m_bRunForever;
    bool m_bUseDelay;
    unsigned int m_uTimesExecuted;
    unsigned int m_uRepeat; // 0 = once, 1 = twice, ...
    float m_fDelay;
    float m_fInterval;
    SEL_SCHEDULE m_pfnSelector;
    int m_nScriptHandler;

    friend class CCScheduler;
};

// Drives per-frame updates (by priority), selector timers and Lua timers.
//
// Every callback may schedule or unschedule anything, clear the whole scheduler or tick it again:
// while a tick runs, nothing is freed or unlinked; removals are only marked and swept when the
// outermost tick ends, so a target and its timer stay alive during their own callback and no live
// target is skipped because another one went away.
class CC_DLL CCScheduler : public CCObject
{
public:
    CCScheduler();
    ~CCScheduler(void);

    inline float getTimeScale(void) { return m_fTimeScale; }
    // Scales every delta the scheduler hands out (slow motion below 1, fast forward above).
    inline void setTimeScale(float fTimeScale) { m_fTimeScale = fTimeScale; }

    // One tick: updates with negative priority, then priority 0, then positive, then the selector
    // timers (in the order their targets were first scheduled), then the Lua timers.
    void update(float dt);

    // Schedules a selector; a selector already scheduled for the target only gets the new interval.
    void scheduleSelector(SEL_SCHEDULE pfnSelector, CCObject* pTarget, float fInterval, unsigned int repeat,
                          float delay, bool bPaused);
    void scheduleSelector(SEL_SCHEDULE pfnSelector, CCObject* pTarget, float fInterval, bool bPaused);
    // Calls the target's update(dt) every tick; a lower priority runs earlier. A target can have
    // only one update: scheduling it again keeps its first priority.
    void scheduleUpdateForTarget(CCObject* pTarget, int nPriority, bool bPaused);

    void unscheduleSelector(SEL_SCHEDULE pfnSelector, CCObject* pTarget);
    void unscheduleUpdateForTarget(const CCObject* pTarget);
    void unscheduleAllForTarget(CCObject* pTarget);
    // Everything, the system's own updates included.
    void unscheduleAll(void);
    void unscheduleAllWithMinPriority(int nMinPriority);

    // Calls the Lua handler every fInterval seconds; answers the entry id for unscheduleScriptEntry.
    unsigned int scheduleScriptFunc(unsigned int nHandler, float fInterval, bool bPaused);
    void unscheduleScriptEntry(unsigned int uScheduleScriptEntryID);

    void pauseTarget(CCObject* pTarget);
    void resumeTarget(CCObject* pTarget);
    bool isTargetPaused(CCObject* pTarget);
    // Pauses every target (those with update priority >= nMinPriority) and answers them
    // (autoreleased), for resumeTargets.
    CCSet* pauseAllTargets();
    CCSet* pauseAllTargetsWithMinPriority(int nMinPriority);
    void resumeTargets(CCSet* targetsToResume);

protected:
    struct tListEntry
    {
        CCObject* target; // retained
        int priority;
        bool paused;
        bool markedForDeletion;
    };
    typedef std::list<tListEntry*> tUpdateList;

    struct tTimerSlot
    {
        CCTimer* timer; // retained
        bool removed;
    };
    struct tHashTimerEntry
    {
        CCObject* target; // retained
        std::vector<tTimerSlot> timers;
        bool paused;
    };

    bool isTicking() const { return m_nTickDepth > 0; }
    tUpdateList& listForPriority(int nPriority);
    void priorityIn(tUpdateList& list, CCObject* pTarget, int nPriority, bool bPaused);
    void appendIn(tUpdateList& list, CCObject* pTarget, bool bPaused);
    void removeUpdateFromHash(tListEntry* entry, std::vector<CCObject*>& toRelease);
    void removeTimer(tHashTimerEntry* element, size_t index, std::vector<CCObject*>& toRelease);
    void removeHashElementIfEmpty(tHashTimerEntry* element, std::vector<CCObject*>& toRelease);
    void removeScriptEntry(size_t index, std::vector<CCObject*>& toRelease);
    void sweep();
    static void releaseAll(std::vector<CCObject*>& objects);

    float m_fTimeScale;

    tUpdateList m_pUpdatesNegList;
    tUpdateList m_pUpdates0List;
    tUpdateList m_pUpdatesPosList;
    std::unordered_map<CCObject*, tListEntry*> m_pHashForUpdates;

    // Selector timers by target, and the targets in the order they were first scheduled.
    std::unordered_map<CCObject*, tHashTimerEntry*> m_pHashForTimers;
    std::vector<tHashTimerEntry*> m_timerTargets;

    std::vector<CCSchedulerScriptHandlerEntry*> m_pScriptHandlerEntries; // retained

    // Nesting depth of update(); removals are deferred while it is above 0.
    int m_nTickDepth;
};

NS_CC_END

#endif
