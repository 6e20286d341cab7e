// Headless view: context, offscreen framebuffer, read-back, screenshots, resizing, re-creation.
#include "CCConfiguration.h"
#include "CCEGLView.h"
#include "CCImage.h"
#include "gl_support.h"
#include "shaders/CCShaderCache.h"
#include "textures/CCTextureCache.h"
#include "draw_nodes/CCDrawingPrimitives.h"
#include <vector>

using namespace cocos2d;

TEST(GLHeadless, ContextRendersIntoAnOffscreenFramebufferWithDepthAndStencil)
{
    CCEGLView* view = gltest::headlessView(64, 48);
    GLTEST_REQUIRE_VIEW(view);
    EXPECT_TRUE(view->isHeadless());
    EXPECT_TRUE(view->isOpenGLReady());
    EXPECT_EQ(view, CCEGLView::sharedOpenGLView());
    EXPECT_EQ(view->getFrameSize().width, 64);
    EXPECT_EQ(view->getFrameSize().height, 48);

    // The bound framebuffer must equal the view's default framebuffer, and that id must be
    // non-zero. So the view draws into an offscreen framebuffer object, not into framebuffer 0,
    // and leaves it bound once it is made.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    ASSERT_NE(view->getDefaultFramebuffer(), 0u);
    EXPECT_EQ((GLuint)bound, view->getDefaultFramebuffer());
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);

    // These bit counts are queried on the bound offscreen framebuffer, so they describe the
    // renderbuffers the headless view attached: 24-bit depth, 8-bit stencil and 8 bits for each
    // colour channel.
    GLint depthBits = 0, stencilBits = 0, redBits = 0, alphaBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    glGetIntegerv(GL_RED_BITS, &redBits);
    glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    EXPECT_EQ(depthBits, 24);
    EXPECT_EQ(stencilBits, 8);
    EXPECT_EQ(redBits, 8);
    EXPECT_EQ(alphaBits, 8);
}

TEST(GLHeadless, ClearColourReadsBackAndReadsOutsideTheFrameFail)
{
    CCEGLView* view = gltest::headlessView(64, 48);
    GLTEST_REQUIRE_VIEW(view);

    // Scissoring is turned off first so the clear covers the whole 64x48 frame, whatever state the
    // context already holds.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The clear colour converts to bytes as 0.2*255 = 51, 0.4*255 = 102 and 0.6*255 = 153. A
    // tolerance of 1 allows for rounding in the conversion.
    EXPECT_PIXEL_NEAR(view->readPixel(0, 0), 51, 102, 153, 255, 1);
    EXPECT_PIXEL_NEAR(view->readPixel(63, 47), 51, 102, 153, 255, 1);

    // Only part of the frame cleared: the scissor's lower-left corner of 10x5 pixels.
    glEnable(GL_SCISSOR_TEST);
    // The box covers x from 0 to 9 and y from 0 to 4. So (9, 4) is the last red pixel, while (10,
    // 4) and (9, 5) lie one pixel outside it.
    glScissor(0, 0, 10, 5);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    // Pure 0 and 1 convert to bytes exactly, so no tolerance is allowed here.
    EXPECT_PIXEL_NEAR(view->readPixel(9, 4), 255, 0, 0, 255, 0);
    EXPECT_PIXEL_NEAR(view->readPixel(10, 4), 51, 102, 153, 255, 1);
    EXPECT_PIXEL_NEAR(view->readPixel(9, 5), 51, 102, 153, 255, 1);

    unsigned char rgba[4];
    // Each rectangle must lie wholly inside the 64x48 frame. x = 64 starts past the right edge and
    // x = -1 before the left one. A 5x5 block at (60, 40) would reach x = 64.
    EXPECT_FALSE(view->readPixels(64, 0, 1, 1, rgba));
    EXPECT_FALSE(view->readPixels(-1, 0, 1, 1, rgba));
    EXPECT_FALSE(view->readPixels(60, 40, 5, 5, rgba));
}

