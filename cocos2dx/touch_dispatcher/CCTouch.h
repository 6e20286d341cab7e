#ifndef __CC_TOUCH_H__
#define __CC_TOUCH_H__

#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"

NS_CC_BEGIN

/**
 * One finger on the screen. The view keeps the touch object for as long as the finger is down
 * and updates it on every move, so a touch can be recognised across phases by its address.
 *
 * Locations "in view" are in design points with the origin at the top left (as the platform
 * reports them); the plain locations are converted by the director into OpenGL coordinates
 * (origin at the bottom left).
 */
class CC_DLL CCTouch : public CCObject
{
public:
    CCTouch() : m_nId(0), m_startPointCaptured(false) {}

    // Where the touch is now, in OpenGL coordinates.
    CCPoint getLocation() const;
    // Where it was before the last update, in OpenGL coordinates.
    CCPoint getPreviousLocation() const;
    // Where the touch began, in OpenGL coordinates.
    CCPoint getStartLocation() const;
    // The travel since the previous update, in OpenGL coordinates.
    CCPoint getDelta() const;

    CCPoint getLocationInView() const;
    CCPoint getPreviousLocationInView() const;
    CCPoint getStartLocationInView() const;

    // Moves the touch to (x, y) in view coordinates; the first call also fixes the start point.
    void setTouchInfo(int id, float x, float y)
    {
        m_nId = id;
        m_prevPoint = m_point;
        m_point.x = x;
        m_point.y = y;
        if (!m_startPointCaptured)
        {
            m_startPoint = m_point;
            m_prevPoint = m_point;
            m_startPointCaptured = true;
        }
    }

    int getID() const { return m_nId; }

private:
    int m_nId;
    bool m_startPointCaptured;
    CCPoint m_startPoint;
    CCPoint m_point;
    CCPoint m_prevPoint;
};

// The platform event that carried touches; touches are delivered with a null event on every
// platform the engine runs on.
class CC_DLL CCEvent : public CCObject
{
};

NS_CC_END

#endif
