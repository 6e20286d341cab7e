/*
 * Implements the layer family. CCLayer routes touch, accelerometer and keypad input to itself or
 * to a registered script handler, but only while it is running: onEnter registers with the
 * director's dispatchers and onExit undoes it, and setters made while not running only store the
 * flag. CCLayerRGBA keeps a real colour and opacity beside displayed ones, which may take in the
 * parent's values and pass them on to children. CCLayerColor turns the displayed values into four
 * vertex colours, refreshed by updateColor after each change, and draws its content rectangle as a
 * triangle strip; CCLayerGradient overrides those vertex colours to blend a start and an end
 * colour along a vector. CCLayerMultiplex keeps a list of layers and shows exactly one of them, at
 * index m_nEnabledLayer, as its child.
 */
#include "CCLayer.h"
#include "CCAccelerometer.h"
#include "CCDirector.h"
#include "keypad_dispatcher/CCKeypadDispatcher.h"
#include "script_support/CCScriptSupport.h"
#include "touch_dispatcher/CCTouchDispatcher.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "support/CCPointExtension.h"

NS_CC_BEGIN

// -- CCLayer ---------------------------------------------------------------------------------

CCLayer::CCLayer()
    : m_bTouchEnabled(false), m_bAccelerometerEnabled(false), m_bKeypadEnabled(false),
      m_pScriptTouchHandlerEntry(NULL), m_pScriptKeypadHandlerEntry(NULL),
      m_pScriptAccelerateHandlerEntry(NULL), m_nTouchPriority(0), m_eTouchMode(kCCTouchesAllAtOnce)
{
    // With the anchor ignored for position, the position places the layer's origin; the centred
    // anchor still serves rotation and scaling.
    m_bIgnoreAnchorPointForPosition = true;
    setAnchorPoint(ccp(0.5f, 0.5f));
}

CCLayer::~CCLayer()
{
    unregisterScriptTouchHandler();
    unregisterScriptKeypadHandler();
    unregisterScriptAccelerateHandler();
}

bool CCLayer::init()
{
    // A plain layer covers the whole window, taking its size in points from the director.
    setContentSize(CCDirector::sharedDirector()->getWinSize());
    return true;
}

CCLayer* CCLayer::create()
{
    CCLayer* pRet = new CCLayer();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->init())
    {
        return pRet;
    }
    // The object is already in the autorelease pool, so returning NULL here leaves its freeing to
    // the pool.
    return NULL;
}

// -- Touches ---------------------------------------------------------------------------------

void CCLayer::registerWithTouchDispatcher()
{
    // The dispatcher may be NULL, so each branch that uses it checks first.
    CCTouchDispatcher* pDispatcher = CCDirector::sharedDirector()->getTouchDispatcher();

    // A script handler's settings replace the layer's own touch mode and priority entirely.
    if (m_pScriptTouchHandlerEntry)
    {
        // Multi-touch scripts get whole touch sets through ccTouches*, at priority 0.
        if (m_pScriptTouchHandlerEntry->isMultiTouches())
        {
            if (pDispatcher)
            {
                pDispatcher->addStandardDelegate(this, 0);
            }
        }
        else if (m_pScriptTouchHandlerEntry->getUseLayerDispatchMode())
        {
            // Through the scene tree: what is drawn on top is touched first.
            registerNodeTouchHandler(this, m_pScriptTouchHandlerEntry->getPriority(),
                                     m_pScriptTouchHandlerEntry->getSwallowsTouches());
        }
        else if (pDispatcher)
        {
            // One touch at a time, with the script's priority and swallowing choice.
            pDispatcher->addTargetedDelegate(this, m_pScriptTouchHandlerEntry->getPriority(),
                                             m_pScriptTouchHandlerEntry->getSwallowsTouches());
        }
        // Returning here keeps the layer's own mode from registering a second time.
        return;
    }

    // All-at-once mode ignores m_nTouchPriority and always registers at priority 0.
    if (m_eTouchMode == kCCTouchesAllAtOnce)
    {
        if (pDispatcher)
        {
            pDispatcher->addStandardDelegate(this, 0);
        }
    }
    else
    {
        // One-by-one mode goes through the scene tree and always swallows the touches it claims.
        registerNodeTouchHandler(this, m_nTouchPriority, true);
    }
}

