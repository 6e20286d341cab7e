/*
 * Runs animated changes from the running scene to a new one. A CCTransitionScene holds an incoming
 * and an outgoing scene and draws both itself, in the order its sceneOrder picks. Each kind of
 * transition starts its actions in onEnter, on the scenes, on itself or on a colour layer it adds,
 * and ends them with a call to finish. finish resets both scenes and schedules setNewScene, which
 * asks the director to replace the transition with the incoming scene. onExit undoes what onEnter
 * began, whether or not that hand-over happened, and cleans up scenes that the director will not
 * run again. A counter shared by all transitions turns touch dispatch off while at least one is on
 * stage.
 */
#include "CCTransition.h"
#include "CCDirector.h"
#include "actions/CCActionCamera.h"
#include "actions/CCActionEase.h"
#include "actions/CCActionGrid.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionManager.h"
#include "actions/CCActionTiledGrid.h"
#include "effects/CCGrid.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "misc_nodes/CCCamera.h"
#include "misc_nodes/CCRenderTexture.h"
#include "support/CCPointExtension.h"
#include "touch_dispatcher/CCTouchDispatcher.h"
#include <typeinfo>

NS_CC_BEGIN

// Tag of the layer the fading transitions add.
const unsigned int kSceneFade = 0xFADEFADE;

namespace
{
// Transitions on stage; touches are dispatched again when the last one leaves.
int s_nTransitionsOnStage = 0;

// Switches event dispatch on the director's touch dispatcher, and does nothing when there is no
// dispatcher; the on-stage counter still moves in that case.
void setTouchesEnabled(bool enabled)
{
    CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher();
    if (dispatcher)
    {
        dispatcher->setDispatchEvents(enabled);
    }
}
} // namespace

// -- CCTransitionScene -----------------------------------------------------------------------

CCTransitionScene::CCTransitionScene()
    : m_pInScene(NULL), m_pOutScene(NULL), m_fDuration(0), m_bIsInSceneOnTop(true),
      m_bIsSendCleanupToScene(false), m_bHandedOver(false), m_bTouchesOff(false)
{
}

// A transition destroyed while still counted on stage, because onExit never followed its onEnter,
// gives its count back here so touches do not stay off. m_bTouchesOff keeps a count that onExit
// already returned from being returned twice. The scenes retained in initWithDuration are then
// released; either may still be NULL after a failed init.
CCTransitionScene::~CCTransitionScene()
{
    if (m_bTouchesOff && --s_nTransitionsOnStage == 0)
    {
        setTouchesEnabled(true);
    }
    CC_SAFE_RELEASE(m_pInScene);
    CC_SAFE_RELEASE(m_pOutScene);
}

// Returns an autoreleased transition, or NULL when initWithDuration fails, in which case the new
// object is released at once.
CCTransitionScene* CCTransitionScene::create(float t, CCScene* scene)
{
    CCTransitionScene* pScene = new CCTransitionScene();
    if (pScene->initWithDuration(t, scene))
    {
        pScene->autorelease();
        return pScene;
    }
    pScene->release();
    return NULL;
}

// Fails on a NULL scene, when the base scene init fails, or when the incoming scene is the one
// already running. A failed init leaves both scene pointers NULL, because they are only set after
// every check has passed.
bool CCTransitionScene::initWithDuration(float t, CCScene* scene)
{
    if (!scene)
    {
        CCLOG("cocos2d: CCTransitionScene: no incoming scene");
        return false;
    }
    // Gives the transition the window's size, the same way every CCScene gets its size.
    if (!CCScene::init())
    {
        return false;
    }
    CCDirector* director = CCDirector::sharedDirector();
    if (scene == director->getRunningScene())
    {
        CCLOG("cocos2d: CCTransitionScene: Incoming scene must be different from the outgoing scene");
        return false;
    }
    // Every subclass divides this length among its actions, for example two halves of m_fDuration
    // / 2 in the flips and fades.
    m_fDuration = t;

    m_pInScene = scene;
    // The transition owns a reference to each scene until its destructor runs.
    m_pInScene->retain();
    // When nothing runs yet, as at the first scene change, getRunningScene returns NULL and an
    // empty autoreleased scene is used in its place. The retain below keeps it alive, so draw and
    // onEnter always have two scenes to work with.
    m_pOutScene = director->getRunningScene();
    if (m_pOutScene == NULL)
    {
        // Nothing runs yet: the transition starts from an empty scene.
        m_pOutScene = CCScene::create();
    }
    m_pOutScene->retain();

    // A virtual call made after construction, so a subclass's override chooses the drawing order.
    sceneOrder();
    return true;
}

void CCTransitionScene::sceneOrder()
{
    m_bIsInSceneOnTop = true;
}

// The two scenes are never added as children, so this is what draws them. The transition's own
// content is drawn first, then the scenes, the later one on top: with m_bIsInSceneOnTop true the
// incoming scene covers the outgoing one.
void CCTransitionScene::draw(NodeVisitor* visitor)
{
    CCScene::draw(visitor);
    if (m_bIsInSceneOnTop)
    {
        m_pOutScene->visit(visitor);
        m_pInScene->visit(visitor);
    }
    else
    {
        m_pInScene->visit(visitor);
        m_pOutScene->visit(visitor);
    }
}

