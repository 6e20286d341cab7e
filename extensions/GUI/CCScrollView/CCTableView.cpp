/*
 * Lays out the rows of a scrolling table along one axis and keeps cell nodes only for the rows in
 * view. Row counts, sizes and cells come from the data source or, without one, from script
 * handlers through the shared bridge. _updateCellPositions turns the sizes into an array of row
 * starts, which the offset and index conversions search. The table is its own scroll delegate, so
 * each scroll runs updateVisibleCells, which sends rows that left the view to a free queue and
 * asks for rows that entered; dequeueCell hands queued cells back. m_pCellsUsed stays sorted by
 * row, and m_pIndices mirrors its rows for quick membership tests.
 */
#include "CCTableView.h"
#include "CCScrollViewScriptBridge.h"
#include "CCTableViewCell.h"

#include "support/CCPointExtension.h"
#include "touch_dispatcher/CCTouch.h"

#include <algorithm>

NS_CC_EXT_BEGIN

CCTableView* CCTableView::create(CCTableViewDataSource* dataSource, CCSize size)
{
    return CCTableView::create(dataSource, size, NULL);
}

// Positions and content size are computed only after the source is set, because both ask it for
// the row count and sizes; with no source and no handler the table starts empty.
CCTableView* CCTableView::create(CCTableViewDataSource* dataSource, CCSize size, CCNode* container)
{
    CCTableView* table = new CCTableView();
    if (!table->initWithViewSize(size, container))
    {
        delete table;
        return NULL;
    }
    table->autorelease();
    table->setDataSource(dataSource);
    table->_updateCellPositions();
    table->_updateContentSize();
    return table;
}

CCTableView* CCTableView::create(CCSize size)
{
    return CCTableView::create(NULL, size, NULL);
}

CCTableView* CCTableView::create(CCSize size, CCNode* container)
{
    return CCTableView::create(NULL, size, container);
}

bool CCTableView::initWithViewSize(CCSize size, CCNode* container)
{
    if (!CCScrollView::initWithViewSize(size, container))
    {
        return false;
    }
    // Both arrays are owned and released in the destructor; the used one stays sorted by row, so
    // its first and last cells bound the cells in view.
    m_pCellsUsed = new CCArrayForObjectSorting();
    m_pCellsFreed = new CCArrayForObjectSorting();
    m_pIndices = new std::set<unsigned int>();
    m_eVordering = kCCTableViewFillBottomUp;
    setDirection(kCCScrollViewDirectionVertical);
    // The table listens to its own scrolling and passes it on to its table delegate from
    // scrollViewDidScroll.
    CCScrollView::setDelegate(this);
    return true;
}

CCTableView::CCTableView()
    : m_pTouchedCell(NULL), m_eVordering(kCCTableViewFillBottomUp), m_pIndices(NULL), m_pCellsUsed(NULL),
      m_pCellsFreed(NULL), m_pDataSource(NULL), m_pTableViewDelegate(NULL),
      m_eOldDirection(kCCScrollViewDirectionNone)
{
}

CCTableView::~CCTableView()
{
    CC_SAFE_DELETE(m_pIndices);
    CC_SAFE_RELEASE(m_pCellsUsed);
    CC_SAFE_RELEASE(m_pCellsFreed);
}

void CCTableView::setVerticalFillOrder(CCTableViewVerticalFillOrder fillOrder)
{
    if (m_eVordering != fillOrder)
    {
        m_eVordering = fillOrder;
        // With no cell in use nothing has been placed in the old order, so later placements simply
        // use the new one.
        if (m_pCellsUsed->count() > 0)
        {
            reloadData();
        }
    }
}

CCTableViewVerticalFillOrder CCTableView::getVerticalFillOrder()
{
    return m_eVordering;
}

// -- Data source or script handlers ----------------------------------------------------------

unsigned int CCTableView::numberOfCells()
{
    // The data source wins over script handlers; with neither, or with no bridge installed, the
    // table counts zero rows.
    if (m_pDataSource)
    {
        return m_pDataSource->numberOfCellsInTableView(this);
    }
    int nHandler = getScriptHandler(kNumberOfCellsInTableView);
    CCScrollViewScriptBridge* pBridge = CCScrollViewScriptBridge::sharedBridge();
    return (nHandler && pBridge) ? pBridge->executeNumberOfCells(nHandler, this) : 0;
}

