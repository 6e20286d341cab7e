// CocosBuilder files loaded from Lua through CCBObject: members by name and by index, the failures
// as Lua errors, Lua classes in place of engine classes, property functions, and the lifetime of
// what getNamedByIndex returns.
#include "ccb_support.h"

#include "CCBObject.h"
#include "cocoa/CCAutoreleasePool.h"

#include <regex>

using namespace cocos2d;
using namespace cocos2d::extension;
using ccbtest::CCBTest;

namespace
{

// root (CCLayer, owner member "root") with hero (CCSprite, owner member), a plain node, and title
// (CCLabelTTF, member of the root).
ccbi::Document screen()
{
    ccbi::Document doc;
    doc.root.cls = "CCLayer";
    doc.root.assignType = 2;
    doc.root.assignName = "root";
    ccbi::Node hero;
    hero.cls = "CCSprite";
    hero.assignType = 2;
    hero.assignName = "hero";
    hero.props = {ccbi::integer("tag", 7)};
    ccbi::Node plain;
    plain.cls = "CCNode";
    ccbi::Node title;
    title.cls = "CCLabelTTF";
    title.assignType = 1;
    title.assignName = "title";
    title.props = {ccbi::text("string", "Hi")};
    // The child order fixes the indexes checked below: getNodeByIndex gives hero 0, plain 1, title
    // 2 and the root 3, each node after its children, while the named list runs root, hero, title
    // and leaves plain out.
    doc.root.children = {hero, plain, title};
    return doc;
}

// Every test in this fixture finds screen.ccbi already written, so its scripts can load it as
// 'screen', without the extension.
class CCBLuaTest : public CCBTest
{
protected:
    void SetUp() override
    {
        CCBTest::SetUp();
        // The file is only written once the base fixture has set up fully; a skipped or fatally
        // failed base setup returns here.
        if (IsSkipped() || HasFatalFailure())
        {
            return;
        }
        writeFile("screen.ccbi", screen());
    }
};

TEST_F(CCBLuaTest, MembersByNameAndIndexWithTheirClasses)
{
    // The script must end without a Lua error. Each log call becomes one comma-joined entry in
    // events, with entries separated by spaces. Named members come back as StructCCBNodeReturn
    // records that have a name and a node field.
    ASSERT_EQ("", lua(R"(
obj = CCBObject:create()
root = obj:load('screen')
log(tolua.type(obj), tolua.type(root), obj:getNamedCount(), obj:getAllCount())
local hero = obj:get('hero')
log(tolua.type(hero), hero:getTag(), tolua.type(obj:get('title')), obj:get('title'):getString())
for i = 0, obj:getNamedCount() - 1 do
  local m = obj:getNamedByIndex(i)
  log(i, tolua.type(m), m.name, tolua.type(m.node))
end
for i = 0, obj:getAllCount() - 1 do log(tolua.type(obj:getNodeByIndex(i))) end
log(obj:getNodeByIndex(3) == root, obj:get('root') == root)
)"));
    // load answers the root as a CCNode; that first push decides the root's Lua type.
    EXPECT_EQ("CCBObject,CCNode,3,4 CCSprite,7,CCLabelTTF,Hi "
              "0,StructCCBNodeReturn,root,CCNode 1,StructCCBNodeReturn,hero,CCSprite "
              "2,StructCCBNodeReturn,title,CCLabelTTF "
              "CCSprite CCNode CCLabelTTF CCNode true,true",
              events());
}

// Files made for script controllers: the published one (a layer holding a coloured layer) and the
// writer's deeper one. Every node is listed, in load order; none is named.
TEST_F(CCBLuaTest, ScriptControlledFilesListEveryNode)
{
    // The published corpus file is placed next to the support code's script-controlled document,
    // and both are loaded through CCBObject:load by name.
    writeFile("published.ccbi", ccbtest::readCorpusFile("published-layer-color.ccbi"));
    writeFile("controlled.ccbi", ccbtest::scriptControlledDocument());

    // Nodes are listed after their children, so the root takes the last index in both files: in
    // the published file the coloured layer is 0 and its root is 1.
    ASSERT_EQ("", lua(R"(
for _, name in ipairs({'published', 'controlled'}) do
  local obj = CCBObject:create()
  local root = obj:load(name)
  local types = {}
  for i = 0, obj:getAllCount() - 1 do types[#types + 1] = tolua.type(obj:getNodeByIndex(i)) end
  log(name, obj:getAllCount(), obj:getNamedCount(), table.concat(types, '/'),
      obj:getNodeByIndex(obj:getAllCount() - 1) == root)
end
)"));
    // (The root is a CCNode to Lua: load pushed it first.)
    EXPECT_EQ("published,2,0,CCLayerColor/CCNode,true "
              "controlled,4,0,CCSprite/CCLayer/CCLabelTTF/CCNode,true",
              events());
}

// The four failures, raised while a Lua call made by the host runs (the assertion hook) and while
// one made from outside it runs (the binding): the same text either way.
TEST_F(CCBLuaTest, FailuresAreLuaErrorsWithTheirTexts)
{
    // The plain child becomes a second owner member named hero, so loading dup.ccbi meets a name
    // that is already taken.
    ccbi::Document dup = screen();
    dup.root.children[1].assignType = 2;
    dup.root.children[1].assignName = "hero";
    writeFile("dup.ccbi", dup);
    // Each try stores the pcall's message, or 'no error', in order. The named range is 0..2 and
    // the full range is 0..3, so -1 and each count sit just outside them. The bare registration on
    // a fresh object must succeed, because registrations belong to each CCBObject; the second
    // registration of Hero on obj fails.
    const char* script = R"(
errors = {}
local function try(f) local ok, e = pcall(f) errors[#errors + 1] = ok and 'no error' or e end
obj = CCBObject:create()
obj:load('screen')
try(function() obj:get('nobody') end)
try(function() obj:getNamedByIndex(-1) end)
try(function() obj:getNamedByIndex(obj:getNamedCount()) end)
try(function() obj:getNodeByIndex(-1) end)
try(function() obj:getNodeByIndex(obj:getAllCount()) end)
obj:registerLuaClass('Hero', function() return CCNode:create() end)
try(function() obj:registerLuaClass('Hero', function() end, function() end) end)
CCBObject:create():registerLuaClass('Hero', function() end)
try(function() CCBObject:create():load('dup') end)
result = table.concat(errors, '\n')
)";
    const std::string a = "ASSERT FAILED ON LUA EXECUTE: ";
    // The collected text is split on newlines. Exactly seven entries are needed, one per try, and
    // a missing or extra entry stops the checks for that run.
    auto check = [&](const std::string& text)
    {
        std::vector<std::string> lines;
        std::stringstream in(text);
        for (std::string line; std::getline(in, line);)
        {
            lines.push_back(line);
        }
        ASSERT_EQ(7u, lines.size()) << text;
        EXPECT_EQ(a + "the name of CCBObject [nobody] not found in [screen]", lines[0]);
        EXPECT_EQ(a + "the index [-1] of named CCBObject is out of range in[screen]", lines[1]);
        EXPECT_EQ(a + "the index [3] of named CCBObject is out of range in[screen]", lines[2]);
        EXPECT_EQ(a + "the index [-1] of all CCBObject is out of range in[screen]", lines[3]);
        EXPECT_EQ(a + "the index [4] of all CCBObject is out of range in[screen]", lines[4]);
        // The script does not fix the two function ids, so any digits are accepted.
        EXPECT_TRUE(std::regex_match(
            lines[5], std::regex(a + "the name of class \\[Hero\\] with createFunctionID\\[[0-9]+\\] "
                                     "and handlePropFunctionID\\[[0-9]+\\] already exists")))
            << lines[5];
        EXPECT_EQ(a + "the name of CCBObject [hero] is already exists in [dup]", lines[6]);
    };

    // The script runs first through the fixture's lua helper and then through the engine's
    // LuaStack::executeString; both runs must produce the same seven lines.
    ASSERT_EQ("", lua(script));
    check(lua("return result"));
    // Clearing result means the second check can only pass on the second run's own output.
    lua("result = nil");
    engine->getLuaStack()->executeString(script);
    check(lua("return result"));
}

TEST_F(CCBLuaTest, ALuaClassReplacesAnEngineClassForItsObjectsLoadsOnly)
{
    // Registering CCSprite on a swaps in the CCLayerColor that the function returns, both for hero
    // and at index 0. b's load of the same file still makes a CCSprite, and the file's tag 7 is
    // applied to either node.
    ASSERT_EQ("", lua(R"(
a = CCBObject:create()
a:registerLuaClass('CCSprite', function() local n = CCLayerColor:create(ccc4(1, 2, 3, 4)) return n end)
a:load('screen')
b = CCBObject:create()
b:load('screen')
log(tolua.type(a:get('hero')), a:get('hero'):getTag(), tolua.type(b:get('hero')), b:get('hero'):getTag())
log(tolua.type(a:getNodeByIndex(0)), tolua.type(b:getNodeByIndex(0)))
)"));
    EXPECT_EQ("CCLayerColor,7,CCSprite,7 CCLayerColor,CCSprite", events());
}

TEST_F(CCBLuaTest, PropertyFunctionsTakeOverOrLetTheEngineApply)
{
    // Colour and variance differ in green and alpha, the two channels describe prints: 0.5 and 1
    // for the colour, 0 and 0.5 for the variance.
    const float colour[4] = {1, 0.5f, 0.25f, 1};
    const float variance[4] = {0, 0, 0, 0.5f};
    // A real image, so the displayFrame property reaches the function as a CCSpriteFrame.
    std::string tiny = std::string(KESTREL_SOURCE_DIR) + "/tests/fixtures/bmfont/tiny.png";
    ccbi::Document doc;
    doc.root.cls = "CCNode";
    ccbi::Node hero;
    hero.cls = "Hero";
    hero.assignType = 2;
    hero.assignName = "hero";
    hero.props = {ccbi::position(10, 20),
                  ccbi::size("contentSize", 30, 40),
                  ccbi::point("anchorPoint", 0, 1),
                  ccbi::scaleLock("scale", 2, 3),
                  ccbi::degrees("rotation", 45),
                  ccbi::integer("tag", 5),
                  ccbi::floatVar("life", 4, 0.5f),
                  ccbi::floatXY("skew", 6, 7),
                  ccbi::check("visible", false),
                  ccbi::color3("color", 1, 2, 3),
                  ccbi::color4FVar("startColor", colour, variance),
                  ccbi::flip("flip", false, true),
                  ccbi::blend("blendFunc", 770, 1),
                  ccbi::spriteFrame("displayFrame", "", tiny),
                  ccbi::text("string", "words"),
                  ccbi::octet("opacity", 9)};
    doc.root.children = {hero};
    writeFile("hero.ccbi", doc);

    // describe turns each value into text; paired values such as scale, skew, life, flip and a
    // colour with its variance arrive as two-element tables. The property function sees every
    // property in file order, with node as the CCNode the create function made. A true or non-nil
    // answer takes the property over, while nil leaves it to the engine. So x 10, scaleY 3,
    // visible false and skewY 7 are applied, while rotation stays 0 and tag stays -1.
    ASSERT_EQ("", lua(R"(
local function describe(v)
  local t = tolua.type(v)
  if t == 'table' then return '{' .. describe(v[1]) .. ';' .. describe(v[2]) .. '}' end
  if t == 'CCPoint' then return 'CCPoint(' .. v.x .. ' ' .. v.y .. ')' end
  if t == 'CCSize' then return 'CCSize(' .. v.width .. ' ' .. v.height .. ')' end
  if t == 'ccColor3B' then return 'ccColor3B(' .. v.r .. ' ' .. v.g .. ' ' .. v.b .. ')' end
  if t == 'ccColor4F' then return 'ccColor4F(' .. v.g .. ' ' .. v.a .. ')' end
  if t == 'ccBlendFunc' then return 'ccBlendFunc(' .. v.src .. ' ' .. v.dst .. ')' end
  if t == 'number' or t == 'boolean' or t == 'string' then return tostring(v) end
  return t
end
obj = CCBObject:create()
obj:registerLuaClass('Hero', function() return CCNode:create() end, function(node, name, value)
  log(tolua.type(node), name, describe(value))
  -- The rotation and the tag are the script's; the rest is left to the engine.
  if name == 'rotation' then return true end
  if name == 'tag' then return 1 end
end)
obj:load('hero')
local hero = obj:get('hero')
log(hero:getPositionX(), hero:getRotation(), hero:getTag(), hero:getScaleY(), hero:isVisible(), hero:getSkewY())
)"));
    EXPECT_EQ(
        "CCNode,position,CCPoint(10 20) CCNode,contentSize,CCSize(30 40) CCNode,anchorPoint,CCPoint(0 1) "
        "CCNode,scale,{2;3} CCNode,rotation,45 CCNode,tag,5 CCNode,life,{4;0.5} CCNode,skew,{6;7} "
        "CCNode,visible,false CCNode,color,ccColor3B(1 2 3) "
        "CCNode,startColor,{ccColor4F(0.5 1);ccColor4F(0 0.5)} CCNode,flip,{false;true} "
        "CCNode,blendFunc,ccBlendFunc(770 1) CCNode,displayFrame,CCSpriteFrame CCNode,string,words "
        "CCNode,opacity,9 "
        "10,0,-1,3,false,7",
        events());
}

TEST_F(CCBLuaTest, ANodeWhoseCreateFunctionGivesNothingIsLeftOutAndTheRestStillLoads)
{
    ccbi::Document doc;
    doc.root.cls = "CCNode";
    ccbi::Node ghost;
    ghost.cls = "Ghost";
    ghost.assignType = 2;
    ghost.assignName = "ghost";
    ghost.props = {ccbi::position(1, 1), ccbi::text("string", "boo")};
    ccbi::Node inner;
    inner.cls = "CCSprite";
    inner.assignType = 2;
    inner.assignName = "inner";
    ghost.children = {inner};
    ccbi::Node after;
    after.cls = "CCNode";
    after.assignType = 2;
    after.assignName = "after";
    after.props = {ccbi::integer("tag", 3)};
    doc.root.children = {ghost, after};
    writeFile("ghost.ccbi", doc);

    // Ghost's create function gives nil, so ghost and its child inner are both dropped and its
    // property function is never called. after still loads as the root's only child. That leaves
    // one named member (after) and two nodes in all (after and the root).
    ASSERT_EQ("", lua(R"(
obj = CCBObject:create()
obj:registerLuaClass('Ghost', function() return nil end, function() log('never') end)
local root = obj:load('ghost')
log(root:getChildrenCount(), obj:getNamedCount(), obj:getAllCount(), obj:get('after'):getTag())
)"));
    EXPECT_EQ("1,1,2,3", events());
}

TEST_F(CCBLuaTest, AFileThatCannotBeReadLoadsAsNil)
{
    // Keeping only half of a valid file makes the read run out of data partway through.
    std::vector<uint8_t> cut = ccbi::write(screen());
    cut.resize(cut.size() / 2);
    writeFile("cut.ccbi", cut);
    // Both failed loads give nil, and a CCBObject whose loads all failed lists no nodes.
    ASSERT_EQ("", lua(R"(
obj = CCBObject:create()
log(obj:load('cut'), obj:load('missing'), obj:getAllCount())
)"));
    EXPECT_EQ("nil,nil,0", events());
}

TEST_F(CCBLuaTest, ANamedMemberOutlivesItsObject)
{
    // A timeline with a callback to the owner, which is the object.
    ccbi::Document timed = screen();
    timed.sequences = {{1, "t", 0, -1, {{0.5f, "onDone", 2}}}};
    writeFile("timed.ccbi", timed);
    // The object is created and retained from C++ and handed to Lua as the global obj, so the C++
    // side still holds it after the script lets go.
    CCBObject* obj = CCBObject::create();
    obj->retain();
    setGlobal(obj, "CCBObject", "obj");
    // member holds index 1, hero, in a Lua global; setting obj to nil drops Lua's only name for
    // the object.
    ASSERT_EQ("", lua(R"(
root = obj:load('timed')
member = obj:getNamedByIndex(1)
obj = nil
)"));
    // The root's C++ pointer is read back from its Lua global and retained, so the node and its
    // animation manager outlive both the Lua collection and the pool drain below.
    lua_getglobal(L, "root");
    CCNode* root = static_cast<CCNode*>(tolua_tousertype(L, -1, NULL));
    lua_pop(L, 1);
    ASSERT_NE(nullptr, root);
    root->retain();
    lua("root = nil");
    lua("collectgarbage('collect')");
    // The object goes; the root and its children with it, but for what the member holds.
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::sharedPoolManager()->push();
    // By now only the retain taken above may hold the object, so releasing it here destroys the
    // object.
    ASSERT_EQ(1u, obj->retainCount());
    obj->release();
    ASSERT_EQ("", lua("log(member.name, tolua.type(member.node), member.node:getTag())"));
    EXPECT_EQ("hero,CCSprite,7", events());
    // The root's timelines no longer refer to the object that is gone.
    CCBAnimationManager* manager = dynamic_cast<CCBAnimationManager*>(root->getUserObject());
    ASSERT_NE(nullptr, manager);
    EXPECT_EQ(nullptr, manager->getOwner());
    // Starting "t" with the owner gone must not touch the destroyed object.
    manager->runAnimationsForSequenceNamed("t");
    root->release();
    lua("member = nil collectgarbage('collect')");
}

} // namespace