void CCLayer::unregisterTouches()
{
    // Registration may have used either path, so both are removed.
    unregisterNodeTouchHandler();
    if (CCTouchDispatcher* pDispatcher = CCDirector::sharedDirector()->getTouchDispatcher())
    {
        pDispatcher->removeDelegate(this);
    }
}

void CCLayer::registerScriptTouchHandler(int nHandler, bool bIsMultiTouches, int nPriority,
                                         bool bSwallowsTouches, bool bUseLayerDispatchMode)
{
    // Any earlier entry is released first, so a layer holds at most one touch script handler.
    unregisterScriptTouchHandler();
    m_pScriptTouchHandlerEntry = CCTouchScriptHandlerEntry::create(nHandler, bIsMultiTouches, nPriority,
                                                                   bSwallowsTouches, bUseLayerDispatchMode);
    // The entry is kept alive until unregisterScriptTouchHandler or the destructor releases it.
    m_pScriptTouchHandlerEntry->retain();
}

void CCLayer::unregisterScriptTouchHandler(void)
{
    // Releases and clears the entry; with no entry this does nothing, so calling it twice is
    // harmless.
    CC_SAFE_RELEASE_NULL(m_pScriptTouchHandlerEntry);
}

int CCLayer::excuteScriptTouchHandler(int nEventType, CCTouch* pTouch)
{
    CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    // With no script engine the touch counts as not handled (0).
    return pEngine ? pEngine->executeLayerTouchEvent(this, nEventType, pTouch) : 0;
}

int CCLayer::excuteScriptTouchHandler(int nEventType, CCSet* pTouches)
{
    CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    return pEngine ? pEngine->executeLayerTouchesEvent(this, nEventType, pTouches) : 0;
}

bool CCLayer::isTouchEnabled()
{
    return m_bTouchEnabled;
}

void CCLayer::setTouchEnabled(bool enabled)
{
    // Returning on an unchanged value keeps the layer from registering with a dispatcher twice.
    if (m_bTouchEnabled == enabled)
    {
        return;
    }
    m_bTouchEnabled = enabled;
    // While not running, only the flag changes; onEnter registers and onExit unregisters later.
    if (m_bRunning)
    {
        if (enabled)
        {
            registerWithTouchDispatcher();
        }
        else
        {
            unregisterTouches();
        }
    }
}

void CCLayer::setTouchMode(ccTouchesMode mode)
{
    if (m_eTouchMode != mode)
    {
        m_eTouchMode = mode;
        if (m_bTouchEnabled)
        {
            // Toggling off and on re-registers with the new mode, because registration happens
            // only through setTouchEnabled and onEnter.
            setTouchEnabled(false);
            setTouchEnabled(true);
        }
    }
}

int CCLayer::getTouchMode()
{
    return m_eTouchMode;
}

void CCLayer::setTouchPriority(int priority)
{
    if (m_nTouchPriority != priority)
    {
        m_nTouchPriority = priority;
        if (m_bTouchEnabled)
        {
            setTouchEnabled(false);
            // Same re-registration as for a mode change, so the new priority takes effect at once.
            setTouchEnabled(true);
        }
    }
}

int CCLayer::getTouchPriority()
{
    return m_nTouchPriority;
}

bool CCLayer::ccTouchPreDispatch(CCTouch* pTouch, CCEvent* pEvent, int phase)
{
    CC_UNUSED_PARAM(pEvent);
    // A layer made without a script engine never asks one: its children come first.
    if (m_eScriptType == kScriptTypeNone)
    {
        return true;
    }
    CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    // A script layer lets its children go first only when an engine exists and its pre-touch
    // handler returns nonzero.
    return pEngine != NULL && pEngine->executeLayerPreTouchEvent(this, phase, pTouch) != 0;
}

bool CCLayer::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent)
{
    if (kScriptTypeNone != m_eScriptType)
    {
        // The script's nonzero result claims the touch, so later moved/ended events reach this
        // layer.
        return excuteScriptTouchHandler(CCTOUCHBEGAN, pTouch) != 0;
    }
    CC_UNUSED_PARAM(pTouch);
    CC_UNUSED_PARAM(pEvent);
    // A C++ layer in one-by-one mode must override this; the assert fires in debug builds, and
    // release builds claim the touch.
    CCAssert(false, "Layer#ccTouchBegan override me");
    return true;
}

