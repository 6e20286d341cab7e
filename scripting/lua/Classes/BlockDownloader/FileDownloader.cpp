/*
 * Runs download tasks on one reactor thread of its own. Creators on any thread add tasks to a
 * pending list under its mutex and wake the reactor; each update() pass moves them into the
 * running list sorted by priority, steps every running task, then frees the tasks that ended
 * during the pass. Suspend, resume and cancel of a running task only set the task's atomic state
 * or priority, while cancelling a pending task frees it at once. A count of non-background tasks
 * is kept through create, cancel, resume, finish and destruction, and no method ever holds both
 * list mutexes at the same time.
 */
#include "FileDownloader.h"

#include "CCClock.h"
#include "CCCommon.h"
#include "RateLimiter.h"

#include <algorithm>
#include <cstdlib>

using cocos2d::CCLog;

namespace Poco
{

namespace
{
// Used only in the logs of lookups that found the task in neither list, so that nothing is read
// through that pointer.
unsigned long long idOf(const FileDownloadTask* task)
{
    return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(task));
}

// Smaller priority first; among equal priorities the newer task first.
bool runsBefore(const FileDownloadTask* a, const FileDownloadTask* b)
{
    // A smaller number runs first: priority 10 comes before 90. With equal priorities, a task
    // created at time 500 comes before one created at 300.
    if (a->getPriority() != b->getPriority())
    {
        return a->getPriority() < b->getPriority();
    }
    return a->getCreatedTime() > b->getCreatedTime();
}
} // namespace

FileDownloader::FileDownloader() : FileDownloader(FileDownloaderSettings()) {}

FileDownloader::FileDownloader(const FileDownloaderSettings& settings)
    : m_baseUrls(settings.baseUrls), m_fixedUrl(settings.fixedUrl), m_blockSize(settings.blockSize),
      m_maxBlockCount(settings.maxBlockCount), m_reactorTimeout(settings.reactorTimeout),
      m_useBreakPointDownload(settings.useBreakPointDownload), m_normalTaskCount(0),
      m_urlMode(settings.urlMode), m_pPool(nullptr), m_pReactor(nullptr), m_pOwnedLimiter(nullptr)
{
    // Sessions register with the rate limiter: it must exist before the first one connects.
    if (!RateLimiter::getSingletonPtr())
    {
        // Only a limiter made here is deleted by the destructor and driven by tick(); an existing
        // singleton is left to whoever made it.
        m_pOwnedLimiter = new RateLimiter();
    }
    // The first limiter tick falls due one tick period after construction.
    m_dNextTick = cocos2d::CCClock::current()->now() + RateLimiter::kTickMs / 1000.0;
    m_pReactor = new Net::SocketCustomReactor(this);
    m_pPool = new Net::HttpSessionPool(settings.maxConnectionCount, settings.maxReconnectCount,
                                       settings.writeTimeout, settings.readTimeout, settings.connectTimeout,
                                       settings.keepAliveTimeout);
    m_pPool->setReactor(m_pReactor);
    // Seconds become microseconds: a reactorTimeout of 1.0 gives 1,000,000 µs.
    m_pReactor->setTimeout(Timespan(0, static_cast<long>(m_reactorTimeout * 1000 * 1000)));
    // Started last, because the reactor's passes call update(), which uses the pool and the
    // reactor set up above.
    m_thread.start(*m_pReactor);
}

FileDownloader::~FileDownloader()
{
    // The thread ends first, so that nothing below races with a last pass.
    m_pReactor->stop();
    m_pReactor->wakeUp();
    m_thread.join();

    // The list is swapped out under the lock and the tasks are destroyed outside it.
    std::list<FileDownloadTask*> running;
    {
        Mutex::ScopedLock lock(m_runningMutex);
        running.swap(m_running);
    }
    for (FileDownloadTask* task : running)
    {
        if (isNormal(task->getPriority()))
        {
            --m_normalTaskCount;
        }
        // Running tasks are stopped before deletion. Pending ones never started, so they are only
        // deleted.
        task->stop();
        delete task;
    }
    std::list<FileDownloadTask*> pending;
    {
        Mutex::ScopedLock lock(m_pendingMutex);
        pending.swap(m_pending);
    }
    for (FileDownloadTask* task : pending)
    {
        if (isNormal(task->getPriority()))
        {
            --m_normalTaskCount;
        }
        delete task;
    }
    // Normally empty, since update() clears it at the end of every pass.
    for (FileDownloadTask* task : m_finished)
    {
        delete task;
    }
    m_finished.clear();
    // Sessions unregister from the reactor when they go.
    delete m_pPool;
    // Deleted after the pool, because the sessions unregister from the reactor as the pool goes.
    delete m_pReactor;
    delete m_pOwnedLimiter;
}

