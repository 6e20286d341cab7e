/*
 * Implements a textured quad that either draws itself or, once a batch node takes it, only keeps
 * its quad current in that batch node's texture atlas. Every creation path ends in
 * initWithTexture(texture, rect, rotated). That function resets all state, sets the texture and
 * then the rectangle, and leaves the sprite unbatched. setTextureRect turns a rectangle, a
 * rotation flag and an untrimmed size into the offset, the vertex rectangle and the texture
 * coordinates of m_sQuad. While unbatched, draw hands m_sQuad to the quad batch or draws it at
 * once. While batched, transform setters only mark sprites dirty, and updateTransform later writes
 * the transformed quad into the atlas at m_uAtlasIndex. Colour setters rewrite the quad's vertex
 * colours and premultiply them by opacity when m_bOpacityModifyRGB is set.
 */
#include "CCSprite.h"
#include "CCDirector.h"
#include "ccConfig.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "shaders/ccQuadBatch.h"
#include "sprite_nodes/CCAnimation.h"
#include "sprite_nodes/CCAnimationCache.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/CCPointExtension.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"
#include <cstddef>
#include <cstdio>
#include <cstring>

#if CC_NODE_RENDER_SUBPIXEL
#define RENDER_IN_SUBPIXEL
#else
#define RENDER_IN_SUBPIXEL(__ARGS__) (ceil(__ARGS__))
#endif

NS_CC_BEGIN

// -- Creation --------------------------------------------------------------------------------

CCSprite* CCSprite::createWithTexture(CCTexture2D* pTexture)
{
    CCSprite* pobSprite = new CCSprite();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pobSprite->autorelease();
    if (pobSprite->initWithTexture(pTexture))
    {
        return pobSprite;
    }
    // A sprite whose init failed is already in the autorelease pool, so the pool releases it; the
    // caller only sees NULL.
    return NULL;
}

CCSprite* CCSprite::createWithTexture(CCTexture2D* pTexture, const CCRect& rect)
{
    CCSprite* pobSprite = new CCSprite();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pobSprite->autorelease();
    if (pobSprite->initWithTexture(pTexture, rect))
    {
        return pobSprite;
    }
    return NULL;
}

CCSprite* CCSprite::create(const char* pszFileName)
{
    CCSprite* pobSprite = new CCSprite();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pobSprite->autorelease();
    if (pobSprite->initWithFile(pszFileName))
    {
        return pobSprite;
    }
    return NULL;
}

CCSprite* CCSprite::create(const char* pszFileName, const CCRect& rect)
{
    CCSprite* pobSprite = new CCSprite();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pobSprite->autorelease();
    if (pobSprite->initWithFile(pszFileName, rect))
    {
        return pobSprite;
    }
    return NULL;
}

CCSprite* CCSprite::createWithSpriteFrame(CCSpriteFrame* pSpriteFrame)
{
    CCSprite* pobSprite = new CCSprite();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pobSprite->autorelease();
    // A NULL frame gives NULL without calling initWithSpriteFrame, so that function's assertion is
    // not reached.
    if (pSpriteFrame && pobSprite->initWithSpriteFrame(pSpriteFrame))
    {
        return pobSprite;
    }
    return NULL;
}

CCSprite* CCSprite::createWithSpriteFrameName(const char* pszSpriteFrameName)
{
    CCSpriteFrame* pFrame =
        CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(pszSpriteFrameName);
    if (!pFrame)
    {
        char msg[256];
        // The message names the missing frame and is cut to fit 256 bytes. A NULL name prints as
        // empty rather than being passed to the format.
        snprintf(msg, sizeof(msg), "Invalid spriteFrameName: %s",
                 pszSpriteFrameName ? pszSpriteFrameName : "");
        CCAssert(pFrame != NULL, msg);
        // Reached when CCAssert does not stop execution: the caller gets NULL.
        return NULL;
    }
    return createWithSpriteFrame(pFrame);
}

CCSprite* CCSprite::create()
{
    CCSprite* pSprite = new CCSprite();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pSprite->autorelease();
    if (pSprite->init())
    {
        return pSprite;
    }
    return NULL;
}

// m_uAtlasIndex starts at CCSpriteIndexNotInitialized, which marks a quad with no slot in any
// atlas. The quad is zeroed, so a sprite that was never initialised has zero vertices, colours and
// texture coordinates.
CCSprite::CCSprite(void)
    : m_pobTextureAtlas(NULL), m_uAtlasIndex(CCSpriteIndexNotInitialized), m_pobBatchNode(NULL),
      m_bDirty(false), m_bRecursiveDirty(false), m_bHasChildren(false), m_bShouldBeHidden(false),
      m_transformToBatch(CCAffineTransformMakeIdentity()), m_pobTexture(NULL), m_bRectRotated(false),
      m_bOpacityModifyRGB(true), m_bFlipX(false), m_bFlipY(false)
{
    m_sBlendFunc.src = CC_BLEND_SRC;
    m_sBlendFunc.dst = CC_BLEND_DST;
    memset(&m_sQuad, 0, sizeof(m_sQuad));
}

