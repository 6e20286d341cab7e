// Grid effects drawn headless: pixels of effects whose geometry is known (and of two transitions
// built on them), grids refused for bad sizes, the GL state a grid restores, grids inside a render
// texture and a scissor clip, CCStopGrid/CCReuseGrid in sequences, seeded tile orders, and the
// camera and spline actions.
#include "CCClock.h"
#include "engine/gl_support.h"

#include "CCApplication.h"
#include "cocos2d.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace cocos2d;

namespace
{

// These are the window's size in pixels and, with exact fit onto a view of the same size, also in
// points.
const int kGridW = 480;
const int kGridH = 320;

// These are the four GL_VIEWPORT integers (x, y, width, height), compared element by element to
// check that drawing restored them.
struct Viewport
{
    GLint v[4];
    bool operator==(const Viewport& o) const
    {
        return v[0] == o.v[0] && v[1] == o.v[1] && v[2] == o.v[2] && v[3] == o.v[3];
    }
};

Viewport currentViewport()
{
    Viewport vp;
    glGetIntegerv(GL_VIEWPORT, vp.v);
    return vp;
}

GLint currentFramebuffer()
{
    GLint fbo = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
    return fbo;
}

// A headless 480x320 view (one pixel per point), the default 3D projection, a manual clock.
class GridFixture : public ::testing::Test
{
protected:
    // The manual clock is installed before anything reads time. The pool pushed here collects the
    // test's autoreleased objects until TearDown pops it. The director's end followed by a main
    // loop finishes whatever director state an earlier test left.
    void SetUp() override
    {
        CCClock::setCurrent(&clock);
        clock.set(50.0);
        CCPoolManager::sharedPoolManager()->push();
        CCDirector::sharedDirector()->end();
        CCDirector::sharedDirector()->mainLoop();
        view = gltest::headlessView(kGridW, kGridH);
        GLTEST_REQUIRE_VIEW(view);
        app.reset(new gltest::QuietApp());
        // A 480x320 design on a 480x320 view gives scale 1, so pixel and point coordinates
        // coincide.
        view->setDesignResolutionSize(kGridW, kGridH, kResolutionExactFit);
        director = CCDirector::sharedDirector();
        director->setOpenGLView(view);
        director->setProjection(kCCDirectorProjection3D);
    }

    void TearDown() override
    {
        // Nodes that ran actions outside the scene and the action manager hold each other; the
        // director's end only cleans up the scene's own nodes.
        if (director)
        {
            director->getActionManager()->removeAllActions();
        }
        // Popping the pool releases what the test autoreleased. This happens after the actions are
        // removed, so the nodes are no longer held through them.
        CCPoolManager::sharedPoolManager()->pop();
        if (director)
        {
            // The end is followed by a main loop so that the scene is torn down while the view and
            // the application still exist.
            director->end();
            director->mainLoop();
        }
        app.reset();
        // The clock is detached last, after everything that could read it is gone.
        CCClock::setCurrent(NULL);
    }

    // This runs one frame that is `seconds` long: the clock moves first, so the main loop sees
    // exactly that time step.
    void frame(double seconds)
    {
        clock.advance(seconds);
        director->mainLoop();
    }

    // A scene of one colour, running, optionally with a node in it.
    CCScene* runColourScene(const ccColor4B& colour, CCNode* child = NULL)
    {
        // runWithScene is only for the first scene; later calls replace the running one. The frame
        // that follows puts the new scene on screen.
        CCScene* scene = colourScene(colour, child);
        if (director->getRunningScene())
        {
            director->replaceScene(scene);
        }
        else
        {
            director->runWithScene(scene);
        }
        frame(1.0 / 60);
        return scene;
    }

    // The full-window layer goes in first, so the optional child is drawn over it.
    static CCScene* colourScene(const ccColor4B& colour, CCNode* child = NULL)
    {
        CCScene* scene = CCScene::create();
        scene->addChild(CCLayerColor::create(colour));
        if (child)
        {
            scene->addChild(child);
        }
        return scene;
    }

    ccColor4B pixel(int x, int y) { return view->readPixel(x, y); }

