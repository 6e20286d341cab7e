// Attribute sets handed to a handler are views of expat's array until a getter needs strings:
// every getter answers as the string form does, and a copy owns its strings after the parse.
#include "ExpatParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using cocos2d::XMLAttributes;
using cocos2d::XMLHandler;

namespace
{

// Keeps copies of the sets it is given: one copy-constructed, one assigned, and the answers of
// the view itself, read while it is still a view.
class KeepingHandler : public XMLHandler
{
public:
    void elementStart(const std::string& element, const XMLAttributes& attributes) override
    {
        found.push_back(attributes.find("b") ? attributes.find("b") : "(none)");
        hasB.push_back(attributes.exists("b"));
        kept.push_back(attributes);
        assigned = attributes;
    }

    std::vector<std::string> found;
    std::vector<bool> hasB;
    std::vector<XMLAttributes> kept;
    XMLAttributes assigned;
};

TEST(XMLAttributesViewTest, CopiesOutliveTheParseAndAnswerLikeTheView)
{
    std::string doc = "<r><e b=\"1\" a=\"x&amp;y\"/><e a=\"2\"/><e/></r>";
    KeepingHandler handler;
    {
        ExpatParser parser;
        ASSERT_TRUE(parser.parseXMLData(handler, doc.data(), static_cast<int>(doc.size())));
    }
    // The parser's memory is gone; the copies read their own strings.
    doc.assign(doc.size(), '#');

    EXPECT_EQ((std::vector<std::string>{"(none)", "1", "(none)", "(none)"}), handler.found);
    EXPECT_EQ((std::vector<bool>{false, true, false, false}), handler.hasB);
    ASSERT_EQ(4u, handler.kept.size());
    const XMLAttributes& first = handler.kept[1];
    EXPECT_EQ(2u, first.getCount());
    EXPECT_EQ("a", first.getName(0));
    EXPECT_EQ("x&y", first.getValue("a"));
    EXPECT_STREQ("1", first.find("b"));
    EXPECT_EQ(1, first.getValueAsInteger("b", 0));
    EXPECT_EQ(nullptr, first.find("c"));
    EXPECT_EQ(1u, handler.kept[2].getCount());
    EXPECT_EQ(0u, handler.kept[3].getCount());
    EXPECT_EQ(0u, handler.assigned.getCount());
}

// A view answers every getter as a set built with add() would, and can be changed like one.
TEST(XMLAttributesViewTest, ViewAnswersAsTheStringForm)
{
    const char* pairs[] = {"size", " 42px", "flag", "1", "name", "a.png", nullptr};
    XMLAttributes view(pairs);
    XMLAttributes built;
    for (int i = 0; pairs[i]; i += 2)
    {
        built.add(pairs[i], pairs[i + 1]);
    }
    const std::string names[] = {"size", "flag", "name", "missing", std::string("name\0x", 6)};
    for (const std::string& name : names)
    {
        EXPECT_EQ(built.exists(name), view.exists(name)) << name;
        EXPECT_EQ(built.getValueAsString(name, "d"), view.getValueAsString(name, "d")) << name;
        EXPECT_EQ(built.getValueAsInteger(name, -1), view.getValueAsInteger(name, -1)) << name;
        EXPECT_EQ(built.getValueAsBool(name, false), view.getValueAsBool(name, false)) << name;
    }
    EXPECT_EQ(built.getCount(), view.getCount());
    EXPECT_EQ(built.getName(0), view.getName(0));

    XMLAttributes changed(pairs);
    changed.add("name", "b.png");
    changed.remove("flag");
    EXPECT_STREQ("b.png", changed.find("name"));
    EXPECT_FALSE(changed.exists("flag"));
    EXPECT_EQ(2u, changed.getCount());
    // The array itself is never written.
    EXPECT_STREQ("a.png", pairs[5]);
}

} // namespace
