#include "LuaSimulateClick.h"

#include "CCDirector.h"
#include "cocoa/CCSet.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

extern "C"
{
#include "lauxlib.h"
#include "lua.h"
}

#include <climits>

using namespace cocos2d;

namespace
{
struct ReleaseOnExit
{
    explicit ReleaseOnExit(CCObject* pObject) : object(pObject) {}
    ~ReleaseOnExit() { object->release(); }
    CCObject* object;
};
} // namespace

int lua_simulateClick(lua_State* L)
{
    int x = (int)luaL_checkinteger(L, 1);
    int y = (int)luaL_checkinteger(L, 2);

    CCDirector* pDirector = CCDirector::sharedDirector();
    CCTouchDispatcher* pDispatcher = pDirector->getTouchDispatcher();
    if (!pDispatcher)
    {
        return 0;
    }

    // The view's touches are in view coordinates (origin at the top left).
    CCPoint pt = pDirector->convertToUI(CCPoint((float)x, (float)y));

    // Handlers may keep a reference to the touch, so it lives on the heap and is released, also
    // when a Lua error raised by a handler (an engine assertion) unwinds through here.
    ReleaseOnExit touch(new CCTouch());
    // An id no finger of the view ever gets.
    static_cast<CCTouch*>(touch.object)->setTouchInfo(INT_MAX, pt.x, pt.y);
    ReleaseOnExit set(new CCSet());
    CCSet* pSet = static_cast<CCSet*>(set.object);
    pSet->addObject(touch.object);
    pDispatcher->touches(pSet, NULL, CCTOUCHBEGAN, NULL);
    pDispatcher->touches(pSet, NULL, CCTOUCHENDED, NULL);
    return 0;
}
