#ifndef __APP_DELEGATE_H__
#define __APP_DELEGATE_H__

#include "CCApplication.h"

// The game's application object: brings up the director and runs the game.
class AppDelegate : public cocos2d::CCApplication
{
public:
    AppDelegate();
    virtual ~AppDelegate();

    virtual bool applicationDidFinishLaunching();
    virtual void applicationDidEnterBackground();
    virtual void applicationWillEnterForeground();
    virtual void applicationDidReceiveMemoryWarning();
    virtual void restart();

    // Makes the script engine (the Lua state with its bindings) ahead of the launch: it needs no
    // GL, so the process makes it while the GL driver loads. The launch makes it when nothing did.
    void prepareScriptEngine();

    // Process exit, before any static object goes: the scripts get their last word, the reactor
    // threads are stopped and joined, then the Lua state is closed. Runs once; the destructor calls
    // it when nothing did before.
    void shutdown();

private:
    bool m_bShutDown = false;
    // The music was playing when the application went to the background; it plays again on return.
    bool m_bMusicPausedForBackground;
};

#endif
