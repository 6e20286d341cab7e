// Creation by platform class name, the lifecycle broadcast and the release at termination.
#include "plugin_test_support.h"

#include "ProtocolAds.h"
#include "ProtocolAnalytics.h"
#include "ProtocolShare.h"
#include "ProtocolUser.h"

using namespace cocos2d::plugin;
using namespace plugintest;

namespace
{
// Adds nothing to PluginTest; it only gives these tests their own suite name.
class PluginBridgeTest : public PluginTest
{
};

TEST_F(PluginBridgeTest, TheFirstConformingProtocolChoosesTheNativeClass)
{
    // InterfaceUser is listed first for both AdsAndUser and ShareAndUser, yet the test expects
    // ProtocolAds and ProtocolShare. So the bridge's own order of checking protocols decides the
    // class, not the order given here.
    recorderClass("AdsAndUser", {"InterfaceUser", "InterfaceAds"}, {});
    recorderClass("OnlyAnalytics", {"InterfaceAnalytics"}, {});
    recorderClass("ShareAndUser", {"InterfaceUser", "InterfaceShare"}, {});
    recorderClass("OnlyUser", {"InterfaceUser"}, {});
    recorderClass("OnlySocial", {"InterfaceSocial"}, {});

    EXPECT_NE(nullptr, dynamic_cast<ProtocolAds*>(manager()->loadPlugin("AdsAndUser")));
    EXPECT_NE(nullptr, dynamic_cast<ProtocolAnalytics*>(manager()->loadPlugin("OnlyAnalytics")));
    EXPECT_NE(nullptr, dynamic_cast<ProtocolShare*>(manager()->loadPlugin("ShareAndUser")));
    EXPECT_NE(nullptr, dynamic_cast<ProtocolUser*>(manager()->loadPlugin("OnlyUser")));

    PluginLog log;
    // A class whose only protocol is InterfaceSocial gets no plugin at all, just the one log line.
    EXPECT_EQ(nullptr, manager()->loadPlugin("OnlySocial"));
    EXPECT_EQ("Plugin-x: Plugin OnlySocial not implements a right protocol\n", log.text());
}

TEST_F(PluginBridgeTest, BroadcastReachesEveryLoadedPluginAndLogsTheOnesWithoutTheMethod)
{
    // The URL event carries a colon because it takes one argument; the later broadcast with a URL
    // reaches it under that name.
    recorderClass("Listening", {"InterfaceUser"},
                  {"applicationDidEnterBackground", "applicationWillTerminate", "applicationOpenURL:"});
    recorderClass("AlsoListening", {"InterfaceAds"}, {"applicationDidEnterBackground"});
    recorderClass("Deaf", {"InterfaceAnalytics"}, {});
    manager()->loadPlugin("Listening");
    manager()->loadPlugin("AlsoListening");
    manager()->loadPlugin("Deaf");

    PluginLog log;
    // Only Listening and AlsoListening declare the selector, so it is recorded twice, while Deaf
    // yields exactly one missing-function line.
    PluginBridge::broadcastAppEvent("applicationDidEnterBackground");
    EXPECT_EQ((std::vector<std::string>{"applicationDidEnterBackground", "applicationDidEnterBackground"}),
              Recorder::selectors());
    EXPECT_EQ(1, log.count("Can't find function"));
    EXPECT_TRUE(
        log.contains("Plugin-x: Can't find function 'applicationDidEnterBackground' in class 'Deaf'\n"));

    // Empties the record so only the URL broadcast is counted.
    Recorder::calls().clear();
    PluginBridge::broadcastAppEvent("applicationOpenURL", "kestrel://open?x=1");
    // Only Listening declares applicationOpenURL:, so there is a single call with the URL as its
    // first argument.
    ASSERT_EQ(1u, Recorder::calls().size());
    EXPECT_EQ("applicationOpenURL:", Recorder::calls()[0].selector);
    EXPECT_EQ("kestrel://open?x=1", Recorder::calls()[0].args[0]);
}

TEST_F(PluginBridgeTest, BroadcastWithNothingLoadedDoesNothing)
{
    PluginLog log;
    // With nothing loaded, not even a missing-function line is written.
    PluginBridge::broadcastAppEvent("applicationWillResignActive");
    EXPECT_EQ("", log.text());
}

TEST_F(PluginBridgeTest, ReleaseAtTerminationKeepsTheNativeObjectsWithoutRecords)
{
    recorderClass("Released", {"InterfaceUser"}, {"login"});
    PluginProtocol* plugin = manager()->loadPlugin("Released");
    // The weak_ptr watches the native object without keeping it alive, so expired() shows whether
    // the release dropped it.
    auto weak = std::weak_ptr<native::Object>(PluginBridge::nativeObjectOf(plugin));
    ASSERT_FALSE(weak.expired());

    PluginBridge::releaseAllPlugins();
    EXPECT_TRUE(weak.expired());
    // The native object and its record are gone, but the manager still hands back the same
    // protocol object for the name.
    EXPECT_EQ(nullptr, PluginBridge::findNativeData(plugin));
    EXPECT_EQ(plugin, manager()->loadPlugin("Released"));

    PluginLog log;
    // A call on a plugin without a record only logs the not-initialised line and reaches no
    // recorder.
    static_cast<ProtocolUser*>(plugin)->login();
    EXPECT_EQ("Plugin-x: Plugin Released not right initilized\n", log.text());
    EXPECT_TRUE(Recorder::calls().empty());

    // The class name is free again; unregistering twice is harmless.
    PluginProtocol* again = PluginBridge::instantiatePlugin("Released");
    ASSERT_NE(nullptr, again);
    PluginBridge::unregisterPlugin(again);
    PluginBridge::unregisterPlugin(again);
    // The test deletes this instance itself, after unregistering, because it came from
    // instantiatePlugin rather than from the manager.
    delete again;
}
} // namespace
