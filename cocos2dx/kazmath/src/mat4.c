/*
 * Provides 4x4 matrix math on a 16-scalar array in column-major order, where element c*4+r is row
 * r of column c and a translation sits in elements 12 to 14. Each function writes into pOut and
 * returns it so calls can be chained; kmMat4Inverse and kmMat4PerspectiveProjection return NULL
 * instead, leaving pOut untouched, when no result exists. Multiply, transpose and inverse build
 * their result in a local array and copy it in with kmMat4Fill, so pOut may be one of the inputs.
 * The builders start from kmMat4Identity and set only the cells they change.
 */
#include "kazmath/mat4.h"
#include "kazmath/vec3.h"
#include <math.h>
#include <string.h>

kmMat4* kmMat4Fill(kmMat4* pOut, const kmScalar* pMat)
{
    /* Copies exactly 16 scalars, so pMat must point at no fewer than that. */
    memcpy(pOut->mat, pMat, sizeof(kmScalar) * 16);
    return pOut;
}

kmMat4* kmMat4Identity(kmMat4* pOut)
{
    memset(pOut->mat, 0, sizeof(kmScalar) * 16);
    /* Indices 0, 5, 10 and 15 are the diagonal, r*4+r for r = 0..3. */
    pOut->mat[0] = pOut->mat[5] = pOut->mat[10] = pOut->mat[15] = 1.0f;
    return pOut;
}

kmMat4* kmMat4Inverse(kmMat4* pOut, const kmMat4* pM)
{
    /*
     * Inverse through 2x2 sub-determinants of the upper and lower row pairs. The array is read as
     * rows; since inv(transpose(M)) = transpose(inv(M)) the result is right for the column layout.
     */
    const kmScalar* a = pM->mat;
    kmScalar a00 = a[0], a01 = a[1], a02 = a[2], a03 = a[3];
    kmScalar a10 = a[4], a11 = a[5], a12 = a[6], a13 = a[7];
    kmScalar a20 = a[8], a21 = a[9], a22 = a[10], a23 = a[11];
    kmScalar a30 = a[12], a31 = a[13], a32 = a[14], a33 = a[15];

    /* s0..s5 are the six 2x2 determinants of the first two rows, one per pair of columns; c0..c5
       below are the same for the last two rows. */
    kmScalar s0 = a00 * a11 - a10 * a01;
    kmScalar s1 = a00 * a12 - a10 * a02;
    kmScalar s2 = a00 * a13 - a10 * a03;
    kmScalar s3 = a01 * a12 - a11 * a02;
    kmScalar s4 = a01 * a13 - a11 * a03;
    kmScalar s5 = a02 * a13 - a12 * a03;

    kmScalar c5 = a22 * a33 - a32 * a23;
    kmScalar c4 = a21 * a33 - a31 * a23;
    kmScalar c3 = a21 * a32 - a31 * a22;
    kmScalar c2 = a20 * a33 - a30 * a23;
    kmScalar c1 = a20 * a32 - a30 * a22;
    kmScalar c0 = a20 * a31 - a30 * a21;

    /* The determinant as the signed sum of complementary pairs of those minors. For the identity
       only s0 and c5 are non-zero, both 1, so det = 1. */
    kmScalar det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    /* A zero determinant means no inverse, and an infinite or NaN one means the input overflowed;
       either way the caller gets NULL and must check for it. */
    if (det == 0.0f || !isfinite(det))
    {
        return NULL;
    }
    /* One division, then 16 multiplications by the reciprocal. */
    kmScalar inv = 1.0f / det;
    kmScalar b[16];
    /* Each element is a cofactor rebuilt from the shared minors, already placed in transposed
       position, then scaled by 1/det. */
    b[0] = (a11 * c5 - a12 * c4 + a13 * c3) * inv;
    b[1] = (-a01 * c5 + a02 * c4 - a03 * c3) * inv;
    b[2] = (a31 * s5 - a32 * s4 + a33 * s3) * inv;
    b[3] = (-a21 * s5 + a22 * s4 - a23 * s3) * inv;
    b[4] = (-a10 * c5 + a12 * c2 - a13 * c1) * inv;
    b[5] = (a00 * c5 - a02 * c2 + a03 * c1) * inv;
    b[6] = (-a30 * s5 + a32 * s2 - a33 * s1) * inv;
    b[7] = (a20 * s5 - a22 * s2 + a23 * s1) * inv;
    b[8] = (a10 * c4 - a11 * c2 + a13 * c0) * inv;
    b[9] = (-a00 * c4 + a01 * c2 - a03 * c0) * inv;
    b[10] = (a30 * s4 - a31 * s2 + a33 * s0) * inv;
    b[11] = (-a20 * s4 + a21 * s2 - a23 * s0) * inv;
    b[12] = (-a10 * c3 + a11 * c1 - a12 * c0) * inv;
    b[13] = (a00 * c3 - a01 * c1 + a02 * c0) * inv;
    b[14] = (-a30 * s3 + a31 * s1 - a32 * s0) * inv;
    b[15] = (a20 * s3 - a21 * s1 + a22 * s0) * inv;
    return kmMat4Fill(pOut, b);
}

