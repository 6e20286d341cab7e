// Textures, the texture cache and the programs of the shader cache, checked by drawing.
#include "CCImage.h"
#include "cocoa/CCAutoreleasePool.h"
#include "gl_support.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"
#include <vector>

using namespace cocos2d;

namespace
{
// With this frame and a 2x2 image stretched over it, each texel covers a 20x20 block, so the
// sample points at 10 and 30 fall in the middle of a quadrant, well away from texel edges.
const int kTexW = 40;
const int kTexH = 40;

// A 2x2 image: red, green on the top row; blue, white below. Raw RGBA, not premultiplied.
CCImage* quadrantImage()
{
    // Sixteen bytes are 2 x 2 texels x 4 components, stored row by row.
    unsigned char pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    CCImage* image = new CCImage();
    // The image is made with new and handed to the caller, which must release it once the texture
    // or file has been made from it.
    image->initWithImageData(pixels, sizeof(pixels), CCImage::kFmtRawData, 2, 2, 8);
    return image;
}

class GLTextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pView = gltest::headlessView(kTexW, kTexH);
        GLTEST_REQUIRE_VIEW(m_pView);
        gltest::pixelProjection(kTexW, kTexH);
        // The clear colour is transparent black, so an untouched pixel reads with alpha 0 and can
        // be told apart from a drawn black or blue one.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // tempDir gives an empty string if mkdtemp fails, in which case the files below are
        // written relative to the working folder.
        m_dir = gltest::tempDir();
    }
    // The default alpha format is class-wide, set through a static call, and one test changes it,
    // so it is put back after every test.
    void TearDown() override { CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_Default); }

    CCEGLView* m_pView = nullptr;
    std::string m_dir;
};
} // namespace

TEST_F(GLTextureTest, TexturedQuadFromAPngFileShowsTheImageUpright)
{
    CCImage* image = quadrantImage();
    std::string path = m_dir + "quad.png";
    // The false keeps the alpha channel; the save at the end of the format test passes true to
    // drop it.
    ASSERT_TRUE(image->saveToFile(path.c_str(), false));
    image->release();

    // The cache owns the texture it returns, so this test never releases it.
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(path.c_str());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 2u);
    EXPECT_EQ(texture->getPixelsHigh(), 2u);
    EXPECT_EQ(texture->getPixelFormat(), kCCTexture2DPixelFormat_RGBA8888);
    // Every texel has alpha 255, so premultiplying leaves the colours as they were and the pixel
    // checks below still hold.
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    // A maximum S of 1 means the texture is used across its whole width, with no padding beyond
    // the two texels.
    EXPECT_FLOAT_EQ(texture->getMaxS(), 1.0f);
    EXPECT_EQ(texture->getShaderProgram(),
              CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture));

    // Alias parameters give nearest filtering, so each quadrant draws as one solid colour instead
    // of a blend of neighbouring texels.
    texture->setAliasTexParameters();
    texture->drawInRect(CCRectMake(0, 0, kTexW, kTexH));
    // GL's origin is the bottom left: the image's top row is drawn at the top.
    EXPECT_PIXEL_NEAR(m_pView->readPixel(10, 30), 255, 0, 0, 255, 0);
    EXPECT_PIXEL_NEAR(m_pView->readPixel(30, 30), 0, 255, 0, 255, 0);
    EXPECT_PIXEL_NEAR(m_pView->readPixel(10, 10), 0, 0, 255, 255, 0);
    EXPECT_PIXEL_NEAR(m_pView->readPixel(30, 10), 255, 255, 255, 255, 0);

    // drawAtPoint draws it at its own size.
    glClear(GL_COLOR_BUFFER_BIT);
    // At its own size the image covers x 5..6 and y 7..8: (5, 8) is the top-left red texel, (6, 7)
    // the bottom-right white one, and (7, 7) lies outside and keeps the clear colour.
    texture->drawAtPoint(CCPointMake(5, 7));
    EXPECT_PIXEL_NEAR(m_pView->readPixel(5, 8), 255, 0, 0, 255, 0);
    EXPECT_PIXEL_NEAR(m_pView->readPixel(6, 7), 255, 255, 255, 255, 0);
    EXPECT_PIXEL_NEAR(m_pView->readPixel(7, 7), 0, 0, 0, 0, 0);
}

