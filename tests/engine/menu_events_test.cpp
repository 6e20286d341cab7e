// Menu items' script events through the whole input path: mouse events on the headless view, the
// scene tree, the menu's touch handling and the Lua handlers, registered through the binding.
#include "menu_support.h"

#include "menu_nodes/CCMenu.h"
#include "menu_nodes/CCMenuItem.h"
#include "support/CCPointExtension.h"

using namespace cocos2d;
using menutest::LuaTouchPathTest;

namespace
{

// An item as one made while no script engine was installed.
class PlainItem : public CCMenuItem
{
public:
    static PlainItem* make()
    {
        PlainItem* item = new PlainItem();
        item->initWithTarget(NULL, NULL);
        item->autorelease();
        return item;
    }

private:
    PlainItem() { m_eScriptType = kScriptTypeNone; }
};

class MenuEventsTest : public LuaTouchPathTest
{
protected:
    // A menu at the window's centre with one 40x20 item at its origin: scene (220..260, 150..170).
    CCMenuItem* addItem(int tag, CCPoint at = CCPointZero)
    {
        if (!menu)
        {
            menu = CCMenu::create();
            scene->addChild(menu);
        }
        CCMenuItem* item = CCMenuItem::create();
        item->setContentSize(CCSizeMake(40, 20));
        item->setPosition(at);
        item->setTag(tag);
        menu->addChild(item);
        return item;
    }

    // Registers every handler of the item through the binding, each logging under its own name.
    void recordAll(CCMenuItem* item)
    {
        setGlobal(item, "CCMenuItem", "item");
        ASSERT_EQ("", lua("item:registerScriptTapHandler(recorder('tap'))\n"
                          "item:registerDisabledTapHandler(recorder('disabledTap'))\n"
                          "item:registerEnabledEventHandler(recorder('enabled'))\n"
                          "item:registerOnKeyDownHanler(recorder('down'))\n"
                          "item:registerOnKeyUpHanler(recorder('up'))"));
    }

