/*
 * Exercises the engine's reference counting and its containers. Autorelease pools are pushed and
 * popped by hand, and Tracked counts destructor runs so each test can see exactly when the last
 * reference goes. The tests cover CCDictionary key order, value replacement, removal while
 * iterating and integer keys, then CCArray retain and release and its order operations, and
 * finally the parsing of plist geometry strings. PoolTest gives every test its own pool, so a test
 * that pops that pool early must push a fresh one before returning.
 */
#include "cocoa/CCArray.h"
#include "cocoa/CCAutoreleasePool.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCNS.h"
#include "cocoa/CCString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

USING_NS_CC;

namespace
{
// Counts destructions so tests can see exactly when the last reference went.
class Tracked : public CCObject
{
public:
    // The counter is held by pointer, so it must outlive the object; each destructor run adds one.
    explicit Tracked(int* destroyed) : m_pDestroyed(destroyed) {}
    ~Tracked() { ++*m_pDestroyed; }

private:
    int* m_pDestroyed;
};

// Every test runs inside its own pool, so nothing leaks into the next one.
class PoolTest : public ::testing::Test
{
protected:
    void SetUp() override { CCPoolManager::sharedPoolManager()->push(); }
    void TearDown() override { CCPoolManager::sharedPoolManager()->pop(); }
};

// Collects string keys in the order CCDICT_FOREACH yields them, so it suits string-keyed
// dictionaries only.
std::vector<std::string> keysInOrder(CCDictionary* dict)
{
    std::vector<std::string> keys;
    CCDictElement* el = NULL;
    CCDICT_FOREACH(dict, el)
    {
        keys.push_back(el->getStrKey());
    }
    return keys;
}
} // namespace

TEST_F(PoolTest, AutoreleaseHoldsOneReferenceUntilThePoolIsPopped)
{
    int destroyed = 0;
    Tracked* obj = new Tracked(&destroyed);
    // new gives a count of 1, and autorelease hands that reference to the pool without adding one;
    // retain then makes 2.
    obj->autorelease();
    obj->retain();
    EXPECT_EQ(2u, obj->retainCount());

    // Popping the fixture's pool gives back only the pool's reference and leaves the test's own.
    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(0, destroyed);
    EXPECT_EQ(1u, obj->retainCount());

    obj->release();
    EXPECT_EQ(1, destroyed);
    // Pushed again so that TearDown has a pool to pop.
    CCPoolManager::sharedPoolManager()->push();
}

TEST_F(PoolTest, InnerPoolDrainsOnlyItsOwnObjects)
{
    int outerGone = 0, innerGone = 0;
    (new Tracked(&outerGone))->autorelease();

    CCPoolManager::sharedPoolManager()->push();
    // The count is 1 from new and 2 after retain; each autorelease adds a pool entry, so the pop
    // releases twice and reaches 0.
    Tracked* twice = new Tracked(&innerGone);
    twice->retain();
    twice->autorelease();
    twice->autorelease();
    CCPoolManager::sharedPoolManager()->pop();

    // Autoreleased twice: both pool references are given back at the inner pop.
    EXPECT_EQ(1, innerGone);
    EXPECT_EQ(0, outerGone);

    // Popping the fixture's pool frees the object autoreleased there at the start.
    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(1, outerGone);
    CCPoolManager::sharedPoolManager()->push();
}

TEST_F(PoolTest, ObjectDeletedWhileInPoolIsForgottenByThePool)
{
    int destroyed = 0;
    Tracked* obj = new Tracked(&destroyed);
    obj->retain();
    obj->autorelease();
    // The pool's reference and the caller's: the pool must not touch the object after it is gone.
    obj->release();
    obj->release();
    EXPECT_EQ(1, destroyed);
    // destroyed staying at 1 shows the pop did not run the destructor a second time.
    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(1, destroyed);
    CCPoolManager::sharedPoolManager()->push();
}

