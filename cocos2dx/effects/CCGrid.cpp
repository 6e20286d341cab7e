/*
 * Draws a node through a distortable mesh by rendering it offscreen first. CCGridBase owns a
 * window-sized RGBA texture attached to its own framebuffer. beforeDraw sends drawing into that
 * texture, and afterDraw restores the GL state and draws the texture through the subclass's mesh
 * with blit. CCGrid3D keeps a sheet of shared vertices and CCTiledGrid3D keeps four vertices per
 * tile; each holds working and original positions, texture coordinates and 16-bit triangle
 * indices, all rebuilt by calculateVertexPoints. initWithSize must succeed before drawing,
 * CCGridVisitScope pairs beforeDraw with afterDraw around a visit, and reuse copies the working
 * positions into the originals while the reuse counter is positive.
 */
#include "CCGrid.h"
#include "CCDirector.h"
#include "base_nodes/CCNode.h"
#include "kazmath/GL/matrix.h"
#include "kazmath/kazmath.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "textures/CCTexture2D.h"
#include <cmath>
#include <cstdlib>
#include <cstring>

NS_CC_BEGIN

// -- CCGridBase ------------------------------------------------------------------------------

CCGridBase::CCGridBase()
    : m_bActive(false), m_nReuseGrid(0), m_pTexture(NULL), m_bIsTextureFlipped(false), m_pShaderProgram(NULL),
      m_uFBO(0), m_bDrawing(false), m_nOldFBO(0), m_bOldScissor(GL_FALSE)
{
    m_aOldViewport[0] = m_aOldViewport[1] = m_aOldViewport[2] = m_aOldViewport[3] = 0;
}

CCGridBase::~CCGridBase(void)
{
    // A grid dropped while it draws (its node freed inside its own visit) still gives GL back.
    if (m_bDrawing)
    {
        // Pending batched draws still belong in the grid's texture, so they are flushed before the
        // framebuffer that beforeDraw saved is bound again.
        ccGLFlushPendingDraws();
        glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)m_nOldFBO);
    }
    setActive(false);
    releaseFramebuffer();
    CC_SAFE_RELEASE(m_pTexture);
}

// Pending draws are flushed first so none of them still targets the framebuffer being deleted.
// Zeroing m_uFBO makes a second call do nothing and makes beforeDraw return early.
void CCGridBase::releaseFramebuffer(void)
{
    ccGLFlushPendingDraws();
    if (m_uFBO)
    {
        glDeleteFramebuffers(1, &m_uFBO);
        m_uFBO = 0;
    }
}

// Every side must be a whole number from 1 to kCCGridMaxSide. For example, 10 x 2.5 fails the
// floorf test, 0 x 5 and 1001 x 1 fail the range test, and NaN fails because every comparison with
// it is false.
bool CCGridBase::isGridSizeValid(const CCSize& gridSize)
{
    return gridSize.width >= 1 && gridSize.height >= 1 && gridSize.width <= kCCGridMaxSide &&
           gridSize.height <= kCCGridMaxSide && gridSize.width == floorf(gridSize.width) &&
           gridSize.height == floorf(gridSize.height);
}

// Two-phase creation: on failure the new object is released and NULL is returned. On success it is
// autoreleased, so a caller that keeps it must retain it.
CCGridBase* CCGridBase::create(const CCSize& gridSize)
{
    CCGridBase* pGridBase = new CCGridBase();
    if (pGridBase->initWithSize(gridSize))
    {
        pGridBase->autorelease();
        return pGridBase;
    }
    pGridBase->release();
    return NULL;
}

CCGridBase* CCGridBase::create(const CCSize& gridSize, CCTexture2D* texture, bool flipped)
{
    CCGridBase* pGridBase = new CCGridBase();
    if (pGridBase->initWithSize(gridSize, texture, flipped))
    {
        pGridBase->autorelease();
        return pGridBase;
    }
    pGridBase->release();
    return NULL;
}