// Returns a scene to its rest state after the animations: position at the origin, scale 1,
// rotation 0, and the camera restored after the flips have moved it with CCOrbitCamera.
void CCTransitionScene::resetScene(CCScene* scene, bool visible)
{
    scene->setVisible(visible);
    scene->setPosition(ccp(0, 0));
    scene->setScale(1.0f);
    scene->setRotation(0.0f);
    scene->getCamera()->restore();
    // A tiled or 3D effect the transition left on the scene draws no more.
    if (scene->getGrid())
    {
        scene->getGrid()->setActive(false);
    }
}

// Called as the last step of each transition's actions. The hand-over runs from the scheduler on a
// later tick rather than inside the action that called finish. The scheduling interval is 0, so it
// runs on the scheduler's next tick.
void CCTransitionScene::finish()
{
    resetScene(m_pInScene, true);
    resetScene(m_pOutScene, false);
    schedule(schedule_selector(CCTransitionScene::setNewScene), 0);
}

void CCTransitionScene::setNewScene(float dt)
{
    CC_UNUSED_PARAM(dt);
    // It unschedules itself first so that it runs only once.
    unschedule(schedule_selector(CCTransitionScene::setNewScene));

    CCDirector* director = CCDirector::sharedDirector();
    // Only the transition on stage hands over, and not while another scene change is pending:
    // that change takes the transition off the stage anyway.
    if (director->getRunningScene() != this || director->getNextScene() != NULL)
    {
        return;
    }
    // Records the director's cleanup flag at the moment of the hand-over.
    m_bIsSendCleanupToScene = director->isSendCleanupToScene();
    // Set before replaceScene so that the onExit the director later sends finds the hand-over done
    // and calls onEnterTransitionDidFinish on the incoming scene.
    m_bHandedOver = true;
    director->replaceScene(m_pInScene);
    // The outgoing scene shows again if it comes back (popped to).
    m_pOutScene->setVisible(true);
}

// The midpoint swap used by the fade, split and cross-fade transitions, at a moment when the
// screen hides which scene is showing.
void CCTransitionScene::hideOutShowIn()
{
    m_pInScene->setVisible(true);
    m_pOutScene->setVisible(false);
}

// The base onEnter comes first so the transition itself runs and can take actions.
void CCTransitionScene::onEnter()
{
    CCScene::onEnter();

    // m_bTouchesOff makes a transition count once per stay on stage. The first transition to enter
    // turns dispatch off. Example: with two nested transitions the counter goes 0→1→2, and only
    // the move from 0 turns touches off.
    if (!m_bTouchesOff)
    {
        m_bTouchesOff = true;
        if (s_nTransitionsOnStage++ == 0)
        {
            setTouchesEnabled(false);
        }
    }
    // Cleared on each entry, so a transition that comes back on stage starts over as not yet
    // handed over.
    m_bHandedOver = false;

    // Both scenes run during the transition: the outgoing one is told it is leaving, and the
    // incoming one enters so its actions and schedules already run.
    m_pOutScene->onExitTransitionDidStart();
    m_pInScene->onEnter();

    // A plain transition (not a subclass) shows the outgoing scene for its duration.
    if (typeid(*this) == typeid(CCTransitionScene) || typeid(*this) == typeid(CCTransitionSceneOriented))
    {
        // typeid matches only the exact dynamic type, so only the two base classes get this plain
        // delay; every subclass starts its own actions after calling this method and ends them
        // with finish.
        runAction(CCSequence::create(CCDelayTime::create(m_fDuration),
                                     CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish)),
                                     NULL));
    }
}

// Undoes onEnter in reverse order. The last transition to leave, which brings the counter back to
// 0, turns dispatch back on.
void CCTransitionScene::onExit()
{
    CCScene::onExit();

    if (m_bTouchesOff)
    {
        m_bTouchesOff = false;
        if (--s_nTransitionsOnStage == 0)
        {
            setTouchesEnabled(true);
        }
    }
    // A hand-over still scheduled from finish must not fire once the transition has left the
    // stage.
    unschedule(schedule_selector(CCTransitionScene::setNewScene));

    // The outgoing scene entered the stage before the transition began, so it leaves here if it is
    // still running.
    if (m_pOutScene->isRunning())
    {
        m_pOutScene->onExit();
    }

    CCDirector* director = CCDirector::sharedDirector();
    // The scene the director is about to run, compared below so that a scene about to run is never
    // cleaned up.
    CCScene* next = director->getNextScene();
    if (m_bHandedOver)
    {
        // The director now runs the incoming scene, which learns that its entering transition is
        // over.
        m_pInScene->onEnterTransitionDidFinish();
    }
    else
    {
        // Taken off the stage before the end: what the transition started on the scenes stops,
        // and the incoming scene leaves the stage it had entered.
        m_pInScene->stopAllActions();
        // Both scenes stop the actions the transition started and return to rest, visible, since
        // either may be shown again later.
        m_pOutScene->stopAllActions();
        resetScene(m_pInScene, true);
        resetScene(m_pOutScene, true);
        if (m_pInScene->isRunning())
        {
            // This keeps the order of calls a scene gets whenever it leaves:
            // onExitTransitionDidStart before onExit.
            m_pInScene->onExitTransitionDidStart();
            m_pInScene->onExit();
        }
        // Example: a transition replaced before it finishes, whose incoming scene is neither next
        // nor in the director's stack, cleans that scene up, since nothing will run it.
        if (m_pInScene != next && !director->isSceneInStack(m_pInScene))
        {
            m_pInScene->cleanup();
        }
    }

    // A scene that no stack holds any more will not run again.
    if (m_pOutScene != next && !director->isSceneInStack(m_pOutScene))
    {
        // Cleanup happens only when the outgoing scene is neither about to run nor held in the
        // director's stack, so a scene that can be popped back to keeps its state.
        m_pOutScene->cleanup();
    }
}

