// Offscreen frames: nothing shows them, so the view itself must keep the renderer from queueing
// frame after frame while the game runs ahead; a heavy atlas redrawn every frame must leave the
// resident size flat, and each frame must still show what it drew.
#include "gl_support.h"

#include "ccTypes.h"
#include "platform/CCProcessHeap.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"

#include <cstdio>
#include <cstring>
#include <vector>

using namespace cocos2d;

namespace
{

const int kFrameW = 960;
const int kFrameH = 640;
const unsigned int kQuads = 10000;

long residentKiB()
{
    return long(CCProcessHeap::residentBytes() / 1024);
}

ccV3F_C4B_T2F_Quad quadAt(float x, float y, float side, GLubyte green)
{
    ccV3F_C4B_T2F_Quad q;
    memset(&q, 0, sizeof(q));
    ccColor4B c = {255, green, 0, 255};
    q.bl.vertices = vertex3(x, y, 0);
    q.br.vertices = vertex3(x + side, y, 0);
    q.tl.vertices = vertex3(x, y + side, 0);
    q.tr.vertices = vertex3(x + side, y + side, 0);
    q.bl.colors = q.br.colors = q.tl.colors = q.tr.colors = c;
    q.bl.texCoords = tex2(0, 0);
    q.br.texCoords = tex2(1, 0);
    q.tl.texCoords = tex2(0, 1);
    q.tr.texCoords = tex2(1, 1);
    return q;
}

TEST(HeadlessFrames, AnAtlasRedrawnEveryFrameKeepsTheResidentSizeFlat)
{
    // A sanitizer's quarantine holds freed memory, so there the resident size says nothing.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const bool measureResidentSize = false;
#else
    const bool measureResidentSize = true;
#endif
    CCEGLView* view = gltest::headlessView(kFrameW, kFrameH);
    GLTEST_REQUIRE_VIEW(view);
    gltest::pixelProjection(kFrameW, kFrameH);

    std::vector<unsigned char> white(16 * 16 * 4, 255);
    CCTexture2D* texture = new CCTexture2D();
    ASSERT_TRUE(
        texture->initWithData(white.data(), kCCTexture2DPixelFormat_RGBA8888, 16, 16, CCSizeMake(16, 16)));
    CCTextureAtlas* atlas = CCTextureAtlas::createWithTexture(texture, kQuads);
    ASSERT_NE(atlas, nullptr);
    atlas->retain();
    for (unsigned int i = 0; i < kQuads; i++)
    {
        ccV3F_C4B_T2F_Quad q = quadAt((float)(i * 37 % (kFrameW - 128)), (float)(i * 53 % (kFrameH - 128)), 16, 0);
        atlas->insertQuad(&q, i);
    }
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor);
    ASSERT_NE(program, nullptr);

    long warm = 0;
    const int kWarmFrames = 20;
    const int kFrames = 140;
    for (int frame = 0; frame < kFrames; frame++)
    {
        // Every quad moves, so the atlas uploads all of them each frame.
        ccV3F_C4B_T2F_Quad* quads = atlas->getQuads();
        for (unsigned int i = 0; i < kQuads; i++)
        {
            float shift = (frame % 2) ? 1.0f : -1.0f;
            quads[i].bl.vertices.x += shift;
            quads[i].br.vertices.x += shift;
            quads[i].tl.vertices.x += shift;
            quads[i].tr.vertices.x += shift;
        }
        atlas->setDirty(true);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        program->use();
        program->setUniformsForBuiltins();
        atlas->drawQuads();
        view->swapBuffers();
        if (frame == kWarmFrames)
        {
            warm = residentKiB();
        }
    }
    long after = residentKiB();
    if (measureResidentSize)
    {
        ASSERT_GT(warm, 0);
        // One frame of this atlas is a few MiB in the driver; 120 queued frames would be hundreds.
        EXPECT_LT(after - warm, 48 * 1024)
            << "resident size went from " << warm << " KiB to " << after << " KiB";
    }

    // The last frame is there to read: a corner no quad covers is black, a quad's inside is lit.
    GLubyte pixel[4] = {1, 1, 1, 1};
    glReadPixels(kFrameW - 2, kFrameH - 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 0);
    glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);

    atlas->release();
    texture->release();
}

} // namespace
