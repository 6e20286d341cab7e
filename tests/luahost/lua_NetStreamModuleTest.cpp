// The "NetStream" Lua module: every type code with its boundary values (numbers wrap at 32 bits
// as a 32-bit Lua wraps them), reads past the end, argument errors, and stream ownership.
#include "lua_module_test.h"

#include "MemoryDataStream.h"
#include "NetStream.h"

namespace
{

class NetStreamModuleTest : public LuaModuleTest
{
};

// One row: a value written with a type code, the exact bytes it produces, and the value it reads
// back as.
struct ValueCase
{
    // The type code passed to writeValue and readValue, from 1 to 11.
    int code;
    const char* value;    // Lua expression written
    const char* bytes;    // what getWriteData gives, in hex
    const char* readBack; // Lua expression that readValue must equal
};

// Codes 2 and 5 read back unsigned and codes 3 and 4 signed; both 6 and 7 read back signed 32-bit.
// Numbers keep their low bits, so 300 under code 2 is 0x2C = 44, and 2^32 + 5 under code 6 is 5.
// Code 8 is a 4-byte float and 11 an 8-byte double. Code 9 truncates toward zero (-2.5 becomes
// -2). Code 10 writes a 2-byte count and stops at the first zero byte.
const ValueCase kValueCases[] = {
    {1, "true", "01", "true"},
    {1, "0", "01", "true"}, // 0 is true in Lua
    {1, "false", "00", "false"},
    {1, "nil", "00", "false"},
    {2, "255", "FF", "255"},
    {2, "300", "2C", "44"},
    {2, "-1", "FF", "255"},
    {2, "256", "00", "0"},
    {3, "127", "7F", "127"},
    {3, "-128", "80", "-128"},
    {3, "128", "80", "-128"},
    {3, "255", "FF", "-1"},
    {4, "32767", "7F FF", "32767"},
    {4, "-32768", "80 00", "-32768"},
    {4, "32768", "80 00", "-32768"},
    {4, "65535", "FF FF", "-1"},
    {5, "0x1234", "12 34", "0x1234"},
    {5, "65535", "FF FF", "65535"},
    {5, "-1", "FF FF", "65535"},
    {5, "65536", "00 00", "0"},
    {6, "2147483647", "7F FF FF FF", "2147483647"},
    {6, "-2147483648", "80 00 00 00", "-2147483648"},
    {6, "2147483648", "80 00 00 00", "-2147483648"},
    {6, "4294967296 + 5", "00 00 00 05", "5"},
    {6, "2.9", "00 00 00 02", "2"},
    {6, "-2.9", "FF FF FF FE", "-2"},
    {6, "'300'", "00 00 01 2C", "300"},
    {6, "{}", "00 00 00 00", "0"},
    {6, "1/0", "00 00 00 00", "0"},
    {6, "-2^70", "00 00 00 00", "0"},
    {7, "-1", "FF FF FF FF", "-1"},
    {7, "4294967295", "FF FF FF FF", "-1"},
    {7, "2147483648", "80 00 00 00", "-2147483648"},
    {7, "2147483647", "7F FF FF FF", "2147483647"},
    {8, "2.5", "40 20 00 00", "2.5"},
    {8, "-0.0", "80 00 00 00", "0"},
    {8, "1e39", "7F 80 00 00", "1/0"},
    {8, "-1e39", "FF 80 00 00", "-1/0"},
    {8, "16777217", "4B 80 00 00", "16777216"},
    {9, "2^53", "00 20 00 00 00 00 00 00", "2^53"},
    {9, "-1", "FF FF FF FF FF FF FF FF", "-1"},
    {9, "-2.5", "FF FF FF FF FF FF FF FE", "-2"},
    {9, "2^63", "7F FF FF FF FF FF FF FF", "2^63"},
    {9, "-2^63", "80 00 00 00 00 00 00 00", "-2^63"},
    {9, "0/0", "00 00 00 00 00 00 00 00", "0"},
    {10, "'ab'", "00 02 61 62", "'ab'"},
    {10, "''", "00 00", "''"},
    {10, "'a\\0b'", "00 01 61", "'a'"},
    {10, "12", "00 02 31 32", "'12'"},
    {11, "1.5", "3F F8 00 00 00 00 00 00", "1.5"},
    {11, "-1/0", "FF F0 00 00 00 00 00 00", "-1/0"},
    {11, "2^53 + 1", "43 40 00 00 00 00 00 00", "2^53"},
};

class NetStreamValueTest : public NetStreamModuleTest, public testing::WithParamInterface<ValueCase>
{
};

TEST_P(NetStreamValueTest, WritesBytesAndReadsBack)
{
    const ValueCase& c = GetParam();
    std::string code = std::to_string(c.code);
    // One stream is both written and then read, so reading consumes exactly what was written.
    ASSERT_EQ("", run("s = NetStream.new(); NetStream.writeValue(s, " + code + ", " + c.value + ")"));
    EXPECT_EQ(c.bytes, hexOf(str("return NetStream.getWriteData(s)")));
    // The comparison is done in Lua, so readBack can be an expression such as 1/0. On a mismatch
    // the value actually read is appended to the output.
    EXPECT_EQ("true",
              str("local v = NetStream.readValue(s, " + code + "); return tostring(v == (" + c.readBack +
                  ")) .. (v == (" + c.readBack + ") and '' or (' got ' .. tostring(v)))"));
    // Nothing may be left unread after the value comes back.
    EXPECT_EQ(0, num("return NetStream.getReadSize(s)"));
    run("NetStream.delete(s)");
}

// Each row of the table runs as its own test instance.
INSTANTIATE_TEST_SUITE_P(AllTypes, NetStreamValueTest, testing::ValuesIn(kValueCases));

// Values are packed one after another, big-endian, with no padding. 0x1234 is followed by the
// count 00 02 and then "ab", six bytes in all.
TEST_F(NetStreamModuleTest, ValuesFollowEachOtherInNetworkOrder)
{
    ASSERT_EQ(
        "",
        run("s = NetStream.new(); NetStream.writeValue(s, 5, 0x1234); NetStream.writeValue(s, 10, 'ab')"));
    EXPECT_EQ("12 34 00 02 61 62", hexOf(str("return NetStream.getWriteData(s)")));
    EXPECT_EQ(6, num("return NetStream.getWriteSize(s)"));
    EXPECT_EQ(0x1234, num("return NetStream.readValue(s, 5)"));
    EXPECT_EQ("ab", str("return NetStream.readValue(s, 10)"));
}

TEST_F(NetStreamModuleTest, ReadsReceivedBytes)
{
    // Eight bytes hold 2^53 + 1, then 0x02 and 0x01 are read as booleans, then FF FF FF FE is read
    // as a signed 32-bit value.
    setString("bytes", bytesOf({0x00, 0x20, 0, 0, 0, 0, 0, 0x01, 0x02, 0x01, 0xFF, 0xFF, 0xFF, 0xFE}));
    ASSERT_EQ("", run("s = NetStream.new(bytes)"));
    // 2^53 + 1 has no double: the nearest one is 2^53.
    EXPECT_EQ(9007199254740992.0, num("return NetStream.readValue(s, 9)"));
    EXPECT_EQ("false", str("return tostring(NetStream.readValue(s, 1))")); // byte 2
    EXPECT_EQ("true", str("return tostring(NetStream.readValue(s, 1))"));
    // FF FF FF FE read under code 7 is -2.
    EXPECT_EQ(-2, num("return NetStream.readValue(s, 7)"));
}

struct OverflowCase
{
    int code;
    const char* bytes; // what the stream holds
    const char* message;
};

// Each message names the bytes asked for and the bytes left. A short count or an 8-byte value
// fails before any of it is taken.
const OverflowCase kOverflowCases[] = {
    {1, "", "read 1 bytes overflow , remain 0 readable bytes"},
    {2, "", "read 1 bytes overflow , remain 0 readable bytes"},
    {3, "", "read 1 bytes overflow , remain 0 readable bytes"},
    {4, "\x01", "read 2 bytes overflow , remain 1 readable bytes"},
    {5, "\x01", "read 2 bytes overflow , remain 1 readable bytes"},
    {6, "\x01\x02\x03", "read 4 bytes overflow , remain 3 readable bytes"},
    {7, "\x01\x02\x03", "read 4 bytes overflow , remain 3 readable bytes"},
    {8, "\x01\x02\x03", "read 4 bytes overflow , remain 3 readable bytes"},
    {9, "\x01\x02\x03\x04\x05\x06\x07", "read 8 bytes overflow , remain 7 readable bytes"},
    {10, "\x01", "read 2 bytes overflow , remain 1 readable bytes"},
    // The count is read; the string it announces is not there.
    {10, "\xFF\xFF\x41\x42", "read 65535 bytes overflow , remain 2 readable bytes"},
    {11, "\x01\x02\x03\x04\x05\x06\x07", "read 8 bytes overflow , remain 7 readable bytes"},
};

class NetStreamOverflowTest : public NetStreamModuleTest, public testing::WithParamInterface<OverflowCase>
{
};

TEST_P(NetStreamOverflowTest, ReadPastTheEndIsALuaError)
{
    const OverflowCase& c = GetParam();
    setString("bytes", c.bytes);
    // An empty stream is made with size 0 rather than with an empty string.
    ASSERT_EQ("", run("s = NetStream.new(bytes ~= '' and bytes or 0)"));
    // run reports the module's message after the "ASSERT FAILED ON LUA EXECUTE: " prefix.
    EXPECT_EQ(std::string("ASSERT FAILED ON LUA EXECUTE: ") + c.message,
              run("NetStream.readValue(s, " + std::to_string(c.code) + ")"));
}

INSTANTIATE_TEST_SUITE_P(AllTypes, NetStreamOverflowTest, testing::ValuesIn(kOverflowCases));

TEST_F(NetStreamModuleTest, AFailedReadLeavesTheCursorWhereItWas)
{
    // The count claims 5 bytes but only 2 follow.
    setString("bytes", bytesOf({0x00, 0x05, 0x41, 0x42}));
    ASSERT_EQ("", run("s = NetStream.new(bytes)"));
    EXPECT_NE("", run("NetStream.readValue(s, 10)"));
    // Only the count was consumed; the remaining bytes are still readable.
    EXPECT_EQ(2, num("return NetStream.getReadSize(s)"));
    // The two bytes left, 0x41 and 0x42, read back as the 16-bit value 0x4142.
    EXPECT_EQ(0x4142, num("return NetStream.readValue(s, 5)"));
}

TEST_F(NetStreamModuleTest, NewMakesEmptyOrFilledStreams)
{
    ASSERT_EQ("", run("s = NetStream.new('hello')"));
    EXPECT_EQ(5, num("return NetStream.getReadSize(s)"));
    // The first byte, 'h', reads back under code 2 as 104.
    EXPECT_EQ(104, num("return NetStream.readValue(s, 2)"));
    // getReadData returns the unread bytes without consuming them, so the read size stays 4. reset
    // rewinds the read cursor and returns the stream itself.
    EXPECT_EQ("ello", str("return NetStream.getReadData(s)"));
    EXPECT_EQ(4, num("return NetStream.getReadSize(s)"));
    EXPECT_EQ("true", str("return tostring(NetStream.reset(s) == s)"));
    EXPECT_EQ(5, num("return NetStream.getReadSize(s)"));

    // A numeric string is a size, not content.
    ASSERT_EQ("", run("t = NetStream.new('16')"));
    EXPECT_EQ(0, num("return NetStream.getReadSize(t) + NetStream.getWriteSize(t)"));
    EXPECT_EQ("", str("return NetStream.getWriteData(t)"));

    // Zero-size, default, several arguments and an odd argument all give working streams.
    for (const char* args : {"0", "", "1, 2", "{}", "true"})
    {
        SCOPED_TRACE(args);
        ASSERT_EQ("", run(std::string("u = NetStream.new(") + args + "); NetStream.writeValue(u, 6, 7)"));
        EXPECT_EQ("00 00 00 07", hexOf(str("return NetStream.getWriteData(u)")));
        run("NetStream.delete(u)");
    }
    // A negative size and a size of 2^40 are both raised as errors.
    EXPECT_NE("", run("NetStream.new(-1)"));
    EXPECT_NE("", run("NetStream.new(2^40)"));
}

TEST_F(NetStreamModuleTest, GrowingStreamsTakeLongWrites)
{
    // A stream that starts with 1 byte of room takes 3000 four-byte writes, 12000 bytes in all,
    // and reads each value back in order.
    ASSERT_EQ("", run("s = NetStream.new(1); for i = 1, 3000 do NetStream.writeValue(s, 6, i) end"));
    EXPECT_EQ(12000, num("return NetStream.getWriteSize(s)"));
    EXPECT_EQ("true", str("for i = 1, 3000 do assert(NetStream.readValue(s, 6) == i) end return 'true'"));
}

TEST_F(NetStreamModuleTest, NewValueGivesTheValueOrTheTypesZero)
{
    // For nil, the result is the type's zero: 0 for numbers, "" for code 10, and false for code 1.
    EXPECT_EQ(0, num("return NetStream.newValue(4, nil)"));
    EXPECT_EQ("", str("return NetStream.newValue(10, nil)"));
    EXPECT_EQ("false", str("return tostring(NetStream.newValue(1, nil))"));
    EXPECT_EQ(2.5, num("return NetStream.newValue(8, 2.5)"));
    // The value is handed back as it is, not converted to the type.
    EXPECT_EQ(300, num("return NetStream.newValue(2, 300)"));
}

TEST_F(NetStreamModuleTest, WriteValueHandsBackItsLastArgument)
{
    ASSERT_EQ("", run("s = NetStream.new()"));
    // Under code 10 the number 12 is written as "12", but the original number is what comes back.
    EXPECT_EQ("number", str("return type(NetStream.writeValue(s, 10, 12))"));
    EXPECT_EQ(300, num("return NetStream.writeValue(s, 2, 300)"));
}

TEST_F(NetStreamModuleTest, ArgumentErrors)
{
    ASSERT_EQ("", run("s = NetStream.new()"));
    // An out-of-range code is reported with its value. A code that is not a number is reported by
    // its Lua type number (0 nil, 1 boolean, 4 string). A non-string under code 10 has its own
    // message. Anything other than a stream in the first argument is refused.
    const std::pair<const char*, const char*> cases[] = {
        {"NetStream.readValue(s, 12)",
         "bad argument #2 to 'readValue' (_read_value LUA_TNUMBER : argument type[12] is wrong)"},
        {"NetStream.readValue(s, 0)",
         "bad argument #2 to 'readValue' (_read_value LUA_TNUMBER : argument type[0] is wrong)"},
        {"NetStream.readValue(s, '1')",
         "bad argument #2 to 'readValue' (_read_value : argument type [4] is wrong)"},
        {"NetStream.readValue(s, nil)",
         "bad argument #2 to 'readValue' (_read_value : argument type [0] is wrong)"},
        {"NetStream.writeValue(s, 12, 1)",
         "bad argument #2 to 'writeValue' (_write_value LUA_TNUMBER : argument type[12] is wrong)"},
        {"NetStream.writeValue(s, true, 1)",
         "bad argument #2 to 'writeValue' (_write_value : argument type[1] is wrong)"},
        {"NetStream.writeValue(s, 10, {})",
         "bad argument #2 to 'writeValue' (_write_value PT_String is 0x00000000)"},
        {"NetStream.writeValue(s, 10, nil)",
         "bad argument #2 to 'writeValue' (_write_value PT_String is 0x00000000)"},
        {"NetStream.newValue(-3, 1)",
         "bad argument #2 to 'newValue' (_new_value LUA_TNUMBER : argument type[-3] is wrong)"},
        {"NetStream.newValue('x', 1)",
         "bad argument #2 to 'newValue' (_new_value : argument type [4] is wrong)"},
        {"NetStream.readValue(nil, 1)", "bad argument #1 to 'readValue' (is not a NetStream)"},
        {"NetStream.readValue(5, 1)", "bad argument #1 to 'readValue' (is not a NetStream)"},
        {"NetStream.readValue('s', 1)", "bad argument #1 to 'readValue' (is not a NetStream)"},
        {"NetStream.readValue(true, 1)", "bad argument #1 to 'readValue' (is not a NetStream)"},
        // A table or a function is not taken for a stream either.
        {"NetStream.readValue({}, 1)", "bad argument #1 to 'readValue' (is not a NetStream)"},
        {"NetStream.getReadSize(print)", "bad argument #1 to 'getReadSize' (is not a NetStream)"},
        {"NetStream.getWriteData()", "bad argument #1 to 'getWriteData' (is not a NetStream)"},
        {"NetStream.loadXMLBin({})", "bad argument #1 to 'loadXMLBin' (string expected, got table)"},
    };
    // run returns the error text, which must match exactly; the failing chunk is printed beside
    // it.
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.second, run(c.first)) << c.first;
    }
    // Nothing was written by the refused calls.
    EXPECT_EQ(0, num("return NetStream.getWriteSize(s)"));
}

