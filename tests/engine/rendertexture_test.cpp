// The render texture: what is drawn between begin and end lands in its texture and reads back,
// the framebuffer bound before (the headless screen's, or another render texture's) is bound
// again, the sprite shows the texture upright, auto draw, clears, and saving a PNG into the
// writable folder.
#include "drawnode_support.h"

#include "CCDirector.h"
#include "misc_nodes/CCClippingNode.h"
#include "misc_nodes/CCRenderTexture.h"

#include <sys/stat.h>

using namespace cocos2d;
using namespace spritetest;
using drawtest::rectNode;

namespace
{

// The headless view is this size and the design resolution matches it exactly, so one point is one
// screen pixel; the viewport checks after end expect it.
const int kFrame = 64;

// Reads the draw framebuffer currently bound, the binding that begin and end switch.
GLint boundFramebuffer()
{
    GLint fbo = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
    return fbo;
}

bool fileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The director drives the projection a render texture starts from: it gets the headless view
// and a 2D projection of the whole frame.
class RenderTextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Objects made with create are autoreleased into this pool and freed when TearDown pops
        // it.
        CCPoolManager::sharedPoolManager()->push();
        // end() followed by mainLoop() lets a director left from an earlier test finish ending
        // before a new view is set.
        CCDirector::sharedDirector()->end();
        CCDirector::sharedDirector()->mainLoop();
        view = gltest::headlessView(kFrame, kFrame);
        if (!view)
        {
            return;
        }
        view->setDesignResolutionSize(kFrame, kFrame, kResolutionExactFit);
        director = CCDirector::sharedDirector();
        director->setOpenGLView(view);
        director->setProjection(kCCDirectorProjection2D);
        glClearColor(0, 0, 0, 1);
        // The screen starts opaque black; every kBlack check on the screen relies on it.
        glClear(GL_COLOR_BUFFER_BIT);
    }

    void TearDown() override
    {
        CCPoolManager::sharedPoolManager()->pop();
        if (director)
        {
            // Ends the view too; the next test makes a new one.
            director->end();
            director->mainLoop();
        }
    }

    // Pixel (x, y) of an image, y counted from the top row.
    static RGBA imagePixel(CCImage* image, int x, int y)
    {
        // getData holds rows tightly packed with 3 or 4 bytes a pixel, without bounds checks;
        // callers keep x and y inside the image. For (4, 11) in a 16-wide RGBA image the pixel
        // starts at byte (11 × 16 + 4) × 4 = 720.
        int channels = image->hasAlpha() ? 4 : 3;
        const unsigned char* p = image->getData() + ((size_t)y * image->getWidth() + x) * channels;
        return RGBA{p[0], p[1], p[2], (unsigned char)(channels == 4 ? p[3] : 255)};
    }

    static void expectRGBA(const RGBA& actual, const RGBA& expected, int tol = 1)
    {
        EXPECT_NEAR(actual.r, expected.r, tol);
        EXPECT_NEAR(actual.g, expected.g, tol);
        EXPECT_NEAR(actual.b, expected.b, tol);
        EXPECT_NEAR(actual.a, expected.a, tol);
    }

    void expectScreen(int x, int y, const RGBA& c)
    {
        SCOPED_TRACE(testing::Message() << "screen pixel (" << x << ", " << y << ")");
        EXPECT_PIXEL_NEAR(view->readPixel(x, y), c.r, c.g, c.b, 255, 1);
    }

    // A 16x16 render texture, blue with a red square over texels 2..5 (from the bottom left).
    CCRenderTexture* redOnBlue(CCTexture2DPixelFormat format = kCCTexture2DPixelFormat_RGBA8888)
    {
        // create returns null for a format or size it cannot draw into, so callers must assert on
        // the result.
        CCRenderTexture* rt = CCRenderTexture::create(16, 16, format);
        if (rt)
        {
            rt->beginWithClear(0, 0, 1, 1);
            rectNode(2, 2, 4, 4, kRed)->visit();
            rt->end();
        }
        return rt;
    }

    CCEGLView* view = NULL;
    CCDirector* director = NULL;
};

