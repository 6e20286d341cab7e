/*
 * Moves the tiles of a tiled grid, where each tile is a quad of four corners that can leave its
 * neighbours, to build shake, shatter, shuffle, fade, turn-off, wave, jump and split effects. Each
 * action reaches its grid through targetGrid() and does nothing while there is none; update(time)
 * takes time from 0 to 1 and mostly rebuilds each tile from its original quad, so a frame depends
 * on time and not on earlier frames. Shuffle and turn-off actions build a shuffled list of tile
 * indices in startWithTarget, which update then reads; an index k always stands for the tile at
 * column k / height, row k % height. The fade actions share one update and differ only in their
 * virtual testFunc and transformTile.
 */
#include "CCActionTiledGrid.h"
#include "CCActionCopy.h"
#include "CCDirector.h"
#include "effects/CCGrid.h"
#include "support/CCPointExtension.h"
#include <cmath>
#include <cstdlib>
#include <cstring>

NS_CC_BEGIN

namespace
{
// A random offset in [-range, range), from the engine's random source.
inline float randomOffset(int range)
{
    // The result lies in [-range, range - 1], not reaching +range; for example, range 5 takes
    // rand() % 10 in 0..9 and gives -5..4. A range of zero or less gives no offset.
    return range > 0 ? (float)(rand() % (range * 2) - range) : 0.0f;
}

// Shuffles in place with rand() (Fisher-Yates).
void shuffleWithRand(unsigned int* pArray, unsigned int nLen)
{
    if (!pArray)
    {
        return;
    }
    // Walks from the last slot down and swaps each slot with a random slot at or below it. A
    // length of 0 or 1 makes no swap, because i starts at -1 or 0.
    for (int i = (int)nLen - 1; i > 0; i--)
    {
        unsigned int j = (unsigned int)rand() % (unsigned int)(i + 1);
        unsigned int v = pArray[i];
        pArray[i] = pArray[j];
        pArray[j] = v;
    }
}

// A seed of this value leaves rand() unseeded, so the order differs from run to run; any other
// seed reseeds rand() when the action starts.
const unsigned int kNoSeed = (unsigned int)-1;
} // namespace

// -- CCShakyTiles3D --------------------------------------------------------------------------

CCShakyTiles3D* CCShakyTiles3D::create(float duration, const CCSize& gridSize, int nRange, bool bShakeZ)
{
    CCShakyTiles3D* pAction = new CCShakyTiles3D();
    pAction->initWithDuration(duration, gridSize, nRange, bShakeZ);
    pAction->autorelease();
    return pAction;
}

bool CCShakyTiles3D::initWithDuration(float duration, const CCSize& gridSize, int nRange, bool bShakeZ)
{
    if (CCTiledGrid3DAction::initWithDuration(duration, gridSize))
    {
        m_nRandrange = nRange;
        m_bShakeZ = bShakeZ;
        return true;
    }
    return false;
}

CCObject* CCShakyTiles3D::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCShakyTiles3D* pCopy = ccActionCopyTarget<CCShakyTiles3D>(pZone, pNewZone);
    CCTiledGrid3DAction::copyWithZone(pZone);
    pCopy->initWithDuration(m_fDuration, m_sGridSize, m_nRandrange, m_bShakeZ);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

namespace
{
// Each corner gets its own offset, so the tile changes shape and no longer meets its neighbours.
// The rand() calls come in a fixed order: all x offsets, then all y, then z only when asked. A
// seeded rand() therefore gives the same shake again.
void shakeQuad(ccQuad3& q, int range, bool shakeZ)
{
    ccVertex3F* corners[4] = {&q.bl, &q.br, &q.tl, &q.tr};
    for (int k = 0; k < 4; k++)
    {
        corners[k]->x += randomOffset(range);
    }
    for (int k = 0; k < 4; k++)
    {
        corners[k]->y += randomOffset(range);
    }
    if (shakeZ)
    {
        for (int k = 0; k < 4; k++)
        {
            corners[k]->z += randomOffset(range);
        }
    }
}
} // namespace

