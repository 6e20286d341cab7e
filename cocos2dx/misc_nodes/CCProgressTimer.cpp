/*
 * Draws part of a sprite's image from its own vertex array. The shape setters (percentage, type,
 * direction, midpoint, bar change rate, sprite) call updateProgress, which rebuilds the array
 * through updateRadial or updateBar. Draw then sends that array to GL as one fan or as one or two
 * strips. Shapes are worked out in the sprite's unit square and turned into positions and texture
 * coordinates by interpolating the sprite's quad corners. The array is reallocated only when its
 * vertex count changes, and freeVertexData forces a rebuild on the next update. Nothing is built
 * while the timer has no sprite.
 */
#include "CCProgressTimer.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "support/CCPointExtension.h"
#include "textures/CCTexture2D.h"
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdlib>

NS_CC_BEGIN

namespace
{
const float kTwoPi = 6.28318530718f;

template <typename T> T bilinear(const T& bl, const T& br, const T& tl, const T& tr, float ax, float ay);

template <>
ccTex2F bilinear(const ccTex2F& bl, const ccTex2F& br, const ccTex2F& tl, const ccTex2F& tr, float ax,
                 float ay)
{
    // Interpolates along the bottom and top edges by ax, then between those two results by ay. ax
    // = ay = 0.5 gives the average of the four corners; (0, 0) gives bl and (1, 1) gives tr.
    float bu = bl.u + (br.u - bl.u) * ax, bv = bl.v + (br.v - bl.v) * ax;
    float tu = tl.u + (tr.u - tl.u) * ax, tv = tl.v + (tr.v - tl.v) * ax;
    return tex2(bu + (tu - bu) * ay, bv + (tv - bv) * ay);
}

template <>
ccVertex3F bilinear(const ccVertex3F& bl, const ccVertex3F& br, const ccVertex3F& tl, const ccVertex3F& tr,
                    float ax, float ay)
{
    float bx = bl.x + (br.x - bl.x) * ax, by = bl.y + (br.y - bl.y) * ax;
    float tx = tl.x + (tr.x - tl.x) * ax, ty = tl.y + (tr.y - tl.y) * ax;
    // Same interpolation as the texture version; z is set to 0 because the vertex array holds 2D
    // positions.
    return vertex3(bx + (tx - bx) * ay, by + (ty - by) * ay, 0);
}

// Angle from straight up to the direction, growing clockwise (counter-clockwise when
// reversed), in 0..2pi.
float sweepAngle(const CCPoint& d, bool reverse)
{
    // E.g. d = (0, -1) gives pi, and d = (-1, 0) gives -pi/2, which is moved into range as 3pi/2.
    // Reversed, (-1, 0) gives pi/2.
    float a = atan2f(reverse ? -d.x : d.x, d.y);
    return a < 0 ? a + kTwoPi : a;
}
} // namespace

CCProgressTimer::CCProgressTimer()
    : m_eType(kCCProgressTimerTypeRadial), m_fPercentage(0.0f), m_pSprite(NULL), m_nVertexDataCount(0),
      m_pVertexData(NULL), m_tMidpoint(0, 0), m_tBarChangeRate(0, 0), m_bReverseDirection(false)
{
}

CCProgressTimer::~CCProgressTimer(void)
{
    freeVertexData();
    CC_SAFE_RELEASE(m_pSprite);
}

CCProgressTimer* CCProgressTimer::create(CCSprite* sp)
{
    CCProgressTimer* pProgressTimer = new CCProgressTimer();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pProgressTimer->autorelease();
    // Returns NULL when init fails; the pool then frees the object.
    if (pProgressTimer->initWithSprite(sp))
    {
        return pProgressTimer;
    }
    return NULL;
}

