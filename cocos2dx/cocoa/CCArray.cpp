/*
 * Implements CCArray, a reference-counted object array whose storage is a ccArray held in data
 * (num used slots, max capacity, arr the slots); nearly every method forwards to a ccArray
 * function. The static create functions share one pattern: allocate, run an init function, then
 * autorelease on success or delete on failure. The init functions first free whatever data held,
 * so an array can be re-initialised. That is also why the constructors set data to NULL before
 * calling init.
 */
#include "CCArray.h"
#include "CCZone.h"
#include "platform/CCFileUtils.h"
#include <cstdarg>

NS_CC_BEGIN

CCArray::CCArray() : data(NULL)
{
    init();
}

CCArray::CCArray(unsigned int capacity) : data(NULL)
{
    initWithCapacity(capacity);
}

CCArray* CCArray::create()
{
    CCArray* pArray = new CCArray();
    if (pArray && pArray->init())
    {
        pArray->autorelease();
    }
    else
    {
        CC_SAFE_DELETE(pArray);
    }
    return pArray;
}

CCArray* CCArray::createWithObject(CCObject* pObject)
{
    CCArray* pArray = new CCArray();
    if (pArray && pArray->initWithObject(pObject))
    {
        pArray->autorelease();
    }
    else
    {
        CC_SAFE_DELETE(pArray);
    }
    return pArray;
}

CCArray* CCArray::create(CCObject* pObject, ...)
{
    va_list args;
    va_start(args, pObject);
    // The argument list must end with NULL. When the first object is NULL, the result is an empty
    // array.
    CCArray* pArray = create();
    if (pArray && pObject)
    {
        pArray->addObject(pObject);
        CCObject* i = va_arg(args, CCObject*);
        while (i)
        {
            pArray->addObject(i);
            i = va_arg(args, CCObject*);
        }
    }
    va_end(args);
    return pArray;
}

CCArray* CCArray::createWithArray(CCArray* otherArray)
{
    // copy() goes through copyWithZone, which also copies each element, so the two arrays share no
    // objects. autorelease balances the reference that the copy returns.
    CCArray* pRet = (CCArray*)otherArray->copy();
    pRet->autorelease();
    return pRet;
}

CCArray* CCArray::createWithCapacity(unsigned int capacity)
{
    CCArray* pArray = new CCArray();
    if (pArray && pArray->initWithCapacity(capacity))
    {
        pArray->autorelease();
    }
    else
    {
        CC_SAFE_DELETE(pArray);
    }
    return pArray;
}

CCArray* CCArray::createWithContentsOfFile(const char* pFileName)
{
    // The thread-safe variant hands back an array the caller owns. Only this variant autoreleases
    // it, and a NULL result is passed through unchanged.
    CCArray* pRet = CCArray::createWithContentsOfFileThreadSafe(pFileName);
    if (pRet != NULL)
    {
        pRet->autorelease();
    }
    return pRet;
}

CCArray* CCArray::createWithContentsOfFileThreadSafe(const char* pFileName)
{
    return CCFileUtils::sharedFileUtils()->createCCArrayWithContentsOfFile(pFileName);
}

bool CCArray::init()
{
    // The array starts with capacity 1; appends go through the resizing ccArray functions, so the
    // storage grows as needed.
    return initWithCapacity(1);
}

bool CCArray::initWithObject(CCObject* pObject)
{
    ccArrayFree(data);
    bool bRet = initWithCapacity(1);
    if (bRet)
    {
        addObject(pObject);
    }
    return bRet;
}

bool CCArray::initWithObjects(CCObject* pObject, ...)
{
    ccArrayFree(data);
    bool bRet = false;
    do
    {
        CC_BREAK_IF(pObject == NULL);
        va_list args;
        va_start(args, pObject);
        CCArray::initWithCapacity(1);
        addObject(pObject);
        CCObject* i = va_arg(args, CCObject*);
        while (i)
        {
            addObject(i);
            i = va_arg(args, CCObject*);
        }
        va_end(args);
        bRet = true;
    } while (0);
    return bRet;
}

bool CCArray::initWithCapacity(unsigned int capacity)
{
    ccArrayFree(data);
    data = ccArrayNew(capacity);
    return true;
}

bool CCArray::initWithArray(CCArray* otherArray)
{
    ccArrayFree(data);
    bool bRet = false;
    do
    {
        CC_BREAK_IF(!initWithCapacity(otherArray->data->num));
        addObjectsFromArray(otherArray);
        bRet = true;
    } while (0);
    return bRet;
}

unsigned int CCArray::count() const { return data->num; }
unsigned int CCArray::capacity() const { return data->max; }
unsigned int CCArray::indexOfObject(CCObject* object) const { return ccArrayGetIndexOfObject(data, object); }

CCObject* CCArray::objectAtIndex(unsigned int index)
{
    // An out-of-range index fails the assertion. Where the assertion does not stop the program,
    // NULL is returned.
    CCAssert(index < data->num, "index out of range in objectAtIndex()");
    if (index >= data->num)
    {
        return NULL;
    }
    return data->arr[index];
}

