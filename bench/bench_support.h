// What the benchmarks that report ratios share: many repetitions in random order, each benchmark
// judged by its fastest repetition (load on the machine only ever adds time), and the ratio lines
// printed after the run.
#ifndef KESTREL_BENCH_SUPPORT_H
#define KESTREL_BENCH_SUPPORT_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace benchsupport
{

inline double fastest(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

// Reports repetitions by their aggregates only, among them "min": the fastest repetition. Use as
// BENCHMARK(fn)->Repetitions(n)->Apply(keepFastest).
inline void keepFastest(benchmark::internal::Benchmark* b)
{
    b->ReportAggregatesOnly(true)->ComputeStatistics("min", fastest);
}

// The console output as usual, plus the fastest time per iteration of each benchmark, real and CPU.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    std::map<std::string, double> fastest;
    std::map<std::string, double> fastestCpu;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min" && !run.error_occurred)
            {
                fastest[run.run_name.function_name] = run.GetAdjustedRealTime();
                fastestCpu[run.run_name.function_name] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

/**
 * Initializes the library with random interleaving on unless the command line says otherwise (a
 * later flag wins). False, after saying so, when the command line has arguments it does not know.
 */
inline bool initializeInterleaved(int argc, char** argv)
{
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args(argv, argv + argc);
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    return !benchmark::ReportUnrecognizedArguments(count, args.data());
}

// "<label>: <ratio> (target <= <bound>) met" or "... MISSED", the ratio with `decimals` digits.
inline void printAtMost(const std::string& label, double ratio, double bound, int decimals = 3)
{
    std::printf("%s: %.*f (target <= %.2f) %s\n", label.c_str(), decimals, ratio, bound,
                ratio <= bound ? "met" : "MISSED");
}

// "<label>: <ratio> (target >= <bound>) met" or "... MISSED".
inline void printAtLeast(const std::string& label, double ratio, double bound, int decimals = 3)
{
    std::printf("%s: %.*f (target >= %.2f) %s\n", label.c_str(), decimals, ratio, bound,
                ratio >= bound ? "met" : "MISSED");
}

} // namespace benchsupport

#endif
