#include "platform/CCProcessHeap.h"

#include <cstdio>
#include <malloc.h>
#include <unistd.h>

NS_CC_BEGIN

namespace
{
bool s_configured = false;
bool s_accepted = false;
} // namespace

bool CCProcessHeap::configure()
{
    if (s_configured)
    {
        return s_accepted;
    }
    s_configured = true;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizer's own allocator serves malloc: the C library's settings would change nothing.
    s_accepted = false;
#elif defined(__GLIBC__)
    // A fixed mapping threshold also stops the C library from moving it (and the trim threshold)
    // on its own as mapped blocks are freed.
    s_accepted = mallopt(M_MMAP_THRESHOLD, static_cast<int>(kKeptBlockSize)) == 1 &&
                 mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptTopSize)) == 1;
#endif
    return s_accepted;
}

bool CCProcessHeap::isConfigured()
{
    return s_configured && s_accepted;
}

void CCProcessHeap::releaseFreeMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

size_t CCProcessHeap::residentBytes()
{
    FILE* statm = fopen("/proc/self/statm", "r");
    if (!statm)
    {
        return 0;
    }
    unsigned long size = 0;
    unsigned long resident = 0;
    int read = fscanf(statm, "%lu %lu", &size, &resident);
    fclose(statm);
    return read == 2 ? resident * static_cast<size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

NS_CC_END
