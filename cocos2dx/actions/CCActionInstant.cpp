/*
 * Implements actions that take effect in a single update: showing, hiding or toggling a node,
 * removing it from its parent, flipping a sprite, placing a node, and calling selectors or script
 * handlers. The base class reports itself done at once and turns any step into update(1). Each
 * subclass therefore puts its whole effect in update, reading the node from m_pTarget and doing
 * nothing when it is null. Most creators allocate, autorelease, then run an init that stores the
 * parameters. Each copyWithZone gets the copy from ccActionCopyTarget, runs the parent copy, then
 * repeats the init with this action's values. The call-function actions hold a retained selector
 * target, a selector kept in a shared union, and an optional script handler entry that copies
 * share.
 */
#include "CCActionInstant.h"
#include "CCActionCopy.h"
#include "base_nodes/CCNode.h"
#include "ccMacros.h"
#include "script_support/CCScriptSupport.h"
#include "sprite_nodes/CCSprite.h"

NS_CC_BEGIN

//
// CCActionInstant
//
CCActionInstant::CCActionInstant() {}

CCObject* CCActionInstant::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCActionInstant* pRet = ccActionCopyTarget<CCActionInstant>(pZone, pNewZone);
    CCFiniteTimeAction::copyWithZone(pZone);
    // Deleted only after the parent copy has used pZone; CC_SAFE_DELETE does nothing while
    // pNewZone is still null.
    CC_SAFE_DELETE(pNewZone);
    return pRet;
}

bool CCActionInstant::isDone()
{
    // Always true, even before the first step; CCSequence relies on this to skip an instant child
    // it has already updated in the same run.
    return true;
}

void CCActionInstant::step(float dt)
{
    CC_UNUSED_PARAM(dt);
    // The frame time is ignored: one step applies the full effect as progress 1.
    update(1);
}

void CCActionInstant::update(float time)
{
    CC_UNUSED_PARAM(time);
}

CCFiniteTimeAction* CCActionInstant::reverse()
{
    // The default reverse is an autoreleased copy of the same action, which CCToggleVisibility and
    // CCPlace inherit since neither overrides it.
    return (CCFiniteTimeAction*)(copy()->autorelease());
}

//
// CCShow
//
CCShow* CCShow::create()
{
    CCShow* pRet = new CCShow();
    pRet->autorelease();
    return pRet;
}

void CCShow::update(float time)
{
    CC_UNUSED_PARAM(time);
    if (m_pTarget)
    {
        m_pTarget->setVisible(true);
    }
}

CCFiniteTimeAction* CCShow::reverse()
{
    // The reverse of showing is hiding, not a restore of whatever visibility the node had before.
    return (CCFiniteTimeAction*)(CCHide::create());
}

CCObject* CCShow::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCShow* pRet = ccActionCopyTarget<CCShow>(pZone, pNewZone);
    CCActionInstant::copyWithZone(pZone);
    CC_SAFE_DELETE(pNewZone);
    return pRet;
}

//
// CCHide
//
CCHide* CCHide::create()
{
    CCHide* pRet = new CCHide();
    pRet->autorelease();
    return pRet;
}

void CCHide::update(float time)
{
    CC_UNUSED_PARAM(time);
    if (m_pTarget)
    {
        m_pTarget->setVisible(false);
    }
}

CCFiniteTimeAction* CCHide::reverse()
{
    return (CCFiniteTimeAction*)(CCShow::create());
}

CCObject* CCHide::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCHide* pRet = ccActionCopyTarget<CCHide>(pZone, pNewZone);
    CCActionInstant::copyWithZone(pZone);
    CC_SAFE_DELETE(pNewZone);
    return pRet;
}

//
// CCToggleVisibility
//
CCToggleVisibility* CCToggleVisibility::create()
{
    CCToggleVisibility* pRet = new CCToggleVisibility();
    pRet->autorelease();
    return pRet;
}

void CCToggleVisibility::update(float time)
{
    CC_UNUSED_PARAM(time);
    if (m_pTarget)
    {
        // Reads the current state each run, so two runs leave the node as it was, and the
        // inherited reverse (a copy) undoes a run.
        m_pTarget->setVisible(!m_pTarget->isVisible());
    }
}

CCObject* CCToggleVisibility::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCToggleVisibility* pRet = ccActionCopyTarget<CCToggleVisibility>(pZone, pNewZone);
    CCActionInstant::copyWithZone(pZone);
    CC_SAFE_DELETE(pNewZone);
    return pRet;
}

