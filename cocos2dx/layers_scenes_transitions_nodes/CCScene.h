#ifndef __CCSCENE_H__
#define __CCSCENE_H__

#include "base_nodes/CCNode.h"

NS_CC_BEGIN

/**
 * The root of a tree of nodes that the director runs. It fills the window: its content size is the
 * window size, its anchor point the centre, and its position that of its bottom-left corner.
 */
class CC_DLL CCScene : public CCNode
{
public:
    CCScene();
    virtual ~CCScene();
    bool init();
    static CCScene* create(void);
};

NS_CC_END

#endif
