/*
 * Sends analytics calls to the platform object through callDirect with "InterfaceAnalytics"
 * selectors. Text arguments go through text(), which turns null into an empty platform string, so
 * a selector never receives a null text argument.
 */
#include "ProtocolAnalytics.h"

#include "PluginBridge.h"

namespace cocos2d
{
namespace plugin
{

namespace
{
const char* const kAnalytics = "InterfaceAnalytics";

native::Ref text(const char* value)
{
    return native::String::make(value ? value : "");
}
} // namespace

ProtocolAnalytics::~ProtocolAnalytics()
{
    // This unregisters before the PluginProtocol destructor runs, and that destructor also
    // unregisters and then notifies the destroy observer.
    PluginBridge::unregisterPlugin(this);
}

void ProtocolAnalytics::startSession(const char* appKey)
{
    PluginBridge::callDirect(this, kAnalytics, "startSession:", {text(appKey)});
}

void ProtocolAnalytics::stopSession()
{
    // The selector takes no argument, so the argument list is empty.
    PluginBridge::callDirect(this, kAnalytics, "stopSession", {});
}

void ProtocolAnalytics::setSessionContinueMillis(long millis)
{
    // The value is boxed as a long number, not an int.
    PluginBridge::callDirect(this, kAnalytics,
                             "setSessionContinueMillis:", {native::Number::fromLong(millis)});
}

void ProtocolAnalytics::logError(const char* errorId, const char* message)
{
    PluginBridge::callDirect(this, kAnalytics, "logError:withMsg:", {text(errorId), text(message)});
}

void ProtocolAnalytics::logEvent(const char* eventId, LogEventParamMap* paramMap)
{
    // The map pointer is passed on as given, including null.
    PluginBridge::callDirect(this, kAnalytics, "logEvent:withParam:",
                             {text(eventId), PluginBridge::stringMapToDictionary(paramMap)});
}

void ProtocolAnalytics::logTimedEventBegin(const char* eventId)
{
    PluginBridge::callDirect(this, kAnalytics, "logTimedEventBegin:", {text(eventId)});
}

void ProtocolAnalytics::logTimedEventEnd(const char* eventId)
{
    PluginBridge::callDirect(this, kAnalytics, "logTimedEventEnd:", {text(eventId)});
}

void ProtocolAnalytics::setCaptureUncaughtException(bool enabled)
{
    PluginBridge::callDirect(this, kAnalytics,
                             "setCaptureUncaughtException:", {native::Number::fromBool(enabled)});
}

} // namespace plugin
} // namespace cocos2d
