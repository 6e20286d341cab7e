/*
 * Runs the particle simulation for one emitter: initWithTotalParticles sizes a pool and schedules
 * update, and then the settings come from a property list (initWithFile, initWithDictionary) or
 * from the setters. Each update emits new particles at the emission rate and stops emitting once
 * the duration is over. While the node is visible, it also moves each living particle in gravity
 * or radius mode, passes it to updateQuadWithParticle, and calls postStep when the system is not
 * in a batch node. Living particles stay packed at the front of the pool (m_uParticleCount of
 * them), and a dead one is overwritten by the last living one. In a batch node each particle
 * carries its own atlasIndex, offset by the system's m_uAtlasIndex, and a dead particle's quad is
 * blanked through the batch node. Texture and blend function are kept in step by updateBlendFunc.
 */
#include "particle_nodes/CCParticleSystem.h"
#include "CCDirector.h"
#include "CCFileUtils.h"
#include "CCImage.h"
#include "ccMacros.h"
#include "cocoa/CCString.h"
#include "particle_nodes/CCParticleBatchNode.h"
#include "support/CCPointExtension.h"
#include "support/base64.h"
#include "support/zip_support/ZipUtils.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

NS_CC_BEGIN

namespace
{
// Embedded image data larger than this (as text) is refused before it is decoded.
const size_t kMaxImageDataLength = 64u * 1024u * 1024u;

// Clamps a colour channel into [0, 1]; for example 1.3 becomes 1 and -0.2 becomes 0.
float clampf01(float v)
{
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// Reads one key of the list as a float, through the dictionary's string value for it.
float floatFor(CCDictionary* dictionary, const char* key)
{
    return dictionary->valueForKey(key)->floatValue();
}

int intFor(CCDictionary* dictionary, const char* key)
{
    return dictionary->valueForKey(key)->intValue();
}

// Reads the four channels stored under the prefix followed by Red, Green, Blue and Alpha, for
// example startColorRed and startColorAlpha.
ccColor4F colorFor(CCDictionary* dictionary, const char* prefix)
{
    std::string p(prefix);
    ccColor4F c;
    c.r = floatFor(dictionary, (p + "Red").c_str());
    c.g = floatFor(dictionary, (p + "Green").c_str());
    c.b = floatFor(dictionary, (p + "Blue").c_str());
    c.a = floatFor(dictionary, (p + "Alpha").c_str());
    return c;
}

// A particle's lifetime as a divisor: one that dies at once changes at a finite rate.
float lifeDivisor(float timeToLive)
{
    // For example a life of 2 stays 2, while a life of 0 becomes FLT_EPSILON rather than a
    // division by zero.
    return std::max(timeToLive, FLT_EPSILON);
}
} // namespace

// Starts with every setting at zero, no pool, no texture, active, free positioning and gravity
// mode; nothing is emitted until initWithTotalParticles gives the system a pool.
CCParticleSystem::CCParticleSystem()
    : m_sPlistFile(""), m_fElapsed(0), m_pParticles(NULL), m_fEmitCounter(0), m_uParticleIdx(0),
      m_pBatchNode(NULL), m_uAtlasIndex(0), m_bTransformSystemDirty(false), m_uAllocatedParticles(0),
      m_bIsActive(true), m_uParticleCount(0), m_fDuration(0), m_tSourcePosition(CCPointZero),
      m_tPosVar(CCPointZero), m_fLife(0), m_fLifeVar(0), m_fAngle(0), m_fAngleVar(0), m_fStartSize(0),
      m_fStartSizeVar(0), m_fEndSize(0), m_fEndSizeVar(0), m_fStartSpin(0), m_fStartSpinVar(0), m_fEndSpin(0),
      m_fEndSpinVar(0), m_fEmissionRate(0), m_uTotalParticles(0), m_pTexture(NULL),
      m_bOpacityModifyRGB(false), m_ePositionType(kCCPositionTypeFree), m_bIsAutoRemoveOnFinish(false),
      m_nEmitterMode(kCCParticleModeGravity)
{
    // Both mode blocks are cleared, not only the gravity one, so a later setEmitterMode never
    // exposes values that were never set.
    modeA.gravity = CCPointZero;
    modeA.speed = 0;
    modeA.speedVar = 0;
    modeA.tangentialAccel = 0;
    modeA.tangentialAccelVar = 0;
    modeA.radialAccel = 0;
    modeA.radialAccelVar = 0;
    modeA.rotationIsDir = false;
    modeB.startRadius = 0;
    modeB.startRadiusVar = 0;
    modeB.endRadius = 0;
    modeB.endRadiusVar = 0;
    modeB.rotatePerSecond = 0;
    modeB.rotatePerSecondVar = 0;
    // All four colours start as transparent black.
    m_tStartColor = m_tStartColorVar = m_tEndColor = m_tEndColorVar = ccc4f(0, 0, 0, 0);
    // The default pair; updateBlendFunc refines it once a texture is set.
    m_tBlendFunc.src = CC_BLEND_SRC;
    m_tBlendFunc.dst = CC_BLEND_DST;
}

// The pool came from calloc, so it is released with free.
CCParticleSystem::~CCParticleSystem()
{
    // The scheduler's entry went with cleanup; nothing to unschedule here.
    CC_SAFE_FREE(m_pParticles);
    // Drops the reference that setTexture took.
    CC_SAFE_RELEASE(m_pTexture);
}

// Answers an autoreleased system read from a property list, or NULL; on failure the pool holds the
// only reference, so the object goes when the pool drains.
CCParticleSystem* CCParticleSystem::create(const char* plistFile)
{
    CCParticleSystem* pRet = new CCParticleSystem();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->initWithFile(plistFile))
    {
        return pRet;
    }
    return NULL;
}

// Same pattern as create: autoreleased first, NULL when the pool cannot be sized.
CCParticleSystem* CCParticleSystem::createWithTotalParticles(unsigned int numberOfParticles)
{
    CCParticleSystem* pRet = new CCParticleSystem();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->initWithTotalParticles(numberOfParticles))
    {
        return pRet;
    }
    return NULL;
}

bool CCParticleSystem::init()
{
    // 150 particles when no number is given.
    return initWithTotalParticles(150);
}

