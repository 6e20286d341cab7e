/*
 * Builds animations as arrays of CCAnimationFrame objects, each pairing a sprite frame with a
 * number of delay units. The animation keeps the sum of those units, and its duration is that sum
 * times the seconds per unit. The create functions put the new object in the autorelease pool and
 * then run one of the init methods, each of which replaces the frame array. addSpriteFrame and the
 * helpers built on it append one-unit frames and raise the total. copyWithZone fills either the
 * object the zone carries or a new one.
 */
#include "sprite_nodes/CCAnimation.h"
#include "ccMacros.h"
#include "cocoa/CCZone.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

NS_CC_BEGIN

// -- CCAnimationFrame ------------------------------------------------------------------------

CCAnimationFrame::CCAnimationFrame() : m_pSpriteFrame(NULL), m_fDelayUnits(0.0f), m_pUserInfo(NULL) {}

CCAnimationFrame::~CCAnimationFrame()
{
    CCLOGINFO("cocos2d: deallocing %p", this);
    // These releases balance the retains the setters took in initWithSpriteFrame.
    CC_SAFE_RELEASE(m_pSpriteFrame);
    CC_SAFE_RELEASE(m_pUserInfo);
}

bool CCAnimationFrame::initWithSpriteFrame(CCSpriteFrame* spriteFrame, float delayUnits,
                                           CCDictionary* userInfo)
{
    setSpriteFrame(spriteFrame);
    setDelayUnits(delayUnits);
    setUserInfo(userInfo);
    return true;
}

CCObject* CCAnimationFrame::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCAnimationFrame* pCopy = NULL;
    // When the zone carries an object, that object is filled in and returned; otherwise a new
    // frame is made with a temporary zone, deleted before returning, and the caller owns the
    // reference from new.
    if (pZone && pZone->m_pCopyObject)
    {
        pCopy = (CCAnimationFrame*)(pZone->m_pCopyObject);
    }
    else
    {
        pCopy = new CCAnimationFrame();
        pNewZone = new CCZone(pCopy);
    }

    // The sprite frame and user information are copied rather than shared; autorelease leaves only
    // the references the setters take.
    CCSpriteFrame* frameCopy = m_pSpriteFrame ? (CCSpriteFrame*)m_pSpriteFrame->copy()->autorelease() : NULL;
    CCDictionary* infoCopy = m_pUserInfo ? (CCDictionary*)m_pUserInfo->copy()->autorelease() : NULL;
    pCopy->initWithSpriteFrame(frameCopy, m_fDelayUnits, infoCopy);

    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

// -- CCAnimation -----------------------------------------------------------------------------

CCAnimation* CCAnimation::create(void)
{
    CCAnimation* pAnimation = new CCAnimation();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pAnimation->autorelease();
    pAnimation->init();
    return pAnimation;
}

CCAnimation* CCAnimation::createWithSpriteFrames(CCArray* frames, float delay)
{
    CCAnimation* pAnimation = new CCAnimation();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pAnimation->autorelease();
    pAnimation->initWithSpriteFrames(frames, delay);
    return pAnimation;
}

CCAnimation* CCAnimation::create(CCArray* arrayOfAnimationFrameNames, float delayPerUnit, unsigned int loops)
{
    CCAnimation* pAnimation = new CCAnimation();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pAnimation->autorelease();
    pAnimation->initWithAnimationFrames(arrayOfAnimationFrameNames, delayPerUnit, loops);
    return pAnimation;
}

CCAnimation::CCAnimation()
    : m_fTotalDelayUnits(0.0f), m_fDelayPerUnit(0.0f), m_fDuration(0.0f), m_pFrames(NULL),
      m_bRestoreOriginalFrame(false), m_uLoops(0)
{
}

CCAnimation::~CCAnimation(void)
{
    CCLOGINFO("cocos2d, deallocing %p", this);
    CC_SAFE_RELEASE(m_pFrames);
}

bool CCAnimation::init()
{
    // No array is passed, so the animation starts with no frames, one loop and a delay of zero.
    return initWithSpriteFrames(NULL, 0.0f);
}