TEST_F(RenderTextureTest, DrawingLandsInTheTextureUnderEitherProjection)
{
    GLTEST_REQUIRE_VIEW(view);
    for (ccDirectorProjection projection : {kCCDirectorProjection2D, kCCDirectorProjection3D})
    {
        SCOPED_TRACE(projection == kCCDirectorProjection2D ? "2D" : "3D");
        director->setProjection(projection);
        CCRenderTexture* rt = CCRenderTexture::create(16, 16);
        ASSERT_NE(rt, nullptr);
        // Under either projection the rect coordinates are texels: the square at 12..15 covers
        // texel 14, and (9, 9) lies between the squares in the blue clear.
        rt->beginWithClear(0, 0, 1, 1);
        rectNode(2, 2, 4, 4, kRed)->visit();
        rectNode(12, 12, 4, 4, kGreen)->visit();
        rt->end();
        // false gives rows bottom first, so imagePixel's y equals the GL row counted from the
        // bottom.
        CCImage* image = rt->newCCImage(false);
        ASSERT_NE(image, nullptr);
        expectRGBA(imagePixel(image, 4, 4), kRed);
        expectRGBA(imagePixel(image, 14, 14), kGreen);
        expectRGBA(imagePixel(image, 9, 9), kBlue);
        expectRGBA(imagePixel(image, 0, 0), kBlue);
        image->release();
    }
}

TEST_F(RenderTextureTest, DrawingLandsInTheTextureAndReadsBackInBothRowOrders)
{
    GLTEST_REQUIRE_VIEW(view);
    CCRenderTexture* rt = CCRenderTexture::create(16, 16);
    ASSERT_NE(rt, nullptr);
    // Where the render texture sits does not matter: drawing uses the world's coordinates.
    rt->setPosition(ccp(40, 40));
    rt->beginWithClear(0, 0, 1, 1);
    rectNode(2, 2, 4, 4, kRed)->visit();
    rt->end();
    // Nothing reached the screen.
    expectScreen(4, 4, kBlack);

    // Top first flips the rows: texel row 4 from the bottom becomes image row 15 − 4 = 11.
    CCImage* topFirst = rt->newCCImage(true);
    CCImage* bottomFirst = rt->newCCImage(false);
    ASSERT_NE(topFirst, nullptr);
    ASSERT_NE(bottomFirst, nullptr);
    EXPECT_EQ(topFirst->getWidth(), 16);
    EXPECT_EQ(topFirst->getHeight(), 16);
    expectRGBA(imagePixel(topFirst, 4, 15 - 4), kRed);
    expectRGBA(imagePixel(topFirst, 4, 4), kBlue);
    expectRGBA(imagePixel(topFirst, 12, 15 - 12), kBlue);
    expectRGBA(imagePixel(bottomFirst, 4, 4), kRed);
    expectRGBA(imagePixel(bottomFirst, 4, 15 - 4), kBlue);
    topFirst->release();
    bottomFirst->release();
}

