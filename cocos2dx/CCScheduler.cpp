/*
 * Drives per-frame callbacks from one update(dt) call, for three kinds of work: a target's
 * update(dt) kept in three lists by priority, per-target selector timers, and Lua handler entries.
 * CCTimer turns deltas into calls by keeping elapsed time, an optional initial delay and a repeat
 * count. The scheduler retains each target, timer and script entry while it is registered, and
 * keeps hash maps for lookup by target beside the lists and vectors that fix run order. While a
 * tick runs, removals only set a mark and are unlinked by sweep() when the outermost tick ends.
 * Outside a tick they are unlinked at once. In both cases the releases are collected and done by
 * releaseAll only after every container is consistent again.
 */
#include "CCScheduler.h"
#include "ccMacros.h"
#include "cocoa/CCSet.h"
#include "script_support/CCScriptSupport.h"
#include <algorithm>

NS_CC_BEGIN

// CCTimer

CCTimer::CCTimer()
    : m_pTarget(NULL), m_fElapsed(-1), m_bRunForever(false), m_bUseDelay(false), m_uTimesExecuted(0),
      m_uRepeat(0), m_fDelay(0.0f), m_fInterval(0.0f), m_pfnSelector(NULL), m_nScriptHandler(0)
{
}

// Interval 0 and repeat forever: the first update only starts the clock, and from the second
// update on the selector fires on every update.
CCTimer* CCTimer::timerWithTarget(CCObject* pTarget, SEL_SCHEDULE pfnSelector)
{
    CCTimer* pTimer = new CCTimer();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pTimer->autorelease();
    pTimer->initWithTarget(pTarget, pfnSelector, 0.0f, kCCRepeatForever, 0.0f);
    return pTimer;
}

CCTimer* CCTimer::timerWithTarget(CCObject* pTarget, SEL_SCHEDULE pfnSelector, float fSeconds)
{
    CCTimer* pTimer = new CCTimer();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pTimer->autorelease();
    pTimer->initWithTarget(pTarget, pfnSelector, fSeconds, kCCRepeatForever, 0.0f);
    return pTimer;
}

CCTimer* CCTimer::timerWithScriptHandler(int nHandler, float fSeconds)
{
    CCTimer* pTimer = new CCTimer();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pTimer->autorelease();
    pTimer->initWithScriptHandler(nHandler, fSeconds);
    return pTimer;
}

// Target and selector are not set here, so for a freshly constructed timer fire() only takes the
// script branch; the delay flag stays as the constructor left it (off).
bool CCTimer::initWithScriptHandler(int nHandler, float fSeconds)
{
    m_nScriptHandler = nHandler;
    // -1 means the clock has not started: the next update() only zeroes the elapsed time and the
    // execution count, then returns without firing.
    m_fElapsed = -1;
    m_fInterval = fSeconds;
    // A Lua timer runs until its entry is unscheduled.
    m_bRunForever = true;
    return true;
}

bool CCTimer::initWithTarget(CCObject* pTarget, SEL_SCHEDULE pfnSelector)
{
    return initWithTarget(pTarget, pfnSelector, 0, kCCRepeatForever, 0.0f);
}

// The target is stored without a retain here; inside the scheduler the target's tHashTimerEntry
// holds the reference.
bool CCTimer::initWithTarget(CCObject* pTarget, SEL_SCHEDULE pfnSelector, float fSeconds,
                             unsigned int nRepeat, float fDelay)
{
    m_pTarget = pTarget;
    m_pfnSelector = pfnSelector;
    m_fElapsed = -1;
    m_fInterval = fSeconds;
    m_fDelay = fDelay;
    // Only a positive delay is used; with a delay of 0 the first call waits one full interval like
    // every later call.
    m_bUseDelay = fDelay > 0.0f;
    m_uRepeat = nRepeat;
    m_bRunForever = nRepeat == kCCRepeatForever;
    return true;
}