    // The colour only: blending leaves the framebuffer's alpha below opaque, which nothing shows.
    static void expectRGB(const ccColor4B& p, int r, int g, int b, int tol)
    {
        EXPECT_NEAR(r, p.r, tol);
        EXPECT_NEAR(g, p.g, tol);
        EXPECT_NEAR(b, p.b, tol);
    }

    // White pixels of row y between x0 and x1.
    int whiteRun(int y, int x0, int x1)
    {
        int n = 0;
        for (int x = x0; x < x1; x++)
        {
            ccColor4B p = pixel(x, y);
            if (p.r > 200 && p.g > 200 && p.b > 200)
            {
                n++;
            }
        }
        return n;
    }

    // The whole window is read as RGBA, 480 * 320 * 4 = 614400 bytes, so that two frames can be
    // compared byte for byte.
    std::vector<unsigned char> captureFrame()
    {
        std::vector<unsigned char> f((size_t)kGridW * kGridH * 4);
        EXPECT_TRUE(view->readPixels(0, 0, kGridW, kGridH, f.data()));
        return f;
    }

    // This clock only moves through frame(), so every time step the tests use is exact.
    CCManualClock clock;
    std::unique_ptr<gltest::QuietApp> app;
    CCEGLView* view = nullptr;
    CCDirector* director = nullptr;
};

// -- Transitions whose pixels are known ------------------------------------------------------

TEST_F(GridFixture, FadeShowsItsColourAtHalfTimeAndAMixAtAQuarter)
{
    runColourScene(ccc4(200, 0, 0, 255));
    CCScene* in = colourScene(ccc4(0, 0, 200, 255));
    director->replaceScene(CCTransitionFade::create(1.0f, in, ccc3(255, 255, 255)));
    // Two short frames let the replacement and the transition begin; the tolerances below cover
    // the small share of time they add.
    frame(1.0 / 60);
    frame(1.0 / 60);

    // At a quarter, the white layer has alpha 0.5 over red 200: 200 * 0.5 + 255 * 0.5 ≈ 227 for
    // red, and 255 * 0.5 ≈ 127 for green and blue.
    frame(0.25);
    // A quarter: the colour layer is half opaque over the outgoing scene.
    expectRGB(pixel(kGridW / 2, kGridH / 2), 227, 127, 127, 12);
    frame(0.25);
    EXPECT_PIXEL_NEAR(pixel(kGridW / 2, kGridH / 2), 255, 255, 255, 255, 3);
    frame(0.25);
    // Three quarters: half opaque over the incoming scene.
    expectRGB(pixel(kGridW / 2, kGridH / 2), 127, 127, 227, 12);
}

TEST_F(GridFixture, SlideInLeftEdgeIsHalfWayAtAQuarterOfTheTime)
{
    runColourScene(ccc4(200, 0, 0, 255));
    CCScene* in = colourScene(ccc4(0, 0, 200, 255));
    director->replaceScene(CCTransitionSlideInL::create(1.0f, in));
    frame(1.0 / 60);
    frame(1.0 / 60);
    // Eased out at rate 2: at a quarter of the time, the scenes moved half the width.
    frame(0.25);
    // The blue scene enters from the left, so half way its right edge sits at x = 240. Six pixels
    // to either side are therefore blue and red.
    EXPECT_PIXEL_NEAR(pixel(kGridW / 2 - 6, kGridH / 2), 0, 0, 200, 255, 3);
    EXPECT_PIXEL_NEAR(pixel(kGridW / 2 + 6, kGridH / 2), 200, 0, 0, 255, 3);
    EXPECT_PIXEL_NEAR(pixel(2, 2), 0, 0, 200, 255, 3);
    EXPECT_PIXEL_NEAR(pixel(kGridW - 2, kGridH - 2), 200, 0, 0, 255, 3);
}

// -- Grid effects ----------------------------------------------------------------------------

TEST_F(GridFixture, Lens3DMagnifiesItsCentre)
{
    // This is a 20x20 white square centred in the black window, placed in a holder so that the
    // effect's grid wraps it.
    CCLayerColor* square = CCLayerColor::create(ccc4(255, 255, 255, 255), 20, 20);
    square->setPosition(ccp(kGridW / 2 - 10, kGridH / 2 - 10));
    CCNode* holder = CCNode::create();
    holder->addChild(square);
    runColourScene(ccc4(0, 0, 0, 255), holder);
    frame(1.0 / 60);
    EXPECT_NEAR(20, whiteRun(kGridH / 2, 0, kGridW), 1);

    // The lens has a radius of 120 around the centre, on a mesh of 32x24 cells, each 15 x 13.3
    // points.
    holder->runAction(CCLens3D::create(1.0f, CCSizeMake(32, 24), ccp(kGridW / 2, kGridH / 2), 120));
    frame(1.0 / 60);
    frame(0.2);
    // This assertion stops the test before any pixel reads if the effect never built an active
    // grid.
    ASSERT_TRUE(holder->getGrid() && holder->getGrid()->isActive());
    // The square lies well inside the lens, so its centre row widens. The bounds 24 and 60 allow
    // for the coarse mesh.
    int lensed = whiteRun(kGridH / 2, 0, kGridW);
    EXPECT_GT(lensed, 24) << "the centre is not magnified";
    EXPECT_LT(lensed, 60);
    // Far from the lens nothing moves: the corner stays black.
    EXPECT_PIXEL_NEAR(pixel(5, 5), 0, 0, 0, 255, 3);
}

// A node that draws white over the whole window: a layer, or a batch node's sprite.
CCNode* whiteLayer()
{
    return CCLayerColor::create(ccc4(255, 255, 255, 255));
}

// An 8x8 texture of 255 bytes, scaled by 60 and 40 from its bottom-left anchor, covers the 480x320
// window in white through a batch node.
CCNode* whiteBatch()
{
    std::vector<unsigned char> pixels(8 * 8 * 4, 255);
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 8, 8, CCSizeMake(8, 8));
    texture->autorelease();
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    CCSprite* sprite = CCSprite::createWithTexture(texture);
    sprite->setAnchorPoint(ccp(0, 0));
    sprite->setScaleX(kGridW / 8.0f);
    sprite->setScaleY(kGridH / 8.0f);
    batch->addChild(sprite);
    return batch;
}

