/*
 * Declares the share plug-in interface: string-map info types, result codes, a listener, and
 * ProtocolShare, which keeps that listener in a PluginListenerSlot. ShareWrapper calls
 * onShareResult from the main thread, and share() calls it directly for empty info.
 */
#ifndef __CCX_PROTOCOL_SHARE_H__
#define __CCX_PROTOCOL_SHARE_H__

#include "PluginListener.h"
#include "PluginProtocol.h"

#include <map>
#include <string>

namespace cocos2d
{
namespace plugin
{

typedef std::map<std::string, std::string> TShareDeveloperInfo;
typedef std::map<std::string, std::string> TShareInfo;

typedef enum
{
    // The result code from the platform is cast straight to this enum, so its numbering is what
    // the platform must send.
    kShareSuccess = 0,
    kShareFail,
    kShareCancel,
    kShareTimeOut,
} ShareResultCode;

class ShareResultListener : public PluginListenerLink
{
public:
    virtual void onShareResult(ShareResultCode ret, const char* msg) = 0;
};

class ProtocolShare : public PluginProtocol
{
public:
    ProtocolShare() {}
    virtual ~ProtocolShare() {}

    void configDeveloperInfo(TShareDeveloperInfo devInfo);
    void share(TShareInfo info);
    void setResultListener(ShareResultListener* pListener) { m_listener.set(pListener); }
    ShareResultListener* getResultListener() { return m_listener.get(); }
    // Public so that ShareWrapper can deliver platform results through it.
    void onShareResult(ShareResultCode ret, const char* msg);

private:
    PluginListenerSlot<ShareResultListener> m_listener;
};

} // namespace plugin
} // namespace cocos2d

#endif
