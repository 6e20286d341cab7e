// The drawing classes from Lua, on real objects in a headless GL context: sprite frames and their
// cache (textures loaded on first use, unloaded when idle), batch nodes and atlases, animations,
// labels, particle systems with their texture file, draw, clipping, render-texture, progress,
// streak and parallax nodes; with the error texts of the system's additions.
#include "lua_test_support.h"

#include "engine/sprite_support.h"

#include "CCImage.h"
#include "draw_nodes/CCDrawNode.h"
#include "draw_nodes/CCDrawingPrimitives.h"
#include "platform/CCClock.h"
#include "platform/CCFileUtils.h"
#include "sprite_nodes/CCAnimationCache.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/CCPointExtension.h"
#include "textures/CCTextureCache.h"

#include <cstdio>

using namespace cocos2d;

namespace
{

// One script run through runError and the exact error text it must give.
struct ErrorCase
{
    const char* code;
    const char* message;
};

class DrawingBindingTest : public LuaTest
{
protected:
    // LuaTest::SetUp runs first so L exists; the manual clock becomes the current one and starts
    // at 1000, so the idle times checked later change only through advance.
    void SetUp() override
    {
        LuaTest::SetUp();
        CCClock::setCurrent(&m_clock);
        m_clock.set(1000.0);
        // The view can be null where no GL context can be made; each test checks it through
        // GLTEST_REQUIRE_VIEW before drawing.
        m_pView = gltest::headlessView(64, 64);
        m_dir = gltest::tempDir();
        // The test sheet (frames red.png, blue.png, arrow.png, trim.png) and a strip of ten 4x8
        // digit cells.
        ASSERT_TRUE(spritetest::sheetPicture().savePng(m_dir + "sheet.png"));
        ASSERT_TRUE(spritetest::writeText(m_dir + "sheet.plist", spritetest::sheetPlist("sheet.png")));
        ASSERT_TRUE(spritetest::Picture(40, 8, spritetest::kWhite).savePng(m_dir + "digits.png"));
        // DIR is joined directly to bare file names in the scripts, as m_dir is here, and FIXTURES
        // names the tests' fixture folder.
        lua_pushstring(L, m_dir.c_str());
        lua_setglobal(L, "DIR");
        lua_pushstring(L, (std::string(KESTREL_SOURCE_DIR) + "/tests/fixtures/").c_str());
        lua_setglobal(L, "FIXTURES");
    }

    // Animations and sprite frames are dropped before the Lua side is torn down, and unused
    // textures only after it, once the Lua objects no longer hold them; the clock is reset last.
    void TearDown() override
    {
        CCAnimationCache::sharedAnimationCache()->removeAllAnimations();
        CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrames();
        LuaTest::TearDown();
        CCTextureCache::sharedTextureCache()->removeUnusedTextures();
        CCClock::setCurrent(NULL);
    }

    // The native object a Lua global holds.
    template <class T> T* global(const char* name)
    {
        // Leaves the stack as it found it; the pointer is whatever tolua_tousertype gives for the
        // global, with NULL as the default.
        lua_getglobal(L, name);
        T* object = static_cast<T*>(tolua_tousertype(L, -1, NULL));
        lua_pop(L, 1);
        return object;
    }

