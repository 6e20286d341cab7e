#ifndef __CCEGLVIEWPROTOCOL_H__
#define __CCEGLVIEWPROTOCOL_H__

#include "cocoa/CCGeometry.h"
#include "ccTypes.h"
#include <map>

// Fingers the view follows at once; more fingers down at the same time are ignored.
#define CC_MAX_TOUCHES 10

// How the design resolution is fitted into the frame (the window or offscreen buffer).
enum ResolutionPolicy
{
    // The whole design area fills the frame; the aspect ratio may change (stretching).
    kResolutionExactFit,
    // The design area covers the whole frame with its aspect kept; parts may be cut off.
    kResolutionNoBorder,
    // The whole design area is visible with its aspect kept; bars may appear (letterbox).
    kResolutionShowAll,
    // The design height fills the frame; the design width is widened or narrowed to match.
    kResolutionFixedHeight,
    // The design width fills the frame; the design height is raised or lowered to match.
    kResolutionFixedWidth,

    kResolutionUnKnown,
};

NS_CC_BEGIN

class EGLTouchDelegate;
class CCSet;
class CCTouch;

/**
 * Something drawn above the game that takes input before the game does (the host's own dialogs).
 * While it is taking input, new touches and typed text go to it and the game sees none of them.
 */
class CC_DLL CCInputInterceptor
{
public:
    virtual ~CCInputInterceptor() {}
    // Whether new touches and typed text go to the interceptor now.
    virtual bool isTakingInput() = 0;
    // One finger's phase (CCTOUCHBEGAN ... CCTOUCHCANCELLED) at a position in frame pixels (origin
    // at the top left); true when the interceptor took it (the game does not see it). Moves, ends
    // and cancellations are offered for every finger; the interceptor keeps the ones it began.
    virtual bool interceptTouch(int phase, int id, float x, float y) = 0;
    // Typed text (UTF-8, "\n" for the return key) and the delete key, while taking input.
    virtual void interceptText(const char* text, int len) = 0;
    virtual void interceptDeleteBackward() = 0;
};

/**
 * What the engine needs of a platform view: the frame size in pixels, the design resolution
 * and its scale and viewport, viewport and scissor in design points, and touches.
 */
class CC_DLL CCEGLViewProtocol
{
public:
    CCEGLViewProtocol();
    virtual ~CCEGLViewProtocol();

    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    virtual void swapBuffers() = 0;
    virtual void setIMEKeyboardState(bool bOpen) = 0;

    // The frame (drawable area) in pixels.
    virtual const CCSize& getFrameSize() const;
    // Sets the frame size; the design resolution becomes the frame size until set again.
    virtual void setFrameSize(float width, float height);

    // The part of the design area that is on screen (smaller than the design size with
    // kResolutionNoBorder) and its origin in design points.
    virtual CCSize getVisibleSize() const;
    virtual CCPoint getVisibleOrigin() const;

    /**
     * Sets the design resolution and fits it into the frame with the policy: computes the scale
     * factors and the viewport rectangle, and (when this is the director's view) gives the
     * director the new window size. A zero width or height, or kResolutionUnKnown, is ignored.
     */
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy);
    virtual const CCSize& getDesignResolutionSize() const;

    virtual void setTouchDelegate(EGLTouchDelegate* pDelegate);

    // glViewport / glScissor for a rectangle in design points.
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    virtual void setScissorInPoints(float x, float y, float w, float h);

    virtual bool isScissorEnabled();
    // The current scissor box in design points.
    virtual CCRect getScissorRect();

    virtual void setViewName(const char* pszViewName);
    const char* getViewName();

    /**
     * Touches from the platform: ids chosen by the platform (one per finger, stable while it is
     * down) and positions in frame pixels (origin at the top left). The view keeps one CCTouch per
     * finger, from its begin to its end or cancellation, converts positions into design points and
     * hands the touches to the touch delegate (the director's touch dispatcher). A begin for a
     * finger already down, or beyond CC_MAX_TOUCHES fingers, and moves or ends of unknown
     * fingers are ignored.
     */
    virtual void handleTouchesBegin(int num, int ids[], float xs[], float ys[]);
    virtual void handleTouchesMove(int num, int ids[], float xs[], float ys[]);
    virtual void handleTouchesEnd(int num, int ids[], float xs[], float ys[]);
    virtual void handleTouchesCancel(int num, int ids[], float xs[], float ys[]);

    // How many fingers the view follows now.
    int getActiveTouchCount() const;
    // Ends every finger the view follows with a cancellation to the touch delegate (something
    // modal opened above the game); later moves and ends of those fingers are ignored.
    void cancelActiveTouches();

    // The one input interceptor of the process (not owned; NULL for none).
    static void setInputInterceptor(CCInputInterceptor* pInterceptor);
    static CCInputInterceptor* getInputInterceptor();
    // Whether the interceptor takes new input now.
    static bool isInputIntercepted();

    // The viewport of the design area within the frame, in pixels.
    const CCRect& getViewPortRect() const;
    float getScaleX() const;
    float getScaleY() const;
    ResolutionPolicy getResolutionPolicy() const { return m_eResolutionPolicy; }

protected:
    // Takes the touches of ending fingers out of the view's table into pSet.
    void getSetOfTouchesEndOrCancel(CCSet& set, int phase, int num, int ids[], float xs[], float ys[]);
    int getUnUsedIndex();
    void removeUsedIndexBit(int index);

    EGLTouchDelegate* m_pDelegate;

    // The touch of each finger slot (retained), the slots in use, and the slot of each platform id.
    CCTouch* m_pTouches[CC_MAX_TOUCHES];
    unsigned int m_uIndexBitsUsed;
    std::map<int, int> m_touchIndexById;

    // real screen (frame) size
    CCSize m_obScreenSize;
    // resolution size, the size the game is designed for
    CCSize m_obDesignResolutionSize;
    // the viewport of the design area, in pixels of the frame
    CCRect m_obViewPortRect;
    char m_szViewName[50];

    float m_fScaleX;
    float m_fScaleY;
    ResolutionPolicy m_eResolutionPolicy;
};

NS_CC_END

#endif
