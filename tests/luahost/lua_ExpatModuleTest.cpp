// The "expat" Lua module: handler events, stopping, parse errors and file reads.
#include "lua_module_test.h"

namespace
{

class ExpatModuleTest : public LuaModuleTest
{
protected:
    void SetUp() override
    {
        // Attribute names are sorted because pairs gives no order; onStart returns startResult,
        // plus startSecond when that is set, so tests can steer what a handler answers; parse
        // returns the number of results and the first two.
        LuaModuleTest::SetUp();
        // Records the events as lines; consecutive text pieces are joined.
        ASSERT_EQ("", run(R"(
            events = {}
            local function add(line, isText)
                if isText and lastWasText then
                    events[#events] = events[#events] .. line
                else
                    events[#events + 1] = isText and ('text ' .. line) or line
                end
                lastWasText = isText
            end
            function onStart(name, attrs)
                local keys = {}
                for k, v in pairs(attrs) do keys[#keys + 1] = k .. '=' .. v end
                table.sort(keys)
                add('start ' .. name .. (#keys > 0 and (' ' .. table.concat(keys, ',')) or ''))
                if startSecond ~= nil then return startResult, startSecond end
                return startResult
            end
            function onEnd(name) add('end ' .. name) end
            function onText(text) add(text, true) end
            function parse(...)
                events = {}
                lastWasText = false
                local results = table.pack(expat.eval(...))
                return results.n, results[1], results[2]
            end
            function joined() return table.concat(events, ' | ') end
        )"));
    }
};

const char* const kDocument =
    "<?xml version=\"1.0\"?>\n<root a=\"1\" b=\"x&amp;y\"><item id=\"7\">hi &amp; bye</item><empty/></root>";

TEST_F(ExpatModuleTest, EventsInDocumentOrder)
{
    setString("doc", kDocument);
    // A successful parse gives one result, true.
    EXPECT_EQ("1 true",
              str("local n, ok = parse(doc, onStart, onEnd, onText) return n .. ' ' .. tostring(ok)"));
    EXPECT_EQ("start root a=1,b=x&y | start item id=7 | text hi & bye | end item | start empty | end empty | "
              "end root",
              str("return joined()"));
}

TEST_F(ExpatModuleTest, OnlyTheHandlersGivenAreCalled)
{
    setString("doc", kDocument);
    // Nil handlers are skipped: only end events are recorded here, and with no handlers at all
    // nothing is.
    ASSERT_EQ("", run("parse(doc, nil, onEnd)"));
    EXPECT_EQ("end item | end empty | end root", str("return joined()"));
    ASSERT_EQ("", run("parse(doc, nil, nil, onText)"));
    EXPECT_EQ("text hi & bye", str("return joined()"));
    ASSERT_EQ("", run("parse(doc)"));
    EXPECT_EQ("", str("return joined()"));
}

TEST_F(ExpatModuleTest, AHandlerAnsweringTrueStopsTheEvents)
{
    setString("doc", kDocument);
    ASSERT_EQ("", run("startResult = true"));
    // Answering true from the first start handler stops all later events, yet eval still returns
    // its single true.
    EXPECT_EQ("1 true",
              str("local n, ok = parse(doc, onStart, onEnd, onText) return n .. ' ' .. tostring(ok)"));
    EXPECT_EQ("start root a=1,b=x&y", str("return joined()"));

    // A second result keeps the events going.
    ASSERT_EQ("", run("startSecond = 2"));
    ASSERT_EQ("", run("parse(doc, onStart, onEnd, onText)"));
    // Seven events, the full list, so true together with a second result does not stop.
    EXPECT_EQ(7, num("return #events"));

    // After a stop the rest is still parsed: a later syntax error is reported.
    ASSERT_EQ("", run("startSecond = nil"));
    setString("bad", "<a><b></a>");
    // Two results, nil and a message: the stop silences the handlers, but the parse runs on to the
    // mismatched tag.
    EXPECT_EQ("2 nil",
              str("local n, ok = parse(bad, onStart, onEnd, onText) return n .. ' ' .. tostring(ok)"));
    EXPECT_EQ("start a", str("return joined()"));
}

TEST_F(ExpatModuleTest, SyntaxErrorsGiveNilAndTheMessage)
{
    setString("bad", "<a>\n<b>");
    LogCapture log;
    ASSERT_TRUE(call("return select(3, parse(bad, onStart, onEnd, onText))", 1));
    std::string message = lua_tostring(L, -1);
    lua_pop(L, 1);
    // The message quotes the whole input between data[[ and ]] with a CR LF on each side, then
    // gives the parser's error text and line number; the same text is logged.
    EXPECT_EQ("parsing data[[\r\n<a>\n<b>\r\n]] error:no element found at line 2", message);
    EXPECT_TRUE(log.contains(message));
    // Events up to the error were delivered.
    EXPECT_EQ("start a | text \n | start b", str("return joined()"));
}

TEST_F(ExpatModuleTest, TheMessageHoldsTheInputsBytes)
{
    // An embedded NUL must be kept in the message; the 35-byte prefix is 16 bytes before the
    // input, its 8 bytes and 11 after.
    setString("bad", std::string("<a>\0</a>", 8));
    ASSERT_TRUE(call("return select(3, parse(bad))", 1));
    size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    std::string message(s, len);
    lua_pop(L, 1);
    EXPECT_EQ(0u, message.find(std::string("parsing data[[\r\n<a>\0</a>\r\n]] error:", 35))) << message;
}

TEST_F(ExpatModuleTest, HandlerErrorsAreReportedAndTheParseGoesOn)
{
    setString("doc", kDocument);
    ASSERT_EQ("", run("count = 0 function failing() count = count + 1 error('handler broke') end"));
    {
        LogCapture log;
        EXPECT_EQ("1 true", str("local n, ok = parse(doc, failing) return n .. ' ' .. tostring(ok)"));
        EXPECT_TRUE(log.contains("[LUA ERROR] ")) << log.text();
        EXPECT_TRUE(log.contains("handler broke"));
    }
    // Three calls, one for each start tag (root, item and empty); each error is logged and parsing
    // continues to a true result.
    EXPECT_EQ(3, num("return count"));

    // The message handler sees the errors when it is there; a non-function handler fails alike.
    ASSERT_EQ("", run("seen = {} function __G__TRACKBACK__(e) seen[#seen + 1] = tostring(e) return e end"));
    EXPECT_EQ("1 true", str("local n, ok = parse(doc, 5) return n .. ' ' .. tostring(ok)"));
    EXPECT_EQ(3, num("return #seen"));
    // A handler of 5 fails as a call, and each failure passes through __G__TRACKBACK__ when that
    // global exists.
    EXPECT_NE(std::string::npos, str("return seen[1]").find("attempt to call a number value"));
}

TEST_F(ExpatModuleTest, LoadReadsThroughTheSharedFileUtils)
{
    writeFile("doc.xml", kDocument);
    setString("file", path("doc.xml"));
    // Loading from a file gives the same seven events as parsing the text.
    EXPECT_EQ("true", str("return tostring(expat.load(file, onStart, onEnd, onText))"));
    EXPECT_EQ(7, num("return #events"));

    LogCapture log;
    setString("missing", path("missing.xml"));
    // A missing file returns nil and a message naming the path, which is also logged.
    ASSERT_TRUE(call("return expat.load(missing, onStart)", 2));
    EXPECT_TRUE(lua_isnil(L, -2));
    EXPECT_EQ("error open xml:" + path("missing.xml"), lua_tostring(L, -1));
    lua_pop(L, 2);
    EXPECT_TRUE(log.contains("error open xml:" + path("missing.xml")));
}

TEST_F(ExpatModuleTest, ArgumentsMustBeStrings)
{
    // Non-string first arguments are Lua argument errors that name eval or load.
    EXPECT_EQ("bad argument #1 to 'eval' (string expected, got table)", run("expat.eval({})"));
    EXPECT_EQ("bad argument #1 to 'load' (string expected, got nil)", run("expat.load(nil, onStart)"));
}

} // namespace
