// Patches whose diff or extra stream holds many bzip2 blocks, which bspatch decodes on several
// threads: the result is the one decoding in order gives, and damage anywhere still fails.
#include "BsDiff.h"
#include "TestSupport.h"

#include <bzlib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace
{

std::string bzFast(const std::string& data)
{
    // Level 1: blocks of 100 kB, so a megabyte makes about ten of them.
    std::string out(data.size() + data.size() / 100 + 600, '\0');
    unsigned int length = static_cast<unsigned int>(out.size());
    EXPECT_EQ(BZ_OK, BZ2_bzBuffToBuffCompress(&out[0], &length, const_cast<char*>(data.data()),
                                              static_cast<unsigned int>(data.size()), 1, 0, 0));
    out.resize(length);
    return out;
}

void put64(std::string& out, int64_t value)
{
    uint64_t y = value < 0 ? static_cast<uint64_t>(-value) : static_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i)
    {
        out.push_back(static_cast<char>((y >> (8 * i)) & 0xFF | (i == 7 && value < 0 ? 0x80 : 0)));
    }
}

std::string patchOf(const std::string& ctrl, const std::string& diff, const std::string& extra,
                    int64_t newSize)
{
    std::string patch = "BSDIFF40";
    put64(patch, static_cast<int64_t>(ctrl.size()));
    put64(patch, static_cast<int64_t>(diff.size()));
    put64(patch, newSize);
    return patch + ctrl + diff + extra;
}

std::string triple(int64_t add, int64_t copy, int64_t seek)
{
    std::string t;
    put64(t, add);
    put64(t, copy);
    put64(t, seek);
    return t;
}

// Small values that bzip2 cannot shorten much: many blocks per megabyte.
std::string noise(size_t n, unsigned seed, int spread)
{
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s)
    {
        c = static_cast<char>(rng() % spread);
    }
    return s;
}

struct Parts
{
    std::string old;
    std::string diff;
    std::string extra;
    std::string expected;
    std::string patch;
};

// The new file: the old one with the diff bytes added, then the extra bytes.
Parts makeParts(size_t diffBytes, size_t extraBytes)
{
    Parts p;
    p.old = noise(diffBytes, 1, 256);
    p.diff = noise(diffBytes, 2, 4);
    p.extra = noise(extraBytes, 3, 256);
    p.expected = p.old;
    for (size_t i = 0; i < diffBytes; ++i)
    {
        p.expected[i] =
            static_cast<char>(static_cast<unsigned char>(p.old[i]) + static_cast<unsigned char>(p.diff[i]));
    }
    p.expected += p.extra;
    int64_t newSize = static_cast<int64_t>(p.expected.size());
    p.patch = patchOf(bzFast(triple(static_cast<int64_t>(diffBytes), static_cast<int64_t>(extraBytes), 0)),
                      bzFast(p.diff), bzFast(p.extra), newSize);
    return p;
}

TEST(BsPatchBlocksTest, StreamsOfManyBlocksGiveTheNewFile)
{
    const struct
    {
        size_t diffBytes;
        size_t extraBytes;
    } cases[] = {{1 << 20, 1000}, {1000, 1 << 20}, {700 * 1024, 900 * 1024}};
    for (const auto& c : cases)
    {
        Parts p = makeParts(c.diffBytes, c.extraBytes);
        std::string out;
        std::string error;
        ASSERT_TRUE(bspatchBuffers(u(p.old), p.old.size(), u(p.patch), p.patch.size(), out, &error))
            << c.diffBytes << " " << error;
        EXPECT_TRUE(out == p.expected) << c.diffBytes;
    }
}

// A diff stream with more data than the new file takes: the rest is read and ignored, as before.
TEST(BsPatchBlocksTest, DataPastWhatThePatchUsesIsIgnored)
{
    Parts p = makeParts(1 << 20, 100);
    std::string longer = p.diff + noise(512 * 1024, 4, 4);
    int64_t newSize = static_cast<int64_t>(p.expected.size());
    std::string patch = patchOf(bzFast(triple(1 << 20, 100, 0)), bzFast(longer), bzFast(p.extra), newSize);
    std::string out;
    ASSERT_TRUE(bspatchBuffers(u(p.old), p.old.size(), u(patch), patch.size(), out));
    EXPECT_TRUE(out == p.expected);
}

// Damage in a middle block, in the last one, or a stream cut short fails like any damaged patch.
TEST(BsPatchBlocksTest, DamagedBlocksFail)
{
    Parts p = makeParts(1 << 20, 1 << 20);
    const size_t header = 32;
    const size_t ctrlLength = bzFast(triple(1 << 20, 1 << 20, 0)).size();
    const size_t diffLength = bzFast(p.diff).size();
    struct Damage
    {
        size_t at;
        bool cut;
    } damages[] = {
        {header + ctrlLength + diffLength / 2, false},
        {header + ctrlLength + diffLength - 20, false},
        {p.patch.size() - p.patch.size() / 4, false},
        {p.patch.size() - 30000, true},
    };
    for (const Damage& d : damages)
    {
        std::string patch = p.patch;
        if (d.cut)
        {
            patch.resize(d.at);
        }
        else
        {
            patch[d.at] = static_cast<char>(patch[d.at] ^ 0x10);
        }
        std::string out = "untouched";
        std::string error;
        EXPECT_FALSE(bspatchBuffers(u(p.old), p.old.size(), u(patch), patch.size(), out, &error)) << d.at;
        EXPECT_EQ("Corrupt patch", error) << d.at;
        EXPECT_TRUE(out.empty()) << d.at;
    }
}

} // namespace
