#include "particle_nodes/CCParticleExamples.h"
#include "CCDirector.h"
#include "CCImage.h"
#include "ccMacros.h"
#include "support/CCPointExtension.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

#include <cmath>
#include <vector>

NS_CC_BEGIN

namespace
{
const char* const kDefaultTextureKey = "__firePngData";
const int kDefaultTextureSize = 32;

// -- Preset settings ---------------------------------------------------------------------------

// Where the emitter goes: always the window's horizontal centre; vertically the centre, or an
// offset from the bottom or from the top edge.
enum PresetPlace
{
    kPlaceCentre,
    kPlaceFromBottom,
    kPlaceFromTop,
};

// How far from the emitter particles are born: left as it was, a fixed spread, or half the
// window's width across (with the row's vertical spread).
enum PresetSpread
{
    kSpreadKept,
    kSpreadFixed,
    kSpreadAcrossWidth,
};

// Emissions per second: the whole pool over one life, the whole pool within the duration (a
// burst), or the row's fixed rate.
enum PresetRate
{
    kRatePerLife,
    kRatePerDuration,
    kRateFixed,
};

// Whether the preset sets the tangential acceleration or leaves it as it was.
enum PresetTangential
{
    kTangentialKept,
    kTangentialSet,
};

// Everything a preset sets: all are gravity mode, with the end size equal to the start size.
struct PresetSettings
{
    float duration;
    CCPoint gravity;
    float speed, speedVar;
    float radialAccel, radialAccelVar;
    PresetTangential tangential;
    float tangentialAccel, tangentialAccelVar;
    float angle, angleVar;
    PresetPlace place;
    float placeY;
    PresetSpread spread;
    CCPoint posVar;
    float life, lifeVar;
    float startSize, startSizeVar;
    ccColor4F startColor, startColorVar, endColor, endColorVar;
    PresetRate rate;
    float emissionRate;
    bool additive;
};

enum PresetId
{
    kFire,
    kFireworks,
    kSun,
    kGalaxy,
    kFlower,
    kMeteor,
    kSpiral,
    kExplosion,
    kSmoke,
    kSnow,
    kRain,
    kPresetCount,
};

const float kForever = kCCParticleDurationInfinity;

// clang-format off
const PresetSettings kPresets[kPresetCount] = {
    //  duration  gravity     speed    radial accel  tangential accel       angle
    //  place                 spread                   life       start size
    //  start colour, its variance, end colour, its variance
    //  emission rate      additive

    // kFire: flames rising from a spot at the bottom centre.
    {kForever,  {0, 0},     60, 20,  0, 0,         kTangentialKept, 0, 0,   90, 10,
     kPlaceFromBottom, 60,  kSpreadFixed, {40, 20},    3, 0.25f,  54.0f, 10.0f,
     {0.76f, 0.25f, 0.12f, 1.0f}, {0, 0, 0, 0}, {0, 0, 0, 1.0f}, {0, 0, 0, 0},
     kRatePerLife, 0,  true},
    // kFireworks: sparks shot up from the centre, falling back.
    {kForever,  {0, -90},   180, 50, 0, 0,         kTangentialKept, 0, 0,   90, 20,
     kPlaceCentre, 0,       kSpreadKept, {0, 0},       3.5f, 1,   8.0f, 2.0f,
     {0.5f, 0.5f, 0.5f, 1.0f}, {0.5f, 0.5f, 0.5f, 0.1f}, {0.1f, 0.1f, 0.1f, 0.2f}, {0.1f, 0.1f, 0.1f, 0.2f},
     kRatePerLife, 0,  false},
    // kSun: a glowing ball at the centre.
    {kForever,  {0, 0},     20, 5,   0, 0,         kTangentialKept, 0, 0,   90, 360,
     kPlaceCentre, 0,       kSpreadFixed, {0, 0},      1, 0.5f,   30.0f, 10.0f,
     {0.76f, 0.25f, 0.12f, 1.0f}, {0, 0, 0, 0}, {0, 0, 0, 1.0f}, {0, 0, 0, 0},
     kRatePerLife, 0,  true},
    // kGalaxy: particles spiralling in around the centre.
    {kForever,  {0, 0},     60, 10,  -80, 0,       kTangentialSet, 80, 0,   90, 360,
     kPlaceCentre, 0,       kSpreadFixed, {0, 0},      4, 1,      37.0f, 10.0f,
     {0.12f, 0.25f, 0.76f, 1.0f}, {0, 0, 0, 0}, {0, 0, 0, 1.0f}, {0, 0, 0, 0},
     kRatePerLife, 0,  true},
    // kFlower: petals curling out of the centre.
    {kForever,  {0, 0},     80, 10,  -60, 0,       kTangentialSet, 15, 0,   90, 360,
     kPlaceCentre, 0,       kSpreadFixed, {0, 0},      4, 1,      30.0f, 10.0f,
     {0.50f, 0.50f, 0.50f, 1.0f}, {0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0, 1.0f}, {0, 0, 0, 0},
     kRatePerLife, 0,  true},
    // kMeteor: a ball whose trail is blown up and to the left.
    {kForever,  {-200, 200}, 15, 5,  0, 0,         kTangentialSet, 0, 0,    90, 360,
     kPlaceCentre, 0,       kSpreadFixed, {0, 0},      2, 1,      60.0f, 10.0f,
     {0.2f, 0.4f, 0.7f, 1.0f}, {0, 0, 0.2f, 0.1f}, {0, 0, 0, 1.0f}, {0, 0, 0, 0},
     kRatePerLife, 0,  true},
    // kSpiral: a steady spiral out of the centre.
    {kForever,  {0, 0},     150, 0,  -380, 0,      kTangentialSet, 45, 0,   90, 0,
     kPlaceCentre, 0,       kSpreadFixed, {0, 0},      12, 0,     20.0f, 0.0f,
     {0.5f, 0.5f, 0.5f, 1.0f}, {0.5f, 0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.5f, 1.0f}, {0.5f, 0.5f, 0.5f, 0.0f},
     kRatePerLife, 0,  false},
    // kExplosion: one burst from the centre.
    {0.1f,      {0, 0},     70, 40,  0, 0,         kTangentialSet, 0, 0,    90, 360,
     kPlaceCentre, 0,       kSpreadFixed, {0, 0},      5.0f, 2,   15.0f, 10.0f,
     {0.7f, 0.1f, 0.2f, 1.0f}, {0.5f, 0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.5f, 0.0f},
     kRatePerDuration, 0, false},
    // kSmoke: a plume rising from the bottom centre.
    {kForever,  {0, 0},     25, 10,  0, 0,         kTangentialKept, 0, 0,   90, 5,
     kPlaceFromBottom, 0,   kSpreadFixed, {20, 0},     4, 1,      60.0f, 10.0f,
     {0.8f, 0.8f, 0.8f, 1.0f}, {0.02f, 0.02f, 0.02f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f},
     kRatePerLife, 0,  false},
    // kSnow: flakes drifting down from above the top edge.
    {kForever,  {0, -1},    5, 1,    0, 1,         kTangentialSet, 0, 1,    -90, 5,
     kPlaceFromTop, 10,     kSpreadAcrossWidth, {0, 0}, 45, 15,   10.0f, 5.0f,
     {1.0f, 1.0f, 1.0f, 1.0f}, {0, 0, 0, 0}, {1.0f, 1.0f, 1.0f, 0.0f}, {0, 0, 0, 0},
     kRateFixed, 10,   false},
    // kRain: drops falling from the top edge, slanting right.
    {kForever,  {10, -10},  130, 30, 0, 1,         kTangentialSet, 0, 1,    -90, 5,
     kPlaceFromTop, 0,      kSpreadAcrossWidth, {0, 0}, 4.5f, 0,  4.0f, 2.0f,
     {0.7f, 0.8f, 1.0f, 1.0f}, {0, 0, 0, 0}, {0.7f, 0.8f, 1.0f, 0.5f}, {0, 0, 0, 0},
     kRateFixed, 20,   false},
};
// clang-format on

// Sets a preset's row on a freshly initialised system. The stores go through the base class's
// plain setters by qualified name, so a subclass's overrides do not run inside its own init.
void applyPreset(CCParticleSystemQuad* system, PresetId id)
{
    const PresetSettings& p = kPresets[id];
    typedef CCParticleSystem Base;

    system->Base::setDuration(p.duration);

    system->Base::setEmitterMode(kCCParticleModeGravity);
    system->Base::setGravity(p.gravity);
    system->Base::setSpeed(p.speed);
    system->Base::setSpeedVar(p.speedVar);
    system->Base::setRadialAccel(p.radialAccel);
    system->Base::setRadialAccelVar(p.radialAccelVar);
    if (p.tangential == kTangentialSet)
    {
        system->Base::setTangentialAccel(p.tangentialAccel);
        system->Base::setTangentialAccelVar(p.tangentialAccelVar);
    }

    system->Base::setAngle(p.angle);
    system->Base::setAngleVar(p.angleVar);

    CCSize winSize = CCDirector::sharedDirector()->getWinSize();
    switch (p.place)
    {
    case kPlaceCentre:
        system->setPosition(ccp(winSize.width / 2, winSize.height / 2));
        break;
    case kPlaceFromBottom:
        system->setPosition(ccp(winSize.width / 2, p.placeY));
        break;
    case kPlaceFromTop:
        system->setPosition(ccp(winSize.width / 2, winSize.height + p.placeY));
        break;
    }
    switch (p.spread)
    {
    case kSpreadKept:
        break;
    case kSpreadFixed:
        system->Base::setPosVar(p.posVar);
        break;
    case kSpreadAcrossWidth:
        system->Base::setPosVar(ccp(winSize.width / 2, p.posVar.y));
        break;
    }

    system->Base::setLife(p.life);
    system->Base::setLifeVar(p.lifeVar);

    system->Base::setStartSize(p.startSize);
    system->Base::setStartSizeVar(p.startSizeVar);
    system->Base::setEndSize(kCCParticleStartSizeEqualToEndSize);

    switch (p.rate)
    {
    case kRatePerLife:
        system->Base::setEmissionRate(system->Base::getTotalParticles() / p.life);
        break;
    case kRatePerDuration:
        system->Base::setEmissionRate(system->Base::getTotalParticles() / p.duration);
        break;
    case kRateFixed:
        system->Base::setEmissionRate(p.emissionRate);
        break;
    }

    system->Base::setStartColor(p.startColor);
    system->Base::setStartColorVar(p.startColorVar);
    system->Base::setEndColor(p.endColor);
    system->Base::setEndColorVar(p.endColorVar);

    // Every preset draws the shared soft round particle; the blending goes after it, since a
    // new texture picks its own.
    CCTexture2D* texture = ccParticleDefaultTexture();
    if (texture)
    {
        system->setTexture(texture);
    }
    system->setBlendAdditive(p.additive);
}

// The tail of every create function: an initialised system is handed out autoreleased.
template <class T> T* madeOrNull(T* system, bool initialised)
{
    if (initialised)
    {
        system->autorelease();
        return system;
    }
    CC_SAFE_DELETE(system);
    return NULL;
}
} // namespace

