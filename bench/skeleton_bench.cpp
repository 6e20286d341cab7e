// 100 skeletons of 30 bones, each bone showing one 16x16 region, animating every frame (all bones
// rotate and the root moves), rendered headless; against 100 sprite batch nodes of 30 sprites from
// the same sheet, not animated. A frame is the whole of it: animate, draw, and wait for the
// renderer to finish. Prints the frame-time ratio of the skeletons to the batch nodes.
#include "CCEGLView.h"
#include "cocoa/CCAutoreleasePool.h"
#include "cocos-ext.h"
#include "kazmath/GL/matrix.h"
#include "kazmath/kazmath.h"
#include "platform/CCImage.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>
#include <unistd.h>

using namespace cocos2d;
using namespace cocos2d::extension;
using namespace benchsupport;

namespace
{

// Both benchmarks report kNodes * kBones items per frame, so their item rates count the same 3000
// drawn quads.
const int kNodes = 100;
const int kBones = 30;
// setUp makes a headless view of this size and an orthographic projection over it, so one unit of
// node position is one pixel.
const int kViewW = 512;
const int kViewH = 512;
// The 64x64 page holds 64 / 16 = 4 cells per row, so a pixel's cell is row * 4 + column: pixel
// (20, 35) lies in cell (35 / 16) * 4 + 20 / 16 = 9.
const int kCell = 16;

// Returns false only when the file cannot be opened.
bool writeFile(const std::string& path, const std::string& text)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
    {
        return false;
    }
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    return true;
}

// A 64x64 page of sixteen 16x16 cells, the atlas naming them c0..c15, and a skeleton of 30 bones
// in a chain folding back on itself, each with a slot showing one cell, and one looping animation
// that turns every bone and moves the root.
std::string writeFiles()
{
    // mkdtemp replaces the six trailing X's in place, so the pattern must be a writable array and
    // not a string literal.
    char pattern[] = "/tmp/kestrel_skeleton_bench_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made)
    {
        // An empty string is the failure signal that setUp checks for.
        return std::string();
    }
    // The trailing slash lets callers append file names directly.
    std::string dir = std::string(made) + "/";

    std::vector<unsigned char> pixels(64 * 64 * 4);
    for (int y = 0; y < 64; y++)
    {
        for (int x = 0; x < 64; x++)
        {
            int cell = (y / kCell) * 4 + x / kCell;
            unsigned char* p = &pixels[(y * 64 + x) * 4];
            p[0] = (unsigned char)(40 + cell * 13);
            p[1] = (unsigned char)(200 - cell * 11);
            p[2] = (unsigned char)((cell * 37) % 256);
            // Pixels whose x + y is a multiple of 7 are fully transparent, so each cell carries
            // diagonal clear stripes: (0,0), (3,4) and (6,1) among them.
            p[3] = (unsigned char)((x + y) % 7 == 0 ? 0 : 255);
        }
    }
    CCImage* image = new CCImage();
    bool ok = image->initWithImageData(pixels.data(), (int)pixels.size(), CCImage::kFmtRawData, 64, 64, 8) &&
              image->saveToFile((dir + "sheet.png").c_str(), false);
    // The image is released whether or not the save succeeded; only the written file is used
    // afterwards.
    image->release();
    if (!ok)
    {
        return std::string();
    }

    // The page header comes first and its properties apply to every region listed after it.
    std::string atlas = "\nsheet.png\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n";
    for (int i = 0; i < 16; i++)
    {
        char region[128];
        // Region ci sits at column i % 4 and row i / 4 of the page, so c9 is at xy 16, 32.
        snprintf(region, sizeof(region),
                 "c%d\n  rotate: false\n  xy: %d, %d\n  size: 16, 16\n  orig: 16, 16\n"
                 "  offset: 0, 0\n  index: -1\n",
                 i, (i % 4) * kCell, (i / 4) * kCell);
        atlas += region;
    }

    // b0 is the root and has no parent, which is why the loop adds bones only for i above zero.
    std::string bones = "{\"name\": \"b0\"}";
    std::string slots;
    std::string skin;
    std::string timelines;
    for (int i = 0; i < kBones; i++)
    {
        char text[256];
        if (i > 0)
        {
            // Each bone hangs from the previous one, 6 units along it, with a rotation that cycles
            // by i % 3 through 0, 10 and -10 degrees for i = 1, 2, 3.
            snprintf(text, sizeof(text),
                     ", {\"name\": \"b%d\", \"parent\": \"b%d\", \"length\": 6, \"x\": 6, \"rotation\": %d}",
                     i, i - 1, (i % 3) * 10 - 10);
            bones += text;
        }
        // Slot si sits on bone bi and shows attachment ai; the comma separator is left out only
        // before the first entry.
        snprintf(text, sizeof(text), "%s{\"name\": \"s%d\", \"bone\": \"b%d\", \"attachment\": \"a%d\"}",
                 i ? ", " : "", i, i, i);
        slots += text;
        // Attachment ai shows region c(i % 16), so bones 16 to 29 reuse cells 0 to 13.
        snprintf(text, sizeof(text),
                 "%s\"s%d\": {\"a%d\": {\"name\": \"c%d\", \"width\": 16, \"height\": 16}}", i ? ", " : "", i,
                 i, i % 16);
        skin += text;
        // Each bone turns from 0 to a peak of 15 + i % 7 degrees (15 to 21) at 0.5 s along a
        // Bezier curve, then returns to 0 at 1 s; only b0 also gets a translate to (10, 5) over
        // the same second.
        snprintf(
            text, sizeof(text),
            "%s\"b%d\": {\"rotate\": [{\"time\": 0, \"angle\": 0}, {\"time\": 0.5, \"angle\": %d, \"curve\": "
            "[0.25, 0, 0.75, 1]}, {\"time\": 1, \"angle\": 0}]%s}",
            i ? ", " : "", i, 15 + i % 7,
            i == 0
                ? ", \"translate\": [{\"time\": 0, \"x\": 0, \"y\": 0}, {\"time\": 1, \"x\": 10, \"y\": 5}]"
                : "");
        timelines += text;
    }
    std::string json = "{\"bones\": [" + bones + "], \"slots\": [" + slots + "], \"skins\": {\"default\": {" +
                       skin + "}}, \"animations\": {\"sway\": {\"bones\": {" + timelines + "}}}}";
    // The atlas names its page as sheet.png, so both text files go into the same directory as that
    // image.
    if (!writeFile(dir + "sheet.atlas", atlas) || !writeFile(dir + "chain.json", json))
    {
        return std::string();
    }
    return dir;
}

