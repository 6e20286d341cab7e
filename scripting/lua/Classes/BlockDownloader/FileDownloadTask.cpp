/*
 * Runs one download task from request to a single final callback. Each update call moves an atomic
 * state between waiting, running, suspend and cancel. Requests to suspend or cancel are made by
 * setting the state and are carried out on the next update. When no size was given, a HEAD request
 * learns the file's length and Last-Modified first. The task then sizes the buffer, builds a
 * FileBlockSet and starts its blocks as sessions free up. Success, failure and cancel each run
 * once, guarded by m_finished. Each stops page warming, calls the callback, stops the blocks and
 * hands the task back with finishTask.
 */
#include "FileDownloadTask.h"

#include "CCCommon.h"
#include "FileBlock.h"
#include "FileDownloader.h"
#include "PageWarmer.h"

#include <Poco/Exception.h>
#include <Poco/String.h>
#include <Poco/URI.h>

#include <sys/mman.h>

#include <algorithm>

using cocos2d::CCLog;

namespace Poco
{

namespace
{
// Counts HEAD redirects for the task. Blocks keep their own count.
const UInt32 kMaxRedirectHops = 10;
// Positions in the file are 32-bit: a range must end at or below this.
const Int64 kMaxFileEnd = 0xFFFFFFFFLL;

// A big file fills a fresh block page by page: large pages make that far fewer faults.
void adviseLargePages(unsigned char* block, UInt32 size)
{
    // Uses 2 MiB pages and needs at least two of them. The begin is rounded up and the end down,
    // so only whole aligned pages are advised. For example, a block at 17 MiB with a size of 5 MiB
    // advises 18 to 22 MiB.
    const uintptr_t kLarge = 2u << 20;
    if (!block || size < 2 * kLarge)
    {
        return;
    }
    uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + kLarge - 1) & ~(kLarge - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(block) + size) & ~(kLarge - 1);
    if (end > begin)
    {
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
}
} // namespace

// The creation time is rounded down to a whole second, still in milliseconds.
FileDownloadTask::FileDownloadTask(FileDownloader* downloader, const std::string& url,
                                   const SharedPtr<MemoryDataStream>& buffer, FileDownloadCallBack* callback,
                                   void* userData, UInt16 priority, Int64 startPos, Int64 requestedSize)
    : m_url(url), m_startPos(startPos), m_requestedSize(requestedSize), m_pSession(nullptr),
      m_pDownloader(downloader), m_buffer(buffer), m_pBlockSet(nullptr), m_dataSize(0), m_pCallback(callback),
      m_pUserData(userData), m_priority(priority), m_blocksReady(false), m_state(kWaiting),
      m_created(Net::getCurrentTimeMs() / 1000 * 1000), m_userSuspended(false), m_redirectHops(0),
      m_finished(false)
{
    m_debugString = "TaskID:" + std::to_string(reinterpret_cast<uintptr_t>(this)) +
                    " URL:" + Net::urlForLog(url) + " StartPos:" + std::to_string(startPos) +
                    " DataSize:" + std::to_string(requestedSize);
}

FileDownloadTask::~FileDownloadTask()
{
    stopWarming();
    freeSession();
    delete m_pBlockSet;
}

// Only 301, 302, 303 and 307 count as redirects here.
bool FileDownloadTask::isRedirect(const Net::HTTPResponse& response)
{
    int status = response.getStatus();
    return status == 301 || status == 302 || status == 303 || status == 307;
}

void FileDownloadTask::update()
{
    if (m_finished)
    {
        return;
    }
    // The compare-exchange handles a cancel request exactly once. If every block finished anyway,
    // the task reports success instead of cancel.
    int expected = kCancelAsked;
    if (m_state.compare_exchange_strong(expected, kCancelling))
    {
        CCLog("FileDownloadTask::update:任务（%s）停止下载", m_debugString.c_str());
        freeSession();
        if (m_pBlockSet)
        {
            m_pBlockSet->cancelAll();
        }
        if (m_pBlockSet && m_pBlockSet->isAllCompleted())
        {
            notifyDownloadSuccessed();
        }
        else
        {
            notifyDownloadCancel();
        }
        return;
    }
    expected = kSuspendAsked;
    // A suspended task gives its sessions back and stays kSuspended until something moves it to
    // waiting.
    if (m_state.compare_exchange_strong(expected, kSuspended))
    {
        CCLog("FileDownloadTask::OnHead:任务（%s）挂起下载", m_debugString.c_str());
        freeSession();
        if (m_pBlockSet)
        {
            if (m_pBlockSet->isAllCompleted())
            {
                notifyDownloadSuccessed();
            }
            else
            {
                m_pBlockSet->suspendAll();
            }
        }
        return;
    }
    expected = kWaiting;
    m_state.compare_exchange_strong(expected, kRunning);
    const bool background = getPriority() == kBackgroundPriority;
    int state = m_state.load();
    if (state == kSuspended)
    {
        // Only a background task resumes on its own, and only when the user did not suspend it and
        // no normal download is running.
        expected = kSuspended;
        if (background && !m_userSuspended.load() && !m_pDownloader->hasNormalDownload())
        {
            m_state.compare_exchange_strong(expected, kWaiting);
        }
        return;
    }
    if (state != kRunning)
    {
        return;
    }
    // A background task yields to normal downloads by asking for a suspend, which the next update
    // carries out.
    if (background && m_pDownloader->hasNormalDownload())
    {
        expected = kRunning;
        m_state.compare_exchange_strong(expected, kSuspendAsked);
        return;
    }
    if (m_pDownloader->getSessionLeftCount() == 0)
    {
        return;
    }
    // The first run builds the set. After that, the HEAD is resent while no session holds it, and
    // once blocks exist, more are started on each update.
    if (!m_pBlockSet)
    {
        start();
    }
    else if (!m_pSession && !m_blocksReady)
    {
        _sendRequest();
    }
    else if (m_blocksReady)
    {
        startBlocks();
    }
}

void FileDownloadTask::start()
{
    // The set exists before the checks, so a later update never calls start again.
    m_pBlockSet = new FileBlockSet(this);
    m_pBlockSet->setName(m_url);
    if (!m_buffer)
    {
        failNow("no buffer");
        return;
    }
    if (m_startPos < 0 || m_requestedSize < 0 || m_startPos > kMaxFileEnd)
    {
        failNow("the range is not valid");
        return;
    }
    // A size of 0 means the length must come from a HEAD request.
    if (m_requestedSize == 0)
    {
        _sendRequest();
        return;
    }
    // With a known size the HEAD is skipped. For example, start 4,000,000,000 with size
    // 300,000,000 ends past 4,294,967,295 and fails.
    if (m_startPos + m_requestedSize > kMaxFileEnd)
    {
        failNow("the range ends beyond 4 GiB - 1");
        return;
    }
    m_dataSize.store(static_cast<UInt32>(m_requestedSize));
    m_pBlockSet->clearBlocks();
    m_pBlockSet->updateDownloadSize();
    initBlockSet();
    // The creator's buffer may be as fresh as one allocated here.
    adviseLargePages(m_buffer->getBuffer(), std::min(m_buffer->getBufferSize(), m_dataSize.load()));
    startWarming();
    m_blocksReady = true;
    startBlocks();
}

void FileDownloadTask::initBlockSet()
{
    m_pBlockSet->initBlocks(static_cast<UInt32>(m_startPos), m_dataSize.load(), m_pDownloader->getBlockSize(),
                            m_pDownloader->getMaxBlockCount(), m_buffer);
}

void FileDownloadTask::startBlocks()
{
    m_pBlockSet->startBlocks();
}

void FileDownloadTask::_sendRequest()
{
    try
    {
        // The HEAD always goes to base URL 0, unlike the blocks.
        m_baseUrl = m_pDownloader->getBaseUrl(0);
        URI uri(replace(m_baseUrl + m_url, "\\", "/"));
        if (!m_redirectLocation.empty())
        {
            URI location(m_redirectLocation);
            if (location.getPathAndQuery().empty())
            {
                uri = URI(m_redirectLocation + uri.getPathAndQuery());
            }
            else
            {
                uri = location;
            }
        }
        if (icompare(uri.getScheme(), "http") != 0 || uri.getHost().empty())
        {
            throw InvalidArgumentException("not an http URL", Net::urlForLog(uri.toString()));
        }
        if (m_pSession)
        {
            m_pSession->reset();
        }
        else
        {
            m_pSession = m_pDownloader->getHttpSessionPool()->getSession(uri.getHost(), uri.getPort());
            if (!m_pSession)
            {
                return;
            }
        }
        m_pSession->setHost(uri.getHost());
        m_pSession->setPort(uri.getPort());
        Net::HTTPRequest request(Net::HTTPRequest::HTTP_HEAD, uri.getPathAndQuery(),
                                 Net::HTTPMessage::HTTP_1_1);
        // A 304 answer to this lets OnHead keep the existing blocks and their progress.
        if (!m_pBlockSet->getLastModified().empty())
        {
            request.set("If-Modified-Since", m_pBlockSet->getLastModified());
        }
        m_pSession->sendRequest(request, this);
    }
    catch (const Exception& e)
    {
        CCLog("FileDownloadTask::_sendRequest:文件（%s）连接请求失败，可能是socket内部抛的异常，原因为(%s)",
              m_debugString.c_str(), e.displayText().c_str());
        // Without a session the URL itself cannot be requested, so the task fails at once instead
        // of counting attempts.
        if (m_pSession)
        {
            m_pSession->close();
            m_pSession->reset();
            OnConnectClose();
        }
        else
        {
            // Nothing can be sent for this URL.
            failNow("the request cannot be made");
        }
    }
}

void FileDownloadTask::retry()
{
    m_pSession->close();
    m_pSession->reset();
    OnConnectClose();
}

void FileDownloadTask::failNow(const char* reason)
{
    CCLog("FileDownloadTask: %s: %s", m_debugString.c_str(), reason);
    notifyDownloadFailed();
}

// Always returns false, since a HEAD has no body to read.
bool FileDownloadTask::OnHead(Net::HTTPResponse& response)
{
    CCLog("FileDownloadTask::OnHead:响应头接收完毕(%s）", m_debugString.c_str());
    const int status = response.getStatus();
    if (isRedirect(response))
    {
        CCLog("FileDownloadTask::OnHead文件（%s）请求重定向，原因为:%s错误码为：%d头信息为:%s",
              m_debugString.c_str(), response.getReason().c_str(), status,
              Net::headerForLog(response).c_str());
        std::string location = response.get("Location", "");
        if (location.empty())
        {
            retry();
            return false;
        }
        if (++m_redirectHops > kMaxRedirectHops)
        {
            failNow("too many redirects in a row");
            return false;
        }
        m_redirectLocation = location;
        m_pSession->resetReconnectNum();
        retry();
        return false;
    }
    if (status != Net::HTTPResponse::HTTP_OK && status != Net::HTTPResponse::HTTP_NOT_MODIFIED)
    {
        CCLog("FileDownloadTask::OnHead文件（%s）头请求不成功，原因为:%s错误码为：%d头信息为:%s",
              m_debugString.c_str(), response.getReason().c_str(), status,
              Net::headerForLog(response).c_str());
        retry();
        return false;
    }
    m_redirectHops = 0;
    Int64 length;
    if (status == Net::HTTPResponse::HTTP_NOT_MODIFIED)
    {
        // A 304 reuses the length the set already has.
        length = m_pBlockSet->getDataSize();
    }
    else
    {
        try
        {
            length = response.getContentLength64();
        }
        catch (const Exception&)
        {
            length = -1;
        }
        // The range runs from the start position to the end of the file.
        if (length > 0)
        {
            // The length becomes what lies past the start position. For example, a 10,000-byte
            // file with start 4,000 gives 6,000.
            if (m_startPos >= length)
            {
                failNow("the start position is at or past the end of the file");
                return false;
            }
            length -= m_startPos;
        }
    }
    // An unknown or zero length is retried like a failed answer.
    if (length <= 0)
    {
        CCLog("FileDownloadTask::OnHead:请求的文件长度小于等于0,文件名为:%s", m_debugString.c_str());
        retry();
        return false;
    }
    if (m_startPos + length > kMaxFileEnd)
    {
        failNow("the file is larger than 4 GiB - 1 bytes");
        return false;
    }
    const UInt32 dataSize = static_cast<UInt32>(length);
    m_dataSize.store(dataSize);
    bool fresh = false;
    // The warmer points into the current buffer, so it stops before the buffer is allocated again.
    if (m_pBlockSet->getDataSize() != dataSize || m_buffer->getBufferSize() < dataSize)
    {
        stopWarming();
        fresh = true;
        if (m_buffer->allocate(dataSize) < dataSize)
        {
            failNow("no memory for the file");
            return false;
        }
        adviseLargePages(m_buffer->getBuffer(), dataSize);
    }
    // Earlier progress is kept only for a 304 with breakpoint download on, existing blocks and the
    // same URL. Any other case rebuilds the blocks from zero.
    if (status == Net::HTTPResponse::HTTP_NOT_MODIFIED && m_pDownloader->getUseBreakPointDownload() &&
        m_pBlockSet->getBlockCount() > 0 && m_pBlockSet->getName() == m_url)
    {
        m_pBlockSet->updateDownloadSize();
    }
    else
    {
        m_pBlockSet->clearBlocks();
        m_pBlockSet->updateDownloadSize();
        m_pBlockSet->setName(m_url);
        m_pBlockSet->setLastModified(response.get("Last-Modified", ""));
        initBlockSet();
    }
    if (fresh)
    {
        startWarming();
    }
    m_blocksReady = true;
    // The HEAD session goes back before the blocks start, so it can serve one of them.
    freeSession();
    startBlocks();
    return false;
}

bool FileDownloadTask::OnBody(const char*, UInt32)
{
    return false;
}

void FileDownloadTask::OnConnectClose()
{
    // Reconnects are counted on the session; without one, nothing happens.
    if (!m_pSession)
    {
        return;
    }
    if (m_pSession->getCurrentReconnectNum() < m_pSession->getMaxReconnectNum())
    {
        CCLog("FileDownloadTask::OnConnectClose:文件（%s）尝试第（%u）次重新连接", m_debugString.c_str(),
              static_cast<unsigned>(m_pSession->getCurrentReconnectNum()));
        m_pSession->addReconnectNum();
        _sendRequest();
        return;
    }
    CCLog("FileDownloadTask::OnConnectClose:文件（%s）重连次数超过最大限制，连接请求失败",
          m_debugString.c_str());
    notifyDownloadFailed();
}

void FileDownloadTask::startWarming()
{
    stopWarming();
    // Warms only the bytes still missing, relative to the buffer. For example, start 1000, a block
    // at 1500 ending at 3000, and a room of 1800 give [500, 1800).
    if (m_dataSize.load() < PageWarmer::kMinSize || !m_buffer || !m_buffer->getBuffer())
    {
        return;
    }
    std::vector<std::pair<UInt32, UInt32>> ranges;
    const UInt32 start = static_cast<UInt32>(m_startPos);
    // Only what lies inside the buffer: a creator's buffer may be too small, which the blocks report.
    const UInt32 room = m_buffer->getBufferSize();
    for (UInt32 i = 0; i < m_pBlockSet->getBlockCount(); ++i)
    {
        FileBlock* block = m_pBlockSet->getBlock(i);
        const UInt32 from = block->getCurrent() - start;
        const UInt32 to = std::min(block->getEnd() - start, room);
        if (from < to)
        {
            ranges.emplace_back(from, to);
        }
    }
    m_pWarmer.reset(new PageWarmer(m_buffer->getBuffer(), ranges));
}

void FileDownloadTask::stopWarming()
{
    m_pWarmer.reset();
}

void FileDownloadTask::endBlocks()
{
    // Set before the blocks stop, so their callbacks find the task finished.
    m_finished = true;
    // Blocks still under way give their sessions back now: nothing of this task moves any more.
    if (m_pBlockSet)
    {
        m_pBlockSet->stopAll();
    }
}

void FileDownloadTask::notifyDownloadSuccessed()
{
    // The first of success, failure or cancel wins, and later calls return here.
    if (m_finished)
    {
        return;
    }
    m_finished = true;
    stopWarming();
    if (m_pCallback)
    {
        // Blocks may have finished in any order: the buffer holds the whole range.
        seekWriterTo(*m_buffer, m_dataSize.load());
        m_buffer->resetReader();
        m_pCallback->OnDownloadSuccessed(m_url, m_pUserData, m_buffer);
    }
    freeSession();
    endBlocks();
    CCLog("FileDownloadTask::notifyDownloadSuccessed:（%s）", m_debugString.c_str());
    m_pDownloader->finishTask(this);
}

// Same order as success: mark finished, stop warming, call back, release sessions, hand the task
// back.
void FileDownloadTask::notifyDownloadFailed()
{
    if (m_finished)
    {
        return;
    }
    m_finished = true;
    stopWarming();
    if (m_pCallback)
    {
        m_pCallback->OnDownloadFailed(m_url, m_pUserData);
    }
    freeSession();
    endBlocks();
    CCLog("FileDownloadTask::notifyDownloadFailed:（%s）", m_debugString.c_str());
    m_pDownloader->finishTask(this);
}

// Same order as success and failure, with the cancel callback.
void FileDownloadTask::notifyDownloadCancel()
{
    if (m_finished)
    {
        return;
    }
    m_finished = true;
    stopWarming();
    if (m_pCallback)
    {
        m_pCallback->OnDownloadCancel(m_url, m_pUserData);
    }
    freeSession();
    endBlocks();
    CCLog("FileDownloadTask::notifyDownloadCancel:（%s）", m_debugString.c_str());
    m_pDownloader->finishTask(this);
}

void FileDownloadTask::stop()
{
    stopWarming();
    // Clearing the callback means nothing is reported. m_finished is not set here.
    m_pCallback = nullptr;
    if (m_pBlockSet)
    {
        m_pBlockSet->stopAll();
    }
    if (m_pSession)
    {
        m_pSession->close();
        m_pDownloader->getHttpSessionPool()->releaseSession(m_pSession);
        m_pSession = nullptr;
    }
}

// A task that was never started has no set and is not complete.
bool FileDownloadTask::isComplete() const
{
    return m_pBlockSet && m_pBlockSet->isAllCompleted();
}

UInt32 FileDownloadTask::getDownloadSize() const
{
    return m_pBlockSet ? m_pBlockSet->getDownloadSize() : 0;
}

void FileDownloadTask::freeSession()
{
    if (!m_pSession)
    {
        return;
    }
    // A HEAD whose response is completed leaves the connection open for reuse, which blocks cannot
    // do without their extra checks.
    if (m_pSession->isRequestSended() && !m_pSession->isResponseCompleted())
    {
        m_pSession->close();
    }
    m_pDownloader->getHttpSessionPool()->releaseSession(m_pSession);
    m_pSession = nullptr;
}

} // namespace Poco