void CCLayer::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    if (kScriptTypeNone != m_eScriptType)
    {
        excuteScriptTouchHandler(CCTOUCHMOVED, pTouch);
    }
}

void CCLayer::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    if (kScriptTypeNone != m_eScriptType)
    {
        excuteScriptTouchHandler(CCTOUCHENDED, pTouch);
    }
}

void CCLayer::ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    if (kScriptTypeNone != m_eScriptType)
    {
        excuteScriptTouchHandler(CCTOUCHCANCELLED, pTouch);
    }
}

void CCLayer::ccTouchesBegan(CCSet* pTouches, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    if (kScriptTypeNone != m_eScriptType)
    {
        excuteScriptTouchHandler(CCTOUCHBEGAN, pTouches);
    }
}

void CCLayer::ccTouchesMoved(CCSet* pTouches, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    if (kScriptTypeNone != m_eScriptType)
    {
        excuteScriptTouchHandler(CCTOUCHMOVED, pTouches);
    }
}

void CCLayer::ccTouchesEnded(CCSet* pTouches, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    if (kScriptTypeNone != m_eScriptType)
    {
        excuteScriptTouchHandler(CCTOUCHENDED, pTouches);
    }
}

void CCLayer::ccTouchesCancelled(CCSet* pTouches, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    if (kScriptTypeNone != m_eScriptType)
    {
        excuteScriptTouchHandler(CCTOUCHCANCELLED, pTouches);
    }
}

// -- Accelerometer ---------------------------------------------------------------------------

bool CCLayer::isAccelerometerEnabled()
{
    return m_bAccelerometerEnabled;
}

void CCLayer::setAccelerometerEnabled(bool enabled)
{
    if (enabled == m_bAccelerometerEnabled)
    {
        return;
    }
    m_bAccelerometerEnabled = enabled;
    if (m_bRunning)
    {
        if (CCAccelerometer* pAccelerometer = CCDirector::sharedDirector()->getAccelerometer())
        {
            // The accelerometer has a single delegate, so enabling it here takes it over from any
            // other layer.
            pAccelerometer->setDelegate(enabled ? this : NULL);
        }
    }
}

void CCLayer::setAccelerometerInterval(double interval)
{
    // The interval is applied only while enabled and running, and is not stored for later.
    if (m_bAccelerometerEnabled && m_bRunning)
    {
        if (CCAccelerometer* pAccelerometer = CCDirector::sharedDirector()->getAccelerometer())
        {
            pAccelerometer->setAccelerometerInterval((float)interval);
        }
    }
}

void CCLayer::didAccelerate(CCAcceleration* pAccelerationValue)
{
    // Only script layers forward the reading; C++ layers override didAccelerate instead.
    if (kScriptTypeNone != m_eScriptType)
    {
        if (CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine())
        {
            pEngine->executeAccelerometerEvent(this, pAccelerationValue);
        }
    }
}

void CCLayer::registerScriptAccelerateHandler(int nHandler)
{
    unregisterScriptAccelerateHandler();
    m_pScriptAccelerateHandlerEntry = CCScriptHandlerEntry::create(nHandler);
    m_pScriptAccelerateHandlerEntry->retain();
}

void CCLayer::unregisterScriptAccelerateHandler(void)
{
    CC_SAFE_RELEASE_NULL(m_pScriptAccelerateHandlerEntry);
}

// -- Keypad ----------------------------------------------------------------------------------

bool CCLayer::isKeypadEnabled()
{
    return m_bKeypadEnabled;
}

void CCLayer::setKeypadEnabled(bool enabled)
{
    if (enabled == m_bKeypadEnabled)
    {
        return;
    }
    m_bKeypadEnabled = enabled;
    if (m_bRunning)
    {
        if (CCKeypadDispatcher* pDispatcher = CCDirector::sharedDirector()->getKeypadDispatcher())
        {
            if (enabled)
            {
                pDispatcher->addDelegate(this);
            }
            else
            {
                pDispatcher->removeDelegate(this);
            }
        }
    }
}

void CCLayer::registerScriptKeypadHandler(int nHandler)
{
    unregisterScriptKeypadHandler();
    m_pScriptKeypadHandlerEntry = CCScriptHandlerEntry::create(nHandler);
    m_pScriptKeypadHandlerEntry->retain();
}