//
// CCRemoveSelf
//
CCRemoveSelf* CCRemoveSelf::create(bool isNeedCleanUp)
{
    CCRemoveSelf* pRet = new CCRemoveSelf();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    pRet->init(isNeedCleanUp);
    return pRet;
}

bool CCRemoveSelf::init(bool isNeedCleanUp)
{
    m_bIsNeedCleanUp = isNeedCleanUp;
    return true;
}

void CCRemoveSelf::update(float time)
{
    CC_UNUSED_PARAM(time);
    if (m_pTarget)
    {
        // The cleanup flag, true by default, is passed straight through to the node.
        m_pTarget->removeFromParentAndCleanup(m_bIsNeedCleanUp);
    }
}

CCFiniteTimeAction* CCRemoveSelf::reverse()
{
    // A removal cannot be undone, so the reverse is another removal with the same cleanup flag.
    return (CCFiniteTimeAction*)(CCRemoveSelf::create(m_bIsNeedCleanUp));
}

CCObject* CCRemoveSelf::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCRemoveSelf* pRet = ccActionCopyTarget<CCRemoveSelf>(pZone, pNewZone);
    CCActionInstant::copyWithZone(pZone);
    // The parent copies do not carry the cleanup flag, so init sets it on the copy after them.
    pRet->init(m_bIsNeedCleanUp);
    CC_SAFE_DELETE(pNewZone);
    return pRet;
}

//
// CCFlipX
//
CCFlipX* CCFlipX::create(bool x)
{
    CCFlipX* pRet = new CCFlipX();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    pRet->initWithFlipX(x);
    return pRet;
}

bool CCFlipX::initWithFlipX(bool x)
{
    m_bFlipX = x;
    return true;
}

void CCFlipX::update(float time)
{
    CC_UNUSED_PARAM(time);
    // Only a sprite can be flipped; on any other node the action does nothing.
    CCSprite* pSprite = dynamic_cast<CCSprite*>(m_pTarget);
    if (pSprite)
    {
        pSprite->setFlipX(m_bFlipX);
    }
}

CCFiniteTimeAction* CCFlipX::reverse()
{
    // Reverse sets the opposite flip, e.g. create(true) reverses to create(false); it does not
    // restore the flip the sprite had before the action ran.
    return CCFlipX::create(!m_bFlipX);
}

CCObject* CCFlipX::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCFlipX* pRet = ccActionCopyTarget<CCFlipX>(pZone, pNewZone);
    CCActionInstant::copyWithZone(pZone);
    pRet->initWithFlipX(m_bFlipX);
    CC_SAFE_DELETE(pNewZone);
    return pRet;
}

//
// CCFlipY
//
CCFlipY* CCFlipY::create(bool y)
{
    CCFlipY* pRet = new CCFlipY();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    pRet->initWithFlipY(y);
    return pRet;
}

bool CCFlipY::initWithFlipY(bool y)
{
    m_bFlipY = y;
    return true;
}

void CCFlipY::update(float time)
{
    CC_UNUSED_PARAM(time);
    // As in CCFlipX, a target that is not a sprite is skipped silently.
    CCSprite* pSprite = dynamic_cast<CCSprite*>(m_pTarget);
    if (pSprite)
    {
        pSprite->setFlipY(m_bFlipY);
    }
}

CCFiniteTimeAction* CCFlipY::reverse()
{
    return CCFlipY::create(!m_bFlipY);
}

CCObject* CCFlipY::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCFlipY* pRet = ccActionCopyTarget<CCFlipY>(pZone, pNewZone);
    CCActionInstant::copyWithZone(pZone);
    pRet->initWithFlipY(m_bFlipY);
    CC_SAFE_DELETE(pNewZone);
    return pRet;
}

//
// CCPlace
//
CCPlace* CCPlace::create(const CCPoint& pos)
{
    CCPlace* pRet = new CCPlace();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    pRet->initWithPosition(pos);
    return pRet;
}

bool CCPlace::initWithPosition(const CCPoint& pos)
{
    m_tPosition = pos;
    return true;
}

CCObject* CCPlace::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCPlace* pRet = ccActionCopyTarget<CCPlace>(pZone, pNewZone);
    CCActionInstant::copyWithZone(pZone);
    pRet->initWithPosition(m_tPosition);
    CC_SAFE_DELETE(pNewZone);
    return pRet;
}

void CCPlace::update(float time)
{
    CC_UNUSED_PARAM(time);
    if (m_pTarget)
    {
        // The stored position is applied as given, with no regard to where the node was.
        m_pTarget->setPosition(m_tPosition);
    }
}

