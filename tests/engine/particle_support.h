// Shared set-up of the particle tests: the test plist, gzip and Base64 helpers, and a quad system
// whose particles and quads the tests can read.
//
// tests/fixtures/particles/embedded.plist: gravity mode, 20 particles living 1 s (no variance),
// emitted at 20 per second for ever from (0, 0) with no speed; 16 points wide, opaque white;
// blend source alpha / one minus source alpha; no texture file name; an embedded 8x8 opaque red
// PNG image.
#ifndef KESTREL_TESTS_PARTICLE_SUPPORT_H
#define KESTREL_TESTS_PARTICLE_SUPPORT_H

#include "sprite_support.h"
#include "support_temp_dir.h"

#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "particle_nodes/CCParticleBatchNode.h"
#include "particle_nodes/CCParticleSystemQuad.h"
#include "support/base64.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

namespace particletest
{

inline std::string fixturePlist()
{
    return std::string(KESTREL_SOURCE_DIR) + "/tests/fixtures/particles/embedded.plist";
}

// The fixture's dictionary (autoreleased), to be changed by a test.
inline cocos2d::CCDictionary* fixtureDictionary()
{
    return cocos2d::CCDictionary::createWithContentsOfFile(fixturePlist().c_str());
}

inline void setString(cocos2d::CCDictionary* dict, const char* key, const std::string& value)
{
    dict->setObject(cocos2d::CCString::create(value), key);
}

// A gzip stream of the bytes, as particle designers embed images.
inline std::string gzipped(const std::string& data)
{
    z_stream stream;
    memset(&stream, 0, sizeof(stream));
    if (deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    {
        return std::string();
    }
    std::string out(deflateBound(&stream, data.size()) + 32, '\0');
    stream.next_in = (Bytef*)data.data();
    stream.avail_in = (uInt)data.size();
    stream.next_out = (Bytef*)&out[0];
    stream.avail_out = (uInt)out.size();
    int err = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return err == Z_STREAM_END ? out : std::string();
}

inline std::string base64(const std::string& data)
{
    char* text = NULL;
    int n = cocos2d::base64Encode((const unsigned char*)data.data(), (unsigned int)data.size(), &text);
    std::string out = n > 0 ? std::string(text, n) : std::string();
    free(text);
    return out;
}

// A whole file's bytes; empty when it cannot be read.
using ::readFile;

inline std::string captureStdout(const std::function<void()>& fn)
{
    testing::internal::CaptureStdout();
    fn();
    return testing::internal::GetCapturedStdout();
}

// A quad system whose particles and quads are open to the tests.
class ProbeSystem : public cocos2d::CCParticleSystemQuad
{
public:
    static ProbeSystem* createWithTotalParticles(unsigned int n)
    {
        ProbeSystem* p = new ProbeSystem();
        if (p->initWithTotalParticles(n))
        {
            p->autorelease();
            return p;
        }
        delete p;
        return NULL;
    }
    static ProbeSystem* createFromDictionary(cocos2d::CCDictionary* dict, const char* dirname)
    {
        ProbeSystem* p = new ProbeSystem();
        if (p->initWithDictionary(dict, dirname))
        {
            p->autorelease();
            return p;
        }
        delete p;
        return NULL;
    }

    cocos2d::tCCParticle& particle(unsigned int i) { return m_pParticles[i]; }
    cocos2d::ccV3F_C4B_T2F_Quad& quad(unsigned int i) { return m_pQuads[i]; }
    // The centre of a particle's quad (the system draws itself).
    cocos2d::CCPoint quadCentre(unsigned int i)
    {
        const cocos2d::ccV3F_C4B_T2F_Quad& q = m_pQuads[i];
        return cocos2d::CCPoint((q.bl.vertices.x + q.tr.vertices.x) / 2,
                                (q.bl.vertices.y + q.tr.vertices.y) / 2);
    }
};

// Particle systems schedule their update when they are made, and the scheduler holds them until
// they are cleaned up: the tests hand theirs to track(), and they go at the end of the test.
class ParticleTest : public spritetest::SpriteTest
{
protected:
    template <class T> T* track(T* node)
    {
        if (node)
        {
            node->retain();
            tracked.push_back(node);
        }
        return node;
    }

    void TearDown() override
    {
        for (size_t i = 0; i < tracked.size(); i++)
        {
            tracked[i]->cleanup();
            tracked[i]->release();
        }
        tracked.clear();
        spritetest::SpriteTest::TearDown();
    }

    std::vector<cocos2d::CCNode*> tracked;
};

} // namespace particletest

#endif
