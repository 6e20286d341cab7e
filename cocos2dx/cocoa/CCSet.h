/*
 * Declares CCSet. Its iterators are plain std::set iterators, ordered by pointer value, and
 * CCSet's own add, remove and clear calls invalidate them just as std::set operations would.
 */
#ifndef __CC_SET_H__
#define __CC_SET_H__

#include "CCObject.h"
#include <set>

NS_CC_BEGIN

typedef std::set<CCObject*>::iterator CCSetIterator;

class CC_DLL CCSet : public CCObject
{
public:
    CCSet(void);
    CCSet(const CCSet& rSetObject);
    virtual ~CCSet(void);

    static CCSet* create();
    CCSet* copy();
    CCSet* mutableCopy();
    int count();
    void addObject(CCObject* pObject);
    void removeObject(CCObject* pObject);
    void removeAllObjects();
    bool containsObject(CCObject* pObject);
    CCSetIterator begin();
    CCSetIterator end();
    CCObject* anyObject();

private:
    std::set<CCObject*>* m_pSet;
};

NS_CC_END

#endif