// The directory with its trailing slash; setUp sets it once, and both build functions read it.
std::string s_dir;

// State 0 means not tried, -1 failed and 1 ready. It is set to -1 before any work, so a failure at
// any step is remembered and later calls return false without retrying. The projection, viewport
// and clear colour are set again on every successful call, so each benchmark starts from them
// whatever ran before.
bool setUp()
{
    static int state = 0;
    if (state == 0)
    {
        state = -1;
        CCEGLView::setStartupOptions(true, kViewW, kViewH);
        if (!CCEGLView::sharedOpenGLView())
        {
            return false;
        }
        s_dir = writeFiles();
        if (s_dir.empty())
        {
            return false;
        }
        // The pool is pushed once, so objects made by create() during the benchmarks have a pool
        // to go into.
        CCPoolManager::sharedPoolManager()->push();
        state = 1;
    }
    if (state == 1)
    {
        kmMat4 ortho;
        kmGLMatrixMode(KM_GL_PROJECTION);
        kmMat4OrthographicProjection(&ortho, 0, (float)kViewW, 0, (float)kViewH, -1, 1);
        kmGLLoadMatrix(&ortho);
        kmGLMatrixMode(KM_GL_MODELVIEW);
        kmGLLoadIdentity();
        glViewport(0, 0, kViewW, kViewH);
        glClearColor(0, 0, 0, 1);
    }
    return state == 1;
}

// Places nodes on a 10x10 grid with a 48-pixel pitch: node 0 is at (40, 40) and node 99 at (472,
// 472), inside the 512x512 view.
CCPoint placeOf(int i)
{
    return CCPoint((float)(40 + (i % 10) * 48), (float)(40 + (i / 10) * 48));
}

// The root is retained so it outlives the autorelease pool; the static in BM_AnimatedSkeletons
// then keeps it for the whole process.
CCNode* buildSkeletons()
{
    CCNode* root = CCNode::create();
    root->retain();
    for (int i = 0; i < kNodes; i++)
    {
        CCSkeleton* skeleton =
            CCSkeleton::createWithFile((s_dir + "chain.json").c_str(), (s_dir + "sheet.atlas").c_str());
        // On failure the retain is given back, and NULL makes the benchmark skip.
        if (!skeleton)
        {
            root->release();
            return NULL;
        }
        skeleton->setPosition(placeOf(i));
        skeleton->setAnimationByName("sway", 1);
        // Each one at its own phase.
        skeleton->update(i * 0.01f);
        root->addChild(skeleton);
    }
    return root;
}

