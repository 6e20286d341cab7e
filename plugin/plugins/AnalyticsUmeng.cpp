// "AnalyticsUmeng": the analytics plug-in over the usage-analytics service. Maps the analytics
// protocol and the by-name methods scripts call onto the service's calls.
#include "BuiltInPlugins.h"

#include "PlatformServices.h"

#include <mutex>
#include <sstream>

namespace native
{

namespace
{
// Formats a call as text: ("event", {"a", "b"}) gives "event(a, b)", and a call with no arguments
// gives "event()".
std::string joinCall(const std::string& name, const std::vector<std::string>& args)
{
    std::string text = name + "(";
    for (size_t i = 0; i < args.size(); ++i)
    {
        text += (i ? ", " : "") + args[i];
    }
    return text + ")";
}

// A dictionary's attributes as "key=value" pairs for the record.
std::string attributes(const Ref& value)
{
    std::shared_ptr<Dictionary> dict = dictionaryOf(value);
    if (!dict)
    {
        return textOf(value);
    }
    std::string text = "{";
    for (const auto& entry : dict->entries())
    {
        // The separator goes in only once text holds more than the opening brace, so {k: 1, m:
        // "x"} becomes "{k=1, m=x}".
        text += (text.size() > 1 ? ", " : "") + entry.first + "=" + textOf(entry.second);
    }
    return text + "}";
}

// Every service call this plugin makes passes through here as one formatted line in the analytics
// service's record.
void record(const std::string& name, const std::vector<std::string>& args = {})
{
    AnalyticsService::record(joinCall(name, args));
}
} // namespace

// Each method writes a debug line when debug mode is on, then records the service call or calls it
// maps to. The dictionary-taking methods read the positional keys Param1 to Param3 and ignore a
// call whose argument is not a dictionary.
class AnalyticsUmeng : public Object
{
public:
    bool init() { return true; }

    Ref startSession(const Ref& text)
    {
        debugLine("Umeng startSession invoked");
        std::vector<std::string> parts;
        // Splits the text on commas. "KEY" gives one part and "KEY,CH" two; "KEY," also gives one,
        // because getline yields no trailing empty field. Parts after the second are dropped.
        std::stringstream in(textOf(text));
        std::string part;
        while (std::getline(in, part, ','))
        {
            parts.push_back(part);
        }
        if (parts.empty())
        {
            // Empty text yields no parts from getline, so one empty key is supplied to keep
            // parts[0] valid below.
            parts.push_back("");
        }
        // The wrapper type is recorded before the start call, in the same order as in
        // startSessionWithParams.
        record("setWrapperType", {"Cocos2d-x", "1.0"});
        if (parts.size() == 1)
        {
            record("startWithAppkey", {parts[0]});
        }
        else
        {
            record("startWithAppkey", {parts[0], "7", parts[1]});
        }
        return nullptr;
    }

    Ref stopSession()
    {
        // stopSession, setSessionContinueMillis and logError only write a debug line; nothing
        // reaches the record.
        debugLine("Umeng stopSession in umeng not available on iOS");
        return nullptr;
    }

    Ref setSessionContinueMillis(const Ref&)
    {
        debugLine("Umeng setSessionContinueMillis in umeng not available on iOS");
        return nullptr;
    }

    Ref setCaptureUncaughtException(const Ref& flag)
    {
        debugLine("Umeng setCaptureUncaughtException invoked");
        record("setCrashReportEnabled", {boolOf(flag) ? "true" : "false"});
        return nullptr;
    }

    Ref setDebugMode(const Ref& flag)
    {
        debugLine("Umeng setDebugMode invoked");
        {
            // m_debug is written under the same mutex that debugLine reads it with. The lock is
            // released before recording.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_debug = boolOf(flag);
        }
        // setLogEnabled is recorded for either value, after the flag changes, so this method's own
        // debug line still follows the old setting.
        record("setLogEnabled", {boolOf(flag) ? "true" : "false"});
        return nullptr;
    }

    Ref logError(const Ref&, const Ref&)
    {
        debugLine("logError in umeng not available on iOS");
        return nullptr;
    }

    Ref logEvent(const Ref& eventId)
    {
        debugLine("Umeng logEvent invoked");
        record("event", {textOf(eventId)});
        return nullptr;
    }

    Ref logEventWithParam(const Ref& eventId, const Ref& params)
    {
        debugLine("Umeng logEventWithParam invoked");
        // Params that are not a dictionary are dropped, and the event is recorded with its id
        // only.
        if (dictionaryOf(params))
        {
            record("event", {textOf(eventId), attributes(params)});
        }
        else
        {
            record("event", {textOf(eventId)});
        }
        return nullptr;
    }

    Ref logTimedEventBegin(const Ref& eventId)
    {
        debugLine("Umeng logTimedEventBegin invoked");
        record("beginEvent", {textOf(eventId)});
        return nullptr;
    }

