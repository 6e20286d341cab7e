/*
 * Describes one image region of a texture, keeping its rectangle, offset and original size both in
 * pixels and in points, with every setter writing one form and deriving the other. The texture is
 * either given directly or named by a filename and loaded lazily from the shared texture cache on
 * the first getTexture. Each getTexture and setTexture records the time of use.
 * unloadTextureIfIdle then releases a filename-backed texture that has gone unused for long
 * enough, and getTexture loads it again on the next call.
 */
#include "sprite_nodes/CCSpriteFrame.h"
#include "CCDirector.h"
#include "ccMacros.h"
#include "cocoa/CCZone.h"
#include "platform/CCClock.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

NS_CC_BEGIN

namespace
{
// Whole seconds of the engine clock: tests step it by hand, and it never jumps with the wall clock.
time_t clockSeconds()
{
    return (time_t)CCClock::current()->now();
}
} // namespace

CCSpriteFrame::CCSpriteFrame() : m_bRotated(false), m_pobTexture(NULL), m_tLastUseTime(0) {}

CCSpriteFrame::~CCSpriteFrame(void)
{
    CCLOGINFO("cocos2d: deallocing %p", this);
    CC_SAFE_RELEASE(m_pobTexture);
}

CCSpriteFrame* CCSpriteFrame::create(const char* filename, const CCRect& rect)
{
    CCSpriteFrame* pSpriteFrame = new CCSpriteFrame();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pSpriteFrame->autorelease();
    // Both init methods return true in every case, so the factories do not check the result.
    pSpriteFrame->initWithTextureFilename(filename, rect);
    return pSpriteFrame;
}

CCSpriteFrame* CCSpriteFrame::create(const char* filename, const CCRect& rect, bool rotated,
                                     const CCPoint& offset, const CCSize& originalSize)
{
    CCSpriteFrame* pSpriteFrame = new CCSpriteFrame();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pSpriteFrame->autorelease();
    pSpriteFrame->initWithTextureFilename(filename, rect, rotated, offset, originalSize);
    return pSpriteFrame;
}

CCSpriteFrame* CCSpriteFrame::createWithTexture(CCTexture2D* pobTexture, const CCRect& rect)
{
    CCSpriteFrame* pSpriteFrame = new CCSpriteFrame();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pSpriteFrame->autorelease();
    pSpriteFrame->initWithTexture(pobTexture, rect);
    return pSpriteFrame;
}

CCSpriteFrame* CCSpriteFrame::createWithTexture(CCTexture2D* pobTexture, const CCRect& rect, bool rotated,
                                                const CCPoint& offset, const CCSize& originalSize)
{
    CCSpriteFrame* pSpriteFrame = new CCSpriteFrame();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pSpriteFrame->autorelease();
    pSpriteFrame->initWithTexture(pobTexture, rect, rotated, offset, originalSize);
    return pSpriteFrame;
}

bool CCSpriteFrame::initWithTexture(CCTexture2D* pobTexture, const CCRect& rect)
{
    // The rect arrives in points and is converted to pixels, with a zero offset and the rect's own
    // size as the original size; with a content scale factor of 2, a 10x10 point rect becomes
    // 20x20 pixels.
    CCRect rectInPixels = CC_RECT_POINTS_TO_PIXELS(rect);
    return initWithTexture(pobTexture, rectInPixels, false, CCPointZero, rectInPixels.size);
}

bool CCSpriteFrame::initWithTextureFilename(const char* filename, const CCRect& rect)
{
    CCRect rectInPixels = CC_RECT_POINTS_TO_PIXELS(rect);
    return initWithTextureFilename(filename, rectInPixels, false, CCPointZero, rectInPixels.size);
}

bool CCSpriteFrame::initWithTexture(CCTexture2D* pobTexture, const CCRect& rect, bool rotated,
                                    const CCPoint& offset, const CCSize& originalSize)
{
    // Retaining before releasing keeps a texture passed in twice from being freed before it is
    // stored again.
    CC_SAFE_RETAIN(pobTexture);
    CC_SAFE_RELEASE(m_pobTexture);
    m_pobTexture = pobTexture;

    m_obRectInPixels = rect;
    m_obRect = CC_RECT_PIXELS_TO_POINTS(rect);
    m_obOffsetInPixels = offset;
    m_obOffset = CC_POINT_PIXELS_TO_POINTS(m_obOffsetInPixels);
    m_obOriginalSizeInPixels = originalSize;
    m_obOriginalSize = CC_SIZE_PIXELS_TO_POINTS(m_obOriginalSizeInPixels);
    m_bRotated = rotated;
    return true;
}

