// Hostile peers against the host's memory and frame time, through the Lua host as a game would
// meet them:
//   - a game server that floods small frames as fast as it can for 10 s (in a child process, so its
//     own buffers do not count) while the game runs its 60 Hz frame loop: the process's peak RSS
//     (target: under 300 MB) and the longest frame (target: 50 ms), and the RSS once the burst has
//     been taken in;
//   - an HTTP server that announces 2^31 - 1 bytes and sends 1 KiB, once with the default body
//     limit (refused at once) and once with the limit raised above it (the transfer stalls): the
//     peak RSS above the RSS before (target: under 100 MB).
//
//   build/bench/hostile_peer_bench [FLOOD_SECONDS] [--default-heap]
//
// The heap is set up as the host sets it up at start; --default-heap leaves the C library's defaults
// (to compare).
#include "CCDirector.h"
#include "CCLuaEngine.h"
#include "CCLuaStack.h"
#include "CCScheduler.h"
#include "Downloader.h"
#include "HttpPeer.h"
#include "cocoa/CCAutoreleasePool.h"
#include "platform/CCProcessHeap.h"
#include "script_support/CCScriptSupport.h"

#include "../tests/peers/game_server/GameServerPeer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace
{

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A field of /proc/self/status in MiB (VmRSS, VmHWM).
double statusMiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
    {
        if (line.compare(0, strlen(field), field) == 0 && line[strlen(field)] == ':')
        {
            return std::atof(line.c_str() + strlen(field) + 1) / 1024.0;
        }
    }
    return -1;
}

// Resets the peak so that each part measures its own.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The flooding server: a child process that accepts one connection and writes small frames (8-byte
// bodies) for `seconds`, then closes. Answers the port through a pipe.
pid_t startFlood(double seconds, uint16_t& port)
{
    int ready[2];
    if (pipe(ready) != 0)
    {
        return -1;
    }
    pid_t child = fork();
    if (child != 0)
    {
        ::close(ready[1]);
        if (read(ready[0], &port, sizeof(port)) != sizeof(port))
        {
            port = 0;
        }
        ::close(ready[0]);
        return child;
    }
    ::close(ready[0]);
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address;
    memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        _exit(1);
    }
    uint16_t bound = ntohs(address.sin_port);
    if (write(ready[1], &bound, sizeof(bound)) != sizeof(bound))
    {
        _exit(1);
    }
    int fd = ::accept(listener, NULL, NULL);
    std::string block;
    for (int i = 0; i < 4096; ++i)
    {
        block += gamepeer::serverFrame(1, 2, static_cast<uint16_t>(i), "12345678");
    }
    Clock::time_point start = Clock::now();
    while (secondsSince(start) < seconds)
    {
        if (::send(fd, block.data(), block.size(), MSG_NOSIGNAL) <= 0)
        {
            break;
        }
    }
    ::close(fd);
    _exit(0);
}

struct FrameLoop
{
    double longest = 0;
    long frames = 0;

    // Runs 60 Hz frames until `done` or `seconds` have passed.
    template <class F> void run(double seconds, F done)
    {
        cocos2d::CCScheduler* scheduler = cocos2d::CCDirector::sharedDirector()->getScheduler();
        const auto interval = std::chrono::microseconds(16667);
        Clock::time_point start = Clock::now();
        Clock::time_point next = start;
        while (secondsSince(start) < seconds && !done())
        {
            Clock::time_point frameStart = Clock::now();
            scheduler->update(1.0f / 60.0f);
            cocos2d::CCPoolManager::sharedPoolManager()->pop();
            longest = std::max(longest, secondsSince(frameStart) * 1000.0);
            ++frames;
            next += interval;
            std::this_thread::sleep_until(next);
        }
    }
};

double luaNumber(lua_State* L, const char* name)
{
    lua_getglobal(L, name);
    double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

} // namespace

