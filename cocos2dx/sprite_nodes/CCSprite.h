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

#define CCSpriteIndexNotInitialized 0xffffffff

/**
 * A textured quad: a rectangle of a texture drawn with the node's transform, colour and opacity.
 *
 * The sprite draws itself with the position/texture/colour program. Sprite frames, animation and
 * drawing through a batch node belong to the same class in the engine and are added with them;
 * until then m_pobBatchNode stays NULL and the sprite always draws itself.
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

    CCSprite(void);
    virtual ~CCSprite(void);

    virtual bool init(void);
    virtual bool initWithTexture(CCTexture2D* pTexture);
    virtual bool initWithTexture(CCTexture2D* pTexture, const CCRect& rect);
    // rect is in points; rotated means the rectangle is stored turned by 90 degrees in the texture.
    virtual bool initWithTexture(CCTexture2D* pTexture, const CCRect& rect, bool rotated);
    virtual bool initWithFile(const char* pszFilename);
    virtual bool initWithFile(const char* pszFilename, const CCRect& rect);

    // -- CCTextureProtocol -------------------------------------------------------------------

    // Retained; a texture with premultiplied alpha switches to the matching blend function.
    virtual void setTexture(CCTexture2D* texture);
    virtual CCTexture2D* getTexture(void);
    inline void setBlendFunc(ccBlendFunc blendFunc) { m_sBlendFunc = blendFunc; }
    inline ccBlendFunc getBlendFunc(void) { return m_sBlendFunc; }

    // -- Drawing -----------------------------------------------------------------------------

    virtual void draw(NodeVisitor* visitor = NULL);

    // -- Texture rectangle -------------------------------------------------------------------

    // The part of the texture shown, in points; also the content size.
    virtual void setTextureRect(const CCRect& rect);
    virtual void setTextureRect(const CCRect& rect, bool rotated, const CCSize& untrimmedSize);
    // Only the rectangle of the quad's vertices (in points).
    virtual void setVertexRect(const CCRect& rect);

    inline const CCRect& getTextureRect(void) { return m_obRect; }
    inline bool isTextureRectRotated(void) { return m_bRectRotated; }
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

    // -- Batch node (not built yet: always NULL) ---------------------------------------------

    inline CCSpriteBatchNode* getBatchNode(void) { return m_pobBatchNode; }
    inline CCTextureAtlas* getTextureAtlas(void) { return m_pobTextureAtlas; }
    inline unsigned int getAtlasIndex(void) { return m_uAtlasIndex; }
    inline bool isDirty(void) { return m_bDirty; }
    inline void setDirty(bool bDirty) { m_bDirty = bDirty; }

protected:
    void updateColor(void);
    virtual void setTextureCoords(CCRect rect);
    virtual void updateBlendFunc(void);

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
