#ifndef __CCPARALLAX_NODE_H__
#define __CCPARALLAX_NODE_H__

#include "base_nodes/CCNode.h"
#include "support/data_support/ccCArray.h"

NS_CC_BEGIN

// How a child of a parallax node follows it: its ratio of the node's movement and its offset.
class CC_DLL CCPointObject : public CCObject
{
    CC_SYNTHESIZE(CCPoint, m_tRatio, Ratio)
    CC_SYNTHESIZE(CCPoint, m_tOffset, Offset)
    // Not retained: the parallax node holds the child.
    CC_SYNTHESIZE(CCNode*, m_pChild, Child)

public:
    static CCPointObject* pointWithCCPoint(CCPoint ratio, CCPoint offset);
    bool initWithCCPoint(CCPoint ratio, CCPoint offset);
};

/**
 * Moves its children at their own ratios of its movement: when the node (or any ancestor) has
 * moved by d since the last drawing, a child with ratio r sits at offset + (r - 1) * p in the node,
 * p being the node's position summed with those of its ancestors. A ratio of (1, 1) moves with
 * the node, (0, 0) stays put on screen, (0.5, 0.5) moves at half speed.
 */
class CC_DLL CCParallaxNode : public CCNode
{
public:
    CCParallaxNode();
    virtual ~CCParallaxNode();

    static CCParallaxNode* create();

    using CCNode::addChild;
    // Adds a child that moves at the ratio of the node's movement, shifted by the offset.
    virtual void addChild(CCNode* child, unsigned int z, const CCPoint& parallaxRatio,
                          const CCPoint& positionOffset);
    // Refused: a parallax child needs a ratio and an offset.
    virtual void addChild(CCNode* child, int zOrder, int tag);

    using CCNode::removeChild;
    virtual void removeChild(CCNode* child, bool cleanup);
    virtual void removeAllChildrenWithCleanup(bool cleanup);

    // Places the children for the node's position, then draws as a node does; not asked about
    // itself by the visitor, which goes on to its draw and its children.
    virtual void visit(NodeVisitor* visitor = NULL);

    // The ratios and offsets, one CCPointObject per child (retained).
    inline ccArray* getParallaxArray() { return m_pParallaxArray; }
    inline void setParallaxArray(ccArray* pParallaxArray) { m_pParallaxArray = pParallaxArray; }

protected:
    CCPoint absolutePosition();

    CCPoint m_tLastPosition;
    ccArray* m_pParallaxArray;
};

NS_CC_END

#endif
