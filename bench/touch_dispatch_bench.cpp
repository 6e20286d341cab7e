// One touch dispatched through a running scene of 5,000 nodes, 1,000 of which have node touch
// handlers, against a plain loop that runs the same 1,000 handlers one after the other, in the
// same run. The handlers do what a button does: convert the touch into their node's space and
// test it against their rectangle (the touch misses them all, so every handler is offered it).
// A second pair repeats both with handlers that answer at once, which shows the bare cost of the
// walk. Prints the ratios tree / loop (fastest CPU time per iteration) at the end.
#include "CCDirector.h"
#include "base_nodes/CCNode.h"
#include "cocoa/CCSet.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchDispatcher.h"
#include "touch_dispatcher/CCTouchHandler.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

using namespace cocos2d;
using namespace benchsupport;

namespace
{

const int kGroups = 50;
const int kNodesPerGroup = 99; // 50 + 50 * 99 = 5,000 nodes under the scene
const int kHandlerEvery = 5;   // every fifth node: 1,000 handlers

bool s_hitTest = true;

// A node that is its own single-touch delegate.
class TouchTarget : public CCNode, public CCTouchDelegate
{
public:
    virtual bool ccTouchBegan(CCTouch* pTouch, CCEvent*)
    {
        if (!s_hitTest)
        {
            return false;
        }
        CCPoint p = convertTouchToNodeSpace(pTouch);
        return CCRect(0, 0, m_obContentSize.width, m_obContentSize.height).containsPoint(p);
    }
};

struct Fixture
{
    CCScene* scene;
    std::vector<CCTargetedTouchHandler*> handlers;
    CCTouch* touch;
    CCSet* touches;
};

CCNode* makeNode(int i, std::vector<CCTargetedTouchHandler*>& handlers)
{
    CCNode* node;
    if (i % kHandlerEvery == 0)
    {
        TouchTarget* target = new TouchTarget();
        target->registerNodeTouchHandler(target, 0, true);
        handlers.push_back(target->getNodeTouchHandler());
        node = target;
    }
    else
    {
        node = new CCNode();
    }
    node->init();
    node->setPosition(CCPoint((float)(i % 37) * 10, (float)(i % 23) * 10));
    node->setContentSize(CCSize(10, 10));
    node->setAnchorPoint(CCPoint(0.5f, 0.5f));
    return node;
}

Fixture& shared()
{
    static Fixture* f = NULL;
    if (!f)
    {
        f = new Fixture();
        f->scene = CCScene::create();
        int n = 0;
        for (int g = 0; g < kGroups; g++)
        {
            CCNode* group = makeNode(n++, f->handlers);
            f->scene->addChild(group, g % 3 - 1);
            for (int c = 0; c < kNodesPerGroup; c++)
            {
                CCNode* child = makeNode(n++, f->handlers);
                group->addChild(child, c % 3 - 1);
                child->release();
            }
            group->release();
        }
        CCDirector* director = CCDirector::sharedDirector();
        director->runWithScene(f->scene);
        director->mainLoop();

        // Far away from every node: nobody claims it, so every handler is offered it.
        f->touch = new CCTouch();
        f->touch->setTouchInfo(1, -5000, -5000);
        f->touches = new CCSet();
        f->touches->addObject(f->touch);
    }
    return *f;
}

void runTree(benchmark::State& state, bool hitTest)
{
    Fixture& f = shared();
    s_hitTest = hitTest;
    CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher();
    dispatcher->touches(f.touches, NULL, CCTOUCHBEGAN);
    for (auto _ : state)
    {
        dispatcher->touches(f.touches, NULL, CCTOUCHBEGAN);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)f.handlers.size());
}

void runLoop(benchmark::State& state, bool hitTest)
{
    Fixture& f = shared();
    s_hitTest = hitTest;
    int claimed = 0;
    for (auto _ : state)
    {
        for (CCTargetedTouchHandler* h : f.handlers)
        {
            claimed += CCNode::handleTouchWithNodeHandler(h, f.touch, NULL, CCTOUCHBEGAN);
        }
        benchmark::DoNotOptimize(claimed);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)f.handlers.size());
}

void BM_TreeHitTest(benchmark::State& state)
{
    runTree(state, true);
}
void BM_LoopHitTest(benchmark::State& state)
{
    runLoop(state, true);
}
void BM_TreeBare(benchmark::State& state)
{
    runTree(state, false);
}
void BM_LoopBare(benchmark::State& state)
{
    runLoop(state, false);
}

// Many short repetitions, interleaved at random, judged by their fastest run: load on the machine
// only ever adds time. The ratios use CPU time: the benchmark is single-threaded, and time the
// process spends waiting for a core on a busy machine is not the dispatch's.
BENCHMARK(BM_TreeHitTest)->Repetitions(15)->MinTime(0.05)->Apply(keepFastest);
BENCHMARK(BM_LoopHitTest)->Repetitions(15)->MinTime(0.05)->Apply(keepFastest);
BENCHMARK(BM_TreeBare)->Repetitions(15)->MinTime(0.05)->Apply(keepFastest);
BENCHMARK(BM_LoopBare)->Repetitions(15)->MinTime(0.05)->Apply(keepFastest);

} // namespace

int main(int argc, char** argv)
{
    if (!initializeInterleaved(argc, argv))
    {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    double tree = reporter.fastestCpu["BM_TreeHitTest"];
    double loop = reporter.fastestCpu["BM_LoopHitTest"];
    double treeBare = reporter.fastestCpu["BM_TreeBare"];
    double loopBare = reporter.fastestCpu["BM_LoopBare"];
    if (tree > 0 && loop > 0)
    {
        printAtMost("ratio tree / plain loop, hit-testing handlers", tree / loop, 3.0, 2);
    }
    if (treeBare > 0 && loopBare > 0)
    {
        std::printf("ratio tree / plain loop, handlers answering at once: %.2f (the walk's own cost)\n",
                    treeBare / loopBare);
    }
    return 0;
}
