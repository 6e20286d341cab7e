/*
 * Implements the shell's badge, remote-notification registration, push channel and URL sharing as
 * recorders over one shared, mutex-guarded state, and also converts JSON text to and from the
 * native Ref values. Each service call appends a selector-like name to a call log, which
 * ShellServices::calls() returns. Registration and channel binding do their work on the push
 * service thread and then post the result to the main thread queue. There the receiver or delegate
 * is looked up again, so one forgotten in the meantime is not called. reset() drains the push
 * thread first and then clears every field of the state.
 */
#include "ShellServices.h"

#include "CCMainThreadQueue.h"
#include "PlatformServices.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace native
{

// ---- JSON ----

namespace
{
// The top value counts as depth 1 and each array or object level adds one, so a value sitting at
// depth 65 makes the whole parse fail.
const int kMaxJSONDepth = 64;

// When a child fails, it has already set error, and each enclosing level then returns null. The
// caller gets null together with the innermost message.
Ref fromJSON(const nlohmann::json& value, int depth, std::string& error)
{
    if (depth > kMaxJSONDepth)
    {
        error = "nested deeper than 64 levels";
        return nullptr;
    }
    switch (value.type())
    {
    case nlohmann::json::value_t::object:
    {
        auto dict = Dictionary::make();
        for (auto it = value.begin(); it != value.end(); ++it)
        {
            Ref item = fromJSON(it.value(), depth + 1, error);
            if (!item)
            {
                return nullptr;
            }
            dict->set(it.key(), item);
        }
        return dict;
    }
    case nlohmann::json::value_t::array:
    {
        auto array = Array::make();
        for (const nlohmann::json& element : value)
        {
            Ref item = fromJSON(element, depth + 1, error);
            if (!item)
            {
                return nullptr;
            }
            array->add(item);
        }
        return array;
    }
    case nlohmann::json::value_t::string:
        return String::make(value.get<std::string>());
    case nlohmann::json::value_t::boolean:
        return Number::fromBool(value.get<bool>());
    case nlohmann::json::value_t::number_integer:
        return Number::fromLong(value.get<long long>());
    // Unsigned values above the signed 64-bit maximum become doubles and lose precision; for
    // example, 18446744073709551615 becomes about 1.8e19. Smaller values stay integers.
    case nlohmann::json::value_t::number_unsigned:
    {
        unsigned long long whole = value.get<unsigned long long>();
        return whole > 0x7fffffffffffffffULL ? Number::fromDouble((double)whole)
                                             : Number::fromLong((long long)whole);
    }
    case nlohmann::json::value_t::number_float:
        return Number::fromDouble(value.get<double>());
    // JSON null, and any other type, maps to the one shared Null instance.
    default:
        return Null::make();
    }
}

// Null Refs and Null become JSON null, and a Number keeps its kind: booleans stay booleans, float
// and double become doubles, and every other kind is written as a long. Objects of any other class
// fall back to their description text.
nlohmann::json toJSON(const Ref& value)
{
    if (!value || std::dynamic_pointer_cast<Null>(value))
    {
        return nullptr;
    }
    if (auto text = std::dynamic_pointer_cast<String>(value))
    {
        return text->text();
    }
    if (auto number = std::dynamic_pointer_cast<Number>(value))
    {
        switch (number->kind())
        {
        case Number::kBool:
            return number->boolValue();
        case Number::kFloat:
        case Number::kDouble:
            return number->doubleValue();
        default:
            return number->longValue();
        }
    }
    if (auto dict = dictionaryOf(value))
    {
        nlohmann::json object = nlohmann::json::object();
        for (const auto& entry : dict->entries())
        {
            object[entry.first] = toJSON(entry.second);
        }
        return object;
    }
    if (auto array = std::dynamic_pointer_cast<Array>(value))
    {
        nlohmann::json items = nlohmann::json::array();
        for (const Ref& item : array->items())
        {
            items.push_back(toJSON(item));
        }
        return items;
    }
    return value->description();
}
} // namespace

Ref Null::make()
{
    // One instance for the process, so every JSON null yields the same object.
    static Ref s_null = std::make_shared<Null>();
    return s_null;
}

Ref valueFromJSON(const std::string& text, std::string& error)
{
    nlohmann::json parsed;
    try
    {
        // parse throws on malformed text. Only parse_error is caught here, and its byte offset
        // goes into the message.
        parsed = nlohmann::json::parse(text);
    }
    catch (const nlohmann::json::parse_error& e)
    {
        error = "not valid JSON (broke at byte " + std::to_string(e.byte) + ")";
        return nullptr;
    }
    // Starting at depth 1 makes the limit count the top value.
    return fromJSON(parsed, 1, error);
}

std::string jsonText(const Ref& value)
{
    // Text that is not UTF-8 is written with replacement characters rather than refused.
    return toJSON(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string urlScheme(const std::string& url)
{
    size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || !isalpha((unsigned char)url[0]))
    {
        return "";
    }
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme)
    {
        if (!isalnum((unsigned char)c) && c != '+' && c != '-' && c != '.')
        {
            return "";
        }
        c = (char)tolower((unsigned char)c);
    }
    return scheme;
}

// ---- the services' state ----

namespace
{
// Every shell service's state sits behind this one mutex. Receiver and delegate pointers are not
// owned: only forgetReceiver, setDelegate(nullptr) or reset() clear them.
struct State
{
    std::mutex mutex;
    std::vector<std::string> calls;
    int badgeNumber = 0;
    int registeredTypes = 0;
    RemoteNotificationReceiver* registrationReceiver = nullptr;
    std::shared_ptr<Dictionary> launchOptions;
    PushServiceDelegate* pushDelegate = nullptr;
    std::string deviceToken;
    // bind() hands out each value once, so the first bind's response carries request_id 1.
    long long nextRequestId = 1;
    std::vector<std::shared_ptr<Dictionary>> notifications;
    const void* sharingReceiver = nullptr;
    std::vector<std::string> sharedURLs;
};

State& state()
{
    // Never destroyed: the push service's thread may still answer while the process exits.
    static State* s_state = new State();
    return *s_state;
}

// One field of the state, read under its lock.
template <class T> T locked(T State::*field)
{
    // The caller receives a copy, vectors and pointers included, so it never touches the state
    // after the lock is released.
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.*field;
}

// Forgets a held receiver or delegate when it is the one going away.
template <class T, class U> void clearIf(T* State::*field, const U* going)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Only the address is compared, so a different receiver set in the meantime stays in place.
    if (s.*field == going)
    {
        s.*field = nullptr;
    }
}

// The caller must already hold s.mutex, and every caller in this file does.
void record(State& s, const std::string& call)
{
    s.calls.push_back(call);
}

ServiceThread& pushThread()
{
    // Destroyed at exit, which joins the thread.
    static ServiceThread s_thread;
    return s_thread;
}

// What is left of a token in a log line.
std::string shortened(const std::string& token)
{
    // Tokens of 8 characters or fewer log as just "..."; longer ones keep their first 8
    // characters, e.g. a 64-digit hex token logs as 8 digits followed by "...".
    return token.size() <= 8 ? std::string("...") : token.substr(0, 8) + "...";
}

// Splits ShareURLSchemes on commas, trims spaces and tabs, lower-cases each entry and compares it
// with the scheme, which urlScheme has already lower-cased. For example, " Foo ,bar" takes "foo"
// and "bar".
bool schemeIsShared(const std::string& scheme)
{
    if (scheme.empty())
    {
        // Refusing an empty scheme first keeps an empty entry, such as the middle of "a,,b", from
        // matching a URL that has no scheme.
        return false;
    }
    std::string list = PlatformSettings::get("ShareURLSchemes");
    size_t start = 0;
    // The `<=` lets the empty entry after a trailing comma be examined; the npos break below ends
    // the loop.
    while (start <= list.size())
    {
        size_t comma = list.find(',', start);
        std::string entry =
            list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // An all-blank entry becomes empty here: find_first_not_of gives npos, which erases
        // everything, and the npos + 1 in the next line wraps to 0.
        entry.erase(0, entry.find_first_not_of(" \t"));
        entry.erase(entry.find_last_not_of(" \t") + 1);
        std::transform(entry.begin(), entry.end(), entry.begin(), [](unsigned char c) { return tolower(c); });
        if (entry == scheme)
        {
            return true;
        }
        if (comma == std::string::npos)
        {
            break;
        }
        start = comma + 1;
    }
    return false;
}
} // namespace

