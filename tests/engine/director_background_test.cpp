// The director's background image behind a letterboxed scene, drawn headless and read back.
#include "CCApplication.h"
#include "CCClock.h"
#include "CCDirector.h"
#include "CCEGLView.h"
#include "CCImage.h"
#include "gl_support.h"
#include "support_temp_dir.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "textures/CCTextureCache.h"

#include <string>
#include <vector>

using namespace cocos2d;

namespace
{

// startAnimation hands the interval to the application, so one must exist.
const int kFrameW = 200;
// The frame is 2:1 (200x100), and every probe position below is worked out from it.
const int kFrameH = 100;

class DirectorBackgroundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Whatever director an earlier test left goes first (it may end the view it holds).
        CCDirector::sharedDirector()->end();
        // Calling mainLoop right after end lets the director carry out the end before a new view
        // is set; TearDown follows the same order.
        CCDirector::sharedDirector()->mainLoop();

        m_pView = gltest::headlessView(kFrameW, kFrameH);
        // If SetUp stops here, m_pDirector is still NULL, and TearDown checks for that.
        GLTEST_REQUIRE_VIEW(m_pView);
        // Images and screenshots are written under this temporary directory, which is released in
        // TearDown.
        m_pTemp.reset(new TempDir());
        m_dir = m_pTemp->path();
        ASSERT_FALSE(m_dir.empty());
        m_app.reset(new gltest::QuietApp());
        // The manual clock lets frame() advance time by exactly 1/60 s; it is unset in TearDown
        // before the application goes.
        CCClock::setCurrent(&m_clock);

        m_pDirector = CCDirector::sharedDirector();
        m_pDirector->setOpenGLView(m_pView);
    }

    void TearDown() override
    {
        if (m_pDirector)
        {
            // Ends the view too; the next test makes a new one.
            m_pDirector->end();
            m_pDirector->mainLoop();
        }
        CCClock::setCurrent(NULL);
        m_app.reset();
        m_pTemp.reset();
    }

    // A PNG whose top half (first rows) is `top` and bottom half `bottom`.
    std::string writeImage(const char* name, int w, int h, ccColor4B top, ccColor4B bottom)
    {
        // Raw RGBA, four bytes a pixel, rows from the top: in a 16-pixel-high image, rows 0..7
        // take top and rows 8..15 take bottom.
        std::vector<unsigned char> rgba(w * h * 4);
        for (int y = 0; y < h; ++y)
        {
            ccColor4B c = y < h / 2 ? top : bottom;
            for (int x = 0; x < w; ++x)
            {
                unsigned char* p = &rgba[(y * w + x) * 4];
                p[0] = c.r;
                p[1] = c.g;
                p[2] = c.b;
                p[3] = c.a;
            }
        }
        CCImage image;
        EXPECT_TRUE(image.initWithImageData(rgba.data(), (int)rgba.size(), CCImage::kFmtRawData, w, h));
        std::string path = m_dir + name;
        EXPECT_TRUE(image.saveToFile(path.c_str(), false));
        return path;
    }

    // A scene with a green layer over the whole design area.
    void runGreenScene(float designW, float designH)
    {
        // Show-all keeps the design aspect: 100x100 on the 200x100 frame scales by min(2, 1) = 1,
        // so the scene sits at x 50..150 with 50-pixel bars on either side.
        m_pView->setDesignResolutionSize(designW, designH, kResolutionShowAll);
        CCScene* scene = CCScene::create();
        scene->addChild(CCLayerColor::create(ccc4(0, 255, 0, 255)));
        m_pDirector->runWithScene(scene);
    }

    void frame()
    {
        m_clock.advance(1.0 / 60);
        m_pDirector->mainLoop();
    }

    CCEGLView* m_pView = NULL;
    CCDirector* m_pDirector = NULL;
    std::unique_ptr<gltest::QuietApp> m_app;
    CCManualClock m_clock;
    std::unique_ptr<TempDir> m_pTemp;
    std::string m_dir;
};

const ccColor4B kRed = {255, 0, 0, 255};
const ccColor4B kBlue = {0, 0, 255, 255};
const ccColor4B kWhite = {255, 255, 255, 255};

