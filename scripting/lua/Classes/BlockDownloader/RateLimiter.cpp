/*
 * Implements each transfer's allowance and the shared limiter that refills it. A transfer joins
 * through AddObject and gets a starting share of one tick's budget, less any debt left by
 * transfers that were removed. It spends bytes through UpdateUsage and calls Wait once it reaches
 * zero. On every tick, OnTimer gives each object an equal share up to a cap and spreads any
 * overflow among the objects still under the cap. It then calls onWakeup on the objects that are
 * waiting. All limiter state is guarded by m_mutex.
 */
#include "RateLimiter.h"

#include <Poco/Bugcheck.h>

#include <algorithm>

namespace Poco
{

RateLimiterObject::RateLimiterObject()
{
    m_waiting[0] = m_waiting[1] = false;
    // -1 means no limit until AddObject assigns a share.
    m_bytesAvailable[0] = m_bytesAvailable[1] = -1;
}

RateLimiterObject::~RateLimiterObject() {}

Int64 RateLimiterObject::UpdateUsage(int direction, Int64 usedBytes)
{
    // Usage is counted in the global total even when this object is unlimited. Counting is skipped
    // when no limiter exists.
    if (RateLimiter* limiter = RateLimiter::getSingletonPtr())
    {
        limiter->addUsage(direction, usedBytes);
    }
    // When unlimited, the allowance stays -1 and nothing is deducted.
    if (m_bytesAvailable[direction] == -1)
    {
        return -1;
    }
    // Callers must not spend more than they hold, so the allowance never goes below zero.
    poco_assert(usedBytes <= m_bytesAvailable[direction]);
    m_bytesAvailable[direction] -= usedBytes;
    return m_bytesAvailable[direction];
}

void RateLimiterObject::Wait(int direction)
{
    // Allowed only at exactly zero. The flag makes the next OnTimer put the object on the waiting
    // list.
    poco_assert(m_bytesAvailable[direction] == 0);
    m_waiting[direction] = true;
}

RateLimiter::RateLimiter() : m_active(false)
{
    m_limits[0] = m_limits[1] = 0;
    m_debts[0] = m_debts[1] = 0;
    m_used[0] = m_used[1] = 0;
}

RateLimiter::~RateLimiter() {}

Int64 RateLimiter::GetLimit(int direction) const
{
    Mutex::ScopedLock lock(m_mutex);
    return m_limits[direction];
}

void RateLimiter::SetLimit(int direction, Int64 bytesPerSecond)
{
    Mutex::ScopedLock lock(m_mutex);
    // A negative limit is stored as 0, so every check can test limit <= 0 for "no limit".
    m_limits[direction] = bytesPerSecond > 0 ? bytesPerSecond : 0;
}

bool RateLimiter::IsActive() const
{
    Mutex::ScopedLock lock(m_mutex);
    return m_active;
}

Int64 RateLimiter::GetUsedBytes(int direction) const
{
    Mutex::ScopedLock lock(m_mutex);
    return m_used[direction];
}

void RateLimiter::addUsage(int direction, Int64 bytes)
{
    Mutex::ScopedLock lock(m_mutex);
    m_used[direction] += bytes;
}

void RateLimiter::AddObject(RateLimiterObject* object)
{
    Mutex::ScopedLock lock(m_mutex);
    m_objects.push_back(object);
    Int64 count = static_cast<Int64>(m_objects.size());
    for (int d = 0; d < 2; ++d)
    {
        Int64 limit = m_limits[d];
        if (limit <= 0)
        {
            object->m_bytesAvailable[d] = -1;
            continue;
        }
        // A quarter of the per-second limit is one 250 ms tick. For example, 4000 B/s shared by 2
        // objects gives (4000/4)/2 = 500 bytes.
        Int64 share = (limit / 4) / count;
        // Debt is paid out of the newcomer's start. With a share of 500, a debt of 200 leaves a
        // share of 300 and clears the debt. A debt of 700 gives a share of 0 and leaves the debt
        // at 700.
        if (m_debts[d] > 0)
        {
            if (m_debts[d] <= share)
            {
                share -= m_debts[d];
                m_debts[d] = 0;
            }
            else
            {
                share = 0;
            }
        }
        object->m_bytesAvailable[d] = share;
    }
    // The limiter stays active until a tick finds no objects left.
    m_active = true;
}

void RateLimiter::RemoveObject(RateLimiterObject* object)
{
    Mutex::ScopedLock lock(m_mutex);
    std::list<RateLimiterObject*>::iterator it = std::find(m_objects.begin(), m_objects.end(), object);
    if (it != m_objects.end())
    {
        // The count is taken before the erase, so the share matches what AddObject granted while
        // this object was counted.
        Int64 count = static_cast<Int64>(m_objects.size());
        for (int d = 0; d < 2; ++d)
        {
            Int64 share = (m_limits[d] / 4) / count;
            // Debt is the part of its share that the removed object had already spent in this
            // tick. Later AddObject calls deduct it, so newcomers do not spend that part again
            // before the tick.
            if (m_limits[d] > 0 && object->m_bytesAvailable[d] >= 0 && object->m_bytesAvailable[d] < share)
            {
                m_debts[d] += share - object->m_bytesAvailable[d];
            }
        }
        m_objects.erase(it);
    }
    // The object is dropped from both waiting lists, so a later wakeup never calls it.
    for (int d = 0; d < 2; ++d)
    {
        std::list<RateLimiterObject*>::iterator w =
            std::find(m_waitingLists[d].begin(), m_waitingLists[d].end(), object);
        if (w != m_waitingLists[d].end())
        {
            m_waitingLists[d].erase(w);
        }
    }
}

void RateLimiter::OnTimer()
{
    Mutex::ScopedLock lock(m_mutex);
    if (!m_active)
    {
        return;
    }
    for (int d = 0; d < 2; ++d)
    {
        // Debts last only until this refill, which restarts the budget.
        m_debts[d] = 0;
        if (m_objects.empty())
        {
            continue;
        }
        Int64 limit = m_limits[d];
        if (limit <= 0)
        {
            // With no limit, every object becomes unlimited and the waiting ones are queued to be
            // woken.
            for (RateLimiterObject* object : m_objects)
            {
                object->m_bytesAvailable[d] = -1;
                if (object->m_waiting[d])
                {
                    m_waitingLists[d].push_back(object);
                }
            }
            continue;
        }
        Int64 count = static_cast<Int64>(m_objects.size());
        // For example, 10000 B/s gives 2500 per tick. With 3 objects each share is 833 and the cap
        // is 2500*20 = 50000.
        Int64 perTick = limit * kTickMs / 1000;
        // An idle transfer saves up at most 20 ticks' worth of the whole budget. A limit under 4 B/s
        // has no whole byte per tick: the cap then still lets the one-byte share through, so that a
        // woken transfer always finds something to spend.
        Int64 share = std::max<Int64>(perTick / count, 1);
        Int64 cap = std::max<Int64>(perTick * kCapTicks, share);
        Int64 leftover = 0;
        std::list<RateLimiterObject*> notFull;
        for (RateLimiterObject* object : m_objects)
        {
            Int64& allowance = object->m_bytesAvailable[d];
            // An object that was unlimited starts from one share and cannot be waiting, because
            // Wait requires an allowance of exactly 0.
            if (allowance == -1)
            {
                poco_assert(!object->m_waiting[d]);
                allowance = share;
                notFull.push_back(object);
                continue;
            }
            allowance += share;
            if (allowance <= cap)
            {
                notFull.push_back(object);
            }
            else
            {
                // The part above the cap is collected for redistribution.
                leftover += allowance - cap;
                allowance = cap;
            }
            if (object->m_waiting[d])
            {
                m_waitingLists[d].push_back(object);
            }
        }
        // The leftover is spread evenly and repeatedly over the objects under the cap, until it is
        // used up or gives less than one byte each. For example, a leftover of 10 over 3 objects
        // gives 3 each, and the remaining 1 byte is dropped.
        while (leftover != 0 && !notFull.empty())
        {
            Int64 part = leftover / static_cast<Int64>(notFull.size());
            if (part == 0)
            {
                break;
            }
            leftover = 0;
            std::list<RateLimiterObject*> taken;
            taken.swap(notFull);
            for (RateLimiterObject* object : taken)
            {
                Int64& allowance = object->m_bytesAvailable[d];
                allowance += part;
                if (allowance <= cap)
                {
                    notFull.push_back(object);
                }
                else
                {
                    leftover += allowance - cap;
                    allowance = cap;
                }
            }
        }
    }
    // Poco's Mutex is recursive, so the nested lock in WakeupWaitingObjects is allowed.
    WakeupWaitingObjects();
    if (m_objects.empty())
    {
        m_active = false;
    }
}

void RateLimiter::WakeupWaitingObjects()
{
    Mutex::ScopedLock lock(m_mutex);
    for (int d = 0; d < 2; ++d)
    {
        while (!m_waitingLists[d].empty())
        {
            RateLimiterObject* object = m_waitingLists[d].front();
            m_waitingLists[d].pop_front();
            // An object pushed on several ticks sits on the list more than once. Clearing the flag
            // before onWakeup wakes it only once, and lets onWakeup call Wait again.
            if (object->m_waiting[d])
            {
                object->m_waiting[d] = false;
                object->onWakeup(d);
            }
        }
    }
}

} // namespace Poco