CCSprite::~CCSprite(void)
{
    // Balances the retain taken in setTexture. The batch node and the atlas are not retained, so
    // nothing else is released here.
    CC_SAFE_RELEASE(m_pobTexture);
}

bool CCSprite::init(void)
{
    // No texture and a zero rectangle. setTextureCoords returns early without a texture, so the
    // texture coordinates stay zero and the content size is zero.
    return initWithTexture(NULL, CCRectZero);
}

bool CCSprite::initWithTexture(CCTexture2D* pTexture, const CCRect& rect, bool rotated)
{
    // Resets every field the constructor sets, so a second init also starts unbatched and
    // unflipped, with a white quad.
    if (!CCNodeRGBA::init())
    {
        return false;
    }

    // Cleared before setTexture, which ignores its argument while a batch node is set.
    m_pobBatchNode = NULL;
    m_pobTextureAtlas = NULL;
    m_uAtlasIndex = CCSpriteIndexNotInitialized;

    m_bRecursiveDirty = false;
    setDirty(false);

    m_bOpacityModifyRGB = true;

    m_sBlendFunc.src = CC_BLEND_SRC;
    m_sBlendFunc.dst = CC_BLEND_DST;

    m_bFlipX = m_bFlipY = false;

    // The texture is centred on the position by default.
    setAnchorPoint(ccp(0.5f, 0.5f));

    m_obOffsetPosition = CCPointZero;
    m_obUnflippedOffsetPositionFromCenter = CCPointZero;

    m_bHasChildren = false;

    memset(&m_sQuad, 0, sizeof(m_sQuad));
    // White and opaque; updateColor later replaces these with the node's displayed colour and
    // opacity.
    ccColor4B tmpColor = {255, 255, 255, 255};
    m_sQuad.bl.colors = tmpColor;
    m_sQuad.br.colors = tmpColor;
    m_sQuad.tl.colors = tmpColor;
    m_sQuad.tr.colors = tmpColor;

    // This program reads position, texture coordinates and colour, which matches the quad's vertex
    // layout.
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));

    // Also sets the blend function for the texture.
    setTexture(pTexture);
    // Comes after setTexture because the texture coordinates divide by the texture's pixel size.
    // The rectangle's size doubles as the untrimmed size, so the centring offset is zero.
    setTextureRect(rect, rotated, rect.size);

    // Draws itself until a batch node takes it.
    setBatchNode(NULL);

    return true;
}

bool CCSprite::initWithTexture(CCTexture2D* pTexture, const CCRect& rect)
{
    return initWithTexture(pTexture, rect, false);
}

bool CCSprite::initWithTexture(CCTexture2D* pTexture)
{
    CCAssert(pTexture != NULL, "Invalid texture for sprite");
    if (!pTexture)
    {
        return false;
    }

    CCRect rect = CCRectZero;
    // Covers the whole texture: a 128x64 point texture gives rect (0,0,128,64).
    rect.size = pTexture->getContentSize();

    return initWithTexture(pTexture, rect);
}

bool CCSprite::initWithFile(const char* pszFilename)
{
    CCAssert(pszFilename != NULL, "Invalid filename for sprite");
    if (!pszFilename)
    {
        return false;
    }

    CCTexture2D* pTexture = CCTextureCache::sharedTextureCache()->addImage(pszFilename);
    // A NULL texture from the cache, for an image that cannot be loaded, makes init return false.
    if (pTexture)
    {
        CCRect rect = CCRectZero;
        rect.size = pTexture->getContentSize();
        return initWithTexture(pTexture, rect);
    }

    return false;
}

bool CCSprite::initWithFile(const char* pszFilename, const CCRect& rect)
{
    CCAssert(pszFilename != NULL, "Invalid filename for sprite");
    if (!pszFilename)
    {
        return false;
    }

    CCTexture2D* pTexture = CCTextureCache::sharedTextureCache()->addImage(pszFilename);
    if (pTexture)
    {
        return initWithTexture(pTexture, rect);
    }

    return false;
}

bool CCSprite::initWithSpriteFrame(CCSpriteFrame* pSpriteFrame)
{
    CCAssert(pSpriteFrame != NULL, "");
    if (!pSpriteFrame)
    {
        return false;
    }

    // initWithTexture cannot know the frame's offset, rotation or original size; setDisplayFrame
    // applies them afterwards.
    bool bRet = initWithTexture(pSpriteFrame->getTexture(), pSpriteFrame->getRect());
    setDisplayFrame(pSpriteFrame);
    return bRet;
}

bool CCSprite::initWithSpriteFrameName(const char* pszSpriteFrameName)
{
    CCAssert(pszSpriteFrameName != NULL, "");
    CCSpriteFrame* pFrame =
        CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(pszSpriteFrameName);
    // A name missing from the cache gives a NULL frame, which initWithSpriteFrame asserts on and
    // refuses.
    return initWithSpriteFrame(pFrame);
}

// -- Texture rectangle -----------------------------------------------------------------------

void CCSprite::setTextureRect(const CCRect& rect)
{
    // Unrotated and untrimmed: the content size becomes the rectangle's size.
    setTextureRect(rect, false, rect.size);
}

