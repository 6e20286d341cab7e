// What the registration binds, family by family, and the system's own additions with the binding's
// error texts.
#include "lua_test_support.h"

#include "CCDirector.h"

#include <string>

namespace
{

// A sample of each family's functions, one class and function per row.
struct BoundFunction
{
    // Looked up with rawget, so the function must sit in this class's own table, not in a base's.
    const char* className;
    const char* function;
};

const BoundFunction kSample[] = {
    {"CCObject", "retain"},
    {"CCPoint", "getDistance"},
    {"CCSize", "equals"},
    {"CCRect", "containsPoint"},
    {"CCArray", "addObject"},
    {"CCDictionary", "objectForKey"},
    {"CCString", "intValue"},
    {"CCEGLViewProtocol", "setDesignResolutionSize"},
    {"CCEGLView", "sharedOpenGLView"},
    {"CCRGBAProtocol", "setOpacity"},
    {"CCFileUtils", "fullPathForFilename"},
    {"CCApplication", "getTargetPlatform"},
    {"CCDirector", "replaceScene"},
    {"CCUserDefault", "setStringForKey"},
    {"CCNotificationCenter", "registerScriptObserver"},
    {"CCImage", "initWithImageFile"},
    {"CCNode", "runAction"},
    {"CCNodeRGBA", "setColor"},
    {"CCTexture2D", "getPixelsWide"},
    {"CCTextureCache", "addImage"},
    {"CCSprite", "createWithTexture"},
    {"CCLayerColor", "changeWidthAndHeight"},
    {"CCLayerGradient", "setVector"},
    {"CCLayerMultiplex", "switchTo"},
    {"CCScene", "create"},
    {"CCTimer", "timerWithScriptHandler"},
    {"CCScheduler", "scheduleScriptFunc"},
    {"CCAction", "getTag"},
    {"CCSequence", "createWithTwoActions"},
    {"CCMoveTo", "create"},
    {"CCCallFunc", "create"},
    {"CCEaseElasticOut", "create"},
    {"CCActionManager", "pauseTarget"},
    {"CCCamera", "setEyeXYZ"},
    {"CCLabelTTF", "setString"},
    {"CCSet", "containsObject"},
    {"ccBezierConfig", "new"},
    {"CCSpriteFrame", "createWithTexture"},
    {"CCSpriteFrameCache", "unloadUnusedSpriteFrames"},
    {"CCSpriteBatchNode", "create"},
    {"CCTextureAtlas", "getTotalQuads"},
    {"CCAnimationFrame", "getSpriteFrame"},
    {"CCAnimation", "createWithSpriteFrames"},
    {"CCAnimationCache", "animationByName"},
    {"CCAnimate", "create"},
    {"CCAtlasNode", "updateAtlasValues"},
    {"CCLabelAtlas", "setString"},
    {"CCLabelBMFont", "setFntFile"},
    {"CCParticleSystem", "resetSystem"},
    {"CCParticleSystemQuad", "setDisplayFrame"},
    {"CCParticleRain", "createWithTotalParticles"},
    {"CCParticleBatchNode", "createWithTexture"},
    {"CCDrawNode", "drawPolygon"},
    {"CCClippingNode", "setStencil"},
    {"CCRenderTexture", "endToLua"},
    {"CCProgressTimer", "setPercentage"},
    {"CCProgressFromTo", "create"},
    {"CCMotionStreak", "tintWithColor"},
    {"CCParallaxNode", "addChild"},
    {"CCLayer", "registerScriptTouchHandler"},
    {"CCTouch", "getLocation"},
    {"CCTouchDispatcher", "setDispatchEvents"},
};

} // namespace