bool CCProgressTimer::initWithSprite(CCSprite* sp)
{
    // A NULL sprite fails here, before any state is set.
    if (!sp || !CCNodeRGBA::init())
    {
        return false;
    }
    // These setters run before setSprite, find no sprite and leave updateProgress doing nothing.
    // setSprite then builds the first shape from the values they stored.
    setPercentage(0.0f);
    freeVertexData();
    setAnchorPoint(ccp(0.5f, 0.5f));
    m_eType = kCCProgressTimerTypeRadial;
    m_bReverseDirection = false;
    setMidpoint(ccp(0.5f, 0.5f));
    setBarChangeRate(ccp(1, 1));
    setSprite(sp);
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    return true;
}

void CCProgressTimer::freeVertexData()
{
    free(m_pVertexData);
    m_pVertexData = NULL;
    m_nVertexDataCount = 0;
}

void CCProgressTimer::setPercentage(float fPercentage)
{
    // Clamped first, so 150 is stored as 100 and -5 as 0.
    if (fPercentage < 0)
    {
        fPercentage = 0;
    }
    else if (fPercentage > 100)
    {
        fPercentage = 100;
    }
    // Also rebuilds when there is no array, e.g. after freeVertexData, even if the value is
    // unchanged.
    if (m_fPercentage != fPercentage || !m_pVertexData)
    {
        m_fPercentage = fPercentage;
        updateProgress();
    }
}

void CCProgressTimer::setSprite(CCSprite* pSprite)
{
    if (m_pSprite == pSprite)
    {
        return;
    }
    CC_SAFE_RETAIN(pSprite);
    CC_SAFE_RELEASE(m_pSprite);
    m_pSprite = pSprite;
    // A NULL sprite gives a zero content size, and updateProgress then builds nothing.
    setContentSize(m_pSprite ? m_pSprite->getContentSize() : CCSizeZero);
    // The shape depends on the sprite's quad: rebuild it whole.
    freeVertexData();
    updateProgress();
}

void CCProgressTimer::setType(CCProgressTimerType type)
{
    if (type != m_eType)
    {
        freeVertexData();
        m_eType = type;
        updateProgress();
    }
}

void CCProgressTimer::setReverseDirection(bool bReverse)
{
    if (m_bReverseDirection != bReverse)
    {
        m_bReverseDirection = bReverse;
        // The reversed bar needs twice the vertices: never reuse the old array.
        freeVertexData();
        updateProgress();
    }
}

void CCProgressTimer::setReverseProgress(bool reverse)
{
    setReverseDirection(reverse);
}

CCPoint CCProgressTimer::getMidpoint()
{
    return m_tMidpoint;
}

void CCProgressTimer::setMidpoint(CCPoint midPoint)
{
    // Each axis is clamped to 0..1, so (1.5, -0.2) becomes (1, 0).
    m_tMidpoint = ccpClamp(midPoint, CCPointZero, ccp(1, 1));
    updateProgress();
}

void CCProgressTimer::setBarChangeRate(CCPoint rate)
{
    // Not clamped; updateBar uses it as given.
    m_tBarChangeRate = rate;
    updateProgress();
}

void CCProgressTimer::setAnchorPoint(const CCPoint& anchorPoint)
{
    CCNodeRGBA::setAnchorPoint(anchorPoint);
}

void CCProgressTimer::setColor(const ccColor3B& color)
{
    // The colour lives on the sprite. updateColor copies it from the sprite's quad into every
    // vertex.
    if (m_pSprite)
    {
        m_pSprite->setColor(color);
    }
    updateColor();
}

const ccColor3B& CCProgressTimer::getColor()
{
    return m_pSprite ? m_pSprite->getColor() : CCNodeRGBA::getColor();
}

void CCProgressTimer::setOpacity(GLubyte opacity)
{
    if (m_pSprite)
    {
        m_pSprite->setOpacity(opacity);
    }
    updateColor();
}

GLubyte CCProgressTimer::getOpacity()
{
    return m_pSprite ? m_pSprite->getOpacity() : CCNodeRGBA::getOpacity();
}

