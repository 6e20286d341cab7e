/*
 * Declares the CCGrid3DAction subclasses that distort a node's picture by moving the vertices of a
 * CCGrid3D. Each class keeps its shape parameters as fields: initWithDuration sets them, create
 * wraps that init, and copyWithZone passes them on. update turns these fields and the elapsed
 * fraction into new vertex positions. The amplitude-rate fields scale the amplitude without
 * overwriting it. Only CCLens3D keeps a dirty flag, because its result does not depend on time.
 */
#ifndef __ACTION_CCGRID3D_ACTION_H__
#define __ACTION_CCGRID3D_ACTION_H__

#include "actions/CCActionGrid.h"

NS_CC_BEGIN

// Waves in depth running across the picture diagonally.
class CC_DLL CCWaves3D : public CCGrid3DAction
{
public:
    inline float getAmplitude(void) { return m_fAmplitude; }
    inline void setAmplitude(float fAmplitude) { m_fAmplitude = fAmplitude; }
    // The rate multiplies m_fAmplitude in update; init sets it to 1.
    inline float getAmplitudeRate(void) { return m_fAmplitudeRate; }
    inline void setAmplitudeRate(float fAmplitudeRate) { m_fAmplitudeRate = fAmplitudeRate; }

    bool initWithDuration(float duration, const CCSize& gridSize, unsigned int waves, float amplitude);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);

    static CCWaves3D* create(float duration, const CCSize& gridSize, unsigned int waves, float amplitude);

protected:
    // Number of full sine cycles over the action's run.
    unsigned int m_nWaves;
    float m_fAmplitude;
    float m_fAmplitudeRate;
};

// Turns the picture over about its vertical axis (a 1 x 1 grid).
class CC_DLL CCFlipX3D : public CCGrid3DAction
{
public:
    bool initWithDuration(float duration);
    // Succeeds only for a 1 x 1 grid; other sizes log a message and return false.
    virtual bool initWithSize(const CCSize& gridSize, float duration);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);

    static CCFlipX3D* create(float duration);
};

// Turns the picture over about its horizontal axis.
class CC_DLL CCFlipY3D : public CCFlipX3D
{
public:
    // CCFlipY3D adds no fields and uses CCFlipX3D's initialisation, so it also works on a 1 x 1
    // grid.
    virtual void update(float time);
    virtual CCObject* copyWithZone(CCZone* pZone);

    static CCFlipY3D* create(float duration);
};

// A lens over a round area: the picture bulges towards the eye (seen in the 3D projection).
class CC_DLL CCLens3D : public CCGrid3DAction
{
public:
    inline float getLensEffect(void) { return m_fLensEffect; }
    // Marks the lens dirty, since update otherwise leaves the vertices as they are.
    inline void setLensEffect(float fLensEffect)
    {
        m_fLensEffect = fLensEffect;
        m_bDirty = true;
    }
    inline const CCPoint& getPosition(void) { return m_position; }
    // Marks the lens dirty only when the point differs from the current one.
    void setPosition(const CCPoint& position);

    bool initWithDuration(float duration, const CCSize& gridSize, const CCPoint& position, float radius);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);

    static CCLens3D* create(float duration, const CCSize& gridSize, const CCPoint& position, float radius);

protected:
    CCPoint m_position;
    // A radius of 0 or less turns the lens off, and update then writes nothing.
    float m_fRadius;
    float m_fLensEffect;
    // True while the vertices do not yet reflect the current position and lens effect.
    bool m_bDirty;
};

// Ripples spreading in depth from a point.
class CC_DLL CCRipple3D : public CCGrid3DAction
{
public:
    inline const CCPoint& getPosition(void) { return m_position; }
    // Takes effect on the next update, which reads m_position every frame.
    void setPosition(const CCPoint& position);
    inline float getAmplitude(void) { return m_fAmplitude; }
    inline void setAmplitude(float fAmplitude) { m_fAmplitude = fAmplitude; }
    inline float getAmplitudeRate(void) { return m_fAmplitudeRate; }
    inline void setAmplitudeRate(float fAmplitudeRate) { m_fAmplitudeRate = fAmplitudeRate; }

