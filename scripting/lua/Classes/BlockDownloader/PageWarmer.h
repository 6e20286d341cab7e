#ifndef __POCO_PAGE_WARMER_H__
#define __POCO_PAGE_WARMER_H__

#include <Poco/Types.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace Poco
{

// Faults the pages of a fresh file buffer in on threads of their own, ahead of the blocks that fill
// it, so that the reactor thread only copies. The first touch of fresh memory (zeroing, and on
// virtual machines the host backing the page) costs about as much as receiving the bytes, and
// spreads well over a few threads. Pages are only made present: their contents are never changed.
class PageWarmer
{
public:
    // Ranges: [begin, end) offsets from base, each filled from its begin on.
    PageWarmer(unsigned char* base, const std::vector<std::pair<UInt32, UInt32>>& ranges);
    // Stops and joins the thread.
    ~PageWarmer();

    // Chunks made present so far (tests).
    UInt32 warmedChunks() const { return m_warmed.load(); }
    // Buffers smaller than this are not worth a thread; one thread per this many bytes, at most
    // kMaxThreads.
    static const UInt32 kMinSize = 32u << 20;
    static const UInt32 kMaxThreads = 2;

private:
    PageWarmer(const PageWarmer&);
    PageWarmer& operator=(const PageWarmer&);
    // Warms the ranges whose index modulo `step` is `first`.
    void run(size_t first, size_t step);

    unsigned char* m_base;
    std::vector<std::pair<UInt32, UInt32>> m_ranges;
    std::atomic<bool> m_stop;
    std::atomic<UInt32> m_warmed;
    std::vector<std::thread> m_threads;
};

} // namespace Poco

#endif