TEST(GLHeadless, ScreenshotIsAPngWithTheTopRowFirst)
{
    CCEGLView* view = gltest::headlessView(32, 20);
    GLTEST_REQUIRE_VIEW(view);

    // Bottom half green, top half blue, one magenta pixel at the bottom left.
    glEnable(GL_SCISSOR_TEST);
    // GL rows count up from the bottom, so rows 0 to 9 are the bottom half and rows 10 to 19 the
    // top half. Pixel (0, 0) is the bottom-left corner.
    glScissor(0, 0, 32, 10);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(0, 10, 32, 10);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(0, 0, 1, 1);
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    std::string dir = gltest::tempDir();
    ASSERT_FALSE(dir.empty());
    std::string path = dir + "shot.png";
    ASSERT_TRUE(view->saveScreenshot(path.c_str()));

    // The whole file is read into memory so that CCImage can decode it from a buffer.
    FILE* fp = fopen(path.c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    std::vector<unsigned char> bytes;
    int c;
    while ((c = fgetc(fp)) != EOF)
    {
        bytes.push_back((unsigned char)c);
    }
    fclose(fp);

    CCImage* image = new CCImage();
    ASSERT_TRUE(image->initWithImageData(bytes.data(), (int)bytes.size()));
    EXPECT_EQ(image->getWidth(), 32);
    EXPECT_EQ(image->getHeight(), 20);
    // The screenshot is stored without alpha, so the decoded data has three bytes per pixel, as
    // the indexing below assumes.
    EXPECT_FALSE(image->hasAlpha());

    // Every pixel of the file equals the frame's pixel in the mirrored row.
    std::vector<unsigned char> frame(32 * 20 * 4);
    ASSERT_TRUE(view->readPixels(0, 0, 32, 20, frame.data()));
    const unsigned char* data = image->getData();
    int mismatches = 0;
    for (int y = 0; y < 20; y++)
    {
        for (int x = 0; x < 32; x++)
        {
            // File row y holds frame row 19 - y, so the file's row 0 is the top of the GL frame.
            // The file has 3 bytes per pixel, while the read-back frame has 4.
            const unsigned char* filePixel = data + (y * 32 + x) * 3;
            const unsigned char* framePixel = &frame[((19 - y) * 32 + x) * 4];
            if (memcmp(filePixel, framePixel, 3) != 0)
            {
                mismatches++;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    // Top row of the file is blue, the last row starts with the magenta pixel.
    EXPECT_EQ(data[2], 255);
    EXPECT_EQ(data[1], 0);
    const unsigned char* lastRow = data + 19 * 32 * 3;
    // lastRow is the bottom of the frame: its first pixel is magenta (255, 0, 255). lastRow[4] is
    // the green byte of the second pixel.
    EXPECT_EQ(lastRow[0], 255);
    EXPECT_EQ(lastRow[1], 0);
    EXPECT_EQ(lastRow[2], 255);
    EXPECT_EQ(lastRow[4], 255); // the next pixel is green
    image->release();

    // Saving fails when the directory does not exist, and it fails for a file name that is not
    // .png.
    EXPECT_FALSE(view->saveScreenshot((dir + "missing/dir/shot.png").c_str()));
    EXPECT_FALSE(view->saveScreenshot((dir + "shot.bmp").c_str()));
}

TEST(GLHeadless, RefreshFrameSizeKeepsTheDesignResolutionAndPolicy)
{
    CCEGLView* view = gltest::headlessView(64, 96);
    GLTEST_REQUIRE_VIEW(view);

    // With a 64x96 frame and a 320x480 design, ShowAll takes min(64/320, 96/480) = 0.2 as the
    // scale.
    view->setDesignResolutionSize(320, 480, kResolutionShowAll);
    EXPECT_FLOAT_EQ(view->getScaleX(), 0.2f);

    // A rotation: the drawable turns to 96x64 and the frame follows on refresh.
    ASSERT_TRUE(view->resizeDrawable(96, 64));
    EXPECT_EQ(view->getFrameSize().width, 64); // not yet refreshed
    view->refreshFrameSize();
    EXPECT_EQ(view->getFrameSize().width, 96);
    EXPECT_EQ(view->getFrameSize().height, 64);
    EXPECT_EQ(view->getDesignResolutionSize().width, 320);
    EXPECT_EQ(view->getDesignResolutionSize().height, 480);
    EXPECT_EQ(view->getResolutionPolicy(), kResolutionShowAll);
    // After the refresh the frame is 96x64, and the scale is min(96/320 = 0.3, 64/480 ≈ 0.133) ≈
    // 0.133. The viewport is then 320*0.133 ≈ 42.7 wide by 64 high, centred at x = (96 - 42.7)/2 ≈
    // 26.7.
    EXPECT_NEAR(view->getScaleX(), 64.0f / 480.0f, 1e-6);
    const CCRect& vp = view->getViewPortRect();
    EXPECT_NEAR(vp.size.width, 320 * 64.0f / 480.0f, 1e-3);
    EXPECT_NEAR(vp.size.height, 64, 1e-3);
    EXPECT_NEAR(vp.origin.x, (96 - 320 * 64.0f / 480.0f) / 2, 1e-3);

    // The offscreen buffer really has the new size.
    unsigned char rgba[4];
    // (95, 63) is the last pixel of a 96x64 buffer, and y = 64 lies one row beyond it.
    EXPECT_TRUE(view->readPixels(95, 63, 1, 1, rgba));
    EXPECT_FALSE(view->readPixels(0, 64, 1, 1, rgba));

    // setFrameSize resets the design resolution to the frame, as it always has.
    view->setFrameSize(50, 40);
    EXPECT_EQ(view->getFrameSize().width, 50);
    EXPECT_EQ(view->getDesignResolutionSize().width, 50);
}

TEST(GLHeadless, ConfigurationReadsTheContextsLimits)
{
    CCEGLView* view = gltest::headlessView(16, 16);
    GLTEST_REQUIRE_VIEW(view);
    CCConfiguration* conf = CCConfiguration::sharedConfiguration();
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // The configuration's maximum texture size must match what the current context reports for
    // GL_MAX_TEXTURE_SIZE.
    EXPECT_EQ(conf->getMaxTextureSize(), maxSize);
    EXPECT_GE(conf->getMaxTextureSize(), 64);
    EXPECT_GE(conf->getMaxTextureUnits(), 8);
    EXPECT_TRUE(conf->supportsNPOT());

    // Whole extension names only.
    EXPECT_TRUE(conf->checkForGLExtension("GL_OES_depth24"));
    EXPECT_FALSE(conf->checkForGLExtension("GL_OES_depth"));
    EXPECT_FALSE(conf->checkForGLExtension("OES_depth24"));
    EXPECT_FALSE(conf->checkForGLExtension(""));
    EXPECT_EQ(conf->supportsPackedDepthStencil(), conf->checkForGLExtension("GL_OES_packed_depth_stencil"));
}

namespace
{
// Ends the view; everything tied to its context goes with it.
void endViewAndWhatItHolds(CCEGLView* view)
{
    // The drawing primitives and the texture and shader caches are freed before view->end(). The
    // next view then builds them again on its own context, as the re-creation tests below need.
    ccDrawFree();
    CCTextureCache::purgeSharedTextureCache();
    CCShaderCache::purgeSharedShaderCache();
    view->end();
}
} // namespace

TEST(GLHeadless, EndedViewCanBeMadeAgainWithAWorkingContext)
{
    CCEGLView* view = gltest::headlessView(16, 16);
    GLTEST_REQUIRE_VIEW(view);
    endViewAndWhatItHolds(view);
    EXPECT_FALSE(CCEGLView::hasSharedOpenGLView());

    // No view exists after end(), so sharedOpenGLView builds a new one from these startup options,
    // here 24x12.
    CCEGLView::setStartupOptions(true, 24, 12);
    view = CCEGLView::sharedOpenGLView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getFrameSize().width, 24);
    EXPECT_EQ(view->getFrameSize().height, 12);

    // The new context draws: a solid rectangle through the rebuilt shader cache.
    gltest::pixelProjection(24, 12);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ccDrawSolidRect(CCPointMake(0, 0), CCPointMake(12, 12), ccc4f(1, 1, 0, 1));
    EXPECT_PIXEL_NEAR(view->readPixel(5, 5), 255, 255, 0, 255, 0);
    EXPECT_PIXEL_NEAR(view->readPixel(18, 5), 0, 0, 0, 255, 0);
}

TEST(GLHeadless, AViewMadeAfterADriverWarmUpDraws)
{
    CCEGLView* view = gltest::headlessView(16, 16);
    GLTEST_REQUIRE_VIEW(view);
    // With a view in place a warm-up has nothing to do.
    CCEGLView::warmUpDriver();
    EXPECT_EQ(view, CCEGLView::sharedOpenGLView());
    endViewAndWhatItHolds(view);
    ASSERT_FALSE(CCEGLView::hasSharedOpenGLView());

    // The display the warm-up initialises on its thread is the one the view takes over.
    CCEGLView::setStartupOptions(true, 20, 10);
    // The warm-up runs with no view present. The view that sharedOpenGLView then makes must be
    // ready and must draw, which the cyan rectangle checks.
    CCEGLView::warmUpDriver();
    view = CCEGLView::sharedOpenGLView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isOpenGLReady());
    gltest::pixelProjection(20, 10);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ccDrawSolidRect(CCPointMake(0, 0), CCPointMake(10, 10), ccc4f(0, 1, 1, 1));
    EXPECT_PIXEL_NEAR(view->readPixel(4, 4), 0, 255, 255, 255, 0);
    EXPECT_PIXEL_NEAR(view->readPixel(15, 4), 0, 0, 0, 255, 0);
}
