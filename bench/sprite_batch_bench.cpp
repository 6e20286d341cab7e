// 10,000 sprites from one sheet, each moving every frame, rendered headless, three ways in one
// run: in a sprite batch node, as plain sprites drawing themselves, and by a raw OpenGL ES 2
// program that draws the same 10,000 textured quads from one buffer. A frame is the whole of
// it: move, draw, and wait for the renderer to finish. Prints the frame-time ratios to the raw
// program at the end.
#include "CCEGLView.h"
#include "cocoa/CCAutoreleasePool.h"
#include "kazmath/GL/matrix.h"
#include "kazmath/kazmath.h"
#include "platform/CCImage.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>
#include <unistd.h>

using namespace cocos2d;
using namespace benchsupport;

namespace
{

// The raw program indexes vertices with GLushort, so its 4 * kSprites vertices must stay below
// 65536; that limits kSprites to 16384 at most.
const int kSprites = 10000;
const int kViewW = 512;
const int kViewH = 512;
// Half of this (8) is the half-size of each raw quad, and the same value keeps sprite centres at
// least one frame away from the view edges.
const int kFrameSize = 16;
const int kFramesInSheet = 16; // a 4x4 grid of 16x16 frames in a 64x64 sheet

// Where sprite i is in frame f: a small circle around a fixed point, a different phase each.
inline void spritePosition(int i, int frame, float* x, float* y)
{
    // The phase advances 0.05 radians per frame, giving a full circle about every 126 frames. The
    // centre x is (i * 53) % 480 + 16 and the centre y is (i * 97) % 480 + 16, so sprite 10
    // circles (66, 26) at a radius of 12.
    float phase = frame * 0.05f + (float)i * 0.37f;
    *x = (float)((i * 53) % (kViewW - 2 * kFrameSize) + kFrameSize) + 12.0f * cosf(phase);
    *y = (float)((i * 97) % (kViewH - 2 * kFrameSize) + kFrameSize) + 12.0f * sinf(phase);
}

// The sheet: 16 frames of different colours, with the property list that names them.
std::string writeSheet()
{
    // mkdtemp rewrites the trailing X's in place, so the pattern has to be a writable local array.
    char pattern[] = "/tmp/kestrel_sprite_bench_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made)
    {
        return std::string();
    }
    std::string dir = std::string(made) + "/";

    std::vector<unsigned char> pixels(64 * 64 * 4);
    for (int y = 0; y < 64; y++)
    {
        for (int x = 0; x < 64; x++)
        {
            int cell = (y / kFrameSize) * 4 + x / kFrameSize;
            unsigned char* p = &pixels[(y * 64 + x) * 4];
            // The first row and column of each cell are white, for example every pixel with x = 16
            // or y = 0.
            bool border = x % kFrameSize == 0 || y % kFrameSize == 0;
            p[0] = (unsigned char)(border ? 255 : 40 + cell * 13);
            p[1] = (unsigned char)(border ? 255 : 200 - cell * 11);
            p[2] = (unsigned char)(border ? 255 : (cell * 37) % 256);
            // Pixels whose x + y is a multiple of 7 are transparent, so blending sees both clear
            // and opaque texels.
            p[3] = (unsigned char)((x + y) % 7 == 0 ? 0 : 255);
        }
    }
    CCImage* image = new CCImage();
    bool ok = image->initWithImageData(pixels.data(), (int)pixels.size(), CCImage::kFmtRawData, 64, 64, 8) &&
              image->saveToFile((dir + "sheet.png").c_str(), false);
    image->release();
    if (!ok)
    {
        return std::string();
    }

    // Frame fi.png covers column i % 4 and row i / 4 of the sheet, so f6 is {{32,16},{16,16}}.
    std::string plist =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>frames</key><dict>";
    for (int i = 0; i < kFramesInSheet; i++)
    {
        char entry[256];
        snprintf(
            entry, sizeof(entry),
            "<key>f%d.png</key><dict><key>frame</key><string>{{%d,%d},{16,16}}</string><key>offset</key>"
            "<string>{0,0}</string><key>rotated</key><false/><key>sourceSize</key><string>{16,16}</string>"
            "</dict>",
            i, (i % 4) * kFrameSize, (i / 4) * kFrameSize);
        plist += entry;
    }
    plist += "</dict><key>metadata</key><dict><key>format</key><integer>2</integer><key>textureFileName</key>"
             "<string>sheet.png</string></dict></dict></plist>\n";
    FILE* f = fopen((dir + "sheet.plist").c_str(), "wb");
    if (!f)
    {
        return std::string();
    }
    fwrite(plist.data(), 1, plist.size(), f);
    fclose(f);
    // This returns the path of the plist itself, not the directory; an empty string means failure.
    return dir + "sheet.plist";
}

// The view, the projection and the sheet, once per process.
bool setUp()
{
    // The state logic matches the skeleton benchmark: -1 is set before any work so a failure is
    // never retried. The projection, viewport and clear colour are applied again on every
    // successful call.
    static int state = 0;
    if (state == 0)
    {
        state = -1;
        CCEGLView::setStartupOptions(true, kViewW, kViewH);
        if (!CCEGLView::sharedOpenGLView())
        {
            return false;
        }
        std::string plist = writeSheet();
        if (plist.empty())
        {
            return false;
        }
        // This registers f0.png to f15.png in the shared frame cache, where buildScene and
        // buildRaw look them up by name.
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(plist.c_str());
        CCPoolManager::sharedPoolManager()->push();
        state = 1;
    }
    if (state == 1)
    {
        kmMat4 ortho;
        kmGLMatrixMode(KM_GL_PROJECTION);
        kmMat4OrthographicProjection(&ortho, 0, (float)kViewW, 0, (float)kViewH, -1, 1);
        kmGLLoadMatrix(&ortho);
        kmGLMatrixMode(KM_GL_MODELVIEW);
        kmGLLoadIdentity();
        glViewport(0, 0, kViewW, kViewH);
        glClearColor(0, 0, 0, 1);
    }
    return state == 1;
}

// The sprites of the scene under a root node: a batch node, or a plain node.
CCNode* buildScene(bool batched)
{
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    CCNode* root = NULL;
    if (batched)
    {
        // The texture of f0.png is the whole sheet shared by all 16 frames, so the batch node
        // accepts every sprite.
        CCTexture2D* texture = frames->spriteFrameByName("f0.png")->getTexture();
        // A capacity of kSprites means the batch node never grows while the scene is built.
        root = CCSpriteBatchNode::createWithTexture(texture, kSprites);
    }
    else
    {
        root = CCNode::create();
    }
    // The root is retained so it outlives the autorelease pool; runScene's static map then keeps
    // it for the process.
    root->retain();
    for (int i = 0; i < kSprites; i++)
    {
        char name[16];
        // Sprite i shows frame i % 16, the same cell buildRaw gives to quad i.
        snprintf(name, sizeof(name), "f%d.png", i % kFramesInSheet);
        CCSprite* sprite = CCSprite::createWithSpriteFrameName(name);
        root->addChild(sprite);
    }
    return root;
}

// Children are in the order they were added, so child i is moved to the same point that drawRaw
// gives to quad i.
void moveSprites(CCNode* root, int frame)
{
    CCArray* children = root->getChildren();
    for (int i = 0; i < kSprites; i++)
    {
        float x, y;
        spritePosition(i, frame, &x, &y);
        static_cast<CCSprite*>(children->objectAtIndex(i))->setPosition(CCPoint(x, y));
    }
}

// Sprites are created without a position; they are first placed by moveSprites inside the loop,
// before their first draw.
void runScene(benchmark::State& state, bool batched)
{
    if (!setUp())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    // There is one scene per kind, built once and reused across repetitions. operator[] inserts
    // NULL on the first lookup, and that is what the test sees as not yet built.
    static std::map<bool, CCNode*> scenes;
    if (!scenes[batched])
    {
        scenes[batched] = buildScene(batched);
    }
    CCNode* root = scenes[batched];

    // The frame count restarts at 0 in each repetition, so every repetition replays the same
    // positions.
    int frame = 0;
    for (auto _ : state)
    {
        glClear(GL_COLOR_BUFFER_BIT);
        moveSprites(root, frame++);
        root->visit();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
}

// The raw program: position, colour and texture coordinates per vertex, one matrix.
const char* kRawVertexShader = "attribute vec4 a_position;\n"
                               "attribute vec4 a_color;\n"
                               "attribute vec2 a_texCoord;\n"
                               "uniform mat4 u_mvp;\n"
                               "varying lowp vec4 v_color;\n"
                               "varying mediump vec2 v_texCoord;\n"
                               "void main()\n"
                               "{\n"
                               "    gl_Position = u_mvp * a_position;\n"
                               "    v_color = a_color;\n"
                               "    v_texCoord = a_texCoord;\n"
                               "}\n";
// The vertex colour multiplies the texel; with all-255 colours the texel is drawn unchanged.
const char* kRawFragmentShader = "precision lowp float;\n"
                                 "varying vec4 v_color;\n"
                                 "varying vec2 v_texCoord;\n"
                                 "uniform sampler2D u_texture;\n"
                                 "void main()\n"
                                 "{\n"
                                 "    gl_FragColor = v_color * texture2D(u_texture, v_texCoord);\n"
                                 "}\n";

// This is 12 + 4 + 8 = 24 bytes with no padding, because every field is naturally aligned; the
// attribute pointers in drawRaw rely on these offsets.
struct Vertex
{
    GLfloat x, y, z;
    GLubyte r, g, b, a;
    GLfloat u, v;
};

// buffers[0] holds the vertices and buffers[1] the indices. texture is the engine's GL name and is
// not owned here. u0, v0, u1 and v1 hold each sprite's texture rectangle, computed once.
struct RawScene
{
    GLuint program = 0;
    GLuint buffers[2] = {0, 0};
    GLint mvp = -1;
    GLint sampler = -1;
    GLuint texture = 0;
    std::vector<Vertex> vertices;
    std::vector<float> u0, v0, u1, v1;
};

// This returns 0 when compilation fails, which buildRaw treats as failure.
GLuint compile(GLenum type, const char* source)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, NULL);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    return ok ? shader : 0;
}

