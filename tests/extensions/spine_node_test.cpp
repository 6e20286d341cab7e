// The skeleton node in a headless scene: its quads on screen in two poses, the debug drawing, the
// colour it takes from the node, time scale, the Lua members with their error texts, and files
// that cannot be read.
#include "engine/menu_support.h"
#include "spine_support.h"

#include "CCLuaStack.h"
#include "CCScheduler.h"
#include "cocos-ext.h"
#include "support/CCPointExtension.h"
#include "textures/CCTextureCache.h"

#include <cstdio>
#include <fstream>

using namespace cocos2d;
using namespace cocos2d::extension;
using menutest::LuaTouchPathTest;

namespace
{

// The hero page: body red (0, 0)-(32, 32), arm green (32, 0)-(48, 8), the eyes blue, stored turned
// at (32, 16) as 4 x 8 pixels.
ccColor4B heroPage(int x, int y)
{
    if (x < 32 && y < 32)
        return ccc4(255, 0, 0, 255);
    if (x >= 32 && x < 48 && y < 8)
        return ccc4(0, 255, 0, 255);
    if (x >= 32 && x < 36 && y >= 16 && y < 24)
        return ccc4(0, 0, 255, 255);
    return ccc4(0, 0, 0, 0);
}

class SkeletonNodeTest : public LuaTouchPathTest
{
protected:
    void SetUp() override
    {
        LuaTouchPathTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
        {
            return;
        }
        page = png("hero.png", 64, 64, heroPage);
        copy("hero.json");
        copy("hero.atlas");
        setGlobal(scene, "CCScene", "scene");
        lua_pushstring(L, dir.c_str());
        lua_setglobal(L, "DIR");
    }

    void copy(const std::string& name, const std::string& as = "")
    {
        write(as.empty() ? name : as, spinetest::readFixture(name));
    }

    void write(const std::string& name, const std::string& text)
    {
        std::ofstream out(dir + name, std::ios::binary);
        out << text;
    }

    // The hero at (200, 100) of the scene: hip at (210, 120), arm bone from (215, 120) upwards.
    CCSkeleton* hero(float scale = 1)
    {
        CCSkeleton* node =
            CCSkeleton::createWithFile((dir + "hero.json").c_str(), (dir + "hero.atlas").c_str(), scale);
        EXPECT_NE(nullptr, node);
        if (node)
        {
            node->setPosition(ccp(200, 100));
            scene->addChild(node);
        }
        return node;
    }

    // Whether a pixel within one of (x, y) has the colour.
    bool near(int x, int y, int r, int g, int b)
    {
        for (int dy = -1; dy <= 1; ++dy)
        {
            for (int dx = -1; dx <= 1; ++dx)
            {
                ccColor4B p = pixel(x + dx, y + dy);
                if (abs(p.r - r) < 40 && abs(p.g - g) < 40 && abs(p.b - b) < 40)
                {
                    return true;
                }
            }
        }
        return false;
    }

    // Log lines written while running a chunk that begin with the node's prefix.
    int skeletonLogLines(const std::string& code, std::string* result)
    {
        testing::internal::CaptureStdout();
        *result = lua(code);
        std::string out = testing::internal::GetCapturedStdout();
        int lines = 0;
        for (size_t at = out.find("Cocos2d: CCSkeleton:"); at != std::string::npos;
             at = out.find("Cocos2d: CCSkeleton:", at + 1))
        {
            ++lines;
        }
        return lines;
    }

    // One frame of the scheduler, without drawing.
    void step(float dt) { director->getScheduler()->update(dt); }

    CCSkeleton* global(const char* name)
    {
        lua_getglobal(L, name);
        CCSkeleton* node = static_cast<CCSkeleton*>(tolua_tousertype(L, -1, NULL));
        lua_pop(L, 1);
        return node;
    }

