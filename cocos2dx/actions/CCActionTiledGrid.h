#ifndef __ACTION_CCTILEDGRID_ACTION_H__
#define __ACTION_CCTILEDGRID_ACTION_H__

#include "actions/CCActionGrid.h"

NS_CC_BEGIN

// Every tile shakes by a random amount within a range each frame (random source: rand()).
class CC_DLL CCShakyTiles3D : public CCTiledGrid3DAction
{
public:
    bool initWithDuration(float duration, const CCSize& gridSize, int nRange, bool bShakeZ);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);

    static CCShakyTiles3D* create(float duration, const CCSize& gridSize, int nRange, bool bShakeZ);

protected:
    int m_nRandrange;
    bool m_bShakeZ;
};

// The tiles are moved apart once, by random amounts within a range.
class CC_DLL CCShatteredTiles3D : public CCTiledGrid3DAction
{
public:
    bool initWithDuration(float duration, const CCSize& gridSize, int nRange, bool bShatterZ);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);

    static CCShatteredTiles3D* create(float duration, const CCSize& gridSize, int nRange, bool bShatterZ);

protected:
    int m_nRandrange;
    bool m_bOnce;
    bool m_bShatterZ;
};

// A tile's place while tiles are shuffled: where it is (in cells), where it started, where it goes.
struct Tile
{
    CCPoint position;
    CCPoint startPosition;
    CCSize delta;
};

// The tiles move to shuffled places. A seed other than (unsigned)-1 seeds rand() first.
class CC_DLL CCShuffleTiles : public CCTiledGrid3DAction
{
public:
    CCShuffleTiles() : m_nSeed(0), m_nTilesCount(0), m_pTilesOrder(NULL), m_pTiles(NULL) {}
    virtual ~CCShuffleTiles(void);
    bool initWithDuration(float duration, const CCSize& gridSize, unsigned int seed);
    // Shuffles the first nLen entries in place with rand().
    void shuffle(unsigned int* pArray, unsigned int nLen);
    // What a script can hand over is one number: never more than that is shuffled.
    void shuffleForScript(unsigned int* pArray, int nLen) { shuffle(pArray, nLen > 0 ? 1 : 0); }
    // How far, in cells, the tile at pos moves.
    CCSize getDelta(const CCSize& pos);
    void placeTile(const CCPoint& pos, Tile* t);

    virtual void startWithTarget(CCNode* pTarget);
    virtual void update(float time);
    virtual CCObject* copyWithZone(CCZone* pZone);

    static CCShuffleTiles* create(float duration, const CCSize& gridSize, unsigned int seed);

protected:
    unsigned int m_nSeed;
    unsigned int m_nTilesCount;
    unsigned int* m_pTilesOrder;
    Tile* m_pTiles;
};

// Shrinks the tiles away, from the bottom-left corner towards the top-right one.
class CC_DLL CCFadeOutTRTiles : public CCTiledGrid3DAction
{
public:
    // 0: the tile is gone; below 1: shrunk by that much; 1 and more: whole.
    virtual float testFunc(const CCSize& pos, float time);
    void turnOnTile(const CCPoint& pos);
    void turnOffTile(const CCPoint& pos);
    virtual void transformTile(const CCPoint& pos, float distance);
    virtual void update(float time);
    virtual CCObject* copyWithZone(CCZone* pZone);

    static CCFadeOutTRTiles* create(float duration, const CCSize& gridSize);
};

// Shrinks the tiles away, from the top-right corner towards the bottom-left one.
class CC_DLL CCFadeOutBLTiles : public CCFadeOutTRTiles
{
public:
    virtual float testFunc(const CCSize& pos, float time);
    virtual CCObject* copyWithZone(CCZone* pZone);

    static CCFadeOutBLTiles* create(float duration, const CCSize& gridSize);
};

// Flattens the rows of tiles away, from the bottom upwards.
class CC_DLL CCFadeOutUpTiles : public CCFadeOutTRTiles
{
public:
    virtual float testFunc(const CCSize& pos, float time);
    virtual void transformTile(const CCPoint& pos, float distance);
    virtual CCObject* copyWithZone(CCZone* pZone);

