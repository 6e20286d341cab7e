// Replays the image decoders' seed corpora through their fuzz targets, so that every build (and
// the sanitizer build) checks each saved input.
#include "corpus_replay.h"
#include "image_fuzz_targets.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
class ImageFuzzReplayTest : public testing::TestWithParam<ImageFuzzTarget>
{
};

TEST_P(ImageFuzzReplayTest, CorpusRunsClean)
{
    corpusreplay::replayCorpus(std::filesystem::path(KESTREL_SOURCE_DIR) / "tests/engine/corpus", GetParam());
}

INSTANTIATE_TEST_SUITE_P(Corpora, ImageFuzzReplayTest,
                         testing::ValuesIn(kImageFuzzTargets, kImageFuzzTargets + kImageFuzzTargetCount),
                         corpusreplay::TargetName());
} // namespace
