// The "xml" Lua module (LuaXml interface): parsing into tables, text output, search, building,
// codes, and files.
#include "lua_module_test.h"

namespace
{

class XmlModuleTest : public LuaModuleTest
{
};

const char* const kXmlDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- a comment <with> brackets -->
<config version="2" name="a &amp; b">
    <server host="127.0.0.1" port='8080'/>
    <greeting lang="en">  Hello &lt;world&gt; &#20013;&#x41;  </greeting>
    <items>
        <item id="1">one</item>
        <item id="2">two<![CDATA[ <raw> & ]]>three</item>
    </items>
</config>
<second/>)";

// Element tables keep the tag at index 0, attributes under string keys and children at 1..n, so
// each check below reads one of those three places.
TEST_F(XmlModuleTest, EvalBuildsTables)
{
    setString("text", kXmlDocument);
    ASSERT_EQ("", run("doc = xml.eval(text)"));
    // The tag comes from the first element after the prolog and the comment; "&amp;" in the name
    // attribute is decoded to "&".
    EXPECT_EQ("config", str("return doc[0]"));
    EXPECT_EQ("2|a & b", str("return doc.version .. '|' .. doc.name"));
    // Whitespace-only text between child elements adds no entries, so config's length counts only
    // server, greeting and items.
    EXPECT_EQ(3, num("return #doc")); // only the first top-level element counts
    // A self-closing element has length 0, and a single-quoted attribute value is read like a
    // double-quoted one.
    EXPECT_EQ("server 127.0.0.1 8080 0",
              str("local s = doc[1] return s[0]..' '..s.host..' '..s.port..' '..#s"));
    // Text is trimmed and decoded, numeric references included.
    EXPECT_EQ("Hello <world> \xE4\xB8\xAD"
              "A",
              str("return doc[2][1]"));
    // CDATA becomes its own child between the surrounding text pieces, giving "two", " <raw> & ",
    // "three": its spaces are kept and its "<" and "&" are not decoded.
    EXPECT_EQ("two| <raw> & |three", str("local i = doc[3][2] return i[1]..'|'..i[2]..'|'..i[3]"));
    // Every element has the module as its methods.
    EXPECT_EQ("true", str("return tostring(getmetatable(doc[3][1]).__index == xml)"));
}

TEST_F(XmlModuleTest, EvalOfTextWithoutElementsIsNil)
{
    // None of these inputs holds an element, so eval returns nil rather than an empty table; a
    // prolog or a comment alone does not count.
    for (const char* text : {"", "just text", "<!-- only a comment -->", "<?xml version=\"1.0\"?>"})
    {
        setString("text", text);
        EXPECT_EQ("<nil>", str("return xml.eval(text)")) << text;
    }
}

