#ifndef __CCDIRECTOR_H__
#define __CCDIRECTOR_H__

#include "ccTypes.h"
#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"
#include <string>

NS_CC_BEGIN

typedef enum
{
    // Orthographic projection.
    kCCDirectorProjection2D,
    // Perspective projection with a field of view of 60 degrees; z = 0 maps like the 2D one.
    kCCDirectorProjection3D,
    // Set up by the projection delegate (CCDirectorDelegate::updateProjection).
    kCCDirectorProjectionCustom,
    kCCDirectorProjectionDefault = kCCDirectorProjection3D,
} ccDirectorProjection;

class CCScene;
class CCNode;
class CCSprite;
class CCEGLView;
class CCEGLViewProtocol;
class CCDirectorDelegate;
class CCScheduler;
class CCActionManager;
class CCTouchDispatcher;
class CCKeypadDispatcher;
class CCAccelerometer;
class CCLocationManager;
class CCArray;
class CCLabelAtlas;

/**
 * Runs the game: owns the scene stack, the scheduler and the action manager, computes the frame
 * delta and draws each frame into the OpenGL view. One director exists (sharedDirector).
 *
 * Without an OpenGL view the director still computes deltas, ticks the scheduler and switches
 * scenes; only the drawing is skipped.
 */
class CC_DLL CCDirector : public CCObject
{
public:
    CCDirector(void);
    virtual ~CCDirector(void);
    virtual bool init(void);

    inline CCScene* getRunningScene(void) { return m_pRunningScene; }
    // The scene that takes the stage at the next frame; NULL when no change is pending.
    inline CCScene* getNextScene(void) { return m_pNextScene; }
    // Whether the scene stack holds the scene.
    bool isSceneInStack(CCScene* pScene);

    inline double getAnimationInterval(void) { return m_dAnimationInterval; }
    virtual void setAnimationInterval(double dValue) = 0;

    inline bool isDisplayStats(void) { return m_bDisplayStats; }
    // Draws the draw calls, seconds per frame and frames per second of the last interval in the
    // lower-left corner (in that order from the top), with digits made in code.
    inline void setDisplayStats(bool bDisplayStats) { m_bDisplayStats = bDisplayStats; }

    // Seconds the last frame took to draw (measured while the statistics are on).
    inline float getSecondsPerFrame() { return m_fSecondsPerFrame; }

    inline CCEGLView* getOpenGLView(void) { return m_pobOpenGLView; }
    // Takes the view (the platform's singleton, not owned) and reads its design size.
    void setOpenGLView(CCEGLView* pobOpenGLView);

    inline bool isNextDeltaTimeZero(void) { return m_bNextDeltaTimeZero; }
    void setNextDeltaTimeZero(bool bNextDeltaTimeZero);

    inline bool isPaused(void) { return m_bPaused; }
    inline unsigned int getTotalFrames(void) { return m_uTotalFrames; }

    inline ccDirectorProjection getProjection(void) { return m_eProjection; }
    void setProjection(ccDirectorProjection kProjection);

    // Sets the viewport to the whole design area.
    void setViewport();

    inline bool isSendCleanupToScene(void) { return m_bSendCleanupToScene; }

    // A node drawn after the scene, e.g. for notifications; retained.
    CCNode* getNotificationNode();
    void setNotificationNode(CCNode* node);

    CCDirectorDelegate* getDelegate() const;
    void setDelegate(CCDirectorDelegate* pDelegate);

    // Window size in points: the design resolution.
    CCSize getWinSize(void);
    CCSize getWinSizeInPixels(void);
    // The part of the design area that is on screen, and its origin.
    CCSize getVisibleSize();
    CCPoint getVisibleOrigin();

    // Between touch coordinates (origin at the top left) and GL coordinates (origin at the
    // bottom left), both in points.
    CCPoint convertToGL(const CCPoint& obPoint);
    CCPoint convertToUI(const CCPoint& obPoint);

    // Distance of the eye from the z = 0 plane in the 3D projection.
    float getZEye(void);

    // Scene stack.
    void runWithScene(CCScene* pScene);
    void pushScene(CCScene* pScene);
    // Pops the running scene; popping the last one ends the director.
    void popScene(void);
    void popToRootScene(void);
    // Pops until the stack holds `level` scenes; 0 ends the director.
    void popToSceneStackLevel(int level);
    void replaceScene(CCScene* pScene);

    // Ends the director on the next frame: scenes, schedules and caches go, and the view ends.
    void end(void);

    // Stops the scheduler ticks (frames go on at 4 a second) / starts them again. The first delta
    // after resume is 0, so the time spent paused is not counted.
    void pause(void);
    void resume(void);

    virtual void stopAnimation(void) = 0;
    virtual void startAnimation(void) = 0;

    // Computes the delta, ticks the scheduler and draws one frame.
    void drawScene(void);

    // Drops cached data that can be loaded again (unused textures, resolved file paths).
    void purgeCachedData(void);

    void setGLDefaultValues(void);
    void setAlphaBlending(bool bOn);
    void setDepthTest(bool bOn);

