#include "CCLuaAllocator.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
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
        return newSize >= kLargeBlockSize ? acquireBlock(newSize, true) : malloc(newSize);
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
    if (block)
    {
        munmap(block, length);
    }
    for (const KeptBlock& old : dropped)
    {
        munmap(old.start, old.length);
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
        munmap(old.start, old.length);
    }
}

size_t CCLuaAllocator::cachedBytes()
{
    std::lock_guard<std::mutex> lock(s_cacheMutex);
    return s_keptBytes;
}

size_t CCLuaAllocator::longestCachedBlock()
{
    std::lock_guard<std::mutex> lock(s_cacheMutex);
    size_t longest = 0;
    for (const KeptBlock& kept : s_kept)
    {
        longest = std::max(longest, kept.length);
    }
    return longest;
}

NS_CC_END
