#ifndef __CCTRANSITIONPROGRESS_H__
#define __CCTRANSITIONPROGRESS_H__

#include "CCTransition.h"

NS_CC_BEGIN

class CCProgressTimer;
class CCRenderTexture;

/**
 * The base of the transitions that wipe one scene's picture (taken in a render texture when the
 * transition starts) away or in through a progress timer. The plain class wipes nothing and only
 * waits for its duration.
 */
class CC_DLL CCTransitionProgress : public CCTransitionScene
{
public:
    CCTransitionProgress();

    static CCTransitionProgress* create(float t, CCScene* scene);

    virtual void onEnter();
    virtual void onExit();

protected:
    virtual void sceneOrder();
    // The timer that shows the picture; NULL for none.
    virtual CCProgressTimer* progressTimerNodeWithRenderTexture(CCRenderTexture* texture);
    // Chooses the scene whose picture is wiped and the percentages the wipe runs between.
    virtual void setupTransition();

    float m_fTo;
    float m_fFrom;
    CCScene* m_pSceneToBeModified;
};

// The outgoing picture is wiped away counter-clockwise.
class CC_DLL CCTransitionProgressRadialCCW : public CCTransitionProgress
{
public:
    static CCTransitionProgressRadialCCW* create(float t, CCScene* scene);

protected:
    virtual CCProgressTimer* progressTimerNodeWithRenderTexture(CCRenderTexture* texture);
};

// Clockwise.
class CC_DLL CCTransitionProgressRadialCW : public CCTransitionProgress
{
public:
    static CCTransitionProgressRadialCW* create(float t, CCScene* scene);

protected:
    virtual CCProgressTimer* progressTimerNodeWithRenderTexture(CCRenderTexture* texture);
};

// Wiped from left to right.
class CC_DLL CCTransitionProgressHorizontal : public CCTransitionProgress
{
public:
    static CCTransitionProgressHorizontal* create(float t, CCScene* scene);

protected:
    virtual CCProgressTimer* progressTimerNodeWithRenderTexture(CCRenderTexture* texture);
};

// Wiped from bottom to top.
class CC_DLL CCTransitionProgressVertical : public CCTransitionProgress
{
public:
    static CCTransitionProgressVertical* create(float t, CCScene* scene);

protected:
    virtual CCProgressTimer* progressTimerNodeWithRenderTexture(CCRenderTexture* texture);
};

// The incoming picture grows from the middle over the outgoing scene.
class CC_DLL CCTransitionProgressInOut : public CCTransitionProgress
{
public:
    static CCTransitionProgressInOut* create(float t, CCScene* scene);

protected:
    virtual CCProgressTimer* progressTimerNodeWithRenderTexture(CCRenderTexture* texture);
    virtual void sceneOrder();
    virtual void setupTransition();
};

// The outgoing picture shrinks to the middle, uncovering the incoming scene.
class CC_DLL CCTransitionProgressOutIn : public CCTransitionProgress
{
public:
    static CCTransitionProgressOutIn* create(float t, CCScene* scene);

protected:
    virtual CCProgressTimer* progressTimerNodeWithRenderTexture(CCRenderTexture* texture);
};

NS_CC_END

#endif
