// Loading plug-ins by name through the manager, and calling platform methods by name with typed
// parameters.
#include "plugin_test_support.h"

#include "PluginFactory.h"
#include "ProtocolAnalytics.h"

using namespace cocos2d::plugin;
using namespace plugintest;

namespace
{
// Fixture with recorder class TestAnalytics. Only getPluginVersion, "answer" and "answer:" have
// canned answers (text, float, text); the other selectors answer nothing.
class PluginManagerTest : public PluginTest
{
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        recorderClass("TestAnalytics", {"InterfaceAnalytics"},
                      {"showWaitView", "showWaitView:", "ping", "getPluginVersion", "setDebugMode:", "answer",
                       "answer:", "silent"},
                      {{"getPluginVersion", native::String::make("1.2.3")},
                       {"answer", native::Number::fromFloat(2.75f)},
                       {"answer:", native::String::make("7 apples")}});
    }
};

// A name maps to one live object until it is unloaded. Unloading drops both the manager's
// ownership and the bridge's record, and the next load makes a new object with a new record.
TEST_F(PluginManagerTest, LoadKeepsOneObjectPerNameAndUnloadMakesANewOneNext)
{
    PluginProtocol* first = manager()->loadPlugin("TestAnalytics");
    ASSERT_NE(nullptr, first);
    EXPECT_STREQ("TestAnalytics", first->getPluginName());
    EXPECT_NE(nullptr, dynamic_cast<ProtocolAnalytics*>(first));
    EXPECT_EQ(first, manager()->loadPlugin("TestAnalytics"));
    EXPECT_TRUE(manager()->owns(first));

    manager()->unloadPlugin("TestAnalytics");
    EXPECT_FALSE(manager()->owns(first));
    EXPECT_EQ(nullptr, PluginBridge::findNativeData(first));

    PluginProtocol* second = manager()->loadPlugin("TestAnalytics");
    ASSERT_NE(nullptr, second);
    EXPECT_NE(nullptr, PluginBridge::findNativeData(second));

    // Null, empty and unknown names change nothing.
    EXPECT_EQ(nullptr, manager()->loadPlugin(nullptr));
    EXPECT_EQ(nullptr, manager()->loadPlugin(""));
    manager()->unloadPlugin(nullptr);
    manager()->unloadPlugin("");
    manager()->unloadPlugin("NeverLoaded");
    // The no-op calls above must not disturb the loaded object.
    EXPECT_EQ(second, manager()->loadPlugin("TestAnalytics"));
}

// Failed loads are not remembered, so each one looks for the class again. The third load finds the
// class registered in between.
TEST_F(PluginManagerTest, FailedLoadIsTriedAgainOnceTheClassExists)
{
    PluginLog log;
    EXPECT_EQ(nullptr, manager()->loadPlugin("LateClass"));
    EXPECT_EQ(nullptr, manager()->loadPlugin("LateClass"));
    recorderClass("LateClass", {"InterfaceUser"}, {"login"});
    PluginProtocol* plugin = manager()->loadPlugin("LateClass");
    ASSERT_NE(nullptr, plugin);
    // A missing class is no error worth a line.
    EXPECT_EQ("", log.text());
}

TEST_F(PluginManagerTest, SecondCreationForARegisteredClassIsRefused)
{
    PluginProtocol* plugin = manager()->loadPlugin("TestAnalytics");
    ASSERT_NE(nullptr, plugin);
    // The factory refuses a second object for a name whose object is still registered.
    EXPECT_EQ(nullptr, PluginFactory::getInstance()->instantiatePlugin("TestAnalytics"));
    // The first object stays registered.
    EXPECT_NE(nullptr, PluginBridge::findNativeData(plugin));
}

// end deletes each loaded plug-in and drops its bridge record. Repeated calls with no manager left
// do nothing, and a later load starts over.
TEST_F(PluginManagerTest, EndDeletesEveryPluginAndPurgesTheFactoryEvenWithoutAManager)
{
    PluginProtocol* plugin = manager()->loadPlugin("TestAnalytics");
    ASSERT_NE(nullptr, plugin);
    PluginManager::end();
    EXPECT_FALSE(PluginManager::hasInstance());
    EXPECT_EQ(nullptr, PluginBridge::findNativeData(plugin));
    PluginManager::end();
    PluginManager::end();
    EXPECT_NE(nullptr, manager()->loadPlugin("TestAnalytics"));
}

