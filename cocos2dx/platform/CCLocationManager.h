#ifndef __CC_LOCATION_MANAGER_H__
#define __CC_LOCATION_MANAGER_H__

#include "CCPlatformMacros.h"

NS_CC_BEGIN

// One position fix.
struct CCLocation
{
    double longitude;          // degrees
    double latitude;           // degrees
    double horizontalAccuracy; // metres, as the platform reports it
    double timestamp;          // seconds since 1970-01-01
};

// Receives fixes; only one delegate at a time is told.
class CC_DLL CCLocationDelegate
{
public:
    virtual void onLocationUpdate(const CCLocation& location) {}
};

// The director's location service: forwards to the platform's location wrapper.
class CC_DLL CCLocationManager
{
public:
    void setDelegate(CCLocationDelegate* pDelegate);
    void start();
    void stop();
};

NS_CC_END

#endif
