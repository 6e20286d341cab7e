#include "CCActionManager.h"
#include "base_nodes/CCNode.h"
#include "ccMacros.h"
#include "cocoa/CCSet.h"
#include <climits>

NS_CC_BEGIN

// One record per target that has actions.
struct _hashElement
{
    std::vector<CCAction*> actions; // retained
    CCObject* target;               // retained while the record is linked
    unsigned int actionIndex;
    CCAction* currentAction;
    bool currentActionSalvaged;
    bool paused;
    // Unlinked, waiting to be freed; its next pointer still leads back into the list.
    bool dead;
    struct _hashElement* prev;
    struct _hashElement* next;
};

typedef struct _hashElement tHashElement;

// Keeps unlinked records allocated while something may still walk over them.
class CCActionManagerLock
{
public:
    explicit CCActionManagerLock(CCActionManager* pManager, void (CCActionManager::*pLock)(),
                                 void (CCActionManager::*pUnlock)())
        : m_pManager(pManager), m_pUnlock(pUnlock)
    {
        (m_pManager->*pLock)();
    }
    ~CCActionManagerLock() { (m_pManager->*m_pUnlock)(); }

private:
    CCActionManager* m_pManager;
    void (CCActionManager::*m_pUnlock)();
};

// Holds an object for the length of a scope.
class CCRetainScope
{
public:
    explicit CCRetainScope(CCObject* pObject) : m_pObject(pObject) { m_pObject->retain(); }
    ~CCRetainScope() { m_pObject->release(); }

private:
    CCObject* m_pObject;
};

// Marks a pass of update; the marks are cleared however the pass ends.
class CCActionManagerPass
{
public:
    CCActionManagerPass(CCActionManager* pManager, bool& bUpdating, struct _hashElement*& pCurrent)
        : m_bUpdating(bUpdating), m_pCurrent(pCurrent)
    {
        CC_UNUSED_PARAM(pManager);
        m_bUpdating = true;
    }
    ~CCActionManagerPass()
    {
        m_bUpdating = false;
        m_pCurrent = NULL;
    }

private:
    bool& m_bUpdating;
    struct _hashElement*& m_pCurrent;
};

#define CC_ACTION_MANAGER_LOCK()                                                                             \
    CCActionManagerLock __lock(this, &CCActionManager::lock, &CCActionManager::unlock)

CCActionManager::CCActionManager(void)
    : m_pTargets(NULL), m_pTargetsTail(NULL), m_pCurrentTarget(NULL), m_bCurrentTargetSalvaged(false),
      m_bUpdating(false), m_nLocked(0)
{
}

CCActionManager::~CCActionManager(void)
{
    CCLOGINFO("cocos2d: deallocing %p", this);
    removeAllActions();
}

void CCActionManager::lock()
{
    ++m_nLocked;
}

void CCActionManager::unlock()
{
    if (--m_nLocked > 0)
    {
        return;
    }
    std::vector<tHashElement*> dead;
    dead.swap(m_deadElements);
    for (size_t i = 0; i < dead.size(); ++i)
    {
        delete dead[i];
    }
}

tHashElement* CCActionManager::findElement(CCObject* pTarget)
{
    std::unordered_map<CCObject*, tHashElement*>::iterator it = m_index.find(pTarget);
    return it == m_index.end() ? NULL : it->second;
}

void CCActionManager::deleteHashElement(tHashElement* pElement)
{
    CC_ACTION_MANAGER_LOCK();

    // Unlink first, so that whatever the releases below set off finds a consistent manager.
    m_index.erase(pElement->target);
    if (pElement->prev)
    {
        pElement->prev->next = pElement->next;
    }
    else
    {
        m_pTargets = pElement->next;
    }
    if (pElement->next)
    {
        pElement->next->prev = pElement->prev;
    }
    else
    {
        m_pTargetsTail = pElement->prev;
    }
    pElement->dead = true;
    m_deadElements.push_back(pElement);

    std::vector<CCAction*> actions;
    actions.swap(pElement->actions);
    CCObject* pTarget = pElement->target;
    pElement->target = NULL;

    for (size_t i = 0; i < actions.size(); ++i)
    {
        actions[i]->release();
    }
    pTarget->release();
}

void CCActionManager::actionAllocWithHashElement(tHashElement* pElement)
{
    // 4 actions per target is the common case.
    if (pElement->actions.capacity() == 0)
    {
        pElement->actions.reserve(4);
    }
}

