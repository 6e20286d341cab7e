// Cancel, suspend, resume, priorities and the downloader's own end, driven from the test's thread.
#include "BlockTestSupport.h"
#include "RateLimiter.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include <dlfcn.h>
#include <pthread.h>
#include <time.h>

using namespace blocktest;
using Poco::FileDownloader;
using Poco::FileDownloaderSettings;
using Poco::FileDownloadTask;
using rangepeer::Fault;
using rangepeer::RangePeer;

namespace
{

size_t getCount(const RangePeer& peer)
{
    return ranges(peer).size();
}

TEST(BlockControlTest, CancelOfARunningTaskIsReportedOnce)
{
    RangePeer peer;
    peer.addFile("c", makeBody(10000));
    peer.addFault("c", Fault{Fault::kStallAfter, 100, "GET"});
    Recorder recorder;
    LogCapture log;
    FileDownloader downloader(quickSettings());
    FileDownloadTask* task =
        downloader.createTask(peer.url("/file/c"), emptyBuffer(), &recorder, nullptr, 5, 0, 0);
    const std::string name = task->getDebugString();
    ASSERT_TRUE(waitUntil([&] { return getCount(peer) == 1; }));
    downloader.cancelTask(task);
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_EQ("cancel", recorder.endings()[0].kind);
    // The ending is reported first; the task leaves the downloader's lists right after.
    EXPECT_TRUE(waitUntil(
        [&] { return downloader.getStoppingTaskCount() == 0 && downloader.getActiveTaskCount() == 0; }));
    downloader.cancelTask(task);
    std::string url;
    Poco::SharedPtr<Poco::MemoryDataStream> buffer;
    Poco::FileDownloadCallBack* callback = nullptr;
    void* user = &url;
    Poco::UInt16 priority = 77;
    Poco::Int64 start = -5, size = -5;
    EXPECT_FALSE(downloader.getTaskInfo(task, url, buffer, callback, user, priority, start, size));
    EXPECT_EQ(77, priority);
    EXPECT_EQ(&url, user);
    EXPECT_TRUE(log.contains("FileDownloader::cancelTask:任务（" + name + "）取消下载"));
    EXPECT_TRUE(log.contains("FileDownloadTask::update:任务（" + name + "）停止下载"));
    EXPECT_TRUE(log.contains("FileDownloadTask::notifyDownloadCancel:（" + name + "）"));
    EXPECT_TRUE(log.contains("取消下载失败，找不到该下载任务"));
    EXPECT_EQ(1u, recorder.endings().size());
}

// Holds the downloader's thread inside a success report until released, so that tasks created
// meanwhile stay pending.
class HoldingRecorder : public Recorder
{
public:
    void OnDownloadSuccessed(const std::string& url, void* userData,
                             const Poco::SharedPtr<Poco::MemoryDataStream>& buffer) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_held = true;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_released; });
        lock.unlock();
        Recorder::OnDownloadSuccessed(url, userData, buffer);
    }
    bool waitHeld()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(testwait::kPatienceMs),
                                  [&] { return m_held; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_released = false;
};

TEST(BlockControlTest, CancelWhilePendingIsSilentAndFreed)
{
    RangePeer peer;
    peer.addFile("c", makeBody(10000));
    peer.addFile("d", makeBody(10000));
    HoldingRecorder holder;
    Recorder recorder;
    LogCapture log;
    FileDownloader downloader(quickSettings());
    downloader.createTask(peer.url("/file/c"), emptyBuffer(), &holder, nullptr,
                          FileDownloadTask::kBackgroundPriority, 0, 0);
    ASSERT_TRUE(holder.waitHeld());

    int user = 3;
    FileDownloadTask* task =
        downloader.createTask(peer.url("/file/c"), emptyBuffer(), &recorder, &user, 5, 0, 0);
    const std::string name = task->getDebugString();
    std::string url;
    Poco::SharedPtr<Poco::MemoryDataStream> buffer;
    Poco::FileDownloadCallBack* callback = nullptr;
    void* data = nullptr;
    Poco::UInt16 priority = 0;
    Poco::Int64 start = -1, size = -1;
    ASSERT_TRUE(downloader.getTaskInfo(task, url, buffer, callback, data, priority, start, size));
    EXPECT_EQ(&recorder, callback);
    EXPECT_EQ(&user, data);
    EXPECT_EQ(1, downloader.getNormalTaskCount());

    downloader.cancelTask(task);
    // Gone from the lists at once: a second cancel finds nothing.
    EXPECT_EQ(0, downloader.getNormalTaskCount());
    EXPECT_FALSE(downloader.hasNormalDownload());
    downloader.cancelTask(task);
    holder.release();
    ASSERT_TRUE(holder.waitFor(1));

    // The downloader carries on: a later task runs to its end, and the cancelled one never reported.
    // (Another file, so that its log lines never read like the freed task's.)
    Recorder later;
    downloader.createTask(peer.url("/file/d"), emptyBuffer(), &later, nullptr, 5, 0, 0);
    ASSERT_TRUE(later.waitFor(1));
    EXPECT_EQ("ok", later.endings()[0].kind);
    EXPECT_TRUE(recorder.endings().empty());
    EXPECT_EQ(1u, log.count("FileDownloader::cancelTask:任务（" + name + "）取消下载"));
    EXPECT_EQ(1u, log.count("取消下载失败，找不到该下载任务"));
    EXPECT_FALSE(log.contains("FileDownloadTask::notifyDownloadCancel:（" + name + "）"));
    EXPECT_FALSE(log.contains("FileDownloadTask::update:任务（" + name + "）"));
}

