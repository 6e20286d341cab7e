#ifndef __CCPARTICLE_SYSTEM_H__
#define __CCPARTICLE_SYSTEM_H__

#include "base_nodes/CCNode.h"
#include "CCProtocols.h"
#include "ccTypes.h"
#include "cocoa/CCDictionary.h"

#include <string>

NS_CC_BEGIN

class CCParticleBatchNode;

enum
{
    // The system emits for ever.
    kCCParticleDurationInfinity = -1,
    // A particle ends with its start size.
    kCCParticleStartSizeEqualToEndSize = -1,
    // A particle ends at its start radius.
    kCCParticleStartRadiusEqualToEndRadius = -1,

    // older names
    kParticleStartSizeEqualToEndSize = kCCParticleStartSizeEqualToEndSize,
    kParticleDurationInfinity = kCCParticleDurationInfinity,
};

// Emitter modes.
enum
{
    // Particles fly with a speed, pulled by gravity and by radial and tangential accelerations.
    kCCParticleModeGravity,
    // Particles turn around the emitter, their radius going from a start to an end value.
    kCCParticleModeRadius,
};

// Where particles live once emitted.
typedef enum
{
    // In the world: moving the emitter leaves emitted particles where they are.
    kCCPositionTypeFree,
    // Relative to the emitter's parent: moving the emitter's parent moves them.
    kCCPositionTypeRelative,
    // Attached to the emitter: they move with it.
    kCCPositionTypeGrouped,
} tCCPositionType;

// older names
enum
{
    kPositionTypeFree = kCCPositionTypeFree,
    kPositionTypeGrouped = kCCPositionTypeGrouped,
};

// One particle's state.
typedef struct sCCParticle
{
    CCPoint pos;
    CCPoint startPos;

    ccColor4F color;
    ccColor4F deltaColor;

    float size;
    float deltaSize;

    float rotation;
    float deltaRotation;

    float timeToLive;

    // Its quad in a batch node's atlas, from the system's first one.
    unsigned int atlasIndex;

    // Gravity mode.
    struct
    {
        CCPoint dir;
        float radialAccel;
        float tangentialAccel;
    } modeA;

    // Radius mode.
    struct
    {
        float angle;
        float degreesPerSecond;
        float radius;
        float deltaRadius;
    } modeB;
} tCCParticle;

/**
 * A particle emitter: emits up to totalParticles particles at emissionRate per second for duration
 * seconds (or for ever), each living life seconds and changing colour, size and spin from start to
 * end values (every value with a random variance). Particles move in one of two modes: gravity
 * (speed, direction, gravity, radial and tangential acceleration) or radius (turning around the
 * emitter while the radius goes from a start to an end value).
 *
 * A system is usually made from a particle-designer property list (initWithFile). Its texture is
 * the file named by "textureFileName", found next to the list; when the list names none, the
 * image embedded in "textureImageData" (Base64 of gzip'd image data). A named file that cannot be
 * loaded is not replaced by the embedded image. A system without a texture fails the assertion
 * "CCParticleSystem: error loading the texture" and is not made.
 *
 * The update runs from the scheduler (priority 1) while the system is on stage; particles that
 * die give their slot to the last living one.
 */
class CC_DLL CCParticleSystem : public CCNode, public CCTextureProtocol
{
public:
    CCParticleSystem();
    virtual ~CCParticleSystem();

    // A system from a property list; NULL when it cannot be made. This class draws nothing: the
    // quad system (CCParticleSystemQuad) does.
    static CCParticleSystem* create(const char* plistFile);
    static CCParticleSystem* createWithTotalParticles(unsigned int numberOfParticles);

    bool init();
    // Reads the property list (its directory is where its texture is looked for).
    bool initWithFile(const char* plistFile);
    // The texture file name is used as the list gives it.
    bool initWithDictionary(CCDictionary* dictionary);
    /**
     * dirname ("" or ending in "/"): where the texture file is looked for. A bare name is looked
     * for there; a name whose directory is another one is cut to its file name and looked for
     * there too.
     */
    bool initWithDictionary(CCDictionary* dictionary, const char* dirname);
    // Room for the particles; false (with a log line) when there cannot be that many.
    virtual bool initWithTotalParticles(unsigned int numberOfParticles);

    // Emits one particle; false when the system is full.
    bool addParticle();
    // Gives a particle its random start values.
    void initParticle(tCCParticle* particle);
    // Stops emitting; living particles live on.
    void stopSystem();
    // Starts emitting again, from no time; every living particle dies on the next update.
    void resetSystem();
    bool isFull();

