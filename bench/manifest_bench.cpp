// Loading a manifest of 20,000 entries (read, unscramble, parse, check every content file exists,
// store and log each entry) against expat parsing the same bytes alone, in one run, with all
// content files present in the bundle. Each load starts from an empty manifest, as a process's
// first load does. Every benchmark runs many times in random order and its fastest run counts.
// Prints the ratio at the end (target: within 3x). Log lines go to /dev/null on standard output
// and to Kestrel.log in a scratch writable folder while it runs; the cost of those lines alone is
// measured too, since every entry logs one.
#include "CCCommon.h"
#include "CCFileUtilsPackage.h"
#include "ExpatParser.h"
#include "PackageScramble.h"
#include "bench_support.h"

#include <Poco/DigestEngine.h>
#include <Poco/MD5Engine.h>
#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace cocos2d;
using namespace benchsupport;

namespace
{

const int kEntries = 20000;

struct Fixture
{
    std::filesystem::path root;
    std::string manifest; // plain
    CCFileUtilsPackage* package = nullptr;

    Fixture()
    {
        char pattern[] = "/tmp/manifest-bench-XXXXXX";
        if (!mkdtemp(pattern))
        {
            abort();
        }
        root = pattern;
        std::filesystem::path assets = root / "game" / "assets";
        std::filesystem::create_directories(assets);
        std::filesystem::create_directories(root / "writable");
        manifest = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<preload>\n";
        for (int i = 0; i < kEntries; ++i)
        {
            std::string content = "content of file " + std::to_string(i);
            Poco::MD5Engine md5;
            md5.update(content);
            std::string digest = Poco::DigestEngine::digestToHex(md5.digest());
            write(assets / digest, content);
            std::string name = "file" + std::to_string(i) + ".png";
            manifest += "  <file md5=\"" + digest + "\" origin=\"res/ui/group" + std::to_string(i % 50) +
                        "/" + name + "\" name=\"" + name + "\" size=\"" + std::to_string(content.size()) +
                        "\"/>\n";
        }
        manifest += "</preload>\n";
        write(assets / "preload.xml", manifest);

        CCFileUtils* plain = CCFileUtils::sharedFileUtils();
        plain->setWritablePath((root / "writable").string());
        plain->setDefaultResourceRootPath((root / "game" / "assets").string());
        package = new CCFileUtilsPackage();
        if (package->getFileInfos().size() != static_cast<size_t>(kEntries))
        {
            fprintf(stderr, "manifest_bench: %zu entries loaded, %d expected\n",
                    package->getFileInfos().size(), kEntries);
            abort();
        }
    }

    ~Fixture()
    {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    static void write(const std::filesystem::path& path, std::string data)
    {
        scrambleBuffer(data.empty() ? nullptr : &data[0], data.size());
        std::ofstream out(path, std::ios::binary);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
    }
};

Fixture* s_fixture = nullptr;

// Standard output goes to /dev/null while it lives: the load logs one line per entry.
class QuietStdout
{
public:
    QuietStdout()
    {
        fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~QuietStdout()
    {
        fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
    }

private:
    int m_saved;
};

void BM_LoadManifest(benchmark::State& state)
{
    CCFileUtilsPackage* package = s_fixture->package;
    QuietStdout quiet;
    for (auto _ : state)
    {
        // Each load starts from an empty manifest, as the first one of a process does; emptying it
        // is the restart's work, not the load's.
        state.PauseTiming();
        package->purgeAllCachedEntries();
        state.ResumeTiming();
        package->init();
        benchmark::DoNotOptimize(package->getFileInfos().size());
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

// The one log line per entry that the load writes, alone.
void BM_LogLinesOnly(benchmark::State& state)
{
    QuietStdout quiet;
    for (auto _ : state)
    {
        for (int i = 0; i < kEntries; ++i)
        {
            CCLog("preload file : file%d.png", i);
        }
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

void XMLCALL countElement(void* userData, const XML_Char*, const XML_Char**)
{
    ++*static_cast<long*>(userData);
}

void BM_ExpatParseOnly(benchmark::State& state)
{
    const std::string& text = s_fixture->manifest;
    for (auto _ : state)
    {
        long elements = 0;
        XML_Parser parser = XML_ParserCreate(NULL);
        XML_SetUserData(parser, &elements);
        XML_SetStartElementHandler(parser, countElement);
        XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1);
        XML_ParserFree(parser);
        benchmark::DoNotOptimize(elements);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

// The same bytes through our reading layer with a handler that does nothing (attribute sets built).
void BM_ReadingLayerOnly(benchmark::State& state)
{
    const std::string& text = s_fixture->manifest;
    XMLHandler handler;
    for (auto _ : state)
    {
        ExpatParser parser;
        benchmark::DoNotOptimize(parser.parseXMLData(handler, text.data(), static_cast<int>(text.size())));
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

// Every benchmark is run this many times, one load or parse each, in random order, and its
// fastest run is kept: on a busy machine the fastest run is the one least disturbed. The CPU
// column counts every thread of the process (the load lists folders and writes its log lines on
// a helper thread while it parses and stores entries).
const int kRuns = 40;

void manifestRuns(benchmark::internal::Benchmark* b)
{
    b->Iterations(1)->Repetitions(kRuns)->MeasureProcessCPUTime()->Apply(keepFastest);
}

BENCHMARK(BM_LoadManifest)->Apply(manifestRuns);
BENCHMARK(BM_LogLinesOnly)->Apply(manifestRuns);
BENCHMARK(BM_ExpatParseOnly)->Apply(manifestRuns);
BENCHMARK(BM_ReadingLayerOnly)->Apply(manifestRuns);

} // namespace

int main(int argc, char** argv)
{
    if (!initializeInterleaved(argc, argv))
    {
        return 1;
    }
    {
        QuietStdout quiet;
        s_fixture = new Fixture();
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    double load = reporter.fastest["BM_LoadManifest"];
    double expat = reporter.fastest["BM_ExpatParseOnly"];
    double layer = reporter.fastest["BM_ReadingLayerOnly"];
    double logs = reporter.fastest["BM_LogLinesOnly"];
    delete s_fixture;
    if (load <= 0 || expat <= 0 || layer <= 0 || logs <= 0)
    {
        std::printf("ratios: not all four benchmarks ran\n");
        return 0;
    }
    printAtMost("ratio manifest load / expat parse (" + std::to_string(kEntries) + " entries)", load / expat,
                3.0);
    std::printf("ratio manifest load / reading layer with an empty handler: %.3f\n", load / layer);
    std::printf("ratio of its %d log lines written alone / expat parse: %.3f\n", kEntries, logs / expat);
    return 0;
}
