#ifndef __SPITE_NODE_CCSPRITE_H__
#define __SPITE_NODE_CCSPRITE_H__

#include "base_nodes/CCNode.h"
#include "CCProtocols.h"
#include "ccTypes.h"
#include "cocoa/CCGeometry.h"

NS_CC_BEGIN

class CCTexture2D;
class CCTextureAtlas;
class CCSpriteBatchNode;
class CCSpriteFrame;

#define CCSpriteIndexNotInitialized 0xffffffff

/**
 * A textured quad: a rectangle of a texture drawn with the node's transform, colour and opacity.
 *
 * A sprite draws itself, or, once added to a CCSpriteBatchNode (directly or below another
 * batched sprite), it only keeps its quad up to date in the batch node's texture atlas and the
 * batch node draws all its sprites in one call. A batched sprite must use the batch node's
 * texture, and its children must be sprites too.
 *
 * The texture rectangle may come from a sprite frame: a frame stored rotated in its sheet, or
 * trimmed (smaller than the original image, with an offset from its centre), is shown as the
 * original image would be.
 */
class CC_DLL CCSprite : public CCNodeRGBA, public CCTextureProtocol
{
public:
    // An empty sprite without texture; set one with setTexture and setTextureRect.
    static CCSprite* create();
    // The whole image of a file (through the texture cache); NULL when it cannot be loaded.
    static CCSprite* create(const char* pszFileName);
    // A rectangle (in points) of the image of a file.
    static CCSprite* create(const char* pszFileName, const CCRect& rect);
    static CCSprite* createWithTexture(CCTexture2D* pTexture);
    static CCSprite* createWithTexture(CCTexture2D* pTexture, const CCRect& rect);
    // NULL for a NULL frame.
    static CCSprite* createWithSpriteFrame(CCSpriteFrame* pSpriteFrame);
    // A frame of the sprite-frame cache; a missing name is an assertion, then NULL.
    static CCSprite* createWithSpriteFrameName(const char* pszSpriteFrameName);

    CCSprite(void);
    virtual ~CCSprite(void);

    virtual bool init(void);
    virtual bool initWithTexture(CCTexture2D* pTexture);
    virtual bool initWithTexture(CCTexture2D* pTexture, const CCRect& rect);
    // rect is in points; rotated means the rectangle is stored turned by 90 degrees in the texture.
    virtual bool initWithTexture(CCTexture2D* pTexture, const CCRect& rect, bool rotated);
    virtual bool initWithSpriteFrame(CCSpriteFrame* pSpriteFrame);
    virtual bool initWithSpriteFrameName(const char* pszSpriteFrameName);
    virtual bool initWithFile(const char* pszFilename);
    virtual bool initWithFile(const char* pszFilename, const CCRect& rect);

    // -- CCTextureProtocol -------------------------------------------------------------------

    // Retained; a texture with premultiplied alpha switches to the matching blend function.
    // A batched sprite keeps the batch node's texture.
    virtual void setTexture(CCTexture2D* texture);
    virtual CCTexture2D* getTexture(void);
    inline void setBlendFunc(ccBlendFunc blendFunc) { m_sBlendFunc = blendFunc; }
    inline ccBlendFunc getBlendFunc(void) { return m_sBlendFunc; }

    // -- CCNode overrides --------------------------------------------------------------------

    using CCNode::removeChild;
    using CCNode::setPosition;

    // Batched sprites mark themselves (and their children) for an update of their quads.
    virtual void setPosition(const CCPoint& pos);
    virtual void setRotation(float fRotation);
    virtual void setRotationX(float fRotationX);
    virtual void setRotationY(float fRotationY);
    virtual void setSkewX(float sx);
    virtual void setSkewY(float sy);
    virtual void setScaleX(float fScaleX);
    virtual void setScaleY(float fScaleY);
    virtual void setScale(float fScale);
    virtual void setVertexZ(float fVertexZ);
    virtual void setAnchorPoint(const CCPoint& anchor);
    virtual void ignoreAnchorPointForPosition(bool value);
    virtual void setVisible(bool bVisible);

    virtual void addChild(CCNode* pChild);
    virtual void addChild(CCNode* pChild, int zOrder);
    // A batched sprite takes only sprites of the batch node's texture as children.
    virtual void addChild(CCNode* pChild, int zOrder, int tag);
    virtual void reorderChild(CCNode* pChild, int zOrder);
    virtual void removeChild(CCNode* pChild, bool bCleanup);
    virtual void removeAllChildrenWithCleanup(bool bCleanup);
    virtual void sortAllChildren();

    virtual void draw(NodeVisitor* visitor = NULL);

    // -- Batch node --------------------------------------------------------------------------

    // Brings the quad in the batch node's atlas up to date when the sprite is dirty, then does the
    // same for its children. Only for batched sprites.
    virtual void updateTransform(void);

