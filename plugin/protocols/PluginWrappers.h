#ifndef __CCX_PLUGIN_WRAPPERS_H__
#define __CCX_PLUGIN_WRAPPERS_H__

// Where platform plug-ins report results: each wrapper finds the native protocol object of the
// reporting platform object and calls the listener set on it. A report made on the main thread is
// handled at once; one made on another thread is handed to the main-thread queue and handled there,
// in order, so listeners (and Lua behind them) only ever run on the main thread. A report whose
// plug-in was unloaded meanwhile finds nothing and is logged.

#include "NativeObject.h"
#include "PlatformUI.h"

#include <string>

namespace cocos2d
{
namespace plugin
{

class AdsWrapper
{
public:
    static void onAdsResult(const native::Ref& obj, int ret, const std::string& msg);
    static void onPlayerGetPoints(const native::Ref& obj, int points);
    // Places an ad view over the root view at one of ProtocolAds' positions.
    static void addAdView(const std::shared_ptr<native::View>& view, int pos);
    static std::shared_ptr<native::ViewController> getCurrentRootViewController();
};

class ShareWrapper
{
public:
    static void onShareResult(const native::Ref& obj, int ret, const std::string& msg);
};

class UserWrapper
{
public:
    static void onActionResult(const native::Ref& obj, int ret, const std::string& msg);
};

class SocialWrapper
{
public:
    static void onSocialResult(const native::Ref& obj, int ret, const std::string& msg);
};

} // namespace plugin
} // namespace cocos2d

#endif