CCSize CCTableView::cellSizeForIndex(unsigned int idx)
{
    if (m_pDataSource)
    {
        return m_pDataSource->tableCellSizeForIndex(this, idx);
    }
    int nHandler = getScriptHandler(kTableCellSizeForIndex);
    CCScrollViewScriptBridge* pBridge = CCScrollViewScriptBridge::sharedBridge();
    return (nHandler && pBridge) ? pBridge->executeCellSize(nHandler, this, idx) : CCSizeZero;
}

CCTableViewCell* CCTableView::tableCellAtIndex(unsigned int idx)
{
    if (m_pDataSource)
    {
        return m_pDataSource->tableCellAtIndex(this, idx);
    }
    int nHandler = getScriptHandler(kTableCellSizeAtIndex);
    CCScrollViewScriptBridge* pBridge = CCScrollViewScriptBridge::sharedBridge();
    return (nHandler && pBridge) ? pBridge->executeCellAtIndex(nHandler, this, idx) : NULL;
}

void CCTableView::notifyCellTouched(CCTableViewCell* cell)
{
    // The delegate hears of the touch first, then the script handler.
    if (m_pTableViewDelegate != NULL)
    {
        m_pTableViewDelegate->tableCellTouched(this, cell);
    }
    int nHandler = getScriptHandler(kTableCellTouched);
    CCScrollViewScriptBridge* pBridge = CCScrollViewScriptBridge::sharedBridge();
    if (nHandler && pBridge)
    {
        pBridge->executeCellEvent(nHandler, this, cell);
    }
}

// -- Cells -----------------------------------------------------------------------------------

void CCTableView::reloadData()
{
    // Forgetting the direction makes _updateContentSize scroll back to the start: the left end
    // horizontally, the minContainerOffset height vertically.
    m_eOldDirection = kCCScrollViewDirectionNone;

    // Taken out first: the delegate may ask the table about its cells meanwhile.
    CCArrayForObjectSorting* pUsed = m_pCellsUsed;
    m_pCellsUsed = new CCArrayForObjectSorting();
    m_pIndices->clear();
    CCObject* pObj = NULL;
    CCARRAY_FOREACH(pUsed, pObj)
    {
        CCTableViewCell* cell = static_cast<CCTableViewCell*>(pObj);
        if (m_pTableViewDelegate != NULL)
        {
            m_pTableViewDelegate->tableCellWillRecycle(this, cell);
        }
        // The free queue takes its reference before removeChild, so the cell outlives its removal
        // from the container.
        m_pCellsFreed->addObject(cell);
        cell->reset();
        if (cell->getParent() == getContainer())
        {
            getContainer()->removeChild(cell, true);
        }
    }
    // Releases the array that new created; its cells live on in the free queue.
    pUsed->release();
    // Every cell was recycled, so a held touched cell would be stale.
    m_pTouchedCell = NULL;

    _updateCellPositions();
    _updateContentSize();
    // Fills the view with the new rows at once instead of waiting for the next scroll.
    if (numberOfCells() > 0)
    {
        scrollViewDidScroll(this);
    }
}

// m_pIndices answers membership cheaply; only rows found in it are searched for in the sorted
// array, by an id equal to the row.
CCTableViewCell* CCTableView::cellAtIndex(unsigned int idx)
{
    if (m_pIndices->find(idx) == m_pIndices->end())
    {
        return NULL;
    }
    return dynamic_cast<CCTableViewCell*>(m_pCellsUsed->objectWithObjectID(idx));
}

void CCTableView::updateCellAtIndex(unsigned int idx)
{
    if (idx == CC_INVALID_INDEX)
    {
        return;
    }
    // Bounded by the laid-out positions too, since the source's count may have changed since
    // _updateCellPositions; e.g. 10 positioned rows and a source now answering 12 allow only rows
    // 0 to 9.
    unsigned int uCountOfItems = std::min(numberOfCells(), positionedCellCount());
    if (0 == uCountOfItems || idx > uCountOfItems - 1)
    {
        return;
    }

    // The row's current cell goes to the free queue first, where dequeueCell can hand it out
    // again.
    if (CCTableViewCell* old = cellAtIndex(idx))
    {
        _moveCellOutOfSight(old);
    }
    CCTableViewCell* cell = tableCellAtIndex(idx);
    // A source that has no cell for the row leaves it empty.
    if (!cell)
    {
        return;
    }
    // The row is set on the cell before _addCellIfNecessary files it in the sorted array and in
    // m_pIndices.
    _setIndexForCell(idx, cell);
    _addCellIfNecessary(cell);
}

