// libFuzzer driver of the rich-text markup target.
#include "HtmlFuzzTarget.h"
#include "platform/CCFileUtils.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The log file of a fuzzing run goes to a temporary folder, not the user's data folder.
    char pattern[] = "/tmp/html-fuzz-XXXXXX";
    if (mkdtemp(pattern))
    {
        cocos2d::CCFileUtils::sharedFileUtils()->setWritablePath(pattern);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzHtml(data, size);
}
