// Native classes bound only for the Lua runtime tests: a value type with every member form the
// generator knows, a plain class tree, and engine objects.
#ifndef KESTREL_TESTS_LUA_TEST_TYPES_H
#define KESTREL_TESTS_LUA_TEST_TYPES_H

#include "ccMacros.h"
#include "cocoa/CCArray.h"
#include "tolua_fix.h"

#include <stdexcept>
#include <string>

class TestVec
{
public:
    // s_alive goes up in every constructor and down in the destructor, so a test can check that
    // every TestVec the runtime made has been destroyed; shared() takes its own instance back out
    // of the count.
    static inline int s_alive = 0;
    static inline int s_counter = 0;

    float x = 0;
    float y = 0;
    // Read by operator[], which does not check its index, so only 0 to 2 are valid; the
    // two-argument constructor and operator+ leave all three at zero.
    float values[3] = {0, 0, 0};
    std::string name;

    TestVec() { ++s_alive; }
    TestVec(float ax, float ay) : x(ax), y(ay) { ++s_alive; }
    // Copies values and name as well as x and y, and counts the copy as a live object.
    TestVec(const TestVec& o) : x(o.x), y(o.y), name(o.name)
    {
        values[0] = o.values[0];
        values[1] = o.values[1];
        values[2] = o.values[2];
        ++s_alive;
    }
    ~TestVec() { --s_alive; }

    // Adds only x and y, so the result has zero values and an empty name: (1,2) + (3,4) gives
    // (4,6).
    TestVec operator+(const TestVec& o) const { return TestVec(x + o.x, y + o.y); }
    // Equality ignores values and name, and operator< orders by x alone, so (1,5) < (2,0) is true.
    bool operator==(const TestVec& o) const { return x == o.x && y == o.y; }
    bool operator<(const TestVec& o) const { return x < o.x; }
    float operator[](int i) const { return values[i]; }

    float sum(const float v[3]) const { return v[0] + v[1] + v[2]; }
    // Writes x and y through the two out-pointers, which must both be non-null.
    void split(float* outX, float* outY) const
    {
        *outX = x;
        *outY = y;
    }
    // The integer cast truncates x toward zero: name "a" with x 3.7 gives "a@3".
    std::string describe() const { return name + "@" + std::to_string((int)x); }
    TestVec* self() { return this; }
    // Lives for the process and is not counted among the objects tests make.
    static TestVec* shared()
    {
        // The static local is initialised once, on the first call; the lambda cancels the
        // constructor's increment of s_alive.
        static TestVec* s_pShared = []
        {
            TestVec* v = new TestVec(7, 8);
            --s_alive;
            return v;
        }();
        return s_pShared;
    }
};

class TestShape
{
public:
    virtual ~TestShape() {}
    virtual const char* kind() { return "shape"; }
    int sides = 0;
};

class TestCircle : public TestShape
{
public:
    const char* kind() { return "circle"; }
    float radius() { return 2.5f; }
};

// A module with a variable.
inline int testModuleCounter = 0;

// Engine object: the children array is retained for the node's whole life and released in the
// destructor.
class TestNode : public cocos2d::CCObject
{
public:
    static inline int s_alive = 0;

    TestNode() : m_nTag(0), m_nHandler(0), m_pParent(NULL), m_pChildren(cocos2d::CCArray::create())
    {
        // CCArray::create answers an autoreleased array, so without this retain it would be freed
        // at the end of the frame.
        m_pChildren->retain();
        ++s_alive;
    }
    ~TestNode()
    {
        m_pChildren->release();
        --s_alive;
    }

    static TestNode* create()
    {
        // autorelease leaves the caller without ownership; the node survives only while something
        // else retains it.
        TestNode* node = new TestNode();
        node->autorelease();
        return node;
    }

    int getTag() { return m_nTag; }
    int tag() { return m_nTag; }
    void setTag(int tag) { m_nTag = tag; }
    // The array holds the child; the parent pointer is a plain back pointer and keeps no
    // reference.
    void addChild(TestNode* child)
    {
        m_pChildren->addObject(child);
        child->m_pParent = this;
    }
    // The removed children keep m_pParent pointing at this node.
    void removeAllChildren() { m_pChildren->removeAllObjects(); }
    TestNode* getParent() { return m_pParent; }
    // Linear scan in insertion order: the first child with the tag wins, and NULL means none
    // matched.
    TestNode* getChildByTag(int tag)
    {
        for (unsigned int i = 0; i < m_pChildren->count(); ++i)
        {
            TestNode* child = (TestNode*)m_pChildren->objectAtIndex(i);
            if (child->getTag() == tag)
            {
                return child;
            }
        }
        return NULL;
    }
    cocos2d::CCObject* asObject() { return this; }
    // A new child whose first push is as a const object.
    const TestNode* makeConstChild()
    {
        // Autoreleased, but addChild puts it in this node's array, so it lives as long as it stays
        // a child.
        TestNode* child = TestNode::create();
        addChild(child);
        return child;
    }

    // Stores the handler as a plain int; nothing in this class releases it.
    void setHandler(LUA_FUNCTION handler) { m_nHandler = handler; }
    int getHandler() { return m_nHandler; }

    void throwStd(const char* what) { throw std::runtime_error(what); }
    void raiseLua(const char* what) { throw tolua_LuaError(what); }
    void failAssert(const char* message) { CCAssert(false, message); }

    virtual const char* kind() { return "node"; }

private:
    int m_nTag;
    int m_nHandler;
    TestNode* m_pParent;
    cocos2d::CCArray* m_pChildren;
};

class TestSprite : public TestNode
{
public:
    static TestSprite* create()
    {
        TestSprite* sprite = new TestSprite();
        sprite->autorelease();
        return sprite;
    }
    const char* kind() { return "sprite"; }
    int frame() { return 3; }
};

#endif
