#ifndef __CCCONFIGURATION_H__
#define __CCCONFIGURATION_H__

#include "CCGL.h"
#include "cocoa/CCObject.h"
#include <string>

NS_CC_BEGIN

/**
 * What the GL implementation can do: texture size limit, NPOT support, extensions. The answers
 * are read from the current GL context the first time they are needed (and again after
 * gatherGPUInfo); without a current context the getters answer with the GL ES 2.0 minimums.
 */
class CC_DLL CCConfiguration : public CCObject
{
public:
    static CCConfiguration* sharedConfiguration(void);
    static void purgeConfiguration(void);

    virtual ~CCConfiguration(void);

    int getMaxTextureSize(void) const;
    int getMaxModelviewStackDepth(void) const;
    int getMaxTextureUnits(void) const;
    bool supportsNPOT(void) const;
    bool supportsPVRTC(void) const;
    bool supportsETC(void) const;
    bool supportsBGRA8888(void) const;
    bool supportsDiscardFramebuffer(void) const;
    bool supportsShareableVAO(void) const;
    bool supportsPackedDepthStencil(void) const;

    // Whether the GL extension string names the extension (whole words only).
    bool checkForGLExtension(const std::string& searchName) const;

    bool init(void);
    // Reads the limits and extensions from the current context. Returns false without one.
    bool gatherGPUInfo(void);
    // Logs the gathered values.
    void dumpInfo(void) const;

private:
    CCConfiguration(void);
    void gatherIfNeeded(void) const;
    bool extensionListed(const std::string& searchName) const;

    static CCConfiguration* s_gSharedConfiguration;

protected:
    bool m_bGathered;
    GLint m_nMaxTextureSize;
    GLint m_nMaxModelviewStackDepth;
    bool m_bSupportsPVRTC;
    bool m_bSupportsETC;
    bool m_bSupportsNPOT;
    bool m_bSupportsBGRA8888;
    bool m_bSupportsDiscardFramebuffer;
    bool m_bSupportsShareableVAO;
    bool m_bSupportsPackedDepthStencil;
    GLint m_nMaxSamplesAllowed;
    GLint m_nMaxTextureUnits;
    std::string m_strGlExtensions;
};

NS_CC_END

#endif