TEST(BlockControlTest, SuspendedBlocksContinueFromTheirPositions)
{
    RangePeer peer;
    std::string body = makeBody(200000);
    peer.addFile("s", body);
    peer.addFault("s", Fault{Fault::kStallAfter, 1000, "GET"});
    peer.addFault("s", Fault{Fault::kStallAfter, 1000, "GET"});
    Recorder recorder;
    LogCapture log;
    FileDownloaderSettings settings = quickSettings();
    settings.blockSize = 100000;
    FileDownloader downloader(settings);
    Poco::RateLimiter& limiter = Poco::RateLimiter::getSingleton();
    const Poco::Int64 before = limiter.GetUsedBytes(Poco::RateLimiter::RECEIVE);
    FileDownloadTask* task =
        downloader.createTask(peer.url("/file/s"), emptyBuffer(), &recorder, nullptr, 5, 0, 0);
    const std::string name = task->getDebugString();
    ASSERT_TRUE(waitUntil([&] { return getCount(peer) == 2; }));
    // Both blocks have their first 1000 bytes: the peer wrote them and then stalls, and the
    // downloader received every byte the peer wrote (the answers' headers too). The blocks take in
    // what a pass received before the pass that handles the suspension.
    ASSERT_TRUE(waitUntil([&] { return peer.bodyBytesSent() == 2000; }));
    ASSERT_TRUE(waitUntil(
        [&] { return limiter.GetUsedBytes(Poco::RateLimiter::RECEIVE) - before == peer.bytesSent(); }));
    downloader.suspendTask(task);
    ASSERT_TRUE(waitUntil([&] { return task->getTaskState() == FileDownloadTask::kSuspended; }));
    EXPECT_EQ(1, downloader.getSuspendingTaskCount());
    // Nothing to wait for: this gives a suspended task the chance to ask or report wrongly.
    Poco::Thread::sleep(200);
    EXPECT_EQ(2u, getCount(peer));
    EXPECT_TRUE(recorder.endings().empty());
    downloader.resumeTask(task, 5);
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_EQ("ok", recorder.endings()[0].kind);
    EXPECT_TRUE(recorder.endings()[0].data == body);
    std::vector<std::string> got = ranges(peer);
    ASSERT_EQ(4u, got.size());
    std::sort(got.begin() + 2, got.end());
    EXPECT_EQ("bytes=1000-99999", got[2]);
    EXPECT_EQ("bytes=101000-199999", got[3]);
    EXPECT_TRUE(log.contains("FileDownloadTask::OnHead:任务（" + name + "）挂起下载"));
    EXPECT_TRUE(log.contains("FileDownloader::suspendTask:任务（" + name + "）恢复下载"));
}

// Keeps the only connection busy until cancelled, so that the tasks created meanwhile line up.
struct Blocker
{
    Blocker(RangePeer& peer, FileDownloader& downloader, Recorder& recorder)
    {
        peer.addFile("blocker", makeBody(1000));
        peer.addFault("blocker", Fault{Fault::kStallAfter, 10, "GET"});
        task = downloader.createTask(peer.url("/file/blocker"), emptyBuffer(1000), &recorder, nullptr, 0, 0,
                                     1000);
        EXPECT_TRUE(waitUntil([&] { return getCount(peer) == 1; }));
    }
    FileDownloadTask* task;
};

