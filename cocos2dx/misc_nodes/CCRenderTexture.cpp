/*
 * Gives drawing a texture to land in. initWithWidthAndHeight makes a texture, attaches it to a
 * framebuffer (optionally with a depth/stencil renderbuffer), and makes a sprite showing it; that
 * sprite is the only thing visit draws to the screen. begin saves the viewport, matrices and bound
 * framebuffer and points drawing at the texture; end must follow to restore them, and the clear
 * helpers wrap their clears in the same pair. With auto draw on, draw renders the node's other
 * children into the texture on each visit. newCCImage reads the pixels back, and saveToFile writes
 * them under the writable folder as PNG or JPEG.
 */
#include "CCRenderTexture.h"
#include "CCConfiguration.h"
#include "CCDirector.h"
#include "kazmath/GL/matrix.h"
#include "platform/CCFileUtils.h"
#include "platform/CCImage.h"
#include "shaders/ccGLStateCache.h"
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

NS_CC_BEGIN

namespace
{
// Smallest power of two not below x, stopping at 2^31. E.g. 300 gives 512, 512 stays 512, and 0
// gives 1.
unsigned int nextPowerOfTwo(unsigned int x)
{
    unsigned int p = 1;
    while (p < x && p < 0x80000000u)
    {
        p <<= 1;
    }
    return p;
}

// A name that stays inside the folder it is joined to: relative, with no ".." part.
bool isNameInsideFolder(const std::string& name)
{
    // Rejects an empty name, a leading '/' (an absolute path) and a trailing '/' (a folder).
    if (name.empty() || name[0] == '/' || name[name.size() - 1] == '/')
    {
        return false;
    }
    size_t start = 0;
    // Checks each '/'-separated part; the loop ends when start passes the end after the last part.
    // "shots/a.png" passes and "a/../b.png" fails on its second part. A part like "..." is not
    // "..", so it passes.
    while (start <= name.size())
    {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
        {
            end = name.size();
        }
        if (name.compare(start, end - start, "..") == 0)
        {
            return false;
        }
        start = end + 1;
    }
    return true;
}

std::string lowerExtension(const std::string& name)
{
    // The last dot counts only if it is in the last path part. "Shots/Img.JPG" gives ".jpg";
    // "dir.x/file" gives an empty string, as does a name with no dot.
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.find('/', dot) != std::string::npos)
    {
        return std::string();
    }
    std::string ext = name.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    return ext;
}
} // namespace

CCRenderTexture::CCRenderTexture()
    : m_uFBO(0), m_uDepthRenderBufffer(0), m_nOldFBO(0), m_pTexture(NULL), m_pSprite(NULL),
      m_ePixelFormat(kCCTexture2DPixelFormat_RGBA8888), m_uClearFlags(0), m_sClearColor(ccc4f(0, 0, 0, 0)),
      m_fClearDepth(0.0f), m_nClearStencil(0), m_bAutoDraw(false)
{
    m_aOldViewport[0] = m_aOldViewport[1] = m_aOldViewport[2] = m_aOldViewport[3] = 0;
}

CCRenderTexture::~CCRenderTexture()
{
    CC_SAFE_RELEASE(m_pSprite);
    releaseGLObjects();
    CC_SAFE_RELEASE(m_pTexture);
}

void CCRenderTexture::releaseGLObjects()
{
    ccGLFlushPendingDraws();
    if (m_uFBO)
    {
        glDeleteFramebuffers(1, &m_uFBO);
        m_uFBO = 0;
    }
    if (m_uDepthRenderBufffer)
    {
        glDeleteRenderbuffers(1, &m_uDepthRenderBufffer);
        m_uDepthRenderBufffer = 0;
    }
}

CCRenderTexture* CCRenderTexture::create(int w, int h, CCTexture2DPixelFormat eFormat,
                                         GLuint uDepthStencilFormat)
{
    CCRenderTexture* pRet = new CCRenderTexture();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->initWithWidthAndHeight(w, h, eFormat, uDepthStencilFormat))
    {
        return pRet;
    }
    // Returns NULL on failure; the pool frees the object.
    return NULL;
}

CCRenderTexture* CCRenderTexture::create(int w, int h, CCTexture2DPixelFormat eFormat)
{
    return create(w, h, eFormat, 0);
}

CCRenderTexture* CCRenderTexture::create(int w, int h)
{
    return create(w, h, kCCTexture2DPixelFormat_RGBA8888, 0);
}