bool CCSpriteFrame::initWithTextureFilename(const char* filename, const CCRect& rect, bool rotated,
                                            const CCPoint& offset, const CCSize& originalSize)
{
    // A frame switched to a filename drops any texture it held; the next getTexture loads the
    // texture through the cache.
    CC_SAFE_RELEASE_NULL(m_pobTexture);
    // A NULL filename is stored as empty, which getTexture and unloadTextureIfIdle treat as having
    // no file to load from.
    m_strTextureFilename = filename ? filename : "";
    m_obRectInPixels = rect;
    m_obRect = CC_RECT_PIXELS_TO_POINTS(rect);
    m_obOffsetInPixels = offset;
    m_obOffset = CC_POINT_PIXELS_TO_POINTS(m_obOffsetInPixels);
    m_obOriginalSizeInPixels = originalSize;
    m_obOriginalSize = CC_SIZE_PIXELS_TO_POINTS(m_obOriginalSizeInPixels);
    m_bRotated = rotated;
    return true;
}

CCObject* CCSpriteFrame::copyWithZone(CCZone* pZone)
{
    CC_UNUSED_PARAM(pZone);
    CCSpriteFrame* pCopy = new CCSpriteFrame();
    pCopy->initWithTextureFilename(m_strTextureFilename.c_str(), m_obRectInPixels, m_bRotated,
                                   m_obOffsetInPixels, m_obOriginalSizeInPixels);
    // Shares the texture already loaded, if any; the copy does not load one of its own.
    if (m_pobTexture)
    {
        // setTexture retains the shared texture and stamps the copy's last use time, so the copy
        // counts as freshly used.
        pCopy->setTexture(m_pobTexture);
    }
    return pCopy;
}

void CCSpriteFrame::setRect(const CCRect& rect)
{
    m_obRect = rect;
    m_obRectInPixels = CC_RECT_POINTS_TO_PIXELS(m_obRect);
}

void CCSpriteFrame::setRectInPixels(const CCRect& rectInPixels)
{
    m_obRectInPixels = rectInPixels;
    m_obRect = CC_RECT_PIXELS_TO_POINTS(rectInPixels);
}

const CCPoint& CCSpriteFrame::getOffset(void)
{
    return m_obOffset;
}

void CCSpriteFrame::setOffset(const CCPoint& offsets)
{
    m_obOffset = offsets;
    m_obOffsetInPixels = CC_POINT_POINTS_TO_PIXELS(m_obOffset);
}

const CCPoint& CCSpriteFrame::getOffsetInPixels(void)
{
    return m_obOffsetInPixels;
}

void CCSpriteFrame::setOffsetInPixels(const CCPoint& offsetInPixels)
{
    m_obOffsetInPixels = offsetInPixels;
    m_obOffset = CC_POINT_PIXELS_TO_POINTS(m_obOffsetInPixels);
}

void CCSpriteFrame::touchLastUse()
{
    m_tLastUseTime = clockSeconds();
}

void CCSpriteFrame::setTexture(CCTexture2D* texture)
{
    // A get or set counts as a use, so a frame in steady use is never idle for
    // unloadTextureIfIdle.
    touchLastUse();
    if (m_pobTexture != texture)
    {
        CC_SAFE_RETAIN(texture);
        CC_SAFE_RELEASE(m_pobTexture);
        m_pobTexture = texture;
    }
}

CCTexture2D* CCSpriteFrame::getTexture(void)
{
    touchLastUse();
    if (m_pobTexture)
    {
        return m_pobTexture;
    }
    if (m_strTextureFilename.empty())
    {
        return NULL;
    }

    // The cache keeps its own reference; the retain below gives the frame one more, which the
    // destructor or unloadTextureIfIdle gives back.
    m_pobTexture = CCTextureCache::sharedTextureCache()->addImage(m_strTextureFilename.c_str());
    if (!m_pobTexture)
    {
        std::string msg = "CCSpriteFrame::getTexture: texture load failed:" + m_strTextureFilename;
        // On failure, m_pobTexture stays NULL, so every later call tries the load again.
        CCAssert(false, msg.c_str());
        return NULL;
    }
    m_pobTexture->retain();
    return m_pobTexture;
}

bool CCSpriteFrame::unloadTextureIfIdle(float seconds)
{
    if (!m_pobTexture)
    {
        return false;
    }
    // A frame made from a texture could never get it back.
    if (m_strTextureFilename.empty())
    {
        return false;
    }
    // For example, with the last use at 100, a clock reading of 130 and seconds at 60, the 30 idle
    // seconds are fewer than 60, so the texture is kept.
    if ((float)(clockSeconds() - m_tLastUseTime) < seconds)
    {
        return false;
    }

    m_pobTexture->release();
    m_pobTexture = NULL;

    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    CCTexture2D* cached = cache->textureForKey(m_strTextureFilename.c_str());
    // A count of one after the frame's own release means only the cache still holds the texture,
    // so it is taken out of the cache as well; a texture other holders still retain stays cached.
    if (cached && cached->retainCount() == 1)
    {
        cache->removeTexture(cached);
    }
    // True means the frame has given up its texture; getTexture reloads it from the filename on
    // demand.
    return true;
}

NS_CC_END
