/*
 * Implements the actions that distort a node through a CCGrid3D: depth waves, flips, a lens,
 * ripples, shaking, liquid sway, in-plane waves and a twirl. Each action is built by create, which
 * initialises and autoreleases it, and copied by copyWithZone, which runs the same init on the
 * copy. On each update the action asks targetGrid for the target's grid and does nothing when none
 * fits. Otherwise it reads every original vertex, moves it by a function of time and its
 * parameters, and writes the result into the current vertex, so frames never build on one another.
 */
#include "CCActionGrid3D.h"
#include "CCActionCopy.h"
#include "CCDirector.h"
#include "effects/CCGrid.h"
#include "support/CCPointExtension.h"
#include <cmath>
#include <cstdlib>

NS_CC_BEGIN

namespace
{
// A random offset in [-range, range), from the engine's random source.
inline float randomOffset(int range)
{
    // For range 5, rand() % 10 gives 0 to 9, so the result is a whole number from -5 to 4. A range
    // of 0 or less returns 0 and never takes a modulo by zero.
    return range > 0 ? (float)(rand() % (range * 2) - range) : 0.0f;
}
} // namespace

// -- CCWaves3D -------------------------------------------------------------------------------

CCWaves3D* CCWaves3D::create(float duration, const CCSize& gridSize, unsigned int waves, float amplitude)
{
    // The action comes back autoreleased, so a caller that keeps it past the current frame must
    // retain it; the other create functions below work the same way.
    CCWaves3D* pAction = new CCWaves3D();
    pAction->initWithDuration(duration, gridSize, waves, amplitude);
    pAction->autorelease();
    return pAction;
}

bool CCWaves3D::initWithDuration(float duration, const CCSize& gridSize, unsigned int waves, float amplitude)
{
    if (CCGrid3DAction::initWithDuration(duration, gridSize))
    {
        m_nWaves = waves;
        m_fAmplitude = amplitude;
        // A rate of 1 applies the full amplitude. The rate is a separate factor, so
        // setAmplitudeRate can scale the waves without losing m_fAmplitude.
        m_fAmplitudeRate = 1.0f;
        return true;
    }
    return false;
}

CCObject* CCWaves3D::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    // The copy is then initialised with this action's duration, grid size and parameters. pNewZone
    // is freed afterwards, which does nothing while it stays NULL.
    CCWaves3D* pCopy = ccActionCopyTarget<CCWaves3D>(pZone, pNewZone);
    CCGrid3DAction::copyWithZone(pZone);
    pCopy->initWithDuration(m_fDuration, m_sGridSize, m_nWaves, m_fAmplitude);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

void CCWaves3D::update(float time)
{
    // Without a fitting CCGrid3D on the target, the frame is skipped and the node's vertices are
    // left as they are.
    CCGrid3D* grid = targetGrid();
    if (!grid)
    {
        return;
    }
    int gx = (int)m_sGridSize.width;
    int gy = (int)m_sGridSize.height;
    // phase runs through m_nWaves full turns of 2π as time goes from 0 to 1: with 2 waves, time
    // 0.25 gives π.
    float phase = (float)M_PI * time * m_nWaves * 2;
    float amp = m_fAmplitude * m_fAmplitudeRate;
    // The bounds are inclusive because a grid of gx by gy cells has (gx + 1) by (gy + 1) vertices.
    for (int i = 0; i <= gx; ++i)
    {
        for (int j = 0; j <= gy; ++j)
        {
            // Starting from the original vertex rather than the current one keeps each frame's
            // offset from adding onto the last.
            ccVertex3F v = *grid->originalVertexAt(i, j);
            // The depth depends on x + y, so crests run diagonally. At 0.01 per point, one wave
            // spans about 628 points of x + y.
            v.z += sinf(phase + (v.y + v.x) * 0.01f) * amp;
            *grid->vertexAt(i, j) = v;
        }
    }
}

// -- CCFlipX3D, CCFlipY3D --------------------------------------------------------------------

CCFlipX3D* CCFlipX3D::create(float duration)
{
    CCFlipX3D* pAction = new CCFlipX3D();
    pAction->initWithDuration(duration);
    pAction->autorelease();
    return pAction;
}

bool CCFlipX3D::initWithDuration(float duration)
{
    // The flip moves only the four corners of one cell, so the grid size is fixed at 1 x 1.
    return CCGrid3DAction::initWithDuration(duration, CCSizeMake(1, 1));
}

