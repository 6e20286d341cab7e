/*
 * Checks a binary diff and patch implementation against itself, against the system's bsdiff and
 * bspatch tools, and against hand-built patches. randomBytes and edited make reproducible inputs,
 * and diffOf and applyPatch wrap the buffer functions. A patch here is "BSDIFF40", then three
 * 8-byte sign-magnitude numbers (control length, diff length, new size), then three bzip2 streams.
 * offt, bz and craft build that layout by hand so the tests can feed bspatch lengths, seeks and
 * blocks that are out of range.
 */
#include "BsDiff.h"
#include "TestSupport.h"
#include "installed.h"

#include <bzlib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

std::string randomBytes(size_t n, unsigned seed)
{
    // A fixed seed gives the same bytes on every run, so failures reproduce.
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s)
    {
        c = static_cast<char>(rng() & 0xFF);
    }
    return s;
}

// A new version of old: some bytes changed, a block inserted, a block removed, a tail added.
std::string edited(const std::string& old, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s = old;
    for (size_t i = 0; i < s.size(); i += 97)
    {
        // Each bump adds 1 to 3, so a touched byte always differs from the old one.
        s[i] = static_cast<char>(s[i] + 1 + rng() % 3);
    }
    // Inputs of 2000 bytes or fewer only get the bumps and the tail. For 20000 bytes, 500 bytes
    // are inserted at 6666, then 700 are erased from 10250 of the 20500, and "tail" makes 19804.
    if (s.size() > 2000)
    {
        s.insert(s.size() / 3, randomBytes(500, seed + 1));
        s.erase(s.size() / 2, 700);
    }
    return s + "tail";
}

std::string diffOf(const std::string& oldData, const std::string& newData)
{
    std::string patch;
    std::string error;
    // The error text is streamed only when the diff fails.
    EXPECT_TRUE(bsdiffBuffers(u(oldData), oldData.size(), u(newData), newData.size(), patch, &error))
        << error;
    return patch;
}

bool applyPatch(const std::string& oldData, const std::string& patch, std::string& result,
                std::string* error = nullptr)
{
    return bspatchBuffers(u(oldData), oldData.size(), u(patch), patch.size(), result, error);
}

TEST(BsDiffTest, SuffixArrayIsSorted)
{
    const std::string inputs[] = {"",
                                  "a",
                                  "banana",
                                  std::string(3000, '\0'),
                                  "abababab...",
                                  randomBytes(5000, 1),
                                  std::string(1000, 'x') + "y" + std::string(999, 'x')};
    for (const std::string& data : inputs)
    {
        std::vector<long long> sa = bsdiff_detail::suffixArray(u(data), data.size());
        // There is one entry per suffix plus the empty suffix at position n.
        ASSERT_EQ(data.size() + 1, sa.size());
        std::vector<bool> seen(data.size() + 1, false);
        for (long long p : sa)
        {
            ASSERT_GE(p, 0);
            ASSERT_LE(p, static_cast<long long>(data.size()));
            // No position appears twice, so n + 1 in-range entries form a permutation of 0..n.
            ASSERT_FALSE(seen[p]);
            seen[p] = true;
        }
        for (size_t i = 1; i < sa.size(); ++i)
        {
            // Neighbouring suffixes must compare strictly less. Two different suffixes differ in
            // length, so they never compare equal.
            ASSERT_LT(data.compare(sa[i - 1], std::string::npos, data, sa[i], std::string::npos), 0)
                << "size " << data.size() << " at " << i;
        }
    }
}

TEST(BsDiffTest, SuffixArrayOfSmallAlphabets)
{
    // Few distinct bytes give long equal runs, where the doubling sort has most to do.
    std::mt19937 rng(17);
    for (int round = 0; round < 300; ++round)
    {
        // Rounds cycle through alphabets of 2, 3 and 256 bytes, with lengths from 0 to 399.
        const unsigned alphabet = round % 3 == 0 ? 2 : (round % 3 == 1 ? 3 : 256);
        std::string data(rng() % 400, '\0');
        for (char& c : data)
        {
            c = static_cast<char>(rng() % alphabet);
        }
        std::vector<long long> sa = bsdiff_detail::suffixArray(u(data), data.size());
        for (size_t i = 1; i < sa.size(); ++i)
        {
            ASSERT_LT(data.compare(sa[i - 1], std::string::npos, data, sa[i], std::string::npos), 0)
                << "round " << round << " at " << i;
        }
    }
}

