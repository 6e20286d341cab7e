#ifndef __CCDRAWNODE_H__
#define __CCDRAWNODE_H__

#include "base_nodes/CCNode.h"
#include "ccTypes.h"

NS_CC_BEGIN

/**
 * A node that keeps the dots, segments and polygons drawn into it and draws them all with one
 * draw call. Shapes are triangles whose texture coordinates tell the program how far a fragment is
 * from the shape's centre line, so dots and segment ends come out round without extra geometry.
 * Colours are straight (not premultiplied); the default blend function is (ONE,
 * ONE_MINUS_SRC_ALPHA), the program premultiplies.
 */
class CC_DLL CCDrawNode : public CCNode
{
public:
    static CCDrawNode* create();

    CCDrawNode();
    virtual ~CCDrawNode();

    virtual bool init();
    virtual void draw(NodeVisitor* visitor = NULL);

    // A filled circle.
    void drawDot(const CCPoint& pos, float radius, const ccColor4F& color);
    // A line of the given half width with round ends.
    void drawSegment(const CCPoint& from, const CCPoint& to, float radius, const ccColor4F& color);
    /**
     * A filled convex polygon, with a border of borderWidth on each side of its edges when
     * borderWidth > 0 and the border colour is not fully transparent. Fewer than three vertices
     * draw nothing.
     */
    void drawPolygon(CCPoint* verts, unsigned int count, const ccColor4F& fillColor, float borderWidth,
                     const ccColor4F& borderColor);
    // Forgets every shape.
    void clear();

    ccBlendFunc getBlendFunc() const;
    void setBlendFunc(const ccBlendFunc& blendFunc);

    // Vertices held now (three per triangle).
    unsigned int getVertexCount() const { return m_nBufferCount; }

protected:
    void ensureCapacity(unsigned int count);
    void render();

    unsigned int m_uBufferCapacity;
    unsigned int m_nBufferCount;
    ccV2F_C4B_T2F* m_pBuffer;
    ccBlendFunc m_sBlendFunc;
};

NS_CC_END

#endif
