#include "cocos-ext.h"

// The extensions library needs one object of its own while its parts are being added.
namespace cocos2d
{
namespace extension
{
const char* extensionsVersion()
{
    return "kestrel extensions 1";
}
} // namespace extension
} // namespace cocos2d
