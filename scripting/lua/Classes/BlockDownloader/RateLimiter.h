#ifndef __POCO_RATE_LIMITER_H__
#define __POCO_RATE_LIMITER_H__

#include "Singleton.h"

#include <Poco/Mutex.h>
#include <Poco/Types.h>

#include <list>

namespace Poco
{

// One transfer's account with the rate limiter: an allowance per direction (-1: no limit), spent as
// bytes move and refilled by the limiter's tick.
class RateLimiterObject
{
public:
    RateLimiterObject();
    virtual ~RateLimiterObject();

    Int64 GetAvailableBytes(int direction) const { return m_bytesAvailable[direction]; }
    Int64 UpdateUsage(int direction, Int64 usedBytes);
    void Wait(int direction);
    bool IsWaiting(int direction) const { return m_waiting[direction]; }
    // Called by the tick that ends a wait, with the limiter's mutex held.
    virtual void onWakeup(int direction) {}

private:
    friend class RateLimiter;
    bool m_waiting[2];
    Int64 m_bytesAvailable[2];
};

// Shares a byte budget per direction among the registered transfers, as a token bucket refilled on
// a tick of 250 ms. The tick and the transfers run on one thread (the block downloader's reactor);
// the limits may be set from any thread.
class RateLimiter : public Singleton<RateLimiter>
{
public:
    enum rate_direction
    {
        RECEIVE = 0,
        SEND = 1
    };
    static constexpr int kTickMs = 250;
    // How many ticks' worth an idle transfer may save up.
    static constexpr int kCapTicks = 20;

    RateLimiter();
    virtual ~RateLimiter();

    // Bytes per second; 0 (or less) means no limit.
    Int64 GetLimit(int direction) const;
    void SetLimit(int direction, Int64 bytesPerSecond);

    void AddObject(RateLimiterObject* object);
    void RemoveObject(RateLimiterObject* object);
    void OnTimer();
    void WakeupWaitingObjects();

    bool IsActive() const;
    // Bytes reported through UpdateUsage since construction, per direction (for measurements).
    Int64 GetUsedBytes(int direction) const;

private:
    friend class RateLimiterObject;
    void addUsage(int direction, Int64 bytes);

    std::list<RateLimiterObject*> m_objects;
    std::list<RateLimiterObject*> m_waitingLists[2];
    Int64 m_limits[2];
    Int64 m_debts[2];
    bool m_active;
    Int64 m_used[2];
    mutable Mutex m_mutex;
};

} // namespace Poco

#endif