bool CCGridBase::initWithSize(const CCSize& gridSize)
{
    if (!isGridSizeValid(gridSize))
    {
        CCLOG("cocos2d: CCGrid: a grid of %g x %g cannot be made (each side from 1 to %d)", gridSize.width,
              gridSize.height, kCCGridMaxSide);
        return false;
    }
    // The pixel size is truncated to unsigned integers. A 960 x 640 pixel window gives a 960 x 640
    // texture, whatever the grid size.
    CCSize s = CCDirector::sharedDirector()->getWinSizeInPixels();
    unsigned int w = (unsigned int)s.width;
    unsigned int h = (unsigned int)s.height;
    if (w == 0 || h == 0)
    {
        CCLOG("cocos2d: CCGrid: the window has no size, the grid has nothing to draw into");
        return false;
    }
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // A maxSize of 0 means the query returned nothing, and then the limit check is skipped.
    if (maxSize > 0 && (w > (unsigned int)maxSize || h > (unsigned int)maxSize))
    {
        CCLOG("cocos2d: CCGrid: a texture of %u x %u pixels is above the GL limit (%d)", w, h, maxSize);
        return false;
    }
    CCTexture2D* pTexture = new CCTexture2D();
    // The texture starts with undefined contents; beforeDraw clears it before each use.
    if (!pTexture->initWithData(NULL, kCCTexture2DPixelFormat_RGBA8888, w, h, s))
    {
        CCLOG("cocos2d: CCGrid: could not make the grid's texture");
        pTexture->release();
        return false;
    }
    // The three-argument overload retains the texture on success, so this release drops only the
    // creation reference. On failure the texture is freed here.
    bool ok = initWithSize(gridSize, pTexture, false);
    pTexture->release();
    return ok;
}

// Both checks run before any member changes, so a grid that fails them keeps its previous texture
// and size.
bool CCGridBase::initWithSize(const CCSize& gridSize, CCTexture2D* pTexture, bool bFlipped)
{
    if (!isGridSizeValid(gridSize))
    {
        CCLOG("cocos2d: CCGrid: a grid of %g x %g cannot be made (each side from 1 to %d)", gridSize.width,
              gridSize.height, kCCGridMaxSide);
        return false;
    }
    if (!pTexture || pTexture->getName() == 0)
    {
        CCLOG("cocos2d: CCGrid: no texture to draw into");
        return false;
    }

    m_bActive = false;
    m_nReuseGrid = 0;
    m_sGridSize = gridSize;

    // Retaining before releasing keeps the texture alive when it is the one the grid already
    // holds.
    CC_SAFE_RETAIN(pTexture);
    CC_SAFE_RELEASE(m_pTexture);
    m_pTexture = pTexture;
    m_bIsTextureFlipped = bFlipped;

    const CCSize& texSize = m_pTexture->getContentSizeInPixels();
    // For a 960 x 640 pixel texture and a 10 x 8 grid, the step is 96 x 80 pixels per cell.
    m_obStep.x = texSize.width / m_sGridSize.width;
    m_obStep.y = texSize.height / m_sGridSize.height;

    ccGLFlushPendingDraws();
    // The framebuffer that draws into the texture; the one bound before stays bound.
    releaseFramebuffer();
    // The current binding is read and bound again after the status check, so making a grid never
    // changes the render target in use.
    GLint oldFBO = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFBO);
    glGenFramebuffers(1, &m_uFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, m_uFBO);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_pTexture->getName(), 0);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)oldFBO);
    // On failure m_pTexture ends up NULL and m_uFBO 0, so beforeDraw on a grid kept after a failed
    // init returns without drawing.
    if (m_uFBO == 0 || status != GL_FRAMEBUFFER_COMPLETE)
    {
        CCLOG("cocos2d: CCGrid: could not attach the texture to a framebuffer (0x%04X)", status);
        releaseFramebuffer();
        CC_SAFE_RELEASE_NULL(m_pTexture);
        return false;
    }
    // Sets the texture's parameters for smooth sampling when the mesh stretches it.
    m_pTexture->setAntiAliasTexParameters();

    // The program comes from the shared cache and is not retained here.
    m_pShaderProgram = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture);
    // Subclasses leave no vertices when the mesh would be too large; the grid is then refused and
    // its framebuffer and texture are dropped.
    calculateVertexPoints();
    if (!hasVertices())
    {
        releaseFramebuffer();
        CC_SAFE_RELEASE_NULL(m_pTexture);
        return false;
    }
    return true;
}

