// Included by the plug-in layer's binding (PluginBinding.pkg).
#ifndef __LUA_PLUGIN_SUPPORT_H__
#define __LUA_PLUGIN_SUPPORT_H__

#include "LuaBindingSupport.h"
#include "LuaPluginListeners.h"
#include "PluginManager.h"
#include "ProtocolAds.h"
#include "ProtocolAnalytics.h"
#include "ProtocolShare.h"
#include "ProtocolSocial.h"
#include "ProtocolUser.h"

#include <vector>

namespace cocos2d
{
namespace plugin
{

// The parameter list scripts build. It holds copies of the parameters pushed into it, so a
// parameter Lua collects later never leaves it pointing at freed memory.
class PluginParamVector : public PluginParamList
{
public:
    PluginParamVector() {}
    PluginParamVector(const PluginParamVector& other) : PluginParamList() { copyFrom(other); }
    PluginParamVector& operator=(const PluginParamVector& other)
    {
        if (this != &other)
        {
            clearAll();
            copyFrom(other);
        }
        return *this;
    }
    ~PluginParamVector() { clearAll(); }

    // A null parameter is kept as a null entry (it ends the list for a call).
    void push_back(PluginParam* param)
    {
        PluginParamList::push_back(param ? new PluginParam(*param) : nullptr);
    }

private:
    void copyFrom(const PluginParamVector& other)
    {
        for (PluginParam* param : other)
        {
            PluginParamList::push_back(param ? new PluginParam(*param) : nullptr);
        }
    }
    void clearAll()
    {
        for (PluginParam* param : *this)
        {
            delete param;
        }
        clear();
    }
};

typedef ProtocolAds::AdsPos AdsPos;

} // namespace plugin
} // namespace cocos2d

using namespace cocos2d::plugin;
typedef toluafix_StringMap StringMap;

// A fresh table of a parameter's string map (PluginParam:getStrMapValue).
inline lua_Object getStrMapValue(PluginParam* self, lua_State* L)
{
    std::map<std::string, std::string> values = self->getStrMapValue();
    toluafix_push_string_map(L, &values);
    return lua_gettop(L);
}

inline bool managedByPluginManager(PluginManager* manager)
{
    return PluginManager::hasInstance() && manager == PluginManager::getInstance();
}

inline bool managedByPluginManager(PluginProtocol* plugin)
{
    return PluginManager::hasInstance() && PluginManager::getInstance()->owns(plugin);
}

// `delete` from Lua never frees the manager nor a plug-in the manager owns: it is refused with the
// binding's error. Anything else goes as the binding's own `delete` goes.
template <class T> int pluginDelete(lua_State* tolua_S, const char* type)
{
    tolua_Error tolua_err;
    if (!tolua_isusertype(tolua_S, 1, type, 0, &tolua_err) || !tolua_isnoobj(tolua_S, 2, &tolua_err))
    {
        tolua_error(tolua_S, "#ferror in function 'delete'.", &tolua_err);
        return 0;
    }
    T* self = (T*)tolua_tousertype(tolua_S, 1, 0);
    if (!self)
    {
        tolua_error(tolua_S, "invalid 'self' in function 'delete'", NULL);
        return 0;
    }
    if (managedByPluginManager(self))
    {
        tolua_error(tolua_S, "#ferror in function 'delete'.", NULL);
        return 0;
    }
    Mtolua_delete(self);
    return 0;
}

#define TOLUA_DISABLE_tolua_cocos2d_ProtocolSocial_delete00
#define TOLUA_DISABLE_tolua_cocos2d_ProtocolShare_delete00
#define TOLUA_DISABLE_tolua_cocos2d_ProtocolUser_delete00
#define TOLUA_DISABLE_tolua_cocos2d_PluginManager_delete00

static int tolua_cocos2d_ProtocolSocial_delete00(lua_State* L)
{
    return pluginDelete<ProtocolSocial>(L, "ProtocolSocial");
}
static int tolua_cocos2d_ProtocolShare_delete00(lua_State* L)
{
    return pluginDelete<ProtocolShare>(L, "ProtocolShare");
}
static int tolua_cocos2d_ProtocolUser_delete00(lua_State* L)
{
    return pluginDelete<ProtocolUser>(L, "ProtocolUser");
}
static int tolua_cocos2d_PluginManager_delete00(lua_State* L)
{
    return pluginDelete<PluginManager>(L, "PluginManager");
}

#endif