    // Writes a particle's quad at a position (the quad system's job).
    virtual void updateQuadWithParticle(tCCParticle* particle, const CCPoint& newPosition);
    // After the particles moved (the quad system uploads its quads).
    virtual void postStep();

    virtual void update(float dt);
    // One update without time passing: the quads follow a change of the system.
    virtual void updateWithNoTime(void);

    virtual bool isAutoRemoveOnFinish();
    // When set, the system leaves its parent once it stopped and its last particle died.
    virtual void setAutoRemoveOnFinish(bool var);

    // -- Gravity mode ------------------------------------------------------------------------

    virtual const CCPoint& getGravity();
    virtual void setGravity(const CCPoint& g);
    virtual float getSpeed();
    virtual void setSpeed(float speed);
    virtual float getSpeedVar();
    virtual void setSpeedVar(float speed);
    virtual float getTangentialAccel();
    virtual void setTangentialAccel(float t);
    virtual float getTangentialAccelVar();
    virtual void setTangentialAccelVar(float t);
    virtual float getRadialAccel();
    virtual void setRadialAccel(float t);
    virtual float getRadialAccelVar();
    virtual void setRadialAccelVar(float t);
    // Particles turn to face their direction of flight.
    virtual bool getRotationIsDir();
    virtual void setRotationIsDir(bool t);

    // -- Radius mode -------------------------------------------------------------------------

    virtual float getStartRadius();
    virtual void setStartRadius(float startRadius);
    virtual float getStartRadiusVar();
    virtual void setStartRadiusVar(float startRadiusVar);
    virtual float getEndRadius();
    virtual void setEndRadius(float endRadius);
    virtual float getEndRadiusVar();
    virtual void setEndRadiusVar(float endRadiusVar);
    // Degrees per second.
    virtual float getRotatePerSecond();
    virtual void setRotatePerSecond(float degrees);
    virtual float getRotatePerSecondVar();
    virtual void setRotatePerSecondVar(float degrees);

    // -- Transform ---------------------------------------------------------------------------

    virtual void setScale(float s);
    virtual void setRotation(float newRotation);
    virtual void setScaleX(float newScaleX);
    virtual void setScaleY(float newScaleY);

    virtual bool isActive();
    virtual bool isBlendAdditive();
    // Additive blending (source alpha, one) or back to the texture's normal blending.
    virtual void setBlendAdditive(bool value);

    // The batch node that draws the system (not retained), NULL when it draws itself.
    virtual CCParticleBatchNode* getBatchNode(void);
    virtual void setBatchNode(CCParticleBatchNode* batchNode);
    // The system's first quad in the batch node's atlas.
    virtual unsigned int getAtlasIndex(void);
    virtual void setAtlasIndex(unsigned int index);

    // The property list the system was made from.
    const std::string& getPlistFile() const { return m_sPlistFile; }

    // -- Properties --------------------------------------------------------------------------

    // Living particles.
    virtual unsigned int getParticleCount(void);
    // Seconds of emission; kCCParticleDurationInfinity for ever.
    virtual float getDuration(void);
    virtual void setDuration(float var);
    // Where particles start, relative to the emitter, and its variance.
    virtual const CCPoint& getSourcePosition(void);
    virtual void setSourcePosition(const CCPoint& var);
    virtual const CCPoint& getPosVar(void);
    virtual void setPosVar(const CCPoint& var);
    // Seconds a particle lives.
    virtual float getLife(void);
    virtual void setLife(float var);
    virtual float getLifeVar(void);
    virtual void setLifeVar(float var);
    // Direction of emission, degrees.
    virtual float getAngle(void);
    virtual void setAngle(float var);
    virtual float getAngleVar(void);
    virtual void setAngleVar(float var);

    virtual int getEmitterMode(void);
    virtual void setEmitterMode(int var);

    // Sizes in points; an end size of kCCParticleStartSizeEqualToEndSize keeps the start size.
    virtual float getStartSize(void);
    virtual void setStartSize(float var);
    virtual float getStartSizeVar(void);
    virtual void setStartSizeVar(float var);
    virtual float getEndSize(void);
    virtual void setEndSize(float var);
    virtual float getEndSizeVar(void);
    virtual void setEndSizeVar(float var);

