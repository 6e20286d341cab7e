#ifndef KAZMATH_VEC3_H_INCLUDED
#define KAZMATH_VEC3_H_INCLUDED

#include "utility.h"

struct kmMat4;

typedef struct kmVec3
{
    kmScalar x;
    kmScalar y;
    kmScalar z;
} kmVec3;

KM_EXTERN_C_BEGIN

kmVec3* kmVec3Fill(kmVec3* pOut, kmScalar x, kmScalar y, kmScalar z);
kmScalar kmVec3Length(const kmVec3* pIn);
kmScalar kmVec3LengthSq(const kmVec3* pIn);
kmVec3* kmVec3Normalize(kmVec3* pOut, const kmVec3* pIn);
kmVec3* kmVec3Cross(kmVec3* pOut, const kmVec3* pV1, const kmVec3* pV2);
kmScalar kmVec3Dot(const kmVec3* pV1, const kmVec3* pV2);
kmVec3* kmVec3Add(kmVec3* pOut, const kmVec3* pV1, const kmVec3* pV2);
kmVec3* kmVec3Subtract(kmVec3* pOut, const kmVec3* pV1, const kmVec3* pV2);
kmVec3* kmVec3Scale(kmVec3* pOut, const kmVec3* pIn, const kmScalar s);
/* Transforms a point (w = 1) by the matrix, without the perspective divide. */
kmVec3* kmVec3Transform(kmVec3* pOut, const kmVec3* pV1, const struct kmMat4* pM);
/* Transforms a point (w = 1) and divides by the resulting w. */
kmVec3* kmVec3TransformCoord(kmVec3* pOut, const kmVec3* pV, const struct kmMat4* pM);
/* Transforms a direction (w = 0): translation is ignored. */
kmVec3* kmVec3TransformNormal(kmVec3* pOut, const kmVec3* pV, const struct kmMat4* pM);
kmVec3* kmVec3Assign(kmVec3* pOut, const kmVec3* pIn);
kmVec3* kmVec3Zero(kmVec3* pOut);
int kmVec3AreEqual(const kmVec3* p1, const kmVec3* p2);

KM_EXTERN_C_END

#endif