TEST_F(RenderTextureTest, EndBindsAgainTheFramebufferAndViewportThatBeginFound)
{
    GLTEST_REQUIRE_VIEW(view);
    // The headless view draws into a framebuffer object of its own, not 0, so end has to bind this
    // one again rather than the default.
    GLint screen = (GLint)view->getDefaultFramebuffer();
    ASSERT_NE(screen, 0);
    ASSERT_EQ(boundFramebuffer(), screen);

    CCRenderTexture* outer = CCRenderTexture::create(32, 32);
    CCRenderTexture* inner = CCRenderTexture::create(16, 16);
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    // Making them changed nothing bound.
    EXPECT_EQ(boundFramebuffer(), screen);

    // Nested begins: each begin notes what was bound, so inner's end returns to outer's
    // framebuffer with outer's 32x32 viewport, not to the screen.
    outer->beginWithClear(0, 0, 1, 1);
    EXPECT_EQ(boundFramebuffer(), (GLint)outer->getFramebuffer());
    inner->beginWithClear(0, 1, 0, 1);
    EXPECT_EQ(boundFramebuffer(), (GLint)inner->getFramebuffer());
    inner->end();

    // Back in the outer texture, with its viewport.
    EXPECT_EQ(boundFramebuffer(), (GLint)outer->getFramebuffer());
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 32);
    EXPECT_EQ(viewport[3], 32);
    // Drawn after inner's end, this red square lands in outer, not inner.
    rectNode(0, 0, 8, 8, kRed)->visit();
    // Reading the image while outer is bound must leave outer bound, as checked next.
    CCImage* probe = outer->newCCImage(false);
    EXPECT_EQ(boundFramebuffer(), (GLint)outer->getFramebuffer());
    outer->end();

    EXPECT_EQ(boundFramebuffer(), screen);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Outer's end restores the screen and its full 64x64 viewport.
    EXPECT_EQ(viewport[2], kFrame);
    EXPECT_EQ(viewport[3], kFrame);

    ASSERT_NE(probe, nullptr);
    expectRGBA(imagePixel(probe, 4, 4), kRed);
    // (20, 20) lies outside the 8x8 red square and keeps outer's blue clear.
    expectRGBA(imagePixel(probe, 20, 20), kBlue);
    probe->release();
    CCImage* innerImage = inner->newCCImage(false);
    ASSERT_NE(innerImage, nullptr);
    // inner shows only its green clear: the red square drawn after its end did not reach it.
    expectRGBA(imagePixel(innerImage, 4, 4), kGreen);
    innerImage->release();
    EXPECT_EQ(boundFramebuffer(), screen);
    expectScreen(4, 4, kBlack);
}

TEST_F(RenderTextureTest, SpriteShowsTheTextureUprightWhereTheRenderTextureIs)
{
    GLTEST_REQUIRE_VIEW(view);
    CCRenderTexture* rt = CCRenderTexture::create(16, 16);
    ASSERT_NE(rt, nullptr);
    ASSERT_NE(rt->getSprite(), nullptr);
    // The sprite is a child of the render texture, so visiting the render texture draws the
    // sprite.
    EXPECT_EQ(rt->getSprite()->getParent(), rt);
    rt->beginWithClear(0, 1, 0, 1);
    rectNode(0, 0, 8, 8, kRed)->visit();
    rt->end();

    // The sprite is centred on the render texture's position.
    rt->setPosition(ccp(32, 32));
    rt->visit();
    // The 16x16 sprite centred at (32, 32) spans 24..40; the texture's bottom left texels 0..7
    // land at screen 24..31, so red at (26, 26) shows the image upright.
    expectScreen(26, 26, kRed);
    expectScreen(37, 37, kGreen);
    expectScreen(26, 37, kGreen);
    expectScreen(37, 26, kGreen);
    expectScreen(20, 20, kBlack);
    expectScreen(42, 42, kBlack);
}