TEST_F(LuaTest, EachFamilyBindsItsClassesFunctions)
{
    // Builds, for the first row, "return type(rawget(CCObject, 'retain'))"; the failure message
    // names the class and function.
    for (const BoundFunction& row : kSample)
    {
        EXPECT_EQ("function",
                  eval(std::string("return type(rawget(") + row.className + ", '" + row.function + "'))"))
            << row.className << ":" << row.function;
    }
    // Inherited functions are found up the class chain, not copied into each class.
    EXPECT_EQ("nil|function",
              eval("return rawget(CCSprite, 'runAction') == nil and 'nil', type(CCSprite.runAction)"));
}

TEST_F(LuaTest, BoundFunctionsWorkOnEngineObjects)
{
    // eval joins a chunk's results with "|": tag 5; the parent has two children; the child added
    // with z-order 1 and tag 9 gives 1 + 2 = 3; n's parent is the same object as parent.
    EXPECT_EQ(
        "5|2|3|true",
        eval("local n = CCNode:create(); n:setTag(5)\n"
             "local parent = CCNode:create(); parent:addChild(n); parent:addChild(CCNode:create(), 1, 9)\n"
             "return n:getTag(), parent:getChildrenCount(), parent:getChildByTag(9):getZOrder() + 2,\n"
             "       n:getParent() == parent"));
    // ccc3 builds a value whose r, g and b fields are readable from Lua.
    EXPECT_EQ("1|2|3", eval("local c = ccc3(1, 2, 3); return c.r, c.g, c.b"));
    // ccpAdd((3,4), (1,-1)) is (4,3), and its x of 4 plus 4 gives 8.
    EXPECT_EQ("8", eval("return ccpAdd(ccp(3, 4), ccp(1, -1)).x + 4"));
    // CCMoveTo's block comes before that of its base: it is still an action everywhere.
    EXPECT_EQ("true", eval("local a = CCSequence:createWithTwoActions(CCDelayTime:create(1), "
                           "CCMoveTo:create(0.5, ccp(1, 2))); return a:getDuration() == 1.5"));
}

TEST_F(LuaTest, OverloadsFallBackToTheEarlierRegistration)
{
    // The later form of each pair is tried first; the earlier one takes what it refuses.
    EXPECT_EQ("4|4|6",
              eval("local ud = CCUserDefault:sharedUserDefault()\n"
                   "ud:setIntegerForKey('registration.k', 4)\n"
                   "return ud:getIntegerForKey('registration.k'), ud:getIntegerForKey('registration.k', 9),\n"
                   "       ud:getIntegerForKey('registration.none', 6)"));
    // setPosition takes both a point and two numbers, and getPosition answers two numbers, so the
    // values round-trip as 2 and 3.
    EXPECT_EQ("2|3",
              eval("local n = CCNode:create(); n:setPosition(ccp(2, 3)); local x, y = n:getPosition()\n"
                   "n:setPosition(x, y); return n:getPositionX(), n:getPositionY()"));
    // The earliest registration raises the error when no form matches.
    std::string error = runError("CCNode:create():addChild('child')");
    // find returning 0 means the message starts with this text; argument details may follow it.
    EXPECT_EQ(0u, error.find("error in function 'addChild'.")) << error;
}

TEST_F(LuaTest, NodeVisitAndDrawTakeAnOptionalVisitor)
{
    // run answers an empty string when the chunk raises no error; the visitor argument may be
    // absent or nil.
    EXPECT_EQ("", run("local n = CCNode:create(); n:addChild(CCNode:create())\n"
                      "n:visit(); n:visit(nil); n:draw(); n:draw(nil)"));
    // A nil self is refused before any argument is looked at, whether the call goes through CCNode
    // or NodeVisitor.
    EXPECT_EQ("invalid 'self' in function 'visit'", runError("CCNode.visit(nil)"));
    EXPECT_EQ("invalid 'self' in function 'draw'", runError("CCNode.draw(nil)"));
    EXPECT_EQ("invalid 'self' in function 'visit'", runError("NodeVisitor.visit(nil, CCNode:create())"));
    // The number 5 is neither nil nor a NodeVisitor, and the message names argument 2 with both
    // types.
    std::string error = runError("CCNode:create():visit(5)");
    EXPECT_EQ(0u,
              error.find("error in function 'visit'.\n     argument #2 is 'number'; 'NodeVisitor' expected."))
        << error;
    // A CCNode passed as self to NodeVisitor.visit is refused.
    error = runError("NodeVisitor.visit(CCNode:create(), CCNode:create())");
    EXPECT_EQ(0u, error.find("error in function 'visit'.")) << error;
    // A third argument to draw is one too many.
    error = runError("CCNode:create():draw(nil, 1)");
    EXPECT_EQ(0u, error.find("error in function 'draw'.")) << error;
}

