#include "CCClippingNode.h"
#include "shaders/ccGLStateCache.h"
#include "misc_nodes/CCNodeVisiting.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "kazmath/GL/matrix.h"

NS_CC_BEGIN

namespace
{
// Stencil bit of the innermost clipping node being drawn, -1 when none is.
GLint s_layer = -1;

// The alpha test has to be done by the program on GL ES 2.0: the stencil and all its
// descendants get the program that discards fragments at or below the threshold.
void setProgramRecursively(CCNode* node, CCGLProgram* program)
{
    node->setShaderProgram(program);
    CCArray* children = node->getChildren();
    if (!children)
    {
        return;
    }
    CCObject* child = NULL;
    CCARRAY_FOREACH(children, child)
    {
        setProgramRecursively(static_cast<CCNode*>(child), program);
    }
}

struct StencilState
{
    GLboolean enabled;
    GLint writeMask;
    GLint func;
    GLint ref;
    GLint valueMask;
    GLint fail;
    GLint passDepthFail;
    GLint passDepthPass;

    void save()
    {
        enabled = glIsEnabled(GL_STENCIL_TEST);
        glGetIntegerv(GL_STENCIL_WRITEMASK, &writeMask);
        glGetIntegerv(GL_STENCIL_FUNC, &func);
        glGetIntegerv(GL_STENCIL_REF, &ref);
        glGetIntegerv(GL_STENCIL_VALUE_MASK, &valueMask);
        glGetIntegerv(GL_STENCIL_FAIL, &fail);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &passDepthFail);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &passDepthPass);
    }

    void restore() const
    {
        glStencilFunc((GLenum)func, ref, (GLuint)valueMask);
        glStencilOp((GLenum)fail, (GLenum)passDepthFail, (GLenum)passDepthPass);
        glStencilMask((GLuint)writeMask);
        if (!enabled)
        {
            glDisable(GL_STENCIL_TEST);
        }
    }
};
} // namespace

CCClippingNode::CCClippingNode() : m_pStencil(NULL), m_fAlphaThreshold(1.0f), m_bInverted(false) {}

CCClippingNode::~CCClippingNode()
{
    CC_SAFE_RELEASE(m_pStencil);
}

CCClippingNode* CCClippingNode::create()
{
    CCClippingNode* pRet = new CCClippingNode();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->init())
    {
        return pRet;
    }
    return NULL;
}

CCClippingNode* CCClippingNode::create(CCNode* pStencil)
{
    CCClippingNode* pRet = new CCClippingNode();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->init(pStencil))
    {
        return pRet;
    }
    return NULL;
}

bool CCClippingNode::init()
{
    return init(NULL);
}

bool CCClippingNode::init(CCNode* pStencil)
{
    if (!CCNode::init())
    {
        return false;
    }
    setStencil(pStencil);
    m_fAlphaThreshold = 1.0f;
    m_bInverted = false;
    return true;
}

void CCClippingNode::onEnter()
{
    CCNode::onEnter();
    if (m_pStencil)
    {
        m_pStencil->onEnter();
    }
}

void CCClippingNode::onEnterTransitionDidFinish()
{
    CCNode::onEnterTransitionDidFinish();
    if (m_pStencil)
    {
        m_pStencil->onEnterTransitionDidFinish();
    }
}

void CCClippingNode::onExitTransitionDidStart()
{
    if (m_pStencil)
    {
        m_pStencil->onExitTransitionDidStart();
    }
    CCNode::onExitTransitionDidStart();
}

void CCClippingNode::onExit()
{
    if (m_pStencil)
    {
        m_pStencil->onExit();
    }
    CCNode::onExit();
}

