#include "CCDirector.h"
#include "CCApplication.h"
#include "CCAccelerometer.h"
#include "CCClock.h"
#include "CCConfiguration.h"
#include "CCEGLView.h"
#include "CCFileUtils.h"
#include "CCDialogHost.h"
#include "CCLocationManager.h"
#include "CCMainThreadQueue.h"
#include "CCScheduler.h"
#include "actions/CCActionManager.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCAutoreleasePool.h"
#include "draw_nodes/CCDrawingPrimitives.h"
#include "keypad_dispatcher/CCKeypadDispatcher.h"
#include "include/CCProtocols.h"
#include "kazmath/GL/matrix.h"
#include "kazmath/kazmath.h"
#include "label_nodes/CCLabelAtlas.h"
#include "label_nodes/CCGlyphAtlas.h"
#include "label_nodes/CCLabelBMFont.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "layers_scenes_transitions_nodes/CCTransition.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCAnimationCache.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/CCNotificationCenter.h"
#include "support/CCPointExtension.h"
#include "support/CCStatsFont.h"
#include "support/user_default/CCUserDefault.h"
#include "textures/CCTextureCache.h"
#include "touch_dispatcher/CCTouchDispatcher.h"
#include "ccConfig.h"
#include <algorithm>
#include <cmath>

// Frames per second the director starts with.
#define kDefaultFPS 60

NS_CC_BEGIN

unsigned int g_uNumberOfDraws = 0;

static CCDisplayLinkDirector* s_SharedDirector = NULL;

CCDirector* CCDirector::sharedDirector(void)
{
    if (!s_SharedDirector)
    {
        s_SharedDirector = new CCDisplayLinkDirector();
        s_SharedDirector->init();
    }
    return s_SharedDirector;
}

CCDirector::CCDirector(void)
    : m_bPurgeDirecotorInNextLoop(false), m_pobOpenGLView(NULL), m_dAnimationInterval(0.0),
      m_dOldAnimationInterval(0.0), m_bDisplayStats(false), m_fAccumDt(0.0f), m_fFrameRate(0.0f),
      m_bPaused(false), m_uTotalFrames(0), m_uFrames(0), m_fSecondsPerFrame(0.0f), m_pRunningScene(NULL),
      m_pNextScene(NULL), m_bSendCleanupToScene(false), m_pobScenesStack(NULL), m_dLastUpdate(0.0),
      m_bNextDeltaTimeZero(false), m_eProjection(kCCDirectorProjectionDefault), m_fContentScaleFactor(1.0f),
      m_pNotificationNode(NULL), m_pProjectionDelegate(NULL), m_pScheduler(NULL), m_pActionManager(NULL),
      m_pTouchDispatcher(NULL), m_pKeypadDispatcher(NULL), m_pAccelerometer(NULL), m_fDeltaTime(0.0f),
      m_fSpeed(1.0f), m_pBackgroundSprite(NULL), m_pLocationManager(NULL), m_pFPSLabel(NULL),
      m_pSPFLabel(NULL), m_pDrawsLabel(NULL)
{
}

bool CCDirector::init(void)
{
    m_pRunningScene = NULL;
    m_pNextScene = NULL;
    m_pNotificationNode = NULL;

    m_dOldAnimationInterval = m_dAnimationInterval = 1.0 / kDefaultFPS;
    m_pobScenesStack = new CCArray();
    m_pobScenesStack->init();

    m_pProjectionDelegate = NULL;
    m_eProjection = kCCDirectorProjectionDefault;

    m_fAccumDt = 0.0f;
    m_fFrameRate = 0.0f;
    m_bDisplayStats = false;
    m_uTotalFrames = m_uFrames = 0;
    m_fSecondsPerFrame = 0.0f;
    m_dLastUpdate = CCClock::current()->now();
    m_bNextDeltaTimeZero = false;
    m_fDeltaTime = 0.0f;

    m_bPaused = false;
    m_bPurgeDirecotorInNextLoop = false;

    m_obWinSizeInPoints = CCSizeZero;
    m_pobOpenGLView = NULL;
    m_fContentScaleFactor = 1.0f;

    m_pScheduler = new CCScheduler();
    m_pActionManager = new CCActionManager();
    m_pScheduler->scheduleUpdateForTarget(m_pActionManager, kCCPrioritySystem, false);

    m_fSpeed = 1.0f;
    m_strDrawBackground.clear();
    m_pBackgroundSprite = NULL;
    m_pLocationManager = new CCLocationManager();

    m_pTouchDispatcher = new CCTouchDispatcher();
    m_pTouchDispatcher->init();
    m_pKeypadDispatcher = new CCKeypadDispatcher();
    m_pAccelerometer = new CCAccelerometer();

    // The pool drained once per frame.
    CCPoolManager::sharedPoolManager()->push();

    return true;
}

