/*
 * Implements movement along splines. CCPointArray owns a list of heap-allocated points, and
 * adoptControlPoints is where held points are freed. CCCardinalSplineTo splits progress 0..1 into
 * equal segments, one per pair of neighbouring points, and evaluates ccCardinalSplineAt on the
 * four points around the current segment. updatePosition then writes the result: as is for the To
 * actions, added to the start position for the By actions. The Catmull-Rom classes fix the tension
 * at 0.5.
 */
#include "CCActionCatmullRom.h"
#include "CCActionCopy.h"
#include "base_nodes/CCNode.h"
#include "support/CCPointExtension.h"
#include <algorithm>

NS_CC_BEGIN

// -- CCPointArray ----------------------------------------------------------------------------

CCPointArray* CCPointArray::create(unsigned int capacity)
{
    CCPointArray* ret = new CCPointArray();
    if (ret->initWithCapacity(capacity))
    {
        ret->autorelease();
        return ret;
    }
    delete ret;
    return NULL;
}

CCPointArray::CCPointArray() : m_pControlPoints(NULL) {}

CCPointArray::~CCPointArray()
{
    // Adopting null frees every held point and the vector.
    adoptControlPoints(NULL);
}

bool CCPointArray::initWithCapacity(unsigned int capacity)
{
    adoptControlPoints(new std::vector<CCPoint*>());
    // A capacity is a hint; an absurd one from a script must not allocate gigabytes.
    m_pControlPoints->reserve(std::min(capacity, 4096u));
    return true;
}

CCObject* CCPointArray::copyWithZone(CCZone* zone)
{
    CC_UNUSED_PARAM(zone);
    std::vector<CCPoint*>* newArray = new std::vector<CCPoint*>();
    // Each point is copied, so the copy shares no CCPoint with this array; the result is not
    // autoreleased, and callers release it as the spline copyWithZone does.
    for (CCPoint* p : *m_pControlPoints)
    {
        newArray->push_back(new CCPoint(p->x, p->y));
    }
    CCPointArray* points = new CCPointArray();
    points->initWithCapacity(10);
    // Adopting frees the empty vector that initWithCapacity made.
    points->adoptControlPoints(newArray);
    return points;
}

const std::vector<CCPoint*>* CCPointArray::getControlPoints()
{
    return m_pControlPoints;
}

void CCPointArray::setControlPoints(std::vector<CCPoint*>* controlPoints)
{
    // Without this return the copy would be built and adoptControlPoints would then free the very
    // vector the caller passed in.
    if (controlPoints == m_pControlPoints)
    {
        return;
    }
    std::vector<CCPoint*>* copied = new std::vector<CCPoint*>();
    if (controlPoints)
    {
        for (CCPoint* p : *controlPoints)
        {
            // Null entries are dropped, and a null vector leaves the array empty.
            if (p)
            {
                copied->push_back(new CCPoint(p->x, p->y));
            }
        }
    }
    adoptControlPoints(copied);
}

void CCPointArray::adoptControlPoints(std::vector<CCPoint*>* controlPoints)
{
    // Adopting the vector already held must not free it.
    if (controlPoints == m_pControlPoints)
    {
        return;
    }
    if (m_pControlPoints)
    {
        for (CCPoint* p : *m_pControlPoints)
        {
            delete p;
        }
        delete m_pControlPoints;
    }
    m_pControlPoints = controlPoints;
}

void CCPointArray::addControlPoint(CCPoint controlPoint)
{
    m_pControlPoints->push_back(new CCPoint(controlPoint.x, controlPoint.y));
}

void CCPointArray::insertControlPoint(CCPoint& controlPoint, unsigned int index)
{
    // An index equal to the size is allowed and appends.
    if (index > m_pControlPoints->size())
    {
        CCLOG("cocos2d: CCPointArray: cannot insert at %u, the array holds %u points", index,
              (unsigned int)m_pControlPoints->size());
        return;
    }
    m_pControlPoints->insert(m_pControlPoints->begin() + index, new CCPoint(controlPoint.x, controlPoint.y));
}

