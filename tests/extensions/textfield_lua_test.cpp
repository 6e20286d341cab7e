// The text field made and driven from Lua, with taps and typing through the platform view: attach
// and detach by taps, the character limit, the Lua character handler refusing insertions and
// seeing deletions, the return key, and the cursor's blink.
#include "scroll_support.h"

#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "text_input_node/CCIMEDispatcher.h"
#include "text_input_node/CCTextField.h"

#include <string>
#include <vector>

using namespace cocos2d;

namespace
{

// A 200 x 40 field centred on the engine's (240, 160), i.e. the window's (240, 160); its handler
// logs what it sees and answers refuse[text].
const char* const kField = R"(
tf = CCTextField:create()
tf:setDimensions(CCSizeMake(200, 40))
tf:setPosition(240, 160)
scene:addChild(tf)
refuse = {}
tf:registerOnCharEventHandler(function(field, text, v)
  log(tolua.type(field), text, v)
  return refuse[text]
end)
)";

class TextFieldLuaTest : public exttest::LuaSceneTest
{
protected:
    void SetUp() override
    {
        exttest::LuaSceneTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
        {
            return;
        }
        ASSERT_EQ("", lua(kField));
        lua_getglobal(L, "tf");
        field = static_cast<CCTextField*>(tolua_tousertype(L, -1, NULL));
        lua_pop(L, 1);
        ASSERT_NE(nullptr, field);
        cursor = static_cast<CCLayerColor*>(field->getChildren()->objectAtIndex(0));
    }

    bool attached() { return CCIMEDispatcher::sharedDispatcher()->hasDelegateWithIME(); }
    std::string typed() { return field->getString(); }

    CCTextField* field = nullptr;
    CCLayerColor* cursor = nullptr;
};

TEST_F(TextFieldLuaTest, NewFieldsAndTheirLuaSurface)
{
    EXPECT_EQ("4 0 0 0 255 2147483647",
              lua("local c = tf.CursorColor"
                  " return table.concat({tf.CursorWidth, c.r, c.g, c.b, c.a, tf:getMaxChar()}, ' ')"));
    EXPECT_EQ("", lua("tf.CursorWidth = 6 tf.CursorColor = ccc4(255, 0, 0, 128) tf:setMaxChar(5)"));
    EXPECT_EQ(6, field->getCursorWidth());
    EXPECT_EQ(128, field->getCursorColor().a);
    EXPECT_EQ(255, field->getCursorColor().r);
    EXPECT_EQ(5, field->getMaxChar());
    EXPECT_NE(std::string::npos, lua("return select(2, pcall(function() tf.CursorWidth = 'wide' end))")
                                     .find("invalid type in variable assignment"));
    EXPECT_NE(std::string::npos,
              lua("return select(2, pcall(tf.setMaxChar, tf, 'x'))").find("error in function 'setMaxChar'"));
    EXPECT_FALSE(cursor->isVisible());
    EXPECT_FALSE(attached());
}

TEST_F(TextFieldLuaTest, TapsInsideAttachAndTapsElsewhereDetach)
{
    click(240, 160);
    EXPECT_TRUE(attached());
    EXPECT_TRUE(view->isIMEKeyboardShown());
    EXPECT_TRUE(cursor->isVisible());

    // A finger that moves by a point between began and ended is no tap: nothing changes.
    mouse(SDL_MOUSEBUTTONDOWN, 20, 20);
    mouse(SDL_MOUSEMOTION, 21, 20);
    mouse(SDL_MOUSEBUTTONUP, 21, 20);
    EXPECT_TRUE(attached());

    // A tap elsewhere that reaches the field closes its keyboard.
    click(20, 20);
    EXPECT_FALSE(attached());
    EXPECT_FALSE(view->isIMEKeyboardShown());
    EXPECT_FALSE(cursor->isVisible());

    // A field whose dimensions were never set has no inside.
    EXPECT_EQ("", lua("bare = CCTextField:create() bare:setPosition(60, 60) scene:addChild(bare)"));
    click(60, 260);
    EXPECT_FALSE(attached());

    // Off the stage, the field takes no more taps.
    EXPECT_EQ("", lua("tf:removeFromParentAndCleanup(true)"));
    click(240, 160);
    EXPECT_FALSE(attached());
}

