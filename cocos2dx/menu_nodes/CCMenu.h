#ifndef __CCMENU_H_
#define __CCMENU_H_

#include "CCMenuItem.h"
#include "cocoa/CCArray.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include <cstdarg>

NS_CC_BEGIN

typedef enum
{
    kCCMenuStateWaiting,
    kCCMenuStateTrackingTouch
} tCCMenuState;

enum
{
    // The priority menus register their touch handler with.
    kCCMenuHandlerPriority = -128,
};

/**
 * A layer of menu items that takes single touches through its own node handler (swallowing the
 * touches it claims). A finger that goes down on a visible item selects it; moving selects
 * whichever item is under the finger; lifting the finger unselects the item and activates it.
 * Disabled items are hit too: their taps reach Lua as disabled taps.
 *
 * Items are hit-tested in child order, first child first.
 */
class CC_DLL CCMenu : public CCLayerRGBA
{
public:
    CCMenu() : m_bEnabled(false), m_eState(kCCMenuStateWaiting), m_pSelectedItem(NULL) {}
    virtual ~CCMenu() {}

    static CCMenu* create();
    // Items ended by NULL.
    static CCMenu* create(CCMenuItem* item, ...);
    static CCMenu* createWithArray(CCArray* pArrayOfItems);
    static CCMenu* createWithItem(CCMenuItem* item);
    static CCMenu* createWithItems(CCMenuItem* firstItem, va_list args);

    bool init();
    bool initWithArray(CCArray* pArrayOfItems);

    // -- Layout: items centred on the menu's origin ------------------------------------------

    void alignItemsVertically();
    void alignItemsVerticallyWithPadding(float padding);
    void alignItemsHorizontally();
    void alignItemsHorizontallyWithPadding(float padding);

    // Rows of items; the numbers (ended by 0 or by the list's end) are the items per row.
    void alignItemsInColumns(unsigned int columns, ...);
    void alignItemsInColumns(unsigned int columns, va_list args);
    void alignItemsInColumnsWithArray(CCArray* rows);
    // Columns of items; the numbers are the items per column.
    void alignItemsInRows(unsigned int rows, ...);
    void alignItemsInRows(unsigned int rows, va_list args);
    void alignItemsInRowsWithArray(CCArray* columns);

    // The priority of the menu's touch handler.
    void setHandlerPriority(int newPriority);

    // Only menu items are accepted as children.
    virtual void addChild(CCNode* child);
    virtual void addChild(CCNode* child, int zOrder);
    virtual void addChild(CCNode* child, int zOrder, int tag);
    virtual void removeChild(CCNode* child, bool cleanup);

    virtual void registerWithTouchDispatcher();

    virtual bool ccTouchBegan(CCTouch* touch, CCEvent* event);
    virtual void ccTouchEnded(CCTouch* touch, CCEvent* event);
    virtual void ccTouchCancelled(CCTouch* touch, CCEvent* event);
    virtual void ccTouchMoved(CCTouch* touch, CCEvent* event);

    virtual void onExit();

    virtual void setOpacityModifyRGB(bool bValue) { CC_UNUSED_PARAM(bValue); }
    virtual bool isOpacityModifyRGB(void) { return false; }

    // A disabled menu takes no touches.
    virtual bool isEnabled() { return m_bEnabled; }
    virtual void setEnabled(bool value) { m_bEnabled = value; }

    tCCMenuState getState() { return m_eState; }
    CCMenuItem* getSelectedItem() { return m_pSelectedItem; }

protected:
    // The first visible item under the touch, NULL when there is none.
    CCMenuItem* itemForTouch(CCTouch* touch);

    bool m_bEnabled;
    tCCMenuState m_eState;
    CCMenuItem* m_pSelectedItem;
};

NS_CC_END

#endif
