// The host's message and input boxes, opened from Lua and answered headless through the view's
// injected touches, keys and text.
#include "dialog_test_support.h"

#include "CCCommon.h"
#include "CCLuaEngine.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"

#include <gtest/gtest.h>

using namespace cocos2d;

namespace
{

class DialogTest : public dialogtest::DialogFixture
{
protected:
    // Opens an input box from Lua with a recorder handler named "ib"; answers CCInputBox's result.
    std::string inputBox(const std::string& defaultText, bool password, int maxChars)
    {
        return lua("return CCInputBox('标题', recorder('ib'), '" + defaultText + "', 'name', " +
                   (password ? "true" : "false") + ", " + std::to_string(maxChars) + ")");
    }
};

TEST_F(DialogTest, MessageBoxButtonsAnswerOneAndTwoOnceAndReleaseTheHandler)
{
    struct Case
    {
        CCDialogHost::Control button;
        const char* answer;
    };
    const Case cases[] = {{CCDialogHost::kControlConfirm, "mb:1"}, {CCDialogHost::kControlCancel, "mb:2"}};
    EXPECT_EQ("0 1 1 2", lua("return table.concat({MBT_OK, MBT_OKCANCEL, MBID_OK, MBID_CANCEL}, ' ')"));
    int baseline = liveHandlers();
    for (const Case& c : cases)
    {
        // MBT_OK still shows both buttons.
        ASSERT_EQ("", lua("CCMessageBox('the message', '提示', MBT_OK, recorder('mb'))"));
        EXPECT_EQ(1, host->getOpenDialogCount());
        EXPECT_EQ(baseline + 1, liveHandlers());
        EXPECT_GT(host->getControlRect(CCDialogHost::kControlConfirm).size.width, 0);
        EXPECT_GT(host->getControlRect(CCDialogHost::kControlCancel).size.width, 0);
        frame(0.5);
        tapControl(c.button);
        EXPECT_EQ(c.answer, events());
        EXPECT_EQ(0, host->getOpenDialogCount());
        EXPECT_EQ(baseline, liveHandlers());
        // The closing box is drawn a little longer, then goes.
        frame(0.1);
        EXPECT_EQ(1, host->getDialogCount());
        frame(0.3);
        EXPECT_EQ(0, host->getDialogCount());
    }
}

TEST_F(DialogTest, TwoMessageBoxesOpenAtOnceEachAnswerTheirOwnHandler)
{
    ASSERT_EQ("", lua("CCMessageBox('first', 'A', MBT_OKCANCEL, recorder('a'))"
                      " CCMessageBox('second', 'B', MBT_OKCANCEL, recorder('b'))"));
    EXPECT_EQ(2, host->getOpenDialogCount());
    frame(0.5);
    // The later box is on top and answers first.
    tapControl(CCDialogHost::kControlConfirm);
    EXPECT_EQ("b:1", events());
    EXPECT_EQ(1, host->getOpenDialogCount());
    tapControl(CCDialogHost::kControlCancel);
    EXPECT_EQ("a:2", events());
    EXPECT_EQ(0, host->getOpenDialogCount());
}

// The two-string call of scripts written for the stock engine: the same box, answering nobody.
TEST_F(DialogTest, MessageBoxWithTextAndTitleOnlyOpensABoxThatAnswersNobody)
{
    int baseline = liveHandlers();
    ASSERT_EQ("", lua("CCMessageBox('the message', '提示')"));
    EXPECT_EQ(1, host->getOpenDialogCount());
    EXPECT_EQ(baseline, liveHandlers());
    frame(0.5);
    tapControl(CCDialogHost::kControlConfirm);
    EXPECT_EQ("", events());
    EXPECT_EQ(0, host->getOpenDialogCount());
    // Three arguments fit neither form.
    EXPECT_NE(
        std::string::npos,
        lua("return select(2, pcall(CCMessageBox, 'm', 't', 1))").find("error in function 'CCMessageBox'"));
    EXPECT_EQ(0, host->getOpenDialogCount());
}

TEST_F(DialogTest, MessageBoxArgumentsAreChecked)
{
    EXPECT_NE(std::string::npos, lua("return select(2, pcall(CCMessageBox, 'm', 't', 1, 5))")
                                     .find("error in function 'CCMessageBox'"));
    EXPECT_NE(std::string::npos,
              lua("return select(2, pcall(CCInputBox, 't', 'no function', '', '', false, 0))")
                  .find("error in function 'CCInputBox'"));
    EXPECT_EQ(0, host->getDialogCount());
}

TEST_F(DialogTest, InputBoxAnswersConfirmReturnAndCancel)
{
    enum Answer
    {
        kConfirmButton,
        kReturnKey,
        kCancelButton,
    };
    struct Case
    {
        const char* name;
        Answer answer;
        const char* expected;
    };
    const Case cases[] = {
        {"confirm button", kConfirmButton, "ib:ab确定x,true"},
        {"return key", kReturnKey, "ib:ab确定x,true"},
        {"cancel button", kCancelButton, "ib:,false"},
    };
    int baseline = liveHandlers();
    for (const Case& c : cases)
    {
        ASSERT_EQ("true", inputBox("ab", false, 0)) << c.name;
        EXPECT_TRUE(view->isIMEKeyboardShown()) << c.name;
        frame(0.5);
        text("确定");
        text("xy");
        key(SDLK_BACKSPACE);
        EXPECT_EQ("ab确定x", host->getInputText()) << c.name;
        EXPECT_EQ("", events()) << c.name;
        if (c.answer == kReturnKey)
        {
            key(SDLK_RETURN);
        }
        else
        {
            tapControl(c.answer == kConfirmButton ? CCDialogHost::kControlConfirm
                                                  : CCDialogHost::kControlCancel);
        }
        EXPECT_EQ(c.expected, events()) << c.name;
        EXPECT_FALSE(host->hasOpenInputBox()) << c.name;
        EXPECT_FALSE(view->isIMEKeyboardShown()) << c.name;
        EXPECT_EQ(baseline, liveHandlers()) << c.name;
        frame(1.0);
    }
}

TEST_F(DialogTest, ASecondInputBoxIsRefusedAndItsHandlerReleased)
{
    int baseline = liveHandlers();
    ASSERT_EQ("true", inputBox("", false, 0));
    EXPECT_EQ("false", inputBox("", false, 0));
    EXPECT_EQ(baseline + 1, liveHandlers());
    EXPECT_EQ(1, host->getOpenDialogCount());
    // A message box may still come on top; the input box answers once it is on top again.
    ASSERT_EQ("", lua("CCMessageBox('m', 't', MBT_OK, recorder('mb'))"));
    text("ignored while the message box is on top");
    tapControl(CCDialogHost::kControlConfirm);
    text("ok");
    key(SDLK_RETURN);
    EXPECT_EQ("mb:1 ib:ok,true", events());
    EXPECT_EQ(baseline, liveHandlers());
    // A closing input box does not count as open.
    EXPECT_EQ("true", inputBox("", false, 0));
}

TEST_F(DialogTest, CharacterLimitCutsOnCharacterBoundaries)
{
    struct Case
    {
        const char* name;
        int maxChars;
        std::vector<const char*> typed;
        const char* expected;
    };
    const Case cases[] = {
        {"a paste of ten keeps five", 5, {"0123456789"}, "01234"},
        {"a sixth character is refused", 5, {"abcde", "f"}, "abcde"},
        {"no limit",
         0,
         {"0123456789012345678901234567890", "0123456789"},
         "01234567890123456789012345678900123456789"},
        {"a negative limit is none", -1, {"0123456789"}, "0123456789"},
        {"a four-byte character at the cut is not split", 5, {"abcd", "😀"}, "abcd"},
        {"a four-byte character counts two", 5, {"abc", "😀", "d"}, "abc😀"},
        {"a paste is cut before a four-byte character", 3, {"ab😀c"}, "ab"},
        {"three-byte characters count one", 2, {"确定取消"}, "确定"},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ("true", inputBox("", false, c.maxChars)) << c.name;
        for (const char* t : c.typed)
        {
            text(t);
        }
        EXPECT_EQ(c.expected, host->getInputText()) << c.name;
        // The return key is always allowed, also at the limit, and confirms.
        key(SDLK_RETURN);
        EXPECT_EQ(std::string("ib:") + c.expected + ",true", events()) << c.name;
        frame(1.0);
    }
}

TEST_F(DialogTest, PasswordTextIsNeverLogged)
{
    testing::internal::CaptureStdout();
    ASSERT_EQ("true", inputBox("", true, 0));
    frame(0.5);
    text("s3cr3t-word");
    frame(0.5);
    tapControl(CCDialogHost::kControlConfirm);
    frame(1.0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::string::npos, out.find("s3cr3t")) << out;
    EXPECT_EQ("ib:s3cr3t-word,true", events());
}

TEST_F(DialogTest, ClearButtonEmptiesTheField)
{
    ASSERT_EQ("true", inputBox("prefilled", false, 0));
    EXPECT_GT(host->getControlRect(CCDialogHost::kControlClear).size.width, 0);
    tapControl(CCDialogHost::kControlClear);
    EXPECT_EQ("", host->getInputText());
    // Without text there is no clear button.
    EXPECT_EQ(0, host->getControlRect(CCDialogHost::kControlClear).size.width);
    tapControl(CCDialogHost::kControlConfirm);
    EXPECT_EQ("ib:,true", events());
}

TEST_F(DialogTest, TheSceneGetsNoTouchesWhileADialogIsOpen)
{
    CCLayer* layer = CCLayer::create();
    scene->addChild(layer);
    layer->registerScriptTouchHandler(handler("recorder('L')"), false, 0, true, true);
    layer->setTouchEnabled(true);

    // A finger on the scene when the box opens is cancelled for the scene.
    mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
    EXPECT_EQ("L:prebegin,10,310 L:began,10,310", events());
    ASSERT_EQ("", lua("CCMessageBox('m', 't', MBT_OK, recorder('mb'))"));
    EXPECT_EQ("L:precancel,10,310 L:cancelled,10,310", events());
    mouse(SDL_MOUSEMOTION, 12, 12);
    mouse(SDL_MOUSEBUTTONUP, 12, 12);
    EXPECT_EQ("", events());

    // Taps on the panel, off the panel and on the dimmed scene: none reaches the scene.
    CCRect panel = host->getPanelRect();
    click(5, 5);
    click((int)panel.getMidX(), (int)panel.origin.y + 2);
    click((int)panel.getMidX(), (int)panel.getMaxY() + 5);
    EXPECT_EQ("", events());

    tapControl(CCDialogHost::kControlCancel);
    EXPECT_EQ("mb:2", events());
    // Answered: the scene has its touches back, even while the box fades.
    click(5, 5);
    EXPECT_EQ("L:prebegin,5,315 L:began,5,315 L:preend,5,315 L:ended,5,315", events());
}

TEST_F(DialogTest, TypedTextGoesToTheInputBoxNotToTheGame)
{
    // The game had the keyboard; the box takes the text and gives the keyboard back when it goes.
    view->setIMEKeyboardState(true);
    ASSERT_EQ("true", inputBox("", false, 0));
    text("typed");
    EXPECT_EQ("typed", host->getInputText());
    tapControl(CCDialogHost::kControlCancel);
    EXPECT_TRUE(view->isIMEKeyboardShown());
    EXPECT_EQ("ib:,false", events());
}

TEST_F(DialogTest, ClosingSilentlyDropsBoxesAndHandlersWithoutAnswers)
{
    int baseline = liveHandlers();
    ASSERT_EQ("true", inputBox("x", false, 0));
    ASSERT_EQ("", lua("CCMessageBox('m', 't', MBT_OK, recorder('mb'))"));
    EXPECT_EQ(baseline + 2, liveHandlers());
    CCDialogHost::closeAllDialogsSilently();
    EXPECT_EQ(0, host->getDialogCount());
    EXPECT_EQ(baseline, liveHandlers());
    EXPECT_FALSE(view->isIMEKeyboardShown());
    click(5, 5);
    frame();
    EXPECT_EQ("", events());
}

TEST_F(DialogTest, TheLuaStateClosingClosesOpenBoxesSilently)
{
    ASSERT_EQ("true", inputBox("x", false, 0));
    ASSERT_EQ("", lua("CCMessageBox('m', 't', MBT_OK, recorder('mb'))"));
    engine->closeLuaStack();
    L = nullptr;
    EXPECT_EQ(0, host->getDialogCount());
    // Nothing is left to answer into the closed state.
    click(240, 160);
    key(SDLK_RETURN);
    frame();
}

TEST_F(DialogTest, WithoutAViewNoBoxOpensAndHandlersAreReleased)
{
    int baseline = liveHandlers();
    // Ending the director ends the view (and the director: the fixture must not end it again).
    endDirector();
    director = nullptr;
    ASSERT_FALSE(CCEGLView::hasSharedOpenGLView());
    EXPECT_EQ("false", inputBox("", false, 0));
    ASSERT_EQ("", lua("CCMessageBox('m', 't', MBT_OK, recorder('mb'))"));
    EXPECT_EQ(0, host->getDialogCount());
    EXPECT_EQ(baseline, liveHandlers());
}

} // namespace
