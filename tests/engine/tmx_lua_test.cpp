// Tile maps from Lua: a map made from text, its layers' cells, properties and object groups, whose
// objects reach the script as dictionaries; a map that cannot be made is nil.
#include "tmx_support.h"

#include "CCLuaEngine.h"

#include <gtest/gtest.h>
#include <lauxlib.h>

using namespace cocos2d;
using namespace tmxtest;

namespace
{
// Runs Lua against the engine's shared state with the sprite fixture's GL context. SetUp leaves
// the map text and the resource directory in the globals mapText and mapDir.
class TmxLuaTest : public spritetest::SpriteTest
{
protected:
    void SetUp() override
    {
        spritetest::SpriteTest::SetUp();
        writePng("tiles.png", tilesetPicture());
        // Installed, so that engine objects leave the Lua side when they go.
        CCScriptEngineManager::sharedManager()->setScriptEngine(CCLuaEngine::defaultEngine());
        L = CCLuaEngine::defaultEngine()->getLuaStack()->getLuaState();
        // Cell 3 carries a horizontal flip, yet the test reads it back as plain 4, so the flags
        // are kept apart from the GID.
        std::vector<unsigned int> cells = {1, 2, 0, 4 | kCCTMXTileHorizontalFlag};
        // The layer's extra text starts with '>' and stops before a '>'. It closes the layer's
        // start tag, adds a properties element and leaves the '>' that follows it to end the
        // closing properties tag.
        std::string text =
            mapText("orthogonal", 2, 2,
                    layerText("ground", 2, 2, dataElement("zlib", cells),
                              "><properties><property name=\"depth\" value=\"3\"/></properties") +
                        "<objectgroup name=\"objs\">\n"
                        " <properties><property name=\"kind\" value=\"spawns\"/></properties>\n"
                        " <object name=\"spawn\" type=\"start\" x=\"8\" y=\"0\" width=\"4\" height=\"4\">"
                        "<properties><property name=\"hp\" value=\"10\"/></properties></object>\n"
                        " <object name=\"area\" x=\"0\" y=\"0\"><polygon points=\"0,0 4,0 4,4\"/></object>\n"
                        "</objectgroup>\n");
        lua_pushstring(L, text.c_str());
        lua_setglobal(L, "mapText");
        lua_pushstring(L, dir.c_str());
        lua_setglobal(L, "mapDir");
    }

    void TearDown() override
    {
        // The scripts' objects go while the GL context and the caches they use are still there.
        lua("map, layer, group = nil, nil, nil");
        // A full collection runs the finalizers of the userdata that are no longer referenced,
        // before the base TearDown takes down the GL context; the engine is removed only after
        // that.
        lua_gc(L, LUA_GCCOLLECT, 0);
        spritetest::SpriteTest::TearDown();
        CCScriptEngineManager::sharedManager()->removeScriptEngine();
    }

    // Returns an empty string when the chunk returns nil or nothing, and "error: " plus the
    // message when loading or running fails. Otherwise it returns the result as luaL_tolstring
    // prints it.
    std::string lua(const std::string& code)
    {
        int top = lua_gettop(L);
        std::string out;
        if (luaL_loadstring(L, code.c_str()) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK)
        {
            out = std::string("error: ") + lua_tostring(L, -1);
        }
        else if (!lua_isnil(L, -1))
        {
            // luaL_tolstring pushes a converted string, which is copied into out before the stack
            // is cut back.
            out = luaL_tolstring(L, -1, NULL);
            lua_pop(L, 1);
        }
        // Restoring the entry depth keeps the stack from growing over many calls, whichever branch
        // was taken.
        lua_settop(L, top);
        return out;
    }

