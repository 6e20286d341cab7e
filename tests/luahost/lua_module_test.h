// A fresh Lua state per test with the standard libraries and the host's own modules, a temporary
// folder for files, and small helpers to run chunks and read their results.
#ifndef __LUAHOST_LUA_MODULE_TEST_H__
#define __LUAHOST_LUA_MODULE_TEST_H__

#include "LuaModules.h"
#include "TestSupport.h"

#include "lauxlib.h"
#include "lualib.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

// Registers CCPoint and ccColor3B the way the generated binding does (a class table and a
// collector each), counting what the collectors free. Defined in lua_BinaryTableTest.cpp.
void registerValueTypesForTests(lua_State* L);
int valueTypesFreedForTests();

// A Lua state with the standard libraries and the host's own modules, and helpers to run chunks
// and read their results.
class LuaHarness
{
public:
    lua_State* L = nullptr;

    LuaHarness()
    {
        L = luaL_newstate();
        luaL_openlibs(L);
        lua_pop(L, luaopen_LuaXML_lib(L));
        lua_pop(L, luaopen_NetStream(L));
        lua_pop(L, luaopen_expat(L));
        lua_pop(L, luaopen_utf8(L));
        lua_pop(L, luaopen_FilePackage(L));
        lua_pop(L, luaopen_bsdiff(L));
    }

    ~LuaHarness() { lua_close(L); }

    // A global string that may hold any bytes.
    void setString(const char* name, const std::string& value)
    {
        lua_pushlstring(L, value.data(), value.size());
        lua_setglobal(L, name);
    }

    // Runs a chunk: "" when it succeeds, else the error message without the chunk's position
    // ("[string ...]:1: "). Its results are dropped.
    std::string run(const std::string& code)
    {
        int top = lua_gettop(L);
        std::string message;
        if (luaL_loadstring(L, code.c_str()) != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK)
        {
            message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)";
            const std::string prefix = "[string \"";
            size_t end =
                message.compare(0, prefix.size(), prefix) == 0 ? message.find("\"]:") : std::string::npos;
            size_t colon = end == std::string::npos ? end : message.find(": ", end + 3);
            if (colon != std::string::npos)
            {
                message = message.substr(colon + 2);
            }
        }
        lua_settop(L, top);
        return message;
    }

    // Runs a chunk and leaves its results on the stack (the test pops them); false (with the
    // message added to the test's failure) when it raised.
    bool call(const std::string& code, int results)
    {
        if (luaL_loadstring(L, code.c_str()) != LUA_OK || lua_pcall(L, 0, results, 0) != LUA_OK)
        {
            ADD_FAILURE() << code << "\n-> " << (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
            lua_pop(L, 1);
            return false;
        }
        return true;
    }

    // The result of a chunk as a byte string ("<type>" when it is not a string or a number).
    std::string str(const std::string& code)
    {
        if (!call(code, 1))
        {
            return "<error>";
        }
        std::string value;
        if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER)
        {
            size_t len = 0;
            const char* s = lua_tolstring(L, -1, &len);
            value.assign(s, len);
        }
        else
        {
            value = std::string("<") + luaL_typename(L, -1) + ">";
        }
        lua_pop(L, 1);
        return value;
    }

    double num(const std::string& code)
    {
        if (!call(code, 1))
        {
            return -12345.678;
        }
        EXPECT_EQ(LUA_TNUMBER, lua_type(L, -1)) << code;
        double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    }
};

// A fresh harness and a temporary folder (the global `dir`, ending in "/") per test.
class LuaModuleTest : public testing::Test, public LuaHarness
{
protected:
    std::string m_dir;

    void SetUp() override
    {
        char pattern[] = "/tmp/luamodules-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_dir = pattern;
        setString("dir", m_dir + "/");
    }

    void TearDown() override
    {
        if (!m_dir.empty())
        {
            std::string command = "rm -rf '" + m_dir + "'";
            EXPECT_EQ(0, system(command.c_str()));
        }
    }

    std::string path(const std::string& name) const { return m_dir + "/" + name; }

    void writeFile(const std::string& name, const std::string& bytes) const
    {
        std::ofstream out(path(name), std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    std::string readFile(const std::string& name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    bool fileExists(const std::string& name) const { return std::ifstream(path(name)).good(); }
};

inline std::string hexOf(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes)
    {
        if (!out.empty())
        {
            out += ' ';
        }
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

#endif
