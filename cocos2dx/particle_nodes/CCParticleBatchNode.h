#ifndef __CCPARTICLEBATCHNODE_H__
#define __CCPARTICLEBATCHNODE_H__

#include "base_nodes/CCNode.h"
#include "CCProtocols.h"

NS_CC_BEGIN

class CCTexture2D;
class CCTextureAtlas;
class CCParticleSystem;

#define kCCParticleDefaultCapacity 500

/**
 * Draws the particles of all its children, quad particle systems of its texture and blend
 * function, in one draw call. Each child owns a run of the atlas's quads (totalParticles of them,
 * in z-order) and writes its particles there on its update; dead particles' quads are blanked.
 *
 * The systems' own transforms are not applied: only their positions, relative to the batch node.
 * The batch node does not visit its children; a visitor handed to its visit goes to its draw and
 * is never asked about the batch node or its systems.
 */
class CC_DLL CCParticleBatchNode : public CCNode, public CCTextureProtocol
{
public:
    CCParticleBatchNode();
    virtual ~CCParticleBatchNode();

    // A NULL texture makes a batch node that takes its texture later (setTexture); it draws
    // nothing until then.
    static CCParticleBatchNode* createWithTexture(CCTexture2D* tex,
                                                  unsigned int capacity = kCCParticleDefaultCapacity);
    // The image of a file (through the texture cache); NULL when it cannot be loaded.
    static CCParticleBatchNode* create(const char* fileImage,
                                       unsigned int capacity = kCCParticleDefaultCapacity);

    bool initWithTexture(CCTexture2D* tex, unsigned int capacity);
    bool initWithFile(const char* fileImage, unsigned int capacity);

    virtual void addChild(CCNode* child);
    virtual void addChild(CCNode* child, int zOrder);
    // Only particle systems of the batch node's texture (and, after the first, its blend function).
    virtual void addChild(CCNode* child, int zOrder, int tag);

    // Makes room for a system's quads at an atlas index.
    void insertChild(CCParticleSystem* pSystem, unsigned int index);

    using CCNode::removeChild;
    virtual void removeChild(CCNode* child, bool cleanup);
    virtual void reorderChild(CCNode* child, int zOrder);
    void removeChildAtIndex(unsigned int index, bool doCleanup);
    virtual void removeAllChildrenWithCleanup(bool doCleanup);
    // Blanks a quad (a dead particle's).
    void disableParticle(unsigned int particleIndex);

    virtual void visit(NodeVisitor* visitor = NULL);
    virtual void draw(NodeVisitor* visitor = NULL);

    // -- CCTextureProtocol -------------------------------------------------------------------

    virtual CCTexture2D* getTexture(void);
    virtual void setTexture(CCTexture2D* texture);
    virtual void setBlendFunc(ccBlendFunc blendFunc);
    virtual ccBlendFunc getBlendFunc(void);

    CCTextureAtlas* getTextureAtlas() { return m_pTextureAtlas; }
    // Retained.
    void setTextureAtlas(CCTextureAtlas* atlas);

private:
    void updateAllAtlasIndexes();
    bool increaseAtlasCapacityTo(unsigned int quantity);
    // Where a child of z-order z goes among the children (after those of the same z-order).
    unsigned int searchNewPositionInChildrenForZ(int z);
    // Adds a child without lazy sorting; answers its place among the children.
    unsigned int addChildHelper(CCParticleSystem* child, int z, int aTag);
    void updateBlendFunc(void);

    CCTextureAtlas* m_pTextureAtlas;
    ccBlendFunc m_tBlendFunc;
};

NS_CC_END

#endif