// Resolves the list's full path and reads it into a dictionary. The directory is taken from the
// name as the caller gave it, not from the resolved path, and is passed on so that a texture named
// in the list is looked for beside it.
bool CCParticleSystem::initWithFile(const char* plistFile)
{
    // NULL and the empty name are refused before any file lookup.
    if (!plistFile || !*plistFile)
    {
        CCLOG("cocos2d: Particles: no property list named");
        return false;
    }
    m_sPlistFile = CCFileUtils::sharedFileUtils()->fullPathForFilename(plistFile);
    // An empty resolved path skips the read; the dictionary is released below once
    // initWithDictionary is done with it.
    CCDictionary* dict =
        m_sPlistFile.empty() ? NULL : CCDictionary::createWithContentsOfFileThreadSafe(m_sPlistFile.c_str());
    if (!dict)
    {
        CCLOG("cocos2d: Particles: file not found or not a property list: %s", plistFile);
        return false;
    }

    // The texture is looked for next to the list.
    std::string listFilePath = plistFile;
    std::string dirname;
    // For example "fx/fire.plist" gives the dirname "fx/", while "fire.plist" has no slash and
    // gives an empty dirname.
    size_t slash = listFilePath.rfind('/');
    if (slash != std::string::npos)
    {
        dirname = listFilePath.substr(0, slash + 1);
    }
    // The result is kept so that the dictionary is released on both outcomes.
    bool bRet = initWithDictionary(dict, dirname.c_str());
    dict->release();
    return bRet;
}

bool CCParticleSystem::initWithDictionary(CCDictionary* dictionary)
{
    // No directory: the texture name is taken as it is.
    return initWithDictionary(dictionary, NULL);
}

// Sizes the system from maxParticles and then reads every other setting. Sizing has to come first,
// since readDictionary derives the emission rate from m_uTotalParticles and the sizing resets the
// blend function and the mode.
bool CCParticleSystem::initWithDictionary(CCDictionary* dictionary, const char* dirname)
{
    if (!dictionary)
    {
        return false;
    }

    // A count of zero or below is refused here; initWithTotalParticles refuses counts above
    // kMaxParticles.
    int maxParticles = intFor(dictionary, "maxParticles");
    if (maxParticles <= 0)
    {
        CCLOG("cocos2d: Particles: maxParticles %d is not a number of particles", maxParticles);
        return false;
    }
    if (!initWithTotalParticles((unsigned int)maxParticles))
    {
        return false;
    }
    // A failed read undoes only the scheduled update; the pool stays allocated until the
    // destructor frees it.
    if (!readDictionary(dictionary, dirname))
    {
        // The scheduler holds the system since it was sized: a system that is not made lets go.
        unscheduleUpdate();
        return false;
    }
    return true;
}

// Copies the list's settings into the fields key by key; fields not read here keep what
// initWithTotalParticles left. Answers false for an unknown emitter type or when no texture is set
// at the end.
bool CCParticleSystem::readDictionary(CCDictionary* dictionary, const char* dirname)
{

    // angle
    m_fAngle = floatFor(dictionary, "angle");
    m_fAngleVar = floatFor(dictionary, "angleVariance");

    // duration
    m_fDuration = floatFor(dictionary, "duration");

    // blend function
    m_tBlendFunc.src = (GLenum)intFor(dictionary, "blendFuncSource");
    // The factors are taken as raw GL enum values and stored directly, not through setBlendFunc.
    // updateBlendFunc therefore runs only if setTexture below changes the texture, and it adjusts
    // the pair only when it is the default one.
    m_tBlendFunc.dst = (GLenum)intFor(dictionary, "blendFuncDestination");

    // colours
    m_tStartColor = colorFor(dictionary, "startColor");
    m_tStartColorVar = colorFor(dictionary, "startColorVariance");
    m_tEndColor = colorFor(dictionary, "finishColor");
    m_tEndColorVar = colorFor(dictionary, "finishColorVariance");

    // particle size
    m_fStartSize = floatFor(dictionary, "startParticleSize");
    m_fStartSizeVar = floatFor(dictionary, "startParticleSizeVariance");
    // A finishParticleSize equal to kCCParticleStartSizeEqualToEndSize keeps each particle's size
    // fixed (see initParticle).
    m_fEndSize = floatFor(dictionary, "finishParticleSize");
    m_fEndSizeVar = floatFor(dictionary, "finishParticleSizeVariance");

    // position: the list's source position is where the emitter node stands
    setPosition(ccp(floatFor(dictionary, "sourcePositionx"), floatFor(dictionary, "sourcePositiony")));
    // posVar is a half-range: particles are born within plus or minus x and plus or minus y of the
    // source position.
    m_tPosVar.x = floatFor(dictionary, "sourcePositionVariancex");
    m_tPosVar.y = floatFor(dictionary, "sourcePositionVariancey");

    // spinning
    m_fStartSpin = floatFor(dictionary, "rotationStart");
    // The start and end spins give each particle's rotation at birth and at death, each with its
    // own variance.
    m_fStartSpinVar = floatFor(dictionary, "rotationStartVariance");
    m_fEndSpin = floatFor(dictionary, "rotationEnd");
    m_fEndSpinVar = floatFor(dictionary, "rotationEndVariance");

    // emitterType picks which of the two mode blocks is read; the other block keeps the values it
    // had.
    m_nEmitterMode = intFor(dictionary, "emitterType");
    if (m_nEmitterMode == kCCParticleModeGravity)
    {
        modeA.gravity.x = floatFor(dictionary, "gravityx");
        modeA.gravity.y = floatFor(dictionary, "gravityy");
        modeA.speed = floatFor(dictionary, "speed");
        modeA.speedVar = floatFor(dictionary, "speedVariance");
        modeA.radialAccel = floatFor(dictionary, "radialAcceleration");
        modeA.radialAccelVar = floatFor(dictionary, "radialAccelVariance");
        modeA.tangentialAccel = floatFor(dictionary, "tangentialAcceleration");
        modeA.tangentialAccelVar = floatFor(dictionary, "tangentialAccelVariance");
        // rotationIsDir makes initParticle turn each particle to face its initial direction.
        modeA.rotationIsDir = dictionary->valueForKey("rotationIsDir")->boolValue();
    }
    else if (m_nEmitterMode == kCCParticleModeRadius)
    {
        // The designer's maximum radius is where particles start, its minimum where they end.
        modeB.startRadius = floatFor(dictionary, "maxRadius");
        modeB.startRadiusVar = floatFor(dictionary, "maxRadiusVariance");
        modeB.endRadius = floatFor(dictionary, "minRadius");
        // The list has no end-radius variance, so it is fixed at 0.
        modeB.endRadiusVar = 0.0f;
        modeB.rotatePerSecond = floatFor(dictionary, "rotatePerSecond");
        modeB.rotatePerSecondVar = floatFor(dictionary, "rotatePerSecondVariance");
    }
    else
    {
        // Any other emitter type fails the read.
        CCLOG("cocos2d: Particles: Invalid emitterType in config file: %d", m_nEmitterMode);
        return false;
    }

    // life span
    m_fLife = floatFor(dictionary, "particleLifespan");
    // The actual life is the lifespan plus or minus the variance, clamped at 0 in initParticle.
    m_fLifeVar = floatFor(dictionary, "particleLifespanVariance");

    // emission rate: enough to keep the system full
    m_fEmissionRate = m_fLife > 0 ? m_uTotalParticles / m_fLife : 0;

    // texture: a named file (found in dirname), else the embedded image
    std::string textureName = dictionary->valueForKey("textureFileName")->getCString();
    if (!textureName.empty())
    {
        // Only the texture's file name is kept and prefixed with the list's directory, unless the
        // path already starts with that directory.
        if (dirname)
        {
            size_t rPos = textureName.rfind('/');
            if (rPos == std::string::npos)
            {
                // For example the dirname "fx/" and "spark.png" give "fx/spark.png".
                textureName = std::string(dirname) + textureName;
            }
            else if (textureName.substr(0, rPos + 1) != dirname)
            {
                // For example the dirname "fx/" and "art/spark.png" give "fx/spark.png", while
                // "fx/spark.png" is kept as it is.
                textureName = std::string(dirname) + textureName.substr(rPos + 1);
            }
        }
        // A named file wins even when it cannot be loaded.
        setTextureFileName(textureName);
    }
    else
    {
        // The embedded image is base64 text of compressed image bytes, turned into a texture by
        // textureFromImageData.
        const char* textureData = dictionary->valueForKey("textureImageData")->getCString();
        if (textureData && *textureData)
        {
            CCTexture2D* texture = textureFromImageData(textureData);
            if (texture)
            {
                setTexture(texture);
            }
        }
    }

    // Either source that fails leaves m_pTexture as it was before the read, so a texture set
    // earlier still satisfies this check.
    CCAssert(m_pTexture != NULL, "CCParticleSystem: error loading the texture");
    // A system without a texture would have nothing to draw with.
    return m_pTexture != NULL;
}