FileDownloadTask* FileDownloader::createTask(const std::string& url,
                                             const SharedPtr<MemoryDataStream>& buffer,
                                             FileDownloadCallBack* callback, void* userData, UInt16 priority,
                                             Int64 startPos, Int64 requestedSize)
{
    // Counted before the task becomes visible, so hasNormalDownload() is already true when
    // createTask returns.
    if (isNormal(priority))
    {
        ++m_normalTaskCount;
    }
    FileDownloadTask* task =
        new FileDownloadTask(this, url, buffer, callback, userData, priority, startPos, requestedSize);
    CCLog("创建任务请求下载（%s）", task->getDebugString().c_str());
    {
        Mutex::ScopedLock lock(m_pendingMutex);
        m_pending.push_back(task);
    }
    // An idle reactor takes the task at once instead of after its sleep.
    m_pReactor->wakeUp();
    return task;
}

bool FileDownloader::inRunningLocked(FileDownloadTask* task) const
{
    return std::find(m_running.begin(), m_running.end(), task) != m_running.end();
}

bool FileDownloader::inPendingLocked(FileDownloadTask* task) const
{
    return std::find(m_pending.begin(), m_pending.end(), task) != m_pending.end();
}

void FileDownloader::cancelTask(FileDownloadTask* task)
{
    bool wasPending = false;
    {
        Mutex::ScopedLock lock(m_pendingMutex);
        // The pending list is searched first. Only a task that is not there is looked for among
        // the running ones.
        std::list<FileDownloadTask*>::iterator it = std::find(m_pending.begin(), m_pending.end(), task);
        if (it != m_pending.end())
        {
            if (isNormal(task->getPriority()))
            {
                --m_normalTaskCount;
            }
            m_pending.erase(it);
            CCLog("FileDownloader::cancelTask:任务（%s）取消下载", task->getDebugString().c_str());
            wasPending = true;
        }
    }
    if (wasPending)
    {
        // It never ran: no ending is reported and the creator's handle ends here. Nothing else
        // holds it (the reactor only sees running tasks), so it is freed at once.
        delete task;
        return;
    }
    Mutex::ScopedLock lock(m_runningMutex);
    if (!inRunningLocked(task))
    {
        CCLog("FileDownloader::cancelTask:任务（TaskID:%llu）取消下载失败，找不到该下载任务", idOf(task));
        return;
    }
    // A running task is only flagged here; it ends later, during its own step on the reactor
    // thread.
    task->setState(FileDownloadTask::kCancelAsked);
    CCLog("FileDownloader::cancelTask:任务（%s）取消下载", task->getDebugString().c_str());
}

void FileDownloader::suspendTask(FileDownloadTask* task)
{
    bool found;
    {
        Mutex::ScopedLock lock(m_pendingMutex);
        found = inPendingLocked(task);
        if (found)
        {
            task->setUserSuspended(true);
            task->setState(FileDownloadTask::kSuspendAsked);
            CCLog("FileDownloader::suspendTask:任务（%s）挂起下载", task->getDebugString().c_str());
            return;
        }
    }
    Mutex::ScopedLock lock(m_runningMutex);
    if (!inRunningLocked(task))
    {
        CCLog("FileDownloader::suspendTask:任务（TaskID:%llu）挂起下载失败，找不到该下载任务", idOf(task));
        return;
    }
    task->setUserSuspended(true);
    task->setState(FileDownloadTask::kSuspendAsked);
    CCLog("FileDownloader::suspendTask:任务（%s）挂起下载", task->getDebugString().c_str());
}

void FileDownloader::resumeTask(FileDownloadTask* task, UInt16 priority)
{
    auto resume = [&]
    {
        UInt16 old = task->getPriority();
        // The priority can only drop. For example, a task at 100 resumed with 90 becomes 90,
        // turning background, so the count goes down by one. A task at 90 resumed with 20 becomes
        // 20 and is counted again. A task at 20 resumed with 90 stays at 20.
        UInt16 now = std::min(old, priority);
        task->setPriority(now);
        // A background task that becomes a normal one counts from now on (and the other way).
        if (isNormal(old) != isNormal(now))
        {
            m_normalTaskCount += isNormal(now) ? 1 : -1;
        }
        task->setUserSuspended(false);
        // Put back in the waiting state whatever state it was in, whether it was pending or
        // running.
        task->setState(FileDownloadTask::kWaiting);
        CCLog("FileDownloader::suspendTask:任务（%s）恢复下载", task->getDebugString().c_str());
        // Wakes the reactor so that the resumed task is stepped without waiting out the select
        // time-out.
        m_pReactor->wakeUp();
    };
    {
        Mutex::ScopedLock lock(m_pendingMutex);
        if (inPendingLocked(task))
        {
            resume();
            return;
        }
    }
    Mutex::ScopedLock lock(m_runningMutex);
    if (!inRunningLocked(task))
    {
        CCLog("FileDownloader::suspendTask:任务（TaskID:%llu）恢复下载失败，找不到该下载任务", idOf(task));
        return;
    }
    resume();
}

