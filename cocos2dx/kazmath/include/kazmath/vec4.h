/*
 * Declares a four-component vector with x, y, z and w, plus C functions for its arithmetic and for
 * transforming it by a 4x4 matrix, with results written to the leading pOut argument.
 */
#ifndef KAZMATH_VEC4_H_INCLUDED
#define KAZMATH_VEC4_H_INCLUDED

#include "utility.h"

/* A forward declaration is enough because kmVec4Transform takes the matrix only by pointer, so
   this header does not need to include mat4.h. */
struct kmMat4;

typedef struct kmVec4
{
    kmScalar x;
    kmScalar y;
    kmScalar z;
    kmScalar w;
} kmVec4;

KM_EXTERN_C_BEGIN

kmVec4* kmVec4Fill(kmVec4* pOut, kmScalar x, kmScalar y, kmScalar z, kmScalar w);
kmVec4* kmVec4Add(kmVec4* pOut, const kmVec4* pV1, const kmVec4* pV2);
kmScalar kmVec4Dot(const kmVec4* pV1, const kmVec4* pV2);
kmScalar kmVec4Length(const kmVec4* pIn);
kmScalar kmVec4LengthSq(const kmVec4* pIn);
kmVec4* kmVec4Normalize(kmVec4* pOut, const kmVec4* pIn);
kmVec4* kmVec4Scale(kmVec4* pOut, const kmVec4* pIn, const kmScalar s);
kmVec4* kmVec4Subtract(kmVec4* pOut, const kmVec4* pV1, const kmVec4* pV2);
kmVec4* kmVec4Transform(kmVec4* pOut, const kmVec4* pV, const struct kmMat4* pM);
kmVec4* kmVec4Assign(kmVec4* pOut, const kmVec4* pIn);
int kmVec4AreEqual(const kmVec4* p1, const kmVec4* p2);

KM_EXTERN_C_END

#endif
