/*
 * Keeps one textured quad per particle in a CPU array, fills in its colour, corners and texture
 * coordinates as the base system moves particles, and draws the live ones from two GL buffers.
 * allocMemory and initIndices build the quad and index arrays. setupVBO copies them into a vertex
 * buffer and an index buffer on the first draw, and postStep marks the quads so that draw uploads
 * them again. Under a batch node the quads live in that node's texture atlas from m_uAtlasIndex
 * on, and this node owns no arrays or buffers. Texture rectangles become texture coordinates only
 * in initTexCoordsWithRect and then stay fixed across updates.
 */
#include "particle_nodes/CCParticleSystemQuad.h"
#include "CCDirector.h"
#include "ccMacros.h"
#include "particle_nodes/CCParticleBatchNode.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "support/CCPointExtension.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

NS_CC_BEGIN

namespace
{
// 16-bit indices reach this many quads; more are drawn in several calls.
const unsigned int kMaxQuadsPerDraw = 16384;

GLubyte toByte(float component)
{
    // Colours drift past 0..1 between updates; a byte never wraps.
    float v = component * 255.0f;
    // Example: 1.2 gives 306 and is held at 255, -0.1 gives 0, and 0.5 gives 127.5, which the cast
    // truncates to 127.
    return (GLubyte)(v <= 0 ? 0 : (v >= 255 ? 255 : v));
}
} // namespace

CCParticleSystemQuad::CCParticleSystemQuad()
    : m_pQuads(NULL), m_pIndices(NULL), m_uBufferCapacity(0), m_bQuadsDirty(false)
{
    m_pBuffersVBO[0] = m_pBuffersVBO[1] = 0;
}

CCParticleSystemQuad::~CCParticleSystemQuad()
{
    CC_SAFE_FREE(m_pQuads);
    CC_SAFE_FREE(m_pIndices);
    releaseVBO();
}

CCParticleSystemQuad* CCParticleSystemQuad::create(const char* plistFile)
{
    CCParticleSystemQuad* pRet = new CCParticleSystemQuad();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->initWithFile(plistFile))
    {
        return pRet;
    }
    // The object is already in the autorelease pool, so returning NULL leaves the pool to free it.
    return NULL;
}

CCParticleSystemQuad* CCParticleSystemQuad::create()
{
    CCParticleSystemQuad* pRet = new CCParticleSystemQuad();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->init())
    {
        return pRet;
    }
    return NULL;
}

CCParticleSystemQuad* CCParticleSystemQuad::createWithTotalParticles(unsigned int numberOfParticles)
{
    CCParticleSystemQuad* pRet = new CCParticleSystemQuad();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->initWithTotalParticles(numberOfParticles))
    {
        return pRet;
    }
    return NULL;
}

bool CCParticleSystemQuad::initWithTotalParticles(unsigned int numberOfParticles)
{
    if (!CCParticleSystem::initWithTotalParticles(numberOfParticles))
    {
        return false;
    }
    if (!allocMemory())
    {
        // Updates are unscheduled so that none runs against the NULL quad arrays.
        unscheduleUpdate();
        return false;
    }
    initIndices();
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    return true;
}

bool CCParticleSystemQuad::allocMemory()
{
    // This also runs when a system leaves a batch node, so any old arrays and GL buffers are
    // dropped first.
    CC_SAFE_FREE(m_pQuads);
    CC_SAFE_FREE(m_pIndices);
    releaseVBO();

    // Indices cover at most kMaxQuadsPerDraw quads because draw reuses the same list for every
    // chunk, while quads cover every allocated particle. Example: 20000 particles get 20000 quads
    // but only 16384 × 6 = 98304 indices.
    unsigned int indexedQuads = std::min(m_uAllocatedParticles, kMaxQuadsPerDraw);
    m_pQuads = (ccV3F_C4B_T2F_Quad*)calloc(m_uAllocatedParticles, sizeof(ccV3F_C4B_T2F_Quad));
    m_pIndices = (GLushort*)calloc((size_t)indexedQuads * 6, sizeof(GLushort));
    // On failure both pointers end up NULL, and draw and setupVBO check for that before touching
    // them.
    if (!m_pQuads || !m_pIndices)
    {
        CCLOG("cocos2d: Particle system: not enough memory");
        CC_SAFE_FREE(m_pQuads);
        CC_SAFE_FREE(m_pIndices);
        return false;
    }
    return true;
}