TEST_F(GLTextureTest, PositionTextureColorProgramModulatesTheTexelByTheVertexColour)
{
    CCImage* image = quadrantImage();
    // The test owns this texture and releases it at the end; the cache never sees it.
    CCTexture2D* texture = new CCTexture2D();
    ASSERT_TRUE(texture->initWithImage(image));
    image->release();
    texture->setAliasTexParameters();

    // The program belongs to the shader cache and is not released here.
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor);
    ASSERT_NE(program, nullptr);
    ASSERT_NE(program->getProgram(), 0u);

    // One quad over the frame, half-grey vertex colour.
    GLfloat vertices[] = {0, 0, kTexW, 0, 0, kTexH, kTexW, kTexH};
    // The bottom vertices sample t = 1 and the top ones t = 0, so the image's first row, red then
    // green, lands at the top as in the file test; the strip order (0,0), (40,0), (0,40), (40,40)
    // makes two triangles covering the frame.
    GLfloat coords[] = {0, 1, 1, 1, 0, 0, 1, 0};
    // 128/255 is about 0.502, so a white texel gives 255 x 0.502, about 128, and a red one (128,
    // 0, 0); the tolerance of 1 allows for rounding.
    GLubyte colors[] = {128, 128, 128, 255, 128, 128, 128, 255, 128, 128, 128, 255, 128, 128, 128, 255};
    // All three attributes are enabled, the program is made current and the MVP uniform is loaded
    // from the matrix stack set in SetUp, before the texture is bound on unit 0.
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    program->use();
    program->setUniformsForBuiltins();
    ccGLBindTexture2D(texture->getName());
    // These pointers are into local arrays, which GL reads during glDrawArrays while they are
    // still alive.
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colors);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, coords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    // (30, 10) is the white bottom-right texel, which gives the bare vertex colour; (10, 30) is
    // the red top-left texel, whose green and blue stay 0.
    EXPECT_PIXEL_NEAR(m_pView->readPixel(30, 10), 128, 128, 128, 255, 1);
    EXPECT_PIXEL_NEAR(m_pView->readPixel(10, 30), 128, 0, 0, 255, 1);
    texture->release();
}

TEST_F(GLTextureTest, EveryBuiltInProgramLinksAndSetsItsMatrices)
{
    const char* keys[] = {kCCShader_PositionTextureColor,   kCCShader_PositionTextureColorAlphaTest,
                          kCCShader_PositionColor,          kCCShader_PositionTexture,
                          kCCShader_PositionTexture_uColor, kCCShader_PositionTextureA8Color,
                          kCCShader_Position_uColor,        kCCShader_PositionLengthTexureColor};
    // Each program must be linked, have its position attribute at the engine's fixed index and
    // expose the MVP uniform; the key is streamed so a failure names the program, and an ASSERT
    // stops the test at the first program missing.
    for (const char* key : keys)
    {
        CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(key);
        ASSERT_NE(program, nullptr) << key;
        GLuint name = program->getProgram();
        ASSERT_NE(name, 0u) << key;
        GLint linked = 0;
        glGetProgramiv(name, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE) << key;
        EXPECT_EQ(glGetAttribLocation(name, kCCAttributeNamePosition), kCCVertexAttrib_Position) << key;
        EXPECT_NE(program->getUniformLocationForName(kCCUniformMVPMatrix_s), -1) << key;
    }
    // An unknown key gives NULL instead of making a new program.
    EXPECT_EQ(CCShaderCache::sharedShaderCache()->programForKey("no such program"), nullptr);

    // Reloading keeps the objects (nodes hold them) and makes working programs again.
    CCGLProgram* before = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_Position_uColor);
    // After the reload the same object must hold a newly linked GL program, which the pointer
    // check and the link status confirm together.
    CCShaderCache::sharedShaderCache()->reloadDefaultShaders();
    EXPECT_EQ(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_Position_uColor), before);
    GLint linked = 0;
    glGetProgramiv(before->getProgram(), GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
}