void CCSprite::setTextureRect(const CCRect& rect, bool rotated, const CCSize& untrimmedSize)
{
    // Stored first because setTextureCoords reads it.
    m_bRectRotated = rotated;

    setContentSize(untrimmedSize);
    setVertexRect(rect);
    setTextureCoords(rect);

    CCPoint relativeOffset = m_obUnflippedOffsetPositionFromCenter;

    // The offset mirrors with the texture.
    if (m_bFlipX)
    {
        relativeOffset.x = -relativeOffset.x;
    }
    if (m_bFlipY)
    {
        relativeOffset.y = -relativeOffset.y;
    }

    // The quad is centred in the content rectangle and then shifted by the frame offset. Example:
    // content 100x80, rect 60x40, unflipped offset (5,-3) with flipX gives x = -5 + 20 = 15 and y
    // = -3 + 20 = 17.
    m_obOffsetPosition.x = relativeOffset.x + (m_obContentSize.width - m_obRect.size.width) / 2;
    m_obOffsetPosition.y = relativeOffset.y + (m_obContentSize.height - m_obRect.size.height) / 2;

    if (m_pobBatchNode)
    {
        // The quad goes to the atlas on the batch node's next draw (children are not affected).
        setDirty(true);
    }
    else
    {
        // Unbatched, so the vertices are set in node space at once.
        setVertexCoordsFromRect();
    }
}

void CCSprite::setVertexCoordsFromRect(void)
{
    // The rectangle is placed at the offset: offset (15,17) with size 60x40 gives bl (15,17) and
    // tr (75,57). z stays 0.
    float x1 = 0 + m_obOffsetPosition.x;
    float y1 = 0 + m_obOffsetPosition.y;
    float x2 = x1 + m_obRect.size.width;
    float y2 = y1 + m_obRect.size.height;

    m_sQuad.bl.vertices = vertex3(x1, y1, 0);
    m_sQuad.br.vertices = vertex3(x2, y1, 0);
    m_sQuad.tl.vertices = vertex3(x1, y2, 0);
    m_sQuad.tr.vertices = vertex3(x2, y2, 0);
}

void CCSprite::setVertexRect(const CCRect& rect)
{
    m_obRect = rect;
}

void CCSprite::setTextureCoords(CCRect rect)
{
    // Converts points to pixels because the divisors below are the texture's pixel size. With a
    // content scale of 2, a rectangle 32 points wide covers 64 pixels.
    rect = CC_RECT_POINTS_TO_PIXELS(rect);

    // A batched sprite measures against the atlas's texture, which it must share with the batch
    // node.
    CCTexture2D* tex = m_pobBatchNode ? m_pobTextureAtlas->getTexture() : m_pobTexture;
    if (!tex)
    {
        return;
    }

    float atlasWidth = (float)tex->getPixelsWide();
    float atlasHeight = (float)tex->getPixelsHigh();
    // Guards the divisions below against a zero or negative texture size.
    if (atlasWidth <= 0 || atlasHeight <= 0)
    {
        return;
    }

    float left, right, top, bottom;

    // Texture rows run from the top of the image: v grows downwards.
    if (m_bRectRotated)
    {
        // Stored turned a quarter clockwise: the rectangle's width runs down the texture.
        left = rect.origin.x / atlasWidth;
        // The stored region is height wide and width tall. With a 256x128 texture, origin (32,16)
        // and size 64x32, right = 64/256 = 0.25 and bottom = 80/128 = 0.625.
        right = (rect.origin.x + rect.size.height) / atlasWidth;
        top = rect.origin.y / atlasHeight;
        bottom = (rect.origin.y + rect.size.width) / atlasHeight;

        if (m_bFlipX)
        {
            // With the image turned, a horizontal flip swaps the v pair and a vertical flip swaps
            // the u pair.
            CC_SWAP(top, bottom, float);
        }
        if (m_bFlipY)
        {
            CC_SWAP(left, right, float);
        }

        // The quad's bottom edge (bl, br) reads down the region's left column and its top edge
        // reads down the right column, which undoes the quarter turn.
        m_sQuad.bl.texCoords.u = left;
        m_sQuad.bl.texCoords.v = top;
        m_sQuad.br.texCoords.u = left;
        m_sQuad.br.texCoords.v = bottom;
        m_sQuad.tl.texCoords.u = right;
        m_sQuad.tl.texCoords.v = top;
        m_sQuad.tr.texCoords.u = right;
        m_sQuad.tr.texCoords.v = bottom;
    }
    else
    {
        // Example: a 256x128 texture with origin (32,16) and size 64x32 gives left 0.125, right
        // 0.375, top 0.125 and bottom 0.375.
        left = rect.origin.x / atlasWidth;
        right = (rect.origin.x + rect.size.width) / atlasWidth;
        top = rect.origin.y / atlasHeight;
        bottom = (rect.origin.y + rect.size.height) / atlasHeight;

        if (m_bFlipX)
        {
            CC_SWAP(left, right, float);
        }
        if (m_bFlipY)
        {
            CC_SWAP(top, bottom, float);
        }

        m_sQuad.bl.texCoords.u = left;
        // The bottom corners take bottom, so the image shows upright.
        m_sQuad.bl.texCoords.v = bottom;
        m_sQuad.br.texCoords.u = right;
        m_sQuad.br.texCoords.v = bottom;
        m_sQuad.tl.texCoords.u = left;
        m_sQuad.tl.texCoords.v = top;
        m_sQuad.tr.texCoords.u = right;
        m_sQuad.tr.texCoords.v = top;
    }
}

