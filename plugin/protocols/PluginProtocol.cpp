/*
 * Turns calls by name with typed parameters into calls on the plug-in's platform object through
 * PluginBridge. The variadic forms gather pointers up to the first null into a list and pass it to
 * the list forms. A list with no parameter makes a call with no argument; otherwise argumentOf
 * builds the single argument. The typed forms convert the returned platform value with the native
 * helpers. Destruction unregisters the object from the bridge, then calls the destroy observer if
 * one is set.
 */
#include "PluginProtocol.h"

#include "PluginBridge.h"

#include <cstdarg>

namespace cocos2d
{
namespace plugin
{

namespace
{
// Dictionary keys run from "Param1" to "Param99".
const size_t kMaxParams = 99;

// The argument of a call: none, the one parameter, or a dictionary of "Param%d" entries. A null
// entry ends the list; entries past the 99th are dropped with a log line.
native::Ref argumentOf(PluginProtocol* plugin, const char* funcName, const PluginParamList& params)
{
    // A single parameter is sent bare. Example: {a} sends a itself, while {a, b} sends {"Param1":
    // a, "Param2": b}.
    if (params.size() == 1)
    {
        return PluginBridge::paramToNativeObject(params[0]);
    }
    std::map<std::string, PluginParam*> entries;
    size_t count = 0;
    // Counting stops at the first null, so {a, null, c} yields only Param1.
    while (count < params.size() && params[count])
    {
        ++count;
    }
    // Example: 105 non-null parameters log "6 ignored" and keep Param1 to Param99.
    if (count > kMaxParams)
    {
        PluginBridge::log("Too many parameters for '%s' of %s: %u ignored", funcName, plugin->getPluginName(),
                          (unsigned)(count - kMaxParams));
        count = kMaxParams;
    }
    for (size_t i = 0; i < count; ++i)
    {
        // 16 bytes hold "Param", at most two digits and the terminator.
        char key[16];
        snprintf(key, sizeof(key), "Param%u", (unsigned)(i + 1));
        entries[key] = params[i];
    }
    // The dictionary points at the caller's parameters and lives only for this conversion.
    PluginParam all(entries);
    return PluginBridge::paramToNativeObject(&all);
}

native::Ref callWithList(PluginProtocol* plugin, const char* funcName, const PluginParamList& params)
{
    // Without bridge data for the plug-in, nothing is called and the result is null.
    if (!PluginBridge::findNativeData(plugin))
    {
        PluginBridge::log("Can't find OC data for plugin : %s", plugin->getPluginName());
        return nullptr;
    }
    if (params.empty())
    {
        return PluginBridge::callObjectMethod(plugin, funcName);
    }
    return PluginBridge::callObjectMethod(plugin, funcName, argumentOf(plugin, funcName, params));
}

PluginParamList collect(PluginParam* first, va_list args)
{
    PluginParamList params;
    // The first pointer is taken as given, and va_arg reads on until a null pointer. The caller
    // must therefore end the arguments with NULL.
    for (PluginParam* param = first; param; param = va_arg(args, PluginParam*))
    {
        params.push_back(param);
    }
    return params;
}

std::string versionOf(PluginProtocol* plugin, const char* selector, bool byAddress)
{
    // byAddress only chooses whether the failure log names the plug-in by address or by name.
    // Every failure returns "".
    _PluginOCData* data = PluginBridge::findNativeData(plugin);
    native::Ref object = PluginBridge::nativeObjectOf(plugin);
    if (!data || !object)
    {
        if (byAddress)
        {
            PluginBridge::log("Plugin %p not right initilized", (void*)plugin);
        }
        else
        {
            PluginBridge::log("Plugin %s not right initilized", plugin->getPluginName());
        }
        return "";
    }
    if (!object->respondsTo(selector))
    {
        PluginBridge::log("Can't find function '%s' in class '%s'", selector, object->className().c_str());
        return "";
    }
    // The selector is performed with no argument, and its result is converted to text.
    return native::textOf(object->perform(selector));
}
} // namespace

namespace
{
// One observer serves every plug-in. Setting a new one replaces the old, and null turns
// notification off.
PluginProtocol::DestroyObserver s_destroyObserver = nullptr;
}

void PluginProtocol::setDestroyObserver(DestroyObserver observer)
{
    s_destroyObserver = observer;
}

PluginProtocol::~PluginProtocol()
{
    // The bridge forgets the object before the observer hears of it.
    PluginBridge::unregisterPlugin(this);
    if (s_destroyObserver)
    {
        s_destroyObserver(this);
    }
}

std::string PluginProtocol::getPluginVersion()
{
    return versionOf(this, "getPluginVersion", true);
}

std::string PluginProtocol::getSDKVersion()
{
    return versionOf(this, "getSDKVersion", false);
}

void PluginProtocol::setDebugMode(bool bDebug)
{
    PluginBridge::callMethod(this, "setDebugMode", native::Number::fromBool(bDebug));
}

void PluginProtocol::callFuncWithParam(const char* funcName, const PluginParamList& params)
{
    callWithList(this, funcName, params);
}

std::string PluginProtocol::callStringFuncWithParam(const char* funcName, const PluginParamList& params)
{
    return native::textOf(callWithList(this, funcName, params));
}

int PluginProtocol::callIntFuncWithParam(const char* funcName, const PluginParamList& params)
{
    return native::intOf(callWithList(this, funcName, params));
}

bool PluginProtocol::callBoolFuncWithParam(const char* funcName, const PluginParamList& params)
{
    return native::boolOf(callWithList(this, funcName, params));
}

float PluginProtocol::callFloatFuncWithParam(const char* funcName, const PluginParamList& params)
{
    return native::floatOf(callWithList(this, funcName, params));
}

// va_start must run inside the variadic function itself, so this is a macro rather than a helper.
// va_end runs once the list is built, before the call.
#define PLUGIN_COLLECT_PARAMS(first)                                                                         \
    va_list args;                                                                                            \
    va_start(args, first);                                                                                   \
    PluginParamList params = collect(first, args);                                                           \
    va_end(args)

// Each variadic form only collects its arguments and forwards them to the matching list form.
void PluginProtocol::callFuncWithParam(const char* funcName, PluginParam* param, ...)
{
    PLUGIN_COLLECT_PARAMS(param);
    callFuncWithParam(funcName, params);
}

std::string PluginProtocol::callStringFuncWithParam(const char* funcName, PluginParam* param, ...)
{
    PLUGIN_COLLECT_PARAMS(param);
    return callStringFuncWithParam(funcName, params);
}

int PluginProtocol::callIntFuncWithParam(const char* funcName, PluginParam* param, ...)
{
    PLUGIN_COLLECT_PARAMS(param);
    return callIntFuncWithParam(funcName, params);
}

bool PluginProtocol::callBoolFuncWithParam(const char* funcName, PluginParam* param, ...)
{
    PLUGIN_COLLECT_PARAMS(param);
    return callBoolFuncWithParam(funcName, params);
}

float PluginProtocol::callFloatFuncWithParam(const char* funcName, PluginParam* param, ...)
{
    PLUGIN_COLLECT_PARAMS(param);
    return callFloatFuncWithParam(funcName, params);
}

} // namespace plugin
} // namespace cocos2d