int kmMat4IsIdentity(const kmMat4* pIn)
{
    /* An exact byte comparison with no tolerance: 0.9999999 on the diagonal or -0.0 off it does
       not count as identity; kmMat4AreEqual is the tolerant check. */
    static const kmScalar identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    return memcmp(identity, pIn->mat, sizeof(identity)) == 0;
}

kmMat4* kmMat4Transpose(kmMat4* pOut, const kmMat4* pIn)
{
    kmScalar t[16];
    int r, c;
    for (c = 0; c < 4; ++c)
    {
        for (r = 0; r < 4; ++r)
        {
            /* Swaps row and column indices through a temporary, so transposing a matrix onto
               itself works. */
            t[r * 4 + c] = pIn->mat[c * 4 + r];
        }
    }
    return kmMat4Fill(pOut, t);
}

kmMat4* kmMat4Multiply(kmMat4* pOut, const kmMat4* pM1, const kmMat4* pM2)
{
    const kmScalar* m1 = pM1->mat;
    const kmScalar* m2 = pM2->mat;
    kmScalar t[16];
    int r, c;
    for (c = 0; c < 4; ++c)
    {
        for (r = 0; r < 4; ++r)
        {
            /* Row r of pM1 dotted with column c of pM2, giving pM1 x pM2. A vector transformed by
               the product gets pM2 first, so Multiply(out, T, S) scales by S and then translates
               by T. */
            t[c * 4 + r] = m1[r] * m2[c * 4] + m1[4 + r] * m2[c * 4 + 1] + m1[8 + r] * m2[c * 4 + 2] +
                           m1[12 + r] * m2[c * 4 + 3];
        }
    }
    return kmMat4Fill(pOut, t);
}

kmMat4* kmMat4Assign(kmMat4* pOut, const kmMat4* pIn)
{
    /* Skips memcpy when both point at the same matrix. */
    if (pOut != pIn)
    {
        memcpy(pOut->mat, pIn->mat, sizeof(kmScalar) * 16);
    }
    return pOut;
}

int kmMat4AreEqual(const kmMat4* pM1, const kmMat4* pM2)
{
    int i;
    /* The same pointer is equal without checking elements; otherwise every element must be within
       kmEpsilon, and the first one that is not ends the loop. */
    if (pM1 == pM2)
    {
        return KM_TRUE;
    }
    for (i = 0; i < 16; ++i)
    {
        if (!kmAlmostEqual(pM1->mat[i], pM2->mat[i]))
        {
            return KM_FALSE;
        }
    }
    return KM_TRUE;
}

