// libFuzzer driver: built once per target, FUZZ_TARGET_NAME naming the entry of kFuzzTargets.
#include "FuzzTargets.h"

#include <cstdlib>
#include <cstring>

namespace
{

int (*findTarget())(const uint8_t*, size_t)
{
    for (size_t i = 0; i < kFuzzTargetCount; ++i)
    {
        if (strcmp(kFuzzTargets[i].name, FUZZ_TARGET_NAME) == 0)
        {
            return kFuzzTargets[i].run;
        }
    }
    abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int (*const run)(const uint8_t*, size_t) = findTarget();
    return run(data, size);
}
