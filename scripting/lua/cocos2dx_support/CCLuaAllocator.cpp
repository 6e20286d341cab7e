#include "CCLuaAllocator.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C"
{
#include "lauxlib.h"
}

NS_CC_BEGIN

namespace
{
struct KeptBlock
{
    void* start;
    size_t length;
};

std::mutex s_cacheMutex;
// Oldest first.
std::vector<KeptBlock> s_kept;
size_t s_keptBytes = 0;

// A block offered to the next string of its size this thread's Lua state makes (pushStringInBlock).
struct Offer
{
    void* block;
    size_t size;
};
__thread Offer s_offer = {NULL, 0};

size_t pageSize()
{
    static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

// A block's mapping: its size rounded up to whole pages.
size_t mappedLength(size_t size)
{
    size_t page = pageSize();
    return (size + page - 1) / page * page;
}

void* mapPages(size_t length, bool prefault)
{
    void* start = mmap(NULL, length, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | (prefault ? MAP_POPULATE : 0), -1, 0);
    return start == MAP_FAILED ? NULL : start;
}

// The allocator's helper thread: it faults in the pages asked for by prefaultInBackground, a piece
// of each range in turn so that every body being written gets pages early on, and unmaps the blocks
// given back to the system, so neither page allocation nor page freeing holds up the main thread.
// Only MADV_POPULATE_WRITE faults pages in: it maps pages without reading or writing them, so a
// writer meanwhile, or a range given back and mapped anew, is never disturbed (at worst pages of a
// new mapping are faulted in early). Pieces are small: while one is faulted in, the main thread's
// own mapping changes wait for it.
class PageWorker
{
public:
    // Never destroyed: Lua states may still give blocks back while the process exits.
    static PageWorker& shared()
    {
        static PageWorker* worker = new PageWorker();
        return *worker;
    }

    bool canPrefault() const { return m_bCanPrefault; }

    void prefault(char* from, char* to)
    {
        ask([&] { m_prefaults.push_back({from, to}); });
    }

    void unmap(void* start, size_t length)
    {
        ask([&] { m_unmaps.push_back({static_cast<char*>(start), static_cast<char*>(start) + length}); });
    }

    // Drops what is still to be faulted in of [start, start + length): the block is given back.
    void forget(void* start, size_t length)
    {
        char* from = static_cast<char*>(start);
        char* to = from + length;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_prefaults.erase(std::remove_if(m_prefaults.begin(), m_prefaults.end(),
                                         [&](const Range& range) { return range.from < to && from < range.to; }),
                          m_prefaults.end());
    }

private:
    static constexpr size_t kPiece = 64 * 1024;

    struct Range
    {
        char* from;
        char* to;
    };

    PageWorker() : m_bCanPrefault(probe()), m_bStarted(false) {}

    template <typename Enqueue> void ask(Enqueue enqueue)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            enqueue();
            if (!m_bStarted)
            {
                std::thread(&PageWorker::run, this).detach();
                m_bStarted = true;
            }
        }
        m_wake.notify_one();
    }

    static bool probe()
    {
        size_t page = pageSize();
        void* scratch = mmap(NULL, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (scratch == MAP_FAILED)
        {
            return false;
        }
        bool works = madvise(scratch, page, MADV_POPULATE_WRITE) == 0;
        munmap(scratch, page);
        return works;
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;)
        {
            m_wake.wait(lock, [this] { return !m_unmaps.empty() || !m_prefaults.empty(); });
            // Blocks given back go first: the memory is the system's again.
            if (!m_unmaps.empty())
            {
                Range range = m_unmaps.front();
                m_unmaps.pop_front();
                lock.unlock();
                munmap(range.from, range.to - range.from);
                lock.lock();
                continue;
            }
            Range range = m_prefaults.front();
            m_prefaults.pop_front();
            char* end = range.to - range.from > static_cast<ptrdiff_t>(kPiece) ? range.from + kPiece : range.to;
            if (end < range.to)
            {
                m_prefaults.push_back({end, range.to});
            }
            lock.unlock();
            // Fails harmlessly on a range that was unmapped meanwhile.
            madvise(range.from, end - range.from, MADV_POPULATE_WRITE);
            lock.lock();
        }
    }

