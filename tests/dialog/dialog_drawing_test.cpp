// Where the boxes are drawn: screenshots of the headless frame, with the bundle's panel and button
// images and with the drawn stand-ins.
#include "dialog_test_support.h"

#include "CCFileUtils.h"
#include "CCImage.h"
#include "engine/support_temp_dir.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "textures/CCTextureCache.h"

#include <gtest/gtest.h>

#include <vector>

using namespace cocos2d;

namespace
{

// A solid opaque PNG.
bool writeImage(const std::string& path, int w, int h, unsigned char r, unsigned char g, unsigned char b)
{
    std::vector<unsigned char> rgba((size_t)w * h * 4);
    for (size_t i = 0; i < rgba.size(); i += 4)
    {
        rgba[i] = r;
        rgba[i + 1] = g;
        rgba[i + 2] = b;
        rgba[i + 3] = 255;
    }
    CCImage image;
    return image.initWithImageData(rgba.data(), (int)rgba.size(), CCImage::kFmtRawData, w, h, 8) &&
           image.saveToFile(path.c_str(), true);
}

class DialogDrawingTest : public dialogtest::DialogFixture
{
protected:
    void TearDown() override
    {
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        CCFileUtils::sharedFileUtils()->setSearchPaths(m_savedPaths);
        CCFileUtils::sharedFileUtils()->purgeCachedEntries();
        dialogtest::DialogFixture::TearDown();
    }

    // The bundle gets a red 200x120 panel and green 60x30 buttons.
    void bundleImages()
    {
        ASSERT_TRUE(writeImage(m_dir.path() + "xitongk.png", 200, 120, 255, 0, 0));
        ASSERT_TRUE(writeImage(m_dir.path() + "xitongk1.png", 60, 30, 0, 255, 0));
        m_savedPaths = CCFileUtils::sharedFileUtils()->getSearchPaths();
        CCFileUtils::sharedFileUtils()->addSearchPath(m_dir.path().c_str());
    }

    // A frame of w x h pixels with a white scene filling it.
    void screen(int w, int h)
    {
        view->setFrameSize((float)w, (float)h);
        view->setDesignResolutionSize((float)w, (float)h, kResolutionShowAll);
        scene->addChild(CCLayerColor::create(ccc4(255, 255, 255, 255), (float)w, (float)h));
    }

    // Draws a frame once the opening animation is over, and reads its screenshot back.
    void shoot()
    {
        frame(1.0);
        std::string path = m_dir.path() + "shot.png";
        ASSERT_TRUE(view->saveScreenshot(path.c_str()));
        ASSERT_TRUE(m_shot.initWithImageFile(path.c_str()));
    }

    // A pixel of the screenshot, origin at the top left.
    ccColor4B pixel(int x, int y)
    {
        int bpp = m_shot.hasAlpha() ? 4 : 3;
        const unsigned char* p = m_shot.getData() + ((size_t)y * m_shot.getWidth() + x) * bpp;
        return ccc4(p[0], p[1], p[2], bpp == 4 ? p[3] : 255);
    }

    // Panel colour just inside each corner of `r`, the dimmed scene just outside each side.
    void expectPanelAt(const CCRect& r, const ccColor4B& panel)
    {
        int x0 = (int)r.getMinX(), y0 = (int)r.getMinY(), x1 = (int)r.getMaxX() - 1,
            y1 = (int)r.getMaxY() - 1;
        const int inside[4][2] = {{x0 + 2, y0 + 2}, {x1 - 2, y0 + 2}, {x0 + 2, y1 - 2}, {x1 - 2, y1 - 2}};
        for (const auto& p : inside)
        {
            SCOPED_TRACE(testing::Message() << "inside at " << p[0] << "," << p[1]);
            EXPECT_PIXEL_NEAR(pixel(p[0], p[1]), panel.r, panel.g, panel.b, 255, 3);
        }
        // White under black at 0.6.
        const int outside[4][2] = {
            {x0 - 2, y0 + 10}, {x1 + 2, y0 + 10}, {x0 + 10, y0 - 2}, {x0 + 10, y1 + 2}};
        for (const auto& p : outside)
        {
            SCOPED_TRACE(testing::Message() << "outside at " << p[0] << "," << p[1]);
            EXPECT_PIXEL_NEAR(pixel(p[0], p[1]), 102, 102, 102, 255, 3);
        }
    }