void CCLayer::unregisterScriptKeypadHandler(void)
{
    CC_SAFE_RELEASE_NULL(m_pScriptKeypadHandlerEntry);
}

void CCLayer::keyBackClicked(void)
{
    // Back clicks go to the script engine when a keypad handler is registered or the layer is
    // JavaScript.
    if (m_pScriptKeypadHandlerEntry || m_eScriptType == kScriptTypeJavascript)
    {
        if (CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine())
        {
            pEngine->executeLayerKeypadEvent(this, kTypeBackClicked);
        }
    }
}

void CCLayer::keyMenuClicked(void)
{
    if (m_pScriptKeypadHandlerEntry || m_eScriptType == kScriptTypeJavascript)
    {
        if (CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine())
        {
            pEngine->executeLayerKeypadEvent(this, kTypeMenuClicked);
        }
    }
}

// -- Stage -----------------------------------------------------------------------------------

void CCLayer::onEnter()
{
    CCDirector* pDirector = CCDirector::sharedDirector();

    // Touch registration happens before CCNode::onEnter enters the children; the accelerometer and
    // keypad follow after.
    if (m_bTouchEnabled)
    {
        registerWithTouchDispatcher();
    }

    CCNode::onEnter();

    if (m_bAccelerometerEnabled && pDirector->getAccelerometer())
    {
        pDirector->getAccelerometer()->setDelegate(this);
    }
    if (m_bKeypadEnabled && pDirector->getKeypadDispatcher())
    {
        pDirector->getKeypadDispatcher()->addDelegate(this);
    }
}

void CCLayer::onExit()
{
    CCDirector* pDirector = CCDirector::sharedDirector();

    // The node handler retains the layer: without this the layer could never be freed.
    if (m_bTouchEnabled)
    {
        // Both the node handler and the dispatcher delegate are removed, whichever one
        // registration used.
        unregisterTouches();
    }

    // Only the delegate it set itself: another layer may have taken the accelerometer since.
    if (m_bAccelerometerEnabled && pDirector->getAccelerometer() &&
        pDirector->getAccelerometer()->getDelegate() == this)
    {
        pDirector->getAccelerometer()->setDelegate(NULL);
    }
    if (m_bKeypadEnabled && pDirector->getKeypadDispatcher())
    {
        // Removed unconditionally while enabled, unlike the accelerometer, whose delegate is
        // cleared only if it is still this layer.
        pDirector->getKeypadDispatcher()->removeDelegate(this);
    }

    // The layer's own inputs are released before the children leave the stage.
    CCNode::onExit();
}

void CCLayer::onEnterTransitionDidFinish()
{
    // After a transition the layer takes the accelerometer again, in case another layer took it in
    // the meantime.
    if (m_bAccelerometerEnabled && CCDirector::sharedDirector()->getAccelerometer())
    {
        CCDirector::sharedDirector()->getAccelerometer()->setDelegate(this);
    }
    CCNode::onEnterTransitionDidFinish();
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
        // init resets the colour to opaque white with cascading off, whatever was set before.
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
    // Without cascading the displayed opacity is just the real one, and the parent is ignored.
    _displayedOpacity = _realOpacity = opacity;

    if (_cascadeOpacityEnabled)
    {
        // With cascading, the displayed value takes in the parent's and passes on to the children
        // through updateDisplayedOpacity.
        updateDisplayedOpacity(ccParentCascadeOpacity(m_pParent));
    }
}

void CCLayerRGBA::updateDisplayedOpacity(GLubyte parentOpacity)
{
    _displayedOpacity = ccCascadedOpacity(_realOpacity, parentOpacity);

    if (_cascadeOpacityEnabled)
    {
        // Children are reached only while cascading is on; otherwise they keep their last
        // displayed opacity.
        ccCascadeOpacityToChildren(m_pChildren, _displayedOpacity);
    }
}

bool CCLayerRGBA::isCascadeOpacityEnabled()
{
    return _cascadeOpacityEnabled;
}

void CCLayerRGBA::setCascadeOpacityEnabled(bool cascadeOpacityEnabled)
{
    // Only stores the flag: displayed values are recomputed at the next setOpacity or parent
    // update.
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
        // Same flow as setOpacity: parent colour in, displayed colour out to the children.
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
    // Until init, the layer has standard alpha blending, zero-size vertices and fully transparent
    // vertex colours.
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
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->init())
    {
        return pRet;
    }
    return NULL;
}