void CCParticleSystemQuad::initIndices()
{
    if (!m_pIndices)
    {
        return;
    }
    unsigned int indexedQuads = std::min(m_uAllocatedParticles, kMaxQuadsPerDraw);
    for (unsigned int i = 0; i < indexedQuads; ++i)
    {
        // Example: quad 2 fills indices 12 to 17 with 8, 9, 10, 11, 10, 9.
        const unsigned int i6 = i * 6;
        const unsigned int i4 = i * 4;
        // The quad's vertices are tl, bl, tr, br: triangles (tl, bl, tr) and (br, tr, bl).
        m_pIndices[i6 + 0] = (GLushort)(i4 + 0);
        m_pIndices[i6 + 1] = (GLushort)(i4 + 1);
        m_pIndices[i6 + 2] = (GLushort)(i4 + 2);
        m_pIndices[i6 + 5] = (GLushort)(i4 + 1);
        m_pIndices[i6 + 4] = (GLushort)(i4 + 2);
        m_pIndices[i6 + 3] = (GLushort)(i4 + 3);
    }
}

void CCParticleSystemQuad::initTexCoordsWithRect(const CCRect& pointRect)
{
    // Points to pixels.
    CCRect rect = CC_RECT_POINTS_TO_PIXELS(pointRect);

    // The divisor is the texture's pixel size, or the rectangle's own size when there is no
    // texture.
    GLfloat wide = (GLfloat)pointRect.size.width;
    GLfloat high = (GLfloat)pointRect.size.height;
    if (m_pTexture)
    {
        wide = (GLfloat)m_pTexture->getPixelsWide();
        high = (GLfloat)m_pTexture->getPixelsHigh();
    }
    // A zero size would divide by zero, so the quads are left as they are.
    if (wide <= 0 || high <= 0)
    {
        return;
    }

    // Example: a 32×32 pixel rectangle at (32, 0) in a 128×64 texture gives u from 0.25 to 0.5 and
    // v from 0 to 0.5, and then the swap makes top 0 and bottom 0.5.
    GLfloat left = rect.origin.x / wide;
    GLfloat bottom = rect.origin.y / high;
    GLfloat right = left + rect.size.width / wide;
    GLfloat top = bottom + rect.size.height / high;
    // Texture rows run from the top of the image.
    CC_SWAP(top, bottom, float);

    ccV3F_C4B_T2F_Quad* quads = NULL;
    unsigned int start = 0, end = 0;
    // When batched, the system's quads are the run of m_uTotalParticles atlas entries that starts
    // at m_uAtlasIndex.
    if (m_pBatchNode)
    {
        quads = m_pBatchNode->getTextureAtlas()->getQuads();
        start = m_uAtlasIndex;
        end = m_uAtlasIndex + m_uTotalParticles;
    }
    else
    {
        quads = m_pQuads;
        start = 0;
        end = m_uTotalParticles;
    }
    if (!quads)
    {
        return;
    }

    // Every quad gets the coordinates, living or not, because updateQuadWithParticle rewrites only
    // colours and corners.
    for (unsigned int i = start; i < end; i++)
    {
        quads[i].bl.texCoords.u = left;
        quads[i].bl.texCoords.v = bottom;
        quads[i].br.texCoords.u = right;
        quads[i].br.texCoords.v = bottom;
        quads[i].tl.texCoords.u = left;
        quads[i].tl.texCoords.v = top;
        quads[i].tr.texCoords.u = right;
        quads[i].tr.texCoords.v = top;
    }
    m_bQuadsDirty = true;
}

void CCParticleSystemQuad::setTextureWithRect(CCTexture2D* texture, const CCRect& rect)
{
    if (!texture)
    {
        return;
    }
    // Only the rectangle changes when the texture is the same.
    if (!m_pTexture || texture->getName() != m_pTexture->getName())
    {
        CCParticleSystem::setTexture(texture);
    }
    initTexCoordsWithRect(rect);
}

