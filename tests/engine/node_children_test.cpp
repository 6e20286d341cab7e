// Children of a node: order by z-order and arrival, reordering, tags, removal while handlers run.
#include "node_test_support.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace cocos2d;
using nodetest::CountingNode;

namespace
{

class NodeChildrenTest : public nodetest::NodeTest
{
protected:
    std::vector<std::string> log;

    // The names of the children of parent, in their current (sorted) order.
    static std::vector<std::string> childNames(CCNode* parent)
    {
        parent->sortAllChildren();
        std::vector<std::string> names;
        CCObject* obj = NULL;
        CCARRAY_FOREACH(parent->getChildren(), obj)
        {
            names.push_back(static_cast<CountingNode*>(obj)->name);
        }
        return names;
    }

    std::vector<std::string> drawsOfOneVisit(CCNode* root)
    {
        log.clear();
        root->visit();
        return log;
    }
};

struct ZOrderCase
{
    const char* label;
    std::vector<std::pair<std::string, int>> added; // name and z-order, in order of addition
    std::vector<std::string> expectedDraws;         // the parent is "P"
};

TEST_F(NodeChildrenTest, ChildrenAreDrawnByZOrderThenArrivalWithNegativeOnesBeforeTheParent)
{
    const ZOrderCase cases[] = {
        {"all equal keep arrival order",
         {{"a", 0}, {"b", 0}, {"c", 0}},
         {"draw:P", "draw:a", "draw:b", "draw:c"}},
        {"mixed",
         {{"a", 0}, {"b", -1}, {"c", 0}, {"d", 2}, {"e", -1}, {"f", 0}},
         {"draw:b", "draw:e", "draw:P", "draw:a", "draw:c", "draw:f", "draw:d"}},
        {"descending",
         {{"a", 3}, {"b", 2}, {"c", 1}, {"d", -5}},
         {"draw:d", "draw:P", "draw:c", "draw:b", "draw:a"}},
        {"only negative", {{"a", -1}, {"b", -2}}, {"draw:b", "draw:a", "draw:P"}},
    };
    for (const ZOrderCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        CountingNode* parent = CountingNode::make("P", &log);
        for (const auto& child : c.added)
        {
            parent->addChild(CountingNode::make(child.first, &log), child.second);
        }
        EXPECT_EQ(drawsOfOneVisit(parent), c.expectedDraws);
    }
}

TEST_F(NodeChildrenTest, ReorderingPutsAChildOnTopOfItsNewZOrderAndSurvivesVisits)
{
    CountingNode* parent = CountingNode::make("P", &log);
    CountingNode* a = CountingNode::make("a", &log);
    CountingNode* d = CountingNode::make("d", &log);
    parent->addChild(a, 0);
    parent->addChild(CountingNode::make("b", &log), 0);
    parent->addChild(CountingNode::make("c", &log), 0);
    parent->addChild(d, 1);

    // A visit resets the arrival numbers; the order must not change because of it.
    parent->visit();
    EXPECT_EQ(childNames(parent), (std::vector<std::string>{"a", "b", "c", "d"}));

    // Same z-order again: a goes last among its equals.
    parent->reorderChild(a, 0);
    EXPECT_EQ(childNames(parent), (std::vector<std::string>{"b", "c", "a", "d"}));
    EXPECT_EQ(a->getZOrder(), 0);

    // setZOrder on the child reorders it in its parent.
    d->setZOrder(-1);
    EXPECT_EQ(childNames(parent), (std::vector<std::string>{"d", "b", "c", "a"}));

    // A child added after a visit goes after the visited children of its z-order.
    parent->visit();
    parent->addChild(CountingNode::make("e", &log), 0);
    EXPECT_EQ(childNames(parent), (std::vector<std::string>{"d", "b", "c", "a", "e"}));
    EXPECT_EQ(parent->getChildrenCount(), 5u);
}

TEST_F(NodeChildrenTest, TagsFindAndRemoveChildren)
{
    CountingNode* parent = CountingNode::make("P", &log);
    CountingNode* a = CountingNode::make("a", &log);
    CountingNode* b = CountingNode::make("b", &log);
    parent->addChild(a, 0, 7);
    parent->addChild(b, 0, 8);
    EXPECT_EQ(parent->getChildByTag(7), a);
    EXPECT_EQ(parent->getChildByTag(8), b);
    EXPECT_EQ(parent->getChildByTag(9), (CCNode*)NULL);

    b->retain();
    log.clear();
    parent->removeChildByTag(8, true);
    EXPECT_EQ(parent->getChildByTag(8), (CCNode*)NULL);
    EXPECT_EQ(b->getParent(), (CCNode*)NULL);
    EXPECT_EQ(log, (std::vector<std::string>{"cleanup:b"}));

    // Removing a tag that is not there changes nothing.
    parent->removeChildByTag(8, true);
    EXPECT_EQ(parent->getChildrenCount(), 1u);
    b->release();

    // Without a parent, removeFromParent does nothing.
    log.clear();
    b->removeFromParent();
    EXPECT_TRUE(log.empty());
}

TEST_F(NodeChildrenTest, ChildrenOfARunningParentEnterAndLeaveTheStage)
{
    CountingNode* parent = CountingNode::make("P", &log);
    parent->onEnter();
    ASSERT_TRUE(parent->isRunning());

    CountingNode* a = CountingNode::make("a", &log);
    CountingNode* grandchild = CountingNode::make("g", &log);
    a->addChild(grandchild);
    log.clear();
    parent->addChild(a);
    EXPECT_TRUE(a->isRunning());
    EXPECT_TRUE(grandchild->isRunning());
    EXPECT_EQ(log, (std::vector<std::string>{"enter:a", "enter:g"}));

    a->retain();
    log.clear();
    parent->removeChild(a, false);
    EXPECT_FALSE(a->isRunning());
    EXPECT_FALSE(grandchild->isRunning());
    EXPECT_EQ(log, (std::vector<std::string>{"exit:a", "exit:g"}));
    a->release();
}

TEST_F(NodeChildrenTest, HandlersMayRemoveSiblingsWhileAllChildrenAreRemoved)
{
    CountingNode* parent = CountingNode::make("P", &log);
    CountingNode* a = CountingNode::make("a", &log);
    CountingNode* b = CountingNode::make("b", &log);
    CountingNode* c = CountingNode::make("c", &log);
    CountingNode* d = CountingNode::make("d", &log);
    parent->addChild(a);
    parent->addChild(b);
    parent->addChild(c);
    parent->addChild(d);
    parent->onEnter();

    // a's cleanup removes its sibling c; b removes itself while it leaves the stage. b and c are
    // held by their parent only, so each dies the moment it is removed: the walk over the
    // children must neither skip d nor touch b or c afterwards.
    a->onCleanupHook = [parent, c](CountingNode*) { parent->removeChild(c, true); };
    b->onExitHook = [](CountingNode* self) { self->removeFromParent(); };
    parent->retain();
    a->retain();
    d->retain();
    nodetest::NodeTest::TearDown();

    log.clear();
    parent->removeAllChildrenWithCleanup(true);

    EXPECT_EQ(parent->getChildrenCount(), 0u);
    for (CountingNode* n : {a, d})
    {
        EXPECT_EQ(n->getParent(), (CCNode*)NULL) << n->name;
        EXPECT_FALSE(n->isRunning()) << n->name;
    }
    // Every child left the stage and was cleaned up exactly once.
    for (const char* name : {"a", "b", "c", "d"})
    {
        EXPECT_EQ(std::count(log.begin(), log.end(), std::string("exit:") + name), 1) << name;
        EXPECT_EQ(std::count(log.begin(), log.end(), std::string("cleanup:") + name), 1) << name;
    }
    a->release();
    d->release();
    parent->release();
}

TEST_F(NodeChildrenTest, AChildAddedByAHandlerDuringRemovalStays)
{
    CountingNode* parent = CountingNode::make("P", &log);
    CountingNode* a = CountingNode::make("a", &log);
    CountingNode* late = CountingNode::make("late", &log);
    parent->addChild(a);
    a->onCleanupHook = [parent, late](CountingNode*) { parent->addChild(late); };

    parent->removeAllChildrenWithCleanup(true);
    ASSERT_EQ(parent->getChildrenCount(), 1u);
    EXPECT_EQ(parent->getChildren()->objectAtIndex(0), late);
    EXPECT_EQ(late->getParent(), parent);
}

TEST_F(NodeChildrenTest, AChildWithAParentCannotBeAddedElsewhere)
{
    CountingNode* first = CountingNode::make("first", &log);
    CountingNode* second = CountingNode::make("second", &log);
    CountingNode* child = CountingNode::make("child", &log);
    first->addChild(child);

    // Debug builds stop at the assertion; release builds refuse the call.
    EXPECT_DEBUG_DEATH(second->addChild(child), "");
    EXPECT_EQ(child->getParent(), first);
    EXPECT_EQ(second->getChildrenCount(), 0u);
    EXPECT_EQ(first->getChildrenCount(), 1u);
}

TEST_F(NodeChildrenTest, ChildrenOutlivingTheirParentForgetIt)
{
    CountingNode* parent = CountingNode::make("P", &log);
    CountingNode* child = CountingNode::make("c", &log);
    parent->retain();
    parent->addChild(child);
    child->retain();
    nodetest::NodeTest::TearDown(); // drain: the parent now lives on our reference only
    parent->release();
    EXPECT_EQ(child->getParent(), (CCNode*)NULL);
    child->release();
}

} // namespace