CCLayerColor* CCLayerColor::create(const ccColor4B& color, GLfloat width, GLfloat height)
{
    CCLayerColor* pLayer = new CCLayerColor();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pLayer->autorelease();
    if (pLayer->initWithColor(color, width, height))
    {
        return pLayer;
    }
    return NULL;
}

CCLayerColor* CCLayerColor::create(const ccColor4B& color)
{
    CCLayerColor* pLayer = new CCLayerColor();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pLayer->autorelease();
    if (pLayer->initWithColor(color))
    {
        return pLayer;
    }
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

    // Real and displayed values both start from the argument, so the layer shows its own colour
    // until a parent cascades.
    _displayedColor.r = _realColor.r = color.r;
    _displayedColor.g = _realColor.g = color.g;
    _displayedColor.b = _realColor.b = color.b;
    _displayedOpacity = _realOpacity = color.a;

    // Vertex 0 stays at the origin; setContentSize below fills in the other three.
    for (int i = 0; i < 4; i++)
    {
        m_pSquareVertices[i] = vertex2(0.0f, 0.0f);
    }

    // The colours are set before the size, and both come before the shader; draw uses all of them.
    updateColor();
    setContentSize(CCSizeMake(w, h));

    // The position-and-colour program draws the vertex colours without a texture.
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
    // Strip order is 0 (0,0), 1 (w,0), 2 (0,h), 3 (w,h); e.g. a 100×50 layer gets (0,0), (100,0),
    // (0,50), (100,50).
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
    // Only the width changes; the height is taken from the current content size.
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
        // Bytes become 0..1 floats for GL, e.g. a red of 128 gives 128/255 ≈ 0.502; all four
        // corners get the same colour.
        m_pSquareColors[i].r = _displayedColor.r / 255.0f;
        m_pSquareColors[i].g = _displayedColor.g / 255.0f;
        m_pSquareColors[i].b = _displayedColor.b / 255.0f;
        // The displayed opacity becomes the alpha of every corner, so it is blended by
        // m_tBlendFunc.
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

    // Only position and colour arrays are enabled; the layer sends no texture coordinates.
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color);

    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, m_pSquareVertices);
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, 0, m_pSquareColors);

    ccGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);

    // Four strip vertices make two triangles covering the content rectangle.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    CC_INCREMENT_GL_DRAWS(1);
}

void CCLayerColor::setColor(const ccColor3B& color)
{
    // The base class sets the colour, then the vertex colours are rebuilt to match it.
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
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pLayer->autorelease();
    if (pLayer->initWithColor(start, end))
    {
        return pLayer;
    }
    return NULL;
}

CCLayerGradient* CCLayerGradient::create(const ccColor4B& start, const ccColor4B& end, const CCPoint& v)
{
    CCLayerGradient* pLayer = new CCLayerGradient();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pLayer->autorelease();
    if (pLayer->initWithColor(start, end, v))
    {
        return pLayer;
    }
    return NULL;
}

CCLayerGradient* CCLayerGradient::create()
{
    CCLayerGradient* pRet = new CCLayerGradient();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->init())
    {
        return pRet;
    }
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
    // The end colour is stored here; the start colour becomes the layer's real colour through
    // CCLayerColor::initWithColor.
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
    // The base class fills solid colours first, so a zero vector leaves the layer in its start
    // colour.
    CCLayerColor::updateColor();

    float h = ccpLength(m_AlongVector);
    if (h == 0)
    {
        return;
    }

    // In corner coordinates (x, y) in [-1, 1], c = √2 is the farthest a corner lies from the
    // centre along any direction.
    float c = sqrtf(2.0f);
    CCPoint u = ccp(m_AlongVector.x / h, m_AlongVector.y / h);

    // Compressed interpolation stretches the vector so that the corners reach the end colours.
    if (m_bCompressedInterpolation)
    {
        // E.g. the default (0,-1): h2 = 1 and u becomes (0,-√2), so the bottom corners get weight
        // 0 (end colour) and the top ones 1 (start); without compression they would get 0.146 and
        // 0.854. A diagonal (0.707,0.707) gives h2·c = 1 and stays unchanged.
        float h2 = 1 / (fabsf(u.x) + fabsf(u.y));
        u = ccpMult(u, h2 * c);
    }

    // The layer's opacity scales both ends: start opacity 255 and layer opacity 128 give S.a ≈
    // 0.502.
    float opacityf = (float)_displayedOpacity / 255.0f;

    // The start takes the displayed colour, so a cascaded parent colour tints the start but not
    // the end.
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
    // Entries follow the vertex order of setContentSize: bottom-left, bottom-right, top-left,
    // top-right.
    for (int i = 0; i < 4; i++)
    {
        // Linear blend per channel: weight 1 gives the start colour, weight 0 the end colour.
        m_pSquareColors[i].r = E.r + (S.r - E.r) * weights[i];
        m_pSquareColors[i].g = E.g + (S.g - E.g) * weights[i];
        m_pSquareColors[i].b = E.b + (S.b - E.b) * weights[i];
        m_pSquareColors[i].a = E.a + (S.a - E.a) * weights[i];
    }
}

