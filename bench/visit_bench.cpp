// Visiting a tree of 10,000 nodes (transforms computed on the matrix stack, nothing drawn) three
// ways in one run: without a visitor, with a visitor that accepts every node, and with one that
// prunes half of the subtrees. Prints the ratios to the visit without a visitor at the end.
#include "base_nodes/CCNode.h"
#include "kazmath/GL/matrix.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace cocos2d;
using namespace benchsupport;

namespace
{

const int kChildren = 100;
const int kGrandchildrenPerChild = 99; // 100 + 100 * 99 = 10,000 nodes under the root

class AcceptAllVisitor : public NodeVisitor
{
public:
    virtual bool visit(CCNode*) { return true; }
};

// Declines every other child of the root, with its subtree: half of the tree.
class PruneHalfVisitor : public NodeVisitor
{
public:
    explicit PruneHalfVisitor(CCNode* root) : m_pRoot(root) {}
    virtual bool visit(CCNode* node) { return node->getParent() != m_pRoot || (node->getTag() & 1) == 0; }

private:
    CCNode* m_pRoot;
};

CCNode* makeNode(int i)
{
    CCNode* node = new CCNode();
    node->init();
    // Every node has a transform of its own, so the matrix work is real.
    node->setPosition(CCPoint((float)(i % 37), (float)(i % 23)));
    node->setRotation((float)(i % 360));
    node->setScale(1.0f + (i % 5) * 0.1f);
    node->setContentSize(CCSize(10, 10));
    node->setAnchorPoint(CCPoint(0.5f, 0.5f));
    return node;
}

CCNode* buildTree()
{
    CCNode* root = makeNode(0);
    int n = 1;
    for (int c = 0; c < kChildren; c++)
    {
        CCNode* child = makeNode(n++);
        root->addChild(child, c % 3 - 1, c);
        for (int g = 0; g < kGrandchildrenPerChild; g++)
        {
            CCNode* grandchild = makeNode(n++);
            child->addChild(grandchild, g % 3 - 1, g);
            grandchild->release();
        }
        child->release();
    }
    return root;
}

CCNode* sharedTree()
{
    static CCNode* root = buildTree();
    return root;
}

void visitTree(benchmark::State& state, NodeVisitor* visitor)
{
    CCNode* root = sharedTree();
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    // One visit first, so every variant starts from sorted children and cached transforms.
    root->visit(visitor);
    for (auto _ : state)
    {
        root->visit(visitor);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (1 + kChildren * (1 + kGrandchildrenPerChild)));
}

void BM_VisitNoVisitor(benchmark::State& state)
{
    visitTree(state, NULL);
}

void BM_VisitAcceptAll(benchmark::State& state)
{
    AcceptAllVisitor visitor;
    visitTree(state, &visitor);
}

void BM_VisitPruneHalf(benchmark::State& state)
{
    PruneHalfVisitor visitor(sharedTree());
    visitTree(state, &visitor);
}

// Many short repetitions, interleaved at random between the three variants, and judged by their
// fastest run: load on the machine only ever adds time, and it hits all three alike.
BENCHMARK(BM_VisitNoVisitor)->Repetitions(15)->MinTime(0.05)->Apply(keepFastest);
BENCHMARK(BM_VisitAcceptAll)->Repetitions(15)->MinTime(0.05)->Apply(keepFastest);
BENCHMARK(BM_VisitPruneHalf)->Repetitions(15)->MinTime(0.05)->Apply(keepFastest);

} // namespace

int main(int argc, char** argv)
{
    if (!initializeInterleaved(argc, argv))
    {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    double none = reporter.fastest["BM_VisitNoVisitor"];
    double all = reporter.fastest["BM_VisitAcceptAll"];
    double half = reporter.fastest["BM_VisitPruneHalf"];
    if (none <= 0 || all <= 0 || half <= 0)
    {
        std::printf("ratios: not all three visits ran\n");
        return 0;
    }
    printAtMost("ratio accept-all / no visitor", all / none, 1.10);
    printAtMost("ratio prune-half / no visitor", half / none, 0.60);
    return 0;
}