void CCActionManager::removeActionAtIndex(unsigned int uIndex, tHashElement* pElement)
{
    CCAction* pAction = pElement->actions[uIndex];

    // The action being stepped stays alive (update holds it) but must not be finished off again.
    if (pAction == pElement->currentAction && !pElement->currentActionSalvaged)
    {
        pElement->currentActionSalvaged = true;
    }

    pElement->actions.erase(pElement->actions.begin() + uIndex);

    // Keep a running pass over this target's actions on the right element.
    if (pElement->actionIndex >= uIndex)
    {
        pElement->actionIndex--;
    }

    if (pElement->actions.empty())
    {
        if (m_pCurrentTarget == pElement)
        {
            m_bCurrentTargetSalvaged = true;
        }
        else
        {
            deleteHashElement(pElement);
        }
    }

    pAction->release();
}

// pause / resume

void CCActionManager::pauseTarget(CCObject* pTarget)
{
    tHashElement* pElement = findElement(pTarget);
    if (pElement)
    {
        pElement->paused = true;
    }
}

void CCActionManager::resumeTarget(CCObject* pTarget)
{
    tHashElement* pElement = findElement(pTarget);
    if (pElement)
    {
        pElement->paused = false;
    }
}

CCSet* CCActionManager::pauseAllRunningActions()
{
    CCSet* idsWithActions = new CCSet();
    idsWithActions->autorelease();

    for (tHashElement* element = m_pTargets; element != NULL; element = element->next)
    {
        if (!element->paused)
        {
            element->paused = true;
            idsWithActions->addObject(element->target);
        }
    }

    return idsWithActions;
}

void CCActionManager::resumeTargets(CCSet* targetsToResume)
{
    if (targetsToResume == NULL)
    {
        return;
    }
    for (CCSetIterator iter = targetsToResume->begin(); iter != targetsToResume->end(); ++iter)
    {
        resumeTarget(*iter);
    }
}

// run

void CCActionManager::addAction(CCAction* pAction, CCNode* pTarget, bool paused)
{
    CCAssert(pAction != NULL, "");
    CCAssert(pTarget != NULL, "");
    if (pAction == NULL || pTarget == NULL)
    {
        return;
    }

    tHashElement* pElement = findElement(pTarget);
    if (!pElement)
    {
        pElement = new tHashElement();
        pElement->target = pTarget;
        pElement->actionIndex = 0;
        pElement->currentAction = NULL;
        pElement->currentActionSalvaged = false;
        pElement->paused = paused;
        pElement->dead = false;
        pElement->prev = m_pTargetsTail;
        pElement->next = NULL;
        pTarget->retain();

        if (m_pTargetsTail)
        {
            m_pTargetsTail->next = pElement;
        }
        else
        {
            m_pTargets = pElement;
        }
        m_pTargetsTail = pElement;
        m_index[pTarget] = pElement;
    }

    actionAllocWithHashElement(pElement);

    bool bRunning = false;
    for (size_t i = 0; i < pElement->actions.size(); ++i)
    {
        if (pElement->actions[i] == pAction)
        {
            bRunning = true;
            break;
        }
    }
    CCAssert(!bRunning, "runAction: Action already running");
    if (bRunning)
    {
        // Running it twice would step it twice per frame and release it twice.
        return;
    }

    pAction->retain();
    pElement->actions.push_back(pAction);
    pAction->startWithTarget(pTarget);
}

// remove

void CCActionManager::removeAllActions(void)
{
    CC_ACTION_MANAGER_LOCK();

    for (tHashElement* pElement = m_pTargets; pElement != NULL;)
    {
        if (!pElement->dead)
        {
            removeAllActionsFromTarget(pElement->target);
        }
        // Unlinked records stay allocated under the lock, and their next pointer leads on.
        pElement = pElement->next;
    }
}

void CCActionManager::removeAllActionsFromTarget(CCObject* pTarget)
{
    if (pTarget == NULL)
    {
        return;
    }

    tHashElement* pElement = findElement(pTarget);
    if (pElement == NULL)
    {
        return;
    }

    CC_ACTION_MANAGER_LOCK();

    if (pElement->currentAction && !pElement->currentActionSalvaged)
    {
        pElement->currentActionSalvaged = true;
    }

    if (m_pCurrentTarget == pElement)
    {
        // The pass over this target's actions is still running: it ends the record afterwards.
        std::vector<CCAction*> actions;
        actions.swap(pElement->actions);
        m_bCurrentTargetSalvaged = true;
        for (size_t i = 0; i < actions.size(); ++i)
        {
            actions[i]->release();
        }
    }
    else
    {
        deleteHashElement(pElement);
    }
}