void CCParticleSystemQuad::setTexture(CCTexture2D* texture)
{
    if (!texture)
    {
        return;
    }
    const CCSize& s = texture->getContentSize();
    // The rectangle is the content size in points, and initTexCoordsWithRect converts it to
    // pixels.
    setTextureWithRect(texture, CCRectMake(0, 0, s.width, s.height));
}

void CCParticleSystemQuad::setDisplayFrame(CCSpriteFrame* spriteFrame)
{
    if (!spriteFrame)
    {
        return;
    }
    CCAssert(spriteFrame->getOffsetInPixels().equals(CCPointZero),
             "QuadParticle only supports SpriteFrames with no offsets");
    // A frame on the current texture changes only the coordinates; otherwise setTextureWithRect
    // also swaps the texture.
    if (!m_pTexture || spriteFrame->getTexture()->getName() != m_pTexture->getName())
    {
        setTextureWithRect(spriteFrame->getTexture(), spriteFrame->getRect());
    }
    else
    {
        initTexCoordsWithRect(spriteFrame->getRect());
    }
}

void CCParticleSystemQuad::updateQuadWithParticle(tCCParticle* particle, const CCPoint& newPosition)
{
    ccV3F_C4B_T2F_Quad* quad = NULL;
    if (m_pBatchNode)
    {
        ccV3F_C4B_T2F_Quad* batchQuads = m_pBatchNode->getTextureAtlas()->getQuads();
        // The particle's atlasIndex counts from the system's first atlas slot.
        quad = &(batchQuads[m_uAtlasIndex + particle->atlasIndex]);
    }
    else
    {
        // Unbatched, the slot is m_uParticleIdx, so the quads follow the order of the particles.
        quad = &(m_pQuads[m_uParticleIdx]);
    }

    ccColor4B color;
    // With m_bOpacityModifyRGB the colour is multiplied by alpha. Example: red 1.0 at alpha 0.5
    // gives red 127 and alpha 127.
    if (m_bOpacityModifyRGB)
    {
        color =
            ccc4(toByte(particle->color.r * particle->color.a), toByte(particle->color.g * particle->color.a),
                 toByte(particle->color.b * particle->color.a), toByte(particle->color.a));
    }
    else
    {
        color = ccc4(toByte(particle->color.r), toByte(particle->color.g), toByte(particle->color.b),
                     toByte(particle->color.a));
    }
    quad->bl.colors = color;
    quad->br.colors = color;
    quad->tl.colors = color;
    quad->tr.colors = color;

    // vertices
    GLfloat size_2 = particle->size / 2;
    GLfloat x = newPosition.x;
    GLfloat y = newPosition.y;
    // A rotation of zero takes the axis-aligned path below and needs no sine or cosine.
    if (particle->rotation)
    {
        GLfloat x1 = -size_2;
        GLfloat y1 = -size_2;
        GLfloat x2 = size_2;
        GLfloat y2 = size_2;
        // Clockwise degrees.
        GLfloat r = (GLfloat)-CC_DEGREES_TO_RADIANS(particle->rotation);
        GLfloat cr = cosf(r);
        GLfloat sr = sinf(r);
        // Each corner offset of ±size/2 is rotated by r and moved to the particle's position.
        // Example: at 90 degrees, r is -π/2, cos is 0 and sin is -1, so the offset (-s, -s)
        // becomes (-s, +s), and the bottom-left corner ends at the top left, a clockwise quarter
        // turn.
        GLfloat ax = x1 * cr - y1 * sr + x;
        GLfloat ay = x1 * sr + y1 * cr + y;
        GLfloat bx = x2 * cr - y1 * sr + x;
        GLfloat by = x2 * sr + y1 * cr + y;
        GLfloat cx = x2 * cr - y2 * sr + x;
        GLfloat cy = x2 * sr + y2 * cr + y;
        GLfloat dx = x1 * cr - y2 * sr + x;
        GLfloat dy = x1 * sr + y2 * cr + y;

        // a, b, c and d are the rotated bl, br, tr and tl corners, in the same layout as the
        // unrotated branch.
        quad->bl.vertices = vertex3(ax, ay, 0);
        quad->br.vertices = vertex3(bx, by, 0);
        quad->tl.vertices = vertex3(dx, dy, 0);
        quad->tr.vertices = vertex3(cx, cy, 0);
    }
    else
    {
        quad->bl.vertices = vertex3(x - size_2, y - size_2, 0);
        quad->br.vertices = vertex3(x + size_2, y - size_2, 0);
        quad->tl.vertices = vertex3(x - size_2, y + size_2, 0);
        quad->tr.vertices = vertex3(x + size_2, y + size_2, 0);
    }
}