    Ref logTimedEventEnd(const Ref& eventId)
    {
        debugLine("Umeng logTimedEventEnd invoked");
        record("endEvent", {textOf(eventId)});
        return nullptr;
    }

    Ref getSDKVersion() { return String::make("2.2.0"); }
    Ref getPluginVersion() { return String::make("0.2.0"); }

    Ref updateOnlineConfig()
    {
        debugLine("Umeng updateOnlineConfig invoked");
        record("updateOnlineConfig");
        return nullptr;
    }

    Ref getConfigParams(const Ref& key)
    {
        debugLine("Umeng getConfigParams invoked (" + textOf(key) + ")");
        // Returns the service's stored value for the key's text.
        return String::make(AnalyticsService::configValue(textOf(key)));
    }

    Ref logEventWithLabel(const Ref& arg)
    {
        // dictionary() logs one line and returns null for any other kind of argument, which ends
        // the call here.
        auto d = dictionary(arg, "logEventWithLabel:");
        if (!d)
        {
            return nullptr;
        }
        debugLine("Umeng logEventWithLabel invoked (" + d->description() + ")");
        if (d->has("Param2"))
        {
            // The label is added only when Param2 is present; otherwise this is a plain event.
            record("event", {text(d, "Param1"), "label=" + text(d, "Param2")});
        }
        else
        {
            record("event", {text(d, "Param1")});
        }
        return nullptr;
    }

    Ref logEventWithDuration(const Ref& arg)
    {
        auto d = dictionary(arg, "logEventWithDuration:");
        if (!d)
        {
            return nullptr;
        }
        debugLine("Umeng logEventWithDuration invoked(" + d->description() + ")");
        // Param2 is read as a long, so 1500 is recorded as "durations=1500".
        record("event", {text(d, "Param1"), "durations=" + std::to_string(longOf(d->get("Param2")))});
        return nullptr;
    }

    Ref logEventWithDurationLabel(const Ref& arg)
    {
        auto d = dictionary(arg, "logEventWithDurationLabel:");
        if (!d)
        {
            return nullptr;
        }
        debugLine("Umeng logEventWithDurationLabel invoked(" + d->description() + ")");
        std::string duration = "durations=" + std::to_string(longOf(d->get("Param2")));
        if (d->has("Param3"))
        {
            record("event", {text(d, "Param1"), "label=" + text(d, "Param3"), duration});
        }
        else
        {
            record("event", {text(d, "Param1"), duration});
        }
        return nullptr;
    }

    Ref logEventWithDurationParams(const Ref& arg)
    {
        auto d = dictionary(arg, "logEventWithDurationParams:");
        if (!d)
        {
            return nullptr;
        }
        debugLine("Umeng logEventWithDurationParams invoked(" + d->description() + ")");
        std::string duration = "durations=" + std::to_string(longOf(d->get("Param2")));
        if (d->has("Param3"))
        {
            // Param3 is written as key=value pairs (or as its text if it is not a dictionary)
            // between the id and the duration.
            record("event", {text(d, "Param1"), attributes(d->get("Param3")), duration});
        }
        else
        {
            record("event", {text(d, "Param1"), duration});
        }
        return nullptr;
    }

    Ref logTimedEventWithLabelBegin(const Ref& arg)
    {
        auto d = dictionary(arg, "logTimedEventWithLabelBegin:");
        if (!d)
        {
            return nullptr;
        }
        debugLine("Umeng logTimedEventWithLabelBegin invoked(" + d->description() + ")");
        if (d->has("Param2"))
        {
            record("beginEvent", {text(d, "Param1"), "label=" + text(d, "Param2")});
        }
        else
        {
            record("beginEvent", {text(d, "Param1")});
        }
        return nullptr;
    }

    Ref logTimedEventWithLabelEnd(const Ref& arg)
    {
        auto d = dictionary(arg, "logTimedEventWithLabelEnd:");
        if (!d)
        {
            return nullptr;
        }
        debugLine("Umeng logTimedEventWithLabelEnd invoked(" + d->description() + ")");
        if (d->has("Param2"))
        {
            record("endEvent", {text(d, "Param1"), "label=" + text(d, "Param2")});
        }
        else
        {
            record("endEvent", {text(d, "Param1")});
        }
        return nullptr;
    }

    Ref logTimedKVEventBegin(const Ref& arg)
    {
        auto d = dictionary(arg, "logTimedKVEventBegin:");
        if (!d)
        {
            return nullptr;
        }
        debugLine("Umeng logTimedKVEventBegin invoked(" + d->description() + ")");
        // Both the primary key and the attributes are needed. With only one of them, a plain
        // beginEvent with the id alone is recorded.
        if (d->has("Param2") && d->has("Param3"))
        {
            record("beginEvent",
                   {text(d, "Param1"), "primarykey=" + text(d, "Param2"), attributes(d->get("Param3"))});
        }
        else
        {
            record("beginEvent", {text(d, "Param1")});
        }
        return nullptr;
    }