TEST_F(GLTextureTest, BuiltInProgramsAreMadeOnceWhenFirstAskedFor)
{
    // The purge drops the shared cache, so the next sharedShaderCache call starts from a cache
    // that has handed nothing out yet.
    CCShaderCache::purgeSharedShaderCache();
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    CCGLProgram* first = cache->programForKey(kCCShader_PositionColor);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache->programForKey(kCCShader_PositionColor), first);
    // A reload keeps what was handed out; a program asked for only afterwards works too.
    cache->reloadDefaultShaders();
    EXPECT_EQ(cache->programForKey(kCCShader_PositionColor), first);
    // This program is asked for only after the reload and must still be distinct from the first
    // and linked.
    CCGLProgram* later = cache->programForKey(kCCShader_PositionTextureA8Color);
    ASSERT_NE(later, nullptr);
    EXPECT_NE(later, first);
    for (CCGLProgram* program : {first, later})
    {
        GLint linked = 0;
        glGetProgramiv(program->getProgram(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
    }
    // A game's program under a built-in key is the one handed out.
    CCGLProgram* own = new CCGLProgram();
    cache->addProgram(own, kCCShader_Position_uColor);
    EXPECT_EQ(cache->programForKey(kCCShader_Position_uColor), own);
    own->release();
    // The next test gets the built-in programs again.
    CCShaderCache::purgeSharedShaderCache();
}

TEST_F(GLTextureTest, ATextureDrawsWithTheBuiltInProgramUntilAGameSetsItsOwn)
{
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    const unsigned char pixel[4] = {255, 255, 255, 255};
    CCTexture2D* texture = new CCTexture2D();
    // One opaque white texel of size 1x1 is all these checks need.
    ASSERT_TRUE(texture->initWithData(pixel, kCCTexture2DPixelFormat_RGBA8888, 1, 1, CCSizeMake(1, 1)));
    // The built-in program is fetched only when asked for; a game's own program set before that wins.
    CCGLProgram* own = cache->programForKey(kCCShader_PositionTextureA8Color);
    texture->setShaderProgram(own);
    EXPECT_EQ(texture->getShaderProgram(), own);
    // Making the texture again gives it the built-in program again.
    ASSERT_TRUE(texture->initWithData(pixel, kCCTexture2DPixelFormat_RGBA8888, 1, 1, CCSizeMake(1, 1)));
    EXPECT_EQ(texture->getShaderProgram(), cache->programForKey(kCCShader_PositionTexture));
    texture->release();
}

TEST_F(GLTextureTest, UniformCacheSkipsRepeatedValuesButNeverAChange)
{
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_Position_uColor);
    ASSERT_NE(program, nullptr);
    program->use();
    GLint color = program->getUniformLocationForName("u_color");
    ASSERT_NE(color, -1);

    // Counts are compared with this baseline, since earlier draws may already have uploaded
    // uniforms on this shared program.
    unsigned int uploads = program->getUniformUploadCount();
    program->setUniformLocationWith4f(color, 0.1f, 0.2f, 0.3f, 0.4f);
    program->setUniformLocationWith4f(color, 0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(program->getUniformUploadCount(), uploads + 1);
    // A change in only the last component is enough to force an upload.
    program->setUniformLocationWith4f(color, 0.1f, 0.2f, 0.3f, 0.5f);
    EXPECT_EQ(program->getUniformUploadCount(), uploads + 2);

    GLfloat value[4] = {0, 0, 0, 0};
    // Reading the value back from GL shows that the last call really reached GL, not only the
    // cache.
    glGetUniformfv(program->getProgram(), color, value);
    EXPECT_FLOAT_EQ(value[3], 0.5f);

    // Locations that do not exist are ignored.
    program->setUniformLocationWith1f(-1, 3.0f);
    EXPECT_EQ(program->getUniformUploadCount(), uploads + 2);

    // The matrices follow the matrix stack; unchanged matrices are not sent again.
    program->setUniformsForBuiltins();
    unsigned int afterBuiltins = program->getUniformUploadCount();
    program->setUniformsForBuiltins();
    EXPECT_EQ(program->getUniformUploadCount(), afterBuiltins);
    // This moves the modelview one unit along x; the next SetUp reloads the identity, so later
    // tests do not inherit it.
    kmGLTranslatef(1, 0, 0);
    program->setUniformsForBuiltins();
    EXPECT_GT(program->getUniformUploadCount(), afterBuiltins);
    GLfloat mvp[16];
    glGetUniformfv(program->getProgram(), program->getUniformLocationForName(kCCUniformMVPMatrix_s), mvp);
    // The matrix is column-major, so element 12 is the x translation: the ortho over 0..40 maps x
    // to x * 2/40 - 1, and the shift of 1 gives -1 + 0.05 = -0.95.
    EXPECT_NEAR(mvp[12], -1 + 2.0f / kTexW, 1e-6);
}

TEST_F(GLTextureTest, ProgramsThatDoNotCompileOrLinkFailCleanly)
{
    CCGLProgram* program = new CCGLProgram();
    // The vertex stage uses an undeclared name, so compilation fails and init returns false before
    // any link.
    EXPECT_FALSE(program->initWithVertexShaderByteArray("void main() { gl_Position = undefined_thing; }",
                                                        "void main() { gl_FragColor = vec4(1.0); }"));
    program->release();

    program = new CCGLProgram();
    // Compiles, but the fragment stage reads a varying the vertex stage never writes.
    ASSERT_TRUE(program->initWithVertexShaderByteArray(
        "attribute vec4 a_position; void main() { gl_Position = a_position; }",
        "varying vec4 v_missing; void main() { gl_FragColor = v_missing; }"));
    // The fragment stage's varying has no vertex-stage counterpart, so only the link fails, after
    // which the program reports name 0.
    EXPECT_FALSE(program->link());
    EXPECT_EQ(program->getProgram(), 0u);
    program->release();
}

struct FormatCase
{
    CCTexture2DPixelFormat format;
    // tolerance is the allowed difference per channel, for formats whose expansion back to 8 bits
    // rounds.
    unsigned char expected[4]; // what the position-texture program draws from the texel
    int tolerance;
};

TEST_F(GLTextureTest, ImagesAreConvertedToTheDefaultAlphaPixelFormat)
{
    // One premultiplied texel: (0x90, 0x50, 0x20) at alpha 0xC0.
    unsigned char pixel[4] = {0x90, 0x50, 0x20, 0xC0};
    // Integer luminance with weights 299, 587 and 114 per thousand, with +500 to round: 144*299 +
    // 80*587 + 32*114 = 93664, plus 500 is 94164, and dividing by 1000 gives 94.
    unsigned char grey = (unsigned char)((0x90 * 299 + 0x50 * 587 + 0x20 * 114 + 500) / 1000);
    // The 4-bit formats keep the high nibble and repeat it (0x90 gives 0x99); RGB5A1 keeps 0x90 >>
    // 3 = 18, which expands to 18 * 255 / 31, about 148 = 0x94; RGB565 green keeps 80 >> 2 = 20,
    // which expands to about 81 = 0x51; formats without alpha draw 0xFF, and A8 keeps only alpha.
    const FormatCase cases[] = {
        {kCCTexture2DPixelFormat_RGBA8888, {0x90, 0x50, 0x20, 0xC0}, 0},
        {kCCTexture2DPixelFormat_RGBA4444, {0x99, 0x55, 0x22, 0xCC}, 0},
        {kCCTexture2DPixelFormat_RGB5A1, {0x94, 0x52, 0x21, 0xFF}, 1},
        {kCCTexture2DPixelFormat_RGB565, {0x94, 0x51, 0x21, 0xFF}, 1},
        {kCCTexture2DPixelFormat_RGB888, {0x90, 0x50, 0x20, 0xFF}, 0},
        {kCCTexture2DPixelFormat_A8, {0, 0, 0, 0xC0}, 0},
        {kCCTexture2DPixelFormat_I8, {grey, grey, grey, 0xFF}, 0},
        {kCCTexture2DPixelFormat_AI88, {grey, grey, grey, 0xC0}, 0},
    };
    for (const FormatCase& c : cases)
    {
        // The format must be set before initWithImage, which reads it when it converts the image.
        CCTexture2D::setDefaultAlphaPixelFormat(c.format);
        CCImage* image = new CCImage();
        ASSERT_TRUE(image->initWithImageData(pixel, 4, CCImage::kFmtRawData, 1, 1, 8));
        CCTexture2D* texture = new CCTexture2D();
        ASSERT_TRUE(texture->initWithImage(image)) << c.format;
        EXPECT_EQ(texture->getPixelFormat(), c.format);

        glClearColor(0, 0, 0, 0);
        // Clearing before each case keeps the previous case's quad from showing through.
        glClear(GL_COLOR_BUFFER_BIT);
        texture->drawInRect(CCRectMake(0, 0, kTexW, kTexH));
        ccColor4B p = m_pView->readPixel(kTexW / 2, kTexH / 2);
        EXPECT_NEAR(p.r, c.expected[0], c.tolerance) << texture->stringForFormat();
        EXPECT_NEAR(p.g, c.expected[1], c.tolerance) << texture->stringForFormat();
        EXPECT_NEAR(p.b, c.expected[2], c.tolerance) << texture->stringForFormat();
        EXPECT_NEAR(p.a, c.expected[3], c.tolerance) << texture->stringForFormat();
        texture->release();
        image->release();
    }

    // Images without alpha are uploaded as RGB888 whatever the default alpha format.
    CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_A8);
    std::string path = m_dir + "opaque.png";
    {
        CCImage* image = quadrantImage();
        // Saved without alpha, read back as an RGB image.
        ASSERT_TRUE(image->saveToFile(path.c_str(), true));
        image->release();
    }
    CCTexture2D* opaque = CCTextureCache::sharedTextureCache()->addImage(path.c_str());
    ASSERT_NE(opaque, nullptr);
    EXPECT_EQ(opaque->getPixelFormat(), kCCTexture2DPixelFormat_RGB888);
    // 24 bits is three 8-bit channels with no alpha.
    EXPECT_EQ(opaque->bitsPerPixelForFormat(), 24u);
    EXPECT_FALSE(opaque->hasPremultipliedAlpha());
}