// Time is not used: every frame draws new offsets around the original tile, so tiles jitter
// without drifting and the offsets never add up.
void CCShakyTiles3D::update(float time)
{
    CC_UNUSED_PARAM(time);
    CCTiledGrid3D* grid = targetGrid();
    if (!grid)
    {
        return;
    }
    for (int i = 0; i < (int)m_sGridSize.width; ++i)
    {
        for (int j = 0; j < (int)m_sGridSize.height; ++j)
        {
            // Starts from the original quad rather than the current tile, which keeps the offsets
            // from one frame out of the next.
            ccQuad3 coords = *grid->originalTileAt(i, j);
            shakeQuad(coords, m_nRandrange, m_bShakeZ);
            *grid->tileAt(i, j) = coords;
        }
    }
}

// -- CCShatteredTiles3D ----------------------------------------------------------------------

CCShatteredTiles3D* CCShatteredTiles3D::create(float duration, const CCSize& gridSize, int nRange,
                                               bool bShatterZ)
{
    CCShatteredTiles3D* pAction = new CCShatteredTiles3D();
    pAction->initWithDuration(duration, gridSize, nRange, bShatterZ);
    pAction->autorelease();
    return pAction;
}

bool CCShatteredTiles3D::initWithDuration(float duration, const CCSize& gridSize, int nRange, bool bShatterZ)
{
    if (CCTiledGrid3DAction::initWithDuration(duration, gridSize))
    {
        m_bOnce = false;
        m_nRandrange = nRange;
        m_bShatterZ = bShatterZ;
        return true;
    }
    return false;
}

CCObject* CCShatteredTiles3D::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCShatteredTiles3D* pCopy = ccActionCopyTarget<CCShatteredTiles3D>(pZone, pNewZone);
    CCTiledGrid3DAction::copyWithZone(pZone);
    pCopy->initWithDuration(m_fDuration, m_sGridSize, m_nRandrange, m_bShatterZ);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

void CCShatteredTiles3D::update(float time)
{
    CC_UNUSED_PARAM(time);
    CCTiledGrid3D* grid = targetGrid();
    // The offsets are drawn only on the first frame that has a grid; later frames leave the broken
    // tiles where they are.
    if (!grid || m_bOnce)
    {
        return;
    }
    for (int i = 0; i < (int)m_sGridSize.width; ++i)
    {
        for (int j = 0; j < (int)m_sGridSize.height; ++j)
        {
            ccQuad3 coords = *grid->originalTileAt(i, j);
            shakeQuad(coords, m_nRandrange, m_bShatterZ);
            *grid->tileAt(i, j) = coords;
        }
    }
    // Set only after the tiles are written, so a frame without a grid does not use up the single
    // shatter.
    m_bOnce = true;
}

// -- CCShuffleTiles --------------------------------------------------------------------------

CCShuffleTiles* CCShuffleTiles::create(float duration, const CCSize& gridSize, unsigned int seed)
{
    CCShuffleTiles* pAction = new CCShuffleTiles();
    pAction->initWithDuration(duration, gridSize, seed);
    pAction->autorelease();
    return pAction;
}

bool CCShuffleTiles::initWithDuration(float duration, const CCSize& gridSize, unsigned int seed)
{
    if (CCTiledGrid3DAction::initWithDuration(duration, gridSize))
    {
        m_nSeed = seed;
        return true;
    }
    return false;
}

CCObject* CCShuffleTiles::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCShuffleTiles* pCopy = ccActionCopyTarget<CCShuffleTiles>(pZone, pNewZone);
    CCTiledGrid3DAction::copyWithZone(pZone);
    pCopy->initWithDuration(m_fDuration, m_sGridSize, m_nSeed);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

// Frees the order and tile arrays that startWithTarget built; delete[] on a null pointer does
// nothing.
CCShuffleTiles::~CCShuffleTiles(void)
{
    delete[] m_pTilesOrder;
    delete[] m_pTiles;
}

