// Frame cost of the scene effects, headless at 960x640, each against its reference in the same run:
//  - 500 sprites under a CCWaves3D on a 32x24 grid, against the same sprites drawn into a render
//    texture with no grid and that texture drawn to the screen (the cost floor of drawing
//    offscreen);
//  - a running CCTransitionCrossFade between two scenes of 500 sprites, against the two scenes
//    drawn one after the other.
// A frame is the whole of it: update, draw, and wait for the renderer to finish. Prints the ratios.
#include "CCApplication.h"
#include "CCDirector.h"
#include "CCEGLView.h"
#include "cocos2d.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

using namespace cocos2d;
using namespace benchsupport;

namespace
{

const int kViewW = 960;
const int kViewH = 640;
const int kSprites = 500;

class QuietApp : public CCApplication
{
public:
    // Every override is empty, so the launch, background, foreground and restart hooks do nothing
    // in this headless run.
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    void restart() override {}
};

// A 32x32 texture with a border and some transparent pixels.
CCTexture2D* spriteTexture()
{
    std::vector<unsigned char> pixels(32 * 32 * 4);
    for (int y = 0; y < 32; y++)
    {
        for (int x = 0; x < 32; x++)
        {
            // Four bytes per pixel in RGBA order: the interior ramps red with x and green with y
            // (at most 30 * 8 = 240, so it fits a byte). Alpha is 0 wherever x*y is a multiple of
            // 11, e.g. x=11, y=5 gives 55, so that pixel is clear, while x=3, y=4 gives 12 % 11 =
            // 1, so it is opaque.
            unsigned char* p = &pixels[(y * 32 + x) * 4];
            bool border = x == 0 || y == 0 || x == 31 || y == 31;
            p[0] = (unsigned char)(border ? 255 : x * 8);
            p[1] = (unsigned char)(border ? 255 : y * 8);
            p[2] = 128;
            p[3] = (unsigned char)((x * y) % 11 == 0 ? 0 : 255);
        }
    }
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 32, 32, CCSizeMake(32, 32));
    return texture;
}

// A scene of sprites spread over the window, with a seed for their places.
CCScene* spriteScene(CCTexture2D* texture, int seed)
{
    CCScene* scene = CCScene::create();
    scene->addChild(CCLayerColor::create(ccc4(20, 30, 40, 255)));
    for (int i = 0; i < kSprites; i++)
    {
        CCSprite* sprite = CCSprite::createWithTexture(texture);
        // The modulo keeps each sprite inside the window, e.g. i=1, seed=2 gives (53+62)%960 = 115
        // and (97+34)%640 = 131.
        sprite->setPosition(
            ccp((float)((i * 53 + seed * 31) % kViewW), (float)((i * 97 + seed * 17) % kViewH)));
        sprite->setRotation((float)((i * 7) % 360));
        scene->addChild(sprite);
    }
    // The scene comes from create(), so this retain keeps it past the autorelease pool; nothing
    // here releases it, so the scenes last for the whole run.
    scene->retain();
    return scene;
}

void moveSprites(CCScene* scene, int frame)
{
    CCArray* children = scene->getChildren();
    // Index 0 is skipped because it is the colour layer that spriteScene adds first. With frame 0,
    // the angle is the one spriteScene set.
    for (unsigned int i = 1; i < children->count(); i++)
    {
        CCNode* sprite = static_cast<CCNode*>(children->objectAtIndex(i));
        sprite->setRotation((float)((i * 7 + frame) % 360));
    }
}

// Built once by world() and shared by every benchmark, so each benchmark draws the same objects.
struct World
{
    CCTexture2D* texture = NULL;
    CCScene* waves = NULL;
    CCWaves3D* wavesAction = NULL;
    CCScene* floor = NULL;
    CCRenderTexture* floorTexture = NULL;
    CCScene* sceneA = NULL;
    CCScene* sceneB = NULL;
    CCTransitionCrossFade* crossFade = NULL;
};

