#ifndef __CCX_PLUGIN_MANAGER_H__
#define __CCX_PLUGIN_MANAGER_H__

#include "PluginProtocol.h"

#include <map>
#include <string>

namespace cocos2d
{
namespace plugin
{

// Keeps one native object per loaded plug-in name and owns it. A name whose creation failed, or
// whose plug-in was unloaded, keeps its key with a null value.
class PluginManager
{
public:
    virtual ~PluginManager();

    static PluginManager* getInstance();
    // Destroys the shared manager (if any), then purges the factory.
    static void end();
    // Whether the shared manager exists (without creating it).
    static bool hasInstance();

    PluginProtocol* loadPlugin(const char* name);
    void unloadPlugin(const char* name);

    // Whether `plugin` is one of the objects the manager owns.
    bool owns(const PluginProtocol* plugin) const;

private:
    PluginManager() {}
    std::map<std::string, PluginProtocol*> m_pluginsMap;
};

} // namespace plugin
} // namespace cocos2d

#endif
