// A Lua scene that batches particle systems the way the engine's own particle test does: a batch
// node made without a texture, which takes the texture of each system made for it, and a schedule
// that swaps systems in and out while frames are drawn.
#include "engine/sprite_support.h"
#include "lua_scene_fixture.h"

#include "CCClock.h"

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

using namespace cocos2d;

namespace
{

// The Lua table that the scheduled callback appends caught errors to; the test expects it to be
// empty after the frames.
const char* kPrelude = "events = {}";

class ParticleBatchLuaTest : public luascene::LuaSceneFixture
{
protected:
    ParticleBatchLuaTest() : luascene::LuaSceneFixture(kPrelude) {}

    void SetUp() override
    {
        // The manual clock is installed and set before the fixture's own SetUp runs, and it is
        // taken down only after the fixture's TearDown.
        CCClock::setCurrent(&m_clock);
        m_clock.set(100.0);
        luascene::LuaSceneFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
        {
            return;
        }
        setGlobal(scene, "CCScene", "scene");

        // The fixture's list, naming a red image file: every system shares the cached texture.
        std::string dir = gltest::tempDir();
        ASSERT_FALSE(dir.empty());
        ASSERT_TRUE(spritetest::Picture(8, 8, spritetest::kRed).savePng(dir + "red.png"));
        std::ifstream in(std::string(KESTREL_SOURCE_DIR) + "/tests/fixtures/particles/embedded.plist");
        std::string plist((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The copied list gets red.png in its empty textureFileName entry. The regex keeps the key
        // and the white space after it through $1, and the check below fails if the fixture had no
        // such entry.
        plist = std::regex_replace(plist, std::regex("(<key>textureFileName</key>\\s*)<string></string>"),
                                   "$1<string>red.png</string>");
        ASSERT_NE(std::string::npos, plist.find("<string>red.png</string>"));
        std::ofstream(dir + "red.plist") << plist;
        lua_pushstring(L, (dir + "red.plist").c_str());
        lua_setglobal(L, "PLIST");
    }

    void TearDown() override
    {
        // The repeating callback is unscheduled before the fixture tears down. entry is nil if the
        // test never got as far as scheduling it.
        lua("if entry then CCDirector:sharedDirector():getScheduler():unscheduleScriptEntry(entry) end");
        luascene::LuaSceneFixture::TearDown();
        CCClock::setCurrent(NULL);
    }

    // Advances the manual clock by one step and runs one main loop, so the scheduler sees that
    // step as elapsed time.
    void frame(double seconds)
    {
        m_clock.advance(seconds);
        director->mainLoop();
    }

    bool redAt(int x, int y)
    {
        ccColor4B p = view->readPixel(x, y);
        return p.r > 200 && p.g < 50 && p.b < 50;
    }

    CCManualClock m_clock;
};

TEST_F(ParticleBatchLuaTest, SystemsBatchUnderANodeMadeWithoutATexture)
{
    ASSERT_EQ("nil,0", lua(R"(
layer = CCLayer:create()
scene:addChild(layer)
batch = CCParticleBatchNode:createWithTexture(nil, 16000)
layer:addChild(batch, 1, 2)
return tostring(batch:getTexture()) .. ',' .. batch:getTextureAtlas():getTotalQuads()
)"));
    // Six systems of 20 quads each fill 120 quads of the atlas, and the batch node carries the
    // same texture as its first child.
    ASSERT_EQ("6,120,true", lua(R"(
made = 0
function addSystem(x)
  local system = CCParticleSystemQuad:create(PLIST)
  batch:setTexture(system:getTexture())
  system:setPositionType(kCCPositionTypeGrouped)
  system:setPosition(ccp(x, 160))
  batch:addChild(system, math.random(0, 100), -1)
  made = made + 1
end
for i = 0, 5 do addSystem(40 + i * 80) end
-- Every half second one system goes and a new one takes its place.
entry = CCDirector:sharedDirector():getScheduler():scheduleScriptFunc(function(dt)
  local ok, err = pcall(function()
    local children = batch:getChildren()
    local gone = tolua.cast(children:objectAtIndex(math.random(0, children:count() - 1)), 'CCParticleSystemQuad')
    local x = gone:getPositionX()
    batch:removeChild(gone, true)
    addSystem(x)
  end)
  if not ok then events[#events + 1] = err end
end, 0.5, false)
return batch:getChildrenCount() .. ',' .. batch:getTextureAtlas():getTotalQuads() .. ','
  .. tostring(batch:getTexture() == tolua.cast(batch:getChildren():objectAtIndex(0), 'CCParticleSystemQuad'):getTexture())
)"));

    // 140 frames of 1/60 s make about 2.33 s, so the half-second schedule swaps four systems. The
    // 6 made at first plus 4 gives 10, with 6 children and 120 quads still in place.
    for (int i = 0; i < 140; ++i)
    {
        frame(1.0 / 60);
    }
    EXPECT_EQ("", lua("return table.concat(events, '\\n')"));
    EXPECT_EQ("10,6,120", lua("return made .. ',' .. batch:getChildrenCount() .. ',' .. "
                              "batch:getTextureAtlas():getTotalQuads()"));
    // Every system's particles are on screen, the newest ones' too.
    for (int x = 40; x < 480; x += 80)
    {
        EXPECT_TRUE(redAt(x, 160)) << x;
    }
    // x 80 lies midway between the systems at 40 and 120, so finding no red there shows that
    // particles stay near their emitters.
    EXPECT_FALSE(redAt(80, 160));
}

} // namespace
