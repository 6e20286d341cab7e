/*
 * Declares the user protocol: a developer-info string map, action result codes, and a listener
 * whose callback receives the reporting plug-in. ProtocolUser holds that listener in a
 * PluginListenerSlot.
 */
#ifndef __CCX_PROTOCOL_USER_H__
#define __CCX_PROTOCOL_USER_H__

#include "PluginListener.h"
#include "PluginProtocol.h"

#include <map>
#include <string>

namespace cocos2d
{
namespace plugin
{

typedef std::map<std::string, std::string> TUserDeveloperInfo;

typedef enum
{
    // Starts at 0, unlike the social codes, so kLoginFailed is 1 and kLogoutSucceed is 2.
    kLoginSucceed = 0,
    kLoginFailed,
    kLogoutSucceed,
} UserActionResultCode;

// Forward-declared because the listener's callback takes a ProtocolUser pointer before the class
// is defined.
class ProtocolUser;

class UserActionListener : public PluginListenerLink
{
public:
    virtual void onActionResult(ProtocolUser* pPlugin, UserActionResultCode code, const char* msg) = 0;
};

class ProtocolUser : public PluginProtocol
{
public:
    ProtocolUser() {}
    virtual ~ProtocolUser() {}

    void configDeveloperInfo(TUserDeveloperInfo devInfo);
    void login();
    void logout();
    bool isLogined();
    std::string getSessionID();

    void setActionListener(UserActionListener* listener) { m_listener.set(listener); }
    UserActionListener* getActionListener() { return m_listener.get(); }

private:
    PluginListenerSlot<UserActionListener> m_listener;
};

} // namespace plugin
} // namespace cocos2d

#endif
