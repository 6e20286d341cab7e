#ifndef __CCSORTING_H__
#define __CCSORTING_H__

#include "ExtensionMacros.h"
#include "cocoa/CCArray.h"

NS_CC_EXT_BEGIN

// An object with a numeric id by which a CCArrayForObjectSorting keeps it in order.
class CCSortableObject
{
public:
    virtual ~CCSortableObject() {}
    virtual void setObjectID(unsigned int objectID) = 0;
    virtual unsigned int getObjectID() = 0;
};

/**
 * An array of sortable objects (which must also be CCObjects) kept in ascending order of their
 * ids; lookups by id are binary searches.
 */
class CCArrayForObjectSorting : public CCArray
{
public:
    CCArrayForObjectSorting() : CCArray() {}

    // Inserts the object after every object with a smaller or equal id.
    void insertSortedObject(CCSortableObject* object);
    // Removes the object with the same id as the given one (when there is one).
    void removeSortedObject(CCSortableObject* object);
    // Gives an object of the array a new id and moves it to its place.
    void setObjectID_ofSortedObject(unsigned int tag, CCSortableObject* object);
    // The object with that id, NULL when there is none.
    CCSortableObject* objectWithObjectID(unsigned int tag);
    CCSortableObject* getObjectWithObjectID(unsigned int tag);
    /**
     * The index of the object with the object's id, or where an object with that id would be
     * inserted (after every smaller or equal id when there is none equal).
     */
    unsigned int indexOfSortedObject(CCSortableObject* obj);
};

NS_CC_EXT_END

#endif
