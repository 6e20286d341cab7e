#ifndef __CCCAMERA_H__
#define __CCCAMERA_H__

#include "cocoa/CCObject.h"
#include "ccMacros.h"
#include "kazmath/mat4.h"
#include <string>

NS_CC_BEGIN

/**
 * A node's look-at camera: eye, centre and up vectors. A node multiplies its camera's matrix into
 * the model-view matrix after its own transform, about its anchor point. The default camera looks
 * from (0, 0, getZEye()) at the origin with up = +Y, which changes nothing.
 */
class CC_DLL CCCamera : public CCObject
{
public:
    CCCamera(void);
    ~CCCamera(void);

    void init(void);
    const char* description(void);

    inline void setDirty(bool bValue) { m_bDirty = bValue; }
    inline bool isDirty(void) { return m_bDirty; }

    // Back to the default values.
    void restore(void);
    // Multiplies the look-at matrix into the current matrix (rebuilding it first if it changed).
    void locate(void);

    void setEyeXYZ(float fEyeX, float fEyeY, float fEyeZ);
    void setCenterXYZ(float fCenterX, float fCenterY, float fCenterZ);
    void setUpXYZ(float fUpX, float fUpY, float fUpZ);

    void getEyeXYZ(float* pEyeX, float* pEyeY, float* pEyeZ);
    void getCenterXYZ(float* pCenterX, float* pCenterY, float* pCenterZ);
    void getUpXYZ(float* pUpX, float* pUpY, float* pUpZ);

    // The default eye distance: as close to zero as a float allows.
    static float getZEye();

protected:
    float m_fEyeX;
    float m_fEyeY;
    float m_fEyeZ;

    float m_fCenterX;
    float m_fCenterY;
    float m_fCenterZ;

    float m_fUpX;
    float m_fUpY;
    float m_fUpZ;

    bool m_bDirty;
    kmMat4 m_lookupMatrix;

private:
    std::string m_strDescription;
};

NS_CC_END

#endif
