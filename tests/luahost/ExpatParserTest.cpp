/*
 * Runs an expat-based parser that reports element starts, element ends and text to an XMLHandler,
 * through three entry points: a byte buffer, a string fragment the parser wraps in a root of its
 * own, and a file read through the file utilities. A recording handler turns each event into one
 * line, so a whole parse compares as one vector, and a throwing handler shows that a handler
 * exception ends the parse. Buffer and unclosed failures return false with nothing logged, while a
 * fragment syntax error is logged and thrown as a Poco::Exception. The last tests cover how
 * XMLAttributes converts, orders and looks up values.
 */
#include "ExpatParser.h"
#include "TestSupport.h"

#include "platform/CCFileUtils.h"

#include <Poco/Exception.h>
#include <expat.h>
#include <fstream>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using cocos2d::XMLAttributes;
using cocos2d::XMLHandler;

namespace
{

// Writes every event as one line; adjacent text chunks are joined, since expat may cut one run
// of text anywhere.
class RecordingHandler : public XMLHandler
{
public:
    // Attributes are written in index order, so the expected lines show the order XMLAttributes
    // keeps them in: md5 comes before name although the source lists name first.
    void elementStart(const std::string& element, const XMLAttributes& attributes) override
    {
        std::string line = "<" + element;
        for (size_t i = 0; i < attributes.getCount(); ++i)
        {
            line += " " + attributes.getName(i) + "=" + attributes.getValue(i);
        }
        events.push_back(line + ">");
    }
    void elementEnd(const std::string& element) override { events.push_back("</" + element + ">"); }
    void text(const std::string& text) override
    {
        // Counts the raw callbacks, before any joining.
        ++textCalls;
        // A text chunk is added to the previous line only when that line is already text, so any
        // element event between two chunks starts a new text line.
        if (!events.empty() && events.back().compare(0, 5, "text:") == 0)
        {
            events.back() += text;
        }
        else
        {
            events.push_back("text:" + text);
        }
    }

