#include "CCEGLView.h"
#include "CCConfiguration.h"
#include "CCDirector.h"
#include "CCImage.h"
#include "ccMacros.h"
#include "keypad_dispatcher/CCKeypadDispatcher.h"
#include "text_input_node/CCIMEDispatcher.h"
#include "touch_dispatcher/CCTouchDispatcher.h"
#include "shaders/ccGLStateCache.h"
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <link.h>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

NS_CC_BEGIN

namespace
{

// The GL driver libraries that the context loaded stay loaded until the process ends: unloading them
// at exit frees nothing the system would not take back anyway, and what they allocated could no
// longer be traced to them by the leak checks of the tests.
void keepGraphicsDriverLoaded()
{
    static const char* const kDriverParts[] = {"mesa", "_dri", "gallium", "LLVM", "glapi"};
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](struct dl_phdr_info* info, size_t, void* data) -> int
        {
            const char* name = info->dlpi_name;
            for (const char* part : kDriverParts)
            {
                if (name && strstr(name, part))
                {
                    static_cast<std::vector<std::string>*>(data)->push_back(name);
                    break;
                }
            }
            return 0;
        },
        &names);
    for (const std::string& name : names)
    {
        dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}
CCEGLView* s_pEglView = NULL;

bool s_bStartupHeadless = false;
int s_nStartupWidth = 640;
int s_nStartupHeight = 960;

PFNEGLCREATESYNCKHRPROC s_createSync = NULL;
PFNEGLCLIENTWAITSYNCKHRPROC s_clientWaitSync = NULL;
PFNEGLDESTROYSYNCKHRPROC s_destroySync = NULL;

EGLDisplay openSurfacelessDisplay()
{
    PFNEGLGETPLATFORMDISPLAYEXTPROC getPlatformDisplay =
        (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (getPlatformDisplay && clientExtensions && strstr(clientExtensions, "EGL_MESA_platform_surfaceless"))
    {
        EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, NULL);
        if (display != EGL_NO_DISPLAY)
        {
            return display;
        }
    }
    CCLOG("cocos2d: CCEGLView: EGL has no surfaceless platform");
    return EGL_NO_DISPLAY;
}

// A GL ES 2.0 context that needs no surface (the headless view renders into its own framebuffer
// object): any config will do, or none.
EGLContext createOffscreenContext(EGLDisplay display)
{
    if (!eglBindAPI(EGL_OPENGL_ES_API))
    {
        return EGL_NO_CONTEXT;
    }
    EGLConfig config = EGL_NO_CONFIG_KHR;
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, EGL_DONT_CARE,
                                    EGL_NONE};
    EGLint numConfigs = 0;
    if (!eglChooseConfig(display, configAttribs, &config, 1, &numConfigs) || numConfigs < 1)
    {
        config = EGL_NO_CONFIG_KHR;
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    return eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
}

// Compiles one small shader in the current context. The driver's shader compiler sets itself up
// on the first compile in the process (some 20 ms with Mesa), and only while a context that
// compiled stays alive.
void compileOneShader()
{
    const GLchar* source = "void main() { gl_Position = vec4(0.0); }\n";
    GLuint shader = glCreateShader(GL_VERTEX_SHADER);
    glShaderSource(shader, 1, &source, NULL);
    glCompileShader(shader);
    glDeleteShader(shader);
}

