#ifndef __CCX_PLUGIN_BRIDGE_H__
#define __CCX_PLUGIN_BRIDGE_H__

#include "NativeObject.h"
#include "PluginParam.h"

#include <map>
#include <string>
#include <vector>

namespace cocos2d
{
namespace plugin
{

class PluginProtocol;

// The record of one registered plug-in: its platform object and the platform class name.
struct _PluginOCData
{
    PluginProtocol* obj;   // always null: a second creation for the class name answers it
    native::Ref nativeObj; // the one strong reference the bridge keeps
    std::string className;
};

// Ties native plug-in objects to their platform objects, creates plug-ins by platform class name,
// performs platform methods by name and tells every loaded plug-in about lifecycle events.
// The maps are guarded by one lock that is never held while a platform method or a listener runs;
// creation, unloading, performs and broadcasts come from the main thread, and reports that platform
// services make on other threads reach the maps on the main thread (see the wrappers).
class PluginBridge
{
public:
    static void registerPlugin(PluginProtocol* plugin, const native::Ref& nativeObj, const char* className);
    static void unregisterPlugin(PluginProtocol* plugin);
    static PluginProtocol* instantiatePlugin(const char* className);

    // Main thread: the record stays valid until the plug-in is unregistered.
    static _PluginOCData* findNativeData(PluginProtocol* plugin);
    static PluginProtocol* findPluginForNativeObject(const native::Object* nativeObj);
    // The platform object of a registered plug-in, or null.
    static native::Ref nativeObjectOf(PluginProtocol* plugin);

    static native::Ref paramToNativeObject(PluginParam* param);
    static native::Ref stringMapToDictionary(const std::map<std::string, std::string>* strMap);

    static void callMethod(PluginProtocol* plugin, const char* methodName);
    static void callMethod(PluginProtocol* plugin, const char* methodName, const native::Ref& arg);
    static native::Ref callObjectMethod(PluginProtocol* plugin, const char* methodName);
    static native::Ref callObjectMethod(PluginProtocol* plugin, const char* methodName,
                                        const native::Ref& arg);
    static int callIntMethod(PluginProtocol* plugin, const char* methodName);
    static int callIntMethod(PluginProtocol* plugin, const char* methodName, const native::Ref& arg);
    static float callFloatMethod(PluginProtocol* plugin, const char* methodName);
    static float callFloatMethod(PluginProtocol* plugin, const char* methodName, const native::Ref& arg);
    static bool callBoolMethod(PluginProtocol* plugin, const char* methodName);
    static bool callBoolMethod(PluginProtocol* plugin, const char* methodName, const native::Ref& arg);
    static std::string callStringMethod(PluginProtocol* plugin, const char* methodName);
    static std::string callStringMethod(PluginProtocol* plugin, const char* methodName,
                                        const native::Ref& arg);

    // A protocol's own operation: performs the full selector with its arguments when the platform
    // object conforms to `protocol`; nothing when it does not. Without a record it logs as a
    // perform does.
    static void callDirect(PluginProtocol* plugin, const char* protocol, const char* selector,
                           const native::Args& args);

    // Performs `event` (or `event` + ":" with the text as a string) on every registered plug-in.
    static void broadcastAppEvent(const char* event, const char* text = nullptr);
    // Unregisters every plug-in; the native objects stay with their owner.
    static void releaseAllPlugins();

    // One line "Plugin-x: <message>" on standard output (the message cut to 255 bytes).
    static void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
};

} // namespace plugin
} // namespace cocos2d

#endif
