#ifndef __CCLAYER_H__
#define __CCLAYER_H__

#include "base_nodes/CCNode.h"
#include "CCProtocols.h"
#include "CCAccelerometerDelegate.h"
#include "cocoa/CCArray.h"
#include "keypad_dispatcher/CCKeypadDelegate.h"
#include "touch_dispatcher/CCTouchDelegateProtocol.h"
#include <cstdarg>

NS_CC_BEGIN

class CCTouchScriptHandlerEntry;
class CCScriptHandlerEntry;

typedef enum
{
    kCCTouchesAllAtOnce,
    kCCTouchesOneByOne,
} ccTouchesMode;

/**
 * A full-window node that games build their screens from. Like a scene, its content size is the
 * window size, its anchor point the centre and its position that of its bottom-left corner.
 *
 * A layer takes input: touches, the back and menu keys, and the accelerometer, each switched on
 * separately and registered while the layer is on stage. Single touches are taken through the
 * layer's own node handler, in the scene tree (so a layer drawn on top is touched first); touches
 * all at once, and script handlers that ask for it, through the touch dispatcher's lists.
 *
 * A layer made while a script engine was installed reports its input to the script engine (its
 * Lua handlers); the pre-touch hook then asks the script whether the children see a touch first.
 */
class CC_DLL CCLayer : public CCNode,
                       public CCTouchDelegate,
                       public CCAccelerometerDelegate,
                       public CCKeypadDelegate
{
public:
    CCLayer();
    virtual ~CCLayer();
    virtual bool init();
    static CCLayer* create(void);

    virtual void onEnter();
    virtual void onExit();
    virtual void onEnterTransitionDidFinish();

    // Single touches: the layer's script touch handler gets them (a began touch is claimed when
    // the handler answers non-zero).
    virtual bool ccTouchPreDispatch(CCTouch* pTouch, CCEvent* pEvent, int phase);
    virtual bool ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent);
    virtual void ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent);
    virtual void ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent);
    virtual void ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent);

    virtual void ccTouchesBegan(CCSet* pTouches, CCEvent* pEvent);
    virtual void ccTouchesMoved(CCSet* pTouches, CCEvent* pEvent);
    virtual void ccTouchesEnded(CCSet* pTouches, CCEvent* pEvent);
    virtual void ccTouchesCancelled(CCSet* pTouches, CCEvent* pEvent);

    virtual void didAccelerate(CCAcceleration* pAccelerationValue);
    void registerScriptAccelerateHandler(int nHandler);
    void unregisterScriptAccelerateHandler(void);

    /**
     * Registers the layer for touches while it is on stage: with its node handler (single touches
     * in layer dispatch mode, or single touches without a script handler), or with the touch
     * dispatcher's targeted or standard list. Called when touch is enabled on stage and on enter.
     */
    virtual void registerWithTouchDispatcher(void);

    /**
     * The layer's Lua touch handler with its options, replacing the one registered before:
     * multi-touch (all touches at once through the dispatcher's standard list), the priority and
     * swallowing of its single-touch handler, and layer dispatch mode (single touches through the
     * node tree rather than the dispatcher's targeted list). Takes effect at the next registration
     * with the dispatcher.
     */
    virtual void registerScriptTouchHandler(int nHandler, bool bIsMultiTouches = false, int nPriority = 0,
                                            bool bSwallowsTouches = false, bool bUseLayerDispatchMode = true);
    virtual void unregisterScriptTouchHandler(void);

    virtual bool isTouchEnabled();
    virtual void setTouchEnabled(bool value);

    // All at once (the default) or one by one; a change re-registers an enabled layer.
    virtual void setTouchMode(ccTouchesMode mode);
    virtual int getTouchMode();

    // The priority of the layer's single-touch handler; a change re-registers an enabled layer.
    virtual void setTouchPriority(int priority);
    virtual int getTouchPriority();

    virtual bool isAccelerometerEnabled();
    virtual void setAccelerometerEnabled(bool value);
    virtual void setAccelerometerInterval(double interval);

    virtual bool isKeypadEnabled();
    virtual void setKeypadEnabled(bool value);

    void registerScriptKeypadHandler(int nHandler);
    void unregisterScriptKeypadHandler(void);

    virtual void keyBackClicked(void);
    virtual void keyMenuClicked(void);

    inline CCTouchScriptHandlerEntry* getScriptTouchHandlerEntry() { return m_pScriptTouchHandlerEntry; }
    inline CCScriptHandlerEntry* getScriptKeypadHandlerEntry() { return m_pScriptKeypadHandlerEntry; }
    inline CCScriptHandlerEntry* getScriptAccelerateHandlerEntry() { return m_pScriptAccelerateHandlerEntry; }

