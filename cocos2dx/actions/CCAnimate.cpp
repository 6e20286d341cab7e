/*
 * Plays a CCAnimation on a sprite target as an interval action. initWithAnimation turns the
 * frames' delay units into split times: fractions of one loop at which each frame begins. update
 * scales the action's progress by the loop count, goes back to the first frame at each new loop,
 * and shows every frame whose split time has been reached since the last call. startWithTarget and
 * stop keep the sprite's original frame when the animation asks for it to be restored. reverse
 * builds a new animation from copies of the frames in the opposite order.
 */
#include "actions/CCAnimate.h"
#include "actions/CCActionCopy.h"
#include "ccMacros.h"
#include "sprite_nodes/CCAnimation.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include <algorithm>
#include <cmath>

NS_CC_BEGIN

CCAnimate* CCAnimate::create(CCAnimation* pAnimation)
{
    CCAnimate* pAnimate = new CCAnimate();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pAnimate->autorelease();
    if (pAnimate->initWithAnimation(pAnimation))
    {
        return pAnimate;
    }
    return NULL;
}

// m_pSplitTimes belongs to the action: it is allocated here, emptied by each init and deleted in
// the destructor.
CCAnimate::CCAnimate()
    : m_pAnimation(NULL), m_pSplitTimes(new std::vector<float>), m_nNextFrame(0), m_pOrigFrame(NULL),
      m_uExecutedLoops(0)
{
}

CCAnimate::~CCAnimate()
{
    CC_SAFE_RELEASE(m_pAnimation);
    CC_SAFE_RELEASE(m_pOrigFrame);
    CC_SAFE_DELETE(m_pSplitTimes);
}

bool CCAnimate::initWithAnimation(CCAnimation* pAnimation)
{
    CCAssert(pAnimation != NULL, "Animate: argument Animation must be non-NULL");
    if (!pAnimation)
    {
        return false;
    }

    float singleDuration = pAnimation->getDuration();
    // The action covers all loops: a 0.5 s animation with 3 loops makes a 1.5 s action.
    if (!CCActionInterval::initWithDuration(singleDuration * pAnimation->getLoops()))
    {
        return false;
    }

    m_nNextFrame = 0;
    setAnimation(pAnimation);
    // init may run again on an existing object, as copyWithZone does on the copy, so a frame kept
    // by an earlier run is released first.
    CC_SAFE_RELEASE_NULL(m_pOrigFrame);
    m_uExecutedLoops = 0;

    CCArray* pFrames = pAnimation->getFrames();
    m_pSplitTimes->clear();
    m_pSplitTimes->reserve(pFrames ? pFrames->count() : 0);

    // A frame starts where the delay units before it end. Worked out from the units alone, so
    // an animation without duration (or without units) gives no divisions by zero.
    float totalUnits = pAnimation->getTotalDelayUnits();
    float accumUnitsOfTime = 0;
    CCObject* pObj = NULL;
    CCARRAY_FOREACH(pFrames, pObj)
    {
        CCAnimationFrame* frame = (CCAnimationFrame*)pObj;
        // Example: delay units 1, 1 and 2 give totalUnits 4 and split times 0, 0.25 and 0.5.
        float value = totalUnits > 0 ? accumUnitsOfTime / totalUnits : 0.0f;
        accumUnitsOfTime += frame->getDelayUnits();
        m_pSplitTimes->push_back(value);
    }
    return true;
}

CCObject* CCAnimate::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCAnimate* pCopy = ccActionCopyTarget<CCAnimate>(pZone, pNewZone);
    CCActionInterval::copyWithZone(pZone);
    pCopy->initWithAnimation((CCAnimation*)m_pAnimation->copy()->autorelease());
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

void CCAnimate::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    CCSprite* pSprite = dynamic_cast<CCSprite*>(pTarget);
    CCAssert(pSprite != NULL, "CCAnimate: the target must be a CCSprite");

    // A restarted action drops the frame it kept before and takes the one the sprite shows now.
    CC_SAFE_RELEASE_NULL(m_pOrigFrame);
    if (pSprite && m_pAnimation->getRestoreOriginalFrame())
    {
        m_pOrigFrame = pSprite->displayFrame();
        m_pOrigFrame->retain();
    }
    m_nNextFrame = 0;
    m_uExecutedLoops = 0;
}

void CCAnimate::stop(void)
{
    CCSprite* pSprite = dynamic_cast<CCSprite*>(m_pTarget);
    // This runs before CCActionInterval::stop, while m_pTarget still names the sprite.
    if (m_pAnimation->getRestoreOriginalFrame() && pSprite && m_pOrigFrame)
    {
        pSprite->setDisplayFrame(m_pOrigFrame);
    }
    CCActionInterval::stop();
}

void CCAnimate::update(float t)
{
    CCSprite* pSprite = dynamic_cast<CCSprite*>(m_pTarget);
    if (!pSprite)
    {
        return;
    }

    // At t == 1 the last frame is due, whatever the loop count.
    if (t < 1.0f)
    {
        // With 2 loops, t = 0.6 becomes 1.2. Loop 1 has begun, so m_nNextFrame goes back to 0 and
        // t goes on as 0.2. With split times 0, 0.25 and 0.5 that shows frame 0 and stops at frame
        // 1.
        t *= m_pAnimation->getLoops();

        // A new loop starts over from the first frame.
        unsigned int loopNumber = (unsigned int)t;
        if (loopNumber > m_uExecutedLoops)
        {
            m_nNextFrame = 0;
            m_uExecutedLoops++;
        }

        t = fmodf(t, 1.0f);
    }

    CCArray* frames = m_pAnimation->getFrames();
    unsigned int numberOfFrames = frames ? frames->count() : 0;
    // Capped at the number of split times, so the loop never reads past them if the frame list has
    // grown since init.
    numberOfFrames = std::min(numberOfFrames, (unsigned int)m_pSplitTimes->size());

    // A long step may pass several frames: each is shown in turn, the last one stays.
    for (unsigned int i = m_nNextFrame; i < numberOfFrames; i++)
    {
        float splitTime = m_pSplitTimes->at(i);
        if (splitTime <= t)
        {
            CCAnimationFrame* frame = (CCAnimationFrame*)frames->objectAtIndex(i);
            CCSpriteFrame* frameToDisplay = frame->getSpriteFrame();
            if (frameToDisplay)
            {
                pSprite->setDisplayFrame(frameToDisplay);
            }
            m_nNextFrame = i + 1;
        }
        else
        {
            break;
        }
    }
}

CCActionInterval* CCAnimate::reverse(void)
{
    CCArray* pOldArray = m_pAnimation->getFrames();
    CCArray* pNewArray = CCArray::createWithCapacity(pOldArray ? pOldArray->count() : 0);

    CCObject* pObj = NULL;
    CCARRAY_FOREACH_REVERSE(pOldArray, pObj)
    {
        CCAnimationFrame* pElement = (CCAnimationFrame*)pObj;
        pNewArray->addObject((CCAnimationFrame*)(pElement->copy()->autorelease()));
    }

    // The new animation keeps the delay per unit, the loop count and the restore flag; create
    // works out its split times afresh.
    CCAnimation* newAnim =
        CCAnimation::create(pNewArray, m_pAnimation->getDelayPerUnit(), m_pAnimation->getLoops());
    newAnim->setRestoreOriginalFrame(m_pAnimation->getRestoreOriginalFrame());
    return create(newAnim);
}

NS_CC_END
