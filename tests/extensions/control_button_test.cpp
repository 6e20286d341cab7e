// The GUI control's Lua tap handler and the push button, through the whole input path: mouse
// events on the headless view, the scene tree, the button's touch handling, the shared script
// tap target and the Lua function.
#include "engine/menu_support.h"

#include "cocos-ext.h"
#include "label_nodes/CCLabelTTF.h"
#include "support/CCPointExtension.h"

using namespace cocos2d;
using namespace cocos2d::extension;
using menutest::LuaTouchPathTest;

namespace
{

// Built on the Lua touch-path fixture, whose helpers (setGlobal, lua, handler, handlerLive, tap,
// down, move, up, events) drive every test below; each test adds its own button to a fresh scene.
class ControlButtonTest : public LuaTouchPathTest
{
protected:
    // A button with a title and an empty background, centred at scene (240, 160).
    CCControlButton* addButton()
    {
        // Only a title is given, so the background is sized from the title label; the states test
        // checks it is the label plus 16 points wide and 4 high.
        CCControlButton* button = CCControlButton::create("Press", "Arial", 20);
        button->setPosition(ccp(240, 160));
        scene->addChild(button);
        return button;
    }

    // The button's box in the scene.
    CCRect box(CCControlButton* button) { return button->boundingBox(); }
};

TEST_F(ControlButtonTest, ControlEventsReachLuaAsDecimalText)
{
    CCControlButton* button = addButton();
    setGlobal(button, "CCControlButton", "button");
    // The chunk is expected to return nothing; the recorder appends "tap:" and the event code to
    // the list that events() returns.
    ASSERT_EQ("", lua("button:registerScriptTapHandler(recorder('tap'))"));
    CCRect r = box(button);
    // The drags below go to maxX + 30 and + 40, which must be outside the button, while 241 and
    // 242 must stay inside; a box wider than 20 points keeps both true.
    ASSERT_GT(r.size.width, 20);

    tap(240, 160);
    // Event codes are the control-event bits: a plain tap gives touch down (1), then touch up
    // inside (32).
    EXPECT_EQ("tap:1 tap:32", events());

    // Dragging inside, out (exit, then outside), back in (enter) and releasing outside.
    down(240, 160);
    move(242, 161);
    move((int)r.getMaxX() + 30, 160);
    move((int)r.getMaxX() + 40, 160);
    move(241, 160);
    move((int)r.getMaxX() + 30, 160);
    up((int)r.getMaxX() + 30, 160);
    // Traced: down 1, small move inside is drag inside 2, first move out is drag exit 16, the next
    // outside move is drag outside 4, coming back is drag enter 8, leaving again is exit 16, and
    // release outside is touch up outside 64.
    EXPECT_EQ("tap:1 tap:2 tap:16 tap:4 tap:8 tap:16 tap:64", events());
    EXPECT_FALSE(button->isPushed());

    // A value change is an event like the others.
    button->sendActionsForControlEvents(CCControlEventValueChanged);
    // Sent directly, with no touch, the value-changed event arrives as 256.
    EXPECT_EQ("tap:256", events());

    // Disabled: no touch is taken.
    button->setEnabled(false);
    tap(240, 160);
    // A disabled button refuses the touch, so neither 1 nor 32 is sent.
    EXPECT_EQ("", events());
}

TEST_F(ControlButtonTest, TapHandlerIsReleasedOnUnregistrationReplacementAndDestruction)
{
    CCControlButton* button = addButton();
    int first = handler("recorder('first')");
    int second = handler("recorder('second')");
    button->registerScriptTapHandler(first);
    button->registerScriptTapHandler(second);
    // Registering again releases the earlier Lua reference, so only the second function remains.
    EXPECT_FALSE(handlerLive(first));
    EXPECT_EQ(second, button->getScriptTapHandler());

    // One call per event: the replaced registration left no second target behind.
    tap(240, 160);
    EXPECT_EQ("second:1 second:32", events());

    button->unregisterScriptTapHandler();
    EXPECT_FALSE(handlerLive(second));
    EXPECT_EQ(0, button->getScriptTapHandler());
    tap(240, 160);
    EXPECT_EQ("", events());

    // Destroyed while still registered: the handler goes with the control.
    CCControlButton* doomed = new CCControlButton();
    ASSERT_TRUE(doomed->initWithTitleAndFontNameAndFontSize("Gone", "Arial", 20));
    int third = handler("recorder('third')");
    doomed->registerScriptTapHandler(third);
    EXPECT_TRUE(handlerLive(third));
    // The button is never added to the scene, so this release is its last and destroys it while
    // the handler is still registered.
    doomed->release();
    EXPECT_FALSE(handlerLive(third));
}

TEST_F(ControlButtonTest, HandlerUnregisteringItselfStopsTheEventsAfterIt)
{
    CCControlButton* button = addButton();
    setGlobal(button, "CCControlButton", "button");
    ASSERT_EQ("", lua("button:registerScriptTapHandler(function(e)\n"
                      "  events[#events + 1] = 'tap:' .. e\n"
                      "  button:unregisterScriptTapHandler()\n"
                      "end)"));
    tap(240, 160);
    // The handler removes itself on touch down (1), so the touch up inside (32) of the same tap
    // reaches no Lua function.
    EXPECT_EQ("tap:1", events());
}

TEST_F(ControlButtonTest, BindingChecksSelfAndArguments)
{
    CCControlButton* button = addButton();
    setGlobal(button, "CCControlButton", "button");
    EXPECT_EQ("invalid 'self' in function 'registerScriptTapHandler'",
              lua("return select(2, pcall(CCControlButton.registerScriptTapHandler, nil, print))"));
    EXPECT_EQ("invalid 'self' in function 'unregisterScriptTapHandler'",
              lua("return select(2, pcall(CCControlButton.unregisterScriptTapHandler, nil))"));
    std::string error = lua("return select(2, pcall(button.registerScriptTapHandler, button, 3))");
    // find returns 0 only when the message begins with this text; the rest of the message is left
    // open and printed if the check fails.
    EXPECT_EQ(0u, error.find("error in function 'registerScriptTapHandler'.")) << error;
    error = lua("return select(2, pcall(button.unregisterScriptTapHandler, button, 3))");
    EXPECT_EQ(0u, error.find("error in function 'unregisterScriptTapHandler'.")) << error;
}

TEST_F(ControlButtonTest, TargetsAndActionsPerEvent)
{
    // The struct derives from CCObject so cccontrol_selector can name its member; both instances
    // record every event code they receive.
    struct Log : CCObject
    {
        void onEvent(CCObject* sender, CCControlEvent e) { seen.push_back(e); }
        std::vector<unsigned int> seen;
    } log, other;

    CCControlButton* button = addButton();
    button->addTargetWithActionForControlEvents(&log, cccontrol_selector(Log::onEvent),
                                                CCControlEventTouchDown | CCControlEventTouchUpInside);
    button->addTargetWithActionForControlEvents(&other, cccontrol_selector(Log::onEvent),
                                                CCControlEventAllEvents);
    tap(240, 160);
    EXPECT_EQ((std::vector<unsigned int>{1, 32}), log.seen);
    EXPECT_EQ((std::vector<unsigned int>{1, 32}), other.seen);

    // Removing one target for one event leaves the rest.
    button->removeTargetWithActionForControlEvents(&log, NULL, CCControlEventTouchDown);
    tap(240, 160);
    EXPECT_EQ((std::vector<unsigned int>{1, 32, 32}), log.seen);
    // A NULL target with all events clears every entry, so the third tap adds nothing: log keeps
    // 1, 32, 32 and other the four codes of two taps.
    button->removeTargetWithActionForControlEvents(NULL, NULL, CCControlEventAllEvents);
    tap(240, 160);
    EXPECT_EQ(3u, log.seen.size());
    EXPECT_EQ(4u, other.seen.size());
}

TEST_F(ControlButtonTest, StatesChooseTitleColourAndBackgroundAdjustsToTheTitle)
{
    CCControlButton* button = addButton();
    CCLabelTTF* title = dynamic_cast<CCLabelTTF*>(button->getTitleLabel());
    ASSERT_NE(nullptr, title);
    CCSize titleSize = title->getContentSize();

    // Background: the title plus 8 points left and right, 2 above and below.
    CCSize bg = button->getBackgroundSprite()->getContentSize();
    // For example, a title 50 by 24 points gives a background and content size of 66 by 28.
    EXPECT_FLOAT_EQ(titleSize.width + 16, bg.width);
    EXPECT_FLOAT_EQ(titleSize.height + 4, bg.height);
    EXPECT_TRUE(bg.equals(button->getContentSize()));

    button->setTitleColorForState(ccc3(255, 0, 0), CCControlStateHighlighted);
    button->setTitleForState(CCString::create("Held"), CCControlStateHighlighted);
    down(240, 160);
    EXPECT_EQ(CCControlStateHighlighted, button->getState());
    // The highlighted colour is pure red, so green drops to 0; after release the normal colour
    // returns green 255.
    EXPECT_EQ(0, title->getColor().g);
    EXPECT_STREQ("Held", title->getString());
    up(240, 160);
    EXPECT_EQ(CCControlStateNormal, button->getState());
    EXPECT_EQ(255, title->getColor().g);
    EXPECT_STREQ("Press", title->getString());

    // A preferred size fixes the background.
    button->setPreferredSize(CCSizeMake(200, 50));
    // Setting a preferred size turns background adjustment off, so the title no longer drives the
    // size.
    EXPECT_FALSE(button->doesAdjustBackgroundImage());
    EXPECT_TRUE(CCSizeMake(200, 50).equals(button->getBackgroundSprite()->getContentSize()));
    EXPECT_TRUE(CCSizeMake(200, 50).equals(button->getContentSize()));

    button->setEnabled(false);
    EXPECT_EQ(CCControlStateDisabled, button->getState());
}

} // namespace