void CCTableView::insertCellAtIndex(unsigned int idx)
{
    if (idx == CC_INVALID_INDEX)
    {
        return;
    }
    unsigned int uCountOfItems = numberOfCells();
    if (0 == uCountOfItems || idx > uCountOfItems - 1)
    {
        return;
    }

    // Every cell from that row on now shows the next row.
    for (unsigned int i = m_pCellsUsed->count(); i-- > 0;)
    {
        // i-- > 0 lets the unsigned counter reach 0 without wrapping; the walk goes from the
        // highest row down and stops at the first row below idx, which relies on the sorted order;
        // e.g. cells 3, 4, 5 with idx 4 end as 3, 5, 6.
        CCTableViewCell* cell = static_cast<CCTableViewCell*>(m_pCellsUsed->objectAtIndex(i));
        if (cell->getIdx() < idx)
        {
            break;
        }
        cell->setIdx(cell->getIdx() + 1);
    }
    // Rebuilt from scratch because every shifted cell changed its row.
    m_pIndices->clear();
    CCObject* pObj = NULL;
    CCARRAY_FOREACH(m_pCellsUsed, pObj)
    {
        m_pIndices->insert(static_cast<CCTableViewCell*>(pObj)->getIdx());
    }

    // Positions and size are recomputed for the new row count before repositionCells moves the
    // shifted cells onto their new rows.
    _updateCellPositions();
    _updateContentSize();
    repositionCells();

    // A source that returns no cell leaves the new row empty until updateVisibleCells finds it
    // missing from m_pIndices.
    if (CCTableViewCell* cell = tableCellAtIndex(idx))
    {
        _setIndexForCell(idx, cell);
        _addCellIfNecessary(cell);
    }
}

void CCTableView::removeCellAtIndex(unsigned int idx)
{
    if (idx == CC_INVALID_INDEX)
    {
        return;
    }
    unsigned int uCountOfItems = numberOfCells();
    if (0 == uCountOfItems || idx > uCountOfItems - 1)
    {
        return;
    }

    // The removed row's cell is recycled before the shift, while its row still names the removed
    // one.
    if (CCTableViewCell* cell = cellAtIndex(idx))
    {
        _moveCellOutOfSight(cell);
    }
    // Every later cell now shows the row before.
    for (unsigned int i = m_pCellsUsed->count(); i-- > 0;)
    {
        // e.g. cells 3, 4, 5 with idx 4: cell 4 was recycled, 5 becomes 4, and the walk stops at
        // 3.
        CCTableViewCell* cell = static_cast<CCTableViewCell*>(m_pCellsUsed->objectAtIndex(i));
        if (cell->getIdx() <= idx)
        {
            break;
        }
        cell->setIdx(cell->getIdx() - 1);
    }
    m_pIndices->clear();
    CCObject* pObj = NULL;
    CCARRAY_FOREACH(m_pCellsUsed, pObj)
    {
        m_pIndices->insert(static_cast<CCTableViewCell*>(pObj)->getIdx());
    }

    _updateCellPositions();
    repositionCells();
}

CCTableViewCell* CCTableView::dequeueCell()
{
    if (m_pCellsFreed->count() == 0)
    {
        return NULL;
    }
    // Hands out the oldest queued cell; the retain keeps it alive through its removal from the
    // queue, and the autorelease leaves it alive until the caller adds it.
    CCTableViewCell* cell = static_cast<CCTableViewCell*>(m_pCellsFreed->objectAtIndex(0));
    cell->retain();
    m_pCellsFreed->removeObjectAtIndex(0);
    cell->autorelease();
    return cell;
}

