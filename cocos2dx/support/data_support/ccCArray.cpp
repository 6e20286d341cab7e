/*
 * Manages ccArray, a counted block of object pointers in which every stored object holds one
 * retain taken here. Capacity grows by doubling through ccArrayEnsureExtraCapacity. The plain
 * append functions expect the room to exist already, and the "WithResize" variants make room
 * first. Removal either shifts later elements down to keep their order, or moves the last element
 * into the hole. The removed object is released unless the caller asks otherwise.
 */
#include "ccCArray.h"
#include <cstdlib>
#include <cstring>

NS_CC_BEGIN

ccArray* ccArrayNew(unsigned int capacity)
{
    // A zero capacity would stay zero when doubled, so ccArrayEnsureExtraCapacity would never
    // finish.
    if (capacity == 0)
        capacity = 1;
    ccArray* arr = (ccArray*)malloc(sizeof(ccArray));
    arr->num = 0;
    arr->arr = (CCObject**)calloc(capacity, sizeof(CCObject*));
    arr->max = capacity;
    return arr;
}

// Taking the pointer by reference lets this set the caller's own variable to NULL.
void ccArrayFree(ccArray*& arr)
{
    if (arr == NULL)
        return;
    ccArrayRemoveAllObjects(arr);
    free(arr->arr);
    free(arr);
    arr = NULL;
}

void ccArrayDoubleCapacity(ccArray* arr)
{
    arr->max *= 2;
    CCObject** newArr = (CCObject**)realloc(arr->arr, arr->max * sizeof(CCObject*));
    CCAssert(newArr != 0, "ccArrayDoubleCapacity failed. Not enough memory");
    arr->arr = newArr;
}

void ccArrayEnsureExtraCapacity(ccArray* arr, unsigned int extra)
{
    // Example: max 3, num 3, extra 5 doubles 3 to 6 to 12 and stops, since 12 >= 8.
    while (arr->max < arr->num + extra)
    {
        ccArrayDoubleCapacity(arr);
    }
}

void ccArrayShrink(ccArray* arr)
{
    // One slot is always kept so that later doubling can grow the block again.
    unsigned int newSize = arr->num ? arr->num : 1;
    if (arr->max > newSize)
    {
        arr->max = newSize;
        arr->arr = (CCObject**)realloc(arr->arr, newSize * sizeof(CCObject*));
    }
}

unsigned int ccArrayGetIndexOfObject(ccArray* arr, CCObject* object)
{
    for (unsigned int i = 0; i < arr->num; i++)
    {
        if (arr->arr[i] == object)
            return i;
    }
    return CC_INVALID_INDEX;
}

bool ccArrayContainsObject(ccArray* arr, CCObject* object)
{
    return ccArrayGetIndexOfObject(arr, object) != CC_INVALID_INDEX;
}

// There is no room check here: max must already exceed num, as the "WithResize" variants ensure.
void ccArrayAppendObject(ccArray* arr, CCObject* object)
{
    CCAssert(object != NULL, "Invalid parameter!");
    object->retain();
    arr->arr[arr->num] = object;
    arr->num++;
}

void ccArrayAppendObjectWithResize(ccArray* arr, CCObject* object)
{
    ccArrayEnsureExtraCapacity(arr, 1);
    ccArrayAppendObject(arr, object);
}

void ccArrayAppendArray(ccArray* arr, ccArray* plusArr)
{
    // Has the same precondition as ccArrayAppendObject: there must be room for all of plusArr's
    // elements.
    for (unsigned int i = 0; i < plusArr->num; i++)
    {
        ccArrayAppendObject(arr, plusArr->arr[i]);
    }
}

void ccArrayAppendArrayWithResize(ccArray* arr, ccArray* plusArr)
{
    ccArrayEnsureExtraCapacity(arr, plusArr->num);
    ccArrayAppendArray(arr, plusArr);
}