    std::vector<std::string> events;
    int textCalls = 0;
};

typedef std::vector<std::string> Events;

TEST(ExpatParserTest, ParsesBufferWithAttributesInNameOrder)
{
    const std::string doc =
        "<files><file name=\"a.png\" md5=\"0123\" size=\"12\"/>\n<file name='b'>x&amp;y</file></files>";
    RecordingHandler handler;
    ExpatParser parser;
    EXPECT_TRUE(parser.parseXMLData(handler, doc.data(), static_cast<int>(doc.size())));
    // A self-closing element gives both a start and an end event, the newline between the two
    // elements arrives as text, single-quoted values read like double-quoted ones, and "&amp;" is
    // delivered as "&".
    EXPECT_EQ((Events{"<files>", "<file md5=0123 name=a.png size=12>", "</file>", "text:\n", "<file name=b>",
                      "text:x&y", "</file>", "</files>"}),
              handler.events);
}

TEST(ExpatParserTest, BufferFailuresAreQuiet)
{
    struct Case
    {
        const char* doc;
        int length;
    } cases[] = {
        {"<a><b></a>", 10}, // mismatched
        {"<a>", 3},         // not closed
        {"", 0},            // no element
        {"<a/><b/>", 8},    // two roots
        {"<a/>", -1},       // bad length
    };
    // Each bad buffer, including a negative length, gives false, and the empty capture shows the
    // buffer path writes no log line.
    for (const Case& c : cases)
    {
        RecordingHandler handler;
        LogCapture log;
        EXPECT_FALSE(ExpatParser().parseXMLData(handler, c.doc, c.length)) << c.doc;
        EXPECT_EQ("", log.text()) << c.doc;
    }

    // What arrived before the error stays received.
    RecordingHandler handler;
    const std::string broken = "<m><file name='a'/><file name='b'/><oops";
    EXPECT_FALSE(ExpatParser().parseXMLData(handler, broken.data(), static_cast<int>(broken.size())));
    // There is no "</m>": events delivered before the unfinished "<oops" are kept, and parsing
    // stops at the error.
    EXPECT_EQ((Events{"<m>", "<file name=a>", "</file>", "<file name=b>", "</file>"}), handler.events);
}

TEST(ExpatParserTest, FragmentGetsAWrapperRoot)
{
    ExpatParser parser;
    RecordingHandler twoElements;
    EXPECT_TRUE(parser.parseXMLString(twoElements, "<font color='red'>hi</font><br/>"));
    // The wrapper root never reaches the handler, so two sibling elements parse as one document
    // and only their own events are recorded.
    EXPECT_EQ((Events{"<font color=red>", "text:hi", "</font>", "<br>", "</br>"}), twoElements.events);

    RecordingHandler plain;
    EXPECT_TRUE(parser.parseXMLString(plain, "just text"));
    EXPECT_EQ((Events{"text:just text"}), plain.events);

    RecordingHandler empty;
    // An empty fragment becomes an empty wrapper, which parses with no events.
    EXPECT_TRUE(parser.parseXMLString(empty, ""));
    EXPECT_TRUE(empty.events.empty());
}

TEST(ExpatParserTest, LongFragmentAndEntities)
{
    std::string text(5000, 'a');
    text[2500] = '&';
    std::string markup = text.substr(0, 2500) + "&amp;" + text.substr(2501);
    RecordingHandler handler;
    // The text runs past 5000 bytes with an entity in the middle, so expat may deliver it in
    // several chunks; the handler's joining must still give exactly start, one text line, end.
    EXPECT_TRUE(ExpatParser().parseXMLString(handler, "<p>" + markup + "</p>"));
    ASSERT_EQ(3u, handler.events.size());
    EXPECT_EQ("text:" + text, handler.events[1]);
}

TEST(ExpatParserTest, ParsesAFileThroughTheFileUtilities)
{
    const std::string path = cocos2d::CCFileUtils::sharedFileUtils()->getWritablePath() + "parse-test.xml";
    // Each write replaces the file, so the second parse sees only the unclosed "<list>" and fails.
    std::ofstream(path, std::ios::binary) << "<list><item id='1'/>tail</list>";
    RecordingHandler handler;
    ExpatParser parser;
    EXPECT_TRUE(parser.parseXMLFile(handler, path.c_str()));
    EXPECT_EQ((Events{"<list>", "<item id=1>", "</item>", "text:tail", "</list>"}), handler.events);

    std::ofstream(path, std::ios::binary) << "<list>";
    EXPECT_FALSE(parser.parseXMLFile(handler, path.c_str()));

    RecordingHandler none;
    LogCapture log;
    // A missing file gives false before any event reaches the handler.
    EXPECT_FALSE(parser.parseXMLFile(none, (path + ".missing").c_str()));
    EXPECT_TRUE(none.events.empty());
}

// Where expat itself puts an error in a bare document; the fragment parse reports it shifted by
// the six bytes of "<root>".
void bareErrorPosition(const std::string& doc, long& column, long& index)
{
    XML_Parser p = XML_ParserCreate(nullptr);
    // XML_FALSE marks the data as not final; "<a>x</b>" still fails at the mismatched end tag, so
    // the position returned is where the error is.
    XML_Parse(p, doc.data(), static_cast<int>(doc.size()), XML_FALSE);
    column = XML_GetCurrentColumnNumber(p);
    index = XML_GetCurrentByteIndex(p);
    XML_ParserFree(p);
}

TEST(ExpatParserTest, FragmentSyntaxErrorIsLoggedAndThrown)
{
    const std::string text = "<a>x</b>";
    long column = 0;
    long index = 0;
    bareErrorPosition(text, column, index);
    // For example, if expat puts the error at column 4 and byte index 4 of the bare text, the
    // fragment message reports 10 and 10. The fragment itself follows the byte index with no
    // separator.
    const std::string expected =
        "ExpatParser::parseXMLString - XML Parsing error 'mismatched tag' at line 1 at column " +
        std::to_string(column + 6) + " at byte index " + std::to_string(index + 6) + text;

    RecordingHandler handler;
    LogCapture log;
    try
    {
        ExpatParser().parseXMLString(handler, text);
        ADD_FAILURE() << "no exception";
    }
    catch (const Poco::Exception& e)
    {
        EXPECT_EQ(expected, e.message());
        // Besides the message text, the exception's code is expected to be zero.
        EXPECT_EQ(0, e.code());
    }
    // The log line has the console format: the "Cocos2d: " prefix and a trailing newline.
    EXPECT_TRUE(log.contains("Cocos2d: " + expected + "\n"));
    // The events before the error are still delivered.
    EXPECT_EQ((Events{"<a>", "text:x"}), handler.events);
}

TEST(ExpatParserTest, FragmentLineNumbersAreTheTextsOwn)
{
    RecordingHandler handler;
    LogCapture log;
    EXPECT_THROW(ExpatParser().parseXMLString(handler, "<a>\n<b>\n</a>"), Poco::Exception);
    EXPECT_TRUE(log.contains("at line 3 "));
}

TEST(ExpatParserTest, FragmentWithPrologIsASyntaxError)
{
    RecordingHandler handler;
    LogCapture log;
    // Inside the wrapper the XML declaration is no longer at the start of the document, so it is a
    // syntax error and is thrown.
    EXPECT_THROW(ExpatParser().parseXMLString(handler, "<?xml version='1.0'?><a/>"), Poco::Exception);
}

TEST(ExpatParserTest, FragmentLeftOpenIsFalseWithoutLog)
{
    RecordingHandler handler;
    LogCapture log;
    // An unclosed element is not a syntax error here: the call returns false without a throw or a
    // log line, and the events received are kept.
    EXPECT_FALSE(ExpatParser().parseXMLString(handler, "<a>text"));
    EXPECT_EQ("", log.text());
    EXPECT_EQ((Events{"<a>", "text:text"}), handler.events);
}

class ThrowingHandler : public XMLHandler
{
public:
    void elementStart(const std::string& element, const XMLAttributes&) override
    {
        // The count goes up before the throw, so it includes the "stop" element.
        ++starts;
        if (element == "stop")
        {
            throw std::runtime_error("handler failed");
        }
    }
    int starts = 0;
};

TEST(ExpatParserTest, HandlerExceptionStopsTheParseAndPassesOn)
{
    const std::string doc = "<r><a/><stop/><b/><c/></r>";
    ThrowingHandler data;
    EXPECT_THROW(ExpatParser().parseXMLData(data, doc.data(), static_cast<int>(doc.size())),
                 std::runtime_error);
    // r, a and stop were started; b and c never were.
    EXPECT_EQ(3, data.starts);

    ThrowingHandler fragment;
    LogCapture log;
    EXPECT_THROW(ExpatParser().parseXMLString(fragment, "<a/><stop/><b/>"), std::runtime_error);
    // Only a and stop are counted, since the wrapper root is not passed to the handler; the empty
    // capture shows a handler exception is passed on without being logged.
    EXPECT_EQ(2, fragment.starts);
    EXPECT_EQ("", log.text());
}

// ---------------------------------------------------------------------------------------------

XMLAttributes attributesWith(const std::string& name, const std::string& value)
{
    XMLAttributes attributes;
    attributes.add(name, value);
    return attributes;
}

TEST(XMLAttributesTest, BoolReadsOnlyTheFourWords)
{
    struct Case
    {
        const char* value;
        bool def;
        bool expected;
    } cases[] = {
        {"1", false, true},     {"true", false, true}, {"0", true, false},
        {"false", true, false}, {"yes", false, false}, {"yes", true, true},
        {"TRUE", false, false}, {" 1", false, false},  {"", true, true},
    };
    for (const Case& c : cases)
    {
        // Only "1", "true", "0" and "false" are read, with case and spaces significant. Any other
        // value, including an empty one, gives the default.
        EXPECT_EQ(c.expected, attributesWith("v", c.value).getValueAsBool("v", c.def)) << c.value;
    }
}

TEST(XMLAttributesTest, NumbersReadLikeAStream)
{
    struct IntCase
    {
        const char* value;
        int expected;
    } ints[] = {
        {" 42 ", 42}, {"-7", -7},  {"+5", 5}, {"12px", 12},
        {"0x10", 0},  {"abc", 99}, {"", 99},  {"99999999999", 99},
    };
    for (const IntCase& c : ints)
    {
        // Leading spaces and a sign are accepted and trailing characters are ignored. "0x10" reads
        // only its "0", while no digits at all or a value too large for int give the default.
        EXPECT_EQ(c.expected, attributesWith("v", c.value).getValueAsInteger("v", 99)) << c.value;
    }

    struct FloatCase
    {
        const char* value;
        float expected;
    } floats[] = {
        {"1.5e2", 150.0f}, {"2.5px", 2.5f}, {" -0.25", -0.25f}, {"x1", -1.0f}, {"", -1.0f},
    };
    for (const FloatCase& c : floats)
    {
        // Exponents are read and trailing units are dropped; a value that does not start with a
        // number gives the default.
        EXPECT_FLOAT_EQ(c.expected, attributesWith("v", c.value).getValueAsFloat("v", -1.0f)) << c.value;
    }
}

TEST(XMLAttributesTest, MissingAttributes)
{
    XMLAttributes attributes;
    attributes.add("b", "2");
    attributes.add("a", "1");
    // Adding an existing name replaces its value and does not add a second entry, and names are
    // kept sorted, so "a" is at index 0 and b's value "3" is at index 1.
    attributes.add("b", "3");
    EXPECT_EQ(2u, attributes.getCount());
    EXPECT_TRUE(attributes.exists("a"));
    EXPECT_EQ("a", attributes.getName(0));
    EXPECT_EQ("3", attributes.getValue(1));
    attributes.remove("a");
    // Removing a name that is not there is accepted with no effect.
    attributes.remove("nothing");
    EXPECT_FALSE(attributes.exists("a"));

    {
        LogCapture log;
        EXPECT_EQ(7, attributes.getValueAsInteger("x", 7));
        EXPECT_TRUE(attributes.getValueAsBool("x", true));
        EXPECT_FLOAT_EQ(1.5f, attributes.getValueAsFloat("x", 1.5f));
        EXPECT_EQ("d", attributes.getValueAsString("x", "d"));
        EXPECT_EQ("3", attributes.getValueAsString("b", "d"));
        // The typed and string getters fall back to their default silently when the name is
        // missing.
        EXPECT_EQ("", log.text());
    }
    {
        LogCapture log;
        EXPECT_EQ("", attributes.getValue("x"));
        // The expected log line ends right after the opening quote, with no name after it.
        EXPECT_EQ("Cocos2d: XMLAttributes::getValue - no value exists for an attribute named '\n",
                  log.text());
    }
    {
        LogCapture log;
        EXPECT_EQ("", attributes.getName(5));
        // The cast selects the index overload; after "a" was removed only index 0 remains, so
        // index 1 is out of range, like index 5.
        EXPECT_EQ("", attributes.getValue(static_cast<size_t>(1)));
        EXPECT_TRUE(log.contains(
            "XMLAttributes::getName - The specified index is out of range for this XMLAttributes block."));
        EXPECT_TRUE(log.contains(
            "XMLAttributes::getValue - The specified index is out of range for this XMLAttributes block."));
    }
}

} // namespace