CCTexture2D* ccParticleDefaultTexture()
{
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    CCTexture2D* texture = cache->textureForKey(kDefaultTextureKey);
    if (texture)
    {
        return texture;
    }

    // White, with an alpha that fades smoothly from the centre to the edge of the disc.
    const int n = kDefaultTextureSize;
    std::vector<unsigned char> pixels((size_t)n * n * 4);
    const float centre = (n - 1) / 2.0f;
    const float radius = n / 2.0f;
    for (int y = 0; y < n; y++)
    {
        for (int x = 0; x < n; x++)
        {
            float d = sqrtf((x - centre) * (x - centre) + (y - centre) * (y - centre)) / radius;
            float a = d >= 1.0f ? 0.0f : (1.0f - d) * (1.0f - d) * (3.0f - 2.0f * (1.0f - d));
            unsigned char* p = &pixels[((size_t)y * n + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = (unsigned char)(a * 255.0f + 0.5f);
        }
    }
    CCImage* image = new CCImage();
    if (image->initWithImageData(pixels.data(), (int)pixels.size(), CCImage::kFmtRawData, n, n, 8))
    {
        texture = cache->addUIImage(image, kDefaultTextureKey);
    }
    image->release();
    return texture;
}

CCParticleFire* CCParticleFire::create()
{
    CCParticleFire* pRet = new CCParticleFire();
    return madeOrNull(pRet, pRet->init());
}

CCParticleFire* CCParticleFire::createWithTotalParticles(unsigned int numberOfParticles)
{
    CCParticleFire* pRet = new CCParticleFire();
    return madeOrNull(pRet, pRet->initWithTotalParticles(numberOfParticles));
}

bool CCParticleFire::initWithTotalParticles(unsigned int numberOfParticles)
{
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles))
    {
        return false;
    }
    applyPreset(this, kFire);
    return true;
}

