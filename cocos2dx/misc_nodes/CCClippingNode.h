#ifndef __MISC_NODES_CCCLIPPING_NODE_H__
#define __MISC_NODES_CCCLIPPING_NODE_H__

#include "base_nodes/CCNode.h"
#include "CCGL.h"

NS_CC_BEGIN

/**
 * Draws its children only where its stencil node draws (or, inverted, only where it does not),
 * through the stencil buffer. The stencil is drawn in the clipping node's space but never shows;
 * with an alpha threshold below 1 only the stencil's pixels whose alpha is above the threshold
 * count (the stencil's nodes are given the alpha-test program for that).
 *
 * Each clipping node being drawn takes one bit of the stencil buffer, so clipping nodes nest
 * (their areas intersect) as deep as the buffer has bits; deeper ones, and all of them when the
 * framebuffer has no stencil, draw their children unclipped. A clipping node without a stencil,
 * or with an invisible one, draws nothing, or everything when inverted.
 */
class CC_DLL CCClippingNode : public CCNode
{
public:
    static CCClippingNode* create();
    // The stencil is retained.
    static CCClippingNode* create(CCNode* pStencil);

    virtual ~CCClippingNode();

    virtual bool init();
    virtual bool init(CCNode* pStencil);

    // The stencil is not a child: it enters and leaves the stage with the clipping node.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();

    // Not asked about itself by the visitor; hands it to the stencil, its draw and its children.
    virtual void visit(NodeVisitor* visitor = NULL);

    CCNode* getStencil() const;
    void setStencil(CCNode* pStencil);

    // Alpha above which a stencil pixel counts (1, the default, counts every drawn pixel).
    GLfloat getAlphaThreshold() const;
    void setAlphaThreshold(GLfloat fAlphaThreshold);

    bool isInverted() const;
    void setInverted(bool bInverted);

protected:
    CCClippingNode();

    CCNode* m_pStencil;
    GLfloat m_fAlphaThreshold;
    bool m_bInverted;
};

NS_CC_END

#endif
