#include "CCDrawNode.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "support/CCPointExtension.h"
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <vector>

NS_CC_BEGIN

namespace
{
const unsigned int kInitialCapacity = 512;

inline ccV2F_C4B_T2F vertexAt(const CCPoint& pos, const ccColor4B& color, float u, float v)
{
    ccV2F_C4B_T2F out;
    out.vertices = vertex2(pos.x, pos.y);
    out.colors = color;
    out.texCoords = tex2(u, v);
    return out;
}

inline CCPoint unitOr(const CCPoint& v, const CCPoint& fallback)
{
    float len = sqrtf(v.x * v.x + v.y * v.y);
    return len > 0.0f ? CCPoint(v.x / len, v.y / len) : fallback;
}
} // namespace

CCDrawNode* CCDrawNode::create()
{
    CCDrawNode* pRet = new CCDrawNode();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->init())
    {
        return pRet;
    }
    return NULL;
}

CCDrawNode::CCDrawNode() : m_uBufferCapacity(0), m_nBufferCount(0), m_pBuffer(NULL)
{
    m_sBlendFunc.src = CC_BLEND_SRC;
    m_sBlendFunc.dst = CC_BLEND_DST;
}

CCDrawNode::~CCDrawNode()
{
    free(m_pBuffer);
    m_pBuffer = NULL;
}

bool CCDrawNode::init()
{
    if (!CCNode::init())
    {
        return false;
    }
    m_sBlendFunc.src = CC_BLEND_SRC;
    m_sBlendFunc.dst = CC_BLEND_DST;
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionLengthTexureColor));
    ensureCapacity(kInitialCapacity);
    return m_pBuffer != NULL;
}

void CCDrawNode::ensureCapacity(unsigned int count)
{
    if (m_nBufferCount + count <= m_uBufferCapacity)
    {
        return;
    }
    unsigned int capacity = m_uBufferCapacity + (m_uBufferCapacity > count ? m_uBufferCapacity : count);
    ccV2F_C4B_T2F* grown = (ccV2F_C4B_T2F*)realloc(m_pBuffer, capacity * sizeof(ccV2F_C4B_T2F));
    if (grown)
    {
        m_pBuffer = grown;
        m_uBufferCapacity = capacity;
    }
}

void CCDrawNode::render()
{
    if (m_nBufferCount == 0)
    {
        return;
    }
    // Vertices come from client memory: no buffer object may be bound for that.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    const GLsizei stride = sizeof(ccV2F_C4B_T2F);
    const char* base = reinterpret_cast<const char*>(m_pBuffer);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ccV2F_C4B_T2F, vertices));
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          base + offsetof(ccV2F_C4B_T2F, colors));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ccV2F_C4B_T2F, texCoords));
    glDrawArrays(GL_TRIANGLES, 0, (GLsizei)m_nBufferCount);
    CC_INCREMENT_GL_DRAWS(1);
}

void CCDrawNode::draw(NodeVisitor* visitor)
{
    CC_UNUSED_PARAM(visitor);
    // No program means no GL context when the node was made: nothing can be drawn.
    if (!m_pShaderProgram || m_nBufferCount == 0)
    {
        return;
    }
    CC_NODE_DRAW_SETUP();
    ccGLBlendFunc(m_sBlendFunc.src, m_sBlendFunc.dst);
    render();
}

void CCDrawNode::drawDot(const CCPoint& pos, float radius, const ccColor4F& color)
{
    ensureCapacity(6);
    if (m_nBufferCount + 6 > m_uBufferCapacity)
    {
        return;
    }
    ccColor4B c = ccc4BFromccc4F(color);
    ccV2F_C4B_T2F bl = vertexAt(ccp(pos.x - radius, pos.y - radius), c, -1, -1);
    ccV2F_C4B_T2F tl = vertexAt(ccp(pos.x - radius, pos.y + radius), c, -1, 1);
    ccV2F_C4B_T2F tr = vertexAt(ccp(pos.x + radius, pos.y + radius), c, 1, 1);
    ccV2F_C4B_T2F br = vertexAt(ccp(pos.x + radius, pos.y - radius), c, 1, -1);
    ccV2F_C4B_T2F* out = m_pBuffer + m_nBufferCount;
    out[0] = bl;
    out[1] = tl;
    out[2] = tr;
    out[3] = bl;
    out[4] = tr;
    out[5] = br;
    m_nBufferCount += 6;
}

