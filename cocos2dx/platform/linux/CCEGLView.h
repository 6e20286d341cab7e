#ifndef __CC_EGLVIEW_LINUX_H__
#define __CC_EGLVIEW_LINUX_H__

#include "CCEGLViewProtocol.h"
#include "CCGL.h"
#include "cocoa/CCGeometry.h"
#include <functional>
#include <map>
#include <string>

union SDL_Event;

NS_CC_BEGIN

/**
 * The OpenGL ES 2.0 view on Linux. Two modes, chosen before the view is made:
 *
 *  - window: an SDL2 window whose GL ES 2.0 context SDL creates through GLX where the X server
 *    offers GL ES 2.0 contexts (GLX_EXT_create_context_es2_profile) and through EGL where it does
 *    not, and always on Wayland; the setting KESTREL_GL ("egl" or "glx") forces either (see
 *    chooseWindowGL). The left mouse button acts as one finger and a touch screen's fingers as
 *    more (up to CC_MAX_TOUCHES at once); keyboard text input is on while the IME keyboard is
 *    "shown".
 *  - headless: an EGL context on Mesa's surfaceless platform with the software rasteriser and
 *    no display at all. An offscreen framebuffer object of the frame size (RGBA8 colour,
 *    depth 24 + stencil 8) is bound in place of a window's framebuffer, so everything renders
 *    for real and can be read back.
 *
 * Start-up:
 *
 *     CCEGLView::setStartupOptions(true, 640, 960);    // headless, frame 640x960 pixels
 *     CCEGLView* view = CCEGLView::sharedOpenGLView(); // NULL if no GL context could be made
 *
 * The options apply to the next view made by sharedOpenGLView(); without a call the view is a
 * 640x960 window. end() destroys the view and its context; sharedOpenGLView() can then make a
 * new one.
 *
 * Reading pixels (tests, screenshots): readPixels() / readPixel() read the current frame of the
 * default framebuffer in GL's orientation (origin at the bottom left); saveScreenshot() writes a
 * PNG with the top row first.
 */
class CC_DLL CCEGLView : public CCEGLViewProtocol
{
public:
    // The API a view's GL ES 2.0 context was made through (headless views: always EGL).
    enum GLAPI
    {
        kGLAPIEGL,
        kGLAPIGLX,
    };
    // What a window's context may be made through.
    enum WindowGL
    {
        kWindowGLPreferGLX, // GLX where the X server offers GL ES 2.0 contexts, EGL where not
        kWindowGLOnlyEGL,
        kWindowGLOnlyGLX,
        kWindowGLNone, // GLX was asked for where there is no X server
    };
    // The choice for a window from the setting KESTREL_GL ("egl", "glx"; NULL, empty or anything
    // else: automatic) on SDL's video driver ("x11", "wayland", ...). Only the X11 driver has GLX.
    static WindowGL chooseWindowGL(const char* setting, const char* videoDriver);
    // Whether a GL context is current on the calling thread, whichever API made it.
    static bool isGLContextCurrent();

    // Mode and frame size (pixels) of the next view sharedOpenGLView() makes.
    static void setStartupOptions(bool headless, int width, int height);
    static bool getStartupHeadless();
    static CCSize getStartupFrameSize();
    // Starts loading the GL driver on a helper thread, for the mode set by setStartupOptions(), so
    // that the process can do other start-up work meanwhile (the driver with its compiler is the
    // largest part of the time to the first frame). sharedOpenGLView() waits for it where it needs
    // the driver. Optional; does nothing once a view exists or a warm-up runs.
    static void warmUpDriver();

    // The view, made on first call with the start-up options. NULL when no GL context can be
    // made (no display for a window, no EGL for headless); the reason is logged.
    static CCEGLView* sharedOpenGLView();
    // Whether a view exists now (false before the first sharedOpenGLView() and after end()).
    static bool hasSharedOpenGLView();

    virtual bool isOpenGLReady();
    // Destroys the window or offscreen buffer and the context, and deletes the view.
    virtual void end();
    // Hands the frame to the renderer: a window shows it at showPendingFrame, so the game's next
    // update runs while it renders; headless it finishes while the next frame is made.
    virtual void swapBuffers();
    // Whether a window holds a frame handed over and not shown yet, and showing it (the swap). The
    // next frame's start shows it before the clear (CCDirector::startFrame); the application loop
    // shows it before it idles.
    bool hasFrameToShow() const { return m_bFrameToShow; }
    void showPendingFrame();
    // Starts or stops keyboard text input.
    virtual void setIMEKeyboardState(bool bOpen);
    bool isIMEKeyboardShown() const { return m_bIMEKeyboardShown; }

    // Resizes the window or the offscreen buffer; the design resolution follows the frame until
    // it is set again (use refreshFrameSize to keep it).
    virtual void setFrameSize(float width, float height);