void CCParticleSystemQuad::postStep()
{
    // Uploaded by the next draw, once per frame at most.
    m_bQuadsDirty = true;
}

void CCParticleSystemQuad::setupVBO()
{
    releaseVBO();
    if (!m_pQuads || !m_pIndices)
    {
        return;
    }
    glGenBuffers(2, &m_pBuffersVBO[0]);

    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    // The whole quad array is sent here, which is why the dirty flag is cleared at the end; later
    // draws send only the live quads with glBufferSubData.
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(sizeof(m_pQuads[0]) * m_uAllocatedParticles), m_pQuads,
                 GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    unsigned int indexedQuads = std::min(m_uAllocatedParticles, kMaxQuadsPerDraw);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(sizeof(m_pIndices[0]) * indexedQuads * 6), m_pIndices,
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    // draw compares this with m_uAllocatedParticles to see whether the arrays have grown since the
    // buffers were made.
    m_uBufferCapacity = m_uAllocatedParticles;
    m_bQuadsDirty = false;
}

void CCParticleSystemQuad::releaseVBO()
{
    // With no buffers, as in the destructor of a system that never drew, no GL call is made.
    if (m_pBuffersVBO[0] || m_pBuffersVBO[1])
    {
        glDeleteBuffers(2, &m_pBuffersVBO[0]);
    }
    m_pBuffersVBO[0] = m_pBuffersVBO[1] = 0;
    m_uBufferCapacity = 0;
}

void CCParticleSystemQuad::listenBackToForeground(CCObject* obj)
{
    CC_UNUSED_PARAM(obj);
    // The old buffer names died with the old context.
    m_pBuffersVBO[0] = m_pBuffersVBO[1] = 0;
    m_uBufferCapacity = 0;
}

