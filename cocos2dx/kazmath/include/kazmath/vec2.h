/*
 * Declares a two-component vector of kmScalar and C functions for its arithmetic. Each function
 * that writes a vector takes the destination first, as pOut, separate from its const inputs.
 */
#ifndef KAZMATH_VEC2_H_INCLUDED
#define KAZMATH_VEC2_H_INCLUDED

#include "utility.h"

typedef struct kmVec2
{
    kmScalar x;
    kmScalar y;
} kmVec2;

KM_EXTERN_C_BEGIN

kmVec2* kmVec2Fill(kmVec2* pOut, kmScalar x, kmScalar y);
kmScalar kmVec2Length(const kmVec2* pIn);
kmScalar kmVec2LengthSq(const kmVec2* pIn);
kmVec2* kmVec2Normalize(kmVec2* pOut, const kmVec2* pIn);
kmVec2* kmVec2Add(kmVec2* pOut, const kmVec2* pV1, const kmVec2* pV2);
kmVec2* kmVec2Subtract(kmVec2* pOut, const kmVec2* pV1, const kmVec2* pV2);
kmScalar kmVec2Dot(const kmVec2* pV1, const kmVec2* pV2);
kmVec2* kmVec2Scale(kmVec2* pOut, const kmVec2* pIn, const kmScalar s);
kmVec2* kmVec2Assign(kmVec2* pOut, const kmVec2* pIn);
int kmVec2AreEqual(const kmVec2* p1, const kmVec2* p2);

KM_EXTERN_C_END

#endif
