#ifndef __ACTIONS_CCACTION_H__
#define __ACTIONS_CCACTION_H__

#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"
#include "cocoa/CCZone.h"
#include "CCPlatformMacros.h"

NS_CC_BEGIN

class CCNode;
class CCActionInterval;

enum
{
    // Default tag of every action.
    kCCActionTagInvalid = -1,
};

// Base of every action: something that changes a node over time, run by the action manager.
class CC_DLL CCAction : public CCObject
{
public:
    CCAction(void);
    virtual ~CCAction(void);

    const char* description();

    virtual CCObject* copyWithZone(CCZone* pZone);

    // True when the action has finished.
    virtual bool isDone(void);

    // Called before the action starts; remembers the target.
    virtual void startWithTarget(CCNode* pTarget);

    // Called after the action finished; the target is forgotten.
    virtual void stop(void);

    // Called once per frame with the seconds since the last frame.
    virtual void step(float dt);

    // Called with the progress from 0 (start) to 1 (end).
    virtual void update(float time);

    inline CCNode* getTarget(void) { return m_pTarget; }
    inline void setTarget(CCNode* pTarget) { m_pTarget = pTarget; }

    inline CCNode* getOriginalTarget(void) { return m_pOriginalTarget; }
    inline void setOriginalTarget(CCNode* pOriginalTarget) { m_pOriginalTarget = pOriginalTarget; }

    inline int getTag(void) { return m_nTag; }
    inline void setTag(int nTag) { m_nTag = nTag; }

    static CCAction* create();

protected:
    // The node the action was started on; the manager files the action under it.
    CCNode* m_pOriginalTarget;
    // The node being changed; null while stopped.
    CCNode* m_pTarget;
    int m_nTag;
};

// An action with a length in seconds.
class CC_DLL CCFiniteTimeAction : public CCAction
{
public:
    CCFiniteTimeAction() : m_fDuration(0) {}
    virtual ~CCFiniteTimeAction() {}

    inline float getDuration(void) { return m_fDuration; }
    inline void setDuration(float duration) { m_fDuration = duration; }

    // The action that undoes this one; null when the action cannot be reversed.
    virtual CCFiniteTimeAction* reverse(void);

protected:
    float m_fDuration;
};

// Runs an interval action at a different speed (2 runs it twice as fast).
class CC_DLL CCSpeed : public CCAction
{
public:
    CCSpeed() : m_fSpeed(0.0), m_pInnerAction(NULL) {}
    virtual ~CCSpeed(void);

    inline float getSpeed(void) { return m_fSpeed; }
    inline void setSpeed(float fSpeed) { m_fSpeed = fSpeed; }

    bool initWithAction(CCActionInterval* pAction, float fSpeed);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void startWithTarget(CCNode* pTarget);
    virtual void stop();
    virtual void step(float dt);
    virtual bool isDone(void);
    virtual CCSpeed* reverse(void);

    void setInnerAction(CCActionInterval* pAction);
    inline CCActionInterval* getInnerAction() { return m_pInnerAction; }

    static CCSpeed* create(CCActionInterval* pAction, float fSpeed);

protected:
    float m_fSpeed;
    CCActionInterval* m_pInnerAction;
};

// Keeps a followed node in the middle of the screen by moving the target (usually a layer),
// optionally kept inside a world rectangle.
class CC_DLL CCFollow : public CCAction
{
public:
    CCFollow()
        : m_pobFollowedNode(NULL), m_bBoundarySet(false), m_bBoundaryFullyCovered(false),
          m_fLeftBoundary(0.0), m_fRightBoundary(0.0), m_fTopBoundary(0.0), m_fBottomBoundary(0.0)
    {
    }
    virtual ~CCFollow(void);

    inline bool isBoundarySet(void) { return m_bBoundarySet; }
    inline void setBoudarySet(bool bValue) { m_bBoundarySet = bValue; }

    bool initWithTarget(CCNode* pFollowedNode, const CCRect& rect = CCRectZero);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void step(float dt);
    virtual bool isDone(void);
    virtual void stop(void);

    // With a zero rectangle the follow has no boundary.
    static CCFollow* create(CCNode* pFollowedNode, const CCRect& rect = CCRectZero);

protected:
    CCNode* m_pobFollowedNode;
    bool m_bBoundarySet;
    // The world is no larger than the screen: nothing to scroll.
    bool m_bBoundaryFullyCovered;

    CCPoint m_obHalfScreenSize;
    CCPoint m_obFullScreenSize;

    float m_fLeftBoundary;
    float m_fRightBoundary;
    float m_fTopBoundary;
    float m_fBottomBoundary;
};

NS_CC_END

#endif
