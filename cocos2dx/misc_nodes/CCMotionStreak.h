#ifndef __CCMOTION_STREAK_H__
#define __CCMOTION_STREAK_H__

#include "base_nodes/CCNode.h"
#include "CCProtocols.h"
#include "textures/CCTexture2D.h"

NS_CC_BEGIN

/**
 * A trail behind a moving point: each update adds the point where the streak was moved to
 * (setPosition) once it is far enough from the last one, and every point fades out over `fade`
 * seconds, then goes. The trail is a strip of the given width along the points, textured across
 * its width, in the streak's colour. The node itself stays at the origin of its parent, so the
 * points are in the parent's space.
 */
class CC_DLL CCMotionStreak : public CCNodeRGBA, public CCTextureProtocol
{
public:
    CCMotionStreak();
    virtual ~CCMotionStreak();

    // fade in seconds; minSeg the least distance between points (-1: a fifth of the stroke);
    // stroke the width of the trail. NULL when the image cannot be loaded.
    static CCMotionStreak* create(float fade, float minSeg, float stroke, const ccColor3B& color,
                                  const char* path);
    static CCMotionStreak* create(float fade, float minSeg, float stroke, const ccColor3B& color,
                                  CCTexture2D* texture);

    bool initWithFade(float fade, float minSeg, float stroke, const ccColor3B& color, const char* path);
    bool initWithFade(float fade, float minSeg, float stroke, const ccColor3B& color, CCTexture2D* texture);

    // Sets the colour of every point the trail has now.
    void tintWithColor(ccColor3B colors);
    // Drops every point.
    void reset();

    // Moves the head of the trail (the node itself does not move).
    using CCNodeRGBA::setPosition;
    virtual void setPosition(const CCPoint& position);
    virtual void draw(NodeVisitor* visitor = NULL);
    virtual void update(float delta);

    virtual CCTexture2D* getTexture(void);
    virtual void setTexture(CCTexture2D* texture);
    virtual void setBlendFunc(ccBlendFunc blendFunc);
    virtual ccBlendFunc getBlendFunc(void);

    // The trail's opacity comes from the points' age alone.
    virtual GLubyte getOpacity(void);
    virtual void setOpacity(GLubyte opacity);
    virtual void setOpacityModifyRGB(bool bValue);
    virtual bool isOpacityModifyRGB(void);

    // Fast mode rebuilds only the newest segment's vertices on each new point.
    inline bool isFastMode() { return m_bFastMode; }
    inline void setFastMode(bool bFastMode) { m_bFastMode = bFastMode; }

    inline bool isStartingPositionInitialized() { return m_bStartingPositionInitialized; }
    inline void setStartingPositionInitialized(bool bStartingPositionInitialized)
    {
        m_bStartingPositionInitialized = bStartingPositionInitialized;
    }

    // The trail now: its points and what is left of each one's life (1 new, 0 gone).
    unsigned int getPointCount() const { return m_uNuPoints; }
    const CCPoint& getPointAt(unsigned int index) const { return m_pPointVertexes[index]; }
    float getPointStateAt(unsigned int index) const { return m_pPointState[index]; }

protected:
    bool m_bFastMode;
    bool m_bStartingPositionInitialized;

    CCTexture2D* m_pTexture;
    ccBlendFunc m_tBlendFunc;
    CCPoint m_tPositionR;

    float m_fStroke;
    float m_fFadeDelta;
    float m_fMinSeg;

    unsigned int m_uMaxPoints;
    unsigned int m_uNuPoints;
    unsigned int m_uPreviousNuPoints;

    CCPoint* m_pPointVertexes;
    float* m_pPointState;

    // Two vertices per point: the strip's two sides.
    ccVertex2F* m_pVertices;
    GLubyte* m_pColorPointer;
    ccTex2F* m_pTexCoords;
};

NS_CC_END

#endif
