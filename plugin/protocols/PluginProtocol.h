#ifndef __CCX_PLUGIN_PROTOCOL_H__
#define __CCX_PLUGIN_PROTOCOL_H__

#include "PluginParam.h"

#include <string>
#include <vector>

namespace cocos2d
{
namespace plugin
{

// Parameters of one call by name; a null entry ends the list early.
typedef std::vector<PluginParam*> PluginParamList;

// The native face of one plug-in: performs methods of its platform object by name with typed
// parameters. One call carries at most 99 parameters (the rest are ignored with a log line).
class PluginProtocol
{
public:
    PluginProtocol() {}
    virtual ~PluginProtocol();

    // Told of every plug-in object as it is destroyed (the script host forgets its handle to it).
    typedef void (*DestroyObserver)(PluginProtocol* plugin);
    static void setDestroyObserver(DestroyObserver observer);

    void setPluginName(const char* name) { m_strPluginName = name ? name : ""; }
    const char* getPluginName() { return m_strPluginName.c_str(); }

    std::string getPluginVersion();
    std::string getSDKVersion();
    void setDebugMode(bool bDebug);

    // The list forms; the others take parameters up to a terminating NULL.
    void callFuncWithParam(const char* funcName, const PluginParamList& params);
    std::string callStringFuncWithParam(const char* funcName, const PluginParamList& params);
    int callIntFuncWithParam(const char* funcName, const PluginParamList& params);
    bool callBoolFuncWithParam(const char* funcName, const PluginParamList& params);
    float callFloatFuncWithParam(const char* funcName, const PluginParamList& params);

    void callFuncWithParam(const char* funcName, PluginParam* param, ...);
    std::string callStringFuncWithParam(const char* funcName, PluginParam* param, ...);
    int callIntFuncWithParam(const char* funcName, PluginParam* param, ...);
    bool callBoolFuncWithParam(const char* funcName, PluginParam* param, ...);
    float callFloatFuncWithParam(const char* funcName, PluginParam* param, ...);

private:
    PluginProtocol(const PluginProtocol&) = delete;
    PluginProtocol& operator=(const PluginProtocol&) = delete;

    std::string m_strPluginName;
};

} // namespace plugin
} // namespace cocos2d

#endif
