// A visitor passed to visit() prunes the traversal: a declined node is skipped with its subtree.
#include "node_test_support.h"

#include "kazmath/GL/matrix.h"

#include <set>
#include <string>
#include <vector>

using namespace cocos2d;
using nodetest::CountingNode;

namespace
{

// Declines the nodes named in its set, and logs every node it is asked about.
class DecliningVisitor : public NodeVisitor
{
public:
    explicit DecliningVisitor(std::set<std::string> declined) : m_declined(std::move(declined)) {}
    // Records each node it is asked about, then accepts it unless its name is in the declined set.
    // The cast assumes every node in the tree is a CountingNode, which holds for the fixture's
    // tree.
    virtual bool visit(CCNode* node)
    {
        const std::string& name = static_cast<CountingNode*>(node)->name;
        asked.push_back(name);
        return m_declined.count(name) == 0;
    }
    // Names in the order the visitor was asked. A full traversal asks root first, then each child
    // in z order, finishing that child's subtree before the next.
    std::vector<std::string> asked;

private:
    std::set<std::string> m_declined;
};

class NodeVisitorTest : public nodetest::NodeTest
{
protected:
    // Shared by every node of the tree, each of which appends "draw:<name>" when it draws. It is
    // cleared before each traversal so that only that traversal's draws are compared.
    std::vector<std::string> log;
    CountingNode* root = NULL;
    CountingNode* below = NULL;
    CountingNode* middle = NULL;
    CountingNode* above = NULL;

    // root
    //  |- below (z -1)
    //  |- middle (z 0)
    //  |    |- m1
    //  |    `- m2
    //  `- above (z 1)
    void SetUp() override
    {
        root = CountingNode::make("root", &log);
        below = CountingNode::make("below", &log);
        middle = CountingNode::make("middle", &log);
        above = CountingNode::make("above", &log);
        // These z orders put below before root's own draw and put middle and above after it,
        // giving the order in all: below, root, middle, m1, m2, above.
        root->addChild(below, -1);
        root->addChild(middle, 0);
        root->addChild(above, 1);
        middle->addChild(CountingNode::make("m1", &log));
        middle->addChild(CountingNode::make("m2", &log));
    }

    // m1 and m2 are not held in fields, so they are fetched from middle's children in the order
    // they were added. Any name not listed falls through to m2.
    CountingNode* byName(const std::string& name)
    {
        if (name == "root")
            return root;
        if (name == "below")
            return below;
        if (name == "middle")
            return middle;
        if (name == "above")
            return above;
        if (name == "m1")
            return static_cast<CountingNode*>(middle->getChildren()->objectAtIndex(0));
        return static_cast<CountingNode*>(middle->getChildren()->objectAtIndex(1));
    }
};

struct PruneCase
{
    const char* label;
    std::set<std::string> invisible;
    bool withVisitor;
    std::set<std::string> declined;
    std::vector<std::string> expectedDraws;
    std::vector<std::string> expectedAsked;
};

TEST_F(NodeVisitorTest, DeclinedNodesAreSkippedWithTheirSubtrees)
{
    const std::vector<std::string> all = {"draw:below", "draw:root", "draw:middle",
                                          "draw:m1",    "draw:m2",   "draw:above"};
    const std::vector<std::string> everyNode = {"root", "below", "middle", "m1", "m2", "above"};
    // For example, declining middle asks about root, below, middle and above but never m1 or m2.
    // It drops the draws of middle, m1 and m2, while below, root and above still draw.
    const PruneCase cases[] = {
        {"null visitor draws all", {}, false, {}, all, {}},
        {"visitor accepting all draws all", {}, true, {}, all, everyNode},
        {"declined inner node hides its subtree",
         {},
         true,
         {"middle"},
         {"draw:below", "draw:root", "draw:above"},
         {"root", "below", "middle", "above"}},
        {"declined leaf hides only itself",
         {},
         true,
         {"m1"},
         {"draw:below", "draw:root", "draw:middle", "draw:m2", "draw:above"},
         everyNode},
        {"declined root hides everything", {}, true, {"root"}, {}, {"root"}},
        {"declined negative child",
         {},
         true,
         {"below"},
         {"draw:root", "draw:middle", "draw:m1", "draw:m2", "draw:above"},
         everyNode},
        // The visitor is asked before the visibility test, invisible or not.
        {"invisible node is still asked about",
         {"middle"},
         true,
         {},
         {"draw:below", "draw:root", "draw:above"},
         {"root", "below", "middle", "above"}},
        {"declined invisible node",
         {"middle"},
         true,
         {"middle"},
         {"draw:below", "draw:root", "draw:above"},
         {"root", "below", "middle", "above"}},
        {"invisible without visitor", {"middle"}, false, {}, {"draw:below", "draw:root", "draw:above"}, {}},
    };
    for (const PruneCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        for (const std::string& name : everyNode)
        {
            // Every node's visibility is set again for each case because all cases share one tree.
            // Otherwise middle, hidden in one case, would stay hidden in the next.
            byName(name)->setVisible(c.invisible.count(name) == 0);
        }
        // A fresh visitor for each case starts with an empty asked list. When withVisitor is false
        // it is never passed, so its list stays empty and matches the case's empty expectation.
        DecliningVisitor visitor(c.declined);
        log.clear();
        root->visit(c.withVisitor ? &visitor : NULL);
        EXPECT_EQ(log, c.expectedDraws);
        EXPECT_EQ(visitor.asked, c.expectedAsked);
    }
}

TEST_F(NodeVisitorTest, PruningLastsOneTraversalAndTheVisitorReachesDraw)
{
    DecliningVisitor visitor({"middle"});
    root->visit(&visitor);
    EXPECT_EQ(middle->draws, 0);
    EXPECT_EQ(root->lastVisitor, &visitor);
    EXPECT_EQ(above->lastVisitor, &visitor);

    log.clear();
    // Visited again with no visitor, every node draws: declining middle earlier left no mark, and
    // each of the six nodes adds one log line.
    root->visit();
    EXPECT_EQ(middle->draws, 1);
    EXPECT_EQ(byName("m1")->draws, 1);
    EXPECT_EQ(root->lastVisitor, (NodeVisitor*)NULL);
    EXPECT_EQ(log.size(), 6u);
}

TEST_F(NodeVisitorTest, ADeclinedNodeIsLeftUntouched)
{
    kmGLMatrixMode(KM_GL_MODELVIEW);
    // The model-view stack depth is taken here and compared after each traversal, so a declined
    // node must not push without popping.
    unsigned int depth = kmGLGetStackDepth(KM_GL_MODELVIEW);

    // An accepted visit resets the order of arrival; a declined one changes nothing.
    middle->setOrderOfArrival(42);
    DecliningVisitor declining({"middle"});
    root->visit(&declining);
    EXPECT_EQ(middle->getOrderOfArrival(), 42u);
    EXPECT_EQ(kmGLGetStackDepth(KM_GL_MODELVIEW), depth);

    DecliningVisitor accepting({});
    root->visit(&accepting);
    EXPECT_EQ(middle->getOrderOfArrival(), 0u);
    EXPECT_EQ(kmGLGetStackDepth(KM_GL_MODELVIEW), depth);
}

} // namespace