void CCTableView::_addCellIfNecessary(CCTableViewCell* cell)
{
    // Adding only a cell that is not yet a child of the container keeps one cell from being added
    // twice.
    if (cell->getParent() != getContainer())
    {
        getContainer()->addChild(cell);
    }
    m_pCellsUsed->insertSortedObject(cell);
    m_pIndices->insert(cell->getIdx());
}

unsigned int CCTableView::positionedCellCount() const
{
    // The position array holds one entry more than there are rows, so its size minus one is the
    // number of rows laid out, and 0 when it is empty.
    return m_vCellsPositions.empty() ? 0 : (unsigned int)(m_vCellsPositions.size() - 1);
}

void CCTableView::_updateContentSize()
{
    CCSize size = CCSizeZero;
    // Measured with the positions, so that a source changing its count between calls cannot make
    // the table read past them.
    if (positionedCellCount() > 0)
    {
        float maxPosition = m_vCellsPositions.back();
        switch (getDirection())
        {
        case kCCScrollViewDirectionHorizontal:
            size = CCSizeMake(maxPosition, m_tViewSize.height);
            break;
        default:
            size = CCSizeMake(m_tViewSize.width, maxPosition);
            break;
        }
    }
    setContentSize(size);

    // Runs only when the direction changed since the last call, or when reloadData forgot it.
    if (m_eOldDirection != m_eDirection)
    {
        if (m_eDirection == kCCScrollViewDirectionHorizontal)
        {
            setContentOffset(ccp(0, 0));
        }
        else
        {
            setContentOffset(ccp(0, minContainerOffset().y));
        }
        m_eOldDirection = m_eDirection;
    }
}

CCPoint CCTableView::_offsetFromIndex(unsigned int index)
{
    CCPoint offset = __offsetFromIndex(index);
    const CCSize cellSize = cellSizeForIndex(index);
    if (m_eVordering == kCCTableViewFillTopDown)
    {
        // Top-down filling flips y within the container: e.g. content height 300, row start 0 and
        // cell height 50 place the first row at y 250.
        offset.y = getContainer()->getContentSize().height - offset.y - cellSize.height;
    }
    return offset;
}

CCPoint CCTableView::__offsetFromIndex(unsigned int index)
{
    // An index past the array gives position 0.
    float position = index < m_vCellsPositions.size() ? m_vCellsPositions[index] : 0.0f;
    switch (getDirection())
    {
    case kCCScrollViewDirectionHorizontal:
        return ccp(position, 0.0f);
    default:
        return ccp(0.0f, position);
    }
}

unsigned int CCTableView::_indexFromOffset(CCPoint offset)
{
    // maxIdx is -1 when nothing is laid out, so the 0 that the search then returns counts as
    // invalid.
    const int maxIdx = (int)positionedCellCount() - 1;
    if (m_eVordering == kCCTableViewFillTopDown)
    {
        // Flips y for top-down filling, the inverse of _offsetFromIndex.
        offset.y = getContainer()->getContentSize().height - offset.y;
    }
    int index = __indexFromOffset(offset);
    if (index != -1)
    {
        index = std::max(0, index);
        if (index > maxIdx)
        {
            return CC_INVALID_INDEX;
        }
    }
    return index == -1 ? CC_INVALID_INDEX : (unsigned int)index;
}

int CCTableView::__indexFromOffset(CCPoint offset)
{
    // Binary search over the spans from one row start to the next; e.g. positions 0, 40, 100, 160
    // and a search for 70 try row 1 first, whose span 40 to 100 holds it, so row 1 is the answer.
    int low = 0;
    int high = (int)positionedCellCount() - 1;
    float search = getDirection() == kCCScrollViewDirectionHorizontal ? offset.x : offset.y;

    while (high >= low)
    {
        int index = low + (high - low) / 2;
        float cellStart = m_vCellsPositions[index];
        float cellEnd = m_vCellsPositions[index + 1];
        if (search >= cellStart && search <= cellEnd)
        {
            return index;
        }
        else if (search < cellStart)
        {
            high = index - 1;
        }
        else
        {
            low = index + 1;
        }
    }
    // Before the first cell counts as the first cell; past the last, as none.
    if (low <= 0)
    {
        return 0;
    }
    return -1;
}

