#ifndef __CCTABLEVIEW_H__
#define __CCTABLEVIEW_H__

#include "CCScrollView.h"
#include "CCSorting.h"
#include "CCTableViewCell.h"

#include <set>
#include <vector>

NS_CC_EXT_BEGIN

class CCTableView;
class CCArrayForObjectSorting;

typedef enum
{
    kCCTableViewFillTopDown,
    kCCTableViewFillBottomUp
} CCTableViewVerticalFillOrder;

// Told about the cells of a table view as the user touches them and as they are recycled.
class CCTableViewDelegate : public CCScrollViewDelegate
{
public:
    // A touch began and ended on the cell without a drag.
    virtual void tableCellTouched(CCTableView* table, CCTableViewCell* cell) = 0;
    // A touch began on the cell / left it (ended, moved away into a drag, cancelled).
    virtual void tableCellHighlight(CCTableView* table, CCTableViewCell* cell) {}
    virtual void tableCellUnhighlight(CCTableView* table, CCTableViewCell* cell) {}
    // The cell leaves the view and goes to the queue of free cells.
    virtual void tableCellWillRecycle(CCTableView* table, CCTableViewCell* cell) {}
};

// What a table view shows: the number of cells, their sizes and the cells themselves.
class CCTableViewDataSource
{
public:
    virtual ~CCTableViewDataSource() {}

    // The size of one cell; every cell has cellSizeForTable's unless this is overridden.
    virtual CCSize tableCellSizeForIndex(CCTableView* table, unsigned int idx)
    {
        return cellSizeForTable(table);
    }
    virtual CCSize cellSizeForTable(CCTableView* table) { return CCSizeZero; }
    // The cell for a row: a dequeued cell set up again, or a new one.
    virtual CCTableViewCell* tableCellAtIndex(CCTableView* table, unsigned int idx) = 0;
    virtual unsigned int numberOfCellsInTableView(CCTableView* table) = 0;
};

/**
 * A scroll view showing a column (or row) of cells that a data source provides. Only the cells
 * inside the view exist as children of the container; a cell that scrolls out is queued for
 * reuse (dequeueCell) and the data source fills it in again for another row.
 *
 * Without a data source or delegate object the table view asks its script handlers instead
 * (registerScriptHandler with the kinds below): the number of cells, each cell's size, the cell at
 * an index, and cell touches, scrolling and zooming. Cells highlight and are touched through the
 * table view's own touch handler, which claims a began touch when the layer's script touch handler
 * answers true (or, for a table view made without a script engine, always).
 */
class CCTableView : public CCScrollView, public CCScrollViewDelegate
{
public:
    CCTableView();
    virtual ~CCTableView();

    // The data source is not retained; the table asks it for its cells at once.
    static CCTableView* create(CCTableViewDataSource* dataSource, CCSize size);
    static CCTableView* create(CCTableViewDataSource* dataSource, CCSize size, CCNode* container);
    // A table view that asks its script handlers (reloadData once they are registered).
    static CCTableView* create(CCSize size);
    static CCTableView* create(CCSize size, CCNode* container);

    CCTableViewDataSource* getDataSource() { return m_pDataSource; }
    void setDataSource(CCTableViewDataSource* source) { m_pDataSource = source; }
    // Not retained.
    CCTableViewDelegate* getDelegate() { return m_pTableViewDelegate; }
    void setDelegate(CCTableViewDelegate* pDelegate) { m_pTableViewDelegate = pDelegate; }

    // Top-down puts cell 0 at the top of a vertical table; bottom-up (the default) at the bottom.
    void setVerticalFillOrder(CCTableViewVerticalFillOrder order);
    CCTableViewVerticalFillOrder getVerticalFillOrder();

    bool initWithViewSize(CCSize size, CCNode* container = NULL);

    // Asks the data source for the cell of that row again.
    void updateCellAtIndex(unsigned int idx);
    // A row was inserted at idx (the data source already counts it): later cells move one on.
    void insertCellAtIndex(unsigned int idx);
    // The row at idx goes: its cell is recycled and later cells move one back.
    void removeCellAtIndex(unsigned int idx);
    // Recycles every cell and asks the data source for everything again.
    void reloadData();
    // A free cell for reuse (autoreleased), NULL when the queue is empty.
    CCTableViewCell* dequeueCell();
    // The cell shown for a row, NULL when that row has no cell now.
    CCTableViewCell* cellAtIndex(unsigned int idx);

    virtual void scrollViewDidScroll(CCScrollView* view);
    virtual void scrollViewDidZoom(CCScrollView* view);

    virtual bool ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent);
    virtual void ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent);
    virtual void ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent);
    virtual void ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent);

    // Script handler kinds (registerScriptHandler). Scroll and zoom get (table); a touched cell
    // (table, cell); the size handler (table, index) answers width and height; the cell handler
    // (table, index) answers a cell; the count handler (table) answers a number. Indices are
    // 0-based.
    enum TableViewScriptEventType
    {
        kTableViewScroll = 0,
        kTableViewZoom,
        kTableCellTouched,
        kTableCellSizeForIndex,
        kTableCellSizeAtIndex,
        kNumberOfCellsInTableView,
    };

    // Sets the container's content size from the cells' sizes.
    void _updateContentSize();

protected:
    // The data source's answers, or the script handlers' without one.
    unsigned int numberOfCells();
    CCSize cellSizeForIndex(unsigned int idx);
    CCTableViewCell* tableCellAtIndex(unsigned int idx);
    void notifyCellTouched(CCTableViewCell* cell);

    // Recycles the cells that left the view and asks for the rows that came into it.
    void updateVisibleCells();
    // Puts every shown cell where its index says (after sizes or the content size changed).
    void repositionCells();
    // The number of rows the cell positions were last computed for.
    unsigned int positionedCellCount() const;

    int __indexFromOffset(CCPoint offset);
    unsigned int _indexFromOffset(CCPoint offset);
    CCPoint __offsetFromIndex(unsigned int index);
    CCPoint _offsetFromIndex(unsigned int index);

    void _moveCellOutOfSight(CCTableViewCell* cell);
    void _setIndexForCell(unsigned int index, CCTableViewCell* cell);
    void _addCellIfNecessary(CCTableViewCell* cell);
    void _updateCellPositions();

    // The cell under a touch that began on it, until the touch ends, moves away or is cancelled.
    CCTableViewCell* m_pTouchedCell;
    CCTableViewVerticalFillOrder m_eVordering;
    // Rows that have a cell now.
    std::set<unsigned int>* m_pIndices;
    // Start of each cell along the scroll direction, and one more for the end of the last.
    std::vector<float> m_vCellsPositions;
    // Cells shown, by index; cells queued for reuse.
    CCArrayForObjectSorting* m_pCellsUsed;
    CCArrayForObjectSorting* m_pCellsFreed;
    CCTableViewDataSource* m_pDataSource;
    CCTableViewDelegate* m_pTableViewDelegate;
    CCScrollViewDirection m_eOldDirection;
};

NS_CC_EXT_END

#endif