kmMat4* kmMat4RotationX(kmMat4* pOut, const kmScalar radians)
{
    kmScalar c = cosf(radians), s = sinf(radians);
    kmMat4Identity(pOut);
    /* Turns y toward z: for radians = pi/2, (0,1,0) becomes (0,0,1). */
    pOut->mat[5] = c;
    pOut->mat[6] = s;
    pOut->mat[9] = -s;
    pOut->mat[10] = c;
    return pOut;
}

kmMat4* kmMat4RotationY(kmMat4* pOut, const kmScalar radians)
{
    kmScalar c = cosf(radians), s = sinf(radians);
    kmMat4Identity(pOut);
    /* Turns z toward x: for radians = pi/2, (0,0,1) becomes (1,0,0). */
    pOut->mat[0] = c;
    pOut->mat[2] = -s;
    pOut->mat[8] = s;
    pOut->mat[10] = c;
    return pOut;
}

kmMat4* kmMat4RotationZ(kmMat4* pOut, const kmScalar radians)
{
    kmScalar c = cosf(radians), s = sinf(radians);
    kmMat4Identity(pOut);
    /* Turns x toward y: for radians = pi/2, (1,0,0) becomes (0,1,0). */
    pOut->mat[0] = c;
    pOut->mat[1] = s;
    pOut->mat[4] = -s;
    pOut->mat[5] = c;
    return pOut;
}

kmMat4* kmMat4RotationPitchYawRoll(kmMat4* pOut, const kmScalar pitch, const kmScalar yaw,
                                   const kmScalar roll)
{
    /* Pitch about X first, then yaw about Y, then roll about Z. */
    kmMat4 rx, ry, rz;
    kmMat4RotationX(&rx, pitch);
    kmMat4RotationY(&ry, yaw);
    kmMat4RotationZ(&rz, roll);
    /* ry x rx, then rz times that, gives rz x ry x rx, so a vector meets rx first; the second call
       may pass pOut as an operand because Multiply works in a temporary. */
    kmMat4Multiply(pOut, &ry, &rx);
    return kmMat4Multiply(pOut, &rz, pOut);
}

kmMat4* kmMat4RotationAxisAngle(kmMat4* pOut, const kmVec3* axis, kmScalar radians)
{
    kmVec3 n;
    kmScalar c = cosf(radians), s = sinf(radians), t = 1.0f - c;
    /* The axis is normalized first, so its length need not be 1. For axis (0,0,1) the formula
       gives c, s, -s, c and 1 in cells 0, 1, 4, 5 and 10, the same as kmMat4RotationZ. */
    kmVec3Normalize(&n, axis);
    kmMat4Identity(pOut);
    pOut->mat[0] = t * n.x * n.x + c;
    pOut->mat[1] = t * n.x * n.y + s * n.z;
    pOut->mat[2] = t * n.x * n.z - s * n.y;
    pOut->mat[4] = t * n.x * n.y - s * n.z;
    pOut->mat[5] = t * n.y * n.y + c;
    pOut->mat[6] = t * n.y * n.z + s * n.x;
    pOut->mat[8] = t * n.x * n.z + s * n.y;
    pOut->mat[9] = t * n.y * n.z - s * n.x;
    pOut->mat[10] = t * n.z * n.z + c;
    return pOut;
}

kmMat4* kmMat4Scaling(kmMat4* pOut, const kmScalar x, const kmScalar y, const kmScalar z)
{
    kmMat4Identity(pOut);
    pOut->mat[0] = x;
    pOut->mat[5] = y;
    pOut->mat[10] = z;
    return pOut;
}

kmMat4* kmMat4Translation(kmMat4* pOut, const kmScalar x, const kmScalar y, const kmScalar z)
{
    kmMat4Identity(pOut);
    /* The fourth column: a point with w = 1 moves by (x, y, z), while a direction with w = 0 does
       not. */
    pOut->mat[12] = x;
    pOut->mat[13] = y;
    pOut->mat[14] = z;
    return pOut;
}

