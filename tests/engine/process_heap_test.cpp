// The host's heap settings: large blocks stay in the heap once freed, and go back to the system
// when asked. The sanitizers bring allocators of their own that take no such settings.
#include "platform/CCProcessHeap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using cocos2d::CCProcessHeap;

namespace
{

const size_t kMiB = 1024 * 1024;

// Fills the block so that its pages are in use; the compiler may not drop the writes as dead.
void fill(char* block, size_t size, int value)
{
    memset(block, value, size);
    asm volatile("" : : "r"(block) : "memory");
}

TEST(ProcessHeapTest, AFreedLargeBlockStaysResidentUntilTheFreeMemoryIsReleased)
{
    CCProcessHeap::configure();
    if (!CCProcessHeap::isConfigured())
    {
        GTEST_SKIP() << "the allocator in use takes no heap settings";
    }
    const size_t size = 48 * kMiB;
    size_t before = CCProcessHeap::residentBytes();
    ASSERT_GT(before, 0u);
    // Two blocks, so the first is not at the top of the heap when it is freed.
    char* block = static_cast<char*>(malloc(size));
    char* above = static_cast<char*>(malloc(64));
    ASSERT_NE(nullptr, block);
    ASSERT_NE(nullptr, above);
    fill(block, size, 0x5a);
    free(block);
    size_t kept = CCProcessHeap::residentBytes();
    EXPECT_GT(kept, before + size / 2) << "a freed large block went back to the system at once";

    // The next block of that size is made in the same memory: no new pages.
    char* again = static_cast<char*>(malloc(size));
    ASSERT_NE(nullptr, again);
    fill(again, size, 0xa5);
    EXPECT_LT(CCProcessHeap::residentBytes(), kept + size / 4);
    free(again);

    CCProcessHeap::releaseFreeMemory();
    EXPECT_LT(CCProcessHeap::residentBytes(), before + size / 4);
    free(above);
}

TEST(ProcessHeapTest, ConfigureAnswersTheSameEveryTime)
{
    bool first = CCProcessHeap::configure();
    EXPECT_EQ(first, CCProcessHeap::configure());
    EXPECT_EQ(first, CCProcessHeap::isConfigured());
}

} // namespace