CCDirector::~CCDirector(void)
{
    CCLOGINFO("cocos2d: deallocing CCDirector %p", this);

    CC_SAFE_RELEASE(m_pRunningScene);
    CC_SAFE_RELEASE(m_pNotificationNode);
    CC_SAFE_RELEASE(m_pobScenesStack);
    CC_SAFE_RELEASE(m_pScheduler);
    CC_SAFE_RELEASE(m_pActionManager);
    CC_SAFE_RELEASE(m_pBackgroundSprite);
    CC_SAFE_DELETE(m_pLocationManager);
    CC_SAFE_RELEASE(m_pFPSLabel);
    CC_SAFE_RELEASE(m_pSPFLabel);
    CC_SAFE_RELEASE(m_pDrawsLabel);
    CC_SAFE_RELEASE(m_pTouchDispatcher);
    CC_SAFE_RELEASE(m_pKeypadDispatcher);
    CC_SAFE_DELETE(m_pAccelerometer);

    // Drains the frame pool, then the pool stack goes with the director.
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::purgePoolManager();

    if (s_SharedDirector == this)
    {
        s_SharedDirector = NULL;
    }
}

void CCDirector::setGLDefaultValues(void)
{
    CCAssert(m_pobOpenGLView, "opengl view should not be null");
    if (!m_pobOpenGLView)
    {
        return;
    }
    setAlphaBlending(true);
    setDepthTest(false);
    setProjection(m_eProjection);

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

void CCDirector::startFrame()
{
    CCDirector* director = CCDirector::sharedDirector();
    CCEGLView* view = director->m_pobOpenGLView;
    if (!view)
    {
        return;
    }
    view->showPendingFrame();
    // Whatever first talks to GL starts the frame, maybe with another framebuffer bound or with a
    // scissor or write mask set: the screen's whole buffer is cleared all the same. Sprite quads
    // collected so far are drawn after this, so the calls bypass the debug check for them.
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    GLboolean colorMask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
    GLboolean depthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    GLint stencilMask = -1;
    glGetIntegerv(GL_STENCIL_WRITEMASK, &stencilMask);
    GLuint screen = view->getDefaultFramebuffer();
    bool restore = (GLuint)framebuffer != screen || scissor || !colorMask[0] || !colorMask[1] || !colorMask[2] ||
                   !colorMask[3] || !depthMask || (stencilMask & 0xff) != 0xff;
    if (restore)
    {
        (glBindFramebuffer)(GL_FRAMEBUFFER, screen);
        (glDisable)(GL_SCISSOR_TEST);
        (glColorMask)(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        (glDepthMask)(GL_TRUE);
        (glStencilMask)(0xff);
    }
    // Depth and stencil share one buffer: clearing both at once is a plain fill, clearing depth
    // alone must keep every stencil byte. Nothing carries stencil bits across frames.
    (glClear)(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (restore)
    {
        (glBindFramebuffer)(GL_FRAMEBUFFER, framebuffer);
        if (scissor)
        {
            (glEnable)(GL_SCISSOR_TEST);
        }
        (glColorMask)(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
        (glDepthMask)(depthMask);
        (glStencilMask)(stencilMask);
    }
}

void CCDirector::drawScene(void)
{
    calculateDeltaTime();

    // The frame starts (the view shows the frame before, if it still waits, and the buffer is
    // cleared) when something first talks to GL: the game's update and collecting sprites run
    // while the frame before renders. A texture upload in the update starts the frame first, which
    // lets the driver retire the frame before last, so the upload does not wait for rendering.
    if (m_pobOpenGLView)
    {
        ccGLSetFrameStart(&CCDirector::startFrame);
    }

    if (!m_bPaused)
    {
        unsigned int framesBefore = m_uTotalFrames;
        m_pScheduler->update(m_fDeltaTime);
        // A frame drawn inside the update (a restart runs the main loop) started and handed over
        // its own: this one starts afresh after it.
        if (m_uTotalFrames != framesBefore && m_pobOpenGLView)
        {
            ccGLSetFrameStart(&CCDirector::startFrame);
        }
    }

    // Scene switches happen here, between two frames, never in the middle of a visit.
    if (m_pNextScene)
    {
        setNextScene();
    }

    drawBackground();

    kmGLPushMatrix();

    // Without a view there is nothing to draw into.
    if (m_pobOpenGLView)
    {
        if (m_pRunningScene)
        {
            m_pRunningScene->visit(NULL);
        }
        if (m_pNotificationNode)
        {
            m_pNotificationNode->visit(NULL);
        }
        // The host's own dialogs sit above everything the game draws.
        CCDialogHost::drawDialogs();
    }

    ccGLFlushPendingDraws();
    if (m_bDisplayStats)
    {
        showStats();
    }

    kmGLPopMatrix();

    ccGLFlushPendingDraws();
    m_uTotalFrames++;

    if (m_pobOpenGLView)
    {
        m_pobOpenGLView->swapBuffers();
    }

    if (m_bDisplayStats)
    {
        calculateMPF();
    }
}

void CCDirector::calculateDeltaTime(void)
{
    // A monotonic clock cannot fail or go backwards, unlike the time of day.
    double now = CCClock::current()->now();

    if (m_bNextDeltaTimeZero)
    {
        m_fDeltaTime = 0;
        m_bNextDeltaTimeZero = false;
    }
    else
    {
        m_fDeltaTime = (float)(now - m_dLastUpdate);
        m_fDeltaTime = std::max(0.0f, m_fDeltaTime);
    }

    m_fDeltaTime *= m_fSpeed;

    m_dLastUpdate = now;
}

float CCDirector::getDeltaTime()
{
    return m_fDeltaTime;
}

float CCDirector::getSpeed()
{
    return m_fSpeed;
}

void CCDirector::setSpeed(float fSpeed)
{
    m_fSpeed = fSpeed;
}

void CCDirector::setOpenGLView(CCEGLView* pobOpenGLView)
{
    CCAssert(pobOpenGLView, "opengl view should not be null");

    if (m_pobOpenGLView != pobOpenGLView)
    {
        // The view is the platform's singleton: the director uses it but does not own it.
        m_pobOpenGLView = pobOpenGLView;

        m_obWinSizeInPoints = m_pobOpenGLView->getDesignResolutionSize();

        // The stats labels are made when first shown: most runs never show them, and their texture
        // and program are start-up time.
        if (m_bDisplayStats || m_pFPSLabel)
        {
            createStatsLabel();
        }

        if (m_pobOpenGLView)
        {
            setGLDefaultValues();
        }
        if (m_pTouchDispatcher)
        {
            m_pobOpenGLView->setTouchDelegate(m_pTouchDispatcher);
            m_pTouchDispatcher->setDispatchEvents(true);
        }
    }
}

void CCDirector::setTouchDispatcher(CCTouchDispatcher* pTouchDispatcher)
{
    if (m_pTouchDispatcher == pTouchDispatcher)
    {
        return;
    }
    CC_SAFE_RETAIN(pTouchDispatcher);
    CC_SAFE_RELEASE(m_pTouchDispatcher);
    m_pTouchDispatcher = pTouchDispatcher;
    // The view must not go on delivering to a dispatcher the director let go of.
    if (m_pobOpenGLView)
    {
        m_pobOpenGLView->setTouchDelegate(m_pTouchDispatcher);
    }
}

void CCDirector::setKeypadDispatcher(CCKeypadDispatcher* pKeypadDispatcher)
{
    if (m_pKeypadDispatcher == pKeypadDispatcher)
    {
        return;
    }
    CC_SAFE_RETAIN(pKeypadDispatcher);
    CC_SAFE_RELEASE(m_pKeypadDispatcher);
    m_pKeypadDispatcher = pKeypadDispatcher;
}

void CCDirector::setAccelerometer(CCAccelerometer* pAccelerometer)
{
    if (m_pAccelerometer != pAccelerometer)
    {
        CC_SAFE_DELETE(m_pAccelerometer);
        m_pAccelerometer = pAccelerometer;
    }
}

void CCDirector::setViewport()
{
    if (m_pobOpenGLView)
    {
        m_pobOpenGLView->setViewPortInPoints(0, 0, m_obWinSizeInPoints.width, m_obWinSizeInPoints.height);
    }
}

void CCDirector::setNextDeltaTimeZero(bool bNextDeltaTimeZero)
{
    m_bNextDeltaTimeZero = bNextDeltaTimeZero;
}

void CCDirector::setProjection(ccDirectorProjection kProjection)
{
    CCSize size = m_obWinSizeInPoints;

    setViewport();

    switch (kProjection)
    {
    case kCCDirectorProjection2D:
    {
        kmGLMatrixMode(KM_GL_PROJECTION);
        kmGLLoadIdentity();
        kmMat4 orthoMatrix;
        kmMat4OrthographicProjection(&orthoMatrix, 0, size.width, 0, size.height, -1024, 1024);
        kmGLMultMatrix(&orthoMatrix);
        kmGLMatrixMode(KM_GL_MODELVIEW);
        kmGLLoadIdentity();
    }
    break;

    case kCCDirectorProjection3D:
    {
        float zeye = this->getZEye();

        kmMat4 matrixPerspective, matrixLookup;

        kmGLMatrixMode(KM_GL_PROJECTION);
        kmGLLoadIdentity();

        // A zero height (no design size yet) would divide by zero.
        float aspect = size.height > 0 ? (GLfloat)size.width / size.height : 1.0f;
        kmMat4PerspectiveProjection(&matrixPerspective, 60, aspect, 0.1f, zeye * 2);
        kmGLMultMatrix(&matrixPerspective);

        kmGLMatrixMode(KM_GL_MODELVIEW);
        kmGLLoadIdentity();
        kmVec3 eye, center, up;
        kmVec3Fill(&eye, size.width / 2, size.height / 2, zeye);
        kmVec3Fill(&center, size.width / 2, size.height / 2, 0.0f);
        kmVec3Fill(&up, 0.0f, 1.0f, 0.0f);
        kmMat4LookAt(&matrixLookup, &eye, &center, &up);
        kmGLMultMatrix(&matrixLookup);
    }
    break;

    case kCCDirectorProjectionCustom:
        if (m_pProjectionDelegate)
        {
            m_pProjectionDelegate->updateProjection();
        }
        break;

    default:
        CCLOG("cocos2d: Director: unrecognized projection");
        break;
    }

    m_eProjection = kProjection;
    ccSetProjectionMatrixDirty();
}

void CCDirector::purgeCachedData(void)
{
    if (m_pobOpenGLView)
    {
        CCTextureCache::sharedTextureCache()->removeUnusedTextures();
    }
    CCFileUtils::sharedFileUtils()->purgeCachedEntries();
}

float CCDirector::getZEye(void)
{
    return (m_obWinSizeInPoints.height / 1.1566f);
}

void CCDirector::setAlphaBlending(bool bOn)
{
    if (bOn)
    {
        ccGLBlendFunc(CC_BLEND_SRC, CC_BLEND_DST);
    }
    else
    {
        ccGLBlendFunc(GL_ONE, GL_ZERO);
    }
}

void CCDirector::setDepthTest(bool bOn)
{
    ccGLFlushPendingDraws();
    if (bOn)
    {
        glClearDepthf(1.0f);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    }
    else
    {
        glDisable(GL_DEPTH_TEST);
    }
}

CCPoint CCDirector::convertToGL(const CCPoint& uiPoint)
{
    return ccp(uiPoint.x, m_obWinSizeInPoints.height - uiPoint.y);
}

CCPoint CCDirector::convertToUI(const CCPoint& glPoint)
{
    return ccp(glPoint.x, m_obWinSizeInPoints.height - glPoint.y);
}

CCSize CCDirector::getWinSize(void)
{
    return m_obWinSizeInPoints;
}

CCSize CCDirector::getWinSizeInPixels()
{
    return CCSizeMake(m_obWinSizeInPoints.width * m_fContentScaleFactor,
                      m_obWinSizeInPoints.height * m_fContentScaleFactor);
}

CCSize CCDirector::getVisibleSize()
{
    if (m_pobOpenGLView)
    {
        return m_pobOpenGLView->getVisibleSize();
    }
    return CCSizeZero;
}

CCPoint CCDirector::getVisibleOrigin()
{
    if (m_pobOpenGLView)
    {
        return m_pobOpenGLView->getVisibleOrigin();
    }
    return CCPointZero;
}

// scene management

void CCDirector::runWithScene(CCScene* pScene)
{
    CCAssert(pScene != NULL,
             "This command can only be used to start the CCDirector. There is already a scene present.");
    CCAssert(m_pRunningScene == NULL, "m_pRunningScene should be null");

    pushScene(pScene);
    startAnimation();
}

void CCDirector::replaceScene(CCScene* pScene)
{
    CCAssert(m_pRunningScene, "Use runWithScene: instead to start the director");
    CCAssert(pScene != NULL, "the scene should not be null");

    unsigned int index = m_pobScenesStack->count();
    if (index == 0)
    {
        // Nothing to replace (the stack was emptied): the scene simply becomes the one to run.
        pushScene(pScene);
        return;
    }

    m_bSendCleanupToScene = true;
    m_pobScenesStack->replaceObjectAtIndex(index - 1, pScene);

    m_pNextScene = pScene;
}

bool CCDirector::isSceneInStack(CCScene* pScene)
{
    return pScene && m_pobScenesStack && m_pobScenesStack->containsObject(pScene);
}

void CCDirector::pushScene(CCScene* pScene)
{
    CCAssert(pScene, "the scene should not null");

    // A scene pushed over a running transition comes back, when popped, to the scene the
    // transition was bringing, not to the transition.
    CCTransitionScene* pTransition = dynamic_cast<CCTransitionScene*>(m_pRunningScene);
    unsigned int count = m_pobScenesStack->count();
    if (pTransition && !m_pNextScene && count > 0 && m_pobScenesStack->lastObject() == pTransition)
    {
        m_pobScenesStack->replaceObjectAtIndex(count - 1, pTransition->getInScene());
    }

    m_bSendCleanupToScene = false;

    m_pobScenesStack->addObject(pScene);
    m_pNextScene = pScene;
}

void CCDirector::popScene(void)
{
    CCAssert(m_pRunningScene != NULL, "running scene should not null");

    if (m_pobScenesStack->count() == 0)
    {
        end();
        return;
    }
    m_pobScenesStack->removeLastObject();
    unsigned int c = m_pobScenesStack->count();

    if (c == 0)
    {
        end();
    }
    else
    {
        m_bSendCleanupToScene = true;
        m_pNextScene = (CCScene*)m_pobScenesStack->objectAtIndex(c - 1);
    }
}

void CCDirector::popToRootScene(void)
{
    popToSceneStackLevel(1);
}

void CCDirector::popToSceneStackLevel(int level)
{
    CCAssert(m_pRunningScene != NULL, "A running Scene is needed");
    int c = (int)m_pobScenesStack->count();

    // level 0? -> end
    if (level == 0)
    {
        end();
        return;
    }

    // current level or lower -> nothing
    if (level >= c)
    {
        return;
    }

    // pop stack until reaching desired level
    while (c > level)
    {
        CCScene* current = (CCScene*)m_pobScenesStack->lastObject();

        if (current->isRunning())
        {
            current->onExitTransitionDidStart();
            current->onExit();
        }

        current->cleanup();
        m_pobScenesStack->removeLastObject();
        c--;
    }

    m_pNextScene = (CCScene*)m_pobScenesStack->lastObject();
    m_bSendCleanupToScene = false;
}

void CCDirector::popAllScenes()
{
    while (m_pobScenesStack->count() > 0)
    {
        CCScene* current = (CCScene*)m_pobScenesStack->lastObject();
        if (current->isRunning())
        {
            current->onExitTransitionDidStart();
            current->onExit();
        }
        current->cleanup();
        m_pobScenesStack->removeLastObject();
    }

    // A running scene that had already been replaced on the stack leaves the stage too.
    if (m_pRunningScene && m_pRunningScene->isRunning())
    {
        m_pRunningScene->onExitTransitionDidStart();
        m_pRunningScene->onExit();
        m_pRunningScene->cleanup();
    }

    CC_SAFE_RELEASE_NULL(m_pRunningScene);
    // The next scene is not the director's to release: only the stack held it.
    m_pNextScene = NULL;
}

void CCDirector::end()
{
    m_bPurgeDirecotorInNextLoop = true;
}

void CCDirector::purgeDirector()
{
    // Keeps the director alive until the end of this function, whatever the callbacks below do.
    retain();

    // cleanup scheduler
    getScheduler()->unscheduleAll();

    // The dispatchers stay (the director may run again); their delegates go.
    if (m_pTouchDispatcher)
    {
        m_pTouchDispatcher->removeAllDelegates();
    }

    if (m_pRunningScene)
    {
        if (m_pRunningScene->isRunning())
        {
            m_pRunningScene->onExitTransitionDidStart();
            m_pRunningScene->onExit();
        }
        m_pRunningScene->cleanup();
        m_pRunningScene->release();
    }

    m_pRunningScene = NULL;
    m_pNextScene = NULL;

    // remove all objects, but don't release it.
    // runWithScene might be executed after 'end'.
    m_pobScenesStack->removeAllObjects();

    stopAnimation();

    releaseBackground();

    // The labels' texture belongs to the GL context that ends with the view.
    CC_SAFE_RELEASE_NULL(m_pFPSLabel);
    CC_SAFE_RELEASE_NULL(m_pSPFLabel);
    CC_SAFE_RELEASE_NULL(m_pDrawsLabel);

    // purge bitmap cache
    CCLabelBMFont::purgeCachedData();

    // purge all managed caches
    ccDrawFree();
    CCAnimationCache::purgeSharedAnimationCache();
    CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    CCTextureCache::purgeSharedTextureCache();
    CCGlyphAtlas::purgeSharedGlyphAtlas();
    CCShaderCache::purgeSharedShaderCache();
    // The shared file utilities may be the game's own object, which the director does not own:
    // only its caches go.
    CCFileUtils::sharedFileUtils()->purgeCachedEntries();
    CCConfiguration::purgeConfiguration();

    // cocos2d-x specific data structures
    CCUserDefault::purgeSharedUserDefault();
    CCNotificationCenter::purgeNotificationCenter();

    ccGLInvalidateStateCache();

    // OpenGL view
    if (m_pobOpenGLView)
    {
        m_pobOpenGLView->end();
        m_pobOpenGLView = NULL;
    }

    // The director's own reference, and the one taken above.
    release();
    release();
}

void CCDirector::setNextScene(void)
{
    // A transition that starts from the running scene takes that scene off the stage itself.
    CCTransitionScene* pNextTransition = dynamic_cast<CCTransitionScene*>(m_pNextScene);
    bool handedToTransition = pNextTransition && pNextTransition->getOutScene() == m_pRunningScene;

    if (!handedToTransition)
    {
        // A scene popped off the stack has already left the stage: it is not told twice.
        if (m_pRunningScene && m_pRunningScene->isRunning())
        {
            m_pRunningScene->onExitTransitionDidStart();
            m_pRunningScene->onExit();
        }

        // The root node (scene) gets the cleanup too, or its schedules and actions would leak.
        if (m_bSendCleanupToScene && m_pRunningScene)
        {
            m_pRunningScene->cleanup();
        }
    }

    if (m_pRunningScene)
    {
        m_pRunningScene->release();
    }
    m_pRunningScene = m_pNextScene;
    m_pNextScene->retain();
    m_pNextScene = NULL;

    // A scene a transition brought in is on stage already.
    if (m_pRunningScene && !m_pRunningScene->isRunning())
    {
        m_pRunningScene->onEnter();
        m_pRunningScene->onEnterTransitionDidFinish();
    }
}

void CCDirector::pause(void)
{
    if (m_bPaused)
    {
        return;
    }

    m_dOldAnimationInterval = m_dAnimationInterval;

    // when paused, don't consume CPU
    setAnimationInterval(1 / 4.0);
    m_bPaused = true;
}

void CCDirector::resume(void)
{
    if (!m_bPaused)
    {
        return;
    }

    setAnimationInterval(m_dOldAnimationInterval);

    m_dLastUpdate = CCClock::current()->now();

    m_bPaused = false;
    // The time spent paused is not game time.
    m_bNextDeltaTimeZero = true;
    m_fDeltaTime = 0;
}

void CCDirector::showStats(void)
{
    if (!m_pFPSLabel)
    {
        createStatsLabel();
    }
    m_uFrames++;
    m_fAccumDt += m_fDeltaTime;

    if (m_fAccumDt > CC_DIRECTOR_STATS_INTERVAL)
    {
        m_fFrameRate = m_uFrames / m_fAccumDt;
        m_uFrames = 0;
        m_fAccumDt = 0;
        if (m_pFPSLabel && m_pSPFLabel && m_pDrawsLabel)
        {
            char text[32];
            snprintf(text, sizeof(text), "%.3f", m_fSecondsPerFrame);
            m_pSPFLabel->setString(text);
            snprintf(text, sizeof(text), "%.1f", m_fFrameRate);
            m_pFPSLabel->setString(text);
            // The scene's draws of this frame; the labels' own come after the count is taken.
            snprintf(text, sizeof(text), "%lu", (unsigned long)g_uNumberOfDraws);
            m_pDrawsLabel->setString(text);
        }
    }
    if (m_pFPSLabel && m_pSPFLabel && m_pDrawsLabel && m_pobOpenGLView)
    {
        m_pDrawsLabel->visit();
        m_pFPSLabel->visit();
        m_pSPFLabel->visit();
    }

    g_uNumberOfDraws = 0;
}

void CCDirector::calculateMPF()
{
    m_fSecondsPerFrame = (float)(CCClock::current()->now() - m_dLastUpdate);
}

void CCDirector::createStatsLabel()
{
    CC_SAFE_RELEASE_NULL(m_pFPSLabel);
    CC_SAFE_RELEASE_NULL(m_pSPFLabel);
    CC_SAFE_RELEASE_NULL(m_pDrawsLabel);
    if (!m_pobOpenGLView)
    {
        return;
    }
    CCTexture2D* texture = ccStatsCreateDigitTexture();
    if (!texture)
    {
        return;
    }
    CCLabelAtlas** labels[3] = {&m_pFPSLabel, &m_pSPFLabel, &m_pDrawsLabel};
    const char* initial[3] = {"00.0", "0.000", "000"};
    for (int i = 0; i < 3; ++i)
    {
        CCLabelAtlas* label = new CCLabelAtlas();
        // Digits keep their pixel size whatever the content scale.
        label->setIgnoreContentScaleFactor(true);
        label->initWithString(initial[i], texture, kCCStatsGlyphWidth, kCCStatsGlyphHeight,
                              kCCStatsFirstChar);
        *labels[i] = label;
    }
    texture->release();

    // Stacked upwards from the corner: frames per second, seconds per frame, draw calls.
    float factor = m_obWinSizeInPoints.height / 320.0f;
    CCPoint origin = CC_DIRECTOR_FPS_POSITION;
    m_pDrawsLabel->setPosition(ccpAdd(ccp(0, 34 * factor), origin));
    m_pSPFLabel->setPosition(ccpAdd(ccp(0, 17 * factor), origin));
    m_pFPSLabel->setPosition(origin);
}

void CCDirector::setContentScaleFactor(float scaleFactor)
{
    if (scaleFactor != m_fContentScaleFactor)
    {
        m_fContentScaleFactor = scaleFactor;
        if (m_pFPSLabel)
        {
            createStatsLabel();
        }
    }
}

CCNode* CCDirector::getNotificationNode()
{
    return m_pNotificationNode;
}

void CCDirector::setNotificationNode(CCNode* node)
{
    CC_SAFE_RETAIN(node);
    CC_SAFE_RELEASE(m_pNotificationNode);
    m_pNotificationNode = node;
}

CCDirectorDelegate* CCDirector::getDelegate() const
{
    return m_pProjectionDelegate;
}

void CCDirector::setDelegate(CCDirectorDelegate* pDelegate)
{
    m_pProjectionDelegate = pDelegate;
}

void CCDirector::setScheduler(CCScheduler* pScheduler)
{
    if (m_pScheduler != pScheduler)
    {
        CC_SAFE_RETAIN(pScheduler);
        CC_SAFE_RELEASE(m_pScheduler);
        m_pScheduler = pScheduler;
    }
}

CCScheduler* CCDirector::getScheduler()
{
    return m_pScheduler;
}

void CCDirector::setActionManager(CCActionManager* pActionManager)
{
    if (m_pActionManager != pActionManager)
    {
        CC_SAFE_RETAIN(pActionManager);
        CC_SAFE_RELEASE(m_pActionManager);
        m_pActionManager = pActionManager;
    }
}

CCActionManager* CCDirector::getActionManager()
{
    return m_pActionManager;
}

CCLocationManager* CCDirector::getLocationManager()
{
    return m_pLocationManager;
}

void CCDirector::setLocationManager(CCLocationManager* pLocationManager)
{
    if (m_pLocationManager == pLocationManager)
    {
        return;
    }
    delete m_pLocationManager;
    m_pLocationManager = pLocationManager;
}

// background image

void CCDirector::setDrawBackground(const char* pszFileName)
{
    m_strDrawBackground = pszFileName ? pszFileName : "";
}

void CCDirector::drawBackground()
{
    if (!m_pobOpenGLView || m_strDrawBackground.empty())
    {
        return;
    }

    CCSize frame = m_pobOpenGLView->getFrameSize();
    CCSize design = m_obWinSizeInPoints;
    if (frame.width <= 0 || frame.height <= 0 || design.width <= 0 || design.height <= 0)
    {
        // No shape to compare yet.
        return;
    }
    if (fabsf(frame.width / frame.height - design.width / design.height) < 0.001f)
    {
        // The design fills the screen: no bars to cover.
        return;
    }

    if (!m_pBackgroundSprite)
    {
        m_pBackgroundSprite = CCSprite::create(m_strDrawBackground.c_str());
        if (!m_pBackgroundSprite)
        {
            // Not tried again.
            m_strDrawBackground.clear();
            return;
        }
        m_pBackgroundSprite->setAnchorPoint(CCPointZero);
        m_pBackgroundSprite->retain();
    }

    // The whole frame, bars included, shows the image stretched over it.
    ccGLFlushPendingDraws();
    glViewport(0, 0, (GLsizei)frame.width, (GLsizei)frame.height);
    CCSize content = m_pBackgroundSprite->getContentSize();
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadIdentity();
    kmMat4 orthoMatrix;
    kmMat4OrthographicProjection(&orthoMatrix, 0, content.width, 0, content.height, -1024, 1024);
    kmGLMultMatrix(&orthoMatrix);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    ccSetProjectionMatrixDirty();

    m_pBackgroundSprite->visit(NULL);

    // Back to the scene's projection and viewport.
    setProjection(m_eProjection);
}

void CCDirector::releaseBackground()
{
    CC_SAFE_RELEASE_NULL(m_pBackgroundSprite);
}

// CCDisplayLinkDirector

void CCDisplayLinkDirector::startAnimation(void)
{
    m_dLastUpdate = CCClock::current()->now();

    m_bInvalid = false;

    // The application's frame driver paces the frames; without a view there is none yet.
    if (m_pobOpenGLView)
    {
        CCApplication::sharedApplication()->setAnimationInterval(m_dAnimationInterval);
    }
}

void CCDisplayLinkDirector::mainLoop(void)
{
    // Reports that other threads handed to the main thread.
    CCMainThreadQueue::drain();
    if (m_bPurgeDirecotorInNextLoop)
    {
        m_bPurgeDirecotorInNextLoop = false;
        purgeDirector();
    }
    else if (!m_bInvalid)
    {
        drawScene();

        // release the objects
        CCPoolManager::sharedPoolManager()->pop();
    }
}

void CCDisplayLinkDirector::stopAnimation(void)
{
    m_bInvalid = true;
}

void CCDisplayLinkDirector::setAnimationInterval(double dValue)
{
    m_dAnimationInterval = dValue;
    if (!m_bInvalid)
    {
        stopAnimation();
        startAnimation();
    }
}

NS_CC_END
