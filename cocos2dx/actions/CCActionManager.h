#ifndef __ACTION_CCACTION_MANAGER_H__
#define __ACTION_CCACTION_MANAGER_H__

#include "CCAction.h"
#include "cocoa/CCObject.h"
#include <unordered_map>
#include <vector>

NS_CC_BEGIN

class CCSet;

struct _hashElement;

// Runs every action of every target. The director's scheduler calls update once per frame.
// Actions may add and remove actions, and remove their own target, while they run: the target
// and the action being stepped stay alive until their step has returned, and a target's record
// is freed only once no pass over the records can still reach it.
class CC_DLL CCActionManager : public CCObject
{
public:
    CCActionManager(void);
    ~CCActionManager(void);

    // Adds an action and starts it on the target. A target seen for the first time is paused or
    // running as given; otherwise it keeps its state.
    void addAction(CCAction* pAction, CCNode* pTarget, bool paused);

    void removeAllActions(void);
    void removeAllActionsFromTarget(CCObject* pTarget);
    void removeAction(CCAction* pAction);
    void removeActionByTag(unsigned int tag, CCObject* pTarget);

    CCAction* getActionByTag(unsigned int tag, CCObject* pTarget);

    // Actions of the target, including those that finish in the current frame.
    unsigned int numberOfRunningActionsInTarget(CCObject* pTarget);

    void pauseTarget(CCObject* pTarget);
    void resumeTarget(CCObject* pTarget);

    // Pauses every running target and answers the set of those it paused.
    CCSet* pauseAllRunningActions();
    void resumeTargets(CCSet* targetsToResume);

    // Steps every action of every target that is not paused.
    virtual void update(float dt);

protected:
    void removeActionAtIndex(unsigned int uIndex, struct _hashElement* pElement);
    void deleteHashElement(struct _hashElement* pElement);
    void actionAllocWithHashElement(struct _hashElement* pElement);

    struct _hashElement* findElement(CCObject* pTarget);
    void lock();
    void unlock();

protected:
    // Records in the order their targets were first seen.
    struct _hashElement* m_pTargets;
    struct _hashElement* m_pTargetsTail;
    std::unordered_map<CCObject*, struct _hashElement*> m_index;
    struct _hashElement* m_pCurrentTarget;
    bool m_bCurrentTargetSalvaged;
    bool m_bUpdating;
    // While positive, unlinked records are kept (see m_deadElements).
    int m_nLocked;
    std::vector<struct _hashElement*> m_deadElements;
};

NS_CC_END

#endif