void CCClippingNode::visit(NodeVisitor* visitor)
{
    if (!m_bVisible)
    {
        return;
    }

    // Asked of the framebuffer drawn into now: a render texture may have no stencil.
    GLint stencilBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    if (stencilBits < 1)
    {
        static bool s_warned = false;
        if (!s_warned)
        {
            CCLOG("Stencil buffer is not enabled.");
            s_warned = true;
        }
        ccVisitNodeUnasked(this, visitor);
        return;
    }

    if (!m_pStencil || !m_pStencil->isVisible())
    {
        // Nothing is inside the stencil: all is outside.
        if (m_bInverted)
        {
            ccVisitNodeUnasked(this, visitor);
        }
        return;
    }

    if (s_layer + 1 >= stencilBits)
    {
        static bool s_warnedNesting = false;
        if (!s_warnedNesting)
        {
            CCLOG("Nesting more than %d stencils is not supported. Everything will be drawn without stencil "
                  "for "
                  "this node and its childs.",
                  (int)stencilBits);
            s_warnedNesting = true;
        }
        ccVisitNodeUnasked(this, visitor);
        return;
    }

    s_layer++;
    const GLint maskLayer = 1 << s_layer;
    // This node's bit and the bits of the clipping nodes it is drawn inside.
    const GLint maskLayerAndBelow = maskLayer | (maskLayer - 1);

    ccGLFlushPendingDraws();
    StencilState saved;
    saved.save();
    GLboolean depthWrite = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);

    glEnable(GL_STENCIL_TEST);
    glStencilMask((GLuint)maskLayer);
    glDepthMask(GL_FALSE);

    // Start with this node's bit cleared everywhere (set, inverted); the write mask keeps the
    // outer clipping nodes' bits.
    GLint clearValue = 0;
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &clearValue);
    glClearStencil(m_bInverted ? maskLayer : 0);
    glClear(GL_STENCIL_BUFFER_BIT);
    glClearStencil(clearValue);

    // The stencil never reaches the colour buffer; where it draws, the bit flips.
    glStencilFunc(GL_NEVER, maskLayer, (GLuint)maskLayer);
    glStencilOp(m_bInverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);

    if (m_fAlphaThreshold < 1.0f)
    {
        CCGLProgram* program =
            CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColorAlphaTest);
        if (program)
        {
            program->use();
            program->setUniformLocationWith1f(program->getUniformLocationForName(kCCUniformAlphaTestValue),
                                              m_fAlphaThreshold);
            setProgramRecursively(m_pStencil, program);
        }
    }

    kmGLPushMatrix();
    transform();
    m_pStencil->visit(visitor);
    kmGLPopMatrix();

    ccGLFlushPendingDraws();
    glDepthMask(depthWrite);

    // Children show only where this bit and every outer one are set.
    glStencilFunc(GL_EQUAL, maskLayerAndBelow, (GLuint)maskLayerAndBelow);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);

    ccVisitNodeUnasked(this, visitor);

    ccGLFlushPendingDraws();
    saved.restore();
    s_layer--;
}

CCNode* CCClippingNode::getStencil() const
{
    return m_pStencil;
}

void CCClippingNode::setStencil(CCNode* pStencil)
{
    if (pStencil == m_pStencil)
    {
        return;
    }
    CC_SAFE_RETAIN(pStencil);
    // A stencil swapped while on stage leaves and enters with it, so its actions keep running.
    if (m_bRunning && m_pStencil)
    {
        m_pStencil->onExit();
    }
    CC_SAFE_RELEASE(m_pStencil);
    m_pStencil = pStencil;
    if (m_bRunning && m_pStencil)
    {
        m_pStencil->onEnter();
    }
}

GLfloat CCClippingNode::getAlphaThreshold() const
{
    return m_fAlphaThreshold;
}

void CCClippingNode::setAlphaThreshold(GLfloat fAlphaThreshold)
{
    m_fAlphaThreshold = fAlphaThreshold;
}

bool CCClippingNode::isInverted() const
{
    return m_bInverted;
}

void CCClippingNode::setInverted(bool bInverted)
{
    m_bInverted = bInverted;
}

NS_CC_END