World* world()
{
    static World* w = NULL;
    static bool tried = false;
    // The tried flag means a failed setup is not retried: later calls get the same NULL, and each
    // benchmark then skips.
    if (tried)
    {
        return w;
    }
    tried = true;
    CCEGLView::setStartupOptions(true, kViewW, kViewH);
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    if (!view)
    {
        return NULL;
    }
    new QuietApp();
    view->setDesignResolutionSize(kViewW, kViewH, kResolutionExactFit);
    CCDirector* director = CCDirector::sharedDirector();
    director->setOpenGLView(view);
    CCPoolManager::sharedPoolManager()->push();

    w = new World();
    w->texture = spriteTexture();

    w->waves = spriteScene(w->texture, 1);
    // The long duration and direct calls to update() below let the benchmark choose the wave's
    // progress itself; startWithTarget attaches the grid to the waves scene.
    w->wavesAction = CCWaves3D::create(1000.0f, CCSizeMake(32, 24), 5, 40);
    w->wavesAction->retain();
    w->wavesAction->startWithTarget(w->waves);

    // Seed 1, the same as the waves scene, so both benchmarks draw sprites in the same places.
    w->floor = spriteScene(w->texture, 1);
    w->floorTexture = CCRenderTexture::create(kViewW, kViewH);
    w->floorTexture->retain();
    // Centred at (480, 320), the window-sized texture's sprite covers the whole screen when it is
    // visited.
    w->floorTexture->setPosition(ccp(kViewW / 2, kViewH / 2));

    // The cross-fade runs on stage, from scene A to scene B.
    w->sceneA = spriteScene(w->texture, 2);
    w->sceneB = spriteScene(w->texture, 3);
    // Each mainLoop call runs one frame, so the first makes scene A the running scene, and the
    // second, after replaceScene, makes the cross-fade run. With its 1000 s duration it stays
    // running for the whole benchmark.
    director->runWithScene(w->sceneA);
    director->mainLoop();
    w->crossFade = CCTransitionCrossFade::create(1000.0f, w->sceneB);
    w->crossFade->retain();
    director->replaceScene(w->crossFade);
    director->mainLoop();
    director->stopAnimation();
    // If setup did not reach this state, w becomes NULL and every benchmark skips instead of
    // timing the wrong drawing.
    if (director->getRunningScene() != w->crossFade || !w->floorTexture->getSprite())
    {
        w = NULL;
    }
    return w;
}

void frameRuns(benchmark::internal::Benchmark* b)
{
    // Real time is used so that the wait in glFinish counts; six repetitions of at least 0.3 s
    // each, and keepFastest keeps the best one.
    b->Repetitions(6)->MinTime(0.3)->UseRealTime()->Unit(benchmark::kMillisecond)->Apply(keepFastest);
}

void BM_Waves3D(benchmark::State& state)
{
    World* w = world();
    if (!w)
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    int frame = 0;
    for (auto _ : state)
    {
        glClear(GL_COLOR_BUFFER_BIT);
        moveSprites(w->waves, frame);
        // Progress cycles every 600 frames: frame 300 gives 0.5, and frame 600 starts again at 0.
        w->wavesAction->update((float)((frame++ % 600) / 600.0));
        w->waves->visit();
        // Waits for the renderer, so that the GPU's work falls inside the timed frame.
        glFinish();
    }
}

void BM_RenderTextureNoGrid(benchmark::State& state)
{
    World* w = world();
    if (!w)
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    int frame = 0;
    for (auto _ : state)
    {
        glClear(GL_COLOR_BUFFER_BIT);
        moveSprites(w->floor, frame++);
        // The scene is drawn into the texture after clearing it to transparent, then the texture's
        // sprite is drawn to the screen.
        w->floorTexture->beginWithClear(0, 0, 0, 0);
        w->floor->visit();
        w->floorTexture->end();
        w->floorTexture->visit();
        glFinish();
    }
}

void BM_CrossFadeRunning(benchmark::State& state)
{
    World* w = world();
    if (!w)
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    int frame = 0;
    for (auto _ : state)
    {
        glClear(GL_COLOR_BUFFER_BIT);
        // The fade's own action moves one opacity per frame.
        CCDirector::sharedDirector()->getActionManager()->update(1.0f / 60);
        moveSprites(w->sceneA, frame);
        moveSprites(w->sceneB, frame++);
        // Visiting the transition draws both scenes with the fade applied.
        w->crossFade->visit();
        glFinish();
    }
}

void BM_TwoScenesOneAfterTheOther(benchmark::State& state)
{
    World* w = world();
    if (!w)
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    int frame = 0;
    for (auto _ : state)
    {
        glClear(GL_COLOR_BUFFER_BIT);
        moveSprites(w->sceneA, frame);
        moveSprites(w->sceneB, frame++);
        // The reference draws the same two scenes directly, with no fade.
        w->sceneA->visit();
        w->sceneB->visit();
        glFinish();
    }
}

BENCHMARK(BM_Waves3D)->Apply(frameRuns);
BENCHMARK(BM_RenderTextureNoGrid)->Apply(frameRuns);
BENCHMARK(BM_CrossFadeRunning)->Apply(frameRuns);
BENCHMARK(BM_TwoScenesOneAfterTheOther)->Apply(frameRuns);

} // namespace

int main(int argc, char** argv)
{
    if (!initializeInterleaved(argc, argv))
    {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    double waves = reporter.fastest["BM_Waves3D"];
    double floor = reporter.fastest["BM_RenderTextureNoGrid"];
    double fade = reporter.fastest["BM_CrossFadeRunning"];
    double two = reporter.fastest["BM_TwoScenesOneAfterTheOther"];
    // A value that is not above zero means that scene gave no time, so no ratio is printed.
    if (waves <= 0 || floor <= 0 || fade <= 0 || two <= 0)
    {
        std::printf("ratios: not every scene ran\n");
        return 0;
    }
    // Each ratio is checked against a bound of 1.5; e.g. 12 ms against 10 ms gives 1.2, which is
    // within it.
    printAtMost("frame time, 500 sprites under CCWaves3D 32x24 / drawn into a render texture", waves / floor,
                1.5);
    printAtMost("frame time, running CCTransitionCrossFade / the two scenes one after the other", fade / two,
                1.5);
    return 0;
}
