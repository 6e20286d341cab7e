/*
 * Keeps an array of sortable objects in ascending order of their ids, using a lower-bound binary
 * search for every insert, removal and lookup. Inserting walks past equal ids, so a new object
 * goes after them. Changing an id takes the object out and inserts it again, holding a retain
 * across the gap. Lookups by a bare id wrap it in a stack-local key object.
 */
#include "CCSorting.h"

NS_CC_EXT_BEGIN

namespace
{
// The elements come back as CCObject, and CCSortableObject is a separate base, so reaching it is a
// cross-cast that only dynamic_cast can do.
CCSortableObject* sortableAt(CCArray* pArray, unsigned int idx)
{
    return dynamic_cast<CCSortableObject*>(pArray->objectAtIndex(idx));
}

// A stand-in with a given id, for lookups by id alone.
class CCSortedObjectKey : public CCSortableObject
{
public:
    explicit CCSortedObjectKey(unsigned int objectID) : m_uObjectID(objectID) {}
    virtual void setObjectID(unsigned int objectID) { m_uObjectID = objectID; }
    virtual unsigned int getObjectID() { return m_uObjectID; }

private:
    unsigned int m_uObjectID;
};
} // namespace

void CCArrayForObjectSorting::insertSortedObject(CCSortableObject* object)
{
    CCObject* pObj = dynamic_cast<CCObject*>(object);
    CCAssert(pObj, "Invalid parameter.");
    if (!pObj)
    {
        return;
    }
    // The search lands on the first equal-or-greater id and the loop steps past the equal ones;
    // e.g. ids 1, 3, 3, 5 and a new 3 give 1 from the search, then 3, so the new object goes just
    // before 5.
    unsigned int idx = indexOfSortedObject(object);
    // After the objects of the same id.
    while (idx < count() && sortableAt(this, idx)->getObjectID() <= object->getObjectID())
    {
        ++idx;
    }
    insertObject(pObj, idx);
}

void CCArrayForObjectSorting::removeSortedObject(CCSortableObject* object)
{
    if (count() == 0)
    {
        return;
    }
    // Only ids are compared, so the object removed is the first one with that id, which need not
    // be the object passed in.
    unsigned int idx = indexOfSortedObject(object);
    if (idx < count() && idx != CC_INVALID_INDEX)
    {
        CCSortableObject* foundObj = sortableAt(this, idx);
        if (foundObj->getObjectID() == object->getObjectID())
        {
            removeObjectAtIndex(idx);
        }
    }
}

void CCArrayForObjectSorting::setObjectID_ofSortedObject(unsigned int tag, CCSortableObject* object)
{
    CCObject* pObj = dynamic_cast<CCObject*>(object);
    unsigned int idx = pObj ? indexOfObject(pObj) : CC_INVALID_INDEX;
    if (idx == CC_INVALID_INDEX)
    {
        return;
    }
    // Out and back in at the place of its new id.
    pObj->retain();
    removeObjectAtIndex(idx);
    object->setObjectID(tag);
    insertSortedObject(object);
    pObj->release();
}

CCSortableObject* CCArrayForObjectSorting::objectWithObjectID(unsigned int tag)
{
    if (count() == 0)
    {
        return NULL;
    }
    // The key is used only for the search and never enters the array, so it needs no CCObject
    // base.
    CCSortedObjectKey key(tag);
    unsigned int idx = indexOfSortedObject(&key);
    if (idx < count() && idx != CC_INVALID_INDEX)
    {
        CCSortableObject* foundObj = sortableAt(this, idx);
        if (foundObj->getObjectID() == tag)
        {
            return foundObj;
        }
    }
    return NULL;
}

CCSortableObject* CCArrayForObjectSorting::getObjectWithObjectID(unsigned int tag)
{
    return objectWithObjectID(tag);
}

unsigned int CCArrayForObjectSorting::indexOfSortedObject(CCSortableObject* object)
{
    unsigned int uOfSortObjectID = object->getObjectID();
    // Binary search for the first object whose id is not smaller.
    unsigned int low = 0;
    unsigned int high = count();
    while (low < high)
    {
        // Low plus half the gap keeps the sum from overflowing unsigned int.
        unsigned int mid = low + (high - low) / 2;
        if (sortableAt(this, mid)->getObjectID() < uOfSortObjectID)
        {
            low = mid + 1;
        }
        else
        {
            high = mid;
        }
    }
    // Equals count() when every id is smaller; e.g. ids 2, 4 searched for 7 give 2.
    return low;
}

NS_CC_EXT_END
