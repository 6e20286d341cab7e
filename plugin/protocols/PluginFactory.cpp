/*
 * Creates a process-wide factory on first use and forwards plug-in creation to
 * PluginBridge::instantiatePlugin. The factory holds no state, and purgeFactory deletes it so that
 * the next getInstance makes a fresh one.
 */
#include "PluginFactory.h"

#include "PluginBridge.h"

namespace cocos2d
{
namespace plugin
{

namespace
{
PluginFactory* s_pFactory = nullptr;
}

PluginFactory* PluginFactory::getInstance()
{
    if (!s_pFactory)
    {
        s_pFactory = new PluginFactory();
    }
    return s_pFactory;
}

void PluginFactory::purgeFactory()
{
    delete s_pFactory;
    s_pFactory = nullptr;
}

PluginProtocol* PluginFactory::instantiatePlugin(const char* name)
{
    return PluginBridge::instantiatePlugin(name);
}

} // namespace plugin
} // namespace cocos2d