RawScene* buildRaw()
{
    RawScene* raw = new RawScene();
    GLuint vs = compile(GL_VERTEX_SHADER, kRawVertexShader);
    GLuint fs = compile(GL_FRAGMENT_SHADER, kRawFragmentShader);
    if (!vs || !fs)
    {
        // NULL makes BM_RawProgram skip, and because its result is kept in a static, the build is
        // not tried again.
        return NULL;
    }
    raw->program = glCreateProgram();
    glAttachShader(raw->program, vs);
    glAttachShader(raw->program, fs);
    // Attribute locations take effect only if bound before linking; indices 0, 1 and 2 match the
    // glVertexAttribPointer calls in drawRaw.
    glBindAttribLocation(raw->program, 0, "a_position");
    glBindAttribLocation(raw->program, 1, "a_color");
    glBindAttribLocation(raw->program, 2, "a_texCoord");
    glLinkProgram(raw->program);
    // Uniform locations can only be looked up after the link.
    raw->mvp = glGetUniformLocation(raw->program, "u_mvp");
    raw->sampler = glGetUniformLocation(raw->program, "u_texture");

    // The same sheet texture and frame rectangles as the sprites.
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    CCTexture2D* texture = frames->spriteFrameByName("f0.png")->getTexture();
    raw->texture = texture->getName();
    // Dividing by the texture size gives normalized coordinates. Cell 5 on the 64x64 sheet is
    // column 1 and row 1, so u0 = 16 / 64 = 0.25, u1 = 0.5, v0 = 0.25 and v1 = 0.5.
    float w = (float)texture->getPixelsWide();
    float h = (float)texture->getPixelsHigh();
    for (int i = 0; i < kSprites; i++)
    {
        int cell = i % kFramesInSheet;
        raw->u0.push_back((cell % 4) * kFrameSize / w);
        raw->u1.push_back(((cell % 4) + 1) * kFrameSize / w);
        raw->v0.push_back((cell / 4) * kFrameSize / h);
        raw->v1.push_back(((cell / 4) + 1) * kFrameSize / h);
    }

    // Four vertices per sprite, all rewritten every frame.
    raw->vertices.resize(kSprites * 4);
    std::vector<GLushort> indices(kSprites * 6);
    for (int i = 0; i < kSprites; i++)
    {
        // The largest base is 9999 * 4 = 39996, which fits in a GLushort.
        GLushort base = (GLushort)(i * 4);
        // With corners in tl, bl, tr, br order, the triangles (tl, bl, tr) and (br, tr, bl) are
        // both counterclockwise on screen.
        GLushort quad[6] = {base,
                            (GLushort)(base + 1),
                            (GLushort)(base + 2),
                            (GLushort)(base + 3),
                            (GLushort)(base + 2),
                            (GLushort)(base + 1)};
        std::copy(quad, quad + 6, &indices[i * 6]);
    }
    glGenBuffers(2, raw->buffers);
    glBindBuffer(GL_ARRAY_BUFFER, raw->buffers[0]);
    // The vertex buffer is allocated empty at its full size; drawRaw fills it with glBufferSubData
    // every frame.
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(raw->vertices.size() * sizeof(Vertex)), NULL, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, raw->buffers[1]);
    // The indices never change, so they are uploaded only once.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(indices.size() * sizeof(GLushort)), indices.data(),
                 GL_STATIC_DRAW);
    // Unbinding keeps the engine's later draws from picking up these buffers.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return raw;
}

