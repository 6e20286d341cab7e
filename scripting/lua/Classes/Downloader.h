#ifndef __CC_DOWNLOADER_H__
#define __CC_DOWNLOADER_H__

#include "Singleton.h"
#include "cocoa/CCObject.h"
#include "platform/CCIdleWork.h"

#include <Poco/SharedPtr.h>
#include <Poco/Types.h>
#include <curl/curl.h>

#include <chrono>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>

NS_CC_BEGIN

class Downloader;

// The body of a transfer: it grows with the bytes that arrive, never past the length the task expects
// (announced by the server or asked for as a range), so memory follows what was received rather than
// what a server claims. Its blocks come from the process heap (see CCProcessHeap).
class TaskBody
{
public:
    explicit TaskBody(size_t expected);
    ~TaskBody();

    enum AppendResult
    {
        kAppended,
        kTooLong,
        kNoMemory,
    };
    AppendResult append(const char* bytes, size_t length);

    // The bytes received, in one block.
    const char* data();
    size_t size() const { return m_uSize; }
    size_t capacity() const { return m_uCapacity; }
    size_t expected() const { return m_uExpected; }
    bool isComplete() const { return m_uSize == m_uExpected; }
    // True while bytes received before the last growth still wait to move into the new block.
    bool isMoving() const { return m_pOld != NULL; }

private:
    // Moves up to `limit` bytes of the old block into the new one; frees the old one when done.
    void move(size_t limit);

    char* m_pData;
    size_t m_uSize;
    size_t m_uCapacity;
    size_t m_uExpected;
    // The block before the last growth and how much of it is still to move: bytes [m_uMoved,
    // m_uOldSize) live there, every other byte in m_pData.
    char* m_pOld;
    size_t m_uOldSize;
    size_t m_uMoved;

    TaskBody(const TaskBody&);
    TaskBody& operator=(const TaskBody&);
};

// One HTTP transfer of the downloader: a GET of a whole resource or of a byte range, or a multipart
// form POST. Shared between the downloader's lists; freed (handles and Lua handler released) when
// the last holder lets go.
class Task
{
public:
    enum State
    {
        kStateNormal = 0,
        kStateSuccessed = 1,
        kStateFailed = 2,
        kStateCanceled = 3,
    };

    Task(Downloader* owner, Poco::Int64 id, const std::string& url, int handler, Poco::Int64 startPos,
         Poco::Int64 dataSize);
    Task(Downloader* owner, Poco::Int64 id, const std::string& url, int handler,
         const std::map<std::string, std::string>& fields);
    virtual ~Task();

    Poco::Int64 getId() const { return m_id; }
    // The body received so far (null before the first byte and once it was handed to Lua).
    const TaskBody* getBody() const { return m_body.get(); }
    bool isNormalState() const { return m_state == kStateNormal; }
    void onSuccessed() { m_state = kStateSuccessed; }
    void onFailed(CURLcode code)
    {
        m_errorCode = code;
        m_state = kStateFailed;
    }
    void onCanceled() { m_state = kStateCanceled; }

    int getState() const { return m_state; }
    int getErrorCode() const { return m_errorCode; }
    int getRetriesLeft() const { return m_retriesLeft; }
    int getHandler() const { return m_handler; }
    const std::string& getUrl() const { return m_url; }
    // True while an attempt runs (the task holds a libcurl handle).
    bool isRunning() const { return m_easy != NULL; }
    // True while the attempt waits for the next frame to take more of the body.
    bool isPaused() const { return m_bPaused; }

private:
    friend class Downloader;

    // Starts an attempt; answers CURLE_OK or the reason it could not start.
    CURLcode start();
    // Ends the running attempt, if any: the handle leaves the multi handle and is freed with the
    // form and header lists.
    void release();
    // The task's log line: the full form for "task created", the short one otherwise.
    void logFull(const char* message) const;
    void logShort(const char* message) const;
    std::string idText() const;

    static size_t onBody(char* ptr, size_t size, size_t count, void* userdata);
    static size_t onHeader(char* ptr, size_t size, size_t count, void* userdata);
    static int onDebug(CURL* handle, curl_infotype type, char* data, size_t size, void* userdata);

    Poco::Int64 m_id;
    std::string m_url;
    int m_handler;
    Poco::Int64 m_startPos;
    Poco::Int64 m_dataSize;
    std::map<std::string, std::string> m_fields;
    bool m_bPost;
    curl_mime* m_pForm;
    curl_slist* m_pHeaders;
    CURL* m_easy;
    Downloader* m_pOwner;
    int m_retriesLeft;
    int m_errorCode;
    // Seconds on the monotonic clock: last start, header line or body chunk.
    double m_lastActivity;
    int m_state;
    std::unique_ptr<TaskBody> m_body;
    bool m_bPaused;

    Task(const Task&);
    Task& operator=(const Task&);
};

