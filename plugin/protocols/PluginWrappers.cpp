/*
 * Receives results from platform plug-ins and finds the PluginProtocol registered for the
 * reporting platform object. Each handler checks the plug-in's kind with dynamic_cast and hands
 * the code and message to it or to its listener. onMainThread makes that lookup and call run on
 * the main thread, either at once or through the main-thread queue. AdsWrapper also picks a root
 * view controller from the platform UI and places ad views over its view at a ProtocolAds
 * position.
 */
#include "PluginWrappers.h"

#include "CCMainThreadQueue.h"
#include "PluginBridge.h"
#include "ProtocolAds.h"
#include "ProtocolShare.h"
#include "ProtocolSocial.h"
#include "ProtocolUser.h"

#include <functional>

namespace cocos2d
{
namespace plugin
{

namespace
{
// Runs `handle` with the native plug-in of `obj` (null when there is none) on the main thread.
void onMainThread(const native::Ref& obj, std::function<void(PluginProtocol*)> handle)
{
    if (CCMainThreadQueue::isMainThread())
    {
        // A null obj gives the handler a null plug-in, which each handler logs.
        handle(obj ? PluginBridge::findPluginForNativeObject(obj.get()) : nullptr);
        return;
    }
    // Only a weak reference travels: an unload before the queue runs leaves nothing to find.
    std::weak_ptr<native::Object> weak = obj;
    CCMainThreadQueue::post(
        [weak, handle]()
        {
            // If the platform object has been released, lock() yields null and the handler gets no
            // plug-in.
            native::Ref strong = weak.lock();
            handle(strong ? PluginBridge::findPluginForNativeObject(strong.get()) : nullptr);
        });
}
} // namespace

void AdsWrapper::onAdsResult(const native::Ref& obj, int ret, const std::string& msg)
{
    onMainThread(obj,
                 [ret, msg](PluginProtocol* plugin)
                 {
                     // dynamic_cast gives null both for a missing plug-in and for one of another
                     // kind, so both cases take this log.
                     ProtocolAds* ads = dynamic_cast<ProtocolAds*>(plugin);
                     if (!ads)
                     {
                         PluginBridge::log("Can't find the native object of the ads plugin");
                         return;
                     }
                     // The message was captured by value, so it is still valid when the handler
                     // runs later from the queue. A missing listener is skipped without a log.
                     if (AdsListener* listener = ads->getAdsListener())
                     {
                         listener->onAdsResult((AdsResultCode)ret, msg.c_str());
                     }
                 });
}

void AdsWrapper::onPlayerGetPoints(const native::Ref& obj, int points)
{
    onMainThread(obj,
                 [points](PluginProtocol* plugin)
                 {
                     ProtocolAds* ads = dynamic_cast<ProtocolAds*>(plugin);
                     if (!ads)
                     {
                         PluginBridge::log("Can't find the native object of the ads plugin");
                         return;
                     }
                     if (AdsListener* listener = ads->getAdsListener())
                     {
                         // The listener is passed the ads plug-in itself along with the points.
                         listener->onPlayerGetPoints(ads, points);
                     }
                 });
}

std::shared_ptr<native::ViewController> AdsWrapper::getCurrentRootViewController()
{
    // A key window whose windowLevel is not 0 is replaced by the first listed window with level 0.
    // If there is none, the result is null.
    std::shared_ptr<native::View> window = native::PlatformUI::keyWindow();
    if (window && window->windowLevel != 0)
    {
        window = nullptr;
        for (const auto& candidate : native::PlatformUI::windows())
        {
            if (candidate->windowLevel == 0)
            {
                window = candidate;
                break;
            }
        }
    }
    if (!window)
    {
        return nullptr;
    }
    if (!window->subviews().empty())
    {
        // The controller of the first subview is preferred while it is still alive, since it is
        // only weakly held.
        if (auto controller = window->subviews().front()->controller.lock())
        {
            return controller;
        }
    }
    // Otherwise the window's root view controller is used, which may be null.
    return window->rootViewController;
}

void AdsWrapper::addAdView(const std::shared_ptr<native::View>& view, int pos)
{
    std::shared_ptr<native::ViewController> controller = getCurrentRootViewController();
    if (!controller)
    {
        PluginBridge::log("Can't get the UIViewController object");
        return;
    }
    // Missing views count as size 0.
    float W = controller->view ? controller->view->frame.width : 0.0f;
    float H = controller->view ? controller->view->frame.height : 0.0f;
    float w = view ? view->frame.width : 0.0f;
    float h = view ? view->frame.height : 0.0f;
    // For interfaceOrientation 3 or 4, width and height are swapped. Example: a 320x480 view gives
    // X=480 and Y=320, so a 320x50 ad at kPosBottom lands at x=80, y=270.
    bool landscape = controller->interfaceOrientation == 3 || controller->interfaceOrientation == 4;
    float X = landscape ? H : W;
    float Y = landscape ? W : H;

    float x, y;
    switch (pos)
    {
    case ProtocolAds::kPosTop:
        x = (X - w) / 2;
        y = 0;
        break;
    case ProtocolAds::kPosTopLeft:
        x = 0;
        y = 0;
        break;
    case ProtocolAds::kPosTopRight:
        x = X - w;
        y = 0;
        break;
    case ProtocolAds::kPosBottom:
        x = (X - w) / 2;
        y = Y - h;
        break;
    case ProtocolAds::kPosBottomLeft:
        x = 0;
        y = Y - h;
        break;
    case ProtocolAds::kPosBottomRight:
        x = X - w;
        y = Y - h;
        break;
    // kPosCenter and any unlisted value both center the view on both axes.
    default:
        x = (X - w) / 2;
        y = (Y - h) / 2;
        break;
    }
    if (view)
    {
        // The frame is set whenever there is a view, but the view is only added if the controller
        // has a view to hold it.
        view->frame = native::Rect{x, y, w, h};
        if (controller->view)
        {
            controller->view->addSubview(view);
        }
    }
}

void ShareWrapper::onShareResult(const native::Ref& obj, int ret, const std::string& msg)
{
    onMainThread(obj,
                 [ret, msg](PluginProtocol* plugin)
                 {
                     ProtocolShare* share = dynamic_cast<ProtocolShare*>(plugin);
                     if (!share)
                     {
                         PluginBridge::log("Can't find the native object of the share plugin");
                         return;
                     }
                     // No listener check is made here; ProtocolShare::onShareResult logs a missing
                     // listener itself.
                     share->onShareResult((ShareResultCode)ret, msg.c_str());
                 });
}

void UserWrapper::onActionResult(const native::Ref& obj, int ret, const std::string& msg)
{
    onMainThread(obj,
                 [ret, msg](PluginProtocol* plugin)
                 {
                     ProtocolUser* user = dynamic_cast<ProtocolUser*>(plugin);
                     if (!user)
                     {
                         PluginBridge::log("Can't find the native object of the user plugin");
                         return;
                     }
                     // Unlike the ads and social handlers, a missing listener is logged here.
                     UserActionListener* listener = user->getActionListener();
                     if (!listener)
                     {
                         PluginBridge::log("Listener of plugin %s not set correctly", user->getPluginName());
                         return;
                     }
                     listener->onActionResult(user, (UserActionResultCode)ret, msg.c_str());
                 });
}

void SocialWrapper::onSocialResult(const native::Ref& obj, int ret, const std::string& msg)
{
    onMainThread(obj,
                 [ret, msg](PluginProtocol* plugin)
                 {
                     ProtocolSocial* social = dynamic_cast<ProtocolSocial*>(plugin);
                     if (!social)
                     {
                         PluginBridge::log("Can't find the native object of the social plugin");
                         return;
                     }
                     // A missing listener is skipped without a log.
                     if (SocialListener* listener = social->getListener())
                     {
                         listener->onSocialResult((SocialRetCode)ret, msg.c_str());
                     }
                 });
}

} // namespace plugin
} // namespace cocos2d