    static CCFadeOutUpTiles* create(float duration, const CCSize& gridSize);
};

// Flattens the rows of tiles away, from the top downwards.
class CC_DLL CCFadeOutDownTiles : public CCFadeOutUpTiles
{
public:
    virtual float testFunc(const CCSize& pos, float time);
    virtual CCObject* copyWithZone(CCZone* pZone);

    static CCFadeOutDownTiles* create(float duration, const CCSize& gridSize);
};

// Turns the tiles off one by one in a random order. A seed other than (unsigned)-1 seeds rand().
class CC_DLL CCTurnOffTiles : public CCTiledGrid3DAction
{
public:
    CCTurnOffTiles() : m_nSeed(0), m_nTilesCount(0), m_pTilesOrder(NULL) {}
    ~CCTurnOffTiles(void);
    bool initWithDuration(float duration, const CCSize& gridSize, unsigned int seed);
    void shuffle(unsigned int* pArray, unsigned int nLen);
    void shuffleForScript(unsigned int* pArray, int nLen) { shuffle(pArray, nLen > 0 ? 1 : 0); }
    void turnOnTile(const CCPoint& pos);
    void turnOffTile(const CCPoint& pos);

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void startWithTarget(CCNode* pTarget);
    virtual void update(float time);

    static CCTurnOffTiles* create(float duration, const CCSize& gridSize);
    static CCTurnOffTiles* create(float duration, const CCSize& gridSize, unsigned int seed);

protected:
    unsigned int m_nSeed;
    unsigned int m_nTilesCount;
    unsigned int* m_pTilesOrder;
};

// The tiles rise and fall in waves.
class CC_DLL CCWavesTiles3D : public CCTiledGrid3DAction
{
public:
    inline float getAmplitude(void) { return m_fAmplitude; }
    inline void setAmplitude(float fAmplitude) { m_fAmplitude = fAmplitude; }
    inline float getAmplitudeRate(void) { return m_fAmplitudeRate; }
    inline void setAmplitudeRate(float fAmplitudeRate) { m_fAmplitudeRate = fAmplitudeRate; }

    bool initWithDuration(float duration, const CCSize& gridSize, unsigned int waves, float amplitude);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);

    static CCWavesTiles3D* create(float duration, const CCSize& gridSize, unsigned int waves,
                                  float amplitude);

protected:
    unsigned int m_nWaves;
    float m_fAmplitude;
    float m_fAmplitudeRate;
};

// The tiles jump, odd and even ones in turn.
class CC_DLL CCJumpTiles3D : public CCTiledGrid3DAction
{
public:
    inline float getAmplitude(void) { return m_fAmplitude; }
    inline void setAmplitude(float fAmplitude) { m_fAmplitude = fAmplitude; }
    inline float getAmplitudeRate(void) { return m_fAmplitudeRate; }
    inline void setAmplitudeRate(float fAmplitudeRate) { m_fAmplitudeRate = fAmplitudeRate; }

    bool initWithDuration(float duration, const CCSize& gridSize, unsigned int numberOfJumps,
                          float amplitude);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);

    static CCJumpTiles3D* create(float duration, const CCSize& gridSize, unsigned int numberOfJumps,
                                 float amplitude);

protected:
    unsigned int m_nJumps;
    float m_fAmplitude;
    float m_fAmplitudeRate;
};

// Rows slide out of the window, one to the left, the next to the right.
class CC_DLL CCSplitRows : public CCTiledGrid3DAction
{
public:
    bool initWithDuration(float duration, unsigned int nRows);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
    virtual void startWithTarget(CCNode* pTarget);

    static CCSplitRows* create(float duration, unsigned int nRows);

protected:
    unsigned int m_nRows;
    CCSize m_winSize;
};

// Columns slide out of the window, one down, the next up.
class CC_DLL CCSplitCols : public CCTiledGrid3DAction
{
public:
    bool initWithDuration(float duration, unsigned int nCols);
    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void update(float time);
    virtual void startWithTarget(CCNode* pTarget);

    static CCSplitCols* create(float duration, unsigned int nCols);

protected:
    unsigned int m_nCols;
    CCSize m_winSize;
};

NS_CC_END

#endif
