#ifndef __POCO_MEMORY_DATA_STREAM_H__
#define __POCO_MEMORY_DATA_STREAM_H__

namespace Poco
{

// A heap block with a read cursor and a write cursor. The bytes between the read and the write
// cursor are the unread data; the bytes between the block start and the write cursor are the
// written data. Every operation keeps buffer <= read <= write <= buffer + size.
class MemoryDataStream
{
public:
    // Receives the text of a read or write overflow. The default hands it to the engine's
    // assertion hook (a Lua error while a Lua call runs) and logs it when the hook returns.
    typedef void (*OverflowHandler)(const char* text);
    // Gets the blocks of allocate() (memory that free() releases); null when there is none.
    typedef void* (*AllocateFunction)(unsigned int size);

    MemoryDataStream();
    explicit MemoryDataStream(unsigned int size);
    virtual ~MemoryDataStream();

    // Copies n bytes in at the write cursor; returns n, or 0 after reporting an overflow.
    virtual unsigned int write(const void* data, unsigned int n);
    // Copies n bytes out at the read cursor; returns n, or 0 after reporting an overflow.
    virtual unsigned int read(void* data, unsigned int n);

    // Replaces the block by a new one of the given size (old contents are dropped) and puts
    // both cursors at its start. Returns the size obtained (0 when the allocation failed).
    unsigned int allocate(unsigned int size);

    // Move a cursor without copying; a move out of its limits is reported and not made.
    void seekWriter(int n);
    void seekReader(int n);

    void reset();
    void resetReader();
    void resetWritter();

    unsigned char* getBuffer() const { return m_pBuffer; }
    unsigned int getBufferSize() const { return m_uSize; }
    unsigned char* getCurrentRead() const { return m_pRead; }
    unsigned char* getCurrentWrite() const { return m_pWrite; }
    unsigned int getWritedDataSize() const { return static_cast<unsigned int>(m_pWrite - m_pBuffer); }
    unsigned int getRemainReadSize() const { return static_cast<unsigned int>(m_pWrite - m_pRead); }
    unsigned int getRemainWriteSize() const { return m_uSize - getWritedDataSize(); }
    bool endOfRead() const { return m_pRead >= m_pWrite; }

    // Installs a new overflow handler (null restores the default) and returns the previous one.
    static OverflowHandler setOverflowHandler(OverflowHandler handler);
    // Installs a new block source (null restores malloc) and returns the previous one; tests use it
    // to make allocations fail.
    static AllocateFunction setAllocateFunction(AllocateFunction function);

protected:
    void reportWriteOverflow(unsigned int n) const;
    void reportReadOverflow(unsigned int n) const;

    unsigned char* m_pBuffer;
    unsigned int m_uSize;
    unsigned char* m_pRead;
    unsigned char* m_pWrite;

private:
    MemoryDataStream(const MemoryDataStream&);
    MemoryDataStream& operator=(const MemoryDataStream&);
};

// A buffer that grows when a write does not fit.
class DynamicMemoryDataStream : public MemoryDataStream
{
public:
    DynamicMemoryDataStream();
    explicit DynamicMemoryDataStream(unsigned int size);

    unsigned int write(const void* data, unsigned int n) override;

    // Grows the block so that n more bytes fit; false (after reporting the overflow) when the
    // block cannot grow that far.
    bool ensureWritable(unsigned int n);
};

// Wraps a block owned by somebody else; the block is never freed by this object.
class NoFreeDataStream : public MemoryDataStream
{
public:
    // filled: the whole block is unread data at once (a reader); otherwise it is empty room.
    NoFreeDataStream(void* data, unsigned int size, bool filled);
    ~NoFreeDataStream() override;
};

} // namespace Poco

#endif
