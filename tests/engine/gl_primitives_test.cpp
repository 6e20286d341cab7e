// Drawing primitives and the GL state cache, checked against what GL reports and draws.
#include "draw_nodes/CCDrawingPrimitives.h"
#include "gl_support.h"
#include "shaders/CCGLProgram.h"
#include "shaders/ccGLStateCache.h"

using namespace cocos2d;

namespace
{
const int kPrimW = 32;
const int kPrimH = 32;

class GLPrimitivesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pView = gltest::headlessView(kPrimW, kPrimH);
        GLTEST_REQUIRE_VIEW(m_pView);
        gltest::pixelProjection(kPrimW, kPrimH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ccDrawInit();
    }

    CCEGLView* m_pView = nullptr;
};
} // namespace

TEST_F(GLPrimitivesTest, SolidShapesFillWithTheirOwnColourAndKeepTheDrawColour)
{
    ccDrawColor4B(0, 0, 255, 255);
    ccDrawSolidRect(CCPointMake(4, 4), CCPointMake(12, 20), ccc4f(1, 0, 0, 1));
    EXPECT_PIXEL_NEAR(m_pView->readPixel(8, 10), 255, 0, 0, 255, 0);
    EXPECT_PIXEL_NEAR(m_pView->readPixel(13, 10), 0, 0, 0, 255, 0);
    EXPECT_PIXEL_NEAR(m_pView->readPixel(8, 21), 0, 0, 0, 255, 0);

    // A triangle in the right half; its colour does not leak into the line drawn next.
    CCPoint triangle[3] = {CCPointMake(16, 0), CCPointMake(32, 0), CCPointMake(32, 16)};
    ccDrawSolidPoly(triangle, 3, ccc4f(0, 1, 0, 1));
    EXPECT_PIXEL_NEAR(m_pView->readPixel(30, 2), 0, 255, 0, 255, 0);
    EXPECT_PIXEL_NEAR(m_pView->readPixel(18, 14), 0, 0, 0, 255, 0);

    ccDrawLine(CCPointMake(0, 28.5f), CCPointMake(32, 28.5f));
    EXPECT_PIXEL_NEAR(m_pView->readPixel(20, 28), 0, 0, 255, 255, 0);
    EXPECT_PIXEL_NEAR(m_pView->readPixel(20, 26), 0, 0, 0, 255, 0);

    // Fewer than three points make no polygon.
    ccDrawSolidPoly(triangle, 2, ccc4f(1, 1, 1, 1));
    EXPECT_PIXEL_NEAR(m_pView->readPixel(30, 2), 0, 255, 0, 255, 0);
}

TEST_F(GLPrimitivesTest, OutlinesPointsAndCurvesTouchTheExpectedPixels)
{
    ccDrawColor4F(1, 1, 1, 1);
    ccDrawRect(CCPointMake(2.5f, 2.5f), CCPointMake(10.5f, 10.5f));
    EXPECT_PIXEL_NEAR(m_pView->readPixel(6, 2), 255, 255, 255, 255, 0);  // bottom edge
    EXPECT_PIXEL_NEAR(m_pView->readPixel(10, 6), 255, 255, 255, 255, 0); // right edge
    EXPECT_PIXEL_NEAR(m_pView->readPixel(6, 6), 0, 0, 0, 255, 0);        // inside stays empty

    ccPointSize(3);
    ccDrawColor4B(255, 0, 0, 255);
    ccDrawPoint(CCPointMake(20.5f, 20.5f));
    EXPECT_PIXEL_NEAR(m_pView->readPixel(21, 21), 255, 0, 0, 255, 0);
    EXPECT_PIXEL_NEAR(m_pView->readPixel(19, 19), 255, 0, 0, 255, 0);
    EXPECT_PIXEL_NEAR(m_pView->readPixel(23, 20), 0, 0, 0, 255, 0);

    // A circle of radius 6 around (16, 16): on the rim, not at the centre, unless asked for a
    // line back to the centre.
    glClear(GL_COLOR_BUFFER_BIT);
    ccDrawColor4B(0, 255, 0, 255);
    ccDrawCircle(CCPointMake(16.5f, 16.5f), 6, 0, 64, false);
    EXPECT_PIXEL_NEAR(m_pView->readPixel(22, 16), 0, 255, 0, 255, 0);
    EXPECT_PIXEL_NEAR(m_pView->readPixel(16, 16), 0, 0, 0, 255, 0);
    ccDrawCircle(CCPointMake(16.5f, 16.5f), 6, 0, 64, true);
    EXPECT_PIXEL_NEAR(m_pView->readPixel(19, 16), 0, 255, 0, 255, 0);

    // Curves reach their destination (GL leaves out a strip's very last pixel, so the one before
    // it is checked); a straight "curve" stays on its line.
    glClear(GL_COLOR_BUFFER_BIT);
    ccDrawQuadBezier(CCPointMake(0.5f, 4.5f), CCPointMake(16.5f, 4.5f), CCPointMake(31.5f, 4.5f), 8);
    EXPECT_PIXEL_NEAR(m_pView->readPixel(30, 4), 0, 255, 0, 255, 0);
    EXPECT_PIXEL_NEAR(m_pView->readPixel(12, 4), 0, 255, 0, 255, 0);
    ccDrawCubicBezier(CCPointMake(4.5f, 0.5f), CCPointMake(4.5f, 10.5f), CCPointMake(4.5f, 20.5f),
                      CCPointMake(4.5f, 30.5f), 5);
    EXPECT_PIXEL_NEAR(m_pView->readPixel(4, 29), 0, 255, 0, 255, 0);
    EXPECT_PIXEL_NEAR(m_pView->readPixel(4, 17), 0, 255, 0, 255, 0);
    EXPECT_PIXEL_NEAR(m_pView->readPixel(6, 17), 0, 0, 0, 255, 0);
    ccPointSize(1);
}

TEST_F(GLPrimitivesTest, StateCacheForgetsDeletedTexturesOnEveryUnit)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    ccGLBindTexture2DN(1, texture);
    ccGLBindTexture2D(texture);
    // Deleting unbinds the texture from every unit in GL; the cache must not skip the next bind
    // of the same name (GL reuses names) on either unit.
    ccGLDeleteTexture(texture);
    ccGLBindTexture2DN(1, texture);
    glActiveTexture(GL_TEXTURE1);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ((GLuint)bound, texture);
    ccGLBindTexture2D(texture);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ((GLuint)bound, texture);

    // The active unit is left at 0 after binding on another one.
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    ccGLDeleteTexture(texture);
}

TEST_F(GLPrimitivesTest, StateCacheBlendAndAttributesFollowGLAfterInvalidation)
{
    ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint src = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    ccGLBlendFunc(GL_ONE, GL_ZERO);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    // Foreign code changed GL behind the cache's back; after invalidation the cache sets the
    // state it is asked for, including turning off what it did not know was on.
    glEnable(GL_BLEND);
    glEnableVertexAttribArray(kCCVertexAttrib_Color);
    ccGLInvalidateStateCache();
    ccGLBlendFunc(GL_ONE, GL_ZERO);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position);
    GLint enabled = 1;
    glGetVertexAttribiv(kCCVertexAttrib_Color, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 0);
    glGetVertexAttribiv(kCCVertexAttrib_Position, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 1);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    glGetVertexAttribiv(kCCVertexAttrib_TexCoords, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 1);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_None);
    glGetVertexAttribiv(kCCVertexAttrib_Position, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 0);
}
