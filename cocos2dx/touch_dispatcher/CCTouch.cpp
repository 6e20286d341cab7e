/*
 * Reports where a touch is. The in-view getters return the stored points as they were set, while
 * the others convert them through the shared director into OpenGL coordinates. getDelta subtracts
 * the converted previous point from the converted current one.
 */
#include "CCTouch.h"
#include "CCDirector.h"

NS_CC_BEGIN

CCPoint CCTouch::getLocationInView() const
{
    return m_point;
}

CCPoint CCTouch::getPreviousLocationInView() const
{
    return m_prevPoint;
}

CCPoint CCTouch::getStartLocationInView() const
{
    return m_startPoint;
}

CCPoint CCTouch::getLocation() const
{
    return CCDirector::sharedDirector()->convertToGL(m_point);
}

CCPoint CCTouch::getPreviousLocation() const
{
    return CCDirector::sharedDirector()->convertToGL(m_prevPoint);
}

CCPoint CCTouch::getStartLocation() const
{
    return CCDirector::sharedDirector()->convertToGL(m_startPoint);
}

CCPoint CCTouch::getDelta() const
{
    CCPoint now = getLocation();
    CCPoint before = getPreviousLocation();
    return CCPoint(now.x - before.x, now.y - before.y);
}

NS_CC_END