void drawRaw(RawScene* raw, int frame)
{
    // Every quad moves: its four corners are written again, colours and texture coordinates too.
    const float half = kFrameSize / 2.0f;
    for (int i = 0; i < kSprites; i++)
    {
        float x, y;
        spritePosition(i, frame, &x, &y);
        Vertex* q = &raw->vertices[i * 4];
        // tl, bl, tr, br, as the sprites' quads.
        q[0] = {x - half, y + half, 0, 255, 255, 255, 255, raw->u0[i], raw->v0[i]};
        q[1] = {x - half, y - half, 0, 255, 255, 255, 255, raw->u0[i], raw->v1[i]};
        q[2] = {x + half, y + half, 0, 255, 255, 255, 255, raw->u1[i], raw->v0[i]};
        q[3] = {x + half, y - half, 0, 255, 255, 255, 255, raw->u1[i], raw->v1[i]};
    }

    // setUp loaded an identity modelview, so the projection alone maps pixel positions to clip
    // space.
    kmMat4 projection;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);

    glUseProgram(raw->program);
    glUniformMatrix4fv(raw->mvp, 1, GL_FALSE, projection.mat);
    glUniform1i(raw->sampler, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, raw->texture);
    glEnable(GL_BLEND);
    // This is the blend function for colours premultiplied by alpha.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    glBindBuffer(GL_ARRAY_BUFFER, raw->buffers[0]);
    // The whole vertex array goes up every frame: 10000 * 4 * 24 = 960000 bytes.
    glBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)(raw->vertices.size() * sizeof(Vertex)),
                    raw->vertices.data());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, raw->buffers[1]);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), (GLvoid*)offsetof(Vertex, x));
    // Colours are normalized unsigned bytes, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), (GLvoid*)offsetof(Vertex, r));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), (GLvoid*)offsetof(Vertex, u));
    // The draw covers 6 indices per quad, 60000 in total.
    glDrawElements(GL_TRIANGLES, kSprites * 6, GL_UNSIGNED_SHORT, (GLvoid*)0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void BM_RawProgram(benchmark::State& state)
{
    if (!setUp())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    // The static builds the raw scene once; a NULL from the first build is kept, so later
    // repetitions skip at once.
    static RawScene* raw = buildRaw();
    if (!raw)
    {
        state.SkipWithError("the raw program did not compile");
        return;
    }
    int frame = 0;
    for (auto _ : state)
    {
        glClear(GL_COLOR_BUFFER_BIT);
        drawRaw(raw, frame++);
        glFinish();
    }
    // The engine's state cache must not believe its program or bindings are still current.
    ccGLInvalidateStateCache();
    state.SetItemsProcessed(state.iterations() * kSprites);
}

void BM_BatchNode(benchmark::State& state)
{
    // Invalidating after the engine scenes too means whichever benchmark the random interleaving
    // runs next re-binds everything it uses.
    runScene(state, true);
    ccGLInvalidateStateCache();
}

void BM_SpritesWithoutBatchNode(benchmark::State& state)
{
    runScene(state, false);
    ccGLInvalidateStateCache();
}

// Interleaved at random between the three, and judged by the fastest repetition: load on the
// machine only ever adds time.
void frameRuns(benchmark::internal::Benchmark* b)
{
    // Real time is used because glFinish blocks the main thread while the renderer works.
    b->Repetitions(8)->MinTime(0.3)->UseRealTime()->Unit(benchmark::kMillisecond)->Apply(keepFastest);
}

BENCHMARK(BM_RawProgram)->Apply(frameRuns);
BENCHMARK(BM_BatchNode)->Apply(frameRuns);
BENCHMARK(BM_SpritesWithoutBatchNode)->Apply(frameRuns);

} // namespace