void CCGridBase::setActive(bool bActive)
{
    m_bActive = bActive;
}

// The rebuild happens only on a real change, because calculateVertexPoints resets every position
// to the flat grid and so discards any distortion.
void CCGridBase::setTextureFlipped(bool bFlipped)
{
    if (m_bIsTextureFlipped != bFlipped)
    {
        m_bIsTextureFlipped = bFlipped;
        calculateVertexPoints();
    }
}

// Batched draws are flushed before the viewport changes. The orthographic projection maps pixels
// 0..width and 0..height with depth -1..1, and marking the projection dirty makes programs upload
// the new matrices.
void CCGridBase::set2DProjection()
{
    ccGLFlushPendingDraws();
    CCSize size = CCDirector::sharedDirector()->getWinSizeInPixels();
    glViewport(0, 0, (GLsizei)size.width, (GLsizei)size.height);
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadIdentity();
    kmMat4 orthoMatrix;
    kmMat4OrthographicProjection(&orthoMatrix, 0, size.width, 0, size.height, -1, 1);
    kmGLMultMatrix(&orthoMatrix);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    ccSetProjectionMatrixDirty();
}

// Mirrors the director's projection in points: a 60-degree perspective with the eye zeye above the
// window centre and the far plane at 2 * zeye, or an orthographic view with depth ±1024. The
// height test keeps the aspect ratio from dividing by zero.
void CCGridBase::loadWindowMatrices()
{
    CCDirector* director = CCDirector::sharedDirector();
    CCSize size = director->getWinSize();
    float scale = director->getContentScaleFactor();
    kmMat4 projection, view;
    if (director->getProjection() == kCCDirectorProjection3D && size.height > 0)
    {
        float zeye = director->getZEye();
        kmMat4PerspectiveProjection(&projection, 60, size.width / size.height, 0.1f, zeye * 2);
        kmVec3 eye, center, up;
        kmVec3Fill(&eye, size.width / 2, size.height / 2, zeye);
        kmVec3Fill(&center, size.width / 2, size.height / 2, 0.0f);
        kmVec3Fill(&up, 0.0f, 1.0f, 0.0f);
        kmMat4LookAt(&view, &eye, &center, &up);
    }
    else
    {
        kmMat4OrthographicProjection(&projection, 0, size.width, 0, size.height, -1024, 1024);
        kmMat4Identity(&view);
    }
    // The grid's vertices are in pixels of the texture.
    if (scale > 0 && scale != 1.0f)
    {
        // Scaling is multiplied on the right, so it applies to the vertices first. With a content
        // scale of 2, the pixel x of 960 becomes the point x of 480.
        kmMat4 toPoints;
        kmMat4Scaling(&toPoints, 1.0f / scale, 1.0f / scale, 1.0f / scale);
        kmMat4Multiply(&view, &view, &toPoints);
    }
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadMatrix(&projection);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadMatrix(&view);
}

void CCGridBase::beforeDraw(void)
{
    ccGLFlushPendingDraws();
    // Clearing the flag first means an early return leaves afterDraw with nothing to undo.
    m_bDrawing = false;
    if (!m_uFBO || !m_pTexture)
    {
        return;
    }
    // The framebuffer, viewport and scissor state saved here are exactly what afterDraw restores.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_nOldFBO);
    glGetIntegerv(GL_VIEWPORT, m_aOldViewport);
    m_bOldScissor = glIsEnabled(GL_SCISSOR_TEST);

    // The node is drawn whole with the matrices of the target it would have been drawn on; the
    // texture then covers that target's view as the viewport did. A clip around the node (a scroll
    // view's scissor) applies when the texture is drawn, in the target's own pixels.
    glBindFramebuffer(GL_FRAMEBUFFER, m_uFBO);
    const CCSize& texSize = m_pTexture->getContentSizeInPixels();
    glViewport(0, 0, (GLsizei)texSize.width, (GLsizei)texSize.height);
    // With the scissor off, the whole texture is cleared and drawn into; afterDraw turns it back
    // on before the texture is drawn.
    if (m_bOldScissor)
    {
        glDisable(GL_SCISSOR_TEST);
    }
    // The texture is cleared to transparent black, and the application's own clear colour is then
    // put back.
    GLfloat oldColor[4] = {0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, oldColor);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(oldColor[0], oldColor[1], oldColor[2], oldColor[3]);
    m_bDrawing = true;
}

