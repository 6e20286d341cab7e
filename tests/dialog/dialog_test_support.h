// The dialog tests' set-up: the shared headless Lua scene with a manual clock (the boxes' animations
// follow it), and helpers that answer the boxes the way a player does, through the view.
#ifndef KESTREL_TESTS_DIALOG_SUPPORT_H
#define KESTREL_TESTS_DIALOG_SUPPORT_H

#include "CCClock.h"
#include "CCDialogHost.h"
#include "lua_scene_fixture.h"
#include "tolua_fix.h"

#include <string>

namespace dialogtest
{

// Handlers made by recorder(name) append "name:arg,arg,..." to `events` and answer true.
const char* const kPrelude = R"(
events = {}
function recorder(name)
  return function(...)
    local parts = {}
    for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end
    events[#events + 1] = name .. ':' .. table.concat(parts, ',')
    return true
  end
end
)";

class DialogFixture : public luascene::LuaSceneFixture
{
protected:
    DialogFixture() : luascene::LuaSceneFixture(kPrelude) {}

    void SetUp() override
    {
        m_clock.set(1000.0);
        cocos2d::CCClock::setCurrent(&m_clock);
        luascene::LuaSceneFixture::SetUp();
        host = cocos2d::CCDialogHost::sharedHost();
    }

    void TearDown() override
    {
        cocos2d::CCDialogHost::closeAllDialogsSilently();
        luascene::LuaSceneFixture::TearDown();
        cocos2d::CCClock::setCurrent(NULL);
    }

    // One frame after `seconds` of time.
    void frame(double seconds = 1.0 / 60)
    {
        m_clock.advance(seconds);
        director->mainLoop();
    }

    // A click in the middle of a rectangle given in frame pixels (origin at the top left).
    void tap(const cocos2d::CCRect& r)
    {
        ASSERT_GT(r.size.width, 0) << "no such control";
        click((int)r.getMidX(), (int)r.getMidY());
    }
    void tapControl(cocos2d::CCDialogHost::Control control) { tap(host->getControlRect(control)); }

    // Handler ids that still name a function.
    int liveHandlers()
    {
        lua_pushstring(L, TOLUA_REFID_FUNCTION_MAPPING);
        lua_rawget(L, LUA_REGISTRYINDEX);
        int count = 0;
        lua_pushnil(L);
        while (lua_next(L, -2))
        {
            count += lua_isfunction(L, -1) ? 1 : 0;
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return count;
    }

    cocos2d::CCManualClock m_clock;
    cocos2d::CCDialogHost* host = nullptr;
};

} // namespace dialogtest

#endif
