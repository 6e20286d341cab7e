#include "BinaryTable.h"

#include "LuaNetStream.h"
#include "MemoryDataStream.h"
#include "NetStream.h"
#include "ccTypes.h"
#include "cocoa/CCGeometry.h"
#include "platform/CCFileUtils.h"
#include "tolua++.h"

#include "lauxlib.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

NS_CC_BEGIN

namespace
{

// A typed value may hold a map or another typed value; a file that nests deeper than any table
// needs must not run the native stack out.
const int kMaxNesting = 100;
// Rows without columns take no bytes, so the file's size does not bound them.
const unsigned long long kMaxRowsWithoutColumns = 1 << 20;

class XMLBinReader
{
public:
    XMLBinReader(lua_State* L, Poco::NetStream& stream, const char* name)
        : m_L(L), m_reader(L, stream), m_name(name)
    {
    }

    void run()
    {
        m_reader.readString();  // name, not used
        m_reader.read<short>(); // reserved, not used
        short count = m_reader.read<short>();
        std::vector<std::pair<std::string, int>> columns;
        if (count > 0)
        {
            // Each column takes at least its 2-byte name count and its type byte.
            m_reader.need(static_cast<unsigned int>(count) * 3);
            columns.reserve(static_cast<size_t>(count));
            for (short i = 0; i < count; ++i)
            {
                std::string columnName = m_reader.readString();
                int type = static_cast<signed char>(m_reader.read<char>());
                checkType(type);
                columns.emplace_back(std::move(columnName), type);
            }
        }

        lua_newtable(m_L);
        int result = lua_gettop(m_L);
        int length = 0;
        unsigned long long emptyRows = 0;
        unsigned int blocks = m_reader.read<unsigned int>();
        for (unsigned int b = 0; b < blocks; ++b)
        {
            unsigned int rows = m_reader.read<unsigned int>();
            if (columns.empty())
            {
                emptyRows += rows;
                if (emptyRows > kMaxRowsWithoutColumns)
                {
                    luaL_error(m_L, "XMLBin file[%s] has more than %d rows without columns", m_name,
                               static_cast<int>(kMaxRowsWithoutColumns));
                }
            }
            for (unsigned int r = 0; r < rows; ++r)
            {
                lua_newtable(m_L);
                for (const auto& column : columns)
                {
                    lua_pushlstring(m_L, column.first.data(), column.first.size());
                    pushCell(column.second, 0);
                    lua_rawset(m_L, -3);
                }
                lua_rawseti(m_L, result, ++length);
            }
        }
    }

private:
    void checkType(int type)
    {
        if (type < Poco::XDT_String || type > Poco::XDT_Name)
        {
            luaL_error(m_L, "XMLBin file[%s] holds the unknown type %d", m_name, type);
        }
    }

    void pushCell(int type, int depth)
    {
        luaL_checkstack(m_L, 4, "XMLBin values nested too deeply");
        switch (type)
        {
        case Poco::XDT_String:
        case Poco::XDT_Text:
        case Poco::XDT_Name:
        {
            std::string value = m_reader.readString();
            lua_pushstring(m_L, value.c_str());
            break;
        }
        case Poco::XDT_Bool:
            lua_pushboolean(m_L, m_reader.read<bool>());
            break;
        case Poco::XDT_Number:
            lua_pushnumber(m_L, m_reader.read<double>());
            break;
        case Poco::XDT_Map:
        case Poco::XDT_Value:
            pushTypedValue(depth + 1);
            break;
        case Poco::XDT_Point:
        {
            float x = m_reader.read<float>();
            float y = m_reader.read<float>();
            pushOwned(new CCPoint(x, y), "CCPoint");
            break;
        }
        case Poco::XDT_Color:
        {
            std::unique_ptr<ccColor3B> color(new ccColor3B);
            color->r = m_reader.read<unsigned char>();
            color->g = m_reader.read<unsigned char>();
            color->b = m_reader.read<unsigned char>();
            pushOwned(color.release(), "ccColor3B");
            break;
        }
        default:
            checkType(type);
            break;
        }
    }

    // One type byte, then a map (a 32-bit count of typed key and typed value pairs) or a cell of
    // that type.
    void pushTypedValue(int depth)
    {
        if (depth > kMaxNesting)
        {
            luaL_error(m_L, "XMLBin file[%s] nests values deeper than %d levels", m_name, kMaxNesting);
        }
        // A map level holds its table and a key on the stack while its entries are read.
        luaL_checkstack(m_L, 4, "XMLBin values nested too deeply");
        int type = static_cast<signed char>(m_reader.read<char>());
        checkType(type);
        if (type != Poco::XDT_Map)
        {
            pushCell(type, depth);
            return;
        }
        unsigned int entries = m_reader.read<unsigned int>();
        lua_newtable(m_L);
        for (unsigned int i = 0; i < entries; ++i)
        {
            pushTypedValue(depth + 1);
            pushTypedValue(depth + 1);
            // A NaN key is the one value a table refuses; that is a Lua error like any other.
            lua_settable(m_L, -3);
        }
    }

    // An engine value owned by Lua: collected with its userdata.
    template <class T> void pushOwned(T* value, const char* type)
    {
        std::unique_ptr<T> owner(tolua_new_owned(value));
        tolua_pushusertype(m_L, value, type);
        owner.release();
        tolua_register_gc(m_L, lua_gettop(m_L));
    }

    lua_State* m_L;
    LuaStreamReader m_reader;
    const char* m_name;
};

} // namespace

void pushXMLBinTable(lua_State* L, const unsigned char* data, size_t size, const char* name)
{
    if (size > 0xFFFFFFFFUL)
    {
        luaL_error(L, "XMLBin file[%s] is too large", name);
    }
    Poco::SharedPtr<Poco::MemoryDataStream> buffer(
        new Poco::NoFreeDataStream(const_cast<unsigned char*>(data), static_cast<unsigned int>(size), true));
    Poco::NetStream stream(buffer, Poco::NetStream::kByteOrderNetwork);
    XMLBinReader reader(L, stream, name);
    reader.run();
}

int loadXMLBin(lua_State* L, const char* fileName)
{
    unsigned long size = 0;
    // Held so that a Lua error in the middle of the file still releases the bytes.
    std::unique_ptr<unsigned char[]> data(CCFileUtils::sharedFileUtils()->getFileData(fileName, "rb", &size));
    if (!data)
    {
        return luaL_error(L, "cannot open XMLBin file[%s]", fileName);
    }
    // The name may live in the Lua stack slot that the result replaces; keep a copy for errors.
    std::string name(fileName);
    pushXMLBinTable(L, data.get(), size, name.c_str());
    return 1;
}

NS_CC_END
