// The Lua state's allocator, which also gives the downloader its body buffers: blocks keep their
// contents as they grow and shrink across the size from which they are page-backed, given-back
// blocks are reused and handed back to the system, and a state made by it runs Lua as one made by
// the standard library does.
#include "CCLuaAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/mman.h>
#include <unistd.h>
#include <cstdlib>
#include <string>
#include <vector>

extern "C"
{
#include "lauxlib.h"
#include "lualib.h"
}

using cocos2d::CCLuaAllocator;

namespace
{

const size_t kLarge = CCLuaAllocator::kLargeBlockSize;

void fill(void* block, size_t size, unsigned seed)
{
    unsigned char* bytes = static_cast<unsigned char*>(block);
    for (size_t i = 0; i < size; ++i)
    {
        bytes[i] = static_cast<unsigned char>(i * 13 + seed + i / 4093);
    }
}

bool holds(const void* block, size_t size, unsigned seed)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(block);
    for (size_t i = 0; i < size; ++i)
    {
        if (bytes[i] != static_cast<unsigned char>(i * 13 + seed + i / 4093))
        {
            return false;
        }
    }
    return true;
}

TEST(LuaAllocatorTest, BlocksKeepTheirContentsThroughEveryResize)
{
    CCLuaAllocator::trimCache();
    // Both sides of the page-backed limit and across it, growing and shrinking, within one page and
    // by many.
    const size_t sizes[] = {100,        kLarge - 1,     kLarge,     3 * kLarge + 5, 3 * kLarge + 4000,
                            9 * kLarge, 2 * kLarge + 1, kLarge + 1, kLarge - 1,     10};
    void* block = CCLuaAllocator::allocate(NULL, NULL, LUA_TSTRING, sizes[0]);
    ASSERT_NE(nullptr, block);
    fill(block, sizes[0], 0);
    for (unsigned i = 1; i < sizeof(sizes) / sizeof(sizes[0]); ++i)
    {
        size_t before = sizes[i - 1];
        size_t after = sizes[i];
        block = CCLuaAllocator::allocate(NULL, block, before, after);
        ASSERT_NE(nullptr, block) << before << " -> " << after;
        EXPECT_TRUE(holds(block, std::min(before, after), i - 1)) << before << " -> " << after;
        fill(block, after, i);
    }
    EXPECT_EQ(nullptr, CCLuaAllocator::allocate(NULL, block, sizes[9], 0));
    // Large blocks freed on the way were kept; nothing else was.
    EXPECT_GT(CCLuaAllocator::cachedBytes(), 0u);
    CCLuaAllocator::trimCache();
    EXPECT_EQ(0u, CCLuaAllocator::cachedBytes());
    EXPECT_EQ(nullptr, CCLuaAllocator::allocate(NULL, NULL, LUA_TTABLE, 0));
}

