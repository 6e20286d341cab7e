#ifndef __CCLAYER_H__
#define __CCLAYER_H__

#include "base_nodes/CCNode.h"
#include "CCProtocols.h"
#include "cocoa/CCArray.h"
#include <cstdarg>

NS_CC_BEGIN

/**
 * A full-window node that games build their screens from. Like a scene, its content size is the
 * window size, its anchor point the centre and its position that of its bottom-left corner.
 */
class CC_DLL CCLayer : public CCNode
{
public:
    CCLayer();
    virtual ~CCLayer();
    virtual bool init();
    static CCLayer* create(void);

    // (Touch, keypad and accelerometer input, with their script handlers, come here.)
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