bool CCRenderTexture::initWithWidthAndHeight(int w, int h, CCTexture2DPixelFormat eFormat)
{
    return initWithWidthAndHeight(w, h, eFormat, 0);
}

bool CCRenderTexture::initWithWidthAndHeight(int w, int h, CCTexture2DPixelFormat eFormat,
                                             GLuint uDepthStencilFormat)
{
    ccGLFlushPendingDraws();
    CCAssert(eFormat != kCCTexture2DPixelFormat_A8,
             "only RGB and RGBA formats are valid for a render texture");
    if (!CCNode::init())
    {
        return false;
    }
    // A second init on the same object is refused, and the first texture and framebuffer stay as
    // they are.
    if (m_pTexture)
    {
        CCLOG("cocos2d: CCRenderTexture: already initialised");
        return false;
    }

    // Sizes are given in points, but the texture is made in pixels. E.g. 100 x 50 at scale 2 is
    // 200 x 100 pixels, which is then checked against CCImage's allowed size.
    float scale = CC_CONTENT_SCALE_FACTOR();
    int pixelsWide = (int)(w * scale);
    int pixelsHigh = (int)(h * scale);
    if (w <= 0 || h <= 0 || pixelsWide <= 0 || pixelsHigh <= 0 ||
        !CCImage::isImageSizeAllowed((unsigned int)pixelsWide, (unsigned int)pixelsHigh))
    {
        CCLOG("cocos2d: CCRenderTexture: cannot make a texture of %d x %d points", w, h);
        return false;
    }
    // Any other format fails here, before any GL object is made.
    switch (eFormat)
    {
    case kCCTexture2DPixelFormat_RGBA8888:
    case kCCTexture2DPixelFormat_RGB888:
    case kCCTexture2DPixelFormat_RGB565:
    case kCCTexture2DPixelFormat_RGBA4444:
    case kCCTexture2DPixelFormat_RGB5A1:
        break;
    default:
        CCLOG("cocos2d: CCRenderTexture: pixel format %d cannot be drawn into", (int)eFormat);
        return false;
    }

    unsigned int powW = (unsigned int)pixelsWide;
    unsigned int powH = (unsigned int)pixelsHigh;
    // Without NPOT support the texture is rounded up, e.g. 200 x 100 becomes 256 x 128. Its
    // content size stays 200 x 100, and that is the part shown, drawn into and read back.
    if (!CCConfiguration::sharedConfiguration()->supportsNPOT())
    {
        powW = nextPowerOfTwo(powW);
        powH = nextPowerOfTwo(powH);
    }

    GLint oldFBO = 0;
    GLint oldRBO = 0;
    // Saved so that they can be put back whatever happens below, leaving the caller's framebuffer
    // and renderbuffer bound.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFBO);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRBO);

    // Starts transparent black: the texture's content is defined before anything is drawn.
    std::vector<unsigned char> zeros((size_t)powW * powH * 4, 0);
    m_ePixelFormat = eFormat;
    m_pTexture = new CCTexture2D();
    if (!m_pTexture->initWithData(zeros.data(), eFormat, powW, powH,
                                  CCSizeMake((float)pixelsWide, (float)pixelsHigh)))
    {
        // On failure m_pTexture is reset, so a later init is not refused as already done.
        CC_SAFE_RELEASE_NULL(m_pTexture);
        return false;
    }

    glGenFramebuffers(1, &m_uFBO);
    // The texture becomes the colour attachment of a new framebuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, m_uFBO);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_pTexture->getName(), 0);

    if (uDepthStencilFormat != 0)
    {
        glGenRenderbuffers(1, &m_uDepthRenderBufffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_uDepthRenderBufffer);
        // Allocated at the texture's full size, so depth and stencil cover every pixel it has.
        glRenderbufferStorage(GL_RENDERBUFFER, uDepthStencilFormat, (GLsizei)powW, (GLsizei)powH);
        // A stencil-only format goes to the stencil attachment, a packed one to both.
        if (uDepthStencilFormat != GL_STENCIL_INDEX8)
        {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                      m_uDepthRenderBufffer);
        }
        // E.g. CC_GL_DEPTH24_STENCIL8 is attached to both points, GL_STENCIL_INDEX8 to stencil
        // only, and any other format to depth only.
        if (uDepthStencilFormat == CC_GL_DEPTH24_STENCIL8 || uDepthStencilFormat == GL_STENCIL_INDEX8)
        {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      m_uDepthRenderBufffer);
        }
    }

    // Checked while the new framebuffer is still bound; only a complete one is cleared.
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE)
    {
        // A new texture starts cleared, its depth and stencil buffers too.
        GLbitfield flags = GL_COLOR_BUFFER_BIT;
        if (uDepthStencilFormat != 0)
        {
            flags |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
        }
        clearWith(flags, ccc4f(0, 0, 0, 0), 1.0f, 0);
    }
    // Restored before the failure check, so even a failed init leaves the old bindings in place.
    glBindRenderbuffer(GL_RENDERBUFFER, (GLuint)oldRBO);
    glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)oldFBO);
    if (status != GL_FRAMEBUFFER_COMPLETE)
    {
        CCLOG("cocos2d: CCRenderTexture: Could not attach texture to framebuffer (0x%04X)", status);
        // Deletes the framebuffer and renderbuffer and resets both names, then drops the texture.
        releaseGLObjects();
        CC_SAFE_RELEASE_NULL(m_pTexture);
        return false;
    }
    m_pTexture->setAliasTexParameters();

    CCSprite* sprite = CCSprite::createWithTexture(m_pTexture);
    if (!sprite)
    {
        releaseGLObjects();
        CC_SAFE_RELEASE_NULL(m_pTexture);
        return false;
    }
    setSprite(sprite);
    // GL's rows go up, a sprite's texture rows go down.
    m_pSprite->setScaleY(-1);
    // One plus one-minus-source-alpha: the texture's colours are taken as already multiplied by
    // their alpha.
    ccBlendFunc blend = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    m_pSprite->setBlendFunc(blend);
    // Also a child, but visit draws it directly and draw skips it, so it is never rendered into
    // its own texture.
    addChild(m_pSprite);

    m_bAutoDraw = false;
    return true;
}