TEST(LuaAllocatorTest, GivenBackBlocksAreReusedWithinTheLimitAndTrimmedAway)
{
    CCLuaAllocator::trimCache();
    const size_t size = 4 * kLarge;
    void* first = CCLuaAllocator::acquireBlock(size, true);
    ASSERT_NE(nullptr, first);
    fill(first, size, 1);
    CCLuaAllocator::releaseBlock(first, size);
    EXPECT_EQ(size, CCLuaAllocator::cachedBytes());

    // About the same size: the same pages again.
    void* again = CCLuaAllocator::acquireBlock(size - 100, true);
    EXPECT_EQ(first, again);
    EXPECT_EQ(0u, CCLuaAllocator::cachedBytes());
    CCLuaAllocator::releaseBlock(again, size - 100);

    // Longer than every kept block: the kept one grows, and all of it can be written.
    const size_t longer = 6 * kLarge + 3;
    void* grown = CCLuaAllocator::acquireBlock(longer, false);
    ASSERT_NE(nullptr, grown);
    EXPECT_EQ(0u, CCLuaAllocator::cachedBytes());
    CCLuaAllocator::prefault(grown, kLarge, longer);
    fill(grown, longer, 2);
    EXPECT_TRUE(holds(grown, longer, 2));
    CCLuaAllocator::releaseBlock(grown, longer);

    // More given back than the limit holds: the oldest go. Blocks that are never written take no
    // memory, so this is cheap.
    const size_t huge = 64 * kLarge;
    std::vector<void*> blocks;
    for (int i = 0; i < 6; ++i)
    {
        blocks.push_back(CCLuaAllocator::acquireBlock(huge, false));
        ASSERT_NE(nullptr, blocks.back());
    }
    for (void* block : blocks)
    {
        CCLuaAllocator::releaseBlock(block, huge);
        EXPECT_LE(CCLuaAllocator::cachedBytes(), CCLuaAllocator::kCacheLimit);
    }
    EXPECT_GE(CCLuaAllocator::cachedBytes(), CCLuaAllocator::kCacheLimit - huge);
    // A block longer than the limit is never kept.
    CCLuaAllocator::trimCache();
    void* beyond = CCLuaAllocator::acquireBlock(CCLuaAllocator::kCacheLimit + kLarge, false);
    ASSERT_NE(nullptr, beyond);
    CCLuaAllocator::releaseBlock(beyond, CCLuaAllocator::kCacheLimit + kLarge);
    EXPECT_EQ(0u, CCLuaAllocator::cachedBytes());
}

TEST(LuaAllocatorTest, StateRunsLargeStringsAndTables)
{
    lua_State* L = CCLuaAllocator::newState();
    ASSERT_NE(nullptr, L);
    luaL_openlibs(L);
    const char* script =
        "local s = string.rep('ab', 3 * 1024 * 1024)\n"
        "assert(#s == 6 * 1024 * 1024 and s:sub(-3) == 'bab')\n"
        // The array part grows past the page-backed size step by step, then shrinks in a rehash.
        "local t = {}\n"
        "for i = 1, 300000 do t[i] = i end\n"
        "local sum = 0\n"
        "for i = 1, #t do sum = sum + t[i] end\n"
        "assert(sum == 300000 * 300001 / 2)\n"
        "for i = 2, 300000 do t[i] = nil end\n"
        "t.x = 1\n"
        "assert(t[1] == 1 and t.x == 1)\n"
        "local parts = {}\n"
        "for i = 1, 8 do parts[i] = string.rep(string.char(64 + i), 1024 * 1024 + i) end\n"
        "local joined = table.concat(parts)\n"
        "assert(#joined == 8 * 1024 * 1024 + 36)\n"
        "assert(joined:sub(1024 * 1024 + 1, 1024 * 1024 + 2) == 'AB')\n"
        "s, t, parts, joined = nil\n"
        "collectgarbage('collect')\n"
        "return 'done'";
    ASSERT_EQ(LUA_OK, luaL_dostring(L, script)) << lua_tostring(L, -1);
    EXPECT_STREQ("done", lua_tostring(L, -1));
    lua_close(L);
    CCLuaAllocator::trimCache();
}