    inline CCSpriteBatchNode* getBatchNode(void) { return m_pobBatchNode; }
    // Set by the batch node (not retained); NULL makes the sprite draw itself again.
    virtual void setBatchNode(CCSpriteBatchNode* pobSpriteBatchNode);

    inline CCTextureAtlas* getTextureAtlas(void) { return m_pobTextureAtlas; }
    inline void setTextureAtlas(CCTextureAtlas* pobTextureAtlas) { m_pobTextureAtlas = pobTextureAtlas; }
    // Where the sprite's quad is in the atlas.
    inline unsigned int getAtlasIndex(void) { return m_uAtlasIndex; }
    inline void setAtlasIndex(unsigned int uAtlasIndex) { m_uAtlasIndex = uAtlasIndex; }

    // Whether the quad must be sent to the atlas again.
    inline virtual bool isDirty(void) { return m_bDirty; }
    inline virtual void setDirty(bool bDirty) { m_bDirty = bDirty; }
    // Marks the sprite and all its descendant sprites dirty.
    virtual void setDirtyRecursively(bool bValue);
    // Marks the sprite's children, and its sprite ancestors up to the batch node, for sorting.
    virtual void setReorderChildDirtyRecursively(void);

    // -- Texture rectangle and frames --------------------------------------------------------

    // The part of the texture shown, in points; also the content size.
    virtual void setTextureRect(const CCRect& rect);
    virtual void setTextureRect(const CCRect& rect, bool rotated, const CCSize& untrimmedSize);
    // Only the rectangle of the quad's vertices (in points).
    virtual void setVertexRect(const CCRect& rect);

    // Shows a frame: its texture, rectangle, rotation and offset.
    virtual void setDisplayFrame(CCSpriteFrame* pNewFrame);
    // Whether the frame is the one shown (same rectangle, texture and offset).
    virtual bool isFrameDisplayed(CCSpriteFrame* pFrame);
    // A new frame (autoreleased) of what the sprite shows now.
    virtual CCSpriteFrame* displayFrame(void);
    // Shows frame frameIndex of an animation of the animation cache.
    virtual void setDisplayFrameWithAnimationName(const char* animationName, int frameIndex);

    inline const CCRect& getTextureRect(void) { return m_obRect; }
    inline bool isTextureRectRotated(void) { return m_bRectRotated; }
    // Where the quad's bottom-left corner sits in the content rectangle (trimmed frames).
    inline const CCPoint& getOffsetPosition(void) { return m_obOffsetPosition; }
    inline ccV3F_C4B_T2F_Quad getQuad(void) { return m_sQuad; }

    // -- Flipping ----------------------------------------------------------------------------

    // Mirrors the texture horizontally / vertically (children are not flipped).
    void setFlipX(bool bFlipX);
    bool isFlipX(void);
    void setFlipY(bool bFlipY);
    bool isFlipY(void);

    // -- Colour ------------------------------------------------------------------------------

    virtual void setColor(const ccColor3B& color3);
    virtual void updateDisplayedColor(const ccColor3B& parentColor);
    virtual void setOpacity(GLubyte opacity);
    virtual void updateDisplayedOpacity(GLubyte parentOpacity);
    virtual void setOpacityModifyRGB(bool modify);
    virtual bool isOpacityModifyRGB(void);

protected:
    void updateColor(void);
    virtual void setTextureCoords(CCRect rect);
    virtual void updateBlendFunc(void);
    // Sets the quad's vertices from the offset and rectangle (a sprite that draws itself).
    void setVertexCoordsFromRect(void);
    // A transform property changed: batched sprites need their quads rebuilt.
    void setDirtyRecursivelyIfBatched(void);
    // Draws quads (in node space) of one texture at once, with the sprite's program and blend
    // function, without collecting them.
    void drawQuads(GLuint texture, const ccV3F_C4B_T2F_Quad* quads, unsigned int count);

    // Data used when the sprite is drawn by a batch node.
    CCTextureAtlas* m_pobTextureAtlas;
    unsigned int m_uAtlasIndex;
    CCSpriteBatchNode* m_pobBatchNode;

    bool m_bDirty;
    bool m_bRecursiveDirty;
    bool m_bHasChildren;
    bool m_bShouldBeHidden;
    CCAffineTransform m_transformToBatch;

    // Data used when the sprite draws itself.
    ccBlendFunc m_sBlendFunc;
    CCTexture2D* m_pobTexture;

    // The texture rectangle, in points.
    CCRect m_obRect;
    bool m_bRectRotated;

    // Where the quad sits in the content rectangle (trimmed images are smaller than their content).
    CCPoint m_obOffsetPosition;
    CCPoint m_obUnflippedOffsetPositionFromCenter;

    ccV3F_C4B_T2F_Quad m_sQuad;

    bool m_bOpacityModifyRGB;

    bool m_bFlipX;
    bool m_bFlipY;
};

NS_CC_END

#endif