TEST_F(PoolTest, ObjectsAutoreleasedWhileDrainingAreReleasedWithThePool)
{
    int destroyed = 0;
    // Its destructor autoreleases a fresh object into the pool being drained.
    class Spawner : public CCObject
    {
    public:
        explicit Spawner(int* d) : m_pD(d) {}
        ~Spawner() { (new Tracked(m_pD))->autorelease(); }
        int* m_pD;
    };
    // An inner pool, so that only this pop decides the spawned object's fate; TearDown's later pop
    // would hide whether it was released here.
    CCPoolManager::sharedPoolManager()->push();
    (new Spawner(&destroyed))->autorelease();
    CCPoolManager::sharedPoolManager()->pop();
    // The spawned object is already gone after this pop rather than left for a later one.
    EXPECT_EQ(1, destroyed);
}

TEST_F(PoolTest, DictionaryKeepsInsertionOrderAndReplaceMovesKeyToTheEnd)
{
    CCDictionary* dict = CCDictionary::create();
    CCString* a = CCString::create("a");
    CCString* b = CCString::create("b");
    dict->setObject(a, "k1");
    dict->setObject(b, "k2");
    dict->setObject(CCString::create("c"), "k3");
    EXPECT_EQ((std::vector<std::string>{"k1", "k2", "k3"}), keysInOrder(dict));
    EXPECT_EQ(2u, a->retainCount());

    // Same key, same object: nothing changes.
    dict->setObject(a, "k1");
    EXPECT_EQ(2u, a->retainCount());
    EXPECT_EQ((std::vector<std::string>{"k1", "k2", "k3"}), keysInOrder(dict));

    // Same key, new object: the old one is released, the key is re-added last.
    dict->setObject(b, "k1");
    // a keeps only the pool's reference; b now has the pool's plus one for each of keys k2 and k1,
    // which makes 3.
    EXPECT_EQ(1u, a->retainCount());
    EXPECT_EQ(3u, b->retainCount());
    EXPECT_EQ(3u, dict->count());
    EXPECT_EQ((std::vector<std::string>{"k2", "k3", "k1"}), keysInOrder(dict));
    EXPECT_EQ(b, dict->objectForKey("k1"));

    // allKeys follows the same order, so after the replace k2 comes first and k1 last.
    CCArray* keys = dict->allKeys();
    ASSERT_EQ(3u, keys->count());
    EXPECT_STREQ("k2", ((CCString*)keys->objectAtIndex(0))->getCString());
    EXPECT_STREQ("k1", ((CCString*)keys->objectAtIndex(2))->getCString());
}

TEST_F(PoolTest, DictionaryReplaceWhenTheOldValueOwnsTheNewOne)
{
    int destroyed = 0;
    CCDictionary* dict = CCDictionary::create();
    // Each object ends with one reference: new gives 1, each setObject adds 1, and each release
    // takes one back, so the dictionary holds holder and holder holds inner.
    CCDictionary* holder = new CCDictionary();
    Tracked* inner = new Tracked(&destroyed);
    holder->setObject(inner, "inner");
    inner->release();
    dict->setObject(holder, "k");
    holder->release();

    // Only the old value keeps `inner` alive; replacing must not free it on the way.
    dict->setObject(inner, "k");
    // Had holder been released before inner was retained, holder's destruction would have taken
    // inner to 0 and freed it here.
    EXPECT_EQ(0, destroyed);
    EXPECT_EQ(inner, dict->objectForKey("k"));
    // After the swap only the dictionary holds inner.
    EXPECT_EQ(1u, inner->retainCount());
    dict->removeObjectForKey("k");
    EXPECT_EQ(1, destroyed);
}

