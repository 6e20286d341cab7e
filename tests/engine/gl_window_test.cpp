// Window view: which API makes its GL ES 2.0 context (EGL or GLX), and that a window made through
// each renders. The window tests run on an Xvfb server of their own (without Xvfb, see installed.h).
#include "CCConfiguration.h"
#include "CCDirector.h"
#include "CCEGLView.h"
#include "draw_nodes/CCDrawingPrimitives.h"
#include "gl_support.h"
#include "wait_until.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "shaders/CCShaderCache.h"
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>
#include <vector>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace cocos2d;

TEST(GLWindowChoice, SettingAndVideoDriverChooseTheContextAPI)
{
    struct Case
    {
        const char* setting;
        const char* videoDriver;
        CCEGLView::WindowGL expected;
    };
    const Case cases[] = {
        {NULL, "x11", CCEGLView::kWindowGLPreferGLX},
        {"", "x11", CCEGLView::kWindowGLPreferGLX},
        {"egl", "x11", CCEGLView::kWindowGLOnlyEGL},
        {"EGL", "x11", CCEGLView::kWindowGLOnlyEGL},
        {"glx", "x11", CCEGLView::kWindowGLOnlyGLX},
        {"GLX", "x11", CCEGLView::kWindowGLOnlyGLX},
        {"vulkan", "x11", CCEGLView::kWindowGLPreferGLX},
        {NULL, "wayland", CCEGLView::kWindowGLOnlyEGL},
        {"egl", "wayland", CCEGLView::kWindowGLOnlyEGL},
        {"glx", "wayland", CCEGLView::kWindowGLNone},
        {"vulkan", "wayland", CCEGLView::kWindowGLOnlyEGL},
        {NULL, "KMSDRM", CCEGLView::kWindowGLOnlyEGL},
        {"glx", NULL, CCEGLView::kWindowGLNone},
        {NULL, NULL, CCEGLView::kWindowGLOnlyEGL},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CCEGLView::chooseWindowGL(c.setting, c.videoDriver), c.expected)
            << "KESTREL_GL=" << (c.setting ? c.setting : "(unset)") << " on "
            << (c.videoDriver ? c.videoDriver : "(none)");
    }
}

namespace
{
// SDL keeps making EGL contexts in a process once it made one, whatever it is asked: tests that
// need GLX skip after that (ctest runs each test in a process of its own).
bool s_bEGLWindowMade = false;

// An Xvfb server for this test alone; DISPLAY names it while the test runs. The test skips when
// there is no Xvfb to start.
class XvfbWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        m_serverPid = fork();
        ASSERT_GE(m_serverPid, 0);
        if (m_serverPid == 0)
        {
            close(fds[0]);
            // The server's messages (display numbers in use, ...) would only clutter the test's.
            int quiet = open("/dev/null", O_WRONLY);
            if (quiet >= 0)
            {
                dup2(quiet, STDERR_FILENO);
            }
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "320x240x24", "-nolisten", "tcp",
                   "-noreset", (char*)NULL);
            _exit(127);
        }
        close(fds[1]);
        // The server writes its display number once it accepts clients; no Xvfb: end of file. On a
        // loaded machine the server can take long to start.
        std::string number;
        pollfd readable = {fds[0], POLLIN, 0};
        while (true)
        {
            int ready = poll(&readable, 1, testwait::kPatienceMs);
            if (ready < 0 && errno == EINTR)
            {
                continue;
            }
            if (ready <= 0)
            {
                break;
            }
            char c;
            ssize_t got = read(fds[0], &c, 1);
            if (got < 0 && errno == EINTR)
            {
                continue;
            }
            if (got <= 0 || c == '\n')
            {
                break;
            }
            number += c;
        }
        close(fds[0]);
        if (number.empty())
        {
            stopServer();
            KESTREL_REQUIRE_INSTALLED(false, "the X server Xvfb, which could not be started", "xvfb");
        }
        saveVariable("DISPLAY");
        saveVariable("WAYLAND_DISPLAY");
        saveVariable("KESTREL_GL");
        saveVariable("LIBGL_ALWAYS_SOFTWARE");
        setenv("DISPLAY", (":" + number).c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    }

    void TearDown() override
    {
        // What was made in this window's context goes with it.
        ccDrawFree();
        CCShaderCache::purgeSharedShaderCache();
        if (CCEGLView::hasSharedOpenGLView())
        {
            CCEGLView::sharedOpenGLView()->end();
        }
        for (const auto& saved : m_saved)
        {
            if (saved.second.first)
            {
                setenv(saved.first.c_str(), saved.second.second.c_str(), 1);
            }
            else
            {
                unsetenv(saved.first.c_str());
            }
        }
        stopServer();
    }

    // A window view of 64x48 pixels made with KESTREL_GL set to `setting` (NULL: unset), after the
    // driver warm-up the host starts with.
    CCEGLView* makeWindow(const char* setting)
    {
        if (setting)
        {
            setenv("KESTREL_GL", setting, 1);
        }
        else
        {
            unsetenv("KESTREL_GL");
        }
        CCEGLView::setStartupOptions(false, 64, 48);
        CCEGLView::warmUpDriver();
        CCEGLView* view = CCEGLView::sharedOpenGLView();
        if (view && view->getGLAPI() == CCEGLView::kGLAPIEGL)
        {
            s_bEGLWindowMade = true;
        }
        return view;
    }

