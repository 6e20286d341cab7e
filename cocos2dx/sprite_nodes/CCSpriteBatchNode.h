#ifndef __CC_SPRITE_BATCH_NODE_H__
#define __CC_SPRITE_BATCH_NODE_H__

#include "base_nodes/CCNode.h"
#include "CCProtocols.h"
#include "cocoa/CCArray.h"
#include "textures/CCTextureAtlas.h"

NS_CC_BEGIN

#define kDefaultSpriteBatchCapacity 29

class CCSprite;

/**
 * Draws all its sprites (its children and their sprite descendants) in one draw call: every
 * sprite keeps its quad in the batch node's texture atlas, in drawing order, and only sends it
 * again when it changed. The sprites must all use the batch node's texture.
 *
 * The batch node does not visit its children: it sorts them, brings their quads up to date and
 * draws the atlas. A visitor handed to its visit is passed to its draw but never asked about the
 * batch node or its sprites.
 */
class CC_DLL CCSpriteBatchNode : public CCNode, public CCTextureProtocol
{
public:
    CCSpriteBatchNode();
    virtual ~CCSpriteBatchNode();

    inline CCTextureAtlas* getTextureAtlas(void) { return m_pobTextureAtlas; }
    inline void setTextureAtlas(CCTextureAtlas* textureAtlas)
    {
        if (textureAtlas != m_pobTextureAtlas)
        {
            CC_SAFE_RETAIN(textureAtlas);
            CC_SAFE_RELEASE(m_pobTextureAtlas);
            m_pobTextureAtlas = textureAtlas;
        }
    }

    // Every batched sprite, in the order of their quads.
    inline CCArray* getDescendants(void) { return m_pobDescendants; }

    // capacity: sprites expected (the atlas grows past it when needed).
    static CCSpriteBatchNode* createWithTexture(CCTexture2D* tex, unsigned int capacity);
    static CCSpriteBatchNode* createWithTexture(CCTexture2D* tex)
    {
        return CCSpriteBatchNode::createWithTexture(tex, kDefaultSpriteBatchCapacity);
    }
    // The image of a file (through the texture cache); NULL when it cannot be loaded.
    static CCSpriteBatchNode* create(const char* fileImage, unsigned int capacity);
    static CCSpriteBatchNode* create(const char* fileImage)
    {
        return CCSpriteBatchNode::create(fileImage, kDefaultSpriteBatchCapacity);
    }

    bool initWithTexture(CCTexture2D* tex, unsigned int capacity);
    bool initWithFile(const char* fileImage, unsigned int capacity);
    bool init();

    // Grows the atlas by a third.
    void increaseAtlasCapacity();

    void removeChildAtIndex(unsigned int index, bool doCleanup);

    // Puts a sprite's quad (and those of its children) at an atlas index, moving the rest up.
    void insertChild(CCSprite* child, unsigned int index);
    // Puts a sprite's quad (and those of its children) at the end of the atlas.
    void appendChild(CCSprite* sprite);
    // Takes a sprite's quad (and those of its children) out of the atlas; the sprite draws itself again.
    void removeSpriteFromAtlas(CCSprite* sprite);

    unsigned int rebuildIndexInOrder(CCSprite* parent, unsigned int index);
    unsigned int highestAtlasIndexInChild(CCSprite* sprite);
    unsigned int lowestAtlasIndexInChild(CCSprite* sprite);
    // The atlas index a child with a z-order takes among its brothers.
    unsigned int atlasIndexForChild(CCSprite* sprite, int z);
    // Marks the sprites for sorting on the next visit.
    void reorderBatch(bool reorder);

    // -- CCTextureProtocol -------------------------------------------------------------------

    virtual CCTexture2D* getTexture(void);
    virtual void setTexture(CCTexture2D* texture);
    virtual void setBlendFunc(ccBlendFunc blendFunc);
    virtual ccBlendFunc getBlendFunc(void);

    // -- CCNode overrides --------------------------------------------------------------------

    using CCNode::removeChild;

    virtual void visit(NodeVisitor* visitor = NULL);

    virtual void addChild(CCNode* child);
    virtual void addChild(CCNode* child, int zOrder);
    // Only sprites of the batch node's texture are taken.
    virtual void addChild(CCNode* child, int zOrder, int tag);
    virtual void reorderChild(CCNode* child, int zOrder);
    virtual void removeChild(CCNode* child, bool cleanup);
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    // Sorts the children and moves the quads into the new drawing order.
    virtual void sortAllChildren();
    virtual void draw(NodeVisitor* visitor = NULL);

protected:
    // Puts a sprite's quad at an index without adding the sprite to the scene graph.
    void insertQuadFromSprite(CCSprite* sprite, unsigned int index);
    // Sets a sprite's quad at an index without adding the sprite to the scene graph.
    void updateQuadFromSprite(CCSprite* sprite, unsigned int index);
    // Adds a sprite as a child whose quad the caller manages (its atlas index is z).
    CCSpriteBatchNode* addSpriteWithoutQuad(CCSprite* child, unsigned int z, int aTag);

private:
    void updateAtlasIndex(CCSprite* sprite, int* curIndex);
    void swap(int oldIndex, int newIndex);
    void updateBlendFunc();

protected:
    CCTextureAtlas* m_pobTextureAtlas;
    ccBlendFunc m_blendFunc;

    // Every batched sprite: children, grandchildren, ...
    CCArray* m_pobDescendants;
};

NS_CC_END

#endif
