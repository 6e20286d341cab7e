#ifndef KESTREL_TESTS_SCENARIO_SUPPORT_H
#define KESTREL_TESTS_SCENARIO_SUPPORT_H

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace scenario
{
// A fresh folder under /tmp whose name starts with `prefix`; empty when none could be made.
inline std::string makeTempDir(const std::string& prefix)
{
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    const char* dir = mkdtemp(&pattern[0]);
    return dir ? dir : "";
}

// What the scripts printed, in order, from a log file.
inline std::vector<std::string> luaPrints(const std::string& logPath)
{
    std::ifstream in(logPath, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    const std::string prefix = "[LUA-print] ";
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
        }
        if (line.compare(0, prefix.size(), prefix) == 0)
        {
            lines.push_back(line.substr(prefix.size()));
        }
    }
    return lines;
}
} // namespace scenario

#endif
