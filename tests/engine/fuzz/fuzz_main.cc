// libFuzzer driver of the image decoders' front: built once per target, FUZZ_TARGET_NAME naming
// the entry of kImageFuzzTargets.
#include "image_fuzz_targets.h"

#include "platform/CCFileUtils.h"

#include <cstdlib>
#include <cstring>

namespace
{
int (*findTarget())(const uint8_t*, size_t)
{
    for (size_t i = 0; i < kImageFuzzTargetCount; ++i)
    {
        if (strcmp(kImageFuzzTargets[i].name, FUZZ_TARGET_NAME) == 0)
        {
            return kImageFuzzTargets[i].run;
        }
    }
    abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Log lines of a fuzzing run go to a temporary folder, not the user's data folder.
    char pattern[] = "/tmp/image-fuzz-XXXXXX";
    if (mkdtemp(pattern))
    {
        cocos2d::CCFileUtils::sharedFileUtils()->setWritablePath(pattern);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int (*const run)(const uint8_t*, size_t) = findTarget();
    return run(data, size);
}