void CCTableView::_moveCellOutOfSight(CCTableViewCell* cell)
{
    // The delegate is told while the cell still has its row and its parent.
    if (m_pTableViewDelegate != NULL)
    {
        m_pTableViewDelegate->tableCellWillRecycle(this, cell);
    }
    // A recycled cell cannot stay the touched one, or a later touch end would report it.
    if (cell == m_pTouchedCell)
    {
        m_pTouchedCell = NULL;
    }
    m_pCellsFreed->addObject(cell);
    m_pIndices->erase(cell->getIdx());
    m_pCellsUsed->removeObject(cell);
    cell->reset();
    if (cell->getParent() == getContainer())
    {
        getContainer()->removeChild(cell, true);
    }
}

void CCTableView::_setIndexForCell(unsigned int index, CCTableViewCell* cell)
{
    // Anchor (0, 0) makes the row's start offset the cell's bottom-left corner.
    cell->setAnchorPoint(ccp(0.0f, 0.0f));
    cell->setPosition(_offsetFromIndex(index));
    cell->setIdx(index);
}

void CCTableView::repositionCells()
{
    CCObject* pObj = NULL;
    CCARRAY_FOREACH(m_pCellsUsed, pObj)
    {
        CCTableViewCell* cell = static_cast<CCTableViewCell*>(pObj);
        _setIndexForCell(cell->getIdx(), cell);
    }
}

void CCTableView::_updateCellPositions()
{
    unsigned int cellsCount = numberOfCells();
    // One entry per row start plus the end; e.g. heights 40, 60, 60 give 0, 40, 100, 160.
    m_vCellsPositions.assign(cellsCount + 1, 0.0f);
    float currentPos = 0;
    for (unsigned int i = 0; i < cellsCount; i++)
    {
        m_vCellsPositions[i] = currentPos;
        CCSize cellSize = cellSizeForIndex(i);
        switch (getDirection())
        {
        case kCCScrollViewDirectionHorizontal:
            currentPos += cellSize.width;
            break;
        default:
            currentPos += cellSize.height;
            break;
        }
    }
    // One more value: the end of the last cell.
    m_vCellsPositions[cellsCount] = currentPos;
}

// -- Scrolling -------------------------------------------------------------------------------

void CCTableView::scrollViewDidScroll(CCScrollView* view)
{
    // While nothing is laid out, neither the table delegate nor the cells are updated.
    if (0 == std::min(numberOfCells(), positionedCellCount()))
    {
        return;
    }
    if (m_pTableViewDelegate != NULL)
    {
        m_pTableViewDelegate->scrollViewDidScroll(this);
    }
    updateVisibleCells();
}

void CCTableView::scrollViewDidZoom(CCScrollView* view)
{
    if (m_pTableViewDelegate != NULL)
    {
        m_pTableViewDelegate->scrollViewDidZoom(this);
    }
}

void CCTableView::updateVisibleCells()
{
    unsigned int uCountOfItems = std::min(numberOfCells(), positionedCellCount());
    if (0 == uCountOfItems)
    {
        return;
    }
    unsigned int maxIdx = uCountOfItems - 1;

    // The content offset is the container's position, so its negation is the container point at
    // the view's bottom-left corner.
    CCPoint offset = ccpMult(getContentOffset(), -1);
    // The view's size in container units, so zooming changes how many rows fit.
    const float viewHeight = m_tViewSize.height / getContainer()->getScaleY();
    const float viewWidth = m_tViewSize.width / getContainer()->getScaleX();
    if (m_eVordering == kCCTableViewFillTopDown)
    {
        // In top-down filling the lower rows sit at the top, so the first visible row is found at
        // the view's top edge; offset.y is moved back below for the far edge.
        offset.y = offset.y + viewHeight;
    }
    unsigned int startIdx = _indexFromOffset(offset);
    if (startIdx == CC_INVALID_INDEX)
    {
        // An offset past the last row maps to the last row.
        startIdx = maxIdx;
    }

    if (m_eVordering == kCCTableViewFillTopDown)
    {
        offset.y -= viewHeight;
    }
    else
    {
        offset.y += viewHeight;
    }
    // x also moves to the right edge; the search reads only the axis of the table's direction.
    offset.x += viewWidth;
    unsigned int endIdx = _indexFromOffset(offset);
    if (endIdx == CC_INVALID_INDEX)
    {
        endIdx = maxIdx;
    }

    // Cells before the first visible row, and after the last, go to the queue.
    while (m_pCellsUsed->count() > 0)
    {
        // In sorted order the first cell has the lowest row, so trimming from the front stops at
        // the first visible row.
        CCTableViewCell* cell = static_cast<CCTableViewCell*>(m_pCellsUsed->objectAtIndex(0));
        if (cell->getIdx() >= startIdx)
        {
            break;
        }
        _moveCellOutOfSight(cell);
    }
    while (m_pCellsUsed->count() > 0)
    {
        CCTableViewCell* cell = static_cast<CCTableViewCell*>(m_pCellsUsed->lastObject());
        unsigned int idx = cell->getIdx();
        if (idx <= endIdx)
        {
            break;
        }
        _moveCellOutOfSight(cell);
    }

    // Rows that already hold a cell are skipped; the others get one from the source through
    // updateCellAtIndex.
    for (unsigned int i = startIdx; i <= endIdx && i <= maxIdx; i++)
    {
        if (m_pIndices->find(i) != m_pIndices->end())
        {
            continue;
        }
        updateCellAtIndex(i);
    }
}

