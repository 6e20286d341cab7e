// Driver of the download benchmark (bench/download_bench.sh): the host's frame loop with the script
// engine and its downloader, and a Lua script that downloads N files in parallel. The loop ticks the
// director's scheduler (which runs the downloader's update) and drains the autorelease pool once per
// frame, paced at the frame rate as the application's loop paces it: the wait for the next frame goes
// to the idle work first, then to sleep. Nothing is drawn.
//
//   download_bench_driver --base URL --count N [--fps F] [--expect BYTES] [--option KEY=VALUE]...
//                         [--drive-budget-us US] [--no-idle-work]
//
// The last two change the downloader's time for transfers in each frame's update, and leave the
// waits between frames asleep (to measure other settings than the defaults).
//
// Downloads URL0 .. URL<N-1> and prints one line of results:
//   host seconds=S received_seconds=R bytes=B failures=F frames=K longest_frame_ms=M
//        longest_transfer_frame_ms=T longest_hand_over_frame_ms=H longest_update_ms=U
//        update_ms=W update_cpu_ms=C longest_update_cpu_ms=L
//        hand_over_work_ms=O hand_over_bodies=N bare_push_ms=P hand_over_ratio=Q
// R is when the last body had arrived (the start of the frame that handed it over); T is the longest
// frame that only drove transfers, H the longest that handed bodies to Lua. A frame lasts from its
// start to the next one's; U is the longest time the frame's own work (the scheduler's tick and the
// pool) took, and W the sum of those times. C is the processor time the frames' work used, so that
// on a busy machine W - C tells how long the loop waited for a processor while it had work; L is
// the most processor time one frame's work used.
// After the downloads, a bare lua_pushlstring of the largest body's size into fresh memory (the heap
// given back to the system first, as a body's string may land on pages never touched) takes P
// (median of three). O is the work of the hand-over frame that took longest per body, N the bodies
// it handed over, and Q = O / (N * P): what handing a body to Lua costs beyond the one copy itself.
#include "CCDirector.h"
#include "CCFileUtils.h"
#include "CCLuaEngine.h"
#include "CCScheduler.h"
#include "Downloader.h"
#include "cocoa/CCAutoreleasePool.h"
#include "platform/CCClock.h"
#include "platform/CCIdleWork.h"
#include "platform/CCProcessHeap.h"
#include "script_support/CCScriptSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

using namespace cocos2d;