private:
    void saveVariable(const char* name)
    {
        const char* value = getenv(name);
        m_saved.emplace_back(name, std::make_pair(value != NULL, std::string(value ? value : "")));
    }
    void stopServer()
    {
        if (m_serverPid > 0)
        {
            kill(m_serverPid, SIGTERM);
            waitpid(m_serverPid, NULL, 0);
            m_serverPid = -1;
        }
    }

    pid_t m_serverPid = -1;
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> m_saved;
};

// What the X server shows at a point of the window (x, y from the top left), as RGB.
ccColor3B shownPixel(int x, int y)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    {
        ADD_FAILURE() << "no X11 window is current";
        return ccc3(0, 0, 0);
    }
    XImage* image = XGetImage(info.info.x11.display, info.info.x11.window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
    {
        ADD_FAILURE() << "the window's pixels cannot be read";
        return ccc3(0, 0, 0);
    }
    unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return ccc3((GLubyte)(pixel >> 16), (GLubyte)(pixel >> 8), (GLubyte)pixel);
}

bool sameColor(const ccColor3B& a, const ccColor3B& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// Clears the frame to one colour, draws a filled rectangle in another and checks both, before and
// after the frame is shown (the back buffer's content is undefined after that, so each check
// reads what was drawn since); what was drawn reaches the window when the frame is shown.
void expectWindowRenders(CCEGLView* view)
{
    ccDrawInit();
    for (int frame = 0; frame < 2; frame++)
    {
        SCOPED_TRACE("frame " + std::to_string(frame));
        gltest::pixelProjection(64, 48);
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ccDrawSolidRect(CCPointMake(8, 8), CCPointMake(24, 20), ccc4f(1.0f, frame ? 1.0f : 0.0f, 0.0f, 1.0f));
        EXPECT_PIXEL_NEAR(view->readPixel(12, 12), 255, frame ? 255 : 0, 0, 255, 1);
        EXPECT_PIXEL_NEAR(view->readPixel(40, 30), 0, 0, 255, 255, 1);
        view->swapBuffers();
        EXPECT_TRUE(view->hasFrameToShow());
        view->showPendingFrame();
        EXPECT_FALSE(view->hasFrameToShow());
        // Window rows run from the top: frame pixel (12, 12) is window pixel (12, 35).
        EXPECT_TRUE(sameColor(shownPixel(12, 35), ccc3(255, frame ? 255 : 0, 0)));
        EXPECT_TRUE(sameColor(shownPixel(40, 17), ccc3(0, 0, 255)));
    }
}

// A layer that takes the next colour of its list in every update, noting first what the window
// shows and whether a frame was waiting to be shown.
class FrameRecorder : public CCLayerColor
{
public:
    struct Seen
    {
        bool frameWaiting;
        ccColor3B shown;
    };
    explicit FrameRecorder(CCEGLView* view) : m_pView(view) {}
    void update(float) override
    {
        m_seen.push_back({m_pView->hasFrameToShow(), shownPixel(32, 24)});
        setColor(colours[m_seen.size() - 1]);
    }
    static const ccColor3B colours[4];
    std::vector<Seen> m_seen;

private:
    CCEGLView* m_pView;
};
const ccColor3B FrameRecorder::colours[4] = {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {200, 200, 0}};
} // namespace