// -- Batch node ------------------------------------------------------------------------------

void CCSprite::updateTransform(void)
{
    CCAssert(m_pobBatchNode,
             "updateTransform is only valid when CCSprite is being rendered using an CCSpriteBatchNode");
    if (!m_pobBatchNode)
    {
        return;
    }

    // Only a dirty sprite recomputes. setDirtyRecursivelyIfBatched marks a sprite together with
    // its descendants, so moving a parent rebuilds every quad below it.
    if (isDirty())
    {
        // Below the batch node every ancestor is a sprite (addChild refuses anything else).
        CCSprite* pParentSprite =
            (m_pParent && m_pParent != (CCNode*)m_pobBatchNode) ? dynamic_cast<CCSprite*>(m_pParent) : NULL;

        // An invisible sprite, or one below a hidden sprite, collapses its quad to nothing.
        if (!m_bVisible || (pParentSprite && pParentSprite->m_bShouldBeHidden))
        {
            m_sQuad.br.vertices = m_sQuad.tl.vertices = m_sQuad.tr.vertices = m_sQuad.bl.vertices =
                vertex3(0, 0, 0);
            m_bShouldBeHidden = true;
        }
        else
        {
            m_bShouldBeHidden = false;

            if (!pParentSprite)
            {
                // Directly below the batch node, the node-to-parent transform already maps into
                // batch-node space.
                m_transformToBatch = nodeToParentTransform();
            }
            else
            {
                // Deeper sprites chain onto the parent's m_transformToBatch, which this same pass
                // has already computed.
                m_transformToBatch =
                    CCAffineTransformConcat(nodeToParentTransform(), pParentSprite->m_transformToBatch);
            }

            // The quad's corners carried through the transform to the batch node.
            CCSize size = m_obRect.size;
            float x1 = m_obOffsetPosition.x;
            float y1 = m_obOffsetPosition.y;
            float x2 = x1 + size.width;
            float y2 = y1 + size.height;
            float x = m_transformToBatch.tx;
            float y = m_transformToBatch.ty;

            float cr = m_transformToBatch.a;
            float sr = m_transformToBatch.b;
            float cr2 = m_transformToBatch.d;
            float sr2 = -m_transformToBatch.c;
            // Each corner maps to (a*x + c*y + tx, b*x + d*y + ty); sr2 = -c turns the subtraction
            // into +c*y. Example: identity with tx 10, ty 20, offset (0,0) and size 32x16 gives bl
            // (10,20) and tr (42,36).
            float ax = x1 * cr - y1 * sr2 + x;
            float ay = x1 * sr + y1 * cr2 + y;

            float bx = x2 * cr - y1 * sr2 + x;
            float by = x2 * sr + y1 * cr2 + y;

            float cx = x2 * cr - y2 * sr2 + x;
            float cy = x2 * sr + y2 * cr2 + y;

            float dx = x1 * cr - y2 * sr2 + x;
            float dy = x1 * sr + y2 * cr2 + y;

            // Unlike the unbatched quad, whose z is 0, batched vertices carry the node's vertex z.
            m_sQuad.bl.vertices = vertex3(RENDER_IN_SUBPIXEL(ax), RENDER_IN_SUBPIXEL(ay), m_fVertexZ);
            m_sQuad.br.vertices = vertex3(RENDER_IN_SUBPIXEL(bx), RENDER_IN_SUBPIXEL(by), m_fVertexZ);
            m_sQuad.tl.vertices = vertex3(RENDER_IN_SUBPIXEL(dx), RENDER_IN_SUBPIXEL(dy), m_fVertexZ);
            m_sQuad.tr.vertices = vertex3(RENDER_IN_SUBPIXEL(cx), RENDER_IN_SUBPIXEL(cy), m_fVertexZ);
        }

        // Only a sprite that has a slot in the atlas writes its quad there.
        if (m_pobTextureAtlas && m_uAtlasIndex != CCSpriteIndexNotInitialized)
        {
            m_pobTextureAtlas->updateQuad(&m_sQuad, m_uAtlasIndex);
        }

        // Clearing m_bRecursiveDirty lets the next transform change mark the subtree again.
        m_bRecursiveDirty = false;
        setDirty(false);
    }

    // Children follow even when this sprite did not change: one of them may have.
    if (m_bHasChildren)
    {
        arrayMakeObjectsPerformSelector(m_pChildren, updateTransform, CCSprite*);
    }
}

