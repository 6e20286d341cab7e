#ifndef __CCX_PLUGIN_FACTORY_H__
#define __CCX_PLUGIN_FACTORY_H__

namespace cocos2d
{
namespace plugin
{

class PluginProtocol;

// Creates plug-in objects from platform class names (through the bridge).
class PluginFactory
{
public:
    virtual ~PluginFactory() {}
    static PluginFactory* getInstance();
    static void purgeFactory();

    // A new plug-in object, named and registered; or null.
    PluginProtocol* instantiatePlugin(const char* name);

private:
    PluginFactory() {}
};

} // namespace plugin
} // namespace cocos2d

#endif
