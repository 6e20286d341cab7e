#ifndef __MISC_NODES_CCRENDER_TEXTURE_H__
#define __MISC_NODES_CCRENDER_TEXTURE_H__

#include "base_nodes/CCNode.h"
#include "sprite_nodes/CCSprite.h"
#include "textures/CCTexture2D.h"
#include "CCGL.h"

NS_CC_BEGIN

class CCImage;

// File formats saveToFile can be asked for.
typedef enum eImageFormat
{
    kCCImageFormatJPEG = 0,
    kCCImageFormatPNG = 1,
} tCCImageFormat;

/**
 * A texture that nodes are drawn into, shown through a sprite (getSprite) that is also the render
 * texture's first child. Between begin() and end() everything drawn goes into the texture, the
 * world's coordinates mapped onto it as they map onto the screen (one point per pixel at content
 * scale 1, origin at the bottom left). end() binds again whatever framebuffer was bound when
 * begin() ran, and restores the viewport and the matrices.
 *
 * With auto draw on, each visit first draws the render texture's other children into the texture
 * (after clearing it with the clear flags), so the texture follows them every frame.
 */
class CC_DLL CCRenderTexture : public CCNode
{
public:
    CCRenderTexture();
    virtual ~CCRenderTexture();

    // Width and height in points. The depth/stencil format is a GL renderbuffer format (0: none;
    // CC_GL_DEPTH24_STENCIL8 for both, GL_STENCIL_INDEX8 or GL_DEPTH_COMPONENT16 for one). NULL
    // when the texture or its framebuffer cannot be made.
    static CCRenderTexture* create(int w, int h, CCTexture2DPixelFormat eFormat, GLuint uDepthStencilFormat);
    static CCRenderTexture* create(int w, int h, CCTexture2DPixelFormat eFormat);
    // RGBA8888, no depth or stencil.
    static CCRenderTexture* create(int w, int h);

    bool initWithWidthAndHeight(int w, int h, CCTexture2DPixelFormat eFormat);
    bool initWithWidthAndHeight(int w, int h, CCTexture2DPixelFormat eFormat, GLuint uDepthStencilFormat);

    // Starts drawing into the texture.
    void begin();
    // begin(), then clears the texture to the colour (and depth, and stencil).
    void beginWithClear(float r, float g, float b, float a);
    void beginWithClear(float r, float g, float b, float a, float depthValue);
    void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue);
    // Stops drawing into the texture.
    void end();

    // Clears the texture's colour / depth / stencil outside begin() and end().
    void clear(float r, float g, float b, float a);
    void clearDepth(float depthValue);
    void clearStencil(int stencilValue);

    // Shows the sprite, then draws (see draw); the visitor is handed on, never asked about this node.
    virtual void visit(NodeVisitor* visitor = NULL);
    // With auto draw: clears with the clear flags and draws the children other than the sprite
    // into the texture, handing them the visitor.
    virtual void draw(NodeVisitor* visitor = NULL);

    /**
     * A new image (the caller releases it) of the texture's content, rows from the top when
     * flipImage is true (as image files store them) or from the bottom. NULL on failure.
     */
    CCImage* newCCImage(bool flipImage = true);

    /**
     * Writes the content into the writable folder under fileName. The format follows the name's
     * extension; only PNG files can be written. False (and a log line) on failure, also for names
     * that would leave the folder.
     */
    bool saveToFile(const char* fileName);
    // As above; the format asked for must agree with the name's extension.
    bool saveToFile(const char* fileName, tCCImageFormat format);

    // GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT and GL_STENCIL_BUFFER_BIT, as auto draw clears.
    unsigned int getClearFlags() const { return m_uClearFlags; }
    void setClearFlags(unsigned int uClearFlags) { m_uClearFlags = uClearFlags; }
    const ccColor4F& getClearColor() const { return m_sClearColor; }
    void setClearColor(const ccColor4F& clearColor) { m_sClearColor = clearColor; }
    float getClearDepth() const { return m_fClearDepth; }
    void setClearDepth(float fClearDepth) { m_fClearDepth = fClearDepth; }
    int getClearStencil() const { return m_nClearStencil; }
    void setClearStencil(int fClearStencil) { m_nClearStencil = fClearStencil; }
    bool isAutoDraw() const { return m_bAutoDraw; }
    void setAutoDraw(bool bAutoDraw) { m_bAutoDraw = bAutoDraw; }

    // The sprite that shows the texture (retained).
    CCSprite* getSprite() { return m_pSprite; }
    void setSprite(CCSprite* pSprite);

    // The framebuffer the texture is attached to.
    GLuint getFramebuffer() const { return m_uFBO; }

protected:
    void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                        GLbitfield flags);
    // Clears the bound framebuffer with the given values, keeping the clear values GL had.
    void clearWith(GLbitfield flags, const ccColor4F& color, float depthValue, int stencilValue);
    void releaseGLObjects();

    GLuint m_uFBO;
    GLuint m_uDepthRenderBufffer;
    GLint m_nOldFBO;
    GLint m_aOldViewport[4];
    CCTexture2D* m_pTexture;
    CCSprite* m_pSprite;
    GLenum m_ePixelFormat;

    GLbitfield m_uClearFlags;
    ccColor4F m_sClearColor;
    GLclampf m_fClearDepth;
    GLint m_nClearStencil;
    bool m_bAutoDraw;
};

NS_CC_END

#endif