CCPoint CCPointArray::getControlPointAtIndex(unsigned int index)
{
    if (m_pControlPoints->empty())
    {
        return CCPointZero;
    }
    // With 3 points, index 5 reads index 2; update relies on this to repeat the last point past
    // the end.
    index = std::min(index, (unsigned int)m_pControlPoints->size() - 1);
    return *((*m_pControlPoints)[index]);
}

void CCPointArray::replaceControlPoint(CCPoint& controlPoint, unsigned int index)
{
    if (index >= m_pControlPoints->size())
    {
        CCLOG("cocos2d: CCPointArray: no point at %u to replace", index);
        return;
    }
    CCPoint* temp = (*m_pControlPoints)[index];
    temp->x = controlPoint.x;
    temp->y = controlPoint.y;
}

void CCPointArray::removeControlPointAtIndex(unsigned int index)
{
    // Out-of-range indices are ignored without a log.
    if (index >= m_pControlPoints->size())
    {
        return;
    }
    std::vector<CCPoint*>::iterator iter = m_pControlPoints->begin() + index;
    // The array owns the point, so it is freed before its slot is erased.
    delete *iter;
    m_pControlPoints->erase(iter);
}

unsigned int CCPointArray::count()
{
    return (unsigned int)m_pControlPoints->size();
}

CCPointArray* CCPointArray::reverse()
{
    std::vector<CCPoint*>* newArray = new std::vector<CCPoint*>();
    for (std::vector<CCPoint*>::reverse_iterator it = m_pControlPoints->rbegin();
         it != m_pControlPoints->rend(); ++it)
    {
        newArray->push_back(new CCPoint((*it)->x, (*it)->y));
    }
    // create(0) makes an empty vector that adopting then replaces.
    CCPointArray* config = CCPointArray::create(0);
    config->adoptControlPoints(newArray);
    return config;
}

void CCPointArray::reverseInline()
{
    // Only the pointers are swapped; no point is copied or freed.
    std::reverse(m_pControlPoints->begin(), m_pControlPoints->end());
}

// -- The spline ------------------------------------------------------------------------------

CCPoint ccCardinalSplineAt(CCPoint& p0, CCPoint& p1, CCPoint& p2, CCPoint& p3, float tension, float t)
{
    float t2 = t * t;
    float t3 = t2 * t;

    // Hermite basis with tangents (1 - tension) / 2 times the chord of the neighbours.
    float s = (1 - tension) / 2;

    // At t = 0 the weights are 0, 1, 0, 0 and at t = 1 they are 0, 0, 1, 0, so each segment starts
    // at p1 and ends at p2 for any tension; tension 0.5 gives s = 0.25.
    float b1 = s * ((-t3 + (2 * t2)) - t);
    float b2 = s * (-t3 + t2) + (2 * t3 - 3 * t2 + 1);
    float b3 = s * (t3 - 2 * t2 + t) + (-2 * t3 + 3 * t2);
    float b4 = s * (t3 - t2);

    float x = (p0.x * b1 + p1.x * b2 + p2.x * b3 + p3.x * b4);
    float y = (p0.y * b1 + p1.y * b2 + p2.y * b3 + p3.y * b4);
    return ccp(x, y);
}

// -- CCCardinalSplineTo ----------------------------------------------------------------------

CCCardinalSplineTo* CCCardinalSplineTo::create(float duration, CCPointArray* points, float tension)
{
    CCCardinalSplineTo* ret = new CCCardinalSplineTo();
    // On failure the object is deleted, not released, because it is not yet autoreleased.
    if (ret->initWithDuration(duration, points, tension))
    {
        ret->autorelease();
        return ret;
    }
    delete ret;
    return NULL;
}

