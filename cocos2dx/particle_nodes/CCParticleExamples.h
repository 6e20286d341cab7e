#ifndef __CCPARTICLE_EXAMPLE_H__
#define __CCPARTICLE_EXAMPLE_H__

#include "particle_nodes/CCParticleSystemQuad.h"

NS_CC_BEGIN

/**
 * The built-in effects: quad particle systems with preset values, placed relative to the
 * director's window size, drawing a soft round particle made at run time (cached in the texture
 * cache as "__firePngData"). create() uses each preset's number of particles.
 */

// The soft round texture of the built-in effects; NULL without a GL context to upload it.
CC_DLL CCTexture2D* ccParticleDefaultTexture();

// Fire: flames rising from a spot at the bottom centre of the screen (additive).
class CC_DLL CCParticleFire : public CCParticleSystemQuad
{
public:
    CCParticleFire() {}
    virtual ~CCParticleFire() {}
    bool init() { return initWithTotalParticles(250); }
    virtual bool initWithTotalParticles(unsigned int numberOfParticles);

    static CCParticleFire* create();
    static CCParticleFire* createWithTotalParticles(unsigned int numberOfParticles);
};

// Fireworks: sparks shot up from the centre, falling back under gravity.
class CC_DLL CCParticleFireworks : public CCParticleSystemQuad
{
public:
    CCParticleFireworks() {}
    virtual ~CCParticleFireworks() {}
    bool init() { return initWithTotalParticles(1500); }
    virtual bool initWithTotalParticles(unsigned int numberOfParticles);

    static CCParticleFireworks* create();
    static CCParticleFireworks* createWithTotalParticles(unsigned int numberOfParticles);
};

// Sun: a glowing ball at the centre (additive).
class CC_DLL CCParticleSun : public CCParticleSystemQuad
{
public:
    CCParticleSun() {}
    virtual ~CCParticleSun() {}
    bool init() { return initWithTotalParticles(350); }
    virtual bool initWithTotalParticles(unsigned int numberOfParticles);

    static CCParticleSun* create();
    static CCParticleSun* createWithTotalParticles(unsigned int numberOfParticles);
};

// Galaxy: particles spiralling around the centre (additive).
class CC_DLL CCParticleGalaxy : public CCParticleSystemQuad
{
public:
    CCParticleGalaxy() {}
    virtual ~CCParticleGalaxy() {}
    bool init() { return initWithTotalParticles(200); }
    virtual bool initWithTotalParticles(unsigned int numberOfParticles);

    static CCParticleGalaxy* create();
    static CCParticleGalaxy* createWithTotalParticles(unsigned int numberOfParticles);
};

// Flower: petals turning outwards from the centre (additive).
class CC_DLL CCParticleFlower : public CCParticleSystemQuad
{
public:
    CCParticleFlower() {}
    virtual ~CCParticleFlower() {}
    bool init() { return initWithTotalParticles(250); }
    virtual bool initWithTotalParticles(unsigned int numberOfParticles);

    static CCParticleFlower* create();
    static CCParticleFlower* createWithTotalParticles(unsigned int numberOfParticles);
};

// Meteor: a ball with a tail blown to the upper left (additive).
class CC_DLL CCParticleMeteor : public CCParticleSystemQuad
{
public:
    CCParticleMeteor() {}
    virtual ~CCParticleMeteor() {}
    bool init() { return initWithTotalParticles(150); }
    virtual bool initWithTotalParticles(unsigned int numberOfParticles);

    static CCParticleMeteor* create();
    static CCParticleMeteor* createWithTotalParticles(unsigned int numberOfParticles);
};

// Spiral: long-lived particles winding around the centre.
class CC_DLL CCParticleSpiral : public CCParticleSystemQuad
{
public:
    CCParticleSpiral() {}
    virtual ~CCParticleSpiral() {}
    bool init() { return initWithTotalParticles(500); }
    virtual bool initWithTotalParticles(unsigned int numberOfParticles);

    static CCParticleSpiral* create();
    static CCParticleSpiral* createWithTotalParticles(unsigned int numberOfParticles);
};

// Explosion: one burst from the centre (a tenth of a second of emission).
class CC_DLL CCParticleExplosion : public CCParticleSystemQuad
{
public:
    CCParticleExplosion() {}
    virtual ~CCParticleExplosion() {}
    bool init() { return initWithTotalParticles(700); }
    virtual bool initWithTotalParticles(unsigned int numberOfParticles);

    static CCParticleExplosion* create();
    static CCParticleExplosion* createWithTotalParticles(unsigned int numberOfParticles);
};

// Smoke: puffs rising from the bottom centre.
class CC_DLL CCParticleSmoke : public CCParticleSystemQuad
{
public:
    CCParticleSmoke() {}
    virtual ~CCParticleSmoke() {}
    bool init() { return initWithTotalParticles(200); }
    virtual bool initWithTotalParticles(unsigned int numberOfParticles);

    static CCParticleSmoke* create();
    static CCParticleSmoke* createWithTotalParticles(unsigned int numberOfParticles);
};

// Snow: flakes drifting down from above the top edge.
class CC_DLL CCParticleSnow : public CCParticleSystemQuad
{
public:
    CCParticleSnow() {}
    virtual ~CCParticleSnow() {}
    bool init() { return initWithTotalParticles(700); }
    virtual bool initWithTotalParticles(unsigned int numberOfParticles);

    static CCParticleSnow* create();
    static CCParticleSnow* createWithTotalParticles(unsigned int numberOfParticles);
};

// Rain: drops falling from the top edge, blown slightly sideways.
class CC_DLL CCParticleRain : public CCParticleSystemQuad
{
public:
    CCParticleRain() {}
    virtual ~CCParticleRain() {}
    bool init() { return initWithTotalParticles(1000); }
    virtual bool initWithTotalParticles(unsigned int numberOfParticles);

    static CCParticleRain* create();
    static CCParticleRain* createWithTotalParticles(unsigned int numberOfParticles);
};

NS_CC_END

#endif