// Decodes the base64 text, inflates the result and builds an image and then an uncached texture
// from it. Each temporary buffer is freed as soon as the next step has consumed it, and NULL is
// returned at the first step that fails.
CCTexture2D* CCParticleSystem::textureFromImageData(const char* base64Data)
{
    size_t length = strlen(base64Data);
    // The length is checked before decoding, so an oversized string costs no allocation, and the
    // length stays within the range of the unsigned int cast below.
    if (length > kMaxImageDataLength)
    {
        CCLOG("cocos2d: CCParticleSystem: textureImageData is too large (%lu characters)",
              (unsigned long)length);
        return NULL;
    }

    unsigned char* buffer = NULL;
    // base64Decode allocates the buffer, which is freed with free right after inflating.
    int decodeLen = base64Decode((const unsigned char*)base64Data, (unsigned int)length, &buffer);
    if (!buffer || decodeLen <= 0)
    {
        CCLOG("cocos2d: CCParticleSystem: error decoding textureImageData");
        return NULL;
    }

    unsigned char* deflated = NULL;
    // ccInflateMemory allocates its output, which is freed once the image has been made from it.
    int deflatedLen = ZipUtils::ccInflateMemory(buffer, (unsigned int)decodeLen, &deflated);
    free(buffer);
    if (!deflated || deflatedLen <= 0)
    {
        CCLOG("cocos2d: CCParticleSystem: error ungzipping textureImageData");
        return NULL;
    }

    CCImage* image = new CCImage();
    bool isOK = image->initWithImageData(deflated, deflatedLen);
    free(deflated);
    if (!isOK)
    {
        CCLOG("cocos2d: CCParticleSystem: error init image with Data");
        // The image is released on failure as well as on success.
        image->release();
        return NULL;
    }
    // Not cached: every list's embedded image is its own, and they all lack a name.
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addUIImage(image, NULL);
    image->release();
    return texture;
}

// Frees any earlier pool and allocates a zeroed one of numberOfParticles, so calling it again
// drops all living particles. It also resets the counters, the blend function, the position type,
// the emitter mode and auto-removal, then schedules update. Life, colours, sizes and the other
// settings are kept.
bool CCParticleSystem::initWithTotalParticles(unsigned int numberOfParticles)
{
    // For example 0 and kMaxParticles + 1 are refused, while 1 and kMaxParticles are accepted.
    if (numberOfParticles == 0 || numberOfParticles > kMaxParticles)
    {
        CCLOG("cocos2d: Particle system: %u particles are not accepted (1 to %u)", numberOfParticles,
              kMaxParticles);
        return false;
    }

    CC_SAFE_FREE(m_pParticles);
    // calloc zeroes every particle, so each one starts with timeToLive 0 and atlasIndex 0.
    m_pParticles = (tCCParticle*)calloc(numberOfParticles, sizeof(tCCParticle));
    if (!m_pParticles)
    {
        CCLOG("Particle system: not enough memory");
        return false;
    }
    m_uTotalParticles = numberOfParticles;
    // m_uAllocatedParticles is the upper bound for later setTotalParticles calls.
    m_uAllocatedParticles = numberOfParticles;
    m_uParticleCount = 0;
    m_uParticleIdx = 0;

    // When the system is already in a batch node, each particle's quad is its own index within the
    // system's run.
    if (m_pBatchNode)
    {
        for (unsigned int i = 0; i < m_uTotalParticles; i++)
        {
            m_pParticles[i].atlasIndex = i;
        }
    }

    m_bIsActive = true;

    m_tBlendFunc.src = CC_BLEND_SRC;
    m_tBlendFunc.dst = CC_BLEND_DST;

    // These defaults overwrite what a previous read had set; readDictionary sets the mode again
    // afterwards.
    m_ePositionType = kCCPositionTypeFree;
    m_nEmitterMode = kCCParticleModeGravity;
    m_bIsAutoRemoveOnFinish = false;
    m_bTransformSystemDirty = false;

    // After the actions of the frame have run.
    scheduleUpdateWithPriority(1);
    return true;
}

// -- Particles -------------------------------------------------------------------------------

bool CCParticleSystem::addParticle()
{
    // Refuses when every slot is taken.
    if (isFull())
    {
        return false;
    }
    // The new particle goes just past the living ones, which keeps them packed.
    tCCParticle* particle = &m_pParticles[m_uParticleCount];
    initParticle(particle);
    ++m_uParticleCount;
    return true;
}

