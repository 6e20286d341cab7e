/*
 * Keeps one lazily created shared manager that maps plug-in names to objects made by
 * PluginFactory, and deletes those objects on unload or teardown. A load reuses a live entry. A
 * name whose creation failed, or whose plug-in was unloaded, keeps its key with a null value, so
 * the next load of that name asks the factory again.
 */
#include "PluginManager.h"

#include "PluginFactory.h"

namespace cocos2d
{
namespace plugin
{

namespace
{
PluginManager* s_pPluginManager = nullptr;
}

PluginManager::~PluginManager()
{
    // Every stored value is deleted, null ones included; deleting null does nothing.
    for (auto& entry : m_pluginsMap)
    {
        delete entry.second;
        entry.second = nullptr;
    }
    m_pluginsMap.clear();
}

PluginManager* PluginManager::getInstance()
{
    if (!s_pPluginManager)
    {
        s_pPluginManager = new PluginManager();
    }
    return s_pPluginManager;
}

bool PluginManager::hasInstance()
{
    return s_pPluginManager != nullptr;
}

void PluginManager::end()
{
    // The shared pointer is cleared before the delete, so hasInstance() already reports false
    // while the plug-ins are being destroyed.
    PluginManager* manager = s_pPluginManager;
    s_pPluginManager = nullptr;
    delete manager;
    // The factory is purged only after every plug-in it made has been deleted.
    PluginFactory::purgeFactory();
}

PluginProtocol* PluginManager::loadPlugin(const char* name)
{
    if (!name || !*name)
    {
        return nullptr;
    }
    auto found = m_pluginsMap.find(name);
    // A null entry counts as absent, so that name is created again.
    if (found != m_pluginsMap.end() && found->second)
    {
        return found->second;
    }
    PluginProtocol* plugin = PluginFactory::getInstance()->instantiatePlugin(name);
    // The result is stored even when the factory returns null.
    m_pluginsMap[name] = plugin;
    return plugin;
}

void PluginManager::unloadPlugin(const char* name)
{
    if (!name || !*name)
    {
        return;
    }
    auto found = m_pluginsMap.find(name);
    if (found == m_pluginsMap.end() || !found->second)
    {
        return;
    }
    PluginProtocol* plugin = found->second;
    // The slot is emptied before the delete, so owns() no longer matches the object while its
    // destructor runs.
    found->second = nullptr;
    delete plugin;
}

bool PluginManager::owns(const PluginProtocol* plugin) const
{
    if (!plugin)
    {
        return false;
    }
    for (const auto& entry : m_pluginsMap)
    {
        if (entry.second == plugin)
        {
            return true;
        }
    }
    return false;
}

} // namespace plugin
} // namespace cocos2d
