#ifndef __NODE_VISITOR_H__
#define __NODE_VISITOR_H__

#include "CCPlatformMacros.h"

NS_CC_BEGIN

class CCNode;

/**
 * Asked node by node during a traversal whether the node and its subtree take part in it.
 * Visitors live on the stack for the length of one traversal: they are not reference counted and
 * are never deleted through this interface, so there is no virtual destructor.
 */
class CC_DLL NodeVisitor
{
public:
    // Answers false to skip the node together with all its descendants.
    virtual bool visit(CCNode* node) = 0;
};

NS_CC_END

#endif