void CCShuffleTiles::shuffle(unsigned int* pArray, unsigned int nLen)
{
    shuffleWithRand(pArray, nLen);
}

// Gives how far, in tiles, the tile at pos must travel to reach the place its index holds in the
// shuffled order. For example, on a grid 3 rows high, pos (1,2) has index 1*3+2 = 5; if slot 5
// holds 7, the target is (7/3, 7%3) = (2,1), so the delta is (1,-1). Without an order, or with an
// index out of range, the tile stays put.
CCSize CCShuffleTiles::getDelta(const CCSize& pos)
{
    unsigned int gy = (unsigned int)m_sGridSize.height;
    unsigned int idx = (unsigned int)(pos.width * gy + pos.height);
    if (!m_pTilesOrder || gy == 0 || idx >= m_nTilesCount)
    {
        return CCSizeMake(0, 0);
    }
    CCPoint pos2;
    pos2.x = (float)(m_pTilesOrder[idx] / gy);
    pos2.y = (float)(m_pTilesOrder[idx] % gy);
    return CCSizeMake(pos2.x - pos.width, pos2.y - pos.height);
}

// Shifts the original tile by the tile's position, counted in tiles, times the tile size from
// getStep().
void CCShuffleTiles::placeTile(const CCPoint& pos, Tile* t)
{
    CCTiledGrid3D* grid = targetGrid();
    if (!grid || !t)
    {
        return;
    }
    ccQuad3 coords = grid->originalTile(pos);
    CCPoint step = grid->getStep();
    // The cast to int drops the fraction, so tiles move by whole units; for example, 0.5 tiles at
    // a step of 33 moves 16, not 16.5.
    float dx = (float)(int)(t->position.x * step.x);
    float dy = (float)(int)(t->position.y * step.y);
    coords.bl.x += dx;
    coords.bl.y += dy;
    coords.br.x += dx;
    coords.br.y += dy;
    coords.tl.x += dx;
    coords.tl.y += dy;
    coords.tr.x += dx;
    coords.tr.y += dy;
    grid->setTile(pos, coords);
}

void CCShuffleTiles::startWithTarget(CCNode* pTarget)
{
    CCTiledGrid3DAction::startWithTarget(pTarget);
    // Frees the arrays from any earlier start, so a restarted action does not leak them.
    delete[] m_pTilesOrder;
    delete[] m_pTiles;
    m_pTilesOrder = NULL;
    m_pTiles = NULL;
    m_nTilesCount = 0;
    // Without a grid (refused size) there are no tiles to order.
    if (!targetGrid())
    {
        return;
    }
    if (m_nSeed != kNoSeed)
    {
        // srand reseeds the one rand() source of the program, so other users of rand() see the
        // same sequence after this call.
        srand(m_nSeed);
    }
    // One slot per tile; its indices count column by column, matching getDelta and the loop below.
    m_nTilesCount = (unsigned int)(m_sGridSize.width * m_sGridSize.height);
    m_pTilesOrder = new unsigned int[m_nTilesCount];
    for (unsigned int k = 0; k < m_nTilesCount; ++k)
    {
        m_pTilesOrder[k] = k;
    }
    shuffle(m_pTilesOrder, m_nTilesCount);

    // Laid out in the same column-then-row order that update walks, so each Tile lines up with its
    // grid cell.
    m_pTiles = new Tile[m_nTilesCount];
    Tile* tileArray = m_pTiles;
    for (int i = 0; i < (int)m_sGridSize.width; ++i)
    {
        for (int j = 0; j < (int)m_sGridSize.height; ++j)
        {
            tileArray->position = ccp((float)i, (float)j);
            tileArray->startPosition = ccp((float)i, (float)j);
            tileArray->delta = getDelta(CCSizeMake((float)i, (float)j));
            ++tileArray;
        }
    }
}

