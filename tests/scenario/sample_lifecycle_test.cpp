// The sample game packed and run headless through the real application delegate: its scene is
// drawn, and the lifecycle reaches the Lua globals in the order and number a phone would call them.
#include "AppController.h"
#include "AppDelegate.h"
#include "CCClock.h"
#include "cocos2d.h"
#include "scenario_support.h"
#include "text_input_node/CCIMEDispatcher.h"
#include "text_input_node/CCTextField.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

USING_NS_CC;
using scenario::luaPrints;
using scenario::makeTempDir;

namespace
{
bool near(const ccColor4B& c, int r, int g, int b)
{
    return abs(c.r - r) <= 12 && abs(c.g - g) <= 12 && abs(c.b - b) <= 12;
}

// The game on a clock of the test's: the wait for each next frame moves the clock by that wait, so
// every frame lasts exactly the game's animation interval however long the machine takes to draw
// it (with the system clock, a frame late on a loaded machine flung the particles across the
// squares).
class SteppedApp : public AppDelegate
{
public:
    SteppedApp() { CCClock::setCurrent(&m_clock); }
    ~SteppedApp() { CCClock::setCurrent(NULL); }

protected:
    void sleepFor(double seconds) override { m_clock.advance(seconds); }

private:
    CCManualClock m_clock;
};

TEST(SampleGame, RendersItsSceneAndFollowsTheLifecycle)
{
    scenario::GameGuard release;
    const std::string root = makeTempDir("kestrel-scenario");
    ASSERT_FALSE(root.empty());
    const std::string game = root + "/game";
    const std::string writable = root + "/writable/";
    const std::string pack = std::string(KESTREL_BINARY_DIR) + "/tools/kestrel-pack -q " +
                             KESTREL_SOURCE_DIR + "/samples/hello/src " + game;
    ASSERT_EQ(0, system(pack.c_str())) << pack;

    CCFileUtils::sharedFileUtils()->setWritablePath(writable);
    CCFileUtils::sharedFileUtils()->setDefaultResourceRootPath(game + "/assets/");
    CCEGLView::setStartupOptions(true, 480, 320);

    {
        SteppedApp app;
        ASSERT_TRUE(CCEGLView::sharedOpenGLView() != NULL);
        AppController controller;
        app.setMaxFrames(5);
        app.run();

        CCEGLView* view = CCEGLView::sharedOpenGLView();
        // The centre of the first square is red whatever its rotation; a corner shows the gradient.
        EXPECT_TRUE(near(view->readPixel(96, 150), 230, 80, 60));
        ccColor4B corner = view->readPixel(2, 2);
        EXPECT_TRUE(near(corner, 60, 20, 50) || near(corner, 20, 30, 60))
            << (int)corner.r << "," << (int)corner.g << "," << (int)corner.b;

        // The name field opens on a tap inside it; typing and Backspace reach it.
        CCTextField* field = nullptr;
        CCObject* child = nullptr;
        CCARRAY_FOREACH(CCDirector::sharedDirector()->getRunningScene()->getChildren(), child)
        {
            field = field ? field : dynamic_cast<CCTextField*>(child);
        }
        ASSERT_NE(nullptr, field);
        CCPoint centre = field->getPosition();
        int x = (int)centre.x, y = (int)(view->getFrameSize().height - centre.y);
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP})
        {
            SDL_Event e;
            SDL_zero(e);
            e.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
            view->handleEvent(e);
        }
        EXPECT_TRUE(CCIMEDispatcher::sharedDispatcher()->hasDelegateWithIME());
        SDL_Event typed;
        SDL_zero(typed);
        typed.type = SDL_TEXTINPUT;
        strcpy(typed.text.text, "Ada");
        view->handleEvent(typed);
        SDL_Event backspace;
        SDL_zero(backspace);
        backspace.type = SDL_KEYDOWN;
        backspace.key.keysym.sym = SDLK_BACKSPACE;
        view->handleEvent(backspace);
        EXPECT_STREQ("Ad", field->getString());

        // A return from the background: background once, foreground twice.
        controller.applicationWillResignActive();
        controller.applicationDidEnterBackground();
        controller.applicationWillEnterForeground();
        controller.applicationDidBecomeActive();
        // An interruption without the background (an alert): foreground once.
        controller.applicationWillResignActive();
        controller.applicationDidBecomeActive();
    } // process exit of the application object: applicationDidExit

    std::vector<std::string> prints = luaPrints(writable + "Kestrel.log");
    ASSERT_FALSE(prints.empty());
    EXPECT_EQ(0u, prints[0].find("preload/main: scene running"));
    std::vector<std::string> lifecycle;
    for (const std::string& line : prints)
    {
        if (line.compare(0, 11, "application") == 0)
        {
            lifecycle.push_back(line);
        }
    }
    EXPECT_EQ((std::vector<std::string>{"applicationDidEnterBackground", "applicationWillEnterForeground",
                                        "applicationWillEnterForeground", "applicationWillEnterForeground",
                                        "applicationDidExit"}),
              lifecycle);

    std::string cleanup = "rm -rf " + root;
    system(cleanup.c_str());
}
} // namespace
