/*
 * Free-function forms of CCPoint arithmetic and the ccp macro, which casts both arguments to
 * float. The static inline helpers are one-line wrappers that each including file compiles itself;
 * the CC_DLL functions are defined in CCPointExtension.cpp.
 */
#ifndef __SUPPORT_CGPOINTEXTENSION_H__
#define __SUPPORT_CGPOINTEXTENSION_H__

#include "cocoa/CCGeometry.h"
#include <cmath>

NS_CC_BEGIN

#define ccp(__X__, __Y__) CCPointMake((float)(__X__), (float)(__Y__))

static inline CCPoint ccpNeg(const CCPoint& v) { return -v; }
static inline CCPoint ccpAdd(const CCPoint& v1, const CCPoint& v2) { return v1 + v2; }
static inline CCPoint ccpSub(const CCPoint& v1, const CCPoint& v2) { return v1 - v2; }
static inline CCPoint ccpMult(const CCPoint& v, const float s) { return v * s; }
/* Componentwise average: (1,2) and (3,6) give (2,4). */
static inline CCPoint ccpMidpoint(const CCPoint& v1, const CCPoint& v2) { return (v1 + v2) / 2.f; }
static inline float ccpDot(const CCPoint& v1, const CCPoint& v2) { return v1.dot(v2); }
static inline float ccpCross(const CCPoint& v1, const CCPoint& v2) { return v1.cross(v2); }
static inline CCPoint ccpPerp(const CCPoint& v) { return v.getPerp(); }
static inline CCPoint ccpRPerp(const CCPoint& v) { return v.getRPerp(); }
static inline CCPoint ccpProject(const CCPoint& v1, const CCPoint& v2) { return v1.project(v2); }
static inline CCPoint ccpRotate(const CCPoint& v1, const CCPoint& v2) { return v1.rotate(v2); }
static inline CCPoint ccpUnrotate(const CCPoint& v1, const CCPoint& v2) { return v1.unrotate(v2); }
static inline float ccpLengthSQ(const CCPoint& v) { return v.getLengthSq(); }
/* The squared distance skips the square root, so it suits comparing distances; (0,0) and (3,4)
   give 25. */
static inline float ccpDistanceSQ(const CCPoint p1, const CCPoint p2) { return (p1 - p2).getLengthSq(); }
/* Turns a size's width and height into x and y. */
static inline CCPoint ccpFromSize(const CCSize& s) { return CCPoint(s); }

CC_DLL float ccpLength(const CCPoint& v);
CC_DLL float ccpDistance(const CCPoint& v1, const CCPoint& v2);
CC_DLL CCPoint ccpNormalize(const CCPoint& v);
CC_DLL CCPoint ccpForAngle(const float a);
CC_DLL float ccpToAngle(const CCPoint& v);
/* The bounds may be passed in either order; they are swapped when min is greater than max. */
CC_DLL float clampf(float value, float min_inclusive, float max_inclusive);
/* Clamps x and y separately, each against its own pair of bounds. */
CC_DLL CCPoint ccpClamp(const CCPoint& p, const CCPoint& from, const CCPoint& to);
CC_DLL CCPoint ccpLerp(const CCPoint& a, const CCPoint& b, float alpha);
CC_DLL bool ccpFuzzyEqual(const CCPoint& a, const CCPoint& b, float variance);
CC_DLL CCPoint ccpCompMult(const CCPoint& a, const CCPoint& b);
CC_DLL float ccpAngleSigned(const CCPoint& a, const CCPoint& b);
CC_DLL float ccpAngle(const CCPoint& a, const CCPoint& b);
CC_DLL CCPoint ccpRotateByAngle(const CCPoint& v, const CCPoint& pivot, float angle);
/* s is the position along p1-p2 and t the position along p3-p4, where 0 and 1 are the endpoints;
   both are written whenever neither segment has zero length. */
CC_DLL bool ccpLineIntersect(const CCPoint& p1, const CCPoint& p2, const CCPoint& p3, const CCPoint& p4, float* s,
                             float* t);
CC_DLL bool ccpSegmentIntersect(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D);
/* Returns CCPointZero when the lines do not meet. */
CC_DLL CCPoint ccpIntersectPoint(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D);

NS_CC_END

#endif