// Forwards to CCScene::cleanup only; the two scenes are not children, so their cleanup is left to
// onExit.
void CCTransitionScene::cleanup()
{
    CCScene::cleanup();
}

// -- CCTransitionSceneOriented ---------------------------------------------------------------

CCTransitionSceneOriented::CCTransitionSceneOriented() : m_eOrientation(kCCTransitionOrientationLeftOver) {}

CCTransitionSceneOriented::~CCTransitionSceneOriented() {}

// Same pattern as CCTransitionScene::create, with an orientation passed through to the init.
CCTransitionSceneOriented* CCTransitionSceneOriented::create(float t, CCScene* scene,
                                                             tOrientation orientation)
{
    CCTransitionSceneOriented* pScene = new CCTransitionSceneOriented();
    if (pScene->initWithDuration(t, scene, orientation))
    {
        pScene->autorelease();
        return pScene;
    }
    pScene->release();
    return NULL;
}

// The orientation is stored only when the base init succeeds; otherwise the constructor's
// left-over default stays.
bool CCTransitionSceneOriented::initWithDuration(float t, CCScene* scene, tOrientation orientation)
{
    if (CCTransitionScene::initWithDuration(t, scene))
    {
        m_eOrientation = orientation;
        return true;
    }
    return false;
}

// Every subclass is made the same way.
#define KESTREL_TRANSITION_CREATE(Class)                                                                     \
    Class* Class::create(float t, CCScene* scene)                                                            \
    {                                                                                                        \
        Class* pScene = new Class();                                                                         \
        if (pScene->initWithDuration(t, scene))                                                              \
        {                                                                                                    \
            pScene->autorelease();                                                                           \
            return pScene;                                                                                   \
        }                                                                                                    \
        pScene->release();                                                                                   \
        return NULL;                                                                                         \
    }

// Gives each oriented class two create functions; the one without an orientation uses the class's
// default. Example: CCTransitionFlipY::create(1, scene) creates the transition with
// kCCTransitionOrientationUpOver.
#define KESTREL_TRANSITION_CREATE_ORIENTED(Class, defaultOrientation)                                        \
    Class* Class::create(float t, CCScene* scene, tOrientation o)                                            \
    {                                                                                                        \
        Class* pScene = new Class();                                                                         \
        if (pScene->initWithDuration(t, scene, o))                                                           \
        {                                                                                                    \
            pScene->autorelease();                                                                           \
            return pScene;                                                                                   \
        }                                                                                                    \
        pScene->release();                                                                                   \
        return NULL;                                                                                         \
    }                                                                                                        \
    Class* Class::create(float t, CCScene* scene)                                                            \
    {                                                                                                        \
        return create(t, scene, defaultOrientation);                                                         \
    }

// -- CCTransitionRotoZoom --------------------------------------------------------------------

KESTREL_TRANSITION_CREATE(CCTransitionRotoZoom)

void CCTransitionRotoZoom::onEnter()
{
    // Both scenes turn about their centre. The outgoing scene shrinks to 0.001 while turning 720
    // degrees over the first half, then waits. The incoming scene runs the reverse: the reversed
    // sequence puts the wait first and then grows it from 0.001 back to 1 while it turns back.
    // Example: with a duration of 2 seconds the outgoing scene vanishes during 0–1 s and the
    // incoming one grows during 1–2 s, then finish.
    CCTransitionScene::onEnter();

    m_pInScene->setScale(0.001f);
    m_pOutScene->setScale(1.0f);
    m_pInScene->setAnchorPoint(ccp(0.5f, 0.5f));
    m_pOutScene->setAnchorPoint(ccp(0.5f, 0.5f));

    CCActionInterval* rotozoom = (CCActionInterval*)(CCSequence::create(
        CCSpawn::create(CCScaleBy::create(m_fDuration / 2, 0.001f),
                        CCRotateBy::create(m_fDuration / 2, 360 * 2), NULL),
        CCDelayTime::create(m_fDuration / 2), NULL));

    m_pOutScene->runAction(rotozoom);
    m_pInScene->runAction(CCSequence::create(
        rotozoom->reverse(), CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish)), NULL));
}

// -- CCTransitionJumpZoom --------------------------------------------------------------------

KESTREL_TRANSITION_CREATE(CCTransitionJumpZoom)

