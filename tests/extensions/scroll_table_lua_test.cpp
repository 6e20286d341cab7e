// Table views driven from Lua: the script handlers give the number of cells, their sizes and the
// cells themselves; cells leaving the view are queued and handed out again; a tap on a cell
// reaches the touched handler through the platform view.
#include "scroll_support.h"

#include "CCTableView.h"
#include "support/CCPointExtension.h"

#include <string>

using namespace cocos2d;
using namespace cocos2d::extension;

namespace
{

// A 200 x 100 table at (100, 60) of ten 200 x 40 rows; made, filled and tapped from Lua.
const char* const kTable = R"(
made = 0
tv = CCTableView:create(CCSizeMake(200, 100))
tv:setPosition(100, 60)
tv:registerScriptHandler(function(t) return rows end, CCTableView.kNumberOfCellsInTableView)
tv:registerScriptHandler(function(t, i) return 200, 40 end, CCTableView.kTableCellSizeForIndex)
tv:registerScriptHandler(function(t, i)
  local cell = t:dequeueCell()
  if cell then
    log('reuse ' .. cell:getTag() .. '>' .. i)
  else
    cell = CCTableViewCell:create()
    made = made + 1
    log('new ' .. i)
  end
  cell:setTag(i)
  return cell
end, CCTableView.kTableCellSizeAtIndex)
tv:registerScriptHandler(function(t, cell) log('touched ' .. cell:getIdx()) end, CCTableView.kTableCellTouched)
tv:registerScriptHandler(function(t) scrolled = (scrolled or 0) + 1 end, CCTableView.kTableViewScroll)
-- Cells are tapped through the table's own touch handler, which claims what this one claims.
tv:registerScriptTouchHandler(function(e) return true end)
scene:addChild(tv)
rows = 10
tv:reloadData()
)";

class TableViewLuaTest : public exttest::LuaSceneTest
{
protected:
    CCTableView* table()
    {
        lua_getglobal(L, "tv");
        CCTableView* tv = static_cast<CCTableView*>(tolua_tousertype(L, -1, NULL));
        lua_pop(L, 1);
        return tv;
    }

    // The rows that have a cell, in the container's order.
    std::string shownRows()
    {
        return lua("local out = {}"
                   " for i = 0, rows - 1 do if tv:cellAtIndex(i) then out[#out + 1] = i end end"
                   " return table.concat(out, ' ')");
    }
};

TEST_F(TableViewLuaTest, CellsAreCreatedFromLuaAndReusedAsTheyScroll)
{
    ASSERT_EQ("", lua(kTable));
    CCTableView* tv = table();
    ASSERT_NE(nullptr, tv);
    EXPECT_FLOAT_EQ(400, tv->getContentSize().height);

    // Bottom-up: row 0 at the bottom; the view starts at the top of the content (rows 7 to 9).
    EXPECT_EQ("new 7 new 8 new 9", events());
    EXPECT_EQ("7 8 9", shownRows());
    EXPECT_EQ(3u, tv->getContainer()->getChildrenCount());

    // Scrolled to show the content's y 100..200: rows 2 to 4, in the cells that rows 9 to 7 gave up
    // (queued from the top down).
    tv->setContentOffset(ccp(0, -100));
    EXPECT_EQ("reuse 9>2 reuse 8>3 reuse 7>4", events());
    EXPECT_EQ("2 3 4", shownRows());
    EXPECT_EQ("3", lua("return made"));
    EXPECT_EQ("true", lua("return scrolled > 0"));
    EXPECT_FLOAT_EQ(80, tv->cellAtIndex(2)->getPositionY());

    // A reload with fewer rows asks for everything again, out of the same cells.
    EXPECT_EQ("", lua("rows = 2 tv:reloadData()"));
    EXPECT_EQ("reuse 2>0 reuse 3>1", events());
    EXPECT_EQ("0 1", shownRows());
    EXPECT_FLOAT_EQ(80, tv->getContentSize().height);
}

TEST_F(TableViewLuaTest, TopDownTablesPutTheFirstRowAtTheTop)
{
    ASSERT_EQ("", lua(kTable));
    events();
    EXPECT_EQ("", lua("tv:setVerticalFillOrder(kCCTableViewFillTopDown)"));
    EXPECT_EQ("0 1 2", shownRows());
    EXPECT_FLOAT_EQ(360, table()->cellAtIndex(0)->getPositionY());
}

TEST_F(TableViewLuaTest, ATapOnACellReachesTheTouchedHandler)
{
    ASSERT_EQ("", lua(kTable));
    table()->setContentOffset(ccp(0, -100));
    events();

    // Row 3 lies at the content's y 120..160, the world's 80..120: the engine's (150, 100).
    click(150, 220);
    EXPECT_EQ("touched 3", events());

    // A drag that starts on a cell is no tap (it brings row 1 into the view).
    mouse(SDL_MOUSEBUTTONDOWN, 150, 220);
    mouse(SDL_MOUSEMOTION, 150, 200);
    mouse(SDL_MOUSEBUTTONUP, 150, 200);
    EXPECT_EQ("new 1", events());

    // Nothing is claimed where the table's script touch handler refuses.
    EXPECT_EQ("", lua("tv:registerScriptTouchHandler(function(e) return false end)"));
    click(150, 220);
    EXPECT_EQ("", events());
}

TEST_F(TableViewLuaTest, AnswersThatAreNotCellsLeaveTheRowEmpty)
{
    ASSERT_EQ("", lua(kTable));
    events();
    EXPECT_EQ("", lua("tv:registerScriptHandler(function(t, i) if i == 1 then return 'no cell' end"
                      "   return t:dequeueCell() or CCTableViewCell:create() end,"
                      " CCTableView.kTableCellSizeAtIndex)"
                      " rows = 3 tv:reloadData()"));
    EXPECT_EQ("0 2", shownRows());
}

} // namespace
