// drawPolygon of the draw node as Lua calls it: the engine's function reads `count` points from
// one address, which a script cannot fill with more than one point. Lua passes either one CCPoint
// (a count of at most 1) or a table of CCPoints (a count of at most its length); asking for more
// points than were given is an error, never a read past them.
#ifndef __LUA_DRAW_NODE_SUPPORT_H__
#define __LUA_DRAW_NODE_SUPPORT_H__

#include "cocos2d.h"
#include "tolua++.h"

#include <string>
#include <vector>

namespace luabinding
{

inline std::string tooFewPoints(unsigned int count, unsigned int given)
{
    return "drawPolygon: " + std::to_string(count) + " vertices asked for, " + std::to_string(given) +
           " given";
}

inline void drawPolygon(cocos2d::CCDrawNode* self, cocos2d::CCPoint* verts, unsigned int count,
                        const cocos2d::ccColor4F& fillColor, float borderWidth,
                        const cocos2d::ccColor4F& borderColor)
{
    if (count > 1)
    {
        throw tolua_LuaError(tooFewPoints(count, 1));
    }
    self->drawPolygon(verts, count, fillColor, borderWidth, borderColor);
}

inline void drawPolygon(cocos2d::CCDrawNode* self, lua_State* L, lua_Object verts, unsigned int count,
                        const cocos2d::ccColor4F& fillColor, float borderWidth,
                        const cocos2d::ccColor4F& borderColor)
{
    if (!lua_istable(L, verts))
    {
        // Neither form fits: the binding's own argument error.
        tolua_Error err = {verts, 0, "CCPoint"};
        tolua_error(L, "#ferror in function 'drawPolygon'.", &err);
    }
    unsigned int given = (unsigned int)lua_rawlen(L, verts);
    if (count > given)
    {
        throw tolua_LuaError(tooFewPoints(count, given));
    }
    std::vector<cocos2d::CCPoint> points;
    points.reserve(count);
    for (unsigned int i = 1; i <= count; ++i)
    {
        lua_rawgeti(L, verts, (int)i);
        tolua_Error err;
        if (!tolua_isusertype(L, -1, "const CCPoint", 0, &err) || tolua_tousertype(L, -1, NULL) == NULL)
        {
            lua_pop(L, 1);
            throw tolua_LuaError("drawPolygon: vertex " + std::to_string(i) + " is not a CCPoint");
        }
        points.push_back(*(cocos2d::CCPoint*)tolua_tousertype(L, -1, NULL));
        lua_pop(L, 1);
    }
    self->drawPolygon(points.empty() ? NULL : &points[0], count, fillColor, borderWidth, borderColor);
}

} // namespace luabinding

using luabinding::drawPolygon;

#endif
