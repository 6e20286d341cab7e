#include "CCLayer.h"
#include "CCDirector.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "support/CCPointExtension.h"

NS_CC_BEGIN

// -- CCLayer ---------------------------------------------------------------------------------

CCLayer::CCLayer()
{
    m_bIgnoreAnchorPointForPosition = true;
    setAnchorPoint(ccp(0.5f, 0.5f));
}

CCLayer::~CCLayer() {}

bool CCLayer::init()
{
    setContentSize(CCDirector::sharedDirector()->getWinSize());
    return true;
}

CCLayer* CCLayer::create()
{
    CCLayer* pRet = new CCLayer();
    if (pRet && pRet->init())
    {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

// -- CCLayerRGBA -----------------------------------------------------------------------------

CCLayerRGBA::CCLayerRGBA()
    : _displayedOpacity(255), _realOpacity(255), _displayedColor(ccWHITE), _realColor(ccWHITE),
      _cascadeOpacityEnabled(false), _cascadeColorEnabled(false)
{
}

CCLayerRGBA::~CCLayerRGBA() {}

bool CCLayerRGBA::init()
{
    if (CCLayer::init())
    {
        _displayedOpacity = _realOpacity = 255;
        _displayedColor = _realColor = ccWHITE;
        setCascadeOpacityEnabled(false);
        setCascadeColorEnabled(false);
        return true;
    }
    return false;
}

GLubyte CCLayerRGBA::getOpacity()
{
    return _realOpacity;
}

GLubyte CCLayerRGBA::getDisplayedOpacity()
{
    return _displayedOpacity;
}

void CCLayerRGBA::setOpacity(GLubyte opacity)
{
    _displayedOpacity = _realOpacity = opacity;

    if (_cascadeOpacityEnabled)
    {
        updateDisplayedOpacity(ccParentCascadeOpacity(m_pParent));
    }
}

void CCLayerRGBA::updateDisplayedOpacity(GLubyte parentOpacity)
{
    _displayedOpacity = ccCascadedOpacity(_realOpacity, parentOpacity);

    if (_cascadeOpacityEnabled)
    {
        ccCascadeOpacityToChildren(m_pChildren, _displayedOpacity);
    }
}

bool CCLayerRGBA::isCascadeOpacityEnabled()
{
    return _cascadeOpacityEnabled;
}

void CCLayerRGBA::setCascadeOpacityEnabled(bool cascadeOpacityEnabled)
{
    _cascadeOpacityEnabled = cascadeOpacityEnabled;
}

const ccColor3B& CCLayerRGBA::getColor()
{
    return _realColor;
}

const ccColor3B& CCLayerRGBA::getDisplayedColor()
{
    return _displayedColor;
}

void CCLayerRGBA::setColor(const ccColor3B& color)
{
    _displayedColor = _realColor = color;

    if (_cascadeColorEnabled)
    {
        updateDisplayedColor(ccParentCascadeColor(m_pParent));
    }
}

void CCLayerRGBA::updateDisplayedColor(const ccColor3B& parentColor)
{
    _displayedColor = ccCascadedColor(_realColor, parentColor);

    if (_cascadeColorEnabled)
    {
        ccCascadeColorToChildren(m_pChildren, _displayedColor);
    }
}

bool CCLayerRGBA::isCascadeColorEnabled()
{
    return _cascadeColorEnabled;
}

void CCLayerRGBA::setCascadeColorEnabled(bool cascadeColorEnabled)
{
    _cascadeColorEnabled = cascadeColorEnabled;
}

// -- CCLayerColor ----------------------------------------------------------------------------

CCLayerColor::CCLayerColor()
{
    m_tBlendFunc.src = GL_SRC_ALPHA;
    m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    for (int i = 0; i < 4; i++)
    {
        m_pSquareVertices[i] = vertex2(0.0f, 0.0f);
        m_pSquareColors[i] = ccc4f(0.0f, 0.0f, 0.0f, 0.0f);
    }
}

CCLayerColor::~CCLayerColor() {}

ccBlendFunc CCLayerColor::getBlendFunc()
{
    return m_tBlendFunc;
}

void CCLayerColor::setBlendFunc(ccBlendFunc var)
{
    m_tBlendFunc = var;
}

CCLayerColor* CCLayerColor::create()
{
    CCLayerColor* pRet = new CCLayerColor();
    if (pRet && pRet->init())
    {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

CCLayerColor* CCLayerColor::create(const ccColor4B& color, GLfloat width, GLfloat height)
{
    CCLayerColor* pLayer = new CCLayerColor();
    if (pLayer && pLayer->initWithColor(color, width, height))
    {
        pLayer->autorelease();
        return pLayer;
    }
    CC_SAFE_DELETE(pLayer);
    return NULL;
}

CCLayerColor* CCLayerColor::create(const ccColor4B& color)
{
    CCLayerColor* pLayer = new CCLayerColor();
    if (pLayer && pLayer->initWithColor(color))
    {
        pLayer->autorelease();
        return pLayer;
    }
    CC_SAFE_DELETE(pLayer);
    return NULL;
}

bool CCLayerColor::init()
{
    CCSize s = CCDirector::sharedDirector()->getWinSize();
    return initWithColor(ccc4(0, 0, 0, 0), s.width, s.height);
}

bool CCLayerColor::initWithColor(const ccColor4B& color, GLfloat w, GLfloat h)
{
    if (!CCLayer::init())
    {
        return false;
    }

    m_tBlendFunc.src = GL_SRC_ALPHA;
    m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;

    _displayedColor.r = _realColor.r = color.r;
    _displayedColor.g = _realColor.g = color.g;
    _displayedColor.b = _realColor.b = color.b;
    _displayedOpacity = _realOpacity = color.a;

    for (int i = 0; i < 4; i++)
    {
        m_pSquareVertices[i] = vertex2(0.0f, 0.0f);
    }

    updateColor();
    setContentSize(CCSizeMake(w, h));

    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionColor));
    return true;
}

bool CCLayerColor::initWithColor(const ccColor4B& color)
{
    CCSize s = CCDirector::sharedDirector()->getWinSize();
    return initWithColor(color, s.width, s.height);
}

void CCLayerColor::setContentSize(const CCSize& size)
{
    m_pSquareVertices[1].x = size.width;
    m_pSquareVertices[2].y = size.height;
    m_pSquareVertices[3].x = size.width;
    m_pSquareVertices[3].y = size.height;

    CCLayer::setContentSize(size);
}

void CCLayerColor::changeWidthAndHeight(GLfloat w, GLfloat h)
{
    setContentSize(CCSizeMake(w, h));
}

void CCLayerColor::changeWidth(GLfloat w)
{
    setContentSize(CCSizeMake(w, m_obContentSize.height));
}

void CCLayerColor::changeHeight(GLfloat h)
{
    setContentSize(CCSizeMake(m_obContentSize.width, h));
}

void CCLayerColor::updateColor()
{
    for (int i = 0; i < 4; i++)
    {
        m_pSquareColors[i].r = _displayedColor.r / 255.0f;
        m_pSquareColors[i].g = _displayedColor.g / 255.0f;
        m_pSquareColors[i].b = _displayedColor.b / 255.0f;
        m_pSquareColors[i].a = _displayedOpacity / 255.0f;
    }
}

void CCLayerColor::draw(NodeVisitor* visitor)
{
    CC_UNUSED_PARAM(visitor);
    // Without a program (no GL context when it was made) there is nothing to draw with.
    if (!m_pShaderProgram)
    {
        return;
    }

    CC_NODE_DRAW_SETUP();

    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color);

    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, m_pSquareVertices);
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, 0, m_pSquareColors);

    ccGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);

    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    CC_INCREMENT_GL_DRAWS(1);
}