TEST(BsDiffTest, RoundTrips)
{
    const std::string base = randomBytes(20000, 7);
    struct Case
    {
        const char* name;
        std::string oldData;
        std::string newData;
    } cases[] = {
        {"both empty", "", ""},
        {"from empty", "", "fresh content"},
        {"to empty", base, ""},
        {"equal", base, base},
        {"edited", base, edited(base, 3)},
        {"text", std::string(5000, 'a') + "middle" + std::string(5000, 'b'),
         std::string(4000, 'a') + "other middle" + std::string(6000, 'b')},
        {"zeros to ones", std::string(4096, '\0'), std::string(4096, '\1')},
    };
    for (const Case& c : cases)
    {
        std::string patch = diffOf(c.oldData, c.newData);
        // Every patch starts with the 8-byte magic, even for empty inputs.
        ASSERT_EQ(0, patch.compare(0, 8, "BSDIFF40")) << c.name;
        // Pre-filled, so a patch that appended instead of replacing would fail the comparison.
        std::string result = "stale";
        std::string error;
        ASSERT_TRUE(applyPatch(c.oldData, patch, result, &error)) << c.name << ": " << error;
        EXPECT_TRUE(result == c.newData) << c.name;
    }
}

TEST(BsDiffTest, EqualFilesGiveASmallPatch)
{
    const std::string data = randomBytes(65536, 11);
    // 64 KiB of identical data must compress to a patch under 200 bytes.
    EXPECT_LT(diffOf(data, data).size(), 200u);
}

// ---------------------------------------------------------------------------------------------
// Files and Debian's command-line tools as the reference.

class BsDiffFilesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/bsdiff-test-XXXXXX";
        // mkdtemp rewrites the XXXXXX in place, so pattern then holds the created directory's
        // name.
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_dir = pattern;
    }
    void TearDown() override
    {
        // The path is single-quoted for the shell.
        std::string command = "rm -rf '" + m_dir + "'";
        EXPECT_EQ(0, system(command.c_str()));
    }

    std::string path(const char* name) const { return m_dir + "/" + name; }

    static void writeFile(const std::string& path, const std::string& data)
    {
        std::ofstream out(path, std::ios::binary);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
    }
    static std::string readFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static bool exists(const std::string& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    }
    static bool haveTools()
    {
        // True only when both tools exist and are executable.
        return access("/usr/bin/bsdiff", X_OK) == 0 && access("/usr/bin/bspatch", X_OK) == 0;
    }
    // Output is discarded. The answer is system()'s status, which is 0 on success.
    static int run(const std::string& command) { return system((command + " >/dev/null 2>&1").c_str()); }

    std::string m_dir;
};

TEST_F(BsDiffFilesTest, InteroperatesWithTheCommandLineTools)
{
    KESTREL_REQUIRE_INSTALLED(haveTools(), "/usr/bin/bsdiff and /usr/bin/bspatch", "bsdiff");
    const std::string base = randomBytes(150000, 5);
    const std::pair<std::string, std::string> pairs[] = {
        {base, edited(base, 9)},
        {"o", "new"},
        {base, base},
        {std::string(50000, 'q'), std::string(20000, 'q') + randomBytes(300, 2) + std::string(30000, 'q')},
    };
    for (const auto& pair : pairs)
    {
        writeFile(path("old"), pair.first);
        writeFile(path("new"), pair.second);

        // Ours made, theirs applied.
        std::string oldPath = path("old");
        std::string newPath = path("new");
        std::string oursPatch = path("ours.patch");
        const char* diffArgs[] = {"bsdiff", oldPath.c_str(), newPath.c_str(), oursPatch.c_str()};
        ASSERT_EQ(0, bsdiffMain(4, diffArgs));
        // bspatch takes the old file, the output file and the patch, in that order.
        ASSERT_EQ(0, run("/usr/bin/bspatch " + oldPath + " " + path("theirs.out") + " " + oursPatch));
        EXPECT_TRUE(readFile(path("theirs.out")) == pair.second);

        // Theirs made, ours applied.
        std::string theirsPatch = path("theirs.patch");
        std::string oursOut = path("ours.out");
        ASSERT_EQ(0, run("/usr/bin/bsdiff " + oldPath + " " + newPath + " " + theirsPatch));
        const char* patchArgs[] = {"bspatch", oldPath.c_str(), oursOut.c_str(), theirsPatch.c_str()};
        ASSERT_EQ(0, bspatchMain(4, patchArgs));
        EXPECT_TRUE(readFile(oursOut) == pair.second);

        // Same algorithm: the patch is no bigger than the tool's, give or take bzip2's framing.
        EXPECT_LE(readFile(oursPatch).size(), readFile(theirsPatch).size() * 105 / 100 + 64);
    }
}

