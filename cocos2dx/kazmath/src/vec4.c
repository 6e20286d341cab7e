/*
 * Provides four-component vector math plus transformation by a kmMat4. As in the 2D code, every
 * result is fully computed before kmVec4Fill stores it, so pOut may be one of the inputs.
 */
#include "kazmath/vec4.h"
#include "kazmath/mat4.h"
#include <math.h>

kmVec4* kmVec4Fill(kmVec4* pOut, kmScalar x, kmScalar y, kmScalar z, kmScalar w)
{
    pOut->x = x;
    pOut->y = y;
    pOut->z = z;
    pOut->w = w;
    return pOut;
}

kmVec4* kmVec4Add(kmVec4* pOut, const kmVec4* pV1, const kmVec4* pV2)
{
    return kmVec4Fill(pOut, pV1->x + pV2->x, pV1->y + pV2->y, pV1->z + pV2->z, pV1->w + pV2->w);
}

kmScalar kmVec4Dot(const kmVec4* pV1, const kmVec4* pV2)
{
    return pV1->x * pV2->x + pV1->y * pV2->y + pV1->z * pV2->z + pV1->w * pV2->w;
}

kmScalar kmVec4Length(const kmVec4* pIn)
{
    return sqrtf(kmVec4LengthSq(pIn));
}

kmScalar kmVec4LengthSq(const kmVec4* pIn)
{
    return kmVec4Dot(pIn, pIn);
}

kmVec4* kmVec4Normalize(kmVec4* pOut, const kmVec4* pIn)
{
    kmScalar len = kmVec4Length(pIn);
    if (len == 0.0f)
    {
        return kmVec4Fill(pOut, 0.0f, 0.0f, 0.0f, 0.0f);
    }
    /* One division, then scaling by the reciprocal; the zero vector above stays zero instead of
       becoming NaN. */
    return kmVec4Scale(pOut, pIn, 1.0f / len);
}

kmVec4* kmVec4Scale(kmVec4* pOut, const kmVec4* pIn, const kmScalar s)
{
    return kmVec4Fill(pOut, pIn->x * s, pIn->y * s, pIn->z * s, pIn->w * s);
}

kmVec4* kmVec4Subtract(kmVec4* pOut, const kmVec4* pV1, const kmVec4* pV2)
{
    return kmVec4Fill(pOut, pV1->x - pV2->x, pV1->y - pV2->y, pV1->z - pV2->z, pV1->w - pV2->w);
}

kmVec4* kmVec4Transform(kmVec4* pOut, const kmVec4* pV, const kmMat4* pM)
{
    const kmScalar* m = pM->mat;
    /* Computes M x v for the column-major layout; cells 12 to 14 are weighted by w. A translation
       by (5,0,0) moves (1,2,3,1) to (6,2,3,1) and leaves a w = 0 direction unchanged. All four
       results are in locals before pOut is written, so pOut may be pV. */
    kmScalar x = pV->x * m[0] + pV->y * m[4] + pV->z * m[8] + pV->w * m[12];
    kmScalar y = pV->x * m[1] + pV->y * m[5] + pV->z * m[9] + pV->w * m[13];
    kmScalar z = pV->x * m[2] + pV->y * m[6] + pV->z * m[10] + pV->w * m[14];
    kmScalar w = pV->x * m[3] + pV->y * m[7] + pV->z * m[11] + pV->w * m[15];
    return kmVec4Fill(pOut, x, y, z, w);
}

kmVec4* kmVec4Assign(kmVec4* pOut, const kmVec4* pIn)
{
    if (pOut != pIn)
    {
        *pOut = *pIn;
    }
    return pOut;
}

int kmVec4AreEqual(const kmVec4* p1, const kmVec4* p2)
{
    /* All four components must be within kmEpsilon. */
    return kmAlmostEqual(p1->x, p2->x) && kmAlmostEqual(p1->y, p2->y) && kmAlmostEqual(p1->z, p2->z) &&
           kmAlmostEqual(p1->w, p2->w);
}
