#ifndef __POCO_FILE_BLOCK_H__
#define __POCO_FILE_BLOCK_H__

#include "HttpAsyncSession.h"
#include "MemoryDataStream.h"

#include <Poco/SharedPtr.h>

#include <string>
#include <vector>

namespace Poco
{

class FileBlockSet;
class FileDownloadTask;

// One byte range of a file on a connection of its own: [start, end), next byte at current.
class FileBlock : public Net::HttpCallBack
{
public:
    explicit FileBlock(FileBlockSet* blockSet);
    virtual ~FileBlock();

    void _sendRequest();
    bool OnHead(Net::HTTPResponse& response) override;
    bool OnBody(const char* data, UInt32 size) override;
    void OnConnectClose() override;
    // The block's own place in the task's buffer, so that body bytes land there without a copy.
    char* OnBodyTarget(UInt32& room) override;

    void freeSession();
    void cancel() { dropSession(); }
    void suspend() { dropSession(); }
    void stop() { dropSession(); }
    bool isComplete() const { return m_current == m_end; }
    Net::HttpAsyncSession* getSession() const { return m_pSession; }

    UInt32 getStart() const { return m_start; }
    UInt32 getEnd() const { return m_end; }
    UInt32 getCurrent() const { return m_current; }
    const std::string& getUrl() const { return m_url; }

private:
    friend class FileBlockSet;

    bool checkContentRange(Net::HTTPResponse& response);
    // The block's name in log lines: the task's debug string, the block's remaining range.
    std::string describe() const;
    void dropSession();
    // Closes the session, forgets the exchange and lets OnConnectClose decide about a retry.
    void retry();
    void fail();

    UInt32 m_start;
    UInt32 m_end;
    UInt32 m_current;
    std::string m_url;
    Net::HttpAsyncSession* m_pSession;
    FileBlockSet* m_pBlockSet;
    SharedPtr<MemoryDataStream> m_buffer;
    std::string m_redirectLocation;
    UInt32 m_redirectHops;
    UInt32 m_failedStarts;
    // Body bytes of the current answer not read yet (-1: unknown): a connection goes back to the
    // pool for reuse only when its answer was read to the end.
    Int64 m_answerLeft;
};

// The blocks of one task: cuts the range, starts blocks while sessions are free, adds up progress.
class FileBlockSet
{
public:
    explicit FileBlockSet(FileDownloadTask* task);
    ~FileBlockSet();

    void initBlocks(UInt32 startPos, UInt32 dataSize, UInt32 blockSize, UInt32 maxBlockCount,
                    const SharedPtr<MemoryDataStream>& buffer);
    void initAllBlocks(UInt32 count);
    void clearBlocks();
    UInt32 getBlockCount() const { return static_cast<UInt32>(m_blocks.size()); }
    FileBlock* getBlock(UInt32 index) const { return index < m_blocks.size() ? m_blocks[index] : nullptr; }
    void startBlocks();
    UInt32 updateDownloadSize();
    UInt32 getDownloadSize() const { return m_downloadedSize; }
    UInt32 getDataSize() const { return m_dataSize; }
    bool isAllCompleted() const;
    void onBlockFinished(FileBlock* block);
    void cancelAll();
    void suspendAll();
    void stopAll();

    void setName(const std::string& name) { m_name = name; }
    const std::string& getName() const { return m_name; }
    void setLastModified(const std::string& value) { m_lastModified = value; }
    const std::string& getLastModified() const { return m_lastModified; }
    FileDownloadTask* getTask() const { return m_pTask; }

private:
    std::string m_name;
    UInt32 m_dataSize;
    UInt32 m_downloadedSize;
    std::string m_lastModified;
    std::vector<FileBlock*> m_blocks;
    FileDownloadTask* m_pTask;
    SharedPtr<MemoryDataStream> m_buffer;
};

// Moves a buffer's write cursor to an offset from its start (offsets beyond the int range too).
void seekWriterTo(MemoryDataStream& buffer, UInt32 offset);

} // namespace Poco

#endif