// Draws each randomised value of a new particle as base plus variance times a random number in
// [-1, 1]. Each start/end pair becomes a per-second rate over the particle's own life.
void CCParticleSystem::initParticle(tCCParticle* particle)
{
    // time to live
    particle->timeToLive = std::max(0.0f, m_fLife + m_fLifeVar * CCRANDOM_MINUS1_1());
    // For example a life of 3, a lifeVar of 0.25 and a random 0.5 give a timeToLive of 3.125.
    float life = lifeDivisor(particle->timeToLive);

    // position
    particle->pos.x = m_tSourcePosition.x + m_tPosVar.x * CCRANDOM_MINUS1_1();
    // The position is relative to the source position; the node's own position is applied later,
    // through startPos or through the batch node.
    particle->pos.y = m_tSourcePosition.y + m_tPosVar.y * CCRANDOM_MINUS1_1();

    // colour
    ccColor4F start;
    // Each channel is clamped after its variance is added; for example a start red of 0.76 with a
    // variance of 0.5 and a random 1 gives 1.
    start.r = clampf01(m_tStartColor.r + m_tStartColorVar.r * CCRANDOM_MINUS1_1());
    start.g = clampf01(m_tStartColor.g + m_tStartColorVar.g * CCRANDOM_MINUS1_1());
    start.b = clampf01(m_tStartColor.b + m_tStartColorVar.b * CCRANDOM_MINUS1_1());
    start.a = clampf01(m_tStartColor.a + m_tStartColorVar.a * CCRANDOM_MINUS1_1());

    ccColor4F end;
    end.r = clampf01(m_tEndColor.r + m_tEndColorVar.r * CCRANDOM_MINUS1_1());
    end.g = clampf01(m_tEndColor.g + m_tEndColorVar.g * CCRANDOM_MINUS1_1());
    end.b = clampf01(m_tEndColor.b + m_tEndColorVar.b * CCRANDOM_MINUS1_1());
    end.a = clampf01(m_tEndColor.a + m_tEndColorVar.a * CCRANDOM_MINUS1_1());

    particle->color = start;
    // For example a start alpha of 1, an end alpha of 0 and a life of 4 make alpha fall by 0.25 a
    // second.
    particle->deltaColor.r = (end.r - start.r) / life;
    particle->deltaColor.g = (end.g - start.g) / life;
    particle->deltaColor.b = (end.b - start.b) / life;
    particle->deltaColor.a = (end.a - start.a) / life;

    // size
    float startS = std::max(0.0f, m_fStartSize + m_fStartSizeVar * CCRANDOM_MINUS1_1());
    particle->size = startS;
    // The marker value keeps the size fixed; any other end size is randomised and clamped at 0
    // like the start size.
    if (m_fEndSize == kCCParticleStartSizeEqualToEndSize)
    {
        particle->deltaSize = 0;
    }
    else
    {
        float endS = std::max(0.0f, m_fEndSize + m_fEndSizeVar * CCRANDOM_MINUS1_1());
        // For example a start of 54, an end of 10 and a life of 2 give -22 per second.
        particle->deltaSize = (endS - startS) / life;
    }

    // rotation
    float startA = m_fStartSpin + m_fStartSpinVar * CCRANDOM_MINUS1_1();
    float endA = m_fEndSpin + m_fEndSpinVar * CCRANDOM_MINUS1_1();
    particle->rotation = startA;
    // The rotation moves linearly from the start spin to the end spin over the particle's life.
    particle->deltaRotation = (endA - startA) / life;

    // where the emitter was when the particle was born
    if (m_ePositionType == kCCPositionTypeFree)
    {
        // Free positioning records the emitter's origin in world space at birth; update subtracts
        // any later movement so the particle does not follow the emitter.
        particle->startPos = convertToWorldSpace(CCPointZero);
    }
    else if (m_ePositionType == kCCPositionTypeRelative)
    {
        // Relative positioning records the node's position in its parent's space. Other types
        // leave startPos as it is, and update does not read it for them.
        particle->startPos = m_obPosition;
    }

    // direction
    float a = CC_DEGREES_TO_RADIANS(m_fAngle + m_fAngleVar * CCRANDOM_MINUS1_1());

    if (m_nEmitterMode == kCCParticleModeGravity)
    {
        // For example an angle of 90 with a variance of 0 and a speed of 60 gives the direction
        // (0, 60).
        CCPoint v = ccp(cosf(a), sinf(a));
        float s = modeA.speed + modeA.speedVar * CCRANDOM_MINUS1_1();
        particle->modeA.dir = ccpMult(v, s);
        particle->modeA.radialAccel = modeA.radialAccel + modeA.radialAccelVar * CCRANDOM_MINUS1_1();
        particle->modeA.tangentialAccel =
            modeA.tangentialAccel + modeA.tangentialAccelVar * CCRANDOM_MINUS1_1();
        if (modeA.rotationIsDir)
        {
            // The sign is negated because the node's rotation runs the other way from the
            // mathematical angle.
            particle->rotation = -CC_RADIANS_TO_DEGREES(ccpToAngle(particle->modeA.dir));
        }
    }
    else
    {
        float startRadius = modeB.startRadius + modeB.startRadiusVar * CCRANDOM_MINUS1_1();
        float endRadius = modeB.endRadius + modeB.endRadiusVar * CCRANDOM_MINUS1_1();
        particle->modeB.radius = startRadius;
        // The check is made against the configured end radius, not the randomised one; the marker
        // value keeps the radius fixed.
        if (modeB.endRadius == kCCParticleStartRadiusEqualToEndRadius)
        {
            particle->modeB.deltaRadius = 0;
        }
        else
        {
            particle->modeB.deltaRadius = (endRadius - startRadius) / life;
        }
        // The angle is kept in radians, and degreesPerSecond is also stored in radians per second.
        particle->modeB.angle = a;
        particle->modeB.degreesPerSecond =
            CC_DEGREES_TO_RADIANS(modeB.rotatePerSecond + modeB.rotatePerSecondVar * CCRANDOM_MINUS1_1());
    }
}

// Stops emission only; living particles keep moving until they die. Setting the elapsed time to
// the duration and clearing the counter means a later reset does not start with a backlog.
void CCParticleSystem::stopSystem()
{
    m_bIsActive = false;
    m_fElapsed = m_fDuration;
    m_fEmitCounter = 0;
}

