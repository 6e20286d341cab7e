/*
 * Plain 2D value types: CCPoint, used both as a position and as a vector; CCSize, a width and
 * height; and CCRect, an origin point plus a size. CCPoint defines its vector math inline, while
 * the other two types only declare their operations here. A point and a size convert into each
 * other only through explicit constructors or assignment. The macros and zero constants are
 * shorthand for making values with float fields.
 */
#ifndef __CCGEMETRY_H__
#define __CCGEMETRY_H__

#include "CCPlatformMacros.h"
#include <cmath>

NS_CC_BEGIN

class CC_DLL CCSize;

class CC_DLL CCPoint
{
public:
    float x;
    float y;

    CCPoint();
    CCPoint(float x, float y);
    CCPoint(const CCPoint& other);
    // Explicit, so a CCSize is never silently turned into a point when passed as an argument.
    explicit CCPoint(const CCSize& size);
    CCPoint& operator=(const CCPoint& other);
    CCPoint& operator=(const CCSize& size);
    CCPoint operator+(const CCPoint& right) const;
    CCPoint operator-(const CCPoint& right) const;
    CCPoint operator-() const;
    CCPoint operator*(float a) const;
    CCPoint operator/(float a) const;
    void setPoint(float x, float y);
    bool equals(const CCPoint& target) const;
    bool fuzzyEquals(const CCPoint& target, float variance) const;

    float getLength() const { return sqrtf(x * x + y * y); }
    // The dot product with itself gives the squared length without a square root; for example,
    // (3,4) gives 25.
    float getLengthSq() const { return dot(*this); }
    float getDistanceSq(const CCPoint& other) const { return (*this - other).getLengthSq(); }
    float getDistance(const CCPoint& other) const { return (*this - other).getLength(); }
    // atan2f gives radians in (-pi, pi]; for example, (0,1) gives pi/2 and (-1,0) gives pi.
    float getAngle() const { return atan2f(y, x); }
    float getAngle(const CCPoint& other) const;
    float dot(const CCPoint& other) const { return x * other.x + y * other.y; }
    // The z part of the 3D cross product: positive when other lies counterclockwise of this. For
    // example, (1,0) crossed with (0,1) gives 1.
    float cross(const CCPoint& other) const { return x * other.y - y * other.x; }
    // Turns the vector a quarter turn counterclockwise, so (1,0) becomes (0,1); getRPerp turns it
    // clockwise, so (1,0) becomes (0,-1).
    CCPoint getPerp() const { return CCPoint(-y, x); }
    CCPoint getRPerp() const { return CCPoint(y, -x); }
    // The component of this vector along other, scaled by dot(other)/|other|^2. For example, (2,3)
    // projected on (1,0) gives (2,0).
    CCPoint project(const CCPoint& other) const { return other * (dot(other) / other.dot(other)); }
    CCPoint rotate(const CCPoint& other) const
    {
        // Complex multiplication: rotating by forAngle(a) turns the vector by a radians, and a
        // longer other also scales it. For example, (1,0) rotated by (0,1) gives (0,1).
        return CCPoint(x * other.x - y * other.y, x * other.y + y * other.x);
    }
    CCPoint unrotate(const CCPoint& other) const
    {
        // Multiplies by the conjugate of other, which undoes rotate for a unit other. For example,
        // (0,1) unrotated by (0,1) gives (1,0).
        return CCPoint(x * other.x + y * other.y, y * other.x - x * other.y);
    }
    CCPoint normalize() const
    {
        float length = getLength();
        // A zero vector has no direction, so (1,0) is returned instead of dividing by zero.
        if (length == 0.)
            return CCPoint(1.f, 0);
        return *this / getLength();
    }
    // An alpha of 0 gives this point, 1 gives other and 0.5 the midpoint; values outside 0..1
    // extrapolate along the line.
    CCPoint lerp(const CCPoint& other, float alpha) const { return *this * (1.f - alpha) + other * alpha; }
    CCPoint rotateByAngle(const CCPoint& pivot, float angle) const;

    // The unit vector at a radians; getAngle of the result gives a back when a is in (-pi, pi].
    static CCPoint forAngle(const float a) { return CCPoint(cosf(a), sinf(a)); }
};

class CC_DLL CCSize
{
public:
    float width;
    float height;

    CCSize();
    CCSize(float width, float height);
    CCSize(const CCSize& other);
    // Explicit for the same reason as CCPoint's constructor from a size.
    explicit CCSize(const CCPoint& point);
    CCSize& operator=(const CCSize& other);
    CCSize& operator=(const CCPoint& point);
    CCSize operator+(const CCSize& right) const;
    CCSize operator-(const CCSize& right) const;
    CCSize operator*(float a) const;
    CCSize operator/(float a) const;
    void setSize(float width, float height);
    bool equals(const CCSize& target) const;
};

class CC_DLL CCRect
{
public:
    CCPoint origin;
    CCSize size;

    CCRect();
    CCRect(float x, float y, float width, float height);
    CCRect(const CCRect& other);
    CCRect& operator=(const CCRect& other);
    void setRect(float x, float y, float width, float height);
    float getMinX() const;
    float getMidX() const;
    float getMaxX() const;
    float getMinY() const;
    float getMidY() const;
    float getMaxY() const;
    bool equals(const CCRect& rect) const;
    bool containsPoint(const CCPoint& point) const;
    // Rectangles that only touch at an edge intersect.
    bool intersectsRect(const CCRect& rect) const;
};

// Each argument is cast to float first, so integer or double expressions can be passed directly.
#define CCPointMake(x, y) cocos2d::CCPoint((float)(x), (float)(y))
#define CCSizeMake(width, height) cocos2d::CCSize((float)(width), (float)(height))
#define CCRectMake(x, y, width, height) cocos2d::CCRect((float)(x), (float)(y), (float)(width), (float)(height))

// A const object at namespace scope has internal linkage, so each file that includes this header
// gets its own copy of these zero values.
const CCPoint CCPointZero = CCPointMake(0, 0);
const CCSize CCSizeZero = CCSizeMake(0, 0);
const CCRect CCRectZero = CCRectMake(0, 0, 0, 0);

NS_CC_END

#endif