    CCManualClock m_clock;
    CCEGLView* m_pView = NULL;
    std::string m_dir;
};

TEST_F(DrawingBindingTest, SpriteFramesLoadTheirSheetOnFirstUseAndGiveItUpWhenIdle)
{
    GLTEST_REQUIRE_VIEW(m_pView);
    // Adding the frames does not load the sheet: the next check expects its texture to be absent
    // until a frame's texture is first asked for.
    ASSERT_EQ("", run("cache = CCSpriteFrameCache:sharedSpriteFrameCache() "
                      "textures = CCTextureCache:sharedTextureCache() "
                      "sheet = DIR .. 'sheet.png' "
                      "cache:addSpriteFramesWithFile(DIR .. 'sheet.plist') "
                      "red = cache:spriteFrameByName('red.png')"));
    EXPECT_EQ(
        "CCSpriteFrame|true|16|true|2|-2",
        eval("local trim = cache:spriteFrameByName('trim.png') "
             "return tolua.type(red), textures:textureForKey(sheet) == nil, red:getRect().size.width, "
             "cache:spriteFrameByName('arrow.png'):isRotated(), trim:getOffset().x, trim:getOffset().y"));
    // The first use loads the sheet; a sprite of another frame shares it.
    EXPECT_EQ(
        "true|true|true",
        eval("local texture = red:getTexture() local sprite = CCSprite:createWithSpriteFrameName('blue.png') "
             "return rawequal(texture, textures:textureForKey(sheet)), rawequal(sprite:getTexture(), "
             "texture), "
             "sprite:isFrameDisplayed(cache:spriteFrameByName('blue.png'))"));
    // Lets go of the objects the scripts made and did not keep, so that the idle check that
    // follows sees the sheet as unused.
    drainPool();

    // Unused for 5 seconds: kept by a limit of 10, unloaded by one of 5, loaded again on use.
    m_clock.advance(5);
    // Idle for 5 s: a limit of 10 keeps the texture, a limit of 5 unloads it, and asking for red's
    // texture loads it again, giving false, true, false for "is it absent".
    EXPECT_EQ("false|true|false",
              eval("cache:unloadUnusedSpriteFrames(10) local kept = textures:textureForKey(sheet) == nil "
                   "cache:unloadUnusedSpriteFrames(5) local gone = textures:textureForKey(sheet) == nil "
                   "red:getTexture() return kept, gone, textures:textureForKey(sheet) == nil"));

    // Argument numbers count self as #1, so the limit is argument #2, a surplus argument is
    // reported as one where none was expected, and a nil self gets the invalid-self text.
    const ErrorCase cases[] = {
        {"cache:unloadUnusedSpriteFrames('soon')",
         "error in function 'unloadUnusedSpriteFrames'.\n     argument #2 is 'string'; 'number' expected."},
        {"cache:unloadUnusedSpriteFrames()", "error in function 'unloadUnusedSpriteFrames'.\n     argument "
                                             "#2 is '[no object]'; 'number' expected."},
        {"cache:unloadUnusedSpriteFrames(1, 2)", "error in function 'unloadUnusedSpriteFrames'.\n     "
                                                 "argument #3 is 'number'; '[no object]' expected."},
        {"CCSpriteFrameCache.unloadUnusedSpriteFrames(nil, 1)",
         "invalid 'self' in function 'unloadUnusedSpriteFrames'"},
    };
    for (const ErrorCase& c : cases)
    {
        EXPECT_EQ(c.message, runError(c.code)) << c.code;
    }
    // The globals are cleared so that Lua no longer holds the cache or the frame when the fixture
    // tears down.
    EXPECT_EQ("", run("cache = nil red = nil textures = nil"));
}

TEST_F(DrawingBindingTest, BatchNodesAtlasesAndAnimations)
{
    GLTEST_REQUIRE_VIEW(m_pView);
    ASSERT_EQ("", run("cache = CCSpriteFrameCache:sharedSpriteFrameCache() "
                      "cache:addSpriteFramesWithFile(DIR .. 'sheet.plist')"));
    // Two sprites make two quads; removing one leaves one quad and one descendant; resizing a
    // fresh atlas to 6 sets its capacity without adding quads.
    EXPECT_EQ("CCTextureAtlas|2|true|1|1|6|0",
              eval("local batch = CCSpriteBatchNode:create(DIR .. 'sheet.png', 4) "
                   "local a = CCSprite:createWithSpriteFrameName('red.png') "
                   "local b = CCSprite:createWithSpriteFrameName('blue.png') "
                   "batch:addChild(a) batch:addChild(b, 1, 7) "
                   "local atlas = batch:getTextureAtlas() local quads = atlas:getTotalQuads() "
                   "local batched = rawequal(a:getBatchNode(), batch) "
                   "batch:removeChild(a, true) "
                   "local own = CCTextureAtlas:create(DIR .. 'sheet.png', 2) own:resizeCapacity(6) "
                   "return tolua.type(atlas), quads, batched, atlas:getTotalQuads(), "
                   "batch:getDescendants():count(), "
                   "own:getCapacity(), own:getTotalQuads()"));
    // Two frames of 0.25 s: the second shows from the half-way point.
    EXPECT_EQ(
        "true|0.5|2|false|true|true|1|true",
        eval(
            "local frames = CCArray:create() "
            "frames:addObject(cache:spriteFrameByName('red.png')) "
            "frames:addObject(cache:spriteFrameByName('blue.png')) "
            "local animation = CCAnimation:createWithSpriteFrames(frames, 0.25) "
            "CCAnimationCache:sharedAnimationCache():addAnimation(animation, 'walk') "
            "local found = CCAnimationCache:sharedAnimationCache():animationByName('walk') "
            "local sprite = CCSprite:createWithSpriteFrameName('trim.png') "
            "local animate = CCAnimate:create(found) animate:startWithTarget(sprite) "
            "animate:update(0.25) local early = sprite:isFrameDisplayed(cache:spriteFrameByName('blue.png')) "
            "animate:update(0.75) "
            "local first = tolua.cast(animation:getFrames():objectAtIndex(0), 'CCAnimationFrame') "
            "return rawequal(found, animation), animation:getDuration(), animation:getTotalDelayUnits(), "
            "early, sprite:isFrameDisplayed(cache:spriteFrameByName('blue.png')), "
            "rawequal(animate:getAnimation(), animation), first:getDelayUnits(), "
            "rawequal(first:getSpriteFrame(), cache:spriteFrameByName('red.png'))"));
    // A frame made with new is freed with delete; it keeps its 3 delay units, and removing 'walk'
    // makes the cache's lookup return nil.
    EXPECT_EQ("3|nil", eval("local f = CCAnimationFrame:new() "
                            "f:initWithSpriteFrame(cache:spriteFrameByName('red.png'), 3, nil) "
                            "local units = f:getDelayUnits() f:delete() "
                            "CCAnimationCache:sharedAnimationCache():removeAnimationByName('walk') "
                            "return units, CCAnimationCache:sharedAnimationCache():animationByName('walk')"));
    EXPECT_EQ("", run("cache = nil"));
}

TEST_F(DrawingBindingTest, LabelsAndAtlasNodes)
{
    GLTEST_REQUIRE_VIEW(m_pView);
    // Each of the three characters of "WAB" becomes one child, and kCCLabelAutomaticWidth reads as
    // -1.
    EXPECT_EQ("WAB|true|3|-1",
              eval("local font = FIXTURES .. 'bmfont/tiny.fnt' "
                   "local label = CCLabelBMFont:create('AB', font) label:setString('WAB') "
                   "return label:getString(), label:getFntFile() == font, label:getChildrenCount(), "
                   "kCCLabelAutomaticWidth"));
    // Cells 4 wide and 8 high from the strip, starting at '0': "123" needs 3 quads, and an atlas
    // node for 10 items gets a capacity of 10.
    EXPECT_EQ(
        "123|3|3|10",
        eval("local label = CCLabelAtlas:create('12', DIR .. 'digits.png', 4, 8, string.byte('0')) "
             "label:setString('123') "
             "return label:getString(), label:getQuadsToDraw(), label:getTextureAtlas():getTotalQuads(), "
             "CCAtlasNode:create(DIR .. 'digits.png', 4, 8, 10):getTextureAtlas():getCapacity()"));
}

TEST_F(DrawingBindingTest, ParticleSystemsAndTheirTextureFile)
{
    GLTEST_REQUIRE_VIEW(m_pView);
    // Retained so that p outlives the pool drain later in the test.
    ASSERT_EQ("", run("p = CCParticleSystemQuad:create(FIXTURES .. 'particles/embedded.plist') p:retain()"));
    // The fixture's texture is embedded, so the property starts empty; setting a file name loads
    // that file through the shared texture cache and makes it the system's texture.
    EXPECT_EQ(
        "|true|true|true|true",
        eval("local before = p.TextureFileName "
             "p.TextureFileName = DIR .. 'sheet.png' "
             "local named = p.TextureFileName local texture = p:getTexture() "
             "return before, named == DIR .. 'sheet.png', "
             "rawequal(texture, CCTextureCache:sharedTextureCache():textureForKey(DIR .. 'sheet.png')), "
             "p:getTotalParticles() > 0, p:getPositionType() == kCCPositionTypeFree"));
    // A file that does not load leaves the name and the texture as they were.
    EXPECT_EQ("true|true",
              eval("local texture = p:getTexture() p.TextureFileName = DIR .. 'missing.png' "
                   "return p.TextureFileName == DIR .. 'sheet.png', rawequal(p:getTexture(), texture)"));
    EXPECT_EQ("invalid type in variable assignment.\n     value is 'table'; 'string' expected.",
              runError("p.TextureFileName = {}"));
    // The batch node is made on p's own texture; the grouped position type reads back as 2.
    EXPECT_EQ("true|2|true",
              eval("local batch = CCParticleBatchNode:createWithTexture(p:getTexture()) batch:addChild(p) "
                   "p:setPositionType(kCCPositionTypeGrouped) "
                   "return rawequal(p:getBatchNode(), batch), p:getPositionType(), "
                   "CCParticleFire:create():getTotalParticles() > 0"));

    // A system that is gone is an invalid 'self' for the property.
    ASSERT_EQ("", run("p:removeFromParentAndCleanup(true) p:release() CCParticleSystemQuad:create()"));
    drainPool();
    EXPECT_EQ("true", eval("return tolua.isnull(p)"));
    // Reading and writing the property of a destroyed system both give the invalid-self text
    // rather than touching the object.
    EXPECT_EQ("invalid 'self' in accessing variable 'TextureFileName'",
              runError("local name = p.TextureFileName"));
    EXPECT_EQ("invalid 'self' in accessing variable 'TextureFileName'",
              runError("p.TextureFileName = 'x.png'"));
    EXPECT_EQ("", run("p = nil"));
}

TEST_F(DrawingBindingTest, DrawNodePolygonsComeFromOnePointOrATableOfPoints)
{
    GLTEST_REQUIRE_VIEW(m_pView);
    // The second polygon gives four points but asks for three, and the third gives one point in
    // place of a table.
    ASSERT_EQ("", run("node = CCDrawNode:create() node:retain() "
                      "node:drawDot(ccp(1, 1), 2, ccc4f(1, 0, 0, 1)) "
                      "node:drawSegment(ccp(0, 0), ccp(5, 5), 1, ccc4f(0, 1, 0, 1)) "
                      "node:drawPolygon({ccp(0, 0), ccp(10, 0), ccp(10, 10), ccp(0, 10)}, 4, "
                      "ccc4f(0, 0, 1, 1), 1, ccc4f(1, 1, 1, 1)) "
                      "node:drawPolygon({ccp(0, 0), ccp(4, 0), ccp(4, 4), ccp(9, 9)}, 3, "
                      "ccc4f(0, 0, 1, 1), 0, ccc4f(1, 1, 1, 1)) "
                      "node:drawPolygon(ccp(3, 3), 1, ccc4f(0, 0, 1, 1), 0, ccc4f(1, 1, 1, 1))"));
    // The same drawing made natively.
    CCDrawNode* expected = CCDrawNode::create();
    expected->drawDot(ccp(1, 1), 2, ccc4f(1, 0, 0, 1));
    expected->drawSegment(ccp(0, 0), ccp(5, 5), 1, ccc4f(0, 1, 0, 1));
    CCPoint square[] = {ccp(0, 0), ccp(10, 0), ccp(10, 10), ccp(0, 10)};
    expected->drawPolygon(square, 4, ccc4f(0, 0, 1, 1), 1, ccc4f(1, 1, 1, 1));
    CCPoint triangle[] = {ccp(0, 0), ccp(4, 0), ccp(4, 4)};
    expected->drawPolygon(triangle, 3, ccc4f(0, 0, 1, 1), 0, ccc4f(1, 1, 1, 1));
    CCPoint point = ccp(3, 3);
    expected->drawPolygon(&point, 1, ccc4f(0, 0, 1, 1), 0, ccc4f(1, 1, 1, 1));
    ASSERT_NE(nullptr, global<CCDrawNode>("node"));
    // Equal vertex counts show that the table form, the single-point form and the count of 3 over
    // a four-point table all drew what the native arrays drew.
    EXPECT_EQ(expected->getVertexCount(), global<CCDrawNode>("node")->getVertexCount());
    EXPECT_GT(expected->getVertexCount(), 0u);

    // Appended to the start of each case below to complete the call.
    const char* colours = ", ccc4f(0, 0, 1, 1), 1, ccc4f(1, 1, 1, 1))";
    // A count larger than the points given, and a table entry that is not a point, get their own
    // texts, with entries numbered from 1; wrong argument types get the usual binding errors.
    const std::pair<std::string, std::string> cases[] = {
        {"node:drawPolygon(ccp(1, 1), 3", "drawPolygon: 3 vertices asked for, 1 given"},
        {"node:drawPolygon({ccp(0, 0), ccp(1, 0)}, 3", "drawPolygon: 3 vertices asked for, 2 given"},
        {"node:drawPolygon({ccp(0, 0), 5, ccp(1, 1)}, 3", "drawPolygon: vertex 2 is not a CCPoint"},
        {"node:drawPolygon(5, 1",
         "error in function 'drawPolygon'.\n     argument #2 is 'number'; 'CCPoint' expected."},
        {"node:drawPolygon({ccp(0, 0)}, 'x'",
         "error in function 'drawPolygon'.\n     argument #3 is 'string'; 'number' expected."},
        {"CCDrawNode.drawPolygon(nil, {ccp(0, 0)}, 1", "invalid 'self' in function 'drawPolygon'"},
    };
    unsigned int count = global<CCDrawNode>("node")->getVertexCount();
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.second, runError(c.first + colours)) << c.first;
    }
    // Each refused call must leave the node's vertices as they were.
    EXPECT_EQ(count, global<CCDrawNode>("node")->getVertexCount()) << "a refused call drew something";

    EXPECT_EQ("invalid 'self' in function 'drawDot'",
              runError("CCDrawNode.drawDot(nil, ccp(0, 0), 1, ccc4f(1, 1, 1, 1))"));
    // The script changes src through a copy and setBlendFunc, keeps the default dst, and clear
    // removes every vertex; a node made with new is freed with delete, and calling the class makes
    // a node too.
    EXPECT_EQ(
        "1|771|CCDrawNode|CCDrawNode",
        eval("local blend = node:getBlendFunc() local dst = blend.dst blend.src = 1 node:setBlendFunc(blend) "
             "node:clear() "
             "local made = CCDrawNode:new() made:drawDot(ccp(0, 0), 1, ccc4f(1, 1, 1, 1)) "
             "local kind = tolua.type(made) made:delete() "
             "return node:getBlendFunc().src, dst, kind, tolua.type(CCDrawNode())"));
    EXPECT_EQ(0u, global<CCDrawNode>("node")->getVertexCount());
    // The retain from the first script is given back before the global is dropped and collected.
    EXPECT_EQ("", run("node:release() node = nil collectgarbage()"));
}

