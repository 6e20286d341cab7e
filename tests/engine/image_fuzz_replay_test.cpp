// Replays the image decoders' seed corpora through their fuzz targets, so that every build (and
// the sanitizer build) checks each saved input.
#include "image_fuzz_targets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
class ImageFuzzReplayTest : public testing::TestWithParam<ImageFuzzTarget>
{
};

TEST_P(ImageFuzzReplayTest, CorpusRunsClean)
{
    const ImageFuzzTarget& target = GetParam();
    const std::filesystem::path dir =
        std::filesystem::path(KESTREL_SOURCE_DIR) / "tests/engine/corpus" / target.name;
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
    {
        if (!entry.is_regular_file())
        {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(0, target.run(data.data(), data.size()));
        ++files;
    }
    EXPECT_GT(files, 0u);
}

INSTANTIATE_TEST_SUITE_P(Corpora, ImageFuzzReplayTest,
                         testing::ValuesIn(kImageFuzzTargets, kImageFuzzTargets + kImageFuzzTargetCount),
                         [](const testing::TestParamInfo<ImageFuzzTarget>& info)
                         { return std::string(info.param.name); });
} // namespace
