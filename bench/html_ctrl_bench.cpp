// The rich-text control in a headless GL frame. (1) A control of 20 lines whose opacity changes
// every frame against the same control drawn unchanged, in one run (target: within 1.2x, that is
// no text drawn again for a fade). (2) Setting Text to 2 KB of markup and drawing it once against
// creating and drawing a CCLabelTTF of the same plain text (reported, no target). Each benchmark
// runs many times in random order and its fastest run counts.
#include "CCEGLView.h"
#include "CCHtmlCtrl.h"
#include "CCLuaEngine.h"
#include "bench_support.h"
#include "kazmath/GL/matrix.h"
#include "kazmath/kazmath.h"
#include "label_nodes/CCLabelTTF.h"
#include "shaders/ccGLStateCache.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

using namespace cocos2d;
using namespace benchsupport;

namespace
{

// Side of the square view in pixels; it also sets the projection, the 2 KB control's content size
// and the label's wrapping width.
const int kView = 256;

// Returns false, so that nothing is measured, when no shared GL view can be made; otherwise an
// orthographic projection maps 0..256 on both axes onto the whole viewport, so node coordinates
// are pixels from the bottom-left corner.
bool setUpView()
{
    CCEGLView::setStartupOptions(true, kView, kView);
    if (!CCEGLView::sharedOpenGLView())
    {
        return false;
    }
    kmMat4 ortho;
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmMat4OrthographicProjection(&ortho, 0, (float)kView, 0, (float)kView, -1, 1);
    kmGLLoadMatrix(&ortho);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    glViewport(0, 0, kView, kView);
    return true;
}

std::string twentyLines()
{
    std::string markup;
    for (int i = 0; i < 20; ++i)
    {
        markup += "<font color='#ffcc00'>Line " + std::to_string(i) + "</font> of the fading panel<br/>";
    }
    return markup;
}

// Appends numbered sentences until the text reaches 2048 bytes or more; with `plain` the sentences
// go in without tags, and each form counts its own bytes toward the limit.
std::string markup2k(bool plain)
{
    std::string text;
    int i = 0;
    while (text.size() < 2048)
    {
        std::string words = "Reward " + std::to_string(i++) + " collected from the northern outpost. ";
        text += plain ? words : "<font color='#80ff80'>" + words + "</font><br/>";
    }
    return text;
}

// Created and retained in main before the benchmarks run, shared by the fading and static
// benchmarks, and released after them.
CCHtmlCtrl* s_panel = nullptr;

// glFinish waits for the GL work to end, so a run's time covers drawing and not only issuing the
// commands.
void drawFrame(CCNode* node)
{
    glClear(GL_COLOR_BUFFER_BIT);
    node->visit();
    glFinish();
}

void BM_PanelFading(benchmark::State& state)
{
    int frame = 0;
    for (auto _ : state)
    {
        // frame % 200 runs 0..199, so opacity steps down from 255 to 56 and wraps back to 255; no
        // two consecutive frames share an opacity.
        s_panel->setOpacity(static_cast<GLubyte>(255 - (frame++ % 200)));
        drawFrame(s_panel);
    }
}

// Keeps whatever opacity the fading benchmark last set, since the runs are interleaved in random
// order.
void BM_PanelStatic(benchmark::State& state)
{
    for (auto _ : state)
    {
        drawFrame(s_panel);
    }
}

void BM_SetText2K(benchmark::State& state)
{
    static const std::string markup = markup2k(false);
    // Created once and retained, so only setting the text and drawing fall inside the timed loop.
    CCHtmlCtrl* ctrl = CCHtmlCtrl::create("");
    ctrl->retain();
    ctrl->setContentSize(CCSize(kView, kView));
    for (auto _ : state)
    {
        ctrl->setText(markup);
        drawFrame(ctrl);
    }
    ctrl->release();
}

void BM_LabelTTF2K(benchmark::State& state)
{
    static const std::string plain = markup2k(true);
    for (auto _ : state)
    {
        // Constructed, drawn and released inside the loop, so a label's creation counts in every
        // run.
        CCLabelTTF* label = new CCLabelTTF();
        label->initWithString(plain.c_str(), "Arial", 20, CCSize(kView, 0), kCCTextAlignmentLeft);
        drawFrame(label);
        label->release();
    }
}

void frames(benchmark::internal::Benchmark* b)
{
    b->Iterations(20)->Repetitions(15)->Apply(keepFastest);
}

void texts(benchmark::internal::Benchmark* b)
{
    b->Iterations(1)->Repetitions(15)->Apply(keepFastest);
}

BENCHMARK(BM_PanelFading)->Apply(frames);
BENCHMARK(BM_PanelStatic)->Apply(frames);
BENCHMARK(BM_SetText2K)->Apply(texts);
BENCHMARK(BM_LabelTTF2K)->Apply(texts);

} // namespace

int main(int argc, char** argv)
{
    if (!initializeInterleaved(argc, argv))
    {
        return 1;
    }
    if (!setUpView())
    {
        std::printf("html_ctrl_bench: no headless GL context, nothing measured\n");
        return 0;
    }
    CCLuaEngine::defaultEngine();
    s_panel = CCHtmlCtrl::create(twentyLines().c_str());
    s_panel->retain();
    s_panel->setAnchorPoint(CCPoint(0, 0));
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Read after every benchmark has run, so the count covers the fading and the static frames
    // together.
    const unsigned int rebuilds = s_panel->getRebuildCount();
    s_panel->release();
    double fading = reporter.fastest["BM_PanelFading"];
    double still = reporter.fastest["BM_PanelStatic"];
    double html = reporter.fastest["BM_SetText2K"];
    double label = reporter.fastest["BM_LabelTTF2K"];
    // A benchmark that was filtered out or never ran reads as 0 from the map, and then no ratio is
    // printed.
    if (fading <= 0 || still <= 0 || html <= 0 || label <= 0)
    {
        std::printf("ratios: not all four benchmarks ran\n");
        return 0;
    }
    printAtMost("ratio 20-line control fading / static, per frame", fading / still, 1.2);
    std::printf("text of the fading control drawn %u time(s) over all frames\n", rebuilds);
    std::printf("ratio setting Text (2 KB markup, drawn once) / CCLabelTTF of the same plain text: %.3f\n",
                html / label);
    return 0;
}