void CCProgressTimer::updateColor(void)
{
    // There is nothing to colour before the first build or without a sprite.
    if (!m_pSprite || !m_pVertexData)
    {
        return;
    }
    // Every vertex gets one colour, taken from the quad's top-left corner.
    ccColor4B color = m_pSprite->getQuad().tl.colors;
    for (int i = 0; i < m_nVertexDataCount; i++)
    {
        m_pVertexData[i].colors = color;
    }
}

ccTex2F CCProgressTimer::textureCoordFromAlphaPoint(CCPoint alpha)
{
    if (!m_pSprite)
    {
        return tex2(0, 0);
    }
    // Through the quad's four corners, so rotated and flipped frames come out right.
    ccV3F_C4B_T2F_Quad quad = m_pSprite->getQuad();
    return bilinear(quad.bl.texCoords, quad.br.texCoords, quad.tl.texCoords, quad.tr.texCoords, alpha.x,
                    alpha.y);
}

ccVertex2F CCProgressTimer::vertexFromAlphaPoint(CCPoint alpha)
{
    if (!m_pSprite)
    {
        return vertex2(0, 0);
    }
    ccV3F_C4B_T2F_Quad quad = m_pSprite->getQuad();
    ccVertex3F v =
        bilinear(quad.bl.vertices, quad.br.vertices, quad.tl.vertices, quad.tr.vertices, alpha.x, alpha.y);
    return vertex2(v.x, v.y);
}

void CCProgressTimer::updateProgress(void)
{
    if (!m_pSprite)
    {
        return;
    }
    if (m_eType == kCCProgressTimerTypeRadial)
    {
        updateRadial();
    }
    else
    {
        updateBar();
    }
}