// On the warm-up thread: a context on the surfaceless display in which the shader compiler was
// set up, no longer current anywhere; it keeps the compiler set up until it is destroyed.
// EGL_NO_CONTEXT if there is none.
EGLContext warmUpCompiler(EGLDisplay display)
{
    EGLContext context = createOffscreenContext(display);
    if (context == EGL_NO_CONTEXT)
    {
        return EGL_NO_CONTEXT;
    }
    if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
    {
        compileOneShader();
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglReleaseThread();
    return context;
}

// Where Mesa's DRI driver is: the folders of LIBGL_DRIVERS_PATH, else the "dri" folder beside the
// EGL library. Its gallium drivers are one file under several names, so the software renderer's
// name warms up whichever of them the display picks. Empty when there is none.
std::string graphicsDriverPath()
{
    std::vector<std::string> folders;
    const char* paths = getenv("LIBGL_DRIVERS_PATH");
    if (paths && *paths)
    {
        std::string list(paths);
        size_t start = 0;
        while (start <= list.size())
        {
            size_t end = list.find(':', start);
            if (end == std::string::npos)
            {
                end = list.size();
            }
            if (end > start)
            {
                folders.push_back(list.substr(start, end - start));
            }
            start = end + 1;
        }
    }
    else
    {
        Dl_info info;
        void* entry = dlsym(RTLD_DEFAULT, "eglGetDisplay");
        if (entry && dladdr(entry, &info) && info.dli_fname)
        {
            std::string library(info.dli_fname);
            size_t slash = library.rfind('/');
            if (slash != std::string::npos)
            {
                folders.push_back(library.substr(0, slash) + "/dri");
            }
        }
    }
    for (const std::string& folder : folders)
    {
        std::string path = folder + "/swrast_dri.so";
        if (access(path.c_str(), R_OK) == 0)
        {
            return path;
        }
    }
    return std::string();
}

// The warm-up thread; joined by the view (a headless one before it loads the driver itself, a
// window once its context exists), or at exit at the latest. What it made is read after the join.
struct DriverWarmUp
{
    std::thread thread;
    // In a window: the surfaceless display and the context the thread set the compiler up in.
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    ~DriverWarmUp() { finish(); }
    void finish()
    {
        if (thread.joinable())
        {
            thread.join();
        }
    }
    // A window has its own display: once the window's context compiled, the warm-up display goes.
    void dropDisplay()
    {
        finish();
        if (display == EGL_NO_DISPLAY)
        {
            return;
        }
        if (context != EGL_NO_CONTEXT)
        {
            eglDestroyContext(display, context);
            context = EGL_NO_CONTEXT;
        }
        eglTerminate(display);
        display = EGL_NO_DISPLAY;
    }
};
DriverWarmUp s_driverWarmUp;
} // namespace

void CCEGLView::warmUpDriver()
{
    if (s_pEglView || s_driverWarmUp.thread.joinable())
    {
        return;
    }
    if (s_bStartupHeadless)
    {
        // Before the thread starts: the driver reads the environment.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        // The surfaceless display is the one initHeadless() takes; initialising it loads the driver
        // and makes its screen, and a second eglInitialize() finds it done.
        s_driverWarmUp.thread = std::thread(
            []
            {
                EGLDisplay display = openSurfacelessDisplay();
                if (display != EGL_NO_DISPLAY)
                {
                    eglInitialize(display, NULL, NULL);
                }
            });
        return;
    }
    // SDL makes the window's display itself; loading the driver beforehand leaves it only the
    // screen to make. GLX and EGL load the same driver file, so this serves either window. The
    // handle is never closed: the driver stays for the process anyway.
    std::string driver = graphicsDriverPath();
    if (!driver.empty())
    {
        // SDL opens its D-Bus library when it first needs the bus, which its video set-up does first
        // thing; a library opened while the driver loads waits for the loader's lock, so the video
        // set-up could not run alongside. Asking for the power state makes SDL connect now.
        SDL_GetPowerInfo(NULL, NULL);
        // Then the shader compiler is set up in a context of the driver's own (the window's
        // display is SDL's), which lives until the window's context compiled too.
        s_driverWarmUp.thread = std::thread(
            [driver]
            {
                dlopen(driver.c_str(), RTLD_NOW | RTLD_GLOBAL);
                EGLDisplay display = openSurfacelessDisplay();
                if (display != EGL_NO_DISPLAY && eglInitialize(display, NULL, NULL))
                {
                    s_driverWarmUp.display = display;
                    s_driverWarmUp.context = warmUpCompiler(display);
                }
            });
    }
}