bool CCFlipX3D::initWithSize(const CCSize& gridSize, float duration)
{
    // Other sizes are refused because flipGrid only writes vertices (0,0) to (1,1).
    if (gridSize.width != 1 || gridSize.height != 1)
    {
        CCLOG("cocos2d: CCFlipX3D: the grid must be 1 x 1");
        return false;
    }
    return CCGrid3DAction::initWithDuration(duration, gridSize);
}

CCObject* CCFlipX3D::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCFlipX3D* pCopy = ccActionCopyTarget<CCFlipX3D>(pZone, pNewZone);
    CCGrid3DAction::copyWithZone(pZone);
    pCopy->initWithSize(m_sGridSize, m_fDuration);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

namespace
{
// Turns a 1 x 1 grid by half a turn times `time` about its vertical (horizontal) middle line; the
// edge that starts on the left (bottom) comes towards the eye.
void flipGrid(CCGrid3D* grid, float time, bool aboutVertical)
{
    // angle goes from 0 to π over the action.
    float angle = (float)M_PI * time;
    for (int i = 0; i <= 1; ++i)
    {
        for (int j = 0; j <= 1; ++j)
        {
            ccVertex3F v = *grid->originalVertexAt(i, j);
            const ccVertex3F* first = grid->originalVertexAt(0, 0);
            const ccVertex3F* last = grid->originalVertexAt(1, 1);
            float half = aboutVertical ? (last->x - first->x) / 2 : (last->y - first->y) / 2;
            int side = aboutVertical ? i : j;
            // The left (bottom) side is pushed by +shift and the right (top) side by -shift, so
            // the two sides cross.
            float sign = side == 0 ? 1.0f : -1.0f;
            // For a picture 200 wide, half is 100. At time 0.5 both edges have moved 100 and meet
            // edge-on in the middle. At time 1 the shift is 200, so the two edges have swapped and
            // the picture is mirrored.
            float shift = sign * half * (1 - cosf(angle));
            if (aboutVertical)
            {
                v.x += shift;
            }
            else
            {
                v.y += shift;
            }
            // A quarter of the true depth keeps the near edge well in front of the eye.
            v.z += sign * half * sinf(angle) / 4;
            *grid->vertexAt(i, j) = v;
        }
    }
}
} // namespace

void CCFlipX3D::update(float time)
{
    CCGrid3D* grid = targetGrid();
    if (grid)
    {
        flipGrid(grid, time, true);
    }
}

CCFlipY3D* CCFlipY3D::create(float duration)
{
    CCFlipY3D* pAction = new CCFlipY3D();
    pAction->initWithDuration(duration);
    pAction->autorelease();
    return pAction;
}

CCObject* CCFlipY3D::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCFlipY3D* pCopy = ccActionCopyTarget<CCFlipY3D>(pZone, pNewZone);
    // CCFlipY3D adds no fields of its own, and the CCFlipX3D copy step is run on the same zone.
    CCFlipX3D::copyWithZone(pZone);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

void CCFlipY3D::update(float time)
{
    CCGrid3D* grid = targetGrid();
    if (grid)
    {
        flipGrid(grid, time, false);
    }
}

// -- CCLens3D --------------------------------------------------------------------------------

CCLens3D* CCLens3D::create(float duration, const CCSize& gridSize, const CCPoint& position, float radius)
{
    CCLens3D* pAction = new CCLens3D();
    pAction->initWithDuration(duration, gridSize, position, radius);
    pAction->autorelease();
    return pAction;
}

bool CCLens3D::initWithDuration(float duration, const CCSize& gridSize, const CCPoint& position, float radius)
{
    if (CCGrid3DAction::initWithDuration(duration, gridSize))
    {
        // m_position is primed with (-1, -1) so that setPosition treats any other point as a
        // change. m_bDirty is set just below in any case.
        m_position = ccp(-1, -1);
        setPosition(position);
        m_fRadius = radius;
        m_fLensEffect = 0.7f;
        m_bDirty = true;
        return true;
    }
    return false;
}

void CCLens3D::setPosition(const CCPoint& pos)
{
    // An unchanged position leaves m_bDirty alone, so setting the same point every frame costs no
    // recomputation.
    if (!pos.equals(m_position))
    {
        m_position = pos;
        m_bDirty = true;
    }
}

CCObject* CCLens3D::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCLens3D* pCopy = ccActionCopyTarget<CCLens3D>(pZone, pNewZone);
    CCGrid3DAction::copyWithZone(pZone);
    pCopy->initWithDuration(m_fDuration, m_sGridSize, m_position, m_fRadius);
    // The lens effect is not an init parameter, so it is carried over separately, which also marks
    // the copy dirty.
    pCopy->setLensEffect(m_fLensEffect);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

