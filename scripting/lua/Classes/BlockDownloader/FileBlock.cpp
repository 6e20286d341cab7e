/*
 * Downloads one byte range of a file as several blocks, each fetched by an HTTP GET with a Range
 * header over a session borrowed from the downloader's pool. A block checks each answer's headers
 * against the range it asked for, then writes body bytes into the task's shared buffer at the
 * block's offset from the task's start position, either in place through OnBodyTarget or by
 * copying in OnBody. FileBlockSet cuts the range with initBlocks, starts blocks while the pool has
 * free sessions, and sums their progress. Once every block is complete, it reports success to the
 * task. Redirects, reconnects and failures are counted per block, and any final failure fails the
 * whole task.
 */
#include "FileBlock.h"

#include "CCCommon.h"
#include "FileDownloadTask.h"
#include "FileDownloader.h"
#include "StringUtil.h"

#include <Poco/Exception.h>
#include <Poco/NumberParser.h>
#include <Poco/String.h>
#include <Poco/URI.h>

#include <algorithm>
#include <climits>

using cocos2d::CCLog;

namespace Poco
{

namespace
{
// Redirects followed in a row before a block or a task gives up.
const UInt32 kMaxRedirectHops = 10;

// A Content-Length that cannot be parsed makes getContentLength64 throw. Here it becomes -1, the
// same value that callers treat as an unknown length.
Int64 contentLengthOf(const Net::HTTPResponse& response)
{
    try
    {
        return response.getContentLength64();
    }
    catch (const Exception&)
    {
        return -1;
    }
}
} // namespace

// seekWriter takes an int, so the cursor goes back to the start and then moves forward in steps of
// at most INT_MAX. For example, an offset of 3,000,000,000 takes one step of 2,147,483,647 and
// then one of 852,516,353.
void seekWriterTo(MemoryDataStream& buffer, UInt32 offset)
{
    buffer.resetWritter();
    while (offset > 0)
    {
        int step = offset > static_cast<UInt32>(INT_MAX) ? INT_MAX : static_cast<int>(offset);
        buffer.seekWriter(step);
        offset -= static_cast<UInt32>(step);
    }
}

// The range stays empty until FileBlockSet::initBlocks fills it. The answer length starts as
// unknown (-1).
FileBlock::FileBlock(FileBlockSet* blockSet)
    : m_start(0), m_end(0), m_current(0), m_pSession(nullptr), m_pBlockSet(blockSet), m_redirectHops(0),
      m_failedStarts(0), m_answerLeft(-1)
{
}

FileBlock::~FileBlock()
{
    freeSession();
}

// Starts from m_current, so the log shows what is still missing. The end is widened to Int64 so
// that an empty block ending at 0 prints -1 rather than 4294967295.
std::string FileBlock::describe() const
{
    return m_pBlockSet->getTask()->getDebugString() + "）分块（" + std::to_string(m_current) + "-" +
           std::to_string(static_cast<Int64>(m_end) - 1);
}

void FileBlock::freeSession()
{
    if (!m_pSession)
    {
        return;
    }
    // The connection is kept open for reuse only when the exchange ended cleanly: the response is
    // completed, the block is complete and no answer bytes are left (0, not unknown -1). Otherwise
    // the unread bytes would still be on the socket for the next user of the pooled connection. A
    // session with nothing sent goes back unchanged.
    if (m_pSession->isRequestSended() &&
        (!m_pSession->isResponseCompleted() || !isComplete() || m_answerLeft != 0))
    {
        m_pSession->close();
    }
    m_pBlockSet->getTask()->getDownloader()->getHttpSessionPool()->releaseSession(m_pSession);
    m_pSession = nullptr;
}

// Unlike freeSession, this always closes the connection before giving it back, so no half-read
// answer stays on a pooled connection. cancel, suspend and stop all end here.
void FileBlock::dropSession()
{
    if (!m_pSession)
    {
        return;
    }
    m_pSession->close();
    m_pBlockSet->getTask()->getDownloader()->getHttpSessionPool()->releaseSession(m_pSession);
    m_pSession = nullptr;
}

// Needs a session, since m_pSession is dereferenced. reset clears the exchange. OnConnectClose
// then either counts a reconnect and sends again, or fails the task.
void FileBlock::retry()
{
    m_pSession->close();
    m_pSession->reset();
    OnConnectClose();
}

void FileBlock::fail()
{
    // The block's own session goes back first. The task's failure path then stops every other
    // block.
    freeSession();
    m_pBlockSet->getTask()->notifyDownloadFailed();
}

void FileBlock::_sendRequest()
{
    // A retry that arrives after the block or the task has ended sends nothing.
    if (isComplete() || m_pBlockSet->getTask()->isFinished())
    {
        return;
    }
    try
    {
        URI uri(m_url);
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
        // Only plain HTTP travels over these sessions; anything else would go out as HTTP to
        // whatever host the URL names.
        if (icompare(uri.getScheme(), "http") != 0 || uri.getHost().empty())
        {
            throw InvalidArgumentException("not an http URL", Net::urlForLog(uri.toString()));
        }
        // A reused session keeps its reconnect count. When the pool has no session free, the block
        // stays without one, and a later startBlocks call tries it again.
        if (m_pSession)
        {
            m_pSession->reset();
        }
        else
        {
            m_pSession = m_pBlockSet->getTask()->getDownloader()->getHttpSessionPool()->getSession(
                uri.getHost(), uri.getPort());
            if (!m_pSession)
            {
                return;
            }
        }
        // A reused session may still point at the host from before a redirect.
        m_pSession->setHost(uri.getHost());
        m_pSession->setPort(uri.getPort());
        Net::HTTPRequest request(Net::HTTPRequest::HTTP_GET, uri.getPathAndQuery(),
                                 Net::HTTPMessage::HTTP_1_1);
        // HTTP ranges include their last byte. For example, block [1000, 2000) asks for
        // "bytes=1000-1999".
        request.set("Range", "bytes=" + std::to_string(m_current) + "-" + std::to_string(m_end - 1));
        // The answer length is unknown until OnHead reads it, so freeSession closes the connection
        // if the exchange stops before then.
        m_answerLeft = -1;
        m_pSession->sendRequest(request, this);
    }
    catch (const Exception& e)
    {
        CCLog("FileBlock::_sendRequest:文件（%s）连接请求失败，可能是socket内部抛的异常，原因为(%s)"
              "，尝试重新连接",
              describe().c_str(), e.displayText().c_str());
        // With a session in hand, the failure counts as a dropped connection against that
        // session's reconnect limit.
        if (m_pSession)
        {
            m_pSession->close();
            m_pSession->reset();
            OnConnectClose();
            return;
        }
        // Nothing was sent, so no session counts the attempts: the block does.
        if (++m_failedStarts >
            m_pBlockSet->getTask()->getDownloader()->getHttpSessionPool()->getMaxReconnectCount())
        {
            CCLog("FileBlock::OnConnectClose:文件（%s）重连次数超过最大限制，连接请求失败",
                  describe().c_str());
            fail();
        }
    }
}

bool FileBlock::OnHead(Net::HTTPResponse& response)
{
    // Returns true, meaning the body should be read, only for a 200 or 206 whose range fits the
    // block. Every other path retries or fails and returns false.
    const int status = response.getStatus();
    if (FileDownloadTask::isRedirect(response))
    {
        CCLog("FileBlock::OnHead:文件（%s）请求重定向，原因为:%s错误码为：%d头信息为:%s", describe().c_str(),
              response.getReason().c_str(), status, Net::headerForLog(response).c_str());
        std::string location = response.get("Location", "");
        if (location.empty())
        {
            // Without a target the same request would be redirected again: an ordinary failure.
            retry();
            return false;
        }
        // The count covers consecutive redirects only; an accepted answer resets it to 0. The
        // eleventh redirect in a row fails the task.
        if (++m_redirectHops > kMaxRedirectHops)
        {
            CCLog("FileBlock::OnHead: %s: more than %u redirects in a row", describe().c_str(),
                  static_cast<unsigned>(kMaxRedirectHops));
            fail();
            return false;
        }
        m_redirectLocation = location;
        // Following a redirect does not use up the session's reconnect budget.
        m_pSession->resetReconnectNum();
        retry();
        return false;
    }
    if (status == Net::HTTPResponse::HTTP_PARTIAL_CONTENT || status == Net::HTTPResponse::HTTP_OK)
    {
        if (!checkContentRange(response))
        {
            retry();
            return false;
        }
        m_redirectHops = 0;
        // Stays -1 when the length is unknown. OnBody then never reaches 0, and the connection is
        // closed instead of reused.
        m_answerLeft = contentLengthOf(response);
        const std::string& lastModified = response.get("Last-Modified", "");
        if (!lastModified.empty())
        {
            // The task sends this value back as If-Modified-Since on its next HEAD.
            m_pBlockSet->setLastModified(lastModified);
        }
        return true;
    }
    CCLog("FileBlock::OnHead:文件（%s）请求头不成功，原因为:%s错误码为：%d头信息为:%s", describe().c_str(),
          response.getReason().c_str(), status, Net::headerForLog(response).c_str());
    // Any other status, such as 404 or 500, is treated like a dropped connection.
    retry();
    return false;
}

bool FileBlock::checkContentRange(Net::HTTPResponse& response)
{
    if (response.getStatus() == Net::HTTPResponse::HTTP_OK)
    {
        // A 200 carries the whole file from its first byte: it fits only a block that starts there
        // and ends with the file.
        if (m_current == 0 && contentLengthOf(response) == static_cast<Int64>(m_end))
        {
            return true;
        }
        CCLog("FileBlock::checkContentRange：文件（%s）下载失败，服务器没有下发Content-"
              "Range字段，Http服务器返回：%s",
              describe().c_str(), Net::headerForLog(response).c_str());
        return false;
    }
    if (!response.has("Content-Range"))
    {
        Int64 length = contentLengthOf(response);
        // A 206 without Content-Range is accepted when its length exactly covers what remains. For
        // example, m_current 1000 and m_end 2000 need a length of 1000.
        if (length >= 0 && length + m_current == static_cast<Int64>(m_end))
        {
            return true;
        }
        CCLog("FileBlock::checkContentRange：文件（%s）下载失败，服务器没有下发Content-"
              "Range字段，Http服务器返回：%s",
              describe().c_str(), Net::headerForLog(response).c_str());
        return false;
    }
    // For example, "bytes 1000-1999/5000" gives words[1] "1000-1999/5000", then parts[0]
    // "1000-1999", then bounds "1000" and "1999".
    std::vector<std::string> words = splitString(response.get("Content-Range"), " ");
    if (words.size() < 2)
    {
        return false;
    }
    std::vector<std::string> parts = splitString(words[1], "/");
    if (parts.empty())
    {
        return false;
    }
    std::vector<std::string> bounds = splitString(parts[0], "-");
    if (bounds.size() < 2)
    {
        return false;
    }
    UInt64 first = 0, last = 0;
    bool readable = NumberParser::tryParseUnsigned64(bounds[0], first) &&
                    NumberParser::tryParseUnsigned64(bounds[1], last);
    // Both bounds must equal the requested first and last byte. A server that sends a shorter or
    // shifted range is retried.
    if (readable && first == m_current && last == static_cast<UInt64>(m_end) - 1)
    {
        return true;
    }
    CCLog("FileBlock::checkContentRange：文件（%"
          "s）下载失败，请求的分段跟服务器下发的不匹配，服务器下发的开始位置（%s），"
          "结束位置（%s），Http服务器返回：%s",
          describe().c_str(), bounds[0].c_str(), bounds[1].c_str(), Net::headerForLog(response).c_str());
    return false;
}

char* FileBlock::OnBodyTarget(UInt32& room)
{
    room = 0;
    if (!m_buffer || m_current >= m_end || m_pBlockSet->getTask()->isFinished())
    {
        return nullptr;
    }
    // The buffer holds only the task's range, so offsets count from the task's start position. For
    // example, start 4096 and m_current 5096 give an offset of 1000.
    const UInt32 offset = m_current - static_cast<UInt32>(m_pBlockSet->getTask()->getStartPos());
    if (offset >= m_buffer->getBufferSize())
    {
        return nullptr;
    }
    // Room is capped by both the rest of the block and the rest of the buffer.
    room = std::min<UInt32>(m_end - m_current, m_buffer->getBufferSize() - offset);
    return reinterpret_cast<char*>(m_buffer->getBuffer()) + offset;
}

bool FileBlock::OnBody(const char* data, UInt32 n)
{
    // Nothing is accepted once the block is full or the task is finished.
    if (n == 0 || !m_buffer || m_current >= m_end || m_pBlockSet->getTask()->isFinished())
    {
        return false;
    }
    if (n > m_end - m_current)
    {
        // More than the range holds: what follows cannot be placed, so this answer is not used.
        CCLog("FileBlock::OnBody: %s: the answer runs past the range (%u bytes, %u wanted)",
              describe().c_str(), static_cast<unsigned>(n), static_cast<unsigned>(m_end - m_current));
        retry();
        return false;
    }
    const UInt32 offset = m_current - static_cast<UInt32>(m_pBlockSet->getTask()->getStartPos());
    UInt32 written = 0;
    // The sum is widened to 64 bits so that offset plus n cannot wrap. A write that does not fit
    // leaves written at 0, and the task fails.
    if (static_cast<UInt64>(offset) + n <= m_buffer->getBufferSize())
    {
        // The session handed back the pointer from OnBodyTarget, so the bytes are already in
        // place.
        if (data == reinterpret_cast<const char*>(m_buffer->getBuffer()) + offset)
        {
            // Received in place (OnBodyTarget).
            written = n;
        }
        else
        {
            seekWriterTo(*m_buffer, offset);
            written = m_buffer->write(data, n);
        }
    }
    if (written < n)
    {
        CCLog("FileBlock::OnBody:文件（%s）下载过程中，文件流写入失败，要写入的字节数（%"
              "u），实际写入的字节数（%u）",
              describe().c_str(), static_cast<unsigned>(n), static_cast<unsigned>(written));
        // The file would have a hole: the whole task fails.
        fail();
        return false;
    }
    // An unknown answer length (-1) is left alone. A known one is reduced but never goes below 0.
    m_current += n;
    if (m_answerLeft > 0)
    {
        m_answerLeft -= std::min<Int64>(m_answerLeft, n);
    }
    m_pBlockSet->updateDownloadSize();
    // true is returned only here, once the block has all its bytes. Its session goes back before
    // the set checks whether the whole task is done.
    if (isComplete())
    {
        freeSession();
        m_pBlockSet->onBlockFinished(this);
        return true;
    }
    return false;
}

void FileBlock::OnConnectClose()
{
    if (!m_pSession)
    {
        return;
    }
    // The reconnect count lives on the session, so a block with no session does nothing here.
    if (m_pSession->getCurrentReconnectNum() < m_pSession->getMaxReconnectNum())
    {
        CCLog("FileBlock::OnConnectClose:文件（%s）尝试第（%u）次重新连接", describe().c_str(),
              static_cast<unsigned>(m_pSession->getCurrentReconnectNum()));
        m_pSession->addReconnectNum();
        _sendRequest();
        return;
    }
    CCLog("FileBlock::OnConnectClose:文件（%s）重连次数超过最大限制，连接请求失败", describe().c_str());
    fail();
}

FileBlockSet::FileBlockSet(FileDownloadTask* task) : m_dataSize(0), m_downloadedSize(0), m_pTask(task) {}

FileBlockSet::~FileBlockSet()
{
    clearBlocks();
}

// The last block takes the remainder. For example, dataSize 10 and blockSize 3 give [0,3), [3,6),
// [6,10). With maxBlockCount 2, the block size becomes 5, giving [0,5), [5,10). A blockSize of 0
// gives one block. A dataSize of 0 gives one empty block, which is already complete.
void FileBlockSet::initBlocks(UInt32 startPos, UInt32 dataSize, UInt32 blockSize, UInt32 maxBlockCount,
                              const SharedPtr<MemoryDataStream>& buffer)
{
    m_dataSize = dataSize;
    m_buffer = buffer;
    if (blockSize == 0)
    {
        blockSize = dataSize;
    }
    UInt32 count = blockSize ? dataSize / blockSize : 0;
    if (maxBlockCount != 0 && maxBlockCount < count)
    {
        count = maxBlockCount;
        blockSize = dataSize / maxBlockCount;
    }
    if (count == 0)
    {
        count = 1;
    }
    initAllBlocks(count);
    FileDownloader* downloader = m_pTask->getDownloader();
    for (UInt32 i = 0; i < m_blocks.size(); ++i)
    {
        FileBlock* block = m_blocks[i];
        // Widened so that b * (i + 2) cannot wrap for large blocks.
        UInt64 b = blockSize;
        block->m_start = block->m_current = startPos + static_cast<UInt32>(b * i);
        block->m_end =
            b * (i + 2) <= dataSize ? startPos + static_cast<UInt32>(b * (i + 1)) : startPos + dataSize;
        // Each block takes the base URL for its own index.
        block->m_url = replace(downloader->getBaseUrl(i) + m_name, "\\", "/");
        block->m_buffer = buffer;
    }
}

// Appends blocks without clearing, so callers run clearBlocks first.
void FileBlockSet::initAllBlocks(UInt32 count)
{
    if (count == 0)
    {
        CCLog("FileBlockSet::initAllBlocks初始化%s文件块失败，块数为：%d", m_pTask->getDebugString().c_str(),
              static_cast<int>(count));
        return;
    }
    for (UInt32 i = 0; i < count; ++i)
    {
        m_blocks.push_back(new FileBlock(this));
    }
}

// The set owns its blocks, and each block's destructor gives its session back.
void FileBlockSet::clearBlocks()
{
    for (FileBlock* block : m_blocks)
    {
        delete block;
    }
    m_blocks.clear();
}

// Runs in index order and stops at the first sign that no session is free. Blocks that are
// complete or already hold a session are skipped, so repeated calls start the rest as sessions
// free up.
void FileBlockSet::startBlocks()
{
    for (size_t i = 0; i < m_blocks.size(); ++i)
    {
        if (m_pTask->isFinished())
        {
            return;
        }
        FileBlock* block = m_blocks[i];
        if (!block->isComplete() && !block->getSession())
        {
            if (m_pTask->getDownloader()->getSessionLeftCount() == 0)
            {
                return;
            }
            block->_sendRequest();
        }
    }
}

// Recomputed from every block rather than added to, so progress after a retry or reuse is never
// counted twice.
UInt32 FileBlockSet::updateDownloadSize()
{
    UInt64 sum = 0;
    for (FileBlock* block : m_blocks)
    {
        sum += block->m_current - block->m_start;
    }
    m_downloadedSize = static_cast<UInt32>(sum);
    if (sum > m_dataSize)
    {
        CCLog("任务%s当前的下载量（%u）已经超过了文件的总长度（%u）", m_pTask->getDebugString().c_str(),
              static_cast<unsigned>(m_downloadedSize), static_cast<unsigned>(m_dataSize));
    }
    return m_downloadedSize;
}

bool FileBlockSet::isAllCompleted() const
{
    // A set with no blocks never reports success.
    if (m_blocks.empty())
    {
        return false;
    }
    for (FileBlock* block : m_blocks)
    {
        if (!block->isComplete())
        {
            return false;
        }
    }
    return true;
}

// Called after each finished block; success is reported only once every block is complete.
void FileBlockSet::onBlockFinished(FileBlock*)
{
    if (isAllCompleted())
    {
        m_pTask->notifyDownloadSuccessed();
    }
}

void FileBlockSet::cancelAll()
{
    for (FileBlock* block : m_blocks)
    {
        block->cancel();
    }
}

void FileBlockSet::suspendAll()
{
    for (FileBlock* block : m_blocks)
    {
        block->suspend();
    }
}

void FileBlockSet::stopAll()
{
    for (FileBlock* block : m_blocks)
    {
        block->stop();
    }
}

} // namespace Poco
