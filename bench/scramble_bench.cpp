// Unscrambling a 64 MiB buffer in place against memcpy of the same buffer, in one run. Prints the
// throughput ratio at the end (target: unscrambling at least 0.7x memcpy's throughput).
#include "PackageScramble.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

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

double fastest(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

BENCHMARK(BM_Unscramble)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->MinTime(0.1)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_Memcpy)->Repetitions(9)->ReportAggregatesOnly(true)->MinTime(0.1)->ComputeStatistics("min",
                                                                                                  fastest);

// The console output as usual, plus the fastest time per iteration of each benchmark.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    std::map<std::string, double> fastest;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
            {
                fastest[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Interleaving is on unless the command line says otherwise (a later flag wins).
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    argc = static_cast<int>(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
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
    double ratio = copy / unscramble;
    std::printf("throughput unscramble / memcpy (64 MiB): %.3f (target >= 0.70) %s\n", ratio,
                ratio >= 0.70 ? "met" : "MISSED");
    return 0;
}
