#ifndef __POCO_FILE_DOWNLOAD_TASK_H__
#define __POCO_FILE_DOWNLOAD_TASK_H__

#include "HttpAsyncSession.h"
#include "MemoryDataStream.h"

#include <Poco/SharedPtr.h>

#include <atomic>
#include <memory>
#include <string>

namespace Poco
{

class FileBlockSet;
class FileDownloader;
class PageWarmer;

// How a task reports its ending to its creator (on the downloader's thread).
class FileDownloadCallBack
{
public:
    virtual ~FileDownloadCallBack() {}
    virtual void OnDownloadSuccessed(const std::string& url, void* userData,
                                     const SharedPtr<MemoryDataStream>& buffer) = 0;
    virtual void OnDownloadFailed(const std::string& url, void* userData) = 0;
    virtual void OnDownloadCancel(const std::string& url, void* userData) = 0;
};

// One download: a byte range of a remote file (the whole file when no size is given) into a buffer.
class FileDownloadTask : public Net::HttpCallBack
{
public:
    enum State
    {
        kWaiting = 0,
        kRunning = 1,
        kCancelAsked = 2,
        kCancelling = 3,
        kSuspendAsked = 4,
        kSuspended = 5
    };
    static constexpr UInt16 kBackgroundPriority = 90;

    FileDownloadTask(FileDownloader* downloader, const std::string& url,
                     const SharedPtr<MemoryDataStream>& buffer, FileDownloadCallBack* callback,
                     void* userData, UInt16 priority, Int64 startPos, Int64 requestedSize);
    virtual ~FileDownloadTask();

    void update();
    void setState(int state) { m_state.store(state); }
    int getTaskState() const { return m_state.load(); }

    void start();
    void _sendRequest();
    void initBlockSet();
    void startBlocks();

    void notifyDownloadSuccessed();
    void notifyDownloadFailed();
    void notifyDownloadCancel();
    void stop();
    bool isComplete() const;
    UInt32 getDownloadSize() const;
    void freeSession();
    static bool isRedirect(const Net::HTTPResponse& response);

    bool OnHead(Net::HTTPResponse& response) override;
    bool OnBody(const char* data, UInt32 size) override;
    void OnConnectClose() override;

    const std::string& getDebugString() const { return m_debugString; }
    const std::string& getUrl() const { return m_url; }
    Int64 getStartPos() const { return m_startPos; }
    Int64 getRequestedSize() const { return m_requestedSize; }
    UInt32 getDataSize() const { return m_dataSize.load(); }
    FileDownloader* getDownloader() const { return m_pDownloader; }
    const SharedPtr<MemoryDataStream>& getDataStream() const { return m_buffer; }
    FileDownloadCallBack* getCallback() const { return m_pCallback; }
    void* getUserData() const { return m_pUserData; }
    UInt16 getPriority() const { return m_priority.load(); }
    void setPriority(UInt16 priority) { m_priority.store(priority); }
    UInt32 getCreatedTime() const { return m_created; }
    FileBlockSet* getBlockSet() const { return m_pBlockSet; }
    // Set by the creator's suspend and cleared by its resume: the background rule never resumes
    // a task that its creator suspended.
    void setUserSuspended(bool suspended) { m_userSuspended.store(suspended); }
    // True once one of the three endings was reported.
    bool isFinished() const { return m_finished; }

private:
    // Closes the HEAD session, forgets the exchange and lets OnConnectClose decide about a retry.
    void retry();
    // Ends the task without any further retry.
    void failNow(const char* reason);
    void endBlocks();
    // Starts faulting a big fresh buffer in ahead of the blocks; stopWarming() ends that before
    // the buffer is replaced or handed over.
    void startWarming();
    void stopWarming();

    std::string m_debugString;
    std::string m_url;
    Int64 m_startPos;
    Int64 m_requestedSize;
    std::string m_baseUrl;
    std::string m_redirectLocation;
    Net::HttpAsyncSession* m_pSession;
    FileDownloader* m_pDownloader;
    SharedPtr<MemoryDataStream> m_buffer;
    FileBlockSet* m_pBlockSet;
    std::atomic<UInt32> m_dataSize;
    FileDownloadCallBack* m_pCallback;
    void* m_pUserData;
    std::atomic<UInt16> m_priority;
    bool m_blocksReady;
    std::atomic<int> m_state;
    UInt32 m_created;
    std::atomic<bool> m_userSuspended;
    UInt32 m_redirectHops;
    bool m_finished;
    std::unique_ptr<PageWarmer> m_pWarmer;
};

} // namespace Poco

#endif
