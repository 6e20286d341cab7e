#ifndef __MISC_NODES_CCNODEVISITING_H__
#define __MISC_NODES_CCNODEVISITING_H__

#include "base_nodes/CCNode.h"
#include "kazmath/GL/matrix.h"

NS_CC_BEGIN

/**
 * The node's ordinary traversal without asking the visitor about the node itself: nodes that
 * override visit are not pruned by a visitor, but hand it on to their draw and to each child.
 * Skips an invisible node; otherwise pushes the matrix, transforms, visits the children with a
 * negative z-order, draws the node, visits the other children and pops the matrix.
 */
inline void ccVisitNodeUnasked(CCNode* node, NodeVisitor* visitor)
{
    if (!node->isVisible())
    {
        return;
    }
    kmGLPushMatrix();
    node->transform();

    CCArray* children = node->getChildren();
    if (children && children->count() > 0)
    {
        node->sortAllChildren();
        // Read through the array each step: a child's visit may change the list.
        ccArray* arrayData = children->data;
        unsigned int i = 0;
        for (; i < arrayData->num; i++)
        {
            CCNode* child = static_cast<CCNode*>(arrayData->arr[i]);
            if (child->getZOrder() >= 0)
            {
                break;
            }
            child->visit(visitor);
        }
        node->draw(visitor);
        for (; i < arrayData->num; i++)
        {
            static_cast<CCNode*>(arrayData->arr[i])->visit(visitor);
        }
    }
    else
    {
        node->draw(visitor);
    }

    node->setOrderOfArrival(0);
    kmGLPopMatrix();
}

NS_CC_END

#endif
