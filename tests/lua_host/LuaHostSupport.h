// Shared pieces of the Lua host tests: a file-utilities object serving files from memory, a log
// capture, and a fixture that installs a fresh Lua engine for each test.
#ifndef KESTREL_TESTS_LUA_HOST_SUPPORT_H
#define KESTREL_TESTS_LUA_HOST_SUPPORT_H

#include "CCFileUtils.h"
#include "CCLuaEngine.h"
#include "CCLuaStack.h"
#include "cocoa/CCAutoreleasePool.h"
#include "script_support/CCScriptSupport.h"
#include "tolua_fix.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace luahosttest
{

// Serves files from a map, as the package file system serves them from its manifest; records every
// name asked for.
class MemoryFileUtils : public cocos2d::CCFileUtils
{
public:
    MemoryFileUtils() { init(); }

    std::map<std::string, std::string> files;
    std::vector<std::string> requested;

    unsigned char* getFileData(const char* pszFileName, const char* pszMode, unsigned long* pSize) override
    {
        requested.push_back(pszFileName);
        *pSize = 0;
        auto it = files.find(pszFileName);
        if (it == files.end())
        {
            return NULL;
        }
        unsigned char* data = new unsigned char[it->second.size() + 1];
        memcpy(data, it->second.data(), it->second.size());
        *pSize = it->second.size();
        return data;
    }

    std::string fullPathForFilename(const char* pszFileName) override
    {
        return std::string("/mem/") + pszFileName;
    }
};

// Collects what the engine log writes to standard output while it is alive.
class LogCapture
{
public:
    LogCapture() { testing::internal::CaptureStdout(); }
    ~LogCapture() { text(); }

    const std::string& text()
    {
        if (!m_done)
        {
            fflush(stdout);
            m_text = testing::internal::GetCapturedStdout();
            m_done = true;
        }
        return m_text;
    }

    bool contains(const std::string& part) { return text().find(part) != std::string::npos; }

    // How many times `part` occurs.
    int count(const std::string& part)
    {
        int n = 0;
        for (size_t pos = text().find(part); pos != std::string::npos; pos = text().find(part, pos + 1))
        {
            ++n;
        }
        return n;
    }

private:
    bool m_done = false;
    std::string m_text;
};

// A fresh default engine, installed as the script engine, over in-memory files.
class LuaEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        files = new MemoryFileUtils();
        cocos2d::CCFileUtils::setSharedFileUtils(files);
        engine = cocos2d::CCLuaEngine::defaultEngine();
        cocos2d::CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
        stack = engine->getLuaStack();
        L = stack->getLuaState();
    }

    void TearDown() override
    {
        // Deletes the engine, which closes its state.
        cocos2d::CCScriptEngineManager::sharedManager()->removeScriptEngine();
        cocos2d::CCPoolManager::sharedPoolManager()->pop();
        cocos2d::CCFileUtils::purgeFileUtils();
    }

    // Runs code and answers the global `name` as a string ("" when it is not a string or number).
    std::string run(const char* code, const char* name)
    {
        EXPECT_EQ(0, lua_gettop(L));
        stack->executeString(code);
        return global(name);
    }

    std::string global(const char* name)
    {
        lua_getglobal(L, name);
        const char* text = lua_tostring(L, -1);
        std::string value = text ? text : "";
        lua_pop(L, 1);
        return value;
    }

    // A handler id for the function that `expression` evaluates to.
    int handlerFor(const char* expression)
    {
        std::string code = std::string("return ") + expression;
        EXPECT_EQ(LUA_OK, luaL_loadstring(L, code.c_str()));
        EXPECT_EQ(LUA_OK, lua_pcall(L, 0, 1, 0));
        int handler = toluafix_ref_function(L, -1, 0);
        lua_pop(L, 1);
        return handler;
    }

    MemoryFileUtils* files = NULL;
    cocos2d::CCLuaEngine* engine = NULL;
    cocos2d::CCLuaStack* stack = NULL;
    lua_State* L = NULL;
};

} // namespace luahosttest

#endif
