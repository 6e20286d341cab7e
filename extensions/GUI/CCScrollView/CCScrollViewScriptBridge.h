#ifndef __CCSCROLLVIEW_SCRIPT_BRIDGE_H__
#define __CCSCROLLVIEW_SCRIPT_BRIDGE_H__

#include "ExtensionMacros.h"
#include "cocoa/CCGeometry.h"

NS_CC_EXT_BEGIN

class CCScrollView;
class CCTableView;
class CCTableViewCell;

/**
 * How scroll and table views call their script handlers (handler ids of the script engine). The
 * Lua host installs one; while none is installed, or no script engine runs, the views call no
 * handler and take the answers of a handler that is missing (no cells, zero sizes).
 */
class CCScrollViewScriptBridge
{
public:
    virtual ~CCScrollViewScriptBridge() {}

    // handler(view), for scrolling and zooming.
    virtual void executeViewEvent(int nHandler, CCScrollView* pView) = 0;
    // handler(table, cell), for a touched cell.
    virtual void executeCellEvent(int nHandler, CCTableView* pTable, CCTableViewCell* pCell) = 0;
    // handler(table, index) answering the cell's width and height; (0, 0) when it answers nothing.
    virtual CCSize executeCellSize(int nHandler, CCTableView* pTable, unsigned int idx) = 0;
    // handler(table, index) answering the cell to show; NULL when it answers no cell.
    virtual CCTableViewCell* executeCellAtIndex(int nHandler, CCTableView* pTable, unsigned int idx) = 0;
    // handler(table) answering the number of cells; 0 when it answers no number.
    virtual unsigned int executeNumberOfCells(int nHandler, CCTableView* pTable) = 0;

    // The installed bridge (not owned), NULL when none is.
    static CCScrollViewScriptBridge* sharedBridge();
    static void setSharedBridge(CCScrollViewScriptBridge* pBridge);
};

NS_CC_EXT_END

#endif
