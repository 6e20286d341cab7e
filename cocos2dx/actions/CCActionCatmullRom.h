#ifndef __CCACTION_CATMULLROM_H__
#define __CCACTION_CATMULLROM_H__

#include "actions/CCActionInterval.h"
#include "cocoa/CCGeometry.h"
#include <vector>

NS_CC_BEGIN

/**
 * An ordered list of control points for the spline actions. Reading past either end gives the
 * first or the last point (an empty array gives (0, 0)); indices past the end of an insert or a
 * replace are refused.
 */
class CC_DLL CCPointArray : public CCObject
{
public:
    CCPointArray();
    virtual ~CCPointArray();

    static CCPointArray* create(unsigned int capacity);
    bool initWithCapacity(unsigned int capacity);

    void addControlPoint(CCPoint controlPoint);
    void insertControlPoint(CCPoint& controlPoint, unsigned int index);
    void replaceControlPoint(CCPoint& controlPoint, unsigned int index);
    // Clamped to the first and the last point.
    CCPoint getControlPointAtIndex(unsigned int index);
    void removeControlPointAtIndex(unsigned int index);
    unsigned int count();

    // A new array (autoreleased) with the points in the opposite order.
    CCPointArray* reverse();
    void reverseInline();

    virtual CCObject* copyWithZone(CCZone* zone);

    const std::vector<CCPoint*>* getControlPoints();
    // Copies the points (the caller keeps its vector); the ones held before are freed.
    void setControlPoints(std::vector<CCPoint*>* controlPoints);

private:
    // Takes the points (and the vector) over.
    void adoptControlPoints(std::vector<CCPoint*>* controlPoints);

    std::vector<CCPoint*>* m_pControlPoints;
};

// Moves the target along a cardinal spline through the points (absolute positions).
class CC_DLL CCCardinalSplineTo : public CCActionInterval
{
public:
    CCCardinalSplineTo();
    virtual ~CCCardinalSplineTo();

    static CCCardinalSplineTo* create(float duration, CCPointArray* points, float tension);

    // False for no points.
    bool initWithDuration(float duration, CCPointArray* points, float tension);

    virtual CCCardinalSplineTo* copyWithZone(CCZone* pZone);
    virtual void startWithTarget(CCNode* pTarget);
    virtual void update(float time);
    virtual CCActionInterval* reverse();

    virtual void updatePosition(CCPoint& newPos);

    inline CCPointArray* getPoints() { return m_pPoints; }
    inline void setPoints(CCPointArray* points)
    {
        CC_SAFE_RETAIN(points);
        CC_SAFE_RELEASE(m_pPoints);
        m_pPoints = points;
    }

protected:
    CCPointArray* m_pPoints;
    float m_fDeltaT;
    float m_fTension;
    CCPoint m_previousPosition;
    CCPoint m_accumulatedDiff;
};

// As CCCardinalSplineTo, the points taken relative to the target's position at the start.
class CC_DLL CCCardinalSplineBy : public CCCardinalSplineTo
{
public:
    CCCardinalSplineBy();

    static CCCardinalSplineBy* create(float duration, CCPointArray* points, float tension);

    virtual void startWithTarget(CCNode* pTarget);
    virtual CCActionInterval* reverse();
    virtual void updatePosition(CCPoint& newPos);
    virtual CCCardinalSplineTo* copyWithZone(CCZone* pZone);

protected:
    CCPoint m_startPosition;
};

// A cardinal spline of tension 0.5 (Catmull-Rom), absolute points.
class CC_DLL CCCatmullRomTo : public CCCardinalSplineTo
{
public:
    static CCCatmullRomTo* create(float dt, CCPointArray* points);
    bool initWithDuration(float dt, CCPointArray* points);
    virtual CCCardinalSplineTo* copyWithZone(CCZone* pZone);
};

// A Catmull-Rom spline, points relative to the start position.
class CC_DLL CCCatmullRomBy : public CCCardinalSplineBy
{
public:
    static CCCatmullRomBy* create(float dt, CCPointArray* points);
    bool initWithDuration(float dt, CCPointArray* points);
    virtual CCCardinalSplineTo* copyWithZone(CCZone* pZone);
};

// The point at t (0..1) between p1 and p2 of the cardinal spline through p0..p3.
extern CC_DLL CCPoint ccCardinalSplineAt(CCPoint& p0, CCPoint& p1, CCPoint& p2, CCPoint& p3, float tension,
                                         float t);

NS_CC_END

#endif