void CCEGLView::setStartupOptions(bool headless, int width, int height)
{
    s_bStartupHeadless = headless;
    if (width > 0 && height > 0)
    {
        s_nStartupWidth = width;
        s_nStartupHeight = height;
    }
}

bool CCEGLView::getStartupHeadless()
{
    return s_bStartupHeadless;
}

CCSize CCEGLView::getStartupFrameSize()
{
    return CCSizeMake((float)s_nStartupWidth, (float)s_nStartupHeight);
}

CCEGLView* CCEGLView::sharedOpenGLView()
{
    if (!s_pEglView)
    {
        CCEGLView* view = new CCEGLView();
        view->m_bHeadless = s_bStartupHeadless;
        bool ok = s_bStartupHeadless ? view->initHeadless(s_nStartupWidth, s_nStartupHeight)
                                     : view->initWindow(s_nStartupWidth, s_nStartupHeight);
        if (!ok)
        {
            delete view;
            return NULL;
        }
        s_pEglView = view;
        // A new context shares nothing with an earlier one: forget cached GL state and limits.
        ccGLInvalidateStateCache();
        CCConfiguration::sharedConfiguration()->gatherGPUInfo();
    }
    return s_pEglView;
}

bool CCEGLView::hasSharedOpenGLView()
{
    return s_pEglView != NULL;
}

CCEGLView::CCEGLView()
    : m_bHeadless(false), m_bReady(false), m_bQuitRequested(false), m_bIMEKeyboardShown(false),
      m_bMouseDown(false), m_pDisplay(NULL), m_pContext(NULL), m_uFramebuffer(0), m_uColorRenderbuffer(0),
      m_uDepthRenderbuffer(0), m_nDrawableWidth(0), m_nDrawableHeight(0), m_pWindow(NULL), m_pGLContext(NULL),
      m_nNextFingerId(1)
{
    strncpy(m_szViewName, "Kestrel", sizeof(m_szViewName));
}

CCEGLView::~CCEGLView()
{
    destroyContext();
    if (s_pEglView == this)
    {
        s_pEglView = NULL;
    }
}

bool CCEGLView::initHeadless(int width, int height)
{
    // A warm-up still reading the environment ends first.
    s_driverWarmUp.finish();
    // Pixels must not depend on whatever GPU the machine has: use Mesa's software rasteriser
    // unless the caller chose otherwise.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);

    EGLDisplay display = openSurfacelessDisplay();
    if (display == EGL_NO_DISPLAY)
    {
        return false;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor))
    {
        CCLOG("cocos2d: CCEGLView: eglInitialize failed (0x%04X)", eglGetError());
        return false;
    }
    m_pDisplay = display;
    const char* displayExtensions = eglQueryString(display, EGL_EXTENSIONS);
    if (displayExtensions && strstr(displayExtensions, "EGL_KHR_fence_sync"))
    {
        s_createSync = (PFNEGLCREATESYNCKHRPROC)eglGetProcAddress("eglCreateSyncKHR");
        s_clientWaitSync = (PFNEGLCLIENTWAITSYNCKHRPROC)eglGetProcAddress("eglClientWaitSyncKHR");
        s_destroySync = (PFNEGLDESTROYSYNCKHRPROC)eglGetProcAddress("eglDestroySyncKHR");
    }

    if (!eglBindAPI(EGL_OPENGL_ES_API))
    {
        CCLOG("cocos2d: CCEGLView: GL ES is not available through EGL");
        destroyContext();
        return false;
    }

    EGLContext context = createOffscreenContext(display);
    if (context == EGL_NO_CONTEXT)
    {
        CCLOG("cocos2d: CCEGLView: cannot create a GL ES 2.0 context (0x%04X)", eglGetError());
        destroyContext();
        return false;
    }
    m_pContext = context;
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
    {
        CCLOG("cocos2d: CCEGLView: cannot make the context current (0x%04X)", eglGetError());
        destroyContext();
        return false;
    }

    keepGraphicsDriverLoaded();
    if (!createFramebuffer(width, height))
    {
        destroyContext();
        return false;
    }
    CCEGLViewProtocol::setFrameSize((float)width, (float)height);
    glViewport(0, 0, width, height);
    m_bReady = true;
    CCLOG("cocos2d: headless GL view %dx%d (%s, %s)", width, height, (const char*)glGetString(GL_RENDERER),
          (const char*)glGetString(GL_VERSION));
    return true;
}

