/*
 * Declares the social protocol: string-to-string maps for developer and achievement info, result
 * codes, and a listener interface with a single callback. ProtocolSocial keeps its listener in a
 * PluginListenerSlot and reaches it only through set and get.
 */
#ifndef __CCX_PROTOCOL_SOCIAL_H__
#define __CCX_PROTOCOL_SOCIAL_H__

#include "PluginListener.h"
#include "PluginProtocol.h"

#include <map>
#include <string>

namespace cocos2d
{
namespace plugin
{

typedef std::map<std::string, std::string> TSocialDeveloperInfo;
typedef std::map<std::string, std::string> TAchievementInfo;

typedef enum
{
    // Numbering starts at 1, so SCORE_SUBMIT_FAILED is 2, ACH_UNLOCK_SUCCESS is 3 and
    // ACH_UNLOCK_FAILED is 4.
    SCORE_SUBMIT_SUCCESS = 1,
    SCORE_SUBMIT_FAILED,
    ACH_UNLOCK_SUCCESS,
    ACH_UNLOCK_FAILED,
} SocialRetCode;

class SocialListener : public PluginListenerLink
{
public:
    virtual void onSocialResult(SocialRetCode code, const char* msg) = 0;
};

class ProtocolSocial : public PluginProtocol
{
public:
    ProtocolSocial() {}
    virtual ~ProtocolSocial() {}

    void configDeveloperInfo(TSocialDeveloperInfo devInfo);
    void submitScore(const char* leadboardID, long score);
    void showLeaderboard(const char* leaderboardID);
    void unlockAchievement(TAchievementInfo achInfo);
    void showAchievements();

    void setListener(SocialListener* listener) { m_listener.set(listener); }
    SocialListener* getListener() { return m_listener.get(); }

private:
    // setListener and getListener are thin wrappers over this slot's set and get.
    PluginListenerSlot<SocialListener> m_listener;
};

} // namespace plugin
} // namespace cocos2d

#endif