// The callback receives m_fElapsed, the time gathered since the previous call, not the frame
// delta. With interval 0.5 and dt 0.2 the elapsed time goes 0, 0.2, 0.4, 0.6, so the call gets
// 0.6. If a timer has both a selector and a script handler, both run.
void CCTimer::fire()
{
    if (m_pTarget && m_pfnSelector)
    {
        (m_pTarget->*m_pfnSelector)(m_fElapsed);
    }
    if (m_nScriptHandler)
    {
        CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine();
        if (pEngine)
        {
            pEngine->executeSchedule(m_nScriptHandler, m_fElapsed);
        }
    }
}

// Trace with repeat 2, delay 1, interval 0.5, dt 0.4: elapsed 0, 0.4, 0.8, 1.2 → fire (delay),
// keep 0.2; then 0.6 → fire; then 0.4, 0.8 → fire. That is three calls, after which isDone() sees
// 3 > 2.
void CCTimer::update(float dt)
{
    if (m_fElapsed == -1)
    {
        m_fElapsed = 0;
        m_uTimesExecuted = 0;
        return;
    }

    m_fElapsed += dt;
    // Repeat-forever timers without a pending delay take this path and never count executions;
    // isDone() stays false for them anyway.
    if (m_bRunForever && !m_bUseDelay)
    {
        if (m_fElapsed >= m_fInterval)
        {
            fire();
            // Any overshoot beyond the interval is dropped rather than carried into the next
            // period.
            m_fElapsed = 0;
        }
        return;
    }

    if (m_bUseDelay)
    {
        if (m_fElapsed >= m_fDelay)
        {
            fire();
            // Here the overshoot is kept: elapsed 1.2 with delay 1 leaves 0.2 toward the first
            // interval.
            m_fElapsed = m_fElapsed - m_fDelay;
            m_uTimesExecuted += 1;
            m_bUseDelay = false;
        }
    }
    else if (m_fElapsed >= m_fInterval)
    {
        fire();
        m_fElapsed = 0;
        m_uTimesExecuted += 1;
    }
    // A finished timer is removed by the scheduler that drives it.
}

// CCScheduler

CCScheduler::CCScheduler(void) : m_fTimeScale(1.0f), m_nTickDepth(0) {}

CCScheduler::~CCScheduler(void)
{
    unscheduleAll();
}

// The swap leaves the caller's vector empty. Objects are released in the order they were queued.
void CCScheduler::releaseAll(std::vector<CCObject*>& objects)
{
    // Released only after the containers are consistent again: a release may destroy a target whose
    // destructor calls back into the scheduler.
    std::vector<CCObject*> pending;
    pending.swap(objects);
    for (size_t i = 0; i < pending.size(); ++i)
    {
        pending[i]->release();
    }
}

// kCCPrioritySystem (INT_MIN) lands in the negative list, so the system updates run first.
CCScheduler::tUpdateList& CCScheduler::listForPriority(int nPriority)
{
    if (nPriority < 0)
    {
        return m_pUpdatesNegList;
    }
    return nPriority == 0 ? m_pUpdates0List : m_pUpdatesPosList;
}

void CCScheduler::scheduleSelector(SEL_SCHEDULE pfnSelector, CCObject* pTarget, float fInterval, bool bPaused)
{
    scheduleSelector(pfnSelector, pTarget, fInterval, kCCRepeatForever, 0.0f, bPaused);
}