TEST_F(ControlButtonTest, EventHandlersAreHeldPerEventAndGivenUpWithTheirLastEvent)
{
    CCControlButton* button = addButton();
    setGlobal(button, "CCControlButton", "button");
    // The Lua form: a function for a mask of events, told the event and the control.
    ASSERT_EQ("", lua("button:addHandleOfControlEvent(recorder('h'), "
                      "CCControlEventTouchDown + CCControlEventTouchUpInside)"));
    // One function registered for a mask is held under each event in it, so both events report the
    // same id and an event outside the mask reports 0.
    int h = button->getHandleOfControlEvent(CCControlEventTouchDown);
    EXPECT_NE(0, h);
    EXPECT_EQ(h, button->getHandleOfControlEvent(CCControlEventTouchUpInside));
    EXPECT_EQ(0, button->getHandleOfControlEvent(CCControlEventTouchCancel));
    tap(240, 160);
    // The recorder here receives the event code and the sending control, shown by its class name.
    EXPECT_EQ("h:1,CCControlButton h:32,CCControlButton", events());

    // Letting go of one event keeps the function for the other.
    button->removeHandleOfControlEvent(CCControlEventTouchDown);
    // The function stays alive while any event still maps to it; removing the last event releases
    // it.
    EXPECT_TRUE(handlerLive(h));
    tap(240, 160);
    EXPECT_EQ("h:32,CCControlButton", events());
    button->removeHandleOfControlEvent(CCControlEventTouchUpInside);
    EXPECT_FALSE(handlerLive(h));
    tap(240, 160);
    EXPECT_EQ("", events());

    // A replaced function is given up; one held at destruction goes with the control.
    int first = handler("recorder('first')");
    int second = handler("recorder('second')");
    button->addHandleOfControlEvent(first, CCControlEventValueChanged);
    button->addHandleOfControlEvent(second, CCControlEventValueChanged);
    // Adding a new function for an event that already has one releases the old function.
    EXPECT_FALSE(handlerLive(first));
    button->sendActionsForControlEvents(CCControlEventValueChanged);
    EXPECT_EQ("second:256,CCControlButton", events());
    CCControlButton* doomed = new CCControlButton();
    ASSERT_TRUE(doomed->initWithTitleAndFontNameAndFontSize("Gone", "Arial", 20));
    int third = handler("recorder('third')");
    doomed->addHandleOfControlEvent(third, CCControlEventTouchDown | CCControlEventTouchUpInside);
    doomed->release();
    // Destroying the control releases the function even though two events still referred to it.
    EXPECT_FALSE(handlerLive(third));
}

TEST_F(ControlButtonTest, CurrentTitleFollowsTheButtonsState)
{
    CCControlButton* button = addButton();
    button->setTitleForState(CCString::create("Held"), CCControlStateHighlighted);
    button->setTitleColorForState(ccc3(200, 10, 20), CCControlStateHighlighted);
    setGlobal(button, "CCControlButton", "button");
    // Before highlighting, the normal title and default colour give "Press" and red 255; after
    // setHighlighted the highlighted title and colour give "Held", 200 and 10.
    EXPECT_EQ("Press|255|Held|200|10",
              lua("local before, c = button:getCurrentTitle():getCString(), button:getCurrentTitleColor().r\n"
                  "button:setHighlighted(true)\n"
                  "local t = button:getCurrentTitleColor()\n"
                  "return table.concat({before, c, button:getCurrentTitle():getCString(), t.r, t.g}, '|')"));
}
