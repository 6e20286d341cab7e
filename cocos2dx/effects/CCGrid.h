#ifndef __EFFECTS_CCGRID_H__
#define __EFFECTS_CCGRID_H__

#include "CCGL.h"
#include "ccTypes.h"
#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"
#include "kazmath/mat4.h"

NS_CC_BEGIN

class CCTexture2D;
class CCNode;
class CCGLProgram;

// Grids larger than this per side are refused (and so are grids whose vertices do not fit the
// 16-bit indices GL ES 2.0 draws with).
#define kCCGridMaxSide 1000

/**
 * The base of the grids that grid actions distort. While the grid is active, the node it belongs
 * to is drawn into an offscreen texture (through a framebuffer object) the size of the window, and
 * that texture is then drawn through the grid's vertices, which span the window in points.
 *
 * beforeDraw and afterDraw restore what they change: the bound framebuffer, the viewport, the
 * scissor test and both matrix stacks. A grid that cannot be made (a zero or too large grid size,
 * no window size, no framebuffer) fails to initialise with a log line.
 */
class CC_DLL CCGridBase : public CCObject
{
public:
    CCGridBase();
    virtual ~CCGridBase(void);

    inline bool isActive(void) { return m_bActive; }
    void setActive(bool bActive);

    // How many more grid actions will reuse this grid instead of making a new one.
    inline int getReuseGrid(void) { return m_nReuseGrid; }
    inline void setReuseGrid(int nReuseGrid) { m_nReuseGrid = nReuseGrid; }

    inline const CCSize& getGridSize(void) { return m_sGridSize; }
    inline void setGridSize(const CCSize& gridSize) { m_sGridSize = gridSize; }

    // The size of one grid cell, in pixels of the texture.
    inline const CCPoint& getStep(void) { return m_obStep; }
    inline void setStep(const CCPoint& step) { m_obStep = step; }

    inline bool isTextureFlipped(void) { return m_bIsTextureFlipped; }
    void setTextureFlipped(bool bFlipped);

    // The texture the node is drawn into.
    inline CCTexture2D* getTexture(void) { return m_pTexture; }

    bool initWithSize(const CCSize& gridSize, CCTexture2D* pTexture, bool bFlipped);
    bool initWithSize(const CCSize& gridSize);

    // Starts drawing the node into the texture.
    void beforeDraw(void);
    // Stops drawing into the texture and draws the texture through the grid.
    void afterDraw(CCNode* pTarget);
    virtual void blit(void);
    virtual void reuse(void);
    virtual void calculateVertexPoints(void);

    // Sets a 2D projection of the window, in pixels, over the whole window.
    void set2DProjection(void);

    // Whether a grid of this size can be made: each side from 1 to kCCGridMaxSide.
    static bool isGridSizeValid(const CCSize& gridSize);

    static CCGridBase* create(const CCSize& gridSize, CCTexture2D* texture, bool flipped);
    static CCGridBase* create(const CCSize& gridSize);

protected:
    // The matrices that map the window's points onto the target as the director's projection does.
    void loadWindowMatrices(void);
    void releaseFramebuffer(void);
    // Whether the vertices exist (a grid with too many of them has none).
    virtual bool hasVertices(void) { return true; }

    bool m_bActive;
    int m_nReuseGrid;
    CCSize m_sGridSize;
    CCTexture2D* m_pTexture;
    CCPoint m_obStep;
    bool m_bIsTextureFlipped;
    CCGLProgram* m_pShaderProgram;

    GLuint m_uFBO;
    // What beforeDraw found, for afterDraw to restore.
    bool m_bDrawing;
    GLint m_nOldFBO;
    GLint m_aOldViewport[4];
    GLboolean m_bOldScissor;
};

/**
 * A grid of (width + 1) x (height + 1) shared vertices: the picture bends as a sheet.
 * Vertex positions are indexed by grid point (x, y), x from 0 to width, y from 0 to height.
 */
class CC_DLL CCGrid3D : public CCGridBase
{
public:
    CCGrid3D();
    ~CCGrid3D(void);

    ccVertex3F vertex(const CCPoint& pos);
    ccVertex3F originalVertex(const CCPoint& pos);
    void setVertex(const CCPoint& pos, const ccVertex3F& vertex);

    // Direct access for effects that move every vertex each frame; the point must be in range.
    inline ccVertex3F* vertexAt(int x, int y)
    {
        return (ccVertex3F*)m_pVertices + x * ((int)m_sGridSize.height + 1) + y;
    }
    inline const ccVertex3F* originalVertexAt(int x, int y)
    {
        return (const ccVertex3F*)m_pOriginalVertices + x * ((int)m_sGridSize.height + 1) + y;
    }

    virtual void blit(void);
    virtual void reuse(void);
    virtual void calculateVertexPoints(void);

    static CCGrid3D* create(const CCSize& gridSize, CCTexture2D* pTexture, bool bFlipped);
    static CCGrid3D* create(const CCSize& gridSize);

protected:
    bool inRange(const CCPoint& pos);
    virtual bool hasVertices(void) { return m_pVertices != NULL; }

    GLvoid* m_pTexCoordinates;
    GLvoid* m_pVertices;
    GLvoid* m_pOriginalVertices;
    GLushort* m_pIndices;
};

/**
 * A grid of width x height tiles, each with four vertices of its own, so tiles move apart.
 * Tiles are indexed by (x, y), x from 0 to width - 1, y from 0 to height - 1.
 */
class CC_DLL CCTiledGrid3D : public CCGridBase
{
public:
    CCTiledGrid3D();
    ~CCTiledGrid3D(void);

    ccQuad3 tile(const CCPoint& pos);
    ccQuad3 originalTile(const CCPoint& pos);
    void setTile(const CCPoint& pos, const ccQuad3& coords);

    inline ccQuad3* tileAt(int x, int y) { return (ccQuad3*)m_pVertices + x * (int)m_sGridSize.height + y; }
    inline const ccQuad3* originalTileAt(int x, int y)
    {
        return (const ccQuad3*)m_pOriginalVertices + x * (int)m_sGridSize.height + y;
    }

    virtual void blit(void);
    virtual void reuse(void);
    virtual void calculateVertexPoints(void);

    static CCTiledGrid3D* create(const CCSize& gridSize, CCTexture2D* pTexture, bool bFlipped);
    static CCTiledGrid3D* create(const CCSize& gridSize);

protected:
    bool inRange(const CCPoint& pos);
    virtual bool hasVertices(void) { return m_pVertices != NULL; }

    GLvoid* m_pTexCoordinates;
    GLvoid* m_pVertices;
    GLvoid* m_pOriginalVertices;
    GLushort* m_pIndices;
};

/**
 * Draws a node through its grid for the length of a visit: made after the visit pushed the matrix,
 * it starts the grid's drawing when the grid is active, and ends it when it goes. The grid is held
 * meanwhile, as what the node draws may replace it.
 */
class CC_DLL CCGridVisitScope
{
public:
    explicit CCGridVisitScope(CCNode* pNode);
    ~CCGridVisitScope();

private:
    CCGridVisitScope(const CCGridVisitScope&);
    CCGridVisitScope& operator=(const CCGridVisitScope&);

    CCNode* m_pNode;
    CCGridBase* m_pGrid;
};

NS_CC_END

#endif
