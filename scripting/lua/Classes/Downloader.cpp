#include "Downloader.h"

#include "CCDirector.h"
#include "CCLuaEngine.h"
#include "CCScheduler.h"
#include "platform/CCIdleWork.h"
#include "platform/CCClock.h"
#include "platform/CCCommon.h"
#include "platform/CCProcessHeap.h"

#include <Poco/Exception.h>
#include <Poco/NumberFormatter.h>
#include <Poco/NumberParser.h>

#include <sys/mman.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>

NS_CC_BEGIN

namespace
{
// Task ids count on across restarts and downloaders.
Poco::Int64 s_nextTaskId = 1;

const char* const kDefaultUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)";

// Only these schemes are ever fetched, also at the end of a redirect.
const char* const kAllowedProtocols = "http,https";

double monotonicNow()
{
    return CCClock::current()->now();
}

// Header names whose values are secrets: their values never reach the log.
bool isSecretHeader(const char* name, size_t length)
{
    static const char* const kSecret[] = {"Cookie", "Set-Cookie", "Authorization", "Proxy-Authorization"};
    for (const char* secret : kSecret)
    {
        if (strlen(secret) == length && strncasecmp(name, secret, length) == 0)
        {
            return true;
        }
    }
    return false;
}

// The header block as it may be logged: every line kept, the values of secret headers replaced.
std::string loggableHeaders(const char* data, size_t size)
{
    std::string text;
    text.reserve(size);
    size_t pos = 0;
    while (pos < size)
    {
        const char* line = data + pos;
        const void* newline = memchr(line, '\n', size - pos);
        size_t length = newline ? static_cast<const char*>(newline) - line + 1 : size - pos;
        const void* colon = memchr(line, ':', length);
        if (colon && isSecretHeader(line, static_cast<const char*>(colon) - line))
        {
            size_t nameLength = static_cast<const char*>(colon) - line + 1;
            text.append(line, nameLength);
            text.append(" <hidden>");
            if (line[length - 1] == '\n')
            {
                text.append(length >= 2 && line[length - 2] == '\r' ? "\r\n" : "\n");
            }
        }
        else
        {
            text.append(line, length);
        }
        pos += length;
    }
    return text;
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// TaskBody

namespace
{
// The first block of a body; later ones double, and once the body is a quarter of the way the next
// block takes all of it, so that a body stops growing well before it ends and the blocks that bodies
// give back are left to the Lua strings made from them.
const size_t kFirstBodyCapacity = 64 * 1024;
const size_t kWholeBodyFraction = 4;
// Room past the body's last byte in its final block: once the body is handed over and freed, the
// Lua string of the next body of the same length fits in the block (a string is its bytes and a
// small header), so it is made in warm memory.
const size_t kReuseSlack = 4096;
// Blocks from this size on ask for large pages: fresh memory then faults in 2 MiB at a time.
const size_t kLargePageBlock = 2 * 1024 * 1024;
// Bytes of the old block moved into the new one at each append after a growth: fresh pages cost
// time, so a large growth is spread over the chunks that follow instead of one callback.
const size_t kMoveSlice = 1024 * 1024;

void adviseLargePages(char* block, size_t size)
{
    static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + page - 1) / page * page;
    uintptr_t end = (reinterpret_cast<uintptr_t>(block) + size) / page * page;
    if (end > begin)
    {
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
}
} // namespace

TaskBody::TaskBody(size_t expected)
    : m_pData(NULL), m_uSize(0), m_uCapacity(0), m_uExpected(expected), m_pOld(NULL), m_uOldSize(0),
      m_uMoved(0)
{
}

TaskBody::~TaskBody()
{
    free(m_pOld);
    free(m_pData);
}

void TaskBody::move(size_t limit)
{
    size_t length = std::min(limit, m_uOldSize - m_uMoved);
    memcpy(m_pData + m_uMoved, m_pOld + m_uMoved, length);
    m_uMoved += length;
    if (m_uMoved == m_uOldSize)
    {
        free(m_pOld);
        m_pOld = NULL;
        m_uOldSize = 0;
        m_uMoved = 0;
    }
}

const char* TaskBody::data()
{
    if (m_pOld)
    {
        move(m_uOldSize);
    }
    return m_pData;
}

TaskBody::AppendResult TaskBody::append(const char* bytes, size_t length)
{
    if (length > m_uExpected - m_uSize)
    {
        return kTooLong;
    }
    if (length > m_uCapacity - m_uSize)
    {
        // A body grows at least twice before its old block has moved only with chunks longer than
        // the slices; the old block then moves at once.
        if (m_pOld)
        {
            move(m_uOldSize);
        }
        size_t capacity = std::max(m_uCapacity * 2, kFirstBodyCapacity);
        if (capacity >= m_uExpected / kWholeBodyFraction)
        {
            capacity = m_uExpected;
        }
        capacity = std::max(std::min(capacity, m_uExpected), m_uSize + length);
        size_t blockSize = capacity == m_uExpected ? capacity + kReuseSlack : capacity;
        char* grown = static_cast<char*>(malloc(blockSize));
        if (!grown)
        {
            return kNoMemory;
        }
        if (blockSize >= kLargePageBlock)
        {
            adviseLargePages(grown, blockSize);
        }
        if (m_uSize > 0)
        {
            m_pOld = m_pData;
            m_uOldSize = m_uSize;
            m_uMoved = 0;
        }
        else
        {
            free(m_pData);
        }
        m_pData = grown;
        m_uCapacity = capacity;
    }
    memcpy(m_pData + m_uSize, bytes, length);
    m_uSize += length;
    if (m_pOld)
    {
        move(kMoveSlice);
    }
    return kAppended;
}

// ---------------------------------------------------------------------------------------------------
// Task

Task::Task(Downloader* owner, Poco::Int64 id, const std::string& url, int handler, Poco::Int64 startPos,
           Poco::Int64 dataSize)
    : m_id(id), m_url(url), m_handler(handler), m_startPos(startPos), m_dataSize(dataSize), m_bPost(false),
      m_pForm(NULL), m_pHeaders(NULL), m_easy(NULL), m_pOwner(owner), m_retriesLeft(owner->m_nMaxRetryCount),
      m_errorCode(0), m_lastActivity(0.0), m_state(kStateNormal), m_bPaused(false)
{
}

Task::Task(Downloader* owner, Poco::Int64 id, const std::string& url, int handler,
           const std::map<std::string, std::string>& fields)
    : m_id(id), m_url(url), m_handler(handler), m_startPos(0), m_dataSize(0), m_fields(fields), m_bPost(true),
      m_pForm(NULL), m_pHeaders(NULL), m_easy(NULL), m_pOwner(owner), m_retriesLeft(owner->m_nMaxRetryCount),
      m_errorCode(0), m_lastActivity(0.0), m_state(kStateNormal), m_bPaused(false)
{
}

Task::~Task()
{
    release();
    if (m_handler != 0)
    {
        CCLuaEngine::defaultEngine()->removeScriptHandler(m_handler);
        m_handler = 0;
    }
}

std::string Task::idText() const
{
    return Poco::NumberFormatter::format(m_id);
}

void Task::logFull(const char* message) const
{
    CCLog("TaskID[%s] URL[%s] LuaCallback[%d] StartPos[%s] DataSize[%s] RetryCount[%d] State[%d] : %s",
          idText().c_str(), m_url.c_str(), m_handler, Poco::NumberFormatter::format(m_startPos).c_str(),
          Poco::NumberFormatter::format(m_dataSize).c_str(), m_retriesLeft, m_state, message);
}

void Task::logShort(const char* message) const
{
    CCLog("TaskID[%s] : %s", idText().c_str(), message);
}

CURLcode Task::start()
{
    if (m_easy)
    {
        return CURLE_OK;
    }
    // The body is handed to Lua as one string whose length is an int: a range that cannot end up
    // there is never requested.
    if (m_dataSize != 0 &&
        (m_startPos < 0 || m_dataSize < 0 || m_dataSize > INT_MAX || m_startPos > LLONG_MAX - m_dataSize))
    {
        CCLog("E: Task range StartPos[%s] DataSize[%s] cannot be requested [%s]\n",
              Poco::NumberFormatter::format(m_startPos).c_str(),
              Poco::NumberFormatter::format(m_dataSize).c_str(), idText().c_str());
        return CURLE_BAD_FUNCTION_ARGUMENT;
    }

    if (m_dataSize > m_pOwner->m_nMaxBodySize)
    {
        CCLog("E: Task body of %s bytes is above the limit of %s [%s]\n",
              Poco::NumberFormatter::format(m_dataSize).c_str(),
              Poco::NumberFormatter::format(m_pOwner->m_nMaxBodySize).c_str(), idText().c_str());
        return CURLE_WRITE_ERROR;
    }

    m_easy = curl_easy_init();
    if (!m_easy)
    {
        return CURLE_FAILED_INIT;
    }
    curl_easy_setopt(m_easy, CURLOPT_URL, m_url.c_str());
    curl_easy_setopt(m_easy, CURLOPT_HTTP_VERSION, (long)CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(m_easy, CURLOPT_VERBOSE, m_pOwner->m_bVerbose ? 1L : 0L);
    curl_easy_setopt(m_easy, CURLOPT_DEBUGFUNCTION, &Task::onDebug);
    curl_easy_setopt(m_easy, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &Task::onBody);
    curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_PRIVATE, this);
    curl_easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT, (long)m_pOwner->m_nConnectTimeout);
    curl_easy_setopt(m_easy, CURLOPT_TIMEOUT, (long)m_pOwner->m_nTotalTimeout);
    curl_easy_setopt(m_easy, CURLOPT_USERAGENT, m_pOwner->m_strUserAgent.c_str());
    curl_easy_setopt(m_easy, CURLOPT_BUFFERSIZE, (long)m_pOwner->m_nBufferSize);
    // A server that trickles a byte now and then would otherwise hold its slot for ever: the read
    // time-out only watches for silence.
    if (m_pOwner->m_nLowSpeedLimit > 0 && m_pOwner->m_nReadTimeout >= 1)
    {
        curl_easy_setopt(m_easy, CURLOPT_LOW_SPEED_LIMIT, (long)m_pOwner->m_nLowSpeedLimit);
        curl_easy_setopt(m_easy, CURLOPT_LOW_SPEED_TIME, (long)m_pOwner->m_nReadTimeout);
    }
    curl_easy_setopt(m_easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(m_easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    curl_easy_setopt(m_easy, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);

    if (m_bPost)
    {
        // An empty "Expect:" keeps libcurl from waiting for "100 Continue" before the form.
        m_pHeaders = curl_slist_append(m_pHeaders, "Expect:");
        m_pForm = curl_mime_init(m_easy);
        for (std::map<std::string, std::string>::const_iterator it = m_fields.begin(); it != m_fields.end();
             ++it)
        {
            curl_mimepart* part = curl_mime_addpart(m_pForm);
            curl_mime_name(part, it->first.c_str());
            curl_mime_data(part, it->second.data(), it->second.size());
        }
        curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, m_pHeaders);
        curl_easy_setopt(m_easy, CURLOPT_MIMEPOST, m_pForm);
    }

    if (m_dataSize == 0)
    {
        // The body buffer is made from the response's announced length.
        curl_easy_setopt(m_easy, CURLOPT_HEADERFUNCTION, &Task::onHeader);
        curl_easy_setopt(m_easy, CURLOPT_HEADERDATA, this);
    }
    else
    {
        std::string range = Poco::NumberFormatter::format(m_startPos) + "-" +
                            Poco::NumberFormatter::format(m_startPos + m_dataSize - 1);
        curl_easy_setopt(m_easy, CURLOPT_RANGE, range.c_str());
        m_body.reset(new TaskBody(static_cast<size_t>(m_dataSize)));
    }

    if (curl_multi_add_handle(m_pOwner->m_pMulti, m_easy) != CURLM_OK)
    {
        release();
        return CURLE_FAILED_INIT;
    }
    m_lastActivity = monotonicNow();
    return CURLE_OK;
}

void Task::release()
{
    if (!m_easy)
    {
        return;
    }
    if (m_pOwner->m_pMulti)
    {
        curl_multi_remove_handle(m_pOwner->m_pMulti, m_easy);
    }
    curl_easy_cleanup(m_easy);
    curl_mime_free(m_pForm);
    curl_slist_free_all(m_pHeaders);
    m_bPaused = false;
    m_easy = NULL;
    m_pForm = NULL;
    m_pHeaders = NULL;
}

size_t Task::onBody(char* ptr, size_t size, size_t count, void* userdata)
{
    Task* task = static_cast<Task*>(userdata);
    task->m_lastActivity = monotonicNow();
    // This frame's time for the transfers is over: libcurl keeps the chunk and hands it over again
    // once the next frame resumes the transfer.
    if (task->m_pOwner->isDriveBudgetSpent())
    {
        task->m_bPaused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    size_t length = size * count;
    if (!task->m_body)
    {
        // Only a response that announces its length has a body.
        curl_off_t announced = -1;
        if (curl_easy_getinfo(task->m_easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) != CURLE_OK ||
            announced <= 0)
        {
            return 0;
        }
        if (announced > task->m_pOwner->m_nMaxBodySize || announced > INT_MAX)
        {
            CCLog("E: Task body of %s bytes is above the limit of %s [%s]\n",
                  Poco::NumberFormatter::format(announced).c_str(),
                  Poco::NumberFormatter::format(task->m_pOwner->m_nMaxBodySize).c_str(), task->idText().c_str());
            return 0;
        }
        task->m_body.reset(new TaskBody(static_cast<size_t>(announced)));
    }
    size_t capacity = task->m_body->capacity();
    switch (task->m_body->append(ptr, length))
    {
    case TaskBody::kAppended:
        task->m_pOwner->m_uBodyBytesSinceRelease += task->m_body->capacity() - capacity;
        return length;
    case TaskBody::kTooLong:
        // More bytes than expected (a range answered with the whole resource): accepting fewer than
        // offered makes libcurl end the transfer with a write error.
        CCLog("E: Task body longer than %s bytes [%s]\n",
              Poco::NumberFormatter::format(static_cast<Poco::UInt64>(task->m_body->expected())).c_str(),
              task->idText().c_str());
        return 0;
    default:
        CCLog("E: Task no memory for %s bytes [%s]\n",
              Poco::NumberFormatter::format(static_cast<Poco::UInt64>(task->m_body->size() + length)).c_str(),
              task->idText().c_str());
        return 0;
    }
}

size_t Task::onHeader(char* ptr, size_t size, size_t count, void* userdata)
{
    Task* task = static_cast<Task*>(userdata);
    task->m_lastActivity = monotonicNow();
    // A new header block (after a redirect or an interim response): the next body chunk makes a
    // buffer from the new response's length.
    task->m_body.reset();
    return size * count;
}

int Task::onDebug(CURL* handle, curl_infotype type, char* data, size_t size, void* userdata)
{
    static const char* const kNames[] = {"",
                                         "<= Recv header",
                                         "=> Send header",
                                         "<= Recv data",
                                         "=> Send data",
                                         "<= Recv SSL data",
                                         "=> Send SSL data"};
    Task* task = static_cast<Task*>(userdata);
    switch (type)
    {
    case CURLINFO_TEXT:
        CCLog("[%s]== Info: %s", task->idText().c_str(), std::string(data, size).c_str());
        break;
    case CURLINFO_HEADER_IN:
    case CURLINFO_HEADER_OUT:
        CCLog("[%s]%s(%dB)%s", task->idText().c_str(), kNames[type], static_cast<int>(size),
              loggableHeaders(data, size).c_str());
        break;
    case CURLINFO_DATA_IN:
    case CURLINFO_DATA_OUT:
    case CURLINFO_SSL_DATA_IN:
    case CURLINFO_SSL_DATA_OUT:
        CCLog("[%s]%s(%dB)", task->idText().c_str(), kNames[type], static_cast<int>(size));
        break;
    default:
        break;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------------
// Downloader

Downloader::Downloader()
    : m_nMaxConnects(10), m_bVerbose(true), m_nConnectTimeout(30), m_nTotalTimeout(0), m_nReadTimeout(30),
      m_nMaxRetryCount(3), m_nBufferSize(kDefaultBufferSize), m_nMaxBodySize(kDefaultMaxBodySize),
      m_nLowSpeedLimit(kDefaultLowSpeedLimit), m_pMulti(NULL), m_nDriveBudget(kDriveBudgetMicroseconds),
      m_nHandOverBudget(kHandOverBudgetMicroseconds), m_bDriving(false), m_uBodyBytesSinceRelease(0)
{
    init();
}

Downloader::~Downloader()
{
    shutdown();
}

void Downloader::init()
{
    CCDirector::sharedDirector()->getScheduler()->scheduleUpdateForTarget(this, 0, false);
    CCIdleWork::addWorker(this);
    m_nMaxConnects = 10;
    m_bVerbose = true;
    m_nTotalTimeout = 0;
    m_nConnectTimeout = 30;
    m_nMaxRetryCount = 3;
    m_nBufferSize = kDefaultBufferSize;
    m_strUserAgent = kDefaultUserAgent;
    m_nMaxBodySize = kDefaultMaxBodySize;
    m_nLowSpeedLimit = kDefaultLowSpeedLimit;
}

bool Downloader::setUpCurl()
{
    // Most runs never download: libcurl (and the TLS library it initialises) wait for the first
    // task instead of slowing every start.
    if (m_pMulti)
    {
        return true;
    }
    if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK)
    {
        return false;
    }
    m_pMulti = curl_multi_init();
    if (!m_pMulti)
    {
        curl_global_cleanup();
        return false;
    }
    curl_multi_setopt(m_pMulti, CURLMOPT_MAXCONNECTS, (long)m_nMaxConnects);
    return true;
}

void Downloader::shutdown()
{
    CCDirector::sharedDirector()->getScheduler()->unscheduleUpdateForTarget(this);
    CCIdleWork::removeWorker(this);
    // Tasks go with their last holder: their transfers leave the multi handle and their handlers
    // are released, without any Lua call.
    m_tasks.clear();
    m_pending.clear();
    m_active.clear();
    m_ended.clear();
    if (m_pMulti)
    {
        curl_multi_cleanup(m_pMulti);
        m_pMulti = NULL;
        curl_global_cleanup();
    }
}

void Downloader::reset()
{
    shutdown();
    init();
}

Downloader* Downloader::defaultDownloader()
{
    return getSingletonPtr();
}

Poco::Int64 Downloader::addTask(Task* task)
{
    Poco::SharedPtr<Task> shared(task);
    m_tasks[task->getId()] = shared;
    m_pending.push_back(shared);
    task->logFull("task created");
    return task->getId();
}

Poco::Int64 Downloader::createTask(std::string url, int handler, int ignored, Poco::Int64 startPos,
                                   Poco::Int64 dataSize)
{
    return addTask(new Task(this, s_nextTaskId++, url, handler, startPos, dataSize));
}

Poco::Int64 Downloader::createPostTask(std::string url, std::map<std::string, std::string> fields,
                                       int handler)
{
    return addTask(new Task(this, s_nextTaskId++, url, handler, fields));
}

Poco::SharedPtr<Task> Downloader::findTask(Poco::Int64 id) const
{
    std::map<Poco::Int64, Poco::SharedPtr<Task>>::const_iterator it = m_tasks.find(id);
    return it == m_tasks.end() ? Poco::SharedPtr<Task>() : it->second;
}

Poco::SharedPtr<Task> Downloader::takeTask(Poco::Int64 id)
{
    Poco::SharedPtr<Task> task;
    std::map<Poco::Int64, Poco::SharedPtr<Task>>::iterator it = m_tasks.find(id);
    if (it == m_tasks.end())
    {
        return task;
    }
    task = it->second;
    m_tasks.erase(it);
    for (TaskList* list : {&m_active, &m_pending})
    {
        for (TaskList::iterator at = list->begin(); at != list->end(); ++at)
        {
            if (at->get() == task.get())
            {
                list->erase(at);
                return task;
            }
        }
    }
    return task;
}

void Downloader::cancelTask(Poco::Int64 id)
{
    Poco::SharedPtr<Task> task = takeTask(id);
    if (!task)
    {
        CCLog("cancelTask cannot find ID:%s", Poco::NumberFormatter::format(id).c_str());
        return;
    }
    task->onCanceled();
    notify(task.get());
    task->logShort("task canceled");
    // The last holder goes here: the transfer ends and the handler is released uncalled.
}

void Downloader::setOption(std::string key, std::string value)
{
    int* target = NULL;
    if (key == "MAXBODYSIZE")
    {
        Poco::Int64 number = 0;
        if (!Poco::NumberParser::tryParse64(value, number) || number <= 0)
        {
            CCLog("E: setOption %s [%s] refused: a positive number of bytes is needed", key.c_str(),
                  value.c_str());
            return;
        }
        m_nMaxBodySize = number;
        return;
    }
    if (key == "MAXCONNECTS" || key == "CONNECTTIMEOUT" || key == "TTIMEOUT" || key == "READTIMEOUT" ||
        key == "MAXRETRYCOUNT" || key == "BUFFERSIZE" || key == "VERBOSE" ||
        key == "LOWSPEEDLIMIT")
    {
        int number = 0;
        try
        {
            number = Poco::NumberParser::parse(value);
        }
        catch (const Poco::Exception& e)
        {
            CCLog("E: setOption %s [%s] refused: %s", key.c_str(), value.c_str(), e.displayText().c_str());
            return;
        }
        if (key == "VERBOSE")
        {
            m_bVerbose = number != 0;
            return;
        }
        if (key == "MAXCONNECTS")
        {
            // No transfer would ever start again.
            if (number <= 0)
            {
                CCLog("E: setOption MAXCONNECTS [%s] refused: at least one connection is needed",
                      value.c_str());
                return;
            }
            m_nMaxConnects = number;
            if (m_pMulti)
            {
                curl_multi_setopt(m_pMulti, CURLMOPT_MAXCONNECTS, (long)m_nMaxConnects);
            }
            return;
        }
        if (key == "CONNECTTIMEOUT")
        {
            target = &m_nConnectTimeout;
        }
        else if (key == "TTIMEOUT")
        {
            target = &m_nTotalTimeout;
        }
        else if (key == "READTIMEOUT")
        {
            target = &m_nReadTimeout;
        }
        else if (key == "MAXRETRYCOUNT")
        {
            target = &m_nMaxRetryCount;
        }
        else if (key == "LOWSPEEDLIMIT")
        {
            target = &m_nLowSpeedLimit;
        }
        else
        {
            target = &m_nBufferSize;
        }
        *target = number;
    }
    else if (key == "USERAGENT")
    {
        m_strUserAgent = value;
    }
}

void Downloader::decide(Task* task, CURLcode result)
{
    if (result != CURLE_OK)
    {
        task->onFailed(result);
        return;
    }
    long httpCode = 0;
    CURLcode read = curl_easy_getinfo(task->m_easy, CURLINFO_RESPONSE_CODE, &httpCode);
    if (read != CURLE_OK || (httpCode != 200 && httpCode != 304 && httpCode != 206))
    {
        CCLog("E: %d - %s Result[%d] HttpCode[%d] [%s]\n", result, curl_easy_strerror(result), read,
              static_cast<int>(httpCode), task->idText().c_str());
        task->onFailed(CURLE_OK);
        return;
    }
    if (task->m_body && task->m_body->isComplete())
    {
        task->onSuccessed();
        return;
    }
    CCLog("E: %d - %s [%s]\n", result, curl_easy_strerror(result), task->idText().c_str());
    task->onFailed(CURLE_OK);
}

bool Downloader::notify(Task* task)
{
    const char* outcome = NULL;
    if (task->m_state == Task::kStateFailed)
    {
        if (task->m_retriesLeft > 0)
        {
            task->logShort("Task download failed , retry it");
            task->m_retriesLeft--;
            return true;
        }
        outcome = "failed";
    }
    else if (task->m_state == Task::kStateSuccessed)
    {
        outcome = "successed";
    }
    if (!outcome || task->m_handler == 0)
    {
        return false;
    }

    CCLuaEngine* engine = CCLuaEngine::defaultEngine();
    CCLuaStack* stack = engine->getLuaStack();
    if (task->m_state == Task::kStateFailed)
    {
        task->logShort("Task download failed notify");
        stack->pushString("failed");
        stack->pushInt(task->m_errorCode);
    }
    else
    {
        task->logShort("Task download success notify");
        stack->pushString("successed");
        // One copy into a Lua string; the buffer is not needed after it.
        stack->pushStringWithLength(task->m_body->data(), static_cast<int>(task->m_body->size()));
        task->m_body.reset();
    }
    // The handler is given up once called, so it is never called twice.
    int handler = task->m_handler;
    task->m_handler = 0;
    stack->executeFunctionByHandler(handler, 2);
    stack->clean();
    engine->removeScriptHandler(handler);
    return false;
}

bool Downloader::isDriveBudgetSpent() const
{
    return m_bDriving && std::chrono::steady_clock::now() >= m_driveDeadline;
}

void Downloader::resumePaused(std::set<Poco::Int64>& finished)
{
    // libcurl hands the chunk it kept over at once, and a body callback that refuses it fails the
    // transfer here. That chunk is always taken (the time is not yet being watched), so every
    // transfer moves on whenever it is resumed.
    for (TaskList::iterator it = m_active.begin(); it != m_active.end(); ++it)
    {
        Task* task = it->get();
        if (!task->m_bPaused || !task->m_easy)
        {
            continue;
        }
        task->m_bPaused = false;
        CURLcode resumed = curl_easy_pause(task->m_easy, CURLPAUSE_CONT);
        if (resumed != CURLE_OK)
        {
            CCLog("R: %d - %s [%s]\n", resumed, curl_easy_strerror(resumed), task->idText().c_str());
            task->onFailed(resumed);
            task->release();
            finished.insert(task->getId());
        }
    }
}

void Downloader::drive(std::set<Poco::Int64>& finished)
{
    m_driveDeadline = std::chrono::steady_clock::now() + std::chrono::microseconds(m_nDriveBudget);
    resumePaused(finished);

    // One pass at least; more while a socket has data and the frame's time lasts. Past the deadline
    // each transfer pauses at its next chunk, so a frame never reads more than that beyond it.
    m_bDriving = true;
    for (;;)
    {
        int running = 0;
        if (!perform(running) || running <= 0)
        {
            break;
        }
        fd_set readSet, writeSet, errorSet;
        FD_ZERO(&readSet);
        FD_ZERO(&writeSet);
        FD_ZERO(&errorSet);
        int highest = -1;
        CURLMcode fdset = curl_multi_fdset(m_pMulti, &readSet, &writeSet, &errorSet, &highest);
        if (fdset != CURLM_OK)
        {
            CCLog("E: curl_multi_fdset:%d", fdset);
            break;
        }
        if (highest == -1)
        {
            break;
        }
        struct timeval zero = {0, 0};
        int ready = select(highest + 1, &readSet, &writeSet, &errorSet, &zero);
        if (ready == -1)
        {
            CCLog("select error.");
        }
        if (ready <= 0 || isDriveBudgetSpent())
        {
            break;
        }
    }
    m_bDriving = false;
}

bool Downloader::perform(int& running)
{
    CURLMcode performed;
    do
    {
        performed = curl_multi_perform(m_pMulti, &running);
    } while (performed == CURLM_CALL_MULTI_PERFORM);
    if (performed != CURLM_OK)
    {
        CCLog("E: curl_multi_perform:%d", performed);
        return false;
    }
    return true;
}

bool Downloader::workFor(double seconds)
{
    if (!m_pMulti || m_bDriving)
    {
        return false;
    }
    bool running = false;
    for (TaskList::iterator it = m_active.begin(); it != m_active.end() && !running; ++it)
    {
        running = it->get()->isRunning();
    }
    if (!running)
    {
        return false;
    }
    // The wait for the next frame takes in data as the frame's own drive does: transfers that come
    // to the deadline pause, and finished ones wait for the frame's update to be told to Lua.
    m_driveDeadline = std::chrono::steady_clock::now() +
                      std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                          std::chrono::duration<double>(seconds));
    resumePaused(m_ended);
    m_bDriving = true;
    for (;;)
    {
        int transfers = 0;
        if (!perform(transfers) || transfers <= 0)
        {
            break;
        }
        long left = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(m_driveDeadline - std::chrono::steady_clock::now())
                .count());
        if (left <= 0)
        {
            break;
        }
        int ready = 0;
        if (curl_multi_wait(m_pMulti, NULL, 0, static_cast<int>(left), &ready) != CURLM_OK)
        {
            break;
        }
    }
    m_bDriving = false;
    return true;
}

void Downloader::update(float dt)
{
    if (m_tasks.empty())
    {
        releaseHeapWhenIdle();
        return;
    }
    // Without libcurl every attempt fails at its start, as a failing libcurl would answer.
    setUpCurl();
    std::set<Poco::Int64> finished;

    while (static_cast<int>(m_active.size()) < m_nMaxConnects && !m_pending.empty())
    {
        Poco::SharedPtr<Task> task = m_pending.front();
        m_pending.pop_front();
        m_active.push_back(task);
        CURLcode started = task->start();
        if (started != CURLE_OK)
        {
            task->onFailed(started);
            finished.insert(task->getId());
        }
    }

    // Attempts that ended while the loop waited for this frame.
    finished.insert(m_ended.begin(), m_ended.end());
    m_ended.clear();
    drive(finished);

    CURLMsg* message;
    int left = 0;
    while ((message = curl_multi_info_read(m_pMulti, &left)) != NULL)
    {
        if (message->msg != CURLMSG_DONE)
        {
            CCLog("E: CURLMsg (%d)\n", message->msg);
            continue;
        }
        char* privateData = NULL;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &privateData);
        Task* task = reinterpret_cast<Task*>(privateData);
        CURLcode result = message->data.result;
        if (!task)
        {
            continue;
        }
        CCLog("R: %d - %s [%s]\n", result, curl_easy_strerror(result), task->idText().c_str());
        decide(task, result);
        // The message belongs to the handle: nothing of it is read after this.
        task->release();
        finished.insert(task->getId());
    }

    // Every running attempt is watched, retries included: a server that stops sending must not hold
    // a connection slot for ever.
    if (m_nReadTimeout >= 1)
    {
        double now = monotonicNow();
        for (TaskList::iterator it = m_active.begin(); it != m_active.end(); ++it)
        {
            Task* task = it->get();
            if (!task->isRunning())
            {
                continue;
            }
            long long elapsed = static_cast<long long>((now - task->m_lastActivity) * 1000.0) / 1000;
            if (elapsed > m_nReadTimeout)
            {
                CCLog("E: Task ReadTimeout [%lld]/[%d] [%s]\n", elapsed, m_nReadTimeout,
                      task->idText().c_str());
                task->onFailed(CURLE_OPERATION_TIMEDOUT);
                task->release();
                finished.insert(task->getId());
            }
        }
    }

    // Handlers may create or cancel tasks: each id is looked up again before it is notified. Each body
    // is copied into a Lua string, so a frame hands over what its time allows (one task at least);
    // the rest wait for the next frame, in order.
    std::chrono::steady_clock::time_point handOverEnd =
        std::chrono::steady_clock::now() + std::chrono::microseconds(m_nHandOverBudget);
    bool handedOver = false;
    for (std::set<Poco::Int64>::const_iterator it = finished.begin(); it != finished.end(); ++it)
    {
        if (handedOver && std::chrono::steady_clock::now() >= handOverEnd)
        {
            m_ended.insert(it, finished.end());
            break;
        }
        Poco::SharedPtr<Task> task = takeTask(*it);
        if (!task)
        {
            continue;
        }
        handedOver = true;
        if (notify(task.get()))
        {
            m_tasks[task->getId()] = task;
            m_pending.push_front(task);
        }
    }
    releaseHeapWhenIdle();
}

void Downloader::releaseHeapWhenIdle()
{
    // The heap keeps freed blocks warm for the next body while transfers go on; once none is left,
    // what the bodies took beyond the Lua strings made from them goes back to the system.
    if (m_tasks.empty() && m_uBodyBytesSinceRelease >= kReleaseAfterBodyBytes)
    {
        m_uBodyBytesSinceRelease = 0;
        CCProcessHeap::releaseFreeMemory();
    }
}

NS_CC_END