TEST_F(GridFixture, FadeOutTRTilesClearsTheBottomLeftCornerFirst)
{
    // The same tile effect runs once on a plain layer and once on a batch node's sprite.
    CCNode* (*makers[])() = {whiteLayer, whiteBatch};
    for (CCNode* (*make)() : makers)
    {
        CCNode* white = make();
        // From the second pass on, this replaces the scene, so each maker starts on a fresh black
        // scene.
        runColourScene(ccc4(0, 0, 0, 255), white);
        EXPECT_PIXEL_NEAR(pixel(5, 5), 255, 255, 255, 255, 3);
        // A 12x8 grid makes tiles of 40x40 pixels. At half time the corner tile at (5, 5) is off,
        // while the one at the opposite corner still shows white.
        white->runAction(CCFadeOutTRTiles::create(1.0f, CCSizeMake(12, 8)));
        frame(1.0 / 60);
        frame(1.0 / 60);
        frame(0.5);
        EXPECT_PIXEL_NEAR(pixel(5, 5), 0, 0, 0, 255, 3);
        EXPECT_PIXEL_NEAR(pixel(kGridW - 5, kGridH - 5), 255, 255, 255, 255, 3);
    }
}

TEST_F(GridFixture, TheGridRestoresFramebufferViewportAndMatrices)
{
    CCLayerColor* white = CCLayerColor::create(ccc4(255, 255, 255, 255));
    CCNode* holder = CCNode::create();
    holder->addChild(white);
    runColourScene(ccc4(0, 0, 0, 255), holder);
    holder->runAction(CCWaves3D::create(1.0f, CCSizeMake(8, 6), 2, 10));
    frame(1.0 / 60);
    frame(0.1);
    ASSERT_TRUE(holder->getGrid() && holder->getGrid()->isActive());

    GLint fbo = currentFramebuffer();
    Viewport vp = currentViewport();
    kmMat4 projection, modelview;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    kmGLGetMatrix(KM_GL_MODELVIEW, &modelview);
    // The node is visited outside the main loop, so only the grid's own drawing can change the
    // state captured just before.
    holder->visit();
    EXPECT_EQ(fbo, currentFramebuffer());
    EXPECT_TRUE(vp == currentViewport());
    kmMat4 projectionAfter, modelviewAfter;
    kmGLGetMatrix(KM_GL_PROJECTION, &projectionAfter);
    kmGLGetMatrix(KM_GL_MODELVIEW, &modelviewAfter);
    EXPECT_TRUE(kmMat4AreEqual(&projection, &projectionAfter));
    EXPECT_TRUE(kmMat4AreEqual(&modelview, &modelviewAfter));
}

