/*
 * Stores each reading given to update() and passes it to the one delegate, if one is set; the
 * interval is only stored and read back.
 */
#include "CCAccelerometer.h"

NS_CC_BEGIN

CCAccelerometer::CCAccelerometer() : m_pAccelDelegate(NULL), m_fInterval(1.0f / 60.0f) {}

CCAccelerometer::~CCAccelerometer() {}

void CCAccelerometer::setDelegate(CCAccelerometerDelegate* pDelegate)
{
    m_pAccelDelegate = pDelegate;
}

void CCAccelerometer::setAccelerometerInterval(float interval)
{
    m_fInterval = interval;
}

void CCAccelerometer::update(double x, double y, double z, double timestamp)
{
    m_obAccelerationValue.x = x;
    m_obAccelerationValue.y = y;
    m_obAccelerationValue.z = z;
    m_obAccelerationValue.timestamp = timestamp;
    if (m_pAccelDelegate)
    {
        // The delegate gets a pointer to the stored reading, which the next update overwrites.
        m_pAccelDelegate->didAccelerate(&m_obAccelerationValue);
    }
}

NS_CC_END
