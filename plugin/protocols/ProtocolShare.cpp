/*
 * Sends share requests to the platform object and reports results to the listener set on it. An
 * empty info map never reaches the platform; it is failed on the spot.
 */
#include "ProtocolShare.h"

#include "PluginBridge.h"

namespace cocos2d
{
namespace plugin
{

void ProtocolShare::configDeveloperInfo(TShareDeveloperInfo devInfo)
{
    PluginBridge::callDirect(this, "InterfaceShare",
                             "configDeveloperInfo:", {PluginBridge::stringMapToDictionary(&devInfo)});
}

void ProtocolShare::share(TShareInfo info)
{
    if (info.empty())
    {
        // With a listener set, the failure is reported at once, on the caller's thread; without
        // one, it is only logged.
        if (getResultListener())
        {
            onShareResult(kShareFail, "Share info error");
        }
        PluginBridge::log("The Share info of %s is empty!", getPluginName());
        return;
    }
    PluginBridge::callDirect(this, "InterfaceShare", "share:", {PluginBridge::stringMapToDictionary(&info)});
}

void ProtocolShare::onShareResult(ShareResultCode ret, const char* msg)
{
    // A null message becomes "", so both the listener and the log get text.
    const char* text = msg ? msg : "";
    if (ShareResultListener* listener = getResultListener())
    {
        listener->onShareResult(ret, text);
    }
    else
    {
        PluginBridge::log("Share result listener of %s is null!", getPluginName());
    }
    // The result is logged every time, whether or not a listener exists.
    PluginBridge::log("Share result of %s is : %d(%s)", getPluginName(), (int)ret, text);
}

} // namespace plugin
} // namespace cocos2d
