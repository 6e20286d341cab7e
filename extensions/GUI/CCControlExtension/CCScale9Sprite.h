#ifndef __CCScale9Sprite_H__
#define __CCScale9Sprite_H__

#include "ExtensionMacros.h"
#include "base_nodes/CCNode.h"
#include "CCProtocols.h"

NS_CC_BEGIN
class CCSprite;
class CCSpriteBatchNode;
class CCSpriteFrame;
NS_CC_END

NS_CC_EXT_BEGIN

/**
 * An image cut into nine parts by its cap insets (the centre rectangle, measured from the
 * image's top-left corner): the corners keep their size, the top and bottom edges stretch
 * horizontally, the left and right edges vertically and the centre both ways, so the image can
 * fill any content size without distorting its borders. Cap insets of CCRectZero take the middle
 * third of the image each way.
 *
 * The nine parts are sprites of one batch node; rotated sprite-sheet frames are supported.
 */
class CC_DLL CCScale9Sprite : public cocos2d::CCNodeRGBA
{
public:
    CCScale9Sprite();
    virtual ~CCScale9Sprite();

    // The size of the image (or frame) the sprite was made from.
    CC_SYNTHESIZE_READONLY(cocos2d::CCSize, m_originalSize, OriginalSize)
    // The size the sprite is drawn at; the same as its content size.
    CC_PROPERTY(cocos2d::CCSize, m_preferredSize, PreferredSize)
    CC_PROPERTY(cocos2d::CCRect, m_capInsets, CapInsets)
    // Cap insets given as distances from the image's edges (all 0: the middle third).
    CC_PROPERTY(float, m_insetLeft, InsetLeft)
    CC_PROPERTY(float, m_insetTop, InsetTop)
    CC_PROPERTY(float, m_insetRight, InsetRight)
    CC_PROPERTY(float, m_insetBottom, InsetBottom)

public:
    virtual void setContentSize(const cocos2d::CCSize& size);
    virtual void visit(cocos2d::NodeVisitor* visitor = NULL);

    virtual bool init();
    virtual bool initWithBatchNode(cocos2d::CCSpriteBatchNode* batchnode, cocos2d::CCRect rect, bool rotated,
                                   cocos2d::CCRect capInsets);
    virtual bool initWithBatchNode(cocos2d::CCSpriteBatchNode* batchnode, cocos2d::CCRect rect,
                                   cocos2d::CCRect capInsets);

    // rect: the part of the file's image to use (CCRectZero: all of it).
    virtual bool initWithFile(const char* file, cocos2d::CCRect rect, cocos2d::CCRect capInsets);
    static CCScale9Sprite* create(const char* file, cocos2d::CCRect rect, cocos2d::CCRect capInsets);
    virtual bool initWithFile(const char* file, cocos2d::CCRect rect);
    static CCScale9Sprite* create(const char* file, cocos2d::CCRect rect);
    virtual bool initWithFile(cocos2d::CCRect capInsets, const char* file);
    static CCScale9Sprite* create(cocos2d::CCRect capInsets, const char* file);
    virtual bool initWithFile(const char* file);
    static CCScale9Sprite* create(const char* file);

    virtual bool initWithSpriteFrame(cocos2d::CCSpriteFrame* spriteFrame, cocos2d::CCRect capInsets);
    static CCScale9Sprite* createWithSpriteFrame(cocos2d::CCSpriteFrame* spriteFrame,
                                                 cocos2d::CCRect capInsets);
    virtual bool initWithSpriteFrame(cocos2d::CCSpriteFrame* spriteFrame);
    static CCScale9Sprite* createWithSpriteFrame(cocos2d::CCSpriteFrame* spriteFrame);

    virtual bool initWithSpriteFrameName(const char* spriteFrameName, cocos2d::CCRect capInsets);
    static CCScale9Sprite* createWithSpriteFrameName(const char* spriteFrameName, cocos2d::CCRect capInsets);
    virtual bool initWithSpriteFrameName(const char* spriteFrameName);
    static CCScale9Sprite* createWithSpriteFrameName(const char* spriteFrameName);

    // A new sprite of the same image with other cap insets.
    CCScale9Sprite* resizableSpriteWithCapInsets(cocos2d::CCRect capInsets);

    // An empty sprite (no image) until setSpriteFrame gives it one.
    static CCScale9Sprite* create();

    // -- Colour ------------------------------------------------------------------------------

    virtual void setOpacityModifyRGB(bool bValue);
    virtual bool isOpacityModifyRGB(void);
    virtual void setOpacity(GLubyte opacity);
    virtual void updateDisplayedOpacity(GLubyte parentOpacity);
    virtual void setColor(const cocos2d::ccColor3B& color);
    virtual void updateDisplayedColor(const cocos2d::ccColor3B& parentColor);

    // Cuts a part of the batch node's texture (a rotated one when `rotated`) into the nine sprites.
    virtual bool updateWithBatchNode(cocos2d::CCSpriteBatchNode* batchnode, cocos2d::CCRect rect,
                                     bool rotated, cocos2d::CCRect capInsets);
    // Shows another frame; the cap insets go back to the middle third.
    virtual void setSpriteFrame(cocos2d::CCSpriteFrame* spriteFrame);

    // The nine parts, NULL until the sprite has an image.
    cocos2d::CCSprite* getSliceSprite(int row, int column);

protected:
    void updateCapInset();
    void updatePositions();
    // Passes the displayed colour and opacity to the nine parts.
    void updateSliceColors();
    void releaseSlices();

    bool m_bSpritesGenerated;
    cocos2d::CCRect m_spriteRect;
    bool m_bSpriteFrameRotated;
    cocos2d::CCRect m_capInsetsInternal;
    bool m_positionsAreDirty;

    cocos2d::CCSpriteBatchNode* _scale9Image;
    cocos2d::CCSprite* _topLeft;
    cocos2d::CCSprite* _top;
    cocos2d::CCSprite* _topRight;
    cocos2d::CCSprite* _left;
    cocos2d::CCSprite* _centre;
    cocos2d::CCSprite* _right;
    cocos2d::CCSprite* _bottomLeft;
    cocos2d::CCSprite* _bottom;
    cocos2d::CCSprite* _bottomRight;

    bool _opacityModifyRGB;
};

NS_CC_EXT_END

#endif