TEST(BlockControlTest, SmallerPriorityAndThenNewerTaskRunFirst)
{
    RangePeer peer;
    for (const char* name : {"p1", "p2", "p3", "old", "new"})
    {
        peer.addFile(name, makeBody(2000));
    }
    FileDownloaderSettings settings = quickSettings();
    settings.maxConnectionCount = 1;
    Recorder recorder;
    FileDownloader downloader(settings);
    Blocker blocker(peer, downloader, recorder);
    for (int priority : {3, 1, 2})
    {
        downloader.createTask(peer.url("/file/p" + std::to_string(priority)), emptyBuffer(2000), &recorder,
                              nullptr, static_cast<Poco::UInt16>(priority), 0, 2000);
    }
    downloader.createTask(peer.url("/file/old"), emptyBuffer(2000), &recorder, nullptr, 4, 0, 2000);
    // Creation times count in whole seconds.
    Poco::UInt32 second = Poco::Net::getCurrentTimeMs() / 1000;
    ASSERT_TRUE(waitUntil([&] { return Poco::Net::getCurrentTimeMs() / 1000 != second; }, 2.0));
    downloader.createTask(peer.url("/file/new"), emptyBuffer(2000), &recorder, nullptr, 4, 0, 2000);
    ASSERT_TRUE(waitUntil([&] { return downloader.getActiveTaskCount() == 6; }));
    downloader.cancelTask(blocker.task);
    ASSERT_TRUE(recorder.waitFor(6));
    std::vector<std::string> order;
    for (const rangepeer::Request& request : peer.requests())
    {
        order.push_back(request.target.substr(6));
    }
    EXPECT_EQ((std::vector<std::string>{"blocker", "p1", "p2", "p3", "new", "old"}), order);
}

TEST(BlockControlTest, BackgroundTaskWaitsForNormalOnes)
{
    RangePeer peer;
    std::string slow = makeBody(50000, 11), fast = makeBody(50000, 12);
    peer.addFile("bg", slow);
    peer.addFile("fg", fast);
    peer.addFault("bg", Fault{Fault::kStallAfter, 1000, "GET"});
    Recorder recorder;
    LogCapture log;
    FileDownloader downloader(quickSettings());
    FileDownloadTask* background =
        downloader.createTask(peer.url("/file/bg"), emptyBuffer(), &recorder, nullptr, 90, 0, 0);
    const std::string name = background->getDebugString();
    ASSERT_TRUE(waitUntil([&] { return getCount(peer) == 1; }));
    EXPECT_EQ(1, downloader.getBackgroundTaskCount());
    EXPECT_FALSE(downloader.hasNormalDownload());
    downloader.createTask(peer.url("/file/fg"), emptyBuffer(), &recorder, nullptr, 5, 0, 0);
    ASSERT_TRUE(recorder.waitFor(2));
    std::vector<Ending> endings = recorder.endings();
    EXPECT_EQ(peer.url("/file/fg"), endings[0].url);
    EXPECT_EQ(peer.url("/file/bg"), endings[1].url);
    EXPECT_TRUE(endings[0].data == fast);
    EXPECT_TRUE(endings[1].data == slow);
    EXPECT_TRUE(log.contains("FileDownloadTask::OnHead:任务（" + name + "）挂起下载"));
    EXPECT_TRUE(waitUntil([&] { return downloader.getNormalTaskCount() == 0; }));
}

TEST(BlockControlTest, UserSuspendedBackgroundTaskStaysSuspended)
{
    RangePeer peer;
    std::string body = makeBody(30000);
    peer.addFile("u", body);
    // The task cannot end before the test suspends it.
    peer.addFault("u", Fault{Fault::kHold, 0, "HEAD"});
    Recorder recorder;
    FileDownloader downloader(quickSettings());
    FileDownloadTask* task =
        downloader.createTask(peer.url("/file/u"), emptyBuffer(), &recorder, nullptr, 90, 0, 0);
    downloader.suspendTask(task);
    ASSERT_TRUE(waitUntil([&] { return task->getTaskState() == FileDownloadTask::kSuspended; }));
    // No normal task exists, yet the background rule leaves the creator's suspension alone (nothing
    // to wait for: the sleep gives the rule the chance to resume it wrongly).
    Poco::Thread::sleep(300);
    EXPECT_EQ(FileDownloadTask::kSuspended, task->getTaskState());
    EXPECT_TRUE(recorder.endings().empty());
    peer.release();
    // Resumed with a normal priority, it counts as a normal task until it ends.
    downloader.resumeTask(task, 5);
    EXPECT_EQ(1, downloader.getNormalTaskCount());
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_EQ("ok", recorder.endings()[0].kind);
    EXPECT_TRUE(recorder.endings()[0].data == body);
    EXPECT_TRUE(waitUntil([&] { return downloader.getNormalTaskCount() == 0; }));
}

