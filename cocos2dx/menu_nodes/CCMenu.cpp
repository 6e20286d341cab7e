/*
 * Implements a menu layer that holds only menu items, tracks one touch at a time to select and
 * activate the item under it, and lays its items out in lines or grids. The creation paths collect
 * items from variadic lists or arrays into initWithArray, which sets up a window-sized layer
 * centred on the window and adds each item at increasing z-order. Touch handling is a two-state
 * machine: ccTouchBegan moves from waiting to tracking when an item is hit, ccTouchMoved swaps the
 * selection, ccTouchEnded or ccTouchCancelled returns to waiting, and onExit resets the state if
 * the menu leaves mid-touch. The layout methods place children relative to the menu's origin.
 */
#include "CCMenu.h"
#include "CCDirector.h"
#include "cocoa/CCInteger.h"
#include "support/CCPointExtension.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchDispatcher.h"
#include "touch_dispatcher/CCTouchHandler.h"

#include <cmath>
#include <vector>

NS_CC_BEGIN

namespace
{
// The gap between items used by alignItemsVertically and alignItemsHorizontally.
const float kDefaultPadding = 5;

// The numbers of a row or column list: CCInteger objects; anything else counts as 0.
std::vector<unsigned int> countsOf(CCArray* numbers)
{
    // A NULL array gives an empty list; for example, [3, a string, -1] gives {3, 0, 0}, and the
    // layout methods then stop with an assert when they reach a 0.
    std::vector<unsigned int> counts;
    if (numbers)
    {
        for (unsigned int i = 0; i < numbers->count(); i++)
        {
            CCInteger* n = dynamic_cast<CCInteger*>(numbers->objectAtIndex(i));
            counts.push_back(n && n->getValue() > 0 ? (unsigned int)n->getValue() : 0);
        }
    }
    return counts;
}

std::vector<unsigned int> countsOf(unsigned int first, va_list args)
{
    std::vector<unsigned int> counts;
    // The first count arrives as the named argument and the rest are read as unsigned ints up to a
    // 0, which callers must pass last; for example, (2, 3, 0) gives {2, 3}, and a leading 0 gives
    // an empty list.
    for (unsigned int n = first; n != 0; n = va_arg(args, unsigned int))
    {
        counts.push_back(n);
    }
    return counts;
}

CCArray* arrayOf(const std::vector<unsigned int>& counts)
{
    CCArray* array = CCArray::createWithCapacity((unsigned int)counts.size());
    for (size_t i = 0; i < counts.size(); i++)
    {
        array->addObject(CCInteger::create((int)counts[i]));
    }
    return array;
}

// Keeps an item alive across calls that may run Lua handlers (which may remove it).
class ItemHold
{
public:
    // Retains on construction and releases when the scope ends; a NULL item is accepted and simply
    // held as NULL.
    explicit ItemHold(CCMenuItem* item) : m_pItem(item) { CC_SAFE_RETAIN(m_pItem); }
    ~ItemHold() { CC_SAFE_RELEASE(m_pItem); }
    CCMenuItem* get() const { return m_pItem; }

private:
    CCMenuItem* m_pItem;
};
} // namespace

// -- Creation --------------------------------------------------------------------------------

CCMenu* CCMenu::create()
{
    return CCMenu::create(NULL, NULL);
}

CCMenu* CCMenu::create(CCMenuItem* item, ...)
{
    va_list args;
    va_start(args, item);
    CCMenu* pRet = CCMenu::createWithItems(item, args);
    va_end(args);
    return pRet;
}

CCMenu* CCMenu::createWithItems(CCMenuItem* item, va_list args)
{
    CCArray* pArray = CCArray::create();
    // Items are read up to the first NULL, so the list must end with NULL.
    for (CCMenuItem* i = item; i != NULL; i = va_arg(args, CCMenuItem*))
    {
        pArray->addObject(i);
    }
    return CCMenu::createWithArray(pArray);
}

CCMenu* CCMenu::createWithArray(CCArray* pArrayOfItems)
{
    CCMenu* pRet = new CCMenu();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->initWithArray(pArrayOfItems))
    {
        return pRet;
    }
    // On a failed init the pool still owns the menu, so only NULL is returned.
    return NULL;
}