// When the target already has a live slot for this selector, only the interval changes: repeat,
// delay and bPaused are ignored. Slots marked removed are skipped, so a selector unscheduled
// earlier in this tick gets a fresh timer, and sweep drops the old slot.
void CCScheduler::scheduleSelector(SEL_SCHEDULE pfnSelector, CCObject* pTarget, float fInterval,
                                   unsigned int repeat, float delay, bool bPaused)
{
    CCAssert(pfnSelector, "Argument selector must be non-NULL");
    CCAssert(pTarget, "Argument target must be non-NULL");
    if (!pfnSelector || !pTarget)
    {
        return;
    }

    tHashTimerEntry* element = NULL;
    std::unordered_map<CCObject*, tHashTimerEntry*>::iterator it = m_pHashForTimers.find(pTarget);
    if (it == m_pHashForTimers.end())
    {
        element = new tHashTimerEntry();
        element->target = pTarget;
        element->paused = bPaused;
        // This reference is released when the entry is deleted, in removeHashElementIfEmpty or in
        // sweep.
        pTarget->retain();
        m_pHashForTimers[pTarget] = element;
        // Appending here fixes the order in which targets' timers run during a tick, and a target
        // added during a tick still runs in that tick.
        m_timerTargets.push_back(element);
    }
    else
    {
        element = it->second;
        bool bLive = false;
        for (size_t i = 0; i < element->timers.size(); ++i)
        {
            tTimerSlot& slot = element->timers[i];
            if (slot.removed)
            {
                continue;
            }
            bLive = true;
            if (slot.timer->getSelector() == pfnSelector)
            {
                CCLOG("CCScheduler#scheduleSelector. Selector already scheduled. Updating interval from: "
                      "%.4f to %.4f",
                      slot.timer->getInterval(), fInterval);
                slot.timer->setInterval(fInterval);
                return;
            }
        }
        // When live timers remain, the new timer follows the entry's existing paused flag, because
        // the flag belongs to the target entry and not to each timer; bPaused is only checked
        // against it.
        if (bLive)
        {
            CCAssert(element->paused == bPaused, "");
        }
        else
        {
            // Every timer of the target went away during this tick: it starts afresh.
            element->paused = bPaused;
        }
    }

    // The reference from new belongs to the slot. It is released through removeTimer or sweep,
    // never autoreleased.
    CCTimer* pTimer = new CCTimer();
    pTimer->initWithTarget(pTarget, pfnSelector, fInterval, repeat, delay);
    tTimerSlot slot = {pTimer, false};
    element->timers.push_back(slot);
}

// Outside a tick the slot is erased and later slots shift left by one, so callers that remove
// several slots walk downward.
void CCScheduler::removeTimer(tHashTimerEntry* element, size_t index, std::vector<CCObject*>& toRelease)
{
    tTimerSlot& slot = element->timers[index];
    if (slot.removed)
    {
        return;
    }
    if (isTicking())
    {
        // The timer may be the one running: it stays in place until the sweep.
        slot.removed = true;
        return;
    }
    toRelease.push_back(slot.timer);
    element->timers.erase(element->timers.begin() + index);
}

// During a tick this does nothing; sweep deletes any target entry left with no slots once the tick
// ends.
void CCScheduler::removeHashElementIfEmpty(tHashTimerEntry* element, std::vector<CCObject*>& toRelease)
{
    if (!element->timers.empty() || isTicking())
    {
        return;
    }
    m_pHashForTimers.erase(element->target);
    m_timerTargets.erase(std::find(m_timerTargets.begin(), m_timerTargets.end(), element));
    toRelease.push_back(element->target);
    delete element;
}

// Stops after the first live match, since scheduleSelector keeps at most one live slot per
// selector. An unknown target or selector is ignored.
void CCScheduler::unscheduleSelector(SEL_SCHEDULE pfnSelector, CCObject* pTarget)
{
    if (!pTarget || !pfnSelector)
    {
        return;
    }
    std::unordered_map<CCObject*, tHashTimerEntry*>::iterator it = m_pHashForTimers.find(pTarget);
    if (it == m_pHashForTimers.end())
    {
        return;
    }
    tHashTimerEntry* element = it->second;
    std::vector<CCObject*> toRelease;
    for (size_t i = 0; i < element->timers.size(); ++i)
    {
        if (!element->timers[i].removed && element->timers[i].timer->getSelector() == pfnSelector)
        {
            removeTimer(element, i, toRelease);
            break;
        }
    }
    removeHashElementIfEmpty(element, toRelease);
    releaseAll(toRelease);
}

// The scan stops at the first larger priority. For example, inserting -3 into [-5, -1] gives [-5,
// -3, -1], and inserting -1 gives [-5, -1, -1 (new)].
void CCScheduler::priorityIn(tUpdateList& list, CCObject* pTarget, int nPriority, bool bPaused)
{
    tListEntry* entry = new tListEntry();
    entry->target = pTarget;
    entry->priority = nPriority;
    entry->paused = bPaused;
    entry->markedForDeletion = false;

    // After every entry of the same priority: equal priorities run in the order they were scheduled.
    tUpdateList::iterator pos = list.begin();
    while (pos != list.end() && (*pos)->priority <= nPriority)
    {
        ++pos;
    }
    list.insert(pos, entry);
    pTarget->retain();
    m_pHashForUpdates[pTarget] = entry;
}