    const bool m_bCanPrefault;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Range> m_prefaults;
    std::deque<Range> m_unmaps;
    bool m_bStarted;
};

// Takes the kept block that fits best: the smallest one that is long enough, else the longest.
bool takeKept(size_t length, KeptBlock& out)
{
    std::lock_guard<std::mutex> lock(s_cacheMutex);
    if (s_kept.empty())
    {
        return false;
    }
    size_t best = s_kept.size();
    size_t longest = 0;
    for (size_t i = 0; i < s_kept.size(); ++i)
    {
        if (s_kept[i].length >= length && (best == s_kept.size() || s_kept[i].length < s_kept[best].length))
        {
            best = i;
        }
        if (s_kept[i].length > s_kept[longest].length)
        {
            longest = i;
        }
    }
    size_t index = best != s_kept.size() ? best : longest;
    out = s_kept[index];
    s_kept.erase(s_kept.begin() + index);
    s_keptBytes -= out.length;
    return true;
}

// The header's size as Lua itself counts it: the block a scratch state asks for a string of a known
// length, less the characters and the terminator.
size_t probeStringHeader()
{
    struct Probe
    {
        static void* allocate(void* ud, void* block, size_t oldSize, size_t newSize)
        {
            size_t& longest = *static_cast<size_t*>(ud);
            if (!block && oldSize == LUA_TSTRING && newSize > longest)
            {
                longest = newSize;
            }
            if (newSize == 0)
            {
                free(block);
                return NULL;
            }
            return realloc(block, newSize);
        }
    };
    const size_t kLength = 4096;
    size_t longest = 0;
    lua_State* L = lua_newstate(&Probe::allocate, &longest);
    if (!L)
    {
        return 0;
    }
    std::string text(kLength, 'x');
    lua_pushlstring(L, text.data(), text.size());
    lua_close(L);
    return longest > kLength ? longest - kLength - 1 : 0;
}

// Same message as the standard library's panic function, which Lua then follows by aborting.
int panic(lua_State* L)
{
    fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", lua_tostring(L, -1));
    fflush(stderr);
    return 0;
}
} // namespace

lua_State* CCLuaAllocator::newState()
{
    lua_State* L = lua_newstate(&CCLuaAllocator::allocate, NULL);
    if (L)
    {
        lua_atpanic(L, &panic);
    }
    return L;
}

void* CCLuaAllocator::allocate(void*, void* block, size_t oldSize, size_t newSize)
{
    // Without a block, oldSize tells the kind of object, not a size.
    if (!block)
    {
        if (newSize == 0)
        {
            return NULL;
        }
        if (newSize < kLargeBlockSize)
        {
            return malloc(newSize);
        }
        if (s_offer.block && oldSize == LUA_TSTRING && newSize == s_offer.size)
        {
            void* offered = s_offer.block;
            s_offer.block = NULL;
            return offered;
        }
        return acquireBlock(newSize, true);
    }
    bool wasLarge = oldSize >= kLargeBlockSize;
    if (newSize == 0)
    {
        if (wasLarge)
        {
            releaseBlock(block, oldSize);
        }
        else
        {
            free(block);
        }
        return NULL;
    }
    bool isLarge = newSize >= kLargeBlockSize;
    if (!wasLarge && !isLarge)
    {
        return realloc(block, newSize);
    }
    if (wasLarge && isLarge)
    {
        size_t oldLength = mappedLength(oldSize);
        size_t newLength = mappedLength(newSize);
        if (oldLength == newLength)
        {
            return block;
        }
        void* moved = mremap(block, oldLength, newLength, MREMAP_MAYMOVE);
        return moved == MAP_FAILED ? NULL : moved;
    }
    // Across the limit the block changes kind: copy what both sizes hold.
    void* moved = isLarge ? acquireBlock(newSize, true) : malloc(newSize);
    if (!moved)
    {
        return NULL;
    }
    memcpy(moved, block, oldSize < newSize ? oldSize : newSize);
    if (wasLarge)
    {
        releaseBlock(block, oldSize);
    }
    else
    {
        free(block);
    }
    return moved;
}

