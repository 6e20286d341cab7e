// Helpers of the block downloader's tests: a callback that records endings, log capture, file bodies.
#ifndef KESTREL_TESTS_BLOCKDL_SUPPORT_H
#define KESTREL_TESTS_BLOCKDL_SUPPORT_H

#include "wait_until.h"
#include "FileDownloader.h"
#include "RangePeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace blocktest
{

struct Ending
{
    std::string kind;
    std::string url;
    void* userData;
    std::string data;
    unsigned int writtenSize;
};

class Recorder : public Poco::FileDownloadCallBack
{
public:
    void OnDownloadSuccessed(const std::string& url, void* userData,
                             const Poco::SharedPtr<Poco::MemoryDataStream>& buffer) override
    {
        std::string data(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getWritedDataSize());
        add(Ending{"ok", url, userData, data, buffer->getWritedDataSize()});
    }
    void OnDownloadFailed(const std::string& url, void* userData) override
    {
        add(Ending{"failed", url, userData, "", 0});
    }
    void OnDownloadCancel(const std::string& url, void* userData) override
    {
        add(Ending{"cancel", url, userData, "", 0});
    }

    // Waits until `count` endings arrived; false after `seconds`.
    bool waitFor(size_t count, double seconds = testwait::kPatienceMs / 1000.0)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::duration<double>(seconds),
                                  [&] { return m_endings.size() >= count; });
    }
    std::vector<Ending> endings() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_endings;
    }

private:
    void add(const Ending& ending)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_endings.push_back(ending);
        m_changed.notify_all();
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Ending> m_endings;
};

// Collects what the engine log writes to standard output (the downloader's thread included).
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
    size_t count(const std::string& part)
    {
        size_t n = 0;
        for (size_t at = text().find(part); at != std::string::npos; at = text().find(part, at + 1))
        {
            ++n;
        }
        return n;
    }

private:
    bool m_done = false;
    std::string m_text;
};

// Bytes that differ from offset to offset, so that a misplaced range shows.
inline std::string makeBody(size_t size, unsigned int seed = 2463534242u)
{
    std::string body(size, '\0');
    // Written through a plain pointer: the tests' code is not optimised, and a big file's bytes
    // would otherwise each cost a call.
    char* out = size ? &body[0] : nullptr;
    unsigned int state = seed;
    for (size_t i = 0; i < size; ++i)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        out[i] = static_cast<char>(state);
    }
    return body;
}

// Settings that keep failures quick: few reconnects. The time-outs outlast any step of a loaded
// machine, so that a healthy transfer never meets one; a test that means to meet one sets its own.
inline Poco::FileDownloaderSettings quickSettings()
{
    Poco::FileDownloaderSettings settings;
    settings.readTimeout = 2.0f * testwait::kPatienceMs / 1000;
    settings.writeTimeout = 2.0f * testwait::kPatienceMs / 1000;
    settings.connectTimeout = 2.0f * testwait::kPatienceMs / 1000;
    settings.maxReconnectCount = 3;
    settings.reactorTimeout = 0.2f;
    return settings;
}

inline Poco::SharedPtr<Poco::MemoryDataStream> emptyBuffer(unsigned int size = 0)
{
    return Poco::SharedPtr<Poco::MemoryDataStream>(new Poco::MemoryDataStream(size));
}

// The GET requests' Range values, in arrival order.
inline std::vector<std::string> ranges(const rangepeer::RangePeer& peer, const std::string& method = "GET")
{
    std::vector<std::string> values;
    for (const rangepeer::Request& request : peer.requests())
    {
        if (request.method == method)
        {
            auto it = request.headers.find("range");
            values.push_back(it == request.headers.end() ? "" : it->second);
        }
    }
    return values;
}

template <class F> bool waitUntil(F condition, double seconds = testwait::kPatienceMs / 1000.0)
{
    return testwait::waitUntil(condition, int(seconds * 1000));
}

} // namespace blocktest

#endif
