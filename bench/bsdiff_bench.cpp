// Our bsdiff and bspatch (the Lua globals' programs, run in this process) against Debian's
// /usr/bin/bsdiff and /usr/bin/bspatch (run as processes), on the same 10 MiB pair in one run.
// The pair is made here: an executable-like old file (code with embedded addresses, tables,
// strings, compressed-looking blocks, padding) and a new version with inserts and deletions whose
// addresses move accordingly, plus scattered byte edits. Both patch programs apply the same
// patch, made before the runs. Repetitions of the four runs are interleaved. Prints the time ratios (target:
// at most 1.0) and the patch size ratio (target: at most 1.05), and checks that each tool applies the other's
// patch.
#include "BsDiff.h"
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace benchsupport;

namespace
{

// Drawing addresses below kSize (10 << 20 = 10,485,760 bytes) makes every address word point
// inside the old file, which is cut to exactly this size.
const size_t kSize = 10 << 20;
const char* const kDebianDiff = "/usr/bin/bsdiff";
const char* const kDebianPatch = "/usr/bin/bspatch";

// ---------------------------------------------------------------------------------------------
// The pair

class PairMaker
{
public:
    // A fixed seed makes every run produce the same pair, so timings and patch sizes can be
    // compared across runs.
    PairMaker() : m_rng(20240611) {}

    // make() appends blocks until the old file reaches kSize, then cuts it and drops recorded
    // addresses that the cut left incomplete. Only after that does it plan the edits and build the
    // new file. buildNew needs m_edits and m_shiftAfter from planEdits and reads four bytes at
    // each kept address, so this order is required. The results are swapped out, which is why main
    // uses a fresh temporary PairMaker.
    void make(std::string& oldData, std::string& newData)
    {
        while (m_old.size() < kSize)
        {
            // The mix of block kinds is 0–44 code (45%), 45–64 table (20%), 65–79 strings (15%),
            // 80–89 noise (10%) and 90–99 zero padding (10%).
            int kind = pick(100);
            if (kind < 45)
            {
                code(m_old, 4096 + pick(60 * 1024), true);
            }
            else if (kind < 65)
            {
                table(m_old, 1024 + pick(15 * 1024), true);
            }
            else if (kind < 80)
            {
                strings(m_old, 1024 + pick(7 * 1024));
            }
            else if (kind < 90)
            {
                noise(m_old, 4096 + pick(28 * 1024));
            }
            else
            {
                m_old.append(64 + pick(4032), '\0');
            }
        }
        // The last block almost always runs past kSize, and the cut can split an address word.
        m_old.resize(kSize);
        // An address recorded at kSize - 2 would need bytes kSize - 2 through kSize + 1; since at
        // + 4 > kSize, it is dropped.
        m_addresses.erase(
            std::remove_if(m_addresses.begin(), m_addresses.end(), [](size_t at) { return at + 4 > kSize; }),
            m_addresses.end());
        planEdits();
        buildNew();
        oldData.swap(m_old);
        newData.swap(m_new);
    }

private:
    // Here n must be nonzero. The result lies in [0, n), with negligible bias from the 64-bit
    // generator.
    size_t pick(size_t n) { return static_cast<size_t>(m_rng() % n); }

    // Writes little-endian: 0x12345678 appends the bytes 78 56 34 12.
    void put32(std::string& out, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
        {
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        }
    }