struct BadGrid
{
    float w, h;
};

class BadGridSizeTest : public GridFixture, public ::testing::WithParamInterface<BadGrid>
{
};

// Both grid classes refuse the size. An action sequence given the same size leaves the node
// without a grid and its picture unchanged.
TEST_P(BadGridSizeTest, IsRefusedAndTheNodeDrawsPlainly)
{
    CCSize size = CCSizeMake(GetParam().w, GetParam().h);
    EXPECT_EQ(NULL, CCGrid3D::create(size));
    EXPECT_EQ(NULL, CCTiledGrid3D::create(size));

    CCLayerColor* white = CCLayerColor::create(ccc4(255, 255, 255, 255), 100, 100);
    runColourScene(ccc4(0, 0, 0, 255), white);
    std::vector<unsigned char> plain = captureFrame();
    white->runAction(CCSequence::create(CCWaves3D::create(0.5f, size, 2, 30),
                                        CCShuffleTiles::create(0.5f, size, 3), CCStopGrid::create(), NULL));
    // Forty frames of 1/30 s are 1.33 s, past the sequence's full second.
    for (int i = 0; i < 40; i++)
    {
        frame(1.0 / 30);
        EXPECT_EQ(NULL, white->getGrid());
    }
    EXPECT_EQ(plain, captureFrame());
}

// Each size here is one that the create calls above are expected to refuse.
INSTANTIATE_TEST_SUITE_P(Sizes, BadGridSizeTest,
                         ::testing::Values(BadGrid{0, 0}, BadGrid{0, 8}, BadGrid{1001, 2}, BadGrid{3, 5000},
                                           BadGrid{-4, 4}, BadGrid{2.5f, 3}, BadGrid{300, 300}));

// An unchanged grid (a grid action that moves nothing) draws the node as it was.
class IdentityGridTest : public GridFixture
{
protected:
    // The white layer covers the left half of the window. It sits in a holder, so the grid action
    // applies to the holder.
    CCNode* whiteHalf()
    {
        CCLayerColor* white = CCLayerColor::create(ccc4(255, 255, 255, 255), kGridW / 2, kGridH);
        CCNode* holder = CCNode::create();
        holder->addChild(white);
        return holder;
    }
};

