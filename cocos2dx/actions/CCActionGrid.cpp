/*
 * Implements the grid actions and their helpers. When a grid action starts, it reuses the node's
 * current grid if a reuse count is pending and the grid is active, the same size and the kind the
 * action makes. Otherwise it builds a fresh grid through the virtual getGrid() and installs it on
 * the node, switching the old one off. The 3D and tiled subclasses reach vertices and tiles only
 * through targetGrid(), which returns NULL unless the node holds a grid of the right kind and
 * size, so the accessors then return zeros or do nothing. The amplitude wrappers retain an inner
 * interval action and, on each update, set its amplitude rate from a curve of progress before
 * forwarding the same time. CCReuseGrid raises the reuse count that enables the reuse path, and
 * CCStopGrid switches the active grid off.
 */
#include "CCActionGrid.h"
#include "CCActionCopy.h"
#include "base_nodes/CCNode.h"
#include "effects/CCGrid.h"
#include <cmath>

NS_CC_BEGIN

// -- CCGridAction ----------------------------------------------------------------------------

CCGridAction* CCGridAction::create(float duration, const CCSize& gridSize)
{
    CCGridAction* pAction = new CCGridAction();
    pAction->initWithDuration(duration, gridSize);
    // Returned autoreleased; the caller must retain it or run it.
    pAction->autorelease();
    return pAction;
}

bool CCGridAction::initWithDuration(float duration, const CCSize& gridSize)
{
    if (CCActionInterval::initWithDuration(duration))
    {
        m_sGridSize = gridSize;
        return true;
    }
    return false;
}

bool CCGridAction::isGridOfMyKind(CCGridBase* pGrid)
{
    // The base class never claims a grid, so a plain CCGridAction never takes the reuse path.
    CC_UNUSED_PARAM(pGrid);
    return false;
}

void CCGridAction::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);

    CCGridBase* targetGrid = pTarget->getGrid();
    // Reuse needs all four conditions: a positive count (raised by CCReuseGrid), an active grid,
    // an equal size and the same kind.
    if (targetGrid && targetGrid->getReuseGrid() > 0)
    {
        if (targetGrid->isActive() && targetGrid->getGridSize().equals(m_sGridSize) &&
            isGridOfMyKind(targetGrid))
        {
            // The existing grid is kept with its current vertices and no new grid is installed.
            targetGrid->reuse();
            return;
        }
        CCLOG("cocos2d: CCGridAction: the node's grid cannot be reused (another kind or size); a new one is "
              "made");
    }

    // A virtual factory; every call builds a new grid sized m_sGridSize.
    CCGridBase* newGrid = getGrid();
    if (!newGrid)
    {
        CCLOG("cocos2d: CCGridAction: no grid of %g x %g could be made; the action leaves the node as it is",
              m_sGridSize.width, m_sGridSize.height);
        // When no grid can be built, the node keeps its old grid, still active if it was.
        return;
    }
    // Only an active old grid is switched off before the new grid is set on the node and
    // activated.
    if (targetGrid && targetGrid->isActive())
    {
        targetGrid->setActive(false);
    }
    pTarget->setGrid(newGrid);
    newGrid->setActive(true);
}

CCGridBase* CCGridAction::getGrid(void)
{
    // The 3D and tiled subclasses override this to build their own kind of grid.
    CCLOG("cocos2d: CCGridAction: a plain grid action has no grid of its own");
    return NULL;
}

CCActionInterval* CCGridAction::reverse(void)
{
    // Plays this same action backward through CCReverseTime instead of building a mirrored grid
    // action.
    return CCReverseTime::create(this);
}

CCObject* CCGridAction::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCGridAction* pCopy = ccActionCopyTarget<CCGridAction>(pZone, pNewZone);
    CCActionInterval::copyWithZone(pZone);
    // The copy is initialised with this action's duration and grid size after the base class has
    // filled in its own fields.
    pCopy->initWithDuration(m_fDuration, m_sGridSize);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

// -- CCGrid3DAction --------------------------------------------------------------------------