    Ref logTimedKVEventEnd(const Ref& arg)
    {
        auto d = dictionary(arg, "logTimedKVEventEnd:");
        if (!d)
        {
            return nullptr;
        }
        debugLine("Umeng logTimedKVEventEnd invoked(" + d->description() + ")");
        if (d->has("Param2"))
        {
            record("endEvent", {text(d, "Param1"), "primarykey=" + text(d, "Param2")});
        }
        else
        {
            record("endEvent", {text(d, "Param1")});
        }
        return nullptr;
    }

    Ref startSessionWithParams(const Ref& arg)
    {
        auto d = dictionary(arg, "startSessionWithParams:");
        if (!d)
        {
            return nullptr;
        }
        // The application key is never logged.
        Dictionary shown = *d;
        if (shown.has("Param1"))
        {
            shown.set("Param1", String::make("<hidden>"));
        }
        debugLine("Umeng startSessionWithParams invoked(" + shown.description() + ")");
        record("setWrapperType", {"Cocos2d-x", "1.0"});
        // Param2 is read as an int and recorded as decimal text between the key and Param3.
        record("startWithAppkey",
               {text(d, "Param1"), std::to_string(intOf(d->get("Param2"))), text(d, "Param3")});
        return nullptr;
    }

    Ref checkUpdate()
    {
        debugLine("Umeng checkUpdate invoked");
        record("checkUpdate");
        return nullptr;
    }

private:
    // The flag is copied under the lock and the line is written after the lock is released, so
    // logging never holds the mutex.
    void debugLine(const std::string& line)
    {
        bool debug;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            debug = m_debug;
        }
        if (debug)
        {
            SystemLog::write("%s", line.c_str());
        }
    }

    // Shared by every dictionary-taking method, so each ignored call logs the method's own name.
    static std::shared_ptr<Dictionary> dictionary(const Ref& arg, const char* method)
    {
        std::shared_ptr<Dictionary> dict = dictionaryOf(arg);
        if (!dict)
        {
            SystemLog::write("Umeng %s expects a dictionary; call ignored", method);
        }
        return dict;
    }

    static std::string text(const std::shared_ptr<Dictionary>& d, const char* key)
    {
        return textOf(d->get(key));
    }

    // Guards m_debug only; the record and the log are not under this lock.
    std::mutex m_mutex;
    bool m_debug = false;
};

// Maps the protocol's method names onto these methods. "logEvent:withParam:" and
// "logError:withMsg:" take two arguments, and the rest take one or none.
void registerAnalyticsUmeng()
{
    ClassBuilder<AnalyticsUmeng>("AnalyticsUmeng")
        .conforms("InterfaceAnalytics")
        .method("startSession:", &AnalyticsUmeng::startSession)
        .method("stopSession", &AnalyticsUmeng::stopSession)
        .method("setSessionContinueMillis:", &AnalyticsUmeng::setSessionContinueMillis)
        .method("setCaptureUncaughtException:", &AnalyticsUmeng::setCaptureUncaughtException)
        .method("setDebugMode:", &AnalyticsUmeng::setDebugMode)
        .method("logError:withMsg:", &AnalyticsUmeng::logError)
        .method("logEvent:", &AnalyticsUmeng::logEvent)
        .method("logEvent:withParam:", &AnalyticsUmeng::logEventWithParam)
        .method("logTimedEventBegin:", &AnalyticsUmeng::logTimedEventBegin)
        .method("logTimedEventEnd:", &AnalyticsUmeng::logTimedEventEnd)
        .method("getSDKVersion", &AnalyticsUmeng::getSDKVersion)
        .method("getPluginVersion", &AnalyticsUmeng::getPluginVersion)
        .method("updateOnlineConfig", &AnalyticsUmeng::updateOnlineConfig)
        .method("getConfigParams:", &AnalyticsUmeng::getConfigParams)
        .method("logEventWithLabel:", &AnalyticsUmeng::logEventWithLabel)
        .method("logEventWithDuration:", &AnalyticsUmeng::logEventWithDuration)
        .method("logEventWithDurationLabel:", &AnalyticsUmeng::logEventWithDurationLabel)
        .method("logEventWithDurationParams:", &AnalyticsUmeng::logEventWithDurationParams)
        .method("logTimedEventWithLabelBegin:", &AnalyticsUmeng::logTimedEventWithLabelBegin)
        .method("logTimedEventWithLabelEnd:", &AnalyticsUmeng::logTimedEventWithLabelEnd)
        .method("logTimedKVEventBegin:", &AnalyticsUmeng::logTimedKVEventBegin)
        .method("logTimedKVEventEnd:", &AnalyticsUmeng::logTimedKVEventEnd)
        .method("startSessionWithParams:", &AnalyticsUmeng::startSessionWithParams)
        .method("checkUpdate", &AnalyticsUmeng::checkUpdate)
        .registerClass();
}

} // namespace native
