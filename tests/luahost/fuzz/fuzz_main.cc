// libFuzzer driver: built once per target, FUZZ_TARGET_NAME naming the entry of kFuzzTargets.
#include "FuzzTargets.h"
#include "platform/CCFileUtils.h"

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

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The log file of a fuzzing run goes to a temporary folder, not the user's data folder.
    char pattern[] = "/tmp/luahost-fuzz-XXXXXX";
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