namespace
{
double now()
{
    return CCClock::current()->now();
}

double threadCpuNow()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

double globalNumber(lua_State* L, const char* name)
{
    lua_getglobal(L, name);
    double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

// A bare lua_pushlstring of `size` bytes from a warm buffer (as a finished body is) into fresh
// memory: the heap gives its free pages back before each of three pushes; the median, in seconds.
double barePushSeconds(lua_State* L, size_t size)
{
    if (size == 0)
    {
        return 0.0;
    }
    std::vector<char> source(size, 'x');
    std::vector<double> times;
    for (int i = 0; i < 3; ++i)
    {
        lua_gc(L, LUA_GCCOLLECT, 0);
        CCProcessHeap::releaseFreeMemory();
        double pushStart = now();
        lua_pushlstring(L, source.data(), size);
        times.push_back(now() - pushStart);
        lua_pop(L, 1);
    }
    lua_gc(L, LUA_GCCOLLECT, 0);
    std::sort(times.begin(), times.end());
    return times[1];
}

// Lua string literal of any text.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text)
    {
        if (c == '"' || c == '\\')
        {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}
} // namespace

int main(int argc, char** argv)
{
    std::string base;
    int count = 8;
    double fps = 60.0;
    double expect = -1;
    std::vector<std::pair<std::string, std::string>> options;
    int driveBudget = -1;
    bool idleWork = true;
    for (int i = 1; i < argc; ++i)
    {
        std::string arg = argv[i];
        if (arg == "--base" && i + 1 < argc)
        {
            base = argv[++i];
        }
        else if (arg == "--count" && i + 1 < argc)
        {
            count = std::atoi(argv[++i]);
        }
        else if (arg == "--fps" && i + 1 < argc)
        {
            fps = std::atof(argv[++i]);
        }
        else if (arg == "--expect" && i + 1 < argc)
        {
            expect = std::atof(argv[++i]);
        }
        else if (arg == "--drive-budget-us" && i + 1 < argc)
        {
            driveBudget = std::atoi(argv[++i]);
        }
        else if (arg == "--no-idle-work")
        {
            idleWork = false;
        }
        else if (arg == "--option" && i + 1 < argc)
        {
            std::string pair = argv[++i];
            size_t equals = pair.find('=');
            options.emplace_back(pair.substr(0, equals),
                                 equals == std::string::npos ? "" : pair.substr(equals + 1));
        }
        else
        {
            fprintf(stderr, "usage: download_bench_driver --base URL --count N [--fps F] [--expect BYTES] "
                            "[--option KEY=VALUE]... [--drive-budget-us US] [--no-idle-work]\n");
            return 2;
        }
    }
    if (base.empty() || count <= 0 || fps <= 0)
    {
        fprintf(stderr, "download_bench_driver: --base, a positive --count and --fps are needed\n");
        return 2;
    }

    // The heap as the host sets it up at start.
    CCProcessHeap::configure();

    // The log file goes to a scratch folder.
    char folder[] = "/tmp/kestrel-download-bench-XXXXXX";
    if (!mkdtemp(folder))
    {
        perror("mkdtemp");
        return 1;
    }
    CCFileUtils::sharedFileUtils()->setWritablePath(std::string(folder) + "/");

    CCLuaEngine* engine = CCLuaEngine::defaultEngine();
    CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
    CCLuaStack* stack = engine->getLuaStack();
    lua_State* L = stack->getLuaState();
    Downloader* downloader = Downloader::defaultDownloader();
    if (driveBudget >= 0)
    {
        downloader->setDriveBudget(driveBudget);
    }

    std::string script = "d = Downloader:defaultDownloader()\n"
                         "done, bytes, failures, biggest = 0, 0, 0, 0\n";
    for (const auto& option : options)
    {
        script += "d:setOption(" + quoted(option.first) + ", " + quoted(option.second) + ")\n";
    }
    script += "for i = 0, " + std::to_string(count - 1) +
              " do\n"
              "    d:createTask(" +
              quoted(base) +
              " .. i, function(status, data)\n"
              "        if status == 'successed' then\n"
              "            bytes = bytes + #data\n"
              "            biggest = math.max(biggest, #data)\n"
              "        else\n"
              "            failures = failures + 1\n"
              "        end\n"
              "        done = done + 1\n"
              "    end)\n"
              "end\n";

    CCScheduler* scheduler = CCDirector::sharedDirector()->getScheduler();
    double interval = 1.0 / fps;
    double start = now();
    stack->executeString(script.c_str());

    // A frame lasts from its start to the next frame's start (the last one: to the end of its work).
    // Frames that hand bodies to Lua are counted apart from those that only drive transfers.
    double longestFrame = 0.0;
    double longestTransferFrame = 0.0;
    double longestHandOverFrame = 0.0;
    double longestUpdate = 0.0;
    double updateTotal = 0.0;
    double updateCpu = 0.0;
    double longestUpdateCpu = 0.0;
    double lastHandOverStart = start;
    long frames = 0;
    double lastFrameStart = start;
    bool lastHandedOver = false;
    // Per frame that handed bodies over: its work and how many bodies.
    std::vector<std::pair<double, double>> handOvers;
    double nextFrame = start;
    double doneBefore = 0;
    for (;;)
    {
        double frameStart = now();
        if (frames > 0)
        {
            double length = frameStart - lastFrameStart;
            longestFrame = std::max(longestFrame, length);
            double& longest = lastHandedOver ? longestHandOverFrame : longestTransferFrame;
            longest = std::max(longest, length);
        }
        lastFrameStart = frameStart;
        double cpuStart = threadCpuNow();
        scheduler->update(static_cast<float>(interval));
        CCPoolManager::sharedPoolManager()->pop();
        double work = now() - frameStart;
        longestUpdate = std::max(longestUpdate, work);
        updateTotal += work;
        updateCpu += threadCpuNow() - cpuStart;
        longestUpdateCpu = std::max(longestUpdateCpu, threadCpuNow() - cpuStart);
        frames++;
        double doneNow = globalNumber(L, "done");
        lastHandedOver = doneNow > doneBefore;
        if (lastHandedOver)
        {
            lastHandOverStart = frameStart;
            handOvers.emplace_back(work, doneNow - doneBefore);
        }
        doneBefore = doneNow;
        if (doneNow >= count)
        {
            double length = now() - frameStart;
            longestFrame = std::max(longestFrame, length);
            longestHandOverFrame = std::max(longestHandOverFrame, length);
            break;
        }

        nextFrame += interval;
        double wait = nextFrame - now();
        if (wait > 0)
        {
            if (idleWork)
            {
                CCIdleWork::runFor(wait);
                wait = nextFrame - now();
            }
            if (wait > 0)
            {
                std::this_thread::sleep_for(std::chrono::duration<double>(wait));
            }
        }
        else if (-wait > interval)
        {
            nextFrame = now();
        }
        if (now() - start > 600)
        {
            fprintf(stderr, "download_bench_driver: gave up after 600 s\n");
            break;
        }
    }
    double seconds = now() - start;
    double bytes = globalNumber(L, "bytes");
    double failures = globalNumber(L, "failures");

    double barePush = barePushSeconds(L, static_cast<size_t>(globalNumber(L, "biggest")));
    double handOverWork = 0.0;
    double handOverBodies = 0.0;
    for (const auto& frame : handOvers)
    {
        if (handOverBodies == 0.0 || frame.first / frame.second > handOverWork / handOverBodies)
        {
            handOverWork = frame.first;
            handOverBodies = frame.second;
        }
    }
    double handOverRatio =
        barePush > 0.0 && handOverBodies > 0.0 ? handOverWork / (handOverBodies * barePush) : 0.0;
    printf(
        "host seconds=%.3f received_seconds=%.3f bytes=%.0f failures=%.0f frames=%ld longest_frame_ms=%.1f "
        "longest_transfer_frame_ms=%.1f longest_hand_over_frame_ms=%.1f longest_update_ms=%.1f "
        "update_ms=%.0f update_cpu_ms=%.0f longest_update_cpu_ms=%.1f hand_over_work_ms=%.2f "
        "hand_over_bodies=%.0f bare_push_ms=%.2f hand_over_ratio=%.3f\n",
        seconds, lastHandOverStart - start, bytes, failures, frames, longestFrame * 1000.0,
        longestTransferFrame * 1000.0, longestHandOverFrame * 1000.0, longestUpdate * 1000.0,
        updateTotal * 1000.0, updateCpu * 1000.0, longestUpdateCpu * 1000.0, handOverWork * 1000.0,
        handOverBodies, barePush * 1000.0, handOverRatio);

    CCScriptEngineManager::sharedManager()->removeScriptEngine();
    std::string cleanup = std::string("rm -rf '") + folder + "'";
    if (system(cleanup.c_str()) != 0)
    {
        fprintf(stderr, "download_bench_driver: could not remove %s\n", folder);
    }
    bool complete = failures == 0 && (expect < 0 || bytes == expect);
    return complete ? 0 : 1;
}
