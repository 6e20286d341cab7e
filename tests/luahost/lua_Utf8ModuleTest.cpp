// The "utf8" Lua module: UTF-16 as little-endian byte strings.
#include "lua_module_test.h"

namespace
{

class Utf8ModuleTest : public LuaModuleTest
{
};

struct ConversionCase
{
    const char* function;
    std::string input;
    std::string output;
};

TEST_F(Utf8ModuleTest, Conversions)
{
    const ConversionCase cases[] = {
        {"utf8_to_utf16", "", ""},
        {"utf8_to_utf16", "A", bytesOf({0x41, 0x00})},
        {"utf8_to_utf16", "\xE4\xB8\xAD", bytesOf({0x2D, 0x4E})},
        // Above U+FFFF: a surrogate pair, so the text comes back whole.
        {"utf8_to_utf16", "\xF0\x9F\x98\x80", bytesOf({0x3D, 0xD8, 0x00, 0xDE})},
        // A byte that starts no sequence, and a sequence cut short, are U+FFFD; nothing past the
        // string is read.
        {"utf8_to_utf16",
         "\xFF"
         "A",
         bytesOf({0xFD, 0xFF, 0x41, 0x00})},
        {"utf8_to_utf16", "\xE4\xB8", bytesOf({0xFD, 0xFF, 0xFD, 0xFF})},
        {"utf8_to_utf16", std::string("a\0b", 3), bytesOf({0x61, 0x00, 0x00, 0x00, 0x62, 0x00})},
        {"utf16_to_utf8", "", ""},
        {"utf16_to_utf8", bytesOf({0x2D, 0x4E}), "\xE4\xB8\xAD"},
        // An odd last byte is not a unit.
        {"utf16_to_utf8", bytesOf({0x41, 0x00, 0x42}), "A"},
        {"utf16_to_utf8", bytesOf({0x3D, 0xD8, 0x00, 0xDE}), "\xF0\x9F\x98\x80"},
        // A zero unit ends the text.
        {"utf16_to_utf8", bytesOf({0x41, 0x00, 0x00, 0x00, 0x42, 0x00}), "A"},
    };
    for (const ConversionCase& c : cases)
    {
        setString("input", c.input);
        EXPECT_EQ(hexOf(c.output), hexOf(str(std::string("return utf8.") + c.function + "(input)")))
            << c.function << " of " << hexOf(c.input);
    }
}

TEST_F(Utf8ModuleTest, LoneSurrogatesGiveTheEmptyString)
{
    for (const std::string& input :
         {bytesOf({0x00, 0xD8}), bytesOf({0x41, 0x00, 0x00, 0xDC}), bytesOf({0x00, 0xD8, 0x41, 0x00})})
    {
        LogCapture log;
        setString("input", input);
        EXPECT_EQ("", str("return utf8.utf16_to_utf8(input)"));
        EXPECT_TRUE(log.contains("Invalid sequence in conversion input")) << hexOf(input);
    }
}

TEST_F(Utf8ModuleTest, Utf16CharKeepsTheLow16Bits)
{
    const std::pair<const char*, std::string> cases[] = {
        {"0x4E2D", bytesOf({0x2D, 0x4E})}, {"0x12345", bytesOf({0x45, 0x23})},
        {"0", bytesOf({0x00, 0x00})},      {"-1", bytesOf({0xFF, 0xFF})},
        {"65.9", bytesOf({0x41, 0x00})},   {"'66'", bytesOf({0x42, 0x00})},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(hexOf(c.second), hexOf(str(std::string("return utf8.utf16_char(") + c.first + ")")))
            << c.first;
    }
}

TEST_F(Utf8ModuleTest, RoundTripOfEveryPlane)
{
    // One character from each range of UTF-8 lengths, and the edges around the surrogates.
    EXPECT_EQ("ok", str("local s = 'A\\127\\194\\128\\223\\191\\224\\160\\128\\237\\159\\191\\238\\128\\128"
                        "\\239\\191\\189\\240\\144\\128\\128\\244\\143\\191\\191' "
                        "local u = utf8.utf8_to_utf16(s) "
                        "assert(#u == 2 * 12, #u) "
                        "assert(utf8.utf16_to_utf8(u) == s) return 'ok'"));
}

TEST_F(Utf8ModuleTest, InputIsTheLastArgument)
{
    EXPECT_EQ(hexOf(bytesOf({0x41, 0x00})), hexOf(str("return utf8.utf16_char(1, 0x41)")));
    EXPECT_EQ("B", str("return utf8.utf16_to_utf8('ignored', 'B\\0')"));
}

TEST_F(Utf8ModuleTest, NonStringsAreArgumentErrors)
{
    EXPECT_EQ("bad argument #1 to 'utf8_to_utf16' (string expected, got table)",
              run("utf8.utf8_to_utf16({})"));
    EXPECT_EQ("bad argument #1 to 'utf16_to_utf8' (string expected, got no value)",
              run("utf8.utf16_to_utf8()"));
    EXPECT_EQ("bad argument #1 to 'utf16_char' (number expected, got boolean)", run("utf8.utf16_char(true)"));
}

} // namespace