void CCTransitionJumpZoom::onEnter()
{
    CCTransitionScene::onEnter();
    // Positions below are in window points, taken as each scene's bottom-left corner because
    // scenes ignore their anchor point for position.
    CCSize s = CCDirector::sharedDirector()->getWinSize();

    // The incoming scene waits at half size, one window width to the right and out of view.
    m_pInScene->setScale(0.5f);
    m_pInScene->setPosition(ccp(s.width, 0));
    m_pInScene->setAnchorPoint(ccp(0.5f, 0.5f));
    m_pOutScene->setAnchorPoint(ccp(0.5f, 0.5f));

    // Two hops that move a node one window width left and rise a quarter of that width.
    CCActionInterval* jump = CCJumpBy::create(m_fDuration / 4, ccp(-s.width, 0), s.width / 4, 2);
    CCActionInterval* scaleIn = CCScaleTo::create(m_fDuration / 4, 1.0f);
    CCActionInterval* scaleOut = CCScaleTo::create(m_fDuration / 4, 0.5f);

    CCActionInterval* jumpZoomOut = (CCActionInterval*)(CCSequence::create(scaleOut, jump, NULL));
    CCActionInterval* jumpZoomIn = (CCActionInterval*)(CCSequence::create(
        (CCActionInterval*)jump->copy()->autorelease(), scaleIn, NULL));

    CCActionInterval* delay = CCDelayTime::create(m_fDuration / 2);

    m_pOutScene->runAction(jumpZoomOut);
    m_pInScene->runAction(CCSequence::create(
        delay, jumpZoomIn, CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish)), NULL));
}

// -- CCTransitionMoveIn ----------------------------------------------------------------------

KESTREL_TRANSITION_CREATE(CCTransitionMoveInL)

void CCTransitionMoveInL::onEnter()
{
    // initScenes puts the incoming scene off screen, and the eased move brings it to the origin
    // over the whole duration, over the still outgoing scene.
    CCTransitionScene::onEnter();
    initScenes();

    CCActionInterval* a = action();
    m_pInScene->runAction(
        CCSequence::create(easeActionWithAction(a),
                           CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish)), NULL));
}

CCActionInterval* CCTransitionMoveInL::action()
{
    // An absolute move to (0, 0), so the same action serves each side's start position.
    return CCMoveTo::create(m_fDuration, ccp(0, 0));
}

CCActionInterval* CCTransitionMoveInL::easeActionWithAction(CCActionInterval* action)
{
    // An ease-out with rate 2, so the move slows down as it arrives.
    return CCEaseOut::create(action, 2.0f);
}

void CCTransitionMoveInL::initScenes()
{
    CCSize s = CCDirector::sharedDirector()->getWinSize();
    // Example: in a 480-point-wide window the incoming scene starts at x = -480, just beyond the
    // left edge.
    m_pInScene->setPosition(ccp(-s.width, 0));
}

KESTREL_TRANSITION_CREATE(CCTransitionMoveInR)

void CCTransitionMoveInR::initScenes()
{
    CCSize s = CCDirector::sharedDirector()->getWinSize();
    // Starts one window width to the right.
    m_pInScene->setPosition(ccp(s.width, 0));
}

KESTREL_TRANSITION_CREATE(CCTransitionMoveInT)

void CCTransitionMoveInT::initScenes()
{
    CCSize s = CCDirector::sharedDirector()->getWinSize();
    // Starts one window height above.
    m_pInScene->setPosition(ccp(0, s.height));
}

KESTREL_TRANSITION_CREATE(CCTransitionMoveInB)

void CCTransitionMoveInB::initScenes()
{
    CCSize s = CCDirector::sharedDirector()->getWinSize();
    // Starts one window height below.
    m_pInScene->setPosition(ccp(0, -s.height));
}

// -- CCTransitionSlideIn ---------------------------------------------------------------------

// Half a point of overlap hides the seam between the two scenes.
#define ADJUST_FACTOR 0.5f

KESTREL_TRANSITION_CREATE(CCTransitionSlideInL)

void CCTransitionSlideInL::onEnter()
{
    // Both scenes move by the same offset, so they stay side by side. action() is called twice so
    // that each scene runs its own action object. Only the outgoing scene's sequence ends with
    // finish, and both take the same time.
    CCTransitionScene::onEnter();
    initScenes();

    CCActionInterval* in = action();
    CCActionInterval* out = action();

    CCActionInterval* inAction = easeActionWithAction(in);
    CCActionInterval* outAction = (CCActionInterval*)CCSequence::create(
        easeActionWithAction(out), CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish)),
        NULL);
    m_pInScene->runAction(inAction);
    m_pOutScene->runAction(outAction);
}

// The outgoing scene is drawn over the incoming one where their half point overlaps.
void CCTransitionSlideInL::sceneOrder()
{
    m_bIsInSceneOnTop = false;
}

void CCTransitionSlideInL::initScenes()
{
    CCSize s = CCDirector::sharedDirector()->getWinSize();
    // Example: in a 480-point-wide window the incoming scene starts at x = -479.5, and both scenes
    // then move by +479.5; the incoming scene ends at 0 and the outgoing one at 479.5.
    m_pInScene->setPosition(ccp(-(s.width - ADJUST_FACTOR), 0));
}

CCActionInterval* CCTransitionSlideInL::action()
{
    CCSize s = CCDirector::sharedDirector()->getWinSize();
    // A relative move of one window width less the half-point overlap.
    return CCMoveBy::create(m_fDuration, ccp(s.width - ADJUST_FACTOR, 0));
}

CCActionInterval* CCTransitionSlideInL::easeActionWithAction(CCActionInterval* action)
{
    return CCEaseOut::create(action, 2.0f);
}

KESTREL_TRANSITION_CREATE(CCTransitionSlideInR)

void CCTransitionSlideInR::sceneOrder()
{
    // Here the incoming scene is drawn on top.
    m_bIsInSceneOnTop = true;
}