void CCShuffleTiles::update(float time)
{
    if (!m_pTiles)
    {
        return;
    }
    Tile* tileArray = m_pTiles;
    for (int i = 0; i < (int)m_sGridSize.width; ++i)
    {
        for (int j = 0; j < (int)m_sGridSize.height; ++j)
        {
            // The position is the delta scaled by time: zero at the start and the full delta at
            // time 1, when each tile sits in its shuffled place.
            tileArray->position = ccpMult(ccp(tileArray->delta.width, tileArray->delta.height), time);
            placeTile(ccp((float)i, (float)j), tileArray);
            ++tileArray;
        }
    }
}

// -- CCFadeOutTRTiles and its kin ------------------------------------------------------------

CCFadeOutTRTiles* CCFadeOutTRTiles::create(float duration, const CCSize& gridSize)
{
    CCFadeOutTRTiles* pAction = new CCFadeOutTRTiles();
    pAction->initWithDuration(duration, gridSize);
    pAction->autorelease();
    return pAction;
}

CCObject* CCFadeOutTRTiles::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCFadeOutTRTiles* pCopy = ccActionCopyTarget<CCFadeOutTRTiles>(pZone, pNewZone);
    CCTiledGrid3DAction::copyWithZone(pZone);
    pCopy->initWithDuration(m_fDuration, m_sGridSize);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

// Grows the tile's (column + row) against the same sum for the grid scaled by time, raised to the
// 6th power. On a 16x12 grid at time 0.5 the grid sum is 14: tile (7,7) gives 1 and stays whole,
// tile (3,4) gives 0.5^6 ≈ 0.016 and shrinks, and tile (0,0) gives 0 and turns off. Tiles with a
// small column + row go first. At time 0 every tile gives 1.
float CCFadeOutTRTiles::testFunc(const CCSize& pos, float time)
{
    CCPoint n = ccpMult(ccp(m_sGridSize.width, m_sGridSize.height), time);
    if ((n.x + n.y) == 0.0f)
    {
        return 1.0f;
    }
    return powf((pos.width + pos.height) / (n.x + n.y), 6);
}

void CCFadeOutTRTiles::turnOnTile(const CCPoint& pos)
{
    setTile(pos, originalTile(pos));
}

void CCFadeOutTRTiles::turnOffTile(const CCPoint& pos)
{
    ccQuad3 coords;
    // An all-zero quad puts every corner at the origin, so the tile covers nothing.
    memset(&coords, 0, sizeof(ccQuad3));
    setTile(pos, coords);
}

// Pulls every corner toward the tile's centre by half a step times (1 - distance). For example,
// distance 0.5 and step.x 40 give dx 10, so the tile is 20 wide; as distance nears 0 the tile
// shrinks to a point.
void CCFadeOutTRTiles::transformTile(const CCPoint& pos, float distance)
{
    CCTiledGrid3D* grid = targetGrid();
    if (!grid)
    {
        return;
    }
    ccQuad3 coords = grid->originalTile(pos);
    CCPoint step = grid->getStep();
    float dx = (step.x / 2) * (1.0f - distance);
    float dy = (step.y / 2) * (1.0f - distance);
    coords.bl.x += dx;
    coords.bl.y += dy;
    coords.br.x -= dx;
    coords.br.y += dy;
    coords.tl.x += dx;
    coords.tl.y -= dy;
    coords.tr.x -= dx;
    coords.tr.y -= dy;
    grid->setTile(pos, coords);
}

void CCFadeOutTRTiles::update(float time)
{
    if (!targetGrid())
    {
        return;
    }
    for (int i = 0; i < (int)m_sGridSize.width; ++i)
    {
        for (int j = 0; j < (int)m_sGridSize.height; ++j)
        {
            float distance = testFunc(CCSizeMake((float)i, (float)j), time);
            CCPoint pos = ccp((float)i, (float)j);
            // Exactly zero turns the tile off; values between 0 and 1 shrink it; 1 or more puts it
            // back whole. Because each frame sets every tile, going back in time brings tiles
            // back.
            if (distance == 0)
            {
                turnOffTile(pos);
            }
            else if (distance < 1)
            {
                transformTile(pos, distance);
            }
            else
            {
                turnOnTile(pos);
            }
        }
    }
}