void CCSprite::setBatchNode(CCSpriteBatchNode* pobSpriteBatchNode)
{
    // Not retained: the batch node holds the sprite.
    m_pobBatchNode = pobSpriteBatchNode;

    if (!m_pobBatchNode)
    {
        // Forgets the atlas slot and the atlas, so updateColor no longer writes to them.
        m_uAtlasIndex = CCSpriteIndexNotInitialized;
        setTextureAtlas(NULL);
        m_bRecursiveDirty = false;
        setDirty(false);

        // Drawing itself again: the quad goes back to the sprite's own coordinates.
        setVertexCoordsFromRect();
    }
    else
    {
        // Reset to identity until updateTransform computes the real transform.
        m_transformToBatch = CCAffineTransformMakeIdentity();
        setTextureAtlas(m_pobBatchNode->getTextureAtlas());
    }
}

void CCSprite::setDirtyRecursively(bool bValue)
{
    m_bRecursiveDirty = bValue;
    setDirty(bValue);
    if (m_bHasChildren)
    {
        CCObject* pObject = NULL;
        // Non-sprite children are skipped; under a batch node, addChild admits only sprites.
        CCARRAY_FOREACH(m_pChildren, pObject)
        {
            CCSprite* pChild = dynamic_cast<CCSprite*>(pObject);
            if (pChild)
            {
                pChild->setDirtyRecursively(true);
            }
        }
    }
}

void CCSprite::setDirtyRecursivelyIfBatched(void)
{
    // m_bRecursiveDirty stops several setters in a row, such as setPosition then setRotation, from
    // walking the subtree again before updateTransform clears it. Unbatched sprites keep
    // node-space vertices and are never marked.
    if (m_pobBatchNode && !m_bRecursiveDirty)
    {
        m_bRecursiveDirty = true;
        setDirty(true);
        if (m_bHasChildren)
        {
            setDirtyRecursively(true);
        }
    }
}

void CCSprite::setReorderChildDirtyRecursively(void)
{
    // Only the first time: the ancestors were marked with it.
    if (!m_bReorderChildDirty)
    {
        m_bReorderChildDirty = true;
        CCNode* pNode = m_pParent;
        // Climbs through sprite ancestors and stops at the batch node or at the first ancestor
        // that is not a sprite. An ancestor already marked returns at once, so this walk stops
        // where an earlier one stopped.
        while (pNode && pNode != (CCNode*)m_pobBatchNode)
        {
            CCSprite* pSprite = dynamic_cast<CCSprite*>(pNode);
            if (!pSprite)
            {
                break;
            }
            pSprite->setReorderChildDirtyRecursively();
            pNode = pNode->getParent();
        }
    }
}

// -- Children --------------------------------------------------------------------------------

void CCSprite::addChild(CCNode* pChild)
{
    CCAssert(pChild != NULL, "Argument must be non-NULL");
    if (pChild)
    {
        addChild(pChild, pChild->getZOrder(), pChild->getTag());
    }
}

void CCSprite::addChild(CCNode* pChild, int zOrder)
{
    CCAssert(pChild != NULL, "Argument must be non-NULL");
    if (pChild)
    {
        addChild(pChild, zOrder, pChild->getTag());
    }
}

void CCSprite::addChild(CCNode* pChild, int zOrder, int tag)
{
    CCAssert(pChild != NULL, "Argument must be non-NULL");
    // NULL, already-parented and self children go to CCNode::addChild, which asserts on them;
    // nothing batch-related is touched.
    if (!pChild || pChild->getParent() != NULL || pChild == this)
    {
        // The base refuses it (and says why).
        CCNode::addChild(pChild, zOrder, tag);
        return;
    }

    if (m_pobBatchNode)
    {
        CCSprite* pChildSprite = dynamic_cast<CCSprite*>(pChild);
        CCAssert(pChildSprite, "CCSprite only supports CCSprites as children when using CCSpriteBatchNode");
        CCTexture2D* atlasTexture = m_pobTextureAtlas ? m_pobTextureAtlas->getTexture() : NULL;
        CCTexture2D* childTexture = pChildSprite ? pChildSprite->getTexture() : NULL;
        // Textures are compared by GL name, so two CCTexture2D objects wrapping the same GL
        // texture match.
        bool sameTexture = childTexture && atlasTexture && childTexture->getName() == atlasTexture->getName();
        CCAssert(sameTexture, "CCSprite is not using the same texture id");
        // The batch node could not draw it: refused.
        if (!pChildSprite || !sameTexture)
        {
            return;
        }

        // Its quad goes into the batch node's atlas (with those of its own children).
        m_pobBatchNode->appendChild(pChildSprite);

        if (!m_bReorderChildDirty)
        {
            setReorderChildDirtyRecursively();
        }
    }

    // After the batch node's bookkeeping: the base marks the children for sorting too.
    CCNode::addChild(pChild, zOrder, tag);
    // While this is false, updateTransform and setDirtyRecursively skip the child loop. Only
    // removeAllChildrenWithCleanup clears it.
    m_bHasChildren = true;
}

