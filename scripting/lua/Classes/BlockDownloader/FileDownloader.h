#ifndef __POCO_FILE_DOWNLOADER_H__
#define __POCO_FILE_DOWNLOADER_H__

#include "FileDownloadTask.h"
#include "HttpAsyncSession.h"
#include "SocketReactor.h"

#include <Poco/Mutex.h>
#include <Poco/Thread.h>

#include <atomic>
#include <chrono>
#include <list>
#include <string>
#include <vector>

namespace Poco
{

class RateLimiter;

// What a creator may set on a downloader; the defaults are the downloader's own values.
struct FileDownloaderSettings
{
    std::vector<std::string> baseUrls;
    std::string fixedUrl;
    // 0: base URL by block index; 1: at random; 2: the fixed URL.
    int urlMode = 0;
    UInt32 blockSize = 128000;
    // 0: no maximum.
    UInt32 maxBlockCount = 0;
    float reactorTimeout = 1.0f;
    bool useBreakPointDownload = false;
    UInt32 maxConnectionCount = 10;
    UInt32 maxReconnectCount = 5;
    float writeTimeout = 10.0f;
    float readTimeout = 10.0f;
    float connectTimeout = 10.0f;
    float keepAliveTimeout = 60.0f;
};

// The block downloader: takes tasks from any thread and runs every transfer on one thread of its
// own, where a reactor selects over the sessions' sockets and calls update() after every pass.
class FileDownloader : public Net::SocketReactorOwner
{
public:
    FileDownloader();
    explicit FileDownloader(const FileDownloaderSettings& settings);
    // Stops the thread first; no ending is reported for the tasks that are still there.
    virtual ~FileDownloader();

    // Creator's side (any thread).
    FileDownloadTask* createTask(const std::string& url, const SharedPtr<MemoryDataStream>& buffer,
                                 FileDownloadCallBack* callback, void* userData, UInt16 priority,
                                 Int64 startPos, Int64 requestedSize);
    // A running task ends with OnDownloadCancel. A task still waiting for the reactor is dropped
    // and freed at once, without any ending: its handle is no longer valid afterwards.
    void cancelTask(FileDownloadTask* task);
    void suspendTask(FileDownloadTask* task);
    void resumeTask(FileDownloadTask* task, UInt16 priority);
    bool getTaskInfo(FileDownloadTask* task, std::string& url, SharedPtr<MemoryDataStream>& buffer,
                     FileDownloadCallBack*& callback, void*& userData, UInt16& priority, Int64& startPos,
                     Int64& dataSize);

    UInt32 getSessionLeftCount() const;
    UInt32 getMaxConnectionCount() const;
    UInt32 getActiveSessionCount() const;
    UInt32 getSessionCacheCount() const;
    UInt32 getSessionCacheHitCount() const;
    UInt32 getSessionCacheMissCount() const;
    void setProxyHost(const std::string& host);
    std::string getProxyHost() const;
    void setProxyPort(UInt16 port);
    UInt16 getProxyPort() const;
    void setProxyUsername(const std::string& username);
    std::string getProxyUsername() const;
    void setProxyPassword(const std::string& password);
    std::string getProxyPassword() const;

    int getStoppingTaskCount() const;
    int getSuspendingTaskCount() const;
    int getActiveTaskCount() const;
    int getBackgroundTaskCount() const;
    bool hasNormalDownload() const { return m_normalTaskCount.load() > 0; }
    int getNormalTaskCount() const { return m_normalTaskCount.load(); }

    // Tasks' and blocks' side (reactor thread).
    void finishTask(FileDownloadTask* task);
    std::string getBaseUrl(UInt32 index) const;
    UInt32 getBaseUrlCount() const { return static_cast<UInt32>(m_baseUrls.size()); }
    UInt32 getBlockSize() const { return m_blockSize; }
    UInt32 getMaxBlockCount() const { return m_maxBlockCount; }
    bool getUseBreakPointDownload() const { return m_useBreakPointDownload; }
    Net::HttpSessionPool* getHttpSessionPool() const { return m_pPool; }

    bool update() override;

private:
    static bool isNormal(UInt16 priority) { return priority != FileDownloadTask::kBackgroundPriority; }
    bool inRunningLocked(FileDownloadTask* task) const;
    bool inPendingLocked(FileDownloadTask* task) const;
    // Runs the rate limiter's ticks that are due and sets how long the next select may wait.
    void tick(bool lookingUp);

    std::vector<std::string> m_baseUrls;
    std::string m_fixedUrl;
    UInt32 m_blockSize;
    UInt32 m_maxBlockCount;
    float m_reactorTimeout;
    bool m_useBreakPointDownload;
    std::atomic<int> m_normalTaskCount;
    int m_urlMode;
    std::list<FileDownloadTask*> m_pending;
    std::list<FileDownloadTask*> m_running;
    mutable Mutex m_pendingMutex;
    mutable Mutex m_runningMutex;
    Net::HttpSessionPool* m_pPool;
    Net::SocketCustomReactor* m_pReactor;
    Thread m_thread;

    // Ended tasks, destroyed at the end of the update step that ended them (reactor thread).
    std::vector<FileDownloadTask*> m_finished;
    RateLimiter* m_pOwnedLimiter;
    // When the rate limiter's next tick is due, on the host's clock (seconds).
    double m_dNextTick;
};

} // namespace Poco

#endif