CCFadeOutBLTiles* CCFadeOutBLTiles::create(float duration, const CCSize& gridSize)
{
    CCFadeOutBLTiles* pAction = new CCFadeOutBLTiles();
    pAction->initWithDuration(duration, gridSize);
    pAction->autorelease();
    return pAction;
}

CCObject* CCFadeOutBLTiles::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCFadeOutBLTiles* pCopy = ccActionCopyTarget<CCFadeOutBLTiles>(pZone, pNewZone);
    CCFadeOutTRTiles::copyWithZone(pZone);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

// The ratio is turned around compared with the base: the grid sum shrinks as (1 - time) goes down,
// so tiles with a large column + row give small values and go first. At time 1 the grid sum is 0,
// so each tile whose column + row is above zero turns off. Tile (0,0) takes the early return and
// gives 1.
float CCFadeOutBLTiles::testFunc(const CCSize& pos, float time)
{
    CCPoint n = ccpMult(ccp(m_sGridSize.width, m_sGridSize.height), (1.0f - time));
    if ((pos.width + pos.height) == 0)
    {
        return 1.0f;
    }
    return powf((n.x + n.y) / (pos.width + pos.height), 6);
}

CCFadeOutUpTiles* CCFadeOutUpTiles::create(float duration, const CCSize& gridSize)
{
    CCFadeOutUpTiles* pAction = new CCFadeOutUpTiles();
    pAction->initWithDuration(duration, gridSize);
    pAction->autorelease();
    return pAction;
}

CCObject* CCFadeOutUpTiles::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCFadeOutUpTiles* pCopy = ccActionCopyTarget<CCFadeOutUpTiles>(pZone, pNewZone);
    CCFadeOutTRTiles::copyWithZone(pZone);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

// Looks only at the row: on a 10-row grid at time 0.5, row 5 gives 1 and row 2 gives 0.4^6 ≈
// 0.004, so low rows turn off first. At time 0 every tile gives 1.
float CCFadeOutUpTiles::testFunc(const CCSize& pos, float time)
{
    float ny = m_sGridSize.height * time;
    if (ny == 0.0f)
    {
        return 1.0f;
    }
    return powf(pos.height / ny, 6);
}

// Shrinks the tile only in height, toward its middle row, by half a step times (1 - distance); its
// width stays the same.
void CCFadeOutUpTiles::transformTile(const CCPoint& pos, float distance)
{
    CCTiledGrid3D* grid = targetGrid();
    if (!grid)
    {
        return;
    }
    ccQuad3 coords = grid->originalTile(pos);
    CCPoint step = grid->getStep();
    float dy = (step.y / 2) * (1.0f - distance);
    coords.bl.y += dy;
    coords.br.y += dy;
    coords.tl.y -= dy;
    coords.tr.y -= dy;
    grid->setTile(pos, coords);
}

CCFadeOutDownTiles* CCFadeOutDownTiles::create(float duration, const CCSize& gridSize)
{
    CCFadeOutDownTiles* pAction = new CCFadeOutDownTiles();
    pAction->initWithDuration(duration, gridSize);
    pAction->autorelease();
    return pAction;
}

CCObject* CCFadeOutDownTiles::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCFadeOutDownTiles* pCopy = ccActionCopyTarget<CCFadeOutDownTiles>(pZone, pNewZone);
    CCFadeOutUpTiles::copyWithZone(pZone);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

// The rows left whole fall as time goes on, so high rows turn off first. Row 0 takes the early
// return and gives 1.
float CCFadeOutDownTiles::testFunc(const CCSize& pos, float time)
{
    float ny = m_sGridSize.height * (1.0f - time);
    if (pos.height == 0)
    {
        return 1.0f;
    }
    return powf(ny / pos.height, 6);
}

