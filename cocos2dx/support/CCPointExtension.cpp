/*
 * Out-of-line point helpers. Most forward to CCPoint members; the rest do clamping, unsigned
 * angles and line intersection, and the segment and intersection-point tests both build on the S
 * and T parameters from ccpLineIntersect.
 */
#include "CCPointExtension.h"
#include "ccMacros.h"
#include <cfloat>

NS_CC_BEGIN

#define kCCPointEpsilon FLT_EPSILON

float ccpLength(const CCPoint& v) { return v.getLength(); }
float ccpDistance(const CCPoint& v1, const CCPoint& v2) { return v1.getDistance(v2); }
CCPoint ccpNormalize(const CCPoint& v) { return v.normalize(); }
CCPoint ccpForAngle(const float a) { return CCPoint::forAngle(a); }
float ccpToAngle(const CCPoint& v) { return v.getAngle(); }
CCPoint ccpLerp(const CCPoint& a, const CCPoint& b, float alpha) { return a.lerp(b, alpha); }

// Bounds may come in either order: clampf(5, 10, 0) swaps them to 0 and 10 and returns 5, and
// clampf(-1, 0, 10) returns 0.
float clampf(float value, float min_inclusive, float max_inclusive)
{
    if (min_inclusive > max_inclusive)
    {
        CC_SWAP(min_inclusive, max_inclusive, float);
    }
    return value < min_inclusive ? min_inclusive : value < max_inclusive ? value : max_inclusive;
}

CCPoint ccpClamp(const CCPoint& p, const CCPoint& min_inclusive, const CCPoint& max_inclusive)
{
    return ccp(clampf(p.x, min_inclusive.x, max_inclusive.x), clampf(p.y, min_inclusive.y, max_inclusive.y));
}

bool ccpFuzzyEqual(const CCPoint& a, const CCPoint& b, float var) { return a.fuzzyEquals(b, var); }
CCPoint ccpCompMult(const CCPoint& a, const CCPoint& b) { return ccp(a.x * b.x, a.y * b.y); }
float ccpAngleSigned(const CCPoint& a, const CCPoint& b) { return a.getAngle(b); }

// The unsigned angle between the directions, from 0 to pi, taken from acosf of the dot product of
// the unit vectors; results under FLT_EPSILON are snapped to exactly 0.
float ccpAngle(const CCPoint& a, const CCPoint& b)
{
    float angle = acosf(ccpDot(ccpNormalize(a), ccpNormalize(b)));
    if (fabs(angle) < kCCPointEpsilon)
        return 0.f;
    return angle;
}

CCPoint ccpRotateByAngle(const CCPoint& v, const CCPoint& pivot, float angle)
{
    return v.rotateByAngle(pivot, angle);
}

// S is the position of the crossing along AB and T its position along CD. For A(0,0), B(2,0),
// C(1,-1), D(1,1): denom is 4 and both numerators are 2, so S = T = 0.5, the point (1,0). A
// zero-length segment returns false.
bool ccpLineIntersect(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D, float* S, float* T)
{
    if ((A.x == B.x && A.y == B.y) || (C.x == D.x && C.y == D.y))
    {
        return false;
    }
    const float BAx = B.x - A.x;
    const float BAy = B.y - A.y;
    const float DCx = D.x - C.x;
    const float DCy = D.y - C.y;
    const float ACx = A.x - C.x;
    const float ACy = A.y - C.y;

    const float denom = DCy * BAx - DCx * BAy;
    *S = DCx * ACy - DCy * ACx;
    *T = BAx * ACy - BAy * ACx;

    // With denom 0 the lines are parallel or collinear, and S and T keep their undivided
    // numerators; the result is true when either numerator is zero.
    if (denom == 0)
    {
        if (*S == 0 || *T == 0)
        {
            return true; // overlapping lines
        }
        return false; // parallel
    }
    *S = *S / denom;
    *T = *T / denom;
    return true;
}

// Both parameters must lie in [0, 1], endpoints included, so segments that only touch at an end
// count as intersecting.
bool ccpSegmentIntersect(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D)
{
    float S, T;
    return ccpLineIntersect(A, B, C, D, &S, &T) && (S >= 0.0f && S <= 1.0f && T >= 0.0f && T <= 1.0f);
}

// The point lies on line AB at parameter S. CCPointZero is returned when the lines do not meet,
// which cannot be told apart from a real crossing at the origin.
CCPoint ccpIntersectPoint(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D)
{
    float S, T;
    if (ccpLineIntersect(A, B, C, D, &S, &T))
    {
        return ccp(A.x + S * (B.x - A.x), A.y + S * (B.y - A.y));
    }
    return CCPointZero;
}

NS_CC_END