    TempDir m_dir;
    std::vector<std::string> m_savedPaths;
    CCImage m_shot;
};

TEST_F(DialogDrawingTest, InputPanelSitsInTheUpperHalfOfA480PointScreenAndCentredOnATallerOne)
{
    bundleImages();
    struct Case
    {
        int height;
        int top;
    };
    // The panel's top: (480 / 2 - 120) / 2 on the short screen, (568 - 120) / 2 on the tall one.
    const Case cases[] = {{480, 60}, {568, 224}};
    for (const Case& c : cases)
    {
        screen(320, c.height);
        ASSERT_EQ("true", lua("return CCInputBox('标题', recorder('ib'), '', 'name', false, 0)"));
        CCRect expected(60, (float)c.top, 200, 120);
        EXPECT_TRUE(host->getPanelRect().equals(expected)) << c.height;
        shoot();
        expectPanelAt(expected, ccc4(255, 0, 0, 255));
        // The buttons: the image's size, 100 points down, 20 points in from each side.
        CCRect confirm = host->getControlRect(CCDialogHost::kControlConfirm);
        EXPECT_TRUE(confirm.equals(CCRect(60 + 200 - 20 - 60, (float)c.top + 100, 60, 30))) << c.height;
        EXPECT_TRUE(host->getControlRect(CCDialogHost::kControlCancel)
                        .equals(CCRect(60 + 20, (float)c.top + 100, 60, 30)))
            << c.height;
        EXPECT_PIXEL_NEAR(pixel((int)confirm.getMinX() + 2, (int)confirm.getMinY() + 2), 0, 255, 0, 255, 3);
        // The field: white, 40 points narrower than the panel, 50 points down.
        CCRect field = host->getControlRect(CCDialogHost::kControlField);
        EXPECT_TRUE(field.equals(CCRect(80, (float)c.top + 50, 160, 30))) << c.height;
        EXPECT_PIXEL_NEAR(pixel((int)field.getMidX(), (int)field.getMidY()), 255, 255, 255, 255, 3);
        CCDialogHost::closeAllDialogsSilently();
    }
}

TEST_F(DialogDrawingTest, MessageBoxIsCentredAndTheBoxGoesAfterItsAnswer)
{
    bundleImages();
    screen(320, 480);
    ASSERT_EQ("", lua("CCMessageBox('消息', '提示', MBT_OK, recorder('mb'))"));
    CCRect expected(60, 180, 200, 120);
    EXPECT_TRUE(host->getPanelRect().equals(expected));
    shoot();
    expectPanelAt(expected, ccc4(255, 0, 0, 255));

    tapControl(CCDialogHost::kControlConfirm);
    EXPECT_EQ("mb:1", events());
    shoot();
    EXPECT_PIXEL_NEAR(pixel(62, 182), 255, 255, 255, 255, 3);
}

TEST_F(DialogDrawingTest, OpeningDimsAndPopsThePanelClosingFadesTheDimming)
{
    bundleImages();
    screen(320, 568);
    ASSERT_EQ("true", lua("return CCInputBox('', recorder('ib'), '', '', false, 0)"));
    CCRect panel = host->getPanelRect(); // 60, 224, 200 x 120
    struct Step
    {
        double after;    // seconds since the previous step
        int dimmedWhite; // the scene beside the panel
        bool edgeInside; // whether the panel covers a pixel 4 points inside its left edge
        bool beyondEdge; // ... and one 4 points outside it
    };
    // Dimming 0 -> 0.6 over 0.35 s; the panel at 0.9, 1.1 and 1.0 of its size at 0, 0.15 and 0.3 s.
    const Step steps[] = {{0.0, 255, false, false}, {0.15, 189, true, true}, {0.35, 102, true, false}};
    int y = (int)panel.getMidY();
    for (const Step& step : steps)
    {
        frame(step.after);
        std::string path = m_dir.path() + "step.png";
        ASSERT_TRUE(view->saveScreenshot(path.c_str()));
        ASSERT_TRUE(m_shot.initWithImageFile(path.c_str()));
        SCOPED_TRACE(testing::Message() << "at step after " << step.after);
        EXPECT_PIXEL_NEAR(pixel(10, 10), step.dimmedWhite, step.dimmedWhite, step.dimmedWhite, 255, 3);
        EXPECT_EQ(step.edgeInside, pixel((int)panel.getMinX() + 4, y).g == 0);
        EXPECT_EQ(step.beyondEdge, pixel((int)panel.getMinX() - 4, y).g == 0);
    }

    tapControl(CCDialogHost::kControlCancel);
    EXPECT_EQ("ib:,false", events());
    // The panel goes at once; the dimming fades from 0.6 over 0.35 s.
    frame(0.1);
    ASSERT_TRUE(view->saveScreenshot((m_dir.path() + "closing.png").c_str()));
    ASSERT_TRUE(m_shot.initWithImageFile((m_dir.path() + "closing.png").c_str()));
    EXPECT_PIXEL_NEAR(pixel((int)panel.getMidX(), y), 146, 146, 146, 255, 3);
}

TEST_F(DialogDrawingTest, WithoutTheImagesPlainPanelsStandIn)
{
    screen(480, 320);
    ASSERT_EQ("true", lua("return CCInputBox('标题', recorder('ib'), '', 'name', false, 0)"));
    // The stand-in panel is 300x160 with 100x40 buttons.
    CCRect panel = host->getPanelRect();
    EXPECT_TRUE(panel.equals(CCRect(90, 0, 300, 160)));
    EXPECT_TRUE(host->getControlRect(CCDialogHost::kControlCancel).equals(CCRect(110, 100, 100, 40)));
    shoot();
    // Drawn panel (dark blue), not the scene.
    ccColor4B inside = pixel((int)panel.getMinX() + 12, (int)panel.getMaxY() - 8);
    EXPECT_LT(inside.r, 60);
    EXPECT_GT(inside.b, inside.r);
}

} // namespace
