// The edit box on an edit-box layer, made from Lua and edited through the platform view: a tap
// opens the keyboard, typed text and deletions change it, return ends the editing and reaches the
// layer's Lua handler.
#include "scroll_support.h"

#include "CCEditBox.h"
#include "CCEditBoxLayer.h"
#include "text_input_node/CCIMEDispatcher.h"

#include <string>

using namespace cocos2d;
using namespace cocos2d::extension;

namespace
{

// A 200 x 40 box centred on (240, 160) in an edit-box layer; the return handler is registered after
// the box was added.
const char* const kBox = R"(
layer = CCEditBoxLayer:create()
scene:addChild(layer)
box = CCEditBox:create(CCSizeMake(200, 40), CCScale9Sprite:create())
box:setPosition(240, 160)
box:setPlaceHolder('name')
layer:addChild(box)
box:registerScriptEditBoxHandler(function(e, b) log('E', e, tolua.type(b), b:getText()) end)
layer:registerOnEditBoxReturn(function(...) log('R', select('#', ...)) end)
)";

class EditBoxLuaTest : public exttest::LuaSceneTest
{
protected:
    void SetUp() override
    {
        exttest::LuaSceneTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
        {
            return;
        }
        ASSERT_EQ("", lua(kBox));
        lua_getglobal(L, "box");
        box = static_cast<CCEditBox*>(tolua_tousertype(L, -1, NULL));
        lua_pop(L, 1);
        ASSERT_NE(nullptr, box);
    }

    CCEditBox* box = nullptr;
};

TEST_F(EditBoxLuaTest, TypingAndReturnReachTheLuaHandlers)
{
    EXPECT_EQ("CCEditBoxDelegate", lua("return tolua.type(layer.__CCEditBoxDelegate__)"));
    EXPECT_EQ("name", lua("return box:getPlaceHolder()"));

    click(240, 160);
    EXPECT_TRUE(box->isEditing());
    EXPECT_TRUE(view->isIMEKeyboardShown());
    EXPECT_EQ("E,began,CCEditBox,", events());

    text("hi");
    key(SDLK_BACKSPACE);
    text("\xC3\xA9");
    EXPECT_EQ("h\xC3\xA9", std::string(box->getText()));
    EXPECT_EQ("E,changed,CCEditBox,hi E,changed,CCEditBox,h E,changed,CCEditBox,h\xC3\xA9", events());

    // Return: the editing ends, the layer's handler is called with no arguments.
    key(SDLK_RETURN);
    EXPECT_FALSE(box->isEditing());
    EXPECT_FALSE(view->isIMEKeyboardShown());
    EXPECT_EQ("R,0 E,ended,CCEditBox,h\xC3\xA9 E,return,CCEditBox,h\xC3\xA9", events());

    // Nothing typed reaches the box once its editing ended.
    text("x");
    EXPECT_EQ("h\xC3\xA9", std::string(box->getText()));
    EXPECT_EQ("", events());
}

TEST_F(EditBoxLuaTest, TheLimitCutsTypedTextAndOtherInputEndsTheEditing)
{
    EXPECT_EQ("", lua("box:setMaxLength(3) box:setText('a')"));
    click(240, 160);
    text("bcdef");
    EXPECT_EQ("abc", std::string(box->getText()));
    events();

    // Another input taking the keyboard ends this box's editing as return does.
    EXPECT_EQ("", lua("field = CCTextField:create() scene:addChild(field) field:attachWithIME()"));
    EXPECT_FALSE(box->isEditing());
    EXPECT_EQ("R,0 E,ended,CCEditBox,abc E,return,CCEditBox,abc", events());
    text("z");
    EXPECT_EQ("abc", std::string(box->getText()));

    // A box that leaves the stage while edited stops taking text.
    click(240, 160);
    EXPECT_TRUE(box->isEditing());
    events();
    EXPECT_EQ("", lua("box:removeFromParentAndCleanup(true)"));
    EXPECT_FALSE(CCIMEDispatcher::sharedDispatcher()->hasDelegateWithIME());
    EXPECT_EQ("R,0 E,ended,CCEditBox,abc E,return,CCEditBox,abc", events());
}

} // namespace