void CCGridBase::afterDraw(CCNode* pTarget)
{
    // The flush makes the node's batched draws land in the texture before the framebuffer is
    // switched back.
    ccGLFlushPendingDraws();
    CC_UNUSED_PARAM(pTarget);
    // Nothing is undone unless beforeDraw reached its end, so an unpaired call is harmless.
    if (!m_bDrawing)
    {
        return;
    }
    m_bDrawing = false;
    glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)m_nOldFBO);
    glViewport(m_aOldViewport[0], m_aOldViewport[1], m_aOldViewport[2], m_aOldViewport[3]);
    if (m_bOldScissor)
    {
        glEnable(GL_SCISSOR_TEST);
    }

    // Both stacks are pushed so the node's own matrices return after the blit. The projection is
    // marked dirty at each switch so the blit and later draws upload the matrix in force.
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPushMatrix();
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPushMatrix();
    loadWindowMatrices();
    ccSetProjectionMatrixDirty();

    // Premultiplied output needs GL_ONE as the source factor; using the alpha as the source factor
    // would darken the edges twice.
    ccGLBindTexture2D(m_pTexture->getName());
    // What was drawn into the texture over transparent black is premultiplied.
    ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    blit();

    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPopMatrix();
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPopMatrix();
    ccSetProjectionMatrixDirty();
}

// The base grid has no mesh, so blit draws nothing; reuse and calculateVertexPoints do nothing
// either.
void CCGridBase::blit(void) {}

void CCGridBase::reuse(void) {}

void CCGridBase::calculateVertexPoints(void) {}

// -- CCGridVisitScope -----------------------------------------------------------------------

CCGridVisitScope::CCGridVisitScope(CCNode* pNode) : m_pNode(pNode), m_pGrid(NULL)
{
    // A grid that is inactive when the scope starts gives nothing to undo at its end, even if it
    // is activated during the visit.
    CCGridBase* grid = pNode->getGrid();
    if (grid && grid->isActive())
    {
        m_pGrid = grid;
        m_pGrid->retain();
        m_pGrid->beforeDraw();
    }
}

CCGridVisitScope::~CCGridVisitScope()
{
    if (m_pGrid)
    {
        // afterDraw runs before the release, so the held grid outlives its own blit even if the
        // node dropped it during the visit.
        m_pGrid->afterDraw(m_pNode);
        m_pGrid->release();
    }
}

// -- CCGrid3D --------------------------------------------------------------------------------

CCGrid3D::CCGrid3D() : m_pTexCoordinates(NULL), m_pVertices(NULL), m_pOriginalVertices(NULL), m_pIndices(NULL)
{
}

// Each pointer is either NULL or came from malloc, so each free is valid.
CCGrid3D::~CCGrid3D(void)
{
    free(m_pTexCoordinates);
    free(m_pVertices);
    free(m_pIndices);
    free(m_pOriginalVertices);
}

CCGrid3D* CCGrid3D::create(const CCSize& gridSize, CCTexture2D* pTexture, bool bFlipped)
{
    CCGrid3D* pRet = new CCGrid3D();
    if (pRet->initWithSize(gridSize, pTexture, bFlipped))
    {
        pRet->autorelease();
        return pRet;
    }
    pRet->release();
    return NULL;
}

CCGrid3D* CCGrid3D::create(const CCSize& gridSize)
{
    CCGrid3D* pRet = new CCGrid3D();
    if (pRet->initWithSize(gridSize))
    {
        pRet->autorelease();
        return pRet;
    }
    pRet->release();
    return NULL;
}

// The upper bounds are inclusive because there are width + 1 points per row. With no vertices
// every position is out of range, so vertex and setVertex do nothing harmful. A fractional
// position is truncated later: (2.7, 3) reads point (2, 3).
bool CCGrid3D::inRange(const CCPoint& pos)
{
    return m_pVertices && pos.x >= 0 && pos.y >= 0 && pos.x <= m_sGridSize.width &&
           pos.y <= m_sGridSize.height;
}

