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

// Every preset draws the shared soft round particle.
void useDefaultTexture(CCParticleSystemQuad* system)
{
    CCTexture2D* texture = ccParticleDefaultTexture();
    if (texture)
    {
        system->setTexture(texture);
    }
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

// -- Fire ----------------------------------------------------------------------------------

CCParticleFire* CCParticleFire::create()
{
    CCParticleFire* pRet = new CCParticleFire();
    if (pRet->init())
    {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

CCParticleFire* CCParticleFire::createWithTotalParticles(unsigned int numberOfParticles)
{
    CCParticleFire* pRet = new CCParticleFire();
    if (pRet->initWithTotalParticles(numberOfParticles))
    {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

bool CCParticleFire::initWithTotalParticles(unsigned int numberOfParticles)
{
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles))
    {
        return false;
    }

    // duration
    m_fDuration = kCCParticleDurationInfinity;

    // Gravity Mode
    m_nEmitterMode = kCCParticleModeGravity;
    modeA.gravity = ccp(0, 0);
    modeA.radialAccel = 0;
    modeA.radialAccelVar = 0;
    modeA.speed = 60;
    modeA.speedVar = 20;

    // starting angle
    m_fAngle = 90;
    m_fAngleVar = 10;

    // emitter position
    CCSize winSize = CCDirector::sharedDirector()->getWinSize();
    setPosition(ccp(winSize.width / 2, 60));
    m_tPosVar = ccp(40, 20);

    // life of particles
    m_fLife = 3;
    m_fLifeVar = 0.25f;

    // size, in pixels
    m_fStartSize = 54.0f;
    m_fStartSizeVar = 10.0f;
    m_fEndSize = kCCParticleStartSizeEqualToEndSize;

    // emits per frame
    m_fEmissionRate = m_uTotalParticles / m_fLife;

    // color of particles
    m_tStartColor = ccc4f(0.76f, 0.25f, 0.12f, 1.0f);
    m_tStartColorVar = ccc4f(0, 0, 0, 0);
    m_tEndColor = ccc4f(0, 0, 0, 1.0f);
    m_tEndColorVar = ccc4f(0, 0, 0, 0);

    useDefaultTexture(this);

    // additive
    setBlendAdditive(true);

    return true;
}

// -- Fireworks -----------------------------------------------------------------------------

CCParticleFireworks* CCParticleFireworks::create()
{
    CCParticleFireworks* pRet = new CCParticleFireworks();
    if (pRet->init())
    {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

CCParticleFireworks* CCParticleFireworks::createWithTotalParticles(unsigned int numberOfParticles)
{
    CCParticleFireworks* pRet = new CCParticleFireworks();
    if (pRet->initWithTotalParticles(numberOfParticles))
    {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

bool CCParticleFireworks::initWithTotalParticles(unsigned int numberOfParticles)
{
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles))
    {
        return false;
    }

    // duration
    m_fDuration = kCCParticleDurationInfinity;

    // Gravity Mode
    m_nEmitterMode = kCCParticleModeGravity;
    modeA.gravity = ccp(0, -90);
    modeA.radialAccel = 0;
    modeA.radialAccelVar = 0;
    modeA.speed = 180;
    modeA.speedVar = 50;

    // emitter position
    CCSize winSize = CCDirector::sharedDirector()->getWinSize();
    setPosition(ccp(winSize.width / 2, winSize.height / 2));

    // angle
    m_fAngle = 90;
    m_fAngleVar = 20;

    // life of particles
    m_fLife = 3.5f;
    m_fLifeVar = 1;

    // emits per frame
    m_fEmissionRate = m_uTotalParticles / m_fLife;

    // color of particles
    m_tStartColor = ccc4f(0.5f, 0.5f, 0.5f, 1.0f);
    m_tStartColorVar = ccc4f(0.5f, 0.5f, 0.5f, 0.1f);
    m_tEndColor = ccc4f(0.1f, 0.1f, 0.1f, 0.2f);
    m_tEndColorVar = ccc4f(0.1f, 0.1f, 0.1f, 0.2f);

    // size, in pixels
    m_fStartSize = 8.0f;
    m_fStartSizeVar = 2.0f;
    m_fEndSize = kCCParticleStartSizeEqualToEndSize;

    useDefaultTexture(this);

    // additive
    setBlendAdditive(false);

    return true;
}

// -- Sun -----------------------------------------------------------------------------------

CCParticleSun* CCParticleSun::create()
{
    CCParticleSun* pRet = new CCParticleSun();
    if (pRet->init())
    {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

CCParticleSun* CCParticleSun::createWithTotalParticles(unsigned int numberOfParticles)
{
    CCParticleSun* pRet = new CCParticleSun();
    if (pRet->initWithTotalParticles(numberOfParticles))
    {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

bool CCParticleSun::initWithTotalParticles(unsigned int numberOfParticles)
{
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles))
    {
        return false;
    }

    // additive
    setBlendAdditive(true);

    // duration
    m_fDuration = kCCParticleDurationInfinity;

    // Gravity Mode
    m_nEmitterMode = kCCParticleModeGravity;
    modeA.gravity = ccp(0, 0);
    modeA.radialAccel = 0;
    modeA.radialAccelVar = 0;
    modeA.speed = 20;
    modeA.speedVar = 5;

    // angle
    m_fAngle = 90;
    m_fAngleVar = 360;

    // emitter position
    CCSize winSize = CCDirector::sharedDirector()->getWinSize();
    setPosition(ccp(winSize.width / 2, winSize.height / 2));
    m_tPosVar = CCPointZero;

    // life of particles
    m_fLife = 1;
    m_fLifeVar = 0.5f;

    // size, in pixels
    m_fStartSize = 30.0f;
    m_fStartSizeVar = 10.0f;
    m_fEndSize = kCCParticleStartSizeEqualToEndSize;

    // emits per seconds
    m_fEmissionRate = m_uTotalParticles / m_fLife;

    // color of particles
    m_tStartColor = ccc4f(0.76f, 0.25f, 0.12f, 1.0f);
    m_tStartColorVar = ccc4f(0, 0, 0, 0);
    m_tEndColor = ccc4f(0, 0, 0, 1.0f);
    m_tEndColorVar = ccc4f(0, 0, 0, 0);

    useDefaultTexture(this);

    return true;
}

// -- Galaxy --------------------------------------------------------------------------------

CCParticleGalaxy* CCParticleGalaxy::create()
{
    CCParticleGalaxy* pRet = new CCParticleGalaxy();
    if (pRet->init())
    {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

CCParticleGalaxy* CCParticleGalaxy::createWithTotalParticles(unsigned int numberOfParticles)
{
    CCParticleGalaxy* pRet = new CCParticleGalaxy();
    if (pRet->initWithTotalParticles(numberOfParticles))
    {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

bool CCParticleGalaxy::initWithTotalParticles(unsigned int numberOfParticles)
{
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles))
    {
        return false;
    }

    // duration
    m_fDuration = kCCParticleDurationInfinity;

    // Gravity Mode
    m_nEmitterMode = kCCParticleModeGravity;
    modeA.gravity = ccp(0, 0);
    modeA.speed = 60;
    modeA.speedVar = 10;
    modeA.radialAccel = -80;
    modeA.radialAccelVar = 0;
    modeA.tangentialAccel = 80;
    modeA.tangentialAccelVar = 0;

    // angle
    m_fAngle = 90;
    m_fAngleVar = 360;

    // emitter position
    CCSize winSize = CCDirector::sharedDirector()->getWinSize();
    setPosition(ccp(winSize.width / 2, winSize.height / 2));
    m_tPosVar = CCPointZero;

    // life of particles
    m_fLife = 4;
    m_fLifeVar = 1;

    // size, in pixels
    m_fStartSize = 37.0f;
    m_fStartSizeVar = 10.0f;
    m_fEndSize = kCCParticleStartSizeEqualToEndSize;

    // emits per second
    m_fEmissionRate = m_uTotalParticles / m_fLife;

    // color of particles
    m_tStartColor = ccc4f(0.12f, 0.25f, 0.76f, 1.0f);
    m_tStartColorVar = ccc4f(0, 0, 0, 0);
    m_tEndColor = ccc4f(0, 0, 0, 1.0f);
    m_tEndColorVar = ccc4f(0, 0, 0, 0);

    useDefaultTexture(this);

    // additive
    setBlendAdditive(true);

    return true;
}

// -- Flower --------------------------------------------------------------------------------

CCParticleFlower* CCParticleFlower::create()
{
    CCParticleFlower* pRet = new CCParticleFlower();
    if (pRet->init())
    {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

CCParticleFlower* CCParticleFlower::createWithTotalParticles(unsigned int numberOfParticles)
{
    CCParticleFlower* pRet = new CCParticleFlower();
    if (pRet->initWithTotalParticles(numberOfParticles))
    {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

bool CCParticleFlower::initWithTotalParticles(unsigned int numberOfParticles)
{
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles))
    {
        return false;
    }

    // duration
    m_fDuration = kCCParticleDurationInfinity;

    // Gravity Mode
    m_nEmitterMode = kCCParticleModeGravity;
    modeA.gravity = ccp(0, 0);
    modeA.speed = 80;
    modeA.speedVar = 10;
    modeA.radialAccel = -60;
    modeA.radialAccelVar = 0;
    modeA.tangentialAccel = 15;
    modeA.tangentialAccelVar = 0;

    // angle
    m_fAngle = 90;
    m_fAngleVar = 360;

    // emitter position
    CCSize winSize = CCDirector::sharedDirector()->getWinSize();
    setPosition(ccp(winSize.width / 2, winSize.height / 2));
    m_tPosVar = CCPointZero;

    // life of particles
    m_fLife = 4;
    m_fLifeVar = 1;

    // size, in pixels
    m_fStartSize = 30.0f;
    m_fStartSizeVar = 10.0f;
    m_fEndSize = kCCParticleStartSizeEqualToEndSize;

    // emits per second
    m_fEmissionRate = m_uTotalParticles / m_fLife;

    // color of particles
    m_tStartColor = ccc4f(0.50f, 0.50f, 0.50f, 1.0f);
    m_tStartColorVar = ccc4f(0.5f, 0.5f, 0.5f, 0.5f);
    m_tEndColor = ccc4f(0, 0, 0, 1.0f);
    m_tEndColorVar = ccc4f(0, 0, 0, 0);

    useDefaultTexture(this);

    // additive
    setBlendAdditive(true);

    return true;
}

// -- Meteor --------------------------------------------------------------------------------

CCParticleMeteor* CCParticleMeteor::create()
{
    CCParticleMeteor* pRet = new CCParticleMeteor();
    if (pRet->init())
    {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

CCParticleMeteor* CCParticleMeteor::createWithTotalParticles(unsigned int numberOfParticles)
{
    CCParticleMeteor* pRet = new CCParticleMeteor();
    if (pRet->initWithTotalParticles(numberOfParticles))
    {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

bool CCParticleMeteor::initWithTotalParticles(unsigned int numberOfParticles)
{
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles))
    {
        return false;
    }

    // duration
    m_fDuration = kCCParticleDurationInfinity;

    // Gravity Mode
    m_nEmitterMode = kCCParticleModeGravity;
    modeA.gravity = ccp(-200, 200);
    modeA.speed = 15;
    modeA.speedVar = 5;
    modeA.radialAccel = 0;
    modeA.radialAccelVar = 0;
    modeA.tangentialAccel = 0;
    modeA.tangentialAccelVar = 0;

    // angle
    m_fAngle = 90;
    m_fAngleVar = 360;

    // emitter position
    CCSize winSize = CCDirector::sharedDirector()->getWinSize();
    setPosition(ccp(winSize.width / 2, winSize.height / 2));
    m_tPosVar = CCPointZero;

    // life of particles
    m_fLife = 2;
    m_fLifeVar = 1;

    // size, in pixels
    m_fStartSize = 60.0f;
    m_fStartSizeVar = 10.0f;
    m_fEndSize = kCCParticleStartSizeEqualToEndSize;

    // emits per second
    m_fEmissionRate = m_uTotalParticles / m_fLife;

    // color of particles
    m_tStartColor = ccc4f(0.2f, 0.4f, 0.7f, 1.0f);
    m_tStartColorVar = ccc4f(0, 0, 0.2f, 0.1f);
    m_tEndColor = ccc4f(0, 0, 0, 1.0f);
    m_tEndColorVar = ccc4f(0, 0, 0, 0);

    useDefaultTexture(this);

    // additive
    setBlendAdditive(true);

    return true;
}

// -- Spiral --------------------------------------------------------------------------------

CCParticleSpiral* CCParticleSpiral::create()
{
    CCParticleSpiral* pRet = new CCParticleSpiral();
    if (pRet->init())
    {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

CCParticleSpiral* CCParticleSpiral::createWithTotalParticles(unsigned int numberOfParticles)
{
    CCParticleSpiral* pRet = new CCParticleSpiral();
    if (pRet->initWithTotalParticles(numberOfParticles))
    {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

bool CCParticleSpiral::initWithTotalParticles(unsigned int numberOfParticles)
{
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles))
    {
        return false;
    }

    // duration
    m_fDuration = kCCParticleDurationInfinity;

    // Gravity Mode
    m_nEmitterMode = kCCParticleModeGravity;
    modeA.gravity = ccp(0, 0);
    modeA.speed = 150;
    modeA.speedVar = 0;
    modeA.radialAccel = -380;
    modeA.radialAccelVar = 0;
    modeA.tangentialAccel = 45;
    modeA.tangentialAccelVar = 0;

    // angle
    m_fAngle = 90;
    m_fAngleVar = 0;

    // emitter position
    CCSize winSize = CCDirector::sharedDirector()->getWinSize();
    setPosition(ccp(winSize.width / 2, winSize.height / 2));
    m_tPosVar = CCPointZero;

    // life of particles
    m_fLife = 12;
    m_fLifeVar = 0;

    // size, in pixels
    m_fStartSize = 20.0f;
    m_fStartSizeVar = 0.0f;
    m_fEndSize = kCCParticleStartSizeEqualToEndSize;

    // emits per second
    m_fEmissionRate = m_uTotalParticles / m_fLife;

    // color of particles
    m_tStartColor = ccc4f(0.5f, 0.5f, 0.5f, 1.0f);
    m_tStartColorVar = ccc4f(0.5f, 0.5f, 0.5f, 0.0f);
    m_tEndColor = ccc4f(0.5f, 0.5f, 0.5f, 1.0f);
    m_tEndColorVar = ccc4f(0.5f, 0.5f, 0.5f, 0.0f);

    useDefaultTexture(this);

    // additive
    setBlendAdditive(false);

    return true;
}

// -- Explosion -----------------------------------------------------------------------------

CCParticleExplosion* CCParticleExplosion::create()
{
    CCParticleExplosion* pRet = new CCParticleExplosion();
    if (pRet->init())
    {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

CCParticleExplosion* CCParticleExplosion::createWithTotalParticles(unsigned int numberOfParticles)
{
    CCParticleExplosion* pRet = new CCParticleExplosion();
    if (pRet->initWithTotalParticles(numberOfParticles))
    {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

bool CCParticleExplosion::initWithTotalParticles(unsigned int numberOfParticles)
{
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles))
    {
        return false;
    }

    // duration
    m_fDuration = 0.1f;

    m_nEmitterMode = kCCParticleModeGravity;

    // Gravity Mode
    modeA.gravity = ccp(0, 0);
    modeA.speed = 70;
    modeA.speedVar = 40;
    modeA.radialAccel = 0;
    modeA.radialAccelVar = 0;
    modeA.tangentialAccel = 0;
    modeA.tangentialAccelVar = 0;

    // angle
    m_fAngle = 90;
    m_fAngleVar = 360;

    // emitter position
    CCSize winSize = CCDirector::sharedDirector()->getWinSize();
    setPosition(ccp(winSize.width / 2, winSize.height / 2));
    m_tPosVar = CCPointZero;

    // life of particles
    m_fLife = 5.0f;
    m_fLifeVar = 2;

    // size, in pixels
    m_fStartSize = 15.0f;
    m_fStartSizeVar = 10.0f;
    m_fEndSize = kCCParticleStartSizeEqualToEndSize;

    // emits per second: all of them within the duration
    m_fEmissionRate = m_uTotalParticles / m_fDuration;

    // color of particles
    m_tStartColor = ccc4f(0.7f, 0.1f, 0.2f, 1.0f);
    m_tStartColorVar = ccc4f(0.5f, 0.5f, 0.5f, 0.0f);
    m_tEndColor = ccc4f(0.5f, 0.5f, 0.5f, 0.0f);
    m_tEndColorVar = ccc4f(0.5f, 0.5f, 0.5f, 0.0f);

    useDefaultTexture(this);

    // additive
    setBlendAdditive(false);

    return true;
}

// -- Smoke ---------------------------------------------------------------------------------

CCParticleSmoke* CCParticleSmoke::create()
{
    CCParticleSmoke* pRet = new CCParticleSmoke();
    if (pRet->init())
    {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

CCParticleSmoke* CCParticleSmoke::createWithTotalParticles(unsigned int numberOfParticles)
{
    CCParticleSmoke* pRet = new CCParticleSmoke();
    if (pRet->initWithTotalParticles(numberOfParticles))
    {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

bool CCParticleSmoke::initWithTotalParticles(unsigned int numberOfParticles)
{
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles))
    {
        return false;
    }

    // duration
    m_fDuration = kCCParticleDurationInfinity;

    // Emitter mode: Gravity Mode
    m_nEmitterMode = kCCParticleModeGravity;

    // Gravity Mode
    modeA.gravity = ccp(0, 0);
    modeA.radialAccel = 0;
    modeA.radialAccelVar = 0;
    modeA.speed = 25;
    modeA.speedVar = 10;

    // angle
    m_fAngle = 90;
    m_fAngleVar = 5;

    // emitter position
    CCSize winSize = CCDirector::sharedDirector()->getWinSize();
    setPosition(ccp(winSize.width / 2, 0));
    m_tPosVar = ccp(20, 0);

    // life of particles
    m_fLife = 4;
    m_fLifeVar = 1;

    // size, in pixels
    m_fStartSize = 60.0f;
    m_fStartSizeVar = 10.0f;
    m_fEndSize = kCCParticleStartSizeEqualToEndSize;

    // emits per frame
    m_fEmissionRate = m_uTotalParticles / m_fLife;

    // color of particles
    m_tStartColor = ccc4f(0.8f, 0.8f, 0.8f, 1.0f);
    m_tStartColorVar = ccc4f(0.02f, 0.02f, 0.02f, 0.0f);
    m_tEndColor = ccc4f(0.0f, 0.0f, 0.0f, 1.0f);
    m_tEndColorVar = ccc4f(0.0f, 0.0f, 0.0f, 0.0f);

    useDefaultTexture(this);

    // additive
    setBlendAdditive(false);

    return true;
}

// -- Snow ----------------------------------------------------------------------------------

CCParticleSnow* CCParticleSnow::create()
{
    CCParticleSnow* pRet = new CCParticleSnow();
    if (pRet->init())
    {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

CCParticleSnow* CCParticleSnow::createWithTotalParticles(unsigned int numberOfParticles)
{
    CCParticleSnow* pRet = new CCParticleSnow();
    if (pRet->initWithTotalParticles(numberOfParticles))
    {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

bool CCParticleSnow::initWithTotalParticles(unsigned int numberOfParticles)
{
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles))
    {
        return false;
    }

    // duration
    m_fDuration = kCCParticleDurationInfinity;

    // set gravity mode.
    m_nEmitterMode = kCCParticleModeGravity;

    // Gravity Mode: gravity
    modeA.gravity = ccp(0, -1);

    // Gravity Mode: speed of particles
    modeA.speed = 5;
    modeA.speedVar = 1;

    // Gravity Mode: radial
    modeA.radialAccel = 0;
    modeA.radialAccelVar = 1;

    // Gravity mode: tangential
    modeA.tangentialAccel = 0;
    modeA.tangentialAccelVar = 1;

    // emitter position
    CCSize winSize = CCDirector::sharedDirector()->getWinSize();
    setPosition(ccp(winSize.width / 2, winSize.height + 10));
    m_tPosVar = ccp(winSize.width / 2, 0);

    // angle
    m_fAngle = -90;
    m_fAngleVar = 5;

    // life of particles
    m_fLife = 45;
    m_fLifeVar = 15;

    // size, in pixels
    m_fStartSize = 10.0f;
    m_fStartSizeVar = 5.0f;
    m_fEndSize = kCCParticleStartSizeEqualToEndSize;

    // emits per second
    m_fEmissionRate = 10;

    // color of particles
    m_tStartColor = ccc4f(1.0f, 1.0f, 1.0f, 1.0f);
    m_tStartColorVar = ccc4f(0, 0, 0, 0);
    m_tEndColor = ccc4f(1.0f, 1.0f, 1.0f, 0.0f);
    m_tEndColorVar = ccc4f(0, 0, 0, 0);

    useDefaultTexture(this);

    // additive
    setBlendAdditive(false);

    return true;
}

// -- Rain ----------------------------------------------------------------------------------

CCParticleRain* CCParticleRain::create()
{
    CCParticleRain* pRet = new CCParticleRain();
    if (pRet->init())
    {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

CCParticleRain* CCParticleRain::createWithTotalParticles(unsigned int numberOfParticles)
{
    CCParticleRain* pRet = new CCParticleRain();
    if (pRet->initWithTotalParticles(numberOfParticles))
    {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

bool CCParticleRain::initWithTotalParticles(unsigned int numberOfParticles)
{
    if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles))
    {
        return false;
    }

    // duration
    m_fDuration = kCCParticleDurationInfinity;

    m_nEmitterMode = kCCParticleModeGravity;

    // Gravity Mode: gravity
    modeA.gravity = ccp(10, -10);

    // Gravity Mode: radial
    modeA.radialAccel = 0;
    modeA.radialAccelVar = 1;

    // Gravity Mode: tangential
    modeA.tangentialAccel = 0;
    modeA.tangentialAccelVar = 1;

    // Gravity Mode: speed of particles
    modeA.speed = 130;
    modeA.speedVar = 30;

    // angle
    m_fAngle = -90;
    m_fAngleVar = 5;

    // emitter position
    CCSize winSize = CCDirector::sharedDirector()->getWinSize();
    setPosition(ccp(winSize.width / 2, winSize.height));
    m_tPosVar = ccp(winSize.width / 2, 0);

    // life of particles
    m_fLife = 4.5f;
    m_fLifeVar = 0;

    // size, in pixels
    m_fStartSize = 4.0f;
    m_fStartSizeVar = 2.0f;
    m_fEndSize = kCCParticleStartSizeEqualToEndSize;

    // emits per second
    m_fEmissionRate = 20;

    // color of particles
    m_tStartColor = ccc4f(0.7f, 0.8f, 1.0f, 1.0f);
    m_tStartColorVar = ccc4f(0, 0, 0, 0);
    m_tEndColor = ccc4f(0.7f, 0.8f, 1.0f, 0.5f);
    m_tEndColorVar = ccc4f(0, 0, 0, 0);

    useDefaultTexture(this);

    // additive
    setBlendAdditive(false);

    return true;
}

NS_CC_END
