// Replays every seed corpus through its fuzz target, so that the sanitizer build of the unit tests
// checks each saved input on every run.
#include "FuzzTargets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

class FuzzReplayTest : public testing::TestWithParam<FuzzTarget>
{
};

TEST_P(FuzzReplayTest, CorpusRunsClean)
{
    const FuzzTarget& target = GetParam();
    const std::filesystem::path dir =
        std::filesystem::path(KESTREL_SOURCE_DIR) / "tests/luahost/corpus" / target.name;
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

INSTANTIATE_TEST_SUITE_P(Corpora, FuzzReplayTest,
                         testing::ValuesIn(kFuzzTargets, kFuzzTargets + kFuzzTargetCount),
                         [](const testing::TestParamInfo<FuzzTarget>& info)
                         { return std::string(info.param.name); });

} // namespace
