#ifndef __LOCATION_DELEGATE_WRAPPER_H__
#define __LOCATION_DELEGATE_WRAPPER_H__

#include "CCLocationManager.h"

/**
 * The platform side of location updates. A Linux desktop has no positioning service, so the
 * stand-in never produces a fix by itself: it only keeps the updating state, and a fix reaches
 * the delegate when something reports one through didUpdateToLocation (tests, scripted runs).
 * One instance per process, created on first use; creating it starts updates at once.
 */
class LocationDelegateWrapper
{
public:
    static LocationDelegateWrapper* sharedInstance();

    // Replaces the delegate (not owned); NULL clears it.
    void addDelegate(cocos2d::CCLocationDelegate* pDelegate);
    // (Re)starts updates.
    void start();
    // Stops updates; fixes reported while stopped are dropped.
    void stop();
    bool isUpdating() const { return m_bUpdating; }

    // A fix from the platform. Fixes 120 seconds or more away from now are dropped; otherwise the
    // fix becomes the current location and goes to the delegate.
    void didUpdateToLocation(const cocos2d::CCLocation& fix);
    const cocos2d::CCLocation& getCurrentLocation() const { return currentLocation; }

private:
    LocationDelegateWrapper();

    cocos2d::CCLocationDelegate* delegate_;
    bool m_bUpdating; // stands for the platform location manager
    cocos2d::CCLocation currentLocation;
};

#endif