void* CCLuaAllocator::acquireBlock(size_t size, bool prefault)
{
    size_t length = mappedLength(size);
    KeptBlock kept;
    if (!takeKept(length, kept))
    {
        return mapPages(length, prefault);
    }
    if (kept.length == length)
    {
        return kept.start;
    }
    // Shrinking drops the tail in place; growing may move the pages, never their contents.
    void* start = mremap(kept.start, kept.length, length, MREMAP_MAYMOVE);
    if (start == MAP_FAILED)
    {
        munmap(kept.start, kept.length);
        return mapPages(length, prefault);
    }
    if (prefault && length > kept.length)
    {
        CCLuaAllocator::prefault(start, kept.length, length);
    }
    return start;
}

void CCLuaAllocator::releaseBlock(void* block, size_t size)
{
    if (!block)
    {
        return;
    }
    size_t length = mappedLength(size);
    PageWorker::shared().forget(block, length);
    std::vector<KeptBlock> dropped;
    {
        std::lock_guard<std::mutex> lock(s_cacheMutex);
        if (length <= kCacheLimit)
        {
            s_kept.push_back({block, length});
            s_keptBytes += length;
            block = NULL;
        }
        while (s_keptBytes > kCacheLimit)
        {
            dropped.push_back(s_kept.front());
            s_keptBytes -= s_kept.front().length;
            s_kept.erase(s_kept.begin());
        }
    }
    // Freeing many pages takes a while: the helper thread does it.
    if (block)
    {
        PageWorker::shared().unmap(block, length);
    }
    for (const KeptBlock& old : dropped)
    {
        PageWorker::shared().unmap(old.start, old.length);
    }
}

void CCLuaAllocator::prefault(void* block, size_t from, size_t to)
{
    size_t page = pageSize();
    char* first = static_cast<char*>(block) + from / page * page;
    char* end = static_cast<char*>(block) + mappedLength(to);
    if (first >= end)
    {
        return;
    }
    if (madvise(first, end - first, MADV_POPULATE_WRITE) == 0)
    {
        return;
    }
    // Kernels without it: write every page's first byte back to itself.
    for (volatile char* at = first; at < end; at += page)
    {
        *at = *at;
    }
}

bool CCLuaAllocator::prefaultInBackground(void* block, size_t from, size_t to)
{
    PageWorker& worker = PageWorker::shared();
    if (!worker.canPrefault())
    {
        return false;
    }
    size_t page = pageSize();
    char* first = static_cast<char*>(block) + from / page * page;
    char* end = static_cast<char*>(block) + mappedLength(to);
    if (first < end)
    {
        worker.prefault(first, end);
    }
    return true;
}

void CCLuaAllocator::trimCache()
{
    std::vector<KeptBlock> dropped;
    {
        std::lock_guard<std::mutex> lock(s_cacheMutex);
        dropped.swap(s_kept);
        s_keptBytes = 0;
    }
    for (const KeptBlock& old : dropped)
    {
        PageWorker::shared().unmap(old.start, old.length);
    }
}

size_t CCLuaAllocator::cachedBytes()
{
    std::lock_guard<std::mutex> lock(s_cacheMutex);
    return s_keptBytes;
}

size_t CCLuaAllocator::stringHeaderSize()
{
    static const size_t header = probeStringHeader();
    return header;
}

bool CCLuaAllocator::pushStringInBlock(lua_State* L, void* block, size_t length)
{
    const char* chars = static_cast<const char*>(block) + stringHeaderSize();
    size_t size = stringBlockSize(length);
    if (stringHeaderSize() == 0 || size < kLargeBlockSize)
    {
        lua_pushlstring(L, chars, length);
        return false;
    }
    // With the collector stopped the push makes exactly one object, the string: no collection step,
    // and so no finalizer making strings of its own, can come between the offer and the string.
    bool collecting = lua_gc(L, LUA_GCISRUNNING, 0) != 0;
    if (collecting)
    {
        lua_gc(L, LUA_GCSTOP, 0);
    }
    s_offer.block = block;
    s_offer.size = size;
    // Lua copies the characters onto themselves: glibc's copy sees the same address and does nothing.
    lua_pushlstring(L, chars, length);
    bool taken = s_offer.block == NULL;
    s_offer.block = NULL;
    if (collecting)
    {
        lua_gc(L, LUA_GCRESTART, 0);
    }
    return taken;
}

NS_CC_END