TEST_F(NetStreamModuleTest, ArgumentsAreCountedFromTheTop)
{
    ASSERT_EQ("", run("s = NetStream.new()"));
    // An extra leading argument shifts the others: the last three are taken.
    ASSERT_EQ("", run("NetStream.writeValue('ignored', s, 2, 65)"));
    EXPECT_EQ("A", str("return NetStream.getWriteData(s)"));
}

TEST_F(NetStreamModuleTest, DeleteFreesOnlyItsOwnStreamsAndOnlyOnce)
{
    // delete returns the stream, and deleting the same stream twice raises no error.
    ASSERT_EQ("", run("s = NetStream.new(); assert(NetStream.delete(s) == s); NetStream.delete(s)"));

    // A stream handed in from native code (as the game-server client does) stays its owner's.
    Poco::NetStream native(16, Poco::NetStream::kByteOrderNetwork);
    // Four bytes holding 42 are read back through the module under code 6.
    native.write(static_cast<int>(42));
    lua_pushlightuserdata(L, &native);
    lua_setglobal(L, "native");
    EXPECT_EQ(42, num("local v = NetStream.readValue(native, 6); NetStream.delete(native); return v"));
    // The native stream is still usable after the Lua delete: 4 + 2 = 6 bytes have been written.
    native.write(static_cast<short>(7));
    EXPECT_EQ(6u, native.getWritedDataSize());
}

