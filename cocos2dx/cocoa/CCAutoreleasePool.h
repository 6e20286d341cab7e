/*
 * Declares the autorelease pool, which holds pending releases, and the manager that keeps a stack
 * of pools with the top one as current.
 */
#ifndef __AUTORELEASEPOOL_H__
#define __AUTORELEASEPOOL_H__

#include "CCObject.h"
#include <vector>

NS_CC_BEGIN

// Objects handed to autorelease() are released when the pool is drained, once per frame.
class CC_DLL CCAutoreleasePool : public CCObject
{
    // May contain the same object more than once, once per autorelease call.
    std::vector<CCObject*> m_managedObjects;

public:
    CCAutoreleasePool(void);
    ~CCAutoreleasePool(void);

    void addObject(CCObject* pObject);
    void removeObject(CCObject* pObject);
    void clear();
    unsigned int count() const { return (unsigned int)m_managedObjects.size(); }
};

class CC_DLL CCPoolManager
{
    // Bottom pool at index 0. push appends and pop removes from the back.
    std::vector<CCAutoreleasePool*> m_pReleasePoolStack;
    // Always the back of the stack when non-null. It is null only until the first push.
    CCAutoreleasePool* m_pCurReleasePool;

    CCAutoreleasePool* getCurReleasePool();

public:
    CCPoolManager();
    ~CCPoolManager();
    void finalize();
    void push();
    void pop();

    void removeObject(CCObject* pObject);
    void addObject(CCObject* pObject);

    static CCPoolManager* sharedPoolManager();
    static void purgePoolManager();

    // Gives pools access to the manager's private members.
    friend class CCAutoreleasePool;
};

NS_CC_END

#endif
