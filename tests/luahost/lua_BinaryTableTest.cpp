// The XMLBin table loader (NetStream.loadXMLBin) on small hand-made files, every truncation of a
// file, and files whose counts or types do not hold.
#include "lua_module_test.h"

#include "BinaryTable.h"
#include "NetStream.h"
#include "ccTypes.h"
#include "cocoa/CCGeometry.h"
#include "tolua++.h"

#include <cmath>

namespace
{

// Counts collector calls for the two value types, so a test can see that Lua freed the point and
// color it loaded; SetUp resets it to zero.
int s_valueTypesFreed = 0;

int collectPoint(lua_State* L)
{
    // Runs as the collector of CCPoint userdata registered by registerValueTypesForTests and
    // deletes the object as its real type.
    delete static_cast<cocos2d::CCPoint*>(tolua_tousertype(L, 1, nullptr));
    ++s_valueTypesFreed;
    return 0;
}

int collectColor(lua_State* L)
{
    delete static_cast<cocos2d::ccColor3B*>(tolua_tousertype(L, 1, nullptr));
    ++s_valueTypesFreed;
    return 0;
}

// Builds XMLBin bytes in network order.
class XMLBin
{
public:
    XMLBin() : m_stream(64, Poco::NetStream::kByteOrderNetwork) {}

    XMLBin& str(const std::string& s)
    {
        m_stream.write(s);
        return *this;
    }
    XMLBin& i16(short v)
    {
        m_stream.write(v);
        return *this;
    }
    XMLBin& u32(unsigned int v)
    {
        m_stream.write(v);
        return *this;
    }
    XMLBin& byte(int v)
    {
        m_stream.write(static_cast<unsigned char>(v));
        return *this;
    }
    XMLBin& dbl(double v)
    {
        m_stream.write(v);
        return *this;
    }
    XMLBin& flt(float v)
    {
        m_stream.write(v);
        return *this;
    }
    // Name, reserved word and the columns.
    XMLBin& header(std::initializer_list<std::pair<const char*, int>> columns)
    {
        // Header layout: the table name, a 16-bit reserved word, a 16-bit column count, then for
        // each column its name and one type byte.
        str("table").i16(0).i16(static_cast<short>(columns.size()));
        for (const auto& column : columns)
        {
            str(column.first).byte(column.second);
        }
        return *this;
    }

    std::string bytes() const
    {
        // Copies only the bytes written so far, not the whole buffer capacity.
        const Poco::MemoryDataStream& data = *m_stream._getData();
        return std::string(reinterpret_cast<const char*>(data.getBuffer()), data.getWritedDataSize());
    }

private:
    Poco::NetStream m_stream;
};

class BinaryTableTest : public LuaModuleTest
{
protected:
    void SetUp() override
    {
        LuaModuleTest::SetUp();
        registerValueTypesForTests(L);
        s_valueTypesFreed = 0;
    }

