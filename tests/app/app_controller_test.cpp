#include "AppController.h"
#include "cocos2d.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

USING_NS_CC;

namespace
{
class RecordingApp : public CCApplication
{
public:
    std::vector<std::string> calls;
    virtual bool applicationDidFinishLaunching() { return true; }
    virtual void applicationDidEnterBackground() { calls.push_back("background"); }
    virtual void applicationWillEnterForeground() { calls.push_back("foreground"); }
    virtual void applicationDidReceiveMemoryWarning() {}
    virtual void restart() {}
};

SDL_Event windowEvent(Uint8 kind)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_WINDOWEVENT;
    e.window.event = kind;
    return e;
}

TEST(AppController, LifecycleFollowsAPhonesOrder)
{
    RecordingApp app;
    CCDirector* director = CCDirector::sharedDirector();
    AppController controller;

    // Losing focus pauses; regaining it resumes and runs the foreground step once.
    EXPECT_TRUE(controller.handleEvent(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)));
    EXPECT_TRUE(director->isPaused());
    EXPECT_TRUE(controller.handleEvent(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)));
    EXPECT_FALSE(director->isPaused());
    EXPECT_EQ((std::vector<std::string>{"foreground"}), app.calls);

    // Minimising enters the background once; restoring runs the foreground step twice (entering
    // the foreground, then becoming active), as a return from the background does on a phone.
    app.calls.clear();
    controller.handleEvent(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
    controller.handleEvent(windowEvent(SDL_WINDOWEVENT_HIDDEN));
    EXPECT_TRUE(director->isPaused());
    EXPECT_TRUE(controller.isInBackground());
    controller.handleEvent(windowEvent(SDL_WINDOWEVENT_RESTORED));
    EXPECT_FALSE(director->isPaused());
    EXPECT_EQ((std::vector<std::string>{"background", "foreground", "foreground"}), app.calls);

    // Other events are not lifecycle events.
    EXPECT_FALSE(controller.handleEvent(windowEvent(SDL_WINDOWEVENT_MOVED)));
}
} // namespace
