// The game-server client against a plain blocking-socket client talking to the same loopback peer,
// in one run: bulk transfer of 64-byte and 16 KiB messages each way (target: at least 0.5x the plain
// client's throughput), then the delay from the peer's send to the Lua message handler with a 60 Hz
// frame loop (median and 99th percentile; the reactor reads a message as it arrives, so it waits
// mostly for the next frame update, up to one frame interval). Prints the ratios at the end.
#include "CCDirector.h"
#include "CCLuaEngine.h"
#include "CCLuaStack.h"
#include "CCScheduler.h"
#include "NetClient.h"
#include "NetReactor.h"
#include "NetStream.h"
#include "NetSystem.h"
#include "script_support/CCScriptSupport.h"

#include "../tests/peers/game_server/GameServerPeer.h"

#include "lauxlib.h"

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;
using Poco::NetClient;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

template <class F> bool waitFor(F done, double seconds = 120.0)
{
    Clock::time_point start = Clock::now();
    while (!done())
    {
        if (secondsSince(start) > seconds)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

gamepeer::Options silentPeer()
{
    gamepeer::Options options;
    options.echo = false;
    return options;
}

// Standard output goes to /dev/null while it lives: every connect and close logs a line.
class QuietStdout
{
public:
    QuietStdout()
    {
        fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    ~QuietStdout()
    {
        fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
    }

private:
    int m_saved;
};

struct OurClient
{
    Poco::NetSystem pool;
    NetClient* client;

    explicit OurClient(uint16_t port) : client(new NetClient(pool.getReactor(), 0, 0, NULL))
    {
        client->connect("127.0.0.1", port);
        if (!waitFor([&] { return client->getState() == NetClient::kStateConnected; }, 10))
        {
            fprintf(stderr, "net_bench: no connection\n");
            abort();
        }
    }
    ~OurClient() { client->collect(); }
};

int plainConnect(uint16_t port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address;
    memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
    {
        abort();
    }
    return fd;
}

// Bytes per second, client to server.
double ourUpload(size_t bodySize, size_t count)
{
    gamepeer::GameServerPeer peer(silentPeer());
    OurClient ours(peer.port());
    std::shared_ptr<gamepeer::Connection> connection = peer.connection(0);
    Poco::SharedPtr<Poco::MemoryDataStream> body(new Poco::MemoryDataStream(unsigned(bodySize)));
    std::string bytes(bodySize, 'u');
    body->write(bytes.data(), unsigned(bodySize));
    Clock::time_point start = Clock::now();
    for (size_t i = 0; i < count; ++i)
    {
        ours.client->send(1, 2, body);
    }
    connection->waitFrames(count, 120000);
    return double(count * (bodySize + 14)) / secondsSince(start);
}

double plainUpload(size_t bodySize, size_t count)
{
    gamepeer::GameServerPeer peer(silentPeer());
    int fd = plainConnect(peer.port());
    std::shared_ptr<gamepeer::Connection> connection = peer.connection(0);
    std::string body(bodySize, 'u');
    Clock::time_point start = Clock::now();
    for (size_t i = 0; i < count; ++i)
    {
        std::string frame = gamepeer::clientFrame(1, 2, body);
        size_t at = 0;
        while (at < frame.size())
        {
            ssize_t rc = ::send(fd, frame.data() + at, frame.size() - at, MSG_NOSIGNAL);
            if (rc <= 0)
            {
                abort();
            }
            at += size_t(rc);
        }
    }
    connection->waitFrames(count, 120000);
    double rate = double(count * (bodySize + 14)) / secondsSince(start);
    ::close(fd);
    return rate;
}

const char kBodyByte = 'd';
const uint16_t kValue = 5;

std::string serverStream(size_t bodySize, size_t count)
{
    std::string frame = gamepeer::serverFrame(3, 4, kValue, std::string(bodySize, kBodyByte));
    std::string stream;
    stream.reserve(frame.size() * count);
    for (size_t i = 0; i < count; ++i)
    {
        stream += frame;
    }
    return stream;
}

// Both receivers read every body byte through this, and the sums are checked.
uint64_t touch(const unsigned char* bytes, size_t n)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < n; ++i)
    {
        sum += bytes[i];
    }
    return sum;
}

void checkSum(uint64_t sum, size_t bodySize, size_t count)
{
    if (sum != uint64_t(count) * (kValue + uint64_t(bodySize) * uint8_t(kBodyByte)))
    {
        fprintf(stderr, "net_bench: bodies arrived damaged\n");
        abort();
    }
}

// Bytes per second, server to client. The main thread takes the messages through the delivery
// that the frame update uses (without the Lua call), as often as a busy frame loop would.
double ourDownload(size_t bodySize, size_t count)
{
    gamepeer::GameServerPeer peer(silentPeer());
    OurClient ours(peer.port());
    std::string stream = serverStream(bodySize, count);
    size_t total = stream.size();
    size_t got = 0;
    uint64_t sum = 0;
    auto take = [&](const Poco::S2CMsgHeader& header, Poco::NetStream& body)
    {
        const Poco::MemoryDataStream* bytes = body._getData().get();
        sum += header.m_value + touch(bytes->getCurrentRead(), bytes->getRemainReadSize());
        ++got;
        return true;
    };
    Clock::time_point start = Clock::now();
    peer.connection(0)->sendAsync(std::move(stream));
    waitFor(
        [&]
        {
            ours.client->deliverReceived(take);
            return got >= count;
        });
    double rate = double(total) / secondsSince(start);
    checkSum(sum, bodySize, count);
    return rate;
}

// A plain blocking client: one buffer, frames cut in place, the tail of a cut frame moved to the
// front before the next read.
double plainDownload(size_t bodySize, size_t count)
{
    gamepeer::GameServerPeer peer(silentPeer());
    int fd = plainConnect(peer.port());
    std::string stream = serverStream(bodySize, count);
    size_t total = stream.size();
    std::shared_ptr<gamepeer::Connection> connection = peer.connection(0);
    std::vector<unsigned char> buffer(1 << 20);
    size_t filled = 0;
    size_t got = 0;
    uint64_t sum = 0;
    Clock::time_point start = Clock::now();
    connection->sendAsync(std::move(stream));
    while (got < count)
    {
        ssize_t rc = ::recv(fd, buffer.data() + filled, buffer.size() - filled, 0);
        if (rc <= 0)
        {
            abort();
        }
        filled += size_t(rc);
        size_t at = 0;
        while (filled - at >= 12)
        {
            const unsigned char* frame = buffer.data() + at;
            uint32_t length =
                uint32_t(frame[4]) << 24 | uint32_t(frame[5]) << 16 | uint32_t(frame[6]) << 8 | frame[7];
            if (filled - at < 8 + size_t(length))
            {
                break;
            }
            sum += (uint32_t(frame[10]) << 8 | frame[11]) + touch(frame + 12, length - 4);
            at += 8 + length;
            ++got;
        }
        memmove(buffer.data(), buffer.data() + at, filled - at);
        filled -= at;
    }
    double rate = double(total) / secondsSince(start);
    ::close(fd);
    checkSum(sum, bodySize, count);
    return rate;
}

// The best of several runs of each, taken in turns so that both see the same load of the machine.
template <class F, class G> void bestOfTurns(F ours, G plain, double& bestOurs, double& bestPlain, int runs)
{
    bestOurs = 0;
    bestPlain = 0;
    for (int i = 0; i < runs; ++i)
    {
        bestOurs = std::max(bestOurs, ours());
        bestPlain = std::max(bestPlain, plain());
    }
}

std::vector<double> s_delays;

// Lua: benchDelay(stream) records now minus the send time that the body carries.
int benchDelay(lua_State* L)
{
    Poco::NetStream* stream = static_cast<Poco::NetStream*>(lua_touserdata(L, 1));
    long long sent = 0;
    if (stream && stream->read(sent))
    {
        long long now =
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
        s_delays.push_back(double(now - sent) / 1e6);
    }
    return 0;
}

// Median and 99th percentile of the delay from the peer's send to the Lua handler, in milliseconds.
void measureDelay(double& median, double& p99)
{
    cocos2d::CCLuaEngine* engine = cocos2d::CCLuaEngine::defaultEngine();
    cocos2d::CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->getLuaState();
    lua_register(L, "benchDelay", benchDelay);
    gamepeer::GameServerPeer peer(silentPeer());
    std::string code = "c = NetClient.new(function(a, b, v, s) benchDelay(s) end, function(state) end); "
                       "c:connect('127.0.0.1', " +
                       std::to_string(peer.port()) + ")";
    engine->executeString(code.c_str());
    std::shared_ptr<gamepeer::Connection> connection = peer.connection(0);

    const int messages = 300;
    std::thread sender(
        [&]
        {
            std::mt19937 random(5);
            for (int i = 0; i < messages; ++i)
            {
                std::this_thread::sleep_for(std::chrono::microseconds(3000 + random() % 17000));
                long long now =
                    std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
                        .count();
                connection->send(gamepeer::serverFrame(
                    1, 1, 1, gamepeer::be32(uint32_t(uint64_t(now) >> 32)) + gamepeer::be32(uint32_t(now))));
            }
        });
    cocos2d::CCScheduler* scheduler = cocos2d::CCDirector::sharedDirector()->getScheduler();
    const auto frame = std::chrono::microseconds(16667);
    Clock::time_point next = Clock::now();
    while (s_delays.size() < size_t(messages) && secondsSince(next) < 30)
    {
        next += frame;
        std::this_thread::sleep_until(next);
        scheduler->update(1.0f / 60.0f);
        if (secondsSince(next) > 30)
        {
            break;
        }
    }
    sender.join();
    cocos2d::CCScriptEngineManager::sharedManager()->removeScriptEngine();
    std::sort(s_delays.begin(), s_delays.end());
    if (s_delays.empty())
    {
        median = p99 = -1;
        return;
    }
    median = s_delays[s_delays.size() / 2];
    p99 = s_delays[std::min(s_delays.size() - 1, s_delays.size() * 99 / 100)];
}

} // namespace

