// Input through the whole path for menus and controls: mouse events handed to the headless view,
// the touch dispatcher, the running scene's tree, the menu or control, and Lua handlers in a real
// Lua engine. Lua handlers made by recorder(name) append "name:arg,arg,..." to a log.
#ifndef KESTREL_TESTS_MENU_SUPPORT_H
#define KESTREL_TESTS_MENU_SUPPORT_H

#include "CCApplication.h"
#include "CCDirector.h"
#include "CCEGLView.h"
#include "CCLuaEngine.h"
#include "platform/CCImage.h"
#include "cocoa/CCAutoreleasePool.h"
#include "gl_support.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "textures/CCTextureCache.h"
#include "tolua_fix.h"

#include <SDL2/SDL.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace menutest
{

const int kWidth = 480;
const int kHeight = 320;

class QuietApp : public cocos2d::CCApplication
{
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    void restart() override {}
};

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
 * A 480x320 headless window (one pixel per point), the Lua engine installed, and a running scene
 * made while it was installed (so Lua-driven). Mouse positions are window pixels, y down: window
 * (x, y) is (x, 320 - y) in the scene.
 */
class LuaTouchPathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cocos2d::CCDirector::sharedDirector()->end();
        cocos2d::CCDirector::sharedDirector()->mainLoop();

        view = gltest::headlessView(kWidth, kHeight);
        GLTEST_REQUIRE_VIEW(view);
        app.reset(new QuietApp());

        engine = cocos2d::CCLuaEngine::defaultEngine();
        cocos2d::CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
        ASSERT_EQ("", lua(kPrelude));

        view->setDesignResolutionSize(kWidth, kHeight, kResolutionShowAll);
        director = cocos2d::CCDirector::sharedDirector();
        director->setOpenGLView(view);

        scene = cocos2d::CCScene::create();
        director->runWithScene(scene);
        director->mainLoop();
        ASSERT_EQ(scene, director->getRunningScene());
    }

    void TearDown() override
    {
        if (director)
        {
            director->end();
            director->mainLoop();
        }
        if (engine)
        {
            lua("collectgarbage()");
            cocos2d::CCScriptEngineManager::sharedManager()->removeScriptEngine();
        }
        for (size_t i = 0; i < written.size(); i++)
        {
            cocos2d::CCTextureCache::sharedTextureCache()->removeTextureForKey(written[i].c_str());
        }
        app.reset();
    }

    // Runs a chunk; its first result as text, or "error: " and the error text.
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
            out = luaL_tolstring(L, -1, NULL);
            lua_pop(L, 1);
        }
        lua_settop(L, top);
        return out;
    }

    // A handler id for the value of a Lua expression (a function).
    int handler(const std::string& expression)
    {
        EXPECT_EQ(LUA_OK, luaL_loadstring(L, ("return " + expression).c_str()));
        EXPECT_EQ(LUA_OK, lua_pcall(L, 0, 1, 0));
        int id = toluafix_ref_function(L, -1, 0);
        lua_pop(L, 1);
        return id;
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

    // Makes an engine object a Lua global under a type name.
    void global(cocos2d::CCObject* object, const char* type, const char* name)
    {
        engine->getLuaStack()->pushCCObject(object, type);
        lua_setglobal(L, name);
    }

    // The log of recorder calls since the last read, joined by spaces.
    std::string events()
    {
        std::string text = lua("return table.concat(events, ' ')");
        lua("events = {}");
        return text;
    }

    void mouse(Uint32 type, int x, int y)
    {
        SDL_Event e;
        memset(&e, 0, sizeof(e));
        e.type = type;
        if (type == SDL_MOUSEMOTION)
        {
            e.motion.x = x;
            e.motion.y = y;
        }
        else
        {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        view->handleEvent(e);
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

    cocos2d::CCEGLView* view = nullptr;
    std::unique_ptr<QuietApp> app;
    cocos2d::CCLuaEngine* engine = nullptr;
    lua_State* L = nullptr;
    cocos2d::CCDirector* director = nullptr;
    cocos2d::CCScene* scene = nullptr;
    std::string dir;
    // Image files the test wrote, dropped from the texture cache afterwards.
    std::vector<std::string> written;
};

} // namespace menutest

#endif