bool CCEGLView::createFramebuffer(int width, int height)
{
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);

    if (!m_uFramebuffer)
    {
        glGenFramebuffers(1, &m_uFramebuffer);
        glGenRenderbuffers(1, &m_uColorRenderbuffer);
        glGenRenderbuffers(1, &m_uDepthRenderbuffer);
    }

    glBindRenderbuffer(GL_RENDERBUFFER, m_uColorRenderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, m_uDepthRenderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);

    glBindFramebuffer(GL_FRAMEBUFFER, m_uFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_uColorRenderbuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_uDepthRenderbuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_uDepthRenderbuffer);

    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
    {
        CCLOG("cocos2d: CCEGLView: offscreen framebuffer %dx%d incomplete (0x%04X)", width, height, status);
        glBindFramebuffer(GL_FRAMEBUFFER, previous);
        destroyFramebuffer();
        return false;
    }
    m_nDrawableWidth = width;
    m_nDrawableHeight = height;
    // The offscreen buffer is the screen from now on.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    return true;
}

void CCEGLView::destroyFramebuffer()
{
    if (m_uFramebuffer)
    {
        glDeleteFramebuffers(1, &m_uFramebuffer);
        glDeleteRenderbuffers(1, &m_uColorRenderbuffer);
        glDeleteRenderbuffers(1, &m_uDepthRenderbuffer);
        m_uFramebuffer = m_uColorRenderbuffer = m_uDepthRenderbuffer = 0;
    }
}

CCEGLView::WindowGL CCEGLView::chooseWindowGL(const char* setting, const char* videoDriver)
{
    bool x11 = videoDriver && strcmp(videoDriver, "x11") == 0;
    if (setting && strcasecmp(setting, "egl") == 0)
    {
        return kWindowGLOnlyEGL;
    }
    if (setting && strcasecmp(setting, "glx") == 0)
    {
        return x11 ? kWindowGLOnlyGLX : kWindowGLNone;
    }
    return x11 ? kWindowGLPreferGLX : kWindowGLOnlyEGL;
}

bool CCEGLView::isGLContextCurrent()
{
    // SDL is asked only once its video is up: asking before would leave an error text behind.
    return eglGetCurrentContext() != EGL_NO_CONTEXT ||
           (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GL_GetCurrentContext() != NULL);
}