bool CCAnimation::initWithSpriteFrames(CCArray* pFrames, float delay)
{
    m_uLoops = 1;
    m_fDelayPerUnit = delay;
    m_fTotalDelayUnits = 0.0f;

    // A fresh array on each call, so initialising again drops earlier frames instead of appending
    // to them.
    CCArray* pTmpFrames = CCArray::create();
    setFrames(pTmpFrames);

    CCObject* pObj = NULL;
    CCARRAY_FOREACH(pFrames, pObj)
    {
        CCSpriteFrame* frame = dynamic_cast<CCSpriteFrame*>(pObj);
        // Anything that is not a sprite frame is skipped and adds no delay unit.
        if (!frame)
        {
            continue;
        }
        CCAnimationFrame* animFrame = new CCAnimationFrame();
        animFrame->initWithSpriteFrame(frame, 1, NULL);
        m_pFrames->addObject(animFrame);
        // The array now holds the frame, so the reference from new is dropped.
        animFrame->release();

        // Each sprite frame counts as one unit: 4 frames with a delay of 0.1 give 4 units and a
        // duration of 0.4 seconds.
        m_fTotalDelayUnits++;
    }
    return true;
}

bool CCAnimation::initWithAnimationFrames(CCArray* arrayOfAnimationFrames, float delayPerUnit,
                                          unsigned int loops)
{
    m_fDelayPerUnit = delayPerUnit;
    m_uLoops = loops;
    m_fTotalDelayUnits = 0.0f;

    // The frames go into a new array, so later changes to the caller's array leave this animation
    // alone; a null array gives an empty list.
    setFrames(arrayOfAnimationFrames ? CCArray::createWithArray(arrayOfAnimationFrames) : CCArray::create());

    CCObject* pObj = NULL;
    CCARRAY_FOREACH(m_pFrames, pObj)
    {
        // Elements are taken as CCAnimationFrame without a check, so the array must hold only
        // those.
        CCAnimationFrame* animFrame = (CCAnimationFrame*)pObj;
        // Frames of 1, 2 and 1 units give a total of 4, and at 0.05 seconds per unit getDuration
        // returns 0.2.
        m_fTotalDelayUnits += animFrame->getDelayUnits();
    }
    return true;
}

void CCAnimation::addSpriteFrame(CCSpriteFrame* pFrame)
{
    // A null frame adds nothing and leaves the total unchanged.
    if (!pFrame)
    {
        return;
    }
    CCAnimationFrame* animFrame = new CCAnimationFrame();
    animFrame->initWithSpriteFrame(pFrame, 1.0f, NULL);
    m_pFrames->addObject(animFrame);
    animFrame->release();

    m_fTotalDelayUnits++;
}

void CCAnimation::addSpriteFrameWithFileName(const char* pszFileName)
{
    CCTexture2D* pTexture = pszFileName ? CCTextureCache::sharedTextureCache()->addImage(pszFileName) : NULL;
    // A null name or an image the texture cache cannot load ends here, with a log and no frame.
    if (!pTexture)
    {
        CCLOG("cocos2d: CCAnimation: can not load %s", pszFileName ? pszFileName : "(null)");
        return;
    }
    // The rectangle starts at the origin and covers the texture's content size, so the whole image
    // becomes the frame.
    CCRect rect = CCRectZero;
    rect.size = pTexture->getContentSize();
    addSpriteFrame(CCSpriteFrame::createWithTexture(pTexture, rect));
}

void CCAnimation::addSpriteFrameWithTexture(CCTexture2D* pobTexture, const CCRect& rect)
{
    addSpriteFrame(CCSpriteFrame::createWithTexture(pobTexture, rect));
}

float CCAnimation::getDuration(void)
{
    // Computed on each call, so a later change to the delay per unit changes the duration;
    // m_fDuration is not read here.
    return m_fTotalDelayUnits * m_fDelayPerUnit;
}

CCObject* CCAnimation::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCAnimation* pCopy = NULL;
    if (pZone && pZone->m_pCopyObject)
    {
        pCopy = (CCAnimation*)(pZone->m_pCopyObject);
    }
    else
    {
        pCopy = new CCAnimation();
        pNewZone = new CCZone(pCopy);
    }

    // The total delay units are recomputed from the frames; the copy gets its own array, but the
    // CCAnimationFrame objects in it are this animation's.
    pCopy->initWithAnimationFrames(m_pFrames, m_fDelayPerUnit, m_uLoops);
    pCopy->setRestoreOriginalFrame(m_bRestoreOriginalFrame);

    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

NS_CC_END
