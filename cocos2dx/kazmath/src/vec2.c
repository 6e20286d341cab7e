/*
 * Provides two-component vector math. Each writer computes every component from its inputs before
 * kmVec2Fill stores them and returns pOut, so pOut may also be an input.
 */
#include "kazmath/vec2.h"
#include <math.h>

kmVec2* kmVec2Fill(kmVec2* pOut, kmScalar x, kmScalar y)
{
    pOut->x = x;
    pOut->y = y;
    return pOut;
}

kmScalar kmVec2Length(const kmVec2* pIn)
{
    return sqrtf(kmVec2LengthSq(pIn));
}

kmScalar kmVec2LengthSq(const kmVec2* pIn)
{
    return pIn->x * pIn->x + pIn->y * pIn->y;
}

kmVec2* kmVec2Normalize(kmVec2* pOut, const kmVec2* pIn)
{
    kmScalar len = kmVec2Length(pIn);
    if (len == 0.0f)
    {
        /* A zero vector has no direction: keep it zero rather than producing NaNs. */
        return kmVec2Fill(pOut, 0.0f, 0.0f);
    }
    /* Divides each component by the length: (3,4) has length 5 and becomes (0.6,0.8). */
    return kmVec2Fill(pOut, pIn->x / len, pIn->y / len);
}

kmVec2* kmVec2Add(kmVec2* pOut, const kmVec2* pV1, const kmVec2* pV2)
{
    return kmVec2Fill(pOut, pV1->x + pV2->x, pV1->y + pV2->y);
}

kmVec2* kmVec2Subtract(kmVec2* pOut, const kmVec2* pV1, const kmVec2* pV2)
{
    return kmVec2Fill(pOut, pV1->x - pV2->x, pV1->y - pV2->y);
}

kmScalar kmVec2Dot(const kmVec2* pV1, const kmVec2* pV2)
{
    return pV1->x * pV2->x + pV1->y * pV2->y;
}

kmVec2* kmVec2Scale(kmVec2* pOut, const kmVec2* pIn, const kmScalar s)
{
    return kmVec2Fill(pOut, pIn->x * s, pIn->y * s);
}

kmVec2* kmVec2Assign(kmVec2* pOut, const kmVec2* pIn)
{
    if (pOut != pIn)
    {
        *pOut = *pIn;
    }
    return pOut;
}

int kmVec2AreEqual(const kmVec2* p1, const kmVec2* p2)
{
    /* Each component is compared separately within kmEpsilon. */
    return kmAlmostEqual(p1->x, p2->x) && kmAlmostEqual(p1->y, p2->y);
}
