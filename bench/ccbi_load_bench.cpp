// Loading a CocosBuilder file of 500 nodes from the ccbi data cache (the nodes made, their
// properties applied, members assigned, timelines set up) against the reader's decoding alone of
// the same bytes (no nodes made), in one run. Every benchmark runs many times in random order and
// its fastest run counts. Prints the ratio at the end (target: within 4x).
#include "../tests/support/ccbi_writer.h"
#include "CCBReader/CCBReader.h"
#include "CCBReader/CCNodeLoaderLibrary.h"
#include "bench_support.h"
#include "cocoa/CCAutoreleasePool.h"
#include "platform/CCFileUtils.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace cocos2d;
using namespace cocos2d::extension;
using namespace benchsupport;

namespace
{

// The tree has 1 root, 20 children and 479 grandchildren, for 500 nodes. The grandchildren are
// dealt round robin, so 19 children get 24 and one gets 23.
const int kChildren = 20;
const int kNodes = 500;

// Takes every member the file names.
class Owner : public CCObject, public CCBMemberVariableAssigner
{
public:
    // Returning true reports every named member as assigned.
    bool onAssignCCBMemberVariable(CCObject*, const char*, const char*, CCNode*) override { return true; }
};

ccbi::Node makeNode(int i)
{
    ccbi::Node node;
    node.cls = i % 3 == 0 ? "CCLayer" : "CCNode";
    node.props = {ccbi::position((float)(i % 97), (float)(i % 53) + 0.25f, i % 5),
                  ccbi::size("contentSize", 40, 30, i % 2),
                  ccbi::point("anchorPoint", 0.5f, 0.5f),
                  ccbi::scaleLock("scale", 1, 1.5f),
                  ccbi::degrees("rotation", (float)(i % 360)),
                  ccbi::integer("tag", i),
                  ccbi::check("visible", true)};
    // Nodes 0, 10, …, 490 carry a member, 50 in all; nodes 0, 25, …, 475 carry a rotation
    // timeline, 20 in all.
    if (i % 10 == 0)
    {
        node.assignType = 2;
        node.assignName = "member" + std::to_string(i);
    }
    if (i % 25 == 0)
    {
        node.sequences = {
            {0, {{"rotation", ccbi::Degrees, {{0, 1, {ccbi::f(0)}}, {1.5f, 2, {ccbi::f(90)}, 2.0f}}}}}};
    }
    return node;
}

std::vector<uint8_t> makeFile()
{
    ccbi::Document doc;
    doc.root = makeNode(0);
    int n = 1;
    for (int c = 0; c < kChildren; ++c)
    {
        doc.root.children.push_back(makeNode(n++));
    }
    for (int c = 0; n < kNodes; c = (c + 1) % kChildren)
    {
        doc.root.children[c].children.push_back(makeNode(n++));
    }
    doc.sequences = {{2, "Default Timeline", 0}};
    return ccbi::write(doc);
}

struct Fixture
{
    std::filesystem::path dir;
    CCData* data = nullptr;
    Owner* owner = new Owner();

    Fixture()
    {
        char pattern[] = "/tmp/ccbi-bench-XXXXXX";
        if (!mkdtemp(pattern))
        {
            abort();
        }
        dir = pattern;
        std::vector<uint8_t> bytes = makeFile();
        std::ofstream out(dir / "screen.ccbi", std::ios::binary);
        out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
        out.close();
        // The search path lets fullPathForFilename find the file that was just written.
        CCFileUtils::sharedFileUtils()->addSearchPath(dir.string().c_str());
        std::string path = CCFileUtils::sharedFileUtils()->fullPathForFilename("screen.ccbi");
        data = CCBReader::getCachedCCBData(path);
        // This load runs once before timing to check the file; it relies on the autorelease pool
        // that main pushes first.
        if (!data || countNodes(load()) != kNodes)
        {
            fprintf(stderr, "ccbi_load_bench: the file does not load as %d nodes\n", kNodes);
            abort();
        }
    }

    ~Fixture()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    CCNode* load()
    {
        CCBReader* reader = new CCBReader(CCNodeLoaderLibrary::newDefaultCCNodeLoaderLibrary(), owner);
        // The reader stays alive until the innermost pool is popped; the benchmarks push and pop
        // one per iteration.
        reader->autorelease();
        return reader->readNodeGraphFromFile("screen", owner, CCSizeMake(480, 320));
    }

    static int countNodes(CCNode* node)
    {
        if (!node)
        {
            return 0;
        }
        int count = 1;
        // Recurses depth first, so a correct graph counts to kNodes.
        for (unsigned int i = 0; i < node->getChildrenCount(); ++i)
        {
            count += countNodes(static_cast<CCNode*>(node->getChildren()->objectAtIndex(i)));
        }
        return count;
    }
};

Fixture* s_fixture = nullptr;

void BM_LoadFromCache(benchmark::State& state)
{
    for (auto _ : state)
    {
        // A pool pushed just for this load collects the reader and the graph, so popping it frees
        // them outside the timed part.
        CCPoolManager::sharedPoolManager()->push();
        benchmark::DoNotOptimize(s_fixture->load());
        // Freeing the graph is not loading it.
        state.PauseTiming();
        CCPoolManager::sharedPoolManager()->pop();
        state.ResumeTiming();
    }
    // Rates are reported per node, 500 items per iteration.
    state.SetItemsProcessed(state.iterations() * kNodes);
}

void BM_DecodeOnly(benchmark::State& state)
{
    for (auto _ : state)
    {
        CCPoolManager::sharedPoolManager()->push();
        CCBReader* reader =
            new CCBReader(CCNodeLoaderLibrary::newDefaultCCNodeLoaderLibrary(), s_fixture->owner);
        reader->autorelease();
        // Decodes the same cached bytes that load() reads, without making nodes.
        benchmark::DoNotOptimize(reader->scanNodeGraphFromData(s_fixture->data));
        state.PauseTiming();
        CCPoolManager::sharedPoolManager()->pop();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}

const int kRuns = 60;

void runs(benchmark::internal::Benchmark* b)
{
    // 20 loads per repetition and 60 repetitions; keepFastest then keeps the fastest repetition.
    b->Iterations(20)->Repetitions(kRuns)->Apply(keepFastest);
}

BENCHMARK(BM_LoadFromCache)->Apply(runs);
BENCHMARK(BM_DecodeOnly)->Apply(runs);

} // namespace

int main(int argc, char** argv)
{
    if (!initializeInterleaved(argc, argv))
    {
        return 1;
    }
    // The fixture's check load needs a pool; this one is never popped.
    CCPoolManager::sharedPoolManager()->push();
    s_fixture = new Fixture();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // operator[] yields 0 for a benchmark that did not run, so the ratio is printed only when both
    // ran.
    double load = reporter.fastest["BM_LoadFromCache"];
    double decode = reporter.fastest["BM_DecodeOnly"];
    if (load > 0 && decode > 0)
    {
        printAtMost("ratio load from cache / decode only", load / decode, 4.0);
    }
    delete s_fixture;
    // Empties the cache that getCachedCCBData filled in the fixture.
    CCBReader::purgeCCBDataCache();
    return 0;
}
