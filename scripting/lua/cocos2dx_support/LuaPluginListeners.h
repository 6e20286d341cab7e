#ifndef __LUA_PLUGIN_LISTENERS_H__
#define __LUA_PLUGIN_LISTENERS_H__

// Listeners made from Lua functions for the plug-in protocols. Each holds the handler ids of its
// functions (released when it is destroyed) and calls them on the main thread only: a callback made
// on another thread is handed to the main-thread queue. While a protocol points to a listener, the
// listener keeps its own Lua object alive, so a listener created inline and set on a protocol is not
// collected under it. When the Lua state closes, every listener made in it forgets the state first
// (protocols stop pointing to it; nothing later calls or releases anything in that state).

#include "ProtocolAds.h"
#include "ProtocolShare.h"
#include "ProtocolSocial.h"
#include "ProtocolUser.h"

#include <functional>
#include <memory>
#include <vector>

struct lua_State;

namespace cocos2d
{
class CCLuaStack;

namespace plugin
{

// What the four listeners share: the Lua state their handlers belong to, the handler ids and the
// reference that keeps the listener's Lua object alive while a protocol points to it. Main thread.
class LuaListenerHandlers
{
public:
    // The handlers belong to the current script engine's Lua state.
    LuaListenerHandlers(std::vector<int> handlers, void* object, const char* luaType);
    ~LuaListenerHandlers();

    // Calls handler `index` with the arguments `push` pushes (answering their count). Nothing when
    // the id is 0 or the handlers' state is gone. Main thread only.
    void call(size_t index, const std::function<int(CCLuaStack*)>& push);
    void attachmentChanged(bool attached);
    // Forgets the Lua state without touching it.
    void forgetState();
    bool isBound() const { return m_state != nullptr; }
    int handler(size_t index) const { return index < m_handlers.size() ? m_handlers[index] : 0; }

    // Before `L` closes: every listener made in it forgets it, and protocols stop pointing to them.
    static void stateClosing(lua_State* L);

    // Set by the listener: detaches it from its protocols.
    std::function<void()> detach;

private:
    // The stack of the running engine when it still works on this listener's state, else null.
    CCLuaStack* liveStack() const;

    lua_State* m_state;
    std::vector<int> m_handlers;
    void* m_object;
    const char* m_luaType;
    int m_pinRef;
};

// Runs `work` now on the main thread, or later on it (while `handlers` lives) from another thread.
void runForLua(const std::shared_ptr<LuaListenerHandlers>& handlers,
               std::function<void(LuaListenerHandlers&)> work);

class LuaAdsListener : public AdsListener
{
public:
    LuaAdsListener(int resultHandler, int pointsHandler);
    virtual ~LuaAdsListener();
    virtual void onAdsResult(AdsResultCode code, const char* msg);
    virtual void onPlayerGetPoints(ProtocolAds* pAdsPlugin, int points);

protected:
    virtual void attachmentChanged(bool attached) { m_handlers->attachmentChanged(attached); }

private:
    std::shared_ptr<LuaListenerHandlers> m_handlers;
};

class LuaShareResultListener : public ShareResultListener
{
public:
    explicit LuaShareResultListener(int handler);
    virtual ~LuaShareResultListener();
    virtual void onShareResult(ShareResultCode ret, const char* msg);

protected:
    virtual void attachmentChanged(bool attached) { m_handlers->attachmentChanged(attached); }

private:
    std::shared_ptr<LuaListenerHandlers> m_handlers;
};

class LuaSocialResultListener : public SocialListener
{
public:
    explicit LuaSocialResultListener(int handler);
    virtual ~LuaSocialResultListener();
    virtual void onSocialResult(SocialRetCode code, const char* msg);

protected:
    virtual void attachmentChanged(bool attached) { m_handlers->attachmentChanged(attached); }

private:
    std::shared_ptr<LuaListenerHandlers> m_handlers;
};

class LuaUserActionListener : public UserActionListener
{
public:
    explicit LuaUserActionListener(int handler);
    virtual ~LuaUserActionListener();
    virtual void onActionResult(ProtocolUser* pPlugin, UserActionResultCode code, const char* msg);

protected:
    virtual void attachmentChanged(bool attached) { m_handlers->attachmentChanged(attached); }

private:
    std::shared_ptr<LuaListenerHandlers> m_handlers;
};

} // namespace plugin
} // namespace cocos2d

#endif
