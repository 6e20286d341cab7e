// The one registration step of the whole binding: every class table with its base, in order; the
// type names; the global functions in their order.
#include "lua_test_support.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// base is the empty string for a class registered without a base.
struct ClassEntry
{
    const char* name;
    const char* base;
};

// Every class table, in registration order, with its base ("" for none).
const ClassEntry kClasses[] = {
    {"kmMat4", ""},
    {"ccColor3B", ""},
    {"ccColor4B", ""},
    {"ccColor4F", ""},
    {"ccVertex2F", ""},
    {"ccVertex3F", ""},
    {"ccTex2F", ""},
    {"ccPointSprite", ""},
    {"ccQuad2", ""},
    {"ccQuad3", ""},
    {"ccV2F_C4B_T2F", ""},
    {"ccV2F_C4F_T2F", ""},
    {"ccV3F_C4B_T2F", ""},
    {"ccV2F_C4B_T2F_Quad", ""},
    {"ccV3F_C4B_T2F_Quad", ""},
    {"ccV2F_C4F_T2F_Quad", ""},
    {"ccBlendFunc", ""},
    {"ccT2F_Quad", ""},
    {"ccAnimationFrameData", ""},
    {"CCObject", ""},
    {"CCPoint", ""},
    {"CCSize", ""},
    {"CCRect", ""},
    {"CCArray", "CCObject"},
    {"CCDictionary", "CCObject"},
    {"CCString", "CCObject"},
    {"CCEGLViewProtocol", ""},
    {"CCEGLView", "CCEGLViewProtocol"},
    {"CCRGBAProtocol", ""},
    {"CCFileUtils", ""},
    {"CCAffineTransform", ""},
    {"CCApplication", ""},
    {"CCTouchDispatcher", "CCObject"},
    {"CCDirector", "CCObject"},
    {"CCUserDefault", ""},
    {"CCNotificationCenter", "CCObject"},
    {"CCImage", "CCObject"},
    {"NodeVisitor", ""},
    {"CCNode", "CCObject"},
    {"CCNodeRGBA", "CCNode"},
    {"ccTexParams", ""},
    {"CCTexture2D", "CCObject"},
    {"CCTextureAtlas", "CCObject"},
    {"CCTextureCache", "CCObject"},
    {"CCRenderTexture", "CCNode"},
    {"CCSprite", "CCNodeRGBA"},
    {"CCSpriteBatchNode", "CCNode"},
    {"CCSpriteFrame", "CCObject"},
    {"CCSpriteFrameCache", "CCObject"},
    {"CCLayer", "CCNode"},
    {"CCLayerRGBA", "CCLayer"},
    {"CCLayerColor", "CCLayerRGBA"},
    {"CCLayerGradient", "CCLayerColor"},
    {"CCLayerMultiplex", "CCLayer"},
    {"CCScene", "CCNode"},
    {"CCTransitionScene", "CCScene"},
    {"CCTransitionSceneOriented", "CCTransitionScene"},
    {"CCTransitionRotoZoom", "CCTransitionScene"},
    {"CCTransitionJumpZoom", "CCTransitionScene"},
    {"CCTransitionMoveInL", "CCTransitionScene"},
    {"CCTransitionMoveInR", "CCTransitionMoveInL"},
    {"CCTransitionMoveInT", "CCTransitionMoveInL"},
    {"CCTransitionMoveInB", "CCTransitionMoveInL"},
    {"CCTransitionSlideInL", "CCTransitionScene"},
    {"CCTransitionSlideInR", "CCTransitionSlideInL"},
    {"CCTransitionSlideInB", "CCTransitionSlideInL"},
    {"CCTransitionSlideInT", "CCTransitionSlideInL"},
    {"CCTransitionShrinkGrow", "CCTransitionScene"},
    {"CCTransitionFlipX", "CCTransitionSceneOriented"},
    {"CCTransitionFlipY", "CCTransitionSceneOriented"},
    {"CCTransitionFlipAngular", "CCTransitionSceneOriented"},
    {"CCTransitionZoomFlipX", "CCTransitionSceneOriented"},
    {"CCTransitionZoomFlipY", "CCTransitionSceneOriented"},
    {"CCTransitionZoomFlipAngular", "CCTransitionSceneOriented"},
    {"CCTransitionFade", "CCTransitionScene"},
    {"CCTransitionCrossFade", "CCTransitionScene"},
    {"CCTransitionTurnOffTiles", "CCTransitionScene"},
    {"CCTransitionSplitCols", "CCTransitionScene"},
    {"CCTransitionSplitRows", "CCTransitionSplitCols"},
    {"CCTransitionFadeTR", "CCTransitionScene"},
    {"CCTransitionFadeBL", "CCTransitionFadeTR"},
    {"CCTransitionFadeUp", "CCTransitionFadeTR"},
    {"CCTransitionFadeDown", "CCTransitionFadeTR"},
    {"CCTransitionProgressRadialCCW", "CCTransitionProgress"},
    {"CCTransitionProgressRadialCW", "CCTransitionProgress"},
    {"CCTransitionPageTurn", "CCTransitionScene"},
    {"CCTransitionProgress", "CCTransitionScene"},
    {"CCTransitionProgressHorizontal", "CCTransitionProgress"},
    {"CCTransitionProgressVertical", "CCTransitionProgress"},
    {"CCTransitionProgressInOut", "CCTransitionProgress"},
    {"CCTransitionProgressOutIn", "CCTransitionProgress"},
    {"CCTimer", "CCObject"},
    {"CCScheduler", "CCObject"},
    {"CCAction", "CCObject"},
    {"CCFiniteTimeAction", "CCAction"},
    {"CCActionInterval", "CCFiniteTimeAction"},
    {"CCSpeed", "CCAction"},
    {"CCFollow", "CCAction"},
    {"CCSequence", "CCActionInterval"},
    {"CCRepeat", "CCActionInterval"},
    {"CCRepeatForever", "CCActionInterval"},
    {"CCSpawn", "CCActionInterval"},
    {"CCRotateTo", "CCActionInterval"},
    {"CCRotateBy", "CCActionInterval"},
    {"CCMoveTo", "CCMoveBy"},
    {"CCMoveBy", "CCActionInterval"},
    {"CCSkewTo", "CCActionInterval"},
    {"CCSkewBy", "CCSkewTo"},
    {"CCJumpBy", "CCActionInterval"},
    {"CCJumpTo", "CCJumpBy"},
    {"ccBezierConfig", ""},
    {"CCBezierBy", "CCActionInterval"},
    {"CCBezierTo", "CCBezierBy"},
    {"CCScaleTo", "CCActionInterval"},
    {"CCScaleBy", "CCScaleTo"},
    {"CCBlink", "CCActionInterval"},
    {"CCFadeIn", "CCActionInterval"},
    {"CCFadeOut", "CCActionInterval"},
    {"CCFadeTo", "CCActionInterval"},
    {"CCTintTo", "CCActionInterval"},
    {"CCTintBy", "CCActionInterval"},
    {"CCDelayTime", "CCActionInterval"},
    {"CCReverseTime", "CCActionInterval"},
    {"CCAnimate", "CCActionInterval"},
    {"CCTargetedAction", "CCActionInterval"},
    {"CCActionInstant", "CCFiniteTimeAction"},
    {"CCShow", "CCActionInstant"},
    {"CCHide", "CCActionInstant"},
    {"CCToggleVisibility", "CCActionInstant"},
    {"CCFlipX", "CCActionInstant"},
    {"CCFlipY", "CCActionInstant"},
    {"CCPlace", "CCActionInstant"},
    {"CCCallFunc", "CCActionInstant"},
    {"CCCallFuncN", "CCCallFunc"},
    {"CCRemoveSelf", "CCActionInstant"},
    {"CCActionCamera", "CCActionInterval"},
    {"CCOrbitCamera", "CCActionCamera"},
    {"CCPointArray", "CCObject"},
    {"CCCardinalSplineTo", "CCActionInterval"},
    {"CCCardinalSplineBy", "CCCardinalSplineTo"},
    {"CCCatmullRomTo", "CCCardinalSplineTo"},
    {"CCCatmullRomBy", "CCCardinalSplineBy"},
    {"CCActionEase", "CCActionInterval"},
    {"CCEaseRateAction", "CCActionEase"},
    {"CCEaseIn", "CCEaseRateAction"},
    {"CCEaseOut", "CCEaseRateAction"},
    {"CCEaseInOut", "CCEaseRateAction"},
    {"CCEaseExponentialIn", "CCActionEase"},
    {"CCEaseExponentialOut", "CCActionEase"},
    {"CCEaseExponentialInOut", "CCActionEase"},
    {"CCEaseSineIn", "CCActionEase"},
    {"CCEaseSineOut", "CCActionEase"},
    {"CCEaseSineInOut", "CCActionEase"},
    {"CCEaseElastic", "CCActionEase"},
    {"CCEaseElasticIn", "CCEaseElastic"},
    {"CCEaseElasticOut", "CCEaseElastic"},
    {"CCEaseElasticInOut", "CCEaseElastic"},
    {"CCEaseBounce", "CCActionEase"},
    {"CCEaseBounceIn", "CCEaseBounce"},
    {"CCEaseBounceOut", "CCEaseBounce"},
    {"CCEaseBounceInOut", "CCEaseBounce"},
    {"CCEaseBackIn", "CCActionEase"},
    {"CCEaseBackOut", "CCActionEase"},
    {"CCEaseBackInOut", "CCActionEase"},
    {"CCGridAction", "CCActionInterval"},
    {"CCAccelDeccelAmplitude", "CCActionInterval"},
    {"CCGrid3DAction", "CCGridAction"},
    {"CCTiledGrid3DAction", "CCGridAction"},
    {"CCAccelAmplitude", "CCActionInterval"},
    {"CCDeccelAmplitude", "CCActionInterval"},
    {"CCStopGrid", "CCActionInstant"},
    {"CCReuseGrid", "CCActionInstant"},
    {"CCWaves3D", "CCGrid3DAction"},
    {"CCFlipX3D", "CCGrid3DAction"},
    {"CCFlipY3D", "CCFlipX3D"},
    {"CCLens3D", "CCGrid3DAction"},
    {"CCRipple3D", "CCGrid3DAction"},
    {"CCShaky3D", "CCGrid3DAction"},
    {"CCLiquid", "CCGrid3DAction"},
    {"CCWaves", "CCGrid3DAction"},
    {"CCTwirl", "CCGrid3DAction"},
    {"CCPageTurn3D", "CCGrid3DAction"},
    {"CCProgressTo", "CCActionInterval"},
    {"CCProgressFromTo", "CCActionInterval"},
    {"CCShakyTiles3D", "CCTiledGrid3DAction"},
    {"CCShatteredTiles3D", "CCTiledGrid3DAction"},
    {"CCShuffleTiles", "CCTiledGrid3DAction"},
    {"CCFadeOutTRTiles", "CCTiledGrid3DAction"},
    {"CCFadeOutBLTiles", "CCFadeOutTRTiles"},
    {"CCFadeOutUpTiles", "CCFadeOutTRTiles"},
    {"CCFadeOutDownTiles", "CCFadeOutUpTiles"},
    {"CCTurnOffTiles", "CCTiledGrid3DAction"},
    {"CCWavesTiles3D", "CCTiledGrid3DAction"},
    {"CCJumpTiles3D", "CCTiledGrid3DAction"},
    {"CCSplitRows", "CCTiledGrid3DAction"},
    {"CCSplitCols", "CCTiledGrid3DAction"},
    {"CCActionManager", "CCObject"},
    {"CCMotionStreak", "CCNodeRGBA"},
    {"CCAnimationFrame", "CCObject"},
    {"CCAnimation", "CCObject"},
    {"CCAnimationCache", "CCObject"},
    {"CCAtlasNode", "CCNodeRGBA"},
    {"CCCamera", "CCObject"},
    {"CCLabelAtlas", "CCAtlasNode"},
    {"CCLabelBMFont", "CCSpriteBatchNode"},
    {"CCLabelTTF", "CCSprite"},
    {"CCMenu", "CCLayerRGBA"},
    {"CCMenuItem", "CCNodeRGBA"},
    {"CCMenuItemLabel", "CCMenuItem"},
    {"CCMenuItemAtlasFont", "CCMenuItemLabel"},
    {"CCMenuItemFont", "CCMenuItemLabel"},
    {"CCMenuItemSprite", "CCMenuItem"},
    {"CCMenuItemImage", "CCMenuItemSprite"},
    {"CCMenuItemToggle", "CCMenuItem"},
    {"CCParallaxNode", "CCNode"},
    {"CCParticleSystem", "CCNode"},
    {"CCParticleSystemQuad", "CCParticleSystem"},
    {"CCParticleFire", "CCParticleSystemQuad"},
    {"CCParticleFireworks", "CCParticleSystemQuad"},
    {"CCParticleSun", "CCParticleSystemQuad"},
    {"CCParticleGalaxy", "CCParticleSystemQuad"},
    {"CCParticleFlower", "CCParticleSystemQuad"},
    {"CCParticleMeteor", "CCParticleSystemQuad"},
    {"CCParticleSpiral", "CCParticleSystemQuad"},
    {"CCParticleExplosion", "CCParticleSystemQuad"},
    {"CCParticleSmoke", "CCParticleSystemQuad"},
    {"CCParticleSnow", "CCParticleSystemQuad"},
    {"CCParticleRain", "CCParticleSystemQuad"},
    {"CCParticleBatchNode", "CCNode"},
    {"CCProgressTimer", "CCNodeRGBA"},
    {"CCTextFieldTTF", "CCLabelTTF"},
    {"CCTextField", "CCTextFieldTTF"},
    {"CCTileMapAtlas", "CCAtlasNode"},
    {"CCTMXLayer", "CCSpriteBatchNode"},
    {"CCTMXObjectGroup", "CCObject"},
    {"CCTMXTiledMap", "CCNode"},
    {"CCTMXLayerInfo", "CCObject"},
    {"CCTMXTilesetInfo", "CCObject"},
    {"CCTMXMapInfo", "CCObject"},
    {"CCTouch", "CCObject"},
    {"CCEvent", "CCObject"},
    {"CCSet", "CCObject"},
    {"SimpleAudioEngine", ""},
    {"CCDrawNode", "CCNode"},
    {"StructCCBNodeReturn", ""},
    {"CCBObject", "CCObject"},
    {"CCScrollViewDelegate", ""},
    {"CCScrollView", "CCLayer"},
    {"CCControl", "CCLayerRGBA"},
    {"CCControlButton", "CCControl"},
    {"CCControlColourPicker", "CCControl"},
    {"CCControlHuePicker", "CCControl"},
    {"CCControlPotentiometer", "CCControl"},
    {"CCControlSaturationBrightnessPicker", "CCControl"},
    {"CCControlSlider", "CCControl"},
    {"CCControlStepper", "CCControl"},
    {"CCControlSwitch", "CCControl"},
    {"RGBA", ""},
    {"HSV", ""},
    {"CCColor3bObject", "CCObject"},
    {"CCControlUtils", ""},
    {"CCEditBox", "CCControlButton"},
    {"CCScale9Sprite", "CCNodeRGBA"},
    {"CCTableViewCell", "CCNode"},
    {"CCTableViewDelegate", "CCScrollViewDelegate"},
    {"CCTableViewDataSource", ""},
    {"CCTableView", "CCScrollView"},
    {"CCHtmlCtrl", "CCNodeRGBA"},
    {"Downloader", ""},
    {"CCEditBoxLayer", "CCLayer"},
    {"CCLocation", ""},
    {"LogEventParamPair", ""},
    {"PluginParamVector", ""},
    {"PluginParam", ""},
    {"PluginProtocol", ""},
    {"ProtocolAds", "PluginProtocol"},
    {"AdsListener", ""},
    {"ProtocolAnalytics", "PluginProtocol"},
    {"SocialListener", ""},
    {"ProtocolSocial", "PluginProtocol"},
    {"ShareResultListener", ""},
    {"ProtocolShare", "PluginProtocol"},
    {"UserActionListener", ""},
    {"ProtocolUser", "PluginProtocol"},
    {"PluginManager", ""},
    {"LuaAdsListener", "AdsListener"},
    {"LuaShareResultListener", "ShareResultListener"},
    {"LuaSocialResultListener", "SocialListener"},
    {"LuaUserActionListener", "UserActionListener"},
    {"CCSkeleton", "CCNodeRGBA"},
    {"CCClippingNode", "CCNode"},
};

