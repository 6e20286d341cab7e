// Typed parameters and their conversion to platform values.
#include "plugin_test_support.h"

using namespace cocos2d::plugin;
using namespace plugintest;

namespace
{
// Converts by address; each call builds a new platform value.
native::Ref convert(PluginParam& param)
{
    return PluginBridge::paramToNativeObject(&param);
}

// Each kind is expected to report its type and convert to its shown form. The map is shown as
// {a=1, b=2} because std::map orders keys, whatever the order they were given in.
TEST(PluginParamTest, EachKindConvertsToItsPlatformValue)
{
    PluginParam null, i(5), f(1.5f), b(true), s("text");
    PluginParam d;
    d.setDouble(0.1);
    PluginParam strMap(std::map<std::string, std::string>{{"b", "2"}, {"a", "1"}});

    struct Case
    {
        PluginParam* param;
        PluginParam::ParamType kind;
        const char* shown;
    };
    const Case cases[] = {
        {&null, PluginParam::kParamTypeNull, "nil"},
        {&i, PluginParam::kParamTypeInt, "n:5"},
        {&f, PluginParam::kParamTypeFloat, "n:1.5"},
        {&b, PluginParam::kParamTypeBool, "n:1"},
        {&s, PluginParam::kParamTypeString, "text"},
        {&strMap, PluginParam::kParamTypeStringMap, "{a=1, b=2}"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.kind, c.param->getCurrentType());
        EXPECT_EQ(c.shown, show(convert(*c.param))) << c.shown;
    }
    // A null parameter pointer converts to null.
    EXPECT_EQ(nullptr, PluginBridge::paramToNativeObject(nullptr));

    // A double travels in single precision; the parameter keeps the double.
    auto number = std::dynamic_pointer_cast<native::Number>(convert(d));
    ASSERT_TRUE(number);
    EXPECT_EQ(0.1f, number->floatValue());
    EXPECT_NE(0.1, number->doubleValue());
    EXPECT_EQ(0.1, d.getDoubleValue());
    EXPECT_EQ(PluginParam::kParamTypeDouble, d.getCurrentType());
}

// Each setter changes only the kind and its own payload. After setNull the old int 5 and string
// "s" are still readable, yet a null-kind parameter converts to nothing.
TEST(PluginParamTest, SettersChangeTheKindAndKeepOtherPayloads)
{
    PluginParam p;
    p.setInt(5);
    EXPECT_EQ(PluginParam::kParamTypeInt, p.getCurrentType());
    p.setString("s");
    p.setNull();
    EXPECT_EQ(5, p.getIntValue());
    EXPECT_STREQ("s", p.getStringValue());
    EXPECT_EQ(nullptr, convert(p));
    p.setBool(true);
    EXPECT_TRUE(p.getBoolValue());

    // A null text is taken as the empty text.
    p.setString(nullptr);
    EXPECT_STREQ("", p.getStringValue());
    PluginParam fromNull((const char*)nullptr);
    EXPECT_STREQ("", fromNull.getStringValue());
    // The platform text made from such a parameter is empty as well.
    EXPECT_EQ("", native::textOf(convert(fromNull)));
}

// The getter hands back a copy, so edits and additions to it leave the parameter's map unchanged.
TEST(PluginParamTest, StringMapGetterReturnsACopy)
{
    PluginParam p(std::map<std::string, std::string>{{"k", "v"}});
    std::map<std::string, std::string> copy = p.getStrMapValue();
    copy["k"] = "changed";
    copy["new"] = "x";
    EXPECT_EQ((std::map<std::string, std::string>{{"k", "v"}}), p.getStrMapValue());
}

// The null entry and the null-kind entry leave their keys out. The leaf is shared by two entries
// and converts in both places.
TEST(PluginParamTest, ParameterMapsConvertRecursivelyAndShareTheirEntries)
{
    auto* inner = new PluginParam(std::map<std::string, PluginParam*>{});
    PluginParam leaf(7), nothing;
    inner->setMap({{"leaf", &leaf}});
    PluginParam outer(std::map<std::string, PluginParam*>{
        {"Param1", inner}, {"Param2", nullptr}, {"Param3", &nothing}, {"Param4", &leaf}});
    EXPECT_EQ("{Param1={leaf=n:7}, Param4=n:7}", show(convert(outer)));

    // Destroying a map parameter leaves the parameters it pointed to alone.
    delete inner;
    // The leaf outlives the map that pointed to it, which shows a map parameter does not own its
    // entries.
    EXPECT_EQ(7, leaf.getIntValue());
    EXPECT_EQ("n:7", show(convert(leaf)));

    // Strings maps: null converts to nothing, empty to an empty dictionary.
    std::map<std::string, std::string> empty;
    EXPECT_EQ(nullptr, PluginBridge::stringMapToDictionary(nullptr));
    EXPECT_EQ("{}", show(PluginBridge::stringMapToDictionary(&empty)));
}
} // namespace
