#include "CCMotionStreak.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "support/CCPointExtension.h"
#include "textures/CCTextureCache.h"
#include <cmath>
#include <cstdlib>
#include <cstring>

NS_CC_BEGIN

namespace
{
CCPoint unitOr(const CCPoint& v, const CCPoint& fallback)
{
    float len = sqrtf(v.x * v.x + v.y * v.y);
    return len > 0.0f ? CCPoint(v.x / len, v.y / len) : fallback;
}

/**
 * Sets the two side vertices of points [from, to) of a line of `count` points, `stroke` apart,
 * across the line's direction at each point (the mean of its two segments' directions). A side
 * that would cross over from the previous point's one is flipped, so the strip never twists.
 */
void lineToStrip(const CCPoint* points, unsigned int count, float stroke, ccVertex2F* vertices,
                 unsigned int from, unsigned int to)
{
    if (count < 2)
    {
        return;
    }
    float half = stroke * 0.5f;
    for (unsigned int i = from; i < to && i < count; i++)
    {
        const CCPoint& prev = points[i > 0 ? i - 1 : 0];
        const CCPoint& next = points[i + 1 < count ? i + 1 : count - 1];
        CCPoint dir = unitOr(ccpSub(next, prev), ccp(1, 0));
        CCPoint side = ccpMult(ccp(-dir.y, dir.x), half);
        if (i > 0)
        {
            const ccVertex2F& a = vertices[(i - 1) * 2];
            const ccVertex2F& b = vertices[(i - 1) * 2 + 1];
            if (side.x * (a.x - b.x) + side.y * (a.y - b.y) < 0)
            {
                side = ccpNeg(side);
            }
        }
        vertices[i * 2] = vertex2(points[i].x + side.x, points[i].y + side.y);
        vertices[i * 2 + 1] = vertex2(points[i].x - side.x, points[i].y - side.y);
    }
}
} // namespace

CCMotionStreak::CCMotionStreak()
    : m_bFastMode(false), m_bStartingPositionInitialized(false), m_pTexture(NULL), m_tPositionR(CCPointZero),
      m_fStroke(0.0f), m_fFadeDelta(0.0f), m_fMinSeg(0.0f), m_uMaxPoints(0), m_uNuPoints(0),
      m_uPreviousNuPoints(0), m_pPointVertexes(NULL), m_pPointState(NULL), m_pVertices(NULL),
      m_pColorPointer(NULL), m_pTexCoords(NULL)
{
    m_tBlendFunc.src = GL_SRC_ALPHA;
    m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
}

CCMotionStreak::~CCMotionStreak()
{
    CC_SAFE_RELEASE(m_pTexture);
    free(m_pPointState);
    free(m_pPointVertexes);
    free(m_pVertices);
    free(m_pColorPointer);
    free(m_pTexCoords);
}

CCMotionStreak* CCMotionStreak::create(float fade, float minSeg, float stroke, const ccColor3B& color,
                                       const char* path)
{
    CCMotionStreak* pRet = new CCMotionStreak();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->initWithFade(fade, minSeg, stroke, color, path))
    {
        return pRet;
    }
    return NULL;
}

CCMotionStreak* CCMotionStreak::create(float fade, float minSeg, float stroke, const ccColor3B& color,
                                       CCTexture2D* texture)
{
    CCMotionStreak* pRet = new CCMotionStreak();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->initWithFade(fade, minSeg, stroke, color, texture))
    {
        return pRet;
    }
    return NULL;
}

bool CCMotionStreak::initWithFade(float fade, float minSeg, float stroke, const ccColor3B& color,
                                  const char* path)
{
    CCAssert(path != NULL, "Invalid filename");
    CCTexture2D* texture = path ? CCTextureCache::sharedTextureCache()->addImage(path) : NULL;
    if (!texture)
    {
        CCLOG("cocos2d: CCMotionStreak: cannot load the image %s", path ? path : "(null)");
        return false;
    }
    return initWithFade(fade, minSeg, stroke, color, texture);
}

bool CCMotionStreak::initWithFade(float fade, float minSeg, float stroke, const ccColor3B& color,
                                  CCTexture2D* texture)
{
    // The trail's drawing needs a texture, and its points a life of some length.
    if (!texture || !(fade > 0.0f) || !CCNodeRGBA::init())
    {
        CCLOG("cocos2d: CCMotionStreak: needs a texture and a fade time above 0");
        return false;
    }
    CCNode::setPosition(CCPointZero);
    setAnchorPoint(CCPointZero);
    ignoreAnchorPointForPosition(true);
    m_bStartingPositionInitialized = false;
    m_tPositionR = CCPointZero;
    m_bFastMode = true;
    m_fMinSeg = (minSeg == -1.0f) ? stroke / 5.0f : minSeg;
    // Compared with squared distances.
    m_fMinSeg *= m_fMinSeg;
    m_fStroke = stroke;
    m_fFadeDelta = 1.0f / fade;

    // Enough for one new point per frame at 60 frames a second for the whole fade.
    m_uMaxPoints = (unsigned int)(fade * 60.0f) + 2;
    m_uNuPoints = m_uPreviousNuPoints = 0;
    m_pPointState = (float*)calloc(m_uMaxPoints, sizeof(float));
    m_pPointVertexes = (CCPoint*)calloc(m_uMaxPoints, sizeof(CCPoint));
    m_pVertices = (ccVertex2F*)calloc(m_uMaxPoints * 2, sizeof(ccVertex2F));
    m_pTexCoords = (ccTex2F*)calloc(m_uMaxPoints * 2, sizeof(ccTex2F));
    m_pColorPointer = (GLubyte*)calloc(m_uMaxPoints * 2 * 4, sizeof(GLubyte));
    if (!m_pPointState || !m_pPointVertexes || !m_pVertices || !m_pTexCoords || !m_pColorPointer)
    {
        return false;
    }

    m_tBlendFunc.src = GL_SRC_ALPHA;
    m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    setTexture(texture);
    setColor(color);
    scheduleUpdate();
    return true;
}

