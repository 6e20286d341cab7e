#ifndef __LOCATION_DELEGATE_WRAPPER_H__
#define __LOCATION_DELEGATE_WRAPPER_H__

#include "CCLocationManager.h"
#include <string>

/**
 * The platform side of location updates, one per process (created on first use; creating it
 * starts updates at once). Fixes come from a source that start() makes and stop() ends, polled by
 * the application's run loop (runLoopTick):
 *
 *  - a fixed position, when one is given (setFixedPosition: the command line's --location, else
 *    the KESTREL_LOCATION setting "LAT,LON[,ACCURACY]", read at each start): reported at the
 *    first poll after start and then every kFixedReportInterval seconds of the monotonic clock;
 *  - otherwise GeoClue2 (when built with its client library and the service answers); without it,
 *    no fixes come.
 *
 * Tests report fixes themselves through didUpdateToLocation and set the wall clock.
 */
class LocationDelegateWrapper
{
public:
    static LocationDelegateWrapper* sharedInstance();
    // Polls the running source (the application's frame loop, main thread). Nothing without an
    // instance.
    static void runLoopTick();

    // Replaces the delegate (not owned); NULL clears it.
    void addDelegate(cocos2d::CCLocationDelegate* pDelegate);
    // Stops a running source and starts a new one.
    void start();
    // Stops and ends the source; fixes reported while stopped are dropped.
    void stop();
    bool isUpdating() const { return m_pSource != NULL; }

    /**
     * A fix from the platform. The fix's age (its time stamp minus now, truncated to whole
     * seconds) must be within 119 seconds either way, else it is dropped; otherwise it becomes the
     * current location and goes to the delegate.
     */
    void didUpdateToLocation(const cocos2d::CCLocation& fix);
    const cocos2d::CCLocation& getCurrentLocation() const { return currentLocation; }

    // The fixed position used by the next start (accuracy in metres).
    static void setFixedPosition(double latitude, double longitude, double accuracy);
    static void clearFixedPosition();
    // Parses "LAT,LON[,ACCURACY]" (degrees, metres; accuracy 0 when left out). False for anything
    // else, a latitude outside [-90, 90], a longitude outside [-180, 180] or a negative accuracy.
    static bool parsePosition(const std::string& text, double& latitude, double& longitude, double& accuracy);
    // Whether start may ask GeoClue2 when no fixed position is given (on by default).
    static void setGeoClueAllowed(bool allowed);

    // Seconds since 1970 now, for time stamps and the age filter; tests install their own (NULL
    // restores the system clock).
    typedef double (*WallClock)();
    static void setWallClock(WallClock clock);
    static double wallClockNow();

    static const double kFixedReportInterval;

    // The platform location manager's place: something that reports fixes to the wrapper.
    class Source
    {
    public:
        virtual ~Source() {}
        virtual void poll() = 0;
    };

private:
    LocationDelegateWrapper();

    cocos2d::CCLocationDelegate* delegate_;
    Source* m_pSource; // owned; stands for the platform location manager
    cocos2d::CCLocation currentLocation;
};

#endif
