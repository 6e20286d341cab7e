// Scripts written for the engine's 2.1 binding, one representative call per family: results handed
// back through output parameters, overloads tried last-declared first, constructors and the
// collection of what they make, constants, and the drawing helpers' point lists.
#include "lua_test_support.h"

#include <string>

namespace
{

struct ShapeCase
{
    const char* name;
    const char* code;
    const char* expected;
};

const ShapeCase kCases[] = {
    // Output parameters: the position comes back as two numbers, whatever is passed in.
    {"position as numbers",
     "local n = CCNode:create() n:setPosition(3, 4) local x, y = n:getPosition() local p = "
     "ccp(n:getPosition())\n"
     "return x, y, p.x, p.y, select('#', n:getPosition()), n:getPosition(7, 8)",
     "3|4|3|4|2|3|4"},
    {"dictionary key handed back",
     "local d = CCDictionary:create() d:setObject(CCString:create('v'), 'k')\n"
     "local o, k = d:objectForKey('k') return tolua.cast(o, 'CCString'):getCString(), k",
     "v|k"},
    // Overloads: the three-number rotate turns x and y apart; the two-number form still takes both.
    {"rotate by two angles, then one",
     "local n = CCNode:create() local a = CCRotateBy:create(2, 90, 30) a:startWithTarget(n) a:update(0.5)\n"
     "local b = CCRotateBy:create(2, 90) b:startWithTarget(n) b:update(1)\n"
     "return n:getRotationX(), n:getRotationY()",
     "135|105"},
    {"copy keeps the class",
     "local a = CCAnimation:create() a:setDelayPerUnit(0.5) local c = a:copy() c:autorelease()\n"
     "return tolua.type(c), c:getDelayPerUnit()",
     "CCAnimation|0.5"},
    {"GL server state", "local n = CCNode:create() n:setGLServerState(CC_GL_ALL) return n:getGLServerState()",
     "0"},
    // Constructors of value types: calling the class and new_local give Lua-owned objects.
    {"value type constructors",
     "local b = ccBlendFunc() b.src = GL_ONE b.dst = GL_ONE_MINUS_SRC_ALPHA\n"
     "local c = ccColor3B:new_local() c.r = 7 local q = ccV3F_C4B_T2F_Quad() q.tl.colors.a = 9\n"
     "return b.src, b.dst, c.r, q.tl.colors.a, tolua.type(ccTexParams())",
     "1|771|7|9|ccTexParams"},
    // Engine objects made by the constructors hold Lua's reference until it is given up with delete
    // (the object map keeps them from being collected while they live, as engine objects pushed
    // any other way).
    {"engine object constructors",
     "local p = CCNode:create() local l = CCLabelTTF() p:addChild(l) local held = l:retainCount() "
     "l:delete()\n"
     "local n = CCNodeRGBA:new() p:addChild(n) local before = n:retainCount() n:delete()\n"
     "local kids = p:getChildren()\n"
     "return held, kids:objectAtIndex(0):retainCount(), before, kids:objectAtIndex(1):retainCount(),\n"
     "       tolua.type(CCParticleSystemQuad:new_local()), tolua.type(CCControlButton()), "
     "tolua.type(CCScale9Sprite())",
     "2|1|2|1|CCParticleSystemQuad|CCControlButton|CCScale9Sprite"},
    {"constants",
     "return GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_TEXTURE_2D, GL_STENCIL_INDEX, kTypeBackClicked,\n"
     "       kTypeMenuClicked, CC_GL_ALL, CCControlButtonMarginLR, CCControlButtonMarginTB, "
     "kCCControlStepperPartNone",
     "770|771|3553|6401|1|2|0|8|2|2"},
    {"renamed members", "return type(CCDirector.endToLua), type(CCControl.addHandleOfControlEvent)",
     "function|function"},
    // create is a class function here and a method of an action in the engine's declarations: both
    // calls make a new action of the given duration.
    {"interval made from the class or from an action",
     "local a = CCActionInterval:create(2) local b = a:create(3)\n"
     "return tolua.type(b), a:getDuration(), b:getDuration(), a == b",
     "CCActionInterval|2|3|false"},
    // Points from a table are copied in (the table stays the script's); an empty one clears them.
    {"control points from a table",
     "local t = {ccp(1, 2), ccp(3, 4), ccp(5, 6)} local a = CCPointArray:create(1) a:setControlPoints(t)\n"
     "t[2].x = 99 local n, x, y = a:count(), a:getControlPointAtIndex(1).x, a:getControlPointAtIndex(2).y\n"
     "a:setControlPoints({}) return n, x, y, a:count()",
     "3|3|6|0"},
};

TEST_F(LuaTest, ScriptsWrittenForTheEngineBindingRun)
{
    for (const ShapeCase& c : kCases)
    {
        EXPECT_EQ(c.expected, eval(c.code)) << c.name;
        drainPool();
    }
}

TEST_F(LuaTest, PointListsOfTheDrawingHelpersAreCheckedBeforeDrawing)
{
    const ShapeCase errors[] = {
        {"table too short", "ccDrawPoly({ccp(0, 0), ccp(1, 1)}, 3, true)",
         "ccDrawPoly: 3 points asked for, 2 given"},
        {"one point", "ccDrawPoints(ccp(0, 0), 2)", "ccDrawPoints: 2 points asked for, 1 given"},
        {"not a point", "ccDrawSolidPoly({ccp(0, 0), 'x'}, 2, ccc4f(1, 1, 1, 1))",
         "ccDrawSolidPoly: point 2 is not a CCPoint"},
    };
    for (const ShapeCase& c : errors)
    {
        EXPECT_EQ(c.expected, runError(c.code)) << c.name;
    }
    EXPECT_EQ("setControlPoints: point 2 is not a CCPoint",
              runError("CCPointArray:create(2):setControlPoints({ccp(0, 0), 5})"));
    std::string wrong = runError("CCPointArray:create(2):setControlPoints(ccp(0, 0))");
    EXPECT_EQ(0u, wrong.find("error in function 'setControlPoints'.")) << wrong;
    wrong = runError("ccDrawPoints('x', 1)");
    EXPECT_EQ(0u, wrong.find("error in function 'ccDrawPoints'.")) << wrong;
    wrong = runError("CCControl:create():addHandleOfControlEvent(1, CCControlEventTouchDown)");
    EXPECT_EQ(0u, wrong.find("error in function 'addHandleOfControlEvent'.")) << wrong;
}

} // namespace
