// Block downloader benchmark: one 256 MiB file in 8 blocks from a loopback server, against the curl
// command fetching the same file from the same server in the same run; then the rate limiter's
// measured rate against its setting.
//
//   blockdl_bench_driver [ROUNDS]
//
// Each round times curl writing to /dev/null, curl writing into a tmpfs file and the downloader
// twice: HEAD, then 8 ranged GETs into the buffer the task allocates, and 8 ranged GETs into a
// buffer allocated (large pages) and touched before the clock starts. Ratios are taken within a
// round; the median round is reported. The fair reference for the first is curl into tmpfs: the
// downloader keeps the whole file in memory as well, while curl into /dev/null drops the bytes as
// they come. On virtual machines the first touch of fresh memory can cost as much as the transfer,
// so the first figure swings with the host while the second shows the transfer itself.
#include "FileDownloader.h"
#include "RangePeer.h"
#include "RateLimiter.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/mman.h>

namespace
{

std::shared_ptr<const std::string> makeBody(size_t size)
{
    std::string body(size, '\0');
    unsigned int state = 2463534242u;
    for (size_t i = 0; i < size; ++i)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        body[i] = static_cast<char>(state);
    }
    return std::make_shared<const std::string>(std::move(body));
}

class Waiter : public Poco::FileDownloadCallBack
{
public:
    void OnDownloadSuccessed(const std::string&, void*,
                             const Poco::SharedPtr<Poco::MemoryDataStream>& buffer) override
    {
        finish(true, buffer);
    }
    void OnDownloadFailed(const std::string&, void*) override { finish(false, nullptr); }
    void OnDownloadCancel(const std::string&, void*) override { finish(false, nullptr); }

    bool wait(Poco::SharedPtr<Poco::MemoryDataStream>& buffer)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_done; });
        buffer = m_buffer;
        return m_ok;
    }

private:
    void finish(bool ok, const Poco::SharedPtr<Poco::MemoryDataStream>& buffer)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ok = ok;
        m_buffer = buffer;
        m_done = true;
        m_changed.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    bool m_ok = false;
    Poco::SharedPtr<Poco::MemoryDataStream> m_buffer;
};

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double timeCommand(const std::string& command)
{
    auto started = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
    {
        fprintf(stderr, "blockdl_bench: failed: %s\n", command.c_str());
        std::exit(1);
    }
    return seconds(started);
}

