// The director's statistics: draw calls, seconds per frame and frames per second drawn in the
// lower-left corner with digits made in code, read back as pixels.
#include "CCApplication.h"
#include "CCClock.h"
#include "CCDirector.h"
#include "CCEGLView.h"
#include "gl_support.h"
#include "label_nodes/CCLabelAtlas.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "support/CCPointExtension.h"
#include "support/CCStatsFont.h"

#include <memory>
#include <string>

using namespace cocos2d;

namespace
{

// The labels are the director's own; a member pointer taken in a subclass reaches them.
struct StatsLabels : public CCDirector
{
    static CCLabelAtlas* fps(CCDirector* d) { return d->*(&StatsLabels::m_pFPSLabel); }
    static CCLabelAtlas* spf(CCDirector* d) { return d->*(&StatsLabels::m_pSPFLabel); }
    static CCLabelAtlas* draws(CCDirector* d) { return d->*(&StatsLabels::m_pDrawsLabel); }
};

const int kStatsW = 480;
const int kStatsH = 320;

class DirectorStatsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CCDirector::sharedDirector()->end();
        CCDirector::sharedDirector()->mainLoop();
        m_pView = gltest::headlessView(kStatsW, kStatsH);
        GLTEST_REQUIRE_VIEW(m_pView);
        m_app.reset(new gltest::QuietApp());
        CCClock::setCurrent(&m_clock);
        m_pDirector = CCDirector::sharedDirector();
        m_pView->setDesignResolutionSize(kStatsW, kStatsH, kResolutionShowAll);
        m_pDirector->setOpenGLView(m_pView);
    }

    void TearDown() override
    {
        if (m_pDirector)
        {
            m_pDirector->setDisplayStats(false);
            m_pDirector->end();
            m_pDirector->mainLoop();
        }
        CCClock::setCurrent(NULL);
        m_app.reset();
    }

    // A scene of `count` small layers away from the corner: one draw call each. Replaces the
    // running one, if any.
    void runScene(int count)
    {
        CCScene* scene = CCScene::create();
        for (int i = 0; i < count; i++)
        {
            CCLayerColor* layer = CCLayerColor::create(ccc4(0, 0, 255, 255), 10, 10);
            layer->setPosition(ccp(300 + 20 * i, 200));
            scene->addChild(layer);
        }
        if (m_pDirector->getRunningScene())
        {
            m_pDirector->replaceScene(scene);
        }
        else
        {
            m_pDirector->runWithScene(scene);
        }
    }

    void frames(int n, double dt)
    {
        for (int i = 0; i < n; i++)
        {
            m_clock.advance(dt);
            m_pDirector->mainLoop();
        }
    }

    // Whether the text's glyphs are on screen with their left edge at x and bottom at y: every dot
    // lit, every other dot of the pattern dark.
    ::testing::AssertionResult showsText(const std::string& text, int x, int y)
    {
        for (size_t i = 0; i < text.size(); i++)
        {
            for (int row = 0; row < 7; row++)
            {
                for (int column = 0; column < 5; column++)
                {
                    int px = x + (int)(i * kCCStatsGlyphWidth) + 1 + 2 * column;
                    int py = y + 1 + 2 * (6 - row);
                    ccColor4B p = m_pView->readPixel(px, py);
                    bool lit = p.r > 200 && p.g > 200 && p.b > 200;
                    if (lit != ccStatsGlyphDot(text[i], column, row))
                    {
                        return ::testing::AssertionFailure()
                               << "'" << text[i] << "' dot " << column << "," << row << " at " << px << ","
                               << py << (lit ? " lit" : " dark");
                    }
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    CCEGLView* m_pView = NULL;
    CCDirector* m_pDirector = NULL;
    std::unique_ptr<gltest::QuietApp> m_app;
    CCManualClock m_clock;
};

TEST_F(DirectorStatsTest, ShowsTheFiguresOfTheLastInterval)
{
    runScene(3);
    m_pDirector->setDisplayStats(true);
    // Seven frames of 20 ms: the interval of 0.1 s is over at the sixth.
    frames(7, 0.02);

    EXPECT_STREQ("3", StatsLabels::draws(m_pDirector)->getString());
    EXPECT_STREQ("50.0", StatsLabels::fps(m_pDirector)->getString());
    // The hand-stepped clock does not move while a frame is drawn.
    EXPECT_STREQ("0.000", StatsLabels::spf(m_pDirector)->getString());

    EXPECT_TRUE(showsText("3", 0, 34));
    EXPECT_TRUE(showsText("0.000", 0, 17));
    EXPECT_TRUE(showsText("50.0", 0, 0));
    // Nothing drawn past the labels.
    ccColor4B beyond = m_pView->readPixel(100, 40);
    EXPECT_EQ(0, beyond.r + beyond.g + beyond.b);
}

TEST_F(DirectorStatsTest, DrawCountFollowsTheScene)
{
    m_pDirector->setDisplayStats(true);
    const int counts[] = {0, 1, 12, 2};
    for (int count : counts)
    {
        SCOPED_TRACE(count);
        runScene(count);
        frames(8, 0.02);
        EXPECT_STREQ(std::to_string(count).c_str(), StatsLabels::draws(m_pDirector)->getString());
        EXPECT_TRUE(showsText(std::to_string(count), 0, 34));
    }
}

TEST_F(DirectorStatsTest, NothingIsDrawnWhenOff)
{
    runScene(2);
    frames(7, 0.02);
    // Never shown, never made.
    EXPECT_EQ(nullptr, StatsLabels::fps(m_pDirector));
    EXPECT_EQ(nullptr, StatsLabels::draws(m_pDirector));
    for (int x = 0; x < 60; x += 3)
    {
        for (int y = 0; y < 50; y += 3)
        {
            ccColor4B p = m_pView->readPixel(x, y);
            ASSERT_EQ(0, p.r + p.g + p.b) << x << "," << y;
        }
    }
}
} // namespace