TEST_F(DrawingBindingTest, ClippingRenderTextureProgressStreakAndParallaxNodes)
{
    GLTEST_REQUIRE_VIEW(m_pView);
    // A node made without a stencil reports none until init gives it one, which init also reports
    // with true.
    EXPECT_EQ(
        "true|true|true|true|0.5|true|true",
        eval("local stencil = CCDrawNode:create() "
             "local clip = CCClippingNode:create(stencil) local plain = CCClippingNode:create() "
             "local none = plain:getStencil() == nil "
             "clip:setInverted(true) clip:setAlphaThreshold(0.5) "
             "return tolua.type(plain) == 'CCClippingNode', rawequal(clip:getStencil(), stencil), none, "
             "clip:isInverted(), clip:getAlphaThreshold(), plain:init(stencil), "
             "rawequal(plain:getStencil(), stencil)"));

    // Saving under a plain name succeeds, while a name reaching out of the writable folder through
    // ".." is refused and returns false.
    EXPECT_EQ(
        "CCSprite|8|true|false",
        eval("local rt = CCRenderTexture:create(8, 8) "
             "rt:beginWithClear(1, 0, 0, 1) rt:endToLua() "
             "local image = rt:newCCImage() local width = image:getWidth() image:release() "
             "return tolua.type(rt:getSprite()), width, rt:saveToFile('lua_rt.png', kCCImageFormatPNG), "
             "rt:saveToFile('../outside.png')"));
    // The saved file lands in the writable folder; its first pixel must be the red the render
    // texture was cleared to.
    std::string saved = CCFileUtils::sharedFileUtils()->getWritablePath() + "lua_rt.png";
    CCImage* image = new CCImage();
    ASSERT_TRUE(image->initWithImageFile(saved.c_str()));
    EXPECT_EQ(8, image->getWidth());
    const unsigned char* pixel = image->getData();
    EXPECT_EQ(255, pixel[0]);
    EXPECT_EQ(0, pixel[1]);
    image->release();
    std::remove(saved.c_str());

    // Bar progress from 40 % towards 80 %, half-way; then from 0 to 10 %, to the end.
    EXPECT_EQ(
        "1|60|10|true|0.25",
        eval(
            "local timer = CCProgressTimer:create(CCSprite:create(DIR .. 'sheet.png')) "
            "timer:setType(kCCProgressTimerTypeBar) timer:setPercentage(40) "
            "local to = CCProgressTo:create(1, 80) to:startWithTarget(timer) to:update(0.5) "
            "local half = timer:getPercentage() "
            "local fromTo = CCProgressFromTo:create(1, 0, 10) fromTo:startWithTarget(timer) fromTo:update(1) "
            "timer:setMidpoint(ccp(0.25, 0)) "
            "return timer:getType(), half, timer:getPercentage(), tolua.type(timer:getSprite()) == "
            "'CCSprite', "
            "timer:getMidpoint().x"));

    // Its own setPosition: the first position starts the trail.
    EXPECT_EQ("true|true|true",
              eval("local streak = CCMotionStreak:create(0.5, 1, 4, ccc3(255, 0, 0), DIR .. 'sheet.png') "
                   "streak:setFastMode(true) streak:setPosition(ccp(10, 10)) "
                   "return streak:isFastMode(), "
                   "rawequal(streak:getTexture(), CCTextureCache:sharedTextureCache():textureForKey(DIR .. "
                   "'sheet.png')), "
                   "streak:isStartingPositionInitialized()"));

    // A child moves by its ratio of the parallax node's movement: in the node's own space it stands at
    // its offset plus (ratio - 1) times the node's position.
    EXPECT_EQ("1|-2|14",
              eval("local parallax = CCParallaxNode:create() local child = CCNode:create() "
                   "parallax:addChild(child, 1, ccp(0.5, 2), ccp(3, 4)) parallax:setPosition(ccp(10, 10)) "
                   "parallax:visit() "
                   "return parallax:getChildrenCount(), child:getPositionX(), child:getPositionY()"));
}

} // namespace

