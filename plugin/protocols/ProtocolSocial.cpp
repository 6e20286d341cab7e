/*
 * Forwards each social operation to the loaded plug-in through PluginBridge. Most calls name the
 * "InterfaceSocial" interface and a colon-separated selector, with their arguments packed as
 * native values. String maps go over as dictionaries, and null C strings go over as empty strings.
 */
#include "ProtocolSocial.h"

#include "PluginBridge.h"

namespace cocos2d
{
namespace plugin
{

void ProtocolSocial::configDeveloperInfo(TSocialDeveloperInfo devInfo)
{
    PluginBridge::callDirect(this, "InterfaceSocial",
                             "configDeveloperInfo:", {PluginBridge::stringMapToDictionary(&devInfo)});
}

void ProtocolSocial::submitScore(const char* leadboardID, long score)
{
    // A null leaderboard ID is sent as an empty string, and the score travels as a long-valued
    // native number.
    PluginBridge::callDirect(
        this, "InterfaceSocial", "submitScore:withScore:",
        {native::String::make(leadboardID ? leadboardID : ""), native::Number::fromLong(score)});
}

void ProtocolSocial::showLeaderboard(const char* leaderboardID)
{
    PluginBridge::callDirect(this, "InterfaceSocial",
                             "showLeaderboard:", {native::String::make(leaderboardID ? leaderboardID : "")});
}

void ProtocolSocial::unlockAchievement(TAchievementInfo achInfo)
{
    // For an empty map, only a log line is written and the plug-in is never called.
    if (achInfo.empty())
    {
        PluginBridge::log("The achievement info is empty!");
        return;
    }
    PluginBridge::callDirect(this, "InterfaceSocial",
                             "unlockAchievement:", {PluginBridge::stringMapToDictionary(&achInfo)});
}

void ProtocolSocial::showAchievements()
{
    // Unlike the other calls, this one goes by method name alone, with no interface or arguments.
    PluginBridge::callMethod(this, "showAchievements");
}

} // namespace plugin
} // namespace cocos2d