void CCLens3D::update(float time)
{
    CC_UNUSED_PARAM(time);
    CCGrid3D* grid = targetGrid();
    // The lens does not change with time: the vertices are computed again only when it moved.
    if (!grid || !m_bDirty || m_fRadius <= 0)
    {
        return;
    }
    int gx = (int)m_sGridSize.width;
    int gy = (int)m_sGridSize.height;
    for (int i = 0; i <= gx; ++i)
    {
        for (int j = 0; j <= gy; ++j)
        {
            ccVertex3F v = *grid->originalVertexAt(i, j);
            CCPoint vect = ccpSub(m_position, ccp(v.x, v.y));
            float r = ccpLength(vect);
            // Vertices outside the radius are written back as their originals, which also clears
            // an earlier bulge after the lens has moved.
            if (r < m_fRadius)
            {
                // Depth grows towards the centre on a logarithmic profile: 0 at the rim, the
                // lens effect times the radius in the middle.
                float preLog = (m_fRadius - r) / m_fRadius;
                if (preLog <= 0)
                {
                    preLog = 0.001f;
                }
                // l and newR give preLog raised to m_fLensEffect, times the radius. With radius
                // 100 and r 75, preLog is 0.25, 0.25^0.7 is about 0.38, newR is about 38 and z
                // rises by about 26. At the centre preLog is 1 and z rises by 0.7 times the
                // radius.
                float l = logf(preLog) * m_fLensEffect;
                float newR = expf(l) * m_fRadius;
                v.z += newR * m_fLensEffect;
            }
            *grid->vertexAt(i, j) = v;
        }
    }
    // The flag is cleared only after a full pass, so the vertices stay as written until the
    // position or the lens effect changes again.
    m_bDirty = false;
}

// -- CCRipple3D ------------------------------------------------------------------------------

CCRipple3D* CCRipple3D::create(float duration, const CCSize& gridSize, const CCPoint& position, float radius,
                               unsigned int waves, float amplitude)
{
    CCRipple3D* pAction = new CCRipple3D();
    pAction->initWithDuration(duration, gridSize, position, radius, waves, amplitude);
    pAction->autorelease();
    return pAction;
}

bool CCRipple3D::initWithDuration(float duration, const CCSize& gridSize, const CCPoint& position,
                                  float radius, unsigned int waves, float amplitude)
{
    if (CCGrid3DAction::initWithDuration(duration, gridSize))
    {
        setPosition(position);
        m_fRadius = radius;
        m_nWaves = waves;
        m_fAmplitude = amplitude;
        m_fAmplitudeRate = 1.0f;
        return true;
    }
    return false;
}

void CCRipple3D::setPosition(const CCPoint& position)
{
    m_position = position;
}

CCObject* CCRipple3D::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCRipple3D* pCopy = ccActionCopyTarget<CCRipple3D>(pZone, pNewZone);
    CCGrid3DAction::copyWithZone(pZone);
    pCopy->initWithDuration(m_fDuration, m_sGridSize, m_position, m_fRadius, m_nWaves, m_fAmplitude);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

void CCRipple3D::update(float time)
{
    CCGrid3D* grid = targetGrid();
    // A radius of 0 or less would divide by zero below, so the frame is skipped.
    if (!grid || m_fRadius <= 0)
    {
        return;
    }
    int gx = (int)m_sGridSize.width;
    int gy = (int)m_sGridSize.height;
    float phase = time * (float)M_PI * m_nWaves * 2;
    for (int i = 0; i <= gx; ++i)
    {
        for (int j = 0; j <= gy; ++j)
        {
            ccVertex3F v = *grid->originalVertexAt(i, j);
            float r = ccpLength(ccpSub(m_position, ccp(v.x, v.y)));
            if (r < m_fRadius)
            {
                // From here on, r is the distance in from the rim, not from the centre.
                r = m_fRadius - r;
                // rate is 1 at the centre and 0 at the rim. At radius 100 and distance 50 it is
                // 0.25, so the ripple fades outwards.
                float rate = powf(r / m_fRadius, 2);
                // The r * 0.1 term shifts the phase with distance, so the sine forms rings around
                // m_position.
                v.z += sinf(phase + r * 0.1f) * m_fAmplitude * m_fAmplitudeRate * rate;
            }
            *grid->vertexAt(i, j) = v;
        }
    }
}

// -- CCShaky3D -------------------------------------------------------------------------------

