// Replays saved fuzz inputs through their targets in the unit tests, so that every build (and the
// sanitizer build) checks each input on every run. A target is any struct with a `name` (its
// corpus folder) and a `run` function that answers 0 for an input it handled.
#ifndef KESTREL_TESTS_SUPPORT_CORPUS_REPLAY_H
#define KESTREL_TESTS_SUPPORT_CORPUS_REPLAY_H

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace corpusreplay
{

// Runs every file of <corpora>/<target.name> through the target; the folder must hold at least one.
template <class Target> void replayCorpus(const std::filesystem::path& corpora, const Target& target)
{
    const std::filesystem::path dir = corpora / target.name;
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

// Names each instance of a parameterized replay test after its target.
struct TargetName
{
    template <class Target> std::string operator()(const testing::TestParamInfo<Target>& info) const
    {
        return info.param.name;
    }
};

} // namespace corpusreplay

#endif
