// Shared set-up of the scroll view, table view, text field and edit box tests: a headless view of
// 480 x 320 points, a real Lua engine installed, and a running scene made while it was (so the
// scene's layers are Lua-driven). Input goes in as SDL events through the view, the way a player's
// does.
#ifndef KESTREL_TESTS_EXTENSIONS_SCROLL_SUPPORT_H
#define KESTREL_TESTS_EXTENSIONS_SCROLL_SUPPORT_H

#include "CCApplication.h"
#include "CCDirector.h"
#include "CCEGLView.h"
#include "CCLuaEngine.h"
#include "CCScheduler.h"
#include "engine/gl_support.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "tolua_fix.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace exttest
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

// log(...) appends its arguments joined by "," to `events`; events() in C++ reads and clears them.
const char* const kPrelude = R"(
events = {}
function log(...)
  local parts = {}
  for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end
  events[#events + 1] = table.concat(parts, ',')
end
)";

class LuaSceneTest : public ::testing::Test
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
        dispatcher = director->getTouchDispatcher();

        scene = cocos2d::CCScene::create();
        director->runWithScene(scene);
        director->mainLoop();
        ASSERT_EQ(scene, director->getRunningScene());
        setGlobal(scene, "CCScene", "scene");
    }

    void TearDown() override
    {
        if (view)
        {
            view->setIMEKeyboardState(false);
        }
        if (director)
        {
            director->end();
            director->mainLoop();
        }
        if (engine)
        {
            cocos2d::CCScriptEngineManager::sharedManager()->removeScriptEngine();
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

    std::string events()
    {
        std::string text = lua("return table.concat(events, ' ')");
        lua("events = {}");
        return text;
    }

    void setGlobal(cocos2d::CCObject* object, const char* type, const char* name)
    {
        engine->getLuaStack()->pushCCObject(object, type);
        lua_setglobal(L, name);
    }

    // The mouse at a window pixel; the engine sees (x, 320 - y).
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

    void click(int x, int y)
    {
        mouse(SDL_MOUSEBUTTONDOWN, x, y);
        mouse(SDL_MOUSEBUTTONUP, x, y);
    }

    void key(SDL_Keycode sym)
    {
        SDL_Event e;
        memset(&e, 0, sizeof(e));
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        view->handleEvent(e);
    }

    void text(const char* s)
    {
        SDL_Event e;
        memset(&e, 0, sizeof(e));
        e.type = SDL_TEXTINPUT;
        strncpy(e.text.text, s, sizeof(e.text.text) - 1);
        view->handleEvent(e);
    }

    // One frame of the scheduler (actions and schedules), without drawing.
    void step(float dt = 1.0f / 60) { director->getScheduler()->update(dt); }

    cocos2d::CCEGLView* view = nullptr;
    std::unique_ptr<QuietApp> app;
    cocos2d::CCLuaEngine* engine = nullptr;
    lua_State* L = nullptr;
    cocos2d::CCDirector* director = nullptr;
    cocos2d::CCTouchDispatcher* dispatcher = nullptr;
    cocos2d::CCScene* scene = nullptr;
};

} // namespace exttest

#endif
