#ifndef __MISC_NODE_CCPROGRESS_TIMER_H__
#define __MISC_NODE_CCPROGRESS_TIMER_H__

#include "base_nodes/CCNode.h"
#include "sprite_nodes/CCSprite.h"

NS_CC_BEGIN

typedef enum
{
    // A pie: the part shown sweeps clockwise from 12 o'clock around the midpoint.
    kCCProgressTimerTypeRadial,
    // A rectangle that grows from the midpoint along the bar change rate.
    kCCProgressTimerTypeBar,
} CCProgressTimerType;

/**
 * Shows part of a sprite's image, by percentage (0 to 100): a pie slice of it (radial) or a
 * rectangle of it (bar). The sprite is drawn by the timer itself, in the timer's space; the
 * timer's content size is the sprite's.
 *
 * Radial: the slice starts at the top edge straight above the midpoint and sweeps clockwise
 * (counter-clockwise when reversed) around the midpoint. Bar: the shown rectangle grows from the
 * midpoint; a bar change rate of (1, 0) grows it in width only (its full height always shows),
 * (0, 1) in height only. Reversed, the bar shows all but that rectangle.
 */
class CC_DLL CCProgressTimer : public CCNodeRGBA
{
public:
    CCProgressTimer();
    ~CCProgressTimer(void);

    // NULL for a NULL sprite.
    static CCProgressTimer* create(CCSprite* sp);
    bool initWithSprite(CCSprite* sp);

    inline CCProgressTimerType getType(void) { return m_eType; }
    void setType(CCProgressTimerType type);

    // Clamped to 0..100.
    inline float getPercentage(void) { return m_fPercentage; }
    void setPercentage(float fPercentage);

    // Retained; the timer takes its content size.
    inline CCSprite* getSprite(void) { return m_pSprite; }
    void setSprite(CCSprite* pSprite);

    inline bool isReverseDirection() { return m_bReverseDirection; }
    void setReverseDirection(bool bReverse);
    // Older name of setReverseDirection.
    void setReverseProgress(bool reverse);

    // In the sprite's normalized space (0..1 each way, clamped). Radial: the centre of the pie;
    // bar: where the bar grows from. (0.5, 0.5) by default.
    CCPoint getMidpoint();
    void setMidpoint(CCPoint point);

    // How fast the bar grows in each direction (0..1); (1, 1) by default.
    inline CCPoint getBarChangeRate() const { return m_tBarChangeRate; }
    void setBarChangeRate(CCPoint rate);

    virtual void draw(NodeVisitor* visitor = NULL);
    virtual void setAnchorPoint(const CCPoint& anchorPoint);

    // Colour and opacity are the sprite's.
    virtual void setColor(const ccColor3B& color);
    virtual const ccColor3B& getColor();
    virtual GLubyte getOpacity();
    virtual void setOpacity(GLubyte opacity);
    virtual void setOpacityModifyRGB(bool bValue) { CC_UNUSED_PARAM(bValue); }
    virtual bool isOpacityModifyRGB(void) { return false; }

    // Number of vertices drawn now (0 when nothing shows).
    inline int getVertexDataCount() const { return m_nVertexDataCount; }

protected:
    ccTex2F textureCoordFromAlphaPoint(CCPoint alpha);
    ccVertex2F vertexFromAlphaPoint(CCPoint alpha);
    void updateProgress(void);
    void updateBar(void);
    void updateRadial(void);
    void updateColor(void);
    void freeVertexData();

    CCProgressTimerType m_eType;
    float m_fPercentage;
    CCSprite* m_pSprite;
    int m_nVertexDataCount;
    ccV2F_C4B_T2F* m_pVertexData;
    CCPoint m_tMidpoint;
    CCPoint m_tBarChangeRate;
    bool m_bReverseDirection;
};

NS_CC_END

#endif