bool CCEGLView::initWindow(int width, int height)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        CCLOG("cocos2d: CCEGLView: cannot open a display: %s", SDL_GetError());
        s_driverWarmUp.dropDisplay();
        return false;
    }
    const char* setting = getenv("KESTREL_GL");
    if (setting && *setting && strcasecmp(setting, "egl") != 0 && strcasecmp(setting, "glx") != 0)
    {
        CCLOG("cocos2d: CCEGLView: KESTREL_GL=%s is neither egl nor glx; the window chooses itself", setting);
    }
    const char* videoDriver = SDL_GetCurrentVideoDriver();
    WindowGL choice = chooseWindowGL(setting, videoDriver);
    if (choice == kWindowGLNone)
    {
        CCLOG("cocos2d: CCEGLView: KESTREL_GL=glx needs an X11 display (the video driver is %s)",
              videoDriver ? videoDriver : "none");
        s_driverWarmUp.dropDisplay();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // SDL's X11 driver makes a GL ES context through GLX when the server offers the ES 2 profile,
    // through EGL otherwise or when EGL is forced; its other drivers always use EGL. It reads these
    // when the window loads the GL library; overriding keeps SDL's own variables from undoing the
    // choice.
    const char* forceEGL = choice == kWindowGLOnlyEGL ? "1" : "0";
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_X11_FORCE_EGL, forceEGL, SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_OPENGL_ES_DRIVER, forceEGL, SDL_HINT_OVERRIDE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    SDL_Window* window = SDL_CreateWindow(m_szViewName, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                          height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!window)
    {
        CCLOG("cocos2d: CCEGLView: cannot create a window: %s", SDL_GetError());
        s_driverWarmUp.dropDisplay();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    m_pWindow = window;

    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context)
    {
        CCLOG("cocos2d: CCEGLView: cannot create a GL ES 2.0 context: %s", SDL_GetError());
        s_driverWarmUp.dropDisplay();
        destroyContext();
        return false;
    }
    m_pGLContext = context;
    SDL_GL_MakeCurrent(window, context);
    m_eGLAPI = eglGetCurrentContext() != EGL_NO_CONTEXT ? kGLAPIEGL : kGLAPIGLX;
    if (choice == kWindowGLOnlyGLX && m_eGLAPI != kGLAPIGLX)
    {
        // SDL fell back to EGL: the setting asked for GLX only.
        CCLOG("cocos2d: CCEGLView: the X server offers no GL ES 2.0 context through GLX (KESTREL_GL=glx)");
        s_driverWarmUp.dropDisplay();
        destroyContext();
        return false;
    }
    keepGraphicsDriverLoaded();
    // This context's first compile finds the compiler set up while the warm-up context lives;
    // after it the warm-up context is not needed.
    s_driverWarmUp.finish();
    compileOneShader();
    s_driverWarmUp.dropDisplay();
    // The frame driver paces frames itself.
    SDL_GL_SetSwapInterval(0);
    SDL_StopTextInput();

    int drawableW = width, drawableH = height;
    SDL_GL_GetDrawableSize(window, &drawableW, &drawableH);
    CCEGLViewProtocol::setFrameSize((float)drawableW, (float)drawableH);
    glViewport(0, 0, drawableW, drawableH);
    m_bReady = true;
    CCLOG("cocos2d: window GL view %dx%d on %s through %s (%s, %s)", drawableW, drawableH,
          SDL_GetCurrentVideoDriver(), m_eGLAPI == kGLAPIGLX ? "GLX" : "EGL",
          (const char*)glGetString(GL_RENDERER), (const char*)glGetString(GL_VERSION));
    return true;
}