// -- CCTurnOffTiles --------------------------------------------------------------------------

CCTurnOffTiles* CCTurnOffTiles::create(float duration, const CCSize& gridSize)
{
    // Uses kNoSeed, so rand() is not reseeded when the action starts.
    return create(duration, gridSize, kNoSeed);
}

CCTurnOffTiles* CCTurnOffTiles::create(float duration, const CCSize& gridSize, unsigned int seed)
{
    CCTurnOffTiles* pAction = new CCTurnOffTiles();
    pAction->initWithDuration(duration, gridSize, seed);
    pAction->autorelease();
    return pAction;
}

bool CCTurnOffTiles::initWithDuration(float duration, const CCSize& gridSize, unsigned int seed)
{
    if (CCTiledGrid3DAction::initWithDuration(duration, gridSize))
    {
        m_nSeed = seed;
        return true;
    }
    return false;
}

CCObject* CCTurnOffTiles::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCTurnOffTiles* pCopy = ccActionCopyTarget<CCTurnOffTiles>(pZone, pNewZone);
    CCTiledGrid3DAction::copyWithZone(pZone);
    pCopy->initWithDuration(m_fDuration, m_sGridSize, m_nSeed);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

CCTurnOffTiles::~CCTurnOffTiles(void)
{
    delete[] m_pTilesOrder;
}

void CCTurnOffTiles::shuffle(unsigned int* pArray, unsigned int nLen)
{
    shuffleWithRand(pArray, nLen);
}

void CCTurnOffTiles::turnOnTile(const CCPoint& pos)
{
    setTile(pos, originalTile(pos));
}

void CCTurnOffTiles::turnOffTile(const CCPoint& pos)
{
    ccQuad3 coords;
    memset(&coords, 0, sizeof(ccQuad3));
    setTile(pos, coords);
}

void CCTurnOffTiles::startWithTarget(CCNode* pTarget)
{
    CCTiledGrid3DAction::startWithTarget(pTarget);
    delete[] m_pTilesOrder;
    m_pTilesOrder = NULL;
    m_nTilesCount = 0;
    // Without a grid (refused size) there are no tiles to order.
    if (!targetGrid())
    {
        return;
    }
    if (m_nSeed != kNoSeed)
    {
        srand(m_nSeed);
    }
    // The same column-by-row indexing as the shuffle action, decoded in update as (t / height, t %
    // height).
    m_nTilesCount = (unsigned int)(m_sGridSize.width * m_sGridSize.height);
    m_pTilesOrder = new unsigned int[m_nTilesCount];
    for (unsigned int i = 0; i < m_nTilesCount; ++i)
    {
        m_pTilesOrder[i] = i;
    }
    shuffle(m_pTilesOrder, m_nTilesCount);
}

void CCTurnOffTiles::update(float time)
{
    if (!m_pTilesOrder || !targetGrid())
    {
        return;
    }
    unsigned int gy = (unsigned int)m_sGridSize.height;
    // The number of tiles that are off grows in step with time and is rounded down; for example,
    // 12 tiles at time 0.5 gives 6. The first l indices in the shuffled order are off and all the
    // others are on.
    unsigned int l = (unsigned int)(time * (float)m_nTilesCount);
    for (unsigned int i = 0; i < m_nTilesCount; i++)
    {
        unsigned int t = m_pTilesOrder[i];
        CCPoint tilePos = ccp((float)(t / gy), (float)(t % gy));
        if (i < l)
        {
            turnOffTile(tilePos);
        }
        else
        {
            turnOnTile(tilePos);
        }
    }
}

// -- CCWavesTiles3D --------------------------------------------------------------------------

CCWavesTiles3D* CCWavesTiles3D::create(float duration, const CCSize& gridSize, unsigned int waves,
                                       float amplitude)
{
    CCWavesTiles3D* pAction = new CCWavesTiles3D();
    pAction->initWithDuration(duration, gridSize, waves, amplitude);
    pAction->autorelease();
    return pAction;
}

