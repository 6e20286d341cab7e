// libFuzzer driver of the CocosBuilder reader.
#include "../ccb_fuzz_targets.h"

#include "platform/CCFileUtils.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Log lines of a fuzzing run go to a temporary folder, not the user's data folder.
    char pattern[] = "/tmp/ccbi-fuzz-XXXXXX";
    if (mkdtemp(pattern))
    {
        cocos2d::CCFileUtils::sharedFileUtils()->setWritablePath(pattern);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzCCBReader(data, size);
}