protected:
    bool m_bTouchEnabled;
    bool m_bAccelerometerEnabled;
    bool m_bKeypadEnabled;

private:
    // Script handler entries (retained), NULL when none is registered.
    CCTouchScriptHandlerEntry* m_pScriptTouchHandlerEntry;
    CCScriptHandlerEntry* m_pScriptKeypadHandlerEntry;
    CCScriptHandlerEntry* m_pScriptAccelerateHandlerEntry;

    int m_nTouchPriority;
    ccTouchesMode m_eTouchMode;

    // Takes the layer off the touch roads it may be on (node handler and dispatcher).
    void unregisterTouches(void);

    int excuteScriptTouchHandler(int nEventType, CCTouch* pTouch);
    int excuteScriptTouchHandler(int nEventType, CCSet* pTouches);
};

/**
 * A layer with a colour and an opacity that it can cascade to its children, as CCNodeRGBA does.
 */
class CC_DLL CCLayerRGBA : public CCLayer, public CCRGBAProtocol
{
public:
    CREATE_FUNC(CCLayerRGBA);

    CCLayerRGBA();
    virtual ~CCLayerRGBA();

    virtual bool init();

    virtual GLubyte getOpacity();
    virtual GLubyte getDisplayedOpacity();
    virtual void setOpacity(GLubyte opacity);
    virtual void updateDisplayedOpacity(GLubyte parentOpacity);
    virtual bool isCascadeOpacityEnabled();
    virtual void setCascadeOpacityEnabled(bool cascadeOpacityEnabled);

    virtual const ccColor3B& getColor();
    virtual const ccColor3B& getDisplayedColor();
    virtual void setColor(const ccColor3B& color);
    virtual void updateDisplayedColor(const ccColor3B& parentColor);
    virtual bool isCascadeColorEnabled();
    virtual void setCascadeColorEnabled(bool cascadeColorEnabled);

    virtual void setOpacityModifyRGB(bool bValue) { CC_UNUSED_PARAM(bValue); }
    virtual bool isOpacityModifyRGB() { return false; }

protected:
    GLubyte _displayedOpacity;
    GLubyte _realOpacity;
    ccColor3B _displayedColor;
    ccColor3B _realColor;
    bool _cascadeOpacityEnabled;
    bool _cascadeColorEnabled;
};

/**
 * A layer that fills its content rectangle with one colour (drawn with the position/colour program).
 */
class CC_DLL CCLayerColor : public CCLayerRGBA, public CCBlendProtocol
{
protected:
    // Corners in the order bottom-left, bottom-right, top-left, top-right (a triangle strip).
    ccVertex2F m_pSquareVertices[4];
    ccColor4F m_pSquareColors[4];

public:
    CCLayerColor();
    virtual ~CCLayerColor();

    virtual void draw(NodeVisitor* visitor = NULL);
    virtual void setContentSize(const CCSize& var);

    static CCLayerColor* create();
    static CCLayerColor* create(const ccColor4B& color, GLfloat width, GLfloat height);
    // The size of the window.
    static CCLayerColor* create(const ccColor4B& color);