CCParticleFireworks* CCParticleFireworks::create()
{
    CCParticleFireworks* pRet = new CCParticleFireworks();
    return madeOrNull(pRet, pRet->init());
}

CCParticleFireworks* CCParticleFireworks::createWithTotalParticles(unsigned int numberOfParticles)
{
    CCParticleFireworks* pRet = new CCParticleFireworks();
    return madeOrNull(pRet, pRet->initWithTotalParticles(numberOfParticles));
}

bool CCParticleFireworks::initWithTotalParticles(unsigned int numberOfParticles)
{
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles))
    {
        return false;
    }
    applyPreset(this, kFireworks);
    return true;
}

CCParticleSun* CCParticleSun::create()
{
    CCParticleSun* pRet = new CCParticleSun();
    return madeOrNull(pRet, pRet->init());
}

CCParticleSun* CCParticleSun::createWithTotalParticles(unsigned int numberOfParticles)
{
    CCParticleSun* pRet = new CCParticleSun();
    return madeOrNull(pRet, pRet->initWithTotalParticles(numberOfParticles));
}

bool CCParticleSun::initWithTotalParticles(unsigned int numberOfParticles)
{
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles))
    {
        return false;
    }
    // The sun picks its blending before its texture, so the texture leaves it as it is.
    setBlendAdditive(true);
    applyPreset(this, kSun);
    return true;
}