int main(int argc, char** argv)
{
    // An argument keeps only the cases whose name contains it (and skips the delay).
    const char* only = argc > 1 ? argv[1] : NULL;
    struct Case
    {
        const char* name;
        size_t body;
        size_t count;
        bool upload;
    };
    const Case cases[] = {
        {"client to server, 64-byte messages", 64, 200000, true},
        {"client to server, 16 KiB messages", 16384, 3000, true},
        {"server to client, 64-byte messages", 64, 1000000, false},
        {"server to client, 16 KiB messages", 16384, 6000, false},
    };
    const int runs = 5;
    std::vector<std::string> lines;
    double median = 0;
    double p99 = 0;
    {
        QuietStdout quiet;
        for (const Case& c : cases)
        {
            if (only && !strstr(c.name, only))
            {
                continue;
            }
            double ours = 0;
            double plain = 0;
            bestOfTurns([&] { return c.upload ? ourUpload(c.body, c.count) : ourDownload(c.body, c.count); },
                        [&]
                        { return c.upload ? plainUpload(c.body, c.count) : plainDownload(c.body, c.count); },
                        ours, plain, runs);
            char line[256];
            snprintf(line, sizeof(line),
                     "%-36s ours %8.1f MB/s   plain %8.1f MB/s   ratio %.2fx (target >= 0.5x)", c.name,
                     ours / 1e6, plain / 1e6, ours / plain);
            lines.push_back(line);
        }
        if (!only)
        {
            measureDelay(median, p99);
        }
    }
    printf("Game-server client against a plain blocking-socket client, loopback peer:\n");
    for (const std::string& line : lines)
    {
        printf("  %s\n", line.c_str());
    }
    if (only)
    {
        return 0;
    }
    printf("Delay from the peer's send to the Lua handler, 60 Hz frames: median %.1f ms, 99th percentile "
           "%.1f ms "
           "(a message read at once waits at most about one frame, 16.7 ms, for the frame update)\n",
           median, p99);
    return 0;
}