void CCSprite::reorderChild(CCNode* pChild, int zOrder)
{
    CCAssert(pChild != NULL, "");
    CCAssert(m_pChildren && m_pChildren->containsObject(pChild), "");
    // A node that is not a child of this sprite is ignored, and CCNode::reorderChild is not
    // reached.
    if (!pChild || !m_pChildren || pChild->getParent() != this)
    {
        return;
    }
    // An unchanged z-order is no reason to return early: setZOrder gives the child its new
    // z-order before it calls this.
    if (m_pobBatchNode && !m_bReorderChildDirty)
    {
        setReorderChildDirtyRecursively();
        // Tells the batch node that its quads need reordering.
        m_pobBatchNode->reorderBatch(true);
    }

    CCNode::reorderChild(pChild, zOrder);
}

void CCSprite::removeChild(CCNode* pChild, bool bCleanup)
{
    if (!pChild || pChild->getParent() != this)
    {
        return;
    }
    if (m_pobBatchNode)
    {
        CCSprite* pChildSprite = dynamic_cast<CCSprite*>(pChild);
        if (pChildSprite)
        {
            // Removes the child's quad from the atlas before CCNode detaches the child.
            m_pobBatchNode->removeSpriteFromAtlas(pChildSprite);
        }
    }

    CCNode::removeChild(pChild, bCleanup);
}

void CCSprite::removeAllChildrenWithCleanup(bool bCleanup)
{
    // With a batch node, each sprite child's quad leaves the atlas before the base removes the
    // children.
    if (m_pobBatchNode)
    {
        CCObject* pObject = NULL;
        CCARRAY_FOREACH(m_pChildren, pObject)
        {
            CCSprite* pChild = dynamic_cast<CCSprite*>(pObject);
            if (pChild)
            {
                m_pobBatchNode->removeSpriteFromAtlas(pChild);
            }
        }
    }

    CCNode::removeAllChildrenWithCleanup(bCleanup);

    m_bHasChildren = false;
}

void CCSprite::sortAllChildren()
{
    // There is nothing to do unless addChild, reorderChild or setReorderChildDirtyRecursively
    // flagged a reorder.
    if (!m_bReorderChildDirty)
    {
        return;
    }
    if (!m_pChildren)
    {
        // With no children, only the flag is cleared.
        m_bReorderChildDirty = false;
        return;
    }

    CCNode::sortAllChildren();

    // A batch node never visits its sprites: the order of their quads follows from this sort.
    if (m_pobBatchNode)
    {
        // Batched children sort their own children now, because their order decides the order of
        // the quads.
        arrayMakeObjectsPerformSelector(m_pChildren, sortAllChildren, CCSprite*);
    }
}

// -- Transform properties --------------------------------------------------------------------

void CCSprite::setPosition(const CCPoint& pos)
{
    // Each transform setter below follows the same pattern: call the base setter, then call
    // setDirtyRecursivelyIfBatched.
    CCNodeRGBA::setPosition(pos);
    setDirtyRecursivelyIfBatched();
}

void CCSprite::setRotation(float fRotation)
{
    CCNodeRGBA::setRotation(fRotation);
    setDirtyRecursivelyIfBatched();
}

void CCSprite::setRotationX(float fRotationX)
{
    CCNodeRGBA::setRotationX(fRotationX);
    setDirtyRecursivelyIfBatched();
}

void CCSprite::setRotationY(float fRotationY)
{
    CCNodeRGBA::setRotationY(fRotationY);
    setDirtyRecursivelyIfBatched();
}

void CCSprite::setSkewX(float sx)
{
    CCNodeRGBA::setSkewX(sx);
    setDirtyRecursivelyIfBatched();
}

void CCSprite::setSkewY(float sy)
{
    CCNodeRGBA::setSkewY(sy);
    setDirtyRecursivelyIfBatched();
}

void CCSprite::setScaleX(float fScaleX)
{
    CCNodeRGBA::setScaleX(fScaleX);
    setDirtyRecursivelyIfBatched();
}

void CCSprite::setScaleY(float fScaleY)
{
    CCNodeRGBA::setScaleY(fScaleY);
    setDirtyRecursivelyIfBatched();
}

void CCSprite::setScale(float fScale)
{
    CCNodeRGBA::setScale(fScale);
    setDirtyRecursivelyIfBatched();
}

void CCSprite::setVertexZ(float fVertexZ)
{
    CCNodeRGBA::setVertexZ(fVertexZ);
    setDirtyRecursivelyIfBatched();
}

void CCSprite::setAnchorPoint(const CCPoint& anchor)
{
    CCNodeRGBA::setAnchorPoint(anchor);
    setDirtyRecursivelyIfBatched();
}

void CCSprite::ignoreAnchorPointForPosition(bool value)
{
    // Asserts for a batched sprite. An unbatched sprite passes the value on and is not marked
    // dirty.
    CCAssert(!m_pobBatchNode, "ignoreAnchorPointForPosition is invalid in CCSprite");
    CCNodeRGBA::ignoreAnchorPointForPosition(value);
}

void CCSprite::setVisible(bool bVisible)
{
    CCNodeRGBA::setVisible(bVisible);
    // For a batched sprite, updateTransform applies visibility by collapsing the quad to a point.
    setDirtyRecursivelyIfBatched();
}

// -- Drawing ---------------------------------------------------------------------------------