// Everything is freed and nulled first, so a grid refused by the limit below is left with no
// arrays, and hasVertices reports false.
void CCGrid3D::calculateVertexPoints(void)
{
    free(m_pVertices);
    free(m_pOriginalVertices);
    free(m_pTexCoordinates);
    free(m_pIndices);
    m_pVertices = m_pOriginalVertices = m_pTexCoordinates = NULL;
    m_pIndices = NULL;

    int gx = (int)m_sGridSize.width;
    int gy = (int)m_sGridSize.height;
    size_t numVertices = (size_t)(gx + 1) * (gy + 1);
    // The indices are GLushort, so at most 65536 vertices are allowed. A 255 x 255 grid has 256 *
    // 256 = 65536 and passes, while 256 x 255 has 65792 and is refused.
    if (numVertices > 65536)
    {
        CCLOG("cocos2d: CCGrid3D: a grid of %d x %d has too many vertices to draw", gx, gy);
        return;
    }
    // u and v are relative to the full allocated texture, which may be larger than its content.
    // The flip uses the content height, so a flipped v runs from imageH / height down to 0.
    float width = (float)m_pTexture->getPixelsWide();
    float height = (float)m_pTexture->getPixelsHigh();
    float imageH = m_pTexture->getContentSizeInPixels().height;

    ccVertex3F* vertices = (ccVertex3F*)malloc(numVertices * sizeof(ccVertex3F));
    ccVertex3F* original = (ccVertex3F*)malloc(numVertices * sizeof(ccVertex3F));
    ccTex2F* texCoords = (ccTex2F*)malloc(numVertices * sizeof(ccTex2F));
    GLushort* indices = (GLushort*)malloc((size_t)gx * gy * 6 * sizeof(GLushort));

    for (int x = 0; x <= gx; ++x)
    {
        for (int y = 0; y <= gy; ++y)
        {
            // The layout is column-major with gy + 1 entries per column, the same layout that
            // vertexAt uses.
            int i = x * (gy + 1) + y;
            float px = x * m_obStep.x;
            float py = y * m_obStep.y;
            vertices[i] = vertex3(px, py, 0);
            texCoords[i].u = px / width;
            texCoords[i].v = (m_bIsTextureFlipped ? imageH - py : py) / height;
        }
    }
    GLushort* idx = indices;
    for (int x = 0; x < gx; ++x)
    {
        for (int y = 0; y < gy; ++y)
        {
            // The corners are a (x, y), b (x + 1, y), c (x + 1, y + 1) and d (x, y + 1), giving
            // the triangles a-b-d and b-c-d. For gy = 2, cell (0, 0) gives a = 0, b = 3, c = 4 and
            // d = 1.
            GLushort a = (GLushort)(x * (gy + 1) + y);
            GLushort b = (GLushort)((x + 1) * (gy + 1) + y);
            GLushort c = (GLushort)((x + 1) * (gy + 1) + y + 1);
            GLushort d = (GLushort)(x * (gy + 1) + y + 1);
            *idx++ = a;
            *idx++ = b;
            *idx++ = d;
            *idx++ = b;
            *idx++ = c;
            *idx++ = d;
        }
    }
    // The originals start as the flat grid, which effects read as the rest position.
    memcpy(original, vertices, numVertices * sizeof(ccVertex3F));
    m_pVertices = vertices;
    m_pOriginalVertices = original;
    m_pTexCoordinates = texCoords;
    m_pIndices = indices;
}

ccVertex3F CCGrid3D::vertex(const CCPoint& pos)
{
    if (!inRange(pos))
    {
        return vertex3(0, 0, 0);
    }
    return *vertexAt((int)pos.x, (int)pos.y);
}

ccVertex3F CCGrid3D::originalVertex(const CCPoint& pos)
{
    if (!inRange(pos))
    {
        return vertex3(0, 0, 0);
    }
    return *originalVertexAt((int)pos.x, (int)pos.y);
}

void CCGrid3D::setVertex(const CCPoint& pos, const ccVertex3F& vertex)
{
    if (inRange(pos))
    {
        *vertexAt((int)pos.x, (int)pos.y) = vertex;
    }
}