// Runs the scripts' HTTP transfers on libcurl's multi interface from the frame loop: at most
// maxConnects at once, each failed one retried, and each task's Lua handler called once with
// "successed" and the body or "failed" and a code. A cancelled task's handler is never called.
// Besides each frame's update, the loop's wait for the next frame takes in data (idle work); Lua is
// only ever called from the update. Main thread only; one per process, owned by the script engine.
class Downloader : public CCObject, public Poco::Singleton<Downloader>, public CCIdleWorker
{
public:
    // The receive buffer of a transfer unless a script sets BUFFERSIZE.
    static constexpr int kDefaultBufferSize = 16384;
    // How long one frame's update drives the transfers at most while their sockets have data: a
    // modest share of a 60 Hz frame, since the wait for the next frame drives them as well.
    static constexpr int kDriveBudgetMicroseconds = 4000;
    // How long one frame's update hands bodies to Lua (microseconds) before it leaves the other
    // finished tasks to the next frame; one body is handed over at least. Copying a body into a Lua
    // string takes a few milliseconds per 64 MiB of warm memory, far longer on fresh pages.
    static constexpr int kHandOverBudgetMicroseconds = 8000;
    // Body blocks of at least this many bytes in all make the downloader give the heap's free memory
    // back to the system once its last task is done.
    static constexpr size_t kReleaseAfterBodyBytes = 16 * 1024 * 1024;
    // The longest body a task takes unless a script sets MAXBODYSIZE: a longer one fails with
    // CURLE_WRITE_ERROR before anything is allocated for it.
    static constexpr Poco::Int64 kDefaultMaxBodySize = 512LL * 1024 * 1024;
    // Bytes per second a transfer must average over the read time-out unless a script sets
    // LOWSPEEDLIMIT (0: no limit); a slower one fails with CURLE_OPERATION_TIMEDOUT.
    static constexpr int kDefaultLowSpeedLimit = 1;

    Downloader();
    virtual ~Downloader();

    // Schedules the per-frame update and sets the options' defaults (the read time-out keeps its
    // value). libcurl is set up by the first frame that has a task (setUpCurl).
    void init();
    // Drops every task without a Lua call and tears libcurl down.
    void shutdown();
    // Opens libcurl and makes the multi handle unless that is done; false when it cannot be.
    bool setUpCurl();
    // The restart's step: shutdown, then init.
    void reset();

    static Downloader* defaultDownloader();

    // A GET of the whole resource (dataSize 0) or of dataSize bytes from startPos; answers its id.
    Poco::Int64 createTask(std::string url, int handler, int ignored = 0, Poco::Int64 startPos = 0,
                           Poco::Int64 dataSize = 0);
    // A multipart form POST of the fields; answers its id.
    Poco::Int64 createPostTask(std::string url, std::map<std::string, std::string> fields, int handler);
    void cancelTask(Poco::Int64 id);
    void setOption(std::string key, std::string value);

    virtual void update(float dt);
    // Idle work: takes in data until `seconds` have passed; false when no transfer runs.
    virtual bool workFor(double seconds);

    int getMaxConnects() const { return m_nMaxConnects; }
    bool isVerbose() const { return m_bVerbose; }
    int getConnectTimeout() const { return m_nConnectTimeout; }
    int getTotalTimeout() const { return m_nTotalTimeout; }
    int getReadTimeout() const { return m_nReadTimeout; }
    int getMaxRetryCount() const { return m_nMaxRetryCount; }
    int getBufferSize() const { return m_nBufferSize; }
    const std::string& getUserAgent() const { return m_strUserAgent; }
    Poco::Int64 getMaxBodySize() const { return m_nMaxBodySize; }
    int getLowSpeedLimit() const { return m_nLowSpeedLimit; }
    size_t getTaskCount() const { return m_tasks.size(); }
    size_t getPendingCount() const { return m_pending.size(); }
    size_t getActiveCount() const { return m_active.size(); }
    // A frame's update's time for the transfers (microseconds; 0: one chunk per transfer and
    // frame); kDriveBudgetMicroseconds until changed here. Kept across reset.
    void setDriveBudget(int microseconds) { m_nDriveBudget = microseconds; }
    int getDriveBudget() const { return m_nDriveBudget; }
    // A frame's update's time for handing bodies to Lua (microseconds; 0: one finished task per
    // frame); kHandOverBudgetMicroseconds until changed here. Kept across reset.
    void setHandOverBudget(int microseconds) { m_nHandOverBudget = microseconds; }
    int getHandOverBudget() const { return m_nHandOverBudget; }
    // The task of an id not yet notified (null when there is none).
    Poco::SharedPtr<Task> findTask(Poco::Int64 id) const;

private:
    friend class Task;
    typedef std::list<Poco::SharedPtr<Task>> TaskList;
    Poco::Int64 addTask(Task* task);
    // Takes the task out of tasks and out of active or pending.
    Poco::SharedPtr<Task> takeTask(Poco::Int64 id);
    // Calls the handler of a finished task when it is due; answers true when it is to be retried.
    bool notify(Task* task);
    void decide(Task* task, CURLcode result);
    // Runs libcurl for this frame: until no socket has data or the frame's budget is spent.
    void drive(std::set<Poco::Int64>& finished);
    // Resumes the transfers paused at the end of the last drive; those that fail at it end there.
    void resumePaused(std::set<Poco::Int64>& finished);
    // curl_multi_perform until it needs no immediate call; false (logged) when it fails.
    bool perform(int& running);
    // True once the drive's time for the transfers is over: a body chunk then waits.
    bool isDriveBudgetSpent() const;
    // Gives the heap's free memory back once no task is left after large bodies.
    void releaseHeapWhenIdle();

    std::map<Poco::Int64, Poco::SharedPtr<Task>> m_tasks;
    TaskList m_pending;
    TaskList m_active;
    int m_nMaxConnects;
    bool m_bVerbose;
    int m_nConnectTimeout;
    int m_nTotalTimeout;
    int m_nReadTimeout;
    int m_nMaxRetryCount;
    int m_nBufferSize;
    std::string m_strUserAgent;
    Poco::Int64 m_nMaxBodySize;
    int m_nLowSpeedLimit;
    CURLM* m_pMulti;
    // Ids of attempts that ended in idle work, told to Lua by the next update.
    std::set<Poco::Int64> m_ended;
    int m_nDriveBudget;
    int m_nHandOverBudget;
    bool m_bDriving;
    std::chrono::steady_clock::time_point m_driveDeadline;
    // Bytes of body blocks taken from the heap since its free memory last went back to the system.
    size_t m_uBodyBytesSinceRelease;
};

NS_CC_END

#endif