CCNode* buildBatches()
{
    // All the sprites share this one texture, which is what lets a batch node hold them; it comes
    // from the same image the skeletons' atlas pages.
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage((s_dir + "sheet.png").c_str());
    if (!texture)
    {
        return NULL;
    }
    CCNode* root = CCNode::create();
    root->retain();
    for (int i = 0; i < kNodes; i++)
    {
        // A capacity of kBones lets all 30 sprites fit without the batch node growing.
        CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture, kBones);
        batch->setPosition(placeOf(i));
        for (int b = 0; b < kBones; b++)
        {
            // The cell is chosen as b % 16, the same rule the skeleton's attachments use, so both
            // scenes show the same regions.
            int cell = b % 16;
            CCSprite* sprite = CCSprite::createWithTexture(
                texture, CCRect((float)((cell % 4) * kCell), (float)((cell / 4) * kCell), kCell, kCell));
            // The sprites sit on a 6-column grid 6 pixels apart, so sprite b = 13 is at (6, 12).
            sprite->setPosition(CCPoint((float)(b % 6) * 6, (float)(b / 6) * 6));
            batch->addChild(sprite);
        }
        root->addChild(batch);
    }
    return root;
}

void BM_AnimatedSkeletons(benchmark::State& state)
{
    if (!setUp())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    // The static builds the scene only on the first call and keeps it across repetitions. If that
    // first build fails, it stays NULL and every later repetition skips.
    static CCNode* root = buildSkeletons();
    if (!root)
    {
        state.SkipWithError("the skeleton did not load");
        return;
    }
    // The children array is fetched once because the loop never adds or removes children.
    CCArray* children = root->getChildren();
    for (auto _ : state)
    {
        glClear(GL_COLOR_BUFFER_BIT);
        for (unsigned int i = 0; i < children->count(); i++)
        {
            // Each skeleton advances one 60th of a second per measured frame.
            static_cast<CCSkeleton*>(children->objectAtIndex(i))->update(1.0f / 60);
        }
        root->visit();
        // glFinish waits for the renderer, so each iteration's time includes the drawing work and
        // not just its submission.
        glFinish();
    }
    // Clearing the engine's GL state cache makes the next benchmark, in whatever order the runs
    // interleave, re-bind its own program and textures.
    ccGLInvalidateStateCache();
    // The item count is bones drawn, so 100 iterations count 100 * 100 * 30 = 300000.
    state.SetItemsProcessed(state.iterations() * kNodes * kBones);
}

void BM_StillBatchNodes(benchmark::State& state)
{
    if (!setUp())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    static CCNode* root = buildBatches();
    if (!root)
    {
        state.SkipWithError("the sheet did not load");
        return;
    }
    for (auto _ : state)
    {
        glClear(GL_COLOR_BUFFER_BIT);
        root->visit();
        glFinish();
    }
    ccGLInvalidateStateCache();
    state.SetItemsProcessed(state.iterations() * kNodes * kBones);
}

// Real time is measured because the wait in glFinish is time the main thread spends blocked, not
// computing.
void frameRuns(benchmark::internal::Benchmark* b)
{
    b->Repetitions(12)->MinTime(0.2)->UseRealTime()->Unit(benchmark::kMillisecond)->Apply(keepFastest);
}

BENCHMARK(BM_StillBatchNodes)->Apply(frameRuns);
BENCHMARK(BM_AnimatedSkeletons)->Apply(frameRuns);

} // namespace

int main(int argc, char** argv)
{
    if (!initializeInterleaved(argc, argv))
    {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // A value that is not above zero is treated below as a scene that did not run.
    double batches = reporter.fastest["BM_StillBatchNodes"];
    double skeletons = reporter.fastest["BM_AnimatedSkeletons"];
    if (batches <= 0 || skeletons <= 0)
    {
        std::printf("ratios: not both scenes ran\n");
        return 0;
    }
    // This prints the ratio of the fastest frame times against a limit of 2.0; for example, 3.0 ms
    // against 2.0 ms gives 1.5.
    printAtMost("frame time, 100 animated skeletons / 100 still batch nodes", skeletons / batches, 2.0);
    // The CPU ratio is printed only when the divisor is above zero.
    double batchesCpu = reporter.fastestCpu["BM_StillBatchNodes"];
    if (batchesCpu > 0)
    {
        std::printf("main-thread time, skeletons / batch nodes: %.3f\n",
                    reporter.fastestCpu["BM_AnimatedSkeletons"] / batchesCpu);
    }
    return 0;
}