CCShaky3D* CCShaky3D::create(float duration, const CCSize& gridSize, int range, bool shakeZ)
{
    CCShaky3D* pAction = new CCShaky3D();
    pAction->initWithDuration(duration, gridSize, range, shakeZ);
    pAction->autorelease();
    return pAction;
}

bool CCShaky3D::initWithDuration(float duration, const CCSize& gridSize, int range, bool shakeZ)
{
    if (CCGrid3DAction::initWithDuration(duration, gridSize))
    {
        m_nRandrange = range;
        m_bShakeZ = shakeZ;
        return true;
    }
    return false;
}

CCObject* CCShaky3D::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCShaky3D* pCopy = ccActionCopyTarget<CCShaky3D>(pZone, pNewZone);
    CCGrid3DAction::copyWithZone(pZone);
    pCopy->initWithDuration(m_fDuration, m_sGridSize, m_nRandrange, m_bShakeZ);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

void CCShaky3D::update(float time)
{
    CC_UNUSED_PARAM(time);
    CCGrid3D* grid = targetGrid();
    if (!grid)
    {
        return;
    }
    int gx = (int)m_sGridSize.width;
    int gy = (int)m_sGridSize.height;
    // time is not used here because each update draws fresh offsets. They are added to the
    // original vertices, so the shaking does not drift.
    for (int i = 0; i <= gx; ++i)
    {
        for (int j = 0; j <= gy; ++j)
        {
            ccVertex3F v = *grid->originalVertexAt(i, j);
            v.x += randomOffset(m_nRandrange);
            v.y += randomOffset(m_nRandrange);
            // Depth is shaken only when asked; otherwise z keeps its original value.
            if (m_bShakeZ)
            {
                v.z += randomOffset(m_nRandrange);
            }
            *grid->vertexAt(i, j) = v;
        }
    }
}

// -- CCLiquid --------------------------------------------------------------------------------

CCLiquid* CCLiquid::create(float duration, const CCSize& gridSize, unsigned int waves, float amplitude)
{
    CCLiquid* pAction = new CCLiquid();
    pAction->initWithDuration(duration, gridSize, waves, amplitude);
    pAction->autorelease();
    return pAction;
}

bool CCLiquid::initWithDuration(float duration, const CCSize& gridSize, unsigned int waves, float amplitude)
{
    if (CCGrid3DAction::initWithDuration(duration, gridSize))
    {
        m_nWaves = waves;
        m_fAmplitude = amplitude;
        m_fAmplitudeRate = 1.0f;
        return true;
    }
    return false;
}

CCObject* CCLiquid::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCLiquid* pCopy = ccActionCopyTarget<CCLiquid>(pZone, pNewZone);
    CCGrid3DAction::copyWithZone(pZone);
    pCopy->initWithDuration(m_fDuration, m_sGridSize, m_nWaves, m_fAmplitude);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

void CCLiquid::update(float time)
{
    CCGrid3D* grid = targetGrid();
    if (!grid)
    {
        return;
    }
    int gx = (int)m_sGridSize.width;
    int gy = (int)m_sGridSize.height;
    float phase = time * (float)M_PI * m_nWaves * 2;
    float amp = m_fAmplitude * m_fAmplitudeRate;
    // The loops start at 1 and stop before gx and gy, so border vertices are never written and the
    // picture's edges stay put. With gx or gy of 1 or less, nothing moves.
    for (int i = 1; i < gx; ++i)
    {
        for (int j = 1; j < gy; ++j)
        {
            ccVertex3F v = *grid->originalVertexAt(i, j);
            // Each axis is offset by a sine of its own coordinate, so the x shift varies along x
            // and the y shift along y.
            v.x = v.x + sinf(phase + v.x * 0.01f) * amp;
            v.y = v.y + sinf(phase + v.y * 0.01f) * amp;
            *grid->vertexAt(i, j) = v;
        }
    }
}

// -- CCWaves ---------------------------------------------------------------------------------

CCWaves* CCWaves::create(float duration, const CCSize& gridSize, unsigned int waves, float amplitude,
                         bool horizontal, bool vertical)
{
    CCWaves* pAction = new CCWaves();
    pAction->initWithDuration(duration, gridSize, waves, amplitude, horizontal, vertical);
    pAction->autorelease();
    return pAction;
}