bool CCWavesTiles3D::initWithDuration(float duration, const CCSize& gridSize, unsigned int waves,
                                      float amplitude)
{
    if (CCTiledGrid3DAction::initWithDuration(duration, gridSize))
    {
        m_nWaves = waves;
        m_fAmplitude = amplitude;
        m_fAmplitudeRate = 1.0f;
        return true;
    }
    return false;
}

CCObject* CCWavesTiles3D::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCWavesTiles3D* pCopy = ccActionCopyTarget<CCWavesTiles3D>(pZone, pNewZone);
    CCTiledGrid3DAction::copyWithZone(pZone);
    pCopy->initWithDuration(m_fDuration, m_sGridSize, m_nWaves, m_fAmplitude);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

void CCWavesTiles3D::update(float time)
{
    CCTiledGrid3D* grid = targetGrid();
    if (!grid)
    {
        return;
    }
    // Makes the waves count full sine cycles over the action's duration.
    float phase = time * (float)M_PI * m_nWaves * 2;
    for (int i = 0; i < (int)m_sGridSize.width; i++)
    {
        for (int j = 0; j < (int)m_sGridSize.height; j++)
        {
            ccQuad3 coords = *grid->originalTileAt(i, j);
            // The phase also grows with the tile's bottom-left x + y, so the wave crosses the grid
            // along the diagonal. The same z is written to all four corners, so each tile rises
            // flat. It replaces z rather than adding to it.
            float z = sinf(phase + (coords.bl.y + coords.bl.x) * .01f) * m_fAmplitude * m_fAmplitudeRate;
            coords.bl.z = coords.br.z = coords.tl.z = coords.tr.z = z;
            *grid->tileAt(i, j) = coords;
        }
    }
}

// -- CCJumpTiles3D ---------------------------------------------------------------------------

CCJumpTiles3D* CCJumpTiles3D::create(float duration, const CCSize& gridSize, unsigned int numberOfJumps,
                                     float amplitude)
{
    CCJumpTiles3D* pAction = new CCJumpTiles3D();
    pAction->initWithDuration(duration, gridSize, numberOfJumps, amplitude);
    pAction->autorelease();
    return pAction;
}

bool CCJumpTiles3D::initWithDuration(float duration, const CCSize& gridSize, unsigned int numberOfJumps,
                                     float amplitude)
{
    if (CCTiledGrid3DAction::initWithDuration(duration, gridSize))
    {
        m_nJumps = numberOfJumps;
        m_fAmplitude = amplitude;
        m_fAmplitudeRate = 1.0f;
        return true;
    }
    return false;
}

CCObject* CCJumpTiles3D::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCJumpTiles3D* pCopy = ccActionCopyTarget<CCJumpTiles3D>(pZone, pNewZone);
    CCTiledGrid3DAction::copyWithZone(pZone);
    pCopy->initWithDuration(m_fDuration, m_sGridSize, m_nJumps, m_fAmplitude);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

void CCJumpTiles3D::update(float time)
{
    CCTiledGrid3D* grid = targetGrid();
    if (!grid)
    {
        return;
    }
    float sinz = (sinf((float)M_PI * time * m_nJumps * 2) * m_fAmplitude * m_fAmplitudeRate);
    // Adding 1 inside the sine shifts the phase by a half cycle, so sinz2 is minus sinz.
    float sinz2 = (sinf((float)M_PI * (time * m_nJumps * 2 + 1)) * m_fAmplitude * m_fAmplitudeRate);
    for (int i = 0; i < (int)m_sGridSize.width; i++)
    {
        for (int j = 0; j < (int)m_sGridSize.height; j++)
        {
            ccQuad3 coords = *grid->originalTileAt(i, j);
            // Tiles whose column + row is even move one way and the others the opposite way, in a
            // checkerboard.
            float z = ((i + j) % 2) == 0 ? sinz : sinz2;
            coords.bl.z += z;
            coords.br.z += z;
            coords.tl.z += z;
            coords.tr.z += z;
            *grid->tileAt(i, j) = coords;
        }
    }
}