// Type names that appear only as arguments or results; together with the 291 classes they make the
// 306 names checked below.
const char* const kArgumentTypes[] = {
    "CCBlendProtocol",
    "CCEditBoxDelegate",
    "CCGLProgram",
    "CCGridBase",
    "CCTextureProtocol",
    "EGLTouchDelegate",
    "LUA_CCBNODE",
    "Poco::Int64",
    "SEL_CCControlHandler",
    "StringMap",
    "TAdsInfo",
    "Tile",
    "ccFontDefinition",
    "std::vector<CCPoint*>",
    "tCCParticle",
};

// If the file cannot be opened the result is an empty string, which the callers' empty check
// catches.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The generated open function's body.
std::string generatedOpenFunction()
{
    // Reads the generated source from the build tree; the text from the open function's signature
    // to the end of the file is kept, and an empty result means the signature was not found.
    std::string code = readFile(std::string(KESTREL_BINARY_DIR) + "/lua_bindings/luahost/lua_cocos2d.cpp");
    size_t start = code.find("tolua_cocos2d_open (lua_State* tolua_S)\n{");
    return start == std::string::npos ? std::string() : code.substr(start);
}

// The first quoted argument of each line of `code` that starts (after its indentation) with `call`.
std::vector<std::string> quotedArguments(const std::string& code, const std::string& indentAndCall)
{
    // Collects names in file order, keeping duplicates.
    std::vector<std::string> names;
    std::istringstream lines(code);
    std::string line;
    // True between an "#else" and the next "#endif", where the second registration of a class with
    // a collector is written.
    bool alternative = false;
    while (std::getline(lines, line))
    {
        // A class with a collector is registered twice in the text, the C form after "#else".
        if (line.find("#else") != std::string::npos || line.find("#endif") != std::string::npos)
        {
            // Any "#endif" clears the flag; a line with "#else" sets it, and neither line is
            // scanned for a call.
            alternative = line.find("#else") != std::string::npos;
            continue;
        }
        // The prefix includes the indentation, so only calls at exactly that depth match.
        if (!alternative && line.compare(0, indentAndCall.size(), indentAndCall) == 0)
        {
            size_t open = line.find('"');
            size_t close = line.find('"', open + 1);
            // The name is the text between the first two double quotes of the line; a matched line
            // is expected to contain a quoted name.
            names.push_back(line.substr(open + 1, close - open - 1));
        }
    }
    return names;
}

} // namespace