CCParticleGalaxy* CCParticleGalaxy::create()
{
    CCParticleGalaxy* pRet = new CCParticleGalaxy();
    return madeOrNull(pRet, pRet->init());
}

CCParticleGalaxy* CCParticleGalaxy::createWithTotalParticles(unsigned int numberOfParticles)
{
    CCParticleGalaxy* pRet = new CCParticleGalaxy();
    return madeOrNull(pRet, pRet->initWithTotalParticles(numberOfParticles));
}

bool CCParticleGalaxy::initWithTotalParticles(unsigned int numberOfParticles)
{
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles))
    {
        return false;
    }
    applyPreset(this, kGalaxy);
    return true;
}

CCParticleFlower* CCParticleFlower::create()
{
    CCParticleFlower* pRet = new CCParticleFlower();
    return madeOrNull(pRet, pRet->init());
}

CCParticleFlower* CCParticleFlower::createWithTotalParticles(unsigned int numberOfParticles)
{
    CCParticleFlower* pRet = new CCParticleFlower();
    return madeOrNull(pRet, pRet->initWithTotalParticles(numberOfParticles));
}

bool CCParticleFlower::initWithTotalParticles(unsigned int numberOfParticles)
{
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles))
    {
        return false;
    }
    applyPreset(this, kFlower);
    return true;
}

