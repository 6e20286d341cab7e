// Replays the skeletal-animation readers' seed corpora through their fuzz targets, so that every
// build (and the sanitizer build) checks each saved input.
#include "corpus_replay.h"
#include "spine_fuzz_targets.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
class SpineFuzzReplayTest : public testing::TestWithParam<SpineFuzzTarget>
{
};

TEST_P(SpineFuzzReplayTest, CorpusRunsClean)
{
    corpusreplay::replayCorpus(std::filesystem::path(KESTREL_SOURCE_DIR) / "tests/extensions/corpus",
                               GetParam());
}

INSTANTIATE_TEST_SUITE_P(Corpora, SpineFuzzReplayTest,
                         testing::ValuesIn(kSpineFuzzTargets, kSpineFuzzTargets + kSpineFuzzTargetCount),
                         corpusreplay::TargetName());
} // namespace
