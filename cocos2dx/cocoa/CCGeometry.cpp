/*
 * Implements the 2D value types CCPoint, CCSize and CCRect with arithmetic, comparisons and
 * rectangle queries. A rectangle is an origin point plus a size, and its min, mid and max edges
 * come from those two. Equality of points and sizes uses an absolute tolerance of FLT_EPSILON per
 * component, and rectangle equality combines both.
 */
#include "CCGeometry.h"
#include "ccMacros.h"
#include <algorithm>
#include <cfloat>

NS_CC_BEGIN

CCPoint::CCPoint(void) : x(0), y(0) {}
CCPoint::CCPoint(float x_, float y_) : x(x_), y(y_) {}
CCPoint::CCPoint(const CCPoint& other) : x(other.x), y(other.y) {}
CCPoint::CCPoint(const CCSize& size) : x(size.width), y(size.height) {}

CCPoint& CCPoint::operator=(const CCPoint& other)
{
    setPoint(other.x, other.y);
    return *this;
}

CCPoint& CCPoint::operator=(const CCSize& size)
{
    setPoint(size.width, size.height);
    return *this;
}

CCPoint CCPoint::operator+(const CCPoint& right) const { return CCPoint(x + right.x, y + right.y); }
CCPoint CCPoint::operator-(const CCPoint& right) const { return CCPoint(x - right.x, y - right.y); }
CCPoint CCPoint::operator-() const { return CCPoint(-x, -y); }
CCPoint CCPoint::operator*(float a) const { return CCPoint(x * a, y * a); }
CCPoint CCPoint::operator/(float a) const
{
    // Only asserts; when asserts are compiled out, dividing by 0 goes ahead.
    CCAssert(a, "CCPoint division by 0.");
    return CCPoint(x / a, y / a);
}

void CCPoint::setPoint(float x_, float y_)
{
    x = x_;
    y = y_;
}

bool CCPoint::equals(const CCPoint& target) const
{
    // The tolerance is absolute, so for large coordinates this amounts to an exact comparison.
    return (fabs(x - target.x) < FLT_EPSILON) && (fabs(y - target.y) < FLT_EPSILON);
}

bool CCPoint::fuzzyEquals(const CCPoint& b, float var) const
{
    // Inclusive box test: with var 0.5, (1,1) matches any b from (0.5,0.5) to (1.5,1.5).
    return x - var <= b.x && b.x <= x + var && y - var <= b.y && b.y <= y + var;
}

float CCPoint::getAngle(const CCPoint& other) const
{
    // Both vectors are normalized first, so only their directions matter. atan2 of the cross and
    // dot products gives a signed angle in radians.
    CCPoint a2 = normalize();
    CCPoint b2 = other.normalize();
    float angle = atan2f(a2.cross(b2), a2.dot(b2));
    // Results within FLT_EPSILON of zero are reported as exactly 0.
    if (fabs(angle) < FLT_EPSILON)
        return 0.f;
    return angle;
}

CCPoint CCPoint::rotateByAngle(const CCPoint& pivot, float angle) const
{
    // Moves the point into the pivot's frame, rotates it by the unit vector for angle, then moves
    // it back.
    return pivot + (*this - pivot).rotate(CCPoint::forAngle(angle));
}

CCSize::CCSize(void) : width(0), height(0) {}
CCSize::CCSize(float w, float h) : width(w), height(h) {}
CCSize::CCSize(const CCSize& other) : width(other.width), height(other.height) {}
CCSize::CCSize(const CCPoint& point) : width(point.x), height(point.y) {}

CCSize& CCSize::operator=(const CCSize& other)
{
    setSize(other.width, other.height);
    return *this;
}

CCSize& CCSize::operator=(const CCPoint& point)
{
    setSize(point.x, point.y);
    return *this;
}

CCSize CCSize::operator+(const CCSize& right) const { return CCSize(width + right.width, height + right.height); }
CCSize CCSize::operator-(const CCSize& right) const { return CCSize(width - right.width, height - right.height); }
CCSize CCSize::operator*(float a) const { return CCSize(width * a, height * a); }
CCSize CCSize::operator/(float a) const
{
    CCAssert(a, "CCSize division by 0.");
    return CCSize(width / a, height / a);
}

void CCSize::setSize(float w, float h)
{
    width = w;
    height = h;
}

bool CCSize::equals(const CCSize& target) const
{
    return (fabs(width - target.width) < FLT_EPSILON) && (fabs(height - target.height) < FLT_EPSILON);
}

CCRect::CCRect(void) { setRect(0.0f, 0.0f, 0.0f, 0.0f); }
CCRect::CCRect(float x, float y, float width, float height) { setRect(x, y, width, height); }
CCRect::CCRect(const CCRect& other) { setRect(other.origin.x, other.origin.y, other.size.width, other.size.height); }

CCRect& CCRect::operator=(const CCRect& other)
{
    setRect(other.origin.x, other.origin.y, other.size.width, other.size.height);
    return *this;
}

void CCRect::setRect(float x, float y, float width, float height)
{
    origin.x = x;
    origin.y = y;
    size.width = width;
    size.height = height;
}

bool CCRect::equals(const CCRect& rect) const
{
    return origin.equals(rect.origin) && size.equals(rect.size);
}

float CCRect::getMaxX() const { return (float)(origin.x + size.width); }
// Halves in double and then narrows to float: for x 1 and width 3, the result is 2.5.
float CCRect::getMidX() const { return (float)(origin.x + size.width / 2.0); }
float CCRect::getMinX() const { return origin.x; }
float CCRect::getMaxY() const { return origin.y + size.height; }
float CCRect::getMidY() const { return (float)(origin.y + size.height / 2.0); }
float CCRect::getMinY() const { return origin.y; }

bool CCRect::containsPoint(const CCPoint& point) const
{
    // Edges are inclusive: rect (0,0,10,5) contains (10,5).
    return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY() && point.y <= getMaxY();
}

bool CCRect::intersectsRect(const CCRect& rect) const
{
    // Touching edges count as intersecting: (0,0,10,10) and (10,0,5,5) share the line x = 10 and
    // return true.
    return !(getMaxX() < rect.getMinX() || rect.getMaxX() < getMinX() || getMaxY() < rect.getMinY() ||
             rect.getMaxY() < getMinY());
}

NS_CC_END
