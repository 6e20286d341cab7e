// The set-up that the input-path tests share: a 480x320 headless window (one pixel per point), a
// real Lua engine installed, and a running scene made while it was (so Lua-driven). Input goes in
// as SDL events through the view, the way a player's does. Mouse positions are window pixels,
// y down: window (x, y) is (x, 320 - y) in the scene.
#ifndef KESTREL_TESTS_SUPPORT_LUA_SCENE_FIXTURE_H
#define KESTREL_TESTS_SUPPORT_LUA_SCENE_FIXTURE_H

#include "CCApplication.h"
#include "CCDirector.h"
#include "actions/CCActionManager.h"
#include "CCEGLView.h"
#include "CCLuaEngine.h"
#include "engine/gl_support.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "tolua_fix.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace luascene
{

const int kWidth = 480;
const int kHeight = 320;

class LuaSceneFixture : public ::testing::Test
{
protected:
    // The prelude runs in the fresh Lua state before the scene is made; it sets up `events`.
    explicit LuaSceneFixture(const char* prelude) : m_prelude(prelude) {}

    void SetUp() override
    {
        cocos2d::CCDirector::sharedDirector()->end();
        cocos2d::CCDirector::sharedDirector()->mainLoop();

        view = gltest::headlessView(kWidth, kHeight);
        GLTEST_REQUIRE_VIEW(view);
        app.reset(new gltest::QuietApp());

        engine = cocos2d::CCLuaEngine::defaultEngine();
        cocos2d::CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
        ASSERT_EQ("", lua(m_prelude));

        view->setDesignResolutionSize(kWidth, kHeight, kResolutionShowAll);
        director = cocos2d::CCDirector::sharedDirector();
        director->setOpenGLView(view);
        dispatcher = director->getTouchDispatcher();

        // Made with the script engine installed: Lua-driven.
        scene = cocos2d::CCScene::create();
        director->runWithScene(scene);
        director->mainLoop();
        ASSERT_EQ(scene, director->getRunningScene());
    }

    void TearDown() override
    {
        // Nodes that ran actions outside the scene and the action manager hold each other; the
        // director's end only cleans up the scene's own nodes.
        if (director)
        {
            director->getActionManager()->removeAllActions();
        }
        endDirector();
        removeEngine();
        app.reset();
    }

    // Ends the director, and the view with it; the next test makes a new one.
    void endDirector()
    {
        if (director)
        {
            director->end();
            director->mainLoop();
        }
    }

    void removeEngine()
    {
        if (engine)
        {
            cocos2d::CCScriptEngineManager::sharedManager()->removeScriptEngine();
        }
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

    // Makes an engine object a Lua global under a type name.
    void setGlobal(cocos2d::CCObject* object, const char* type, const char* name)
    {
        engine->getLuaStack()->pushCCObject(object, type);
        lua_setglobal(L, name);
    }

    // The entries of `events` since the last read, joined by spaces.
    std::string events()
    {
        std::string text = lua("return table.concat(events, ' ')");
        lua("events = {}");
        return text;
    }

    void send(const SDL_Event& e) { view->handleEvent(e); }

    // The left mouse button or the pointer at a window pixel.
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
        send(e);
    }

    // Down and up at a window pixel.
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
        send(e);
    }

    void text(const char* s)
    {
        SDL_Event e;
        memset(&e, 0, sizeof(e));
        e.type = SDL_TEXTINPUT;
        strncpy(e.text.text, s, sizeof(e.text.text) - 1);
        send(e);
    }

    cocos2d::CCEGLView* view = nullptr;
    std::unique_ptr<gltest::QuietApp> app;
    cocos2d::CCLuaEngine* engine = nullptr;
    lua_State* L = nullptr;
    cocos2d::CCDirector* director = nullptr;
    cocos2d::CCTouchDispatcher* dispatcher = nullptr;
    cocos2d::CCScene* scene = nullptr;

private:
    const char* m_prelude;
};

} // namespace luascene

#endif