void CCTransitionSlideInR::initScenes()
{
    CCSize s = CCDirector::sharedDirector()->getWinSize();
    // Starts one window width, less the overlap, to the right.
    m_pInScene->setPosition(ccp(s.width - ADJUST_FACTOR, 0));
}

CCActionInterval* CCTransitionSlideInR::action()
{
    CCSize s = CCDirector::sharedDirector()->getWinSize();
    // Moves left by the same distance the start position is offset to the right.
    return CCMoveBy::create(m_fDuration, ccp(-(s.width - ADJUST_FACTOR), 0));
}

KESTREL_TRANSITION_CREATE(CCTransitionSlideInT)

void CCTransitionSlideInT::sceneOrder()
{
    // The outgoing scene is drawn on top.
    m_bIsInSceneOnTop = false;
}

void CCTransitionSlideInT::initScenes()
{
    CCSize s = CCDirector::sharedDirector()->getWinSize();
    // Starts one window height, less the overlap, above.
    m_pInScene->setPosition(ccp(0, s.height - ADJUST_FACTOR));
}

CCActionInterval* CCTransitionSlideInT::action()
{
    CCSize s = CCDirector::sharedDirector()->getWinSize();
    // Moves down by the start offset.
    return CCMoveBy::create(m_fDuration, ccp(0, -(s.height - ADJUST_FACTOR)));
}

KESTREL_TRANSITION_CREATE(CCTransitionSlideInB)

void CCTransitionSlideInB::sceneOrder()
{
    // The incoming scene is drawn on top.
    m_bIsInSceneOnTop = true;
}

void CCTransitionSlideInB::initScenes()
{
    CCSize s = CCDirector::sharedDirector()->getWinSize();
    // Starts one window height, less the overlap, below.
    m_pInScene->setPosition(ccp(0, -(s.height - ADJUST_FACTOR)));
}

CCActionInterval* CCTransitionSlideInB::action()
{
    CCSize s = CCDirector::sharedDirector()->getWinSize();
    // Moves up by the start offset.
    return CCMoveBy::create(m_fDuration, ccp(0, s.height - ADJUST_FACTOR));
}

// -- CCTransitionShrinkGrow ------------------------------------------------------------------

KESTREL_TRANSITION_CREATE(CCTransitionShrinkGrow)

void CCTransitionShrinkGrow::onEnter()
{
    // The incoming scene grows from 0.001 to 1 about a point two thirds across, and the outgoing
    // one shrinks to 0.01 about a point one third across. Both are eased and take the full
    // duration; finish follows the outgoing scene's shrink.
    CCTransitionScene::onEnter();

    m_pInScene->setScale(0.001f);
    m_pOutScene->setScale(1.0f);
    m_pInScene->setAnchorPoint(ccp(2 / 3.0f, 0.5f));
    m_pOutScene->setAnchorPoint(ccp(1 / 3.0f, 0.5f));

    CCActionInterval* scaleOut = CCScaleTo::create(m_fDuration, 0.01f);
    CCActionInterval* scaleIn = CCScaleTo::create(m_fDuration, 1.0f);

    m_pInScene->runAction(easeActionWithAction(scaleIn));
    m_pOutScene->runAction(
        CCSequence::create(easeActionWithAction(scaleOut),
                           CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish)), NULL));
}

CCActionInterval* CCTransitionShrinkGrow::easeActionWithAction(CCActionInterval* action)
{
    // An ease-out with rate 2 for both scalings.
    return CCEaseOut::create(action, 2.0f);
}

// -- Flips -----------------------------------------------------------------------------------

namespace
{
// The starting z angle and the z delta of the orbit-camera action for each scene.
struct FlipAngles
{
    float inDeltaZ, inAngleZ, outDeltaZ, outAngleZ;
};

// Positive: the outgoing scene turns from 0 to 90 and the incoming scene from 270 to 360.
// Negative: the outgoing scene turns from 0 to -90 and the incoming scene from 90 to 0. Either way
// both scenes are edge-on at the midpoint, where one hides and the other shows.
FlipAngles flipAngles(bool positive)
{
    FlipAngles a;
    if (positive)
    {
        a.inDeltaZ = 90;
        a.inAngleZ = 270;
        a.outDeltaZ = 90;
        a.outAngleZ = 0;
    }
    else
    {
        a.inDeltaZ = -90;
        a.inAngleZ = 90;
        a.outDeltaZ = -90;
        a.outAngleZ = 0;
    }
    return a;
}

// The incoming scene turns in over the second half, the outgoing one away over the first.
void runFlip(CCTransitionScene* t, CCScene* in, CCScene* out, float d, const FlipAngles& a, float inAngleX,
             float outAngleX, bool zoom)
{
    // Each turn lasts half the duration, with radius 1, no radius change, and a fixed x angle
    // (delta 0) that differs between the horizontal, vertical and angular flips.
    CCFiniteTimeAction* inTurn = CCOrbitCamera::create(d / 2, 1, 0, a.inAngleZ, a.inDeltaZ, inAngleX, 0);
    CCFiniteTimeAction* outTurn = CCOrbitCamera::create(d / 2, 1, 0, a.outAngleZ, a.outDeltaZ, outAngleX, 0);
    CCFiniteTimeAction* inA;
    CCFiniteTimeAction* outA;
    if (zoom)
    {
        // The zoom variant shrinks the outgoing scene to 0.5 while it turns away, then hides it;
        // the incoming scene starts at 0.5 and grows back to 1 while it turns in. Example: with a
        // duration of 1 second the outgoing scene turns during 0–0.5 s and the incoming scene
        // during 0.5–1 s, then finish.
        inA = CCSequence::create(CCDelayTime::create(d / 2),
                                 CCSpawn::create(inTurn, CCScaleTo::create(d / 2, 1), CCShow::create(), NULL),
                                 CCCallFunc::create(t, callfunc_selector(CCTransitionScene::finish)), NULL);
        outA = CCSequence::create(CCSpawn::create(outTurn, CCScaleTo::create(d / 2, 0.5f), NULL),
                                  CCHide::create(), CCDelayTime::create(d / 2), NULL);
        in->setScale(0.5f);
    }
    else
    {
        inA = CCSequence::create(CCDelayTime::create(d / 2), CCShow::create(), inTurn,
                                 CCCallFunc::create(t, callfunc_selector(CCTransitionScene::finish)), NULL);
        // The trailing delay after CCHide gives both sequences the full duration.
        outA = CCSequence::create(outTurn, CCHide::create(), CCDelayTime::create(d / 2), NULL);
    }
    // Hidden at the start so it does not show under the outgoing scene during the first half;
    // CCShow reveals it at the midpoint.
    in->setVisible(false);
    in->runAction(inA);
    out->runAction(outA);
}
} // namespace