bool FileDownloader::getTaskInfo(FileDownloadTask* task, std::string& url,
                                 SharedPtr<MemoryDataStream>& buffer, FileDownloadCallBack*& callback,
                                 void*& userData, UInt16& priority, Int64& startPos, Int64& dataSize)
{
    auto fill = [&]
    {
        url = task->getUrl();
        buffer = task->getDataStream();
        callback = task->getCallback();
        userData = task->getUserData();
        priority = task->getPriority();
        startPos = task->getStartPos();
        // The size in effect: the requested one until the server's length is known.
        dataSize = task->getDataSize() ? static_cast<Int64>(task->getDataSize()) : task->getRequestedSize();
    };
    {
        Mutex::ScopedLock lock(m_pendingMutex);
        if (inPendingLocked(task))
        {
            fill();
            return true;
        }
    }
    Mutex::ScopedLock lock(m_runningMutex);
    if (!inRunningLocked(task))
    {
        CCLog("FileDownloader::getTaskInfo:任务（TaskID:%llu）失败，找不到该下载任务", idOf(task));
        return false;
    }
    fill();
    return true;
}

UInt32 FileDownloader::getSessionLeftCount() const
{
    return m_pPool->getSessionLeftCount();
}

UInt32 FileDownloader::getMaxConnectionCount() const
{
    return m_pPool->getMaxConnectionCount();
}

UInt32 FileDownloader::getActiveSessionCount() const
{
    return m_pPool->getActiveSessionCount();
}

UInt32 FileDownloader::getSessionCacheCount() const
{
    return m_pPool->getSessionCacheCount();
}

UInt32 FileDownloader::getSessionCacheHitCount() const
{
    return m_pPool->getSessionCacheHitCount();
}

UInt32 FileDownloader::getSessionCacheMissCount() const
{
    return m_pPool->getSessionCacheMissCount();
}

void FileDownloader::setProxyHost(const std::string& host)
{
    m_pPool->setProxyHost(host);
}

std::string FileDownloader::getProxyHost() const
{
    return m_pPool->getProxyHost();
}

void FileDownloader::setProxyPort(UInt16 port)
{
    m_pPool->setProxyPort(port);
}

UInt16 FileDownloader::getProxyPort() const
{
    return m_pPool->getProxyPort();
}

void FileDownloader::setProxyUsername(const std::string& username)
{
    m_pPool->setProxyUsername(username);
}

std::string FileDownloader::getProxyUsername() const
{
    return m_pPool->getProxyUsername();
}

void FileDownloader::setProxyPassword(const std::string& password)
{
    m_pPool->setProxyPassword(password);
}

std::string FileDownloader::getProxyPassword() const
{
    return m_pPool->getProxyPassword();
}

int FileDownloader::getStoppingTaskCount() const
{
    Mutex::ScopedLock lock(m_runningMutex);
    // Only running tasks are counted; a pending task with a suspend or cancel flag set is not.
    return static_cast<int>(std::count_if(m_running.begin(), m_running.end(),
                                          [](FileDownloadTask* t)
                                          {
                                              int s = t->getTaskState();
                                              return s == FileDownloadTask::kCancelAsked ||
                                                     s == FileDownloadTask::kCancelling;
                                          }));
}

int FileDownloader::getSuspendingTaskCount() const
{
    Mutex::ScopedLock lock(m_runningMutex);
    return static_cast<int>(std::count_if(m_running.begin(), m_running.end(),
                                          [](FileDownloadTask* t)
                                          {
                                              int s = t->getTaskState();
                                              return s == FileDownloadTask::kSuspendAsked ||
                                                     s == FileDownloadTask::kSuspended;
                                          }));
}

int FileDownloader::getActiveTaskCount() const
{
    Mutex::ScopedLock lock(m_runningMutex);
    return static_cast<int>(std::count_if(m_running.begin(), m_running.end(),
                                          [](FileDownloadTask* t)
                                          {
                                              int s = t->getTaskState();
                                              // kWaiting counts as active here, because a resumed
                                              // running task returns to that state.
                                              return s == FileDownloadTask::kWaiting ||
                                                     s == FileDownloadTask::kRunning;
                                          }));
}

int FileDownloader::getBackgroundTaskCount() const
{
    auto background = [](FileDownloadTask* t) { return !isNormal(t->getPriority()); };
    int count;
    {
        Mutex::ScopedLock lock(m_pendingMutex);
        // The two lists are counted one after the other, each under its own mutex only.
        count = static_cast<int>(std::count_if(m_pending.begin(), m_pending.end(), background));
    }
    Mutex::ScopedLock lock(m_runningMutex);
    return count + static_cast<int>(std::count_if(m_running.begin(), m_running.end(), background));
}