// Restarts emission from time zero and sets the life of every living particle to 0, so the next
// visible update removes all of them, even with a dt of 0.
void CCParticleSystem::resetSystem()
{
    m_bIsActive = true;
    m_fElapsed = 0;
    for (m_uParticleIdx = 0; m_uParticleIdx < m_uParticleCount; ++m_uParticleIdx)
    {
        m_pParticles[m_uParticleIdx].timeToLive = 0;
    }
}

bool CCParticleSystem::isFull()
{
    return m_uParticleCount == m_uTotalParticles;
}

// Called once per living particle per update, with its final drawing position, including the batch
// offset when there is one.
void CCParticleSystem::updateQuadWithParticle(tCCParticle* particle, const CCPoint& newPosition)
{
    CC_UNUSED_PARAM(particle);
    CC_UNUSED_PARAM(newPosition);
    // The quad system writes quads.
}

// Called once per update after all particles have been handled, and only outside a batch node.
void CCParticleSystem::postStep()
{
    // The quad system uploads its quads.
}

// One frame: emit, stop once the duration is over, then (only when visible) move each living
// particle and remove the dead ones. The cursor advances only past a living particle, so the
// particle swapped into a dead one's slot is handled in the same pass.
void CCParticleSystem::update(float dt)
{
    if (m_bIsActive && m_fEmissionRate > 0)
    {
        // rate is the time in seconds between two emissions. For example 100 per second gives
        // 0.01, and a 0.035 s frame emits three particles and carries 0.005 over.
        float rate = 1.0f / m_fEmissionRate;
        // Time for emitting only counts while there is room.
        if (m_uParticleCount < m_uTotalParticles)
        {
            m_fEmitCounter += dt;
        }
        // Emission stops when the pool is full; the leftover time stays in the counter.
        while (m_uParticleCount < m_uTotalParticles && m_fEmitCounter > rate)
        {
            addParticle();
            m_fEmitCounter -= rate;
        }

        // The elapsed time runs only while the system is active, so a stopped system's clock holds
        // at the duration.
        m_fElapsed += dt;
        // kCCParticleDurationInfinity never stops; any other duration stops emission in the first
        // frame that passes it.
        if (m_fDuration != kCCParticleDurationInfinity && m_fDuration < m_fElapsed)
        {
            stopSystem();
        }
    }

    m_uParticleIdx = 0;

    // currentPosition is taken in the same space in which initParticle recorded startPos for each
    // position type.
    CCPoint currentPosition = CCPointZero;
    if (m_ePositionType == kCCPositionTypeFree)
    {
        currentPosition = convertToWorldSpace(CCPointZero);
    }
    else if (m_ePositionType == kCCPositionTypeRelative)
    {
        currentPosition = m_obPosition;
    }

    // An invisible system keeps emitting but neither ages nor removes its particles; they resume
    // from where they were once it is visible again.
    if (m_bVisible)
    {
        while (m_uParticleIdx < m_uParticleCount)
        {
            tCCParticle* p = &m_pParticles[m_uParticleIdx];

            // life
            p->timeToLive -= dt;

            if (p->timeToLive > 0)
            {
                if (m_nEmitterMode == kCCParticleModeGravity)
                {
                    // Radial acceleration points away from the emitter, tangential across it.
                    CCPoint radial = CCPointZero;
                    // A particle at the origin has no direction away from it, so the normalisation
                    // is skipped and it gets no radial or tangential push.
                    if (p->pos.x != 0 || p->pos.y != 0)
                    {
                        radial = ccpNormalize(p->pos);
                    }
                    // tangential is radial turned a quarter turn counter-clockwise.
                    CCPoint tangential = ccp(-radial.y, radial.x);
                    radial = ccpMult(radial, p->modeA.radialAccel);
                    tangential = ccpMult(tangential, p->modeA.tangentialAccel);

                    // The velocity is updated first and the position then moves by the new
                    // velocity; for example a gravity of (0, -90) with a dt of 0.1 lowers dir.y by
                    // 9.
                    CCPoint tmp = ccpAdd(ccpAdd(radial, tangential), modeA.gravity);
                    tmp = ccpMult(tmp, dt);
                    p->modeA.dir = ccpAdd(p->modeA.dir, tmp);
                    tmp = ccpMult(p->modeA.dir, dt);
                    p->pos = ccpAdd(p->pos, tmp);
                }
                else
                {
                    // The position is rebuilt from angle and radius around the origin; the negated
                    // cos and sin put angle 0 at (-radius, 0).
                    p->modeB.angle += p->modeB.degreesPerSecond * dt;
                    p->modeB.radius += p->modeB.deltaRadius * dt;

                    p->pos.x = -cosf(p->modeB.angle) * p->modeB.radius;
                    p->pos.y = -sinf(p->modeB.angle) * p->modeB.radius;
                }

                // colour
                p->color.r += p->deltaColor.r * dt;
                p->color.g += p->deltaColor.g * dt;
                p->color.b += p->deltaColor.b * dt;
                p->color.a += p->deltaColor.a * dt;

                // size
                p->size = std::max(0.0f, p->size + p->deltaSize * dt);

                // angle
                p->rotation += p->deltaRotation * dt;

                // Free and relative particles stay where they were born when the emitter moves.
                CCPoint newPos;
                // For example an emitter born at (100, 0) that is now at (150, 0) gives a diff of
                // (50, 0), so the quad is drawn 50 further left in node space and stays where it
                // was.
                if (m_ePositionType == kCCPositionTypeFree || m_ePositionType == kCCPositionTypeRelative)
                {
                    CCPoint diff = ccpSub(currentPosition, p->startPos);
                    newPos = ccpSub(p->pos, diff);
                }
                else
                {
                    // Grouped particles are drawn at their own position, so they move with the
                    // emitter.
                    newPos = p->pos;
                }

                // A batch node does not apply the system's transform: its position goes into the
                // quad (and not into the particle, which the accelerations are computed from).
                if (m_pBatchNode)
                {
                    newPos.x += m_obPosition.x;
                    newPos.y += m_obPosition.y;
                }

                // The quad is written from the particle's current colour, size and rotation
                // together with newPos.
                updateQuadWithParticle(p, newPos);

                ++m_uParticleIdx;
            }
            else
            {
                // The last living particle takes the dead one's slot.
                unsigned int currentIndex = p->atlasIndex;
                // When the dead particle is the last one it is simply dropped; otherwise the
                // struct copy overwrites it.
                if (m_uParticleIdx != m_uParticleCount - 1)
                {
                    m_pParticles[m_uParticleIdx] = m_pParticles[m_uParticleCount - 1];
                }
                if (m_pBatchNode)
                {
                    // The dead particle's quad goes blank; its atlas slot moves to the end.
                    m_pBatchNode->disableParticle(m_uAtlasIndex + currentIndex);
                    // The moved particle keeps its own quad, and the dead one's quad index goes to
                    // the tail slot for the next birth. For example with a count of 5, when
                    // particle 1 (quad 1) dies, particle 4 moves into slot 1 keeping quad 4, and
                    // slot 4 takes quad 1.
                    m_pParticles[m_uParticleCount - 1].atlasIndex = currentIndex;
                }

                --m_uParticleCount;

                // The removal happens in the same frame the last particle dies; nothing more of
                // this update runs.
                if (m_uParticleCount == 0 && m_bIsAutoRemoveOnFinish)
                {
                    // Removal may release the last reference: the system lives to the end of this call.
                    retain();
                    // The update is unscheduled before removal, so the scheduler stops calling a
                    // system that is leaving.
                    unscheduleUpdate();
                    if (m_pParent)
                    {
                        m_pParent->removeChild(this, true);
                    }
                    // Balances the retain above through the autorelease pool.
                    autorelease();
                    return;
                }
            }
        }
        // setScale, setRotation, setScaleX and setScaleY set this mark; only a visible pass clears
        // it.
        m_bTransformSystemDirty = false;
    }

    // In a batch node the batch node draws the quads, so postStep is skipped.
    if (!m_pBatchNode)
    {
        postStep();
    }
}