// The default right-over orientation selects the positive angles.
KESTREL_TRANSITION_CREATE_ORIENTED(CCTransitionFlipX, kCCTransitionOrientationRightOver)

void CCTransitionFlipX::onEnter()
{
    CCTransitionSceneOriented::onEnter();
    // An x angle of 0 for both scenes.
    runFlip(this, m_pInScene, m_pOutScene, m_fDuration,
            flipAngles(m_eOrientation == kCCTransitionOrientationRightOver), 0, 0, false);
}

KESTREL_TRANSITION_CREATE_ORIENTED(CCTransitionFlipY, kCCTransitionOrientationUpOver)

void CCTransitionFlipY::onEnter()
{
    CCTransitionSceneOriented::onEnter();
    // Passes an x angle of 90 to both camera actions, where FlipX passes 0.
    runFlip(this, m_pInScene, m_pOutScene, m_fDuration,
            flipAngles(m_eOrientation == kCCTransitionOrientationUpOver), 90, 90, false);
}

KESTREL_TRANSITION_CREATE_ORIENTED(CCTransitionFlipAngular, kCCTransitionOrientationRightOver)

void CCTransitionFlipAngular::onEnter()
{
    CCTransitionSceneOriented::onEnter();
    // The incoming scene's camera uses an x angle of -45 and the outgoing one's 45.
    runFlip(this, m_pInScene, m_pOutScene, m_fDuration,
            flipAngles(m_eOrientation == kCCTransitionOrientationRightOver), -45, 45, false);
}

KESTREL_TRANSITION_CREATE_ORIENTED(CCTransitionZoomFlipX, kCCTransitionOrientationRightOver)

void CCTransitionZoomFlipX::onEnter()
{
    CCTransitionSceneOriented::onEnter();
    // Same as FlipX, with the scaling to and from 0.5.
    runFlip(this, m_pInScene, m_pOutScene, m_fDuration,
            flipAngles(m_eOrientation == kCCTransitionOrientationRightOver), 0, 0, true);
}

KESTREL_TRANSITION_CREATE_ORIENTED(CCTransitionZoomFlipY, kCCTransitionOrientationUpOver)

void CCTransitionZoomFlipY::onEnter()
{
    CCTransitionSceneOriented::onEnter();
    // Same as FlipY, with the scaling.
    runFlip(this, m_pInScene, m_pOutScene, m_fDuration,
            flipAngles(m_eOrientation == kCCTransitionOrientationUpOver), 90, 90, true);
}

KESTREL_TRANSITION_CREATE_ORIENTED(CCTransitionZoomFlipAngular, kCCTransitionOrientationRightOver)

void CCTransitionZoomFlipAngular::onEnter()
{
    CCTransitionSceneOriented::onEnter();
    // Same as FlipAngular, with the scaling.
    runFlip(this, m_pInScene, m_pOutScene, m_fDuration,
            flipAngles(m_eOrientation == kCCTransitionOrientationRightOver), -45, 45, true);
}

// -- CCTransitionFade ------------------------------------------------------------------------

CCTransitionFade::CCTransitionFade() : m_tColor(ccc4(0, 0, 0, 0)) {}

CCTransitionFade::~CCTransitionFade() {}

CCTransitionFade* CCTransitionFade::create(float duration, CCScene* scene, const ccColor3B& color)
{
    CCTransitionFade* pTransition = new CCTransitionFade();
    if (pTransition->initWithDuration(duration, scene, color))
    {
        pTransition->autorelease();
        return pTransition;
    }
    pTransition->release();
    return NULL;
}

CCTransitionFade* CCTransitionFade::create(float duration, CCScene* scene)
{
    // The colour defaults to black.
    return create(duration, scene, ccBLACK);
}

bool CCTransitionFade::initWithDuration(float duration, CCScene* scene, const ccColor3B& color)
{
    if (CCTransitionScene::initWithDuration(duration, scene))
    {
        m_tColor.r = color.r;
        m_tColor.g = color.g;
        m_tColor.b = color.b;
        // Alpha starts at 0, so the layer is transparent until CCFadeIn raises it.
        m_tColor.a = 0;
        return true;
    }
    return false;
}

