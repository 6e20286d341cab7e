#ifndef __CC_PROCESS_HEAP_H__
#define __CC_PROCESS_HEAP_H__

#include "platform/CCPlatformMacros.h"

#include <cstddef>

NS_CC_BEGIN

// How the host's process heap treats large blocks. By default the C library maps every block above a
// few MiB on its own and unmaps it when freed, so the next large block (a downloaded body, the Lua
// string made from it) starts on fresh pages that the system must zero and fault in one by one. The
// host keeps blocks up to kKeptBlockSize in the heap instead, where a freed one is reused warm, and
// gives the free memory back to the system after bursts of large blocks (releaseFreeMemory).
class CC_DLL CCProcessHeap
{
public:
    // Blocks up to this size come from the heap and stay there once freed: above the largest body
    // the downloader takes by default and the Lua string made from it.
    static const size_t kKeptBlockSize = 1024u * 1024 * 1024;
    // Free memory at the top of the heap kept for the next large block before it goes back.
    static const size_t kKeptTopSize = 128u * 1024 * 1024;

    // Applies the settings above; the host calls it once at start, before large blocks exist. Later
    // calls do nothing. Answers false when the C library refused them (the defaults then stay).
    static bool configure();
    static bool isConfigured();

    // Gives the heap's free pages back to the system (resident memory falls to what is in use).
    static void releaseFreeMemory();

    // The process's resident memory in bytes (0 when it cannot be read).
    static size_t residentBytes();
};

NS_CC_END

#endif