namespace
{

// The error texts of the draw and clipping nodes' members, overloads included: a call that fits
// neither form reports against the first.
TEST_F(DrawingBindingTest, DrawAndClippingNodeErrorTexts)
{
    GLTEST_REQUIRE_VIEW(m_pView);
    ASSERT_EQ("", run("clip = CCClippingNode:create() draw = CCDrawNode:create()"));
    // The two overloaded calls, init(5) and create(5), are reported against their first form,
    // which takes no argument, hence '[no object]' expected; the missing colour of drawDot is
    // argument #4.
    const ErrorCase cases[] = {
        {"CCClippingNode.getStencil(nil)", "invalid 'self' in function 'getStencil'"},
        {"clip:setStencil(5)",
         "error in function 'setStencil'.\n     argument #2 is 'number'; 'CCNode' expected."},
        {"clip:setAlphaThreshold('x')",
         "error in function 'setAlphaThreshold'.\n     argument #2 is 'string'; 'number' expected."},
        {"clip:setInverted(1)",
         "error in function 'setInverted'.\n     argument #2 is 'number'; 'boolean' expected."},
        {"clip:init(5)", "error in function 'init'.\n     argument #2 is 'number'; '[no object]' expected."},
        {"CCClippingNode:create(5)",
         "error in function 'create'.\n     argument #2 is 'number'; '[no object]' expected."},
        {"CCClippingNode.isInverted(nil)", "invalid 'self' in function 'isInverted'"},
        {"draw:drawDot(ccp(0, 0), 1)",
         "error in function 'drawDot'.\n     argument #4 is '[no object]'; 'const ccColor4F' expected."},
        {"draw:drawSegment(ccp(0, 0), 1, 1, ccc4f(1, 1, 1, 1))",
         "error in function 'drawSegment'.\n     argument #3 is 'number'; 'const CCPoint' expected."},
        {"CCDrawNode.clear(nil)", "invalid 'self' in function 'clear'"},
        {"draw:setBlendFunc(1)",
         "error in function 'setBlendFunc'.\n     argument #2 is 'number'; 'const ccBlendFunc' expected."},
        {"CCDrawNode.getBlendFunc(nil)", "invalid 'self' in function 'getBlendFunc'"},
    };
    for (const ErrorCase& c : cases)
    {
        EXPECT_EQ(c.message, runError(c.code)) << c.code;
    }
    // The globals are dropped before the fixture tears down.
    EXPECT_EQ("", run("clip = nil draw = nil"));
}

} // namespace

