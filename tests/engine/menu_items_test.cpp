// The menu item kinds (toggle, image, label, font, atlas font), targets and selectors, and the
// menu's alignment helpers; taps go through the whole input path.
#include "menu_support.h"

#include "CCScheduler.h"
#include "cocoa/CCInteger.h"
#include "label_nodes/CCLabelAtlas.h"
#include "label_nodes/CCLabelTTF.h"
#include "menu_nodes/CCMenu.h"
#include "menu_nodes/CCMenuItem.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "support/CCPointExtension.h"

#include <vector>

using namespace cocos2d;
using menutest::LuaTouchPathTest;

namespace
{

// The three solid colours paint the state images so that a read-back pixel tells which image is
// drawn: red for normal, green for selected, blue for disabled.
const ccColor4B kRed = {255, 0, 0, 255};
const ccColor4B kGreen = {0, 255, 0, 255};
const ccColor4B kBlue = {0, 0, 255, 255};

// A target that notes which item called it and, for toggles, the index it saw.
class Receiver : public CCObject
{
public:
    // Records the toggle's selected index when the sender is a toggle, otherwise the sender's tag,
    // so one vector serves both plain items and toggles; any other sender is taken to be a node.
    void onTap(CCObject* sender)
    {
        CCMenuItemToggle* toggle = dynamic_cast<CCMenuItemToggle*>(sender);
        calls.push_back(toggle ? (int)toggle->getSelectedIndex() : ((CCNode*)sender)->getTag());
    }
    // Appended in order of arrival, so each test compares the whole vector.
    std::vector<int> calls;
};

class MenuItemsTest : public LuaTouchPathTest
{
protected:
    // A menu at the window's centre holding the item at its origin.
    CCMenu* menuWith(CCMenuItem* item)
    {
        // The tests tap at (240, 160) to hit the item placed here, e.g. a 40x20 item spans
        // 220..260 by 150..170.
        CCMenu* menu = CCMenu::createWithItem(item);
        scene->addChild(menu);
        return menu;
    }

    // The item has no target or handler and is in no menu yet; its tag is what Receiver and the
    // Lua recorder report for it.
    CCMenuItem* sized(int tag, float w, float h)
    {
        CCMenuItem* item = CCMenuItem::create();
        item->setContentSize(CCSizeMake(w, h));
        item->setTag(tag);
        return item;
    }