TEST_F(BsDiffFilesTest, ProgramsReportFailuresWithoutExiting)
{
    std::string oldPath = path("old");
    std::string newPath = path("new");
    std::string patchPath = path("patch");
    std::string missing = path("missing");
    writeFile(oldPath, "old contents");
    writeFile(newPath, "new contents");

    {
        LogCapture log;
        const char* args[] = {"bsdiff", oldPath.c_str(), newPath.c_str()};
        // With one argument short, the program logs the usage line and answers 1 instead of
        // exiting.
        EXPECT_EQ(1, bsdiffMain(3, args));
        EXPECT_TRUE(log.contains("usage: bsdiff oldfile newfile patchfile"));
    }
    {
        LogCapture log;
        const char* args[] = {"bsdiff", missing.c_str(), newPath.c_str(), patchPath.c_str()};
        EXPECT_EQ(1, bsdiffMain(4, args));
        EXPECT_TRUE(log.contains(missing));
        // Failing to read the old file leaves no patch file behind.
        EXPECT_FALSE(exists(patchPath));
    }

    const char* diffArgs[] = {"bsdiff", oldPath.c_str(), newPath.c_str(), patchPath.c_str()};
    ASSERT_EQ(0, bsdiffMain(4, diffArgs));

    // A damaged patch leaves an existing output file as it was.
    std::string outPath = path("out");
    writeFile(outPath, "keep me");
    std::string patch = readFile(patchPath);
    // Dropping the last 10 bytes truncates the final compressed stream.
    patch.resize(patch.size() - 10);
    writeFile(patchPath, patch);
    {
        LogCapture log;
        const char* args[] = {"bspatch", oldPath.c_str(), outPath.c_str(), patchPath.c_str()};
        EXPECT_EQ(1, bspatchMain(4, args));
        EXPECT_TRUE(log.contains("bspatch: Corrupt patch"));
    }
    // The existing output file is not touched when the patch is corrupt.
    EXPECT_EQ("keep me", readFile(outPath));
}

// ---------------------------------------------------------------------------------------------
// Crafted patches

std::string offt(int64_t x)
{
    // The magnitude is computed as -(x + 1) + 1, so INT64_MIN does not overflow. For example, -1
    // has magnitude 1 and encodes as 01 followed by zero bytes, with the last one becoming 0x80.
    uint64_t y = x < 0 ? static_cast<uint64_t>(-(x + 1)) + 1 : static_cast<uint64_t>(x);
    std::string out(8, '\0');
    for (int i = 0; i < 8; ++i)
    {
        out[i] = static_cast<char>(y & 0xFF);
        y >>= 8;
    }
    if (x < 0)
    {
        // The sign lives in the top bit of the last byte.
        out[7] = static_cast<char>(out[7] | 0x80);
    }
    return out;
}

std::string bz(const std::string& data)
{
    // Leaves room for bzip2's worst-case growth on incompressible input.
    std::string out(data.size() + data.size() / 100 + 700, '\0');
    unsigned int length = static_cast<unsigned int>(out.size());
    EXPECT_EQ(BZ_OK, BZ2_bzBuffToBuffCompress(&out[0], &length, const_cast<char*>(data.data()),
                                              static_cast<unsigned int>(data.size()), 9, 0, 0));
    // On return, length holds the compressed size.
    out.resize(length);
    return out;
}

// add counts bytes taken from the diff block and added to old bytes. copy counts bytes taken from
// the extra block as they are. seek moves the old position afterwards.
struct Triple
{
    int64_t add;
    int64_t copy;
    int64_t seek;
};

std::string craft(int64_t newSize, const std::vector<Triple>& triples, const std::string& diff,
                  const std::string& extra)
{
    std::string ctrl;
    for (const Triple& t : triples)
    {
        ctrl += offt(t.add) + offt(t.copy) + offt(t.seek);
    }
    std::string c = bz(ctrl);
    std::string d = bz(diff);
    // The header carries only the control and diff lengths. The extra stream runs to the end of
    // the patch.
    return "BSDIFF40" + offt(static_cast<int64_t>(c.size())) + offt(static_cast<int64_t>(d.size())) +
           offt(newSize) + c + d + bz(extra);
}

