#ifndef __CCNODELOADERLISTENER_H__
#define __CCNODELOADERLISTENER_H__

#include "base_nodes/CCNode.h"

NS_CC_EXT_BEGIN

class CCNodeLoader;

// Told of each node once its properties and children are read.
class CCNodeLoaderListener
{
public:
    virtual ~CCNodeLoaderListener() {}
    virtual void onNodeLoaded(CCNode* pNode, CCNodeLoader* pNodeLoader) = 0;
};

NS_CC_EXT_END

#endif