// -- Touches ---------------------------------------------------------------------------------

bool CCTableView::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent)
{
    if (!isVisible())
    {
        return false;
    }

    // The layer's answer (its script touch handler) decides the claim.
    bool touchResult = CCLayer::ccTouchBegan(pTouch, pEvent);

    // Only a single tracked touch picks a cell; a second finger for a pinch drops the highlight.
    if (m_pTouches->count() == 1)
    {
        // In container space the touch point is a content offset, which _indexFromOffset maps to a
        // row.
        CCPoint point = getContainer()->convertTouchToNodeSpace(pTouch);
        unsigned int index = _indexFromOffset(point);
        m_pTouchedCell = index == CC_INVALID_INDEX ? NULL : cellAtIndex(index);
        if (m_pTouchedCell && m_pTableViewDelegate != NULL)
        {
            m_pTableViewDelegate->tableCellHighlight(this, m_pTouchedCell);
        }
    }
    else if (m_pTouchedCell)
    {
        if (m_pTableViewDelegate != NULL)
        {
            m_pTableViewDelegate->tableCellUnhighlight(this, m_pTouchedCell);
        }
        m_pTouchedCell = NULL;
    }
    return touchResult;
}

void CCTableView::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent)
{
    CCLayer::ccTouchMoved(pTouch, pEvent);

    // Once the drag passes the move threshold the touch is a scroll rather than a tap, so the
    // highlight ends.
    if (m_pTouchedCell && isTouchMoved())
    {
        if (m_pTableViewDelegate != NULL)
        {
            m_pTableViewDelegate->tableCellUnhighlight(this, m_pTouchedCell);
        }
        m_pTouchedCell = NULL;
    }
}

void CCTableView::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent)
{
    if (!isVisible())
    {
        return;
    }

    if (m_pTouchedCell)
    {
        CCTableViewCell* cell = m_pTouchedCell;
        m_pTouchedCell = NULL;
        // The table's rectangle, moved into world space, decides whether the finger lifted inside
        // the table; lifting outside only unhighlights.
        CCRect bb = boundingBox();
        if (m_pParent)
        {
            bb.origin = m_pParent->convertToWorldSpace(bb.origin);
        }
        // Handlers may recycle the cell or drop the table's cells meanwhile.
        cell->retain();
        if (m_pTableViewDelegate != NULL)
        {
            m_pTableViewDelegate->tableCellUnhighlight(this, cell);
        }
        if (bb.containsPoint(pTouch->getLocation()))
        {
            notifyCellTouched(cell);
        }
        cell->release();
    }

    CCLayer::ccTouchEnded(pTouch, pEvent);
}

void CCTableView::ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent)
{
    CCLayer::ccTouchCancelled(pTouch, pEvent);

    // A cancelled touch only unhighlights; no cell is reported as touched.
    if (m_pTouchedCell)
    {
        if (m_pTableViewDelegate != NULL)
        {
            m_pTableViewDelegate->tableCellUnhighlight(this, m_pTouchedCell);
        }
        m_pTouchedCell = NULL;
    }
}

NS_CC_EXT_END
