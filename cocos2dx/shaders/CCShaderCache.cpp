/*
 * Keeps one shared dictionary of GL programs by name, holding the built-in programs and any a game
 * adds. Built-in programs are compiled lazily: programForKey finds a known built-in key missing
 * from the dictionary, builds it through loadDefaultShader and stores it. loadDefaultShader picks
 * the two sources, binds the attribute locations, links and then looks up uniforms. After a
 * context loss, reloadDefaultShaders recompiles in place only the built-ins that were already
 * created, so pointers held by nodes stay valid.
 */
#include "shaders/CCShaderCache.h"
#include "ccMacros.h"
#include "shaders/CCGLProgram.h"
#include "shaders/ccShaders.h"
#include "shaders/ccGLStateCache.h"

#include <cstring>

NS_CC_BEGIN

namespace
{
enum
{
    kCCShaderType_PositionTextureColor,
    kCCShaderType_PositionTextureColorAlphaTest,
    kCCShaderType_PositionColor,
    kCCShaderType_PositionTexture,
    kCCShaderType_PositionTexture_uColor,
    kCCShaderType_PositionTextureA8Color,
    kCCShaderType_Position_uColor,
    kCCShaderType_PositionLengthTexureColor,

    kCCShaderType_MAX,
};

// Indexed by the type enum above, so its order must match the enum's order entry for entry.
const char* const kShaderKeys[kCCShaderType_MAX] = {
    kCCShader_PositionTextureColor, kCCShader_PositionTextureColorAlphaTest, kCCShader_PositionColor,
    kCCShader_PositionTexture,      kCCShader_PositionTexture_uColor,        kCCShader_PositionTextureA8Color,
    kCCShader_Position_uColor,      kCCShader_PositionLengthTexureColor,
};

CCShaderCache* s_pSharedShaderCache = NULL;
} // namespace

CCShaderCache* CCShaderCache::sharedShaderCache()
{
    if (!s_pSharedShaderCache)
    {
        s_pSharedShaderCache = new CCShaderCache();
        // A failed init leaves the pointer NULL, so the next call tries to build the cache again.
        if (!s_pSharedShaderCache->init())
        {
            CC_SAFE_DELETE(s_pSharedShaderCache);
        }
    }
    return s_pSharedShaderCache;
}

void CCShaderCache::purgeSharedShaderCache()
{
    // Collected quads refer to a program of the cache.
    ccGLFlushPendingDraws();
    // Runs after the flush, so no quad still waiting refers to a program this release may free.
    CC_SAFE_RELEASE_NULL(s_pSharedShaderCache);
}

CCShaderCache::CCShaderCache() : m_pPrograms(NULL) {}

CCShaderCache::~CCShaderCache()
{
    CCLOGINFO("cocos2d deallocing %p", this);
    CC_SAFE_RELEASE(m_pPrograms);
}

bool CCShaderCache::init()
{
    // The built-in programs are compiled when first asked for: a game uses a few of them, and each
    // compile is start-up time.
    m_pPrograms = new CCDictionary();
    return true;
}

void CCShaderCache::loadDefaultShaders()
{
    for (int type = 0; type < kCCShaderType_MAX; type++)
    {
        CCGLProgram* program = new CCGLProgram();
        loadDefaultShader(program, type);
        // Replaces any program already held under the key, so calling this after nodes took
        // programs gives them stale objects; reloadDefaultShaders recompiles in place instead.
        m_pPrograms->setObject(program, kShaderKeys[type]);
        // Drops the reference from new; the dictionary's retain now keeps the program alive.
        program->release();
    }
}

void CCShaderCache::reloadDefaultShaders()
{
    for (int type = 0; type < kCCShaderType_MAX; type++)
    {
        // A built-in program nobody asked for yet is compiled in the new context when first asked.
        CCGLProgram* program = (CCGLProgram*)m_pPrograms->objectForKey(kShaderKeys[type]);
        if (program)
        {
            // Forgets the old context's GL names and cached uniform values before compiling again
            // into the same object.
            program->reset();
            loadDefaultShader(program, type);
        }
    }
}