    // Writes the file and loads it into the global `t`; "" or the error.
    std::string load(const std::string& bytes)
    {
        // Each call overwrites table.bin, so one test can load several files in turn; the result
        // is the text that run returns, empty on success.
        writeFile("table.bin", bytes);
        setString("file", path("table.bin"));
        return run("t = NetStream.loadXMLBin(file)");
    }
};

TEST_F(BinaryTableTest, RowsWithoutColumnsAreEmptyTables)
{
    // After the header come a block count and, for each block, a row count and then the rows: here
    // one block of two rows with no cells.
    ASSERT_EQ("", load(XMLBin().header({}).u32(1).u32(2).bytes()));
    EXPECT_EQ(2, num("return #t"));
    EXPECT_EQ("nil nil", str("return tostring(next(t[1])) .. ' ' .. tostring(next(t[2]))"));
}

TEST_F(BinaryTableTest, BlocksFollowEachOtherInFileOrder)
{
    XMLBin bin;
    bin.header({{"id", Poco::XDT_Number}, {"name", Poco::XDT_String}});
    // Two blocks of three and two rows; the loader must append the second block after the first,
    // giving five rows numbered 1 to 5.
    bin.u32(2).u32(3);
    for (int i = 1; i <= 3; ++i)
    {
        bin.dbl(i).str("row" + std::to_string(i));
    }
    bin.u32(2);
    for (int i = 4; i <= 5; ++i)
    {
        bin.dbl(i).str("row" + std::to_string(i));
    }
    ASSERT_EQ("", load(bin.bytes()));
    EXPECT_EQ(
        "1row1 2row2 3row3 4row4 5row5",
        str("local s = {} for i, r in ipairs(t) do s[i] = r.id .. r.name end return table.concat(s, ' ')"));
}

TEST_F(BinaryTableTest, CellsOfEveryType)
{
    XMLBin bin;
    bin.header({{"s", Poco::XDT_String},
                {"yes", Poco::XDT_Bool},
                {"no", Poco::XDT_Bool},
                {"n", Poco::XDT_Number},
                {"map", Poco::XDT_Map},
                {"pos", Poco::XDT_Point},
                {"color", Poco::XDT_Color},
                {"typed", Poco::XDT_Value},
                {"text", Poco::XDT_Text},
                {"key", Poco::XDT_Name}});
    bin.u32(1).u32(1);
    // The string holds a NUL and the expected cell is "cut", so string cells end at the first NUL.
    bin.str(std::string("cut\0here", 8));
    bin.byte(1).byte(2); // only the byte 1 is true
    bin.dbl(-0.25);
    // A map cell is a 32-bit pair count, then each key and value as a type byte followed by its
    // value; here "a" maps to 1.5 and 7 maps to true.
    bin.byte(Poco::XDT_Map).u32(2);
    bin.byte(Poco::XDT_String).str("a").byte(Poco::XDT_Number).dbl(1.5);
    bin.byte(Poco::XDT_Number).dbl(7).byte(Poco::XDT_Bool).byte(1);
    // A point cell is two floats and a color cell three bytes, with no type byte before either.
    bin.flt(1.5f).flt(-2.0f);
    bin.byte(10).byte(20).byte(30);
    bin.byte(Poco::XDT_Value).byte(Poco::XDT_Number).dbl(9); // a typed value introducing another
    bin.str("eight").str("nine");
    ASSERT_EQ("", load(bin.bytes()));

    EXPECT_EQ("cut", str("return t[1].s"));
    EXPECT_EQ("true false", str("return tostring(t[1].yes) .. ' ' .. tostring(t[1].no)"));
    EXPECT_EQ(-0.25, num("return t[1].n"));
    EXPECT_EQ("1.5 true", str("return t[1].map.a .. ' ' .. tostring(t[1].map[7])"));
    EXPECT_EQ(9, num("return t[1].typed"));
    EXPECT_EQ("eight nine", str("return t[1].text .. ' ' .. t[1].key"));

    ASSERT_TRUE(call("return t[1].pos, t[1].color", 2));
    auto* point = static_cast<cocos2d::CCPoint*>(tolua_tousertype(L, -2, nullptr));
    auto* color = static_cast<cocos2d::ccColor3B*>(tolua_tousertype(L, -1, nullptr));
    ASSERT_NE(nullptr, point);
    ASSERT_NE(nullptr, color);
    EXPECT_EQ(1.5f, point->x);
    EXPECT_EQ(-2.0f, point->y);
    EXPECT_EQ(10, color->r);
    EXPECT_EQ(20, color->g);
    EXPECT_EQ(30, color->b);
    lua_pop(L, 2);

    // Both belong to Lua and go with their rows.
    run("t = nil collectgarbage() collectgarbage()");
    // Two collector calls show that the point and color loaded into the row are freed by Lua's
    // collector once the row is gone.
    EXPECT_EQ(2, valueTypesFreedForTests());
}

TEST_F(BinaryTableTest, EveryTruncationIsALuaError)
{
    XMLBin bin;
    bin.header({{"s", Poco::XDT_String}, {"map", Poco::XDT_Map}, {"pos", Poco::XDT_Point}});
    bin.u32(1).u32(2);
    for (int i = 0; i < 2; ++i)
    {
        bin.str("value")
            .byte(Poco::XDT_Map)
            .u32(1)
            .byte(Poco::XDT_String)
            .str("k")
            .byte(Poco::XDT_Bool)
            .byte(1);
        bin.flt(1).flt(2);
    }
    const std::string full = bin.bytes();
    ASSERT_EQ("", load(full));
    EXPECT_EQ(2, num("return #t"));

    // Every prefix, from the empty file to one byte short, must fail with a read overflow error
    // rather than a crash or a partial table.
    for (size_t cut = 0; cut < full.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        std::string error = load(full.substr(0, cut));
        EXPECT_EQ(0u, error.find("ASSERT FAILED ON LUA EXECUTE: read ")) << error;
        EXPECT_NE(std::string::npos, error.find(" bytes overflow , remain ")) << error;
    }
}

TEST_F(BinaryTableTest, DamagedFilesAreRefused)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* error;
    };
    // 5000 nested typed-value headers followed by one number; the loader must refuse this by depth
    // instead of descending through all of them.
    std::string deep;
    {
        XMLBin bin;
        bin.header({{"v", Poco::XDT_Value}}).u32(1).u32(1);
        for (int i = 0; i < 5000; ++i)
        {
            bin.byte(Poco::XDT_Value);
        }
        bin.byte(Poco::XDT_Number).dbl(1);
        deep = bin.bytes();
    }
    // 98301 is 32767 × 3, so the loader is expected to check the space needed by all declared
    // columns before reading them; the string case expects 65535, the value of the first two bytes
    // of 0xFFFF0000 read as a length. A map count of 0xFFFFFFFF fails on its first missing key
    // byte, and rows without columns are refused because they consume no bytes that could bound
    // their count.
    const Case cases[] = {
        {"a column of an unknown type", XMLBin().header({{"x", 10}}).u32(0).bytes(),
         "holds the unknown type 10"},
        {"a typed value of type 0", XMLBin().header({{"x", Poco::XDT_Value}}).u32(1).u32(1).byte(0).bytes(),
         "holds the unknown type 0"},
        {"a negative type", XMLBin().header({{"x", -1}}).u32(0).bytes(), "holds the unknown type -1"},
        {"more columns than bytes", XMLBin().str("t").i16(0).i16(32767).str("a").byte(1).bytes(),
         "ASSERT FAILED ON LUA EXECUTE: read 98301 bytes overflow"},
        {"a string longer than the file", XMLBin().str("t").i16(0).i16(1).u32(0xFFFF0000).bytes(),
         "ASSERT FAILED ON LUA EXECUTE: read 65535 bytes overflow"},
        {"a map count past the data",
         XMLBin().header({{"m", Poco::XDT_Map}}).u32(1).u32(1).byte(Poco::XDT_Map).u32(0xFFFFFFFF).bytes(),
         "ASSERT FAILED ON LUA EXECUTE: read 1 bytes overflow"},
        {"rows without columns past any use", XMLBin().header({}).u32(1).u32(0xFFFFFFFF).bytes(),
         "rows without columns"},
        {"values nested without end", deep, "nests values deeper than"},
    };
    for (const Case& c : cases)
    {
        std::string error = load(c.bytes);
        EXPECT_NE(std::string::npos, error.find(c.error)) << c.what << ": " << error;
    }
}