    std::string page;
};

TEST_F(SkeletonNodeTest, DrawsTheSetupPoseAndAnAnimatedPose)
{
    CCSkeleton* node = hero();
    ASSERT_NE(nullptr, node);
    render();
    // Body: 32 x 32 around the hip; arm: 8 x 16 above the hip, along the upright arm bone.
    EXPECT_PIXEL_NEAR(pixel(200, 110), 255, 0, 0, 255, 2);
    EXPECT_PIXEL_NEAR(pixel(222, 130), 255, 0, 0, 255, 2);
    EXPECT_PIXEL_NEAR(pixel(215, 145), 0, 255, 0, 255, 2);
    EXPECT_PIXEL_NEAR(pixel(190, 120), 0, 0, 0, 255, 2);
    EXPECT_PIXEL_NEAR(pixel(235, 120), 0, 0, 0, 255, 2);
    EXPECT_PIXEL_NEAR(pixel(215, 152), 0, 0, 0, 255, 2);
    // The quads' bounds in the node: the body and the arm above it.
    CCRect bounds = node->getSkeletonBounds();
    EXPECT_NEAR(-6, bounds.origin.x, 1e-3f);
    EXPECT_NEAR(4, bounds.origin.y, 1e-3f);
    EXPECT_NEAR(32, bounds.size.width, 1e-3f);
    EXPECT_NEAR(44, bounds.size.height, 1e-3f);

    // Raise turns the arm to point right.
    node->setAnimationByName("raise", 0);
    step(0.1f);
    render();
    EXPECT_PIXEL_NEAR(pixel(235, 120), 0, 255, 0, 255, 2);
    EXPECT_PIXEL_NEAR(pixel(215, 145), 0, 0, 0, 255, 2);
    EXPECT_PIXEL_NEAR(pixel(200, 110), 255, 0, 0, 255, 2);

    // At 0.45 s of wave the eyes (a turned region) show 8 above the hip, both scaled by the hip's
    // 1.45 x 1.225, in the slot's colour of that time (1, 0.55, 0.55, 0.774) over the red body.
    node->setAnimationByName("wave", 0);
    step(0.45f);
    render();
    float alpha = 1 - 0.45f * (1 - 128 / 255.0f);
    EXPECT_PIXEL_NEAR(pixel(210, 129), 255 * (1 - alpha), 0, 255 * 0.55f * alpha, 255, 3);
    EXPECT_PIXEL_NEAR(pixel(210, 135), 255, 0, 0, 255, 2);
    EXPECT_PIXEL_NEAR(pixel(218, 129), 255, 0, 0, 255, 2);
    EXPECT_PIXEL_NEAR(pixel(188, 102), 255, 0, 0, 255, 2);
}

TEST_F(SkeletonNodeTest, NodesShareAnAtlasTheCallerKeeps)
{
    spine::Atlas* atlas = CCSkeleton::createAtlas((dir + "hero.atlas").c_str());
    ASSERT_NE(nullptr, atlas);
    for (int i = 0; i < 2; ++i)
    {
        CCSkeleton* node = CCSkeleton::createWithFile((dir + "hero.json").c_str(), atlas);
        ASSERT_NE(nullptr, node);
        node->setPosition(ccp(100 + 150 * i, 100));
        scene->addChild(node);
    }
    render();
    EXPECT_PIXEL_NEAR(pixel(100, 110), 255, 0, 0, 255, 2);
    EXPECT_PIXEL_NEAR(pixel(265, 145), 0, 255, 0, 255, 2);
    scene->removeAllChildren();
    delete atlas;
    EXPECT_EQ(nullptr, CCSkeleton::createAtlas((dir + "missing.atlas").c_str()));
}

TEST_F(SkeletonNodeTest, DebugDrawingShowsBonesAndSlots)
{
    CCSkeleton* node = hero();
    ASSERT_NE(nullptr, node);
    render();
    EXPECT_FALSE(near(215, 155, 255, 0, 0));
    node->debugBones = true;
    render();
    // The arm bone is 40 long: red past the arm's quad; the root's origin is green, the hip's blue.
    EXPECT_TRUE(near(215, 155, 255, 0, 0));
    EXPECT_TRUE(near(200, 100, 0, 255, 0));
    EXPECT_TRUE(near(210, 120, 0, 0, 255));
    EXPECT_FALSE(near(215, 175, 255, 0, 0));

    node->debugBones = false;
    node->debugSlots = true;
    render();
    // The body quad's outline, left edge at x 194.
    EXPECT_TRUE(near(194, 110, 0, 0, 255));
    EXPECT_FALSE(near(215, 155, 255, 0, 0));
}

TEST_F(SkeletonNodeTest, ColourOpacityAndBlendFunction)
{
    CCSkeleton* node = hero();
    ASSERT_NE(nullptr, node);
    node->setColor(ccc3(128, 255, 255));
    render();
    EXPECT_PIXEL_NEAR(pixel(200, 110), 128, 0, 0, 255, 2);
    node->setColor(ccWHITE);

    // The opacity cascades from a parent.
    CCNodeRGBA* parent = CCNodeRGBA::create();
    parent->setCascadeOpacityEnabled(true);
    node->retain();
    node->removeFromParent();
    parent->addChild(node);
    node->release();
    scene->addChild(parent);
    parent->setOpacity(0);
    render();
    EXPECT_PIXEL_NEAR(pixel(200, 110), 0, 0, 0, 255, 2);
    parent->setOpacity(255);

    // Additive blending over a grey background.
    ccBlendFunc additive = {GL_ONE, GL_ONE};
    node->setBlendFunc(additive);
    EXPECT_EQ((GLenum)GL_ONE, node->getBlendFunc().dst);
    CCLayerColor* grey = CCLayerColor::create(ccc4(0, 0, 64, 255));
    scene->addChild(grey, -1);
    render();
    EXPECT_PIXEL_NEAR(pixel(200, 110), 255, 0, 64, 255, 2);
}

TEST_F(SkeletonNodeTest, TimeScaleAndScaleOfTheFile)
{
    CCSkeleton* node = hero();
    ASSERT_NE(nullptr, node);
    EXPECT_FLOAT_EQ(10, node->findBone("hip")->x);
    node->timeScale = 0.5f;
    node->setAnimationByName("wave", 0);
    step(1);
    // Half a second into wave: the hip's scale is half way to 2.
    EXPECT_NEAR(1.5f, node->findBone("hip")->scaleX, 1e-4f);
    EXPECT_FALSE(node->isComplete());
    step(1);
    EXPECT_TRUE(node->isComplete());

    CCSkeleton* half = hero(0.5f);
    ASSERT_NE(nullptr, half);
    EXPECT_FLOAT_EQ(5, half->findBone("hip")->x);
}

TEST_F(SkeletonNodeTest, LuaMembers)
{
    ASSERT_EQ("", lua("sk = CCSkeleton:createWithFile(DIR .. 'hero.json', DIR .. 'hero.atlas') "
                      "sk:setPosition(200, 100) scene:addChild(sk)"));
    CCSkeleton* node = global("sk");
    ASSERT_NE(nullptr, node);
    // Without a scale the file is read at 1.
    EXPECT_FLOAT_EQ(10, node->findBone("hip")->x);
    EXPECT_EQ("CCSkeleton|1|false|false|CCBlendProtocol",
              lua("return table.concat({tolua.type(sk), sk.timeScale, tostring(sk.debugSlots), "
                  "tostring(sk.debugBones), tolua.type(sk.__CCBlendProtocol__)}, '|')"));
    ASSERT_EQ("", lua("sk.timeScale = 2 sk.debugBones = true sk.debugSlots = true"));
    EXPECT_FLOAT_EQ(2, node->timeScale);
    EXPECT_TRUE(node->debugBones);
    EXPECT_TRUE(node->debugSlots);
    ASSERT_EQ("", lua("sk.timeScale = 1 sk.debugBones = false sk.debugSlots = false"));

    // A mix from raise to wave of 0.4 s: a quarter of the way after 0.1 s.
    ASSERT_EQ("", lua("sk:setMixByName('raise', 'wave', 0.4) sk:setAnimationByName('raise', 0)"));
    step(0.2f);
    EXPECT_NEAR(0, node->findBone("arm")->rotation, 1e-3f);
    EXPECT_EQ("0", lua("sk:setAnimationByName('wave', 0) return sk:isComplete()"));
    step(0.1f);
    EXPECT_NEAR(22.5f, node->findBone("arm")->rotation, 1e-3f);
    step(0.3f);
    EXPECT_NEAR(90, node->findBone("arm")->rotation, 1e-3f);
    step(0.7f);
    EXPECT_NE("0", lua("return sk:isComplete()"));
    // Looping: not complete within the first pass.
    EXPECT_EQ("0", lua("sk:setAnimationByName('raise', 1) return sk:isComplete()"));
    EXPECT_EQ("true", lua("sk:clearAnimation() return sk:isComplete() ~= 0"));
    EXPECT_EQ(nullptr, node->state->getAnimation());

    struct Case
    {
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {"CCSkeleton.setAnimationByName(nil, 'wave', 1)", "invalid 'self' in function 'setAnimationByName'"},
        {"sk:setAnimationByName({}, 1)",
         "error in function 'setAnimationByName'.\n     argument #2 is 'table'; 'string' expected."},
        {"sk:setMixByName('a', 'b')", "error in function 'setMixByName'.\n     argument #4 is '[no object]'; "
                                      "'number' expected."},
        {"CCSkeleton.clearAnimation(nil)", "invalid 'self' in function 'clearAnimation'"},
        {"CCSkeleton.isComplete(nil)", "invalid 'self' in function 'isComplete'"},
        {"CCSkeleton:createWithFile(1)",
         "error in function 'createWithFile'.\n     argument #3 is '[no object]'; 'string' expected."},
        {"sk.timeScale = 'fast'",
         "invalid type in variable assignment.\n     value is 'string'; 'number' expected."},
        {"sk.debugBones = 1",
         "invalid type in variable assignment.\n     value is 'number'; 'boolean' expected."},
    };
    for (const Case& c : cases)
    {
        std::string error = lua(c.code);
        std::string message = c.message;
        EXPECT_TRUE(error.size() >= message.size() &&
                    error.compare(error.size() - message.size(), message.size(), message) == 0)
            << c.code << " -> " << error;
    }
}

TEST_F(SkeletonNodeTest, DeleteAndCollectionFromLuaReleaseANodeTheSceneStillHolds)
{
    ASSERT_EQ("", lua("sk = CCSkeleton:createWithFile(DIR .. 'hero.json', DIR .. 'hero.atlas') "
                      "sk:setPosition(200, 100) scene:addChild(sk) tolua.takeownership(sk)"));
    CCSkeleton* node = global("sk");
    ASSERT_NE(nullptr, node);
    unsigned int held = node->retainCount();
    ASSERT_EQ("", lua("sk:delete()"));
    EXPECT_EQ(held - 1, node->retainCount());
    // Deleting again does nothing: Lua holds no reference any more.
    ASSERT_EQ("", lua("sk:delete()"));
    EXPECT_EQ(held - 1, node->retainCount());
    render();
    EXPECT_PIXEL_NEAR(pixel(200, 110), 255, 0, 0, 255, 2);

    // Collected (the Lua state that owns it closes) while in the scene: released, still drawn.
    CCSkeleton* other = hero();
    ASSERT_NE(nullptr, other);
    other->setPosition(ccp(300, 100));
    CCPoolManager::sharedPoolManager()->pop();
    unsigned int inScene = other->retainCount();
    CCLuaStack* stack = CCLuaStack::create();
    stack->retain();
    stack->pushCCObject(other, "CCSkeleton");
    lua_setglobal(stack->getLuaState(), "other");
    ASSERT_EQ(0, stack->executeString("tolua.takeownership(other)"));
    EXPECT_EQ(inScene + 1, other->retainCount());
    stack->close();
    stack->release();
    EXPECT_EQ(inScene, other->retainCount());
    render();
    EXPECT_PIXEL_NEAR(pixel(300, 110), 255, 0, 0, 255, 2);
    EXPECT_PIXEL_NEAR(pixel(200, 110), 255, 0, 0, 255, 2);

    // A node that never entered a scene is freed with its autorelease pool, and Lua sees it gone.
    ASSERT_EQ("", lua("sk = CCSkeleton:createWithFile(DIR .. 'hero.json', DIR .. 'hero.atlas')"));
    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ("true", lua("return tolua.isnull(sk)"));
    EXPECT_EQ("error: invalid 'self' in accessing variable 'timeScale'", lua("return sk.timeScale"));
    EXPECT_EQ("error: invalid 'self' in accessing variable 'debugBones'", lua("sk.debugBones = true"));

    // Leaving the scene stops its animation; entering again resumes it.
    node->setAnimationByName("raise", 0);
    node->retain();
    node->removeFromParent();
    step(0.1f);
    EXPECT_NEAR(90, node->findBone("arm")->rotation, 1e-3f);
    scene->addChild(node);
    node->release();
    step(0.1f);
    EXPECT_NEAR(0, node->findBone("arm")->rotation, 1e-3f);
}

TEST_F(SkeletonNodeTest, FilesThatCannotBeReadGiveNilAndOneLogLine)
{
    std::string atlas = spinetest::readFixture("hero.atlas");
    write("noarm.atlas", atlas.substr(0, atlas.find("arm\n")));
    write("nopage.atlas", "\nnothere.png\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n");
    write("broken.atlas", atlas + "\nbroken\n  xy: 1\n");
    write("bad.json", "{\"bones\": [ {\"name\": \"root\" } ");
    write("empty.json", "");
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    cache->removeTextureForKey(page.c_str());

    const char* const cases[] = {
        "return CCSkeleton:createWithFile(DIR .. 'hero.json', DIR .. 'missing.atlas')",
        "return CCSkeleton:createWithFile(DIR .. 'hero.json', DIR .. 'nopage.atlas')",
        "return CCSkeleton:createWithFile(DIR .. 'hero.json', DIR .. 'broken.atlas')",
        "return CCSkeleton:createWithFile(DIR .. 'missing.json', DIR .. 'hero.atlas')",
        "return CCSkeleton:createWithFile(DIR .. 'bad.json', DIR .. 'hero.atlas', 2)",
        "return CCSkeleton:createWithFile(DIR .. 'empty.json', DIR .. 'hero.atlas')",
        "return CCSkeleton:createWithFile(DIR .. 'hero.json', DIR .. 'noarm.atlas')",
    };
    for (const char* code : cases)
    {
        std::string result;
        EXPECT_EQ(1, skeletonLogLines(code, &result)) << code;
        EXPECT_EQ("", result) << code;
        // The page loaded on the way is not left in the texture cache.
        EXPECT_EQ(nullptr, cache->textureForKey(page.c_str())) << code;
    }

    // A page the cache held before stays there.
    CCTexture2D* texture = cache->addImage(page.c_str());
    ASSERT_NE(nullptr, texture);
    std::string result;
    EXPECT_EQ(1, skeletonLogLines(cases[6], &result));
    EXPECT_EQ(texture, cache->textureForKey(page.c_str()));
}

} // namespace