TEST_F(TextFieldLuaTest, TypingGoesThroughTheLuaHandlerAndTheLimit)
{
    click(240, 160);
    text("a");
    EXPECT_EQ("a", typed());
    EXPECT_EQ("CCTextField,a,1", events());

    // The handler's true answer refuses the text.
    lua("refuse['!'] = true");
    text("!");
    EXPECT_EQ("a", typed());
    EXPECT_EQ("CCTextField,!,1", events());

    // Several characters at once go in only as far as the limit lets them; at the limit the
    // handler is not asked.
    field->setMaxChar(3);
    text("x\xC3\xA9z");
    EXPECT_EQ("ax\xC3\xA9", typed());
    EXPECT_EQ("CCTextField,x\xC3\xA9,1", events());
    EXPECT_EQ(3, field->getCharCount());
    text("q");
    EXPECT_EQ("ax\xC3\xA9", typed());
    EXPECT_EQ("", events());

    // Deleting shows the handler the whole last character; it goes whatever the answer.
    float before = cursor->getPositionX();
    key(SDLK_BACKSPACE);
    EXPECT_EQ("ax", typed());
    EXPECT_EQ("CCTextField,\xC3\xA9,-1", events());
    float afterZero = cursor->getPositionX();
    EXPECT_LT(afterZero, before);
    EXPECT_GT(afterZero, 0);

    // With a true answer the cursor stays where it was.
    lua("refuse['x'] = true");
    key(SDLK_BACKSPACE);
    EXPECT_EQ("a", typed());
    EXPECT_EQ("CCTextField,x,-1", events());
    EXPECT_FLOAT_EQ(afterZero, cursor->getPositionX());

    // Return closes the keyboard and inserts nothing.
    key(SDLK_RETURN);
    EXPECT_EQ("a", typed());
    EXPECT_FALSE(attached());
    EXPECT_FALSE(view->isIMEKeyboardShown());
    EXPECT_EQ("", events());

    // An unregistered handler is asked nothing.
    click(240, 160);
    lua("tf:unregisterOnCharEventHandler()");
    EXPECT_EQ(0, field->getOnCharEventHandler());
    text("b");
    EXPECT_EQ("ab", typed());
    EXPECT_EQ("", events());
}

TEST_F(TextFieldLuaTest, AnotherFieldTakingTheKeyboardHidesTheCursor)
{
    EXPECT_EQ("", lua("other = CCTextField:create() other:setDimensions(CCSizeMake(100, 40))"
                      " other:setPosition(240, 60) scene:addChild(other)"));
    click(240, 160);
    EXPECT_TRUE(cursor->isVisible());
    click(240, 260);
    EXPECT_TRUE(attached());
    EXPECT_FALSE(cursor->isVisible());
    text("z");
    EXPECT_EQ("", typed());
    EXPECT_EQ("z", lua("return other:getString()"));
}

TEST_F(TextFieldLuaTest, TheCursorBlinksAsAFadeScaledByItsAlpha)
{
    click(240, 160);
    field->setCursorColor(ccc4(0, 0, 255, 128));

    // Half a second: one fade out and one fade in. What shows is the blink's level times the
    // colour's alpha, never wrapping around.
    std::vector<int> shown;
    for (int i = 0; i < 10; ++i)
    {
        step(0.05f);
        field->visit();
        int blink = cursor->getOpacity();
        ASSERT_EQ(blink * 128 / 255, cursor->getDisplayedOpacity()) << "frame " << i;
        shown.push_back(cursor->getDisplayedOpacity());
    }
    for (int v : shown)
    {
        EXPECT_LE(v, 128);
    }
    EXPECT_GT(shown[0], shown[3]);
    EXPECT_LT(shown[5], shown[9]);
    EXPECT_EQ(255, cursor->getDisplayedColor().b);
    EXPECT_FLOAT_EQ(4, cursor->getContentSize().width);
    EXPECT_FLOAT_EQ(field->getFontSize(), cursor->getContentSize().height);
}

} // namespace
