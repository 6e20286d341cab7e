#ifndef __PLATFORM_CCACCELEROMETER_H__
#define __PLATFORM_CCACCELEROMETER_H__

#include "CCAccelerometerDelegate.h"

NS_CC_BEGIN

/**
 * The device's accelerometer, reporting to one delegate. A Linux desktop has no such sensor, so
 * readings come only from update(): tests and tools inject them there, and the delegate gets each
 * one as the platform's sensor callback would deliver it.
 */
class CC_DLL CCAccelerometer
{
public:
    CCAccelerometer();
    ~CCAccelerometer();

    // The delegate to report to; NULL stops the reports.
    void setDelegate(CCAccelerometerDelegate* pDelegate);
    CCAccelerometerDelegate* getDelegate() const { return m_pAccelDelegate; }

    // Seconds between readings, as asked by the game (a real sensor would be polled at this rate).
    void setAccelerometerInterval(float interval);
    float getAccelerometerInterval() const { return m_fInterval; }

    // A new reading: stored, then handed to the delegate when there is one.
    void update(double x, double y, double z, double timestamp);

    // The last reading.
    const CCAcceleration& getLastAcceleration() const { return m_obAccelerationValue; }

private:
    CCAcceleration m_obAccelerationValue;
    CCAccelerometerDelegate* m_pAccelDelegate;
    float m_fInterval;
};

NS_CC_END

#endif