int main(int argc, char** argv)
{
    if (!initializeInterleaved(argc, argv))
    {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // A value that is not above zero is treated below as a scene that did not run.
    double raw = reporter.fastest["BM_RawProgram"];
    double batch = reporter.fastest["BM_BatchNode"];
    double plain = reporter.fastest["BM_SpritesWithoutBatchNode"];
    // If any scene is missing, no ratios are printed.
    if (raw <= 0 || batch <= 0 || plain <= 0)
    {
        std::printf("ratios: not all three scenes ran\n");
        return 0;
    }
    // The limit here is 1.5; for example, 6 ms against 4.5 ms gives 1.33.
    printAtMost("frame time, batch node / raw program", batch / raw, 1.5);
    // This ratio is printed for information only, without a limit.
    std::printf("frame time, sprites without batch node / raw program: %.3f\n", plain / raw);
    // The renderer's own threads do most of a frame's work; the main thread's share shows what
    // the engine adds on top of the raw program.
    double rawCpu = reporter.fastestCpu["BM_RawProgram"];
    // The main-thread ratios are printed only when the divisor is above zero.
    if (rawCpu > 0)
    {
        std::printf("main-thread time, batch node / raw program: %.3f\n",
                    reporter.fastestCpu["BM_BatchNode"] / rawCpu);
        std::printf("main-thread time, sprites without batch node / raw program: %.3f\n",
                    reporter.fastestCpu["BM_SpritesWithoutBatchNode"] / rawCpu);
    }
    return 0;
}