namespace
{

// The drawing helpers that take point lists, called as scripts for the engine's binding call them.
TEST_F(DrawingBindingTest, PointListHelpersDrawFromATableOrOnePoint)
{
    gltest::pixelProjection(64, 64);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The primitives need ccDrawInit before the first of them draws.
    ccDrawInit();
    // The solid square covers 0 to 32 on both axes: (16, 16) inside it turns red and (40, 40)
    // outside stays black.
    ASSERT_EQ("",
              run("ccDrawSolidPoly({ccp(0, 0), ccp(32, 0), ccp(32, 32), ccp(0, 32)}, 4, ccc4f(1, 0, 0, 1))"));
    EXPECT_PIXEL_NEAR(m_pView->readPixel(16, 16), 255, 0, 0, 255, 0);
    EXPECT_PIXEL_NEAR(m_pView->readPixel(40, 40), 0, 0, 0, 255, 0);
    // Only the points asked for: the third point of the table is left out.
    ASSERT_EQ("", run("ccDrawColor4B(0, 255, 0, 255) ccPointSize(3)\n"
                      "ccDrawPoints({ccp(40.5, 40.5), ccp(50.5, 50.5), ccp(60.5, 10.5)}, 2)\n"
                      "ccDrawPoints(ccp(40.5, 10.5), 1)"));
    EXPECT_PIXEL_NEAR(m_pView->readPixel(40, 40), 0, 255, 0, 255, 0);
    EXPECT_PIXEL_NEAR(m_pView->readPixel(50, 50), 0, 255, 0, 255, 0);
    EXPECT_PIXEL_NEAR(m_pView->readPixel(40, 10), 0, 255, 0, 255, 0);
    EXPECT_PIXEL_NEAR(m_pView->readPixel(60, 10), 0, 0, 0, 255, 0);
    // An open outline has no closing edge; the circle takes its scales as optional arguments.
    ASSERT_EQ(
        "", run("ccDrawColor4B(0, 0, 255, 255) ccDrawPoly({ccp(34.5, 60.5), ccp(62.5, 60.5), ccp(62.5, "
                "34.5)}, 3, false)\n"
                "ccDrawCircle(ccp(16, 48), 8, 0, 32, false, 1) ccDrawCircle(ccp(16, 48), 8, 0, 32, false)"));
    EXPECT_PIXEL_NEAR(m_pView->readPixel(48, 60), 0, 0, 255, 255, 0);
    EXPECT_PIXEL_NEAR(m_pView->readPixel(62, 48), 0, 0, 255, 255, 0);
    EXPECT_PIXEL_NEAR(m_pView->readPixel(48, 47), 0, 0, 0, 255, 0);
}

} // namespace