    CCMenu* menu = nullptr;
};

TEST_F(MenuEventsTest, EnabledItemRaisesKeyDownKeyUpAndTap)
{
    CCMenuItem* item = addItem(7);
    recordAll(item);

    down(240, 160);
    EXPECT_TRUE(item->isSelected());
    EXPECT_EQ("down:7,CCMenuItem", events());
    // Off the item and back on: key up, then key down again.
    move(300, 160);
    EXPECT_FALSE(item->isSelected());
    EXPECT_EQ("up:7,CCMenuItem", events());
    move(245, 162);
    EXPECT_EQ("down:7,CCMenuItem", events());
    up(245, 162);
    EXPECT_EQ("up:7,CCMenuItem tap:7,CCMenuItem", events());
    EXPECT_EQ(kCCMenuStateWaiting, menu->getState());

    // Released away from the item: no tap.
    down(240, 160);
    move(300, 160);
    up(300, 160);
    EXPECT_EQ("down:7,CCMenuItem up:7,CCMenuItem", events());
}

TEST_F(MenuEventsTest, DisabledItemReportsOnlyTheDisabledTap)
{
    CCMenuItem* item = addItem(3);
    recordAll(item);
    item->setEnabled(false);
    EXPECT_EQ("enabled:false,CCMenuItem", events());

    // The menu hits the disabled item (it is selected) but raises no key events for it.
    down(240, 160);
    EXPECT_TRUE(item->isSelected());
    EXPECT_EQ(item, menu->getSelectedItem());
    up(240, 160);
    EXPECT_FALSE(item->isSelected());
    EXPECT_EQ("disabledTap:3,CCMenuItem", events());

    // Without a disabled-tap handler nothing is called, the tap handler least of all.
    lua("item:unregisterDisabledTapHandler()");
    tap(240, 160);
    EXPECT_EQ("", events());

    item->setEnabled(true);
    tap(240, 160);
    EXPECT_EQ("enabled:true,CCMenuItem down:3,CCMenuItem up:3,CCMenuItem tap:3,CCMenuItem", events());
}

TEST_F(MenuEventsTest, EnabledEventOnEverySetEvenWithoutChange)
{
    CCMenuItem* item = addItem(1);
    recordAll(item);
    item->setEnabled(false);
    item->setEnabled(false);
    EXPECT_EQ("enabled:false,CCMenuItem enabled:false,CCMenuItem", events());
    item->setEnabled(true);
    EXPECT_EQ("enabled:true,CCMenuItem", events());

    // An item made without a script engine raises neither the tap nor the enabled event; its key
    // events do not depend on how it was made.
    PlainItem* plain = PlainItem::make();
    plain->setContentSize(CCSizeMake(40, 20));
    plain->setPosition(ccp(0, 100));
    plain->setTag(9);
    menu->addChild(plain);
    plain->registerScriptTapHandler(handler("recorder('plainTap')"));
    plain->registerEnabledEventHandler(handler("recorder('plainEnabled')"));
    plain->registerOnKeyDownHanler(handler("recorder('plainDown')"));
    plain->setEnabled(true);
    tap(240, 260);
    EXPECT_EQ("plainDown:9,CCMenuItem", events());
}

TEST_F(MenuEventsTest, OverlappingItemsTheEarlierChildWinsEnabledOrNot)
{
    CCMenuItem* first = addItem(1);
    CCMenuItem* second = addItem(2, ccp(10, 0));
    first->registerScriptTapHandler(handler("recorder('first')"));
    first->registerDisabledTapHandler(handler("recorder('firstDisabled')"));
    second->registerScriptTapHandler(handler("recorder('second')"));

    tap(245, 160);
    EXPECT_EQ("first:1,CCMenuItem", events());
    first->setEnabled(false);
    tap(245, 160);
    EXPECT_EQ("firstDisabled:1,CCMenuItem", events());
    // Where only the second one is, it is hit.
    tap(268, 160);
    EXPECT_EQ("second:2,CCMenuItem", events());
    // A hidden item is not hit.
    first->setVisible(false);
    tap(245, 160);
    EXPECT_EQ("second:2,CCMenuItem", events());
}

TEST_F(MenuEventsTest, HandlersAreReleasedOnReplacementUnregistrationAndDestruction)
{
    CCMenuItem* item = new CCMenuItem();
    item->initWithTarget(NULL, NULL);

    int firstDown = handler("recorder('a')");
    int secondDown = handler("recorder('b')");
    item->registerOnKeyDownHanler(firstDown);
    item->registerOnKeyDownHanler(secondDown);
    EXPECT_FALSE(handlerLive(firstDown));
    EXPECT_TRUE(handlerLive(secondDown));
    EXPECT_EQ(secondDown, item->getOnKeyDownHanler());

    int up = handler("recorder('c')");
    item->registerOnKeyUpHanler(up);
    item->unregisterOnKeyUpHanler();
    EXPECT_FALSE(handlerLive(up));
    EXPECT_EQ(0, item->getOnKeyUpHanler());

    int ids[5] = {handler("recorder('1')"), handler("recorder('2')"), handler("recorder('3')"),
                  handler("recorder('4')"), handler("recorder('5')")};
    item->registerScriptTapHandler(ids[0]);
    item->registerDisabledTapHandler(ids[1]);
    item->registerEnabledEventHandler(ids[2]);
    item->registerOnKeyDownHanler(ids[3]);
    item->registerOnKeyUpHanler(ids[4]);
    EXPECT_FALSE(handlerLive(secondDown));
    for (int id : ids)
    {
        EXPECT_TRUE(handlerLive(id)) << id;
    }
    item->release();
    for (int id : ids)
    {
        EXPECT_FALSE(handlerLive(id)) << id;
    }
}

TEST_F(MenuEventsTest, BindingChecksSelfAndArguments)
{
    addItem(1);
    setGlobal(menu->getChildren()->objectAtIndex(0), "CCMenuItem", "item");
    const char* names[] = {"registerDisabledTapHandler", "registerEnabledEventHandler",
                           "registerOnKeyDownHanler", "registerOnKeyUpHanler"};
    for (const char* name : names)
    {
        std::string n(name);
        EXPECT_EQ("invalid 'self' in function '" + n + "'",
                  lua("return select(2, pcall(CCMenuItem." + n + ", nil, print))"));
        std::string error = lua("return select(2, pcall(item." + n + ", item, 5))");
        EXPECT_EQ(0u, error.find("error in function '" + n + "'.")) << error;
        std::string unreg = "un" + n;
        EXPECT_EQ("invalid 'self' in function '" + unreg + "'",
                  lua("return select(2, pcall(CCMenuItem." + unreg + ", nil))"));
        error = lua("return select(2, pcall(item." + unreg + ", item, 5))");
        EXPECT_EQ(0u, error.find("error in function '" + unreg + "'.")) << error;
    }
}

TEST_F(MenuEventsTest, ItemTakenOutByItsKeyUpHandlerIsStillActivated)
{
    CCMenuItem* item = addItem(4);
    setGlobal(item, "CCMenuItem", "item");
    ASSERT_EQ("",
              lua("item:registerOnKeyUpHanler(function(tag, it) it:removeFromParentAndCleanup(true) end)\n"
                  "item:registerScriptTapHandler(recorder('tap'))"));
    tap(240, 160);
    EXPECT_EQ("tap:4,CCMenuItem", events());
    EXPECT_EQ(0u, menu->getChildrenCount());
    EXPECT_EQ(NULL, menu->getSelectedItem());
}

TEST_F(MenuEventsTest, MenuOnTopSwallowsTheTouch)
{
    // A Lua layer beneath the menu gets only what the menu does not take.
    CCLayer* layer = CCLayer::create();
    scene->addChild(layer, -1);
    layer->registerScriptTouchHandler(
        handler("function(e) events[#events + 1] = 'layer:' .. e return true end"));
    layer->setTouchEnabled(true);
    CCMenuItem* item = addItem(1);
    item->registerScriptTapHandler(handler("recorder('tap')"));

    tap(240, 160);
    EXPECT_EQ("tap:1,CCMenuItem", events());
    tap(20, 20);
    EXPECT_EQ("layer:prebegin layer:began layer:preend layer:ended", events());

    // A disabled menu, or one in a hidden parent, takes nothing.
    menu->setEnabled(false);
    tap(240, 160);
    EXPECT_EQ("layer:prebegin layer:began layer:preend layer:ended", events());
    menu->setEnabled(true);
    CCNode* holder = CCNode::create();
    scene->addChild(holder);
    menu->retain();
    menu->removeFromParent();
    holder->addChild(menu);
    menu->release();
    holder->setVisible(false);
    tap(240, 160);
    EXPECT_EQ("layer:prebegin layer:began layer:preend layer:ended", events());
}

TEST_F(MenuEventsTest, LeavingTheStageWhileTrackingUnselects)
{
    CCMenuItem* item = addItem(5);
    recordAll(item);
    down(240, 160);
    EXPECT_EQ("down:5,CCMenuItem", events());
    menu->retain();
    menu->removeFromParent();
    EXPECT_EQ("up:5,CCMenuItem", events());
    EXPECT_FALSE(item->isSelected());
    EXPECT_EQ(kCCMenuStateWaiting, menu->getState());
    EXPECT_EQ(nullptr, menu->getNodeTouchHandler());
    up(240, 160);
    EXPECT_EQ("", events());
    menu->release();
}

} // namespace