void CCProgressTimer::updateRadial(void)
{
    // alpha is the fraction shown and sweep its angle, so 25% gives a quarter turn, pi/2.
    float alpha = m_fPercentage / 100.0f;
    const CCPoint mid = m_tMidpoint;
    const CCPoint topMid = ccp(mid.x, 1.0f);
    const float sweep = kTwoPi * alpha;

    // Where the sweep's edge leaves the unit square, going out from the midpoint.
    CCPoint hit = topMid;
    // Only a partial sweep needs the edge point. At 0% nothing is drawn, and at 100% the fan
    // closes back at topMid.
    if (alpha > 0.0f && alpha < 1.0f)
    {
        // The direction at angle sweep, measured clockwise from up and mirrored when reversed.
        CCPoint d = ccp(sinf(sweep), cosf(sweep));
        if (m_bReverseDirection)
        {
            d.x = -d.x;
        }
        // t is the distance along d to the nearest side the ray heads for. Components within 1e-6
        // of zero are skipped, since the ray then runs along that side. Example: midpoint (0.5,
        // 0.5) at 25% gives d = (1, ~0); only the x test applies, t = 0.5, and hit is (1, 0.5),
        // the middle of the right side.
        float t = FLT_MAX;
        if (d.x > 1e-6f)
        {
            t = std::min(t, (1.0f - mid.x) / d.x);
        }
        else if (d.x < -1e-6f)
        {
            t = std::min(t, -mid.x / d.x);
        }
        if (d.y > 1e-6f)
        {
            t = std::min(t, (1.0f - mid.y) / d.y);
        }
        else if (d.y < -1e-6f)
        {
            t = std::min(t, -mid.y / d.y);
        }
        hit = ccpAdd(mid, ccpMult(d, t));
    }

    // The corners the sweep has passed, in the order it meets them.
    static const CCPoint kClockwise[4] = {CCPoint(1, 1), CCPoint(1, 0), CCPoint(0, 0), CCPoint(0, 1)};
    static const CCPoint kCounterClockwise[4] = {CCPoint(0, 1), CCPoint(0, 0), CCPoint(1, 0), CCPoint(1, 1)};
    // Clockwise starts top-right and reversed starts top-left. For any midpoint in the square,
    // each list is in order of growing sweepAngle, so passed comes out in the order the fan needs.
    const CCPoint* corners = m_bReverseDirection ? kCounterClockwise : kClockwise;
    CCPoint passed[4];
    int passedCount = 0;
    for (int i = 0; i < 4; i++)
    {
        CCPoint d = ccpSub(corners[i], mid);
        // A corner at the midpoint has no direction and adds nothing to the fan.
        if (d.x == 0 && d.y == 0)
        {
            continue;
        }
        // A corner is passed once its angle is below the sweep, and at 100% every corner is.
        // Continuing the 25% example: (1, 1) is at pi/4 and passes, while (1, 0) is at 3pi/4 and
        // does not.
        if (alpha >= 1.0f || sweepAngle(d, m_bReverseDirection) < sweep)
        {
            passed[passedCount++] = corners[i];
        }
    }

    // A fan: the midpoint, 12 o'clock, the corners passed, the sweep's edge.
    int count = 0;
    if (alpha > 0.0f)
    {
        // The midpoint, topMid, the passed corners and hit. That is 4 vertices in the 25% example
        // and 7 at most.
        count = 3 + passedCount;
    }
    // At 0% the array is freed and left empty, which is what draw checks for.
    if (count != m_nVertexDataCount || !m_pVertexData)
    {
        freeVertexData();
        if (count == 0)
        {
            return;
        }
        m_pVertexData = (ccV2F_C4B_T2F*)malloc(count * sizeof(ccV2F_C4B_T2F));
        if (!m_pVertexData)
        {
            // On a failed allocation the count stays 0, since freeVertexData reset it, and nothing
            // is drawn.
            return;
        }
        m_nVertexDataCount = count;
    }
    // Each point is mapped twice through the sprite's quad, once to texture coordinates and once
    // to a position.
    int n = 0;
    m_pVertexData[n].texCoords = textureCoordFromAlphaPoint(mid);
    m_pVertexData[n++].vertices = vertexFromAlphaPoint(mid);
    m_pVertexData[n].texCoords = textureCoordFromAlphaPoint(topMid);
    m_pVertexData[n++].vertices = vertexFromAlphaPoint(topMid);
    for (int i = 0; i < passedCount; i++)
    {
        m_pVertexData[n].texCoords = textureCoordFromAlphaPoint(passed[i]);
        m_pVertexData[n++].vertices = vertexFromAlphaPoint(passed[i]);
    }
    m_pVertexData[n].texCoords = textureCoordFromAlphaPoint(hit);
    m_pVertexData[n++].vertices = vertexFromAlphaPoint(hit);
    updateColor();
}