    lua_State* L = NULL;
};

TEST_F(TmxLuaTest, MapLayersAndObjectsFromLua)
{
    ASSERT_EQ("", lua("map = CCTMXTiledMap:createWithXML(mapText, mapDir)"));
    EXPECT_EQ("CCTMXTiledMap", lua("return tolua.type(map)"));
    // Expected: map width 2, tile height 8 and orientation 0, which the next check shows is
    // CCTMXOrientationOrtho.
    EXPECT_EQ("2 8 0", lua("local s, t = map:getMapSize(), map:getTileSize() "
                           "return s.width .. ' ' .. t.height .. ' ' .. map:getMapOrientation()"));
    EXPECT_EQ(
        "0 1 2",
        lua("return CCTMXOrientationOrtho .. ' ' .. CCTMXOrientationHex .. ' ' .. CCTMXOrientationIso"));

    ASSERT_EQ("", lua("layer = map:layerNamed('ground')"));
    EXPECT_EQ("ground 3",
              lua("return layer:getLayerName() .. ' ' .. layer:propertyNamed('depth'):getCString()"));
    EXPECT_EQ("1 2 0 4",
              lua("local g = {} for y = 0, 1 do for x = 0, 1 do "
                  "g[#g + 1] = layer:tileGIDAt(CCPoint(x, y)) end end return table.concat(g, ' ')"));
    // Bottom-left corner with y up: x = 1 × 8 and y = (2 − 1 − 1) × 8 = 0.
    EXPECT_EQ("8 0", lua("local p = layer:positionAt(CCPoint(1, 1)) return p.x .. ' ' .. p.y"));
    EXPECT_EQ("CCSprite", lua("return tolua.type(layer:tileAt(CCPoint(0, 0)))"));
    lua("layer:setTileGID(3, CCPoint(1, 0), kCCTMXTileVerticalFlag)");
    lua("layer:removeTileAt(CCPoint(0, 1))");
    // The vertical flag set on (1, 0) is not part of the GID read back.
    EXPECT_EQ("3 0", lua("return layer:tileGIDAt(CCPoint(1, 0)) .. ' ' .. layer:tileGIDAt(CCPoint(0, 1))"));
    EXPECT_EQ("ground", lua("return map:getChildren():count() == 1 and 'ground' or 'other'"));

    // Object groups and their objects: dictionaries of strings.
    ASSERT_EQ("", lua("group = map:objectGroupNamed('objs')"));
    EXPECT_EQ("objs spawns 2",
              lua("return group:getGroupName() .. ' ' .. group:propertyNamed('kind'):getCString() "
                  ".. ' ' .. group:getObjects():count()"));
    // y is counted up from the map's bottom to the object's bottom: 16 − 0 − 4 = 12. The property
    // hp sits in the same dictionary as the attributes.
    EXPECT_EQ("start 8 12 10", lua("local o = group:objectNamed('spawn') "
                                   "local v = function(k) return o:valueForKey(k):getCString() end "
                                   "return v('type') .. ' ' .. v('x') .. ' ' .. v('y') .. ' ' .. v('hp')"));
    EXPECT_EQ("spawn", lua("local o = tolua.cast(group:getObjects():objectAtIndex(0), 'CCDictionary') "
                           "return o:valueForKey('name'):getCString()"));
    // The polygon's third point is a dictionary whose y stays the 4 of the text, not turned around
    // like the object's y.
    EXPECT_EQ("3 4",
              lua("local pts = tolua.cast(group:objectNamed('area'):objectForKey('points'), 'CCArray') "
                  "local last = tolua.cast(pts:objectAtIndex(2), 'CCDictionary') "
                  "return pts:count() .. ' ' .. last:valueForKey('y'):getCString()"));
    EXPECT_EQ("nil", lua("return tostring(map:objectGroupNamed('none'))"));
    EXPECT_EQ("nil", lua("return tostring(map:propertiesForGID(1))"));
    EXPECT_EQ("yes", lua("return map:propertiesForGID(3):valueForKey('solid'):getCString()"));

    // The map info and the layer's tileset from Lua.
    EXPECT_EQ("1 CCTMXTilesetInfo",
              lua("local info = CCTMXMapInfo:formatWithXML(mapText, mapDir) "
                  "local ts = tolua.cast(info:getTilesets():objectAtIndex(0), 'CCTMXTilesetInfo') "
                  "return info:getLayers():count() .. ' ' .. tolua.type(ts)"));
    // GID 4 is the fourth tile: second column, second row of 8 px tiles. Its rectangle therefore
    // starts at (8, 8).
    EXPECT_EQ("8 8",
              lua("local r = layer:getTileSet():rectForGID(4) return r.origin.x .. ' ' .. r.origin.y"));
}

TEST_F(TmxLuaTest, MapsThatCannotBeMadeAreNil)
{
    EXPECT_EQ("nil", lua("return tostring(CCTMXTiledMap:create(mapDir .. 'absent.tmx'))"));
    EXPECT_EQ("nil", lua("return tostring(CCTMXTiledMap:createWithXML('<map><layer', mapDir))"));
    EXPECT_EQ("nil", lua("return tostring(CCTMXMapInfo:formatWithXML('<tileset/>', mapDir))"));
    // Calls whose 2.1 shapes take one Lua value for a native array change nothing.
    ASSERT_EQ("", lua("map = CCTMXTiledMap:createWithXML(mapText, mapDir) layer = map:layerNamed('ground')"));
    // Cell (0, 0) still holds GID 1 after the call.
    EXPECT_EQ("1", lua("layer:setTiles(5) return layer:tileGIDAt(CCPoint(0, 0))"));
    EXPECT_EQ("", lua("local info = CCTMXMapInfo:formatWithXML(mapText, mapDir) "
                      "info:startElement(nil, 'layer', 'name') info:textHandler(nil, 'abc', 1000)"));
}
} // namespace