void ccArrayInsertObjectAtIndex(ccArray* arr, CCObject* object, unsigned int index)
{
    CCAssert(index <= arr->num, "Invalid index. Out of bounds");
    CCAssert(object != NULL, "Invalid parameter!");
    ccArrayEnsureExtraCapacity(arr, 1);
    unsigned int remaining = arr->num - index;
    if (remaining > 0)
    {
        // Moves slots index..num-1 one place right. memmove is used because the source and
        // destination overlap; the earlier capacity call guarantees the extra slot.
        memmove(&arr->arr[index + 1], &arr->arr[index], sizeof(CCObject*) * remaining);
    }
    object->retain();
    arr->arr[index] = object;
    arr->num++;
}

void ccArraySwapObjectsAtIndexes(ccArray* arr, unsigned int index1, unsigned int index2)
{
    CCAssert(index1 < arr->num && index2 < arr->num, "(1) & (2) must be less than arr->num");
    CCObject* object1 = arr->arr[index1];
    arr->arr[index1] = arr->arr[index2];
    arr->arr[index2] = object1;
}

// num is decremented before each release, so num never counts an element that has already been
// released.
void ccArrayRemoveAllObjects(ccArray* arr)
{
    // Elements are released last to first; a release may not touch this array.
    while (arr->num > 0)
    {
        (arr->arr[--arr->num])->release();
    }
}

void ccArrayRemoveObjectAtIndex(ccArray* arr, unsigned int index, bool bReleaseObj)
{
    CCAssert(arr && arr->num > 0 && index < arr->num, "Invalid index. Out of bounds");
    CCObject* obj = arr->arr[index];
    arr->num--;
    unsigned int remaining = arr->num - index;
    if (remaining > 0)
    {
        memmove(&arr->arr[index], &arr->arr[index + 1], remaining * sizeof(CCObject*));
    }
    // When bReleaseObj is false, the caller takes over the array's retain.
    if (bReleaseObj)
    {
        obj->release();
    }
}

void ccArrayFastRemoveObjectAtIndex(ccArray* arr, unsigned int index)
{
    // Order is not kept here. Example: with num 5 and index 1, element 4 moves to slot 1 and num
    // becomes 4. When index is the last slot, the element is copied onto itself and dropped by the
    // smaller num.
    CC_SAFE_RELEASE(arr->arr[index]);
    unsigned int last = --arr->num;
    arr->arr[index] = arr->arr[last];
}

void ccArrayFastRemoveObject(ccArray* arr, CCObject* object)
{
    unsigned int index = ccArrayGetIndexOfObject(arr, object);
    if (index != CC_INVALID_INDEX)
    {
        ccArrayFastRemoveObjectAtIndex(arr, index);
    }
}

void ccArrayRemoveObject(ccArray* arr, CCObject* object, bool bReleaseObj)
{
    unsigned int index = ccArrayGetIndexOfObject(arr, object);
    if (index != CC_INVALID_INDEX)
    {
        ccArrayRemoveObjectAtIndex(arr, index, bReleaseObj);
    }
}

void ccArrayRemoveArray(ccArray* arr, ccArray* minusArr)
{
    // Only the first occurrence of each listed object is removed, and each one costs a linear
    // search.
    for (unsigned int i = 0; i < minusArr->num; i++)
    {
        ccArrayRemoveObject(arr, minusArr->arr[i]);
    }
}

void ccArrayFullRemoveArray(ccArray* arr, ccArray* minusArr)
{
    // back counts the released elements, and each kept element slides back by that many in the
    // same pass. This keeps order and removes every occurrence. Example: [A,B,A,C] minus [A] moves
    // B to slot 0 and C to slot 1, leaving num 2.
    unsigned int back = 0;
    for (unsigned int i = 0; i < arr->num; i++)
    {
        if (ccArrayContainsObject(minusArr, arr->arr[i]))
        {
            arr->arr[i]->release();
            back++;
        }
        else
        {
            arr->arr[i - back] = arr->arr[i];
        }
    }
    arr->num -= back;
}

NS_CC_END
