// Calling native static methods by class and method name, from Lua and from native code.
#include "LuaHostSupport.h"

#include "CCLuaObjcBridge.h"
#include "NativeObject.h"

#include <stdexcept>

using namespace luahosttest;
using cocos2d::CCLuaBridgeRegistry;
using cocos2d::CCLuaValue;
using cocos2d::CCLuaValueDict;

// Fixture for the bridge tests. The registry is the process-wide shared one, so a method
// registered in one test stays visible to later tests unless TearDown clears it.
class LuaObjcBridgeTest : public LuaEngineTest
{
protected:
    void TearDown() override
    {
        // The shared registry is emptied before the base fixture tears down, so one test's classes
        // and methods cannot answer calls in the next test.
        registry->removeAll();
        LuaEngineTest::TearDown();
    }

    // Taken once per fixture from the shared registry. The fixture only uses this pointer and does
    // not delete it.
    CCLuaBridgeRegistry* registry = CCLuaBridgeRegistry::sharedRegistry();
};

TEST_F(LuaObjcBridgeTest, ArgumentsArriveAsADictionaryAndTheAnswerComesBack)
{
    // Captured by reference so the assertions after run() can inspect exactly what the bridge
    // handed to the native method.
    CCLuaValueDict received;
    registry->registerMethod("Device", "describe",
                             [&received](const CCLuaValueDict& args)
                             {
                                 received = args;
                                 CCLuaValueDict answer;
                                 answer["model"] = CCLuaValue::stringValue("linux");
                                 answer["cores"] = CCLuaValue::intValue(8);
                                 // The answer is a dictionary, so Lua receives a table and reads
                                 // v.model and v.cores as fields. The expected text is ok, model
                                 // and cores: "true linux 8".
                                 return std::optional<CCLuaValue>(CCLuaValue::dictValue(answer));
                             });

    EXPECT_EQ(
        "true linux 8",
        run("local ok, v = CCLuaObjcBridge.callStaticMethod('Device', 'describe',\n"
            "    {name = 'n', count = 3, ratio = 0.5, on = true, [1] = 'first', nested = {deep = 'd'}})\n"
            "r = tostring(ok) .. ' ' .. v.model .. ' ' .. v.cores",
            "r"));
    // There is one entry per key of the Lua table, [1] included. The nested table counts as a
    // single entry holding a dictionary.
    ASSERT_EQ(6u, received.size());
    EXPECT_EQ("n", received["name"].stringValue());
    // The integral number 3 arrives typed Int and 0.5 arrives typed Float. The two checks that
    // follow pin down both kinds.
    EXPECT_EQ(cocos2d::CCLuaValueTypeInt, received["count"].getType());
    EXPECT_EQ(3, received["count"].intValue());
    EXPECT_EQ(cocos2d::CCLuaValueTypeFloat, received["ratio"].getType());
    EXPECT_FLOAT_EQ(0.5f, received["ratio"].floatValue());
    EXPECT_TRUE(received["on"].booleanValue());
    // The array-style key [1] is looked up under the string "1", so numeric keys reach the method
    // as string keys.
    EXPECT_EQ("first", received["1"].stringValue());
    EXPECT_EQ("d", received["nested"].dictValue().at("deep").stringValue());
}

TEST_F(LuaObjcBridgeTest, ErrorCodesForMissingNamesBadParametersAndExceptions)
{
    // The bridge catches this exception and turns it into false, -4. Its message goes to the log
    // captured below.
    registry->registerMethod("Store", "buy",
                             [](const CCLuaValueDict&) -> std::optional<CCLuaValue>
                             { throw std::runtime_error("store closed"); });
    // Returning nullopt gives Lua a nil second result next to true.
    registry->registerMethod("Store", "ping",
                             [](const CCLuaValueDict&) -> std::optional<CCLuaValue> { return std::nullopt; });

    struct Case
    {
        const char* call;
        const char* expected;
    };
    // Each row is spliced into callStaticMethod(...) and paired with the expected "ok value" text.
    // An unknown class gives -2, an unknown method -3 and a throwing method -4. A missing method
    // name, a non-string name, a non-table argument or an extra argument gives -1. Leaving out the
    // arguments or passing nil is accepted.
    const Case cases[] = {
        {"'Nope', 'buy', {}", "false -2"},
        {"'Store', 'sell', {}", "false -3"},
        {"'Store', 'buy', {}", "false -4"},
        {"'Store', 'ping'", "true nil"},
        {"'Store', 'ping', nil", "true nil"},
        {"'Store'", "false -1"},
        {"'Store', 'ping', 'not a table'", "false -1"},
        {"'Store', 2, {}", "false -1"},
        {"'Store', 'ping', {}, 'extra'", "false -1"},
    };
    // The capture spans the whole loop, so the "store closed" check after it covers the throwing
    // row.
    LogCapture log;
    for (const Case& c : cases)
    {
        // tostring(v) is used because v is nil in several rows, and concatenating nil would raise.
        std::string code = std::string("local ok, v = CCLuaObjcBridge.callStaticMethod(") + c.call +
                           ")\n r = tostring(ok) .. ' ' .. tostring(v)";
        EXPECT_EQ(c.expected, run(code.c_str(), "r")) << c.call;
    }
    EXPECT_TRUE(log.contains("store closed"));
}

