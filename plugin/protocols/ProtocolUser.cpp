/*
 * Forwards user-account calls to the loaded plug-in through PluginBridge. Developer info goes to
 * "InterfaceUser" as a dictionary, and the rest are calls by method name.
 */
#include "ProtocolUser.h"

#include "PluginBridge.h"

namespace cocos2d
{
namespace plugin
{

void ProtocolUser::configDeveloperInfo(TUserDeveloperInfo devInfo)
{
    PluginBridge::callDirect(this, "InterfaceUser",
                             "configDeveloperInfo:", {PluginBridge::stringMapToDictionary(&devInfo)});
}

void ProtocolUser::login()
{
    PluginBridge::callMethod(this, "login");
}

void ProtocolUser::logout()
{
    PluginBridge::callMethod(this, "logout");
}

bool ProtocolUser::isLogined()
{
    // The answer comes back from the plug-in through callBoolMethod.
    return PluginBridge::callBoolMethod(this, "isLogined");
}

std::string ProtocolUser::getSessionID()
{
    return PluginBridge::callStringMethod(this, "getSessionID");
}

} // namespace plugin
} // namespace cocos2d