TEST_F(LuaTest, EveryClassTableIsAGlobalWithItsBase)
{
    int count = 0;
    for (const ClassEntry& entry : kClasses)
    {
        // Each pass pushes two values and pops both, so the stack is balanced when the next entry
        // starts.
        lua_getglobal(L, entry.name);
        ASSERT_TRUE(lua_istable(L, -1)) << entry.name;
        // The class table is the type's metatable in the registry.
        luaL_getmetatable(L, entry.name);
        // rawequal compares identity without calling __eq: the global class table and the registry
        // metatable must be one table.
        EXPECT_TRUE(lua_rawequal(L, -1, -2)) << entry.name;
        lua_pop(L, 1);
        // The class table's own metatable is its base's class table, or the common class when it
        // has none.
        ASSERT_TRUE(lua_getmetatable(L, -1)) << entry.name;
        if (*entry.base)
        {
            lua_getglobal(L, entry.base);
            EXPECT_TRUE(lua_rawequal(L, -1, -2)) << entry.name << " should derive from " << entry.base;
            lua_pop(L, 1);
        }
        else
        {
            // tolua_commonclass in the registry stands in as the parent of every class with no
            // base.
            lua_getfield(L, LUA_REGISTRYINDEX, "tolua_commonclass");
            EXPECT_TRUE(lua_rawequal(L, -1, -2)) << entry.name << " should have no base";
            lua_pop(L, 1);
        }
        // Pops the metatable and the class table pushed at the start of the pass.
        lua_pop(L, 2);
        ++count;
    }
    // The table above has exactly 291 entries, so this catches rows lost from the loop.
    EXPECT_EQ(291, count);
}