// -- CCSplitRows, CCSplitCols ----------------------------------------------------------------

CCSplitRows* CCSplitRows::create(float duration, unsigned int nRows)
{
    CCSplitRows* pAction = new CCSplitRows();
    pAction->initWithDuration(duration, nRows);
    pAction->autorelease();
    return pAction;
}

bool CCSplitRows::initWithDuration(float duration, unsigned int nRows)
{
    // Stored before the base init, so the row count is kept even when that init fails. The grid is
    // one column wide with one tile per row.
    m_nRows = nRows;
    return CCTiledGrid3DAction::initWithDuration(duration, CCSizeMake(1, (float)nRows));
}

CCObject* CCSplitRows::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCSplitRows* pCopy = ccActionCopyTarget<CCSplitRows>(pZone, pNewZone);
    CCTiledGrid3DAction::copyWithZone(pZone);
    pCopy->initWithDuration(m_fDuration, m_nRows);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

void CCSplitRows::startWithTarget(CCNode* pTarget)
{
    CCTiledGrid3DAction::startWithTarget(pTarget);
    // Taken at start in pixels, so a row moves exactly one window width by time 1 and is fully out
    // of view.
    m_winSize = CCDirector::sharedDirector()->getWinSizeInPixels();
}

void CCSplitRows::update(float time)
{
    CCTiledGrid3D* grid = targetGrid();
    if (!grid)
    {
        return;
    }
    for (int j = 0; j < (int)m_sGridSize.height; ++j)
    {
        ccQuad3 coords = *grid->originalTileAt(0, j);
        // Even rows slide left and odd rows slide right.
        float direction = (j % 2 == 0) ? -1.0f : 1.0f;
        float dx = direction * m_winSize.width * time;
        coords.bl.x += dx;
        coords.br.x += dx;
        coords.tl.x += dx;
        coords.tr.x += dx;
        *grid->tileAt(0, j) = coords;
    }
}

CCSplitCols* CCSplitCols::create(float duration, unsigned int nCols)
{
    CCSplitCols* pAction = new CCSplitCols();
    pAction->initWithDuration(duration, nCols);
    pAction->autorelease();
    return pAction;
}

bool CCSplitCols::initWithDuration(float duration, unsigned int nCols)
{
    m_nCols = nCols;
    // One tile per column, in a single row.
    return CCTiledGrid3DAction::initWithDuration(duration, CCSizeMake((float)nCols, 1));
}

CCObject* CCSplitCols::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCSplitCols* pCopy = ccActionCopyTarget<CCSplitCols>(pZone, pNewZone);
    CCTiledGrid3DAction::copyWithZone(pZone);
    pCopy->initWithDuration(m_fDuration, m_nCols);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

void CCSplitCols::startWithTarget(CCNode* pTarget)
{
    CCTiledGrid3DAction::startWithTarget(pTarget);
    m_winSize = CCDirector::sharedDirector()->getWinSizeInPixels();
}

void CCSplitCols::update(float time)
{
    CCTiledGrid3D* grid = targetGrid();
    if (!grid)
    {
        return;
    }
    for (int i = 0; i < (int)m_sGridSize.width; ++i)
    {
        ccQuad3 coords = *grid->originalTileAt(i, 0);
        // Even columns slide down and odd columns slide up, each by up to a window height at time
        // 1.
        float direction = (i % 2 == 0) ? -1.0f : 1.0f;
        float dy = direction * m_winSize.height * time;
        coords.bl.y += dy;
        coords.br.y += dy;
        coords.tl.y += dy;
        coords.tr.y += dy;
        *grid->tileAt(i, 0) = coords;
    }
}

NS_CC_END