void CCEGLView::destroyContext()
{
    ccGLFlushPendingDraws();
    m_bFrameToShow = false;
    m_bReady = false;
    if (m_pContext || m_pGLContext)
    {
        destroyFramebuffer();
    }
    dropFrameFence();
    if (m_pDisplay)
    {
        EGLDisplay display = (EGLDisplay)m_pDisplay;
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (m_pContext)
        {
            eglDestroyContext(display, (EGLContext)m_pContext);
        }
        eglTerminate(display);
        eglReleaseThread();
        m_pContext = NULL;
        m_pDisplay = NULL;
    }
    if (m_pGLContext)
    {
        SDL_GL_DeleteContext((SDL_GLContext)m_pGLContext);
        m_pGLContext = NULL;
    }
    if (m_pWindow)
    {
        SDL_DestroyWindow((SDL_Window*)m_pWindow);
        m_pWindow = NULL;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

bool CCEGLView::isOpenGLReady()
{
    return m_bReady && m_obScreenSize.width > 0 && m_obScreenSize.height > 0;
}

void CCEGLView::end()
{
    delete this;
}

void CCEGLView::swapBuffers()
{
    ccGLFlushPendingDraws();
    if (!m_bReady)
    {
        return;
    }
    if (!m_strPendingScreenshot.empty())
    {
        m_bScreenshotWritten = saveScreenshot(m_strPendingScreenshot.c_str());
        m_strPendingScreenshot.clear();
    }
    if (m_pWindow)
    {
        // The swap waits for the frame to render; the renderer starts now and the swap comes
        // when the next frame starts, after the game's update ran beside the rendering.
        glFlush();
        m_bFrameToShow = true;
    }
    else
    {
        limitFramesInFlight();
    }
}

void CCEGLView::showPendingFrame()
{
    if (!m_bFrameToShow)
    {
        return;
    }
    m_bFrameToShow = false;
    if (m_bReady && m_pWindow)
    {
        SDL_GL_SwapWindow((SDL_Window*)m_pWindow);
    }
}

void CCEGLView::limitFramesInFlight()
{
    // Nothing shows an offscreen frame, so nothing would ever wait for one: without a bound the
    // driver queues frame after frame (and the memory of each) while the game races ahead.
    if (!s_createSync || !s_clientWaitSync || !s_destroySync || !m_pDisplay)
    {
        glFinish();
        return;
    }
    EGLDisplay display = (EGLDisplay)m_pDisplay;
    EGLSyncKHR fence = s_createSync(display, EGL_SYNC_FENCE_KHR, NULL);
    if (fence == EGL_NO_SYNC_KHR)
    {
        glFinish();
        dropFrameFence();
        return;
    }
    glFlush();
    // The frame before this one must be done; this one renders while the next is made.
    if (m_pFrameFence)
    {
        s_clientWaitSync(display, (EGLSyncKHR)m_pFrameFence, 0, EGL_FOREVER_KHR);
        s_destroySync(display, (EGLSyncKHR)m_pFrameFence);
    }
    m_pFrameFence = fence;
}

void CCEGLView::dropFrameFence()
{
    if (m_pFrameFence && m_pDisplay && s_destroySync)
    {
        s_destroySync((EGLDisplay)m_pDisplay, (EGLSyncKHR)m_pFrameFence);
    }
    m_pFrameFence = NULL;
}

void CCEGLView::setIMEKeyboardState(bool bOpen)
{
    m_bIMEKeyboardShown = bOpen;
    if (m_pWindow)
    {
        if (bOpen)
        {
            SDL_StartTextInput();
        }
        else
        {
            SDL_StopTextInput();
        }
    }
}

bool CCEGLView::resizeDrawable(int width, int height)
{
    ccGLFlushPendingDraws();
    if (width <= 0 || height <= 0 || !m_bReady)
    {
        return false;
    }
    if (m_pWindow)
    {
        SDL_SetWindowSize((SDL_Window*)m_pWindow, width, height);
        return true;
    }
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    if (!createFramebuffer(width, height))
    {
        return false;
    }
    if ((GLuint)previous != m_uFramebuffer)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, previous);
    }
    return true;
}

CCSize CCEGLView::getDrawableSize() const
{
    if (m_pWindow)
    {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize((SDL_Window*)m_pWindow, &w, &h);
        return CCSizeMake((float)w, (float)h);
    }
    return CCSizeMake((float)m_nDrawableWidth, (float)m_nDrawableHeight);
}

void CCEGLView::setFrameSize(float width, float height)
{
    if (!resizeDrawable((int)width, (int)height))
    {
        return;
    }
    CCSize size = getDrawableSize();
    CCEGLViewProtocol::setFrameSize(size.width, size.height);
}

void CCEGLView::refreshFrameSize()
{
    CCSize size = getDrawableSize();
    if (size.width <= 0 || size.height <= 0)
    {
        return;
    }
    // The design resolution and policy stay; only the frame they are fitted into changes.
    CCSize design = m_obDesignResolutionSize;
    ResolutionPolicy policy = m_eResolutionPolicy;
    m_obScreenSize = size;
    if (policy == kResolutionUnKnown)
    {
        m_obDesignResolutionSize = size;
        return;
    }
    setDesignResolutionSize(design.width, design.height, policy);
}

void CCEGLView::setViewName(const char* pszViewName)
{
    CCEGLViewProtocol::setViewName(pszViewName);
    if (m_pWindow)
    {
        SDL_SetWindowTitle((SDL_Window*)m_pWindow, m_szViewName);
    }
}

void CCEGLView::bindDefaultFramebuffer()
{
    ccGLFlushPendingDraws();
    glBindFramebuffer(GL_FRAMEBUFFER, m_uFramebuffer);
}