TEST_F(DirectorBackgroundTest, ImageFillsTheBarsBehindALetterboxedScene)
{
    // A square design on a 2:1 frame: the scene takes the middle 100x100, bars of 50 each side.
    std::string image = writeImage("bars.png", 16, 16, kRed, kBlue);
    m_pDirector->setDrawBackground(image.c_str());
    runGreenScene(100, 100);
    frame();
    frame();

    std::string shot = m_dir + "shot.png";
    ASSERT_TRUE(m_pView->saveScreenshot(shot.c_str()));
    CCImage png;
    ASSERT_TRUE(png.initWithImageFile(shot.c_str()));
    ASSERT_EQ(png.getWidth(), kFrameW);
    ASSERT_EQ(png.getHeight(), kFrameH);
    // The saved PNG may or may not carry alpha, so the stride per pixel follows what was saved.
    const int bpp = png.hasAlpha() ? 4 : 3;
    auto pixel = [&](int x, int yFromTop)
    {
        // PNG rows run from the top, so yFromTop indexes them directly.
        const unsigned char* p = png.getData() + (yFromTop * kFrameW + x) * bpp;
        return ccc4(p[0], p[1], p[2], 255);
    };

    struct Probe
    {
        int x, yFromTop;
        ccColor4B expected;
        const char* where;
    };
    // x 10 and 190 fall in the bars (0..50 and 150..200), and x 60, 100 and 140 fall in the scene;
    // y 10 and 90 land in the image's top and bottom halves, spread over the frame's height.
    const Probe probes[] = {
        {10, 10, kRed, "left bar, top: the image's top half"},
        {10, 90, kBlue, "left bar, bottom: the image's bottom half"},
        {190, 10, kRed, "right bar, top"},
        {190, 90, kBlue, "right bar, bottom"},
        {60, 10, ccc4(0, 255, 0, 255), "scene, near its left edge"},
        {100, 50, ccc4(0, 255, 0, 255), "scene centre"},
        {140, 90, ccc4(0, 255, 0, 255), "scene, near its right edge"},
    };
    for (const Probe& p : probes)
    {
        SCOPED_TRACE(p.where);
        EXPECT_PIXEL_NEAR(pixel(p.x, p.yFromTop), p.expected.r, p.expected.g, p.expected.b, 255, 2);
    }
    // The framebuffer agrees with the file (origin at the bottom left there).
    EXPECT_PIXEL_NEAR(m_pView->readPixel(10, kFrameH - 1 - 10), 255, 0, 0, 255, 2);
    // The name that was set is still reported once the image is in use.
    EXPECT_STREQ(m_pDirector->getDrawBackground(), image.c_str());
}

TEST_F(DirectorBackgroundTest, SameAspectWithinToleranceNeverLoadsTheImage)
{
    // The frame aspect is 2.0. 1999.5x1000 gives 1.9995 and 2000.6x1000 gives 2.0006, both less
    // than 0.001 off, so neither loads the image; 1998x1000 gives 1.998, 0.002 off, so it loads,
    // as the square design does.
    struct Case
    {
        float designW, designH;
        bool loaded;
    };
    // The frame is 2:1; the image is only needed when the design differs by 0.001 or more.
    const Case cases[] = {{100, 50, false},
                          {1999.5f, 1000, false},
                          {2000.6f, 1000, false},
                          {1998, 1000, true},
                          {100, 100, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.designW << "x" << c.designH);
        std::string image = writeImage("same.png", 4, 4, kWhite, kWhite);
        // The cache and the background are cleared in every case, so a texture from the previous
        // case cannot count as loaded here.
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        m_pDirector->releaseBackground();
        m_pDirector->setDrawBackground(image.c_str());
        m_pView->setDesignResolutionSize(c.designW, c.designH, kResolutionShowAll);
        // A scene is started only once; later cases keep it running and change only the design
        // size.
        if (!m_pDirector->getRunningScene())
        {
            m_pDirector->runWithScene(CCScene::create());
        }
        frame();
        frame();
        // Whether the image was loaded is read from the texture cache, keyed by the file path.
        EXPECT_EQ(CCTextureCache::sharedTextureCache()->textureForKey(image.c_str()) != NULL, c.loaded);
        EXPECT_STREQ(m_pDirector->getDrawBackground(), image.c_str());
    }
}

TEST_F(DirectorBackgroundTest, MissingImageClearsTheNameAfterTheFirstFrame)
{
    std::string missing = m_dir + "missing.png";
    m_pDirector->setDrawBackground(missing.c_str());
    runGreenScene(100, 100);
    frame();
    // One frame is enough for a file that cannot be loaded to clear the name.
    EXPECT_STREQ(m_pDirector->getDrawBackground(), "");
    frame();
    // The bars stay the clear colour; the scene is drawn as usual.
    EXPECT_PIXEL_NEAR(m_pView->readPixel(10, 50), 0, 0, 0, 255, 0);
    EXPECT_PIXEL_NEAR(m_pView->readPixel(100, 50), 0, 255, 0, 255, 2);
}

TEST_F(DirectorBackgroundTest, ANewNameIsUsedOnceTheSpriteIsReleased)
{
    std::string red = writeImage("red.png", 4, 4, kRed, kRed);
    std::string blue = writeImage("blue.png", 4, 4, kBlue, kBlue);
    m_pDirector->setDrawBackground(red.c_str());
    runGreenScene(100, 100);
    frame();
    EXPECT_PIXEL_NEAR(m_pView->readPixel(10, 50), 255, 0, 0, 255, 2);

    m_pDirector->setDrawBackground(blue.c_str());
    frame();
    // After a frame with the new name, the bar is still red: the sprite made from the first image
    // keeps being drawn.
    EXPECT_PIXEL_NEAR(m_pView->readPixel(10, 50), 255, 0, 0, 255, 2);

    // Releasing that sprite lets the next frame build the background from the blue image.
    m_pDirector->releaseBackground();
    frame();
    EXPECT_PIXEL_NEAR(m_pView->readPixel(10, 50), 0, 0, 255, 255, 2);
}

} // namespace