//
// CCCallFunc
//
CCCallFunc* CCCallFunc::create(CCObject* pSelectorTarget, SEL_CallFunc selector)
{
    CCCallFunc* pRet = new CCCallFunc();
    // The selector target is retained by initWithTarget; the selector is set afterward because
    // this init takes none.
    if (pRet->initWithTarget(pSelectorTarget))
    {
        pRet->m_pCallFunc = selector;
        pRet->autorelease();
        return pRet;
    }
    delete pRet;
    return NULL;
}

CCCallFunc* CCCallFunc::create(int nHandler)
{
    CCCallFunc* pRet = new CCCallFunc();
    // With no selector target, execute calls only the script handler; a handler id of 0 leaves the
    // action with no effect.
    pRet->setScriptHandler(nHandler);
    pRet->autorelease();
    return pRet;
}

bool CCCallFunc::initWithTarget(CCObject* pSelectorTarget)
{
    setTargetCallback(pSelectorTarget);
    return true;
}

CCCallFunc::~CCCallFunc(void)
{
    // Releasing the last holder of the handler releases the Lua reference through the script engine.
    CC_SAFE_RELEASE(m_pScriptHandlerEntry);
    CC_SAFE_RELEASE(m_pSelectorTarget);
}

void CCCallFunc::setScriptHandler(int nHandler)
{
    // Any earlier entry is released first, so calling this twice does not keep two references.
    CC_SAFE_RELEASE_NULL(m_pScriptHandlerEntry);
    m_nScriptHandler = 0;
    if (nHandler != 0)
    {
        m_pScriptHandlerEntry = CCScriptHandlerEntry::create(nHandler);
        m_pScriptHandlerEntry->retain();
        m_nScriptHandler = nHandler;
    }
}

void CCCallFunc::shareScriptHandler(const CCCallFunc* pOther)
{
    // Retaining the new entry before releasing the old one keeps it alive when both point to the
    // last holder; equal entries skip the swap entirely.
    if (pOther->m_pScriptHandlerEntry != m_pScriptHandlerEntry)
    {
        CC_SAFE_RETAIN(pOther->m_pScriptHandlerEntry);
        CC_SAFE_RELEASE(m_pScriptHandlerEntry);
        m_pScriptHandlerEntry = pOther->m_pScriptHandlerEntry;
    }
    m_nScriptHandler = pOther->m_nScriptHandler;
}

CCObject* CCCallFunc::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCCallFunc* pRet = ccActionCopyTarget<CCCallFunc>(pZone, pNewZone);
    CCActionInstant::copyWithZone(pZone);
    pRet->initWithTarget(m_pSelectorTarget);
    // Subclass copies call this, then set their own selector through their init, which writes over
    // this member of the union.
    pRet->m_pCallFunc = m_pCallFunc;
    // The copy shares this handler entry instead of creating a new one from the id.
    pRet->shareScriptHandler(this);
    CC_SAFE_DELETE(pNewZone);
    return pRet;
}

void CCCallFunc::update(float time)
{
    CC_UNUSED_PARAM(time);
    // Goes through the virtual execute, so subclasses change what is called without overriding
    // update.
    this->execute();
}

void CCCallFunc::execute()
{
    // Selector calls take their operands from locals: GCC's undefined-behaviour checker
    // misreads a member-pointer call whose operands are members.
    CCObject* pSelectorTarget = m_pSelectorTarget;
    SEL_CallFunc selector = m_pCallFunc;
    // Either part may be absent: the selector runs only with both a target and a selector, and the
    // handler only with a nonzero id and a script engine.
    if (pSelectorTarget && selector)
    {
        (pSelectorTarget->*selector)();
    }
    if (m_nScriptHandler)
    {
        CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine();
        if (pEngine)
        {
            pEngine->executeCallFuncActionEvent(this);
        }
    }
}

//
// CCCallFuncN
//
CCCallFuncN* CCCallFuncN::create(CCObject* pSelectorTarget, SEL_CallFuncN selector)
{
    CCCallFuncN* pRet = new CCCallFuncN();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    // Returns NULL when init fails; the instance is already autoreleased, so nothing is deleted
    // here.
    if (pRet->initWithTarget(pSelectorTarget, selector))
    {
        return pRet;
    }
    return NULL;
}

CCCallFuncN* CCCallFuncN::create(int nHandler)
{
    CCCallFuncN* pRet = new CCCallFuncN();
    pRet->setScriptHandler(nHandler);
    pRet->autorelease();
    return pRet;
}