bool CCEGLView::readPixels(int x, int y, int width, int height, unsigned char* outRGBA)
{
    ccGLFlushPendingDraws();
    CCSize drawable = getDrawableSize();
    int frameW = (int)drawable.width, frameH = (int)drawable.height;
    if (!m_bReady || !outRGBA || x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > frameW ||
        y + height > frameH)
    {
        return false;
    }
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    if ((GLuint)previous != m_uFramebuffer)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, m_uFramebuffer);
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, outRGBA);
    if ((GLuint)previous != m_uFramebuffer)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, previous);
    }
    return glGetError() == GL_NO_ERROR;
}

ccColor4B CCEGLView::readPixel(int x, int y)
{
    unsigned char rgba[4] = {0, 0, 0, 0};
    if (!readPixels(x, y, 1, 1, rgba))
    {
        return ccc4(0, 0, 0, 0);
    }
    return ccc4(rgba[0], rgba[1], rgba[2], rgba[3]);
}

bool CCEGLView::saveScreenshot(const char* path)
{
    CCSize drawable = getDrawableSize();
    int width = (int)drawable.width, height = (int)drawable.height;
    if (!path || width <= 0 || height <= 0)
    {
        return false;
    }
    std::vector<unsigned char> pixels((size_t)width * height * 4);
    if (!readPixels(0, 0, width, height, pixels.data()))
    {
        CCLOG("cocos2d: CCEGLView: cannot read the frame for a screenshot");
        return false;
    }
    // GL rows start at the bottom; image files start at the top.
    std::vector<unsigned char> flipped(pixels.size());
    size_t rowBytes = (size_t)width * 4;
    for (int row = 0; row < height; row++)
    {
        memcpy(&flipped[(size_t)row * rowBytes], &pixels[(size_t)(height - 1 - row) * rowBytes], rowBytes);
    }
    CCImage* image = new CCImage();
    bool ok = image->initWithImageData(flipped.data(), (int)flipped.size(), CCImage::kFmtRawData, width,
                                       height, 8) &&
              image->saveToFile(path, true);
    image->release();
    if (!ok)
    {
        CCLOG("cocos2d: CCEGLView: cannot write the screenshot %s", path);
    }
    return ok;
}

void CCEGLView::windowToFrame(float& x, float& y)
{
    if (!m_pWindow)
    {
        return;
    }
    int windowW = 0, windowH = 0;
    SDL_GetWindowSize((SDL_Window*)m_pWindow, &windowW, &windowH);
    CCSize drawable = getDrawableSize();
    if (windowW > 0 && windowH > 0)
    {
        x = x * drawable.width / windowW;
        y = y * drawable.height / windowH;
    }
}

void CCEGLView::deliverTouch(int phase, int id, float x, float y)
{
    windowToFrame(x, y);
    int ids[1] = {id};
    float xs[1] = {x};
    float ys[1] = {y};
    switch (phase)
    {
    case CCTOUCHBEGAN:
        // A touch closes the keyboard and still reaches the game; a dialog above the game keeps
        // its keyboard.
        if (m_bIMEKeyboardShown && !isInputIntercepted())
        {
            setIMEKeyboardState(false);
        }
        handleTouchesBegin(1, ids, xs, ys);
        break;
    case CCTOUCHMOVED:
        handleTouchesMove(1, ids, xs, ys);
        break;
    case CCTOUCHENDED:
        handleTouchesEnd(1, ids, xs, ys);
        break;
    default:
        handleTouchesCancel(1, ids, xs, ys);
        break;
    }
}

bool CCEGLView::pollEvents()
{
    if (!m_pWindow)
    {
        return !m_bQuitRequested;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event))
    {
        handleEvent(event);
    }
    return !m_bQuitRequested;
}

