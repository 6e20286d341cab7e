#include "CCActionPageTurn3D.h"
#include "CCActionCopy.h"
#include "effects/CCGrid.h"
#include <algorithm>
#include <cfloat>
#include <cmath>

NS_CC_BEGIN

CCPageTurn3D* CCPageTurn3D::create(float duration, const CCSize& gridSize)
{
    CCPageTurn3D* pAction = new CCPageTurn3D();
    pAction->initWithDuration(duration, gridSize);
    pAction->autorelease();
    return pAction;
}

CCObject* CCPageTurn3D::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCPageTurn3D* pCopy = ccActionCopyTarget<CCPageTurn3D>(pZone, pNewZone);
    CCGrid3DAction::copyWithZone(pZone);
    pCopy->initWithDuration(m_fDuration, m_sGridSize);
    CC_SAFE_DELETE(pNewZone);
    return pCopy;
}

/*
 * The page wraps around a cone whose apex sits below the page (at y = ay) and whose opening angle
 * closes with time: each vertex keeps its distance R from the apex and is rolled onto the cone.
 */
void CCPageTurn3D::update(float time)
{
    CCGrid3D* grid = targetGrid();
    if (!grid)
    {
        return;
    }
    float tt = std::max(0.0f, time - 0.25f);
    float deltaAy = (tt * tt * 500);
    float ay = -100 - deltaAy;

    float deltaTheta = -(float)M_PI_2 * sqrtf(time);
    float theta = (float)M_PI_2 + deltaTheta;

    // At the very end the cone is flat: keep the division finite.
    float sinTheta = std::max(sinf(theta), FLT_EPSILON);
    float cosTheta = cosf(theta);

    int gx = (int)m_sGridSize.width;
    int gy = (int)m_sGridSize.height;
    for (int i = 0; i <= gx; ++i)
    {
        for (int j = 0; j <= gy; ++j)
        {
            ccVertex3F p = *grid->originalVertexAt(i, j);
            float R = sqrtf((p.x * p.x) + ((p.y - ay) * (p.y - ay)));
            float r = R * sinTheta;
            float alpha = R > 0 ? asinf(std::min(1.0f, std::max(-1.0f, p.x / R))) : 0;
            float beta = alpha / sinTheta;
            float cosBeta = cosf(beta);

            // Past half a turn round the cone the vertex would come back: it stays on the spine.
            if (beta <= M_PI)
            {
                p.x = (r * sinf(beta));
            }
            else
            {
                p.x = 0;
            }
            p.y = (R + ay - (r * (1 - cosBeta) * sinTheta));
            p.z = (r * (1 - cosBeta) * cosTheta) / 7;
            // Slightly above the plane, so the turned page is drawn over what lies beneath.
            if (p.z < 0.5f)
            {
                p.z = 0.5f;
            }
            *grid->vertexAt(i, j) = p;
        }
    }
}

NS_CC_END