TEST_F(LuaTest, DirectorSpeedAndBackgroundAreBound)
{
    // The director is a process-wide singleton, so the Lua and native sides see one speed.
    cocos2d::CCDirector* director = cocos2d::CCDirector::sharedDirector();
    // Speed starts at 1; assigning 2 from Lua reaches the native director, checked just below.
    EXPECT_EQ("1|2", eval("local d = CCDirector:sharedDirector(); local a = d.Speed; d.Speed = 2\n"
                          "return a, d.Speed"));
    EXPECT_EQ(2.0f, director->getSpeed());
    // A native setting shows up in Lua; the speed is put back to 1 so later tests start from the
    // default.
    director->setSpeed(0.5f);
    EXPECT_EQ("0.5", eval("return CCDirector:sharedDirector().Speed"));
    director->setSpeed(1.0f);
    // Assigning a string to a number field is refused.
    std::string error = runError("CCDirector:sharedDirector().Speed = 'fast'");
    EXPECT_EQ(0u, error.find("invalid type in variable assignment.")) << error;
    // Field getters live in the class's '.get' table; calling one with nil self raises this
    // message.
    EXPECT_EQ("invalid 'self' in accessing variable 'Speed'",
              runError("local d = CCDirector:sharedDirector(); rawget(CCDirector, '.get').Speed(nil)"));
    // The earlier background is restored, and the second result shows what it was.
    EXPECT_EQ("bg.png|", eval("local d = CCDirector:sharedDirector(); local old = d:getDrawBackground()\n"
                              "d:setDrawBackground('bg.png'); local name = d:getDrawBackground()\n"
                              "d:setDrawBackground(old); return name, d:getDrawBackground()"));
    EXPECT_EQ("invalid 'self' in function 'setDrawBackground'",
              runError("CCDirector.setDrawBackground(nil, 'x')"));
    error = runError("CCDirector:sharedDirector():getDrawBackground(1)");
    EXPECT_EQ(0u, error.find("error in function 'getDrawBackground'.")) << error;
}

TEST_F(LuaTest, TextMeasurementAnswersThreeValues)
{
    // Without a font name nothing is measured: the two numbers come back whole.
    EXPECT_EQ("false|12|7", eval("return CCImage:calculateStringWidth('text', 12.9, 7.2)"));
    // With a real font file the call succeeds, and two lines at size 20 measure taller than 20.
    EXPECT_EQ("true|true|true", eval("local ok, w, h = CCImage:calculateStringWidth('two\\nlines', 0, 0, 51, "
                                     "'fonts/Arial.ttf', 20)\n"
                                     "return ok, w > 0, h > 20"));
    // A seventh argument is one too many for the bound form.
    std::string error = runError("CCImage:calculateStringWidth('a', 0, 0, 51, 'Arial', 12, 'extra')");
    EXPECT_EQ(0u, error.find("error in function 'calculateStringWidth'.")) << error;
    EXPECT_EQ("51|19", eval("return CCImage.kAlignCenter, CCImage.kAlignTop"));
}

