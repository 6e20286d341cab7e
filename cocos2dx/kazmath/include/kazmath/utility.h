/*
 * Sets up the scalar, boolean and enum types, the true and false values, the pi-based angle
 * constants and the small scalar helpers that the vector and matrix headers build on. Each type
 * macro sits behind #ifndef, so a build that defines kmScalar first, for example as double,
 * changes the precision everywhere.
 */
#ifndef KAZMATH_UTILITY_H_INCLUDED
#define KAZMATH_UTILITY_H_INCLUDED

/* Scalar type, constants and helpers shared by the vector and matrix code. */

#ifndef kmScalar
#define kmScalar float
#endif

#ifndef kmBool
#define kmBool unsigned char
#endif

#ifndef kmEnum
#define kmEnum unsigned int
#endif

#ifndef KM_FALSE
#define KM_FALSE 0
#endif

#ifndef KM_TRUE
#define KM_TRUE 1
#endif

/* Wraps declarations in extern "C" for C++ callers. */
#ifdef __cplusplus
#define KM_EXTERN_C_BEGIN                                                                                    \
    extern "C"                                                                                               \
    {
#define KM_EXTERN_C_END }
#else
#define KM_EXTERN_C_BEGIN
#define KM_EXTERN_C_END
#endif

#define kmPI 3.14159265358979323846f
/* Multiply degrees by kmPIOver180 to get radians, or radians by kmPIUnder180 to get degrees; 180 *
   kmPIOver180 equals kmPI. */
#define kmPIOver180 (kmPI / 180.0f)
#define kmPIUnder180 (180.0f / kmPI)
#define kmEpsilon 0.0001f

KM_EXTERN_C_BEGIN

kmScalar kmSQR(kmScalar s);
kmScalar kmDegreesToRadians(kmScalar degrees);
kmScalar kmRadiansToDegrees(kmScalar radians);
kmScalar kmMin(kmScalar lhs, kmScalar rhs);
kmScalar kmMax(kmScalar lhs, kmScalar rhs);
kmBool kmAlmostEqual(kmScalar lhs, kmScalar rhs);
kmScalar kmClamp(kmScalar x, kmScalar min, kmScalar max);
kmScalar kmLerp(kmScalar x, kmScalar y, kmScalar factor);

KM_EXTERN_C_END

#endif
