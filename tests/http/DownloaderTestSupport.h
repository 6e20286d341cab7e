// The downloader's test fixture: a fresh script engine (which owns a fresh downloader), the loopback
// HTTP peer, and helpers that create tasks from Lua and drive the frame loop's scheduler by hand.
#ifndef KESTREL_TESTS_HTTP_DOWNLOADER_TEST_SUPPORT_H
#define KESTREL_TESTS_HTTP_DOWNLOADER_TEST_SUPPORT_H

#include "CCDirector.h"
#include "CCScheduler.h"
#include "Downloader.h"
#include "HttpPeer.h"
#include "lua_host/LuaHostSupport.h"
#include "platform/CCClock.h"
#include "platform/CCProcessHeap.h"
#include "wait_until.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace downloadertest
{

// Bytes of every value, zeros included, so that a body cut at a zero or shifted shows. Byte i is
// (i * 7 + i / 251) & 0xff, which repeats every 251 * 256 bytes: one period is computed and the rest
// copied, since the tests' unoptimised (and sanitized) code would take long over tens of MiB.
inline std::string patternBytes(size_t size)
{
    const size_t period = 251 * 256;
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size && i < period; ++i)
    {
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    }
    for (size_t done = period; done < size; done *= 2)
    {
        bytes.replace(done, std::min(done, size - done), bytes, 0, std::min(done, size - done));
    }
    return bytes;
}

struct Result
{
    std::string tag;
    std::string status;
    // The body for "successed", the code as text for "failed".
    std::string data;
};

class DownloaderTest : public luahosttest::LuaEngineTest
{
protected:
    void SetUp() override
    {
        luahosttest::LuaEngineTest::SetUp();
        // The downloader's own read time-out runs on this clock, which only a test moves: a held
        // answer or a slow machine never times a transfer out behind a test's back.
        cocos2d::CCClock::setCurrent(&clock);
        // The heap as the host sets it up at start.
        cocos2d::CCProcessHeap::configure();
        peer.reset(new httppeer::HttpPeer());
        downloader = cocos2d::Downloader::defaultDownloader();
        ASSERT_NE(nullptr, downloader);
        // Every handler call is recorded in `results`, in call order.
        ASSERT_EQ("ok",
                  run("results = {}\n"
                      "ids = {}\n"
                      "d = Downloader:defaultDownloader()\n"
                      "function recorder(tag)\n"
                      "    return function(status, data)\n"
                      "        results[#results + 1] = {tag = tag, status = status, data = tostring(data)}\n"
                      "    end\n"
                      "end\n"
                      "ok = 'ok'",
                      "ok"));
    }

    void TearDown() override
    {
        cocos2d::CCClock::setCurrent(NULL);
        luahosttest::LuaEngineTest::TearDown();
        // The peer goes after the downloader, so no transfer of a test outlives its server.
        peer.reset();
    }

    // Runs Lua code that must not fail.
    void lua(const std::string& code)
    {
        ASSERT_EQ(0, lua_gettop(L));
        std::string guarded = "local ok, err = pcall(function()\n" + code +
                              "\nend)\n"
                              "luaError = ok and '' or tostring(err)";
        stack->executeString(guarded.c_str());
        ASSERT_EQ("", global("luaError")) << code;
    }

    // Creates a GET task from Lua under `tag` (its id in ids[tag]) and answers the id.
    Poco::Int64 get(const std::string& tag, const std::string& url, int startPos = 0, int dataSize = 0)
    {
        lua("ids['" + tag + "'] = d:createTask('" + url + "', recorder('" + tag + "'), 0, " +
            std::to_string(startPos) + ", " + std::to_string(dataSize) + ")");
        return idOf(tag);
    }

    // The id that Lua holds under ids[tag].
    Poco::Int64 idOf(const std::string& tag)
    {
        lua_getglobal(L, "ids");
        lua_getfield(L, -1, tag.c_str());
        Poco::Int64* id = static_cast<Poco::Int64*>(tolua_tousertype(L, -1, NULL));
        Poco::Int64 value = id ? *id : -1;
        lua_pop(L, 2);
        return value;
    }

    void setOption(const std::string& key, const std::string& value)
    {
        lua("d:setOption('" + key + "', '" + value + "')");
    }

    int resultCount()
    {
        lua_getglobal(L, "results");
        int count = static_cast<int>(lua_rawlen(L, -1));
        lua_pop(L, 1);
        return count;
    }

    // The i-th handler call (from 0).
    Result result(int index)
    {
        Result out;
        lua_getglobal(L, "results");
        lua_rawgeti(L, -1, index + 1);
        if (lua_istable(L, -1))
        {
            const char* fields[] = {"tag", "status", "data"};
            std::string* targets[] = {&out.tag, &out.status, &out.data};
            for (int i = 0; i < 3; ++i)
            {
                lua_getfield(L, -1, fields[i]);
                size_t length = 0;
                const char* text = lua_tolstring(L, -1, &length);
                if (text)
                {
                    targets[i]->assign(text, length);
                }
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 2);
        return out;
    }

    // One frame: the director's scheduler ticks, which runs the downloader's update.
    void frame() { cocos2d::CCDirector::sharedDirector()->getScheduler()->update(1.0f / 60.0f); }

    // Frames until `done` holds or `seconds` of real time have passed; answers whether it held.
    bool pumpUntil(const std::function<bool()>& done, double seconds = testwait::kPatienceMs / 1000.0)
    {
        std::chrono::steady_clock::time_point deadline =
            std::chrono::steady_clock::now() +
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(seconds));
        while (std::chrono::steady_clock::now() < deadline)
        {
            frame();
            if (done())
            {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        return false;
    }

    bool pumpUntilResults(int count, double seconds = testwait::kPatienceMs / 1000.0)
    {
        return pumpUntil([&] { return resultCount() >= count; }, seconds);
    }

    // Frames for a while of real time, so that whatever is on its way can arrive: only for checking
    // that nothing more comes, where there is nothing to wait for.
    void pumpFor(double seconds)
    {
        pumpUntil([] { return false; }, seconds);
    }

    // Whether the registry still holds a Lua function under the handler id.
    bool handlerStored(int handler)
    {
        lua_getfield(L, LUA_REGISTRYINDEX, "toluafix_refid_function_mapping");
        lua_rawgeti(L, -1, handler);
        bool stored = lua_isfunction(L, -1);
        lua_pop(L, 2);
        return stored;
    }

    int handlerOf(Poco::Int64 id)
    {
        Poco::SharedPtr<cocos2d::Task> task = downloader->findTask(id);
        return task ? task->getHandler() : 0;
    }

    // The current clock unless a test sets its own.
    cocos2d::CCManualClock clock;
    std::unique_ptr<httppeer::HttpPeer> peer;
    cocos2d::Downloader* downloader = NULL;
};

} // namespace downloadertest

#endif