TEST_F(LuaTest, FullPathForDirectoryAndFilenameAnswersThreeStrings)
{
    // The directory and file name come back as given; only the type of the full path is checked,
    // since its text depends on the search paths.
    EXPECT_EQ("string|dir/|name.txt",
              eval("local full, dir, name = CCFileUtils:sharedFileUtils():getFullPathForDirectoryAndFilename("
                   "'dir/', 'name.txt')\nreturn type(full), dir, name"));
    EXPECT_EQ("invalid 'self' in function 'getFullPathForDirectoryAndFilename'",
              runError("CCFileUtils.getFullPathForDirectoryAndFilename(nil, 'a', 'b')"));
    // One string is not enough; the form needs a directory and a file name.
    std::string error = runError("CCFileUtils:sharedFileUtils():getFullPathForDirectoryAndFilename('a')");
    EXPECT_EQ(0u, error.find("error in function 'getFullPathForDirectoryAndFilename'.")) << error;
}

TEST_F(LuaTest, ApplicationRestartAndCompileLuaAreBound)
{
    // Only checks that restart is bound; calling it is left out.
    EXPECT_EQ("function", eval("return type(rawget(CCApplication, 'restart'))"));
    EXPECT_EQ("invalid 'self' in function 'restart'", runError("CCApplication.restart(nil)"));
    // compileLua takes two paths; a third argument is refused.
    std::string error = runError("compileLua('a.lua', 'a.luac', 3)");
    EXPECT_EQ(0u, error.find("error in function 'compileLua'.")) << error;
    // A source path that does not exist gives 1.
    EXPECT_EQ("1", eval("return compileLua('/nonexistent/source.lua', '/nonexistent/out.luac')"));
}

TEST_F(LuaTest, ConstantsAreLuaNumbers)
{
    // Each constant is compared by value: for example, the two matrix modes are 5888 and 5889, and
    // the invalid node tag is -1.
    EXPECT_EQ("0|1|2|5888|5889|-1|0|1|1|0", eval("return kCCTextAlignmentLeft, kCCTextAlignmentCenter,\n"
                                                 "  kResolutionShowAll, KM_GL_MODELVIEW, KM_GL_PROJECTION,\n"
                                                 "  kCCNodeTagInvalid, kCCNodeOnEnter, kTargetLinux,\n"
                                                 "  kCCDirectorProjection3D, kLanguageEnglish"));
    // The one array: the matrix's sixteen numbers.
    EXPECT_EQ("function", eval("return type(rawget(kmMat4, '.get').mat)"));
}

TEST_F(LuaTest, LayerTouchHandlerRegistrationErrors)
{
    // Each row breaks one argument, and the message names its position and the expected type;
    // argument 7 is past the last one the function takes.
    const std::pair<const char*, const char*> cases[] = {
        {"CCLayer.registerScriptTouchHandler(nil, print)",
         "invalid 'self' in function 'registerScriptTouchHandler'"},
        {"CCLayer:create():registerScriptTouchHandler(5)",
         "error in function 'registerScriptTouchHandler'.\n     argument #2 is 'number'; '[not function]' "
         "expected."},
        {"CCLayer:create():registerScriptTouchHandler(nil)",
         "error in function 'registerScriptTouchHandler'.\n     argument #2 is 'nil'; '[not nil]' expected."},
        {"CCLayer:create():registerScriptTouchHandler(print, 'yes')",
         "error in function 'registerScriptTouchHandler'.\n     argument #3 is 'string'; 'boolean' "
         "expected."},
        {"CCLayer:create():registerScriptTouchHandler(print, false, 'high')",
         "error in function 'registerScriptTouchHandler'.\n     argument #4 is 'string'; 'number' expected."},
        {"CCLayer:create():registerScriptTouchHandler(print, false, 0, false, true, 1)",
         "error in function 'registerScriptTouchHandler'.\n     argument #7 is 'number'; '[no object]' "
         "expected."},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.second, runError(c.first)) << c.first;
    }
    // A well-formed call with five arguments and its matching unregister raise no error.
    EXPECT_EQ(
        "",
        run("local layer = CCLayer:create() layer:registerScriptTouchHandler(print, true, -3, true, false) "
            "layer:unregisterScriptTouchHandler()"));
}