void FileDownloader::finishTask(FileDownloadTask* task)
{
    {
        Mutex::ScopedLock lock(m_runningMutex);
        std::list<FileDownloadTask*>::iterator it = std::find(m_running.begin(), m_running.end(), task);
        if (it != m_running.end())
        {
            // A task that is not found in the running list changes no count but is still queued
            // for deletion.
            if (isNormal(task->getPriority()))
            {
                --m_normalTaskCount;
            }
            m_running.erase(it);
        }
    }
    // Callers are still inside the task's own frames (a block's body handler, the task's step):
    // the task goes at the end of this update step.
    m_finished.push_back(task);
}

std::string FileDownloader::getBaseUrl(UInt32 index) const
{
    // With no base URLs there is no URL at all, even in mode 2 with a fixed URL set.
    if (m_baseUrls.empty())
    {
        return std::string();
    }
    switch (m_urlMode)
    {
    case 0:
        // For example, with three base URLs, index 1 gives the second one and index 5 falls back
        // to the first.
        return index < m_baseUrls.size() ? m_baseUrls[index] : m_baseUrls[0];
    case 1:
        return m_baseUrls[static_cast<size_t>(rand()) % m_baseUrls.size()];
    case 2:
        return m_fixedUrl;
    default:
        return m_baseUrls[0];
    }
}

void FileDownloader::tick(bool lookingUp)
{
    // Microseconds, the unit of Timespan::TimeDiff.
    Timespan::TimeDiff wait = static_cast<Timespan::TimeDiff>(m_reactorTimeout * 1000 * 1000);
    if (m_pOwnedLimiter)
    {
        // The host's clock, like the sessions' time-outs: a test steps the limiter's ticks itself.
        const double now = cocos2d::CCClock::current()->now();
        const double period = RateLimiter::kTickMs / 1000.0;
        int due = 0;
        // At most 8 overdue ticks run per call. If the thread stalled for 20 periods, 8 ticks run,
        // then the check below sets the next tick one period from now and drops the rest.
        while (now >= m_dNextTick && due < 8)
        {
            m_pOwnedLimiter->OnTimer();
            m_dNextTick += period;
            ++due;
        }
        if (now >= m_dNextTick)
        {
            m_dNextTick = now + period;
        }
        // While a limit applies, parked sockets wait for the next tick: select no longer than that.
        if (m_pOwnedLimiter->GetLimit(0) > 0 || m_pOwnedLimiter->GetLimit(1) > 0)
        {
            Timespan::TimeDiff untilTick = static_cast<Timespan::TimeDiff>((m_dNextTick - now) * 1e6);
            // The wait never falls below 1000 µs, so a tick that is due now does not make select
            // spin with a zero wait.
            wait = std::min(wait, std::max<Timespan::TimeDiff>(untilTick, 1000));
        }
    }
    if (lookingUp)
    {
        // While lookups are pending, select waits at most 10 ms, so that their results are polled
        // again soon.
        wait = std::min<Timespan::TimeDiff>(wait, 10000);
    }
    m_pReactor->setTimeout(Timespan(wait));
}

bool FileDownloader::update()
{
    // The result is handed to tick() as whether name lookups are still going.
    bool lookingUp = m_pPool->pollLookups();

    bool hasPending;
    {
        Mutex::ScopedLock lock(m_pendingMutex);
        // A quick check, so that a pass with nothing new neither swaps nor re-sorts the running
        // list.
        hasPending = !m_pending.empty();
    }
    if (hasPending)
    {
        std::list<FileDownloadTask*> taken;
        {
            Mutex::ScopedLock lock(m_pendingMutex);
            taken.swap(m_pending);
        }
        Mutex::ScopedLock lock(m_runningMutex);
        m_running.splice(m_running.end(), taken);
        // The whole running list is re-sorted only when new tasks arrive. std::list::sort is
        // stable, so tasks that tie keep their order.
        m_running.sort(runsBefore);
    }
    std::vector<FileDownloadTask*> tasks;
    {
        Mutex::ScopedLock lock(m_runningMutex);
        // The step runs over a copy without the lock held: a task's step can reach finishTask(),
        // which erases it from m_running.
        tasks.assign(m_running.begin(), m_running.end());
    }
    for (FileDownloadTask* task : tasks)
    {
        task->update();
    }
    // Tasks ended during this pass are freed only here, once no task step is still on the stack.
    for (FileDownloadTask* task : m_finished)
    {
        delete task;
    }
    m_finished.clear();

    // Lookups are polled again, since the task steps above may have started new ones.
    tick(lookingUp || m_pPool->pollLookups());
    Mutex::ScopedLock lock(m_runningMutex);
    // Returns true while any task is still running.
    return !m_running.empty();
}

} // namespace Poco