    virtual void mainLoop(void) = 0;

    void setContentScaleFactor(float scaleFactor);
    inline float getContentScaleFactor(void) { return m_fContentScaleFactor; }

    // Background image behind a scene whose design aspect differs from the screen's: the file
    // name (empty for none). A new name takes effect once the current sprite is released.
    const char* getDrawBackground() const { return m_strDrawBackground.c_str(); }
    void setDrawBackground(const char* pszFileName);
    // Draws the background image over the whole frame, bars included, when one is needed.
    void drawBackground();
    // Takes every scene off the stage and out of the stack, so that no scene is running.
    void popAllScenes();
    // Releases the background sprite; the file name stays and the sprite is made again on need.
    void releaseBackground();

public:
    virtual CCScheduler* getScheduler();
    virtual void setScheduler(CCScheduler* pScheduler);
    virtual CCActionManager* getActionManager();
    virtual void setActionManager(CCActionManager* pActionManager);
    // The touch dispatcher (retained), made with the director; the view delivers touches to it.
    virtual CCTouchDispatcher* getTouchDispatcher() { return m_pTouchDispatcher; }
    // Replaces the touch dispatcher; the view, when there is one, delivers to the new one.
    virtual void setTouchDispatcher(CCTouchDispatcher* pTouchDispatcher);
    // The keypad dispatcher (retained), made with the director.
    virtual CCKeypadDispatcher* getKeypadDispatcher() { return m_pKeypadDispatcher; }
    virtual void setKeypadDispatcher(CCKeypadDispatcher* pKeypadDispatcher);
    // The accelerometer, owned by the director: a new one replaces (and deletes) the old one.
    virtual CCAccelerometer* getAccelerometer() { return m_pAccelerometer; }
    virtual void setAccelerometer(CCAccelerometer* pAccelerometer);
    // The location service object, owned by the director.
    virtual CCLocationManager* getLocationManager();
    // Takes ownership; the object held before is deleted (unless it is the same one).
    virtual void setLocationManager(CCLocationManager* pLocationManager);
    // The last frame's delta in seconds, already multiplied by the speed.
    virtual float getDeltaTime();
    // Multiplies every frame delta: 0 freezes what the scheduler drives, 2 runs it twice as fast.
    virtual float getSpeed();
    virtual void setSpeed(float fSpeed);

    static CCDirector* sharedDirector(void);

protected:
    // Shows the frame the view still holds and clears colour, depth and stencil for the next one
    // (run by the frame's first GL work, see ccGLSetFrameStart).
    static void startFrame();
    void purgeDirector();
    bool m_bPurgeDirecotorInNextLoop; // this flag will be set to true in end()

    void setNextScene(void);

    void showStats();
    void createStatsLabel();
    void calculateMPF();

    void calculateDeltaTime();

    CCEGLView* m_pobOpenGLView;

    double m_dAnimationInterval;
    double m_dOldAnimationInterval;

    bool m_bDisplayStats;
    float m_fAccumDt;
    float m_fFrameRate;

    bool m_bPaused;

    unsigned int m_uTotalFrames;
    unsigned int m_uFrames;
    float m_fSecondsPerFrame;

    CCScene* m_pRunningScene; // retained
    CCScene* m_pNextScene;    // held by the scene stack until it runs
    bool m_bSendCleanupToScene;
    CCArray* m_pobScenesStack;

    // Monotonic time of the last delta computation, in seconds (CCClock).
    double m_dLastUpdate;
    bool m_bNextDeltaTimeZero;

    ccDirectorProjection m_eProjection;

    CCSize m_obWinSizeInPoints;
    float m_fContentScaleFactor;

    CCNode* m_pNotificationNode;
    CCDirectorDelegate* m_pProjectionDelegate;

    CCScheduler* m_pScheduler;
    CCActionManager* m_pActionManager;
    CCTouchDispatcher* m_pTouchDispatcher;
    CCKeypadDispatcher* m_pKeypadDispatcher;
    CCAccelerometer* m_pAccelerometer;

    float m_fDeltaTime;

    float m_fSpeed;
    std::string m_strDrawBackground;
    CCSprite* m_pBackgroundSprite;
    CCLocationManager* m_pLocationManager;

    // The statistics labels (retained), made with the view.
    CCLabelAtlas* m_pFPSLabel;
    CCLabelAtlas* m_pSPFLabel;
    CCLabelAtlas* m_pDrawsLabel;

    // The view keeps the director's window size in step with its design resolution.
    friend class CCEGLViewProtocol;
};

/**
 * The director driven by the platform's frame driver (the display link's stand-in): the
 * application calls mainLoop once per animation interval.
 */
class CCDisplayLinkDirector : public CCDirector
{
public:
    CCDisplayLinkDirector(void) : m_bInvalid(false) {}

    virtual void mainLoop(void);
    virtual void setAnimationInterval(double dValue);
    virtual void startAnimation(void);
    virtual void stopAnimation();

protected:
    bool m_bInvalid;
};

NS_CC_END

#endif