CCObject* CCArray::lastObject()
{
    if (data->num > 0)
        return data->arr[data->num - 1];
    return NULL;
}

CCObject* CCArray::randomObject()
{
    if (data->num == 0)
    {
        return NULL;
    }
    float r = CCRANDOM_0_1();
    // An r of exactly 1 would give index num, one past the end; folding it to 0 keeps the index in
    // range. Example: with 4 objects, r = 0.99 picks index 3.
    if (r == 1.0f)
    {
        r = 0.0f;
    }
    return data->arr[(int)(data->num * r)];
}

bool CCArray::containsObject(CCObject* object) const { return ccArrayContainsObject(data, object); }

bool CCArray::isEqualToArray(CCArray* otherArray)
{
    // A NULL array, or one with a different count, is unequal. Otherwise the elements are compared
    // pairwise with isEqual, in order.
    if (otherArray == NULL || count() != otherArray->count())
    {
        return false;
    }
    for (unsigned int i = 0; i < this->count(); i++)
    {
        if (!this->objectAtIndex(i)->isEqual(otherArray->objectAtIndex(i)))
        {
            return false;
        }
    }
    return true;
}

void CCArray::addObject(CCObject* object) { ccArrayAppendObjectWithResize(data, object); }
void CCArray::addObjectsFromArray(CCArray* otherArray) { ccArrayAppendArrayWithResize(data, otherArray->data); }
void CCArray::insertObject(CCObject* object, unsigned int index) { ccArrayInsertObjectAtIndex(data, object, index); }

void CCArray::removeLastObject(bool bReleaseObj)
{
    CCAssert(data->num, "no objects added");
    if (data->num)
    {
        ccArrayRemoveObjectAtIndex(data, data->num - 1, bReleaseObj);
    }
}

void CCArray::removeObject(CCObject* object, bool bReleaseObj) { ccArrayRemoveObject(data, object, bReleaseObj); }

void CCArray::removeObjectAtIndex(unsigned int index, bool bReleaseObj)
{
    ccArrayRemoveObjectAtIndex(data, index, bReleaseObj);
}

void CCArray::removeObjectsInArray(CCArray* otherArray) { ccArrayRemoveArray(data, otherArray->data); }
void CCArray::removeAllObjects() { ccArrayRemoveAllObjects(data); }
void CCArray::fastRemoveObjectAtIndex(unsigned int index) { ccArrayFastRemoveObjectAtIndex(data, index); }
void CCArray::fastRemoveObject(CCObject* object) { ccArrayFastRemoveObject(data, object); }

void CCArray::exchangeObject(CCObject* object1, CCObject* object2)
{
    unsigned int index1 = ccArrayGetIndexOfObject(data, object1);
    // Nothing happens unless both objects are found.
    if (index1 == CC_INVALID_INDEX)
    {
        return;
    }
    unsigned int index2 = ccArrayGetIndexOfObject(data, object2);
    if (index2 == CC_INVALID_INDEX)
    {
        return;
    }
    ccArraySwapObjectsAtIndexes(data, index1, index2);
}

void CCArray::exchangeObjectAtIndex(unsigned int index1, unsigned int index2)
{
    ccArraySwapObjectsAtIndexes(data, index1, index2);
}

void CCArray::replaceObjectAtIndex(unsigned int uIndex, CCObject* pObject, bool bReleaseObject)
{
    // Inserting at uIndex pushes the old object to uIndex + 1, and that object is then removed; it
    // is released only when bReleaseObject is set. Example: [A, B, C] with X at index 1 becomes
    // [A, X, B, C], then [A, X, C].
    ccArrayInsertObjectAtIndex(data, pObject, uIndex);
    ccArrayRemoveObjectAtIndex(data, uIndex + 1, bReleaseObject);
}

void CCArray::reverseObjects()
{
    if (data->num > 1)
    {
        // Swaps index i with num - 1 - i for num / 2 pairs. With 5 objects, two swaps run and the
        // middle object stays in place.
        int count = (int)(data->num / 2);
        unsigned int maxIndex = data->num - 1;
        for (int i = 0; i < count; i++)
        {
            ccArraySwapObjectsAtIndexes(data, i, maxIndex);
            maxIndex--;
        }
    }
}

void CCArray::reduceMemoryFootprint() { ccArrayShrink(data); }

CCArray::~CCArray() { ccArrayFree(data); }

CCObject* CCArray::copyWithZone(CCZone* pZone)
{
    // The zone must be NULL. The new array gets a capacity of at least 1 and is returned with one
    // reference that the caller owns; it is not autoreleased.
    CCAssert(pZone == NULL, "CCArray should not be inherited.");
    CCArray* pArray = new CCArray();
    pArray->initWithCapacity(this->data->num > 0 ? this->data->num : 1);

    CCObject* pObj = NULL;
    CCObject* pTmpObj = NULL;
    CCARRAY_FOREACH(this, pObj)
    {
        // Each element is copied, not shared. Releasing the copy after adding it leaves the
        // array's reference as the one that keeps it alive.
        pTmpObj = pObj->copy();
        pArray->addObject(pTmpObj);
        pTmpObj->release();
    }
    return pArray;
}

NS_CC_END
