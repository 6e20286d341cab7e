#ifndef __ACTION_CCGRID_ACTION_H__
#define __ACTION_CCGRID_ACTION_H__

#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"

NS_CC_BEGIN

class CCGridBase;
class CCGrid3D;
class CCTiledGrid3D;

/**
 * The base of the actions that distort a node through a grid. Starting, the action gives the node
 * a new grid of its kind (or reuses the node's grid when a CCReuseGrid asked for it). A grid that
 * cannot be made leaves the node as it is; the action then runs its time without effect.
 */
class CC_DLL CCGridAction : public CCActionInterval
{
public:
    CCGridAction() {}
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void startWithTarget(CCNode* pTarget);
    virtual CCActionInterval* reverse(void);

    bool initWithDuration(float duration, const CCSize& gridSize);

    // A new grid of the action's kind; NULL when none can be made.
    virtual CCGridBase* getGrid(void);

    inline const CCSize& getGridSize(void) { return m_sGridSize; }
    inline void setGridSize(const CCSize& gridSize) { m_sGridSize = gridSize; }

    static CCGridAction* create(float duration, const CCSize& gridSize);

protected:
    // Whether a grid of this action's kind may be reused by it.
    virtual bool isGridOfMyKind(CCGridBase* pGrid);

    CCSize m_sGridSize;
};

// A grid action over a CCGrid3D: vertices shared between cells.
class CC_DLL CCGrid3DAction : public CCGridAction
{
public:
    virtual CCGridBase* getGrid(void);
    ccVertex3F vertex(const CCPoint& position);
    ccVertex3F originalVertex(const CCPoint& position);
    void setVertex(const CCPoint& position, const ccVertex3F& vertex);

    static CCGrid3DAction* create(float duration, const CCSize& gridSize);

protected:
    virtual bool isGridOfMyKind(CCGridBase* pGrid);
    // The target's grid when it is a CCGrid3D of this action's size, else NULL.
    CCGrid3D* targetGrid();
};

// A grid action over a CCTiledGrid3D: tiles that move apart.
class CC_DLL CCTiledGrid3DAction : public CCGridAction
{
public:
    ccQuad3 tile(const CCPoint& position);
    ccQuad3 originalTile(const CCPoint& position);
    void setTile(const CCPoint& position, const ccQuad3& coords);
    virtual CCGridBase* getGrid(void);

    static CCTiledGrid3DAction* create(float duration, const CCSize& gridSize);

protected:
    virtual bool isGridOfMyKind(CCGridBase* pGrid);
    CCTiledGrid3D* targetGrid();
};

// Raises and then lowers the amplitude of the inner grid action: rate 0 at both ends, 1 halfway.
class CC_DLL CCAccelDeccelAmplitude : public CCActionInterval
{
public:
    CCAccelDeccelAmplitude() : m_fRate(1.0f), m_pOther(NULL) {}
    virtual ~CCAccelDeccelAmplitude(void);
    bool initWithAction(CCAction* pAction, float duration);

    virtual void startWithTarget(CCNode* pTarget);
    virtual void update(float time);
    virtual CCActionInterval* reverse(void);
    virtual CCObject* copyWithZone(CCZone* pZone);

    inline float getRate(void) { return m_fRate; }
    inline void setRate(float fRate) { m_fRate = fRate; }

    static CCAccelDeccelAmplitude* create(CCAction* pAction, float duration);

protected:
    float m_fRate;
    CCActionInterval* m_pOther;
};

// Raises the amplitude of the inner grid action from 0 to 1.
class CC_DLL CCAccelAmplitude : public CCActionInterval
{
public:
    CCAccelAmplitude() : m_fRate(1.0f), m_pOther(NULL) {}
    virtual ~CCAccelAmplitude(void);
    bool initWithAction(CCAction* pAction, float duration);

    inline float getRate(void) { return m_fRate; }
    inline void setRate(float fRate) { m_fRate = fRate; }

    virtual void startWithTarget(CCNode* pTarget);
    virtual void update(float time);
    virtual CCActionInterval* reverse(void);
    virtual CCObject* copyWithZone(CCZone* pZone);

    static CCAccelAmplitude* create(CCAction* pAction, float duration);

protected:
    float m_fRate;
    CCActionInterval* m_pOther;
};

// Lowers the amplitude of the inner grid action from 1 to 0.
class CC_DLL CCDeccelAmplitude : public CCActionInterval
{
public:
    CCDeccelAmplitude() : m_fRate(1.0f), m_pOther(NULL) {}
    virtual ~CCDeccelAmplitude(void);
    bool initWithAction(CCAction* pAction, float duration);

    inline float getRate(void) { return m_fRate; }
    inline void setRate(float fRate) { m_fRate = fRate; }

    virtual void startWithTarget(CCNode* pTarget);
    virtual void update(float time);
    virtual CCActionInterval* reverse(void);
    virtual CCObject* copyWithZone(CCZone* pZone);

    static CCDeccelAmplitude* create(CCAction* pAction, float duration);

protected:
    float m_fRate;
    CCActionInterval* m_pOther;
};

// Turns the target's grid off: the node draws plainly again.
class CC_DLL CCStopGrid : public CCActionInstant
{
public:
    virtual void startWithTarget(CCNode* pTarget);
    virtual CCObject* copyWithZone(CCZone* pZone);

    static CCStopGrid* create(void);
};

// Lets the next `times` grid actions of the same kind and size continue from the target's grid.
class CC_DLL CCReuseGrid : public CCActionInstant
{
public:
    CCReuseGrid() : m_nTimes(0) {}
    bool initWithTimes(int times);

    virtual void startWithTarget(CCNode* pTarget);
    virtual CCObject* copyWithZone(CCZone* pZone);

    static CCReuseGrid* create(int times);

protected:
    int m_nTimes;
};

NS_CC_END

#endif