CCGrid3DAction* CCGrid3DAction::create(float duration, const CCSize& gridSize)
{
    CCGrid3DAction* pAction = new CCGrid3DAction();
    pAction->initWithDuration(duration, gridSize);
    pAction->autorelease();
    return pAction;
}

CCGridBase* CCGrid3DAction::getGrid(void)
{
    return CCGrid3D::create(m_sGridSize);
}

bool CCGrid3DAction::isGridOfMyKind(CCGridBase* pGrid)
{
    // Because of the dynamic_cast, a subclass of CCGrid3D also counts as this kind.
    return dynamic_cast<CCGrid3D*>(pGrid) != NULL;
}

CCGrid3D* CCGrid3DAction::targetGrid()
{
    if (!m_pTarget)
    {
        return NULL;
    }
    // The node's grid is looked up on every call rather than kept from start, so a grid replaced
    // since then is not touched.
    CCGrid3D* grid = dynamic_cast<CCGrid3D*>(m_pTarget->getGrid());
    if (!grid || !grid->getGridSize().equals(m_sGridSize))
    {
        return NULL;
    }
    return grid;
}

ccVertex3F CCGrid3DAction::vertex(const CCPoint& position)
{
    CCGrid3D* g = targetGrid();
    // Returns a zero vertex when there is no matching grid.
    return g ? g->vertex(position) : vertex3(0, 0, 0);
}

ccVertex3F CCGrid3DAction::originalVertex(const CCPoint& position)
{
    CCGrid3D* g = targetGrid();
    return g ? g->originalVertex(position) : vertex3(0, 0, 0);
}

void CCGrid3DAction::setVertex(const CCPoint& position, const ccVertex3F& vertex)
{
    CCGrid3D* g = targetGrid();
    if (g)
    {
        // Without a matching grid the write is dropped.
        g->setVertex(position, vertex);
    }
}

// -- CCTiledGrid3DAction ---------------------------------------------------------------------

CCTiledGrid3DAction* CCTiledGrid3DAction::create(float duration, const CCSize& gridSize)
{
    CCTiledGrid3DAction* pAction = new CCTiledGrid3DAction();
    pAction->initWithDuration(duration, gridSize);
    pAction->autorelease();
    return pAction;
}

CCGridBase* CCTiledGrid3DAction::getGrid(void)
{
    return CCTiledGrid3D::create(m_sGridSize);
}

bool CCTiledGrid3DAction::isGridOfMyKind(CCGridBase* pGrid)
{
    return dynamic_cast<CCTiledGrid3D*>(pGrid) != NULL;
}

CCTiledGrid3D* CCTiledGrid3DAction::targetGrid()
{
    if (!m_pTarget)
    {
        return NULL;
    }
    CCTiledGrid3D* grid = dynamic_cast<CCTiledGrid3D*>(m_pTarget->getGrid());
    if (!grid || !grid->getGridSize().equals(m_sGridSize))
    {
        return NULL;
    }
    return grid;
}

ccQuad3 CCTiledGrid3DAction::tile(const CCPoint& pos)
{
    CCTiledGrid3D* g = targetGrid();
    if (g)
    {
        return g->tile(pos);
    }
    // Value-initialisation gives an all-zero quad as the fallback.
    ccQuad3 zero = {};
    return zero;
}

ccQuad3 CCTiledGrid3DAction::originalTile(const CCPoint& pos)
{
    CCTiledGrid3D* g = targetGrid();
    if (g)
    {
        return g->originalTile(pos);
    }
    ccQuad3 zero = {};
    return zero;
}

void CCTiledGrid3DAction::setTile(const CCPoint& pos, const ccQuad3& coords)
{
    CCTiledGrid3D* g = targetGrid();
    if (g)
    {
        g->setTile(pos, coords);
    }
}

// -- Amplitude actions -----------------------------------------------------------------------

namespace
{
// The inner action, which must be an interval action to have an amplitude rate.
CCActionInterval* amplitudeInner(CCAction* pAction)
{
    // Yields NULL for an action that is not an interval action; a null input also gives NULL, but
    // without the log.
    CCActionInterval* inner = dynamic_cast<CCActionInterval*>(pAction);
    if (!inner && pAction)
    {
        CCLOG("cocos2d: amplitude action: the inner action is not an interval action");
    }
    return inner;
}
} // namespace