// A zero-length step: no particle ages, but those whose life is already 0 are removed and the
// quads are rewritten from the current state.
void CCParticleSystem::updateWithNoTime(void)
{
    update(0.0f);
}

// -- Texture ---------------------------------------------------------------------------------

void CCParticleSystem::updateBlendFunc()
{
    // A batched system draws with the batch node's blend function.
    if (m_pBatchNode || !m_pTexture)
    {
        // With no texture there is nothing to match the blending to; it runs again once setTexture
        // brings one.
        return;
    }
    bool premultiplied = m_pTexture->hasPremultipliedAlpha();
    // Cleared first, so changing to a texture without premultiplied alpha turns it off again.
    m_bOpacityModifyRGB = false;
    // Only the default pair is adjusted; a pair chosen by a list or by setBlendFunc stays. A
    // premultiplied texture keeps the default pair and lets opacity modify RGB, while any other
    // texture gets alpha blending.
    if (m_tBlendFunc.src == CC_BLEND_SRC && m_tBlendFunc.dst == CC_BLEND_DST)
    {
        if (premultiplied)
        {
            m_bOpacityModifyRGB = true;
        }
        else
        {
            m_tBlendFunc.src = GL_SRC_ALPHA;
            m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
        }
    }
}

CCTexture2D* CCParticleSystem::getTexture()
{
    return m_pTexture;
}

void CCParticleSystem::setTexture(CCTexture2D* var)
{
    // Setting the same texture again does nothing, to the blend function as well.
    if (m_pTexture != var)
    {
        CC_SAFE_RETAIN(var);
        CC_SAFE_RELEASE(m_pTexture);
        m_pTexture = var;
        updateBlendFunc();
    }
}

const std::string& CCParticleSystem::getTextureFileName()
{
    return m_strTextureFileName;
}

// Loads the file through the texture cache; on failure both the texture and the stored name stay
// as they were.
void CCParticleSystem::setTextureFileName(const std::string& name)
{
    // A missing file is expected here (the caller decides what follows): no pop-up about it.
    CCFileUtils* fileUtils = CCFileUtils::sharedFileUtils();
    // The previous notify setting is restored right after the load.
    bool bNotify = fileUtils->isPopupNotify();
    fileUtils->setPopupNotify(false);
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(name.c_str());
    fileUtils->setPopupNotify(bNotify);

    if (!texture)
    {
        return;
    }
    setTexture(texture);
    // The name is stored only once its texture has been set.
    m_strTextureFileName = name;
}

ccBlendFunc CCParticleSystem::getBlendFunc()
{
    return m_tBlendFunc;
}

void CCParticleSystem::setBlendFunc(ccBlendFunc blendFunc)
{
    // An unchanged pair skips updateBlendFunc.
    if (m_tBlendFunc.src != blendFunc.src || m_tBlendFunc.dst != blendFunc.dst)
    {
        m_tBlendFunc = blendFunc;
        // updateBlendFunc may turn the default pair into alpha blending for a texture without
        // premultiplied alpha.
        updateBlendFunc();
    }
}

bool CCParticleSystem::isBlendAdditive()
{
    return m_tBlendFunc.src == GL_SRC_ALPHA && m_tBlendFunc.dst == GL_ONE;
}

// Sets the factors directly without updateBlendFunc, so m_bOpacityModifyRGB stays as it was.
// Turning additive off picks alpha blending for a texture without premultiplied alpha, and the
// default pair for a premultiplied one or when there is no texture yet.
void CCParticleSystem::setBlendAdditive(bool additive)
{
    if (additive)
    {
        m_tBlendFunc.src = GL_SRC_ALPHA;
        m_tBlendFunc.dst = GL_ONE;
    }
    else if (m_pTexture && !m_pTexture->hasPremultipliedAlpha())
    {
        m_tBlendFunc.src = GL_SRC_ALPHA;
        m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    }
    else
    {
        m_tBlendFunc.src = CC_BLEND_SRC;
        m_tBlendFunc.dst = CC_BLEND_DST;
    }
}

bool CCParticleSystem::getOpacityModifyRGB()
{
    return m_bOpacityModifyRGB;
}

void CCParticleSystem::setOpacityModifyRGB(bool bOpacityModifyRGB)
{
    m_bOpacityModifyRGB = bOpacityModifyRGB;
}

// -- Transform -------------------------------------------------------------------------------

void CCParticleSystem::setScale(float s)
{
    // Each of the four transform setters marks the system dirty before the node applies the
    // change.
    m_bTransformSystemDirty = true;
    CCNode::setScale(s);
}

void CCParticleSystem::setRotation(float newRotation)
{
    m_bTransformSystemDirty = true;
    CCNode::setRotation(newRotation);
}

void CCParticleSystem::setScaleX(float newScaleX)
{
    m_bTransformSystemDirty = true;
    CCNode::setScaleX(newScaleX);
}

void CCParticleSystem::setScaleY(float newScaleY)
{
    m_bTransformSystemDirty = true;
    CCNode::setScaleY(newScaleY);
}

// -- Gravity mode ----------------------------------------------------------------------------