TEST_F(IdentityGridTest, InsideARenderTextureDrawsAsWithoutIt)
{
    struct Case
    {
        ccDirectorProjection projection;
        int w, h;
    };
    // Both projections are tried, with a texture the window's size and with a smaller 320x240 one.
    const Case cases[] = {{kCCDirectorProjection3D, kGridW, kGridH},
                          {kCCDirectorProjection2D, kGridW, kGridH},
                          {kCCDirectorProjection3D, 320, 240},
                          {kCCDirectorProjection2D, 320, 240}};
    runColourScene(ccc4(0, 0, 0, 255));
    for (const Case& c : cases)
    {
        director->setProjection(c.projection);
        CCNode* plain = whiteHalf();
        CCNode* gridded = whiteHalf();
        // A plain CCGrid3DAction moves no vertex. Its grid is already active when runAction
        // returns, as the assertion requires, without any frame.
        gridded->runAction(CCGrid3DAction::create(10.0f, CCSizeMake(10, 10)));
        ASSERT_TRUE(gridded->getGrid() && gridded->getGrid()->isActive());

        CCRenderTexture* rtPlain = CCRenderTexture::create(c.w, c.h);
        CCRenderTexture* rtGrid = CCRenderTexture::create(c.w, c.h);
        ASSERT_TRUE(rtPlain && rtGrid);
        rtPlain->beginWithClear(0, 0, 0, 1);
        plain->visit();
        rtPlain->end();

        rtGrid->beginWithClear(0, 0, 0, 1);
        // This captures the render texture's own framebuffer and viewport, which the grid's
        // drawing must bind again when it finishes.
        GLint fbo = currentFramebuffer();
        Viewport vp = currentViewport();
        gridded->visit();
        EXPECT_EQ(fbo, currentFramebuffer()) << "the render texture's framebuffer is bound again";
        EXPECT_TRUE(vp == currentViewport());
        rtGrid->end();

        CCImage* a = rtPlain->newCCImage(false);
        CCImage* b = rtGrid->newCCImage(false);
        ASSERT_TRUE(a && b);
        const unsigned char* pa = a->getData();
        const unsigned char* pb = b->getData();
        int differing = 0;
        int white = 0;
        // Only the red and blue channels are compared, with a tolerance of 8. White is counted in
        // the plain image alone.
        for (int i = 0; i < c.w * c.h; i++)
        {
            if (std::abs(pa[i * 4] - pb[i * 4]) > 8 || std::abs(pa[i * 4 + 2] - pb[i * 4 + 2]) > 8)
            {
                differing++;
            }
            white += pa[i * 4] > 200;
        }
        // The white half of the window is kGridW / 2 points wide, from the left.
        EXPECT_NEAR(std::min(c.w, kGridW / 2) * c.h, white, c.h * 2) << c.w << "x" << c.h;
        // Fewer than three differing pixels per row leaves room only along the boundary between
        // white and black.
        EXPECT_LT(differing, c.h * 3) << "only the edge between the halves may differ; " << c.w << "x" << c.h
                                      << " projection " << c.projection;
        // These images were returned by newCCImage and are released here.
        a->release();
        b->release();
    }
}

TEST_F(IdentityGridTest, InsideAScissorClipDrawsOnlyInsideIt)
{
    runColourScene(ccc4(0, 0, 0, 255));
    CCNode* gridded = whiteHalf();
    gridded->runAction(CCGrid3DAction::create(10.0f, CCSizeMake(10, 10)));

    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // A clip as a scroll view sets it: the left quarter of the window.
    glEnable(GL_SCISSOR_TEST);
    // The clip covers 480 / 4 = 120 pixels. The checks probe x = 60 (inside), x = 130 (in the
    // white half but outside the clip) and x = 360 (outside the white half).
    view->setScissorInPoints(0, 0, kGridW / 4, kGridH);
    gridded->visit();
    // The scissor must still be enabled after the grid's own pass has drawn.
    EXPECT_TRUE(view->isScissorEnabled()) << "the clip is on again after the grid";
    glDisable(GL_SCISSOR_TEST);

    EXPECT_PIXEL_NEAR(pixel(kGridW / 8, kGridH / 2), 255, 255, 255, 255, 3);
    EXPECT_PIXEL_NEAR(pixel(kGridW / 4 + 10, kGridH / 2), 0, 0, 0, 255, 3);
    EXPECT_PIXEL_NEAR(pixel(kGridW * 3 / 4, kGridH / 2), 0, 0, 0, 255, 3);
}

// -- Sequences with CCStopGrid and CCReuseGrid -----------------------------------------------

TEST_F(GridFixture, StopGridInASequenceDrawsTheNodePlainlyAgain)
{
    CCLayerColor* white = CCLayerColor::create(ccc4(255, 255, 255, 255), 200, 200);
    runColourScene(ccc4(0, 0, 0, 255), white);
    std::vector<unsigned char> plain = captureFrame();

    white->runAction(CCSequence::create(CCWaves::create(0.5f, CCSizeMake(10, 10), 3, 20, true, true),
                                        CCStopGrid::create(), NULL));
    frame(1.0 / 60);
    // At about 0.22 s the waves are running, so the grid is active and the picture differs from
    // the plain one.
    frame(0.2);
    ASSERT_TRUE(white->getGrid());
    EXPECT_TRUE(white->getGrid()->isActive());
    EXPECT_NE(plain, captureFrame()) << "the waves move the picture";

    // By about 0.63 s the 0.5 s waves have ended and CCStopGrid has run. The grid stays attached
    // but inactive, and the frame matches the plain one byte for byte.
    frame(0.4);
    frame(1.0 / 60);
    EXPECT_FALSE(white->getGrid()->isActive());
    EXPECT_EQ(plain, captureFrame());
}