void CCLayerColor::setColor(const ccColor3B& color)
{
    CCLayerRGBA::setColor(color);
    updateColor();
}

void CCLayerColor::setOpacity(GLubyte opacity)
{
    CCLayerRGBA::setOpacity(opacity);
    updateColor();
}

// A colour or opacity cascaded from the parent changes what is drawn too.
void CCLayerColor::updateDisplayedColor(const ccColor3B& parentColor)
{
    CCLayerRGBA::updateDisplayedColor(parentColor);
    updateColor();
}

void CCLayerColor::updateDisplayedOpacity(GLubyte parentOpacity)
{
    CCLayerRGBA::updateDisplayedOpacity(parentOpacity);
    updateColor();
}

// -- CCLayerGradient -------------------------------------------------------------------------

CCLayerGradient::CCLayerGradient()
    : m_startColor(ccBLACK), m_endColor(ccBLACK), m_cStartOpacity(255), m_cEndOpacity(255),
      m_AlongVector(ccp(0, -1)), m_bCompressedInterpolation(true)
{
}

CCLayerGradient* CCLayerGradient::create(const ccColor4B& start, const ccColor4B& end)
{
    CCLayerGradient* pLayer = new CCLayerGradient();
    if (pLayer && pLayer->initWithColor(start, end))
    {
        pLayer->autorelease();
        return pLayer;
    }
    CC_SAFE_DELETE(pLayer);
    return NULL;
}