void CCDrawNode::drawSegment(const CCPoint& from, const CCPoint& to, float radius, const ccColor4F& color)
{
    ensureCapacity(18);
    if (m_nBufferCount + 18 > m_uBufferCapacity)
    {
        return;
    }
    ccColor4B c = ccc4BFromccc4F(color);
    // Along the segment and across it; a segment of no length is a dot.
    CCPoint t = unitOr(ccpSub(to, from), ccp(1, 0));
    CCPoint n = ccp(-t.y, t.x);
    CCPoint tr = ccpMult(t, radius);
    CCPoint nr = ccpMult(n, radius);

    // Three quads: the cap behind `from`, the body, the cap beyond `to`. The first texture
    // coordinate runs -1..0 over the first cap, stays 0 over the body and runs 0..1 over the
    // last cap; the second runs -1..1 across. The program drops what lies beyond length 1.
    CCPoint p[4] = {ccpSub(from, tr), from, to, ccpAdd(to, tr)};
    float u[4] = {-1, 0, 0, 1};
    ccV2F_C4B_T2F* out = m_pBuffer + m_nBufferCount;
    for (int q = 0; q < 3; q++)
    {
        ccV2F_C4B_T2F a0 = vertexAt(ccpSub(p[q], nr), c, u[q], -1);
        ccV2F_C4B_T2F a1 = vertexAt(ccpAdd(p[q], nr), c, u[q], 1);
        ccV2F_C4B_T2F b0 = vertexAt(ccpSub(p[q + 1], nr), c, u[q + 1], -1);
        ccV2F_C4B_T2F b1 = vertexAt(ccpAdd(p[q + 1], nr), c, u[q + 1], 1);
        *out++ = a0;
        *out++ = a1;
        *out++ = b1;
        *out++ = a0;
        *out++ = b1;
        *out++ = b0;
    }
    m_nBufferCount += 18;
}

void CCDrawNode::drawPolygon(CCPoint* verts, unsigned int count, const ccColor4F& fillColor,
                             float borderWidth, const ccColor4F& borderColor)
{
    // A polygon needs three corners; fewer would make the fill's triangle count wrap around.
    if (!verts || count < 3)
    {
        return;
    }

    // Edge normals pointing out of the polygon whatever its winding.
    float area2 = 0;
    for (unsigned int i = 0; i < count; i++)
    {
        const CCPoint& a = verts[i];
        const CCPoint& b = verts[(i + 1) % count];
        area2 += a.x * b.y - b.x * a.y;
    }
    float outward = area2 > 0 ? -1.0f : 1.0f;

    std::vector<CCPoint> edgeNormal(count);
    for (unsigned int i = 0; i < count; i++)
    {
        CCPoint d = unitOr(ccpSub(verts[(i + 1) % count], verts[i]), CCPointZero);
        edgeNormal[i] = ccp(-d.y * outward, d.x * outward);
    }
    // Per corner, the offset that moves both adjoining edges out by one unit (a miter).
    std::vector<CCPoint> miter(count);
    for (unsigned int i = 0; i < count; i++)
    {
        const CCPoint& n1 = edgeNormal[(i + count - 1) % count];
        const CCPoint& n2 = edgeNormal[i];
        float denom = 1.0f + ccpDot(n1, n2);
        miter[i] = denom > 1e-3f ? ccpMult(ccpAdd(n1, n2), 1.0f / denom) : n2;
    }

    bool outline = borderColor.a > 0.0f && borderWidth > 0.0f;
    // Without a border the fill stops half a unit inside and a band of half a unit on each
    // side of the edges finishes it, as the border would.
    float band = outline ? borderWidth : 0.5f;
    float inset = outline ? 0.0f : 0.5f;
    ccColor4B fill = ccc4BFromccc4F(fillColor);
    ccColor4B edge = outline ? ccc4BFromccc4F(borderColor) : fill;

    unsigned int vertexCount = 3 * (count - 2) + 6 * count;
    ensureCapacity(vertexCount);
    if (m_nBufferCount + vertexCount > m_uBufferCapacity)
    {
        return;
    }
    ccV2F_C4B_T2F* out = m_pBuffer + m_nBufferCount;

    CCPoint first = ccpSub(verts[0], ccpMult(miter[0], inset));
    for (unsigned int i = 1; i + 1 < count; i++)
    {
        *out++ = vertexAt(first, fill, 0, 0);
        *out++ = vertexAt(ccpSub(verts[i], ccpMult(miter[i], inset)), fill, 0, 0);
        *out++ = vertexAt(ccpSub(verts[i + 1], ccpMult(miter[i + 1], inset)), fill, 0, 0);
    }

    for (unsigned int i = 0; i < count; i++)
    {
        unsigned int j = (i + 1) % count;
        const CCPoint& n = edgeNormal[i];
        CCPoint inner0 = ccpSub(verts[i], ccpMult(miter[i], band));
        CCPoint inner1 = ccpSub(verts[j], ccpMult(miter[j], band));
        CCPoint outer0 = ccpAdd(verts[i], ccpMult(miter[i], band));
        CCPoint outer1 = ccpAdd(verts[j], ccpMult(miter[j], band));
        *out++ = vertexAt(inner0, edge, -n.x, -n.y);
        *out++ = vertexAt(inner1, edge, -n.x, -n.y);
        *out++ = vertexAt(outer1, edge, n.x, n.y);
        *out++ = vertexAt(inner0, edge, -n.x, -n.y);
        *out++ = vertexAt(outer0, edge, n.x, n.y);
        *out++ = vertexAt(outer1, edge, n.x, n.y);
    }
    m_nBufferCount += vertexCount;
}

void CCDrawNode::clear()
{
    m_nBufferCount = 0;
}

ccBlendFunc CCDrawNode::getBlendFunc() const
{
    return m_sBlendFunc;
}

void CCDrawNode::setBlendFunc(const ccBlendFunc& blendFunc)
{
    m_sBlendFunc = blendFunc;
}

NS_CC_END