CCAccelDeccelAmplitude* CCAccelDeccelAmplitude::create(CCAction* pAction, float duration)
{
    CCAccelDeccelAmplitude* pRet = new CCAccelDeccelAmplitude();
    pRet->initWithAction(pAction, duration);
    pRet->autorelease();
    return pRet;
}

bool CCAccelDeccelAmplitude::initWithAction(CCAction* pAction, float duration)
{
    if (CCActionInterval::initWithDuration(duration))
    {
        // Every init resets the rate to 1, a linear curve.
        m_fRate = 1.0f;
        CCActionInterval* inner = amplitudeInner(pAction);
        // The new inner action is retained before the old one is released, so re-initialising with
        // the same action keeps it alive.
        CC_SAFE_RETAIN(inner);
        CC_SAFE_RELEASE(m_pOther);
        m_pOther = inner;
        return true;
    }
    return false;
}

CCAccelDeccelAmplitude::~CCAccelDeccelAmplitude(void)
{
    CC_SAFE_RELEASE(m_pOther);
}

void CCAccelDeccelAmplitude::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    if (m_pOther)
    {
        m_pOther->startWithTarget(pTarget);
    }
}

void CCAccelDeccelAmplitude::update(float time)
{
    // Without an inner action the update does nothing.
    if (!m_pOther)
    {
        return;
    }
    // A triangle that rises from 0 to 1 over the first half and falls back over the second; t =
    // 0.25 and t = 0.75 both give 0.5, or 0.25 with rate 2.
    float f = time * 2;
    if (f > 1)
    {
        f = 2 - f;
    }
    m_pOther->setAmplitudeRate(powf(f, m_fRate));
    // The inner action gets the raw time; only its amplitude is shaped.
    m_pOther->update(time);
}

CCActionInterval* CCAccelDeccelAmplitude::reverse(void)
{
    // The reverse keeps the duration, but create() calls initWithAction, so its rate goes back to
    // 1.
    return CCAccelDeccelAmplitude::create(m_pOther ? m_pOther->reverse() : NULL, m_fDuration);
}

CCObject* CCAccelDeccelAmplitude::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCAccelDeccelAmplitude* pCopy = ccActionCopyTarget<CCAccelDeccelAmplitude>(pZone, pNewZone);
    CCActionInterval::copyWithZone(pZone);
    pCopy->initWithAction(m_pOther ? (CCAction*)m_pOther->copy()->autorelease() : NULL, m_fDuration);
    // The rate is set after init because init resets it to 1.
    pCopy->setRate(m_fRate);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

CCAccelAmplitude* CCAccelAmplitude::create(CCAction* pAction, float duration)
{
    CCAccelAmplitude* pRet = new CCAccelAmplitude();
    pRet->initWithAction(pAction, duration);
    pRet->autorelease();
    return pRet;
}

bool CCAccelAmplitude::initWithAction(CCAction* pAction, float duration)
{
    if (CCActionInterval::initWithDuration(duration))
    {
        m_fRate = 1.0f;
        CCActionInterval* inner = amplitudeInner(pAction);
        CC_SAFE_RETAIN(inner);
        CC_SAFE_RELEASE(m_pOther);
        m_pOther = inner;
        return true;
    }
    return false;
}

CCAccelAmplitude::~CCAccelAmplitude(void)
{
    CC_SAFE_RELEASE(m_pOther);
}

void CCAccelAmplitude::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    if (m_pOther)
    {
        m_pOther->startWithTarget(pTarget);
    }
}

void CCAccelAmplitude::update(float time)
{
    if (!m_pOther)
    {
        return;
    }
    // The amplitude grows as t^rate: with rate 2, t = 0.5 gives 0.25.
    m_pOther->setAmplitudeRate(powf(time, m_fRate));
    m_pOther->update(time);
}

CCActionInterval* CCAccelAmplitude::reverse(void)
{
    return CCAccelAmplitude::create(m_pOther ? m_pOther->reverse() : NULL, m_fDuration);
}