CCLayerGradient* CCLayerGradient::create(const ccColor4B& start, const ccColor4B& end, const CCPoint& v)
{
    CCLayerGradient* pLayer = new CCLayerGradient();
    if (pLayer && pLayer->initWithColor(start, end, v))
    {
        pLayer->autorelease();
        return pLayer;
    }
    CC_SAFE_DELETE(pLayer);
    return NULL;
}

CCLayerGradient* CCLayerGradient::create()
{
    CCLayerGradient* pRet = new CCLayerGradient();
    if (pRet && pRet->init())
    {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

bool CCLayerGradient::init()
{
    return initWithColor(ccc4(0, 0, 0, 255), ccc4(0, 0, 0, 255));
}

bool CCLayerGradient::initWithColor(const ccColor4B& start, const ccColor4B& end)
{
    return initWithColor(start, end, ccp(0, -1));
}

bool CCLayerGradient::initWithColor(const ccColor4B& start, const ccColor4B& end, const CCPoint& v)
{
    m_endColor.r = end.r;
    m_endColor.g = end.g;
    m_endColor.b = end.b;

    m_cEndOpacity = end.a;
    m_cStartOpacity = start.a;
    m_AlongVector = v;

    m_bCompressedInterpolation = true;

    // The layer's own colour is the start colour; its own opacity stays full and scales both ends.
    return CCLayerColor::initWithColor(ccc4(start.r, start.g, start.b, 255));
}

void CCLayerGradient::updateColor()
{
    CCLayerColor::updateColor();

    float h = ccpLength(m_AlongVector);
    if (h == 0)
    {
        return;
    }

    float c = sqrtf(2.0f);
    CCPoint u = ccp(m_AlongVector.x / h, m_AlongVector.y / h);

    // Compressed interpolation stretches the vector so that the corners reach the end colours.
    if (m_bCompressedInterpolation)
    {
        float h2 = 1 / (fabsf(u.x) + fabsf(u.y));
        u = ccpMult(u, h2 * c);
    }

    float opacityf = (float)_displayedOpacity / 255.0f;

    ccColor4F S = {_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                   m_cStartOpacity * opacityf / 255.0f};

    ccColor4F E = {m_endColor.r / 255.0f, m_endColor.g / 255.0f, m_endColor.b / 255.0f,
                   m_cEndOpacity * opacityf / 255.0f};

    // Weight of the start colour at each corner, (x, y) in [-1, 1]: (c - x*u.x - y*u.y) / 2c.
    const float weights[4] = {
        (c + u.x + u.y) / (2.0f * c), // (-1, -1)
        (c - u.x + u.y) / (2.0f * c), // ( 1, -1)
        (c + u.x - u.y) / (2.0f * c), // (-1,  1)
        (c - u.x - u.y) / (2.0f * c), // ( 1,  1)
    };
    for (int i = 0; i < 4; i++)
    {
        m_pSquareColors[i].r = E.r + (S.r - E.r) * weights[i];
        m_pSquareColors[i].g = E.g + (S.g - E.g) * weights[i];
        m_pSquareColors[i].b = E.b + (S.b - E.b) * weights[i];
        m_pSquareColors[i].a = E.a + (S.a - E.a) * weights[i];
    }
}

const ccColor3B& CCLayerGradient::getStartColor()
{
    return _realColor;
}

void CCLayerGradient::setStartColor(const ccColor3B& color)
{
    setColor(color);
}

void CCLayerGradient::setEndColor(const ccColor3B& color)
{
    m_endColor = color;
    updateColor();
}

const ccColor3B& CCLayerGradient::getEndColor()
{
    return m_endColor;
}

void CCLayerGradient::setStartOpacity(GLubyte o)
{
    m_cStartOpacity = o;
    updateColor();
}

GLubyte CCLayerGradient::getStartOpacity()
{
    return m_cStartOpacity;
}

void CCLayerGradient::setEndOpacity(GLubyte o)
{
    m_cEndOpacity = o;
    updateColor();
}

GLubyte CCLayerGradient::getEndOpacity()
{
    return m_cEndOpacity;
}

void CCLayerGradient::setVector(const CCPoint& var)
{
    m_AlongVector = var;
    updateColor();
}

const CCPoint& CCLayerGradient::getVector()
{
    return m_AlongVector;
}

bool CCLayerGradient::isCompressedInterpolation()
{
    return m_bCompressedInterpolation;
}

void CCLayerGradient::setCompressedInterpolation(bool compress)
{
    m_bCompressedInterpolation = compress;
    updateColor();
}

// -- CCLayerMultiplex ------------------------------------------------------------------------

CCLayerMultiplex::CCLayerMultiplex() : m_nEnabledLayer(0), m_pLayers(NULL) {}

CCLayerMultiplex::~CCLayerMultiplex()
{
    CC_SAFE_RELEASE(m_pLayers);
}

CCLayerMultiplex* CCLayerMultiplex::create(CCLayer* layer, ...)
{
    va_list args;
    va_start(args, layer);

    CCLayerMultiplex* pMultiplexLayer = new CCLayerMultiplex();
    if (pMultiplexLayer && pMultiplexLayer->initWithLayers(layer, args))
    {
        pMultiplexLayer->autorelease();
        va_end(args);
        return pMultiplexLayer;
    }
    va_end(args);
    CC_SAFE_DELETE(pMultiplexLayer);
    return NULL;
}

CCLayerMultiplex* CCLayerMultiplex::createWithLayer(CCLayer* layer)
{
    return CCLayerMultiplex::create(layer, NULL);
}

CCLayerMultiplex* CCLayerMultiplex::create()
{
    CCLayerMultiplex* pRet = new CCLayerMultiplex();
    if (pRet && pRet->init())
    {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

CCLayerMultiplex* CCLayerMultiplex::createWithArray(CCArray* arrayOfLayers)
{
    CCLayerMultiplex* pRet = new CCLayerMultiplex();
    if (pRet && pRet->initWithArray(arrayOfLayers))
    {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

void CCLayerMultiplex::addLayer(CCLayer* layer)
{
    if (!layer)
    {
        return;
    }
    // A multiplex made empty (create()) gets its list with its first layer.
    if (!m_pLayers)
    {
        m_pLayers = CCArray::createWithCapacity(5);
        m_pLayers->retain();
    }
    m_pLayers->addObject(layer);
}

bool CCLayerMultiplex::initWithLayers(CCLayer* layer, va_list params)
{
    if (!CCLayer::init())
    {
        return false;
    }

    m_pLayers = CCArray::createWithCapacity(5);
    m_pLayers->retain();

    CCLayer* l = layer;
    while (l)
    {
        m_pLayers->addObject(l);
        l = va_arg(params, CCLayer*);
    }

    m_nEnabledLayer = 0;
    if (CCLayer* first = layerAt(0))
    {
        addChild(first);
    }
    return true;
}

bool CCLayerMultiplex::initWithArray(CCArray* arrayOfLayers)
{
    if (!CCLayer::init())
    {
        return false;
    }

    unsigned int count = arrayOfLayers ? arrayOfLayers->count() : 0;
    m_pLayers = CCArray::createWithCapacity(count > 0 ? count : 1);
    if (arrayOfLayers)
    {
        m_pLayers->addObjectsFromArray(arrayOfLayers);
    }
    m_pLayers->retain();

    m_nEnabledLayer = 0;
    if (CCLayer* first = layerAt(0))
    {
        addChild(first);
    }
    return true;
}

CCLayer* CCLayerMultiplex::layerAt(unsigned int n)
{
    if (!m_pLayers || n >= m_pLayers->count())
    {
        return NULL;
    }
    // A slot given up by switchToAndReleaseMe holds a placeholder that is no layer.
    return dynamic_cast<CCLayer*>(m_pLayers->objectAtIndex(n));
}

void CCLayerMultiplex::switchTo(unsigned int n)
{
    CCLayer* next = layerAt(n);
    CCAssert(next != NULL, "Invalid index in MultiplexLayer switchTo message");
    if (!next)
    {
        return;
    }

    if (CCLayer* current = layerAt(m_nEnabledLayer))
    {
        removeChild(current, true);
    }

    m_nEnabledLayer = n;

    addChild(next);
}

void CCLayerMultiplex::switchToAndReleaseMe(unsigned int n)
{
    CCLayer* next = layerAt(n);
    CCAssert(next != NULL && n != m_nEnabledLayer, "Invalid index in MultiplexLayer switchTo message");
    // Giving up the layer that would be shown next would leave nothing to show.
    if (!next || n == m_nEnabledLayer)
    {
        return;
    }

    if (CCLayer* current = layerAt(m_nEnabledLayer))
    {
        removeChild(current, true);
        // Keep the indices of the other layers: the slot stays, holding a placeholder.
        CCObject* placeholder = new CCObject();
        m_pLayers->replaceObjectAtIndex(m_nEnabledLayer, placeholder);
        placeholder->release();
    }

    m_nEnabledLayer = n;

    addChild(next);
}

NS_CC_END