TEST_F(RenderTextureTest, AutoDrawClearsAndDrawsTheChildrenIntoTheTextureOnEachVisit)
{
    GLTEST_REQUIRE_VIEW(view);
    CCRenderTexture* rt = CCRenderTexture::create(16, 16);
    ASSERT_NE(rt, nullptr);
    CCNode* child = rectNode(0, 0, 4, 4, kRed);
    rt->addChild(child);
    rt->setPosition(ccp(32, 32));
    rt->setClearColor(ccc4f(0, 1, 0, 1));
    // With auto draw on, each visit clears to this green before drawing the children.
    rt->setClearFlags(GL_COLOR_BUFFER_BIT);

    // Off: the children are not drawn anywhere.
    EXPECT_FALSE(rt->isAutoDraw());
    rt->visit();
    CCImage* before = rt->newCCImage(false);
    ASSERT_NE(before, nullptr);
    // Nothing has been drawn into the new texture, and it reads back zero in every channel, alpha
    // included.
    expectRGBA(imagePixel(before, 2, 2), RGBA{0, 0, 0, 0});
    before->release();

    rt->setAutoDraw(true);
    drawtest::RecordingVisitor visitor;
    rt->visit(&visitor);
    EXPECT_FALSE(visitor.wasAsked(rt));
    EXPECT_TRUE(visitor.wasAsked(child));
    EXPECT_TRUE(visitor.wasAsked(rt->getSprite()));

    CCImage* after = rt->newCCImage(false);
    ASSERT_NE(after, nullptr);
    // After one auto draw the child's square covers texels 0..3 and the green clear the rest.
    expectRGBA(imagePixel(after, 2, 2), kRed);
    expectRGBA(imagePixel(after, 10, 10), kGreen);
    after->release();
    // The child shows only through the texture.
    expectScreen(2, 2, kBlack);
    // The sprite was drawn before this visit's auto draw: the next frame shows it.
    glClear(GL_COLOR_BUFFER_BIT);
    rt->visit();
    // Through the sprite, texel 2 lands at screen 26 and texel 13 at 37.
    expectScreen(26, 26, kRed);
    expectScreen(37, 37, kGreen);

    // A child that moves is followed, the rest cleared again.
    child->setPosition(ccp(8, 8));
    rt->visit();
    CCImage* moved = rt->newCCImage(false);
    ASSERT_NE(moved, nullptr);
    // The old square at 0..3 is green again: each visit clears before drawing.
    expectRGBA(imagePixel(moved, 2, 2), kGreen);
    expectRGBA(imagePixel(moved, 10, 10), kRed);
    moved->release();
}

TEST_F(RenderTextureTest, ClearsReachTheTextureOnlyAndKeepTheClearValues)
{
    GLTEST_REQUIRE_VIEW(view);
    CCRenderTexture* rt =
        CCRenderTexture::create(16, 16, kCCTexture2DPixelFormat_RGBA8888, CC_GL_DEPTH24_STENCIL8);
    ASSERT_NE(rt, nullptr);

    // The screen's stencil holds 0x55.
    glStencilMask(0xFF);
    glClearStencil(0x55);
    glClear(GL_STENCIL_BUFFER_BIT);
    // These clear values are set before the texture's clears, so the checks below show the
    // texture's clears put them back: green 0.5 and stencil 7.
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glClearStencil(7);

    // Clears the texture to opaque yellow, leaving the screen as it was.
    rt->clear(1, 1, 0, 1);
    rt->clearStencil(1);
    rt->clearDepth(0.5f);

    GLfloat clearColor[4] = {0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    EXPECT_FLOAT_EQ(clearColor[1], 0.5f);
    GLint clearStencil = 0;
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &clearStencil);
    EXPECT_EQ(clearStencil, 7);
    // Back to the fixture's clear values for the rest of the test.
    glClearColor(0, 0, 0, 1);
    glClearStencil(0);

    CCImage* image = rt->newCCImage(false);
    ASSERT_NE(image, nullptr);
    expectRGBA(imagePixel(image, 8, 8), kYellow);
    image->release();

    // Drawing only where the stencil holds a value shows what each stencil holds.
    glEnable(GL_STENCIL_TEST);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilFunc(GL_EQUAL, 0x55, 0xFF);
    // Drawn outside begin, this goes to the screen, where the stencil holds 0x55 and the square
    // passes.
    rectNode(0, 0, 8, 8, kRed)->visit();
    rt->begin();
    glStencilFunc(GL_EQUAL, 1, 0xFF);
    // Inside the texture the stencil was cleared to 1: this red square passes, and the green one
    // tested against 0 passes nowhere, so texel (12, 12) stays yellow.
    rectNode(0, 0, 8, 8, kRed)->visit();
    glStencilFunc(GL_EQUAL, 0, 0xFF);
    rectNode(8, 8, 8, 8, kGreen)->visit();
    rt->end();
    glDisable(GL_STENCIL_TEST);

    expectScreen(4, 4, kRed);
    image = rt->newCCImage(false);
    ASSERT_NE(image, nullptr);
    expectRGBA(imagePixel(image, 4, 4), kRed);
    expectRGBA(imagePixel(image, 12, 12), kYellow);
    image->release();
}

