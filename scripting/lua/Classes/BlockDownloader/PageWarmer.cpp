#include "PageWarmer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace Poco
{

namespace
{
// One large page: a chunk is one fault where large pages are used.
const uintptr_t kChunk = 2u << 20;
} // namespace

PageWarmer::PageWarmer(unsigned char* base, const std::vector<std::pair<UInt32, UInt32>>& ranges)
    : m_base(base), m_ranges(ranges), m_stop(false), m_warmed(0)
{
    UInt64 total = 0;
    for (const auto& range : m_ranges)
    {
        total += range.second > range.first ? range.second - range.first : 0;
    }
    size_t count = std::min<size_t>(std::min<UInt64>(kMaxThreads, total / kMinSize), m_ranges.size());
    for (size_t i = 0; i < std::max<size_t>(count, 1); ++i)
    {
        m_threads.emplace_back(&PageWarmer::run, this, i, std::max<size_t>(count, 1));
    }
}

PageWarmer::~PageWarmer()
{
    m_stop.store(true);
    for (std::thread& thread : m_threads)
    {
        thread.join();
    }
}

void PageWarmer::run(size_t firstRange, size_t step)
{
    const uintptr_t page = 4096;
    // Round robin over this thread's ranges, one chunk each, in the order the blocks write them.
    std::vector<UInt32> next;
    for (size_t i = 0; i < m_ranges.size(); ++i)
    {
        next.push_back(i % step == firstRange ? m_ranges[i].first : m_ranges[i].second);
    }
    bool more = true;
    while (more && !m_stop.load())
    {
        more = false;
        for (size_t i = 0; i < m_ranges.size() && !m_stop.load(); ++i)
        {
            const UInt32 end = m_ranges[i].second;
            if (next[i] >= end)
            {
                continue;
            }
            uintptr_t from = reinterpret_cast<uintptr_t>(m_base) + next[i];
            uintptr_t to = std::min<uintptr_t>((from + kChunk) & ~(kChunk - 1),
                                               reinterpret_cast<uintptr_t>(m_base) + end);
            next[i] += static_cast<UInt32>(to - from);
            more = more || next[i] < end;
            // Whole pages inside the range only (the call wants an aligned start); partial pages at
            // the edges are faulted by whichever block writes them first.
            uintptr_t first = (from + page - 1) & ~(page - 1);
            uintptr_t last = to & ~(page - 1);
            if (last <= first)
            {
                continue;
            }
            if (madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE) != 0 &&
                (errno == EINVAL || errno == ENOMEM || errno == EFAULT))
            {
                // An older kernel, or memory that went away: nothing more to gain.
                return;
            }
            m_warmed.fetch_add(1);
        }
    }
}

} // namespace Poco
