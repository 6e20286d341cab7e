#ifndef __CC_LUA_ALLOCATOR_H__
#define __CC_LUA_ALLOCATOR_H__

#include "platform/CCPlatformMacros.h"

#include <cstddef>

extern "C"
{
#include "lua.h"
}

NS_CC_BEGIN

// The Lua state's memory. Small blocks come from the C heap as with the standard allocator. Large
// blocks (downloaded bodies turned into strings, big tables) are whole pages of their own: they are
// faulted in with one call instead of one page fault per page while Lua copies into them, and a
// block given back is kept for a while, so that the next large block of about the same size needs
// no fresh memory at all. The downloader's body buffers come from the same pages: a body handed to
// Lua as a string is made in its own block, where the string's header was left room for, so the body
// is never copied on its way into Lua. Blocks given back to the system are unmapped by a helper
// thread, which also faults in body blocks ahead of their writes.
//
// A block is page-backed exactly when its size is at least kLargeBlockSize, whoever allocated it.
// Safe from any thread.
class CCLuaAllocator
{
public:
    static constexpr size_t kLargeBlockSize = 1024 * 1024;
    // Most bytes of given-back large blocks kept for reuse; the oldest go first beyond it.
    static constexpr size_t kCacheLimit = 256 * 1024 * 1024;

    // A new Lua state served by allocate, with the standard library's panic function behaviour.
    static lua_State* newState();

    // The state's allocation function (lua_Alloc).
    static void* allocate(void* ud, void* block, size_t oldSize, size_t newSize);

    // A page-backed block of `size` bytes, taken from the kept blocks when one is there. `prefault`:
    // every page is faulted in before the block is answered (a block about to be filled at once);
    // otherwise only a reused block's pages are present. Null when no memory is to be had.
    static void* acquireBlock(size_t size, bool prefault);
    // Gives back a block of acquireBlock of that size: kept for reuse, or unmapped (soon, on the
    // helper thread).
    static void releaseBlock(void* block, size_t size);
    // Faults in the pages of [block + from, block + to) of a block of acquireBlock at once.
    static void prefault(void* block, size_t from, size_t to);
    // Has a helper thread fault in the pages of [block + from, block + to) of a block of acquireBlock,
    // a piece at a time, while the caller goes on writing into it: the caller's writes then seldom
    // wait for fresh pages. Page contents are never touched, so the block may be written, handed to
    // Lua or given back meanwhile. Answers false (nothing asked) where the kernel cannot fault pages
    // in without writing them.
    static bool prefaultInBackground(void* block, size_t from, size_t to);
    // Unmaps every kept block (on the helper thread).
    static void trimCache();
    // Bytes of the blocks kept for reuse.
    static size_t cachedBytes();

    // Bytes in front of a Lua string's characters in the block that holds it (the string's header).
    static size_t stringHeaderSize();
    // Bytes of the block that holds a Lua string of `length` characters and its terminator.
    static size_t stringBlockSize(size_t length) { return stringHeaderSize() + length + 1; }
    // Pushes the `length` bytes at block + stringHeaderSize() as a Lua string made in that block
    // itself, so they are not copied. `block` comes from acquireBlock(stringBlockSize(length)), and L
    // is served by allocate. Answers true when the string took the block, which then belongs to the
    // Lua state; false when the string was made elsewhere (a copy, e.g. a block under
    // kLargeBlockSize): the block is then still the caller's.
    static bool pushStringInBlock(lua_State* L, void* block, size_t length);
};

NS_CC_END

#endif
