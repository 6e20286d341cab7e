/*
 * Records the GL limits and extension support of the current GL context in one shared object.
 * sharedConfiguration creates it and tries to gather at once. Without a current context that
 * gather fails and m_bGathered stays false, so every getter retries through gatherIfNeeded until
 * one succeeds. Until then, size and unit getters return fixed fallbacks and flags keep their
 * constructor value of false. purgeConfiguration drops the object, so the next sharedConfiguration
 * call builds and gathers afresh.
 */
#include "CCConfiguration.h"
#include "CCEGLView.h"
#include "ccMacros.h"

NS_CC_BEGIN

CCConfiguration* CCConfiguration::s_gSharedConfiguration = NULL;

CCConfiguration::CCConfiguration(void)
    : m_bGathered(false), m_nMaxTextureSize(0), m_nMaxModelviewStackDepth(0), m_bSupportsPVRTC(false),
      m_bSupportsETC(false), m_bSupportsNPOT(false), m_bSupportsBGRA8888(false),
      m_bSupportsDiscardFramebuffer(false), m_bSupportsShareableVAO(false),
      m_bSupportsPackedDepthStencil(false), m_nMaxSamplesAllowed(0), m_nMaxTextureUnits(0)
{
}

CCConfiguration::~CCConfiguration(void) {}

bool CCConfiguration::init(void)
{
    gatherGPUInfo();
    return true;
}

CCConfiguration* CCConfiguration::sharedConfiguration(void)
{
    if (!s_gSharedConfiguration)
    {
        s_gSharedConfiguration = new CCConfiguration();
        // The result is ignored: with no current context the gather returns false, and later
        // getters retry it.
        s_gSharedConfiguration->init();
    }
    return s_gSharedConfiguration;
}

void CCConfiguration::purgeConfiguration(void)
{
    // Releases the object and sets the pointer to null, so the next sharedConfiguration call
    // creates a new one.
    CC_SAFE_RELEASE_NULL(s_gSharedConfiguration);
}

bool CCConfiguration::gatherGPUInfo(void)
{
    if (!CCEGLView::isGLContextCurrent())
    {
        return false;
    }
    const char* extensions = (const char*)glGetString(GL_EXTENSIONS);
    // A null extension string is stored as empty, so every extension check then answers false.
    m_strGlExtensions = extensions ? extensions : "";

    // Each value is reset before its query, so a query that writes nothing leaves 0 rather than a
    // value from an earlier context.
    m_nMaxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &m_nMaxTextureSize);
    m_nMaxTextureUnits = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &m_nMaxTextureUnits);
    // GL ES 2.0 keeps no model-view stack; the engine's own stack has no fixed limit.
    m_nMaxModelviewStackDepth = 0;
    m_nMaxSamplesAllowed = 0;

    m_bSupportsETC = extensionListed("GL_OES_compressed_ETC1_RGB8_texture");
    m_bSupportsPVRTC = extensionListed("GL_IMG_texture_compression_pvrtc");
    m_bSupportsNPOT = true; // GL ES 2.0 core, with clamp-to-edge and no mipmaps
    m_bSupportsBGRA8888 =
        extensionListed("GL_IMG_texture_format_BGRA888") || extensionListed("GL_EXT_texture_format_BGRA8888");
    m_bSupportsDiscardFramebuffer = extensionListed("GL_EXT_discard_framebuffer");
    m_bSupportsShareableVAO = false; // vertex array objects are not used on this platform
    m_bSupportsPackedDepthStencil = extensionListed("GL_OES_packed_depth_stencil");
    // Set only after every value is read; a call made without a context returns earlier and leaves
    // getters retrying.
    m_bGathered = true;
    CHECK_GL_ERROR_DEBUG();
    return true;
}

void CCConfiguration::gatherIfNeeded(void) const
{
    if (!m_bGathered)
    {
        // The getters are const but gathering fills the fields; the object itself is created
        // non-const.
        const_cast<CCConfiguration*>(this)->gatherGPUInfo();
    }
}