TEST(BlockControlTest, ResumeOnlyLowersThePriority)
{
    RangePeer peer;
    peer.addFile("q", makeBody(1000));
    peer.addFault("q", Fault{Fault::kStallAfter, 10, "GET"});
    Recorder recorder;
    LogCapture log;
    FileDownloader downloader(quickSettings());
    FileDownloadTask* task =
        downloader.createTask(peer.url("/file/q"), emptyBuffer(), &recorder, nullptr, 3, 0, 0);
    downloader.resumeTask(task, 7);
    EXPECT_EQ(3, task->getPriority());
    downloader.resumeTask(task, 1);
    EXPECT_EQ(1, task->getPriority());
    EXPECT_EQ(1, downloader.getNormalTaskCount());
    FileDownloadTask* stranger = reinterpret_cast<FileDownloadTask*>(&recorder);
    downloader.suspendTask(stranger);
    downloader.resumeTask(stranger, 1);
    EXPECT_TRUE(log.contains("挂起下载失败，找不到该下载任务"));
    EXPECT_TRUE(log.contains("恢复下载失败，找不到该下载任务"));
}

TEST(BlockControlTest, EndingTheDownloaderReportsNothing)
{
    RangePeer peer;
    peer.addFile("e", makeBody(300000));
    for (int i = 0; i < 3; ++i)
    {
        peer.addFault("e", Fault{Fault::kStallAfter, 100, "GET"});
    }
    Recorder recorder;
    // The stalled answers and the read time-out last far longer than ending the downloader may take.
    const FileDownloaderSettings settings = quickSettings();
    ASSERT_GT(settings.readTimeout, testwait::kPatienceMs / 1000.0);
    std::unique_ptr<FileDownloader> downloader(new FileDownloader(settings));
    downloader->createTask(peer.url("/file/e"), emptyBuffer(), &recorder, nullptr, 5, 0, 0);
    downloader->createTask(peer.url("/file/e"), emptyBuffer(), &recorder, nullptr, 90, 0, 0);
    ASSERT_TRUE(waitUntil([&] { return getCount(peer) >= 2; }));
    auto ending = std::chrono::steady_clock::now();
    downloader.reset();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - ending).count();
    EXPECT_LT(seconds, testwait::kPatienceMs / 1000.0);
    EXPECT_TRUE(recorder.endings().empty());
}

} // namespace

namespace
{
// While set, a timed wait of an idle reactor's sleep (100 ms) lasts an hour instead: only a wake-up
// ends it, so the test need not race the sleep's real length.
std::atomic<bool> g_stretchIdleSleeps{false};
// Stretched sleeps begun so far.
std::atomic<int> g_stretchedSleeps{0};

struct IdleSleepStretch
{
    IdleSleepStretch() { g_stretchIdleSleeps = true; }
    ~IdleSleepStretch() { g_stretchIdleSleeps = false; }
};
} // namespace

// The condition variables' timed wait on a steady clock, which the reactor's idle sleep goes through.
extern "C" int pthread_cond_clockwait(pthread_cond_t* cond, pthread_mutex_t* mutex, clockid_t clock,
                                      const struct timespec* until)
{
    typedef int (*Wait)(pthread_cond_t*, pthread_mutex_t*, clockid_t, const struct timespec*);
    static const Wait wait = reinterpret_cast<Wait>(dlsym(RTLD_NEXT, "pthread_cond_clockwait"));
    if (g_stretchIdleSleeps.load())
    {
        timespec now;
        clock_gettime(clock, &now);
        const long long left = (until->tv_sec - now.tv_sec) * 1000000000LL + (until->tv_nsec - now.tv_nsec);
        // The reactor's 10 ms sleep while it has work stays as it is.
        if (left > 50000000LL && left <= 100000000LL)
        {
            ++g_stretchedSleeps;
            timespec later = *until;
            later.tv_sec += 3600;
            return wait(cond, mutex, clock, &later);
        }
    }
    return wait(cond, mutex, clock, until);
}

TEST(BlockControlTest, TaskCreatedOnAnIdleDownloaderStartsAtOnce)
{
    RangePeer peer;
    peer.addFile("i", makeBody(1000));
    Recorder recorder;
    // Between passes an idle reactor sleeps; a new task must not wait for that. Here the sleep
    // outlasts the test's patience, so a task that reaches the peer was started by its creation.
    IdleSleepStretch stretch;
    FileDownloader downloader(quickSettings());
    int asleep = 0;
    for (size_t i = 0; i < 3; ++i)
    {
        // The reactor is asleep with nothing to do (the count rises with the reactor's lock held,
        // which a wake-up takes, so one sent from here on ends this sleep).
        ASSERT_TRUE(waitUntil([&] { return g_stretchedSleeps.load() > asleep; })) << "task " << i;
        asleep = g_stretchedSleeps.load();
        const size_t before = peer.requests().size();
        downloader.createTask(peer.url("/file/i"), emptyBuffer(), &recorder, nullptr, 5, 0, 0);
        ASSERT_TRUE(waitUntil([&] { return peer.requests().size() > before; })) << "task " << i;
        ASSERT_TRUE(recorder.waitFor(i + 1));
        EXPECT_EQ("ok", recorder.endings()[i].kind);
    }
}