int main(int argc, char** argv)
{
    signal(SIGPIPE, SIG_IGN);
    double floodSeconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    bool defaultHeap = argc > 2 && std::string(argv[2]) == "--default-heap";
    if (!defaultHeap)
    {
        cocos2d::CCProcessHeap::configure();
    }
    // The child is forked before any thread of ours exists.
    uint16_t port = 0;
    pid_t flooder = startFlood(floodSeconds, port);
    if (flooder < 0 || port == 0)
    {
        fprintf(stderr, "hostile_peer_bench: could not start the flooding server\n");
        return 2;
    }

    int savedStdout = dup(STDOUT_FILENO);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    ::close(null);

    cocos2d::CCLuaEngine* engine = cocos2d::CCLuaEngine::defaultEngine();
    cocos2d::CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->getLuaState();
    double idle = statusMiB("VmRSS");
    resetPeak();
    engine->executeString(("received, state = 0, 1\n"
                           "c = NetClient.new(function(a, b, v, s) received = received + 1 end,\n"
                           "                  function(s) state = s end)\n"
                           "c:connect('127.0.0.1', " +
                           std::to_string(port) + ")")
                              .c_str());
    // Until the server has closed and a second more of frames has taken in what was still queued.
    FrameLoop flood;
    long framesAfterClose = 0;
    flood.run(floodSeconds + 30.0,
              [&]
              {
                  if (luaNumber(L, "state") == 0)
                  {
                      ++framesAfterClose;
                  }
                  return framesAfterClose > 60;
              });
    int status = 0;
    waitpid(flooder, &status, 0);
    double floodPeak = statusMiB("VmHWM");
    double afterFlood = statusMiB("VmRSS");

    double messages = luaNumber(L, "received");
    engine->executeString("c:close()");

    // HTTP: 2^31 - 1 bytes announced, 1 KiB sent.
    httppeer::HttpPeer http;
    http.setHoldLimit(5.0);
    std::string url = http.url("/stall?announce=2147483647&send=1024");
    double before = statusMiB("VmRSS");
    resetPeak();
    engine->executeString(("d = Downloader:defaultDownloader(); d:setOption('MAXRETRYCOUNT', '0')\n"
                           "outcome = ''\n"
                           "d:createTask('" +
                           url + "', function(status, data) outcome = status .. ' ' .. tostring(data) end)")
                              .c_str());
    FrameLoop refused;
    refused.run(5.0,
                [&]
                {
                    lua_getglobal(L, "outcome");
                    bool done = lua_tostring(L, -1) && lua_tostring(L, -1)[0] != 0;
                    lua_pop(L, 1);
                    return done;
                });
    lua_getglobal(L, "outcome");
    std::string refusedOutcome = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    double refusedPeak = statusMiB("VmHWM") - before;

    resetPeak();
    engine->executeString(("d:setOption('MAXBODYSIZE', '4294967296')\n"
                           "stalled = d:createTask('" +
                           url + "', function(status, data) end)")
                              .c_str());
    FrameLoop stalled;
    stalled.run(2.0, [] { return false; });
    double stalledPeak = statusMiB("VmHWM") - before;
    engine->executeString("d:cancelTask(stalled)");
    http.release();

    cocos2d::CCScriptEngineManager::sharedManager()->removeScriptEngine();
    fflush(stdout);
    dup2(savedStdout, STDOUT_FILENO);
    ::close(savedStdout);

    printf("Game-server flood (small frames for %.0f s, 60 Hz frames, %ld frames, %.0f messages to Lua):\n",
           floodSeconds, flood.frames, messages);
    printf("  RSS idle %.1f MiB, peak %.1f MiB (target under 300 MB), after the burst %.1f MiB\n", idle, floodPeak,
           afterFlood);
    printf("  longest frame %.1f ms (target 50 ms)\n", flood.longest);
    printf("HTTP server announcing 2^31-1 bytes, sending 1 KiB (RSS before %.1f MiB):\n", before);
    printf("  default body limit: '%s', peak %.1f MiB above before (target under 100 MB)\n", refusedOutcome.c_str(),
           refusedPeak);
    printf("  limit raised above it, stalled for 2 s: peak %.1f MiB above before (target under 100 MB)\n",
           stalledPeak);
    printf("  longest frame %.1f ms\n", std::max(refused.longest, stalled.longest));
    return 0;
}