    virtual const ccColor4F& getStartColor(void);
    virtual void setStartColor(const ccColor4F& var);
    virtual const ccColor4F& getStartColorVar(void);
    virtual void setStartColorVar(const ccColor4F& var);
    virtual const ccColor4F& getEndColor(void);
    virtual void setEndColor(const ccColor4F& var);
    virtual const ccColor4F& getEndColorVar(void);
    virtual void setEndColorVar(const ccColor4F& var);

    // Spin, degrees.
    virtual float getStartSpin(void);
    virtual void setStartSpin(float var);
    virtual float getStartSpinVar(void);
    virtual void setStartSpinVar(float var);
    virtual float getEndSpin(void);
    virtual void setEndSpin(float var);
    virtual float getEndSpinVar(void);
    virtual void setEndSpinVar(float var);

    // Particles per second.
    virtual float getEmissionRate(void);
    virtual void setEmissionRate(float var);
    // The most particles alive at once.
    virtual unsigned int getTotalParticles(void);
    virtual void setTotalParticles(unsigned int var);

    // -- Texture ------------------------------------------------------------------------------

    virtual CCTexture2D* getTexture(void);
    // Retained; the blend function follows the texture's alpha unless one was set.
    virtual void setTexture(CCTexture2D* var);
    // The name of the texture file set with setTextureFileName; empty otherwise.
    virtual const std::string& getTextureFileName(void);
    /**
     * Loads the image through the texture cache (no pop-up notification about a missing file) and
     * uses it. When it cannot be loaded nothing changes: neither the texture nor the name.
     */
    virtual void setTextureFileName(const std::string& name);
    virtual ccBlendFunc getBlendFunc(void);
    virtual void setBlendFunc(ccBlendFunc var);

    // Whether the colour is premultiplied by the opacity (textures with premultiplied alpha).
    virtual bool getOpacityModifyRGB(void);
    virtual void setOpacityModifyRGB(bool var);

    virtual tCCPositionType getPositionType(void);
    virtual void setPositionType(tCCPositionType var);

    // The largest number of particles a system accepts.
    static const unsigned int kMaxParticles = 100000;

protected:
    virtual void updateBlendFunc();
    // Reads every key of a property list after the particles were made; false when it fails.
    bool readDictionary(CCDictionary* dictionary, const char* dirname);
    // Loads the image embedded in a property list; NULL (with log lines) when it cannot be read.
    CCTexture2D* textureFromImageData(const char* base64Data);

    // The property list the system was made from.
    std::string m_sPlistFile;
    // Seconds since the system started emitting.
    float m_fElapsed;

    // Gravity mode.
    struct
    {
        CCPoint gravity;
        float speed;
        float speedVar;
        float tangentialAccel;
        float tangentialAccelVar;
        float radialAccel;
        float radialAccelVar;
        bool rotationIsDir;
    } modeA;

    // Radius mode.
    struct
    {
        float startRadius;
        float startRadiusVar;
        float endRadius;
        float endRadiusVar;
        float rotatePerSecond;
        float rotatePerSecondVar;
    } modeB;

    // The living particles come first.
    tCCParticle* m_pParticles;

    // Time not yet spent on emitting.
    float m_fEmitCounter;
    // The particle being updated.
    unsigned int m_uParticleIdx;

    CCParticleBatchNode* m_pBatchNode;
    unsigned int m_uAtlasIndex;

    // The transform changed since the last update.
    bool m_bTransformSystemDirty;
    // Particles there is room for.
    unsigned int m_uAllocatedParticles;

    bool m_bIsActive;
    unsigned int m_uParticleCount;
    float m_fDuration;
    CCPoint m_tSourcePosition;
    CCPoint m_tPosVar;
    float m_fLife;
    float m_fLifeVar;
    float m_fAngle;
    float m_fAngleVar;
    float m_fStartSize;
    float m_fStartSizeVar;
    float m_fEndSize;
    float m_fEndSizeVar;
    ccColor4F m_tStartColor;
    ccColor4F m_tStartColorVar;
    ccColor4F m_tEndColor;
    ccColor4F m_tEndColorVar;
    float m_fStartSpin;
    float m_fStartSpinVar;
    float m_fEndSpin;
    float m_fEndSpinVar;
    float m_fEmissionRate;
    unsigned int m_uTotalParticles;
    CCTexture2D* m_pTexture;
    std::string m_strTextureFileName;
    ccBlendFunc m_tBlendFunc;
    bool m_bOpacityModifyRGB;
    tCCPositionType m_ePositionType;
    bool m_bIsAutoRemoveOnFinish;
    int m_nEmitterMode;
};

NS_CC_END

#endif