TEST(LuaAllocatorTest, LargeBlockBecomesTheStringWithoutACopyAndSmallOnesAreCopied)
{
    CCLuaAllocator::trimCache();
    lua_State* L = CCLuaAllocator::newState();
    ASSERT_NE(nullptr, L);
    luaL_openlibs(L);
    size_t header = CCLuaAllocator::stringHeaderSize();
    ASSERT_GT(header, 0u);
    struct
    {
        size_t length;
        bool stopped; // the script stopped the collector: it stays stopped
        bool taken;
    } cases[] = {
        {3 * kLarge + 5, false, true},
        {2 * kLarge, true, true},
        {kLarge / 2, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.length);
        size_t size = CCLuaAllocator::stringBlockSize(c.length);
        void* block = c.taken ? CCLuaAllocator::acquireBlock(size, true) : malloc(size);
        ASSERT_NE(nullptr, block);
        char* chars = static_cast<char*>(block) + header;
        for (size_t i = 0; i < c.length; ++i)
        {
            chars[i] = static_cast<char>('a' + i % 23);
        }
        lua_gc(L, c.stopped ? LUA_GCSTOP : LUA_GCRESTART, 0);
        EXPECT_EQ(c.taken, CCLuaAllocator::pushStringInBlock(L, block, c.length));
        EXPECT_EQ(c.stopped ? 0 : 1, lua_gc(L, LUA_GCISRUNNING, 0));
        size_t pushed = 0;
        const char* text = lua_tolstring(L, -1, &pushed);
        ASSERT_EQ(c.length, pushed);
        EXPECT_EQ(c.taken, text == chars);
        EXPECT_EQ('\0', text[pushed]);
        lua_setglobal(L, "s");
        ASSERT_EQ(LUA_OK, luaL_dostring(L, "return s:sub(1, 3) .. s:sub(-2) .. #s")) << lua_tostring(L, -1);
        std::string expected = std::string("abc") + static_cast<char>('a' + (c.length - 2) % 23) +
                               static_cast<char>('a' + (c.length - 1) % 23) + std::to_string(c.length);
        EXPECT_EQ(expected, lua_tostring(L, -1));
        lua_pop(L, 1);
        if (!c.taken)
        {
            free(block);
        }
        // A string made in a block gives it back to the cache once collected.
        size_t before = CCLuaAllocator::cachedBytes();
        ASSERT_EQ(LUA_OK, luaL_dostring(L, "s = nil; collectgarbage('collect')"));
        if (c.taken)
        {
            EXPECT_GE(CCLuaAllocator::cachedBytes(), before + size);
        }
    }
    lua_close(L);
    CCLuaAllocator::trimCache();
}

TEST(LuaAllocatorTest, PagesFaultedInInTheBackgroundLeaveWritesMeanwhileIntact)
{
    const size_t size = 24 * kLarge;
    unsigned char* written = static_cast<unsigned char*>(CCLuaAllocator::acquireBlock(size, false));
    unsigned char* untouched = static_cast<unsigned char*>(CCLuaAllocator::acquireBlock(size, false));
    ASSERT_NE(nullptr, written);
    ASSERT_NE(nullptr, untouched);
    if (!CCLuaAllocator::prefaultInBackground(written, 0, size))
    {
        CCLuaAllocator::releaseBlock(written, size);
        CCLuaAllocator::releaseBlock(untouched, size);
        GTEST_SKIP() << "this kernel cannot fault pages in without writing them";
    }
    ASSERT_TRUE(CCLuaAllocator::prefaultInBackground(untouched, 0, size));
    for (size_t i = 0; i < size; ++i)
    {
        written[i] = static_cast<unsigned char>(i * 7 + (i >> 12));
    }
    size_t wrong = 0;
    for (size_t i = 0; i < size; ++i)
    {
        wrong += written[i] != static_cast<unsigned char>(i * 7 + (i >> 12));
    }
    EXPECT_EQ(0u, wrong);

    // The block nobody wrote ends up with every page present, and still all zeros.
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> present(size / page);
    auto allPresent = [&]
    {
        if (mincore(untouched, size, present.data()) != 0)
        {
            return false;
        }
        return std::all_of(present.begin(), present.end(), [](unsigned char v) { return (v & 1) != 0; });
    };
    for (int i = 0; i < 500 && !allPresent(); ++i)
    {
        usleep(10000);
    }
    EXPECT_TRUE(allPresent());
    EXPECT_TRUE(std::all_of(untouched, untouched + size, [](unsigned char v) { return v == 0; }));
    CCLuaAllocator::releaseBlock(written, size);
    CCLuaAllocator::releaseBlock(untouched, size);
    CCLuaAllocator::trimCache();
}

TEST(LuaAllocatorTest, UnprotectedErrorPanicsAsTheStandardStateDoes)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH(
        {
            lua_State* L = CCLuaAllocator::newState();
            lua_pushstring(L, "boom");
            lua_error(L);
        },
        "PANIC: unprotected error in call to Lua API \\(boom\\)");
}

} // namespace
