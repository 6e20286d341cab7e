/*
 * Table-driven checks of splitString, splitPath and the UTF-8/UTF-16 converters, each case giving
 * the input and the exact expected output, including the replacement rules for malformed UTF-8 and
 * the empty result for unpaired UTF-16 surrogates.
 */
#include "StringUtil.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

typedef std::vector<std::string> Pieces;
typedef std::basic_string<unsigned short> U16;

TEST(StringUtilTest, SplitStringCases)
{
    // Runs of delimiters collapse and leading or trailing ones yield no empty piece; maxSplits 0
    // means no limit, otherwise the rest after that many splits stays whole with its delimiters,
    // as "a,,b,,c" with 1 gives "a" and "b,,c". Empty input yields one empty piece, but input made
    // only of delimiters yields none.
    struct Case
    {
        const char* str;
        const char* delimiters;
        unsigned int maxSplits;
        Pieces expected;
    } cases[] = {
        {"a,b,,c", ",", 0, {"a", "b", "c"}},
        {",a,b", ",", 1, {"a,b"}},
        {"a,b,c", ",", 1, {"a", "b,c"}},
        {"a,b,c", ",", 2, {"a", "b", "c"}},
        {"a,,b,,c", ",", 1, {"a", "b,,c"}},
        {"", ",", 0, {""}},
        {",,,", ",", 0, {}},
        {",,,", ",", 2, {}},
        {"a;b c", "; ", 0, {"a", "b", "c"}},
        {",,a,,", ",", 0, {"a"}},
        {"abc", ",", 0, {"abc"}},
        {"abc", "", 0, {"abc"}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.expected, splitString(c.str, c.delimiters, c.maxSplits))
            << "'" << c.str << "' max " << c.maxSplits;
    }
}

TEST(StringUtilTest, SplitPathCases)
{
    struct Case
    {
        const char* path;
        const char* directory;
        const char* fileName;
    } cases[] = {
        {"dir/sub/file.png", "dir/sub/", "file.png"},
        {"file.png", "", "file.png"},
        {"dir/", "dir/", ""},
        {"/abs.png", "/", "abs.png"},
        {"win\\dir\\a.png", "", "win\\dir\\a.png"},
        {"", "", ""},
    };
    for (const Case& c : cases)
    {
        // Both outputs start as "stale", so each case proves that splitPath assigns them, even to
        // empty strings; only '/' separates, so the backslash path is all file name.
        std::string directory = "stale";
        std::string fileName = "stale";
        splitPath(c.path, directory, fileName);
        EXPECT_EQ(c.directory, directory) << c.path;
        EXPECT_EQ(c.fileName, fileName) << c.path;
    }
}

TEST(StringUtilTest, Utf8ToUtf16)
{
    // Bad bytes are replaced one for one: the truncated three-byte sequence after 'x' gives two
    // replacements, and the overlong, surrogate and above-U+10FFFF forms give one per byte.
    struct Case
    {
        std::string utf8;
        U16 utf16;
    } cases[] = {
        {"", {}},
        {"Ab", {'A', 'b'}},
        {"\xC3\xA9", {0xE9}},
        {"\xE4\xB8\xAD\xE6\x96\x87", {0x4E2D, 0x6587}},
        {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
        {std::string("a\0b", 3), {'a', 0, 'b'}},
        // Malformed input: each offending byte becomes U+FFFD and decoding resynchronises.
        {"\xC3", {0xFFFD}},
        {"x\xE2\x82", {'x', 0xFFFD, 0xFFFD}},
        {"\xC0\x80", {0xFFFD, 0xFFFD}},
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
        {"\x80z", {0xFFFD, 'z'}},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(c.utf16 == utf8ToUtf16(c.utf8)) << c.utf8;
    }
}

TEST(StringUtilTest, Utf16ToUtf8AndBack)
{
    const std::string text = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80z";
    U16 units = utf8ToUtf16(text);
    // Six units: one each for a, é, the CJK character and z, and a surrogate pair for the
    // four-byte emoji.
    EXPECT_EQ(6u, units.size());
    EXPECT_EQ(text, utf16ToUtf8(units));
    EXPECT_EQ(std::string("\xEF\xBF\xBF", 3), utf16ToUtf8(U16{0xFFFF}));

    // Each input holds an unpaired surrogate; the whole conversion then returns an empty string
    // and logs the failure instead of replacing the unit.
    const U16 invalid[] = {U16{'a', 0xD800}, U16{0xDC00, 'a'}, U16{0xD800, 'a'}};
    for (const U16& units16 : invalid)
    {
        LogCapture log;
        EXPECT_EQ("", utf16ToUtf8(units16));
        EXPECT_TRUE(log.contains("Invalid sequence in conversion input"));
    }
}

} // namespace
