/*
 * Scalar helpers shared by the vector and matrix code: squaring, degree and radian conversion,
 * min, max, clamping, interpolation and comparison within kmEpsilon.
 */
#include "kazmath/utility.h"

kmScalar kmSQR(kmScalar s)
{
    return s * s;
}

kmScalar kmDegreesToRadians(kmScalar degrees)
{
    return degrees * kmPIOver180;
}

kmScalar kmRadiansToDegrees(kmScalar radians)
{
    return radians * kmPIUnder180;
}

kmScalar kmMin(kmScalar lhs, kmScalar rhs)
{
    return lhs < rhs ? lhs : rhs;
}

kmScalar kmMax(kmScalar lhs, kmScalar rhs)
{
    return lhs > rhs ? lhs : rhs;
}

kmBool kmAlmostEqual(kmScalar lhs, kmScalar rhs)
{
    /* Strict on both sides, so values exactly kmEpsilon apart are not equal. */
    return (lhs + kmEpsilon > rhs && lhs - kmEpsilon < rhs);
}

kmScalar kmClamp(kmScalar x, kmScalar min, kmScalar max)
{
    return x < min ? min : (x > max ? max : x);
}

kmScalar kmLerp(kmScalar x, kmScalar y, kmScalar factor)
{
    /* The factor is not clamped: 0.5 between 2 and 6 gives 4, and 2 gives 10. */
    return x + factor * (y - x);
}