// ---- badge ----

void ApplicationIcon::setBadgeNumber(int number)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.badgeNumber = number;
    record(s, "setApplicationIconBadgeNumber:" + std::to_string(number));
}

int ApplicationIcon::badgeNumber()
{
    return locked(&State::badgeNumber);
}

// ---- registration ----

void RemoteNotifications::startService()
{
    pushThread().start();
}

void RemoteNotifications::registerForTypes(int types, RemoteNotificationReceiver* receiver)
{
    {
        // The receiver is stored before the work is posted, so the main-thread answer can find it.
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.registeredTypes = types;
        s.registrationReceiver = receiver;
        record(s, "registerForRemoteNotificationTypes:" + std::to_string(types));
    }
    pushThread().post(
        []()
        {
            // The setting is read when the work runs, not when registerForTypes was called.
            bool fails = PlatformSettings::get("PushRegistration") == "fail";
            std::string token = fails ? "" : DeviceInfo::pushDeviceToken();
            if (!fails)
            {
                SystemLog::write("Registered for remote notifications (device token %s)",
                                 shortened(token).c_str());
            }
            // The receiver is read again on the main thread, so one cleared by forgetReceiver in
            // the meantime is skipped. A receiver passed to a later registerForTypes receives the
            // earlier call's answer too.
            cocos2d::CCMainThreadQueue::post(
                [fails, token]()
                {
                    RemoteNotificationReceiver* receiver = locked(&State::registrationReceiver);
                    if (!receiver)
                    {
                        return;
                    }
                    if (fails)
                    {
                        receiver->didFailToRegisterForRemoteNotifications(
                            "Remote notifications are not available: the push service refused the "
                            "registration (PushRegistration is \"fail\")");
                    }
                    else
                    {
                        receiver->didRegisterForRemoteNotifications(token);
                    }
                });
        });
}