// The clipping node masks through the stencil: without a stencil attachment the mask cannot apply
// and the red square fills the whole texture.
TEST_F(RenderTextureTest, ClippingInsideARenderTextureNeedsItsStencil)
{
    GLTEST_REQUIRE_VIEW(view);
    struct Case
    {
        const char* name;
        GLuint depthStencil;
        bool clipped;
    };
    const Case cases[] = {
        {"depth and stencil", CC_GL_DEPTH24_STENCIL8, true},
        {"stencil only", GL_STENCIL_INDEX8, true},
        {"no stencil", 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CCRenderTexture* rt =
            CCRenderTexture::create(16, 16, kCCTexture2DPixelFormat_RGBA8888, c.depthStencil);
        ASSERT_NE(rt, nullptr);
        CCClippingNode* clip = CCClippingNode::create(rectNode(0, 0, 8, 16, kWhite));
        clip->addChild(rectNode(0, 0, 16, 16, kRed));
        // Besides blue, the two extra values clear depth and stencil as well, so the clip starts
        // from a known stencil.
        rt->beginWithClear(0, 0, 1, 1, 1, 0);
        clip->visit();
        rt->end();
        CCImage* image = rt->newCCImage(false);
        ASSERT_NE(image, nullptr);
        expectRGBA(imagePixel(image, 4, 8), kRed);
        // The white stencil shape covers x 0..7 over the full height: (4, 8) is inside it and (12,
        // 8) outside.
        expectRGBA(imagePixel(image, 12, 8), c.clipped ? kBlue : kRed);
        image->release();
    }
}

TEST_F(RenderTextureTest, PixelFormatsThatCanBeDrawnInto)
{
    GLTEST_REQUIRE_VIEW(view);
    const CCTexture2DPixelFormat formats[] = {
        kCCTexture2DPixelFormat_RGBA8888, kCCTexture2DPixelFormat_RGB888, kCCTexture2DPixelFormat_RGB565,
        kCCTexture2DPixelFormat_RGBA4444, kCCTexture2DPixelFormat_RGB5A1};
    for (CCTexture2DPixelFormat format : formats)
    {
        SCOPED_TRACE(testing::Message() << "format " << (int)format);
        CCRenderTexture* rt = redOnBlue(format);
        ASSERT_NE(rt, nullptr);
        CCImage* image = rt->newCCImage(false);
        ASSERT_NE(image, nullptr);
        // The 16-bit formats keep only 4 to 6 bits a channel, hence a tolerance of 8 instead of 1.
        expectRGBA(imagePixel(image, 4, 4), kRed, 8);
        expectRGBA(imagePixel(image, 12, 12), kBlue, 8);
        image->release();
    }
    // A zero or negative size and a compressed format each make create return null.
    EXPECT_EQ(CCRenderTexture::create(0, 16), nullptr);
    EXPECT_EQ(CCRenderTexture::create(16, -1), nullptr);
    EXPECT_EQ(CCRenderTexture::create(16, 16, kCCTexture2DPixelFormat_PVRTC4), nullptr);
}

TEST_F(RenderTextureTest, SaveToFileWritesAPngIntoTheWritableFolderThatDecodesToTheSamePixels)
{
    GLTEST_REQUIRE_VIEW(view);
    CCRenderTexture* rt = redOnBlue();
    ASSERT_NE(rt, nullptr);
    std::string folder = CCFileUtils::sharedFileUtils()->getWritablePath();
    // The path is built by appending, so the writable path is expected to end in a separator.
    std::string path = folder + "rt_shot.png";
    // A file left by an earlier run would let fileExists pass without this save.
    remove(path.c_str());

    ASSERT_TRUE(rt->saveToFile("rt_shot.png"));
    ASSERT_TRUE(fileExists(path));
    CCImage decoded;
    ASSERT_TRUE(decoded.initWithImageFile(path.c_str()));
    // true gives rows top first, as the decoded file has them, so the two images compare row for
    // row; alpha is left out of the comparison.
    CCImage* expected = rt->newCCImage(true);
    ASSERT_NE(expected, nullptr);
    ASSERT_EQ(decoded.getWidth(), expected->getWidth());
    ASSERT_EQ(decoded.getHeight(), expected->getHeight());
    int mismatches = 0;
    for (int y = 0; y < expected->getHeight(); y++)
    {
        for (int x = 0; x < expected->getWidth(); x++)
        {
            RGBA a = imagePixel(&decoded, x, y);
            RGBA b = imagePixel(expected, x, y);
            mismatches += (a.r != b.r || a.g != b.g || a.b != b.b) ? 1 : 0;
        }
    }
    EXPECT_EQ(mismatches, 0);
    // In the top-first file, texel row 4 from the bottom is row 11.
    expectRGBA(imagePixel(&decoded, 4, 15 - 4), kRed);
    expected->release();

    // With the format given, it must agree with the name.
    remove(path.c_str());
    EXPECT_TRUE(rt->saveToFile("rt_shot.png", kCCImageFormatPNG));
    EXPECT_TRUE(fileExists(path));
    remove(path.c_str());
}

TEST_F(RenderTextureTest, SaveToFileFailsCleanlyForWhatItCannotWrite)
{
    GLTEST_REQUIRE_VIEW(view);
    CCRenderTexture* rt = redOnBlue();
    ASSERT_NE(rt, nullptr);
    std::string folder = CCFileUtils::sharedFileUtils()->getWritablePath();
    struct Case
    {
        const char* name;
        tCCImageFormat format;
        const char* mustNotExist;
    };
    // Each case must fail and leave nothing behind: mismatched extensions and formats, a missing
    // extension, names that climb out of the writable folder, an absolute path, an empty name, and
    // a folder that does not exist, which must not be created.
    const Case cases[] = {
        // JPEG files cannot be written on this platform.
        {"rt_shot.jpg", kCCImageFormatJPEG, "rt_shot.jpg"},
        {"rt_shot.png", kCCImageFormatJPEG, "rt_shot.png"},
        {"rt_shot.jpg", kCCImageFormatPNG, "rt_shot.jpg"},
        {"rt_noext", kCCImageFormatPNG, "rt_noext"},
        {"../rt_escape.png", kCCImageFormatPNG, "../rt_escape.png"},
        {"sub/../../rt_escape.png", kCCImageFormatPNG, "../rt_escape.png"},
        {"/tmp/rt_absolute.png", kCCImageFormatPNG, "/tmp/rt_absolute.png"},
        {"", kCCImageFormatPNG, ""},
        {"missing_folder/rt_shot.png", kCCImageFormatPNG, "missing_folder"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(rt->saveToFile(c.name, c.format));
        // The empty case has no path to check, since folder + "" is the writable folder itself,
        // which exists.
        if (c.mustNotExist[0] != '\0')
        {
            std::string p = c.mustNotExist[0] == '/' ? std::string(c.mustNotExist) : folder + c.mustNotExist;
            EXPECT_FALSE(fileExists(p));
        }
    }
    // A .jpg name with the default format fails as well and writes no file.
    EXPECT_FALSE(rt->saveToFile("rt_shot.jpg"));
    EXPECT_FALSE(fileExists(folder + "rt_shot.jpg"));
    EXPECT_FALSE(rt->saveToFile(NULL));
}

} // namespace
