#ifndef __SPRITE_CCSPRITE_FRAME_H__
#define __SPRITE_CCSPRITE_FRAME_H__

#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"
#include "ccTypes.h"
#include <ctime>
#include <string>

NS_CC_BEGIN

class CCTexture2D;
class CCZone;

/**
 * A rectangle of a texture that a sprite shows: where it lies in the texture (in pixels, and
 * whether it is stored turned by 90 degrees), the size of the untrimmed image and the offset of
 * the trimmed rectangle from that image's centre.
 *
 * A frame made from a texture file name loads its texture on first use (getTexture) and can
 * give it up again when it has not been used for a while (unloadTextureIfIdle); the next use
 * loads it again.
 */
class CC_DLL CCSpriteFrame : public CCObject
{
public:
    CCSpriteFrame();
    virtual ~CCSpriteFrame(void);

    // rect in points; no rotation, no offset, original size = rect size.
    static CCSpriteFrame* create(const char* filename, const CCRect& rect);
    // rect, offset and original size in pixels.
    static CCSpriteFrame* create(const char* filename, const CCRect& rect, bool rotated,
                                 const CCPoint& offset, const CCSize& originalSize);
    static CCSpriteFrame* createWithTexture(CCTexture2D* pobTexture, const CCRect& rect);
    static CCSpriteFrame* createWithTexture(CCTexture2D* pobTexture, const CCRect& rect, bool rotated,
                                            const CCPoint& offset, const CCSize& originalSize);

    bool initWithTexture(CCTexture2D* pobTexture, const CCRect& rect);
    bool initWithTextureFilename(const char* filename, const CCRect& rect);
    bool initWithTexture(CCTexture2D* pobTexture, const CCRect& rect, bool rotated, const CCPoint& offset,
                         const CCSize& originalSize);
    // Remembers the file name only: nothing is loaded until the texture is asked for.
    bool initWithTextureFilename(const char* filename, const CCRect& rect, bool rotated,
                                 const CCPoint& offset, const CCSize& originalSize);

    // A frame with the same rectangle, texture file name and texture (shared).
    virtual CCObject* copyWithZone(CCZone* pZone);

    inline const CCRect& getRectInPixels(void) { return m_obRectInPixels; }
    void setRectInPixels(const CCRect& rectInPixels);

    inline bool isRotated(void) { return m_bRotated; }
    inline void setRotated(bool bRotated) { m_bRotated = bRotated; }

    // The rectangle in points.
    inline const CCRect& getRect(void) { return m_obRect; }
    void setRect(const CCRect& rect);

    const CCPoint& getOffsetInPixels(void);
    void setOffsetInPixels(const CCPoint& offsetInPixels);

    inline const CCSize& getOriginalSizeInPixels(void) { return m_obOriginalSizeInPixels; }
    inline void setOriginalSizeInPixels(const CCSize& sizeInPixels)
    {
        m_obOriginalSizeInPixels = sizeInPixels;
    }

    inline const CCSize& getOriginalSize(void) { return m_obOriginalSize; }
    inline void setOriginalSize(const CCSize& sizeInPoints) { m_obOriginalSize = sizeInPoints; }

    /**
     * The frame's texture; stamps the frame as used. A frame that holds none loads it from its
     * texture file name through the texture cache and keeps it; a load that fails is an
     * assertion ("CCSpriteFrame::getTexture: texture load failed:" and the name) and answers
     * NULL. Without texture and file name: NULL.
     */
    CCTexture2D* getTexture(void);
    // Retained; stamps the frame as used.
    void setTexture(CCTexture2D* pobTexture);

    // The offset in points.
    const CCPoint& getOffset(void);
    void setOffset(const CCPoint& offsets);

    // The file the texture is loaded from; empty for frames made from a texture.
    inline const std::string& getTextureFilename(void) const { return m_strTextureFilename; }
    // When the frame was last used, in whole seconds of the engine clock.
    inline time_t getLastUseTime(void) const { return m_tLastUseTime; }

    // Stamps the frame as used now.
    void touchLastUse();

    /**
     * Gives up the texture when the frame was last used at least `seconds` ago: the frame
     * releases it, and the texture cache drops it too when nothing else holds it. False when the
     * frame holds no texture, was used more recently, or has no file name to load it again from.
     */
    bool unloadTextureIfIdle(float seconds);

protected:
    // The cache looks at loaded textures without loading any.
    friend class CCSpriteFrameCache;

    CCPoint m_obOffset;
    CCSize m_obOriginalSize;
    CCRect m_obRectInPixels;
    bool m_bRotated;
    CCRect m_obRect;
    CCPoint m_obOffsetInPixels;
    CCSize m_obOriginalSizeInPixels;
    CCTexture2D* m_pobTexture;
    std::string m_strTextureFilename;
    time_t m_tLastUseTime;
};

NS_CC_END

#endif