    // Opcodes from a skewed set, operands that are nothing, a byte, a constant or an address
    // into the file (the words that move when the file is relinked).
    void code(std::string& out, size_t length, bool record)
    {
        static const unsigned char kOps[] = {0x8b, 0x89, 0xe8, 0x48, 0x83, 0xc3, 0x55, 0x5d, 0x74,
                                             0x75, 0xeb, 0x0f, 0x85, 0x84, 0x31, 0xff, 0x41, 0x4c,
                                             0xc7, 0x8d, 0x39, 0x3b, 0x01, 0x29, 0x90, 0xcc};
        size_t end = out.size() + length;
        while (out.size() < end)
        {
            // Taking the minimum of two picks favours the front of the table. Index k comes out
            // with probability (51 - 2k) / 676, which is about 7.5% for 0x8b and 1/676 for 0xcc.
            size_t op = std::min(pick(sizeof(kOps)), pick(sizeof(kOps)));
            out.push_back(static_cast<char>(kOps[op]));
            // Operand split: 0–9 gives none (half the time), 10–13 one byte, 14–16 a constant
            // below 4096, and 17–19 an address.
            int operand = static_cast<int>(pick(20));
            if (operand < 10)
            {
                continue;
            }
            if (operand < 14)
            {
                out.push_back(static_cast<char>(pick(256)));
            }
            else if (operand < 17)
            {
                put32(out, static_cast<uint32_t>(pick(4096)));
            }
            else
            {
                if (record)
                {
                    // The offset is taken before the word is written, so it is the word's first
                    // byte in out. Recording happens only for the old file: inserted blocks are
                    // built in separate strings whose offsets are not old positions.
                    m_addresses.push_back(out.size());
                }
                // Masking with ~3 aligns the address to 4; for example, 1003 becomes 1000.
                put32(out, static_cast<uint32_t>(pick(kSize) & ~size_t(3)));
            }
        }
    }

    // Increasing offsets, as in relocation and symbol tables; half of them are addresses.
    void table(std::string& out, size_t length, bool record)
    {
        // A table runs for at most 16,383 bytes, about 4,096 entries, each adding at most 67. It
        // therefore grows by at most about 274,000 from a start below kSize / 2, so its values
        // stay inside the file.
        uint32_t value = static_cast<uint32_t>(pick(kSize / 2));
        bool addresses = pick(2) == 0;
        size_t end = out.size() + length;
        // Like code(), this can overshoot `end` by a few bytes, because whole words are written.
        while (out.size() < end)
        {
            if (addresses && record)
            {
                m_addresses.push_back(out.size());
            }
            put32(out, value);
            value += static_cast<uint32_t>(4 + pick(64));
        }
    }

    void strings(std::string& out, size_t length)
    {
        static const char* const kWords[] = {"sprite", "layer", "node",     "texture", "action", "scene",
                                             "menu",   "label", "touch",    "update",  "init",   "create",
                                             "frame",  "cache", "position", "scale",   "opacity"};
        size_t end = out.size() + length;
        while (out.size() < end)
        {
            out += kWords[pick(sizeof(kWords) / sizeof(kWords[0]))];
            // One separator in three is a NUL, as between C strings.
            out.push_back(pick(3) == 0 ? '\0' : '_');
        }
    }

    void noise(std::string& out, size_t length)
    {
        for (size_t i = 0; i < length; ++i)
        {
            out.push_back(static_cast<char>(m_rng() & 0xFF));
        }
    }