bool CCWaves::initWithDuration(float duration, const CCSize& gridSize, unsigned int waves, float amplitude,
                               bool horizontal, bool vertical)
{
    if (CCGrid3DAction::initWithDuration(duration, gridSize))
    {
        m_nWaves = waves;
        m_fAmplitude = amplitude;
        m_fAmplitudeRate = 1.0f;
        m_bHorizontal = horizontal;
        m_bVertical = vertical;
        return true;
    }
    return false;
}

CCObject* CCWaves::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCWaves* pCopy = ccActionCopyTarget<CCWaves>(pZone, pNewZone);
    CCGrid3DAction::copyWithZone(pZone);
    pCopy->initWithDuration(m_fDuration, m_sGridSize, m_nWaves, m_fAmplitude, m_bHorizontal, m_bVertical);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

void CCWaves::update(float time)
{
    CCGrid3D* grid = targetGrid();
    if (!grid)
    {
        return;
    }
    int gx = (int)m_sGridSize.width;
    int gy = (int)m_sGridSize.height;
    float phase = time * (float)M_PI * m_nWaves * 2;
    float amp = m_fAmplitude * m_fAmplitudeRate;
    for (int i = 0; i <= gx; ++i)
    {
        for (int j = 0; j <= gy; ++j)
        {
            ccVertex3F v = *grid->originalVertexAt(i, j);
            // The vertical flag moves x by a sine of y. The horizontal flag then moves y by a sine
            // of x, and that x already carries the vertical shift when both flags are set.
            if (m_bVertical)
            {
                v.x = v.x + sinf(phase + v.y * 0.01f) * amp;
            }
            if (m_bHorizontal)
            {
                v.y = v.y + sinf(phase + v.x * 0.01f) * amp;
            }
            *grid->vertexAt(i, j) = v;
        }
    }
}

// -- CCTwirl ---------------------------------------------------------------------------------

CCTwirl* CCTwirl::create(float duration, const CCSize& gridSize, CCPoint position, unsigned int twirls,
                         float amplitude)
{
    CCTwirl* pAction = new CCTwirl();
    pAction->initWithDuration(duration, gridSize, position, twirls, amplitude);
    pAction->autorelease();
    return pAction;
}

bool CCTwirl::initWithDuration(float duration, const CCSize& gridSize, CCPoint position, unsigned int twirls,
                               float amplitude)
{
    if (CCGrid3DAction::initWithDuration(duration, gridSize))
    {
        setPosition(position);
        m_nTwirls = twirls;
        m_fAmplitude = amplitude;
        m_fAmplitudeRate = 1.0f;
        return true;
    }
    return false;
}

void CCTwirl::setPosition(const CCPoint& position)
{
    m_position = position;
}

CCObject* CCTwirl::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCTwirl* pCopy = ccActionCopyTarget<CCTwirl>(pZone, pNewZone);
    CCGrid3DAction::copyWithZone(pZone);
    pCopy->initWithDuration(m_fDuration, m_sGridSize, m_position, m_nTwirls, m_fAmplitude);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

void CCTwirl::update(float time)
{
    CCGrid3D* grid = targetGrid();
    if (!grid)
    {
        return;
    }
    int gx = (int)m_sGridSize.width;
    int gy = (int)m_sGridSize.height;
    CCPoint c = m_position;
    float amp = 0.1f * m_fAmplitude * m_fAmplitudeRate;
    // turn equals -sin(2π·m_nTwirls·time). It is 0 at the start and makes m_nTwirls full swings
    // each way over the action.
    float turn = cosf((float)M_PI / 2 + time * (float)M_PI * m_nTwirls * 2);
    for (int i = 0; i <= gx; ++i)
    {
        for (int j = 0; j <= gy; ++j)
        {
            ccVertex3F v = *grid->originalVertexAt(i, j);
            // The angle grows with the cell distance from the grid's middle.
            float r = ccpLength(ccp(i - gx / 2.0f, j - gy / 2.0f));
            // Example: in a 10 by 10 grid, cell (10, 10) gives r of about 7.07. With amplitude 1,
            // amp is 0.1, and where turn is -1 (one twirl, time 0.25), a is about -0.71 radians.
            float a = r * turn * amp;
            // dx and dy rotate the vertex about m_position by -a in the usual counter-clockwise
            // sense. The angle comes from the cell's place in the grid, while the centre of
            // rotation is m_position.
            float dx = sinf(a) * (v.y - c.y) + cosf(a) * (v.x - c.x);
            float dy = cosf(a) * (v.y - c.y) - sinf(a) * (v.x - c.x);
            v.x = c.x + dx;
            v.y = c.y + dy;
            *grid->vertexAt(i, j) = v;
        }
    }
}

NS_CC_END