void CCParticleSystemQuad::draw(NodeVisitor* visitor)
{
    CC_UNUSED_PARAM(visitor);
    CCAssert(!m_pBatchNode, "draw should not be called when added to a particleBatchNode");
    // Release builds drop the assertion, so a batched system also returns here. Nothing is drawn
    // without a texture, a shader, quads or live particles.
    if (m_pBatchNode || !m_pTexture || !m_pShaderProgram || !m_pQuads || m_uParticleIdx == 0)
    {
        return;
    }

    CC_NODE_DRAW_SETUP();

    ccGLBindTexture2D(m_pTexture->getName());
    ccGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);

    if (!m_pBuffersVBO[0] || m_uBufferCapacity != m_uAllocatedParticles)
    {
        setupVBO();
    }
    // m_uParticleIdx is capped at the array size, so the upload and the draws stay inside the
    // quads.
    unsigned int count = std::min(m_uParticleIdx, m_uAllocatedParticles);

    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    // Only the first count quads are sent, since those are the only ones drawn.
    if (m_bQuadsDirty)
    {
        glBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)(sizeof(m_pQuads[0]) * count), m_pQuads);
        m_bQuadsDirty = false;
    }

    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);

    const GLsizei kVertexSize = sizeof(ccV3F_C4B_T2F);
    // Each pass moves the attribute pointers to quad first and reuses the index list, which starts
    // at 0. Example: 20000 live quads are drawn as 16384, then as 3616 starting 16384 quads into
    // the buffer.
    for (unsigned int first = 0; first < count; first += kMaxQuadsPerDraw)
    {
        unsigned int n = std::min(kMaxQuadsPerDraw, count - first);
        size_t base = sizeof(ccV3F_C4B_T2F_Quad) * first;
        glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, kVertexSize,
                              (GLvoid*)(base + offsetof(ccV3F_C4B_T2F, vertices)));
        glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, kVertexSize,
                              (GLvoid*)(base + offsetof(ccV3F_C4B_T2F, colors)));
        glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, kVertexSize,
                              (GLvoid*)(base + offsetof(ccV3F_C4B_T2F, texCoords)));
        glDrawElements(GL_TRIANGLES, (GLsizei)n * 6, GL_UNSIGNED_SHORT, (GLvoid*)0);
        CC_INCREMENT_GL_DRAWS(1);
    }

    // Nodes that draw from client memory expect no buffer to be bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void CCParticleSystemQuad::setTotalParticles(unsigned int tp)
{
    if (tp == 0 || tp > kMaxParticles)
    {
        CCLOG("cocos2d: Particle system: %u particles are not accepted (1 to %u)", tp, kMaxParticles);
        return;
    }
    if (m_pBatchNode && tp != m_uTotalParticles)
    {
        // The batch node's atlas holds a fixed run of quads for the system.
        CCLOG("cocos2d: Particle system: a batched system keeps its number of particles");
        return;
    }
    // Growing allocates all three arrays before it frees any, so a failed calloc leaves the old
    // ones in use. Shrinking only lowers m_uTotalParticles and keeps the larger arrays.
    if (tp > m_uAllocatedParticles)
    {
        tCCParticle* particles = (tCCParticle*)calloc(tp, sizeof(tCCParticle));
        ccV3F_C4B_T2F_Quad* quads = (ccV3F_C4B_T2F_Quad*)calloc(tp, sizeof(ccV3F_C4B_T2F_Quad));
        GLushort* indices = (GLushort*)calloc((size_t)std::min(tp, kMaxQuadsPerDraw) * 6, sizeof(GLushort));
        if (!particles || !quads || !indices)
        {
            free(particles);
            free(quads);
            free(indices);
            CCLOG("cocos2d: Particle system: out of memory");
            return;
        }
        if (m_pParticles)
        {
            // Only the m_uParticleCount live particles are copied, and the rest of the new array
            // stays zeroed.
            std::copy(m_pParticles, m_pParticles + m_uParticleCount, particles);
        }
        free(m_pParticles);
        free(m_pQuads);
        free(m_pIndices);
        m_pParticles = particles;
        m_pQuads = quads;
        m_pIndices = indices;

        m_uAllocatedParticles = tp;
        m_uTotalParticles = tp;

        initIndices();
        // The buffers are sized for the old count, and releasing them makes the next draw call
        // setupVBO.
        releaseVBO();
        // The new quads need the texture's coordinates too.
        if (m_pTexture)
        {
            const CCSize& s = m_pTexture->getContentSize();
            initTexCoordsWithRect(CCRectMake(0, 0, s.width, s.height));
        }
    }
    else
    {
        m_uTotalParticles = tp;
    }
    resetSystem();
}

void CCParticleSystemQuad::setBatchNode(CCParticleBatchNode* batchNode)
{
    if (m_pBatchNode == batchNode)
    {
        return;
    }
    // The old node is saved before the base class switches, because the branches below depend on
    // where the system came from.
    CCParticleBatchNode* oldBatch = m_pBatchNode;
    CCParticleSystem::setBatchNode(batchNode);

    // Leaving a batch node rebuilds the system's own arrays, and joining one while unbatched hands
    // the quads to the atlas. A move from one batch node straight to another takes neither branch.
    if (!batchNode)
    {
        // Drawing itself again: quads of its own.
        if (allocMemory())
        {
            initIndices();
            if (oldBatch && oldBatch->getTexture())
            {
                // Same texture: only the coordinates of the new quads.
                const CCSize& s = oldBatch->getTexture()->getContentSize();
                setTextureWithRect(oldBatch->getTexture(), CCRectMake(0, 0, s.width, s.height));
            }
        }
        updateBlendFunc();
    }
    else if (!oldBatch)
    {
        // The quads move into the batch node's atlas.
        CCTextureAtlas* atlas = m_pBatchNode->getTextureAtlas();
        // The copy happens only if the system's run of quads fits in the atlas; either way the
        // system's own arrays and buffers are freed afterwards.
        if (m_pQuads && atlas && m_uAtlasIndex + m_uTotalParticles <= atlas->getCapacity())
        {
            ccV3F_C4B_T2F_Quad* batchQuads = atlas->getQuads();
            memcpy(&batchQuads[m_uAtlasIndex], m_pQuads, m_uTotalParticles * sizeof(m_pQuads[0]));
        }
        CC_SAFE_FREE(m_pQuads);
        CC_SAFE_FREE(m_pIndices);
        releaseVBO();
    }
}

NS_CC_END