TEST_F(LuaTest, EveryTypeNameIsRegisteredWithItsConstForm)
{
    std::vector<std::string> names;
    for (const ClassEntry& entry : kClasses)
    {
        names.push_back(entry.name);
    }
    for (const char* name : kArgumentTypes)
    {
        names.push_back(name);
    }
    // 291 class names plus 15 argument types give 306.
    ASSERT_EQ(306u, names.size());
    for (const std::string& name : names)
    {
        luaL_getmetatable(L, name.c_str());
        EXPECT_TRUE(lua_istable(L, -1)) << name;
        // Every type also has a metatable under its name with a "const " prefix.
        luaL_getmetatable(L, ("const " + name).c_str());
        EXPECT_TRUE(lua_istable(L, -1)) << "const " << name;
        lua_pop(L, 2);
    }
    // Types used only as arguments and results have no class table.
    EXPECT_EQ("nil|nil|nil", eval("return type(LUA_CCBNODE), type(StringMap), type(tCCParticle)"));
}

TEST_F(LuaTest, ClassBlocksAreRegisteredInTheirFixedOrder)
{
    std::string open = generatedOpenFunction();
    ASSERT_FALSE(open.empty()) << "generated binding not found";
    // Lines after "#else" are skipped, so a class with a collector counts once and the list can
    // match kClasses one to one.
    std::vector<std::string> order = quotedArguments(open, "  tolua_cclass(");
    std::vector<std::string> expected;
    for (const ClassEntry& entry : kClasses)
    {
        expected.push_back(entry.name);
    }
    // Comparing whole vectors checks the count, the names and their order all at once.
    EXPECT_EQ(expected, order);
    // The fixed type list comes first, then the root module.
    size_t types = open.find("registerScriptTypes(tolua_S);");
    size_t root = open.find("tolua_beginmodule(tolua_S,NULL);");
    ASSERT_NE(std::string::npos, types);
    EXPECT_LT(open.find("tolua_open(tolua_S);"), types);
    EXPECT_LT(types, root);
}

