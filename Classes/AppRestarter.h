#ifndef __APP_RESTARTER_H__
#define __APP_RESTARTER_H__

#include "cocoa/CCObject.h"

// Restarts the Lua world inside the running process: everything that refers to Lua or to the old
// scene graph is torn down, the state closed, the manifest read again, the caches emptied, and a
// new state runs "preload/main". The work happens in the next scheduler tick, so the state is never
// closed under running Lua code. Main thread only.
class AppRestarter : public cocos2d::CCObject
{
public:
    // Arms the restart for the next tick; several calls before it restart once.
    void restart();
    // The scheduler's call: runs once, then disarms.
    virtual void update(float dt);

private:
    void _restart();
};

#endif
