// Shared set-up of the scroll view, table view, text field and edit box tests: the shared Lua scene
// (see lua_scene_fixture.h) with the running scene as the Lua global `scene`, and a log(...)
// function for Lua handlers.
#ifndef KESTREL_TESTS_EXTENSIONS_SCROLL_SUPPORT_H
#define KESTREL_TESTS_EXTENSIONS_SCROLL_SUPPORT_H

#include "CCScheduler.h"
#include "lua_scene_fixture.h"
#include "platform/CCClock.h"

namespace exttest
{

// log(...) appends its arguments joined by "," to `events`; events() in C++ reads and clears them.
const char* const kPrelude = R"(
events = {}
function log(...)
  local parts = {}
  for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end
  events[#events + 1] = table.concat(parts, ',')
end
)";

class LuaSceneTest : public luascene::LuaSceneFixture
{
protected:
    LuaSceneTest() : luascene::LuaSceneFixture(kPrelude) {}

    // The director's frames take their time from a clock that only moves when a test moves it: a
    // drawn frame adds no time of its own to what the test stepped, however slow the machine.
    void SetUp() override
    {
        cocos2d::CCClock::setCurrent(&clock);
        luascene::LuaSceneFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
        {
            return;
        }
        setGlobal(scene, "CCScene", "scene");
    }

    void TearDown() override
    {
        if (view)
        {
            view->setIMEKeyboardState(false);
        }
        luascene::LuaSceneFixture::TearDown();
        cocos2d::CCClock::setCurrent(NULL);
    }

    // One frame of the scheduler (actions and schedules), without drawing.
    void step(float dt = 1.0f / 60) { director->getScheduler()->update(dt); }

    cocos2d::CCManualClock clock;
};

} // namespace exttest

#endif