CCObject* CCAccelAmplitude::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCAccelAmplitude* pCopy = ccActionCopyTarget<CCAccelAmplitude>(pZone, pNewZone);
    CCActionInterval::copyWithZone(pZone);
    pCopy->initWithAction(m_pOther ? (CCAction*)m_pOther->copy()->autorelease() : NULL, m_fDuration);
    pCopy->setRate(m_fRate);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

CCDeccelAmplitude* CCDeccelAmplitude::create(CCAction* pAction, float duration)
{
    CCDeccelAmplitude* pRet = new CCDeccelAmplitude();
    pRet->initWithAction(pAction, duration);
    pRet->autorelease();
    return pRet;
}

bool CCDeccelAmplitude::initWithAction(CCAction* pAction, float duration)
{
    if (CCActionInterval::initWithDuration(duration))
    {
        m_fRate = 1.0f;
        CCActionInterval* inner = amplitudeInner(pAction);
        CC_SAFE_RETAIN(inner);
        CC_SAFE_RELEASE(m_pOther);
        m_pOther = inner;
        return true;
    }
    return false;
}

CCDeccelAmplitude::~CCDeccelAmplitude(void)
{
    CC_SAFE_RELEASE(m_pOther);
}

void CCDeccelAmplitude::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    if (m_pOther)
    {
        m_pOther->startWithTarget(pTarget);
    }
}

void CCDeccelAmplitude::update(float time)
{
    if (!m_pOther)
    {
        return;
    }
    // The amplitude shrinks as (1 − t)^rate, from 1 at the start to 0 at the end.
    m_pOther->setAmplitudeRate(powf((1 - time), m_fRate));
    m_pOther->update(time);
}

CCActionInterval* CCDeccelAmplitude::reverse(void)
{
    return CCDeccelAmplitude::create(m_pOther ? m_pOther->reverse() : NULL, m_fDuration);
}

CCObject* CCDeccelAmplitude::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCDeccelAmplitude* pCopy = ccActionCopyTarget<CCDeccelAmplitude>(pZone, pNewZone);
    CCActionInterval::copyWithZone(pZone);
    pCopy->initWithAction(m_pOther ? (CCAction*)m_pOther->copy()->autorelease() : NULL, m_fDuration);
    pCopy->setRate(m_fRate);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

// -- CCStopGrid, CCReuseGrid -----------------------------------------------------------------

CCStopGrid* CCStopGrid::create(void)
{
    CCStopGrid* pAction = new CCStopGrid();
    pAction->autorelease();
    return pAction;
}

void CCStopGrid::startWithTarget(CCNode* pTarget)
{
    CCActionInstant::startWithTarget(pTarget);
    // m_pTarget has just been set by the base call; a node with no grid or an inactive one is left
    // unchanged.
    CCGridBase* pGrid = m_pTarget->getGrid();
    if (pGrid && pGrid->isActive())
    {
        pGrid->setActive(false);
    }
}

CCObject* CCStopGrid::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCStopGrid* pCopy = ccActionCopyTarget<CCStopGrid>(pZone, pNewZone);
    CCActionInstant::copyWithZone(pZone);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

CCReuseGrid* CCReuseGrid::create(int times)
{
    CCReuseGrid* pAction = new CCReuseGrid();
    pAction->initWithTimes(times);
    pAction->autorelease();
    return pAction;
}

bool CCReuseGrid::initWithTimes(int times)
{
    m_nTimes = times;
    return true;
}

void CCReuseGrid::startWithTarget(CCNode* pTarget)
{
    CCActionInstant::startWithTarget(pTarget);
    CCGridBase* pGrid = m_pTarget->getGrid();
    if (pGrid && pGrid->isActive())
    {
        // Adds to the existing count rather than replacing it: a count of 1 plus 2 times gives 3.
        pGrid->setReuseGrid(pGrid->getReuseGrid() + m_nTimes);
    }
}

CCObject* CCReuseGrid::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCReuseGrid* pCopy = ccActionCopyTarget<CCReuseGrid>(pZone, pNewZone);
    CCActionInstant::copyWithZone(pZone);
    // The copy gets the same count.
    pCopy->initWithTimes(m_nTimes);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

NS_CC_END