TEST_F(GridFixture, ReuseGridKeepsTheGridForTheNextActionOfItsKind)
{
    struct Case
    {
        bool reuse;
        bool sameGrid;
    };
    const Case cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases)
    {
        CCNode* node = CCNode::create();
        runColourScene(ccc4(0, 0, 0, 255), node);
        CCArray* steps = CCArray::create();
        steps->addObject(CCWaves3D::create(0.2f, CCSizeMake(6, 4), 1, 10));
        if (c.reuse)
        {
            // This marks the current grid for one reuse, so the second Waves3D takes it over
            // instead of building a new one.
            steps->addObject(CCReuseGrid::create(1));
        }
        steps->addObject(CCWaves3D::create(0.2f, CCSizeMake(6, 4), 1, 10));
        node->runAction(CCSequence::create(steps));
        frame(1.0 / 60);
        frame(0.1);
        CCGridBase* first = node->getGrid();
        ASSERT_TRUE(first);
        // The retain keeps the first grid alive, so a new grid cannot reuse its address and
        // falsely pass the pointer comparison.
        first->retain();
        // After 0.2 s more, the second Waves3D is running. The grid's reuse count is back to 0,
        // whether or not it was reused.
        frame(0.2);
        EXPECT_EQ(c.sameGrid, node->getGrid() == first) << "reuse " << c.reuse;
        EXPECT_TRUE(node->getGrid()->isActive());
        EXPECT_EQ(0, node->getGrid()->getReuseGrid());
        first->release();
    }
}

// -- Random tile orders ----------------------------------------------------------------------

// The tile quads of a tiled grid action after one update at `time`.
std::vector<float> tilesAfter(CCTiledGrid3DAction* action, CCNode* node, float time)
{
    node->runAction(action);
    action->update(time);
    std::vector<float> out;
    CCSize g = action->getGridSize();
    for (int i = 0; i < (int)g.width; i++)
    {
        for (int j = 0; j < (int)g.height; j++)
        {
            ccQuad3 q = action->tile(ccp((float)i, (float)j));
            out.push_back(q.bl.x);
            out.push_back(q.bl.y);
            out.push_back(q.tr.x);
        }
    }
    node->stopAction(action);
    return out;
}

TEST_F(GridFixture, ShuffleAndTurnOffOrdersFollowTheEngineRandomSource)
{
    CCNode* node = CCNode::create();
    runColourScene(ccc4(0, 0, 0, 255), node);
    CCSize size = CCSizeMake(6, 5);

    // An explicit seed gives the same shuffle each time.
    std::vector<float> a = tilesAfter(CCShuffleTiles::create(1, size, 7), node, 1.0f);
    std::vector<float> b = tilesAfter(CCShuffleTiles::create(1, size, 7), node, 1.0f);
    EXPECT_EQ(a, b);

    // Without one, the order comes from rand(): the same seed, the same order.
    srand(1234);
    std::vector<float> c = tilesAfter(CCTurnOffTiles::create(1, size), node, 0.5f);
    srand(1234);
    std::vector<float> d = tilesAfter(CCTurnOffTiles::create(1, size), node, 0.5f);
    srand(4321);
    std::vector<float> e = tilesAfter(CCTurnOffTiles::create(1, size), node, 0.5f);
    EXPECT_EQ(c, d);
    // The two seeds here give different orders; this says nothing about every pair of seeds.
    EXPECT_NE(c, e);

    // Half the tiles are off at half time.
    int off = 0;
    // This steps three floats at a time, one tile each. A tile that is off has all three values at
    // 0.
    for (size_t i = 0; i < c.size(); i += 3)
    {
        off += (c[i] == 0 && c[i + 1] == 0 && c[i + 2] == 0);
    }
    // A 6x5 grid has 30 tiles, and half of them, 15, are off at time 0.5.
    EXPECT_EQ(15, off);
}

