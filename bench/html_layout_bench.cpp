// Parsing and laying out 100 KB of mixed rich-text markup (fonts, links, line breaks, images, blocks
// and small tables) at a width of 400 under fixed glyph metrics, against expat parsing the same
// text alone, in one run. Every benchmark runs many times in random order and its fastest run
// counts. Prints the ratio at the end (target: within 5x).
#include "../tests/html/FixedMetricsRenderer.h"
#include "bench_support.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdio>
#include <string>

using namespace cocos2d;
using namespace benchsupport;

namespace
{

const size_t kMarkupBytes = 100 * 1024;

std::string makeMarkup()
{
    const char* const pieces[] = {
        "Welcome back, <font color=\"#ffcc00\">commander</font>. Your fleet has returned from the "
        "northern sector with <font size=\"24\">1,250</font> crystals.<br/>",
        "<a href=\"shop\" id=\"3\" value=\"open\">Open the shop</a> or <a href=\"map\">view the map</a> "
        "<img src=\"icon.png\"/> to plan the next raid.<br/>",
        "<div align=\"center\"><font color=\"#80ff80\" shadow=\"offset:1 -1\">Event bonus active</font> "
        "until the end of the week.</div>",
        "<table cellspacing=\"2\" cellpadding=\"1\"><tr><td>Ships</td><td>42</td></tr>"
        "<tr><td>Crystals</td><td nowrap=\"true\">1,250 / 5,000</td></tr></table>",
        "<font align=\"right\" size=\"14\">Last login: three days ago from the capital station</font>",
        "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut "
        "labore et dolore magna aliqua &amp; more.<br/>",
    };
    std::string markup;
    size_t i = 0;
    while (markup.size() < kMarkupBytes)
    {
        markup += pieces[i++ % (sizeof(pieces) / sizeof(pieces[0]))];
        markup += "\n";
    }
    return markup;
}

const std::string& markup()
{
    static const std::string s_markup = makeMarkup();
    return s_markup;
}

void BM_ParseAndLayout(benchmark::State& state)
{
    htmltest::TestDocument doc;
    doc.renderer.images["icon.png"] = std::make_pair(32, 32);
    // As a control does on every new text: parse, then lay out at its (unchanged) width.
    for (auto _ : state)
    {
        doc.document.setText(markup());
        doc.document.setWidth(400);
        doc.document.layout(true);
        benchmark::DoNotOptimize(doc.document.getHeight());
    }
    state.SetBytesProcessed(state.iterations() * markup().size());
}

void XMLCALL countElement(void* userData, const XML_Char*, const XML_Char**)
{
    ++*static_cast<long*>(userData);
}

void XMLCALL countText(void* userData, const XML_Char*, int length)
{
    *static_cast<long*>(userData) += length;
}

void BM_ExpatParseOnly(benchmark::State& state)
{
    const std::string text = "<root>" + markup() + "</root>";
    for (auto _ : state)
    {
        long count = 0;
        XML_Parser parser = XML_ParserCreate(NULL);
        XML_SetUserData(parser, &count);
        XML_SetStartElementHandler(parser, countElement);
        XML_SetCharacterDataHandler(parser, countText);
        if (XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) != XML_STATUS_OK)
        {
            state.SkipWithError("expat refused the markup");
        }
        XML_ParserFree(parser);
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(state.iterations() * markup().size());
}

void runs(benchmark::internal::Benchmark* b)
{
    b->Iterations(1)->Repetitions(60)->Apply(keepFastest);
}

BENCHMARK(BM_ParseAndLayout)->Apply(runs);
BENCHMARK(BM_ExpatParseOnly)->Apply(runs);

} // namespace

int main(int argc, char** argv)
{
    if (!initializeInterleaved(argc, argv))
    {
        return 1;
    }
    htmltest::ensureHtmlSystem();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double layout = reporter.fastest["BM_ParseAndLayout"];
    double expat = reporter.fastest["BM_ExpatParseOnly"];
    if (layout <= 0 || expat <= 0)
    {
        std::printf("ratios: not both benchmarks ran\n");
        return 0;
    }
    printAtMost("ratio rich-text parse and layout / expat parse (100 KB)", layout / expat, 5.0);
    return 0;
}