// The parameter count picks both selector and argument. No parameters give the bare name. One
// gives "name:" with that value (or nil). Two or more give "name:" with a dictionary keyed Param1,
// Param2 and so on.
TEST_F(PluginManagerTest, ParameterCountChoosesTheSelectorAndTheArgument)
{
    PluginProtocol* plugin = manager()->loadPlugin("TestAnalytics");
    ASSERT_NE(nullptr, plugin);
    PluginParam one(1), two("two"), three(true), none;

    struct Case
    {
        PluginParamList params;
        const char* selector;
        const char* argument; // "" for a call without argument
    };
    const Case cases[] = {
        {{}, "showWaitView", ""},
        {{&one}, "showWaitView:", "n:1"},
        {{nullptr}, "showWaitView:", "nil"},
        {{&none}, "showWaitView:", "nil"},
        {{&one, &two}, "showWaitView:", "{Param1=n:1, Param2=two}"},
        {{&one, &two, &three}, "showWaitView:", "{Param1=n:1, Param2=two, Param3=n:1}"},
        // A null entry ends the list.
        {{&one, nullptr, &three}, "showWaitView:", "{Param1=n:1}"},
        // A kind-0 entry inside the list converts to nothing and leaves its key out.
        {{&one, &none, &three}, "showWaitView:", "{Param1=n:1, Param3=n:1}"},
    };
    for (const Case& c : cases)
    {
        Recorder::calls().clear();
        plugin->callFuncWithParam("showWaitView", c.params);
        // Streaming the expected argument names the failing case.
        ASSERT_EQ(1u, Recorder::calls().size()) << c.argument;
        const Call& call = Recorder::calls()[0];
        EXPECT_EQ(c.selector, call.selector);
        EXPECT_EQ(c.argument, call.args.empty() ? std::string() : call.args[0]);
    }

    // The variadic form stops at the first null.
    Recorder::calls().clear();
    // NULL ends the variadic list, giving two parameters and so a dictionary.
    plugin->callFuncWithParam("showWaitView", &one, &two, NULL);
    ASSERT_EQ(1u, Recorder::calls().size());
    EXPECT_EQ("{Param1=n:1, Param2=two}", Recorder::calls()[0].args[0]);
    Recorder::calls().clear();
    // A first NULL means no parameters, so the bare selector is used.
    plugin->callFuncWithParam("showWaitView", (PluginParam*)NULL);
    ASSERT_EQ(1u, Recorder::calls().size());
    EXPECT_EQ("showWaitView", Recorder::calls()[0].selector);
}

// With 101 parameters, keys stop at Param99 and the remaining 101 − 99 = 2 are reported in one log
// line.
TEST_F(PluginManagerTest, ParametersPastTheNinetyNinthAreIgnoredWithALine)
{
    PluginProtocol* plugin = manager()->loadPlugin("TestAnalytics");
    std::vector<PluginParam> values;
    for (int i = 1; i <= 101; ++i)
    {
        values.emplace_back(i);
    }
    PluginParamList params;
    for (PluginParam& value : values)
    {
        params.push_back(&value);
    }
    PluginLog log;
    plugin->callFuncWithParam("showWaitView", params);
    ASSERT_EQ(1u, Recorder::calls().size());
    const std::string& dict = Recorder::calls()[0].args[0];
    EXPECT_NE(std::string::npos, dict.find("Param99=n:99"));
    EXPECT_EQ(std::string::npos, dict.find("Param100"));
    EXPECT_TRUE(log.contains("Plugin-x: Too many parameters for 'showWaitView' of TestAnalytics: 2 ignored"));
}