// The arrays live in client memory, so the GL buffers are unbound. The builtin uniforms carry the
// matrices from loadWindowMatrices, and the texture is already bound by afterDraw.
void CCGrid3D::blit(void)
{
    if (!m_pVertices || !m_pShaderProgram)
    {
        return;
    }
    // Each cell uses 6 indices, which matches the gx * gy * 6 written by calculateVertexPoints.
    int n = (int)m_sGridSize.width * (int)m_sGridSize.height;
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, 0, m_pVertices);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, m_pTexCoordinates);
    glDrawElements(GL_TRIANGLES, (GLsizei)n * 6, GL_UNSIGNED_SHORT, m_pIndices);
    CC_INCREMENT_GL_DRAWS(1);
}

// Each call uses up one reuse. The copy runs only when both arrays exist, since a grid without a
// mesh has neither.
void CCGrid3D::reuse(void)
{
    if (m_nReuseGrid > 0)
    {
        // The next action starts from where this one left the vertices.
        if (m_pVertices && m_pOriginalVertices)
        {
            size_t n = ((size_t)m_sGridSize.width + 1) * ((size_t)m_sGridSize.height + 1);
            memcpy(m_pOriginalVertices, m_pVertices, n * sizeof(ccVertex3F));
        }
        --m_nReuseGrid;
    }
}

// -- CCTiledGrid3D ---------------------------------------------------------------------------

CCTiledGrid3D::CCTiledGrid3D()
    : m_pTexCoordinates(NULL), m_pVertices(NULL), m_pOriginalVertices(NULL), m_pIndices(NULL)
{
}

CCTiledGrid3D::~CCTiledGrid3D(void)
{
    free(m_pTexCoordinates);
    free(m_pVertices);
    free(m_pOriginalVertices);
    free(m_pIndices);
}

CCTiledGrid3D* CCTiledGrid3D::create(const CCSize& gridSize, CCTexture2D* pTexture, bool bFlipped)
{
    CCTiledGrid3D* pRet = new CCTiledGrid3D();
    if (pRet->initWithSize(gridSize, pTexture, bFlipped))
    {
        pRet->autorelease();
        return pRet;
    }
    pRet->release();
    return NULL;
}

CCTiledGrid3D* CCTiledGrid3D::create(const CCSize& gridSize)
{
    CCTiledGrid3D* pRet = new CCTiledGrid3D();
    if (pRet->initWithSize(gridSize))
    {
        pRet->autorelease();
        return pRet;
    }
    pRet->release();
    return NULL;
}

// The upper bounds are exclusive: there are width x height tiles, not points.
bool CCTiledGrid3D::inRange(const CCPoint& pos)
{
    return m_pVertices && pos.x >= 0 && pos.y >= 0 && pos.x < m_sGridSize.width && pos.y < m_sGridSize.height;
}

