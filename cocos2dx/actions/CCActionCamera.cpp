/*
 * Moves a node's camera eye. CCActionCamera copies the camera's centre, eye and up vectors when it
 * starts. CCOrbitCamera then measures the eye in spherical coordinates around that centre, fills
 * any start given as NaN from that measure, and on each update places the eye at the interpolated
 * radius and angles around the saved centre.
 */
#include "CCActionCamera.h"
#include "CCActionCopy.h"
#include "base_nodes/CCNode.h"
#include "misc_nodes/CCCamera.h"
#include <cfloat>
#include <cmath>

NS_CC_BEGIN

void CCActionCamera::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    CCCamera* camera = pTarget->getCamera();
    camera->getCenterXYZ(&m_fCenterXOrig, &m_fCenterYOrig, &m_fCenterZOrig);
    camera->getEyeXYZ(&m_fEyeXOrig, &m_fEyeYOrig, &m_fEyeZOrig);
    camera->getUpXYZ(&m_fUpXOrig, &m_fUpYOrig, &m_fUpZOrig);
}

CCActionInterval* CCActionCamera::reverse()
{
    // Reversal plays this same action backwards in time through CCReverseTime.
    return CCReverseTime::create(this);
}

CCOrbitCamera* CCOrbitCamera::create(float t, float radius, float deltaRadius, float angleZ,
                                     float deltaAngleZ, float angleX, float deltaAngleX)
{
    CCOrbitCamera* pRet = new CCOrbitCamera();
    pRet->initWithDuration(t, radius, deltaRadius, angleZ, deltaAngleZ, angleX, deltaAngleX);
    pRet->autorelease();
    return pRet;
}

CCObject* CCOrbitCamera::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCOrbitCamera* pCopy = ccActionCopyTarget<CCOrbitCamera>(pZone, pNewZone);
    CCActionInterval::copyWithZone(pZone);
    pCopy->initWithDuration(m_fDuration, m_fRadius, m_fDeltaRadius, m_fAngleZ, m_fDeltaAngleZ, m_fAngleX,
                            m_fDeltaAngleX);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

bool CCOrbitCamera::initWithDuration(float t, float radius, float deltaRadius, float angleZ,
                                     float deltaAngleZ, float angleX, float deltaAngleX)
{
    if (CCActionInterval::initWithDuration(t))
    {
        m_fRadius = radius;
        m_fDeltaRadius = deltaRadius;
        m_fAngleZ = angleZ;
        m_fDeltaAngleZ = deltaAngleZ;
        m_fAngleX = angleX;
        m_fDeltaAngleX = deltaAngleX;

        // Only the deltas are converted here; the start angles may still be NaN and are converted
        // in startWithTarget.
        m_fRadDeltaZ = (float)CC_DEGREES_TO_RADIANS(deltaAngleZ);
        m_fRadDeltaX = (float)CC_DEGREES_TO_RADIANS(deltaAngleX);
        return true;
    }
    return false;
}

void CCOrbitCamera::startWithTarget(CCNode* pTarget)
{
    CCActionCamera::startWithTarget(pTarget);

    float r, zenith, azimuth;
    // This reads the camera through m_pTarget, so it has to come after the base start call.
    sphericalRadius(&r, &zenith, &azimuth);
    // The action keeps its own starts: reading them from the camera is per run.
    m_fRadZ = (float)CC_DEGREES_TO_RADIANS(std::isnan(m_fAngleZ) ? CC_RADIANS_TO_DEGREES(zenith) : m_fAngleZ);
    m_fRadX =
        (float)CC_DEGREES_TO_RADIANS(std::isnan(m_fAngleX) ? CC_RADIANS_TO_DEGREES(azimuth) : m_fAngleX);
    if (std::isnan(m_fRadius))
    {
        m_fRadius = r;
    }
}

void CCOrbitCamera::update(float dt)
{
    if (!m_pTarget)
    {
        return;
    }
    // The argument is the progress 0..1, and the radius is a multiple of the camera's eye
    // distance: radius 1 and delta 1 at progress 0.5 give 1.5 times getZEye().
    float r = (m_fRadius + m_fDeltaRadius * dt) * CCCamera::getZEye();
    float za = m_fRadZ + m_fRadDeltaZ * dt;
    float xa = m_fRadX + m_fRadDeltaX * dt;

    // za is measured from the z axis and xa around it in the x-y plane, both about the centre
    // saved at the start.
    float i = sinf(za) * cosf(xa) * r + m_fCenterXOrig;
    float j = sinf(za) * sinf(xa) * r + m_fCenterYOrig;
    float k = cosf(za) * r + m_fCenterZOrig;

    m_pTarget->getCamera()->setEyeXYZ(i, j, k);
}

void CCOrbitCamera::sphericalRadius(float* newRadius, float* zenith, float* azimuth)
{
    float ex = 0, ey = 0, ez = 0, cx = 0, cy = 0, cz = 0;
    if (m_pTarget)
    {
        CCCamera* camera = m_pTarget->getCamera();
        camera->getEyeXYZ(&ex, &ey, &ez);
        camera->getCenterXYZ(&cx, &cy, &cz);
    }
    float x = ex - cx, y = ey - cy, z = ez - cz;

    float r = sqrtf(x * x + y * y + z * z);
    float s = sqrtf(x * x + y * y);
    // An eye on the z axis or at the centre would divide by zero; with epsilon, eye (0,0,10) and
    // centre (0,0,0) give zenith 0 and azimuth 0.
    if (s == 0.0f)
    {
        s = FLT_EPSILON;
    }
    if (r == 0.0f)
    {
        r = FLT_EPSILON;
    }

    float zen = acosf(z / r);
    // asinf only covers -90..90 degrees, so an eye with negative x is mirrored into the other
    // half.
    float azi = x < 0 ? (float)M_PI - asinf(y / s) : asinf(y / s);
    if (zenith)
    {
        *zenith = zen;
    }
    if (azimuth)
    {
        *azimuth = azi;
    }
    if (newRadius)
    {
        *newRadius = r / CCCamera::getZEye();
    }
}

NS_CC_END
