#ifndef KESTREL_TESTS_SCENARIO_SUPPORT_H
#define KESTREL_TESTS_SCENARIO_SUPPORT_H

#include "CCBReader.h"
#include "CCDirector.h"
#include "SimpleAudioEngine.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "script_support/CCScriptSupport.h"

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

// Lets go of what a game run bound for the process, so that the next test's game starts afresh
// in its own folders: the script engine (with its downloader and reactors), the sound, the
// director (its scenes, caches and the view), the CocosBuilder files read, the package file system (its folders and manifest)
// and the log file.
inline void releaseGame()
{
    cocos2d::CCScriptEngineManager::sharedManager()->removeScriptEngine();
    CocosDenshion::SimpleAudioEngine::end();
    // The director ends at the start of its next loop.
    cocos2d::CCDirector::sharedDirector()->end();
    cocos2d::CCDirector::sharedDirector()->mainLoop();
    cocos2d::extension::CCBReader::purgeCCBDataCache();
    cocos2d::CCFileUtils::purgeFileUtils();
    cocos2d::CCLogCloseFile();
}

// Releases the game when a test ends, however it ends.
struct GameGuard
{
    ~GameGuard() { releaseGame(); }
};
} // namespace scenario

#endif