bool CCCardinalSplineTo::initWithDuration(float duration, CCPointArray* points, float tension)
{
    // Checked before any field is set, so a failed init leaves the points unset.
    if (!points || points->count() == 0)
    {
        CCLOG("cocos2d: CCCardinalSplineTo: the point array is empty");
        return false;
    }
    if (CCActionInterval::initWithDuration(duration))
    {
        setPoints(points);
        m_fTension = tension;
        return true;
    }
    return false;
}

CCCardinalSplineTo::CCCardinalSplineTo() : m_pPoints(NULL), m_fDeltaT(0.f), m_fTension(0.f) {}

CCCardinalSplineTo::~CCCardinalSplineTo()
{
    CC_SAFE_RELEASE_NULL(m_pPoints);
}

void CCCardinalSplineTo::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    unsigned int n = m_pPoints->count();
    // One point: the whole path is that point.
    m_fDeltaT = n > 1 ? 1.0f / (n - 1) : 1.0f;
    m_previousPosition = pTarget->getPosition();
    m_accumulatedDiff = CCPointZero;
}

CCCardinalSplineTo* CCCardinalSplineTo::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCCardinalSplineTo* pCopy = ccActionCopyTarget<CCCardinalSplineTo>(pZone, pNewZone);
    CCActionInterval::copyWithZone(pZone);
    // The points are copied so that editing one action's points leaves the other's alone;
    // setPoints retains them, so the release drops the reference from copy.
    CCPointArray* points = (CCPointArray*)m_pPoints->copy();
    pCopy->initWithDuration(m_fDuration, points, m_fTension);
    points->release();
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

void CCCardinalSplineTo::update(float time)
{
    unsigned int p;
    float lt;
    // At or past the end the last point is used with lt = 1, which lands exactly on it.
    if (time >= 1 || m_fDeltaT <= 0)
    {
        p = m_pPoints->count() - 1;
        lt = 1;
    }
    else
    {
        // 5 points, deltaT 0.25, time 0.6: p = 2 and lt = (0.6 - 0.5) / 0.25 = 0.4, so the target
        // is 40% along the curve from point 2 to point 3.
        p = (unsigned int)(time / m_fDeltaT);
        lt = (time - m_fDeltaT * (float)p) / m_fDeltaT;
    }

    // The neighbours of the segment, clamped at the ends.
    CCPoint pp0 = m_pPoints->getControlPointAtIndex(p == 0 ? 0 : p - 1);
    // p + 1 and p + 2 past the end are clamped by getControlPointAtIndex, repeating the last
    // point.
    CCPoint pp1 = m_pPoints->getControlPointAtIndex(p + 0);
    CCPoint pp2 = m_pPoints->getControlPointAtIndex(p + 1);
    CCPoint pp3 = m_pPoints->getControlPointAtIndex(p + 2);

    CCPoint newPos = ccCardinalSplineAt(pp0, pp1, pp2, pp3, m_fTension, lt);
    updatePosition(newPos);
}

void CCCardinalSplineTo::updatePosition(CCPoint& newPos)
{
    m_pTarget->setPosition(newPos);
    m_previousPosition = newPos;
}

CCActionInterval* CCCardinalSplineTo::reverse()
{
    // Absolute points reverse by taking them in the opposite order.
    CCPointArray* pReverse = m_pPoints->reverse();
    return CCCardinalSplineTo::create(m_fDuration, pReverse, m_fTension);
}

// -- CCCardinalSplineBy ----------------------------------------------------------------------

CCCardinalSplineBy* CCCardinalSplineBy::create(float duration, CCPointArray* points, float tension)
{
    CCCardinalSplineBy* ret = new CCCardinalSplineBy();
    if (ret->initWithDuration(duration, points, tension))
    {
        ret->autorelease();
        return ret;
    }
    delete ret;
    return NULL;
}

CCCardinalSplineBy::CCCardinalSplineBy() : m_startPosition(0, 0) {}