void CCProgressTimer::updateBar(void)
{
    float alpha = m_fPercentage / 100.0f;
    // Half the shown extent in each direction: a direction that does not change shows whole.
    CCPoint half = ccpMult(ccp(1.0f - m_tBarChangeRate.x + alpha * m_tBarChangeRate.x,
                               1.0f - m_tBarChangeRate.y + alpha * m_tBarChangeRate.y),
                           0.5f);
    // Example: rate (1, 0) at 40% with midpoint (0.5, 0.5) gives half = (0.2, 0.5), so lo = (0.3,
    // 0) and hi = (0.7, 1).
    CCPoint lo = ccpSub(m_tMidpoint, half);
    CCPoint hi = ccpAdd(m_tMidpoint, half);
    // Pushed back inside the square, keeping the extent.
    if (lo.x < 0.0f)
    {
        // A midpoint near an edge shifts the rectangle instead of cutting it. Midpoint x 0 with
        // half 0.2 gives lo.x = -0.2, which is moved to 0..0.4, so the bar grows from the left
        // edge.
        hi.x -= lo.x;
        lo.x = 0.0f;
    }
    if (hi.x > 1.0f)
    {
        lo.x -= hi.x - 1.0f;
        hi.x = 1.0f;
    }
    if (lo.y < 0.0f)
    {
        hi.y -= lo.y;
        lo.y = 0.0f;
    }
    if (hi.y > 1.0f)
    {
        lo.y -= hi.y - 1.0f;
        hi.y = 1.0f;
    }

    // Strips of four: the rectangle itself, or, reversed, what lies left and right of it
    // (left part: the square's left edge to the rectangle's left edge, and so on).
    CCPoint points[8];
    int count;
    if (!m_bReverseDirection)
    {
        // Top-left, bottom-left, top-right, bottom-right: two triangles as one strip.
        points[0] = ccp(lo.x, hi.y);
        points[1] = ccp(lo.x, lo.y);
        points[2] = ccp(hi.x, hi.y);
        points[3] = ccp(hi.x, lo.y);
        count = 4;
    }
    else
    {
        // Vertices 0..3 and 4..7 form two separate strips, each spanning the full height.
        points[0] = ccp(0, 1);
        points[1] = ccp(0, 0);
        points[2] = ccp(lo.x, hi.y);
        points[3] = ccp(lo.x, lo.y);
        points[4] = ccp(hi.x, hi.y);
        points[5] = ccp(hi.x, lo.y);
        points[6] = ccp(1, 1);
        points[7] = ccp(1, 0);
        count = 8;
    }
    if (count != m_nVertexDataCount || !m_pVertexData)
    {
        freeVertexData();
        // Reallocated when switching between 4 and 8 vertices.
        m_pVertexData = (ccV2F_C4B_T2F*)malloc(count * sizeof(ccV2F_C4B_T2F));
        if (!m_pVertexData)
        {
            return;
        }
        m_nVertexDataCount = count;
    }
    for (int i = 0; i < count; i++)
    {
        m_pVertexData[i].texCoords = textureCoordFromAlphaPoint(points[i]);
        m_pVertexData[i].vertices = vertexFromAlphaPoint(points[i]);
    }
    updateColor();
}

void CCProgressTimer::draw(NodeVisitor* visitor)
{
    CC_UNUSED_PARAM(visitor);
    // Nothing is drawn at 0%, without a sprite or without a shader.
    if (!m_pVertexData || !m_pSprite || !m_pShaderProgram)
    {
        return;
    }
    CC_NODE_DRAW_SETUP();

    // Blends and textures the same way the sprite would.
    ccBlendFunc blend = m_pSprite->getBlendFunc();
    ccGLBlendFunc(blend.src, blend.dst);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    ccGLBindTexture2D(m_pSprite->getTexture() ? m_pSprite->getTexture()->getName() : 0);

    // With no array buffer bound, the attribute pointers below are read as addresses in
    // m_pVertexData, not as offsets into a buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const GLsizei stride = sizeof(ccV2F_C4B_T2F);
    const char* base = reinterpret_cast<const char*>(m_pVertexData);
    // One interleaved array: each attribute starts at its field's offset and steps by the struct
    // size.
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ccV2F_C4B_T2F, vertices));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ccV2F_C4B_T2F, texCoords));
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          base + offsetof(ccV2F_C4B_T2F, colors));

    if (m_eType == kCCProgressTimerTypeRadial)
    {
        glDrawArrays(GL_TRIANGLE_FAN, 0, m_nVertexDataCount);
        CC_INCREMENT_GL_DRAWS(1);
    }
    else if (!m_bReverseDirection)
    {
        glDrawArrays(GL_TRIANGLE_STRIP, 0, m_nVertexDataCount);
        CC_INCREMENT_GL_DRAWS(1);
    }
    else
    {
        // Reversed, the two halves are drawn as separate 4-vertex strips, because one 8-vertex
        // strip would also fill the hidden middle between them.
        glDrawArrays(GL_TRIANGLE_STRIP, 0, m_nVertexDataCount / 2);
        glDrawArrays(GL_TRIANGLE_STRIP, 4, m_nVertexDataCount / 2);
        CC_INCREMENT_GL_DRAWS(2);
    }
}

NS_CC_END
