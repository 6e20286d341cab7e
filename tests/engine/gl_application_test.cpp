// The Linux application's frame driver, run against a manual clock and a headless view.
#include "CCApplication.h"
#include "CCClock.h"
#include "CCDirector.h"
#include "CCIdleWork.h"
#include "gl_support.h"
#include "wait_until.h"
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace cocos2d;

namespace
{
// A manual clock that notes when, in real time, it was last read. The loop reads it just before it
// hands its wait to the idle work, which counts the wait down in real time from then on.
class NotingClock : public CCManualClock
{
public:
    double now() override
    {
        lastRead = std::chrono::steady_clock::now();
        return CCManualClock::now();
    }
    std::chrono::steady_clock::time_point lastRead;
};

class FrameApp : public CCApplication
{
public:
    std::function<bool()> onLaunch;
    std::vector<double> waits;
    NotingClock clock;

    virtual bool applicationDidFinishLaunching() { return onLaunch ? onLaunch() : true; }
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
    virtual void restart() {}

protected:
    // Waiting moves the manual clock instead of the test's real time.
    virtual void sleepFor(double seconds)
    {
        waits.push_back(seconds);
        clock.advance(seconds);
    }
};

class GLApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pView = gltest::headlessView(48, 32);
        GLTEST_REQUIRE_VIEW(m_pView);
        m_app.reset(new FrameApp());
        m_app->clock.set(100.0);
        CCClock::setCurrent(&m_app->clock);
    }
    void TearDown() override
    {
        if (CCEGLView::hasSharedOpenGLView() && CCDirector::sharedDirector()->isPaused())
        {
            CCDirector::sharedDirector()->resume();
        }
        CCClock::setCurrent(NULL);
        m_app.reset();
    }

    CCEGLView* m_pView = nullptr;
    std::unique_ptr<FrameApp> m_app;
};
} // namespace

TEST_F(GLApplicationTest, RunDrivesTheDirectorAtItsAnimationIntervalForTheGivenFrames)
{
    EXPECT_EQ(CCApplication::sharedApplication(), m_app.get());
    CCDirector* director = CCDirector::sharedDirector();
    m_app->onLaunch = [&]()
    {
        director->setOpenGLView(m_pView);
        director->setAnimationInterval(1.0 / 30.0);
        return true;
    };
    unsigned int framesBefore = director->getTotalFrames();
    m_app->setMaxFrames(4);
    EXPECT_EQ(m_app->run(), 0);

    EXPECT_EQ(m_app->getFramesRun(), 4u);
    EXPECT_EQ(director->getTotalFrames() - framesBefore, 4u);
    // A wait between frames, none after the last one.
    ASSERT_EQ(m_app->waits.size(), 3u);
    for (double wait : m_app->waits)
    {
        EXPECT_NEAR(wait, 1.0 / 30.0, 1e-9);
    }
    EXPECT_TRUE(CCEGLView::hasSharedOpenGLView());
}

TEST_F(GLApplicationTest, IdleWorkGetsTheWaitBeforeTheLoopSleepsWhatIsLeft)
{
    // The idle work counts the wait down in real time, and a loaded machine can stall the loop
    // for a good part of a second before the worker is asked: a wait that long is left untouched.
    const double kInterval = testwait::kPatienceMs / 1000.0;
    // Uses a third of each wait (moving the loop's manual clock), then has nothing more to do.
    struct Worker : CCIdleWorker
    {
        FrameApp* app;
        std::vector<double> offered;
        // Real time from the loop's last reading of its clock to the offer.
        std::vector<double> late;
        bool workFor(double seconds) override
        {
            std::chrono::duration<double> since = std::chrono::steady_clock::now() - app->clock.lastRead;
            late.push_back(since.count());
            offered.push_back(seconds);
            app->clock.advance(seconds / 3.0);
            return true;
        }
    } worker;
    worker.app = m_app.get();
    CCIdleWork::addWorker(&worker);
    m_app->onLaunch = [&]()
    {
        CCDirector::sharedDirector()->setOpenGLView(m_pView);
        CCDirector::sharedDirector()->setAnimationInterval(kInterval);
        return true;
    };
    m_app->setMaxFrames(3);
    m_app->run();
    CCIdleWork::removeWorker(&worker);

    ASSERT_EQ(worker.offered.size(), 2u);
    ASSERT_EQ(m_app->waits.size(), 2u);
    for (int i = 0; i < 2; ++i)
    {
        // The offer is in real time: the wait, less what passed between the loop's reading of its
        // clock and the worker's turn.
        EXPECT_LE(worker.offered[i], kInterval + 1e-9);
        EXPECT_GE(worker.offered[i], kInterval - worker.late[i] - 1e-9);
        EXPECT_NEAR(m_app->waits[i], kInterval - worker.offered[i] / 3.0, 1e-9);
    }
    // Once removed, a worker is offered nothing.
    CCIdleWork::runFor(0.01);
    EXPECT_EQ(worker.offered.size(), 2u);
}