TEST_F(XmlModuleTest, LenientParsing)
{
    // Each pair is an input and its describe() rendering: the tag, then children after ":" joined
    // by ",", then sorted attributes after "|".
    const std::pair<const char*, const char*> cases[] = {
        // Unclosed elements end with the input; the root is still returned.
        {"<a><b>text", "a:b:text"},
        // Closing tags are not matched by name.
        {"<a><b></c>after</a>", "a:b,after"},
        // Unknown entities stay as they are; attributes without values are dropped.
        {"<a flag x=\"&unknown;\">&nbsp;</a>", "a:&nbsp;|x=&unknown;"},
        {"<a/>", "a"},
    };
    // describe recurses into child tables, so "a:b,after" shows that "</c>" closed b despite its
    // name and "after" became a's second child.
    ASSERT_EQ("", run(R"(
        function describe(e)
            local parts = {}
            for i, v in ipairs(e) do parts[#parts + 1] = type(v) == 'table' and describe(v) or v end
            local attrs = {}
            for k, v in pairs(e) do if type(k) == 'string' then attrs[#attrs + 1] = k .. '=' .. v end end
            table.sort(attrs)
            local s = e[0]
            if #parts > 0 then s = s .. ':' .. table.concat(parts, ',') end
            if #attrs > 0 then s = s .. '|' .. table.concat(attrs, ',') end
            return s
        end)"));
    for (const auto& c : cases)
    {
        setString("text", c.first);
        EXPECT_EQ(c.second, str("return describe(xml.eval(text))")) << c.first;
    }
}

TEST_F(XmlModuleTest, StrWritesElementsAttributesAndContent)
{
    // The document mixes attribute kinds: a string that needs escaping, a number, and a plain
    // table (nested), which str writes as a child element named by its key.
    ASSERT_EQ("", run(R"(
        doc = xml.new('root')
        doc.b = 'x<y'
        doc.a = 1
        doc:append('empty')
        local one = doc:append('one')
        one[1] = 'a & b'
        local many = doc:append('many')
        many[1] = 'first'
        many[2] = xml.new('inner')
        doc.nested = {k = 'v'}
    )"));
    // Attributes come out sorted by name (a before b although b was set first), and each level
    // indents two spaces. A childless element self-closes, a lone text child stays on its tag's
    // line, and mixed children take one line each.
    EXPECT_EQ("<root a=\"1\" b=\"x&lt;y\">\n"
              "  <empty />\n"
              "  <one>a &amp; b</one>\n"
              "  <many>\n"
              "    first \n"
              "    <inner />\n"
              "  </many>\n"
              "  <nested k=\"v\" />\n"
              "</root>\n",
              str("return xml.str(doc)"));
    // The module function, tostring through the metatable and the method call all give the same
    // text.
    EXPECT_EQ("true", str("return tostring(tostring(doc) == xml.str(doc) and doc:str() == xml.str(doc))"));
    // A non-table value is written as an element named by its Lua type; the second argument is the
    // nesting level, so level 2 gives four spaces.
    EXPECT_EQ("    <number> 5 </number>\n", str("return xml.str(5, 2)"));
    // The third argument names a table that has nothing at index 0.
    EXPECT_EQ("<t />\n", str("return xml.str({}, 0, 't')"));
    EXPECT_EQ("<nil>", str("return xml.str(nil)"));
}

TEST_F(XmlModuleTest, StrOfEvalGivesTheSameDocument)
{
    // Adjacent text pieces (around character data) would come back joined; mixed content
    // separated by elements comes back as it was.
    setString("text",
              "<config version=\"2\" name=\"a &amp; b\"><server host=\"h\" port='1'/>"
              "<greeting>Hello &lt;world&gt; &#20013;</greeting><mixed>a<b k=\"&quot;\"/>c</mixed></config>");
    // Parsing the written form again and comparing both written forms checks that str escapes
    // every character eval decodes: "&", "<", ">" and the quote.
    ASSERT_EQ("", run("doc = xml.eval(text); again = xml.eval(xml.str(doc))"));
    EXPECT_EQ(str("return xml.str(doc)"), str("return xml.str(again)"));
    EXPECT_EQ("a & b", str("return again.name"));
    // The mixed element keeps three children in order: text, element b, text.
    EXPECT_EQ("a b c",
              str("local m = xml.find(again, 'mixed') return m[1] .. ' ' .. m[2][0] .. ' ' .. m[3]"));
    EXPECT_EQ("\"", str("return xml.find(again, 'b').k"));
}

TEST_F(XmlModuleTest, FindSearchesDepthFirst)
{
    setString("text", kXmlDocument);
    ASSERT_EQ("", run("doc = xml.eval(text)"));
    // The search runs in document order, so the first item (id 1) wins over the second.
    EXPECT_EQ("1", str("return xml.find(doc, 'item').id"));
    // An attribute name and value narrow the match; the method form takes the same arguments after
    // the element.
    EXPECT_EQ("two", str("return doc:find('item', 'id', '2')[1]"));
    // A nil tag matches any tag, so only the attribute filter applies and greeting is the first
    // hit.
    EXPECT_EQ("greeting", str("return xml.find(doc, nil, 'lang', 'en')[0]"));
    EXPECT_EQ("config", str("return xml.find(doc, '')[0]")); // an empty tag matches anything
    // A miss by attribute value, a miss by tag and a non-table root all give nil rather than an
    // error.
    EXPECT_EQ("<nil>", str("return xml.find(doc, 'item', 'id', '3')"));
    EXPECT_EQ("<nil>", str("return xml.find(doc, 'missing')"));
    EXPECT_EQ("<nil>", str("return xml.find('not a table', 'item')"));
    // A plain table that is found becomes an element.
    EXPECT_EQ("true",
              str("local t = {[0] = 'x'} return tostring(xml.find(t, 'x') == t and getmetatable(t) ~= nil)"));
}

TEST_F(XmlModuleTest, NewAppendAndTag)
{
    // new() with no argument gives an element without a tag; a table argument turns that table
    // into an element; a string becomes the tag.
    ASSERT_EQ("", run("e = xml.new(); t = xml.new({1, 2}); n = xml.new('n')"));
    EXPECT_EQ("<nil>", str("return e:tag()"));
    EXPECT_EQ("n", str("return n:tag()"));
    // tag with an argument renames the element by setting index 0.
    ASSERT_EQ("", run("n:tag('renamed')"));
    EXPECT_EQ("renamed", str("return n[0]"));
    EXPECT_EQ("true", str("return tostring(getmetatable(t) == getmetatable(n))"));
    // append creates a child element, stores it at the next index and returns it for further
    // setup.
    ASSERT_EQ("", run("child = n:append('c'); child.k = 'v'"));
    EXPECT_EQ("true", str("return tostring(n[1] == child and #n == 1)"));
    EXPECT_EQ("<renamed>\n  <c k=\"v\" />\n</renamed>\n", str("return tostring(n)"));
    EXPECT_EQ("<nil>", str("return xml.tag(5)"));
    // Unlike tag(5), which gives nil, append checks its first argument and raises a standard
    // argument error.
    EXPECT_EQ("bad argument #1 to 'append' (table expected, got number)", run("xml.append(5, 'x')"));
    EXPECT_EQ(0, num("return xml.TAG"));
}

TEST_F(XmlModuleTest, RegisteredCodesDecodeAndEncode)
{
    // registerCode pairs decoded text with a code: eval turns the code into the text and str turns
    // the text back into the code.
    ASSERT_EQ("", run("xml.registerCode('\\194\\169', '&copy;')"));
    EXPECT_EQ("\xC2\xA9 2024", str("return xml.eval('<a>&copy; 2024</a>')[1]"));
    // On output the registered code is applied alongside the built-in "&amp;" escape.
    EXPECT_EQ("<a>&copy; &amp;</a>\n", str("return xml.str(xml.new({[0] = 'a', '\\194\\169 &'}))"));
    // Registering the same decoded text again replaces its code.
    ASSERT_EQ("", run("xml.registerCode('\\194\\169', '&#169;')"));
    EXPECT_EQ("<a>&#169;</a>\n", str("return xml.str(xml.new({[0] = 'a', '\\194\\169'}))"));
    EXPECT_EQ("bad argument #2 to 'registerCode' (string expected, got no value)",
              run("xml.registerCode('x')"));
}

TEST_F(XmlModuleTest, DecodingIsOnePass)
{
    // "&amp;lt;" is an ampersand followed by "lt;", not "<".
    EXPECT_EQ("&lt;", str("return xml.eval('<a>&amp;lt;</a>')[1]"));
    // Writing escapes the decoded "&" again, so "&lt;" text comes out as "&amp;lt;", the same as
    // the input.
    EXPECT_EQ("<a>&amp;lt;</a>\n", str("return xml.str(xml.eval('<a>&amp;lt;</a>'))"));
}

TEST_F(XmlModuleTest, SaveAndLoadFiles)
{
    setString("file", path("out.xml"));
    ASSERT_EQ("", run("doc = xml.new('root'); doc.k = 'v'; doc:append('child')[1] = 'text'"));
    EXPECT_EQ("true", str("return tostring(doc:save(file))"));
    std::string saved = readFile("out.xml");
    // The saved file must begin (offset 0) with the prolog line, ahead of the document str writes.
    EXPECT_EQ(0u, saved.find("<?xml version=\"1.0\"?>\n")) << saved;
    EXPECT_NE(std::string::npos, saved.find("<child>text</child>"));
    EXPECT_EQ("root v text", str("local d = xml.load(file) return d[0] .. ' ' .. d.k .. ' ' .. d[1][1]"));

    setString("missing", path("missing.xml"));
    // The parentheses keep only load's first result, nil; select(2, ...) below reads the message,
    // which holds the path in brackets.
    EXPECT_EQ("<nil>", str("return (xml.load(missing))"));
    EXPECT_EQ("xml.load: cannot read file[" + path("missing.xml") + "]",
              str("return select(2, xml.load(missing))"));
    setString("unwritable", path("no/such/folder/out.xml"));
    // Saving into a folder that does not exist gives nil instead of raising.
    EXPECT_EQ("<nil>", str("return (xml.save(doc, unwritable))"));
}

TEST_F(XmlModuleTest, TablesThatContainThemselvesAreLuaErrors)
{
    // The table refers to itself both as a child and as an attribute value, so each walk would
    // never end.
    ASSERT_EQ("", run("loop = xml.new('loop'); loop[1] = loop; loop.attr = loop"));
    // str and find stop at a nesting limit and raise a Lua error rather than recursing without
    // end.
    EXPECT_NE(std::string::npos, run("xml.str(loop)").find("nested deeper than"));
    EXPECT_NE(std::string::npos, run("xml.find(loop, 'never')").find("nested deeper than"));
}

TEST_F(XmlModuleTest, DeepDocumentsParse)
{
    std::string text;
    // This builds 5000 nested, never-closed "<d>" tags; the parse must get through this depth, and
    // each level sits at index 1 of the one above.
    for (int i = 0; i < 5000; ++i)
    {
        text += "<d>";
    }
    setString("text", text);
    EXPECT_EQ("d", str("return xml.eval(text)[0]"));
    EXPECT_EQ("d", str("return xml.eval(text)[1][1][1][0]"));
}

} // namespace
