// "UserKY": the user plug-in over the store's account service. It logs the player in and out
// through the service and reports the results to the user protocol's listener.
#include "BuiltInPlugins.h"

#include "PlatformServices.h"
#include "PluginWrappers.h"

#include <mutex>

namespace native
{

// The platform object behind the user protocol. The bridge reaches it through the selectors bound
// in registerUserKY, and the account service calls its callback selectors from another thread, so
// all state sits behind m_mutex.
class UserKY : public Object
{
public:
    bool init() { return true; }

    Ref setDebugMode(const Ref& flag)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Read only by configDeveloperInfo, to decide whether to log.
        m_debug = boolOf(flag);
        return nullptr;
    }
    Ref getSDKVersion() { return String::make("6.1"); }
    Ref getPluginVersion() { return String::make("0.1.0"); }

    Ref configDeveloperInfo(const Ref& info)
    {
        // A non-dictionary argument returns before the object becomes the service's delegate, so
        // no login or logout reports reach it until a dictionary is passed.
        if (!dictionaryOf(info))
        {
            SystemLog::write("UserKY configDeveloperInfo: expects a dictionary; call ignored");
            return nullptr;
        }
        // Copied under the lock so the logging below runs without holding it.
        bool debug;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            debug = m_debug;
        }
        if (debug)
        {
            // The developer information holds the game's keys: never logged.
            SystemLog::write("configDeveloperInfo invoked (<hidden>)");
        }
        // Becoming the delegate is what routes the service's reports to the callback selectors
        // below.
        StoreAccountService::sharedInstance()->setDelegate(shared_from_this());
        return nullptr;
    }

    Ref login()
    {
        StoreAccountService* service = StoreAccountService::sharedInstance();
        service->setLoginOption(1);
        service->showUserView();
        return nullptr;
    }

    Ref logout()
    {
        StoreAccountService::sharedInstance()->logout();
        return nullptr;
    }

    Ref isLogined()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // False until a login report arrives, and false again after a logout report.
        return Number::fromBool(m_logined);
    }

    Ref getSessionID()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Empty until a login report stores a token, and cleared again on logout.
        return String::make(m_token);
    }

    Ref enterUserCenter()
    {
        StoreAccountService::sharedInstance()->showUserCenter();
        return nullptr;
    }

    // showFloatButton: is accepted and ignored, and both lifecycle events map to lifecycle, so a
    // broadcast of those events finds a responder and logs nothing.
    Ref nothing(const Ref&) { return nullptr; }
    Ref lifecycle() { return nullptr; }

    // The service's reports, on its own thread.
    Ref loginCallBack(const Ref& token) { return loggedIn(token, "普通账号登录成功！"); }
    Ref quickLogCallBack(const Ref& token) { return loggedIn(token, "快速登录成功！"); }
    // Clears the session before telling the listener, so a listener that asks isLogined during the
    // report sees false; logout reports code 2, login reports code 0.
    Ref logOutCallBack(const Ref&)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_logined = false;
            m_token.clear();
        }
        cocos2d::plugin::UserWrapper::onActionResult(shared_from_this(), 2, "Logout successed");
        return nullptr;
    }

private:
    // Shared by both login reports; only the message differs. The token and flag are stored and
    // the lock released before onActionResult runs, because the listener may call isLogined or
    // getSessionID, which take the same non-recursive mutex.
    Ref loggedIn(const Ref& token, const char* message)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_token = textOf(token);
            m_logined = true;
        }
        cocos2d::plugin::UserWrapper::onActionResult(shared_from_this(), 0, message);
        return nullptr;
    }

    std::mutex m_mutex;
    bool m_debug = false;
    bool m_logined = false;
    std::string m_token;
};

void registerUserKY()
{
    // Binds selector strings to members. Names ending in ':' take one argument, matching the
    // bridge, which appends ':' when a call carries an argument. Conforming to InterfaceUser is
    // what makes the bridge wrap this object in a ProtocolUser.
    ClassBuilder<UserKY>("UserKY")
        .conforms("InterfaceUser")
        .conforms("StoreAccountDelegate")
        .method("setDebugMode:", &UserKY::setDebugMode)
        .method("getSDKVersion", &UserKY::getSDKVersion)
        .method("getPluginVersion", &UserKY::getPluginVersion)
        .method("configDeveloperInfo:", &UserKY::configDeveloperInfo)
        .method("login", &UserKY::login)
        .method("logout", &UserKY::logout)
        .method("isLogined", &UserKY::isLogined)
        .method("getSessionID", &UserKY::getSessionID)
        .method("enterUserCenter", &UserKY::enterUserCenter)
        .method("showFloatButton:", &UserKY::nothing)
        .method("applicationDidEnterBackground", &UserKY::lifecycle)
        .method("applicationWillEnterForeground", &UserKY::lifecycle)
        .method("loginCallBack:", &UserKY::loginCallBack)
        .method("quickLogCallBack:", &UserKY::quickLogCallBack)
        .method("logOutCallBack:", &UserKY::logOutCallBack)
        .registerClass();
}

} // namespace native
