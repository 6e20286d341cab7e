// libFuzzer driver of the skeletal-animation readers: built once per target, FUZZ_TARGET_NAME
// naming the entry of kSpineFuzzTargets.
#include "spine_fuzz_targets.h"

#include <cstdlib>
#include <cstring>

namespace
{
int (*findTarget())(const uint8_t*, size_t)
{
    for (size_t i = 0; i < kSpineFuzzTargetCount; ++i)
    {
        if (strcmp(kSpineFuzzTargets[i].name, FUZZ_TARGET_NAME) == 0)
        {
            return kSpineFuzzTargets[i].run;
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