void CCActionManager::removeAction(CCAction* pAction)
{
    if (pAction == NULL)
    {
        return;
    }

    CCObject* pTarget = pAction->getOriginalTarget();
    tHashElement* pElement = findElement(pTarget);
    if (pElement)
    {
        for (size_t i = 0; i < pElement->actions.size(); ++i)
        {
            if (pElement->actions[i] == pAction)
            {
                CC_ACTION_MANAGER_LOCK();
                removeActionAtIndex((unsigned int)i, pElement);
                return;
            }
        }
    }
    else
    {
        CCLOG("cocos2d: removeAction: Target not found");
    }
}

void CCActionManager::removeActionByTag(unsigned int tag, CCObject* pTarget)
{
    CCAssert((int)tag != kCCActionTagInvalid, "");
    CCAssert(pTarget != NULL, "");

    tHashElement* pElement = findElement(pTarget);
    if (pElement)
    {
        for (size_t i = 0; i < pElement->actions.size(); ++i)
        {
            CCAction* pAction = pElement->actions[i];
            if (pAction->getTag() == (int)tag && pAction->getOriginalTarget() == pTarget)
            {
                CC_ACTION_MANAGER_LOCK();
                removeActionAtIndex((unsigned int)i, pElement);
                break;
            }
        }
    }
}

// get

CCAction* CCActionManager::getActionByTag(unsigned int tag, CCObject* pTarget)
{
    CCAssert((int)tag != kCCActionTagInvalid, "");

    tHashElement* pElement = findElement(pTarget);
    if (pElement)
    {
        for (size_t i = 0; i < pElement->actions.size(); ++i)
        {
            CCAction* pAction = pElement->actions[i];
            if (pAction->getTag() == (int)tag)
            {
                return pAction;
            }
        }
        CCLOG("cocos2d : getActionByTag(tag = %d): Action not found", tag);
    }
    return NULL;
}

unsigned int CCActionManager::numberOfRunningActionsInTarget(CCObject* pTarget)
{
    tHashElement* pElement = findElement(pTarget);
    return pElement ? (unsigned int)pElement->actions.size() : 0;
}

// main loop

void CCActionManager::update(float dt)
{
    // A pass started from inside an action's step would disturb the running pass: that pass
    // steps every target anyway.
    if (m_bUpdating)
    {
        return;
    }
    CCActionManagerPass pass(this, m_bUpdating, m_pCurrentTarget);
    CC_ACTION_MANAGER_LOCK();

    for (tHashElement* elt = m_pTargets; elt != NULL;)
    {
        if (elt->dead)
        {
            elt = elt->next;
            continue;
        }

        m_pCurrentTarget = elt;
        m_bCurrentTargetSalvaged = false;
        CCRetainScope targetScope(elt->target);

        if (!elt->paused)
        {
            // The list of actions may change while this loop runs.
            for (elt->actionIndex = 0; elt->actionIndex < elt->actions.size(); elt->actionIndex++)
            {
                CCAction* pAction = elt->actions[elt->actionIndex];
                elt->currentAction = pAction;
                elt->currentActionSalvaged = false;

                CCRetainScope actionScope(pAction);
                pAction->step(dt);

                if (!elt->currentActionSalvaged && pAction->isDone())
                {
                    pAction->stop();
                    // Clear it so that removeAction does not treat it as removed mid-step.
                    elt->currentAction = NULL;
                    removeAction(pAction);
                }

                elt->currentAction = NULL;
            }
        }

        // The record outlived its actions only because this pass was on it; actions added to it
        // during the pass keep it.
        m_pCurrentTarget = NULL;
        if (m_bCurrentTargetSalvaged && elt->actions.empty() && !elt->dead)
        {
            deleteHashElement(elt);
        }

        // Read the successor only now: the steps above may have unlinked records after this one.
        // An unlinked record stays allocated under the lock and its successor pointer leads on.
        elt = elt->next;
    }
}

NS_CC_END