    // Takes the drawable's current size as the frame size and applies the design resolution
    // and policy again for it (after the window was resized or the device rotated).
    void refreshFrameSize();

    // Resizes the drawable (window or offscreen buffer) without touching the frame size, as a
    // window resize or a rotation does; refreshFrameSize then picks the new size up.
    bool resizeDrawable(int width, int height);
    CCSize getDrawableSize() const;

    bool isHeadless() const { return m_bHeadless; }
    GLAPI getGLAPI() const { return m_eGLAPI; }

    // Handles pending window events (see handleEvent). Returns false once quit was asked.
    bool pollEvents();
    /**
     * Handles one platform event, as pollEvents does for each (tests inject events here, also
     * headless). The event handler, when set, sees it first. Then:
     *  - left mouse button and touch-screen fingers: touches. A touch that begins while the
     *    keyboard is shown first closes the keyboard, and is delivered all the same; moves, ends
     *    and cancellations are always delivered.
     *  - text typed while the keyboard is shown, and Backspace and Return (as "\n") then: to the
     *    IME dispatcher.
     *  - while the input interceptor (the host's dialogs) takes input, touches that begin and the
     *    keyboard's text go to it instead, and a touch leaves the keyboard as it is.
     *  - Escape and the Menu key: the keypad dispatcher's back and menu messages.
     *  - the window's size changing (the desktop's rotation): refreshFrameSize.
     *  - a close request: quit.
     */
    void handleEvent(const SDL_Event& event);
    bool isQuitRequested() const { return m_bQuitRequested; }
    void requestQuit() { m_bQuitRequested = true; }
    typedef std::function<void(const SDL_Event&)> EventHandler;
    void setEventHandler(const EventHandler& handler) { m_eventHandler = handler; }

    // The framebuffer that stands for the screen: the offscreen FBO headless, 0 in a window.
    GLuint getDefaultFramebuffer() const { return m_uFramebuffer; }
    void bindDefaultFramebuffer();

    // RGBA8888 pixels of a rectangle of the drawable, rows from the bottom (as
    // glReadPixels). outRGBA must hold width * height * 4 bytes. False if out of the frame.
    bool readPixels(int x, int y, int width, int height, unsigned char* outRGBA);
    // One pixel, origin at the bottom left; (0, 0, 0, 0) when outside the frame.
    ccColor4B readPixel(int x, int y);
    // Writes the current frame as an RGB PNG, top row first. False (and logged) on failure.
    bool saveScreenshot(const char* path);
    // Writes the next frame to `path` just before it is swapped (a window's back buffer is
    // undefined after the swap). screenshotWritten() tells whether it was written.
    void setPendingScreenshot(const std::string& path)
    {
        m_strPendingScreenshot = path;
        m_bScreenshotWritten = false;
    }
    bool screenshotWritten() const { return m_bScreenshotWritten; }

    virtual void setViewName(const char* pszViewName);

protected:
    CCEGLView();
    virtual ~CCEGLView();

    bool initHeadless(int width, int height);
    bool initWindow(int width, int height);
    bool createFramebuffer(int width, int height);
    void destroyFramebuffer();
    void destroyContext();
    // Keeps the offscreen renderer at most one frame behind the frames the game makes.
    void limitFramesInFlight();
    void dropFrameFence();
    // Hands one finger's phase (0 began, 1 moved, 2 ended, 3 cancelled) at a position in window
    // coordinates to the touch handling.
    void deliverTouch(int phase, int id, float x, float y);
    // Window coordinates to frame pixels (they differ on high-density screens).
    void windowToFrame(float& x, float& y);

    bool m_bHeadless;
    bool m_bReady;
    bool m_bQuitRequested;
    bool m_bIMEKeyboardShown;
    bool m_bMouseDown;
    std::string m_strPendingScreenshot;
    bool m_bScreenshotWritten = false;

    // headless
    void* m_pDisplay;
    void* m_pContext;
    GLuint m_uFramebuffer;
    GLuint m_uColorRenderbuffer;
    GLuint m_uDepthRenderbuffer;
    int m_nDrawableWidth;
    int m_nDrawableHeight;
    // The fence after the last frame handed to the renderer, or NULL.
    void* m_pFrameFence = NULL;

    // window
    void* m_pWindow;
    void* m_pGLContext;
    GLAPI m_eGLAPI = kGLAPIEGL;
    // A frame was handed to the renderer and is not shown yet.
    bool m_bFrameToShow = false;

    EventHandler m_eventHandler;

    // The touch id given to each touch-screen finger that is down (the mouse is id 0).
    std::map<long long, int> m_fingerIds;
    int m_nNextFingerId;
};

NS_CC_END

#endif
