/*
 * Declares ProtocolAnalytics: session control, error logging, event logging and timed-event
 * logging on a plug-in. It also declares the pair and map types used for string event parameters.
 */
#ifndef __CCX_PROTOCOL_ANALYTICS_H__
#define __CCX_PROTOCOL_ANALYTICS_H__

#include "PluginProtocol.h"

#include <map>
#include <string>

namespace cocos2d
{
namespace plugin
{

typedef std::pair<std::string, std::string> LogEventParamPair;
typedef std::map<std::string, std::string> LogEventParamMap;

class ProtocolAnalytics : public PluginProtocol
{
public:
    ProtocolAnalytics() {}
    // The destructor is defined out of line because it unregisters the plug-in from the bridge.
    virtual ~ProtocolAnalytics();

    void startSession(const char* appKey);
    void stopSession();
    // The value is sent to the platform as a long number.
    void setSessionContinueMillis(long millis);
    void logError(const char* errorId, const char* message);
    // Always "logEvent:withParam:", with no dictionary for a null map.
    void logEvent(const char* eventId, LogEventParamMap* paramMap = NULL);
    void logTimedEventBegin(const char* eventId);
    void logTimedEventEnd(const char* eventId);
    void setCaptureUncaughtException(bool enabled);
};

} // namespace plugin
} // namespace cocos2d

#endif