    virtual bool init();
    virtual bool initWithColor(const ccColor4B& color, GLfloat width, GLfloat height);
    virtual bool initWithColor(const ccColor4B& color);

    void changeWidth(GLfloat w);
    void changeHeight(GLfloat h);
    void changeWidthAndHeight(GLfloat w, GLfloat h);

    // Source and destination blend factors; (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA) by default.
    CC_PROPERTY(ccBlendFunc, m_tBlendFunc, BlendFunc)

    virtual void setOpacityModifyRGB(bool bValue) { CC_UNUSED_PARAM(bValue); }
    virtual bool isOpacityModifyRGB(void) { return false; }
    virtual void setColor(const ccColor3B& color);
    virtual void setOpacity(GLubyte opacity);
    virtual void updateDisplayedColor(const ccColor3B& parentColor);
    virtual void updateDisplayedOpacity(GLubyte parentOpacity);

protected:
    // Rebuilds the corner colours from the displayed colour and opacity.
    virtual void updateColor();
};

/**
 * A layer filled with a linear gradient from a start colour and opacity to an end colour and
 * opacity along a vector. The start colour is the layer's colour. With compressed interpolation
 * (the default) a diagonal vector still reaches both colours at the corners.
 */
class CC_DLL CCLayerGradient : public CCLayerColor
{
public:
    static CCLayerGradient* create(const ccColor4B& start, const ccColor4B& end);
    static CCLayerGradient* create(const ccColor4B& start, const ccColor4B& end, const CCPoint& v);
    static CCLayerGradient* create();

    CCLayerGradient();

    virtual bool init();
    // Along (0, -1): the start colour at the top, the end colour at the bottom.
    virtual bool initWithColor(const ccColor4B& start, const ccColor4B& end);
    virtual bool initWithColor(const ccColor4B& start, const ccColor4B& end, const CCPoint& v);

    CC_PROPERTY_PASS_BY_REF(ccColor3B, m_startColor, StartColor)
    CC_PROPERTY_PASS_BY_REF(ccColor3B, m_endColor, EndColor)
    CC_PROPERTY(GLubyte, m_cStartOpacity, StartOpacity)
    CC_PROPERTY(GLubyte, m_cEndOpacity, EndOpacity)
    // The direction of the gradient; its length does not matter.
    CC_PROPERTY_PASS_BY_REF(CCPoint, m_AlongVector, Vector)

protected:
    bool m_bCompressedInterpolation;

public:
    virtual void setCompressedInterpolation(bool bCompressedInterpolation);
    virtual bool isCompressedInterpolation();

protected:
    virtual void updateColor();
};

/**
 * Holds several layers and shows one of them at a time as its only child.
 */
class CC_DLL CCLayerMultiplex : public CCLayer
{
protected:
    unsigned int m_nEnabledLayer;
    CCArray* m_pLayers;

public:
    CCLayerMultiplex();
    virtual ~CCLayerMultiplex();

    static CCLayerMultiplex* create();
    static CCLayerMultiplex* createWithArray(CCArray* arrayOfLayers);
    // Layers ended by NULL; the first one is shown.
    static CCLayerMultiplex* create(CCLayer* layer, ...);
    static CCLayerMultiplex* createWithLayer(CCLayer* layer);

    void addLayer(CCLayer* layer);
    bool initWithLayers(CCLayer* layer, va_list params);
    bool initWithArray(CCArray* arrayOfLayers);

    // Shows layer n instead of the current one (which is removed with cleanup). An index out of
    // range, or of a layer given up by switchToAndReleaseMe, changes nothing.
    void switchTo(unsigned int n);
    // As switchTo, and also gives up the current layer: its index can no longer be shown.
    void switchToAndReleaseMe(unsigned int n);

private:
    // The layer at an index, or NULL when there is none (out of range or given up).
    CCLayer* layerAt(unsigned int n);
};

NS_CC_END

#endif