CCParticleMeteor* CCParticleMeteor::create()
{
    CCParticleMeteor* pRet = new CCParticleMeteor();
    return madeOrNull(pRet, pRet->init());
}

CCParticleMeteor* CCParticleMeteor::createWithTotalParticles(unsigned int numberOfParticles)
{
    CCParticleMeteor* pRet = new CCParticleMeteor();
    return madeOrNull(pRet, pRet->initWithTotalParticles(numberOfParticles));
}

bool CCParticleMeteor::initWithTotalParticles(unsigned int numberOfParticles)
{
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles))
    {
        return false;
    }
    applyPreset(this, kMeteor);
    return true;
}

CCParticleSpiral* CCParticleSpiral::create()
{
    CCParticleSpiral* pRet = new CCParticleSpiral();
    return madeOrNull(pRet, pRet->init());
}

CCParticleSpiral* CCParticleSpiral::createWithTotalParticles(unsigned int numberOfParticles)
{
    CCParticleSpiral* pRet = new CCParticleSpiral();
    return madeOrNull(pRet, pRet->initWithTotalParticles(numberOfParticles));
}

bool CCParticleSpiral::initWithTotalParticles(unsigned int numberOfParticles)
{
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles))
    {
        return false;
    }
    applyPreset(this, kSpiral);
    return true;
}

CCParticleExplosion* CCParticleExplosion::create()
{
    CCParticleExplosion* pRet = new CCParticleExplosion();
    return madeOrNull(pRet, pRet->init());
}

CCParticleExplosion* CCParticleExplosion::createWithTotalParticles(unsigned int numberOfParticles)
{
    CCParticleExplosion* pRet = new CCParticleExplosion();
    return madeOrNull(pRet, pRet->initWithTotalParticles(numberOfParticles));
}

bool CCParticleExplosion::initWithTotalParticles(unsigned int numberOfParticles)
{
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles))
    {
        return false;
    }
    applyPreset(this, kExplosion);
    return true;
}

CCParticleSmoke* CCParticleSmoke::create()
{
    CCParticleSmoke* pRet = new CCParticleSmoke();
    return madeOrNull(pRet, pRet->init());
}

CCParticleSmoke* CCParticleSmoke::createWithTotalParticles(unsigned int numberOfParticles)
{
    CCParticleSmoke* pRet = new CCParticleSmoke();
    return madeOrNull(pRet, pRet->initWithTotalParticles(numberOfParticles));
}

bool CCParticleSmoke::initWithTotalParticles(unsigned int numberOfParticles)
{
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles))
    {
        return false;
    }
    applyPreset(this, kSmoke);
    return true;
}

CCParticleSnow* CCParticleSnow::create()
{
    CCParticleSnow* pRet = new CCParticleSnow();
    return madeOrNull(pRet, pRet->init());
}

CCParticleSnow* CCParticleSnow::createWithTotalParticles(unsigned int numberOfParticles)
{
    CCParticleSnow* pRet = new CCParticleSnow();
    return madeOrNull(pRet, pRet->initWithTotalParticles(numberOfParticles));
}

bool CCParticleSnow::initWithTotalParticles(unsigned int numberOfParticles)
{
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles))
    {
        return false;
    }
    applyPreset(this, kSnow);
    return true;
}

CCParticleRain* CCParticleRain::create()
{
    CCParticleRain* pRet = new CCParticleRain();
    return madeOrNull(pRet, pRet->init());
}

CCParticleRain* CCParticleRain::createWithTotalParticles(unsigned int numberOfParticles)
{
    CCParticleRain* pRet = new CCParticleRain();
    return madeOrNull(pRet, pRet->initWithTotalParticles(numberOfParticles));
}

bool CCParticleRain::initWithTotalParticles(unsigned int numberOfParticles)
{
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles))
    {
        return false;
    }
    applyPreset(this, kRain);
    return true;
}

NS_CC_END