const ccColor3B& CCLayerGradient::getStartColor()
{
    // The start colour is the layer's real colour, not the displayed one.
    return _realColor;
}

void CCLayerGradient::setStartColor(const ccColor3B& color)
{
    // Going through setColor lets cascading and the vertex colour refresh apply to the start
    // colour.
    setColor(color);
}

void CCLayerGradient::setEndColor(const ccColor3B& color)
{
    m_endColor = color;
    // Each gradient setter rebuilds the corner colours at once, so the next draw shows the change.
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
    // Releasing the list drops its hold on every layer; a layer held by nothing else is freed.
    CC_SAFE_RELEASE(m_pLayers);
}

CCLayerMultiplex* CCLayerMultiplex::create(CCLayer* layer, ...)
{
    va_list args;
    va_start(args, layer);

    CCLayerMultiplex* pMultiplexLayer = new CCLayerMultiplex();
    // Unlike the other factories, this one autoreleases only after success and deletes directly on
    // failure.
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
    // The NULL ends the argument list, so the multiplex holds just this one layer.
    return CCLayerMultiplex::create(layer, NULL);
}

CCLayerMultiplex* CCLayerMultiplex::create()
{
    CCLayerMultiplex* pRet = new CCLayerMultiplex();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->init())
    {
        return pRet;
    }
    return NULL;
}

CCLayerMultiplex* CCLayerMultiplex::createWithArray(CCArray* arrayOfLayers)
{
    CCLayerMultiplex* pRet = new CCLayerMultiplex();
    // In the pool before init, so that an init stopped by a script error does not leak it.
    pRet->autorelease();
    if (pRet->initWithArray(arrayOfLayers))
    {
        return pRet;
    }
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
        // 5 is only the starting capacity; the array grows as layers are added.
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

    // The list is built here, so initWithLayers run on a multiplex that already has one replaces
    // its pointer without releasing the old list.
    m_pLayers = CCArray::createWithCapacity(5);
    m_pLayers->retain();

    CCLayer* l = layer;
    while (l)
    {
        m_pLayers->addObject(l);
        // Arguments are read until a NULL; the caller must end the list with NULL.
        l = va_arg(params, CCLayer*);
    }

    m_nEnabledLayer = 0;
    // With no layers, nothing is shown and m_nEnabledLayer still reads 0.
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
    // The capacity is at least 1, so an empty or NULL array still gives a list to add to.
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
    // Out-of-range indices and a multiplex without a list both give NULL instead of failing.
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
    // Debug builds assert on a bad index; release builds return and leave the current layer shown.
    CCAssert(next != NULL, "Invalid index in MultiplexLayer switchTo message");
    if (!next)
    {
        return;
    }

    // If the current slot is empty or holds a placeholder, there is nothing to remove.
    if (CCLayer* current = layerAt(m_nEnabledLayer))
    {
        // Removing with cleanup stops the old layer's actions and scheduled callbacks; it stays in
        // the list for a later switch back.
        removeChild(current, true);
    }

    m_nEnabledLayer = n;

    // Switching to the index already shown removes that layer and adds it again.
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
        // Replacing the slot drops the list's hold on the old layer, which is freed if nothing
        // else holds it.
        m_pLayers->replaceObjectAtIndex(m_nEnabledLayer, placeholder);
        // The list now holds the placeholder's only reference.
        placeholder->release();
    }

    m_nEnabledLayer = n;

    // The new layer becomes the child and the enabled index, just as in switchTo.
    addChild(next);
}

NS_CC_END