void CCSprite::draw(NodeVisitor* visitor)
{
    CC_UNUSED_PARAM(visitor);
    CCAssert(!m_pobBatchNode,
             "If CCSprite is being rendered by CCSpriteBatchNode, CCSprite#draw SHOULD NOT be called");
    // Without a program (no GL context when it was made) there is nothing to draw with.
    if (m_pobBatchNode || !m_pShaderProgram)
    {
        return;
    }

    // With the built-in program nothing but the texture, blend function and matrices tells one
    // sprite's draw from another's: the quad joins the renderer's current run of such quads.
    const GLuint texture = m_pobTexture != NULL ? m_pobTexture->getName() : 0;
    // When ccQuadBatchAdd does not take the quad, or the program is not batchable, the quad is
    // drawn at once.
    if (m_pShaderProgram->isQuadBatchable() &&
        ccQuadBatchAdd(m_pShaderProgram, texture, m_sBlendFunc, (int)m_eGLServerState, m_sQuad))
    {
        return;
    }

    drawQuads(texture, &m_sQuad, 1);
}

void CCSprite::drawQuads(GLuint texture, const ccV3F_C4B_T2F_Quad* quads, unsigned int count)
{
    CC_NODE_DRAW_SETUP();

    ccGLBlendFunc(m_sBlendFunc.src, m_sBlendFunc.dst);

    // Texture 0 binds no texture, which is the case for a sprite without one.
    ccGLBindTexture2D(texture);

    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);

    for (unsigned int i = 0; i < count; i++)
    {
        // The attribute pointers start at the quad's first stored vertex, tl.
        ccGLVertexAttribsPosColorTex(&quads[i].tl);

        // The quad is stored tl, bl, tr, br: a triangle strip.
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

        // Each quad costs one draw call.
        CC_INCREMENT_GL_DRAWS(1);
    }
}

// -- Frames ----------------------------------------------------------------------------------

void CCSprite::setDisplayFrame(CCSpriteFrame* pNewFrame)
{
    CCAssert(pNewFrame != NULL, "CCSprite#setDisplayFrame. Invalid frame");
    if (!pNewFrame)
    {
        return;
    }

    // Stored unflipped; setTextureRect negates it for flips.
    m_obUnflippedOffsetPositionFromCenter = pNewFrame->getOffset();

    // The texture first: the rectangle's texture coordinates depend on it.
    CCTexture2D* pNewTexture = pNewFrame->getTexture();
    // setTexture would ignore the same texture anyway, because it acts only on a change.
    if (pNewTexture != m_pobTexture)
    {
        setTexture(pNewTexture);
    }

    m_bRectRotated = pNewFrame->isRotated();
    // The frame's original size becomes the content size, so a trimmed frame keeps the full
    // image's size and its rectangle sits at the offset.
    setTextureRect(pNewFrame->getRect(), m_bRectRotated, pNewFrame->getOriginalSize());
}

void CCSprite::setDisplayFrameWithAnimationName(const char* animationName, int frameIndex)
{
    CCAssert(animationName, "CCSprite#setDisplayFrameWithAnimationName. animationName must not be NULL");
    if (!animationName)
    {
        return;
    }

    CCAnimation* a = CCAnimationCache::sharedAnimationCache()->animationByName(animationName);
    CCAssert(a, "CCSprite#setDisplayFrameWithAnimationName: Frame not found");
    CCArray* frames = a ? a->getFrames() : NULL;
    // A negative index is rejected before the unsigned cast, so -1 can never pass as a huge index.
    if (!frames || frameIndex < 0 || (unsigned int)frameIndex >= frames->count())
    {
        CCAssert(false, "CCSprite#setDisplayFrame. Invalid frame");
        return;
    }

    CCAnimationFrame* frame = (CCAnimationFrame*)frames->objectAtIndex(frameIndex);
    CCAssert(frame, "CCSprite#setDisplayFrame. Invalid frame");
    if (frame)
    {
        setDisplayFrame(frame->getSpriteFrame());
    }
}

bool CCSprite::isFrameDisplayed(CCSpriteFrame* pFrame)
{
    // A NULL frame is never the one displayed.
    if (!pFrame)
    {
        return false;
    }
    CCRect r = pFrame->getRect();
    CCTexture2D* frameTexture = pFrame->getTexture();
    // A missing texture counts as name 0 on either side.
    GLuint frameName = frameTexture ? frameTexture->getName() : 0;
    GLuint ownName = m_pobTexture ? m_pobTexture->getName() : 0;

    // Compares the rectangle in points and the unflipped offset, so flipping does not change the
    // answer.
    return r.equals(m_obRect) && frameName == ownName &&
           pFrame->getOffset().equals(m_obUnflippedOffsetPositionFromCenter);
}

CCSpriteFrame* CCSprite::displayFrame(void)
{
    // Rectangle, offset and content size are converted to pixels for the new frame, and the
    // content size serves as its original size.
    return CCSpriteFrame::createWithTexture(m_pobTexture, CC_RECT_POINTS_TO_PIXELS(m_obRect), m_bRectRotated,
                                            CC_POINT_POINTS_TO_PIXELS(m_obUnflippedOffsetPositionFromCenter),
                                            CC_SIZE_POINTS_TO_PIXELS(m_obContentSize));
}