bool CCTransitionFade::initWithDuration(float t, CCScene* scene)
{
    // The overload without a colour uses black, like the matching create.
    return initWithDuration(t, scene, ccBLACK);
}

void CCTransitionFade::onEnter()
{
    CCTransitionScene::onEnter();

    // The layer is a child with z 2, so it is drawn after the transition's draw and covers both
    // scenes.
    CCLayerColor* l = CCLayerColor::create(m_tColor);
    m_pInScene->setVisible(false);
    addChild(l, 2, (int)kSceneFade);
    // The layer is looked up again by tag to run its fade.
    CCNode* f = getChildByTag((int)kSceneFade);

    // The layer fades in over half the duration, the scenes swap while the screen is fully
    // covered, and then it fades out. Example: with a duration of 1 second the screen is covered
    // by the colour at 0.5 s.
    CCActionInterval* a = (CCActionInterval*)CCSequence::create(
        CCFadeIn::create(m_fDuration / 2),
        CCCallFunc::create(this, callfunc_selector(CCTransitionScene::hideOutShowIn)),
        CCFadeOut::create(m_fDuration / 2),
        CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish)), NULL);
    f->runAction(a);
}

void CCTransitionFade::onExit()
{
    CCTransitionScene::onExit();
    // The layer is removed without cleanup, so a later onEnter adds a fresh one and two layers
    // never share the tag.
    removeChildByTag((int)kSceneFade, false);
}

// -- CCTransitionCrossFade -------------------------------------------------------------------

KESTREL_TRANSITION_CREATE(CCTransitionCrossFade)

void CCTransitionCrossFade::draw(NodeVisitor* visitor)
{
    // Both scenes are drawn as pictures, by the layer this transition holds.
    CC_UNUSED_PARAM(visitor);
}

// The overriding draw draws nothing, so during this transition only the layer of pictures added
// here shows.
void CCTransitionCrossFade::onEnter()
{
    CCTransitionScene::onEnter();

    CCSize size = CCDirector::sharedDirector()->getWinSize();
    CCLayerColor* layer = CCLayerColor::create(ccc4(0, 0, 0, 0));

    CCRenderTexture* inTexture = CCRenderTexture::create((int)size.width, (int)size.height);
    CCRenderTexture* outTexture = CCRenderTexture::create((int)size.width, (int)size.height);
    // Either picture failing means there is no fade: the scenes swap at once, and finish still
    // comes after the full duration.
    if (!inTexture || !outTexture)
    {
        // No pictures can be taken: the scenes change without the fade.
        CCLOG("cocos2d: CCTransitionCrossFade: could not make the render textures");
        hideOutShowIn();
        runAction(CCSequence::create(CCDelayTime::create(m_fDuration),
                                     CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish)),
                                     NULL));
        return;
    }

    CCPoint center = ccp(size.width / 2, size.height / 2);
    inTexture->getSprite()->setAnchorPoint(ccp(0.5f, 0.5f));
    inTexture->setPosition(center);
    inTexture->setAnchorPoint(ccp(0.5f, 0.5f));
    // Each scene is captured once, as it is when the transition starts; later changes to the
    // scenes are not shown.
    inTexture->begin();
    m_pInScene->visit(NULL);
    inTexture->end();

    outTexture->getSprite()->setAnchorPoint(ccp(0.5f, 0.5f));
    outTexture->setPosition(center);
    outTexture->setAnchorPoint(ccp(0.5f, 0.5f));
    outTexture->begin();
    m_pOutScene->visit(NULL);
    outTexture->end();

    // The incoming picture is added in full; the outgoing one over it fades away.
    ccBlendFunc blend1 = {GL_ONE, GL_ONE};
    // The outgoing picture is blended by its own alpha over the incoming one.
    ccBlendFunc blend2 = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    inTexture->getSprite()->setBlendFunc(blend1);
    outTexture->getSprite()->setBlendFunc(blend2);

    layer->addChild(inTexture);
    layer->addChild(outTexture);

    inTexture->getSprite()->setOpacity(255);
    outTexture->getSprite()->setOpacity(255);

    // Only the outgoing picture's opacity falls, from 255 to 0. Example: at half the duration it
    // is near 128, so about half of each picture shows. When the fade ends, the scenes swap and
    // finish runs.
    CCAction* layerAction =
        CCSequence::create(CCFadeTo::create(m_fDuration, 0),
                           CCCallFunc::create(this, callfunc_selector(CCTransitionScene::hideOutShowIn)),
                           CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish)), NULL);
    outTexture->getSprite()->runAction(layerAction);

    // Added after both pictures are set up, with the same tag the fade transition uses, so onExit
    // can find it.
    addChild(layer, 2, (int)kSceneFade);
}

void CCTransitionCrossFade::onExit()
{
    // The pictures' actions end with the layer.
    CCNode* layer = getChildByTag((int)kSceneFade);
    if (layer)
    {
        // Cleanup also stops the actions running on the layer's children.
        layer->cleanup();
    }
    removeChildByTag((int)kSceneFade, false);
    // Unlike the colour fade, the layer goes before the base onExit.
    CCTransitionScene::onExit();
}

