#ifndef __CCPAGE_TURN_TRANSITION_H__
#define __CCPAGE_TURN_TRANSITION_H__

#include "CCTransition.h"

NS_CC_BEGIN

/**
 * The outgoing scene turns away like a book's page, uncovering the incoming one; backwards, the
 * incoming scene turns in over the outgoing one. Best seen with the 3D projection.
 */
class CC_DLL CCTransitionPageTurn : public CCTransitionScene
{
public:
    CCTransitionPageTurn();
    virtual ~CCTransitionPageTurn();

    static CCTransitionPageTurn* create(float t, CCScene* scene, bool backwards);

    virtual bool initWithDuration(float t, CCScene* scene, bool backwards);

    // The page-turn action on a grid of the given size (reversed when backwards).
    CCActionInterval* actionWithSize(const CCSize& vector);

    virtual void onEnter();

protected:
    virtual void sceneOrder();

    bool m_bBack;
};

NS_CC_END

#endif