// A Lua function passed in the argument table reaches the method as an integer handler id. Native
// code can later call that id with arguments.
TEST_F(LuaObjcBridgeTest, FunctionArgumentsBecomeHandlersTheMethodOwns)
{
    int handler = 0;
    registry->registerMethod("Ads", "show",
                             [&handler](const CCLuaValueDict& args) -> std::optional<CCLuaValue>
                             {
                                 handler = args.at("listener").intValue();
                                 return std::nullopt;
                             });
    stack->executeString(
        "CCLuaObjcBridge.callStaticMethod('Ads', 'show', {listener = function(code) shown = code "
        "return 1 end})");
    // A positive id shows the bridge registered the function as a handler.
    ASSERT_GT(handler, 0);
    // One pushed argument is passed, so the function sets shown = 5 and returns 1, which
    // executeFunctionByHandler answers.
    stack->pushInt(5);
    EXPECT_EQ(1, stack->executeFunctionByHandler(handler, 1));
    EXPECT_EQ("5", global("shown"));
}

TEST_F(LuaObjcBridgeTest, RegistryAnswersNativeCallersToo)
{
    registry->registerMethod("Math", "add",
                             [](const CCLuaValueDict& args)
                             {
                                 return std::optional<CCLuaValue>(
                                     CCLuaValue::intValue(args.at("a").intValue() + args.at("b").intValue()));
                             });
    CCLuaValueDict args;
    args["a"] = CCLuaValue::intValue(2);
    args["b"] = CCLuaValue::intValue(3);
    std::optional<CCLuaValue> result;
    // result is an out-parameter, filled on success with 2 + 3 = 5.
    EXPECT_EQ(cocos2d::kLuaBridgeErrorOk, registry->callStaticMethod("Math", "add", args, result));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(5, result->intValue());

    // Replacing a method, and removing the last method of a class, which removes the class.
    registry->registerMethod("Math", "add",
                             [](const CCLuaValueDict&)
                             { return std::optional<CCLuaValue>(CCLuaValue::intValue(-1)); });
    // Registering the same class and method again replaces the earlier function, so the call now
    // answers -1 instead of 5.
    EXPECT_EQ(cocos2d::kLuaBridgeErrorOk, registry->callStaticMethod("Math", "add", args, result));
    EXPECT_EQ(-1, result->intValue());
    EXPECT_TRUE(registry->unregisterMethod("Math", "add"));
    // The second unregister finds nothing by that name and reports false.
    EXPECT_FALSE(registry->unregisterMethod("Math", "add"));
    EXPECT_FALSE(registry->hasClass("Math"));
    EXPECT_EQ(cocos2d::kLuaBridgeErrorClassNotFound, registry->callStaticMethod("Math", "add", args, result));
    // A failed call empties the out-parameter. result held -1 before this call.
    EXPECT_FALSE(result.has_value());
}

TEST_F(LuaObjcBridgeTest, ScriptsReachClassMethodsOfThePlatformObjectRuntime)
{
    // Registered with the object runtime directly, as a platform service would.
    native::Runtime::addClassMethod("PlatformInfo", "version",
                                    [](const native::Args&) { return native::String::make("2.0"); });
    native::Runtime::addClassMethod("PlatformInfo", "twice:",
                                    [](const native::Args& args)
                                    {
                                        // dictionaryOf can give null when the argument is not a
                                        // dictionary. The method then answers -1 instead of
                                        // dereferencing it.
                                        auto dict = native::dictionaryOf(args.at(0));
                                        return native::Number::fromInt(
                                            dict ? 2 * native::intOf(dict->get("n")) : -1);
                                    });
    // The expected text decodes as follows: version answers "2.0", twice doubles n = 21 to 42, and
    // the undefined thrice gives false with -3, the unknown-method code.
    EXPECT_EQ(
        "true 2.0 true 42 false -3",
        run("local a, v = CCLuaObjcBridge.callStaticMethod('PlatformInfo', 'version')\n"
            "local b, w = CCLuaObjcBridge.callStaticMethod('PlatformInfo', 'twice', {n = 21})\n"
            "local c, e = CCLuaObjcBridge.callStaticMethod('PlatformInfo', 'thrice', {n = 1})\n"
            "r = tostring(a) .. ' ' .. v .. ' ' .. tostring(b) .. ' ' .. w .. ' ' .. tostring(c) .. ' ' .. e",
            "r"));

    // And what the registry adds is a class method of the runtime.
    registry->registerMethod("Device", "name",
                             [](const CCLuaValueDict&)
                             { return std::optional<CCLuaValue>(CCLuaValue::stringValue("box")); });
    // A method the registry adds under "name" appears in the runtime as the one-argument selector
    // "name:".
    EXPECT_TRUE(native::Runtime::classRespondsTo("Device", "name:"));
    auto dict = native::Dictionary::make();
    // Calling through the runtime with an empty dictionary reaches the registry's function, which
    // answers "box".
    EXPECT_EQ("box", native::textOf(native::Runtime::performClassMethod("Device", "name:", {dict})));
    // The class added straight to the runtime is dropped here by name. The registry's Device class
    // is left to TearDown's removeAll.
    native::Runtime::unregisterClass("PlatformInfo");
}
