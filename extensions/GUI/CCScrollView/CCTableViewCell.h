#ifndef __CCTABLEVIEWCELL_H__
#define __CCTABLEVIEWCELL_H__

#include "ExtensionMacros.h"
#include "CCSorting.h"
#include "base_nodes/CCNode.h"

NS_CC_EXT_BEGIN

/**
 * A cell of a table view: a node with the index of the row it shows (CC_INVALID_INDEX while it
 * waits in the table's queue of free cells for reuse).
 */
class CCTableViewCell : public CCNode, public CCSortableObject
{
public:
    CCTableViewCell() : m_uIdx(CC_INVALID_INDEX) {}
    static CCTableViewCell* create();

    unsigned int getIdx();
    void setIdx(unsigned int uIdx);
    // Forgets the index: the cell is free for reuse.
    void reset();

    // The index is the cell's sorting id.
    void setObjectID(unsigned int uIdx);
    unsigned int getObjectID();

private:
    unsigned int m_uIdx;
};

NS_CC_EXT_END

#endif
