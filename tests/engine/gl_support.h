// Shared set-up of the headless GL tests: one headless view per process, sized per test.
#ifndef KESTREL_TESTS_GL_SUPPORT_H
#define KESTREL_TESTS_GL_SUPPORT_H

#include "CCApplication.h"
#include "CCDirector.h"
#include "CCEGLView.h"
#include "kazmath/GL/matrix.h"
#include "installed.h"
#include "kazmath/kazmath.h"
#include "shaders/ccGLStateCache.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace gltest
{
// The headless view with the given frame size, made on first use; NULL if EGL cannot make a
// context at all.
inline cocos2d::CCEGLView* headlessView(int width, int height)
{
    using namespace cocos2d;
    if (!CCEGLView::hasSharedOpenGLView())
    {
        CCEGLView::setStartupOptions(true, width, height);
    }
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    if (view && (view->getFrameSize().width != width || view->getFrameSize().height != height))
    {
        view->setFrameSize((float)width, (float)height);
    }
    return view;
}

// Pixel-space projection over the whole frame, blending off: what is drawn is what is read.
inline void pixelProjection(int width, int height)
{
    kmMat4 ortho;
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmMat4OrthographicProjection(&ortho, 0, (float)width, 0, (float)height, -1, 1);
    kmGLLoadMatrix(&ortho);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    cocos2d::ccGLBlendFunc(GL_ONE, GL_ZERO);
}

// An application that does nothing of its own: tests that run the director's frames need one.
class QuietApp : public cocos2d::CCApplication
{
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    void restart() override {}
};

// The director drawing its own frames into a headless view (its size as the design size, 2D
// projection), with a quiet application; whatever director ran before ends first. Ending this
// ends the director and the view with it.
class ViewDirector
{
public:
    ViewDirector(cocos2d::CCEGLView* view, int width, int height)
    {
        using namespace cocos2d;
        CCDirector::sharedDirector()->end();
        CCDirector::sharedDirector()->mainLoop();
        m_app.reset(new QuietApp());
        view->setDesignResolutionSize((float)width, (float)height, kResolutionExactFit);
        m_pDirector = CCDirector::sharedDirector();
        m_pDirector->setOpenGLView(view);
        m_pDirector->setProjection(kCCDirectorProjection2D);
    }
    ~ViewDirector()
    {
        m_pDirector->end();
        m_pDirector->mainLoop();
    }
    cocos2d::CCDirector* director() const { return m_pDirector; }

private:
    std::unique_ptr<QuietApp> m_app;
    cocos2d::CCDirector* m_pDirector;
};

// A fresh temporary folder for files a test writes.
inline std::string tempDir()
{
    std::string pattern = ::testing::TempDir() + "kestrel_gl_XXXXXX";
    char* made = mkdtemp(&pattern[0]);
    return made ? std::string(made) + "/" : std::string();
}
} // namespace gltest

// Ends the test unless the headless view exists (see installed.h: a fault where the test command
// installed Mesa, a skip elsewhere).
#define GLTEST_REQUIRE_VIEW(view)                                                                            \
    KESTREL_REQUIRE_INSTALLED((view) != NULL, "a GL ES 2.0 context through Mesa's EGL",                      \
                              "libegl-mesa0 and libgl1-mesa-dri")

#define EXPECT_PIXEL_NEAR(actual, R, G, B, A, tol)                                                           \
    do                                                                                                       \
    {                                                                                                        \
        cocos2d::ccColor4B __p = (actual);                                                                   \
        EXPECT_NEAR(__p.r, (R), (tol));                                                                      \
        EXPECT_NEAR(__p.g, (G), (tol));                                                                      \
        EXPECT_NEAR(__p.b, (B), (tol));                                                                      \
        EXPECT_NEAR(__p.a, (A), (tol));                                                                      \
    } while (0)

#endif