namespace
{

TEST_F(SkeletonNodeTest, PagesTakeTheirFilterAndWrapModes)
{
    struct Case
    {
        const char* header;
        int width;
        GLint minFilter, magFilter, wrapS, wrapT;
    };
    // Repeat and mipmaps only for power-of-two pages.
    const Case cases[] = {
        {"filter: Nearest,Nearest\nrepeat: none\n", 64, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE,
         GL_CLAMP_TO_EDGE},
        {"filter: MipMapLinearNearest,Linear\nrepeat: xy\n", 64, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR,
         GL_REPEAT, GL_REPEAT},
        {"filter: Linear,Nearest\nrepeat: y\n", 64, GL_LINEAR, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_REPEAT},
        {"filter: MipMap,Linear\nrepeat: xy\n", 60, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
    };
    std::string atlas = spinetest::readFixture("hero.atlas");
    std::string regions = atlas.substr(atlas.find("body\n"));
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.header);
        std::string name = "page" + std::to_string(c.width) + ".png";
        std::string path = png(name, c.width, 64, heroPage);
        cache->removeTextureForKey(path.c_str());
        write("modes.atlas", "\n" + name + "\nformat: RGBA8888\n" + c.header + regions);
        CCSkeleton* node =
            CCSkeleton::createWithFile((dir + "hero.json").c_str(), (dir + "modes.atlas").c_str());
        ASSERT_NE(nullptr, node);
        CCTexture2D* texture = cache->textureForKey(path.c_str());
        ASSERT_NE(nullptr, texture);
        ccGLBindTexture2D(texture->getName());
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
        EXPECT_EQ(c.minFilter, value);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
        EXPECT_EQ(c.magFilter, value);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
        EXPECT_EQ(c.wrapS, value);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &value);
        EXPECT_EQ(c.wrapT, value);
    }
}

} // namespace
