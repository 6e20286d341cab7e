/*
 * Declares the ad plug-in interface: string-map info types, result codes, a listener, and
 * ProtocolAds, which keeps that listener in a PluginListenerSlot. AdsWrapper reads the listener to
 * deliver ad results and points on the main thread.
 */
#ifndef __CCX_PROTOCOL_ADS_H__
#define __CCX_PROTOCOL_ADS_H__

#include "PluginListener.h"
#include "PluginProtocol.h"

#include <map>
#include <string>

namespace cocos2d
{
namespace plugin
{

typedef std::map<std::string, std::string> TAdsDeveloperInfo;
typedef std::map<std::string, std::string> TAdsInfo;

typedef enum
{
    kAdsReceived = 0,
    kAdsShown,
    kAdsDismissed,
    kPointsSpendSucceed,
    kPointsSpendFailed,
    kNetworkError,
    kUnknownError,
} AdsResultCode;

class ProtocolAds;

class AdsListener : public PluginListenerLink
{
public:
    virtual void onAdsResult(AdsResultCode code, const char* msg) = 0;
    // The default ignores points, so a listener only has to implement onAdsResult.
    virtual void onPlayerGetPoints(ProtocolAds* pAdsPlugin, int points) {}
};

class ProtocolAds : public PluginProtocol
{
public:
    typedef enum
    {
        // kPosCenter is also showAds' default. addAdView places each listed position, and it
        // centers any value outside this list.
        kPosCenter = 0,
        kPosTop,
        kPosTopLeft,
        kPosTopRight,
        kPosBottom,
        kPosBottomLeft,
        kPosBottomRight,
    } AdsPos;

    ProtocolAds() {}
    virtual ~ProtocolAds() {}

    void configDeveloperInfo(TAdsDeveloperInfo devInfo);
    void showAds(TAdsInfo info, AdsPos pos = kPosCenter);
    void hideAds(TAdsInfo info);
    void queryPoints();
    void spendPoints(int points);

    // AdsWrapper reads this listener each time a result arrives, so a change applies to the next
    // delivery.
    void setAdsListener(AdsListener* pListener) { m_listener.set(pListener); }
    AdsListener* getAdsListener() { return m_listener.get(); }

private:
    PluginListenerSlot<AdsListener> m_listener;
};

} // namespace plugin
} // namespace cocos2d

#endif
