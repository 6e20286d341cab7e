#ifndef __CC_PARTICLE_SYSTEM_QUAD_H__
#define __CC_PARTICLE_SYSTEM_QUAD_H__

#include "particle_nodes/CCParticleSystem.h"

NS_CC_BEGIN

class CCSpriteFrame;

/**
 * A particle system that draws every particle as a textured, coloured and rotated quad of its
 * size, all in one draw call; or, as a child of a CCParticleBatchNode, writes its quads into the
 * batch node's atlas and lets the batch node draw them.
 */
class CC_DLL CCParticleSystemQuad : public CCParticleSystem
{
public:
    CCParticleSystemQuad();
    virtual ~CCParticleSystemQuad();

    // A system from a property list; NULL when it cannot be made.
    static CCParticleSystemQuad* create(const char* plistFile);
    static CCParticleSystemQuad* create();
    static CCParticleSystemQuad* createWithTotalParticles(unsigned int numberOfParticles);

    // The index list: two triangles per quad.
    void initIndices();
    // Every quad shows the rectangle (in points) of the texture.
    void initTexCoordsWithRect(const CCRect& rect);
    // The frame's texture and rectangle (frames stored rotated or trimmed are not supported).
    void setDisplayFrame(CCSpriteFrame* spriteFrame);
    void setTextureWithRect(CCTexture2D* texture, const CCRect& rect);

    virtual bool initWithTotalParticles(unsigned int numberOfParticles);
    // The whole texture.
    virtual void setTexture(CCTexture2D* texture);
    virtual void updateQuadWithParticle(tCCParticle* particle, const CCPoint& newPosition);
    virtual void postStep();
    // Draws the living particles (nothing while batched).
    virtual void draw(NodeVisitor* visitor = NULL);
    // Moving into a batch node hands the quads to its atlas; leaving one makes them again.
    virtual void setBatchNode(CCParticleBatchNode* batchNode);
    // Grows the arrays when needed (not while batched) and resets the system.
    virtual void setTotalParticles(unsigned int tp);

    // The GL context was made again: the buffers are made anew on the next draw.
    void listenBackToForeground(CCObject* obj);

protected:
    void setupVBO();
    void releaseVBO();
    bool allocMemory();

    // One quad per particle, in the order of the particles.
    ccV3F_C4B_T2F_Quad* m_pQuads;
    GLushort* m_pIndices;
    // 0: vertices, 1: indices; made on the first draw.
    GLuint m_pBuffersVBO[2];
    // Quads the buffers hold room for.
    unsigned int m_uBufferCapacity;
    // Whether the quads changed since they were last uploaded.
    bool m_bQuadsDirty;
};

NS_CC_END

#endif
