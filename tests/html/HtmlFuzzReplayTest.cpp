// Replays the markup seed corpus through the fuzz target in every build.
#include "HtmlFuzzTarget.h"
#include "corpus_replay.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

struct HtmlTarget
{
    const char* name;
    int (*run)(const uint8_t*, size_t);
};

TEST(HtmlFuzzReplay, CorpusRunsClean)
{
    corpusreplay::replayCorpus(std::filesystem::path(KESTREL_SOURCE_DIR) / "tests/html/corpus",
                               HtmlTarget{"html", fuzzHtml});
}

} // namespace