void CCParticleSystem::setTangentialAccel(float t)
{
    // Each gravity-mode accessor asserts the mode; where CCAssert does nothing, the value is still
    // stored in modeA.
    CCAssert(m_nEmitterMode == kCCParticleModeGravity, "Particle Mode should be Gravity");
    modeA.tangentialAccel = t;
}

float CCParticleSystem::getTangentialAccel()
{
    CCAssert(m_nEmitterMode == kCCParticleModeGravity, "Particle Mode should be Gravity");
    return modeA.tangentialAccel;
}

void CCParticleSystem::setTangentialAccelVar(float t)
{
    CCAssert(m_nEmitterMode == kCCParticleModeGravity, "Particle Mode should be Gravity");
    modeA.tangentialAccelVar = t;
}

float CCParticleSystem::getTangentialAccelVar()
{
    CCAssert(m_nEmitterMode == kCCParticleModeGravity, "Particle Mode should be Gravity");
    return modeA.tangentialAccelVar;
}

void CCParticleSystem::setRadialAccel(float t)
{
    CCAssert(m_nEmitterMode == kCCParticleModeGravity, "Particle Mode should be Gravity");
    modeA.radialAccel = t;
}

float CCParticleSystem::getRadialAccel()
{
    CCAssert(m_nEmitterMode == kCCParticleModeGravity, "Particle Mode should be Gravity");
    return modeA.radialAccel;
}

void CCParticleSystem::setRadialAccelVar(float t)
{
    CCAssert(m_nEmitterMode == kCCParticleModeGravity, "Particle Mode should be Gravity");
    modeA.radialAccelVar = t;
}

float CCParticleSystem::getRadialAccelVar()
{
    CCAssert(m_nEmitterMode == kCCParticleModeGravity, "Particle Mode should be Gravity");
    return modeA.radialAccelVar;
}

void CCParticleSystem::setRotationIsDir(bool t)
{
    CCAssert(m_nEmitterMode == kCCParticleModeGravity, "Particle Mode should be Gravity");
    modeA.rotationIsDir = t;
}

bool CCParticleSystem::getRotationIsDir()
{
    CCAssert(m_nEmitterMode == kCCParticleModeGravity, "Particle Mode should be Gravity");
    return modeA.rotationIsDir;
}

void CCParticleSystem::setGravity(const CCPoint& g)
{
    CCAssert(m_nEmitterMode == kCCParticleModeGravity, "Particle Mode should be Gravity");
    modeA.gravity = g;
}

const CCPoint& CCParticleSystem::getGravity()
{
    CCAssert(m_nEmitterMode == kCCParticleModeGravity, "Particle Mode should be Gravity");
    return modeA.gravity;
}

void CCParticleSystem::setSpeed(float speed)
{
    CCAssert(m_nEmitterMode == kCCParticleModeGravity, "Particle Mode should be Gravity");
    modeA.speed = speed;
}

float CCParticleSystem::getSpeed()
{
    CCAssert(m_nEmitterMode == kCCParticleModeGravity, "Particle Mode should be Gravity");
    return modeA.speed;
}

void CCParticleSystem::setSpeedVar(float speedVar)
{
    CCAssert(m_nEmitterMode == kCCParticleModeGravity, "Particle Mode should be Gravity");
    modeA.speedVar = speedVar;
}

float CCParticleSystem::getSpeedVar()
{
    CCAssert(m_nEmitterMode == kCCParticleModeGravity, "Particle Mode should be Gravity");
    return modeA.speedVar;
}

// -- Radius mode -----------------------------------------------------------------------------

void CCParticleSystem::setStartRadius(float startRadius)
{
    // Each radius-mode accessor checks modeB's mode in the same way.
    CCAssert(m_nEmitterMode == kCCParticleModeRadius, "Particle Mode should be Radius");
    modeB.startRadius = startRadius;
}

float CCParticleSystem::getStartRadius()
{
    CCAssert(m_nEmitterMode == kCCParticleModeRadius, "Particle Mode should be Radius");
    return modeB.startRadius;
}

void CCParticleSystem::setStartRadiusVar(float startRadiusVar)
{
    CCAssert(m_nEmitterMode == kCCParticleModeRadius, "Particle Mode should be Radius");
    modeB.startRadiusVar = startRadiusVar;
}

float CCParticleSystem::getStartRadiusVar()
{
    CCAssert(m_nEmitterMode == kCCParticleModeRadius, "Particle Mode should be Radius");
    return modeB.startRadiusVar;
}

void CCParticleSystem::setEndRadius(float endRadius)
{
    CCAssert(m_nEmitterMode == kCCParticleModeRadius, "Particle Mode should be Radius");
    modeB.endRadius = endRadius;
}

float CCParticleSystem::getEndRadius()
{
    CCAssert(m_nEmitterMode == kCCParticleModeRadius, "Particle Mode should be Radius");
    return modeB.endRadius;
}

void CCParticleSystem::setEndRadiusVar(float endRadiusVar)
{
    CCAssert(m_nEmitterMode == kCCParticleModeRadius, "Particle Mode should be Radius");
    modeB.endRadiusVar = endRadiusVar;
}

float CCParticleSystem::getEndRadiusVar()
{
    CCAssert(m_nEmitterMode == kCCParticleModeRadius, "Particle Mode should be Radius");
    return modeB.endRadiusVar;
}

void CCParticleSystem::setRotatePerSecond(float degrees)
{
    CCAssert(m_nEmitterMode == kCCParticleModeRadius, "Particle Mode should be Radius");
    // Degrees per second; initParticle converts it to radians.
    modeB.rotatePerSecond = degrees;
}

float CCParticleSystem::getRotatePerSecond()
{
    CCAssert(m_nEmitterMode == kCCParticleModeRadius, "Particle Mode should be Radius");
    return modeB.rotatePerSecond;
}

void CCParticleSystem::setRotatePerSecondVar(float degrees)
{
    CCAssert(m_nEmitterMode == kCCParticleModeRadius, "Particle Mode should be Radius");
    modeB.rotatePerSecondVar = degrees;
}

float CCParticleSystem::getRotatePerSecondVar()
{
    CCAssert(m_nEmitterMode == kCCParticleModeRadius, "Particle Mode should be Radius");
    return modeB.rotatePerSecondVar;
}

// -- Properties ------------------------------------------------------------------------------

bool CCParticleSystem::isActive()
{
    return m_bIsActive;
}

unsigned int CCParticleSystem::getParticleCount()
{
    // Living particles only, never more than getTotalParticles.
    return m_uParticleCount;
}

float CCParticleSystem::getDuration()
{
    return m_fDuration;
}

