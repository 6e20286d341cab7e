#ifndef __CCATLAS_NODE_H__
#define __CCATLAS_NODE_H__

#include "base_nodes/CCNode.h"
#include "CCProtocols.h"
#include "ccTypes.h"

NS_CC_BEGIN

class CCTextureAtlas;
class CCTexture2D;

/**
 * A node drawn from a texture atlas of equal tiles: the texture is cut into items of a fixed size
 * (itemsPerRow x itemsPerColumn of them), and subclasses fill the atlas's quads with the items they
 * show (updateAtlasValues). The node's displayed colour and opacity tint every quad at once.
 *
 * With a texture of premultiplied alpha the opacity is multiplied into the colour as well
 * (isOpacityModifyRGB); getColor still answers the colour that was set.
 */
class CC_DLL CCAtlasNode : public CCNodeRGBA, public CCTextureProtocol
{
public:
    CCAtlasNode();
    virtual ~CCAtlasNode();

    // The image of a file (through the texture cache) cut into tiles; NULL when it cannot be loaded.
    static CCAtlasNode* create(const char* tile, unsigned int tileWidth, unsigned int tileHeight,
                               unsigned int itemsToRender);

    bool initWithTileFile(const char* tile, unsigned int tileWidth, unsigned int tileHeight,
                          unsigned int itemsToRender);
    // False for a null texture, a zero tile size or a texture smaller than one tile.
    bool initWithTexture(CCTexture2D* texture, unsigned int tileWidth, unsigned int tileHeight,
                         unsigned int itemsToRender);

    // Fills the quads; the base does nothing.
    virtual void updateAtlasValues();

    virtual void draw(NodeVisitor* visitor = NULL);

    // -- CCTextureProtocol -------------------------------------------------------------------

    virtual CCTexture2D* getTexture(void);
    virtual void setTexture(CCTexture2D* texture);
    virtual void setBlendFunc(ccBlendFunc blendFunc);
    virtual ccBlendFunc getBlendFunc(void);

    // -- Colour ------------------------------------------------------------------------------

    virtual bool isOpacityModifyRGB();
    virtual void setOpacityModifyRGB(bool isOpacityModifyRGB);
    virtual const ccColor3B& getColor(void);
    virtual void setColor(const ccColor3B& color);
    virtual void setOpacity(GLubyte opacity);

    // -- Atlas -------------------------------------------------------------------------------

    // Retained.
    virtual CCTextureAtlas* getTextureAtlas();
    virtual void setTextureAtlas(CCTextureAtlas* textureAtlas);
    // Number of quads draw draws.
    virtual unsigned int getQuadsToDraw();
    virtual void setQuadsToDraw(unsigned int quadsToDraw);

    unsigned int getItemsPerRow() const { return m_uItemsPerRow; }
    unsigned int getItemsPerColumn() const { return m_uItemsPerColumn; }

protected:
    void calculateMaxItems();
    void updateBlendFunc();
    void updateOpacityModifyRGB();
    // Tiles measured in pixels instead of points (used by the director's statistics labels).
    void setIgnoreContentScaleFactor(bool bIgnoreContentScaleFactor);

    // Tiles in a row / in a column of the texture.
    unsigned int m_uItemsPerRow;
    unsigned int m_uItemsPerColumn;

    // Size of a tile, in points.
    unsigned int m_uItemWidth;
    unsigned int m_uItemHeight;

    // The colour as set, before the opacity was multiplied into it.
    ccColor3B m_tColorUnmodified;

    CCTextureAtlas* m_pTextureAtlas;
    bool m_bIsOpacityModifyRGB;
    ccBlendFunc m_tBlendFunc;
    unsigned int m_uQuadsToDraw;

    // Location of the program's "u_color" uniform.
    GLint m_nUniformColor;
    bool m_bIgnoreContentScaleFactor;

    friend class CCDirector;
};

NS_CC_END

#endif