void CCConfiguration::dumpInfo(void) const
{
    gatherIfNeeded();
    CCLOG("cocos2d: GL_MAX_TEXTURE_SIZE: %d", (int)m_nMaxTextureSize);
    CCLOG("cocos2d: GL_MAX_TEXTURE_UNITS: %d", (int)m_nMaxTextureUnits);
    CCLOG("cocos2d: GL supports PVRTC: %s", m_bSupportsPVRTC ? "YES" : "NO");
    CCLOG("cocos2d: GL supports ETC: %s", m_bSupportsETC ? "YES" : "NO");
    CCLOG("cocos2d: GL supports BGRA8888 textures: %s", m_bSupportsBGRA8888 ? "YES" : "NO");
    CCLOG("cocos2d: GL supports NPOT textures: %s", m_bSupportsNPOT ? "YES" : "NO");
    CCLOG("cocos2d: GL supports discard_framebuffer: %s", m_bSupportsDiscardFramebuffer ? "YES" : "NO");
}

int CCConfiguration::getMaxTextureSize(void) const
{
    gatherIfNeeded();
    // 64 is the smallest limit GL ES 2.0 allows.
    return m_bGathered ? m_nMaxTextureSize : 64;
}

int CCConfiguration::getMaxModelviewStackDepth(void) const
{
    gatherIfNeeded();
    return m_nMaxModelviewStackDepth;
}

int CCConfiguration::getMaxTextureUnits(void) const
{
    gatherIfNeeded();
    // Fallback with no context, the same idea as the 64 above.
    return m_bGathered ? m_nMaxTextureUnits : 8;
}

bool CCConfiguration::supportsNPOT(void) const
{
    gatherIfNeeded();
    // Before a successful gather this is the constructor's false, even though gathering always
    // sets it true.
    return m_bSupportsNPOT;
}

bool CCConfiguration::supportsPVRTC(void) const
{
    gatherIfNeeded();
    return m_bSupportsPVRTC;
}

bool CCConfiguration::supportsETC(void) const
{
    gatherIfNeeded();
    return m_bSupportsETC;
}

bool CCConfiguration::supportsBGRA8888(void) const
{
    gatherIfNeeded();
    return m_bSupportsBGRA8888;
}

bool CCConfiguration::supportsDiscardFramebuffer(void) const
{
    gatherIfNeeded();
    return m_bSupportsDiscardFramebuffer;
}

bool CCConfiguration::supportsShareableVAO(void) const
{
    gatherIfNeeded();
    return m_bSupportsShareableVAO;
}

bool CCConfiguration::supportsPackedDepthStencil(void) const
{
    gatherIfNeeded();
    return m_bSupportsPackedDepthStencil;
}

bool CCConfiguration::checkForGLExtension(const std::string& searchName) const
{
    gatherIfNeeded();
    return extensionListed(searchName);
}

// gatherGPUInfo calls this directly: going through gatherIfNeeded there, while m_bGathered is
// still false, would start the gather again.
bool CCConfiguration::extensionListed(const std::string& searchName) const
{
    if (searchName.empty())
    {
        // An empty name is found at every position, and in an empty list it would pass both
        // boundary checks.
        return false;
    }
    // Whole words only: GL_EXT_foo must not match GL_EXT_foo_bar.
    size_t pos = 0;
    while ((pos = m_strGlExtensions.find(searchName, pos)) != std::string::npos)
    {
        size_t end = pos + searchName.size();
        bool startOk = pos == 0 || m_strGlExtensions[pos - 1] == ' ';
        bool endOk = end == m_strGlExtensions.size() || m_strGlExtensions[end] == ' ';
        if (startOk && endOk)
        {
            return true;
        }
        // For the list "GL_EXT_foo_bar GL_EXT_foo" and the search GL_EXT_foo, the first find is at
        // 0. There end is 10 and the next character is '_', so the search resumes at 10. It finds
        // the name again at 15, where end is 25, the list's size, so the result is true.
        pos = end;
    }
    return false;
}

NS_CC_END
