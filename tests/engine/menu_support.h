// Input through the whole path for menus and controls: mouse events handed to the headless view,
// the touch dispatcher, the running scene's tree, the menu or control, and Lua handlers in a real
// Lua engine. Lua handlers made by recorder(name) append "name:arg,arg,..." to a log.
#ifndef KESTREL_TESTS_MENU_SUPPORT_H
#define KESTREL_TESTS_MENU_SUPPORT_H

#include "cocoa/CCAutoreleasePool.h"
#include "lua_scene_fixture.h"
#include "platform/CCImage.h"
#include "textures/CCTextureCache.h"

#include <vector>

namespace menutest
{

using luascene::kHeight;
using luascene::kWidth;

// recorder(name) logs its call with its arguments (userdata as their tolua type name).
const char* const kPrelude = R"(
events = {}
local function fmt(v)
  if type(v) == 'userdata' then return tolua.type(v) end
  return tostring(v)
end
function recorder(name)
  return function(...)
    local parts = {}
    for i = 1, select('#', ...) do parts[#parts + 1] = fmt((select(i, ...))) end
    events[#events + 1] = name .. ':' .. table.concat(parts, ',')
  end
end
)";

/**
 * The shared Lua scene (see lua_scene_fixture.h) with the recorder prelude, points given in the
 * scene's coordinates, drawing, and image files made for the test.
 */
class LuaTouchPathTest : public luascene::LuaSceneFixture
{
protected:
    LuaTouchPathTest() : luascene::LuaSceneFixture(kPrelude) {}

    void TearDown() override
    {
        endDirector();
        if (engine)
        {
            lua("collectgarbage()");
        }
        removeEngine();
        for (size_t i = 0; i < written.size(); i++)
        {
            cocos2d::CCTextureCache::sharedTextureCache()->removeTextureForKey(written[i].c_str());
        }
        app.reset();
    }

    // Whether a handler id still names a function (it was not released).
    bool handlerLive(int id)
    {
        lua_pushstring(L, TOLUA_REFID_FUNCTION_MAPPING);
        lua_rawget(L, LUA_REGISTRYINDEX);
        lua_rawgeti(L, -1, id);
        bool live = lua_isfunction(L, -1);
        lua_pop(L, 2);
        return live;
    }

    // Down, up: scene point (x, y).
    void down(int x, int y) { mouse(SDL_MOUSEBUTTONDOWN, x, kHeight - y); }
    void move(int x, int y) { mouse(SDL_MOUSEMOTION, x, kHeight - y); }
    void up(int x, int y) { mouse(SDL_MOUSEBUTTONUP, x, kHeight - y); }
    void tap(int x, int y)
    {
        down(x, y);
        up(x, y);
    }

    // Draws the running scene into the back buffer.
    void render()
    {
        gltest::pixelProjection(kWidth, kHeight);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        director->getRunningScene()->visit();
    }

    /**
     * Writes a PNG of w x h pixels into a fresh folder and answers its path. paint(x, y) gives each
     * pixel's RGBA (rows from the top); by default the whole image is one colour.
     */
    template <class Paint> std::string png(const std::string& name, int w, int h, Paint paint)
    {
        if (dir.empty())
        {
            dir = gltest::tempDir();
        }
        std::vector<unsigned char> pixels((size_t)w * h * 4);
        for (int y = 0; y < h; y++)
        {
            for (int x = 0; x < w; x++)
            {
                cocos2d::ccColor4B c = paint(x, y);
                unsigned char* p = &pixels[((size_t)y * w + x) * 4];
                p[0] = c.r;
                p[1] = c.g;
                p[2] = c.b;
                p[3] = c.a;
            }
        }
        std::string path = dir + name;
        cocos2d::CCImage* image = new cocos2d::CCImage();
        bool ok = image->initWithImageData(pixels.data(), (int)pixels.size(), cocos2d::CCImage::kFmtRawData,
                                           w, h, 8) &&
                  image->saveToFile(path.c_str(), false);
        image->release();
        EXPECT_TRUE(ok) << path;
        written.push_back(path);
        return path;
    }

    std::string png(const std::string& name, int w, int h, cocos2d::ccColor4B colour)
    {
        return png(name, w, h, [colour](int, int) { return colour; });
    }

    // A pixel of the scene (origin at the bottom left).
    cocos2d::ccColor4B pixel(int x, int y) { return view->readPixel(x, y); }

    std::string dir;
    // Image files the test wrote, dropped from the texture cache afterwards.
    std::vector<std::string> written;
};

} // namespace menutest

#endif