// -- CCTransitionTurnOffTiles ----------------------------------------------------------------

KESTREL_TRANSITION_CREATE(CCTransitionTurnOffTiles)

void CCTransitionTurnOffTiles::sceneOrder()
{
    // The outgoing scene is drawn over the incoming one, so each tile turned off on it reveals the
    // scene below.
    m_bIsInSceneOnTop = false;
}

void CCTransitionTurnOffTiles::onEnter()
{
    CCTransitionScene::onEnter();
    CCSize s = CCDirector::sharedDirector()->getWinSize();
    // The grid keeps tiles roughly square: 12 rows and 12 × aspect columns, with an aspect of 1
    // when the height is 0. Example: 480 × 320 gives an aspect of 1.5 and an 18 × 12 grid.
    float aspect = s.height > 0 ? s.width / s.height : 1.0f;
    int x = (int)(12 * aspect);
    int y = 12;

    CCTurnOffTiles* toff = CCTurnOffTiles::create(m_fDuration, CCSizeMake((float)x, (float)y));
    CCActionInterval* action = easeActionWithAction(toff);
    // CCStopGrid runs after finish, which only schedules the hand-over, and takes the grid off the
    // outgoing scene.
    m_pOutScene->runAction(
        CCSequence::create(action, CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish)),
                           CCStopGrid::create(), NULL));
}

CCActionInterval* CCTransitionTurnOffTiles::easeActionWithAction(CCActionInterval* action)
{
    // No easing: the action is returned unchanged.
    return action;
}

// -- CCTransitionSplitCols, CCTransitionSplitRows --------------------------------------------

KESTREL_TRANSITION_CREATE(CCTransitionSplitCols)

void CCTransitionSplitCols::onEnter()
{
    CCTransitionScene::onEnter();
    // Hidden until the midpoint swap.
    m_pInScene->setVisible(false);

    CCActionInterval* split = action();
    // The split lasts half the duration and its reverse fills the other half, with the scenes
    // swapping in between.
    CCActionInterval* seq = (CCActionInterval*)CCSequence::create(
        split, CCCallFunc::create(this, callfunc_selector(CCTransitionScene::hideOutShowIn)),
        split->reverse(), NULL);

    // The grid is this transition's own: it takes both scenes as they are drawn.
    runAction(CCSequence::create(easeActionWithAction(seq),
                                 CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish)),
                                 CCStopGrid::create(), NULL));
}

CCActionInterval* CCTransitionSplitCols::action()
{
    // Three columns, over half the duration.
    return CCSplitCols::create(m_fDuration / 2.0f, 3);
}

CCActionInterval* CCTransitionSplitCols::easeActionWithAction(CCActionInterval* action)
{
    // An ease-in-out with rate 3 over the whole sequence.
    return CCEaseInOut::create(action, 3.0f);
}

KESTREL_TRANSITION_CREATE(CCTransitionSplitRows)

CCActionInterval* CCTransitionSplitRows::action()
{
    // Three rows, over half the duration.
    return CCSplitRows::create(m_fDuration / 2.0f, 3);
}

// -- CCTransitionFadeTR and its kin ----------------------------------------------------------

KESTREL_TRANSITION_CREATE(CCTransitionFadeTR)

void CCTransitionFadeTR::sceneOrder()
{
    // The outgoing scene is drawn on top, so its fading tiles reveal the incoming scene.
    m_bIsInSceneOnTop = false;
}

void CCTransitionFadeTR::onEnter()
{
    CCTransitionScene::onEnter();

    CCSize s = CCDirector::sharedDirector()->getWinSize();
    // The same grid as the tile-turning transition: 12 rows and 12 × aspect columns. Example: 480
    // × 320 gives an 18 × 12 grid.
    float aspect = s.height > 0 ? s.width / s.height : 1.0f;
    int x = (int)(12 * aspect);
    int y = 12;

    CCActionInterval* action = actionWithSize(CCSizeMake((float)x, (float)y));
    m_pOutScene->runAction(CCSequence::create(
        easeActionWithAction(action), CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish)),
        CCStopGrid::create(), NULL));
}

// The hook that chooses the direction of the tile fade; the other three classes below override
// only this.
CCActionInterval* CCTransitionFadeTR::actionWithSize(const CCSize& size)
{
    return CCFadeOutTRTiles::create(m_fDuration, size);
}

CCActionInterval* CCTransitionFadeTR::easeActionWithAction(CCActionInterval* action)
{
    // No easing: the action is returned unchanged.
    return action;
}

KESTREL_TRANSITION_CREATE(CCTransitionFadeBL)

CCActionInterval* CCTransitionFadeBL::actionWithSize(const CCSize& size)
{
    // Tiles fade from the bottom-left.
    return CCFadeOutBLTiles::create(m_fDuration, size);
}

KESTREL_TRANSITION_CREATE(CCTransitionFadeUp)

CCActionInterval* CCTransitionFadeUp::actionWithSize(const CCSize& size)
{
    // Tiles fade in the upward direction.
    return CCFadeOutUpTiles::create(m_fDuration, size);
}

KESTREL_TRANSITION_CREATE(CCTransitionFadeDown)

CCActionInterval* CCTransitionFadeDown::actionWithSize(const CCSize& size)
{
    // Tiles fade in the downward direction.
    return CCFadeOutDownTiles::create(m_fDuration, size);
}

NS_CC_END