// Every entry in the zero list has priority 0, so appending keeps schedule order without scanning.
void CCScheduler::appendIn(tUpdateList& list, CCObject* pTarget, bool bPaused)
{
    tListEntry* entry = new tListEntry();
    entry->target = pTarget;
    entry->priority = 0;
    entry->paused = bPaused;
    entry->markedForDeletion = false;
    list.push_back(entry);
    pTarget->retain();
    m_pHashForUpdates[pTarget] = entry;
}

void CCScheduler::scheduleUpdateForTarget(CCObject* pTarget, int nPriority, bool bPaused)
{
    CCAssert(pTarget, "Argument target must be non-NULL");
    if (!pTarget)
    {
        return;
    }
    std::unordered_map<CCObject*, tListEntry*>::iterator it = m_pHashForUpdates.find(pTarget);
    if (it != m_pHashForUpdates.end())
    {
        // Already there (possibly unscheduled earlier in this tick): it stays, at its first priority.
        tListEntry* entry = it->second;
        // A marked entry is revived with the new paused flag but keeps its old priority and list
        // position. An unmarked entry ignores both arguments.
        if (entry->markedForDeletion)
        {
            entry->markedForDeletion = false;
            entry->paused = bPaused;
        }
        return;
    }

    if (nPriority == 0)
    {
        appendIn(m_pUpdates0List, pTarget, bPaused);
    }
    else
    {
        priorityIn(listForPriority(nPriority), pTarget, nPriority, bPaused);
    }
}

// The list is found from the stored priority, which therefore must never change after insertion.
void CCScheduler::removeUpdateFromHash(tListEntry* entry, std::vector<CCObject*>& toRelease)
{
    tUpdateList& list = listForPriority(entry->priority);
    list.erase(std::find(list.begin(), list.end(), entry));
    m_pHashForUpdates.erase(entry->target);
    toRelease.push_back(entry->target);
    delete entry;
}

void CCScheduler::unscheduleUpdateForTarget(const CCObject* pTarget)
{
    if (!pTarget)
    {
        return;
    }
    std::unordered_map<CCObject*, tListEntry*>::iterator it =
        m_pHashForUpdates.find(const_cast<CCObject*>(pTarget));
    if (it == m_pHashForUpdates.end())
    {
        return;
    }
    // During a tick the entry stays in both the list and the hash: the update loop skips it, and
    // scheduling again in the same tick revives it.
    if (isTicking())
    {
        it->second->markedForDeletion = true;
        return;
    }
    std::vector<CCObject*> toRelease;
    removeUpdateFromHash(it->second, toRelease);
    releaseAll(toRelease);
}

// Timers go first, then the update; the target's own retain keeps it alive across both removals.
void CCScheduler::unscheduleAllForTarget(CCObject* pTarget)
{
    if (!pTarget)
    {
        return;
    }
    std::unordered_map<CCObject*, tHashTimerEntry*>::iterator it = m_pHashForTimers.find(pTarget);
    bool bHasUpdate = m_pHashForUpdates.find(pTarget) != m_pHashForUpdates.end();
    if (it == m_pHashForTimers.end() && !bHasUpdate)
    {
        // Nothing of ours refers to it (it may even be in its destructor): leave it alone.
        return;
    }
    // Kept alive until both kinds of entry are gone: the last release may be one of ours.
    pTarget->retain();
    if (it != m_pHashForTimers.end())
    {
        tHashTimerEntry* element = it->second;
        std::vector<CCObject*> toRelease;
        // Walks down because removeTimer, outside a tick, erases the slot and shifts the later
        // ones.
        for (size_t i = element->timers.size(); i > 0; --i)
        {
            removeTimer(element, i - 1, toRelease);
        }
        removeHashElementIfEmpty(element, toRelease);
        releaseAll(toRelease);
    }
    unscheduleUpdateForTarget(pTarget);
    pTarget->release();
}

void CCScheduler::unscheduleAll(void)
{
    unscheduleAllWithMinPriority(kCCPrioritySystem);
}