namespace
{

// Splines through a point array made from a table: the strip passes through every control point,
// and a tension of 1 keeps it on the straight lines between them.
TEST_F(DrawingBindingTest, SplinesDrawThroughTheirControlPoints)
{
    GLTEST_REQUIRE_VIEW(m_pView);
    gltest::pixelProjection(64, 64);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ccDrawInit();
    // Whether a pixel of the 3x3 block around (x, y) has the channel lit: how a line passes a
    // point is the rasteriser's business.
    auto litNear = [this](int x, int y, int channel)
    {
        for (int dy = -1; dy <= 1; dy++)
        {
            for (int dx = -1; dx <= 1; dx++)
            {
                ccColor4B p = m_pView->readPixel(x + dx, y + dy);
                if ((channel == 0 ? p.r : p.g) > 200)
                {
                    return true;
                }
            }
        }
        return false;
    };
    // An empty point array and a Catmull-Rom with 0 segments must run without error; run returning
    // "" checks that.
    ASSERT_EQ("", run("points = CCPointArray:create(3)\n"
                      "points:setControlPoints({ccp(8, 8), ccp(32, 56), ccp(56, 8)})\n"
                      "ccDrawColor4B(0, 255, 0, 255) ccDrawCardinalSpline(points, 1, 100)\n"
                      "ccDrawCardinalSpline(CCPointArray:create(0), 1, 8) ccDrawCatmullRom(points, 0)"));
    // Tension 1 keeps to the straight lines: their middles are drawn, the inside of the corner is not.
    EXPECT_TRUE(litNear(20, 32, 1));
    EXPECT_TRUE(litNear(44, 32, 1));
    EXPECT_FALSE(litNear(32, 30, 1));
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_EQ("", run("ccDrawColor4B(255, 0, 0, 255) ccDrawCatmullRom(points, 64) points = nil"));
    EXPECT_TRUE(litNear(8, 8, 0));
    EXPECT_TRUE(litNear(32, 56, 0));
    EXPECT_TRUE(litNear(56, 8, 0));
    EXPECT_FALSE(litNear(32, 30, 0));
}

// The atlas's first quad is read and written through copies; a script cannot keep a reference
// into the atlas's array.
TEST_F(DrawingBindingTest, AtlasQuadsAreCopiedInAndOut)
{
    GLTEST_REQUIRE_VIEW(m_pView);
    // Changing the copy got leaves the atlas at 5 until setQuads writes 9 back; the later
    // updateQuad at index 1 makes two quads; an atlas of capacity 0 takes nothing from setQuads
    // and keeps 0 quads.
    EXPECT_EQ(
        "5|5|9|2|true|0|0",
        eval("local atlas = CCTextureAtlas:create(DIR .. 'sheet.png', 2)\n"
             "local q = ccV3F_C4B_T2F_Quad() q.tl.vertices.x = 5 atlas:updateQuad(q, 0)\n"
             "local got = atlas:getQuads() local before = got.tl.vertices.x got.tl.vertices.x = 9\n"
             "local unchanged = atlas:getQuads().tl.vertices.x atlas:setDirty(false) atlas:setQuads(got)\n"
             "atlas:updateQuad(q, 1)\n"
             "local empty = CCTextureAtlas:create(DIR .. 'sheet.png', 0) empty:setQuads(got)\n"
             "return before, unchanged, atlas:getQuads().tl.vertices.x, atlas:getTotalQuads(),\n"
             "       atlas:isDirty(), empty:getQuads().tl.vertices.x, empty:getTotalQuads()"));
}

// Pixel buffers cannot be freed from a script: whatever userdata is handed over, the object and Lua
// live on.
TEST_F(DrawingBindingTest, TextureDataCallsNeverFreeWhatTheyAreGiven)
{
    GLTEST_REQUIRE_VIEW(m_pView);
    // Whether given the texture itself or the userdata keepData returned, neither call frees
    // anything: the same userdata comes back and the texture still reports its 32-pixel height
    // after a collection.
    EXPECT_EQ("userdata|true|32",
              eval("local texture = CCTextureCache:sharedTextureCache():addImage(DIR .. 'sheet.png')\n"
                   "local kept = texture:keepData(texture, 4) texture:releaseData(kept) "
                   "texture:releaseData(texture)\n"
                   "collectgarbage() return type(kept), rawequal(texture:keepData(kept, 1), kept), "
                   "texture:getPixelsHigh()"));
}

// Textures from files are loaded again into the same objects; one made from an image in memory keeps
// what it has, even under a key that names a file.
TEST_F(DrawingBindingTest, ReloadingTexturesReadsTheirFilesAgainIntoTheSameObjects)
{
    GLTEST_REQUIRE_VIEW(m_pView);
    ASSERT_TRUE(spritetest::Picture(4, 4, spritetest::kRed).savePng(m_dir + "reload.png"));
    ASSERT_TRUE(spritetest::Picture(2, 2, spritetest::kRed).savePng(m_dir + "memory.png"));
    // One texture comes from a file and one from an image in memory under a key that names a file
    // in DIR; the image is deleted once it has been added.
    ASSERT_EQ(
        "",
        run("cache = CCTextureCache:sharedTextureCache()\n"
            "fromFile = cache:addImage(DIR .. 'reload.png') fromFile:retain()\n"
            "local image = CCImage:new() image:initWithImageFile(DIR .. 'memory.png')\n"
            "inMemory = cache:addUIImage(image, DIR .. 'reload-key.png') inMemory:retain() image:delete()"));
    // Both files are rewritten with new sizes before the reload, so a reload that reads files
    // again shows in the sizes.
    ASSERT_TRUE(spritetest::Picture(8, 2, spritetest::kWhite).savePng(m_dir + "reload.png"));
    ASSERT_TRUE(spritetest::Picture(6, 6, spritetest::kWhite).savePng(m_dir + "reload-key.png"));
    EXPECT_EQ("4|4|2",
              eval("return fromFile:getPixelsWide(), fromFile:getPixelsHigh(), inMemory:getPixelsWide()"));
    // After the reload the file texture has the new 8 by 2 size and is still the object the cache
    // returns, while the in-memory texture keeps its 2 pixels even though a file now exists under
    // its key.
    EXPECT_EQ("8|2|2|true",
              eval("CCTextureCache:reloadAllTextures()\n"
                   "return fromFile:getPixelsWide(), fromFile:getPixelsHigh(), inMemory:getPixelsWide(),\n"
                   "       rawequal(cache:addImage(DIR .. 'reload.png'), fromFile)"));
    // A file gone since: the texture keeps what it had.
    std::remove((m_dir + "reload.png").c_str());
    // With its file removed, a reload leaves the texture at its last size and with a GL name.
    EXPECT_EQ("8|true", eval("CCTextureCache:reloadAllTextures() return fromFile:getPixelsWide(), "
                             "fromFile:getName() ~= 0"));
    // Both textures are removed from the cache and their retains given back before the globals are
    // cleared.
    EXPECT_EQ("", run("cache:removeTexture(fromFile) cache:removeTexture(inMemory) fromFile:release() "
                      "inMemory:release() fromFile = nil inMemory = nil cache = nil"));
}

} // namespace
