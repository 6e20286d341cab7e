// Shared pieces of the networking tests: a clock the tests move by hand (safe to read from reactor
// threads), a frame pump that ticks the scheduler by hand until a condition holds, a log capture,
// and a Lua fixture with the "NetClient" module and two stream helpers.
#ifndef KESTREL_TESTS_NET_SUPPORT_H
#define KESTREL_TESTS_NET_SUPPORT_H

#include "stepped_clock.h"
#include "wait_until.h"
#include "CCDirector.h"
#include "CCFileUtils.h"
#include "CCLuaEngine.h"
#include "CCLuaStack.h"
#include "CCScheduler.h"
#include "NetClient.h"
#include "NetReactor.h"
#include "NetStream.h"
#include "NetSystem.h"
#include "cocoa/CCAutoreleasePool.h"
#include "platform/CCClock.h"
#include "script_support/CCScriptSupport.h"

#include "peers/game_server/GameServerPeer.h"

#include "lauxlib.h"
#include "lualib.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace nettest
{

using testclock::ClockScope;
using testclock::SteppedClock;

// One frame of the main loop, as far as the clients are concerned.
inline void tick()
{
    cocos2d::CCDirector::sharedDirector()->getScheduler()->update(1.0f / 60.0f);
}

// Ticks frames (with short sleeps, so reactor passes run) until `done` answers true or `timeoutMs`
// milliseconds have passed.
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = testwait::kPatienceMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true)
    {
        tick();
        if (done())
        {
            return true;
        }
        if (std::chrono::steady_clock::now() > end)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Waits without ticking (for native clients whose state the test reads directly).
using testwait::waitUntil;

// Collects what the engine log writes to standard output (reactor threads included).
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

private:
    bool m_done = false;
    std::string m_text;
};

// The bytes of a buffer from its start to its write cursor.
inline std::string writtenBytes(const Poco::MemoryDataStream& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.getBuffer()), buffer.getWritedDataSize());
}

inline std::string unreadBytes(const Poco::NetStream& stream)
{
    const Poco::MemoryDataStream* buffer = stream._getData().get();
    if (!buffer)
    {
        return std::string();
    }
    return std::string(reinterpret_cast<const char*>(buffer->getCurrentRead()), buffer->getRemainReadSize());
}

inline Poco::SharedPtr<Poco::MemoryDataStream> bufferOf(const std::string& bytes)
{
    Poco::SharedPtr<Poco::MemoryDataStream> buffer(new Poco::MemoryDataStream(unsigned(bytes.size())));
    if (!bytes.empty())
    {
        buffer->write(bytes.data(), unsigned(bytes.size()));
    }
    return buffer;
}

// A fresh script engine per test, with its reactor pool. Lua helpers: `bytesOf(stream)` gives a
// stream's unread bytes as a string, `streamOf(string)` makes a stream holding them (freed with the
// test), so the tests need no other module to build and read bodies.
class LuaNetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine = cocos2d::CCLuaEngine::defaultEngine();
        cocos2d::CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
        stack = engine->getLuaStack();
        L = stack->getLuaState();
        installHelpers();
    }

    void TearDown() override
    {
        cocos2d::CCScriptEngineManager::sharedManager()->removeScriptEngine();
        for (Poco::NetStream* stream : s_streams)
        {
            delete stream;
        }
        s_streams.clear();
        cocos2d::CCPoolManager::sharedPoolManager()->pop();
    }

    void installHelpers()
    {
        lua_register(L, "bytesOf", &LuaNetTest::bytesOf);
        lua_register(L, "streamOf", &LuaNetTest::streamOf);
    }

    // Runs a chunk through the engine's stack (errors are logged, as for any script).
    void run(const std::string& code) { stack->executeString(code.c_str()); }

    std::string global(const char* name)
    {
        lua_getglobal(L, name);
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        std::string value = text ? std::string(text, length) : "";
        lua_pop(L, 1);
        return value;
    }

    // Evaluates an expression and answers it as a string (tostring).
    std::string eval(const std::string& expression)
    {
        run("__result = tostring(" + expression + ")");
        return global("__result");
    }

    // The running pool of this engine.
    Poco::NetSystem* pool() { return engine->getNetSystem(); }

    static int bytesOf(lua_State* L)
    {
        Poco::NetStream* stream = static_cast<Poco::NetStream*>(lua_touserdata(L, 1));
        std::string bytes = stream ? unreadBytes(*stream) : std::string();
        lua_pushlstring(L, bytes.data(), bytes.size());
        return 1;
    }

    static int streamOf(lua_State* L)
    {
        size_t length = 0;
        const char* text = luaL_checklstring(L, 1, &length);
        Poco::NetStream* stream = new Poco::NetStream(bufferOf(std::string(text, length)), 2);
        s_streams.push_back(stream);
        lua_pushlightuserdata(L, stream);
        return 1;
    }

    inline static std::vector<Poco::NetStream*> s_streams;

    cocos2d::CCLuaEngine* engine = NULL;
    cocos2d::CCLuaStack* stack = NULL;
    lua_State* L = NULL;
};

} // namespace nettest

#endif
