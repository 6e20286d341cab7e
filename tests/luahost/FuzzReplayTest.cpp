// Replays every seed corpus through its fuzz target, so that the sanitizer build of the unit tests
// checks each saved input on every run.
#include "FuzzTargets.h"
#include "corpus_replay.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

class FuzzReplayTest : public testing::TestWithParam<FuzzTarget>
{
};

TEST_P(FuzzReplayTest, CorpusRunsClean)
{
    corpusreplay::replayCorpus(std::filesystem::path(KESTREL_SOURCE_DIR) / "tests/luahost/corpus",
                               GetParam());
}

INSTANTIATE_TEST_SUITE_P(Corpora, FuzzReplayTest,
                         testing::ValuesIn(kFuzzTargets, kFuzzTargets + kFuzzTargetCount),
                         corpusreplay::TargetName());

} // namespace