class GLWindowForced : public XvfbWindowTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(GLWindowForced, WindowIsMadeThroughTheForcedAPIAndRenders)
{
    std::string setting = GetParam();
    if (setting == "glx" && s_bEGLWindowMade)
    {
        GTEST_SKIP() << "this process made an EGL window before";
    }
    CCEGLView* view = makeWindow(setting.c_str());
    ASSERT_NE(view, nullptr) << "no window through " << setting;
    EXPECT_FALSE(view->isHeadless());
    EXPECT_EQ(view->getGLAPI(), setting == "glx" ? CCEGLView::kGLAPIGLX : CCEGLView::kGLAPIEGL);
    EXPECT_TRUE(CCEGLView::isGLContextCurrent());
    // The context's limits were read: textures (labels among them) are sized by them.
    EXPECT_GE(CCConfiguration::sharedConfiguration()->getMaxTextureSize(), 2048);
    expectWindowRenders(view);
}

INSTANTIATE_TEST_SUITE_P(GLWindow, GLWindowForced, ::testing::Values("egl", "glx"));

TEST_F(XvfbWindowTest, WithoutTheSettingTheWindowUsesGLXWhereItOffersGLES)
{
    if (s_bEGLWindowMade)
    {
        GTEST_SKIP() << "this process made an EGL window before";
    }
    // Whether this server's GLX makes GL ES 2.0 contexts: the forced GLX window tells.
    CCEGLView* forced = makeWindow("glx");
    bool glxOffered = forced != NULL;
    if (forced)
    {
        forced->end();
    }
    EXPECT_FALSE(CCEGLView::isGLContextCurrent());

    CCEGLView* view = makeWindow(NULL);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getGLAPI(), glxOffered ? CCEGLView::kGLAPIGLX : CCEGLView::kGLAPIEGL);
    expectWindowRenders(view);
}

// A window's frame renders while the game's next update runs and is shown after it, before the
// buffer is cleared for the next frame; a frame still waiting is shown before the loop idles.
TEST_F(XvfbWindowTest, FrameIsShownAfterTheNextUpdateBeforeTheClear)
{
    if (s_bEGLWindowMade)
    {
        GTEST_SKIP() << "this process made an EGL window before";
    }
    CCEGLView* view = makeWindow(NULL);
    ASSERT_NE(view, nullptr);
    {
        gltest::ViewDirector viewDirector(view, 64, 48);
        CCDirector* director = viewDirector.director();
        CCScene* scene = CCScene::create();
        FrameRecorder* recorder = new FrameRecorder(view);
        recorder->initWithColor(ccc4(0, 0, 0, 255));
        recorder->autorelease();
        recorder->scheduleUpdate();
        scene->addChild(recorder);
        director->runWithScene(scene);
        // The scene enters after the first frame's update; its black frame is shown first.
        director->drawScene();
        view->showPendingFrame();
        recorder->m_seen.clear();
        for (int frame = 0; frame < 3; frame++)
        {
            director->drawScene();
        }
        ASSERT_EQ(recorder->m_seen.size(), 3u);
        // Frame 0: nothing waited. Frame 1's update ran beside frame 0's rendering, with frame 0
        // not shown yet; frame 2's update saw frame 0 shown and frame 1 waiting.
        EXPECT_FALSE(recorder->m_seen[0].frameWaiting);
        EXPECT_TRUE(recorder->m_seen[1].frameWaiting);
        EXPECT_FALSE(sameColor(recorder->m_seen[1].shown, FrameRecorder::colours[0]));
        EXPECT_TRUE(recorder->m_seen[2].frameWaiting);
        EXPECT_TRUE(sameColor(recorder->m_seen[2].shown, FrameRecorder::colours[0]));
        EXPECT_TRUE(sameColor(shownPixel(32, 24), FrameRecorder::colours[1]));
        EXPECT_TRUE(view->hasFrameToShow());
        // What the application loop does before it idles.
        view->showPendingFrame();
        EXPECT_TRUE(sameColor(shownPixel(32, 24), FrameRecorder::colours[2]));
    }
}
