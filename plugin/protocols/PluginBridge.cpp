/*
 * Links each native plug-in object to a record holding its platform object and class name, keeping
 * three maps under one mutex. instantiatePlugin registers the built-in classes, creates the
 * platform object by class name, picks the protocol wrapper from the first interface it conforms
 * to and registers the pair. Every later call goes through lookup, which copies the platform
 * reference and name under the lock, and then performs the selector with the lock released, so
 * platform methods may call back into the bridge. unregisterPlugin removes a plug-in from all
 * three maps and frees its record.
 */
#include "PluginBridge.h"

#include "BuiltInPlugins.h"
#include "PluginProtocol.h"
#include "ProtocolAds.h"
#include "ProtocolAnalytics.h"
#include "ProtocolShare.h"
#include "ProtocolUser.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>

namespace cocos2d
{
namespace plugin
{

namespace
{
// Each record is owned through byPlugin; byClassName and byNativeObject are indexes over the same
// records and are kept in step by registerPlugin and unregisterPlugin.
struct BridgeState
{
    std::mutex mutex;
    std::map<std::string, _PluginOCData*> byClassName;
    std::map<PluginProtocol*, _PluginOCData*> byPlugin;
    std::map<const native::Object*, PluginProtocol*> byNativeObject;
};

// Never destroyed: services may report while the process exits.
BridgeState& state()
{
    static BridgeState* s_state = new BridgeState();
    return *s_state;
}

// The platform object and class name of a registered plug-in, copied under the lock.
bool lookup(PluginProtocol* plugin, native::Ref& object, std::string& className)
{
    // Copies the reference and name instead of handing out the record, so the caller can still use
    // them after the lock drops, even if the plug-in is unregistered meanwhile.
    BridgeState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto found = s.byPlugin.find(plugin);
    if (found == s.byPlugin.end())
    {
        return false;
    }
    object = found->second->nativeObj;
    className = found->second->className;
    return true;
}

// Performs methodName on the plug-in's platform object, with ':' appended when withArg is set. For
// example, "login" without an argument performs "login", and "setDebugMode" with one performs
// "setDebugMode:". Returns null for an empty name, an unknown plug-in or a missing selector.
native::Ref perform(PluginProtocol* plugin, const char* methodName, bool withArg, const native::Ref& arg)
{
    if (!methodName || !*methodName)
    {
        return nullptr;
    }
    native::Ref object;
    std::string className;
    if (!plugin || !lookup(plugin, object, className))
    {
        // A null plug-in is logged with an empty name.
        PluginBridge::log("Plugin %s not right initilized", plugin ? plugin->getPluginName() : "");
        return nullptr;
    }
    std::string selector = methodName;
    if (withArg)
    {
        selector += ":";
    }
    // Checked first so that a missing method is logged instead of being performed.
    if (!object->respondsTo(selector))
    {
        PluginBridge::log("Can't find function '%s' in class '%s'", selector.c_str(), className.c_str());
        return nullptr;
    }
    return object->perform(selector, native::Args{arg});
}
} // namespace

void PluginBridge::registerPlugin(PluginProtocol* plugin, const native::Ref& nativeObj, const char* className)
{
    // A null plug-in or platform object registers nothing. A null className is stored as an empty
    // name.
    if (!plugin || !nativeObj)
    {
        return;
    }
    _PluginOCData* data = new _PluginOCData();
    data->obj = nullptr;
    data->nativeObj = nativeObj;
    data->className = className ? className : "";
    // Drops any earlier record of the same plug-in, so registering again replaces it. This runs
    // before the lock is taken, since unregisterPlugin takes the same mutex and releases the old
    // platform object.
    unregisterPlugin(plugin);

    BridgeState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // insert keeps an existing entry, so when two plug-ins share a class name the name entry stays
    // with the first one.
    s.byClassName.insert(std::make_pair(data->className, data));
    s.byPlugin[plugin] = data;
    // Keyed by the raw pointer; the Ref stored in the record keeps that object alive while the
    // entry exists.
    s.byNativeObject[nativeObj.get()] = plugin;
}

void PluginBridge::unregisterPlugin(PluginProtocol* plugin)
{
    // Takes ownership of the record once it leaves the maps, so it is freed on every path after
    // the lock is released.
    std::unique_ptr<_PluginOCData> data;
    {
        BridgeState& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        auto found = s.byPlugin.find(plugin);
        if (found == s.byPlugin.end())
        {
            return;
        }
        data.reset(found->second);
        s.byPlugin.erase(found);
        s.byNativeObject.erase(data->nativeObj.get());
        auto byName = s.byClassName.find(data->className);
        // The name entry is erased only if it belongs to this record; another plug-in registered
        // under the same name keeps its entry.
        if (byName != s.byClassName.end() && byName->second == data.get())
        {
            s.byClassName.erase(byName);
        }
    }
    // The platform object is given up outside the lock: its teardown may call back.
    data.reset();
}

PluginProtocol* PluginBridge::instantiatePlugin(const char* className)
{
    if (!className || !*className)
    {
        return nullptr;
    }
    // Runs before any lookup or creation so the runtime knows the built-in classes; after the
    // first call it does nothing.
    native::registerBuiltInPlugins();
    {
        BridgeState& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        auto found = s.byClassName.find(className);
        if (found != s.byClassName.end())
        {
            // A registered class name answers with the record's obj, which registerPlugin always
            // sets to null, so a second creation for the same name yields null.
            return found->second->obj;
        }
    }
    // Created outside the lock, because creation runs platform code.
    native::Ref object = native::Runtime::create(className);
    if (!object)
    {
        return nullptr;
    }

    PluginProtocol* plugin = nullptr;
    // The order decides for objects that conform to several interfaces: Ads wins, then Analytics,
    // then Share, then User. UserKY conforms only to InterfaceUser among these, so it gets a
    // ProtocolUser.
    if (object->conformsTo("InterfaceAds"))
    {
        plugin = new ProtocolAds();
    }
    else if (object->conformsTo("InterfaceAnalytics"))
    {
        plugin = new ProtocolAnalytics();
    }
    else if (object->conformsTo("InterfaceShare"))
    {
        plugin = new ProtocolShare();
    }
    else if (object->conformsTo("InterfaceUser"))
    {
        plugin = new ProtocolUser();
    }
    else
    {
        // The created object is released here and nothing is registered.
        log("Plugin %s not implements a right protocol", className);
        return nullptr;
    }
    // Named and registered before it is returned, so the plug-in's first call already finds its
    // record.
    plugin->setPluginName(className);
    registerPlugin(plugin, object, className);
    return plugin;
}

// Returns the record itself, which unregisterPlugin deletes; it must not be kept past that.
_PluginOCData* PluginBridge::findNativeData(PluginProtocol* plugin)
{
    BridgeState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto found = s.byPlugin.find(plugin);
    return found == s.byPlugin.end() ? nullptr : found->second;
}

PluginProtocol* PluginBridge::findPluginForNativeObject(const native::Object* nativeObj)
{
    BridgeState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Null for objects that were never registered or have already been unregistered.
    auto found = s.byNativeObject.find(nativeObj);
    return found == s.byNativeObject.end() ? nullptr : found->second;
}

native::Ref PluginBridge::nativeObjectOf(PluginProtocol* plugin)
{
    native::Ref object;
    std::string className;
    // The result is ignored: on failure object stays null, and null is what gets returned.
    lookup(plugin, object, className);
    return object;
}

native::Ref PluginBridge::paramToNativeObject(PluginParam* param)
{
    if (!param)
    {
        return nullptr;
    }
    // Converts by the param's current type; any other type gives null.
    switch (param->getCurrentType())
    {
    case PluginParam::kParamTypeInt:
        return native::Number::fromInt(param->getIntValue());
    case PluginParam::kParamTypeFloat:
        return native::Number::fromFloat(param->getFloatValue());
    case PluginParam::kParamTypeDouble:
        // Narrowed to single precision on the way, as the platform side expects.
        return native::Number::fromFloat((float)param->getDoubleValue());
    case PluginParam::kParamTypeBool:
        return native::Number::fromBool(param->getBoolValue());
    case PluginParam::kParamTypeString:
        return native::String::make(param->getStringValue());
    case PluginParam::kParamTypeStringMap:
    {
        // Copied into a local because stringMapToDictionary takes a pointer.
        std::map<std::string, std::string> strMap = param->getStrMapValue();
        return stringMapToDictionary(&strMap);
    }
    case PluginParam::kParamTypeMap:
    {
        auto dict = native::Dictionary::make();
        for (const auto& entry : param->getMapValue())
        {
            // Recurses into nested params. Entries that convert to null are left out, so an
            // unsupported nested value drops its key instead of storing null.
            native::Ref value = paramToNativeObject(entry.second);
            if (value)
            {
                dict->set(entry.first, value);
            }
        }
        return dict;
    }
    default:
        return nullptr;
    }
}

// Every value becomes a string object. A null map gives null, and an empty map gives an empty
// dictionary.
native::Ref PluginBridge::stringMapToDictionary(const std::map<std::string, std::string>* strMap)
{
    if (!strMap)
    {
        return nullptr;
    }
    auto dict = native::Dictionary::make();
    for (const auto& entry : *strMap)
    {
        dict->set(entry.first, native::String::make(entry.second));
    }
    return dict;
}

void PluginBridge::callMethod(PluginProtocol* plugin, const char* methodName)
{
    perform(plugin, methodName, false, nullptr);
}

void PluginBridge::callMethod(PluginProtocol* plugin, const char* methodName, const native::Ref& arg)
{
    perform(plugin, methodName, true, arg);
}

native::Ref PluginBridge::callObjectMethod(PluginProtocol* plugin, const char* methodName)
{
    return perform(plugin, methodName, false, nullptr);
}

native::Ref PluginBridge::callObjectMethod(PluginProtocol* plugin, const char* methodName,
                                           const native::Ref& arg)
{
    return perform(plugin, methodName, true, arg);
}

// The typed callers convert perform's result with intOf, floatOf, boolOf or textOf, so a failed
// call yields whatever those functions give for null.
int PluginBridge::callIntMethod(PluginProtocol* plugin, const char* methodName)
{
    return native::intOf(callObjectMethod(plugin, methodName));
}

int PluginBridge::callIntMethod(PluginProtocol* plugin, const char* methodName, const native::Ref& arg)
{
    return native::intOf(callObjectMethod(plugin, methodName, arg));
}

float PluginBridge::callFloatMethod(PluginProtocol* plugin, const char* methodName)
{
    return native::floatOf(callObjectMethod(plugin, methodName));
}

float PluginBridge::callFloatMethod(PluginProtocol* plugin, const char* methodName, const native::Ref& arg)
{
    return native::floatOf(callObjectMethod(plugin, methodName, arg));
}

bool PluginBridge::callBoolMethod(PluginProtocol* plugin, const char* methodName)
{
    return native::boolOf(callObjectMethod(plugin, methodName));
}

bool PluginBridge::callBoolMethod(PluginProtocol* plugin, const char* methodName, const native::Ref& arg)
{
    return native::boolOf(callObjectMethod(plugin, methodName, arg));
}

std::string PluginBridge::callStringMethod(PluginProtocol* plugin, const char* methodName)
{
    return native::textOf(callObjectMethod(plugin, methodName));
}

std::string PluginBridge::callStringMethod(PluginProtocol* plugin, const char* methodName,
                                           const native::Ref& arg)
{
    return native::textOf(callObjectMethod(plugin, methodName, arg));
}

// Unlike perform, the selector is used exactly as given, so it must carry its own ':' parts, and
// any number of arguments can be passed. A protocol mismatch returns without logging, while a
// missing selector is logged.
void PluginBridge::callDirect(PluginProtocol* plugin, const char* protocol, const char* selector,
                              const native::Args& args)
{
    native::Ref object;
    std::string className;
    if (!plugin || !lookup(plugin, object, className))
    {
        log("Plugin %s not right initilized", plugin ? plugin->getPluginName() : "");
        return;
    }
    if (!object->conformsTo(protocol))
    {
        return;
    }
    if (!object->respondsTo(selector))
    {
        log("Can't find function '%s' in class '%s'", selector, className.c_str());
        return;
    }
    object->perform(selector, args);
}

void PluginBridge::broadcastAppEvent(const char* event, const char* text)
{
    if (!event || !*event)
    {
        return;
    }
    struct Target
    {
        native::Ref object;
        std::string className;
    };
    // A snapshot of each record's platform object and name is taken under the lock, and the events
    // run after it is released, so a handler that registers or unregisters plug-ins cannot
    // deadlock. The copied Refs keep the objects alive even if they are unregistered meanwhile.
    std::vector<Target> targets;
    {
        BridgeState& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        for (const auto& entry : s.byPlugin)
        {
            targets.push_back(Target{entry.second->nativeObj, entry.second->className});
        }
    }
    std::string selector = event;
    native::Args args;
    // Without text the event name is the whole selector and no arguments are passed; with text,
    // "onX" becomes "onX:" with one string argument.
    if (text)
    {
        selector += ":";
        args.push_back(native::String::make(text));
    }
    for (const Target& target : targets)
    {
        if (target.object->respondsTo(selector))
        {
            target.object->perform(selector, args);
        }
        else
        {
            // Plug-ins without the selector are logged and skipped; the others still receive the
            // event.
            log("Can't find function '%s' in class '%s'", selector.c_str(), target.className.c_str());
        }
    }
}

void PluginBridge::releaseAllPlugins()
{
    // Keys are collected first because unregisterPlugin takes the same lock and erases from
    // byPlugin, which would break iteration under the lock.
    std::vector<PluginProtocol*> plugins;
    {
        BridgeState& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        for (const auto& entry : s.byPlugin)
        {
            plugins.push_back(entry.first);
        }
    }
    for (PluginProtocol* plugin : plugins)
    {
        unregisterPlugin(plugin);
    }
}

void PluginBridge::log(const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    // vsnprintf writes at most the buffer size including the terminator, so a longer message is
    // cut short rather than overflowing.
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    // One call per line, so lines from several threads do not interleave.
    printf("Plugin-x: %s\n", buffer);
    // Flushed so the line shows at once even when standard output is buffered.
    fflush(stdout);
}

} // namespace plugin
} // namespace cocos2d
