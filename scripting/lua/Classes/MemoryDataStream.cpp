/*
 * Provides a fixed-capacity byte buffer with separate write and read cursors: write appends at
 * m_pWrite and read consumes from m_pRead. Reads and reader seeks are bounded by what has been
 * written. Any read, write or seek that does not fit changes nothing and is reported to a
 * process-wide handler. That handler and the block allocator are held in atomics and can be
 * swapped at any time. DynamicMemoryDataStream grows its block before writing instead of
 * overflowing, and NoFreeDataStream wraps caller memory without taking ownership.
 */
#include "MemoryDataStream.h"

#include "CCCommon.h"
#include "ccMacros.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Poco
{

namespace
{

void defaultOverflowHandler(const char* text)
{
    // Inside a Lua call the hook raises a Lua error and does not come back; elsewhere (a reactor
    // thread, native callers) the report is only logged and the operation is skipped.
    cocos2d::cc_assert_script_compatible(false, text);
    cocos2d::CCLog("%s", text);
}

std::atomic<MemoryDataStream::OverflowHandler> s_overflowHandler{&defaultOverflowHandler};

void* defaultAllocate(unsigned int size)
{
    return malloc(size);
}

std::atomic<MemoryDataStream::AllocateFunction> s_allocate{&defaultAllocate};

} // namespace

MemoryDataStream::OverflowHandler MemoryDataStream::setOverflowHandler(OverflowHandler handler)
{
    // Null restores the default, and the previous handler is returned so a caller can put it back.
    return s_overflowHandler.exchange(handler ? handler : &defaultOverflowHandler);
}

MemoryDataStream::AllocateFunction MemoryDataStream::setAllocateFunction(AllocateFunction function)
{
    return s_allocate.exchange(function ? function : &defaultAllocate);
}

MemoryDataStream::MemoryDataStream() : m_pBuffer(nullptr), m_uSize(0), m_pRead(nullptr), m_pWrite(nullptr) {}

MemoryDataStream::MemoryDataStream(unsigned int size)
    : m_pBuffer(nullptr), m_uSize(0), m_pRead(nullptr), m_pWrite(nullptr)
{
    allocate(size);
}

MemoryDataStream::~MemoryDataStream()
{
    free(m_pBuffer);
}

unsigned int MemoryDataStream::allocate(unsigned int size)
{
    free(m_pBuffer);
    // Any old block and its contents are discarded first. A zero size or a failed allocation
    // leaves an empty stream with size 0, so allocate(0) returns 0.
    m_pBuffer = size > 0 ? static_cast<unsigned char*>(s_allocate.load()(size)) : nullptr;
    m_uSize = m_pBuffer ? size : 0;
    m_pRead = m_pBuffer;
    m_pWrite = m_pBuffer;
    return m_uSize;
}

void MemoryDataStream::reportWriteOverflow(unsigned int n) const
{
    char text[128];
    snprintf(text, sizeof(text), "write %u bytes overflow , remain %u writable bytes", n,
             getRemainWriteSize());
    s_overflowHandler.load()(text);
}

void MemoryDataStream::reportReadOverflow(unsigned int n) const
{
    char text[128];
    snprintf(text, sizeof(text), "read %u bytes overflow , remain %u readable bytes", n, getRemainReadSize());
    s_overflowHandler.load()(text);
}

unsigned int MemoryDataStream::write(const void* data, unsigned int n)
{
    // Writes are all-or-nothing: with 3 bytes left, a 4-byte write reports, returns 0 and leaves
    // the cursor where it was.
    if (getRemainWriteSize() < n)
    {
        reportWriteOverflow(n);
        return 0;
    }
    // Skipping memcpy for n == 0 keeps an empty stream's null buffer out of memcpy.
    if (n > 0)
    {
        memcpy(m_pWrite, data, n);
        m_pWrite += n;
    }
    return n;
}

unsigned int MemoryDataStream::read(void* data, unsigned int n)
{
    // Same all-or-nothing rule as write, measured against bytes written but not yet read.
    if (getRemainReadSize() < n)
    {
        reportReadOverflow(n);
        return 0;
    }
    if (n > 0)
    {
        memcpy(data, m_pRead, n);
        m_pRead += n;
    }
    return n;
}

void MemoryDataStream::seekWriter(int n)
{
    // Offsets, not pointers: a pointer moved outside its block is already undefined.
    long long target = static_cast<long long>(getWritedDataSize()) + n;
    long long readOffset = m_pRead - m_pBuffer;
    // The writer may land anywhere in the block, including past written data. With size 16 and 10
    // bytes written, n = -12 gives target -2 and is rejected, while n = +6 gives 16 and is
    // accepted.
    if (target < 0 || target > static_cast<long long>(m_uSize))
    {
        reportWriteOverflow(static_cast<unsigned int>(n));
        return;
    }
    m_pWrite = m_pBuffer + target;
    if (target < readOffset)
    {
        // Moving the writer back below unread data leaves nothing to read there.
        m_pRead = m_pWrite;
    }
}

void MemoryDataStream::seekReader(int n)
{
    long long target = static_cast<long long>(m_pRead - m_pBuffer) + n;
    // The reader is bounded by written data. With 10 bytes written and the reader at 4, n = +7
    // gives 11 and is rejected.
    if (target < 0 || target > static_cast<long long>(getWritedDataSize()))
    {
        reportReadOverflow(static_cast<unsigned int>(n));
        return;
    }
    m_pRead = m_pBuffer + target;
}

void MemoryDataStream::reset()
{
    m_pRead = m_pBuffer;
    m_pWrite = m_pBuffer;
}

void MemoryDataStream::resetReader()
{
    m_pRead = m_pBuffer;
}

// Also rewinds the reader, since nothing written before remains readable.
void MemoryDataStream::resetWritter()
{
    m_pWrite = m_pBuffer;
    m_pRead = m_pBuffer;
}

DynamicMemoryDataStream::DynamicMemoryDataStream() : MemoryDataStream() {}

DynamicMemoryDataStream::DynamicMemoryDataStream(unsigned int size) : MemoryDataStream(size) {}

bool DynamicMemoryDataStream::ensureWritable(unsigned int n)
{
    if (getRemainWriteSize() >= n)
    {
        return true;
    }
    // Doubling (n + size) keeps repeated small writes cheap. The sum is taken in 64 bits so that a
    // huge request cannot wrap into a block smaller than the data already held.
    unsigned long long needed = static_cast<unsigned long long>(getWritedDataSize()) + n;
    // With size 16, 10 bytes written and n = 20: needed is 30 and grown is 2 * (20 + 16) = 72.
    unsigned long long grown = 2ULL * (static_cast<unsigned long long>(n) + m_uSize);
    if (needed > 0xFFFFFFFFULL)
    {
        reportWriteOverflow(n);
        return false;
    }
    if (grown > 0xFFFFFFFFULL)
    {
        // The clamp still covers needed, which was checked against the same limit above.
        grown = 0xFFFFFFFFULL;
    }
    unsigned int newSize = static_cast<unsigned int>(grown);
    unsigned char* block = static_cast<unsigned char*>(malloc(newSize));
    if (!block)
    {
        reportWriteOverflow(n);
        return false;
    }
    // Cursors are saved as offsets because they point into the block about to be freed.
    size_t readOffset = m_pRead - m_pBuffer;
    size_t writeOffset = m_pWrite - m_pBuffer;
    if (m_pBuffer)
    {
        // The whole old block is copied, so bytes beyond the writer that seekWriter can reach
        // survive growth.
        memcpy(block, m_pBuffer, m_uSize);
        free(m_pBuffer);
    }
    m_pBuffer = block;
    m_uSize = newSize;
    m_pRead = block + readOffset;
    m_pWrite = block + writeOffset;
    return true;
}

unsigned int DynamicMemoryDataStream::write(const void* data, unsigned int n)
{
    // ensureWritable has already reported the failure, so the base write is not reached and no
    // second report is made.
    if (!ensureWritable(n))
    {
        return 0;
    }
    return MemoryDataStream::write(data, n);
}

NoFreeDataStream::NoFreeDataStream(void* data, unsigned int size, bool filled) : MemoryDataStream()
{
    m_pBuffer = static_cast<unsigned char*>(data);
    // Null data yields size 0 whatever size says.
    m_uSize = data ? size : 0;
    m_pRead = m_pBuffer;
    // With filled, all size bytes count as written and are ready to read; otherwise the stream
    // starts empty for writing.
    m_pWrite = filled ? m_pBuffer + m_uSize : m_pBuffer;
}

NoFreeDataStream::~NoFreeDataStream()
{
    // Clearing the pointer makes the base destructor's free a no-op, so the caller's memory is
    // left untouched.
    m_pBuffer = nullptr;
}

} // namespace Poco
