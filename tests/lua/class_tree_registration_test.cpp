// Classes registered before their bases: once the whole tree is in, every class (and its const
// form) is each of its bases, whatever the order, and objects find the bases' methods.
#include "lua_test_support.h"

namespace
{

int lateRootAnswer(lua_State* L)
{
    lua_pushnumber(L, 42);
    return 1;
}

void registerClass(lua_State* L, const char* name, const char* base)
{
    tolua_module(L, NULL, 0);
    tolua_beginmodule(L, NULL);
    tolua_cclass(L, name, name, base, NULL);
    if (strcmp(name, "LateRoot") == 0)
    {
        tolua_beginmodule(L, name);
        tolua_function(L, "answer", lateRootAnswer);
        tolua_endmodule(L);
    }
    tolua_endmodule(L);
}

TEST_F(LuaTest, ClassesRegisteredBeforeTheirBasesGetTheWholeChain)
{
    // Leaf first, root last; a sibling of the middle class after its base.
    registerClass(L, "LateLeaf", "LateMid");
    registerClass(L, "LateMid", "LateBase");
    registerClass(L, "LateBase", "LateRoot");
    registerClass(L, "LateRoot", "");
    registerClass(L, "LateSibling", "LateBase");

    struct Case
    {
        const char* type;
        const char* base;
        bool isa;
    };
    const Case cases[] = {
        {"LateLeaf", "LateMid", true},         {"LateLeaf", "LateBase", true},
        {"LateLeaf", "LateRoot", true},        {"const LateLeaf", "const LateRoot", true},
        {"LateLeaf", "const LateRoot", true},  {"LateMid", "LateRoot", true},
        {"LateSibling", "LateRoot", true},     {"const LateSibling", "const LateBase", true},
        {"LateRoot", "LateLeaf", false},       {"LateBase", "LateMid", false},
        {"LateLeaf", "LateSibling", false},    {"LateSibling", "LateMid", false},
        {"const LateLeaf", "LateRoot", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.isa, tolua_isa(L, c.type, c.base) != 0) << c.type << " as " << c.base;
    }

    static int leaf;
    tolua_pushusertype(L, &leaf, "LateLeaf");
    lua_setglobal(L, "leaf");
    tolua_Error err;
    lua_getglobal(L, "leaf");
    EXPECT_TRUE(tolua_isusertype(L, -1, "LateRoot", 0, &err));
    EXPECT_TRUE(tolua_isusertype(L, -1, "const LateBase", 0, &err));
    EXPECT_FALSE(tolua_isusertype(L, -1, "LateSibling", 0, &err));
    lua_pop(L, 1);
    EXPECT_EQ("42|LateLeaf", eval("return leaf:answer(), tolua.type(leaf)"));
}

} // namespace
