#include "AppController.h"
#include "NativeObject.h"
#include "PluginBridge.h"
#include "PluginManager.h"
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
// A platform plug-in class that notes the lifecycle events it receives.
std::vector<std::string>& heardEvents()
{
    static std::vector<std::string> s_heard;
    return s_heard;
}

void registerListeningPlugin(const char* name)
{
    auto cls = std::make_shared<native::Class>(name);
    cls->protocols.insert("InterfaceUser");
    for (const char* selector :
         {"applicationWillResignActive", "applicationDidBecomeActive", "applicationDidEnterBackground",
          "applicationWillEnterForeground", "applicationWillTerminate", "applicationOpenURL:"})
    {
        cls->methods[selector] = [selector, name](native::Object&, const native::Args& args)
        {
            heardEvents().push_back(std::string(name) + " " + selector +
                                    (args.empty() ? "" : " " + native::textOf(args[0])));
            return native::Ref();
        };
    }
    std::string className = name;
    cls->factory = [className]()
    {
        auto object = std::make_shared<native::Object>();
        native::Runtime::adopt(*object, native::Runtime::findClass(className));
        return object;
    };
    native::Runtime::registerClass(cls);
}

TEST(AppController, EveryLifecycleEventReachesEveryLoadedPluginFirst)
{
    RecordingApp app;
    registerListeningPlugin("ListenerA");
    registerListeningPlugin("ListenerB");
    cocos2d::plugin::PluginManager* manager = cocos2d::plugin::PluginManager::getInstance();
    cocos2d::plugin::PluginProtocol* a = manager->loadPlugin("ListenerA");
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, manager->loadPlugin("ListenerB"));
    heardEvents().clear();

    AppController controller;
    controller.handleEvent(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
    controller.handleEvent(windowEvent(SDL_WINDOWEVENT_RESTORED));
    EXPECT_TRUE(controller.applicationOpenURL("https://example.org/x", "browser"));
    controller.applicationWillTerminate();
    controller.applicationWillTerminate();

    std::vector<std::string> forA;
    for (const std::string& event : heardEvents())
    {
        if (event.compare(0, 10, "ListenerA ") == 0)
        {
            forA.push_back(event.substr(10));
        }
    }
    EXPECT_EQ(
        (std::vector<std::string>{"applicationWillResignActive", "applicationDidEnterBackground",
                                  "applicationWillEnterForeground", "applicationDidBecomeActive",
                                  "applicationOpenURL: https://example.org/x", "applicationWillTerminate"}),
        forA);
    EXPECT_EQ(2 * forA.size(), heardEvents().size());

    // Termination released the platform objects; the manager keeps its native ones.
    EXPECT_EQ(nullptr, cocos2d::plugin::PluginBridge::findNativeData(a));
    EXPECT_EQ(a, manager->loadPlugin("ListenerA"));
    cocos2d::plugin::PluginManager::end();
    native::Runtime::unregisterClass("ListenerA");
    native::Runtime::unregisterClass("ListenerB");
}
} // namespace
