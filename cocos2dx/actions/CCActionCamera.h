#ifndef __CCCAMERA_ACTION_H__
#define __CCCAMERA_ACTION_H__

#include "actions/CCActionInterval.h"

NS_CC_BEGIN

class CCCamera;

// The base of the actions that move a node's camera; it reads the camera's vectors at the start.
class CC_DLL CCActionCamera : public CCActionInterval
{
public:
    CCActionCamera()
        : m_fCenterXOrig(0), m_fCenterYOrig(0), m_fCenterZOrig(0), m_fEyeXOrig(0), m_fEyeYOrig(0),
          m_fEyeZOrig(0), m_fUpXOrig(0), m_fUpYOrig(0), m_fUpZOrig(0)
    {
    }
    virtual ~CCActionCamera() {}

    virtual void startWithTarget(CCNode* pTarget);
    virtual CCActionInterval* reverse();

protected:
    float m_fCenterXOrig;
    float m_fCenterYOrig;
    float m_fCenterZOrig;

    float m_fEyeXOrig;
    float m_fEyeYOrig;
    float m_fEyeZOrig;

    float m_fUpXOrig;
    float m_fUpYOrig;
    float m_fUpZOrig;
};

/**
 * Moves the camera's eye over a sphere around its centre: the radius (in units of the camera's eye
 * distance), the zenith angle Z and the azimuth angle X, each from a start by a delta (degrees).
 * A start given as NaN is read from the camera when the action starts.
 */
class CC_DLL CCOrbitCamera : public CCActionCamera
{
public:
    CCOrbitCamera()
        : m_fRadius(0.0), m_fDeltaRadius(0.0), m_fAngleZ(0.0), m_fDeltaAngleZ(0.0), m_fAngleX(0.0),
          m_fDeltaAngleX(0.0), m_fRadZ(0.0), m_fRadDeltaZ(0.0), m_fRadX(0.0), m_fRadDeltaX(0.0)
    {
    }
    ~CCOrbitCamera() {}

    static CCOrbitCamera* create(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                 float angleX, float deltaAngleX);

    bool initWithDuration(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                          float angleX, float deltaAngleX);
    // The target camera's eye in spherical coordinates around its centre.
    void sphericalRadius(float* r, float* zenith, float* azimuth);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void startWithTarget(CCNode* pTarget);
    virtual void update(float time);

protected:
    float m_fRadius;
    float m_fDeltaRadius;
    float m_fAngleZ;
    float m_fDeltaAngleZ;
    float m_fAngleX;
    float m_fDeltaAngleX;

    float m_fRadZ;
    float m_fRadDeltaZ;
    float m_fRadX;
    float m_fRadDeltaX;
};

NS_CC_END

#endif