kmMat4* kmMat4PerspectiveProjection(kmMat4* pOut, kmScalar fovY, kmScalar aspect, kmScalar zNear,
                                    kmScalar zFar)
{
    /* fovY is the full vertical angle in degrees, halved and converted to radians. */
    kmScalar half = kmDegreesToRadians(fovY / 2.0f);
    kmScalar depth = zFar - zNear;
    kmScalar s = sinf(half);
    kmScalar cotangent;
    /* Each of these is a divisor below; the function returns NULL and leaves pOut unchanged. */
    if (depth == 0.0f || s == 0.0f || aspect == 0.0f)
    {
        return NULL;
    }
    /* The cotangent of the half angle: fovY = 90 gives 1, and with aspect 2 cell 0 becomes 0.5. */
    cotangent = cosf(half) / s;
    kmMat4Identity(pOut);
    pOut->mat[0] = cotangent / aspect;
    pOut->mat[5] = cotangent;
    /* Together with w = -z from cells 11 and 15, this maps z = -zNear to -1 and z = -zFar to +1
       after the divide; with zNear 1 and zFar 3, cells 10 and 14 are -2 and -3, and z = -3 gives
       3/3. */
    pOut->mat[10] = -(zFar + zNear) / depth;
    pOut->mat[11] = -1.0f;
    pOut->mat[14] = -2.0f * zNear * zFar / depth;
    pOut->mat[15] = 0.0f;
    return pOut;
}

kmMat4* kmMat4OrthographicProjection(kmMat4* pOut, kmScalar left, kmScalar right, kmScalar bottom,
                                     kmScalar top, kmScalar nearVal, kmScalar farVal)
{
    kmMat4Identity(pOut);
    /* Maps each range to [-1, 1]: left 0 and right 480 give scale 2/480 and offset -1. Each range
       is a divisor, so callers must pass unequal bounds. */
    pOut->mat[0] = 2.0f / (right - left);
    pOut->mat[5] = 2.0f / (top - bottom);
    pOut->mat[10] = -2.0f / (farVal - nearVal);
    pOut->mat[12] = -((right + left) / (right - left));
    pOut->mat[13] = -((top + bottom) / (top - bottom));
    /* nearVal and farVal are distances along -z: z = -nearVal maps to -1 and z = -farVal to +1. */
    pOut->mat[14] = -((farVal + nearVal) / (farVal - nearVal));
    return pOut;
}

kmMat4* kmMat4LookAt(kmMat4* pOut, const kmVec3* pEye, const kmVec3* pCenter, const kmVec3* pUp)
{
    kmVec3 f, up, s, u;
    kmMat4 translate;

    /* f is the unit direction from the eye to the centre, s = f x up the right-hand axis, and u =
       s x f the true up, which is already unit length because s and f are orthogonal unit vectors. */
    kmVec3Subtract(&f, pCenter, pEye);
    kmVec3Normalize(&f, &f);
    kmVec3Normalize(&up, pUp);
    kmVec3Cross(&s, &f, &up);
    kmVec3Normalize(&s, &s);
    kmVec3Cross(&u, &s, &f);

    kmMat4Identity(pOut);
    /* s, u and -f become the rows of the rotation, so the camera looks down -Z; cells 12 to 14
       stay zero from the identity. */
    pOut->mat[0] = s.x;
    pOut->mat[4] = s.y;
    pOut->mat[8] = s.z;
    pOut->mat[1] = u.x;
    pOut->mat[5] = u.y;
    pOut->mat[9] = u.z;
    pOut->mat[2] = -f.x;
    pOut->mat[6] = -f.y;
    pOut->mat[10] = -f.z;

    kmMat4Translation(&translate, -pEye->x, -pEye->y, -pEye->z);
    /* Rotation times translation by -eye: the eye is moved to the origin first, then rotated. */
    return kmMat4Multiply(pOut, pOut, &translate);
}
