/*
 * Declares ccArray and the C-style functions that work on it. Slots 0..num-1 hold retained,
 * non-null objects, and max is the number of allocated slots.
 */
#ifndef CC_ARRAY_H
#define CC_ARRAY_H

#include "cocoa/CCObject.h"
#include "ccMacros.h"
#include <climits>

NS_CC_BEGIN

#define CC_INVALID_INDEX 0xffffffff

// A growable C array of retained objects; CCArray stores its elements in one.
typedef struct _ccArray
{
    // num <= max holds after the growing calls; the plain append functions leave this to the
    // caller.
    unsigned int num, max;
    CCObject** arr;
} ccArray;

ccArray* ccArrayNew(unsigned int capacity);
void ccArrayFree(ccArray*& arr);
void ccArrayDoubleCapacity(ccArray* arr);
void ccArrayEnsureExtraCapacity(ccArray* arr, unsigned int extra);
void ccArrayShrink(ccArray* arr);
unsigned int ccArrayGetIndexOfObject(ccArray* arr, CCObject* object);
bool ccArrayContainsObject(ccArray* arr, CCObject* object);
void ccArrayAppendObject(ccArray* arr, CCObject* object);
void ccArrayAppendObjectWithResize(ccArray* arr, CCObject* object);
void ccArrayAppendArray(ccArray* arr, ccArray* plusArr);
void ccArrayAppendArrayWithResize(ccArray* arr, ccArray* plusArr);
void ccArrayInsertObjectAtIndex(ccArray* arr, CCObject* object, unsigned int index);
void ccArraySwapObjectsAtIndexes(ccArray* arr, unsigned int index1, unsigned int index2);
void ccArrayRemoveAllObjects(ccArray* arr);
// With the default of true, the removed object loses the array's retain.
void ccArrayRemoveObjectAtIndex(ccArray* arr, unsigned int index, bool bReleaseObj = true);
void ccArrayFastRemoveObjectAtIndex(ccArray* arr, unsigned int index);
void ccArrayFastRemoveObject(ccArray* arr, CCObject* object);
void ccArrayRemoveObject(ccArray* arr, CCObject* object, bool bReleaseObj = true);
void ccArrayRemoveArray(ccArray* arr, ccArray* minusArr);
void ccArrayFullRemoveArray(ccArray* arr, ccArray* minusArr);

NS_CC_END

#endif
