// The drawing primitives that read `count` points from one address, as Lua calls them: a script
// passes one CCPoint (a count of at most 1) or a table of CCPoints (a count of at most its length).
// Asking for more points than were given is an error, never a read past them.
#ifndef __LUA_DRAWING_SUPPORT_H__
#define __LUA_DRAWING_SUPPORT_H__

#include "cocos2d.h"
#include "tolua++.h"

#include <string>
#include <vector>

namespace luabinding
{

inline std::vector<cocos2d::CCPoint> readPoints(lua_State* L, lua_Object arg, unsigned int count,
                                                const char* function)
{
    std::vector<cocos2d::CCPoint> points;
    tolua_Error err;
    unsigned int given = 0;
    bool table = lua_istable(L, arg);
    if (table)
    {
        given = (unsigned int)lua_rawlen(L, arg);
    }
    else if (tolua_isusertype(L, arg, "const CCPoint", 0, &err) && tolua_tousertype(L, arg, NULL))
    {
        given = 1;
    }
    else
    {
        // Neither form fits: the binding's own argument error.
        tolua_Error typeErr = {arg, 0, "CCPoint"};
        tolua_error(L, (std::string("#ferror in function '") + function + "'.").c_str(), &typeErr);
    }
    if (count > given)
    {
        throw tolua_LuaError(std::string(function) + ": " + std::to_string(count) + " points asked for, " +
                             std::to_string(given) + " given");
    }
    points.reserve(count);
    for (unsigned int i = 1; i <= count; ++i)
    {
        if (!table)
        {
            points.push_back(*(cocos2d::CCPoint*)tolua_tousertype(L, arg, NULL));
            continue;
        }
        lua_rawgeti(L, arg, (int)i);
        if (!tolua_isusertype(L, -1, "const CCPoint", 0, &err) || tolua_tousertype(L, -1, NULL) == NULL)
        {
            lua_pop(L, 1);
            throw tolua_LuaError(std::string(function) + ": point " + std::to_string(i) +
                                 " is not a CCPoint");
        }
        points.push_back(*(cocos2d::CCPoint*)tolua_tousertype(L, -1, NULL));
        lua_pop(L, 1);
    }
    return points;
}

inline void luaDrawPoints(lua_State* L, lua_Object points, unsigned int numberOfPoints)
{
    std::vector<cocos2d::CCPoint> p = readPoints(L, points, numberOfPoints, "ccDrawPoints");
    cocos2d::ccDrawPoints(p.empty() ? NULL : &p[0], numberOfPoints);
}

inline void luaDrawPoly(lua_State* L, lua_Object vertices, unsigned int numOfVertices, bool closePolygon)
{
    std::vector<cocos2d::CCPoint> p = readPoints(L, vertices, numOfVertices, "ccDrawPoly");
    cocos2d::ccDrawPoly(p.empty() ? NULL : &p[0], numOfVertices, closePolygon);
}

inline void luaDrawSolidPoly(lua_State* L, lua_Object poli, unsigned int numberOfPoints,
                             cocos2d::ccColor4F color)
{
    std::vector<cocos2d::CCPoint> p = readPoints(L, poli, numberOfPoints, "ccDrawSolidPoly");
    cocos2d::ccDrawSolidPoly(p.empty() ? NULL : &p[0], numberOfPoints, color);
}

// A table of CCPoints becomes the array's points (copied; the table stays the script's).
inline void setControlPoints(cocos2d::CCPointArray* self, lua_State* L, lua_Object points)
{
    if (!lua_istable(L, points))
    {
        tolua_Error typeErr = {points, 0, "table"};
        tolua_error(L, "#ferror in function 'setControlPoints'.", &typeErr);
    }
    std::vector<cocos2d::CCPoint> read =
        readPoints(L, points, (unsigned int)lua_rawlen(L, points), "setControlPoints");
    std::vector<cocos2d::CCPoint*> pointers;
    pointers.reserve(read.size());
    for (cocos2d::CCPoint& p : read)
    {
        pointers.push_back(&p);
    }
    self->setControlPoints(&pointers);
}

} // namespace luabinding

using luabinding::luaDrawPoints;
using luabinding::luaDrawPoly;
using luabinding::luaDrawSolidPoly;
using luabinding::setControlPoints;

#endif