    // Inserts and deletions at random places (sorted, not overlapping), and scattered edits.
    void planEdits()
    {
        // There are 120 candidate places, sorted. Places that fall inside an earlier removal are
        // skipped, so fewer than 120 edits may result.
        std::vector<size_t> places;
        for (int i = 0; i < 120; ++i)
        {
            places.push_back(pick(kSize));
        }
        std::sort(places.begin(), places.end());
        size_t freeFrom = 0;
        for (size_t at : places)
        {
            if (at < freeFrom)
            {
                continue;
            }
            Edit edit;
            edit.at = at;
            if (pick(2) == 0)
            {
                // The removal is clipped to the bytes left: at kSize - 100 with a pick of 5,000,
                // only 100 bytes are removed.
                edit.removed = std::min<size_t>(8 + pick(8 * 1024), kSize - at);
            }
            else
            {
                edit.removed = 0;
                int kind = static_cast<int>(pick(3));
                if (kind == 0)
                {
                    code(edit.inserted, 8 + pick(8 * 1024), false);
                }
                else if (kind == 1)
                {
                    strings(edit.inserted, 8 + pick(4 * 1024));
                }
                else
                {
                    table(edit.inserted, 8 + pick(2 * 1024), false);
                }
            }
            // The + 1 also skips a repeated place after an insert. With an insert at 500, freeFrom
            // becomes 501, so a second 500 is dropped. Positions therefore stay unique as
            // m_shiftAfter keys, and `from` in buildNew never passes the next edit.
            freeFrom = at + edit.removed + 1;
            m_edits.push_back(edit);
        }
        // The shift of every old position: what was inserted minus what was removed before it.
        long long shift = 0;
        for (const Edit& edit : m_edits)
        {
            shift += static_cast<long long>(edit.inserted.size()) - static_cast<long long>(edit.removed);
            m_shiftAfter[edit.at] = shift;
        }
    }

    // Finds the last edit at or before the position. With the map above, 999 gives 0, 1000 gives
    // 300 (the inserted bytes go before the old byte at 1000), and 7000 gives 100.
    long long shiftOf(size_t oldPosition) const
    {
        auto it = m_shiftAfter.upper_bound(oldPosition);
        return it == m_shiftAfter.begin() ? 0 : std::prev(it)->second;
    }