TEST_F(PoolTest, RemovalDuringForeachVisitsEveryOtherElementOnce)
{
    struct Case
    {
        const char* removeWhenAt;
        const char* removeKey;
        std::vector<std::string> visited;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"b", "b", {"a", "b", "c", "d"}, {"a", "c", "d"}}, // the current element
        {"a", "d", {"a", "b", "c"}, {"a", "b", "c"}},      // a later one is skipped
        {"c", "a", {"a", "b", "c", "d"}, {"b", "c", "d"}}, // an earlier one
        {"d", "d", {"a", "b", "c", "d"}, {"a", "b", "c"}}, // the last, while on it
    };
    for (const Case& c : cases)
    {
        CCDictionary* dict = CCDictionary::create();
        for (const char* k : {"a", "b", "c", "d"})
            dict->setObject(CCString::create(k), k);
        std::vector<std::string> visited;
        CCDictElement* el = NULL;
        // The walk must carry on correctly when the current element, or any other, is removed
        // inside its body.
        CCDICT_FOREACH(dict, el)
        {
            visited.push_back(el->getStrKey());
            // The removal happens once, when the walk reaches removeWhenAt; in the second case d
            // goes while the walk is at a, so d is never visited.
            if (visited.back() == c.removeWhenAt)
                dict->removeObjectForKey(c.removeKey);
        }
        EXPECT_EQ(c.visited, visited) << "removing " << c.removeKey << " at " << c.removeWhenAt;
        EXPECT_EQ(c.left, keysInOrder(dict));
    }
}

TEST_F(PoolTest, IntegerKeyedDictionary)
{
    CCDictionary* dict = CCDictionary::create();
    // Integer keys are passed as intptr_t, and a negative one works like any other.
    dict->setObject(CCString::create("x"), (intptr_t)-7);
    dict->setObject(CCString::create("y"), (intptr_t)42);
    EXPECT_STREQ("x", dict->valueForKey((intptr_t)-7)->getCString());
    // For a missing key, valueForKey still gives an object whose text is empty, while objectForKey
    // gives NULL.
    EXPECT_STREQ("", dict->valueForKey((intptr_t)5)->getCString());
    EXPECT_EQ(NULL, dict->objectForKey((intptr_t)5));
    dict->removeObjectForKey((intptr_t)-7);
    EXPECT_EQ(1u, dict->count());
    CCArray* keys = dict->allKeys();
    ASSERT_EQ(1u, keys->count());
    EXPECT_EQ(42, ((CCInteger*)keys->objectAtIndex(0))->getValue());

    CCDictionary* empty = CCDictionary::create();
    // An empty dictionary gives NULL from allKeys, not an empty array.
    EXPECT_EQ(NULL, empty->allKeys());
    EXPECT_EQ(NULL, empty->objectForKey("missing"));
    EXPECT_EQ(NULL, empty->randomObject());
}

TEST_F(PoolTest, ArrayRetainsWhatItHoldsAndReleasesWhatItDrops)
{
    int destroyed = 0;
    CCArray* arr = CCArray::createWithCapacity(1);
    std::vector<Tracked*> objs;
    for (int i = 0; i < 5; ++i)
    {
        objs.push_back(new Tracked(&destroyed));
        arr->addObject(objs.back());
        // Each release leaves the array as the sole owner, so dropping an object from the array
        // destroys it.
        objs.back()->release();
    }
    EXPECT_EQ(5u, arr->count());
    EXPECT_GE(arr->capacity(), 5u);

    // Removes objs[1] and shifts the rest down, so the array holds objs 0, 2, 3, 4.
    arr->removeObjectAtIndex(1);
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ(objs[2], arr->objectAtIndex(1));

    // The swap form moves the last element into the hole.
    arr->fastRemoveObjectAtIndex(0);
    EXPECT_EQ(2, destroyed);
    // objs[0] is destroyed and objs[4] fills index 0, giving 4, 2, 3.
    EXPECT_EQ(objs[4], arr->objectAtIndex(0));

    // Not releasing hands the array's reference to the caller.
    arr->removeObject(objs[3], false);
    EXPECT_EQ(2, destroyed);
    EXPECT_EQ(1u, objs[3]->retainCount());
    objs[3]->release();
    EXPECT_EQ(3, destroyed);

    arr->removeAllObjects();
    // removeAllObjects frees the last two, objs[4] and objs[2], bringing the count to 5.
    EXPECT_EQ(5, destroyed);
    EXPECT_EQ(NULL, arr->lastObject());
    EXPECT_EQ(NULL, arr->randomObject());
}