TEST_F(LuaTest, GlobalFunctionsComeInTheirGroupsOrder)
{
    // The guarded global functions, in the order the generated open function registers them.
    std::vector<std::string> globals = quotedArguments(generatedOpenFunction(), "  tolua_function_guarded(");
    // Answers -1 for an absent name, which the increasing-order check below then rejects.
    auto position = [&](const std::string& name)
    {
        for (size_t i = 0; i < globals.size(); ++i)
        {
            if (globals[i] == name)
            {
                return (int)i;
            }
        }
        return -1;
    };
    // Group by group: the matrix stack, colour and vertex constructors, CCLuaLog, geometry, drawing
    // primitives, affine transforms, and compileLua last.
    const char* const firsts[] = {"kmGLFreeAll",
                                  "ccc3",
                                  "CCLuaLog",
                                  "CCPointMake",
                                  "ccpIntersectPoint",
                                  "ccDrawPoint",
                                  "ccPointSize",
                                  "CCAffineTransformMake",
                                  "CCAffineTransformInvert",
                                  "compileLua"};
    // Starting at -1 means even the first name must be found, and each later name must come
    // strictly after the one before it.
    int previous = -1;
    for (const char* name : firsts)
    {
        int at = position(name);
        EXPECT_GT(at, previous) << name;
        previous = at;
    }
    // With an empty list the comparison gets an empty string instead of calling back() on an empty
    // vector.
    EXPECT_EQ("compileLua", globals.empty() ? std::string() : globals.back());
    for (const char* name : firsts)
    {
        // Besides their order in the text, each first name must be a function in the live state.
        EXPECT_EQ("function", eval(std::string("return type(") + name + ")")) << name;
    }
}

TEST_F(LuaTest, OpeningTheBindingAnswersOne)
{
    // A fresh state apart from the fixture's L, so the open function runs on a state with nothing
    // registered yet; it is closed here after the check.
    lua_State* state = luaL_newstate();
    EXPECT_EQ(1, openScriptBindingModule(state));
    lua_getglobal(state, "CCClippingNode");
    EXPECT_TRUE(lua_istable(state, -1));
    lua_close(state);
}
