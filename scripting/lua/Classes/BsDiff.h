#ifndef __BSDIFF_H__
#define __BSDIFF_H__

#include <cstddef>
#include <string>
#include <vector>

// Binary patches in the BSDIFF40 format (a 32-byte header, then bzip2-compressed control, diff
// and extra blocks), made and applied inside the process.

// Makes the patch that turns oldData into newData. False (with a reason) only when bzip2 fails.
bool bsdiffBuffers(const unsigned char* oldData, size_t oldSize, const unsigned char* newData, size_t newSize,
                   std::string& patch, std::string* error = nullptr);

// Applies a patch to oldData. Every length in the patch is checked before it is used: a damaged
// or crafted patch gives false with a reason ("Corrupt patch" for anything inconsistent) and never
// reads or writes outside the buffers. Memory grows with the data the patch really produces, not
// with the size its header claims.
bool bspatchBuffers(const unsigned char* oldData, size_t oldSize, const unsigned char* patch,
                    size_t patchSize, std::string& newData, std::string* error = nullptr);

// The two command-line programs as calls: argv[0] is the program name, then oldfile, newfile,
// patchfile. Failures are logged the way the tools print them and return 1 instead of ending
// the process; success returns 0. bspatch writes newfile only when the whole patch applied.
int bsdiffMain(int argc, const char* const argv[]);
int bspatchMain(int argc, const char* const argv[]);

namespace bsdiff_detail
{
// The suffix array of data (size + 1 entries, the empty suffix first), as the diff search uses it.
std::vector<long long> suffixArray(const unsigned char* data, size_t size);
} // namespace bsdiff_detail

#endif
