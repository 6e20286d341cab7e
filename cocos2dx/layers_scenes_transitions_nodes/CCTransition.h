#ifndef __CCTRANSITION_H__
#define __CCTRANSITION_H__

#include "layers_scenes_transitions_nodes/CCScene.h"
#include "ccTypes.h"

NS_CC_BEGIN

class CCActionInterval;
class CCNode;

// Eases the action a transition runs.
class CC_DLL CCTransitionEaseScene
{
public:
    virtual ~CCTransitionEaseScene() {}
    virtual CCActionInterval* easeActionWithAction(CCActionInterval* action) = 0;
};

// Which way the oriented transitions turn.
typedef enum
{
    kCCTransitionOrientationLeftOver = 0,
    kCCTransitionOrientationRightOver = 1,
    kCCTransitionOrientationUpOver = 0,
    kCCTransitionOrientationDownOver = 1,
} tOrientation;

/**
 * A scene that takes the stage from the running scene (outgoing) to another one (incoming) over a
 * duration. The director runs it like a scene, by replaceScene or pushScene; it draws both scenes
 * itself and tells them their events: when it enters, the outgoing scene gets
 * onExitTransitionDidStart and the incoming one onEnter; when it hands over (finish), the director
 * replaces it with the incoming scene, and as it leaves, the outgoing scene gets onExit (and its
 * cleanup when no stack holds it any more) and the incoming one onEnterTransitionDidFinish.
 *
 * Touches are not dispatched while a transition is on stage. A transition taken off the stage
 * before it handed over (replaced, popped or pushed over) stops what it started on both scenes,
 * puts them back as they were, and takes both off the stage, so no scene stays half-entered.
 *
 * Used directly (not a subclass), it shows the outgoing scene for the duration, then the incoming.
 */
class CC_DLL CCTransitionScene : public CCScene
{
public:
    CCTransitionScene();
    virtual ~CCTransitionScene();

    virtual void draw(NodeVisitor* visitor = NULL);
    virtual void onEnter();
    virtual void onExit();
    virtual void cleanup();

    static CCTransitionScene* create(float t, CCScene* scene);

    // False (and a log line) without an incoming scene or when it is the running scene.
    virtual bool initWithDuration(float t, CCScene* scene);

    // Ends the transition: both scenes back to their plain state, the incoming one handed over.
    void finish(void);
    void hideOutShowIn(void);

    inline CCScene* getInScene() { return m_pInScene; }
    inline CCScene* getOutScene() { return m_pOutScene; }
    inline float getDuration() { return m_fDuration; }

protected:
    virtual void sceneOrder();

private:
    void setNewScene(float dt);
    // Puts a scene back into its plain state: visible or not, no offset, scale, turn or camera.
    static void resetScene(CCScene* scene, bool visible);

protected:
    CCScene* m_pInScene;
    CCScene* m_pOutScene;
    float m_fDuration;
    bool m_bIsInSceneOnTop;
    bool m_bIsSendCleanupToScene;

private:
    // The incoming scene was handed to the director.
    bool m_bHandedOver;
    // This transition turned touches off (on stage).
    bool m_bTouchesOff;
};

// A transition with an orientation (which way it turns).
class CC_DLL CCTransitionSceneOriented : public CCTransitionScene
{
public:
    CCTransitionSceneOriented();
    virtual ~CCTransitionSceneOriented();

    static CCTransitionSceneOriented* create(float t, CCScene* scene, tOrientation orientation);
    virtual bool initWithDuration(float t, CCScene* scene, tOrientation orientation);

protected:
    tOrientation m_eOrientation;
};

// The outgoing scene spins and shrinks away, the incoming one spins and grows.
class CC_DLL CCTransitionRotoZoom : public CCTransitionScene
{
public:
    virtual void onEnter();
    static CCTransitionRotoZoom* create(float t, CCScene* scene);
};

// The outgoing scene shrinks and jumps away, the incoming one jumps in and grows.
class CC_DLL CCTransitionJumpZoom : public CCTransitionScene
{
public:
    virtual void onEnter();
    static CCTransitionJumpZoom* create(float t, CCScene* scene);
};