// Every timer target loses all its timers, and through unscheduleAllForTarget its update too.
// Other update entries go only if their priority is at least nMinPriority, and all Lua entries go.
// So kCCPriorityNonSystemMin keeps system updates of targets without timers.
void CCScheduler::unscheduleAllWithMinPriority(int nMinPriority)
{
    // Works on copies: removing one target may destroy it, and its destructor may unschedule more.
    std::vector<CCObject*> targets;
    targets.reserve(m_timerTargets.size());
    for (size_t i = 0; i < m_timerTargets.size(); ++i)
    {
        targets.push_back(m_timerTargets[i]->target);
        targets.back()->retain();
    }
    for (size_t i = 0; i < targets.size(); ++i)
    {
        // As the engine does: a target with selectors loses its update too, whatever its priority.
        unscheduleAllForTarget(targets[i]);
    }
    releaseAll(targets);

    // Targets are gathered one list at a time before any removal, each with its own retain.
    tUpdateList* lists[3] = {&m_pUpdatesNegList, &m_pUpdates0List, &m_pUpdatesPosList};
    for (int l = 0; l < 3; ++l)
    {
        std::vector<CCObject*> updateTargets;
        for (tUpdateList::iterator it = lists[l]->begin(); it != lists[l]->end(); ++it)
        {
            if ((*it)->priority >= nMinPriority)
            {
                updateTargets.push_back((*it)->target);
                updateTargets.back()->retain();
            }
        }
        for (size_t i = 0; i < updateTargets.size(); ++i)
        {
            unscheduleUpdateForTarget(updateTargets[i]);
        }
        releaseAll(updateTargets);
    }

    std::vector<CCObject*> toRelease;
    // Walks down for the same reason as the timer slots: outside a tick removeScriptEntry erases
    // at the index.
    for (size_t i = m_pScriptHandlerEntries.size(); i > 0; --i)
    {
        removeScriptEntry(i - 1, toRelease);
    }
    releaseAll(toRelease);
}

// The vector takes its own reference, released by removeScriptEntry or sweep. The returned id is
// the way to unschedule the entry.
unsigned int CCScheduler::scheduleScriptFunc(unsigned int nHandler, float fInterval, bool bPaused)
{
    CCSchedulerScriptHandlerEntry* pEntry =
        CCSchedulerScriptHandlerEntry::create(nHandler, fInterval, bPaused);
    pEntry->retain();
    m_pScriptHandlerEntries.push_back(pEntry);
    return pEntry->getEntryId();
}

void CCScheduler::removeScriptEntry(size_t index, std::vector<CCObject*>& toRelease)
{
    CCSchedulerScriptHandlerEntry* pEntry = m_pScriptHandlerEntries[index];
    if (isTicking())
    {
        pEntry->markedForDeletion();
        return;
    }
    m_pScriptHandlerEntries.erase(m_pScriptHandlerEntries.begin() + index);
    toRelease.push_back(pEntry);
}

// An id that matches no entry is ignored. Even outside a tick the entry stays in the vector and is
// skipped by update until a sweep removes it.
void CCScheduler::unscheduleScriptEntry(unsigned int uScheduleScriptEntryID)
{
    // Only marked: the entry goes at the end of the next tick (or of the running one).
    for (size_t i = 0; i < m_pScriptHandlerEntries.size(); ++i)
    {
        CCSchedulerScriptHandlerEntry* pEntry = m_pScriptHandlerEntries[i];
        if (pEntry->getEntryId() == (int)uScheduleScriptEntryID)
        {
            pEntry->markedForDeletion();
            break;
        }
    }
}

// Pauses both the timer entry and the update entry of the target. Lua entries are not touched, and
// an unknown target changes nothing.
void CCScheduler::pauseTarget(CCObject* pTarget)
{
    CCAssert(pTarget != NULL, "target can't be NULL!");
    std::unordered_map<CCObject*, tHashTimerEntry*>::iterator it = m_pHashForTimers.find(pTarget);
    if (it != m_pHashForTimers.end())
    {
        it->second->paused = true;
    }
    std::unordered_map<CCObject*, tListEntry*>::iterator uit = m_pHashForUpdates.find(pTarget);
    if (uit != m_pHashForUpdates.end())
    {
        uit->second->paused = true;
    }
}