void CCTiledGrid3D::calculateVertexPoints(void)
{
    free(m_pVertices);
    free(m_pOriginalVertices);
    free(m_pTexCoordinates);
    free(m_pIndices);
    m_pVertices = m_pOriginalVertices = m_pTexCoordinates = NULL;
    m_pIndices = NULL;

    int gx = (int)m_sGridSize.width;
    int gy = (int)m_sGridSize.height;
    size_t numTiles = (size_t)gx * gy;
    // Each tile has 4 vertices for 16-bit indices: 128 x 128 gives 16384 tiles and 65536 vertices
    // and passes, while 129 x 128 is refused.
    if (numTiles * 4 > 65536)
    {
        CCLOG("cocos2d: CCTiledGrid3D: a grid of %d x %d has too many tiles to draw", gx, gy);
        return;
    }
    float width = (float)m_pTexture->getPixelsWide();
    float height = (float)m_pTexture->getPixelsHigh();
    float imageH = m_pTexture->getContentSizeInPixels().height;

    ccQuad3* vertices = (ccQuad3*)malloc(numTiles * sizeof(ccQuad3));
    ccQuad3* original = (ccQuad3*)malloc(numTiles * sizeof(ccQuad3));
    ccTex2F* texCoords = (ccTex2F*)malloc(numTiles * 4 * sizeof(ccTex2F));
    GLushort* indices = (GLushort*)malloc(numTiles * 6 * sizeof(GLushort));

    for (int x = 0; x < gx; ++x)
    {
        for (int y = 0; y < gy; ++y)
        {
            // Tiles are column-major with gy per column, as tileAt expects. The tile's vertices
            // are set in the order bl, br, tl, tr.
            int i = x * gy + y;
            float x1 = x * m_obStep.x;
            float x2 = x1 + m_obStep.x;
            float y1 = y * m_obStep.y;
            float y2 = y1 + m_obStep.y;
            vertices[i].bl = vertex3(x1, y1, 0);
            vertices[i].br = vertex3(x2, y1, 0);
            vertices[i].tl = vertex3(x1, y2, 0);
            vertices[i].tr = vertex3(x2, y2, 0);

            // Both edges use the same flip rule, so a flipped tile samples its rows from the top
            // of the content downward.
            float ty1 = (m_bIsTextureFlipped ? imageH - y1 : y1) / height;
            float ty2 = (m_bIsTextureFlipped ? imageH - y2 : y2) / height;
            ccTex2F* t = texCoords + i * 4;
            t[0].u = x1 / width;
            t[0].v = ty1;
            t[1].u = x2 / width;
            t[1].v = ty1;
            t[2].u = x1 / width;
            t[2].v = ty2;
            t[3].u = x2 / width;
            t[3].v = ty2;

            // blit reads each quad as four consecutive positions matching t[0..3]. The triangles
            // are (base, base + 1, base + 2) and (base + 1, base + 2, base + 3).
            GLushort base = (GLushort)(i * 4);
            GLushort* idx = indices + i * 6;
            idx[0] = base;
            idx[1] = (GLushort)(base + 1);
            idx[2] = (GLushort)(base + 2);
            idx[3] = (GLushort)(base + 1);
            idx[4] = (GLushort)(base + 2);
            idx[5] = (GLushort)(base + 3);
        }
    }
    // Keeps the flat tiles as the rest positions that effects start from.
    memcpy(original, vertices, numTiles * sizeof(ccQuad3));
    m_pVertices = vertices;
    m_pOriginalVertices = original;
    m_pTexCoordinates = texCoords;
    m_pIndices = indices;
}

// An out-of-range position, or a grid with no tiles, returns an all-zero quad.
ccQuad3 CCTiledGrid3D::tile(const CCPoint& pos)
{
    if (!inRange(pos))
    {
        ccQuad3 zero;
        memset(&zero, 0, sizeof(zero));
        return zero;
    }
    return *tileAt((int)pos.x, (int)pos.y);
}

ccQuad3 CCTiledGrid3D::originalTile(const CCPoint& pos)
{
    if (!inRange(pos))
    {
        ccQuad3 zero;
        memset(&zero, 0, sizeof(zero));
        return zero;
    }
    return *originalTileAt((int)pos.x, (int)pos.y);
}

void CCTiledGrid3D::setTile(const CCPoint& pos, const ccQuad3& coords)
{
    if (inRange(pos))
    {
        *tileAt((int)pos.x, (int)pos.y) = coords;
    }
}

// Draws 6 indices per tile from the client arrays, with the same state setup as CCGrid3D::blit.
void CCTiledGrid3D::blit(void)
{
    if (!m_pVertices || !m_pShaderProgram)
    {
        return;
    }
    int n = (int)m_sGridSize.width * (int)m_sGridSize.height;
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, 0, m_pVertices);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, m_pTexCoordinates);
    glDrawElements(GL_TRIANGLES, (GLsizei)n * 6, GL_UNSIGNED_SHORT, m_pIndices);
    CC_INCREMENT_GL_DRAWS(1);
}

// Works like CCGrid3D::reuse, but the count is tiles rather than grid points, because each ccQuad3
// holds a whole tile.
void CCTiledGrid3D::reuse(void)
{
    if (m_nReuseGrid > 0)
    {
        if (m_pVertices && m_pOriginalVertices)
        {
            size_t n = (size_t)m_sGridSize.width * (size_t)m_sGridSize.height;
            memcpy(m_pOriginalVertices, m_pVertices, n * sizeof(ccQuad3));
        }
        --m_nReuseGrid;
    }
}

NS_CC_END