TEST_F(BinaryTableTest, DeeplyNestedMapsLoad)
{
    // Maps as values and maps as keys, 45 levels each way.
    XMLBin inner;
    // The innermost map is {k = true}; each of the first 45 wrappers makes the previous map the
    // key of a one-pair map whose value is true, and each of the next 45 puts the result under the
    // key "v".
    inner.byte(Poco::XDT_Map).u32(1).byte(Poco::XDT_String).str("k").byte(Poco::XDT_Bool).byte(1);
    std::string nested = inner.bytes();
    for (int i = 0; i < 45; ++i)
    {
        XMLBin level;
        level.byte(Poco::XDT_Map).u32(1);
        nested = level.bytes() + nested + bytesOf({Poco::XDT_Bool, 1});
    }
    for (int i = 0; i < 45; ++i)
    {
        XMLBin level;
        level.byte(Poco::XDT_Map).u32(1).byte(Poco::XDT_String).str("v");
        nested = level.bytes() + nested;
    }
    XMLBin bin;
    bin.header({{"m", Poco::XDT_Map}}).u32(1).u32(1);
    ASSERT_EQ("", load(bin.bytes() + nested));
    // Walks back out: 45 steps through v, then 45 calls to next to reach each key map, ending at
    // the innermost k.
    EXPECT_EQ("true", str("local v = t[1].m for i = 1, 45 do v = v.v end "
                          "for i = 1, 45 do v = next(v) end return tostring(v.k)"));
}

TEST_F(BinaryTableTest, NegativeColumnCountMeansNoColumns)
{
    // Column count -5 loads as no columns, and the single row of the single block is an empty
    // table.
    ASSERT_EQ("", load(XMLBin().str("t").i16(0).i16(-5).u32(1).u32(1).bytes()));
    EXPECT_EQ(1, num("return #t"));
}

TEST_F(BinaryTableTest, AMissingFileIsALuaError)
{
    setString("file", path("missing.bin"));
    // The whole error text is this message alone, with the path the script passed.
    EXPECT_EQ("cannot open XMLBin file[" + path("missing.bin") + "]", run("NetStream.loadXMLBin(file)"));
}

TEST_F(BinaryTableTest, ANaNMapKeyIsALuaError)
{
    XMLBin bin;
    bin.header({{"m", Poco::XDT_Map}}).u32(1).u32(1);
    // NaN cannot be a Lua table key, so a map whose key reads as NaN must become a Lua error that
    // names NaN.
    bin.byte(Poco::XDT_Map).u32(1).byte(Poco::XDT_Number).dbl(NAN).byte(Poco::XDT_Bool).byte(1);
    EXPECT_NE(std::string::npos, load(bin.bytes()).find("NaN"));
}

} // namespace

void registerValueTypesForTests(lua_State* L)
{
    // Registers CCPoint and ccColor3B as tolua classes in the global module with the counting
    // collectors, so loaded points and colors can be read back with tolua_tousertype and their
    // frees counted.
    tolua_open(L);
    tolua_usertype(L, "CCPoint");
    tolua_usertype(L, "ccColor3B");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, "CCPoint", "CCPoint", "", collectPoint);
    tolua_cclass(L, "ccColor3B", "ccColor3B", "", collectColor);
    tolua_endmodule(L);
}

int valueTypesFreedForTests()
{
    return s_valueTypesFreed;
}
