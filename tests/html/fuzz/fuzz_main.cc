// libFuzzer driver of the rich-text markup target.
#include "HtmlFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzHtml(data, size);
}