// One download of the whole file in at most `blocks` blocks; its time, or -1 on failure. Without a
// size the downloader asks the server (HEAD) and allocates the buffer itself; with one, it fills the
// given buffer, which is allocated and touched before the clock starts.
double download(const std::string& url, unsigned blocks, const std::string* check, size_t preparedSize = 0)
{
    Poco::FileDownloaderSettings settings;
    settings.maxBlockCount = blocks;
    Poco::FileDownloader downloader(settings);
    Waiter waiter;
    Poco::SharedPtr<Poco::MemoryDataStream> buffer(
        new Poco::MemoryDataStream(static_cast<unsigned>(preparedSize)));
    if (preparedSize)
    {
        // A caller that keeps big buffers asks for large pages, as the downloader does for its own.
        uintptr_t large = 2u << 20;
        uintptr_t begin = (reinterpret_cast<uintptr_t>(buffer->getBuffer()) + large - 1) & ~(large - 1);
        uintptr_t end = (reinterpret_cast<uintptr_t>(buffer->getBuffer()) + preparedSize) & ~(large - 1);
        if (end > begin)
        {
            madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
        }
        memset(buffer->getBuffer(), 0, preparedSize);
    }
    auto started = std::chrono::steady_clock::now();
    downloader.createTask(url, buffer, &waiter, nullptr, 5, 0, static_cast<Poco::Int64>(preparedSize));
    Poco::SharedPtr<Poco::MemoryDataStream> result;
    bool ok = waiter.wait(result);
    double elapsed = seconds(started);
    if (!ok)
    {
        return -1;
    }
    if (check && (result->getWritedDataSize() != check->size() ||
                  memcmp(result->getBuffer(), check->data(), check->size()) != 0))
    {
        fprintf(stderr, "blockdl_bench: the downloaded file differs from the served one\n");
        std::exit(1);
    }
    return elapsed;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    if (std::system("command -v curl > /dev/null") != 0)
    {
        fprintf(stderr, "blockdl_bench: the curl command is missing\n");
        return 2;
    }
    const size_t size = 256u << 20;
    rangepeer::RangePeer peer;
    std::shared_ptr<const std::string> body = makeBody(size);
    peer.addFile("big", body);
    const std::string url = peer.url("/file/big");
    const std::string shm = "/dev/shm/kestrel-blockdl-bench";

    std::vector<double> curlNull, curlShm, ours, prepared, ratioNull, ratioShm, ratioPrepared;
    for (int round = 0; round < rounds; ++round)
    {
        double a = timeCommand("curl -s -f -o /dev/null '" + url + "'");
        double b = timeCommand("curl -s -f -o " + shm + " '" + url + "'");
        std::remove(shm.c_str());
        double c = download(url, 8, round == 0 ? body.get() : nullptr);
        if (c < 0)
        {
            fprintf(stderr, "blockdl_bench: the download failed\n");
            return 1;
        }
        double d = download(url, 8, round == 0 ? body.get() : nullptr, size);
        if (d < 0)
        {
            fprintf(stderr, "blockdl_bench: the download failed\n");
            return 1;
        }
        curlNull.push_back(a);
        curlShm.push_back(b);
        ours.push_back(c);
        prepared.push_back(d);
        ratioNull.push_back(a / c);
        ratioShm.push_back(b / c);
        ratioPrepared.push_back(a / d);
        printf("round %d: curl>/dev/null %.3f s, curl>tmpfs %.3f s, block downloader %.3f s, into a prepared "
               "buffer %.3f s\n",
               round + 1, a, b, c, d);
    }
    const double mib = static_cast<double>(size) / (1 << 20);
    printf("256 MiB in 8 blocks: block downloader %.0f MiB/s, curl>tmpfs %.0f MiB/s, curl>/dev/null %.0f "
           "MiB/s\n",
           mib / median(ours), mib / median(curlShm), mib / median(curlNull));
    printf(
        "throughput ratio (block downloader / curl), median round: %.2fx against curl>tmpfs, %.2fx against "
        "curl>/dev/null (target 0.9x)\n",
        median(ratioShm), median(ratioNull));
    printf("into a buffer allocated and touched beforehand (no HEAD): %.0f MiB/s, %.2fx against "
           "curl>/dev/null\n",
           mib / median(prepared), median(ratioPrepared));

    // The limiter: 8 MiB at 2 MiB/s in one block. Each 250 ms tick lets a quarter of the limit
    // through at once, so the rate is read from the moments at which the running total passes the
    // middle of the 2nd and of the 14th step: twelve ticks apart.
    const Poco::Int64 limit = 2 << 20;
    const size_t limited = 8u << 20;
    peer.addFile("limited", std::string(body->data(), limited));
    Poco::FileDownloaderSettings settings;
    settings.blockSize = limited;
    Poco::FileDownloader downloader(settings);
    Poco::RateLimiter& limiter = Poco::RateLimiter::getSingleton();
    limiter.SetLimit(Poco::RateLimiter::RECEIVE, limit);
    Waiter waiter;
    Poco::SharedPtr<Poco::MemoryDataStream> buffer(new Poco::MemoryDataStream(limited));
    const Poco::Int64 before = limiter.GetUsedBytes(Poco::RateLimiter::RECEIVE);
    const Poco::Int64 step = limit / 4;
    auto started = std::chrono::steady_clock::now();
    downloader.createTask(peer.url("/file/limited"), buffer, &waiter, nullptr, 5, 0, limited);
    double first = -1, last = -1;
    while (last < 0 && seconds(started) < 20)
    {
        Poco::Int64 used = limiter.GetUsedBytes(Poco::RateLimiter::RECEIVE) - before;
        double now = seconds(started);
        if (first < 0 && used >= step + step / 2)
        {
            first = now;
        }
        if (used >= 13 * step + step / 2)
        {
            last = now;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    Poco::SharedPtr<Poco::MemoryDataStream> result;
    if (!waiter.wait(result) || first < 0 || last < 0)
    {
        fprintf(stderr, "blockdl_bench: the limited download failed\n");
        return 1;
    }
    double rate = 12 * step / (last - first);
    printf("rate limiter: set %lld B/s, measured %.0f B/s over %.2f s: %.3fx of the setting\n",
           static_cast<long long>(limit), rate, last - first, rate / limit);
    return 0;
}
