#ifndef __CCACCELEROMETER_DELEGATE_H__
#define __CCACCELEROMETER_DELEGATE_H__

#include "CCPlatformMacros.h"

NS_CC_BEGIN

// One reading of the accelerometer: the acceleration along each axis in g, and when it was taken.
class CCAcceleration
{
public:
    double x;
    double y;
    double z;

    double timestamp;

    CCAcceleration() : x(0), y(0), z(0), timestamp(0) {}
};

// What the accelerometer reports its readings to.
class CC_DLL CCAccelerometerDelegate
{
public:
    virtual ~CCAccelerometerDelegate() {}
    virtual void didAccelerate(CCAcceleration* pAccelerationValue) { (void)pAccelerationValue; }
};

NS_CC_END

#endif