void CCEGLView::handleEvent(const SDL_Event& event)
{
    if (m_eventHandler)
    {
        m_eventHandler(event);
    }
    switch (event.type)
    {
    case SDL_QUIT:
        m_bQuitRequested = true;
        break;
    case SDL_MOUSEBUTTONDOWN:
        // Touch screens also report their first finger as a mouse; the finger events carry it.
        if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID)
        {
            m_bMouseDown = true;
            deliverTouch(CCTOUCHBEGAN, 0, (float)event.button.x, (float)event.button.y);
        }
        break;
    case SDL_MOUSEMOTION:
        if (m_bMouseDown && event.motion.which != SDL_TOUCH_MOUSEID)
        {
            deliverTouch(CCTOUCHMOVED, 0, (float)event.motion.x, (float)event.motion.y);
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT && m_bMouseDown && event.button.which != SDL_TOUCH_MOUSEID)
        {
            m_bMouseDown = false;
            deliverTouch(CCTOUCHENDED, 0, (float)event.button.x, (float)event.button.y);
        }
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
    {
        // Finger positions are fractions of the window.
        float x = event.tfinger.x, y = event.tfinger.y;
        if (m_pWindow)
        {
            int windowW = 0, windowH = 0;
            SDL_GetWindowSize((SDL_Window*)m_pWindow, &windowW, &windowH);
            x *= windowW;
            y *= windowH;
        }
        else
        {
            x *= m_nDrawableWidth;
            y *= m_nDrawableHeight;
        }
        long long finger = (long long)event.tfinger.fingerId;
        std::map<long long, int>::iterator it = m_fingerIds.find(finger);
        if (event.type == SDL_FINGERDOWN)
        {
            if (it != m_fingerIds.end())
            {
                break;
            }
            int id = m_nNextFingerId++;
            if (m_nNextFingerId <= 0)
            {
                m_nNextFingerId = 1;
            }
            m_fingerIds[finger] = id;
            deliverTouch(CCTOUCHBEGAN, id, x, y);
        }
        else if (it != m_fingerIds.end())
        {
            int id = it->second;
            if (event.type == SDL_FINGERUP)
            {
                m_fingerIds.erase(it);
                deliverTouch(CCTOUCHENDED, id, x, y);
            }
            else
            {
                deliverTouch(CCTOUCHMOVED, id, x, y);
            }
        }
        break;
    }
    case SDL_TEXTINPUT:
        if (m_bIMEKeyboardShown)
        {
            size_t len = strnlen(event.text.text, sizeof(event.text.text));
            if (isInputIntercepted())
            {
                getInputInterceptor()->interceptText(event.text.text, (int)len);
            }
            else
            {
                CCIMEDispatcher::sharedDispatcher()->dispatchInsertText(event.text.text, (int)len);
            }
        }
        break;
    case SDL_KEYDOWN:
        switch (event.key.keysym.sym)
        {
        case SDLK_BACKSPACE:
            if (m_bIMEKeyboardShown && isInputIntercepted())
            {
                getInputInterceptor()->interceptDeleteBackward();
            }
            else if (m_bIMEKeyboardShown)
            {
                CCIMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
            }
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            if (m_bIMEKeyboardShown && isInputIntercepted())
            {
                getInputInterceptor()->interceptText("\n", 1);
            }
            else if (m_bIMEKeyboardShown)
            {
                CCIMEDispatcher::sharedDispatcher()->dispatchInsertText("\n", 1);
            }
            break;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            if (!event.key.repeat)
            {
                if (CCKeypadDispatcher* pDispatcher = CCDirector::sharedDirector()->getKeypadDispatcher())
                {
                    pDispatcher->dispatchKeypadMSG(kTypeBackClicked);
                }
            }
            break;
        case SDLK_MENU:
        case SDLK_APPLICATION:
            if (!event.key.repeat)
            {
                if (CCKeypadDispatcher* pDispatcher = CCDirector::sharedDirector()->getKeypadDispatcher())
                {
                    pDispatcher->dispatchKeypadMSG(kTypeMenuClicked);
                }
            }
            break;
        default:
            break;
        }
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        {
            refreshFrameSize();
        }
        break;
    default:
        break;
    }
}

NS_CC_END
