/*
 * Declares CCArray, an ordered container of CCObject pointers whose storage is the ccArray held in
 * the public data field, together with macros that iterate over and call methods on its elements.
 * The iteration macros read data->arr and data->num directly instead of going through the class
 * methods, so they depend on that layout. The two "perform selector" macros are built on
 * CCARRAY_FOREACH and add a null check and a cast on each element.
 */
#ifndef __CCARRAY_H__
#define __CCARRAY_H__

#include "support/data_support/ccCArray.h"

// Walks from the first to the last element, assigning each one to __object__; a NULL or empty
// array runs no iterations. The loop condition also stops at the first NULL element, so later
// elements are skipped. The end pointer is computed once, so the body must not add or remove
// elements.
#define CCARRAY_FOREACH(__array__, __object__)                                                               \
    if ((__array__) && (__array__)->data->num > 0)                                                           \
        for (cocos2d::CCObject **__arr__ = (__array__)->data->arr,                                           \
                               **__end__ = (__array__)->data->arr + (__array__)->data->num - 1;              \
             __arr__ <= __end__ && (((__object__) = *__arr__) != NULL);                                      \
             __arr__++)

// Mirror of CCARRAY_FOREACH that starts at the last element and steps back to arr[0]. It has the
// same early stop on a NULL element and the same fixed bounds.
#define CCARRAY_FOREACH_REVERSE(__array__, __object__)                                                       \
    if ((__array__) && (__array__)->data->num > 0)                                                           \
        for (cocos2d::CCObject **__arr__ = (__array__)->data->arr + (__array__)->data->num - 1,              \
                               **__end__ = (__array__)->data->arr;                                           \
             __arr__ >= __end__ && (((__object__) = *__arr__) != NULL);                                      \
             __arr__--)

// Expands to a no-op expression, so no type check is done on the array's elements.
#define CCARRAY_VERIFY_TYPE(__array__, __type__) void(0)

// Calls pNode->func() on each element after a C-style cast to elementType; elements whose cast
// result is NULL are skipped. The do/while(false) wrapper makes the whole expansion a single
// statement that takes a trailing semicolon.
#define arrayMakeObjectsPerformSelector(pArray, func, elementType)                                           \
    do                                                                                                       \
    {                                                                                                        \
        if (pArray && pArray->count() > 0)                                                                   \
        {                                                                                                    \
            cocos2d::CCObject* child;                                                                        \
            CCARRAY_FOREACH(pArray, child)                                                                   \
            {                                                                                                \
                elementType pNode = (elementType)child;                                                      \
                if (pNode)                                                                                   \
                {                                                                                            \
                    pNode->func();                                                                           \
                }                                                                                            \
            }                                                                                                \
        }                                                                                                    \
    } while (false)

// Same as arrayMakeObjectsPerformSelector, but passes pObject as the one argument to func on each
// element. pObject is evaluated once per element.
#define arrayMakeObjectsPerformSelectorWithObject(pArray, func, pObject, elementType)                        \
    do                                                                                                       \
    {                                                                                                        \
        if (pArray && pArray->count() > 0)                                                                   \
        {                                                                                                    \
            cocos2d::CCObject* child = NULL;                                                                 \
            CCARRAY_FOREACH(pArray, child)                                                                   \
            {                                                                                                \
                elementType pNode = (elementType)child;                                                      \
                if (pNode)                                                                                   \
                {                                                                                            \
                    pNode->func(pObject);                                                                    \
                }                                                                                            \
            }                                                                                                \
        }                                                                                                    \
    } while (false)

NS_CC_BEGIN

class CC_DLL CCArray : public CCObject
{
public:
    ~CCArray();

    static CCArray* create();
    static CCArray* create(CCObject* pObject, ...);
    static CCArray* createWithObject(CCObject* pObject);
    static CCArray* createWithCapacity(unsigned int capacity);
    static CCArray* createWithArray(CCArray* otherArray);
    // A plist file holding an array; the caller does not own the result.
    static CCArray* createWithContentsOfFile(const char* pFileName);
    // As above, but the caller owns the result.
    static CCArray* createWithContentsOfFileThreadSafe(const char* pFileName);

    bool init();
    bool initWithObject(CCObject* pObject);
    bool initWithObjects(CCObject* pObject, ...);
    bool initWithCapacity(unsigned int capacity);
    bool initWithArray(CCArray* otherArray);

    unsigned int count() const;
    unsigned int capacity() const;
    unsigned int indexOfObject(CCObject* object) const;
    CCObject* objectAtIndex(unsigned int index);
    CCObject* lastObject();
    CCObject* randomObject();
    bool containsObject(CCObject* object) const;
    bool isEqualToArray(CCArray* pOtherArray);

    void addObject(CCObject* object);
    void addObjectsFromArray(CCArray* otherArray);
    void insertObject(CCObject* object, unsigned int index);

    void removeLastObject(bool bReleaseObj = true);
    void removeObject(CCObject* object, bool bReleaseObj = true);
    void removeObjectAtIndex(unsigned int index, bool bReleaseObj = true);
    void removeObjectsInArray(CCArray* otherArray);
    void removeAllObjects();
    void fastRemoveObject(CCObject* object);
    void fastRemoveObjectAtIndex(unsigned int index);

    void exchangeObject(CCObject* object1, CCObject* object2);
    void exchangeObjectAtIndex(unsigned int index1, unsigned int index2);
    void replaceObjectAtIndex(unsigned int uIndex, CCObject* pObject, bool bReleaseObject = true);
    void reverseObjects();
    void reduceMemoryFootprint();

    virtual CCObject* copyWithZone(CCZone* pZone);

public:
    // Public so that the iteration macros can read arr and num without a method call.
    ccArray* data;
    CCArray();
    CCArray(unsigned int capacity);
};

NS_CC_END

#endif