TEST_F(PoolTest, ArrayOrderOperations)
{
    CCArray* arr = CCArray::create();
    CCString* s[5];
    for (int i = 0; i < 5; ++i)
        s[i] = CCString::createWithFormat("%d", i);
    // Joins the strings in array order, so the whole array reads as one string such as 0123.
    auto text = [&]()
    {
        std::string out;
        CCObject* o = NULL;
        CCARRAY_FOREACH(arr, o)
        {
            out += ((CCString*)o)->getCString();
        }
        return out;
    };

    EXPECT_EQ("", text());
    // The array goes 1, 01, 013, 0123: each insert shifts the later elements up by one.
    arr->addObject(s[1]);
    arr->insertObject(s[0], 0);
    arr->insertObject(s[3], 2);
    arr->insertObject(s[2], 2);
    EXPECT_EQ("0123", text());
    EXPECT_EQ(2u, arr->indexOfObject(s[2]));
    EXPECT_EQ(CC_INVALID_INDEX, arr->indexOfObject(s[4]));
    EXPECT_FALSE(arr->containsObject(s[4]));

    arr->reverseObjects();
    EXPECT_EQ("3210", text());
    // 3210 plus 4 is 32104, which reverses to 40123.
    arr->addObject(s[4]);
    arr->reverseObjects();
    EXPECT_EQ("40123", text());

    arr->exchangeObject(s[4], s[3]);
    EXPECT_EQ("30124", text());
    // An object not in the array leaves it untouched.
    arr->exchangeObject(s[4], CCString::create("x"));
    EXPECT_EQ("30124", text());

    unsigned int before = s[0]->retainCount();
    // Index 1 held s[0]; the array releases it and retains s[2], which now appears twice.
    arr->replaceObjectAtIndex(1, s[2]);
    EXPECT_EQ("32124", text());
    EXPECT_EQ(before - 1, s[0]->retainCount());

    // createWithArray gives an equal copy; removing its last element breaks equality, and a
    // comparison with NULL is false.
    CCArray* copy = CCArray::createWithArray(arr);
    EXPECT_TRUE(copy->isEqualToArray(arr));
    copy->removeLastObject();
    EXPECT_FALSE(copy->isEqualToArray(arr));
    EXPECT_FALSE(arr->isEqualToArray(NULL));
}

TEST(CCNSTest, ParsesPlistGeometryStrings)
{
    struct Case
    {
        const char* text;
        CCRect rect;
    };
    // Points and sizes use the same "{a,b}" form; rectangles nest two of them.
    const Case rects[] = {
        {"{{1,2},{3,4}}", CCRectMake(1, 2, 3, 4)},
        {"{{-1.5, 2.25}, {30 , 40}}", CCRectMake(-1.5f, 2.25f, 30, 40)},
        {"{{1,2},{3}}", CCRectZero},
        {"{{1,2}}", CCRectZero},
        {"{1,2,3,4}", CCRectZero},
        {"", CCRectZero},
        {"{{1,2},{3,4}", CCRectZero},
    };
    // Malformed text yields CCRectZero: a missing number, a missing pair, a flat list of four or
    // an unclosed brace; spaces around the numbers are allowed.
    for (const Case& c : rects)
    {
        CCRect r = CCRectFromString(c.text);
        EXPECT_TRUE(r.equals(c.rect)) << c.text;
    }
    EXPECT_TRUE(CCRectFromString(NULL).equals(CCRectZero));

    struct PairCase
    {
        const char* text;
        float a, b;
    };
    const PairCase pairs[] = {
        {"{3,4}", 3, 4},   {"{ -0.5 , 7 }", -0.5f, 7}, {"{3}", 0, 0},
        {"{3,4,5}", 0, 0}, {"{{3,4}}", 0, 0},          {"3,4", 0, 0},
    };
    // The same text is read both as a point and as a size, and both must give the same pair; a
    // wrong count, an extra level of braces or no braces gives zeros.
    for (const PairCase& c : pairs)
    {
        CCPoint p = CCPointFromString(c.text);
        CCSize s = CCSizeFromString(c.text);
        EXPECT_FLOAT_EQ(c.a, p.x) << c.text;
        EXPECT_FLOAT_EQ(c.b, p.y) << c.text;
        EXPECT_FLOAT_EQ(c.a, s.width) << c.text;
        EXPECT_FLOAT_EQ(c.b, s.height) << c.text;
    }
}