void CCCardinalSplineBy::updatePosition(CCPoint& newPos)
{
    // The spline points act as offsets from the position taken at start.
    CCPoint p = ccpAdd(newPos, m_startPosition);
    m_pTarget->setPosition(p);
    m_previousPosition = p;
}

CCActionInterval* CCCardinalSplineBy::reverse()
{
    CCPointArray* copyConfig = (CCPointArray*)m_pPoints->copy();
    // Autoreleased because only the reversed array built from it is kept.
    copyConfig->autorelease();
    unsigned int n = copyConfig->count();

    // Absolute offsets become steps between points.
    CCPoint p = copyConfig->getControlPointAtIndex(0);
    for (unsigned int i = 1; i < n; ++i)
    {
        CCPoint current = copyConfig->getControlPointAtIndex(i);
        CCPoint diff = ccpSub(current, p);
        copyConfig->replaceControlPoint(diff, i);
        p = current;
    }

    // The steps backwards, walked from the end point as the new origin.
    CCPointArray* pReverse = copyConfig->reverse();
    p = pReverse->getControlPointAtIndex(n - 1);
    pReverse->removeControlPointAtIndex(n - 1);
    p = ccpNeg(p);
    pReverse->insertControlPoint(p, 0);
    for (unsigned int i = 1; i < n; ++i)
    {
        CCPoint current = pReverse->getControlPointAtIndex(i);
        current = ccpNeg(current);
        CCPoint abs = ccpAdd(current, p);
        pReverse->replaceControlPoint(abs, i);
        p = abs;
    }
    return CCCardinalSplineBy::create(m_fDuration, pReverse, m_fTension);
}

void CCCardinalSplineBy::startWithTarget(CCNode* pTarget)
{
    CCCardinalSplineTo::startWithTarget(pTarget);
    // Taken at each start, so running the action again moves the target relative to wherever it is
    // then.
    m_startPosition = pTarget->getPosition();
}

CCCardinalSplineTo* CCCardinalSplineBy::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCCardinalSplineBy* pCopy = ccActionCopyTarget<CCCardinalSplineBy>(pZone, pNewZone);
    CCCardinalSplineTo::copyWithZone(pZone);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

// -- CCCatmullRomTo, CCCatmullRomBy ----------------------------------------------------------

CCCatmullRomTo* CCCatmullRomTo::create(float dt, CCPointArray* points)
{
    CCCatmullRomTo* ret = new CCCatmullRomTo();
    if (ret->initWithDuration(dt, points))
    {
        ret->autorelease();
        return ret;
    }
    delete ret;
    return NULL;
}

bool CCCatmullRomTo::initWithDuration(float dt, CCPointArray* points)
{
    // Catmull-Rom is the cardinal spline with tension fixed at 0.5.
    return CCCardinalSplineTo::initWithDuration(dt, points, 0.5f);
}

CCCardinalSplineTo* CCCatmullRomTo::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCCatmullRomTo* pCopy = ccActionCopyTarget<CCCatmullRomTo>(pZone, pNewZone);
    CCCardinalSplineTo::copyWithZone(pZone);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

CCCatmullRomBy* CCCatmullRomBy::create(float dt, CCPointArray* points)
{
    CCCatmullRomBy* ret = new CCCatmullRomBy();
    if (ret->initWithDuration(dt, points))
    {
        ret->autorelease();
        return ret;
    }
    delete ret;
    return NULL;
}

bool CCCatmullRomBy::initWithDuration(float dt, CCPointArray* points)
{
    // Same fixed tension; the relative movement comes from CCCardinalSplineBy.
    return CCCardinalSplineTo::initWithDuration(dt, points, 0.5f);
}

CCCardinalSplineTo* CCCatmullRomBy::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCCatmullRomBy* pCopy = ccActionCopyTarget<CCCatmullRomBy>(pZone, pNewZone);
    CCCardinalSplineBy::copyWithZone(pZone);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

NS_CC_END