// -- Camera and splines ----------------------------------------------------------------------

TEST_F(GridFixture, OrbitCameraMovesTheEyeOverItsSphere)
{
    CCNode* node = CCNode::create();
    runColourScene(ccc4(0, 0, 0, 255), node);
    // The arguments are: radius 1, no radius change, angle Z from 0 by 90 degrees, and angle X 0
    // with no change. At the end, the eye has turned a quarter from the Z axis.
    CCOrbitCamera* orbit = CCOrbitCamera::create(1.0f, 1, 0, 0, 90, 0, 0);
    node->runAction(orbit);
    orbit->update(1.0f);
    float ex, ey, ez, cx, cy, cz;
    node->getCamera()->getEyeXYZ(&ex, &ey, &ez);
    node->getCamera()->getCenterXYZ(&cx, &cy, &cz);
    // A quarter turn from the Z axis lands on the X axis, at the eye distance.
    float zeye = CCCamera::getZEye();
    // The eye offset is divided by the eye distance, so a radius of 1 lands it at (1, 0, 0).
    EXPECT_NEAR(1, (ex - cx) / zeye, 1e-3);
    EXPECT_NEAR(0, (ey - cy) / zeye, 1e-3);
    EXPECT_NEAR(0, (ez - cz) / zeye, 1e-3);

    float r = 0, zenith = 0, azimuth = 0;
    orbit->sphericalRadius(&r, &zenith, &azimuth);
    EXPECT_NEAR(1, r, 1e-3);
    EXPECT_NEAR(M_PI / 2, zenith, 1e-3);
    EXPECT_NEAR(0, azimuth, 1e-3);
}

TEST_F(GridFixture, CatmullRomPassesThroughItsPointsAndByIsRelative)
{
    CCNode* node = CCNode::create();
    runColourScene(ccc4(0, 0, 0, 255), node);
    CCPointArray* points = CCPointArray::create(4);
    points->addControlPoint(ccp(0, 0));
    points->addControlPoint(ccp(100, 0));
    points->addControlPoint(ccp(100, 100));
    points->addControlPoint(ccp(0, 100));
    CCCatmullRomTo* to = CCCatmullRomTo::create(3.0f, points);
    node->runAction(to);
    // With four points there are three segments, each a third of the time long, so these four
    // times fall exactly on the points.
    const float times[] = {0.0f, 1 / 3.0f, 2 / 3.0f, 1.0f};
    for (int i = 0; i < 4; i++)
    {
        to->update(times[i]);
        EXPECT_NEAR(points->getControlPointAtIndex(i).x, node->getPositionX(), 1e-3) << i;
        EXPECT_NEAR(points->getControlPointAtIndex(i).y, node->getPositionY(), 1e-3) << i;
    }
    node->stopAction(to);

    // Relative to the start; the reverse walks back to it.
    node->setPosition(ccp(10, 20));
    CCCatmullRomBy* by = CCCatmullRomBy::create(3.0f, points);
    node->runAction(by);
    by->update(1.0f);
    EXPECT_NEAR(10, node->getPositionX(), 1e-3);
    EXPECT_NEAR(120, node->getPositionY(), 1e-3);
    node->stopAction(by);
    CCActionInterval* back = by->reverse();
    node->runAction(back);
    back->update(0.5f);
    CCPoint half = node->getPosition();
    back->update(1.0f);
    EXPECT_NEAR(10, node->getPositionX(), 1e-3);
    EXPECT_NEAR(20, node->getPositionY(), 1e-3);
    // Half way back, the node is still more than a point away from the start, so the reverse does
    // move along the curve.
    EXPECT_GT(ccpDistance(half, ccp(10, 20)), 1.0f);

    // Reads past the ends are clamped; an empty array makes no action.
    EXPECT_TRUE(points->getControlPointAtIndex(99).equals(ccp(0, 100)));
    EXPECT_EQ(NULL, CCCardinalSplineTo::create(1.0f, CCPointArray::create(0), 0.5f));
}

} // namespace