void CCRenderTexture::setSprite(CCSprite* pSprite)
{
    // Retaining before releasing keeps a sprite alive when the same one is set again.
    CC_SAFE_RETAIN(pSprite);
    CC_SAFE_RELEASE(m_pSprite);
    m_pSprite = pSprite;
}

void CCRenderTexture::begin()
{
    ccGLFlushPendingDraws();
    if (!m_pTexture)
    {
        return;
    }
    // Both matrix stacks pushed here are popped by end, which must follow each begin that gets
    // past the texture check.
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPushMatrix();
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPushMatrix();
    glGetIntegerv(GL_VIEWPORT, m_aOldViewport);

    const CCSize& texSize = m_pTexture->getContentSizeInPixels();
    CCDirector* director = CCDirector::sharedDirector();
    CCSize winSize = director->getWinSizeInPixels();
    if (winSize.width > 0 && winSize.height > 0)
    {
        // The director's projection, scaled so the window's extent covers the texture.
        director->setProjection(director->getProjection());
        // The scale cancels the squeeze of the window's extent into a texture-sized viewport, so
        // drawing keeps its pixel size. A window 960 pixels wide over a 256-wide texture gives
        // 3.75, and ortho bounds of plus or minus 1/3.75 scale drawing by 3.75.
        float widthRatio = winSize.width / texSize.width;
        float heightRatio = winSize.height / texSize.height;
        kmMat4 orthoMatrix;
        kmMat4OrthographicProjection(&orthoMatrix, -1.0f / widthRatio, 1.0f / widthRatio, -1.0f / heightRatio,
                                     1.0f / heightRatio, -1, 1);
        kmGLMatrixMode(KM_GL_MODELVIEW);
        kmGLMultMatrix(&orthoMatrix);
    }
    else
    {
        // No window yet: points map straight onto the texture.
        float scale = CC_CONTENT_SCALE_FACTOR();
        kmMat4 orthoMatrix;
        kmMat4OrthographicProjection(&orthoMatrix, 0, texSize.width / scale, 0, texSize.height / scale, -1024,
                                     1024);
        kmGLMatrixMode(KM_GL_PROJECTION);
        kmGLLoadMatrix(&orthoMatrix);
        kmGLMatrixMode(KM_GL_MODELVIEW);
        kmGLLoadIdentity();
        ccSetProjectionMatrixDirty();
    }
    // The viewport is the texture's used part, in pixels from its bottom-left corner.
    glViewport(0, 0, (GLsizei)texSize.width, (GLsizei)texSize.height);

    // The framebuffer bound now is the one end rebinds, so this pair can run inside another render
    // texture's begin/end.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_nOldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, m_uFBO);
}