// A canned float 2.75 is read as the text "2.75", the float 2.75, the int 2 (truncated) and true.
// The text "7 apples" is read as the int 7.
TEST_F(PluginManagerTest, TypedResultsAndTheirDefaults)
{
    PluginProtocol* plugin = manager()->loadPlugin("TestAnalytics");
    PluginParam key("k");
    PluginParamList none, one{&key};

    EXPECT_EQ("2.75", plugin->callStringFuncWithParam("answer", none));
    EXPECT_FLOAT_EQ(2.75f, plugin->callFloatFuncWithParam("answer", none));
    EXPECT_EQ(2, plugin->callIntFuncWithParam("answer", none));
    EXPECT_TRUE(plugin->callBoolFuncWithParam("answer", none));
    EXPECT_EQ("7 apples", plugin->callStringFuncWithParam("answer", one));
    EXPECT_EQ(7, plugin->callIntFuncWithParam("answer", one));

    // A method that answers nothing, and a missing one.
    PluginLog log;
    // "silent" answers nothing, so each typed call falls back to its default: empty text, 0, false
    // or 0.0.
    EXPECT_EQ("", plugin->callStringFuncWithParam("silent", none));
    EXPECT_EQ(0, plugin->callIntFuncWithParam("silent", none));
    EXPECT_FALSE(plugin->callBoolFuncWithParam("missing", none));
    EXPECT_FLOAT_EQ(0.0f, plugin->callFloatFuncWithParam("missing", one));
    EXPECT_EQ("", plugin->callStringFuncWithParam("missing", none));
    // Lookup is by the chosen selector, so the zero- and one-parameter calls log "missing" and
    // "missing:" separately.
    EXPECT_TRUE(log.contains("Plugin-x: Can't find function 'missing' in class 'TestAnalytics'\n"));
    EXPECT_TRUE(log.contains("Plugin-x: Can't find function 'missing:' in class 'TestAnalytics'\n"));
}

TEST_F(PluginManagerTest, VersionsAndDebugModeThroughTheBridge)
{
    PluginProtocol* plugin = manager()->loadPlugin("TestAnalytics");
    // The version comes from the canned getPluginVersion answer.
    EXPECT_EQ("1.2.3", plugin->getPluginVersion());
    plugin->setDebugMode(true);
    ASSERT_FALSE(Recorder::calls().empty());
    EXPECT_EQ("setDebugMode:", Recorder::calls().back().selector);
    // The bool goes as a number, so true is shown as n:1.
    EXPECT_EQ("n:1", Recorder::calls().back().args[0]);

    PluginLog log;
    // getSDKVersion is not among the class's selectors, so it logs and answers the empty text.
    EXPECT_EQ("", plugin->getSDKVersion());
    EXPECT_TRUE(log.contains("Plugin-x: Can't find function 'getSDKVersion' in class 'TestAnalytics'"));
}

// None of the six operations reaches the platform. The expected log holds two lines of one message
// and three of another, plus one naming the object by address.
TEST_F(PluginManagerTest, PluginWithoutARecordLogsAndAnswersDefaults)
{
    // A protocol object made outside the factory has no platform object.
    ProtocolAnalytics orphan;
    orphan.setPluginName("Orphan");
    PluginParam value(3);
    PluginLog log;
    orphan.callFuncWithParam("ping", PluginParamList{});
    EXPECT_EQ("", orphan.callStringFuncWithParam("ping", PluginParamList{&value}));
    EXPECT_EQ("", orphan.getSDKVersion());
    EXPECT_EQ("", orphan.getPluginVersion());
    orphan.setDebugMode(true);
    orphan.startSession("key");
    EXPECT_EQ(2, log.count("Plugin-x: Can't find OC data for plugin : Orphan\n"));
    EXPECT_EQ(3, log.count("Plugin-x: Plugin Orphan not right initilized\n"));
    char address[64];
    // Builds the expected line with the object's own address, formatted as the bridge prints it.
    snprintf(address, sizeof(address), "Plugin-x: Plugin %p not right initilized\n", (void*)&orphan);
    EXPECT_TRUE(log.contains(address));
    EXPECT_TRUE(Recorder::calls().empty());
}

// An empty or null method name must return before logging or calling anything.
TEST_F(PluginManagerTest, NullOrEmptyMethodNamesDoNothingQuietly)
{
    PluginProtocol* plugin = manager()->loadPlugin("TestAnalytics");
    PluginLog log;
    PluginBridge::callMethod(plugin, "");
    PluginBridge::callMethod(plugin, nullptr, native::String::make("x"));
    EXPECT_EQ(nullptr, PluginBridge::callObjectMethod(plugin, ""));
    EXPECT_EQ("", log.text());
    EXPECT_TRUE(Recorder::calls().empty());
}

TEST_F(PluginManagerTest, BridgeLogLinesAreCutAt255Bytes)
{
    PluginLog log;
    std::string longName(400, 'x');
    PluginBridge::log("%s", longName.c_str());
    // A 400-byte message keeps its first 255 bytes, after the "Plugin-x: " prefix and before an
    // added newline.
    EXPECT_EQ("Plugin-x: " + std::string(255, 'x') + "\n", log.text());
}
} // namespace
