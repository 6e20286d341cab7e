#ifndef __ACTION_CCPAGETURN_ACTION_H__
#define __ACTION_CCPAGETURN_ACTION_H__

#include "actions/CCActionGrid.h"

NS_CC_BEGIN

// Turns the picture like a book's page, lifted from the bottom-right corner towards the left.
class CC_DLL CCPageTurn3D : public CCGrid3DAction
{
public:
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);

    static CCPageTurn3D* create(float duration, const CCSize& gridSize);
};

NS_CC_END

#endif
