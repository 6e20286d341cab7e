#ifndef __LUAHOST_TEST_SUPPORT_H__
#define __LUAHOST_TEST_SUPPORT_H__

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// The bytes of a string, as the byte-buffer interfaces take them.
inline const unsigned char* u(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

// Collects what the engine log writes to standard output while it is alive.
class LogCapture
{
public:
    LogCapture() { testing::internal::CaptureStdout(); }
    ~LogCapture()
    {
        if (!m_done)
        {
            text();
        }
    }

    // Ends the capture and returns the lines written.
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

    bool contains(const std::string& line) { return text().find(line) != std::string::npos; }

private:
    bool m_done = false;
    std::string m_text;
};

inline std::string bytesOf(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
    {
        s.push_back(static_cast<char>(v));
    }
    return s;
}

#endif