    // A plain member of the fixture, so it lives for the whole test and targets can point at it.
    Receiver receiver;
};

TEST_F(MenuItemsTest, TargetAndSelectorRunOnlyForEnabledItems)
{
    CCMenuItem* item = CCMenuItem::create(&receiver, menu_selector(Receiver::onTap));
    item->setContentSize(CCSizeMake(40, 20));
    item->setTag(11);
    menuWith(item);
    tap(240, 160);
    item->setEnabled(false);
    tap(240, 160);
    // The first tap calls the selector with tag 11; the disabled tap adds nothing, so exactly one
    // call is left.
    EXPECT_EQ(std::vector<int>{11}, receiver.calls);
}

TEST_F(MenuItemsTest, ToggleMovesToTheNextSubItemOnEveryTap)
{
    CCMenuItem* first = sized(1, 40, 20);
    // The sub-items are a NULL-terminated list; the toggle starts at index 0 and takes the first
    // sub-item's size, 40x20.
    CCMenuItemToggle* toggle = CCMenuItemToggle::createWithTarget(
        &receiver, menu_selector(Receiver::onTap), first, sized(2, 60, 30), sized(3, 20, 10), NULL);
    ASSERT_NE(nullptr, toggle);
    EXPECT_EQ(0u, toggle->getSelectedIndex());
    EXPECT_EQ(first, toggle->selectedItem());
    EXPECT_TRUE(CCSizeMake(40, 20).equals(toggle->getContentSize()));
    menuWith(toggle);
    // The tag is set after the menu is made; the Lua handler still logs 5 because it receives the
    // tag at tap time.
    toggle->setTag(5);
    toggle->registerScriptTapHandler(handler("recorder('tap')"));

    // The target and the Lua handler see the new index; the shown sub-item and size follow it.
    tap(240, 160);
    tap(240, 160);
    tap(240, 160);
    // With three sub-items the taps move the index 0 to 1, 1 to 2, and then wrap back to 0.
    EXPECT_EQ((std::vector<int>{1, 2, 0}), receiver.calls);
    EXPECT_EQ("tap:5,CCMenuItem tap:5,CCMenuItem tap:5,CCMenuItem", events());
    tap(240, 160);
    // The fourth tap reaches index 1, whose sub-item is 60x30; only that sub-item is a child of
    // the toggle.
    EXPECT_TRUE(CCSizeMake(60, 30).equals(toggle->getContentSize()));
    EXPECT_EQ(toggle->selectedItem(), toggle->getChildren()->objectAtIndex(0));
    EXPECT_EQ(1u, toggle->getChildrenCount());
    // Drains the log so that the disabled check below starts empty.
    events();

    // Disabled: no move, no target, the disabled tap; the sub-items are disabled with it.
    toggle->registerDisabledTapHandler(handler("recorder('disabled')"));
    toggle->setEnabled(false);
    for (unsigned int i = 0; i < toggle->getSubItems()->count(); i++)
    {
        EXPECT_FALSE(((CCMenuItem*)toggle->getSubItems()->objectAtIndex(i))->isEnabled()) << i;
    }
    receiver.calls.clear();
    tap(240, 160);
    // The index stays at 1, where the fourth tap left it.
    EXPECT_EQ(1u, toggle->getSelectedIndex());
    EXPECT_TRUE(receiver.calls.empty());
    EXPECT_EQ("disabled:5,CCMenuItem", events());

    // An index past the sub-items changes nothing.
    toggle->setSelectedIndex(7);
    // With three sub-items, index 7 is out of range and the selection stays at 1.
    EXPECT_EQ(1u, toggle->getSelectedIndex());
}

TEST_F(MenuItemsTest, ToggleSelectionReachesTheShownSubItem)
{
    CCMenuItem* a = sized(1, 40, 20);
    // One sub-item at creation and one added, so a tap moves the index from 0 to 1.
    CCMenuItemToggle* toggle = CCMenuItemToggle::create(a);
    toggle->addSubItem(sized(2, 40, 20));
    menuWith(toggle);
    a->registerOnKeyDownHanler(handler("recorder('subDown')"));
    a->registerOnKeyUpHanler(handler("recorder('subUp')"));
    // The handlers are on the sub-item, not the toggle, so the log proves the menu's press and
    // release reach it.
    down(240, 160);
    EXPECT_TRUE(a->isSelected());
    up(240, 160);
    // The shown sub-item carries the toggle's own tag for it.
    std::string tag = std::to_string(a->getTag());
    EXPECT_EQ("subDown:" + tag + ",CCMenuItem subUp:" + tag + ",CCMenuItem", events());
    EXPECT_EQ(1u, toggle->getSelectedIndex());
}

TEST_F(MenuItemsTest, ImageItemShowsTheImageOfItsState)
{
    // Each file is dropped from the texture cache at teardown.
    std::string normal = png("normal.png", 30, 20, kRed);
    std::string selected = png("selected.png", 30, 20, kGreen);
    std::string disabled = png("disabled.png", 30, 20, kBlue);
    CCMenuItemImage* item = CCMenuItemImage::create(normal.c_str(), selected.c_str(), disabled.c_str());
    ASSERT_NE(nullptr, item);
    // The size comes from the normal image, 30x20.
    EXPECT_TRUE(CCSizeMake(30, 20).equals(item->getContentSize()));
    menuWith(item);

    render();
    EXPECT_PIXEL_NEAR(pixel(240, 160), 255, 0, 0, 255, 1);
    // The item centred at x 240 spans 225..255, so x 260 is outside it and shows the black clear
    // colour.
    EXPECT_PIXEL_NEAR(pixel(260, 160), 0, 0, 0, 255, 1);

    down(240, 160);
    render();
    EXPECT_PIXEL_NEAR(pixel(240, 160), 0, 255, 0, 255, 1);
    up(240, 160);
    render();
    EXPECT_PIXEL_NEAR(pixel(240, 160), 255, 0, 0, 255, 1);

    // A disabled item keeps its disabled image while a finger is on it and after.
    item->setEnabled(false);
    render();
    EXPECT_PIXEL_NEAR(pixel(240, 160), 0, 0, 255, 255, 1);
    down(240, 160);
    render();
    EXPECT_PIXEL_NEAR(pixel(240, 160), 0, 0, 255, 255, 1);
    up(240, 160);
    render();
    EXPECT_PIXEL_NEAR(pixel(240, 160), 0, 0, 255, 255, 1);

    // Without a disabled image a disabled item shows its normal one.
    item->setDisabledImage(NULL);
    EXPECT_TRUE(item->getNormalImage()->isVisible());

    // Frames replace the images.
    CCSpriteFrame* frame = CCSpriteFrame::create(selected.c_str(), CCRectMake(0, 0, 10, 10));
    item->setNormalSpriteFrame(frame);
    // The 10x10 frame rect sets the item's content size.
    EXPECT_TRUE(CCSizeMake(10, 10).equals(item->getContentSize()));
}

TEST_F(MenuItemsTest, LabelItemsTakeTheirLabelsSizeAndDisabledColour)
{
    CCLabelTTF* label = CCLabelTTF::create("Play", "Arial", 20);
    label->setColor(ccc3(10, 20, 30));
    CCMenuItemLabel* item = CCMenuItemLabel::create(label);
    EXPECT_TRUE(label->getContentSize().equals(item->getContentSize()));
    item->setEnabled(false);
    // While disabled, the label's colour is replaced; enabling restores the original 10, 20, 30.
    EXPECT_EQ(126, label->getColor().r);
    item->setEnabled(true);
    EXPECT_EQ(10, label->getColor().r);
    EXPECT_EQ(30, label->getColor().b);

    float width = item->getContentSize().width;
    // The item re-measures its label, so longer text gives a wider item.
    item->setString("Play the game");
    EXPECT_GT(item->getContentSize().width, width);

    // The font size is static and applies to items made afterwards; it is reset to kCCItemSize
    // below so later tests see the default.
    CCMenuItemFont::setFontSize(18);
    CCMenuItemFont* font = CCMenuItemFont::create("Quit");
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(18u, font->fontSizeObj());
    float height = font->getContentSize().height;
    font->setFontSizeObj(36);
    EXPECT_GT(font->getContentSize().height, height);
    EXPECT_STREQ("Quit", dynamic_cast<CCLabelProtocol*>(font->getLabel())->getString());
    CCMenuItemFont::setFontSize(kCCItemSize);

    // Digits from a character map of 8x12 tiles starting at '0'.
    std::string map = png("digits.png", 80, 12, kRed);
    // Three characters of 8x12 tiles give a 24x12 label; the 80-pixel-wide map holds ten tiles.
    CCMenuItemAtlasFont* atlas = CCMenuItemAtlasFont::create("123", map.c_str(), 8, 12, '0');
    ASSERT_NE(nullptr, atlas);
    EXPECT_TRUE(CCSizeMake(24, 12).equals(atlas->getContentSize()));
    EXPECT_NE(nullptr, dynamic_cast<CCLabelAtlas*>(atlas->getLabel()));
}

TEST_F(MenuItemsTest, LabelItemZoomsWhileHeld)
{
    CCMenuItemLabel* item = CCMenuItemLabel::create(CCLabelTTF::create("Go", "Arial", 20));
    menuWith(item);
    down(240, 160);
    // Two scheduler steps run the zoom action started on press; by then the held item is expected
    // at scale 1.2.
    director->getScheduler()->update(0.05f);
    director->getScheduler()->update(0.5f);
    EXPECT_FLOAT_EQ(1.2f, item->getScale());
    up(240, 160);
    // Releasing restores scale 1 at once, without a further scheduler step.
    EXPECT_FLOAT_EQ(1.0f, item->getScale());
}

TEST_F(MenuItemsTest, AlignmentHelpersCentreTheItemsOnTheMenu)
{
    CCMenuItem* a = sized(1, 40, 20);
    CCMenuItem* b = sized(2, 60, 10);
    CCMenuItem* c = sized(3, 20, 30);
    // The NULL-terminated list adds all three items; the menu is never put in the scene, so only
    // positions are checked.
    CCMenu* menu = CCMenu::create(a, b, c, NULL);
    EXPECT_EQ(3u, menu->getChildrenCount());

    struct Case
    {
        const char* name;
        void (*align)(CCMenu*);
        CCPoint expected[3];
    };
    // Each helper overwrites the previous one's positions. Vertically the heights 20, 10, 30 with
    // padding 5 total 70, so from y 35: a at 35-10=25, b at 10-5=5, c at -5-15=-20. Horizontally
    // the widths 40, 60, 20 total 130, so from x -65: a at -45, b at 10, c at 55.
    const Case cases[] = {
        {"vertical",
         [](CCMenu* m) { m->alignItemsVerticallyWithPadding(5); },
         {ccp(0, 25), ccp(0, 5), ccp(0, -20)}},
        {"horizontal",
         [](CCMenu* m) { m->alignItemsHorizontallyWithPadding(5); },
         {ccp(-45, 0), ccp(10, 0), ccp(55, 0)}},
        {"columns",
         [](CCMenu* m) { m->alignItemsInColumns(2, 1, 0); },
         {ccp(-80, 17.5f), ccp(80, 22.5f), ccp(0, -12.5f)}},
    };
    for (const Case& row : cases)
    {
        row.align(menu);
        CCMenuItem* items[3] = {a, b, c};
        for (int i = 0; i < 3; i++)
        {
            EXPECT_NEAR(row.expected[i].x, items[i]->getPosition().x, 0.01) << row.name << " " << i;
            EXPECT_NEAR(row.expected[i].y, items[i]->getPosition().y, 0.01) << row.name << " " << i;
        }
    }

    // Rows of one and two items side by side in columns.
    menu->alignItemsInRowsWithArray(CCArray::create(CCInteger::create(1), CCInteger::create(2), NULL));
    // Rows of 1 and 2 put a alone in the left column and b above c in the right one.
    EXPECT_LT(a->getPosition().x, b->getPosition().x);
    EXPECT_FLOAT_EQ(b->getPosition().x, c->getPosition().x);
    EXPECT_GT(b->getPosition().y, c->getPosition().y);
}

} // namespace