CCMenu* CCMenu::createWithItem(CCMenuItem* item)
{
    return CCMenu::create(item, NULL);
}

bool CCMenu::init()
{
    return initWithArray(NULL);
}

bool CCMenu::initWithArray(CCArray* pArrayOfItems)
{
    if (!CCLayer::init())
    {
        return false;
    }
    // Touches arrive one at a time at the menu priority, and the menu starts out enabled.
    setTouchPriority(kCCMenuHandlerPriority);
    setTouchMode(kCCTouchesOneByOne);
    setTouchEnabled(true);
    m_bEnabled = true;

    // A full-window layer whose origin is the window's centre: items are placed around it.
    CCSize s = CCDirector::sharedDirector()->getWinSize();
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(ccp(0.5f, 0.5f));
    setContentSize(s);
    setPosition(ccp(s.width / 2, s.height / 2));

    if (pArrayOfItems)
    {
        int z = 0;
        for (unsigned int i = 0; i < pArrayOfItems->count(); i++)
        {
            // Objects that are not menu items are skipped, and z-order counts only the items
            // added; for example, [item, label, item] gives z-orders 0 and 1.
            CCMenuItem* item = dynamic_cast<CCMenuItem*>(pArrayOfItems->objectAtIndex(i));
            if (item)
            {
                addChild(item, z);
                z++;
            }
        }
    }

    m_pSelectedItem = NULL;
    m_eState = kCCMenuStateWaiting;
    // Colour and opacity set on the menu pass down to its items.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

// -- Children --------------------------------------------------------------------------------

void CCMenu::addChild(CCNode* child)
{
    addChild(child, child ? child->getZOrder() : 0);
}

void CCMenu::addChild(CCNode* child, int zOrder)
{
    addChild(child, zOrder, child ? child->getTag() : kCCNodeTagInvalid);
}

void CCMenu::addChild(CCNode* child, int zOrder, int tag)
{
    CCAssert(dynamic_cast<CCMenuItem*>(child) != NULL, "Menu only supports MenuItem objects as children");
    // When the assert does not stop execution, a child that is not a menu item is simply not
    // added.
    if (dynamic_cast<CCMenuItem*>(child) == NULL)
    {
        return;
    }
    CCLayer::addChild(child, zOrder, tag);
}

void CCMenu::removeChild(CCNode* child, bool cleanup)
{
    // Removing the selected item clears the selection, so later touch events never reach a node
    // the menu no longer holds.
    if (child && child == m_pSelectedItem)
    {
        m_pSelectedItem = NULL;
    }
    CCLayer::removeChild(child, cleanup);
}

// -- Touches ---------------------------------------------------------------------------------

void CCMenu::registerWithTouchDispatcher()
{
    // Through the scene tree, like a layer: the menu drawn on top is touched first.
    registerNodeTouchHandler(this, getTouchPriority(), true);
}

void CCMenu::setHandlerPriority(int newPriority)
{
    // A handler registered through the node tree is changed in place; otherwise the dispatcher's
    // own registration is changed, but only if it holds one for this menu. With neither, nothing
    // happens.
    if (CCTargetedTouchHandler* pHandler = getNodeTouchHandler())
    {
        pHandler->setPriority(newPriority);
    }
    else if (CCTouchDispatcher* pDispatcher = CCDirector::sharedDirector()->getTouchDispatcher())
    {
        if (pDispatcher->findHandler(this))
        {
            pDispatcher->setPriority(newPriority, this);
        }
    }
}

bool CCMenu::ccTouchBegan(CCTouch* touch, CCEvent* event)
{
    CC_UNUSED_PARAM(event);
    // Only one touch is tracked at a time; a hidden or disabled menu, or any hidden ancestor,
    // refuses the touch.
    if (m_eState != kCCMenuStateWaiting || !m_bVisible || !m_bEnabled)
    {
        return false;
    }
    for (CCNode* c = m_pParent; c != NULL; c = c->getParent())
    {
        if (!c->isVisible())
        {
            return false;
        }
    }

    m_pSelectedItem = itemForTouch(touch);
    // Returning true claims the touch, so its move, end and cancel events come to this menu.
    if (m_pSelectedItem)
    {
        m_eState = kCCMenuStateTrackingTouch;
        // The hold keeps the item alive if its selected handler removes it; that removal also
        // clears m_pSelectedItem through removeChild.
        ItemHold hold(m_pSelectedItem);
        hold.get()->selected();
        return true;
    }
    return false;
}

void CCMenu::ccTouchEnded(CCTouch* touch, CCEvent* event)
{
    CC_UNUSED_PARAM(touch);
    CC_UNUSED_PARAM(event);
    CCAssert(m_eState == kCCMenuStateTrackingTouch, "[Menu ccTouchEnded] -- invalid state");
    // The key-up handler may take the item out of the menu; it is activated all the same.
    ItemHold hold(m_pSelectedItem);
    if (hold.get())
    {
        // The item is unselected first, then activated; a touch that moved off every item leaves
        // no selection and activates nothing.
        hold.get()->unselected();
        hold.get()->activate();
    }
    m_eState = kCCMenuStateWaiting;
}

void CCMenu::ccTouchCancelled(CCTouch* touch, CCEvent* event)
{
    CC_UNUSED_PARAM(touch);
    CC_UNUSED_PARAM(event);
    CCAssert(m_eState == kCCMenuStateTrackingTouch, "[Menu ccTouchCancelled] -- invalid state");
    ItemHold hold(m_pSelectedItem);
    if (hold.get())
    {
        hold.get()->unselected();
    }
    m_eState = kCCMenuStateWaiting;
}

void CCMenu::ccTouchMoved(CCTouch* touch, CCEvent* event)
{
    CC_UNUSED_PARAM(event);
    CCAssert(m_eState == kCCMenuStateTrackingTouch, "[Menu ccTouchMoved] -- invalid state");
    CCMenuItem* currentItem = itemForTouch(touch);
    // Staying on the same item, or staying off all items, changes nothing.
    if (currentItem == m_pSelectedItem)
    {
        return;
    }
    {
        ItemHold previous(m_pSelectedItem);
        if (previous.get())
        {
            previous.get()->unselected();
        }
    }
    // Moving onto empty space leaves the selection NULL, so a release there activates nothing.
    m_pSelectedItem = currentItem;
    ItemHold next(m_pSelectedItem);
    if (next.get())
    {
        next.get()->selected();
    }
}

void CCMenu::onExit()
{
    if (m_eState == kCCMenuStateTrackingTouch)
    {
        if (m_pSelectedItem)
        {
            // The selection is cleared before unselected runs, so m_pSelectedItem is already NULL
            // during the item's handler, while the hold keeps the item alive.
            ItemHold hold(m_pSelectedItem);
            m_pSelectedItem = NULL;
            hold.get()->unselected();
        }
        m_eState = kCCMenuStateWaiting;
    }
    CCLayer::onExit();
}

CCMenuItem* CCMenu::itemForTouch(CCTouch* touch)
{
    CCPoint touchLocation = touch->getLocation();
    if (!m_pChildren)
    {
        return NULL;
    }
    // Children are tested in array order, and the first visible menu item whose bounds contain the
    // touch wins.
    for (unsigned int i = 0; i < m_pChildren->count(); i++)
    {
        CCMenuItem* pChild = dynamic_cast<CCMenuItem*>(m_pChildren->objectAtIndex(i));
        if (pChild && pChild->isVisible())
        {
            // The touch is taken into the item's own space and tested against (0, 0, width,
            // height) of its rect, so the item's position, anchor, scale and rotation all count.
            CCPoint local = pChild->convertToNodeSpace(touchLocation);
            CCRect r = pChild->rect();
            r.origin = CCPointZero;
            if (r.containsPoint(local))
            {
                return pChild;
            }
        }
    }
    return NULL;
}

// -- Layout ----------------------------------------------------------------------------------

void CCMenu::alignItemsVertically()
{
    alignItemsVerticallyWithPadding(kDefaultPadding);
}

void CCMenu::alignItemsVerticallyWithPadding(float padding)
{
    if (!m_pChildren)
    {
        return;
    }
    // Starting at -padding leaves n-1 gaps for n items; for example, three items 40 high at scale
    // 1 with padding 5 give a height of 130 and centres at 45, 0 and -45.
    float height = -padding;
    for (unsigned int i = 0; i < m_pChildren->count(); i++)
    {
        CCNode* child = (CCNode*)m_pChildren->objectAtIndex(i);
        height += child->getContentSize().height * child->getScaleY() + padding;
    }
    float y = height / 2.0f;
    for (unsigned int i = 0; i < m_pChildren->count(); i++)
    {
        CCNode* child = (CCNode*)m_pChildren->objectAtIndex(i);
        float h = child->getContentSize().height * child->getScaleY();
        child->setPosition(ccp(0, y - h / 2.0f));
        y -= h + padding;
    }
}

void CCMenu::alignItemsHorizontally()
{
    alignItemsHorizontallyWithPadding(kDefaultPadding);
}

void CCMenu::alignItemsHorizontallyWithPadding(float padding)
{
    if (!m_pChildren)
    {
        return;
    }
    float width = -padding;
    for (unsigned int i = 0; i < m_pChildren->count(); i++)
    {
        CCNode* child = (CCNode*)m_pChildren->objectAtIndex(i);
        width += child->getContentSize().width * child->getScaleX() + padding;
    }
    // Works like the vertical layout, but along x: items run left to right, centred on the menu's
    // origin.
    float x = -width / 2.0f;
    for (unsigned int i = 0; i < m_pChildren->count(); i++)
    {
        CCNode* child = (CCNode*)m_pChildren->objectAtIndex(i);
        float w = child->getContentSize().width * child->getScaleX();
        child->setPosition(ccp(x + w / 2.0f, 0));
        x += w + padding;
    }
}

void CCMenu::alignItemsInColumns(unsigned int columns, ...)
{
    va_list args;
    va_start(args, columns);
    alignItemsInColumns(columns, args);
    va_end(args);
}

void CCMenu::alignItemsInColumns(unsigned int columns, va_list args)
{
    // Despite its name, columns is the first count, not a column total; each count is the number
    // of items in one row, and the list must end with 0.
    alignItemsInColumnsWithArray(arrayOf(countsOf(columns, args)));
}

void CCMenu::alignItemsInColumnsWithArray(CCArray* rowsArray)
{
    std::vector<unsigned int> rows = countsOf(rowsArray);
    if (!m_pChildren)
    {
        return;
    }

    // First pass: the total height, rows 5 points apart, each as high as its highest item.
    float height = -5;
    size_t row = 0;
    float rowHeight = 0;
    unsigned int columnsOccupied = 0;
    for (unsigned int i = 0; i < m_pChildren->count(); i++)
    {
        // More items than the rows hold, or an empty row: the layout cannot be made.
        if (row >= rows.size() || rows[row] == 0)
        {
            CCAssert(false, "Too many menu items for the amount of rows/columns.");
            return;
        }
        CCNode* child = (CCNode*)m_pChildren->objectAtIndex(i);
        float h = child->getContentSize().height;
        // The row height is the largest of the row's item heights so far; a NaN height is ignored.
        rowHeight = (rowHeight >= h || std::isnan(h)) ? rowHeight : h;
        if (++columnsOccupied >= rows[row])
        {
            height += rowHeight + 5;
            columnsOccupied = 0;
            rowHeight = 0;
            ++row;
        }
    }
    CCAssert(columnsOccupied == 0, "Too many rows/columns for available menu items.");

    // Second pass: each row spreads its items evenly over the window's width.
    CCSize winSize = CCDirector::sharedDirector()->getWinSize();
    row = 0;
    rowHeight = 0;
    unsigned int rowColumns = 0;
    float w = 0;
    float x = 0;
    // For example, rows {2, 1} with item heights 30, 40 and 20 give a height of 40 + 5 + 20 = 65,
    // so the first row's top is at 32.5.
    float y = height / 2;
    for (unsigned int i = 0; i < m_pChildren->count(); i++)
    {
        CCNode* child = (CCNode*)m_pChildren->objectAtIndex(i);
        if (rowColumns == 0)
        {
            rowColumns = rows[row];
            // A row of n items splits the window width into n + 1 equal steps; on a 480-wide
            // window, two items sit at x -80 and 80, and a single item sits at 0.
            w = winSize.width / (1 + rowColumns);
            x = w;
        }
        float h = child->getContentSize().height;
        rowHeight = (rowHeight >= h || std::isnan(h)) ? rowHeight : h;
        // Items in a row share their top edge at y; the next row starts lower by the tallest
        // height plus 5.
        child->setPosition(ccp(x - winSize.width / 2, y - h / 2));
        x += w;
        if (++columnsOccupied >= rowColumns)
        {
            y -= rowHeight + 5;
            columnsOccupied = 0;
            rowColumns = 0;
            rowHeight = 0;
            ++row;
        }
    }
}

void CCMenu::alignItemsInRows(unsigned int rows, ...)
{
    va_list args;
    va_start(args, rows);
    alignItemsInRows(rows, args);
    va_end(args);
}

void CCMenu::alignItemsInRows(unsigned int rows, va_list args)
{
    // Each count is the number of items in one column, and the list must end with 0.
    alignItemsInRowsWithArray(arrayOf(countsOf(rows, args)));
}

void CCMenu::alignItemsInRowsWithArray(CCArray* columnsArray)
{
    std::vector<unsigned int> columns = countsOf(columnsArray);
    if (!m_pChildren)
    {
        return;
    }

    // First pass: each column's width and height, columns 10 points apart, items 5 apart.
    std::vector<float> columnWidths;
    std::vector<float> columnHeights;
    float width = -10;
    float columnHeight = -5;
    size_t column = 0;
    float columnWidth = 0;
    unsigned int rowsOccupied = 0;
    for (unsigned int i = 0; i < m_pChildren->count(); i++)
    {
        if (column >= columns.size() || columns[column] == 0)
        {
            CCAssert(false, "Too many menu items for the amount of rows/columns.");
            return;
        }
        CCNode* child = (CCNode*)m_pChildren->objectAtIndex(i);
        float cw = child->getContentSize().width;
        // A column is as wide as its widest item, and as high as its items plus 5 between each
        // pair.
        columnWidth = (columnWidth >= cw || std::isnan(cw)) ? columnWidth : cw;
        columnHeight += child->getContentSize().height + 5;
        if (++rowsOccupied >= columns[column])
        {
            columnWidths.push_back(columnWidth);
            columnHeights.push_back(columnHeight);
            width += columnWidth + 10;
            rowsOccupied = 0;
            columnWidth = 0;
            columnHeight = -5;
            ++column;
        }
    }
    CCAssert(rowsOccupied == 0, "Too many rows/columns for available menu items.");
    if (rowsOccupied != 0)
    {
        // The last column is not full: lay it out with what it has.
        columnWidths.push_back(columnWidth);
        columnHeights.push_back(columnHeight);
        rowsOccupied = 0;
    }

    // Second pass: columns side by side around the centre, each centred vertically.
    column = 0;
    columnWidth = 0;
    unsigned int columnRows = 0;
    // For example, columns {2, 1} with widths 50, 70, 30 and heights 20, 20, 40 give column widths
    // 70 and 30, column heights 45 and 40, and a total width of 110, so x starts at -55.
    float x = -width / 2;
    float y = 0;
    for (unsigned int i = 0; i < m_pChildren->count(); i++)
    {
        CCNode* child = (CCNode*)m_pChildren->objectAtIndex(i);
        if (columnRows == 0)
        {
            columnRows = columns[column];
            // Each column is centred vertically: its first item's top sits at half the column's
            // height.
            y = columnHeights[column] / 2;
        }
        float cw = child->getContentSize().width;
        columnWidth = (columnWidth >= cw || std::isnan(cw)) ? columnWidth : cw;
        float h = child->getContentSize().height;
        // Items are centred on their column's middle; in the example, the first column's items sit
        // at x -20 and the third item at x 40.
        child->setPosition(ccp(x + columnWidths[column] / 2, y - h / 2));
        y -= h + 5;
        if (++rowsOccupied >= columnRows)
        {
            // The next column starts to the right by this column's widest item plus 10.
            x += columnWidth + 10;
            rowsOccupied = 0;
            columnRows = 0;
            columnWidth = 0;
            ++column;
        }
    }
}

NS_CC_END