int RemoteNotifications::registeredTypes()
{
    return locked(&State::registeredTypes);
}

void RemoteNotifications::forgetReceiver(const RemoteNotificationReceiver* receiver)
{
    clearIf(&State::registrationReceiver, receiver);
}

// ---- push channel ----

void PushChannel::setupWithLaunchOptions(const std::shared_ptr<Dictionary>& launchOptions)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.launchOptions = launchOptions;
    record(s, "setupWithOption:");
}

std::shared_ptr<Dictionary> PushChannel::launchOptions()
{
    return locked(&State::launchOptions);
}

void PushChannel::setDelegate(PushServiceDelegate* delegate)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.pushDelegate = delegate;
    if (delegate)
    {
        record(s, "setDelegate:");
    }
}

PushServiceDelegate* PushChannel::delegate()
{
    return locked(&State::pushDelegate);
}

void PushChannel::registerDeviceToken(const std::string& token)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.deviceToken = token;
    record(s, "registerDeviceToken:");
}

std::string PushChannel::deviceToken()
{
    return locked(&State::deviceToken);
}

void PushChannel::bind()
{
    long long requestId;
    {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        // The id is taken under the lock, so concurrent binds never share one.
        requestId = s.nextRequestId++;
        record(s, "bindChannel");
    }
    pushThread().post(
        [requestId]()
        {
            // Built on the push thread from the settings as they stand at that moment.
            auto response = Dictionary::make();
            response->set("app_id", String::make(PushService::appId()));
            response->set("user_id", String::make(PushService::userId()));
            response->set("channel_id", String::make(PushService::channelId()));
            response->set("request_id", Number::fromLong(requestId));
            response->set("error_code", Number::fromInt(0));
            cocos2d::CCMainThreadQueue::post(
                [response]()
                {
                    // The delegate is looked up when the main thread runs this answer; if none is
                    // set, the response is dropped.
                    if (PushServiceDelegate* delegate = PushChannel::delegate())
                    {
                        delegate->onMethodResponse("bind", response);
                    }
                });
        });
}

void PushChannel::handleNotification(const std::shared_ptr<Dictionary>& payload)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Stored for tests to read back through handledNotifications; nothing else is done with the
    // payload.
    s.notifications.push_back(payload);
    record(s, "handleNotification:");
}

std::vector<std::shared_ptr<Dictionary>> PushChannel::handledNotifications()
{
    return locked(&State::notifications);
}

// ---- sharing ----

namespace
{
// The receiver and the call are recorded for every URL, whether taken or not. Only URLs whose
// scheme is listed in ShareURLSchemes are kept, logged and answered with true.
bool share(const std::string& url, const void* receiver, const std::string& call)
{
    std::string scheme = urlScheme(url);
    bool taken = schemeIsShared(scheme);
    {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.sharingReceiver = receiver;
        record(s, call);
        if (taken)
        {
            s.sharedURLs.push_back(url);
        }
    }
    if (taken)
    {
        // Only the scheme: the rest of a callback URL may carry the messaging application's tokens.
        SystemLog::write("Sharing service took a URL of scheme '%s'", scheme.c_str());
    }
    return taken;
}
} // namespace

bool SharingService::handleOpenURL(const std::string& url, const std::string& sourceApplication,
                                   const Ref& annotation, const void* receiver)
{
    // On Linux the source application and the annotation change nothing about the answer.
    (void)sourceApplication;
    (void)annotation;
    return share(url, receiver, "handleOpenURL:sourceApplication:annotation:delegate:");
}

bool SharingService::handleOpenURL(const std::string& url, const void* receiver)
{
    return share(url, receiver, "handleOpenURL:delegate:");
}

const void* SharingService::receiver()
{
    return locked(&State::sharingReceiver);
}

void SharingService::forgetReceiver(const void* receiver)
{
    clearIf(&State::sharingReceiver, receiver);
}

std::vector<std::string> SharingService::handledURLs()
{
    return locked(&State::sharedURLs);
}

// ---- all of them ----

std::vector<std::string> ShellServices::calls()
{
    return locked(&State::calls);
}

void ShellServices::waitIdle()
{
    pushThread().waitIdle();
}

void ShellServices::reset()
{
    // Drains the push thread so its queued work has already posted its main-thread answers. Those
    // answers then find no receiver or delegate and do nothing, unless a new one is set before
    // they run.
    pushThread().waitIdle();
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.calls.clear();
    s.badgeNumber = 0;
    s.registeredTypes = 0;
    s.registrationReceiver = nullptr;
    s.launchOptions = nullptr;
    s.pushDelegate = nullptr;
    s.deviceToken.clear();
    // Request ids restart at 1 after a reset.
    s.nextRequestId = 1;
    s.notifications.clear();
    s.sharingReceiver = nullptr;
    s.sharedURLs.clear();
}

} // namespace native