void CCScheduler::resumeTarget(CCObject* pTarget)
{
    CCAssert(pTarget != NULL, "target can't be NULL!");
    std::unordered_map<CCObject*, tHashTimerEntry*>::iterator it = m_pHashForTimers.find(pTarget);
    if (it != m_pHashForTimers.end())
    {
        it->second->paused = false;
    }
    std::unordered_map<CCObject*, tListEntry*>::iterator uit = m_pHashForUpdates.find(pTarget);
    if (uit != m_pHashForUpdates.end())
    {
        uit->second->paused = false;
    }
}

// When the target has both entries, the timer entry's flag wins; the two flags can differ because
// each schedule call sets its own.
bool CCScheduler::isTargetPaused(CCObject* pTarget)
{
    CCAssert(pTarget != NULL, "target must be non nil");
    std::unordered_map<CCObject*, tHashTimerEntry*>::iterator it = m_pHashForTimers.find(pTarget);
    if (it != m_pHashForTimers.end())
    {
        return it->second->paused;
    }
    std::unordered_map<CCObject*, tListEntry*>::iterator uit = m_pHashForUpdates.find(pTarget);
    if (uit != m_pHashForUpdates.end())
    {
        return uit->second->paused;
    }
    return false;
}

CCSet* CCScheduler::pauseAllTargets()
{
    return pauseAllTargetsWithMinPriority(kCCPrioritySystem);
}

// All timer targets are paused whatever nMinPriority is. Update entries below the minimum, or
// already marked for deletion, are neither paused nor returned.
CCSet* CCScheduler::pauseAllTargetsWithMinPriority(int nMinPriority)
{
    CCSet* idsWithSelectors = new CCSet();
    idsWithSelectors->autorelease();

    for (size_t i = 0; i < m_timerTargets.size(); ++i)
    {
        tHashTimerEntry* element = m_timerTargets[i];
        element->paused = true;
        idsWithSelectors->addObject(element->target);
    }

    tUpdateList* lists[3] = {&m_pUpdatesNegList, &m_pUpdates0List, &m_pUpdatesPosList};
    for (int l = 0; l < 3; ++l)
    {
        for (tUpdateList::iterator it = lists[l]->begin(); it != lists[l]->end(); ++it)
        {
            tListEntry* entry = *it;
            if (entry->priority >= nMinPriority && !entry->markedForDeletion)
            {
                entry->paused = true;
                idsWithSelectors->addObject(entry->target);
            }
        }
    }
    return idsWithSelectors;
}

// resumeTarget clears both flags, so a target returned only for its timers also gets its update
// unpaused.
void CCScheduler::resumeTargets(CCSet* pTargetsToResume)
{
    if (!pTargetsToResume)
    {
        return;
    }
    for (CCSetIterator it = pTargetsToResume->begin(); it != pTargetsToResume->end(); ++it)
    {
        resumeTarget(*it);
    }
}