// The incoming scene moves in from the left over the outgoing one.
class CC_DLL CCTransitionMoveInL : public CCTransitionScene, public CCTransitionEaseScene
{
public:
    virtual void initScenes(void);
    virtual CCActionInterval* action(void);
    virtual CCActionInterval* easeActionWithAction(CCActionInterval* action);
    virtual void onEnter();
    static CCTransitionMoveInL* create(float t, CCScene* scene);
};

// From the right.
class CC_DLL CCTransitionMoveInR : public CCTransitionMoveInL
{
public:
    virtual void initScenes();
    static CCTransitionMoveInR* create(float t, CCScene* scene);
};

// From the top.
class CC_DLL CCTransitionMoveInT : public CCTransitionMoveInL
{
public:
    virtual void initScenes();
    static CCTransitionMoveInT* create(float t, CCScene* scene);
};

// From the bottom.
class CC_DLL CCTransitionMoveInB : public CCTransitionMoveInL
{
public:
    virtual void initScenes();
    static CCTransitionMoveInB* create(float t, CCScene* scene);
};

// The incoming scene slides in from the left, pushing the outgoing one out to the right.
class CC_DLL CCTransitionSlideInL : public CCTransitionScene, public CCTransitionEaseScene
{
public:
    virtual void initScenes(void);
    virtual CCActionInterval* action(void);
    virtual void onEnter();
    virtual CCActionInterval* easeActionWithAction(CCActionInterval* action);
    static CCTransitionSlideInL* create(float t, CCScene* scene);

protected:
    virtual void sceneOrder();
};

// From the right.
class CC_DLL CCTransitionSlideInR : public CCTransitionSlideInL
{
public:
    static CCTransitionSlideInR* create(float t, CCScene* scene);
    virtual void initScenes(void);
    virtual CCActionInterval* action(void);

protected:
    virtual void sceneOrder();
};

// From the bottom.
class CC_DLL CCTransitionSlideInB : public CCTransitionSlideInL
{
public:
    static CCTransitionSlideInB* create(float t, CCScene* scene);
    virtual void initScenes(void);
    virtual CCActionInterval* action(void);

protected:
    virtual void sceneOrder();
};

// From the top.
class CC_DLL CCTransitionSlideInT : public CCTransitionSlideInL
{
public:
    static CCTransitionSlideInT* create(float t, CCScene* scene);
    virtual void initScenes(void);
    virtual CCActionInterval* action(void);

protected:
    virtual void sceneOrder();
};

// The outgoing scene shrinks while the incoming one grows.
class CC_DLL CCTransitionShrinkGrow : public CCTransitionScene, public CCTransitionEaseScene
{
public:
    virtual void onEnter();
    virtual CCActionInterval* easeActionWithAction(CCActionInterval* action);
    static CCTransitionShrinkGrow* create(float t, CCScene* scene);
};

// The outgoing scene turns over about the vertical axis, showing the incoming one behind it.
class CC_DLL CCTransitionFlipX : public CCTransitionSceneOriented
{
public:
    virtual void onEnter();
    static CCTransitionFlipX* create(float t, CCScene* s, tOrientation o);
    static CCTransitionFlipX* create(float t, CCScene* s);
};

// About the horizontal axis.
class CC_DLL CCTransitionFlipY : public CCTransitionSceneOriented
{
public:
    virtual void onEnter();
    static CCTransitionFlipY* create(float t, CCScene* s, tOrientation o);
    static CCTransitionFlipY* create(float t, CCScene* s);
};

// About a diagonal.
class CC_DLL CCTransitionFlipAngular : public CCTransitionSceneOriented
{
public:
    virtual void onEnter();
    static CCTransitionFlipAngular* create(float t, CCScene* s, tOrientation o);
    static CCTransitionFlipAngular* create(float t, CCScene* s);
};

// Turns over about the vertical axis while zooming out and in.
class CC_DLL CCTransitionZoomFlipX : public CCTransitionSceneOriented
{
public:
    virtual void onEnter();
    static CCTransitionZoomFlipX* create(float t, CCScene* s, tOrientation o);
    static CCTransitionZoomFlipX* create(float t, CCScene* s);
};