TEST(BsPatchTest, CraftedPatchWithSeeksOutsideOldData)
{
    // Positions outside the old data add nothing: the diff bytes come through as they are.
    const std::string oldData = "ABCDEFGH";
    std::string diff = bytesOf({1, 1, 0, 0});
    // Trace with newSize 7: add 2 at old position 0 gives 'A'+1 and 'B'+1, that is "BC", and copy
    // 1 gives "x". The seek of -100 from position 2 leaves -98. There, add 2 finds no old bytes
    // and keeps diff bytes 0 and 0, and copy 2 gives "yz".
    std::string patch = craft(7, {{2, 1, -100}, {2, 2, 0}}, diff, "xyz");
    std::string result;
    ASSERT_TRUE(applyPatch(oldData, patch, result));
    EXPECT_EQ(std::string("BCx") + '\0' + '\0' + "yz", result);
}

TEST(BsPatchTest, DamagedPatchesFailCleanly)
{
    const std::string oldData = randomBytes(4000, 21);
    const std::string newData = edited(oldData, 22);
    const std::string good = diffOf(oldData, newData);
    // Everything after the 32-byte header.
    const std::string body = good.substr(32);

    std::vector<std::pair<std::string, std::string>> cases;
    // The cuts fall inside the magic, inside the header, at the header's end, in the middle, and
    // one byte short of the end.
    for (size_t cut : {size_t(0), size_t(7), size_t(31), size_t(32), good.size() / 2, good.size() - 1})
    {
        cases.push_back({"cut at " + std::to_string(cut), good.substr(0, cut)});
    }
    std::string magic = good;
    // Turns the final '0' of the magic into '1'.
    magic[7] = '1';
    cases.push_back({"wrong magic", magic});
    cases.push_back({"negative control length", "BSDIFF40" + offt(-1) + good.substr(16)});
    cases.push_back({"negative diff length", good.substr(0, 16) + offt(-5) + good.substr(24)});
    cases.push_back({"negative new size", good.substr(0, 24) + offt(-1) + body});
    // A control length of 1 << 30 is far larger than the patch itself.
    cases.push_back({"control longer than patch", "BSDIFF40" + offt(1 << 30) + good.substr(16)});
    // The two lengths together overflow 64 bits.
    cases.push_back({"lengths overflow", "BSDIFF40" + offt(INT64_MAX) + offt(INT64_MAX) + good.substr(24)});
    // The new size is one byte more than the control triples produce.
    cases.push_back({"new size larger than control covers",
                     good.substr(0, 24) + offt(static_cast<int64_t>(newData.size()) + 1) + body});
    cases.push_back({"huge new size", good.substr(0, 24) + offt(INT64_MAX) + body});
    cases.push_back({"negative add", craft(4, {{-1, 4, 0}}, "", "abcd")});
    cases.push_back({"negative copy", craft(4, {{4, -1, 0}}, "abcd", "")});
    cases.push_back({"add past new size", craft(4, {{5, 0, 0}}, "abcde", "")});
    // add 2 plus copy 3 writes 5 bytes into a 4-byte result.
    cases.push_back({"copy past new size", craft(4, {{2, 3, 0}}, "ab", "cde")});
    // add 4 needs 4 diff bytes, but the diff block has 2.
    cases.push_back({"diff block too short", craft(4, {{4, 0, 0}}, "ab", "")});
    cases.push_back({"extra block too short", craft(4, {{0, 4, 0}}, "", "ab")});
    // The second seek adds INT64_MAX to a position already moved by INT64_MAX.
    cases.push_back({"seek overflows", craft(4, {{0, 2, INT64_MAX}, {2, 2, INT64_MAX}}, "ab", "cdef")});
    cases.push_back({"huge add with little data", craft(INT64_MAX, {{INT64_MAX, 0, 0}}, "ab", "")});
    std::string flipped = good;
    // Byte 40 lies 8 bytes into the compressed control stream.
    flipped[40] = static_cast<char>(flipped[40] ^ 0x55);
    cases.push_back({"damaged control stream", flipped});

    for (const auto& c : cases)
    {
        std::string result;
        std::string error;
        EXPECT_FALSE(applyPatch(oldData, c.second, result, &error)) << c.first;
        EXPECT_EQ("Corrupt patch", error) << c.first;
        // A rejected patch leaves the result empty, not partly written.
        EXPECT_TRUE(result.empty()) << c.first;
    }
}

} // namespace