TEST_F(GLTextureTest, TexturesLargerThanTheGLLimitAreRefused)
{
    int maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    ASSERT_GT(maxSize, 0);
    ASSERT_LT(maxSize, 65535);
    // The row is one texel wider than GL allows; a limit of 8192, for instance, gives 8193 x 4 =
    // 32772 bytes.
    std::vector<unsigned char> row((size_t)(maxSize + 1) * 4, 0xff);
    CCImage* image = new CCImage();
    ASSERT_TRUE(
        image->initWithImageData(row.data(), (int)row.size(), CCImage::kFmtRawData, maxSize + 1, 1, 8));
    CCTexture2D* texture = new CCTexture2D();
    EXPECT_FALSE(texture->initWithImage(image));
    // Name 0 shows that no GL texture was left behind by the refused upload.
    EXPECT_EQ(texture->getName(), 0u);
    texture->release();
    // The cache refuses the image as well and stores nothing under the key.
    EXPECT_EQ(CCTextureCache::sharedTextureCache()->addUIImage(image, "too-big"), nullptr);
    EXPECT_EQ(CCTextureCache::sharedTextureCache()->textureForKey("too-big"), nullptr);
    image->release();
}

TEST_F(GLTextureTest, CacheLoadsEachFileOnceAndRemovesWhatNothingElseHolds)
{
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    // Starting empty makes the snapshot counts below refer only to this test's textures.
    cache->removeAllTextures();

    std::string a = m_dir + "a.png", b = m_dir + "b.png";
    CCImage* image = quadrantImage();
    ASSERT_TRUE(image->saveToFile(a.c_str(), false));
    // Both files have the same content; the cache still keys them by path and gives two textures.
    ASSERT_TRUE(image->saveToFile(b.c_str(), false));
    image->release();

    CCTexture2D* ta = cache->addImage(a.c_str());
    CCTexture2D* tb = cache->addImage(b.c_str());
    ASSERT_NE(ta, nullptr);
    ASSERT_NE(tb, nullptr);
    EXPECT_NE(ta, tb);
    EXPECT_EQ(cache->addImage(a.c_str()), ta);
    EXPECT_EQ(cache->textureForKey(a.c_str()), ta);
    // The snapshot is autoreleased: drain it before counting references below.
    CCPoolManager::sharedPoolManager()->push();
    EXPECT_EQ(cache->snapshotTextures()->count(), 2u);
    CCPoolManager::sharedPoolManager()->pop();

    // Missing and undecodable files give NULL and leave nothing in the cache.
    std::string junk = m_dir + "junk.png";
    FILE* fp = fopen(junk.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    fputs("not an image at all", fp);
    fclose(fp);
    EXPECT_EQ(cache->addImage((m_dir + "missing.png").c_str()), nullptr);
    EXPECT_EQ(cache->addImage(junk.c_str()), nullptr);
    EXPECT_EQ(cache->textureForKey(junk.c_str()), nullptr);
    CCPoolManager::sharedPoolManager()->push();
    EXPECT_EQ(cache->snapshotTextures()->count(), 2u);
    CCPoolManager::sharedPoolManager()->pop();

    // Only textures that nothing but the cache holds go.
    ta->retain();
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->textureForKey(a.c_str()), ta);
    EXPECT_EQ(cache->textureForKey(b.c_str()), nullptr);

    // A texture added under a key as well goes under every key.
    CCImage* other = quadrantImage();
    CCTexture2D* keyed = cache->addUIImage(other, "keyed");
    ASSERT_NE(keyed, nullptr);
    // A second add under the same key returns the cached texture, not a new one.
    EXPECT_EQ(cache->addUIImage(other, "keyed"), keyed);
    other->release();
    cache->removeTexture(ta);
    EXPECT_EQ(cache->textureForKey(a.c_str()), nullptr);
    // The count left is this test's own retain from 617, released on the next line.
    EXPECT_EQ(ta->retainCount(), 1u);
    ta->release();
    cache->removeTextureForKey("keyed");
    EXPECT_EQ(cache->textureForKey("keyed"), nullptr);
    // By now every texture has gone, so the dump runs on an empty cache.
    cache->dumpCachedTextureInfo();
}