bool CCCallFuncN::initWithTarget(CCObject* pSelectorTarget, SEL_CallFuncN selector)
{
    if (CCCallFunc::initWithTarget(pSelectorTarget))
    {
        m_pCallFuncN = selector;
        return true;
    }
    return false;
}

CCObject* CCCallFuncN::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCCallFuncN* pRet = ccActionCopyTarget<CCCallFuncN>(pZone, pNewZone);
    // The parent copy sets m_pCallFunc and the handler; initWithTarget then sets the selector
    // target again and this class's selector over it.
    CCCallFunc::copyWithZone(pZone);
    pRet->initWithTarget(m_pSelectorTarget, m_pCallFuncN);
    CC_SAFE_DELETE(pNewZone);
    return pRet;
}

void CCCallFuncN::execute()
{
    CCObject* pSelectorTarget = m_pSelectorTarget;
    SEL_CallFuncN selector = m_pCallFuncN;
    // m_pTarget is the node running the action; both the selector and the script handler receive
    // it.
    CCNode* pTarget = m_pTarget;
    if (pSelectorTarget && selector)
    {
        (pSelectorTarget->*selector)(pTarget);
    }
    if (m_nScriptHandler)
    {
        CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine();
        if (pEngine)
        {
            pEngine->executeCallFuncActionEvent(this, m_pTarget);
        }
    }
}

//
// CCCallFuncND
//
CCCallFuncND* CCCallFuncND::create(CCObject* pSelectorTarget, SEL_CallFuncND selector, void* d)
{
    CCCallFuncND* pRet = new CCCallFuncND();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->initWithTarget(pSelectorTarget, selector, d))
    {
        return pRet;
    }
    return NULL;
}

bool CCCallFuncND::initWithTarget(CCObject* pSelectorTarget, SEL_CallFuncND selector, void* d)
{
    if (CCCallFunc::initWithTarget(pSelectorTarget))
    {
        // The data pointer is stored as given, neither retained nor freed, and copies hold the
        // same pointer.
        m_pData = d;
        m_pCallFuncND = selector;
        return true;
    }
    return false;
}

CCObject* CCCallFuncND::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCCallFuncND* pRet = ccActionCopyTarget<CCCallFuncND>(pZone, pNewZone);
    CCCallFunc::copyWithZone(pZone);
    pRet->initWithTarget(m_pSelectorTarget, m_pCallFuncND, m_pData);
    CC_SAFE_DELETE(pNewZone);
    return pRet;
}

// Only the selector is called here; a script handler id set on this action is not checked.
void CCCallFuncND::execute()
{
    CCObject* pSelectorTarget = m_pSelectorTarget;
    SEL_CallFuncND selector = m_pCallFuncND;
    CCNode* pTarget = m_pTarget;
    void* pData = m_pData;
    if (pSelectorTarget && selector)
    {
        (pSelectorTarget->*selector)(pTarget, pData);
    }
}

//
// CCCallFuncO
//
CCCallFuncO::CCCallFuncO() : m_pObject(NULL) {}

CCCallFuncO::~CCCallFuncO()
{
    // Balances the retain taken by setObject during initWithTarget.
    CC_SAFE_RELEASE(m_pObject);
}

CCCallFuncO* CCCallFuncO::create(CCObject* pSelectorTarget, SEL_CallFuncO selector, CCObject* pObject)
{
    CCCallFuncO* pRet = new CCCallFuncO();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->initWithTarget(pSelectorTarget, selector, pObject))
    {
        return pRet;
    }
    return NULL;
}

bool CCCallFuncO::initWithTarget(CCObject* pSelectorTarget, SEL_CallFuncO selector, CCObject* pObject)
{
    if (CCCallFunc::initWithTarget(pSelectorTarget))
    {
        setObject(pObject);
        m_pCallFuncO = selector;
        return true;
    }
    return false;
}

CCObject* CCCallFuncO::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCCallFuncO* pRet = ccActionCopyTarget<CCCallFuncO>(pZone, pNewZone);
    CCCallFunc::copyWithZone(pZone);
    // The copy retains the same object rather than a copy of it.
    pRet->initWithTarget(m_pSelectorTarget, m_pCallFuncO, m_pObject);
    CC_SAFE_DELETE(pNewZone);
    return pRet;
}

void CCCallFuncO::execute()
{
    CCObject* pSelectorTarget = m_pSelectorTarget;
    SEL_CallFuncO selector = m_pCallFuncO;
    CCObject* pObject = m_pObject;
    if (pSelectorTarget && selector)
    {
        (pSelectorTarget->*selector)(pObject);
    }
}

NS_CC_END
