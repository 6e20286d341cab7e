// Matrix library and GL matrix stack against hand-computed values.
#include "kazmath/GL/matrix.h"
#include "kazmath/kazmath.h"
#include <gtest/gtest.h>
#include <cmath>

namespace
{
// Builds a column-major matrix from rows as written on paper.
kmMat4 fromRows(const float rows[16])
{
    // kmMat4 is column-major, so row r, column c goes to mat[c*4 + r]. For example, the
    // translation entries of row 0 to row 2 end up in mat[12] to mat[14].
    kmMat4 m;
    for (int r = 0; r < 4; r++)
    {
        for (int c = 0; c < 4; c++)
        {
            m.mat[c * 4 + r] = rows[r * 4 + c];
        }
    }
    return m;
}

void expectMatNear(const kmMat4& actual, const kmMat4& expected, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; i++)
    {
        EXPECT_NEAR(actual.mat[i], expected.mat[i], tolerance) << "element " << i;
    }
}

class MatrixStackTest : public ::testing::Test
{
protected:
    // The matrix stacks are freed before and after each test, so each test starts from identity
    // stacks.
    void SetUp() override { kmGLFreeAll(); }
    void TearDown() override { kmGLFreeAll(); }
};
} // namespace

TEST(Kazmath, MultiplyIsRowByColumnAndAppliesRightOperandFirst)
{
    const float aRows[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const float bRows[16] = {2, 0, 0, 1, 0, 3, 0, 2, 0, 0, 4, 3, 1, 0, 0, 1};
    // a * b computed by hand, row by column.
    const float abRows[16] = {6, 6, 12, 18, 18, 18, 28, 46, 30, 30, 44, 74, 42, 42, 60, 102};
    kmMat4 a = fromRows(aRows), b = fromRows(bRows), ab;
    kmMat4Multiply(&ab, &a, &b);
    expectMatNear(ab, fromRows(abRows));

    // The output may alias an operand.
    kmMat4Multiply(&a, &a, &b);
    expectMatNear(a, fromRows(abRows));

    // Translate after scale: the point (1, 1, 1) scales to (2, 3, 4), then moves by (10, 20, 30).
    kmMat4 t, s, ts;
    kmMat4Translation(&t, 10, 20, 30);
    kmMat4Scaling(&s, 2, 3, 4);
    // t * s applies s first: (1, 1, 1) becomes (2, 3, 4) and then (12, 23, 34).
    kmMat4Multiply(&ts, &t, &s);
    kmVec3 p = {1, 1, 1}, out;
    kmVec3Transform(&out, &p, &ts);
    EXPECT_FLOAT_EQ(out.x, 12);
    EXPECT_FLOAT_EQ(out.y, 23);
    EXPECT_FLOAT_EQ(out.z, 34);
}

TEST(Kazmath, ProjectionsMatchTheirDefinitions)
{
    kmMat4 ortho;
    kmMat4OrthographicProjection(&ortho, 0, 480, 0, 320, -1024, 1024);
    // The scale terms are 2/(right-left) and 2/(top-bottom). The x and y offsets are
    // -(right+left)/(right-left) = -1. The z row is -2/(far-near) with offset 0 for this symmetric
    // depth range.
    const float orthoRows[16] = {2.0f / 480,   0, 0, -1, 0, 2.0f / 320, 0, -1, 0, 0,
                                 -2.0f / 2048, 0, 0, 0,  0, 1};
    expectMatNear(ortho, fromRows(orthoRows));

    // The corners of the ortho box land on the corners of clip space.
    kmVec3 corner = {480, 320, 0}, clip;
    // TransformCoord divides by w. x maps as 480*2/480 - 1 = 1.
    kmVec3TransformCoord(&clip, &corner, &ortho);
    EXPECT_NEAR(clip.x, 1, 1e-6);
    EXPECT_NEAR(clip.y, 1, 1e-6);

    kmMat4 persp;
    ASSERT_NE(kmMat4PerspectiveProjection(&persp, 60, 1.5f, 0.5f, 1500), nullptr);
    // f is the cotangent of half of the 60-degree field of view, about 1.732, and the x scale
    // divides it by the aspect. The depth row uses (far+near)/(near-far) and
    // 2*far*near/(near-far).
    float f = 1.0f / tanf(30.0f * (float)M_PI / 180.0f);
    const float perspRows[16] = {
        f / 1.5f, 0, 0, 0, 0, f, 0, 0, 0, 0, -1500.5f / 1499.5f, -2 * 0.5f * 1500 / 1499.5f, 0, 0, -1, 0};
    expectMatNear(persp, fromRows(perspRows), 1e-4f);
    // A point on the near plane maps to depth -1, on the far plane to +1.
    kmVec3 nearPoint = {0, 0, -0.5f}, farPoint = {0, 0, -1500}, r;
    kmVec3TransformCoord(&r, &nearPoint, &persp);
    EXPECT_NEAR(r.z, -1, 1e-4);
    kmVec3TransformCoord(&r, &farPoint, &persp);
    EXPECT_NEAR(r.z, 1, 1e-4);

    // Degenerate projections are refused.
    EXPECT_EQ(kmMat4PerspectiveProjection(&persp, 60, 0, 1, 10), nullptr);
    EXPECT_EQ(kmMat4PerspectiveProjection(&persp, 60, 1, 5, 5), nullptr);
}

TEST(Kazmath, LookAtMovesTheEyeToTheOriginLookingDownMinusZ)
{
    // The director's 3D projection: eye above the centre of a 480x320 screen.
    kmVec3 eye = {240, 160, 415.69f}, center = {240, 160, 0}, up = {0, 1, 0};
    kmMat4 view;
    kmMat4LookAt(&view, &eye, &center, &up);
    kmVec3 p, out;
    kmVec3Fill(&p, 240, 160, 0);
    // The centre below the eye lands on the view axis at the eye's distance. The view axes are
    // aligned with the world axes, so a (10, 10) offset stays (10, 10).
    kmVec3Transform(&out, &p, &view);
    EXPECT_NEAR(out.x, 0, 1e-3);
    EXPECT_NEAR(out.y, 0, 1e-3);
    EXPECT_NEAR(out.z, -415.69f, 1e-3);
    kmVec3Fill(&p, 250, 170, 0);
    kmVec3Transform(&out, &p, &view);
    EXPECT_NEAR(out.x, 10, 1e-3);
    EXPECT_NEAR(out.y, 10, 1e-3);

    // Looking along +X from the origin with Y up: world +X becomes view -Z, world +Z view +X.
    kmVec3Fill(&eye, 0, 0, 0);
    kmVec3Fill(&center, 1, 0, 0);
    kmMat4LookAt(&view, &eye, &center, &up);
    // World +X is the viewing direction, so x = 5 becomes z = -5, while world z = 2 becomes view x
    // = 2.
    kmVec3Fill(&p, 5, 0, 2);
    kmVec3Transform(&out, &p, &view);
    EXPECT_NEAR(out.x, 2, 1e-5);
    EXPECT_NEAR(out.z, -5, 1e-5);
}

TEST(Kazmath, InverseUndoesTheMatrixAndRefusesSingularOnes)
{
    kmMat4 a, b, m, inv, product, identity;
    kmVec3 axis = {1, 2, 3};
    kmMat4RotationAxisAngle(&a, &axis, 0.7f);
    kmMat4Translation(&b, 5, -3, 2);
    // m becomes translation * rotation * scaling, a general affine matrix.
    kmMat4Multiply(&m, &b, &a);
    kmMat4Scaling(&a, 2, 0.5f, 4);
    kmMat4Multiply(&m, &m, &a);
    kmMat4Identity(&identity);

    ASSERT_NE(kmMat4Inverse(&inv, &m), nullptr);
    kmMat4Multiply(&product, &m, &inv);
    expectMatNear(product, identity, 1e-5f);
    kmMat4Multiply(&product, &inv, &m);
    expectMatNear(product, identity, 1e-5f);

    // Perspective matrices (no affine structure) invert too, as convertToGL needs.
    kmMat4PerspectiveProjection(&m, 60, 1.5f, 0.5f, 1500);
    ASSERT_NE(kmMat4Inverse(&inv, &m), nullptr);
    kmMat4Multiply(&product, &m, &inv);
    expectMatNear(product, identity, 1e-4f);

    kmMat4 singular;
    kmMat4Scaling(&singular, 1, 0, 1);
    // The output starts as identity. A refused inverse returns null and must leave it unchanged.
    kmMat4 untouched = identity;
    EXPECT_EQ(kmMat4Inverse(&untouched, &singular), nullptr);
    expectMatNear(untouched, identity);
}

TEST(Kazmath, RotationsFollowTheRightHandRule)
{
    kmMat4 r;
    kmVec3 x = {1, 0, 0}, out;
    // A quarter turn about Z takes +X to +Y. Below, X takes +Y to +Z and Y takes +Z to +X.
    kmMat4RotationZ(&r, (float)M_PI / 2);
    kmVec3Transform(&out, &x, &r);
    EXPECT_NEAR(out.x, 0, 1e-6);
    EXPECT_NEAR(out.y, 1, 1e-6);

    kmVec3 zAxis = {0, 0, 2};
    kmMat4 axisAngle;
    // The axis has length 2, yet the result must equal a plain Z rotation, so the axis is
    // normalised.
    kmMat4RotationAxisAngle(&axisAngle, &zAxis, (float)M_PI / 2);
    expectMatNear(axisAngle, r);

    kmVec3 y = {0, 1, 0};
    kmMat4RotationX(&r, (float)M_PI / 2);
    kmVec3Transform(&out, &y, &r);
    EXPECT_NEAR(out.z, 1, 1e-6);
    kmVec3 z = {0, 0, 1};
    kmMat4RotationY(&r, (float)M_PI / 2);
    kmVec3Transform(&out, &z, &r);
    EXPECT_NEAR(out.x, 1, 1e-6);

    // Normals ignore the translation part.
    kmMat4 t;
    kmMat4Translation(&t, 7, 8, 9);
    // Only the 3x3 part applies, so the translation (7, 8, 9) has no effect.
    kmVec3TransformNormal(&out, &x, &t);
    EXPECT_FLOAT_EQ(out.x, 1);
    EXPECT_FLOAT_EQ(out.y, 0);
}

TEST_F(MatrixStackTest, PushCopiesTheTopAndPopRestoresIt)
{
    kmMat4 m, expected;
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    kmGLTranslatef(10, 20, 0);

    kmGLPushMatrix();
    EXPECT_EQ(kmGLGetStackDepth(KM_GL_MODELVIEW), 2u);
    kmGLGetMatrix(KM_GL_MODELVIEW, &m);
    kmMat4Translation(&expected, 10, 20, 0);
    expectMatNear(m, expected);

    // Changes after the push are applied on the right (local space of the translated frame).
    kmGLScalef(2, 2, 1);
    kmGLRotatef(90, 0, 0, 1);
    kmVec3 p = {1, 0, 0}, out;
    kmGLGetMatrix(KM_GL_MODELVIEW, &m);
    kmVec3Transform(&out, &p, &m);
    EXPECT_NEAR(out.x, 10, 1e-5);
    EXPECT_NEAR(out.y, 22, 1e-5);

    kmGLPopMatrix();
    kmGLGetMatrix(KM_GL_MODELVIEW, &m);
    expectMatNear(m, expected);
    EXPECT_EQ(kmGLGetStackDepth(KM_GL_MODELVIEW), 1u);
}

TEST_F(MatrixStackTest, ModesHaveSeparateStacksAndMultMatrixPostMultiplies)
{
    kmMat4 ortho, m, a, b;
    kmMat4OrthographicProjection(&ortho, 0, 100, 0, 50, -1, 1);
    kmGLMatrixMode(KM_GL_PROJECTION);
    // This matrix goes only onto the projection stack; the modelview stack stays identity, as
    // checked below.
    kmGLLoadMatrix(&ortho);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    kmGLGetMatrix(KM_GL_PROJECTION, &m);
    expectMatNear(m, ortho);
    kmGLGetMatrix(KM_GL_MODELVIEW, &m);
    EXPECT_TRUE(kmMat4IsIdentity(&m));

    kmMat4Translation(&a, 1, 2, 3);
    kmMat4Scaling(&b, 4, 5, 6);
    kmGLLoadMatrix(&a);
    // MultMatrix multiplies on the right, so the top becomes a * b.
    kmGLMultMatrix(&b);
    kmMat4 expected;
    kmMat4Multiply(&expected, &a, &b);
    kmGLGetMatrix(KM_GL_MODELVIEW, &m);
    expectMatNear(m, expected);
}

TEST_F(MatrixStackTest, DeepPushesGrowTheStackAndUnbalancedPopsKeepTheBase)
{
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    for (int i = 0; i < 100; i++)
    {
        kmGLPushMatrix();
        kmGLTranslatef(1, 0, 0);
    }
    kmMat4 m;
    kmGLGetMatrix(KM_GL_MODELVIEW, &m);
    // Each of the 100 levels adds 1 to the x translation in mat[12].
    EXPECT_FLOAT_EQ(m.mat[12], 100);
    for (int i = 0; i < 100; i++)
    {
        kmGLPopMatrix();
    }
    kmGLGetMatrix(KM_GL_MODELVIEW, &m);
    EXPECT_TRUE(kmMat4IsIdentity(&m));

    kmGLTranslatef(3, 0, 0);
    // Pops at depth 1 keep the base matrix, so its translation of 3 survives.
    kmGLPopMatrix();
    kmGLPopMatrix();
    EXPECT_EQ(kmGLGetStackDepth(KM_GL_MODELVIEW), 1u);
    kmGLGetMatrix(KM_GL_MODELVIEW, &m);
    EXPECT_FLOAT_EQ(m.mat[12], 3);

    // After freeing everything the stacks start again from identity.
    kmGLFreeAll();
    kmGLGetMatrix(KM_GL_MODELVIEW, &m);
    EXPECT_TRUE(kmMat4IsIdentity(&m));
}