void CCMotionStreak::setPosition(const CCPoint& position)
{
    m_bStartingPositionInitialized = true;
    m_tPositionR = position;
}

void CCMotionStreak::tintWithColor(ccColor3B colors)
{
    setColor(colors);
    for (unsigned int i = 0; i < m_uNuPoints * 2; i++)
    {
        GLubyte* c = m_pColorPointer + i * 4;
        c[0] = colors.r;
        c[1] = colors.g;
        c[2] = colors.b;
    }
}

CCTexture2D* CCMotionStreak::getTexture(void)
{
    return m_pTexture;
}

void CCMotionStreak::setTexture(CCTexture2D* texture)
{
    if (m_pTexture != texture)
    {
        CC_SAFE_RETAIN(texture);
        CC_SAFE_RELEASE(m_pTexture);
        m_pTexture = texture;
    }
}

void CCMotionStreak::setBlendFunc(ccBlendFunc blendFunc)
{
    m_tBlendFunc = blendFunc;
}

ccBlendFunc CCMotionStreak::getBlendFunc(void)
{
    return m_tBlendFunc;
}

void CCMotionStreak::setOpacity(GLubyte opacity)
{
    CC_UNUSED_PARAM(opacity);
    CCAssert(false, "Set opacity no supported");
}

GLubyte CCMotionStreak::getOpacity(void)
{
    CCAssert(false, "Opacity no supported");
    return 0;
}

void CCMotionStreak::setOpacityModifyRGB(bool bValue)
{
    CC_UNUSED_PARAM(bValue);
}

bool CCMotionStreak::isOpacityModifyRGB(void)
{
    return false;
}

void CCMotionStreak::reset()
{
    m_uNuPoints = 0;
}

void CCMotionStreak::update(float delta)
{
    if (!m_bStartingPositionInitialized || !m_pPointState)
    {
        return;
    }

    // Age every point; the dead ones go and the rest close up, keeping their order.
    delta *= m_fFadeDelta;
    unsigned int kept = 0;
    for (unsigned int i = 0; i < m_uNuPoints; i++)
    {
        float state = m_pPointState[i] - delta;
        if (state <= 0)
        {
            continue;
        }
        if (kept != i)
        {
            m_pPointVertexes[kept] = m_pPointVertexes[i];
            m_pVertices[kept * 2] = m_pVertices[i * 2];
            m_pVertices[kept * 2 + 1] = m_pVertices[i * 2 + 1];
            memcpy(m_pColorPointer + kept * 8, m_pColorPointer + i * 8, 8);
        }
        m_pPointState[kept] = state;
        GLubyte opacity = (GLubyte)(state * 255.0f);
        m_pColorPointer[kept * 8 + 3] = opacity;
        m_pColorPointer[kept * 8 + 7] = opacity;
        kept++;
    }
    m_uNuPoints = kept;

    // A new point where the head is, unless the trail is full or the head is too close to the
    // last point (or to the one before it).
    bool append = m_uNuPoints < m_uMaxPoints;
    if (append && m_uNuPoints > 0)
    {
        bool nearLast = ccpDistanceSQ(m_pPointVertexes[m_uNuPoints - 1], m_tPositionR) < m_fMinSeg;
        bool nearBefore = m_uNuPoints > 1 &&
                          ccpDistanceSQ(m_pPointVertexes[m_uNuPoints - 2], m_tPositionR) < m_fMinSeg * 2.0f;
        append = !nearLast && !nearBefore;
    }
    if (append)
    {
        unsigned int n = m_uNuPoints;
        m_pPointVertexes[n] = m_tPositionR;
        m_pPointState[n] = 1.0f;
        GLubyte* c = m_pColorPointer + n * 8;
        c[0] = c[4] = _displayedColor.r;
        c[1] = c[5] = _displayedColor.g;
        c[2] = c[6] = _displayedColor.b;
        c[3] = c[7] = 255;
        m_uNuPoints++;
        if (m_bFastMode)
        {
            // Only the new point and the one before it (whose direction now has a next point).
            unsigned int from = n > 0 ? n - 1 : 0;
            lineToStrip(m_pPointVertexes, m_uNuPoints, m_fStroke, m_pVertices, from, m_uNuPoints);
        }
    }
    if (!m_bFastMode)
    {
        lineToStrip(m_pPointVertexes, m_uNuPoints, m_fStroke, m_pVertices, 0, m_uNuPoints);
    }

    // The texture runs along the trail once, across it from one side to the other.
    if (m_uNuPoints && m_uPreviousNuPoints != m_uNuPoints)
    {
        float texDelta = 1.0f / m_uNuPoints;
        for (unsigned int i = 0; i < m_uNuPoints; i++)
        {
            m_pTexCoords[i * 2] = tex2(0, texDelta * i);
            m_pTexCoords[i * 2 + 1] = tex2(1, texDelta * i);
        }
        m_uPreviousNuPoints = m_uNuPoints;
    }
}

void CCMotionStreak::draw(NodeVisitor* visitor)
{
    CC_UNUSED_PARAM(visitor);
    if (m_uNuPoints <= 1 || !m_pShaderProgram || !m_pTexture)
    {
        return;
    }
    CC_NODE_DRAW_SETUP();
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    ccGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    ccGLBindTexture2D(m_pTexture->getName());

    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, m_pVertices);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, m_pTexCoords);
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, m_pColorPointer);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, (GLsizei)m_uNuPoints * 2);
    CC_INCREMENT_GL_DRAWS(1);
}

NS_CC_END