    void buildNew()
    {
        // Relinked: every address in the old file points where its target moved.
        std::string relinked = m_old;
        // Each word is read little-endian and shifted by the move of its target, not of its own
        // position. Its own position moves with the splice below.
        for (size_t at : m_addresses)
        {
            uint32_t v = 0;
            for (int i = 0; i < 4; ++i)
            {
                v |= static_cast<uint32_t>(static_cast<unsigned char>(relinked[at + i])) << (8 * i);
            }
            v = static_cast<uint32_t>(static_cast<long long>(v) + shiftOf(v));
            for (int i = 0; i < 4; ++i)
            {
                relinked[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
            }
        }
        // Copies unchanged spans between edits, puts each insertion in place and skips each
        // removal. This relies on the edits being sorted and not overlapping.
        size_t from = 0;
        for (const Edit& edit : m_edits)
        {
            m_new.append(relinked, from, edit.at - from);
            m_new += edit.inserted;
            from = edit.at + edit.removed;
        }
        m_new.append(relinked, from, std::string::npos);
        // These 3,000 single-byte overwrites land anywhere in the spliced file, inserted blocks
        // included, and may hit relinked addresses.
        for (int i = 0; i < 3000; ++i)
        {
            m_new[pick(m_new.size())] = static_cast<char>(m_rng() & 0xFF);
        }
    }

    // `at` is an old-file position; `removed` bytes starting there are dropped, and `inserted`
    // goes before them.
    struct Edit
    {
        size_t at;
        size_t removed;
        std::string inserted;
    };

    std::mt19937_64 m_rng;
    std::string m_old;
    std::string m_new;
    std::vector<size_t> m_addresses;
    std::vector<Edit> m_edits;
    // Keyed by edit position; each value is the total shift including that edit.
    std::map<size_t, long long> m_shiftAfter;
};

// ---------------------------------------------------------------------------------------------
// Files and runs

struct Files
{
    std::filesystem::path root;
    std::string oldFile;
    std::string newFile;
    std::string ourPatch;
    std::string debianPatch;
    std::string sharedPatch;
    std::string ourOut;
    std::string debianOut;
    // Kept in memory so that every patched output can be compared with it.
    std::string newData;
};

// Set by main before the benchmarks run; the benchmark functions dereference it without checking.
Files* s_files = nullptr;

void writeFile(const std::string& path, const std::string& data)
{
    std::ofstream out(path, std::ios::binary);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // An unreadable file yields an empty string, which then fails the comparison with newData.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a program to its end; its exit status, or -1 when it could not be run or was killed.
int runProgram(const char* program, const std::string& a, const std::string& b, const std::string& c)
{
    // posix_spawn needs a null-terminated argv; the program path also serves as argv[0].
    const char* argv[] = {program, a.c_str(), b.c_str(), c.c_str(), nullptr};
    pid_t pid;
    // posix_spawn does not search PATH, so `program` must be a full path, as both Debian constants
    // are.
    if (posix_spawn(&pid, program, nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
    {
        return -1;
    }
    int status = 0;
    // A child ended by a signal fails WIFEXITED and is reported as -1.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
    {
        return -1;
    }
    return WEXITSTATUS(status);
}

int runOurs(int (*programMain)(int, const char* const[]), const char* name, const std::string& a,
            const std::string& b, const std::string& c)
{
    // argc of 4 counts the name plus the three paths.
    const char* argv[] = {name, a.c_str(), b.c_str(), c.c_str()};
    return programMain(4, argv);
}

void check(benchmark::State& state, int status)
{
    if (status != 0)
    {
        // A nonzero status marks the run as an error instead of reporting a time for a failed
        // program.
        state.SkipWithError("the program failed");
    }
}

void BM_OurBsdiff(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Every repetition rewrites ourPatch; the last one written is the patch used in the cross
        // check.
        check(state, runOurs(bsdiffMain, "bsdiff", s_files->oldFile, s_files->newFile, s_files->ourPatch));
    }
}

void BM_DebianBsdiff(benchmark::State& state)
{
    for (auto _ : state)
    {
        check(state, runProgram(kDebianDiff, s_files->oldFile, s_files->newFile, s_files->debianPatch));
    }
}

// Both apply the same patch, so that they do the same work.
void BM_OurBspatch(benchmark::State& state)
{
    for (auto _ : state)
    {
        check(state,
              runOurs(bspatchMain, "bspatch", s_files->oldFile, s_files->ourOut, s_files->sharedPatch));
    }
}

void BM_DebianBspatch(benchmark::State& state)
{
    for (auto _ : state)
    {
        check(state, runProgram(kDebianPatch, s_files->oldFile, s_files->debianOut, s_files->sharedPatch));
    }
}

// Whole runs of a program, one per repetition, interleaved at random between the four; each is
// judged by its fastest run.
void programRuns(benchmark::internal::Benchmark* b)
{
    // Each repetition is exactly one whole program run. Real time is used because Debian's tools
    // work in a child process, whose CPU time is not counted for this one.
    b->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond)->Apply(keepFastest);
}

BENCHMARK(BM_OurBsdiff)->Repetitions(3)->Apply(programRuns);
BENCHMARK(BM_DebianBsdiff)->Repetitions(3)->Apply(programRuns);
BENCHMARK(BM_OurBspatch)->Repetitions(15)->Apply(programRuns);
BENCHMARK(BM_DebianBspatch)->Repetitions(15)->Apply(programRuns);

} // namespace

int main(int argc, char** argv)
{
    if (!initializeInterleaved(argc, argv))
    {
        return 1;
    }
    // This is checked before the temporary directory exists, so an early exit leaves nothing
    // behind.
    if (access(kDebianDiff, X_OK) != 0 || access(kDebianPatch, X_OK) != 0)
    {
        std::fprintf(stderr, "bsdiff_bench: %s and %s are needed (Debian package bsdiff)\n", kDebianDiff,
                     kDebianPatch);
        return 1;
    }

    // mkdtemp rewrites the XXXXXX in place, so `pattern` then holds the created directory's path.
    char pattern[] = "/tmp/bsdiff-bench-XXXXXX";
    if (!mkdtemp(pattern))
    {
        std::perror("bsdiff_bench: mkdtemp");
        return 1;
    }
    Files files;
    files.root = pattern;
    files.oldFile = (files.root / "old").string();
    files.newFile = (files.root / "new").string();
    files.ourPatch = (files.root / "ours.patch").string();
    files.debianPatch = (files.root / "debian.patch").string();
    files.sharedPatch = (files.root / "shared.patch").string();
    files.ourOut = (files.root / "ours.out").string();
    files.debianOut = (files.root / "debian.out").string();
    {
        std::string oldData;
        PairMaker().make(oldData, files.newData);
        writeFile(files.oldFile, oldData);
        writeFile(files.newFile, files.newData);
        std::string patch;
        // The shared patch is made in process, before any timed run, so both bspatch benchmarks
        // read identical input. On failure the directory is removed before exiting.
        if (!bsdiffBuffers(reinterpret_cast<const unsigned char*>(oldData.data()), oldData.size(),
                           reinterpret_cast<const unsigned char*>(files.newData.data()), files.newData.size(),
                           patch))
        {
            std::fprintf(stderr, "bsdiff_bench: the shared patch could not be made\n");
            std::error_code ec;
            std::filesystem::remove_all(files.root, ec);
            return 1;
        }
        writeFile(files.sharedPatch, patch);
        // oldData is freed at the closing brace; only the new file stays in memory for the
        // comparisons.
        std::printf("pair: old %zu bytes, new %zu bytes\n", oldData.size(), files.newData.size());
    }
    // Points at a local of main, which outlives RunSpecifiedBenchmarks.
    s_files = &files;

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    int status = 0;
    // operator[] yields 0 for a name that never reported, so the test below catches benchmarks
    // that did not run.
    double ourDiff = reporter.fastest["BM_OurBsdiff"];
    double debianDiff = reporter.fastest["BM_DebianBsdiff"];
    double ourPatch = reporter.fastest["BM_OurBspatch"];
    double debianPatch = reporter.fastest["BM_DebianBspatch"];
    if (ourDiff > 0 && debianDiff > 0 && ourPatch > 0 && debianPatch > 0)
    {
        // Each tool applies the other's patch too; every result must be the new file.
        std::string crossOurs = (files.root / "cross-ours.out").string();
        std::string crossDebian = (files.root / "cross-debian.out").string();
        // `&&` short-circuits, so Debian's bspatch does not run if ours failed on Debian's patch.
        bool applied = runOurs(bspatchMain, "bspatch", files.oldFile, crossOurs, files.debianPatch) == 0 &&
                       runProgram(kDebianPatch, files.oldFile, crossDebian, files.ourPatch) == 0;
        // Also checks ourOut and debianOut, which were left by the last timed repetitions of the
        // shared patch.
        bool same = applied && readFile(files.ourOut) == files.newData &&
                    readFile(files.debianOut) == files.newData && readFile(crossOurs) == files.newData &&
                    readFile(crossDebian) == files.newData;
        std::string ours = readFile(files.ourPatch);
        std::string debian = readFile(files.debianPatch);
        std::printf("patches: ours %zu bytes, Debian's %zu bytes%s; every patch applied by either tool "
                    "gives the new file: %s\n",
                    ours.size(), debian.size(), ours == debian ? " (byte-identical)" : "",
                    same ? "yes" : "NO");
        printAtMost("ratio our bsdiff / Debian's bsdiff (time)", ourDiff / debianDiff, 1.0);
        printAtMost("ratio our bspatch / Debian's bspatch (time)", ourPatch / debianPatch, 1.0);
        printAtMost("ratio our patch size / Debian's", static_cast<double>(ours.size()) / debian.size(),
                    1.05);
        // In this branch the exit status depends only on whether every output matched the new
        // file.
        status = same ? 0 : 1;
    }
    else
    {
        std::printf("ratios: not all four benchmarks ran\n");
    }
    // The directory is removed whatever the outcome; passing `ec` keeps remove_all from throwing.
    std::error_code ec;
    std::filesystem::remove_all(files.root, ec);
    return status;
}