void CCRenderTexture::beginWithClear(float r, float g, float b, float a)
{
    // Clears colour only; the depth and stencil values are unused.
    beginWithClear(r, g, b, a, 0, 0, GL_COLOR_BUFFER_BIT);
}

void CCRenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue)
{
    beginWithClear(r, g, b, a, depthValue, 0, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void CCRenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue)
{
    beginWithClear(r, g, b, a, depthValue, stencilValue,
                   GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void CCRenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                     GLbitfield flags)
{
    // Clears after begin, so the texture's buffers are cleared and not the screen's.
    begin();
    clearWith(flags, ccc4f(r, g, b, a), depthValue, stencilValue);
}

void CCRenderTexture::clearWith(GLbitfield flags, const ccColor4F& color, float depthValue, int stencilValue)
{
    ccGLFlushPendingDraws();
    GLfloat oldColor[4] = {0, 0, 0, 0};
    GLfloat oldDepth = 0;
    GLint oldStencil = 0;
    // Only the clear values of the buffers in flags are saved, set and restored, so the caller's
    // other clear values are left alone.
    if (flags & GL_COLOR_BUFFER_BIT)
    {
        glGetFloatv(GL_COLOR_CLEAR_VALUE, oldColor);
        glClearColor(color.r, color.g, color.b, color.a);
    }
    if (flags & GL_DEPTH_BUFFER_BIT)
    {
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &oldDepth);
        glClearDepthf(depthValue);
    }
    if (flags & GL_STENCIL_BUFFER_BIT)
    {
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &oldStencil);
        glClearStencil(stencilValue);
    }
    glClear(flags);
    if (flags & GL_COLOR_BUFFER_BIT)
    {
        glClearColor(oldColor[0], oldColor[1], oldColor[2], oldColor[3]);
    }
    if (flags & GL_DEPTH_BUFFER_BIT)
    {
        glClearDepthf(oldDepth);
    }
    if (flags & GL_STENCIL_BUFFER_BIT)
    {
        glClearStencil(oldStencil);
    }
}

void CCRenderTexture::end()
{
    ccGLFlushPendingDraws();
    if (!m_pTexture)
    {
        return;
    }
    // Undoes begin in reverse: framebuffer, viewport, then both matrix stacks.
    glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)m_nOldFBO);
    glViewport(m_aOldViewport[0], m_aOldViewport[1], m_aOldViewport[2], m_aOldViewport[3]);
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPopMatrix();
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPopMatrix();
    ccSetProjectionMatrixDirty();
}

void CCRenderTexture::clear(float r, float g, float b, float a)
{
    beginWithClear(r, g, b, a);
    end();
}

void CCRenderTexture::clearDepth(float depthValue)
{
    begin();
    // Clears depth only, so the colour passed has no effect.
    clearWith(GL_DEPTH_BUFFER_BIT, m_sClearColor, depthValue, 0);
    end();
}

void CCRenderTexture::clearStencil(int stencilValue)
{
    // Inside begin/end, so it is the texture's stencil that is cleared, not the screen's.
    begin();
    clearWith(GL_STENCIL_BUFFER_BIT, m_sClearColor, 0, stencilValue);
    end();
}

void CCRenderTexture::visit(NodeVisitor* visitor)
{
    if (!m_bVisible)
    {
        return;
    }
    kmGLPushMatrix();
    transform();
    // Only the sprite is drawn to the screen; the other children reach the texture through draw
    // when auto draw is on.
    if (m_pSprite)
    {
        m_pSprite->visit(visitor);
    }
    draw(visitor);
    kmGLPopMatrix();
    m_uOrderOfArrival = 0;
}

void CCRenderTexture::draw(NodeVisitor* visitor)
{
    // With auto draw off, children get into the texture only when the caller draws them between
    // begin and end.
    if (!m_bAutoDraw || !m_pTexture)
    {
        return;
    }
    begin();
    // Stored flags of 0 leave the texture's previous content, and the children are drawn over it.
    if (m_uClearFlags)
    {
        clearWith(m_uClearFlags, m_sClearColor, m_fClearDepth, m_nClearStencil);
    }
    sortAllChildren();
    if (m_pChildren)
    {
        // Read through the array each step: a child's visit may change the list.
        for (unsigned int i = 0; i < m_pChildren->data->num; i++)
        {
            CCNode* child = static_cast<CCNode*>(m_pChildren->data->arr[i]);
            // The sprite that shows the texture is not drawn into it.
            if (child != m_pSprite)
            {
                child->visit(visitor);
            }
        }
    }
    end();
}