TEST_F(NetStreamModuleTest, FixedBufferWriteOverflowIsALuaError)
{
    // The buffer holds 2 bytes, so a 4-byte value, or "abc" with its 2-byte count (5 bytes), is
    // refused before anything is written. A 2-byte value then fits.
    Poco::SharedPtr<Poco::MemoryDataStream> buffer(new Poco::MemoryDataStream(2));
    Poco::NetStream fixed(buffer, Poco::NetStream::kByteOrderNetwork);
    lua_pushlightuserdata(L, &fixed);
    lua_setglobal(L, "fixed");
    EXPECT_EQ("ASSERT FAILED ON LUA EXECUTE: write 4 bytes overflow , remain 2 writable bytes",
              run("NetStream.writeValue(fixed, 6, 1)"));
    EXPECT_EQ("ASSERT FAILED ON LUA EXECUTE: write 5 bytes overflow , remain 2 writable bytes",
              run("NetStream.writeValue(fixed, 10, 'abc')"));
    EXPECT_EQ(0u, fixed.getWritedDataSize());
    EXPECT_EQ("", run("NetStream.writeValue(fixed, 5, 1)"));
    EXPECT_EQ(2u, fixed.getWritedDataSize());
}

TEST_F(NetStreamModuleTest, AStreamWithoutABufferRaisesTheLibraryException)
{
    // With no buffer, reads and writes raise the library's "Null pointer" error. The size and data
    // queries still answer 0 and "".
    Poco::NetStream empty(Poco::SharedPtr<Poco::MemoryDataStream>(), Poco::NetStream::kByteOrderNetwork);
    lua_pushlightuserdata(L, &empty);
    lua_setglobal(L, "empty");
    EXPECT_EQ("Null pointer", run("NetStream.readValue(empty, 6)"));
    EXPECT_EQ("Null pointer", run("NetStream.writeValue(empty, 10, 'x')"));
    EXPECT_EQ(0, num("return NetStream.getReadSize(empty)"));
    EXPECT_EQ("", str("return NetStream.getReadData(empty)"));
}

TEST_F(NetStreamModuleTest, LongStringsAreCutToTheCountsLimit)
{
    // The 2-byte count caps a string at 65535 bytes, so 70000 bytes are cut to 65535 plus the
    // 2-byte count.
    ASSERT_EQ("", run("s = NetStream.new(); NetStream.writeValue(s, 10, string.rep('x', 70000))"));
    EXPECT_EQ(2 + 65535, num("return NetStream.getWriteSize(s)"));
    EXPECT_EQ(65535, num("return #NetStream.readValue(s, 10)"));
}

} // namespace
