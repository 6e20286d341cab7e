/*
 * Forwards ad requests to the platform object with callDirect and "InterfaceAds" selectors. String
 * maps are sent as dictionaries and numbers are boxed.
 */
#include "ProtocolAds.h"

#include "PluginBridge.h"

namespace cocos2d
{
namespace plugin
{

void ProtocolAds::configDeveloperInfo(TAdsDeveloperInfo devInfo)
{
    PluginBridge::callDirect(this, "InterfaceAds",
                             "configDeveloperInfo:", {PluginBridge::stringMapToDictionary(&devInfo)});
}

void ProtocolAds::showAds(TAdsInfo info, AdsPos pos)
{
    // The position is sent as its enum number; for example, kPosBottom is sent as 4.
    PluginBridge::callDirect(this, "InterfaceAds", "showAds:position:",
                             {PluginBridge::stringMapToDictionary(&info), native::Number::fromInt(pos)});
}

void ProtocolAds::hideAds(TAdsInfo info)
{
    PluginBridge::callDirect(this, "InterfaceAds", "hideAds:", {PluginBridge::stringMapToDictionary(&info)});
}

void ProtocolAds::queryPoints()
{
    // Unlike the other methods, this one goes through callMethod, by name and with no argument.
    PluginBridge::callMethod(this, "queryPoints");
}

void ProtocolAds::spendPoints(int points)
{
    PluginBridge::callDirect(this, "InterfaceAds", "spendPoints:", {native::Number::fromInt(points)});
}

} // namespace plugin
} // namespace cocos2d