    bool initWithDuration(float duration, const CCSize& gridSize, const CCPoint& position, float radius,
                          unsigned int waves, float amplitude);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);

    static CCRipple3D* create(float duration, const CCSize& gridSize, const CCPoint& position, float radius,
                              unsigned int waves, float amplitude);

protected:
    CCPoint m_position;
    // Vertices at this distance or more from m_position are not raised; 0 or less disables the
    // ripple.
    float m_fRadius;
    unsigned int m_nWaves;
    float m_fAmplitude;
    float m_fAmplitudeRate;
};

// Moves every vertex by a random amount within a range each frame (random source: rand()).
class CC_DLL CCShaky3D : public CCGrid3DAction
{
public:
    bool initWithDuration(float duration, const CCSize& gridSize, int range, bool shakeZ);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);

    static CCShaky3D* create(float duration, const CCSize& gridSize, int range, bool shakeZ);

protected:
    // Offsets are whole numbers in [-range, range); 0 or less means no shaking.
    int m_nRandrange;
    // When false, only x and y shake.
    bool m_bShakeZ;
};

// Inner vertices sway as in a liquid; the border stays.
class CC_DLL CCLiquid : public CCGrid3DAction
{
public:
    inline float getAmplitude(void) { return m_fAmplitude; }
    inline void setAmplitude(float fAmplitude) { m_fAmplitude = fAmplitude; }
    inline float getAmplitudeRate(void) { return m_fAmplitudeRate; }
    inline void setAmplitudeRate(float fAmplitudeRate) { m_fAmplitudeRate = fAmplitudeRate; }

    bool initWithDuration(float duration, const CCSize& gridSize, unsigned int waves, float amplitude);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);

    static CCLiquid* create(float duration, const CCSize& gridSize, unsigned int waves, float amplitude);

protected:
    unsigned int m_nWaves;
    float m_fAmplitude;
    float m_fAmplitudeRate;
};

// Waves in the picture's plane, horizontal and/or vertical.
class CC_DLL CCWaves : public CCGrid3DAction
{
public:
    inline float getAmplitude(void) { return m_fAmplitude; }
    inline void setAmplitude(float fAmplitude) { m_fAmplitude = fAmplitude; }
    inline float getAmplitudeRate(void) { return m_fAmplitudeRate; }
    inline void setAmplitudeRate(float fAmplitudeRate) { m_fAmplitudeRate = fAmplitudeRate; }

    bool initWithDuration(float duration, const CCSize& gridSize, unsigned int waves, float amplitude,
                          bool horizontal, bool vertical);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);

    static CCWaves* create(float duration, const CCSize& gridSize, unsigned int waves, float amplitude,
                           bool horizontal, bool vertical);

protected:
    unsigned int m_nWaves;
    float m_fAmplitude;
    float m_fAmplitudeRate;
    // Moves x by a sine of y; applied before m_bHorizontal.
    bool m_bVertical;
    // Moves y by a sine of x.
    bool m_bHorizontal;
};

// Twists the picture about a point.
class CC_DLL CCTwirl : public CCGrid3DAction
{
public:
    inline const CCPoint& getPosition(void) { return m_position; }
    // The centre the vertices turn about.
    void setPosition(const CCPoint& position);
    inline float getAmplitude(void) { return m_fAmplitude; }
    inline void setAmplitude(float fAmplitude) { m_fAmplitude = fAmplitude; }
    inline float getAmplitudeRate(void) { return m_fAmplitudeRate; }
    inline void setAmplitudeRate(float fAmplitudeRate) { m_fAmplitudeRate = fAmplitudeRate; }

    bool initWithDuration(float duration, const CCSize& gridSize, CCPoint position, unsigned int twirls,
                          float amplitude);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);

    static CCTwirl* create(float duration, const CCSize& gridSize, CCPoint position, unsigned int twirls,
                           float amplitude);

protected:
    CCPoint m_position;
    // Full back-and-forth swings of the twist over the action.
    unsigned int m_nTwirls;
    float m_fAmplitude;
    float m_fAmplitudeRate;
};

NS_CC_END

#endif