void CCScheduler::update(float dt)
{
    // A callback may drop the last reference to this scheduler (the director replacing it).
    retain();
    // Nested ticks (a callback calling update) increase the depth; deferral stays on and sweep
    // waits for the outermost tick.
    ++m_nTickDepth;

    // For example, a time scale of 0.5 turns dt 0.016 into 0.008 for every callback below.
    if (m_fTimeScale != 1.0f)
    {
        dt *= m_fTimeScale;
    }

    // Update lists. Entries are never unlinked during a tick, so the iterators stay valid; an entry
    // inserted behind the current one runs in this tick already.
    tUpdateList* lists[3] = {&m_pUpdatesNegList, &m_pUpdates0List, &m_pUpdatesPosList};
    for (int l = 0; l < 3; ++l)
    {
        for (tUpdateList::iterator it = lists[l]->begin(); it != lists[l]->end(); ++it)
        {
            tListEntry* entry = *it;
            if (!entry->paused && !entry->markedForDeletion)
            {
                entry->target->update(dt);
            }
        }
    }

    // Selector timers. Targets and timers added meanwhile are appended and run in this tick too.
    for (size_t e = 0; e < m_timerTargets.size(); ++e)
    {
        // Index loops re-read the size on each pass, so a push_back that reallocates during a
        // callback does not invalidate them.
        tHashTimerEntry* element = m_timerTargets[e];
        // A paused entry skips all of its timers; the timers keep their elapsed time until the
        // entry resumes.
        if (element->paused)
        {
            continue;
        }
        for (size_t t = 0; t < element->timers.size(); ++t)
        {
            if (element->timers[t].removed)
            {
                continue;
            }
            CCTimer* pTimer = element->timers[t].timer;
            // The local reference keeps the timer alive for the length of its own callback.
            pTimer->retain();
            pTimer->update(dt);
            // The finished timer is only marked; sweep releases it and, if no slot is left, the
            // target entry and its retain.
            if (pTimer->isDone())
            {
                // The slot may have moved if the callback scheduled more timers; find it again.
                for (size_t k = 0; k < element->timers.size(); ++k)
                {
                    if (element->timers[k].timer == pTimer)
                    {
                        element->timers[k].removed = true;
                        break;
                    }
                }
            }
            pTimer->release();
        }
    }

    // Lua timers, newest first. Entries scheduled meanwhile are appended and wait for the next tick.
    for (size_t i = m_pScriptHandlerEntries.size(); i > 0; --i)
    {
        // The start index is fixed before the loop, so entries appended meanwhile lie above it,
        // and none are erased while ticking.
        CCSchedulerScriptHandlerEntry* pEntry = m_pScriptHandlerEntries[i - 1];
        if (!pEntry->isMarkedForDeletion() && !pEntry->isPaused())
        {
            pEntry->retain();
            pEntry->getTimer()->update(dt);
            pEntry->release();
        }
    }

    --m_nTickDepth;
    // Only the outermost tick sweeps, because an inner sweep would unlink entries the outer loops
    // still point into.
    if (m_nTickDepth == 0)
    {
        sweep();
    }
    // This may destroy the scheduler, so nothing after it may touch members.
    release();
}

// Runs only at depth 0. It unlinks marked update entries, removed timer slots, target entries left
// without slots and marked Lua entries, and queues every release for the end.
void CCScheduler::sweep()
{
    std::vector<CCObject*> toRelease;

    tUpdateList* lists[3] = {&m_pUpdatesNegList, &m_pUpdates0List, &m_pUpdatesPosList};
    for (int l = 0; l < 3; ++l)
    {
        for (tUpdateList::iterator it = lists[l]->begin(); it != lists[l]->end();)
        {
            tListEntry* entry = *it;
            if (entry->markedForDeletion)
            {
                it = lists[l]->erase(it);
                m_pHashForUpdates.erase(entry->target);
                toRelease.push_back(entry->target);
                delete entry;
            }
            else
            {
                ++it;
            }
        }
    }

    for (size_t e = 0; e < m_timerTargets.size();)
    {
        tHashTimerEntry* element = m_timerTargets[e];
        for (size_t t = 0; t < element->timers.size();)
        {
            if (element->timers[t].removed)
            {
                toRelease.push_back(element->timers[t].timer);
                element->timers.erase(element->timers.begin() + t);
            }
            else
            {
                ++t;
            }
        }
        // A target entry left empty by finished or unscheduled timers is dropped here, releasing
        // the target retained when it was first scheduled.
        if (element->timers.empty())
        {
            m_pHashForTimers.erase(element->target);
            m_timerTargets.erase(m_timerTargets.begin() + e);
            toRelease.push_back(element->target);
            delete element;
        }
        else
        {
            ++e;
        }
    }

    for (size_t i = 0; i < m_pScriptHandlerEntries.size();)
    {
        if (m_pScriptHandlerEntries[i]->isMarkedForDeletion())
        {
            toRelease.push_back(m_pScriptHandlerEntries[i]);
            m_pScriptHandlerEntries.erase(m_pScriptHandlerEntries.begin() + i);
        }
        else
        {
            ++i;
        }
    }

    // Released only now, because a destructor that runs here may call back into the scheduler and
    // must find every container consistent.
    releaseAll(toRelease);
}

NS_CC_END