TEST_F(GLApplicationTest, PausedDirectorGetsFourFramesASecond)
{
    CCDirector* director = CCDirector::sharedDirector();
    m_app->onLaunch = [&]()
    {
        director->setOpenGLView(m_pView);
        director->setAnimationInterval(1.0 / 60.0);
        director->pause();
        return true;
    };
    m_app->setMaxFrames(3);
    m_app->run();
    ASSERT_EQ(m_app->waits.size(), 2u);
    EXPECT_NEAR(m_app->waits[0], 0.25, 1e-9);
    EXPECT_NEAR(m_app->waits[1], 0.25, 1e-9);
}

TEST_F(GLApplicationTest, ALaunchThatFailsRunsNoFrame)
{
    unsigned int framesBefore = CCDirector::sharedDirector()->getTotalFrames();
    m_app->onLaunch = []() { return false; };
    m_app->setMaxFrames(3);
    EXPECT_EQ(m_app->run(), 0);
    EXPECT_EQ(m_app->getFramesRun(), 0u);
    EXPECT_EQ(CCDirector::sharedDirector()->getTotalFrames(), framesBefore);
}

TEST_F(GLApplicationTest, AQuitRequestEndsTheDirectorAndTheViewAndReturns)
{
    m_app->onLaunch = [&]()
    {
        CCDirector::sharedDirector()->setOpenGLView(m_pView);
        m_pView->requestQuit();
        return true;
    };
    // No frame limit: only the quit request can end this run.
    EXPECT_EQ(m_app->run(), 0);
    EXPECT_LE(m_app->getFramesRun(), 2u);
    EXPECT_FALSE(CCEGLView::hasSharedOpenGLView());
}

TEST(GLApplicationLanguage, LocaleNamesMapToLanguages)
{
    struct Case
    {
        const char* locale;
        ccLanguageType language;
    };
    const Case cases[] = {
        {"fr_FR.UTF-8", kLanguageFrench}, {"zh_CN", kLanguageChinese},
        {"de", kLanguageGerman},          {"ja_JP.eucJP", kLanguageJapanese},
        {"pt_BR@x", kLanguagePortuguese}, {"ar_EG", kLanguageArabic},
        {"C", kLanguageEnglish},          {"POSIX", kLanguageEnglish},
        {"", kLanguageEnglish},           {"xx_YY", kLanguageEnglish},
        {"frr_DE", kLanguageEnglish},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ccLanguageFromLocaleName(c.locale), c.language) << c.locale;
    }
    EXPECT_EQ(ccLanguageFromLocaleName(NULL), kLanguageEnglish);

    // LC_ALL wins over LANG.
    std::string oldAll = getenv("LC_ALL") ? getenv("LC_ALL") : "";
    std::string oldLang = getenv("LANG") ? getenv("LANG") : "";
    setenv("LANG", "ko_KR.UTF-8", 1);
    setenv("LC_ALL", "it_IT.UTF-8", 1);
    {
        struct App : public CCApplication
        {
            bool applicationDidFinishLaunching() { return true; }
            void applicationDidEnterBackground() {}
            void applicationWillEnterForeground() {}
            void restart() {}
        } app;
        EXPECT_EQ(app.getCurrentLanguage(), kLanguageItalian);
        unsetenv("LC_ALL");
        EXPECT_EQ(app.getCurrentLanguage(), kLanguageKorean);
        EXPECT_EQ(app.getTargetPlatform(), kTargetLinux);
    }
    oldAll.empty() ? unsetenv("LC_ALL") : setenv("LC_ALL", oldAll.c_str(), 1);
    oldLang.empty() ? unsetenv("LANG") : setenv("LANG", oldLang.c_str(), 1);
}
