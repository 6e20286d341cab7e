/*
 * Each child added with a ratio and an offset gets a point object in an array kept beside the
 * node's children. Visit repositions every child from the node's position summed with its
 * ancestors' positions, and only when that sum has changed since the last visit; it then draws
 * through ccVisitNodeUnasked. Children must be added through the ratio overload, because the plain
 * addChild asserts and adds nothing.
 */
#include "CCParallaxNode.h"
#include "misc_nodes/CCNodeVisiting.h"
#include "support/CCPointExtension.h"

NS_CC_BEGIN

// -- CCPointObject ---------------------------------------------------------------------------

CCPointObject* CCPointObject::pointWithCCPoint(CCPoint ratio, CCPoint offset)
{
    CCPointObject* pRet = new CCPointObject();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    pRet->initWithCCPoint(ratio, offset);
    return pRet;
}

bool CCPointObject::initWithCCPoint(CCPoint ratio, CCPoint offset)
{
    m_tRatio = ratio;
    m_tOffset = offset;
    m_pChild = NULL;
    return true;
}

// -- CCParallaxNode --------------------------------------------------------------------------

CCParallaxNode::CCParallaxNode()
{
    // Starts with room for 5 entries; ccArrayAppendObjectWithResize grows it as children are
    // added.
    m_pParallaxArray = ccArrayNew(5);
    // Never a position a node has: the first visit places the children.
    m_tLastPosition = CCPointMake(-100, -100);
}

CCParallaxNode::~CCParallaxNode()
{
    if (m_pParallaxArray)
    {
        ccArrayFree(m_pParallaxArray);
        m_pParallaxArray = NULL;
    }
}

CCParallaxNode* CCParallaxNode::create()
{
    CCParallaxNode* pRet = new CCParallaxNode();
    pRet->autorelease();
    return pRet;
}

void CCParallaxNode::addChild(CCNode* child, int zOrder, int tag)
{
    CC_UNUSED_PARAM(child);
    CC_UNUSED_PARAM(zOrder);
    CC_UNUSED_PARAM(tag);
    CCAssert(0, "ParallaxNode: use addChild:z:parallaxRatio:positionOffset instead");
}

void CCParallaxNode::addChild(CCNode* child, unsigned int z, const CCPoint& ratio, const CCPoint& offset)
{
    CCAssert(child != NULL, "Argument must be non-nil");
    // A child that already has a parent is ignored without a message, and no point object is made
    // for it.
    if (!child || child->getParent())
    {
        return;
    }
    CCPointObject* obj = CCPointObject::pointWithCCPoint(ratio, offset);
    obj->setChild(child);
    ccArrayAppendObjectWithResize(m_pParallaxArray, obj);

    // The first placement uses only the node's own position. The next visit whose summed position
    // differs from the last one replaces it with the visit's formula.
    CCPoint pos = m_obPosition;
    pos.x = pos.x * ratio.x + offset.x;
    pos.y = pos.y * ratio.y + offset.y;
    child->setPosition(pos);

    // The child keeps its own tag.
    CCNode::addChild(child, (int)z, child->getTag());
}

void CCParallaxNode::removeChild(CCNode* child, bool cleanup)
{
    for (unsigned int i = 0; i < m_pParallaxArray->num; i++)
    {
        CCPointObject* point = static_cast<CCPointObject*>(m_pParallaxArray->arr[i]);
        if (point->getChild() == child)
        {
            // Only the first matching entry is removed. The base class removal runs whether or not
            // an entry was found.
            ccArrayRemoveObjectAtIndex(m_pParallaxArray, i, true);
            break;
        }
    }
    CCNode::removeChild(child, cleanup);
}

void CCParallaxNode::removeAllChildrenWithCleanup(bool cleanup)
{
    ccArrayRemoveAllObjects(m_pParallaxArray);
    CCNode::removeAllChildrenWithCleanup(cleanup);
}

CCPoint CCParallaxNode::absolutePosition()
{
    // Only positions are added, so ancestor scale and rotation play no part. E.g. the node at (10,
    // 0) under a layer at (90, 0) gives (100, 0).
    CCPoint ret = m_obPosition;
    CCNode* cn = this;
    while (cn->getParent() != NULL)
    {
        cn = cn->getParent();
        ret = ccpAdd(ret, cn->getPosition());
    }
    return ret;
}

void CCParallaxNode::visit(NodeVisitor* visitor)
{
    CCPoint pos = absolutePosition();
    if (!pos.equals(m_tLastPosition))
    {
        for (unsigned int i = 0; i < m_pParallaxArray->num; i++)
        {
            CCPointObject* point = static_cast<CCPointObject*>(m_pParallaxArray->arr[i]);
            // This is offset + (ratio - 1) * pos. With pos (100, 0), ratio (0.5, 0.5) and no
            // offset, the child sits at (-50, 0) inside the node. With translations only, it ends
            // at 100 - 50 = 50, half the node's travel.
            float x = -pos.x + pos.x * point->getRatio().x + point->getOffset().x;
            float y = -pos.y + pos.y * point->getRatio().y + point->getOffset().y;
            point->getChild()->setPosition(ccp(x, y));
        }
        // Remembered so that children are recomputed only after a move.
        m_tLastPosition = pos;
    }
    ccVisitNodeUnasked(this, visitor);
}

NS_CC_END