CCImage* CCRenderTexture::newCCImage(bool flipImage)
{
    ccGLFlushPendingDraws();
    if (!m_pTexture || !m_uFBO)
    {
        return NULL;
    }
    // Reads the content size, not the padded texture size. Each pixel is 4 bytes, since pixels are
    // read as RGBA bytes whatever the texture's format.
    const CCSize& size = m_pTexture->getContentSizeInPixels();
    int width = (int)size.width;
    int height = (int)size.height;
    size_t rowBytes = (size_t)width * 4;
    std::vector<GLubyte> pixels(rowBytes * height);

    GLint oldFBO = 0;
    GLint oldPack = 4;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFBO);
    glGetIntegerv(GL_PACK_ALIGNMENT, &oldPack);
    glBindFramebuffer(GL_FRAMEBUFFER, m_uFBO);
    // Pack alignment 1 reads rows with no padding, matching rowBytes. The old alignment and
    // framebuffer are restored right after the read.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, oldPack);
    glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)oldFBO);

    if (flipImage)
    {
        std::vector<GLubyte> row(rowBytes);
        // GL gives the bottom row first, and swapping rows from both ends puts the top row first.
        // A height of 5 swaps rows 0 and 4, then 1 and 3, and leaves row 2.
        for (int top = 0, bottom = height - 1; top < bottom; top++, bottom--)
        {
            memcpy(row.data(), &pixels[top * rowBytes], rowBytes);
            memcpy(&pixels[top * rowBytes], &pixels[bottom * rowBytes], rowBytes);
            memcpy(&pixels[bottom * rowBytes], row.data(), rowBytes);
        }
    }

    // Not autoreleased: the caller owns the returned image and must release it, as saveToFile
    // does.
    CCImage* image = new CCImage();
    if (!image->initWithImageData(pixels.data(), (int)pixels.size(), CCImage::kFmtRawData, width, height, 8))
    {
        image->release();
        return NULL;
    }
    return image;
}

bool CCRenderTexture::saveToFile(const char* fileName)
{
    if (!fileName)
    {
        return false;
    }
    // Chooses JPEG for .jpg or .jpeg in any case and PNG otherwise. The two-argument version then
    // rejects a PNG name not ending in .png, so "shot" with no extension fails.
    std::string ext = lowerExtension(fileName);
    return saveToFile(fileName, (ext == ".jpg" || ext == ".jpeg") ? kCCImageFormatJPEG : kCCImageFormatPNG);
}

bool CCRenderTexture::saveToFile(const char* fileName, tCCImageFormat format)
{
    CCAssert(format == kCCImageFormatJPEG || format == kCCImageFormatPNG,
             "the image can only be saved as JPG or PNG format");
    // The name is joined to the writable folder below, so absolute names and ".." parts are
    // refused.
    if (!fileName || !isNameInsideFolder(fileName))
    {
        CCLOG("cocos2d: CCRenderTexture: cannot save to \"%s\": not a name inside the writable folder",
              fileName ? fileName : "");
        return false;
    }
    std::string ext = lowerExtension(fileName);
    bool extIsJpeg = ext == ".jpg" || ext == ".jpeg";
    // Format and extension must agree, compared case-insensitively: JPEG needs .jpg or .jpeg, and
    // PNG needs .png. E.g. "a.PNG" passes as PNG, and "a.png" fails as JPEG.
    if ((format == kCCImageFormatJPEG) != extIsJpeg || (format == kCCImageFormatPNG && ext != ".png"))
    {
        CCLOG("cocos2d: CCRenderTexture: cannot save \"%s\": the name does not match the %s format", fileName,
              format == kCCImageFormatJPEG ? "JPEG" : "PNG");
        return false;
    }

    // Flipped so that the file's first row is the image's top.
    CCImage* image = newCCImage(true);
    if (!image)
    {
        return false;
    }
    std::string fullPath = CCFileUtils::sharedFileUtils()->getWritablePath() + fileName;
    // The colour as it shows over black: the pixels are premultiplied.
    bool ok = image->saveToFile(fullPath.c_str(), true);
    image->release();
    if (!ok)
    {
        CCLOG("cocos2d: CCRenderTexture: could not save %s", fullPath.c_str());
    }
    return ok;
}

NS_CC_END