void CCShaderCache::loadDefaultShader(CCGLProgram* p, int type)
{
    // Every built-in program binds position; only colour and texture coordinates vary by type.
    bool bindPosition = true, bindColor = false, bindTexCoord = false;
    switch (type)
    {
    case kCCShaderType_PositionTextureColor:
        p->initWithVertexShaderByteArray(ccPositionTextureColor_vert, ccPositionTextureColor_frag);
        bindColor = bindTexCoord = true;
        // The only built-in marked batchable, so only its sprites can share a collected draw.
        p->setQuadBatchable(true);
        break;
    case kCCShaderType_PositionTextureColorAlphaTest:
        p->initWithVertexShaderByteArray(ccPositionTextureColor_vert, ccPositionTextureColorAlphaTest_frag);
        bindColor = bindTexCoord = true;
        break;
    case kCCShaderType_PositionColor:
        p->initWithVertexShaderByteArray(ccPositionColor_vert, ccPositionColor_frag);
        bindColor = true;
        break;
    case kCCShaderType_PositionTexture:
        p->initWithVertexShaderByteArray(ccPositionTexture_vert, ccPositionTexture_frag);
        bindTexCoord = true;
        break;
    case kCCShaderType_PositionTexture_uColor:
        p->initWithVertexShaderByteArray(ccPositionTexture_uColor_vert, ccPositionTexture_uColor_frag);
        bindTexCoord = true;
        break;
    case kCCShaderType_PositionTextureA8Color:
        p->initWithVertexShaderByteArray(ccPositionTextureA8Color_vert, ccPositionTextureA8Color_frag);
        bindColor = bindTexCoord = true;
        break;
    // Takes its colour from a uniform, so only position is bound.
    case kCCShaderType_Position_uColor:
        p->initWithVertexShaderByteArray(ccPosition_uColor_vert, ccPosition_uColor_frag);
        break;
    case kCCShaderType_PositionLengthTexureColor:
        p->initWithVertexShaderByteArray(ccPositionColorLengthTexture_vert,
                                         ccPositionColorLengthTexture_frag);
        bindColor = bindTexCoord = true;
        break;
    default:
        CCLOG("cocos2d: %s:%d, error shader type", __FUNCTION__, __LINE__);
        // Returns before any attribute is bound or the program is linked.
        return;
    }

    // Attribute locations must be bound before linking, as GL applies them at link time.
    if (bindPosition)
    {
        p->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
    }
    if (bindColor)
    {
        p->addAttribute(kCCAttributeNameColor, kCCVertexAttrib_Color);
    }
    if (bindTexCoord)
    {
        p->addAttribute(kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords);
    }

    // Uniform locations exist only in a linked program, so a failed link skips the lookup.
    if (p->link())
    {
        p->updateUniforms();
    }
    CHECK_GL_ERROR_DEBUG();
}

CCGLProgram* CCShaderCache::programForKey(const char* key)
{
    // A NULL key or a cache without a dictionary yields NULL.
    if (!key || !m_pPrograms)
    {
        return NULL;
    }
    // Programs added under a key are found here first, so one added under a built-in key is
    // returned instead of the built-in.
    CCGLProgram* program = (CCGLProgram*)m_pPrograms->objectForKey(key);
    if (program)
    {
        return program;
    }
    // Only the built-in keys are compiled on demand; any other unknown key yields NULL.
    for (int type = 0; type < kCCShaderType_MAX; type++)
    {
        if (strcmp(key, kShaderKeys[type]) == 0)
        {
            program = new CCGLProgram();
            loadDefaultShader(program, type);
            m_pPrograms->setObject(program, kShaderKeys[type]);
            program->release();
            return program;
        }
    }
    return NULL;
}

void CCShaderCache::addProgram(CCGLProgram* program, const char* key)
{
    if (program && key)
    {
        // A NULL program or key is ignored; otherwise any program already under the key is
        // replaced.
        m_pPrograms->setObject(program, key);
    }
}

NS_CC_END