// The purges name what they drop: a texture held outside the cache is listed but stays until the
// full purge, which reports it as a leak.
TEST_F(GLTextureTest, PurgesLogWhatTheyDropAndWhatLeaks)
{
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    cache->removeAllTextures();
    CCImage* image = quadrantImage();
    // The textures' autoreleases are drained, so that only the cache and the holder retain them.
    CCPoolManager::sharedPoolManager()->push();
    CCTexture2D* held = cache->addUIImage(image, "held");
    ASSERT_NE(held, nullptr);
    ASSERT_NE(cache->addUIImage(image, "loose"), nullptr);
    held->retain();
    CCPoolManager::sharedPoolManager()->pop();
    image->release();

    testing::internal::CaptureStdout();
    cache->removeUnusedTextures();
    std::string unusedLog = testing::internal::GetCapturedStdout();
    // removeUnusedTextures logs every texture it looks at and adds a removing line only for those
    // it drops.
    EXPECT_NE(unusedLog.find("cocos2d: CCTextureCache: texture: held\n"), std::string::npos) << unusedLog;
    EXPECT_NE(unusedLog.find("cocos2d: CCTextureCache: texture: loose\n"), std::string::npos) << unusedLog;
    EXPECT_NE(unusedLog.find("cocos2d: CCTextureCache: removing unused texture: loose\n"), std::string::npos);
    EXPECT_EQ(unusedLog.find("removing unused texture: held"), std::string::npos) << unusedLog;
    EXPECT_EQ(cache->textureForKey("held"), held);
    EXPECT_EQ(cache->textureForKey("loose"), nullptr);

    testing::internal::CaptureStdout();
    cache->removeAllTextures();
    std::string allLog = testing::internal::GetCapturedStdout();
    // The whole captured output must equal this one line, so nothing else is printed and loose,
    // already gone, is not mentioned.
    EXPECT_EQ("Cocos2d: cocos2d: CCTextureCache: texture leak: held\n", allLog);
    EXPECT_EQ(cache->textureForKey("held"), nullptr);
    // After the full purge only the test's own retain remains, and the release below drops it.
    EXPECT_EQ(held->retainCount(), 1u);
    held->release();

    // An empty cache logs nothing.
    testing::internal::CaptureStdout();
    cache->removeUnusedTextures();
    cache->removeAllTextures();
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
}