class CC_DLL CCTransitionZoomFlipY : public CCTransitionSceneOriented
{
public:
    virtual void onEnter();
    static CCTransitionZoomFlipY* create(float t, CCScene* s, tOrientation o);
    static CCTransitionZoomFlipY* create(float t, CCScene* s);
};

class CC_DLL CCTransitionZoomFlipAngular : public CCTransitionSceneOriented
{
public:
    virtual void onEnter();
    static CCTransitionZoomFlipAngular* create(float t, CCScene* s, tOrientation o);
    static CCTransitionZoomFlipAngular* create(float t, CCScene* s);
};

// Fades to a colour (black by default) over the first half, and from it over the second.
class CC_DLL CCTransitionFade : public CCTransitionScene
{
public:
    CCTransitionFade();
    virtual ~CCTransitionFade();

    static CCTransitionFade* create(float duration, CCScene* scene, const ccColor3B& color);
    static CCTransitionFade* create(float duration, CCScene* scene);

    virtual bool initWithDuration(float t, CCScene* scene, const ccColor3B& color);
    virtual bool initWithDuration(float t, CCScene* scene);
    virtual void onEnter();
    virtual void onExit();

protected:
    ccColor4B m_tColor;
};

/**
 * Cross-fades from a picture of the outgoing scene to one of the incoming scene, both taken when
 * the transition starts (render textures).
 */
class CC_DLL CCTransitionCrossFade : public CCTransitionScene
{
public:
    virtual void draw(NodeVisitor* visitor = NULL);
    virtual void onEnter();
    virtual void onExit();
    static CCTransitionCrossFade* create(float t, CCScene* scene);
};

// Turns the outgoing scene's tiles off in a random order.
class CC_DLL CCTransitionTurnOffTiles : public CCTransitionScene, public CCTransitionEaseScene
{
public:
    virtual void onEnter();
    virtual CCActionInterval* easeActionWithAction(CCActionInterval* action);
    static CCTransitionTurnOffTiles* create(float t, CCScene* scene);

protected:
    virtual void sceneOrder();
};

// Columns of the outgoing scene slide away, columns of the incoming one slide in.
class CC_DLL CCTransitionSplitCols : public CCTransitionScene, public CCTransitionEaseScene
{
public:
    virtual CCActionInterval* action(void);
    virtual void onEnter();
    virtual CCActionInterval* easeActionWithAction(CCActionInterval* action);
    static CCTransitionSplitCols* create(float t, CCScene* scene);
};

// With rows.
class CC_DLL CCTransitionSplitRows : public CCTransitionSplitCols
{
public:
    virtual CCActionInterval* action(void);
    static CCTransitionSplitRows* create(float t, CCScene* scene);
};

// The outgoing scene's tiles shrink away from the bottom-left corner to the top-right one.
class CC_DLL CCTransitionFadeTR : public CCTransitionScene, public CCTransitionEaseScene
{
public:
    virtual CCActionInterval* actionWithSize(const CCSize& size);
    virtual void onEnter();
    virtual CCActionInterval* easeActionWithAction(CCActionInterval* action);
    static CCTransitionFadeTR* create(float t, CCScene* scene);

protected:
    virtual void sceneOrder();
};

// From the top-right corner to the bottom-left one.
class CC_DLL CCTransitionFadeBL : public CCTransitionFadeTR
{
public:
    virtual CCActionInterval* actionWithSize(const CCSize& size);
    static CCTransitionFadeBL* create(float t, CCScene* scene);
};

// Rows from the bottom up.
class CC_DLL CCTransitionFadeUp : public CCTransitionFadeTR
{
public:
    virtual CCActionInterval* actionWithSize(const CCSize& size);
    static CCTransitionFadeUp* create(float t, CCScene* scene);
};

// Rows from the top down.
class CC_DLL CCTransitionFadeDown : public CCTransitionFadeTR
{
public:
    virtual CCActionInterval* actionWithSize(const CCSize& size);
    static CCTransitionFadeDown* create(float t, CCScene* scene);
};

NS_CC_END

#endif
