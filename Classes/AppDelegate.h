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

private:
    // The music was playing when the application went to the background; it plays again on return.
    bool m_bMusicPausedForBackground;
};

#endif