// -- Flipping --------------------------------------------------------------------------------

void CCSprite::setFlipX(bool bFlipX)
{
    if (m_bFlipX != bFlipX)
    {
        m_bFlipX = bFlipX;
        // Rebuilds the coordinates and the offset with the same rectangle, rotation and content
        // size. Example: a 100x80 sprite with rect 60x40 and offset (5,-3) moves its quad's x
        // offset from 25 to 15.
        setTextureRect(m_obRect, m_bRectRotated, m_obContentSize);
    }
}

bool CCSprite::isFlipX(void)
{
    return m_bFlipX;
}

void CCSprite::setFlipY(bool bFlipY)
{
    if (m_bFlipY != bFlipY)
    {
        m_bFlipY = bFlipY;
        setTextureRect(m_obRect, m_bRectRotated, m_obContentSize);
    }
}

bool CCSprite::isFlipY(void)
{
    return m_bFlipY;
}

// -- Colour ----------------------------------------------------------------------------------

void CCSprite::updateColor(void)
{
    ccColor4B color4 = {_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity};

    // A texture with premultiplied alpha needs the opacity in the colour too.
    if (m_bOpacityModifyRGB)
    {
        // Each channel is scaled by opacity/255 and truncated: colour (200,100,50) at opacity 128
        // becomes (100,50,25).
        color4.r = (GLubyte)(color4.r * _displayedOpacity / 255.0f);
        color4.g = (GLubyte)(color4.g * _displayedOpacity / 255.0f);
        color4.b = (GLubyte)(color4.b * _displayedOpacity / 255.0f);
    }

    m_sQuad.bl.colors = color4;
    m_sQuad.br.colors = color4;
    m_sQuad.tl.colors = color4;
    m_sQuad.tr.colors = color4;

    if (m_pobBatchNode)
    {
        if (m_uAtlasIndex != CCSpriteIndexNotInitialized)
        {
            // With a slot, the atlas is updated now, without waiting for updateTransform.
            m_pobTextureAtlas->updateQuad(&m_sQuad, m_uAtlasIndex);
        }
        else
        {
            // Not in the atlas yet: the quad goes there with the next update.
            setDirty(true);
        }
    }
}

void CCSprite::setOpacity(GLubyte opacity)
{
    CCNodeRGBA::setOpacity(opacity);
    // The base stores the opacity; updateColor then rewrites all four vertex colours. setColor and
    // the updateDisplayed methods below follow the same path.
    updateColor();
}

void CCSprite::setColor(const ccColor3B& color3)
{
    CCNodeRGBA::setColor(color3);
    updateColor();
}

void CCSprite::setOpacityModifyRGB(bool modify)
{
    // Only a change rewrites the colours.
    if (m_bOpacityModifyRGB != modify)
    {
        m_bOpacityModifyRGB = modify;
        updateColor();
    }
}

bool CCSprite::isOpacityModifyRGB(void)
{
    return m_bOpacityModifyRGB;
}

void CCSprite::updateDisplayedColor(const ccColor3B& parentColor)
{
    CCNodeRGBA::updateDisplayedColor(parentColor);
    updateColor();
}

void CCSprite::updateDisplayedOpacity(GLubyte opacity)
{
    CCNodeRGBA::updateDisplayedOpacity(opacity);
    updateColor();
}

// -- Texture ---------------------------------------------------------------------------------

void CCSprite::updateBlendFunc(void)
{
    CCAssert(!m_pobBatchNode,
             "CCSprite: updateBlendFunc doesn't work when the sprite is rendered using a CCSpriteBatchNode");

    // An untextured sprite, or a texture without premultiplied alpha, blends with plain alpha.
    if (!m_pobTexture || !m_pobTexture->hasPremultipliedAlpha())
    {
        m_sBlendFunc.src = GL_SRC_ALPHA;
        m_sBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
        setOpacityModifyRGB(false);
    }
    else
    {
        // Uses the default pair CC_BLEND_SRC and CC_BLEND_DST, with colours premultiplied to match
        // the texture.
        m_sBlendFunc.src = CC_BLEND_SRC;
        m_sBlendFunc.dst = CC_BLEND_DST;
        setOpacityModifyRGB(true);
    }
}

void CCSprite::setTexture(CCTexture2D* texture)
{
    // A batched sprite is drawn with the batch node's texture whatever it is given.
    CCAssert(!m_pobBatchNode || (texture && m_pobBatchNode->getTexture() &&
                                 texture->getName() == m_pobBatchNode->getTexture()->getName()),
             "CCSprite: Batched sprites should use the same texture as the batchnode");

    // While batched, nothing is stored. Otherwise only a different texture is swapped in: the new
    // one is retained before the old one is released, and the blend function then follows the new
    // texture's alpha.
    if (!m_pobBatchNode && m_pobTexture != texture)
    {
        CC_SAFE_RETAIN(texture);
        CC_SAFE_RELEASE(m_pobTexture);
        m_pobTexture = texture;
        updateBlendFunc();
    }
}

CCTexture2D* CCSprite::getTexture(void)
{
    return m_pobTexture;
}

NS_CC_END