void CCParticleSystem::setDuration(float var)
{
    // kCCParticleDurationInfinity keeps emitting forever; any other value stops emission once the
    // elapsed time passes it.
    m_fDuration = var;
}

const CCPoint& CCParticleSystem::getSourcePosition()
{
    return m_tSourcePosition;
}

void CCParticleSystem::setSourcePosition(const CCPoint& var)
{
    // The source position offsets where particles are born from the emitter node's origin.
    m_tSourcePosition = var;
}

const CCPoint& CCParticleSystem::getPosVar()
{
    return m_tPosVar;
}

void CCParticleSystem::setPosVar(const CCPoint& var)
{
    m_tPosVar = var;
}

float CCParticleSystem::getLife()
{
    return m_fLife;
}

void CCParticleSystem::setLife(float var)
{
    // Changing the life does not change the emission rate that readDictionary derived from it.
    m_fLife = var;
}

float CCParticleSystem::getLifeVar()
{
    return m_fLifeVar;
}

void CCParticleSystem::setLifeVar(float var)
{
    m_fLifeVar = var;
}

float CCParticleSystem::getAngle()
{
    return m_fAngle;
}

void CCParticleSystem::setAngle(float var)
{
    m_fAngle = var;
}

float CCParticleSystem::getAngleVar()
{
    return m_fAngleVar;
}

void CCParticleSystem::setAngleVar(float var)
{
    m_fAngleVar = var;
}

float CCParticleSystem::getStartSize()
{
    return m_fStartSize;
}

void CCParticleSystem::setStartSize(float var)
{
    m_fStartSize = var;
}

float CCParticleSystem::getStartSizeVar()
{
    return m_fStartSizeVar;
}

void CCParticleSystem::setStartSizeVar(float var)
{
    m_fStartSizeVar = var;
}

float CCParticleSystem::getEndSize()
{
    return m_fEndSize;
}

void CCParticleSystem::setEndSize(float var)
{
    // kCCParticleStartSizeEqualToEndSize keeps particle sizes fixed.
    m_fEndSize = var;
}

float CCParticleSystem::getEndSizeVar()
{
    return m_fEndSizeVar;
}

void CCParticleSystem::setEndSizeVar(float var)
{
    m_fEndSizeVar = var;
}

const ccColor4F& CCParticleSystem::getStartColor()
{
    return m_tStartColor;
}

void CCParticleSystem::setStartColor(const ccColor4F& var)
{
    m_tStartColor = var;
}

const ccColor4F& CCParticleSystem::getStartColorVar()
{
    return m_tStartColorVar;
}

void CCParticleSystem::setStartColorVar(const ccColor4F& var)
{
    m_tStartColorVar = var;
}

const ccColor4F& CCParticleSystem::getEndColor()
{
    return m_tEndColor;
}

void CCParticleSystem::setEndColor(const ccColor4F& var)
{
    m_tEndColor = var;
}

const ccColor4F& CCParticleSystem::getEndColorVar()
{
    return m_tEndColorVar;
}

void CCParticleSystem::setEndColorVar(const ccColor4F& var)
{
    m_tEndColorVar = var;
}

float CCParticleSystem::getStartSpin()
{
    return m_fStartSpin;
}

void CCParticleSystem::setStartSpin(float var)
{
    m_fStartSpin = var;
}

float CCParticleSystem::getStartSpinVar()
{
    return m_fStartSpinVar;
}

void CCParticleSystem::setStartSpinVar(float var)
{
    m_fStartSpinVar = var;
}

float CCParticleSystem::getEndSpin()
{
    return m_fEndSpin;
}

void CCParticleSystem::setEndSpin(float var)
{
    m_fEndSpin = var;
}

float CCParticleSystem::getEndSpinVar()
{
    return m_fEndSpinVar;
}

void CCParticleSystem::setEndSpinVar(float var)
{
    m_fEndSpinVar = var;
}

float CCParticleSystem::getEmissionRate()
{
    return m_fEmissionRate;
}

void CCParticleSystem::setEmissionRate(float var)
{
    // Particles per second; a rate of 0 or below emits none.
    m_fEmissionRate = var;
}

unsigned int CCParticleSystem::getTotalParticles()
{
    return m_uTotalParticles;
}

void CCParticleSystem::setTotalParticles(unsigned int var)
{
    // Only the quad system can grow its arrays.
    CCAssert(var <= m_uAllocatedParticles, "Particle: resizing particle array only supported for quads");
    // For example, with 500 allocated, setting 300 and then 500 works, while 600 is refused and
    // the value stays as it was.
    if (var <= m_uAllocatedParticles)
    {
        m_uTotalParticles = var;
    }
}

bool CCParticleSystem::isAutoRemoveOnFinish()
{
    return m_bIsAutoRemoveOnFinish;
}

void CCParticleSystem::setAutoRemoveOnFinish(bool var)
{
    // With auto-removal on, the system removes itself from its parent in the update that sees its
    // last particle die.
    m_bIsAutoRemoveOnFinish = var;
}

tCCPositionType CCParticleSystem::getPositionType()
{
    return m_ePositionType;
}

void CCParticleSystem::setPositionType(tCCPositionType var)
{
    // Free, relative or grouped: this decides how initParticle records startPos and how update
    // offsets each particle.
    m_ePositionType = var;
}

int CCParticleSystem::getEmitterMode()
{
    return m_nEmitterMode;
}

void CCParticleSystem::setEmitterMode(int var)
{
    // Changing the mode after init resets neither mode block.
    m_nEmitterMode = var;
}

CCParticleBatchNode* CCParticleSystem::getBatchNode(void)
{
    return m_pBatchNode;
}

void CCParticleSystem::setBatchNode(CCParticleBatchNode* batchNode)
{
    // Setting the same batch node again does nothing; leaving a batch node (NULL) keeps the
    // particles' atlas indexes.
    if (m_pBatchNode != batchNode)
    {
        // Not retained: the batch node is the system's parent.
        m_pBatchNode = batchNode;
        if (batchNode)
        {
            // Every particle needs a quad of its own in the atlas.
            for (unsigned int i = 0; i < m_uTotalParticles; i++)
            {
                m_pParticles[i].atlasIndex = i;
            }
        }
    }
}

unsigned int CCParticleSystem::getAtlasIndex(void)
{
    return m_uAtlasIndex;
}

void CCParticleSystem::setAtlasIndex(unsigned int var)
{
    // The first quad of this system's run in the batch node's atlas; update adds each particle's
    // atlasIndex to it when blanking a dead particle's quad.
    m_uAtlasIndex = var;
}

NS_CC_END
