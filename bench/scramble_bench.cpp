// Unscrambling a 64 MiB buffer in place against memcpy of the same buffer, in one run. Prints the
// throughput ratio at the end (target: unscrambling at least 0.7x memcpy's throughput).
#include "PackageScramble.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

using namespace benchsupport;

namespace
{

const size_t kBufferSize = 64u << 20;

std::vector<unsigned char>& source()
{
    static std::vector<unsigned char> data = []
    {
        std::vector<unsigned char> bytes(kBufferSize);
        for (size_t i = 0; i < bytes.size(); ++i)
        {
            bytes[i] = static_cast<unsigned char>(i * 2654435761u >> 13);
        }
        return bytes;
    }();
    return data;
}

void BM_Unscramble(benchmark::State& state)
{
    std::vector<unsigned char>& buffer = source();
    cocos2d::getScrambleTable();
    for (auto _ : state)
    {
        cocos2d::unscrambleBuffer(buffer.data(), buffer.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBufferSize));
}

void BM_Memcpy(benchmark::State& state)
{
    std::vector<unsigned char>& from = source();
    static std::vector<unsigned char> to(kBufferSize, 1);
    for (auto _ : state)
    {
        memcpy(to.data(), from.data(), kBufferSize);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBufferSize));
}

// Repetitions interleaved at random between the two, judged by their fastest run.
BENCHMARK(BM_Unscramble)->Repetitions(9)->MinTime(0.1)->Apply(keepFastest);
BENCHMARK(BM_Memcpy)->Repetitions(9)->MinTime(0.1)->Apply(keepFastest);

} // namespace

int main(int argc, char** argv)
{
    if (!initializeInterleaved(argc, argv))
    {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    double unscramble = reporter.fastest["BM_Unscramble"];
    double copy = reporter.fastest["BM_Memcpy"];
    if (unscramble <= 0 || copy <= 0)
    {
        std::printf("ratio: not both benchmarks ran\n");
        return 0;
    }
    // Same bytes per iteration, so the throughput ratio is the inverse ratio of the times.
    printAtLeast("throughput unscramble / memcpy (64 MiB)", copy / unscramble, 0.70);
    return 0;
}
